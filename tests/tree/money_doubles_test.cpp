// Money is exact: an amount is Money (whole tiyin), a figure finer than a tiyin or a percentage an exact
// DecimalNumber, and neither ever passes through a binary real. This test reads src/ and fails on a
// double or float that holds money:
// - a declaration of type double or float (a variable, member, parameter or function, also inside
//   optional<>, QList<>, std::vector<>…) whose name says money;
// - toDouble(), get<double>(), get<float>() or convert_to<double>() on a value whose name says money.
// A name says money when one of its words (camelCase or snake_case) is a money word of the table and
// none is a measure word. The few doubles that may stay (drawing, a reader of a real from outside) are
// listed with their reason; a listed one that no longer occurs fails the test, so the list stays short.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace money_doubles_test {

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("ORV_SOURCE_DIR", QStringLiteral(ORV_SOURCE_DIR_DEFAULT));
}

// The words of a name. A money word marks the name as money; a measure word says the figure is a
// share, a quantity or a level beside the money, and clears it ("vatPercent", "totalSheets").
struct NameWord
{
    const char *word;
    bool money;
};
const NameWord kNameWords[] = {
    {"amount", true},  {"amounts", true},   {"sum", true},       {"sums", true},      {"price", true},
    {"prices", true},  {"salary", true},    {"bonus", true},     {"penalty", true},   {"total", true},
    {"totals", true},  {"balance", true},   {"debt", true},      {"paid", true},      {"cost", true},
    {"fee", true},     {"rate", true},      {"accrual", true},   {"accrued", true},   {"payout", true},
    {"money", true},   {"cash", true},      {"income", true},    {"expense", true},   {"profit", true},
    {"revenue", true}, {"wage", true},      {"withdrawn", true}, {"freight", true},   {"advance", true},
    {"refund", true},  {"tiyin", true},     {"som", true},       {"percent", false},  {"pct", false},
    {"share", false},  {"ratio", false},    {"qty", false},      {"quantity", false}, {"count", false},
    {"sheets", false}, {"grams", false},    {"kg", false},       {"hours", false},    {"minutes", false},
    {"worked", false}, {"late", false},     {"overtime", false}, {"weight", false},   {"level", false},
    {"stage", false},  {"progress", false}, {"fraction", false}, {"opacity", false},
};

// The doubles that may stay, by file (relative to src/) and name.
struct Allowed
{
    const char *file;
    const char *name;
    const char *reason;
};
const Allowed kAllowed[] = {
    {"money/money.h", "som",
     "Money::fromReal: the one reader of an amount sent as a JSON real, to the tiyin"},
    {"money/money.cpp", "som", "Money::fromReal, as above"},
    {"widgets/chart_scale.cpp", "som",
     "chart coordinates: the axis of a money chart is drawn, its labels are Money"},
    {"widgets/chart_scale.cpp", "total",
     "the drawn width of an ageing bar's parts; the figures shown are Money"},
    {"widgets/month_bars.cpp", "amount", "a bar's height in pixels; the figure shown is Money"},
    {"screens/meetings/room/prejoin_devices.cpp", "sum", "the microphone level: a sum of squared samples"},
    {"api/demo/demo_referral.cpp", "rate", "a seeded referral percent written as text, never used in a sum"},
};

std::vector<QString> wordsOf(const QString &name)
{
    static const QRegularExpression boundary(QStringLiteral("([a-z0-9])([A-Z])"));
    QString spaced = name;
    spaced.replace(boundary, QStringLiteral("\\1_\\2"));
    std::vector<QString> words;
    for (const QString &w : spaced.split(u'_', Qt::SkipEmptyParts))
        words.push_back(w.toLower());
    return words;
}

bool saysMoney(const QString &name)
{
    bool money = false;
    for (const QString &w : wordsOf(name))
        for (const NameWord &n : kNameWords)
            if (w == QLatin1String(n.word)) {
                if (!n.money)
                    return false;
                money = true;
            }
    return money;
}

// The code of a line: string literals emptied, comments dropped (`inBlock` carries a /* */ comment
// from line to line).
QString codeOf(const QString &line, bool &inBlock)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (inBlock) {
            if (line.mid(i, 2) == QLatin1String("*/")) {
                inBlock = false;
                ++i;
            }
            continue;
        }
        if (line.mid(i, 2) == QLatin1String("//"))
            break;
        if (line.mid(i, 2) == QLatin1String("/*")) {
            inBlock = true;
            ++i;
            continue;
        }
        if (line[i] == u'"' || line[i] == u'\'') {
            const QChar quote = line[i];
            for (++i; i < line.size() && line[i] != quote; ++i)
                if (line[i] == u'\\')
                    ++i;
            out += QStringLiteral("\"\"");
            continue;
        }
        out += line[i];
    }
    return out;
}

