// What the client reads beyond the server's documented wire is declared in api/wire_additions.h with
// its fallback, and each fallback is run: the decoders' reads are watched by the wire contract test,
// and the reads that no decoder makes (a page's totals read by key, an audit row's details) are held
// here against the documented totals of the wire tables (tests/support/wire_ops_*.cpp) and the
// declarations. Every declaration has its row in the run against a server of the documented wire
// alone (tests/support/parts_only_demo.h), and every row there is a declaration.
#include "api/wire_additions.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace wire_additions_tree_test {

using namespace orv;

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

QString withoutComments(const QString &text)
{
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    QString out = text;
    return out.remove(comment);
}

// Every source and header under the folders, relative path → text without comments.
std::map<QString, QString> sources(const QStringList &folders)
{
    std::map<QString, QString> out;
    for (const QString &folder : folders) {
        QDirIterator it(sourceDir() + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out[path.mid(sourceDir().size() + 1)] = withoutComments(readAll(path));
        }
    }
    return out;
}

// The member names of every documented totals object of the wire tables ("totals?:{in?:m out?:m}",
// and the shapes kept in constants such as "{accrued:m paid:m}").
QSet<QString> documentedTotals()
{
    QSet<QString> out;
    static const QRegularExpression object(QStringLiteral(R"(totals\??:\{([^}]*)\}|k\w*Totals\s*=\s*"\{([^}]*)\})"));
    static const QRegularExpression member(QStringLiteral(R"((\w+)\??:)"));
    for (const auto &[path, text] : sources({QStringLiteral("tests/support")})) {
        if (!path.contains(QStringLiteral("wire_ops")))
            continue;
        // The tables' shapes run over several string literals: read them joined.
        QString joined = text;
        joined.remove(QRegularExpression(QStringLiteral(R"("\s*\\?\s*\n\s*")")));
        for (auto it = object.globalMatch(joined); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString members = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            for (auto mit = member.globalMatch(members); mit.hasNext();)
                out.insert(mit.next().captured(1));
        }
    }
    return out;
}

// Declared read additions of one kind of place: the members of every declaration whose `where` ends
// with `suffix`.
QSet<QString> declared(const QString &suffix)
{
    QSet<QString> out;
    for (const WireAddition &a : wireAdditions())
        if (a.way == WireWay::Read && QString::fromLatin1(a.where).endsWith(suffix))
            out.insert(QString::fromLatin1(a.member));
    return out;
}

struct Read
{
    QString file;
    QString member;
};

// The reads by key that match `pattern` (its first group the key) in the client's screens, widgets
// and record helpers.
std::vector<Read> readsOf(const QRegularExpression &pattern)
{
    std::vector<Read> out;
    for (const auto &[path, text] : sources({QStringLiteral("src/screens"), QStringLiteral("src/widgets"),
                                            QStringLiteral("src/api/models"), QStringLiteral("src/app")}))
        for (auto it = pattern.globalMatch(text); it.hasNext();)
            out.push_back({path, it.next().captured(1)});
    return out;
}

} // namespace

// A page's totals are read by key where they are shown: each key is a documented member of a totals
// object, or a declared addition with its fallback.
TEST(WireAdditions, EveryTotalReadByKeyIsDocumentedOrDeclared)
{
    const QSet<QString> documented = documentedTotals();
    ASSERT_TRUE(documented.contains(QStringLiteral("in")) && documented.contains(QStringLiteral("accrued")) &&
                documented.contains(QStringLiteral("overdue_amount")))
        << "the wire tables' totals were not found under " << sourceDir().toStdString();
    const QSet<QString> allowed = documented + declared(QStringLiteral(".totals")) + declared(QStringLiteral(".page_totals"));
    static const QRegularExpression read(QStringLiteral(
        R"re(\b(?:totals|pageTotals)\s*(?:\.|->)\s*(?:value|find|valueOr|contains)\s*\(\s*(?:QStringLiteral\s*\(|QLatin1String\s*\(|u)?\s*"(\w+)")re"));
    const std::vector<Read> reads = readsOf(read);
    EXPECT_GT(reads.size(), 20u) << "the screens' reads of totals were not found";
    for (const Read &r : reads)
        EXPECT_TRUE(allowed.contains(r.member))
            << r.file.toStdString() << " reads the total \"" << r.member.toStdString()
            << "\", which no documented answer holds and wire_additions.h does not declare";
}

// An audit row's details are a free map in the documented answer: a member the client reads out of it
// by name is a declared addition with its fallback.
TEST(WireAdditions, EveryAuditDetailReadByNameIsDeclared)
{
    const QSet<QString> allowed = declared(QStringLiteral("AuditLogRow.details"));
    static const QRegularExpression read(
        QStringLiteral(R"re(\b\w+\s*\.\s*details\s*\.\s*(?:find|contains|value|at)\s*\(\s*"(\w+)")re"));
    const std::vector<Read> reads = readsOf(read);
    EXPECT_FALSE(reads.empty()) << "the audit screen's reads of its details were not found";
    for (const Read &r : reads)
        EXPECT_TRUE(allowed.contains(r.member))
            << r.file.toStdString() << " reads the detail \"" << r.member.toStdString()
            << "\", which wire_additions.h does not declare";
}

// Every declaration says why and what happens without it, and has its row in the run against a
// server of the documented wire alone; every row there is a declaration.
TEST(WireAdditions, EveryDeclarationHasItsFallbackAndItsRowInTheDocumentedWireRun)
{
    const QString fixture = withoutComments(readAll(sourceDir() + QStringLiteral("/tests/support/parts_only_demo.h")));
    const qsizetype start = fixture.indexOf(QStringLiteral("kPartsOnlyRows[]"));
    ASSERT_GE(start, 0) << "tests/support/parts_only_demo.h holds no rows";
    const QString table = fixture.mid(start, fixture.indexOf(QStringLiteral("};"), start) - start);
    static const QRegularExpression row(QStringLiteral(R"re(\{\s*"([^"]*)"\s*,\s*"([^"]*)"\s*,\s*"([^"]*)"\s*\})re"));
    std::set<std::pair<QString, QString>> rows;
    for (auto it = row.globalMatch(table); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_FALSE(m.captured(3).trimmed().isEmpty()) << "the row of " << m.captured(1).toStdString() << "."
                                                        << m.captured(2).toStdString() << " does nothing";
        EXPECT_TRUE(rows.insert({m.captured(1), m.captured(2)}).second)
            << m.captured(1).toStdString() << "." << m.captured(2).toStdString() << " has two rows";
    }
    std::set<std::pair<QString, QString>> declarations;
    for (const WireAddition &a : wireAdditions()) {
        const std::pair<QString, QString> key{QString::fromLatin1(a.where), QString::fromLatin1(a.member)};
        const std::string name = (key.first + u'.' + key.second).toStdString();
        EXPECT_TRUE(declarations.insert(key).second) << name << " is declared twice";
        EXPECT_GT(QString::fromUtf8(a.reason).trimmed().size(), 10) << name << " says not why";
        EXPECT_GT(QString::fromUtf8(a.fallback).trimmed().size(), 10) << name << " says not what happens without it";
        EXPECT_EQ(a.way == WireWay::Operation, key.second.isEmpty()) << name;
        EXPECT_TRUE(rows.count(key)) << name << " has no row in the documented wire's run (parts_only_demo.h)";
    }
    for (const auto &r : rows)
        EXPECT_TRUE(declarations.count(r)) << (r.first + u'.' + r.second).toStdString()
                                           << " is left out of the run but declared nowhere";
}

} // namespace wire_additions_tree_test
