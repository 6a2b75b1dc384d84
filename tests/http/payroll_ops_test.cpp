/*
 * Runs payroll, advance and debt calls against a fake transport and checks both directions: the
 * exact request that went out and the values decoded from a canned answer. Most operations are
 * rows in one table, which a single loop plays through one shared API object. A reply has to be
 * queued before the call that consumes it, and the recorded request is then read back by its
 * index. Separate tests cover what the table cannot express: a binary download, a resend after a
 * lost answer, and a payment held for approval.
 */
#include "api/http/http_payroll_api.h"
#include "write_keys.h"

#include "api/http/http_orv_api.h"
#include "api/models/debts.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"
#include "fake_transport.h"
#include "frame_harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace payroll_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

// The payroll operations over a frame on the recording transport.
class PayrollOps final : public HttpPayrollApi
{
public:
    // The transport is shared: this moves one reference into the frame, while the fixture keeps
    // its own to queue replies and read the recorded requests.
    explicit PayrollOps(std::shared_ptr<Transport> transport)
        : frame(std::move(transport), QUrl(QStringLiteral("https://api.test")), fastTimings())
    {}

    // Public so that the fixture can choose the firm on it directly.
    HttpOrvApi frame;

protected:
    // The inherited operations reach the network through this hook, so returning the member frame
    // is what routes them to the fake transport.
    HttpOrvApi &http() override { return frame; }
};

// Feeds both the salary payments and the advance return. Any change here must be mirrored in
// kPayDraftBody, which is compared as exact text. The account's title is set although the body
// carries just the type and id, "bank:12".
PayDraft payDraft()
{
    PayDraft d;
    d.account = AccountRef{AccountType::Bank, 12, QStringLiteral("Kapitalbank")};
    d.amount = Money::parse(u"1500000.50");
    d.date = QDate(2025, 3, 5);
    d.method = PayMethod::Card;
    d.comment = QStringLiteral("Mart");
    return d;
}
// Key order matters because the comparison is on bytes, not on parsed JSON: method comes before
// date here, whatever order the draft's fields were assigned in.
const char *const kPayDraftBody =
    R"({"account":"bank:12","amount":"1500000.50","method":"card","date":"2025-03-05","comment":"Mart"})";

// Sets neither a method nor a comment, and the body expected for giveAdvance has no such keys.
// Year 2025 and month 3 travel as one value, "2025-03".
AdvanceDraft advanceDraft()
{
    AdvanceDraft d;
    d.userId = 9;
    d.amount = Money::som(300000);
    d.account = AccountRef{AccountType::Cashbox, 1, {}};
    d.date = QDate(2025, 3, 10);
    d.periodYear = 2025;
    d.periodMonth = 3;
    return d;
}

// The sums agree with each other: 5000000.00 accrued less 1500000.50 paid leaves 3499999.50. The
// odd half unit shows that fractions survive decoding.
const char *const kRow = R"({"salary_id":41,"month":"2025-03","employee":{"id":9,"name":"Aziz"},
    "salary_status":"approved","accrued":"5000000.00","paid":"1500000.50","remaining":"3499999.50",
    "payment_status":"partial"})";
// Also serves as the answer to giving, returning and resending a void, so its status stays
// "active" there; those tests check the id, the open sum or the user instead.
const char *const kAdvance = R"({"id":77,"user":{"id":9,"name":"Aziz"},"period_month":"2025-03",
    "amount":"300000.00","allocated":"0","returned":"0","open":"300000.00","date":"2025-03-10",
    "method":"cash","status":"active"})";
// 900000.00 less 100000.00 paid gives the 800000.00 debt that the debtOrders case expects.
const char *const kOrder = R"({"order_id":501,"number":"ZK-501","total":"900000.00","paid":"100000.00",
    "debt":"800000.00","payment_status":"partial","payment_due_date":"2025-04-30","due_state":"not_due"})";

// Wraps one row as the second page of 51 entries at 50 per page, which leaves exactly one row for
// it. The meta block is fixed, so it says page 2 even when a case asked for page 1.
std::string page(const std::string &row)
{
    return R"({"data":[)" + row + R"(],"meta":{"page":2,"per_page":50,"total":51}})";
}