struct Finding
{
    QString file; // relative to src/
    int line = 0;
    QString name;
    QString code;
};

// Every money-named double of one source text.
std::vector<Finding> findingsIn(const QString &file, const QString &text)
{
    static const QRegularExpression declaration(
        QStringLiteral("\\b(?:double|float)\\b\\s*>*\\s*[&*]?\\s*([A-Za-z_][\\w:]*)"));
    static const QRegularExpression conversion(
        QStringLiteral("([A-Za-z_]\\w*)\\s*(?:\\(\\))?\\s*\\)?\\s*(?:\\.|->)\\s*(?:toDouble|get<double>|get<"
                       "float>|convert_to<double>)\\s*\\("));
    std::vector<Finding> out;
    bool inBlock = false;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString code = codeOf(lines[i], inBlock);
        for (const QRegularExpression *re : {&declaration, &conversion}) {
            for (auto it = re->globalMatch(code); it.hasNext();) {
                const QString name = it.next().captured(1).section(QStringLiteral("::"), -1);
                if (saysMoney(name))
                    out.push_back({file, i + 1, name, lines[i].trimmed()});
            }
        }
    }
    return out;
}

std::vector<Finding> findingsInTree()
{
    const QString root = sourceDir() + QStringLiteral("/src");
    std::vector<Finding> out;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const std::vector<Finding> found =
            findingsIn(path.mid(root.size() + 1), QString::fromUtf8(f.readAll()));
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

} // namespace

TEST(MoneyDoubles, NoMoneyPassesThroughAReal)
{
    ASSERT_TRUE(QFile::exists(sourceDir() + QStringLiteral("/src/money/money.h")))
        << "the sources are not at " << sourceDir().toStdString();
    const std::vector<Finding> found = findingsInTree();
    std::set<std::pair<QString, QString>> used;
    for (const Finding &f : found) {
        bool allowed = false;
        for (const Allowed &a : kAllowed)
            if (f.file == QLatin1String(a.file) && f.name == QLatin1String(a.name)) {
                allowed = true;
                used.insert({f.file, f.name});
            }
        EXPECT_TRUE(allowed) << f.file.toStdString() << ":" << f.line << ": \"" << f.name.toStdString()
                             << "\" holds money as a real; use Money or DecimalNumber: "
                             << f.code.toStdString();
    }
    for (const Allowed &a : kAllowed)
        EXPECT_TRUE(used.count({QLatin1String(a.file), QLatin1String(a.name)}))
            << a.file << " no longer has \"" << a.name << "\": drop it from the list";
}

// The rule itself, on the forms it must catch and the ones it must let be.
TEST(MoneyDoubles, TheRuleCatchesMoneyNamesAndLetsMeasuresBe)
{
    const struct
    {
        const char *code;
        const char *name; // the one finding, or none
    } cases[] = {
        {"std::optional<double> baseSalary;", "baseSalary"},
        {"QCoro::Task<qint64> post(qint64 id, SalaryType t, double amount,", "amount"},
        {"QList<double> prices;", "prices"},
        {"const double piece_rate = 1.5;", "piece_rate"},
        {"newValues[\"bonus\"] = bonus->toDouble();", "bonus"},
        {"return Json(amount.toDouble());", "amount"},
        {"const double x = totalPaid().toDouble();", "totalPaid"},
        {"double vatPercent = 12.0;", nullptr},
        {"double totalSheets = 0;", nullptr},
        {"double sharePct = 0.0;", nullptr},
        {"const double h = height.toDouble();", nullptr},
        {"// double amount in a comment", nullptr},
        {"label(\"double amount\");", nullptr},
        {"Money amount; DecimalNumber price;", nullptr},
    };
    for (const auto &c : cases) {
        const std::vector<Finding> found = findingsIn(QStringLiteral("x.cpp"), QString::fromUtf8(c.code));
        if (!c.name) {
            EXPECT_TRUE(found.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.code;
        EXPECT_EQ(found[0].name.toStdString(), c.name) << c.code;
    }
}

} // namespace money_doubles_test
