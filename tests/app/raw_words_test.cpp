// Every section the demo's owner sees, the tabs of its reports and the receivables pages, in Uzbek,
// Russian and English: no visible text is a text key, a wire code, a snake_case word or an ISO date,
// and a Russian or English screen shows no Uzbek tax-number abbreviation. The widget tree is walked.
// With ORV_SNAP_DIR set, each screen is also written as lang/<language>/<name>.png to be looked at.
#ifdef ORV_WITH_DEMO

#include "app_rig.h"

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "layout_checks.h"
#include "screens/operations/collections_screen.h"
#include "screens/operations/finance_screen.h"
#include "screens/meetings/meeting_banners.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_hub.h"
#include "shell/nav.h"
#include "shell/page_stack.h"
#include "shell/section_host.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "theme/orv_theme.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>

#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace raw_words_test {

using namespace orv;

namespace {

using test::drain;
using test::waitUntil;

// Holds the demo server apart from the rig so that it exists before the rig is built. Base classes
// are built in the order they are listed, so as a base of RawRig ahead of AppRig this one has
// `owned` filled by the time AppRig's constructor asks for it; a plain member of RawRig would be
// built too late.
struct RawDemoFirst
{
    RawDemoFirst()
    {
        DemoOptions options;
        options.latency = std::chrono::milliseconds(0);
        owned = std::make_unique<FakeOrvApi>(options);
    }
    test::FakeClock bootClock{test::AppRig::startTime()};
    std::unique_ptr<FakeOrvApi> owned;
};

// The program's look for the time of one test (fonts and paddings decide what a picture shows).
using RawTheme = orv::test::layout::ThemeApplied;

// The order of the bases matters: the theme first, then the demo server, then the rig that takes
// the server over. After construction `owned` has been moved from, so the server must be reached
// through the rig and not through that pointer.
struct RawRig : RawTheme, RawDemoFirst, test::AppRig
{
    RawRig()
        : test::AppRig(true, std::move(owned), true)
    {}

