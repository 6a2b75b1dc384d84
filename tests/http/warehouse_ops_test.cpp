// The warehouse reads and the keyed supplier create over real HTTP on the loopback server.
#include "api/api_error.h"
#include "api/app_version.h"
#include "api/http/http_extras_api.h"
#include "api/http/http_warehouse_api.h"
#include "api/http/qt_transport.h"
#include "api/json_rules.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "frame_harness.h"
#include "loopback_server.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <chrono>
#include <functional>

namespace warehouse_ops_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

using WarehouseOps = PartClient<HttpWarehouseApi>;

Json answerOf(const char *text)
{
    return Json::parse(text);
}

// A proxy's page instead of the server's answer.
LoopbackReply htmlPage()
{
    LoopbackReply r;
    // The status is 200 on purpose: nothing but the body tells this reply from a good one, and the
    // error table below expects BAD_RESPONSE for it.
    r.status = 200;
    r.body = "<html><body>Gateway</body></html>";
    return r;
}

class WarehouseLoopbackTest : public ::testing::Test
{
protected:
    // The order of these members matters. The frame takes the server's base URL and the transport
    // when it is built, and both part clients are built on the frame, so each must stand after
    // what it uses. gtest makes a new fixture for each test, so requests recorded by one test are
    // not counted in another.
    LoopbackServer server;
    std::shared_ptr<QtTransport> transport = std::make_shared<QtTransport>();
    FrameHarness frame{transport, server.baseUrl(), timings()};
    WarehouseOps wh{frame};
    PartClient<HttpExtrasApi> extras{frame};

    static ApiTimings timings()
    {
        ApiTimings t = fastTimings();
        // Only the default timeouts are replaced; the rest stays as fastTimings() gives it. The
        // dropped and held replies in the error table have to end in an error, and short limits
        // keep that wait small.
        t.defaults = TransportTimeouts{3000ms, 300ms, 300ms};
        return t;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no read runs against a
        // server that got no port.
        ASSERT_NE(server.port(), 0);
        // The read test looks for these two values again in the Authorization and X-Unlock-Ticket
        // headers, so a change here has to be made there too.
        frame.setToken(QStringLiteral("tok-7"));
        frame.setUnlockTicket(QStringLiteral("ticket-3"));
    }
};

// A read run for its request only (its record is checked by the record tests): true once answered.
template<class Record>
QCoro::Task<bool> sent(QCoro::Task<Record> read)
{
    // The record is dropped, but an exception from the read leaves through this co_await, so true
    // is reached only when the read succeeded. Turning each record type into bool is what lets
    // reads of different types share one table.
    co_await std::move(read);
    co_return true;
}

struct ReadCase
{
    const char *name;
    // The client is passed in rather than captured, so the table can be built before any read
    // starts; each entry makes its task only when the loop calls it.
    std::function<QCoro::Task<bool>(WarehouseOps &)> run;
    const char *path;
    const char *query; // as it arrives, percent-encoded
};