// The spaces around the search text are deliberate: the expected query has q=Ali, so the text must
// be trimmed before sending. The brackets of the filter key must arrive percent-encoded as %5B and
// %5D.
ListQuery listQuery()
{
    ListQuery q(2, 50);
    q.search = QStringLiteral(" Ali ");
    q.filters.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid"));
    return q;
}
// The list query's part of the query string; a firm is chosen, so GETs end with firm_id.
const char *const kListQuery = "page=2&per_page=50&q=Ali&filter%5Bpayment_status%5D=unpaid&firm_id=7";

// Rows are filled by position, so the order of these members is part of the table's format:
// swapping two of the text fields would still compile. The answer is a std::string because many
// are assembled at run time, while the plain pointers refer to literals.
struct OpCase
{
    const char *name;
    std::string answer;
    // Calls the operation and checks what it decoded.
    std::function<void(PayrollOps &)> run;
    const char *method;
    const char *path;
    // Compared whole and in encoded form, so parameter order counts. It is empty for the writes in
    // the table, which carry no firm_id in the query.
    const char *query;
    // The exact body text; empty for none.
    const char *body;
    // The Idempotency-Key header; none when null.
    const char *key;
};

// To add an operation, append a row with its answer, its checks and its expected request. Rows do
// not depend on each other, since each brings its own reply.
std::vector<OpCase> cases()
{
    std::vector<OpCase> c;
    // The bare 7 sits between two objects, so dropping it must also close the gap: February has to
    // end up at index 1.
    c.push_back({"payrollMonths", R"({"data":[{"month":"2025-01","employees":12},7,{"month":"2025-02"}]})",
                 [](PayrollOps &api) {
                     const auto months = awaitTask(api.payrollMonths(2025));
                     ASSERT_EQ(months.size(), 2u) << "elements that are no objects are dropped";
                     EXPECT_EQ(months[0].month, 1);
                     EXPECT_EQ(months[0].employees, 12);
                     EXPECT_EQ(months[1].month, 2);
                 },
                 "GET", "/v1/accounting/payroll/months", "year=2025&firm_id=7", "", nullptr});
    // Month 3 must be padded to "03" in the path. Total and page are read from the answer's meta,
    // not counted from the rows.
    c.push_back({"payrollMonth March", page(kRow),
                 [](PayrollOps &api) {
                     const auto p = awaitTask(api.payrollMonth(2025, 3, listQuery()));
                     ASSERT_EQ(p.rows.size(), 1u);
                     EXPECT_EQ(p.rows[0].salaryId, 41);
                     EXPECT_EQ(p.rows[0].paymentStatus, PayrollPayStatus::Partial);
                     EXPECT_EQ(p.total, 51);
                     EXPECT_EQ(p.page, 2);
                 },
                 "GET", "/v1/accounting/payroll/months/2025-03", kListQuery, "", nullptr});
    // Covers a month that needs no padding and a default query, which sends page 1 with 25 per
    // page and leaves out the search and filter keys. Decoded values are not checked here.
    c.push_back({"payrollMonth December", page(kRow),
                 [](PayrollOps &api) { awaitTask(api.payrollMonth(2025, 12, ListQuery())); }, "GET",
                 "/v1/accounting/payroll/months/2025-12", "page=1&per_page=25&firm_id=7", "", nullptr});
    // The payment has salary_id 1 and the row 41, so decoding the wrong object would show up in
    // the id.
    c.push_back({"paySalary answered with a wrapped row",
                 std::string(R"({"data":{"payment":{"id":3,"salary_id":1},"row":)") + kRow + "}}",
                 [](PayrollOps &api) {
                     const PayrollRow row =
                         awaitTask(api.paySalary(41, payDraft(), testWriteKey(QStringLiteral("key-1"))));
                     EXPECT_EQ(row.salaryId, 41) << "the row member, not the payment";
                     EXPECT_EQ(row.remaining, Money::parse(u"3499999.50"));
                 },
                 "POST", "/v1/accounting/payroll/41/pay", "", kPayDraftBody, "key-1"});
    // With no row member present, the data object itself is decoded as the row.
    c.push_back({"paySalary answered with the row itself", std::string(R"({"data":)") + kRow + "}",
                 [](PayrollOps &api) {
                     const PayrollRow row =
                         awaitTask(api.paySalary(41, payDraft(), testWriteKey(QStringLiteral("key-2"))));
                     EXPECT_EQ(row.salaryId, 41);
                     EXPECT_EQ(row.employee.name, "Aziz");
                 },
                 "POST", "/v1/accounting/payroll/41/pay", "", kPayDraftBody, "key-2"});
    // The number 5 under "row" must not be taken for a row; decoding falls back to the enclosing
    // data object, whose id is 41 and month 3.
    c.push_back({"paySalary with a row member that is no object",
                 R"({"data":{"salary_id":41,"row":5,"month":"2025-03"}})",
                 [](PayrollOps &api) {
                     const PayrollRow row =
                         awaitTask(api.paySalary(41, payDraft(), testWriteKey(QStringLiteral("key-3"))));
                     EXPECT_EQ(row.salaryId, 41);
                     EXPECT_EQ(row.month, 3);
                 },
                 "POST", "/v1/accounting/payroll/41/pay", "", kPayDraftBody, "key-3"});
    // The requested sums add up to 2000000.50 but the answer's total is 2000000.00, so the checked
    // amount can come from the server's totals alone. An amount of 500000.5 goes out with two
    // decimals, and the second item's code is lifted out of its nested error object.
    c.push_back(
        {"payBatch with a method",
         R"({"data":{"items":[{"salary_id":41,"ok":true},{"salary_id":42,"ok":false,"error":{"code":"INSUFFICIENT_FUNDS"}}],
                    "totals":{"amount":"2000000.00","ok":1,"failed":1},"warnings":["SHIFT_REQUIRED"]}})",
         [](PayrollOps &api) {
             const PayBatchResult r = awaitTask(
                 api.payBatch(2025, 3, AccountRef{AccountType::Cashbox, 1, {}}, QDate(2025, 4, 5),
                              PayMethod::Cash, {{41, Money::som(1500000)}, {42, Money::parse(u"500000.5")}},
                              true, testWriteKey(QStringLiteral("batch-1"))));
             ASSERT_EQ(r.items.size(), 2u);
             EXPECT_EQ(r.items[1].code, "INSUFFICIENT_FUNDS");
             EXPECT_EQ(r.amount, Money::som(2000000));
             EXPECT_EQ(r.failed, 1);
             EXPECT_EQ(r.warnings, QStringList{QStringLiteral("SHIFT_REQUIRED")});
         },
         "POST", "/v1/accounting/payroll/pay-batch", "",
         R"({"month":"2025-03","account":"cashbox:1","date":"2025-04-05","method":"cash","items":[{"salary_id":41,"amount":"1500000.00"},{"salary_id":42,"amount":"500000.50"}],"preview":true})",
         "batch-1"});
    // An absent method leaves its key out instead of sending null, whereas an empty list and a
    // false preview are still written. The payroll month 2024-12 is independent of the payment
    // date in January 2025.
    c.push_back({"payBatch without a method and without items", R"({"data":{"items":[]}})",
                 [](PayrollOps &api) {
                     const PayBatchResult r = awaitTask(
                         api.payBatch(2024, 12, AccountRef{AccountType::Bank, 3, {}}, QDate(2025, 1, 2),
                                      std::nullopt, {}, false, testWriteKey(QStringLiteral("batch-2"))));
                     EXPECT_TRUE(r.items.empty());
                 },
                 "POST", "/v1/accounting/payroll/pay-batch", "",
                 R"({"month":"2024-12","account":"bank:3","date":"2025-01-02","items":[],"preview":false})",
                 "batch-2"});
    // The answer holds no number field; "AVN-77" is built from the id 77.
    c.push_back({"advances", page(kAdvance),
                 [](PayrollOps &api) {
                     const auto p = awaitTask(api.advances(listQuery()));
                     ASSERT_EQ(p.rows.size(), 1u);
                     EXPECT_EQ(p.rows[0].number(), "AVN-77");
                 },
                 "GET", "/v1/accounting/payroll/advances", kListQuery, "", nullptr});
    c.push_back(
        {"giveAdvance", std::string(R"({"data":)") + kAdvance + "}",
         [](PayrollOps &api) {
             const Advance a =
                 awaitTask(api.giveAdvance(advanceDraft(), testWriteKey(QStringLiteral("adv-1"))));
             EXPECT_EQ(a.id, 77);
             EXPECT_EQ(a.open, Money::som(300000));
         },
         "POST", "/v1/accounting/payroll/advances", "",
         R"({"user_id":9,"amount":"300000.00","account":"cashbox:1","date":"2025-03-10","period_month":"2025-03"})",
         "adv-1"});
    // The advance's id travels in the path, so the body is the same as for a salary payment.
    c.push_back({"returnAdvance", std::string(R"({"data":)") + kAdvance + "}",
                 [](PayrollOps &api) {
                     const Advance a =
                         awaitTask(api.returnAdvance(77, payDraft(), testWriteKey(QStringLiteral("ret-1"))));
                     EXPECT_EQ(a.user.name, "Aziz");
                 },
                 "POST", "/v1/accounting/payroll/advances/77/return", "", kPayDraftBody, "ret-1"});
    // The quotes inside the reason must be escaped in the JSON body. The short answer has no user,
    // date or method, and decoding has to cope with that.
    c.push_back(
        {"voidAdvance",
         R"({"data":{"id":77,"status":"voided","amount":"1","allocated":"0","returned":"0","open":"0"}})",
         [](PayrollOps &api) {
             const Advance a = awaitTask(api.voidAdvance(77, testWriteKey(QStringLiteral("void-1")),
                                                         QStringLiteral("Xato \"kiritildi\"")));
             EXPECT_TRUE(a.voided());
         },
         "POST", "/v1/accounting/payroll/advances/77/void", "", R"({"reason":"Xato \"kiritildi\""})",
         "void-1"});
    c.push_back({"employeeHistory",
                 std::string(R"({"data":{"employee":{"id":9,"name":"Aziz"},"months":[)") + kRow +
                     R"(],"events":[{"date":"2025-03-05","kind":"payment","amount":"1500000.50"}]}})",
                 [](PayrollOps &api) {
                     const EmployeeHistory h = awaitTask(api.employeeHistory(9, 2025));
                     EXPECT_EQ(h.employee.id, 9);
                     ASSERT_EQ(h.months.size(), 1u);
                     ASSERT_EQ(h.events.size(), 1u);
                     EXPECT_EQ(h.events[0].amount, Money::parse(u"1500000.50"));
                 },
                 "GET", "/v1/accounting/payroll/employees/9/history", "year=2025&firm_id=7", "", nullptr});
    c.push_back(
        {"customerDebts",
         page(
             R"({"customer":{"id":5,"name":"Baraka"},"debt":"800000.00","advance":"0","overdue":"100.00","due_today":"0","not_due":"0"})"),
         [](PayrollOps &api) {
             const auto p = awaitTask(api.customerDebts(listQuery()));
             ASSERT_EQ(p.rows.size(), 1u);
             EXPECT_EQ(p.rows[0].customer.name, "Baraka");
             EXPECT_EQ(p.rows[0].overdue, Money::som(100));
         },
         "GET", "/v1/accounting/debts/customers", kListQuery, "", nullptr});
    // The summary in the answer names no customer, yet the decoded summary must have id 5: it is
    // filled from the customer object beside it.
    c.push_back(
        {"customerDebt",
         std::string(
             R"({"data":{"customer":{"id":5,"name":"Baraka"},"summary":{"debt":"800000.00"},"orders":[)") +
             kOrder + "]}}",
         [](PayrollOps &api) {
             const CustomerDebtDetail d = awaitTask(api.customerDebt(5));
             EXPECT_EQ(d.summary.customer.id, 5);
             EXPECT_EQ(d.summary.debt, Money::som(800000));
             ASSERT_EQ(d.orders.size(), 1u);
             EXPECT_EQ(d.orders[0].orderId, 501);
         },
         "GET", "/v1/accounting/debts/customers/5", "firm_id=7", "", nullptr});
    c.push_back(
        {"supplierDebts",
         page(
             R"({"supplier":{"id":6,"name":"Ipak"},"received":"10","paid":"4","debt":"6.00","advance":"0","overdue":"0","due_today":"0","unpaid_expenses":"0"})"),
         [](PayrollOps &api) {
             const auto p = awaitTask(api.supplierDebts(listQuery()));
             ASSERT_EQ(p.rows.size(), 1u);
             EXPECT_EQ(p.rows[0].supplier.name, "Ipak");
             EXPECT_EQ(p.rows[0].debt, Money::som(6));
         },
         "GET", "/v1/accounting/debts/suppliers", kListQuery, "", nullptr});
    // As with the customer detail, the supplier's name reaches the summary from the sibling
    // object.
    c.push_back(
        {"supplierDebt",
         R"({"data":{"supplier":{"id":6,"name":"Ipak"},"summary":{"debt":"6.00"},"pos":[{"purchase_order_id":8,"number":"PO-8"}]}})",
         [](PayrollOps &api) {
             const SupplierDebtDetail d = awaitTask(api.supplierDebt(6));
             EXPECT_EQ(d.summary.supplier.name, "Ipak");
             ASSERT_EQ(d.pos.size(), 1u);
             EXPECT_EQ(d.pos[0].number, "PO-8");
         },
         "GET", "/v1/accounting/debts/suppliers/6", "firm_id=7", "", nullptr});
    c.push_back({"debtOrders", page(kOrder),
                 [](PayrollOps &api) {
                     const auto p = awaitTask(api.debtOrders(listQuery()));
                     ASSERT_EQ(p.rows.size(), 1u);
                     EXPECT_EQ(p.rows[0].number, "ZK-501");
                     EXPECT_EQ(p.rows[0].debt, Money::som(800000));
                 },
                 "GET", "/v1/accounting/debts/orders", kListQuery, "", nullptr});
    // The trailing null is dropped, which leaves one entry.
    c.push_back(
        {"paymentDueHistory",
         R"({"data":[{"old_date":"2025-03-31","new_date":"2025-04-30","reason":"Kechikish","changed_by":"Olim"},null]})",
         [](PayrollOps &api) {
             const auto h = awaitTask(api.paymentDueHistory(501));
             ASSERT_EQ(h.size(), 1u);
             EXPECT_EQ(h[0].reason, "Kechikish");
             ASSERT_TRUE(h[0].newDate.has_value());
             EXPECT_EQ(h[0].newDate->date(), QDate(2025, 4, 30));
         },
         "GET", "/v1/accounting/orders/501/payment-due-history", "firm_id=7", "", nullptr});
    // The apostrophe in the reason passes into the body unescaped, unlike a double quote.
    c.push_back({"changePaymentDue", std::string(R"({"data":)") + kOrder + "}",
                 [](PayrollOps &api) {
                     const DebtOrder o = awaitTask(api.changePaymentDue(501, QDate(2025, 4, 30),
                                                                        testWriteKey(QStringLiteral("due-1")),
                                                                        QStringLiteral("Mijoz so'radi")));
                     EXPECT_EQ(o.orderId, 501);
                     ASSERT_TRUE(o.paymentDueDate.has_value());
                     EXPECT_EQ(o.paymentDueDate->date(), QDate(2025, 4, 30));
                 },
                 "PATCH", "/v1/accounting/orders/501/payment-due", "",
                 R"({"payment_due_date":"2025-04-30","reason":"Mijoz so'radi"})", "due-1"});
    return c;
}

// GoogleTest builds a new fixture for each test, so request indexes start at 0 in every one of
// them.
class PayrollOpsTest : public ::testing::Test
{
protected:
    // Must stay declared above api: members are initialized in declaration order, and api is
    // constructed from this pointer.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    PayrollOps api{fake};

    // Firm 7 is the source of the firm_id=7 that ends the expected read queries.
    void SetUp() override { api.frame.setFirmId(7); }
};

TEST_F(PayrollOpsTest, EveryOperationSendsItsRequestAndDecodesTheAnswer)
{
    for (const OpCase &c : cases()) {
        SCOPED_TRACE(c.name);
        // All rows share one transport whose record keeps growing, so the count taken before the
        // call is also the index of the request it makes.
        const std::size_t before = fake->count();
        fake->push(FakeReply::json(200, Json::parse(c.answer)));
        // A failed ASSERT inside the row's function returns from that function alone, so the
        // request checks below still run.
        c.run(api);
        // Ends the whole test on a mismatch, because the lookup below relies on a request at that
        // index and a stray one would blur the rows that follow.
        ASSERT_EQ(fake->count(), before + 1) << "one request, sent once";
        const HttpRequest &r = fake->request(before);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded), c.query);
        EXPECT_EQ(r.body, QByteArray(c.body));
        // A null key means the header must be absent altogether, not merely empty.
        if (c.key)
            EXPECT_EQ(r.headers.value("Idempotency-Key"), QByteArray(c.key));
        else
            EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
        EXPECT_EQ(r.headers.value("Accept"), QByteArray("application/json"));
    }
}

