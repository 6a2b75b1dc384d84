/*
 * Checks the report, calendar, search and export calls by comparing what they hand to a recording
 * transport and what they decode from canned answers. cases() builds a table in which a row's
 * function makes the call and checks the typed result, after which the loop checks the one request
 * that was recorded. ReportsOps supplies the frame the calls send through, so the firm set on that
 * frame shows up as firm_id=7 in the reads. Further tests cover 404 answers, the byte download and
 * an export that has to wait for approval. A reply has to be queued before the call that uses it.
 */
#include "api/http/http_reports_api.h"
#include "write_keys.h"

#include "api/http/http_orv_api.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "fake_transport.h"
#include "frame_harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace reports_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

// The report operations over a frame on the recording transport.
class ReportsOps final : public HttpReportsApi
{
public:
    // The pointer is moved into the frame, so this wrapper holds no second one; the fixture keeps
    // its own to inspect the traffic.
    explicit ReportsOps(std::shared_ptr<Transport> transport)
        : frame(std::move(transport), QUrl(QStringLiteral("https://api.test")), fastTimings())
    {}

    // Public so the fixture can choose the firm on it.
    HttpOrvApi frame;

protected:
    // Hands the inherited calls this very frame by reference, which is why a firm set on it
    // reaches their requests.
    HttpOrvApi &http() override { return frame; }
};

// Shared by the aging and stock rows. There is an upper date and no lower one, so just
// filter[date][lte]=2025-03-31 is sent; the minus in "-total" must reach the server unchanged.
ListQuery listQuery()
{
    ListQuery q(3, 10);
    q.search = QStringLiteral("un");
    q.to = QDate(2025, 3, 31);
    q.sort = QStringLiteral("-total");
    return q;
}

// run returns nothing and makes its own checks on the decoded value, so a row needs no text form
// of the result.
struct OpCase
{
    const char *name;
    std::string answer;
    // Calls the operation and checks what it decoded.
    std::function<void(ReportsOps &)> run;
    const char *method;
    const char *path;
    // A firm is chosen, so reads end with firm_id=7.
    const char *query;
    // The exact body text; empty for none.
    const char *body;
    // The Idempotency-Key header; none when null.
    const char *key;
};

