/*
 * Checks how list queries, addresses and ids are turned into text. ListQuery gives ordered pairs
 * for a URL and JSON for an export, and the pairs are compared unencoded so that order and values
 * show plainly. Percent-encoding, path checks and base address rules have tests of their own. One
 * test changes the process environment and puts it back at its end.
 */
#include "api/api_url.h"
#include "api/list_query.h"
#include "api/uuid.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace list_query_test {

using namespace orv;

namespace {

// Joins the pairs in their stored order without encoding, so a moved or repeated key makes the
// comparison fail.
QString keys(const QueryMap &q)
{
    QStringList out;
    for (const auto &e : q)
        out << e.first + u'=' + e.second;
    return out.join(u'&');
}

TEST(ListQuery, DefaultQuery)
{
    EXPECT_EQ(keys(ListQuery().toQuery()), "page=1&per_page=25");
    EXPECT_EQ(ListQuery().toExportParams().dump(), R"({"filter":{},"q":""})");
}

TEST(ListQuery, QueryOrderAndRules)
{
    ListQuery q;
    q.page = 3;
    q.perPage = 50;
    q.search = QStringLiteral("  Ali  ");
    q.from = QDate(2025, 1, 2);
    q.to = QDate(2025, 1, 31);
    // Entries with an empty value are dropped from both outputs, and the search text is trimmed
    // before use.
    q.filters = {{"status", "pending"}, {"empty", ""}, {"account", "cashbox:3"}};
    q.params = {{"role", "cashier,accountant"}, {"skip", ""}, {"page", "9"}};
    q.sort = QStringLiteral("-date");
    EXPECT_EQ(keys(q.toQuery()),
              "page=9&per_page=50&q=Ali&filter[date][gte]=2025-01-02&filter[date][lte]=2025-01-31&"
              "filter[status]=pending&filter[account]=cashbox:3&role=cashier,accountant&sort=-date")
        << "a parameter replaces a key in its place";
    // Here sort comes before the extra parameters, the reverse of the query. The export has no
    // paging of its own, so page appears only because a parameter brings it, at the end and as the
    // string "9".
    EXPECT_EQ(
        q.toExportParams().dump(),
        R"({"filter":{"date":{"gte":"2025-01-02","lte":"2025-01-31"},"status":"pending","account":"cashbox:3"},)"
        R"("q":"Ali","sort":"-date","role":"cashier,accountant","page":"9"})");
    EXPECT_EQ(q.f("status"), QStringLiteral("pending"));
    // An empty value reads the same as an absent key.
    EXPECT_EQ(q.f("empty"), std::nullopt);
    EXPECT_EQ(q.f("absent"), std::nullopt);
    EXPECT_EQ(q.p("skip"), std::nullopt);
    EXPECT_EQ(q.p("role"), QStringLiteral("cashier,accountant"));
}

TEST(ListQuery, BlankSearchAndOneDate)
{
    ListQuery q;
    // Spaces alone trim to nothing: the query then leaves q out, while the export keeps it as an
    // empty string.
    q.search = QStringLiteral("   ");
    q.to = QDate(2024, 12, 31);
    EXPECT_EQ(keys(q.toQuery()), "page=1&per_page=25&filter[date][lte]=2024-12-31");
    EXPECT_EQ(q.toExportParams().dump(), R"({"filter":{"date":{"lte":"2024-12-31"}},"q":""})");
}

TEST(ListQuery, CopyWith)
{
    ListQuery q;
    q.sort = QStringLiteral("name");
    q.from = QDate(2025, 1, 1);
    q.filters = {{"a", "1"}};
    const ListQuery c = q.copyWith(ListQuery::Changes()
                                       .setPage(4)
                                       .setSearch(QStringLiteral("x"))
                                       .setFrom(QDate(2025, 2, 1))
                                       .setClearDates());
    EXPECT_EQ(c.page, 4);
    EXPECT_EQ(c.perPage, 25);
    EXPECT_EQ(c.search, "x");
    EXPECT_FALSE(c.from) << "clearDates wins over a new from";
    EXPECT_FALSE(c.to);
    EXPECT_EQ(c.sort, QStringLiteral("name"));
    EXPECT_EQ(c.filters, q.filters);
    EXPECT_EQ(keys(c.toQuery()), "page=4&per_page=25&q=x&filter[a]=1&sort=name");

    // Setting empty filters clears them, unlike not setting them at all, and a new end date leaves
    // the start date alone.
    const ListQuery d = q.copyWith(ListQuery::Changes().setTo(QDate(2025, 3, 1)).setFilters({}));
    EXPECT_EQ(d.from, QDate(2025, 1, 1));
    EXPECT_EQ(d.to, QDate(2025, 3, 1));
    EXPECT_TRUE(d.filters.isEmpty());
}

TEST(QueryEncoding, ReservedCharactersAreEncoded)
{
    // A space becomes %20 and a plus becomes %2B, so the two stay distinct. Brackets in keys are
    // encoded as well, and the letter after O takes two escapes because it is two bytes in UTF-8.
    const QueryMap q{{"q", "a+b c&d=e/f?g#h%"}, {"filter[date][gte]", "2025-01-02"}, {"name", "Oʻzbek ~._-"}};
    EXPECT_EQ(encodeQuery(q), "q=a%2Bb%20c%26d%3De%2Ff%3Fg%23h%25&filter%5Bdate%5D%5Bgte%5D=2025-01-02&"
                              "name=O%CA%BBzbek%20~._-");
    // Guards against double encoding, where %25 would turn into %2525.
    const auto url = requestUrl(QUrl(QStringLiteral("https://api.test")), QStringLiteral("/v1/x"), q);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toEncoded(), "https://api.test/v1/x?" + encodeQuery(q)) << "QUrl keeps our encoding";
}

