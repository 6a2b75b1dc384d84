// Every day, month, year and time of day is the firm's (money/firm_clock.h), whatever zone the computer
// is in, and a time read from the server is converted once (by Fmt::parseDate). This test reads src/
// and fails on a reading of the machine's calendar outside platform/ (the seam to the machine) and the
// firm's clock itself:
// - toLocalTime(): a second conversion, or the machine's day where the firm's was meant;
// - QDate::currentDate(), QDateTime::currentDateTime(Utc)(), QTime::currentTime(): "now" bypasses the
//   injectable Clock, and the first two are the machine's day;
// - Clock::current().now().date() / .time(): the machine's day or hour of "now" (firmToday() is the
//   firm's).
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace firm_clock_test {

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("ORV_SOURCE_DIR", QStringLiteral(ORV_SOURCE_DIR_DEFAULT));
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

// The lines (1-based) of a source text that read the machine's calendar.
std::vector<int> machineClockLines(const QString &text)
{
    static const QRegularExpression reading(QStringLiteral(
        R"(\btoLocalTime\s*\(|\bQDate\s*::\s*currentDate\s*\(|\bQDateTime\s*::\s*currentDateTime(Utc)?\s*\()"
        R"(|\bQTime\s*::\s*currentTime\s*\(|\bClock\s*::\s*(current|system)\s*\(\s*\)\s*\.\s*now\s*\(\s*\)\s*\.\s*(date|time)\s*\()"));
    std::vector<int> out;
    bool inBlock = false;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (reading.match(codeOf(lines[i], inBlock)).hasMatch())
            out.push_back(i + 1);
    return out;
}

// Where the machine's calendar may be read: the machine's seam, and the firm's clock that converts it.
bool mayReadTheMachine(const QString &file)
{
    return file.startsWith(QLatin1String("platform/")) || file == QLatin1String("money/firm_clock.h") ||
           file == QLatin1String("money/firm_clock.cpp");
}

} // namespace

TEST(FirmClockTree, OnlyTheFirmsClockReadsTheMachinesCalendar)
{
    const QString root = sourceDir() + QStringLiteral("/src");
    ASSERT_TRUE(QFile::exists(root + QStringLiteral("/money/firm_clock.h")))
        << "the sources are not at " << sourceDir().toStdString();
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = path.mid(root.size() + 1);
        if (mayReadTheMachine(file))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        const QStringList lines = text.split(u'\n');
        for (int line : machineClockLines(text))
            ADD_FAILURE() << file.toStdString() << ":" << line
                          << ": reads the machine's calendar; take the day or time from money/firm_clock.h "
                             "(firmToday, firmDay, Fmt::time) and \"now\" from Clock: "
                          << lines[line - 1].trimmed().toStdString();
    }
    EXPECT_GT(files, 100);
}

// The rule itself, on the forms it must catch and the ones it must let be.
TEST(FirmClockTree, TheRuleCatchesEveryReadingOfTheMachinesCalendar)
{
    const struct
    {
        const char *code;
        bool caught;
    } cases[] = {
        {"return Fmt::dateTime(t->toLocalTime());", true},
        {"const QDate d = at.toLocalTime().date();", true},
        {"const QDate today = QDate::currentDate();", true},
        {"m_at = QDateTime::currentDateTime();", true},
        {"m_at = QDateTime::currentDateTimeUtc();", true},
        {"const QTime t = QTime::currentTime();", true},
        {"const QDate today = Clock::current().now().date();", true},
        {"return Clock::current().now().date().year();", true},
        {"const int h = Clock::system().now().time().hour();", true},
        {"const QDate today = firmToday();", false},
        {"return Fmt::dateTime(*t);", false},
        {"const QDateTime now = Clock::current().now();", false},
        {"const qint64 ms = QDateTime::currentMSecsSinceEpoch();", false},
        {"// never toLocalTime() here", false},
        {"const char *why = \"toLocalTime()\";", false},
        {"return d->now().date();", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(!machineClockLines(QString::fromUtf8(c.code)).empty(), c.caught) << c.code;
}

} // namespace firm_clock_test