// The rows hold pointers to string literals and lambdas without captures, so they stay valid after
// this function returns. A row that points to a local buffer would not.
std::vector<OpCase> cases()
{
    std::vector<OpCase> c;
    c.push_back({"dashboard on a day",
                 R"({"data":{"date":"2025-03-05","money":{"cash":"100.00","bank":"2.50"}}})",
                 [](ReportsOps &api) {
                     const Dashboard d = awaitTask(api.dashboard(QDate(2025, 3, 5)));
                     EXPECT_EQ(d.date.date(), QDate(2025, 3, 5));
                     EXPECT_EQ(d.cash, Money::som(100));
                     EXPECT_EQ(d.bank, Money::parse(u"2.50"));
                 },
                 "GET", "/v1/accounting/dashboard", "date=2025-03-05&firm_id=7", "", nullptr});
    // Without a date the parameter is left out, not sent empty. The result is not inspected, but a
    // decoding error would throw and fail the test.
    c.push_back({"dashboard without a date", R"({"data":{"date":"2025-03-06"}})",
                 [](ReportsOps &api) { awaitTask(api.dashboard(std::nullopt)); }, "GET",
                 "/v1/accounting/dashboard", "firm_id=7", "", nullptr});
    c.push_back(
        {"calendar",
         R"({"data":{"items":[{"date":"2025-03-07","kind":"customer","direction":"in","amount":"10.00"}],
                    "overdue":{"customer":"5.00","supplier":"1.00"}}})",
         [](ReportsOps &api) {
             // The overdue total adds customer and supplier, 5.00 + 1.00 = 6.00, and leaves out
             // the 10.00 listed among the items.
             const CalendarData d = awaitTask(api.calendar(QDate(2025, 3, 1), QDate(2025, 3, 31)));
             ASSERT_EQ(d.items.size(), 1u);
             EXPECT_EQ(d.items[0].amount, Money::som(10));
             EXPECT_EQ(d.overdueTotal(), Money::som(6));
         },
         "GET", "/v1/accounting/calendar", "from=2025-03-01&to=2025-03-31&firm_id=7", "", nullptr});
    c.push_back({"dailyReport", R"({"data":{"date":"2025-03-05","final":true}})",
                 [](ReportsOps &api) {
                     const DailyReport r = awaitTask(api.dailyReport(QDate(2025, 3, 5)));
                     EXPECT_EQ(r.date.date(), QDate(2025, 3, 5));
                     EXPECT_TRUE(r.isFinal);
                 },
                 "GET", "/v1/accounting/reports/daily", "date=2025-03-05&firm_id=7", "", nullptr});
    c.push_back({"monthlyReport", R"({"data":{"month":"2025-03"}})",
                 [](ReportsOps &api) {
                     // Year and month are joined as "2025-03", with the month padded to two
                     // digits, and the same form in the answer is split back into two numbers.
                     const MonthlyReport r = awaitTask(api.monthlyReport(2025, 3));
                     EXPECT_EQ(r.year, 2025);
                     EXPECT_EQ(r.month, 3);
                 },
                 "GET", "/v1/accounting/reports/monthly", "month=2025-03&firm_id=7", "", nullptr});
    c.push_back({"yearlyReport", R"({"data":{"year":2024}})",
                 [](ReportsOps &api) { EXPECT_EQ(awaitTask(api.yearlyReport(2024)).year, 2024); }, "GET",
                 "/v1/accounting/reports/yearly", "year=2024&firm_id=7", "", nullptr});
    c.push_back({"payrollFund",
                 R"({"data":{"year":2025,"months":[{"month":"2025-01"}],"totals":{"paid":"1.00"}}})",
                 [](ReportsOps &api) {
                     const PayrollFund f = awaitTask(api.payrollFund(2025));
                     EXPECT_EQ(f.year, 2025);
                     ASSERT_EQ(f.months.size(), 1u);
                     // Totals are looked up by name with a default for a missing one, so getting
                     // 1.00 shows the member was really read.
                     EXPECT_EQ(f.totals.valueOr(QStringLiteral("paid"), Money()), Money::som(1));
                 },
                 "GET", "/v1/accounting/reports/payroll-fund", "year=2025&firm_id=7", "", nullptr});
    c.push_back(
        {"expenseAnalysis January to March",
         R"({"data":{"months":["2025-01","2025-02","2025-03"],"rows":[{"category_id":4,"category_name":"Ijara"}]}})",
         [](ReportsOps &api) {
             // The arguments are from-year, from-month, to-year, to-month.
             const ExpenseAnalysis a = awaitTask(api.expenseAnalysis(2025, 1, 2025, 3));
             EXPECT_EQ(a.months.size(), 3);
             ASSERT_EQ(a.rows.size(), 1u);
             EXPECT_EQ(a.rows[0].categoryName, "Ijara");
         },
         "GET", "/v1/accounting/reports/expense-analysis", "from=2025-01&to=2025-03&firm_id=7", "", nullptr});
    c.push_back({"expenseAnalysis across a year", R"({"data":{}})",
                 [](ReportsOps &api) { awaitTask(api.expenseAnalysis(2024, 11, 2025, 2)); }, "GET",
                 "/v1/accounting/reports/expense-analysis", "from=2024-11&to=2025-02&firm_id=7", "",
                 nullptr});
    c.push_back({"agingReport",
                 R"({"data":[{"customer":{"name":"Baraka"},"total":"15.00","not_due":"10.00","d1_7":"5.00"}],
                    "meta":{"page":3,"per_page":10,"total":21}})",
                 [](ReportsOps &api) {
                     // The report date is an argument of its own, apart from the query's upper
                     // date. Both are 2025-03-31 here and both are sent, as as_of and as the date
                     // filter.
                     const auto p = awaitTask(api.agingReport(listQuery(), QDate(2025, 3, 31)));
                     ASSERT_EQ(p.rows.size(), 1u);
                     EXPECT_EQ(p.rows[0].name, "Baraka");
                     EXPECT_EQ(p.rows[0].bucket(QStringLiteral("d1_7")), Money::som(5));
                     EXPECT_EQ(p.total, 21);
                 },
                 "GET", "/v1/accounting/reports/aging",
                 "page=3&per_page=10&q=un&filter%5Bdate%5D%5Blte%5D=2025-03-31&as_of=2025-03-31&sort=-total&"
                 "firm_id=7",
                 "", nullptr});
    c.push_back({"agingReport replaces the caller's as_of",
                 R"({"data":[],"meta":{"page":1,"per_page":25,"total":0}})",
                 [](ReportsOps &api) {
                     ListQuery q;
                     // The as_of in the query must lose to the argument and be sent once, as
                     // 2025-04-01. The bucket beside it passes through untouched.
                     q.params.insert(QStringLiteral("as_of"), QStringLiteral("2020-01-01"));
                     q.params.insert(QStringLiteral("bucket"), QStringLiteral("d1_7"));
                     awaitTask(api.agingReport(q, QDate(2025, 4, 1)));
                 },
                 "GET", "/v1/accounting/reports/aging",
                 "page=1&per_page=25&as_of=2025-04-01&bucket=d1_7&firm_id=7", "", nullptr});
    c.push_back(
        {"stockValue",
         R"({"data":[{"material":{"id":3,"name":"Un","unit":"kg"},"price":"7000.00","close_qty":12.5}],
                    "meta":{"page":3,"per_page":10,"total":21}})",
         [](ReportsOps &api) {
             // The material's id is nested in the answer and flattened into materialId. The price
             // arrives as text and the quantity as a number.
             const auto p = awaitTask(api.stockValue(listQuery()));
             ASSERT_EQ(p.rows.size(), 1u);
             EXPECT_EQ(p.rows[0].materialId, 3);
             EXPECT_EQ(p.rows[0].price, Money::som(7000));
         },
         "GET", "/v1/accounting/stock-value",
         "page=3&per_page=10&q=un&filter%5Bdate%5D%5Blte%5D=2025-03-31&sort=-total&firm_id=7", "", nullptr});
    c.push_back({"search sends the text untrimmed",
                 R"({"data":{"groups":[{"type":"customer","items":[{"id":5,"title":"Baraka"}]},
                    {"type":"payment","items":[{"id":9,"title":"PAY-9","amount":"10.00"}]}]}})",
                 [](ReportsOps &api) {
                     // The outer spaces are kept and sent as %20, and the plus as %2B, so the
                     // server gets exactly what was typed.
                     const SearchResult r = awaitTask(api.search(QStringLiteral(" Bara+ka ")));
                     // Flattens the groups into one list in the answer's order: customer 5 first,
                     // then payment 9. A hit takes its type from its group, since the items carry
                     // none.
                     const auto hits = r.hits();
                     ASSERT_EQ(hits.size(), 2u);
                     EXPECT_EQ(hits[0].type, "customer");
                     EXPECT_EQ(hits[0].id, 5);
                     EXPECT_EQ(hits[1].amount, Money::som(10));
                 },
                 "GET", "/v1/accounting/search", "q=%20Bara%2Bka%20&firm_id=7", "", nullptr});
    c.push_back(
        {"createExport", R"({"data":{"id":"exp-1","status":"queued"}})",
         [](ReportsOps &api) {
             // The start date becomes the nested filter.date.gte, and a search of one space
             // becomes an empty "q". Paging is not part of the export parameters, and the firm is
             // not added to this POST.
             ListQuery q;
             q.search = QStringLiteral(" ");
             q.from = QDate(2025, 3, 1);
             const ExportJob j =
                 awaitTask(api.createExport(QStringLiteral("money"), QStringLiteral("xlsx"),
                                            q.toExportParams(), testWriteKey(QStringLiteral("exp-key"))));
             EXPECT_EQ(j.id, "exp-1");
             EXPECT_EQ(j.status, ExportStatus::Queued);
         },
         "POST", "/v1/accounting/exports", "",
         R"({"report":"money","format":"xlsx","params":{"filter":{"date":{"gte":"2025-03-01"}},"q":""}})",
         "exp-key"});
    c.push_back({"exportStatus with an id that needs encoding",
                 R"({"data":{"id":"exp/1","status":"done","rows":120,"file_name":"../../.bashrc"}})",
                 [](ReportsOps &api) {
                     // The slash and question mark must be escaped as %2F and %3F. Left bare, they
                     // would split the id into two path segments and start a query.
                     const ExportJob j = awaitTask(api.exportStatus(QStringLiteral("exp/1?x")));
                     EXPECT_EQ(j.status, ExportStatus::Done);
                     EXPECT_EQ(j.rows, 120);
                     // The server's file name climbs out of its folder with "../". The name
                     // offered for saving must hold no separator of either kind and must end in
                     // the requested format.
                     const QString name = j.saveName(QStringLiteral("money"), QStringLiteral("xlsx"));
                     EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
                     EXPECT_FALSE(name.contains(u'\\')) << name.toStdString();
                     EXPECT_TRUE(name.endsWith(u".xlsx")) << name.toStdString();
                 },
                 "GET", "/v1/accounting/exports/exp%2F1%3Fx", "firm_id=7", "", nullptr});
    return c;
}

class ReportsOpsTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    ReportsOps api{fake};

    // Has to run before the calls, since the expected queries end with this firm.
    void SetUp() override { api.frame.setFirmId(7); }
};

TEST_F(ReportsOpsTest, EveryOperationSendsItsRequestAndDecodesTheAnswer)
{
    // The vector returned by cases() lives until the loop ends, so the reference c stays valid.
    for (const OpCase &c : cases()) {
        SCOPED_TRACE(c.name);
        const std::size_t before = fake->count();
        fake->push(FakeReply::json(200, Json::parse(c.answer)));
        // A failed ASSERT inside a row's function leaves that function alone, so the request
        // checks below still run. An exception is not caught here and ends the whole table.
        c.run(api);
        // Also guards request(before), which needs the new entry to exist.
        ASSERT_EQ(fake->count(), before + 1) << "one request, sent once";
        const HttpRequest &r = fake->request(before);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded), c.query);
        // An empty string in the table stands for no body, so a stray "{}" on a read would fail
        // here.
        EXPECT_EQ(r.body, QByteArray(c.body));
        if (c.key)
            EXPECT_EQ(r.headers.value("Idempotency-Key"), QByteArray(c.key));
        else
            EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
    }
}

// Only the two operations a server may not offer yet turn a 404 into COMING_SOON.
TEST_F(ReportsOpsTest, NotFoundIsComingSoonOnlyWhereTheServerMayLackTheEndpoint)
{
    struct Row
    {
        const char *name;
        // The calls return tasks of different result types; wrapping them as Task<bool> lets one
        // function type hold them all.
        std::function<QCoro::Task<bool>(ReportsOps &)> call;
        const char *code;
    };
    // The task is taken by value so that it lives in the coroutine until it is awaited; a
    // reference would dangle once the row's call returned. The result is dropped, but an exception
    // still passes through to errorOf.
    auto drop = [](auto task) -> QCoro::Task<bool> {
        (void)co_await std::move(task);
        co_return true;
    };
    // The rows capture drop by reference, so it must be declared before them and outlive them.
    const std::vector<Row> rows{
        {"expenseAnalysis", [&](ReportsOps &a) { return drop(a.expenseAnalysis(2025, 1, 2025, 3)); },
         "COMING_SOON"},
        {"search", [&](ReportsOps &a) { return drop(a.search(QStringLiteral("ab"))); }, "COMING_SOON"},
        {"dailyReport", [&](ReportsOps &a) { return drop(a.dailyReport(QDate(2025, 3, 5))); }, "NOT_FOUND"},
        {"exportStatus", [&](ReportsOps &a) { return drop(a.exportStatus(QStringLiteral("e1"))); },
         "NOT_FOUND"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows get the same error body, so a different code can only come from how the client
        // treats the call.
        fake->push(
            FakeReply::json(404, Json::parse(R"({"error":{"code":"NOT_FOUND","message":"Topilmadi"}})")));
        const auto error = errorOf(row.call(api));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, row.code);
        // The status stays 404 even where the code was replaced.
        EXPECT_EQ(error->status, 404);
    }
}