TEST_F(WarehouseLoopbackTest, EveryReadSendsItsPathAndQuery)
{
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    // The expected queries are written exactly as they travel. In the search " a+b & c " the outer
    // blanks go, the plus becomes %2B (a bare plus is often read as a blank), and the ampersand
    // becomes %26 so that it doesn't start a new parameter.
    const ReadCase cases[] = {
        {"categories", [](WarehouseOps &w) { return sent(w.warehouseCategories()); }, "/v1/warehouse/categories", ""},
        {"dashboard without category",
         [&](WarehouseOps &w) { return sent(w.warehouseDashboard(from, to, std::nullopt)); },
         "/v1/warehouse/analytics/dashboard", "from=2026-02-01&to=2026-02-28"},
        {"dashboard with category",
         [&](WarehouseOps &w) { return sent(w.warehouseDashboard(from, to, QStringLiteral("7"))); },
         "/v1/warehouse/analytics/dashboard", "from=2026-02-01&to=2026-02-28&category_id=7"},
        {"orders usage, blank search left out",
         [&](WarehouseOps &w) { return sent(w.warehouseOrdersUsage(from, to, QStringLiteral("   "), 2)); },
         "/v1/warehouse/analytics/orders", "from=2026-02-01&to=2026-02-28&page=2&per_page=50"},
        {"orders usage, search trimmed and encoded",
         [&](WarehouseOps &w) { return sent(w.warehouseOrdersUsage(from, to, QStringLiteral(" a+b & c "), 1)); },
         "/v1/warehouse/analytics/orders", "from=2026-02-01&to=2026-02-28&search=a%2Bb%20%26%20c&page=1&per_page=50"},
        {"one order", [](WarehouseOps &w) { return sent(w.warehouseOrderUsage(-42)); },
         "/v1/warehouse/analytics/orders/-42", ""},
        {"stock ledger",
         [](WarehouseOps &w) {
             // The page size is not set here, yet per_page=50 is expected: it comes from the
             // client's side, as does 100 for the movements and the report.
             WhLedgerQuery q;
             q.month = QStringLiteral("2026-02");
             q.search = QStringLiteral("mel");
             q.categoryId = QStringLiteral("3");
             q.page = 3;
             return sent(w.warehouseStockLedger(q));
         },
         "/v1/warehouse/stock-ledger", "month=2026-02&search=mel&category_id=3&page=3&per_page=50"},
        {"movements of the ins",
         [](WarehouseOps &w) {
             WhMovementsQuery q;
             // The zone is 18000 seconds, five hours, ahead of UTC and the wire carries UTC.
             // Midnight on 1 February therefore goes out as 19:00 on 31 January, and 23:59:59 on
             // 28 February as 18:59:59 the same day. The direction "in" is sent as "in,return".
             q.from = QDateTime(QDate(2026, 2, 1), QTime(0, 0), QTimeZone(18000));
             q.to = QDateTime(QDate(2026, 2, 28), QTime(23, 59, 59), QTimeZone(18000));
             q.direction = QStringLiteral("in");
             return sent(w.warehouseMovements(q));
         },
         "/v1/warehouse/movements",
         "filter%5Bcreated_at%5D%5Bgte%5D=2026-01-31T19%3A00%3A00.000Z&filter%5Bcreated_at%5D%5Blte%5D=2026-02-28T18%3A59%3A59.000Z"
         "&filter%5Bdirection%5D=in%2Creturn&page=1&per_page=100"},
        {"report by month",
         [](WarehouseOps &w) {
             WhReportQuery q;
             q.period = QStringLiteral("2026");
             q.groupBy = QStringLiteral("year,month");
             // The search goes out trimmed and under the name q, not search as in the ledger and
             // the orders usage.
             q.search = QStringLiteral(" x ");
             return sent(w.warehouseReport(QStringLiteral("stock-balance"), q));
         },
         "/v1/warehouse/reports/stock-balance", "period=2026&group_by=year%2Cmonth&q=x&page=1&per_page=100"},
        {"overview without bounds", [](WarehouseOps &w) { return sent(w.stockOverview(std::nullopt, std::nullopt)); },
         "/v1/accounting/stock-overview", ""},
        {"overview of a period",
         [&](WarehouseOps &w) { return sent(w.stockOverview(from, to)); }, "/v1/accounting/stock-overview",
         "from=2026-02-01&to=2026-02-28"},
        {"material requests", [](WarehouseOps &w) { return sent(w.materialRequests(30)); }, "/v1/material-requests",
         "per_page=30"},
        {"one material request", [](WarehouseOps &w) { return sent(w.materialRequest(9)); }, "/v1/material-requests/9",
         ""},
    };
    server.handler = [](const LoopbackRequest &r) {
        // These three reads get an array under data, the others an object with rows. The path is
        // compared whole, so /v1/material-requests gets the array while /v1/material-requests/9
        // gets the object.
        const bool list = r.path() == "/v1/warehouse/categories" || r.path() == "/v1/warehouse/movements" ||
                          r.path() == "/v1/material-requests";
        return LoopbackReply::json(200, list ? answerOf(R"({"data":[{"a":1}],"meta":{"total":1}})")
                                             : answerOf(R"({"data":{"rows":[{"a":1}]},"meta":{"total":1}})"));
    };
    for (const ReadCase &c : cases) {
        const std::size_t before = server.requests().size();
        EXPECT_TRUE(awaitTask(c.run(wh))) << c.name;
        // Exactly one new request is allowed, so a repeated read fails here. The check is fatal
        // because back() below would otherwise be the request of an earlier case.
        ASSERT_EQ(server.requests().size(), before + 1) << c.name;
        const LoopbackRequest &r = server.requests().back();
        EXPECT_EQ(r.method, "GET") << c.name;
        EXPECT_EQ(r.path(), QString::fromUtf8(c.path)) << c.name;
        // The chosen firm may ride on the accounting reads; the rest of the query is the read's own.
        QString query = r.rawQuery();
        // The whole raw query is compared, so the order of the parameters and their encoding count
        // as well as their values.
        EXPECT_EQ(query.toStdString(), std::string(c.query)) << c.name;
        EXPECT_EQ(r.header("Authorization"), "Bearer tok-7") << c.name;
        EXPECT_EQ(r.header("X-Unlock-Ticket"), "ticket-3") << c.name;
        EXPECT_EQ(r.header("X-App-Version"), QString::fromLatin1(kAppVersion)) << c.name;
    }
}