TEST_F(PayrollOpsTest, PayslipIsAByteDownload)
{
    static const char kPdf[] = "%PDF-1.7\n\x00\xff binary";
    // The length is passed explicitly because the data contains a zero byte, at which a plain C
    // string would be cut off. Subtracting 1 leaves out the literal's own terminator.
    const QByteArray pdf(kPdf, sizeof kPdf - 1);
    fake->push(FakeReply::text(200, pdf));
    EXPECT_EQ(awaitTask(api.payslipPdf(41)), pdf);
    const HttpRequest &r = fake->request(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url.path(QUrl::FullyEncoded), "/v1/accounting/payroll/41/payslip.pdf");
    EXPECT_EQ(r.url.query(QUrl::FullyEncoded), "firm_id=7");
    // The table's operations ask for JSON; the download accepts any type.
    EXPECT_EQ(r.headers.value("Accept"), QByteArray("*/*"));
    EXPECT_FALSE(r.headers.contains("Idempotency-Key"));

    // A failed download still answers in JSON, and its code must reach the caller as an error
    // instead of the body being returned as file bytes.
    fake->push(FakeReply::json(404, Json::parse(R"({"error":{"code":"NOT_FOUND","message":"Yo'q"}})")));
    const auto error = errorOf(api.payslipPdf(42));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, "NOT_FOUND");
    // Two calls were made in this test, one good and one failing, so a total of 2 means neither
    // was repeated.
    EXPECT_EQ(fake->count(), 2u) << "a download is tried once";
}

// A keyed payroll write whose answer is lost is probed and, when the server did not finish it, sent
// again with the same key; an unkeyed read is not.
TEST_F(PayrollOpsTest, KeyedWritesAreRetriedWithTheSameKey)
{
    // Replies are consumed in order: the timeout goes to the first void, the 404 to the probe, and
    // the 200 to the resend.
    fake->push(FakeReply::fail(TransportFailure::ReceiveTimeout));
    fake->push(FakeReply::json(404, Json::parse(R"({"error":{"code":"NOT_FOUND"}})")));
    fake->push(FakeReply::json(200, Json::parse(std::string(R"({"data":)") + kAdvance + "}")));
    const Advance a =
        awaitTask(api.voidAdvance(77, testWriteKey(QStringLiteral("void-7")), QStringLiteral("x")));
    EXPECT_EQ(a.id, 77);
    ASSERT_EQ(fake->count(), 3u);
    // The probe looks the command up by its idempotency key, which forms the last path segment.
    EXPECT_EQ(fake->request(1).url.path(), "/v1/accounting/commands/void-7");
    EXPECT_EQ(fake->request(2).url.path(), "/v1/accounting/payroll/advances/77/void");
    // Reusing the key is what lets a server recognize the resend as the same void instead of a
    // second command.
    EXPECT_EQ(fake->request(2).headers.value("Idempotency-Key"), QByteArray("void-7"));
    // The request id, unlike the key, belongs to a single attempt and must change on the resend.
    EXPECT_NE(fake->request(0).headers.value("X-Request-Id"), fake->request(2).headers.value("X-Request-Id"));
}

TEST_F(PayrollOpsTest, PendingApprovalOfAPaymentReachesTheCaller)
{
    // 202 is a success status, so the status alone cannot tell this from a finished payment; the
    // pending answer must surface as an exception and not be decoded as a payroll row.
    fake->push(FakeReply::json(
        202,
        Json::parse(R"({"data":{"status":"pending_approval","approval_id":12,"message":"Kutilmoqda"}})")));
    // Another exception type is not caught here, so it escapes the body and GoogleTest reports the
    // test as failed.
    try {
        awaitTask(api.paySalary(41, payDraft(), testWriteKey(QStringLiteral("key-9"))));
        FAIL() << "a payment sent for approval is not a success";
    } catch (const PendingApproval &) {
    }
}

} // namespace

} // namespace payroll_ops_test