TEST(UrlPaths, SegmentsAndSafePaths)
{
    EXPECT_EQ(pathSegment(QStringLiteral("a/b?c#d e")), "a%2Fb%3Fc%23d%20e");
    EXPECT_EQ(pathSegment(QStringLiteral("..")), "..") << "left to the path check, which refuses it";
    EXPECT_EQ(pathSegment(qint64(42)), "42");
    EXPECT_TRUE(isSafePath(QStringLiteral("/v1/accounting/money/") + pathSegment(QStringLiteral("a/b"))));
    EXPECT_FALSE(isSafePath(QStringLiteral("/v1/accounting/money/") + pathSegment(QStringLiteral(".."))));
    // An empty segment leaves the path ending in a slash, which is refused, so a missing id cannot
    // address the whole collection.
    EXPECT_FALSE(isSafePath(QStringLiteral("/v1/accounting/money/") + pathSegment(QString())));
    EXPECT_TRUE(isSafePath(QStringLiteral("/v1/a.b/c:d@e/x~y")));
    EXPECT_FALSE(isSafePath(QStringLiteral("/")));
    EXPECT_FALSE(isSafePath(QStringLiteral("/v1/ü")));
}

TEST(UrlBase, OnlyHttpsOrLoopback)
{
    struct Case
    {
        const char *text;
        const char *accepted; // null: refused
    };
    const Case cases[] = {
        {"https://api.orvanta.uz", "https://api.orvanta.uz"},
        {"https://api.orvanta.uz/", "https://api.orvanta.uz"},
        {"HTTPS://Api.Orvanta.UZ:8443", "https://api.orvanta.uz:8443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:3000", "http://localhost:3000"},
        {"http://[::1]:3000", "http://[::1]:3000"},
        {"http://api.orvanta.uz", nullptr},
        {"http://127.0.0.1.evil.test", nullptr},
        {"ftp://api.orvanta.uz", nullptr},
        {"https://user:pw@api.orvanta.uz", nullptr},
        {"https://api.orvanta.uz/v1", nullptr},
        {"https://api.orvanta.uz?x=1", nullptr},
        {"api.orvanta.uz", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const auto url = acceptBaseUrl(QString::fromUtf8(c.text));
        if (c.accepted) {
            // The assertion leaves the test at once, so an empty result is never dereferenced.
            ASSERT_TRUE(url) << c.text;
            EXPECT_EQ(url->toString(), c.accepted) << c.text;
        } else {
            EXPECT_FALSE(url) << c.text;
        }
    }
}

TEST(UrlBase, EnvironmentOverride)
{
    // The old value is kept for the end of the test; null means the variable was not set, and it
    // then stays unset. The checks need apiBaseUrl to read the variable on each call, because a
    // value cached by the first one would hide the later changes.
    const QByteArray before = qgetenv("ORV_API_URL");
    qputenv("ORV_API_URL", "https://staging.orvanta.uz");
    EXPECT_EQ(apiBaseUrl().toString(), "https://staging.orvanta.uz");
    qputenv("ORV_API_URL", "http://staging.orvanta.uz");
    EXPECT_EQ(apiBaseUrl().scheme(), "https") << "plain http to a remote host is refused";
    qunsetenv("ORV_API_URL");
    EXPECT_EQ(apiBaseUrl().scheme(), "https");
    if (!before.isNull())
        qputenv("ORV_API_URL", before);
}

TEST(Uuid, VersionFourForm)
{
    // The anchored pattern must match the whole id. The third group starts with the version digit
    // 4, and the fourth with one of the variant digits 8, 9, a or b.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    std::set<QString> seen;
    std::set<QChar> variants;
    for (int i = 0; i < 400; ++i) {
        const QString id = uuidV4();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
        // Index 19 is the first digit of the fourth group: 8 + 1 + 4 + 1 + 4 + 1 characters come
        // before it. If the four digits are equally likely, 400 ids practically never miss one.
        variants.insert(id[19]);
    }
    EXPECT_EQ(seen.size(), 400u);
    EXPECT_EQ(variants.size(), 4u) << "all four variant digits occur";
}

} // namespace

} // namespace list_query_test
