// Dependencies run one way: a folder of src/ includes only itself and the folders its row allows. The
// table is the layer order of ARCHITECTURE.md; a new folder gets a row before it gets code.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace include_layers_test {

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("ORV_SOURCE_DIR", QStringLiteral(ORV_SOURCE_DIR_DEFAULT));
}

using Layers = std::map<std::string, std::set<std::string>>;

// Bottom to top. The kit (theme, widgets) stands beside the session: it knows neither the session nor
// the update service. The live client and the demo server both stand on the contract and know nothing
// of each other.
const Layers &layers()
{
    static const Layers table = {
        // The text engine needs nothing; the seams to the machine speak to the user through it (a file
        // that could not be saved says so in the user's language).
        {"l10n", {}},
        {"platform", {"l10n"}},
        // Pure computation of the security features (the QR encoder, the face detector): knows nothing.
        {"security", {}},
        {"money", {"l10n", "platform"}},
        {"api", {"money", "l10n", "platform"}},
        {"api/http", {"api", "money", "l10n", "platform"}},
        {"api/demo", {"api", "money", "l10n", "platform"}},
        {"session", {"api", "money", "l10n", "platform"}},
        {"update", {"api/http", "api", "money", "l10n", "platform"}},
        {"theme", {"l10n", "platform"}},
        {"widgets", {"security", "theme", "api", "money", "l10n", "platform"}},
        // The services build no widget: what they show (banners, dialogs, pages) the composition root
        // hands them from screens/. Of the kit they reach only what servicesWidgets() names.
        {"services", {"security", "theme", "session", "update", "api", "money", "l10n", "platform"}},
        {"shell", {"security", "services", "widgets", "theme", "session", "update", "api", "money", "l10n", "platform"}},
        {"screens",
         {"security", "shell", "services", "widgets", "theme", "session", "update", "api", "money", "l10n",
          "platform"}},
        // A plugin loaded at run time (the meeting room's web client): it implements a screen's seam.
        {"plugins",
         {"security", "screens", "shell", "services", "widgets", "theme", "session", "update", "api", "money", "l10n",
          "platform"}},
        {"app",
         {"security", "screens", "shell", "services", "widgets", "theme", "session", "update", "api", "money", "l10n",
          "platform"}},
    };
    return table;
}

// The kit headers the services may include: the window's modal place, on which they open the pages
// and dialogs they are given.
const std::set<std::string> &servicesWidgets()
{
    static const std::set<std::string> allowed = {"widgets/modal_place.h"};
    return allowed;
}

// The sections of screens/, bottom to top, each with the sections it may use; every row names only
// rows above it, so the sections have an order and no two use each other. The files straight in
// screens/ are the home of what several sections share: every section may use them, and they use no
// section. A new section gets a row before it gets code.
const std::vector<std::pair<std::string, std::set<std::string>>> &sectionOrder()
{
    static const std::vector<std::pair<std::string, std::set<std::string>>> table = {
        {"pack", {}},
        {"security", {"pack"}},
        {"operations", {"pack"}},
        {"reports", {"operations"}},
        {"money", {"operations"}},
        {"bank", {"money"}},
        {"approvals", {"money"}},
        {"customers", {"money", "pack"}},
        {"suppliers", {"customers", "money"}},
        {"expenses", {}},
        {"payroll", {"expenses", "reports", "security"}},
        {"calendar", {}},
        {"dashboard", {"bank", "calendar", "money", "operations"}},
        {"notifications", {"pack"}},
        {"referral", {"notifications", "pack"}},
        {"attendance", {}},
        {"cashier", {}},
        {"close", {}},
        {"meetings", {}},
        {"alerts", {}},
        {"settings", {}},
        {"stock", {}},
    };
    return table;
}