TEST_F(WarehouseLoopbackTest, AnErrorAnswerIsAnErrorNeverAnEmptyList)
{
    // Each reply is given to the same list read. The 200 replies matter most: one carries an error
    // body, and one holds an empty rows object where this read takes an array, which could
    // otherwise pass for an empty list.
    const struct
    {
        LoopbackReply reply;
        const char *code; // nullptr: any error will do
    } cases[] = {
        {LoopbackReply::json(401, errorBody("UNAUTHENTICATED")), "UNAUTHENTICATED"},
        {LoopbackReply::json(403, errorBody("FORBIDDEN")), "FORBIDDEN"},
        {LoopbackReply::json(404, errorBody("NOT_FOUND")), "NOT_FOUND"},
        {LoopbackReply::json(422, errorBody("VALIDATION_FAILED")), "VALIDATION_FAILED"},
        {LoopbackReply::json(500, errorBody("SERVER_ERROR")), nullptr},
        {htmlPage(), "BAD_RESPONSE"},
        {LoopbackReply::json(200, answerOf(R"({"error":{"code":"FORBIDDEN","message":"no"}})")), "FORBIDDEN"},
        {LoopbackReply::json(200, answerOf(R"({"data":{"rows":[]}})")), "BAD_RESPONSE"},
        {LoopbackReply::drop(), nullptr},
        {LoopbackReply::hold(), nullptr},
    };
    for (const auto &c : cases) {
        // The handler keeps a reference to the current case and is replaced on each turn; the read
        // is awaited before the loop moves on.
        server.handler = [&c](const LoopbackRequest &) { return c.reply; };
        const std::optional<ApiError> e = errorOf(wh.materialRequests(30));
        ASSERT_TRUE(e.has_value()) << c.reply.status;
        if (c.code) {
            EXPECT_EQ(e->code, QString::fromLatin1(c.code)) << c.reply.status;
        }
    }
}

TEST_F(WarehouseLoopbackTest, AnUnknownReportIsRefusedUnsent)
{
    // The read table shows that stock-balance is accepted, so these names differ from a good one
    // by a path step, letter case or an added query, or are empty.
    for (const char *name : {"../accounting", "stock-balance/../x", "", "Stock-Balance", "stock-balance?x=1"}) {
        const std::optional<ApiError> e = errorOf(wh.warehouseReport(QString::fromUtf8(name), WhReportQuery()));
        ASSERT_TRUE(e.has_value()) << name;
        EXPECT_EQ(e->code, "INVALID_PATH") << name;
    }
    // Checked after all the names: the refusals came from the client, since the server saw no
    // request at all.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WarehouseLoopbackTest, ALostAnswerOfANewSupplierGoesAgainUnderTheSameKey)
{
    int posts = 0;
    server.handler = [&posts](const LoopbackRequest &r) {
        // A 404 to the probe leaves the client without a result for the first POST, so it has to
        // send the create again. The first POST is dropped and the second is answered with 201.
        if (r.method == "GET") // the command-status probe: not known yet
            return LoopbackReply::json(404, errorBody("NOT_FOUND"));
        if (++posts == 1)
            return LoopbackReply::drop();
        return LoopbackReply::json(201, answerOf(R"({"data":{"id":77,"name":"Qogʻoz MChJ","inn":"301234567"}})"));
    };
    SupplierDraft draft;
    draft.name = QStringLiteral("  Qogʻoz MChJ ");
    draft.inn = QStringLiteral("301234567");
    const Counterparty c =
        awaitTask(extras.createSupplierKeyed(draft, testWriteKey(QStringLiteral("sup-key-1"))));
    EXPECT_EQ(c.id, 77);
    // The answer has no type member, so the supplier type is filled in by the client.
    EXPECT_EQ(c.type, CounterpartyType::Supplier);
    EXPECT_EQ(c.name, QStringLiteral("Qogʻoz MChJ"));
    QStringList keys;
    // GET probes are passed over. Both POSTs must carry the draft's own JSON, so the repeat is the
    // same command and not a changed one.
    for (const LoopbackRequest &r : server.requests())
        if (r.method == "POST") {
            EXPECT_EQ(r.path(), "/v1/accounting/suppliers");
            EXPECT_EQ(r.json(), draft.toJson());
            keys << r.header("Idempotency-Key");
        }
    // The list holds one key for each POST, so this checks both that there were exactly two and
    // that the second did not get a new key.
    EXPECT_EQ(keys, QStringList({QStringLiteral("sup-key-1"), QStringLiteral("sup-key-1")}));
}

} // namespace warehouse_ops_test
