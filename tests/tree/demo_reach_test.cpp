// Who may see and change a demo record is decided once, by the frame, from the record itself: the
// tables whose rows belong to someone open only with DemoRawKey (src/api/demo/demo_raw.h), which the
// frame and the books' own seeds hold. This test keeps that so: the key's friends are exactly those,
// the tests' own key is defined nowhere under src/, every operation keeps the visit its entry gives it
// (the visit's end is what writes a write's audit entry and hands the outer operation its row back),
// and every write of the contract names the audit action its row records.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

namespace demo_reach_tree_test {

namespace {

QString sourceDir()
{
    return qEnvironmentVariable("ORV_SOURCE_DIR", QStringLiteral(ORV_SOURCE_DIR_DEFAULT));
}

QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Every line of the file with its comment cut off.
QString withoutComments(const QString &text)
{
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    QString out = text;
    return out.remove(comment);
}

// The demo's sources and headers, by name.
std::map<QString, QString> demoFiles()
{
    std::map<QString, QString> out;
    QDirIterator it(sourceDir() + QStringLiteral("/src/api/demo"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        out[QFileInfo(path).fileName()] = withoutComments(readAll(path));
    }
    return out;
}

} // namespace

// The key's holders are the frame, the books and the seeds that lay down the held tables, and the
// tests' helper; a new friend is a new way around the frame and has to be argued here.
TEST(DemoReach, TheRawKeyHasItsHoldersOnly)
{
    const QString header = withoutComments(readAll(sourceDir() + QStringLiteral("/src/api/demo/demo_raw.h")));
    ASSERT_FALSE(header.isEmpty());
    const qsizetype start = header.indexOf(QStringLiteral("class DemoRawKey"));
    ASSERT_GE(start, 0);
    const qsizetype end = header.indexOf(QStringLiteral("};"), start);
    const QString body = header.mid(start, end - start);
    static const QRegularExpression friendDecl(QStringLiteral(R"(friend\s+([^;]+);)"));
    QSet<QString> friends;
    for (auto it = friendDecl.globalMatch(body); it.hasNext();)
        friends.insert(it.next().captured(1).simplified());
    const QSet<QString> expected{
        QStringLiteral("class DemoFrame"),
        QStringLiteral("class FakeData"),
        QStringLiteral("void demoPackSeed(DemoFrame &d)"),
        QStringLiteral("void demoPackSeedBooks(DemoFrame &d)"),
        QStringLiteral("void demoCloseSeed(DemoFrame &d)"),
        QStringLiteral("void demoSeedBank(DemoFrame &d)"),
        QStringLiteral("DemoRawKey demoRawForTests()"),
    };
    EXPECT_EQ(friends, expected);
    // The constructor stays private: nothing but a friend can make a key.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(class DemoRawKey\s*\{\s*DemoRawKey\(\)\s*=\s*default;)"))
                    .match(body)
                    .hasMatch());
}

// The tests' key is made only by the test support, so a program that reaches for it does not link.
TEST(DemoReach, NothingUnderSrcDefinesTheTestsKey)
{
    static const QRegularExpression definition(
        QStringLiteral(R"(DemoRawKey\s+demoRawForTests\s*\(\s*\)\s*\{)"));
    QDirIterator it(sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        EXPECT_FALSE(definition.match(readAll(path)).hasMatch()) << path.toStdString();
    }
    EXPECT_GT(files, 100);
}

// The key is used where it is held: the frame's own parts, the books and the seeds. An operation part
// that spells it is reaching around the frame.
TEST(DemoReach, OnlyTheHoldersSpellTheKey)
{
    const QSet<QString> holders{
        QStringLiteral("demo_raw.h"),         QStringLiteral("demo_frame.h"),
        QStringLiteral("demo_frame.cpp"),     QStringLiteral("demo_reach.cpp"),
        QStringLiteral("demo_rules.cpp"),     QStringLiteral("demo_money_rules.cpp"),
        QStringLiteral("demo_ledger.h"),      QStringLiteral("demo_ledger.cpp"),
        QStringLiteral("demo_seed.cpp"),      QStringLiteral("demo_pack_state.cpp"),
        QStringLiteral("demo_approvals.cpp"), QStringLiteral("demo_bank_seed.cpp"),
    };
    for (const auto &[name, text] : demoFiles()) {
        if (!holders.contains(name)) {
            EXPECT_FALSE(text.contains(QStringLiteral("DemoRawKey"))) << name.toStdString();
        }
    }
}

// Every entry into the frame keeps its visit in a local for the rest of the body: a visit dropped at
// once would end the operation's reach before its first read and write its audit entry before the
// write has run.
TEST(DemoReach, EveryOperationKeepsItsVisit)
{
    static const QRegularExpression entry(QStringLiteral(
        R"(co_await\s+(?:demo\(\)|d|\w+)\s*\.\s*(?:wait|planned|waitFor)\s*\(|co_await\s+(?:demoCloseCall|demoLineEnter)\s*\()"));
    static const QRegularExpression kept(
        QStringLiteral(R"((?:const\s+)?DemoVisit\s+\w+\s*=\s*$|co_return\s*$)"));
    int entries = 0;
    for (const auto &[name, text] : demoFiles()) {
        for (auto it = entry.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ++entries;
            const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), m.capturedStart()) + 1;
            const QString before = text.mid(lineStart, m.capturedStart() - lineStart);
            EXPECT_TRUE(kept.match(before).hasMatch())
                << name.toStdString() << ": an entry whose visit is dropped: "
                << text.mid(lineStart, m.capturedEnd() - lineStart).trimmed().toStdString();
        }
    }
    EXPECT_GT(entries, 200);
}