// The section of a path relative to src/: "screens/<section>/…" gives the section, a file straight in
// screens/ gives "" (the shared home), anything else none.
std::optional<std::string> sectionOf(const std::string &path)
{
    const std::string prefix = "screens/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    const auto slash = rest.find('/');
    return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

// Why a file of screens/ may not include another of screens/, or "" when the edge keeps the order.
std::string sectionRefusal(const std::string &from, const std::string &to)
{
    const std::optional<std::string> a = sectionOf(from);
    const std::optional<std::string> b = sectionOf(to);
    if (!a || !b || *a == *b || b->empty())
        return {};
    if (a->empty())
        return "the shared files of screens/ may not include the section " + *b;
    for (const auto &[section, uses] : sectionOrder())
        if (section == *a)
            return uses.count(*b) ? std::string() : "the section " + *a + " may not include the section " + *b;
    return "the section " + *a + " has no row in the section order";
}

// The layer of a path relative to src/: the longest row that is a folder prefix of it ("" for none).
std::string layerOf(const std::string &path)
{
    std::string best;
    for (const auto &[layer, allowed] : layers()) {
        (void)allowed;
        if (path.compare(0, layer.size() + 1, layer + "/") == 0 && layer.size() > best.size())
            best = layer;
    }
    return best;
}

// Why `from` may not include `to` (both relative to src/), or "" when the edge keeps the order.
std::string refusal(const std::string &from, const std::string &to)
{
    const std::string a = layerOf(from);
    if (a.empty())
        return "the folder of " + from + " has no row in the layer table";
    const std::string b = layerOf(to);
    if (b.empty())
        return "the folder of " + to + " has no row in the layer table";
    if (a == b || layers().at(a).count(b))
        return {};
    if (a == "services" && b == "widgets" && servicesWidgets().count(to))
        return {};
    return a + " may not include " + b;
}

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(IncludeLayers, TheCheckerRefusesEdgesAgainstTheOrder)
{
    struct Case
    {
        const char *from;
        const char *to;
        bool allowed;
    };
    const Case cases[] = {
        {"screens/bank/bank_screen.cpp", "shell/shell_controller.h", true},
        {"shell/section_registry.cpp", "screens/bank/bank_screen.h", false},
        {"app/section_table.cpp", "screens/bank/bank_screen.h", true},
        {"api/json_rules.h", "money/money.h", true},
        {"money/money.h", "api/json.h", false},
        {"l10n/l10n.h", "api/enum_codes.h", false},
        {"api/api_error.cpp", "l10n/l10n.h", true},
        {"api/demo/demo_frame.cpp", "api/http/latch.h", false},
        {"api/demo/demo_frame.cpp", "api/latch.h", true},
        {"api/http/http_orv_api.cpp", "api/demo/demo_frame.h", false},
        {"session/callback_binding.cpp", "api/http/http_orv_api.h", false},
        {"widgets/kit_env.cpp", "session/services.h", false},
        {"platform/file_pick.cpp", "api/upload_file.h", false},
        {"shell/nav_rail.cpp", "api/app_version.h", true},
        {"newfolder/x.cpp", "api/json.h", false},
        {"api/models/money_record.h", "money/money.h", true},
        {"services/meetings/meeting_invite_watcher.cpp", "widgets/modal_place.h", true},
        {"services/meetings/meeting_invite_watcher.cpp", "widgets/btn.h", false},
        {"services/alerts/alert_call_watcher.cpp", "screens/alerts/alert_call_dialog.h", false},
        {"screens/alerts/alert_call_dialog.cpp", "services/alerts/alert_call_watcher.h", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(c.from, c.to).empty(), c.allowed) << c.from << " -> " << c.to;
}

TEST(IncludeLayers, TheSectionsHaveAnOrder)
{
    std::set<std::string> below;
    for (const auto &[section, uses] : sectionOrder()) {
        for (const std::string &used : uses)
            EXPECT_TRUE(below.count(used)) << section << " uses " << used << ", which is not below it";
        EXPECT_TRUE(below.insert(section).second) << section << " has two rows";
    }
    const struct
    {
        const char *from;
        const char *to;
        bool allowed;
    } cases[] = {
        {"screens/bank/bank_screen.cpp", "screens/money/money_form.h", true},
        {"screens/money/entry_detail.cpp", "screens/bank/bank_screen.h", false},
        {"screens/notifications/notify_tab.cpp", "screens/referral/referral_rules.h", false},
        {"screens/referral/referral_screen.cpp", "screens/notifications/notify_tab.h", true},
        {"screens/keyed_write.cpp", "screens/money/money_form.h", false},
        {"screens/money/money_form.cpp", "screens/keyed_write.h", true},
        {"screens/newsection/x.cpp", "screens/money/money_form.h", false},
        {"screens/newsection/x.cpp", "screens/newsection/y.h", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sectionRefusal(c.from, c.to).empty(), c.allowed) << c.from << " -> " << c.to;
}

TEST(IncludeLayers, EveryIncludeOfTheSourceTreeKeepsTheOrder)
{
    const QString src = sourceDir() + QStringLiteral("/src");
    ASSERT_TRUE(QFile::exists(src)) << src.toStdString();
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*["<]([^">]+)[">])re"),
                                            QRegularExpression::MultilineOption);
    QStringList offenders;
    int files = 0;
    QDirIterator it(src, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const std::string from = path.mid(src.size() + 1).toStdString();
        ++files;
        auto matches = include.globalMatch(readAll(path));
        while (matches.hasNext()) {
            const QString target = matches.next().captured(1);
            // Only files of the tree count; Qt, the standard library and a file's own folder mates
            // (no folder in the name) do not.
            if (!target.contains(QLatin1Char('/')) || !QFile::exists(src + QLatin1Char('/') + target))
                continue;
            std::string why = refusal(from, target.toStdString());
            if (why.empty())
                why = sectionRefusal(from, target.toStdString());
            if (!why.empty())
                offenders << QString::fromStdString(from) + QStringLiteral(" -> ") + target + QStringLiteral(": ")
                                 + QString::fromStdString(why);
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found where expected";
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(QLatin1Char('\n')).toStdString();
}

} // namespace include_layers_test