    // Goes through the real screens instead of calling the session. It fits an account that is led
    // to set up a PIN after its password: if another screen comes up, the wait for "auth-pinSetup"
    // fails and the answer is false. It is true only once the shell is on show.
    bool signIn(const QString &login)
    {
        start();
        type(QStringLiteral("login-login"), login);
        type(QStringLiteral("login-password"), QStringLiteral("lark"));
        click(QStringLiteral("login-submit"));
        if (!waitUntil([&] { return key() == u"auth-pinSetup"; }))
            return false;
        // These fields belong to the screen awaited just above, so they can't be typed into any
        // earlier. Both get the same PIN, as the second is the repeat of the first.
        type(QStringLiteral("pin-new"), QStringLiteral("582014"));
        type(QStringLiteral("pin-repeat"), QStringLiteral("582014"));
        click(QStringLiteral("pin-submit"));
        return waitUntil([&] { return key() == u"shell"; });
    }
};

void settleAll()
{
    // One pass is not enough: drained work can change widgets, and a layout that is redone can
    // make its parent ask for another. The bound is fixed at 6 drains and 24 layout passes and no
    // condition is checked, so slower work needs a waitUntil of its own.
    for (int round = 0; round < 6; ++round) {
        drain();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// What a person reads in a widget: its text, a button's caption, a field's placeholder.
QStringList shownTexts(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return {label->text()};
    if (auto *line = qobject_cast<const TextLine *>(w))
        return {line->text()};
    if (auto *pill = qobject_cast<const StatusPill *>(w))
        return {pill->label()};
    // The tooltip is read too, so a key that shows only on hovering is still found.
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return {button->text(), button->toolTip()};
    // Only the placeholder is the program's own wording; what stands typed in the field is data
    // and is not judged.
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return {edit->placeholderText()};
    // Other widgets give nothing themselves. Their children are visited one by one in rawWords, so
    // a new kind of widget that paints its own text must get a branch here or its words go unread.
    return {};
}

// Why a shown text is not words of the screen's language, or nothing.
QString rawWord(const QString &text, AppLang lang)
{
    // The whole text is let through, not just the address in it. Without this, a host name of
    // three parts would be taken for a text key, because the dotted pattern can stop after the
    // first two parts, where its ending rule does not apply.
    if (text.isEmpty() || text.contains(QStringLiteral("://")) || text.contains(u'@'))
        return {};
    // Finds a year and month with or without a day, as in "2026-01 (10)". A digit or hyphen on
    // either side rules it out, which is how "SH-2026-00124" passes: its year follows a hyphen.
    static const QRegularExpression isoDate(QStringLiteral("(?<![\\d-])\\d{4}-\\d{2}(-\\d{2})?(?![\\d-])"));
    // A file's or a site's name is the firm's data, not a key.
    static const QRegularExpression dottedKey(
        QStringLiteral("\\b[a-z][a-z0-9]+(\\.[a-z_][a-z0-9_]*)+\\b"
                       "(?<!\\.pdf|\\.png|\\.jpg|\\.csv|\\.txt|\\.uz|\\.com)"));
    static const QRegularExpression snake(QStringLiteral("\\b[a-z]+_[a-z_]+\\b"));
    static const QRegularExpression code(
        QStringLiteral("\\b[A-Z]{2,}_[A-Z_]+\\b|\\bUCS-2\\b|\\bGSM-7\\b|YYYY"));
    static const QRegularExpression uzbekOnly(QStringLiteral("\\bINN\\b|\\bSTIR\\b|\\(PO\\)"));
    // The first pattern that fits names the fault, so the order decides the label and not whether
    // a text is caught: "customer.payment_received" also fits the snake_case pattern but is
    // reported as a text key.
    if (text.contains(isoDate))
        return QStringLiteral("ISO date");
    if (text.contains(dottedKey))
        return QStringLiteral("text key");
    if (text.contains(snake))
        return QStringLiteral("snake_case word");
    if (text.contains(code))
        return QStringLiteral("wire code");
    // These abbreviations are right on an Uzbek screen, so "INN" is a fault in English and passes
    // in Uzbek.
    if (lang != AppLang::Uz && text.contains(uzbekOnly))
        return QStringLiteral("Uzbek or wire abbreviation");
    return {};
}

QStringList rawWords(QWidget *root, AppLang lang)
{
    QStringList faults;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    // findChildren leaves out the widget it is called on, so the root is added by hand.
    all.prepend(root);
    for (QWidget *w : all) {
        // A widget counts as visible only if its ancestors are too, so pages behind the current
        // one are passed over. The caller has to open or show a screen before walking it.
        if (!w->isVisible())
            continue;
        for (const QString &text : shownTexts(w))
            if (const QString why = rawWord(text, lang); !why.isEmpty())
                faults << why + QStringLiteral(": \"") + text.left(80) + QStringLiteral("\" in ") +
                              (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                         : w->objectName());
    }
    // A fault carries its reason, the first 80 characters and the widget's name or class, so equal
    // texts in unnamed widgets of one class shrink to one line.
    faults.removeDuplicates();
    return faults;
}

void snapTo(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        return;
    // The folder follows the language set at this moment, so the language must be set before the
    // picture is taken.
    const QString folder = QDir(dir).filePath(QStringLiteral("lang/") + code(L10n::lang()));
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    // Grabbing a widget does not draw other windows, so each open dialog gets its own file,
    // numbered from 1, such as "clients-cl-add-dialog1.png".
    int n = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            dialog->grab().save(QDir(folder).filePath(name + QStringLiteral("-dialog") +
                                                      QString::number(++n) + QStringLiteral(".png")));
}

// The walk sees each kind of raw word and lets words, DD.MM.YYYY dates and order numbers pass.
TEST(RawWords, SeesKeysCodesAndIsoDatesButNotWords)
{
    for (const char *raw : {"fixed_amount = 200 000", "customer.payment_received", "С: 2026-12-01",
                            "2026-01 (10)", "FACE_CANCELLED", "YYYY-MM-DD", "70 · UCS-2"})
        EXPECT_FALSE(rawWord(QString::fromUtf8(raw), AppLang::Ru).isEmpty()) << raw;
    EXPECT_FALSE(rawWord(QStringLiteral("INN"), AppLang::En).isEmpty());
    EXPECT_TRUE(rawWord(QStringLiteral("INN"), AppLang::Uz).isEmpty());
    for (const char *fine : {"30.12.2026", "SH-2026-00124", "QSM-2610-010", "Январь 2026 · заказов: 10",
                             "52,9%", "https://demo.orvanta.uz/v1", "+998 90 123 45 67", "v0.12",
                             "chek.pdf", "orvanta.uz"})
        EXPECT_TRUE(rawWord(QString::fromUtf8(fine), AppLang::Ru).isEmpty()) << fine;
}

// The buttons of a section that open a dialog or a tab worth reading, by element key.
const std::map<QString, QStringList> kOpeners{
    {QStringLiteral("settings"),
     {QStringLiteral("settings-start"), QStringLiteral("settings-accounts"),
      QStringLiteral("settings-categories"), QStringLiteral("settings-paydays"),
      QStringLiteral("settings-pin"), QStringLiteral("settings-sessions"), QStringLiteral("settings-about"),
      QStringLiteral("settings-general")}},
    {QStringLiteral("referral"),
     {QStringLiteral("ref-tab-1"), QStringLiteral("ref-tab-2"), QStringLiteral("ref-tab-3")}},
    {QStringLiteral("clients"), {QStringLiteral("cl-add")}},
};

class RawWordsOnScreens : public ::testing::TestWithParam<AppLang>
{
};

TEST_P(RawWordsOnScreens, NoScreenShowsAKeyACodeOrAnIsoDate)
{
    const AppLang lang = GetParam();
    // Restored afterwards; set again once the program has read its (empty) preferences.
    test::LangGuard guard(lang);
    RawRig rig;
    L10n::setLang(lang);
    drain();
    rig.window->resize(1366, 800);
    ASSERT_TRUE(rig.signIn(QStringLiteral("zevardor")));
    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);
    settleAll();
    // Cleared before the first look, so that banners raised at sign-in do not stand in the screens
    // that follow.
    if (MeetingBannerView *banners = rig.entry->services().meetings.get().watcher().banners())
        banners->clear();
    QStringList faults;
    // Takes the pictures before judging the texts, and adds the screen's name to each fault so
    // that the one list checked at the end tells where to look.
    const auto look = [&](QWidget *root, const QString &name) {
        snapTo(rig.window.get(), name);
        for (const QString &f : rawWords(root, lang))
            faults << name + QStringLiteral(": ") + f;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                for (const QString &f : rawWords(dialog, lang))
                    faults << name + QStringLiteral(" (dialog): ") + f;
    };
    int opened = 0;
    for (const NavSection &row : Nav::all()) {
        const QString id = row.idText();
        rig.root().shell().open(id);
        settleAll();
        // A section that did not open, or has no host, is passed over without a fault; the count
        // checked after the loop keeps such skips from emptying the test.
        if (rig.root().shell().section() != id || !shell->host(id))
            continue;
        ++opened;
        // The search covers the whole shell and not just the open section, so the id is compared
        // as well.
        look(shell, id);
        // Every tab of the reports, the management report among them.
        if (auto *tabs = shell->findChild<SegmentTabsBase *>(QStringLiteral("rep-tabs"));
            tabs && id == u"reports") {
            for (int i = 0; i < tabs->count(); ++i) {
                if (QAbstractButton *segment = tabs->segment(i))
                    segment->click();
                settleAll();
                look(shell, id + QStringLiteral("-tab") + QString::number(i));
            }
        }
        const auto openers = kOpeners.find(id);
        if (openers == kOpeners.end())
            continue;
        for (const QString &key : openers->second) {
            // An opener that is not on the screen is skipped, so renaming an element key quietly
            // takes its dialog or tab out of the walk; keep kOpeners in step.
            if (!rig.find(key))
                continue;
            rig.click(key);
            settleAll();
            look(shell, id + u'-' + key);
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
                    dialog->done(QDialog::Rejected);
            settleAll();
            // Back to the section's first page, where the next opener is looked for. Dialogs are
            // closed first, and settling in between lets the work that follows their closing
            // finish.
            shell->host(id)->stack()->popToRoot();
            settleAll();
        }
    }
    // Guards against a walk that finds no faults because it hardly opened anything: at least 11
    // sections must have been seen.
    EXPECT_GT(opened, 10);

    // The receivables pages the customers' menu opens.
    Services &services = rig.entry->services();
    // Each page is made only when its turn comes, and is destroyed before the next one, so no two
    // of them are on show together.
    const std::vector<std::pair<QString, std::function<QWidget *()>>> pages{
        {QStringLiteral("collections"), [&services] { return new CollectionsScreen(services); }},
        {QStringLiteral("finance-release"), [&services] { return new FinanceReleaseScreen(services); }},
    };
    for (const auto &[name, make] : pages) {
        std::unique_ptr<QWidget> page(make());
        page->resize(1366, 800);
        // The page has no parent and would stay hidden, and rawWords skips whatever is hidden:
        // without this call the page would pass unread.
        page->show();
        settleAll();
        snapTo(page.get(), name);
        for (const QString &f : rawWords(page.get(), lang))
            faults << name + QStringLiteral(": ") + f;
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(App, RawWordsOnScreens, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) {
                             // The language code ends the test's name, which lets a single
                             // language be run by filter. Names must differ and hold only letters,
                             // digits and underscores.
                             return code(info.param).toStdString();
                         });

} // namespace
} // namespace raw_words_test

#endif