TEST_F(ReportsOpsTest, ExportDownloadIsAByteDownload)
{
    static const char kZip[] = "PK\x03\x04\x00\x01 sheet";
    // The explicit length keeps the bytes after the embedded zero and drops the literal's closing
    // one.
    const QByteArray file(kZip, sizeof kZip - 1);
    fake->push(FakeReply::text(200, file));
    EXPECT_EQ(awaitTask(api.exportDownload(QStringLiteral("exp/1"))), file);
    const HttpRequest &r = fake->request(0);
    EXPECT_EQ(r.method, "GET");
    // The id is escaped here as well, and the "/download" after it remains a real separator.
    EXPECT_EQ(r.url.path(QUrl::FullyEncoded), "/v1/accounting/exports/exp%2F1/download");
    EXPECT_EQ(r.url.query(QUrl::FullyEncoded), "firm_id=7");
    EXPECT_EQ(r.headers.value("Accept"), QByteArray("*/*"));
    EXPECT_FALSE(r.headers.contains("Idempotency-Key"));

    // A failed download whose error body is JSON gives that body's code; it is tried once.
    fake->push(
        FakeReply::json(410, Json::parse(R"({"error":{"code":"EXPORT_EXPIRED","message":"Eskirgan"}})")));
    const auto error = errorOf(api.exportDownload(QStringLiteral("exp-2")));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, "EXPORT_EXPIRED");
    EXPECT_EQ(error->status, 410);
    // One request for the good download and one for the expired one: the 410 must not be tried
    // again.
    EXPECT_EQ(fake->count(), 2u);
}

// 202 is a success status in HTTP, but this body reports a pending approval, so the call must
// throw and not return an export job.
TEST_F(ReportsOpsTest, AnExportSentForApprovalIsNotASuccess)
{
    fake->push(
        FakeReply::json(202, Json::parse(R"({"data":{"status":"pending_approval","approval_id":4}})")));
    try {
        awaitTask(api.createExport(QStringLiteral("payroll"), QStringLiteral("pdf"), Json::object(),
                                   testWriteKey(QStringLiteral("k"))));
        FAIL() << "expected a pending approval";
    } catch (const PendingApproval &p) {
        // The number comes from approval_id in the answer, which lets the caller refer to the
        // waiting request.
        EXPECT_EQ(p.id, 4);
    }
}

} // namespace

} // namespace reports_ops_test