// A write of the contract (its live part sends POST, PUT, PATCH or DELETE) names in its row the audit
// action the frame records for it. The few writes that only keep a session or a call alive record
// nothing, by name.
TEST(DemoReach, EveryWriteNamesItsAuditAction)
{
    const QString src = sourceDir() + QStringLiteral("/src");
    // The live writes.
    static const QRegularExpression definition(QStringLiteral(R"(^\S[^\n]*?\bHttp\w*::(\w+)\()"),
                                               QRegularExpression::MultilineOption);
    static const QRegularExpression verb(
        QStringLiteral(R"re(\bk(?:Post|Put|Patch|Delete)\b|"(?:POST|PUT|PATCH|DELETE)")re"));
    QSet<QString> writes;
    std::map<QString, QString> bodies;
    QDirIterator parts(src + QStringLiteral("/api/http"), {QStringLiteral("*.cpp")}, QDir::Files);
    while (parts.hasNext()) {
        const QString text = readAll(parts.next());
        std::vector<QRegularExpressionMatch> defs;
        for (auto it = definition.globalMatch(text); it.hasNext();)
            defs.push_back(it.next());
        for (std::size_t i = 0; i < defs.size(); ++i) {
            const qsizetype end = i + 1 < defs.size() ? defs[i + 1].capturedStart() : text.size();
            const QString body = text.mid(defs[i].capturedEnd(), end - defs[i].capturedEnd());
            bodies[defs[i].captured(1)] += body;
            if (verb.match(body).hasMatch())
                writes.insert(defs[i].captured(1));
        }
    }
    static const QRegularExpression callOf(QStringLiteral(R"(\b(\w+)\s*\()"));
    for (const auto &[name, body] : bodies)
        for (auto it = callOf.globalMatch(body); it.hasNext();)
            if (writes.contains(it.next().captured(1)))
                writes.insert(name);

    // The rows: operation → audit action (a row that answers through another is that one's).
    const QString table = readAll(src + QStringLiteral("/api/demo/demo_access.cpp"));
    static const QRegularExpression row(
        QStringLiteral(R"re(DemoAccess\{"(\w+)",\s*\w+,\s*S::\w+,\s*"([^"]*)"(?:,\s*"([^"]*)")?)re"));
    std::map<QString, QString> audit;
    std::map<QString, QString> via;
    for (auto it = row.globalMatch(table); it.hasNext();) {
        const auto m = it.next();
        audit[m.captured(1)] = m.captured(2);
        via[m.captured(1)] = m.captured(3);
    }
    ASSERT_GT(audit.size(), 200u);

    const QSet<QString> keepAlive{QStringLiteral("extendUnlock"), QStringLiteral("meetingHeartbeat"),
                                  QStringLiteral("meetingFace"), QStringLiteral("faceChallenge")};
    int checked = 0;
    for (const QString &name : writes) {
        const auto it = audit.find(name);
        if (it == audit.end())
            continue; // the live client's own helpers
        ++checked;
        const QString through = via[name];
        const QString action = through.isEmpty() ? it->second : audit[through];
        if (keepAlive.contains(name))
            EXPECT_TRUE(action.isEmpty())
                << name.toStdString() << " keeps a session alive and records nothing";
        else
            EXPECT_FALSE(action.isEmpty())
                << name.toStdString() << " writes but its row names no audit action";
    }
    EXPECT_GT(checked, 100);
}

} // namespace demo_reach_tree_test
