/*
 * Checks the accounting client against a scripted transport: the exact request an operation sends
 * and the value it reads from a sample answer. A test queues a reply on FakeTransport, starts the
 * operation on MoneyOps, waits for its task and then looks at the recorded request; the reply has
 * to be queued first because a task starts as soon as the operation is called. The describe
 * overloads turn results of different types into one line of text, which lets one table cover
 * operations that return records, lists, files or nothing. The later tests take single rules
 * apart: the order of query keys, the chosen firm, retries, writes that wait for approval and ids
 * placed in a path.
 */
#include "api/http/http_money_api.h"
#include "api/http/http_orv_api.h"
#include "api/models/accounts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/session.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace money_ops_test {

// Readable failures: gtest prints a QString as UTF-16 code units otherwise.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace orv;
using namespace orv::test;

namespace {

// The money operations over a frame whose transport is scripted and records what was sent.
class MoneyOps final : public HttpMoneyApi
{
public:
    // The frame takes a share of the transport, and the fixture keeps its own to queue replies and
    // read requests.
    explicit MoneyOps(std::shared_ptr<FakeTransport> transport)
        : m_frame(std::move(transport), QUrl(QStringLiteral("https://api.test")), fastTimings())
    {}

    HttpOrvApi &frame() { return m_frame; }

protected:
    // The operations of HttpMoneyApi send through the frame given here, so a token or firm set
    // through frame() applies to them.
    HttpOrvApi &http() override { return m_frame; }

private:
    HttpOrvApi m_frame;
};

Json parse(const char *text)
{
    return Json::parse(text);
}

// On the wire an account is its type and id, "cashbox:3" here and "bank:12" below; the display
// name does not appear in the expected requests.
const AccountRef kCashbox{AccountType::Cashbox, 3, QStringLiteral("Asosiy kassa")};
const AccountRef kBank{AccountType::Bank, 12, QStringLiteral("Hamkorbank")};
const QDate kDay(2026, 3, 14);

// The usual answer to a write, on purpose unlike the drafts sent: createMoney sends customer_in by
// card and must read back expense_out in cash. A client that echoed its own draft instead of
// reading the answer would fail.
const char *kRecord =
    R"({"data": {"id": 41, "number": "KR-41", "direction": "out", "operation_type": "expense_out",
        "amount": "150000.00", "method": "cash", "account": {"type": "cashbox", "id": 3}}})";

QString describe(const MoneyRecord &r)
{
    // The five values go in with one arg call, which fills the markers in a single pass, so a
    // percent sign inside a value is not taken for a marker.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(r.number, code(r.operationType), r.amount.toDecimalString(), r.account.key(), code(r.method));
}

QString describe(const DraftInfo &d)
{
    // The id and title fill %1 and %2 together, and each later arg fills the lowest marker left:
    // the version %3, the amount %4. Sample ids and titles must therefore hold no percent sign
    // followed by a digit. A missing amount shows as "-", which keeps it apart from an amount of
    // zero.
    return QStringLiteral("%1 %2 v%3 %4")
        .arg(d.id, d.title)
        .arg(d.version)
        .arg(d.amount ? d.amount->toDecimalString() : "-");
}

QString describe(const Category &c)
{
    // The id fills %1 alone because it is a number; the four texts then fill %2 to %5 in one pass.
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(c.id)
        .arg(c.name, code(c.direction), c.group, c.isActive ? "active" : "archived");
}

QString describe(const Counterparty &c)
{
    // Gives the type's wire code, the id and the name, as in "customer:5 Ali".
    return QStringLiteral("%1:%2 %3").arg(code(c.type)).arg(c.id).arg(c.name);
}

QString describe(const Account &a)
{
    return QStringLiteral("%1 %2 %3").arg(a.ref.key(), a.ref.name, a.balance.toDecimalString());
}

QString describe(const Expense &e)
{
    // The number is not in the sample answers: an expense with id 12 describes itself as XAR-12.
    return QStringLiteral("%1 %2 left %3")
        .arg(e.number(), e.amount.toDecimalString(), e.remaining.toDecimalString());
}

QString describe(const Shift &s)
{
    // No difference shows as "-" and a difference of zero as an amount, so the table can tell an
    // uncounted shift from one that balanced.
    return QStringLiteral("shift %1 %2 diff %3")
        .arg(s.id)
        .arg(s.isOpen ? "open" : "closed", s.diff ? s.diff->toDecimalString() : "-");
}

QString describe(const CashbookRow &r)
{
    // Builds on the text of the record and adds the running balance that only the cashbook gives.
    return describe(r.record) + QStringLiteral(" after ") + r.balanceAfter.toDecimalString();
}

QString describe(const Json &j)
{
    // dump() writes the members in the order they are held, so a changed order shows up as a
    // difference.
    return QString::fromStdString(j.dump());
}

QString describe(const QByteArray &bytes)
{
    // Latin-1 maps each byte to one character, so a download is compared byte for byte with no
    // decoding that could fail.
    return QString::fromLatin1(bytes);
}

// The overloads for the row types have to be declared above this template: from here, a later one
// would be found only through the namespaces of the row type itself. An empty list gives an empty
// text.
template<class T> QString describe(const std::vector<T> &rows)
{
    QStringList out;
    for (const T &row : rows)
        out << describe(row);
    return out.join(QStringLiteral(" | "));
}

template<class T> QString describe(const Paged<T> &p)
{
    // Page, page size and total come first, as in "p2 n10 t11: ". The rows are appended with + and
    // not passed to arg, so their text is not searched for markers.
    return QStringLiteral("p%1 n%2 t%3: ").arg(p.page).arg(p.perPage).arg(p.total) + describe(p.rows);
}

// The rows below start an operation (tasks start at once, their arguments copied into them) and
// hand its task to one of these, which waits for it and describes what it gave.
template<class T> QCoro::Task<QString> described(QCoro::Task<T> task)
{
    // The task is a parameter taken by value, so it lives in this coroutine until it has finished.
    // An exception from it passes through co_await to whoever waits for the text, which is how
    // errorOf still sees the ApiError.
    co_return describe(co_await std::move(task));
}

// Gives an operation without a value the same return type as the others, so both kinds fit OpRun.
// The word comes back only if the task ended without an exception.
QCoro::Task<QString> done(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return QStringLiteral("done");
}

using OpRun = std::function<QCoro::Task<QString>(MoneyOps &)>;

// One operation: what the client must send, and how it reads the sample answer.
struct OpCase
{
    const char *name;
    // Called after the reply has been queued, since calling it already starts the request.
    OpRun run;
    const char *method;
    const char *path;  // percent-encoded as sent
    const char *query; // percent-encoded as sent, firm id included
    const char *body;  // exactly as sent; empty when none
    const char *key;   // the Idempotency-Key header; null when there must be none
    FakeReply answer;
    const char *decoded;
};

class MoneyOpsTest : public ::testing::Test
{
protected:
    // Declared before api, which is initialized from it.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    MoneyOps api{fake};

    void SetUp() override
    {
        api.frame().setToken(QStringLiteral("tok"));
        // With a firm chosen in each test, a query shows whether the operation adds firm_id or
        // leaves it off.
        api.frame().setFirmId(9);
    }

    // The encoded form is needed: decoded, an id sent as d%2F1 could not be told from two path
    // segments.
    QString path(std::size_t i) const { return fake->request(i).url.path(QUrl::FullyEncoded); }
    QString query(std::size_t i) const { return fake->request(i).url.query(QUrl::FullyEncoded); }
    // An empty optional means the header was not sent, which is different from a header with an
    // empty value.
    std::optional<QByteArray> key(std::size_t i) const
    {
        return fake->request(i).headers.value("Idempotency-Key");
    }

    // Runs one query rewrite through an operation and gives the query it sent.
    QString sentQuery(const OpRun &run)
    {
        const std::size_t before = fake->count();
        // An empty list is enough, because the caller looks only at the query that went out.
        fake->push(FakeReply::json(200, parse(R"({"data": []})")));
        awaitTask(run(api));
        // A fatal ASSERT cannot be used in a function that returns a value, so this one only
        // records the failure; the next line then gives an empty text if nothing was sent, instead
        // of reading a request that does not exist.
        EXPECT_EQ(fake->count(), before + 1);
        return fake->count() > before ? query(before) : QString();
    }
};

// Runs the table once through one client and checks both directions: the request as text and
// bytes, the answer through describe.
TEST_F(MoneyOpsTest, EveryOperationSendsItsRequestAndReadsItsAnswer)
{
    // Members left unset here, such as the supplier and the document number, must go out as null
    // and not be left out of the body.
    MoneyDraft money;
    money.operationType = OperationType::CustomerIn;
    money.account = kCashbox;
    money.amount = Money::som(150000);
    money.date = kDay;
    money.method = PayMethod::Card;
    money.customerId = 77;
    // Only the order id and the amount of an allocation are sent; the label B-501 does not appear
    // in the expected body.
    money.allocations = {Allocation{501, QStringLiteral("B-501"), Money::som(100000)}};
    money.comment = QStringLiteral("avans");

    OwnerMoneyDraft owner;
    owner.kind = Direction::Outflow;
    owner.account = kBank;
    // Minor units are hundredths: 1050 goes out as "10.50", while som(300) below goes out as
    // "300.00".
    owner.amount = Money::fromMinor(1050);
    owner.date = kDay;
    owner.stakeholderId = 2;
    owner.comment = QStringLiteral("dividend");

    ExpenseDraft expense;
    expense.expenseCategoryId = 8;
    expense.amount = Money::som(300);
    expense.date = kDay;
    expense.dueDate = QDate(2026, 4, 1);
    expense.description = QStringLiteral("ijara");

    // No fee is given, yet the body carries "fee":"0.00".
    const TransferDraft transfer(kCashbox, kBank, Money::som(2000), kDay, QStringLiteral("inkassa"));
    const RefundDraft refund{41, Money::som(500), kCashbox, kDay, QStringLiteral("qaytarildi")};
    const PayDraft pay{kCashbox, Money::som(100), kDay, QStringLiteral("qisman"), PayMethod::Cash};
    const char *record = "KR-41 expense_out 150000.00 cashbox:3 cash";

    // Bodies are compared exactly, so the order of the members counts. The reads end in firm_id=9
    // and the writes carry no firm. The samples also hold gaps on purpose: in a list, entries such
    // as 7, "junk" or null are dropped, a record without a method reads as cash, and the method
    // "online" reads as click.
    const std::vector<OpCase> cases = {
        {"money", [](MoneyOps &a) { return described(a.money(ListQuery(2, 10))); }, "GET",
         "/v1/accounting/money", "page=2&per_page=10&firm_id=9", "", nullptr,
         FakeReply::json(200, parse(R"({"data": [{"id": 41, "number": "KR-41", "amount": "5.00",
             "direction": "in", "operation_type": "customer_in", "account": {"type": "bank", "id": 12}}, 7],
             "meta": {"page": 2, "per_page": 10, "total": 11}})")),
         "p2 n10 t11: KR-41 customer_in 5.00 bank:12 cash"},
        {"moneyDetail", [](MoneyOps &a) { return described(a.moneyDetail(41)); }, "GET",
         "/v1/accounting/money/41", "firm_id=9", "", nullptr, FakeReply::json(200, parse(kRecord)), record},
        {"createMoney",
         [money](MoneyOps &a) {
             // The key travels in the Idempotency-Key header and not in the body.
             return described(a.createMoney(money, testWriteKey(QStringLiteral("key-money"))));
         },
         "POST", "/v1/accounting/money", "",
         R"({"operation_type":"customer_in","account":"cashbox:3","method":"card","amount":"150000.00",)"
         R"("date":"2026-03-14","customer_id":77,"allocations":[{"order_id":501,"amount":"100000.00"}],)"
         R"("supplier_id":null,"purchase_order_id":null,"expense_category_id":null,"expense_id":null,)"
         R"("counterparty_name":null,"doc_number":null,"comment":"avans"})",
         "key-money", FakeReply::json(201, parse(kRecord)), record},
        {"ownerMoney",
         [owner](MoneyOps &a) {
             // Direction::Outflow becomes "kind":"out". The answer has status 200 where
             // createMoney gets 201; both count as success.
             return described(a.ownerMoney(owner, testWriteKey(QStringLiteral("key-owner"))));
         },
         "POST", "/v1/accounting/owner-money", "",
         R"({"kind":"out","stakeholder_id":2,"account":"bank:12","amount":"10.50","date":"2026-03-14",)"
         R"("comment":"dividend"})",
         "key-owner", FakeReply::json(200, parse(kRecord)), record},
        {"transfer gives nothing even when the server sends an object",
         [transfer](MoneyOps &a) {
             // The operation returns no value, so done() is used; the two records in the sample
             // answer are not looked at.
             return done(a.transfer(transfer, testWriteKey(QStringLiteral("key-transfer"))));
         },
         "POST", "/v1/accounting/transfers", "",
         R"({"from":"cashbox:3","to":"bank:12","amount":"2000.00","fee":"0.00","date":"2026-03-14",)"
         R"("comment":"inkassa"})",
         "key-transfer", FakeReply::json(200, parse(R"({"data": {"out": {"id": 1}, "in": {"id": 2}}})")),
         "done"},
        {"refund",
         [refund](MoneyOps &a) {
             // The payment to refund is named in the body as payment_id; the path holds no id.
             return described(a.refund(refund, testWriteKey(QStringLiteral("key-refund"))));
         },
         "POST", "/v1/accounting/refunds", "",
         R"({"payment_id":41,"amount":"500.00","account":"cashbox:3","date":"2026-03-14","reason":"qaytarildi"})",
         "key-refund", FakeReply::json(200, parse(kRecord)), record},
        {"storno",
         [](MoneyOps &a) {
             // Here the id is in the path and the body holds only the reason. The quotes in it
             // check that the text is escaped as JSON.
             return described(
                 a.storno(41, testWriteKey(QStringLiteral("key-storno")), QStringLiteral("xato \"summa\"")));
         },
         "POST", "/v1/accounting/money/41/storno", "", R"({"reason":"xato \"summa\""})", "key-storno",
         FakeReply::json(200, parse(kRecord)), record},
        {"setMethod", [](MoneyOps &a) { return described(a.setMethod(41, PayMethod::Click)); }, "PATCH",
         "/v1/accounting/money/41/method", "", R"({"method":"click"})", nullptr,
         FakeReply::json(200, parse(R"({"data": {"id": 41, "number": "KR-41", "amount": "1.00",
             "method": "online", "direction": "in", "operation_type": "other_in",
             "account": {"type": "cashbox", "id": 3}}})")),
         "KR-41 other_in 1.00 cashbox:3 click"},
        {"receiptPdf", [](MoneyOps &a) { return described(a.receiptPdf(41)); }, "GET",
         "/v1/accounting/money/41/receipt.pdf", "firm_id=9", "", nullptr,
         FakeReply::text(200, QByteArray("%PDF-1.7 receipt")), "%PDF-1.7 receipt"},
        {"entryChanges", [](MoneyOps &a) { return described(a.entryChanges(QStringLiteral("pending"))); },
         "GET", "/v1/accounting/entry-changes", "status=pending&per_page=100&firm_id=9", "", nullptr,
         FakeReply::json(200, parse(R"({"data": [{"id": 5, "status": "pending", "x": [1]}, "junk"]})")),
         R"({"id":5,"status":"pending","x":[1]})"},
        {"requestEntryChange names payments whatever it is given",
         [](MoneyOps &a) {
             // The third argument does not reach the body: "expenses" goes in and "payments" comes
             // out. The payload is passed on whole, as the last member.
             return described(a.requestEntryChange(QStringLiteral("update"), 41, QStringLiteral("expenses"),
                                                   parse(R"({"amount": "90.00", "comment": "c"})"),
                                                   QStringLiteral("typo")));
         },
         "POST", "/v1/accounting/entry-changes", "",
         R"({"entity_type":"payments","entity_id":41,"action":"update","reason":"typo",)"
         R"("payload":{"amount":"90.00","comment":"c"}})",
         nullptr, FakeReply::json(201, parse(R"({"data": {"id": 6, "status": "pending"}})")),
         R"({"id":6,"status":"pending"})"},
        {"requestEntryChange without a payload",
         [](MoneyOps &a) {
             // Without a payload the member is left out, not sent as null. An answer whose data is
             // an array is read as an empty object.
             return described(a.requestEntryChange(QStringLiteral("delete"), 41, QStringLiteral("payments"),
                                                   std::nullopt, QStringLiteral("dup")));
         },
         "POST", "/v1/accounting/entry-changes", "",
         R"({"entity_type":"payments","entity_id":41,"action":"delete","reason":"dup"})", nullptr,
         FakeReply::json(200, parse(R"({"data": [1]})")), "{}"},
        {"drafts asks for the first 50 money drafts whatever it is given",
         [](MoneyOps &a) { return described(a.drafts(QStringLiteral("expense"), 7)); }, "GET",
         "/v1/accounting/drafts", "page=1&per_page=50&kind=money&firm_id=9", "", nullptr,
         FakeReply::json(200,
                         parse(R"({"data": [{"id": "d-1", "title": "Ijara", "amount": "10.00", "version": 3},
             {"id": "d-2", "title": "Bo'sh"}], "meta": {"page": 1, "per_page": 50, "total": 2}})")),
         "p1 n50 t2: d-1 Ijara v3 10.00 | d-2 Bo'sh v1 -"},
        {"draft with an id that needs encoding",
         [](MoneyOps &a) { return described(a.draft(QStringLiteral("a/b c?d#e"))); }, "GET",
         "/v1/accounting/drafts/a%2Fb%20c%3Fd%23e", "firm_id=9", "", nullptr,
         FakeReply::json(200, parse(R"({"data": {"id": "d-1", "title": "Ijara", "version": 2}})")),
         "d-1 Ijara v2 -"},
        {"createDraft",
         [](MoneyOps &a) {
             // For drafts the key is the body member idempotency_key, and no header is sent. The
             // payload keeps its own order, b before a.
             return described(a.createDraft(Money::som(10), testWriteKey(QStringLiteral("key-d1")),
                                            QStringLiteral("money"), parse(R"({"b": 1, "a": [2]})"),
                                            QStringLiteral("Ijara")));
         },
         "POST", "/v1/accounting/drafts", "",
         R"({"kind":"money","title":"Ijara","amount":"10.00","payload":{"b":1,"a":[2]},"idempotency_key":"key-d1"})",
         nullptr,
         FakeReply::json(
             201, parse(R"({"data": {"id": "d-1", "title": "Ijara", "amount": "10.00", "version": 1}})")),
         "d-1 Ijara v1 10.00"},
        {"createDraft without an amount; always a money draft",
         [](MoneyOps &a) {
             // A missing amount is left out of the body, and "expense" still goes out as "money".
             // An answer without a version reads as version 1.
             return described(a.createDraft(std::nullopt, testWriteKey(QStringLiteral("key-d2")),
                                            QStringLiteral("expense"), Json::object(),
                                            QStringLiteral("Yangi")));
         },
         "POST", "/v1/accounting/drafts", "",
         R"({"kind":"money","title":"Yangi","payload":{},"idempotency_key":"key-d2"})", nullptr,
         FakeReply::json(201, parse(R"({"data": {"id": "d-2", "title": "Yangi"}})")), "d-2 Yangi v1 -"},
        {"updateDraft",
         [](MoneyOps &a) {
             // The slash in the id is encoded, so d/1 stays one path segment. The version sent is
             // the 4 passed in, and the answer brings 5. An amount of -5 minor units keeps its
             // sign although its whole part is zero: "-0.05".
             return described(a.updateDraft(QStringLiteral("d/1"), Money::fromMinor(-5),
                                            testWriteKey(QStringLiteral("key-d1")), parse(R"({"z": null})"),
                                            QStringLiteral("Ijara 2"), 4));
         },
         "PUT", "/v1/accounting/drafts/d%2F1", "",
         R"({"version":4,"title":"Ijara 2","amount":"-0.05","payload":{"z":null},"idempotency_key":"key-d1"})",
         nullptr,
         FakeReply::json(
             200, parse(R"({"data": {"id": "d/1", "title": "Ijara 2", "amount": "-0.05", "version": 5}})")),
         "d/1 Ijara 2 v5 -0.05"},
        {"updateDraft without an amount",
         [](MoneyOps &a) {
             // An empty title is still sent, unlike a missing amount. The answer has no title
             // either, which leaves the two spaces in the expected text.
             return described(a.updateDraft(QStringLiteral("d-1"), std::nullopt,
                                            testWriteKey(QStringLiteral("k")), Json::object(), QString(), 1));
         },
         "PUT", "/v1/accounting/drafts/d-1", "",
         R"({"version":1,"title":"","payload":{},"idempotency_key":"k"})", nullptr,
         FakeReply::json(200, parse(R"({"data": {"id": "d-1", "version": 2}})")), "d-1  v2 -"},
        {"deleteDraft with a version",
         [](MoneyOps &a) { return done(a.deleteDraft(QStringLiteral("d-1"), 5)); }, "DELETE",
         "/v1/accounting/drafts/d-1", "version=5", "", nullptr, FakeReply::text(204, {}), "done"},
        {"deleteDraft without a version",
         [](MoneyOps &a) { return done(a.deleteDraft(QStringLiteral("d-1"))); }, "DELETE",
         "/v1/accounting/drafts/d-1", "", "", nullptr, FakeReply::text(204, {}), "done"},
        {"approveShiftDiff reads the shift member",
         [](MoneyOps &a) {
             // The comment goes out trimmed, line break included. The answer holds two ids, 99
             // outside and 17 in the shift member; reading 17 shows that the inner object was
             // taken.
             return described(a.approveShiftDiff(17, QStringLiteral("  sanaldi \n"),
                                                 testWriteKey(QStringLiteral("key-s"))));
         },
         "POST", "/v1/accounting/cash-shifts/17/diff-approve", "", R"({"comment":"sanaldi"})", "key-s",
         FakeReply::json(200, parse(R"({"data": {"id": 99, "shift": {"id": 17, "status": "closed",
             "diff": "-500.00"}}})")),
         "shift 17 closed diff -500.00"},
        {"approveShiftDiff with a blank comment; a shift member that is no object",
         [](MoneyOps &a) {
             // Every character here counts as blank, also the no-break space, the wide space and
             // U+FEFF, so the comment is left out and the body is {}. Because the shift member is
             // the number 5 and no object, the outer object is read as the shift.
             return described(a.approveShiftDiff(17, QString::fromUtf16(u" \t\u00a0\ufeff\u3000 "),
                                                 testWriteKey(QStringLiteral("key-s"))));
         },
         "POST", "/v1/accounting/cash-shifts/17/diff-approve", "", "{}", "key-s",
         FakeReply::json(200,
                         parse(R"({"data": {"id": 17, "status": "closed", "shift": 5, "diff": "1.00"}})")),
         "shift 17 closed diff 1.00"},
        {"approveShiftDiff without a comment",
         [](MoneyOps &a) {
             // No comment and a blank one send the same {}. A shift without a status reads as
             // open, and a missing difference stays missing.
             return described(a.approveShiftDiff(17, std::nullopt, testWriteKey(QStringLiteral("key-s"))));
         },
         "POST", "/v1/accounting/cash-shifts/17/diff-approve", "", "{}", "key-s",
         FakeReply::json(200, parse(R"({"data": {"id": 17}})")), "shift 17 open diff -"},
        {"cashShifts asks for one cashbox",
         [](MoneyOps &a) { return described(a.cashShifts(2, ListQuery(1, 25))); }, "GET",
         "/v1/accounting/cash-shifts", "page=1&per_page=25&cashbox_id=2&firm_id=9", "", nullptr,
         FakeReply::json(200, parse(R"({"data": [{"id": 5, "status": "closed", "cashbox_id": 2,
             "actual_balance": "90.00", "diff": "-10.00", "diff_status": "pending"}],
             "meta": {"page": 1, "per_page": 25, "total": 1}})")),
         "p1 n25 t1: shift 5 closed diff -10.00"},
        {"openShift sends the counted cash",
         [](MoneyOps &a) {
             // The counted cash goes out as opening_count, and the shift is again read from inside
             // the shift member.
             return described(a.openShift(2, Money::som(1500), testWriteKey(QStringLiteral("key-o"))));
         },
         "POST", "/v1/accounting/cash-shifts", "", R"({"cashbox_id":2,"opening_count":"1500.00"})", "key-o",
         FakeReply::json(201, parse(R"({"data": {"shift": {"id": 6, "status": "open"}}})")),
         "shift 6 open diff -"},
        {"closeShift with a reason, trimmed",
         [](MoneyOps &a) {
             // The reason is trimmed like the approval comment. This answer has no shift member,
             // so the data object itself is the shift.
             return described(a.closeShift(6, Money::som(990), QStringLiteral("  kam chiqdi "),
                                           testWriteKey(QStringLiteral("key-c"))));
         },
         "POST", "/v1/accounting/cash-shifts/6/close", "",
         R"({"counted_amount":"990.00","diff_reason":"kam chiqdi"})", "key-c",
         FakeReply::json(200, parse(R"({"data": {"id": 6, "status": "closed", "diff": "-10.00"}})")),
         "shift 6 closed diff -10.00"},
        {"closeShift without a reason sends none",
         [](MoneyOps &a) {
             // A reason of only spaces is left out of the body and does not go as an empty text.
             return described(a.closeShift(6, Money::som(1000), QStringLiteral("  "),
                                           testWriteKey(QStringLiteral("key-c"))));
         },
         "POST", "/v1/accounting/cash-shifts/6/close", "", R"({"counted_amount":"1000.00"})", "key-c",
         FakeReply::json(200, parse(R"({"data": {"id": 6, "status": "closed"}})")), "shift 6 closed diff -"},
        {"cashbook", [](MoneyOps &a) { return described(a.cashbook(kBank, ListQuery())); }, "GET",
         "/v1/accounting/reports/cashbook", "page=1&per_page=25&account=bank%3A12&firm_id=9", "", nullptr,
         FakeReply::json(200, parse(R"({"data": [{"id": 41, "number": "KR-41", "amount": "5.00",
             "direction": "in", "operation_type": "other_in", "account": {"type": "bank", "id": 12},
             "balance_after": "105.00"}],
             "meta": {"page": 1, "per_page": 25, "total": 1}})")),
         "p1 n25 t1: KR-41 other_in 5.00 bank:12 cash after 105.00"},
        {"categories", [](MoneyOps &a) { return described(a.categories()); }, "GET",
         "/v1/accounting/categories", "include_archived=0&firm_id=9", "", nullptr,
         FakeReply::json(200,
                         parse(R"({"data": [{"id": 8, "name": "Ijara", "direction": "out", "group": "rent"},
             {"id": 9, "name": "Eski", "direction": "in", "is_active": false}]})")),
         "8 Ijara out rent active | 9 Eski in other archived"},
        {"createCategory",
         [](MoneyOps &a) {
             // The order of the arguments is not the order of the body: the name comes third here
             // and goes out first. The answer has no is_active, which reads as active.
             return described(
                 a.createCategory(Direction::Outflow, QStringLiteral("rent"), QStringLiteral("Ijara"), true));
         },
         "POST", "/v1/accounting/categories", "",
         R"({"name":"Ijara","direction":"out","group":"rent","requires_comment":true})", nullptr,
         FakeReply::json(
             201, parse(R"({"data": {"id": 8, "name": "Ijara", "direction": "out", "group": "rent"}})")),
         "8 Ijara out rent active"},
        {"updateCategory",
         [](MoneyOps &a) {
             // The setters are called in the reverse of the expected order, so the body follows an
             // order of its own and not that of the calls. A value of false is sent because it was
             // set; the next row shows that members not set are left out.
             return described(a.updateCategory(8, CategoryUpdate()
                                                      .setRequiresComment(false)
                                                      .setIsActive(true)
                                                      .setGroup(QStringLiteral("rent"))
                                                      .setName(QStringLiteral("Ijara"))));
         },
         "PATCH", "/v1/accounting/categories/8", "",
         R"({"name":"Ijara","group":"rent","is_active":true,"requires_comment":false})", nullptr,
         FakeReply::json(
             200, parse(R"({"data": {"id": 8, "name": "Ijara", "direction": "out", "group": "rent"}})")),
         "8 Ijara out rent active"},
        {"updateCategory sends only what is given",
         [](MoneyOps &a) { return described(a.updateCategory(8, CategoryUpdate().setIsActive(false))); },
         "PATCH", "/v1/accounting/categories/8", "", R"({"is_active":false})", nullptr,
         FakeReply::json(
             200, parse(R"({"data": {"id": 8, "name": "Ijara", "direction": "out", "is_active": false}})")),
         "8 Ijara out other archived"},
        {"counterparties",
         [](MoneyOps &a) {
             // The kinds share one type parameter, joined by a comma that goes out as %2C. The
             // search loses its leading U+FEFF and trailing no-break space, and its plus sign goes
             // out as %2B, since a bare plus can be read as a space. No limit is given, and 20 is
             // sent.
             return described(a.counterparties({CounterpartyType::Customer, CounterpartyType::Supplier},
                                               QString::fromUtf16(u"\ufeff Ali + Vali\u00a0")));
         },
         "GET", "/v1/accounting/counterparties",
         "type=customer%2Csupplier&q=Ali%20%2B%20Vali&limit=20&include_inactive=0&firm_id=9", "", nullptr,
         FakeReply::json(200, parse(R"({"data": [{"type": "customer", "id": 5, "name": "Ali"},
             {"type": "supplier", "id": 6, "name": "Vali"}]})")),
         "customer:5 Ali | supplier:6 Vali"},
        {"expenses", [](MoneyOps &a) { return described(a.expenses(ListQuery())); }, "GET",
         "/v1/accounting/expenses", "page=1&per_page=25&firm_id=9", "", nullptr,
         FakeReply::json(200, parse(R"({"data": [{"id": 12, "amount": "300.00", "paid": "100.00",
             "remaining": "200.00"}], "meta": {"total": 1}})")),
         "p1 n25 t1: XAR-12 300.00 left 200.00"},
        {"createExpense",
         [expense](MoneyOps &a) {
             // The unset supplier and order go out as null. Amounts written without decimals are
             // read too: "300" becomes 300.00.
             return described(a.createExpense(expense, testWriteKey(QStringLiteral("key-exp"))));
         },
         "POST", "/v1/accounting/expenses", "",
         R"({"expense_category_id":8,"amount":"300.00","date":"2026-03-14","due_date":"2026-04-01",)"
         R"("supplier_id":null,"order_id":null,"description":"ijara"})",
         "key-exp",
         FakeReply::json(
             201, parse(R"({"data": {"id": 12, "amount": "300.00", "paid": "0", "remaining": "300"}})")),
         "XAR-12 300.00 left 300.00"},
        {"payExpense",
         [pay](MoneyOps &a) {
             // The expense is named in the path, and the result is the money record of the
             // payment, not the expense.
             return described(a.payExpense(12, pay, testWriteKey(QStringLiteral("key-pay"))));
         },
         "POST", "/v1/accounting/expenses/12/pay", "",
         R"({"account":"cashbox:3","amount":"100.00","method":"cash","date":"2026-03-14","comment":"qisman"})",
         "key-pay", FakeReply::json(200, parse(kRecord)), record},
        {"cashboxes", [](MoneyOps &a) { return described(a.cashboxes()); }, "GET", "/v1/accounting/cashboxes",
         "firm_id=9", "", nullptr,
         FakeReply::json(
             200, parse(R"({"data": [{"id": 3, "name": "Asosiy kassa", "balance": "1000.00"}, null]})")),
         "cashbox:3 Asosiy kassa 1000.00"},
        {"bankAccounts", [](MoneyOps &a) { return described(a.bankAccounts()); }, "GET",
         "/v1/accounting/bank-accounts", "firm_id=9", "", nullptr,
         FakeReply::json(200, parse(R"({"data": [{"id": 12, "name": "Hamkorbank", "balance": "5.5"}]})")),
         "bank:12 Hamkorbank 5.50"},
    };

    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The count before the run is the index that the next request will get.
        const std::size_t i = fake->count();
        fake->push(c.answer);
        const QString decoded = awaitTask(c.run(api));
        // Stops the test if nothing was sent, since request(i) below would not exist, or if more
        // than one request went out.
        ASSERT_EQ(fake->count(), i + 1) << "one request per operation";
        const HttpRequest &r = fake->request(i);
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(path(i), QString::fromUtf8(c.path));
        EXPECT_EQ(query(i), QString::fromUtf8(c.query));
        // A request without a body matches an empty expectation, because Qt treats a null and an
        // empty QByteArray as equal.
        EXPECT_EQ(r.body, QByteArray(c.body));
        if (c.key)
            EXPECT_EQ(key(i), QByteArray(c.key));
        else
            EXPECT_EQ(key(i), std::nullopt);
        // Only the receipt path ends in .pdf: its bytes are returned as they come, so that request
        // accepts any type, while the others ask for JSON.
        const bool download = QByteArray(c.path).endsWith(".pdf");
        EXPECT_EQ(FakeTransport::header(r, "Accept"), download ? "*/*" : "application/json");
        EXPECT_EQ(decoded, QString::fromUtf8(c.decoded));
    }
}

// Fixes the order of the journal's query: page, per_page, q, the date range, filters, parameters,
// sort and last the firm. The category rule is that category_id is copied to expense_category_id
// when that one is missing or empty.
TEST_F(MoneyOpsTest, JournalQueryKeysInOrderWithTheCategoryRule)
{
    struct Case
    {
        const char *name;
        ListQuery query;
        std::optional<qint64> firm;
        const char *expected;
    };
    ListQuery full(3, 50);
    full.search = QStringLiteral("  ijara  ");
    full.from = QDate(2026, 3, 1);
    full.to = QDate(2026, 3, 31);
    // The order given is kept, status before category_id, and the empty method is dropped. The
    // copied category comes after them as expense_category_id=7. The empty account among the
    // parameters below is dropped as well.
    full.filters = {{"status", "posted"}, {"category_id", "7"}, {"method", ""}};
    full.params = {{"direction", "out"}, {"account", ""}};
    full.sort = QStringLiteral("-date");

    ListQuery both;
    // Both categories have a value, so 9 stays and the 7 is not copied over it.
    both.filters = {{"category_id", "7"}, {"expense_category_id", "9"}};
    ListQuery emptyExpense;
    // The expense category stands first and is empty. It is filled with 7 in that place, so it
    // goes out before category_id and not after it.
    emptyExpense.filters = {{"expense_category_id", ""}, {"category_id", "7"}};
    ListQuery emptyCategory;
    // An empty category_id is neither sent nor copied.
    emptyCategory.filters = {{"category_id", ""}, {"status", "posted"}};
    ListQuery onlyExpense;
    // The rule works in one direction only: 9 goes out alone, with no category_id beside it.
    onlyExpense.filters = {{"expense_category_id", "9"}};
    ListQuery blankSearchOnlyTo;
    blankSearchOnlyTo.search = QStringLiteral("   ");
    // One end of the range can be given without the other; only the lte key is sent. The search of
    // three spaces is blank and sends no q.
    blankSearchOnlyTo.to = QDate(2026, 12, 31);
    ListQuery paramOverrides;
    // The per_page of 100 takes the place of the 25 right after page, where it stood, and does not
    // add a second key. The caller's firm 1 gives way to the 9 chosen on the frame.
    paramOverrides.params = {{"per_page", "100"}, {"firm_id", "1"}};

    const std::vector<Case> cases = {
        {"default", ListQuery(), 9, "page=1&per_page=25&firm_id=9"},
        {"no firm chosen", ListQuery(), std::nullopt, "page=1&per_page=25"},
        {"every key, the category copied after the caller's filters", full, 9,
         "page=3&per_page=50&q=ijara&filter%5Bdate%5D%5Bgte%5D=2026-03-01&filter%5Bdate%5D%5Blte%5D=2026-03-"
         "31"
         "&filter%5Bstatus%5D=posted&filter%5Bcategory_id%5D=7&filter%5Bexpense_category_id%5D=7"
         "&direction=out&sort=-date&firm_id=9"},
        {"both categories set go out unchanged", both, 9,
         "page=1&per_page=25&filter%5Bcategory_id%5D=7&filter%5Bexpense_category_id%5D=9&firm_id=9"},
        {"an empty expense category takes the category in its place", emptyExpense, 9,
         "page=1&per_page=25&filter%5Bexpense_category_id%5D=7&filter%5Bcategory_id%5D=7&firm_id=9"},
        {"an empty category is no filter", emptyCategory, 9,
         "page=1&per_page=25&filter%5Bstatus%5D=posted&firm_id=9"},
        {"an expense category alone is not copied back", onlyExpense, 9,
         "page=1&per_page=25&filter%5Bexpense_category_id%5D=9&firm_id=9"},
        {"a blank search and only an end date", blankSearchOnlyTo, 9,
         "page=1&per_page=25&filter%5Bdate%5D%5Blte%5D=2026-12-31&firm_id=9"},
        {"parameters replace keys in place; the chosen firm wins", paramOverrides, 9,
         "page=1&per_page=100&firm_id=9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each row, because SetUp chose 9 and one row needs no firm at all.
        api.frame().setFirmId(c.firm);
        const ListQuery q = c.query;
        EXPECT_EQ(sentQuery([q](MoneyOps &a) { return described(a.money(q)); }),
                  QString::fromLatin1(c.expected));
    }
}

TEST_F(MoneyOpsTest, WritesOnJournalPathsCarryNoFirm)
{
    // A handler is used because four requests follow and only their queries matter, not what is
    // read from this record.
    fake->handler = [](const HttpRequest &) { return FakeReply::json(200, parse(kRecord)); };
    // An empty draft is enough here: only the query of the request is checked.
    awaitTask(api.createMoney(MoneyDraft{}, testWriteKey(QStringLiteral("k1"))));
    awaitTask(api.setMethod(41, PayMethod::Cash));
    awaitTask(done(api.deleteDraft(QStringLiteral("d-1"), 2)));
    awaitTask(api.moneyDetail(41));
    ASSERT_EQ(fake->count(), 4u);
    EXPECT_EQ(query(0), "");
    EXPECT_EQ(query(1), "");
    // The version is the operation's own parameter; the point is that no firm_id follows it.
    EXPECT_EQ(query(2), "version=2");
    EXPECT_EQ(query(3), "firm_id=9") << "the same path read with GET does carry it";
}

// The cashbook differs from the journal in its dates: they go out as plain from and to after the
// account, not as filter[date] keys. The filters and the caller's parameters come before the
// account.
TEST_F(MoneyOpsTest, CashbookTakesAccountAndDaysAsParameters)
{
    struct Case
    {
        const char *name;
        AccountRef account;
        ListQuery query;
        const char *expected;
    };
    ListQuery full(2, 100);
    full.search = QStringLiteral(" x ");
    full.from = QDate(2026, 3, 1);
    full.to = QDate(2026, 3, 31);
    full.filters = {{"direction", "in"}};
    full.params = {{"foo", "bar"}};
    full.sort = QStringLiteral("date");
    ListQuery onlyFrom;
    onlyFrom.from = QDate(2026, 1, 5);
    ListQuery callerAccount;
    // The account passed to the operation replaces bank:1 in its place, ahead of "to". With no
    // range in the query, the caller's own "to" goes through unchanged.
    callerAccount.params = {{"account", "bank:1"}, {"to", "2020-01-01"}};

    const std::vector<Case> cases = {
        {"every key", kCashbox, full,
         "page=2&per_page=100&q=x&filter%5Bdirection%5D=in&foo=bar&account=cashbox%3A3&from=2026-03-01"
         "&to=2026-03-31&sort=date&firm_id=9"},
        {"no range", kBank, ListQuery(), "page=1&per_page=25&account=bank%3A12&firm_id=9"},
        {"only a start", kBank, onlyFrom, "page=1&per_page=25&account=bank%3A12&from=2026-01-05&firm_id=9"},
        {"the account asked for replaces the caller's", kCashbox, callerAccount,
         "page=1&per_page=25&account=cashbox%3A3&to=2020-01-01&firm_id=9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Copies for the lambda to capture, so the operation depends on nothing in the loop.
        const AccountRef account = c.account;
        const ListQuery q = c.query;
        EXPECT_EQ(sentQuery([account, q](MoneyOps &a) { return described(a.cashbook(account, q)); }),
                  QString::fromLatin1(c.expected));
    }
}

TEST_F(MoneyOpsTest, QueriesOfTheSmallerLists)
{
    struct Case
    {
        const char *name;
        OpRun run;
        const char *expected;
    };
    using CT = CounterpartyType;
    // The counterparty limit is kept between 1 and 50: 500 goes out as 50, and 0 and -3 as 1. With
    // no kinds the type key is left out, and a blank search sends no q.
    const std::vector<Case> cases = {
        {"counterparties: no kinds, a blank search, the limit bounded to 50",
         [](MoneyOps &a) { return described(a.counterparties({}, QStringLiteral("   "), 500)); },
         "limit=50&include_inactive=0&firm_id=9"},
        {"counterparties: a limit of 0 is sent as 1",
         [](MoneyOps &a) { return described(a.counterparties({CT::Employee}, QString(), 0)); },
         "type=employee&limit=1&include_inactive=0&firm_id=9"},
        {"counterparties: a negative limit is sent as 1",
         [](MoneyOps &a) { return described(a.counterparties({CT::Owner}, QStringLiteral("a"), -3)); },
         "type=owner&q=a&limit=1&include_inactive=0&firm_id=9"},
        {"counterparties: other is left out of the kinds",
         [](MoneyOps &a) {
             // Both Other entries are dropped, and the remaining kinds keep their order, employee
             // before customer.
             return described(
                 a.counterparties({CT::Other, CT::Employee, CT::Other, CT::Customer}, QStringLiteral("b")));
         },
         "type=employee%2Ccustomer&q=b&limit=20&include_inactive=0&firm_id=9"},
        {"categories: one direction with the archived ones",
         [](MoneyOps &a) { return described(a.categories(Direction::Outflow, true)); },
         "direction=out&include_archived=1&firm_id=9"},
        {"categories: incomes only", [](MoneyOps &a) { return described(a.categories(Direction::Inflow)); },
         "direction=in&include_archived=0&firm_id=9"},
        {"entryChanges: every status", [](MoneyOps &a) { return described(a.entryChanges(std::nullopt)); },
         "per_page=100&firm_id=9"},
        {"expenses: the list query as it is, no category rule",
         [](MoneyOps &a) {
             ListQuery q(4, 10);
             // On the journal this filter would also go out as expense_category_id; the expense
             // list sends it once, as given. The & and = in the search are encoded, or they would
             // split the query into more keys.
             q.filters.insert(QStringLiteral("category_id"), QStringLiteral("7"));
             q.search = QStringLiteral("a&b=c");
             return described(a.expenses(q));
         },
         "page=4&per_page=10&q=a%26b%3Dc&filter%5Bcategory_id%5D=7&firm_id=9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentQuery(c.run), QString::fromLatin1(c.expected));
    }
}

TEST_F(MoneyOpsTest, CounterpartiesOfOnlyOtherAskNothing)
{
    // Once Other is dropped, no kind is left. An empty type would mean a search without any
    // restriction by kind, as the table above shows for an empty list, so the operation gives an
    // empty result without a request.
    const std::vector<Counterparty> found = awaitTask(
        api.counterparties({CounterpartyType::Other, CounterpartyType::Other}, QStringLiteral("Ali")));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(fake->count(), 0u);
}

// A 404 from a list that may not exist on the server yet gets a code of its own, while the same
// reply to another operation stays NOT_FOUND.
TEST_F(MoneyOpsTest, ListsTheServerMayNotOfferYetSayComingSoon)
{
    struct Case
    {
        const char *name;
        OpRun run;
        const char *code;
    };
    const std::vector<Case> cases = {
        {"drafts", [](MoneyOps &a) { return described(a.drafts(QStringLiteral("money"), 50)); },
         "COMING_SOON"},
        {"counterparties", [](MoneyOps &a) { return described(a.counterparties({}, QStringLiteral("Ali"))); },
         "COMING_SOON"},
        {"the journal is no such list", [](MoneyOps &a) { return described(a.money(ListQuery())); },
         "NOT_FOUND"},
        {"nor is a single draft", [](MoneyOps &a) { return described(a.draft(QStringLiteral("d-1"))); },
         "NOT_FOUND"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The body is HTML and carries no error code, so the code in the error is the client's own
        // choice. The status stays 404 in both cases.
        fake->push(FakeReply::text(404, "<html>not here</html>"));
        const std::optional<ApiError> e = errorOf(c.run(api));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->status, 404);
    }
}

TEST_F(MoneyOpsTest, KeyedWritesRetryWithTheSameKeyWhileDraftsDoNot)
{
    const Json inProgress = parse(R"({"error": {"code": "IDEMPOTENCY_IN_PROGRESS", "message": "busy"}})");

    // Replies are used up in the order they are queued: the first attempt meets the 409 and the
    // retry gets the record.
    fake->push(FakeReply::json(409, inProgress));
    fake->push(FakeReply::json(200, parse(kRecord)));
    const MoneyRecord created =
        awaitTask(api.createMoney(MoneyDraft{}, testWriteKey(QStringLiteral("key-1"))));
    EXPECT_EQ(created.id, 41);
    ASSERT_EQ(fake->count(), 2u);
    // Both attempts must carry the key they were given; with a new one, the server could not tell
    // the retry from a second payment.
    EXPECT_EQ(key(0), QByteArray("key-1"));
    EXPECT_EQ(key(1), QByteArray("key-1"));
    // The request id belongs to one attempt, so it has to change while the key stays.
    EXPECT_NE(FakeTransport::header(fake->request(0), "X-Request-Id"),
              FakeTransport::header(fake->request(1), "X-Request-Id"));

    // A draft's key rides in the body, so the frame sees an unkeyed request: one attempt only.
    fake->push(FakeReply::json(409, inProgress));
    // One reply is queued for one attempt, and the 409 comes straight back to the caller as an
    // error.
    const std::optional<ApiError> e =
        errorOf(api.createDraft(std::nullopt, testWriteKey(QStringLiteral("key-2")), QStringLiteral("money"),
                                Json::object(), QString()));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "IDEMPOTENCY_IN_PROGRESS");
    // Two requests from createMoney and one from the draft.
    EXPECT_EQ(fake->count(), 3u);
}

TEST_F(MoneyOpsTest, WritesWaitingForApprovalAreNotResults)
{
    // Both answers come with 202, a success status. What keeps them from passing as results is the
    // status text inside data.
    const Json approval = parse(R"({"data": {"status": "pending_approval", "approval_id": 70,
        "approval": {"kind": "money.out"}}})");
    const Json phone = parse(R"({"data": {"status": "pending_phone_confirm", "confirmation_id": 71}})");

    fake->push(FakeReply::json(202, approval));
    try {
        // transfer() returns no value, so without the exception the caller could not learn that
        // the money has not moved yet.
        awaitTask(done(api.transfer(TransferDraft(kCashbox, kBank, Money::som(1), kDay, QString()),
                                    testWriteKey(QStringLiteral("k")))));
        ADD_FAILURE() << "a transfer waiting for approval must not pass as done";
    } catch (const PendingApproval &p) {
        // The id is taken from approval_id, 70.
        EXPECT_EQ(p.id, 70);
    }

    fake->push(FakeReply::json(202, phone));
    try {
        // A payment that waits for the phone raises a different exception type, so the caller can
        // tell the two kinds of waiting apart. Its id comes from confirmation_id.
        awaitTask(api.payExpense(12, PayDraft{kCashbox, Money::som(1), kDay, QString(), std::nullopt},
                                 testWriteKey(QStringLiteral("k2"))));
        ADD_FAILURE() << "a payment waiting for a phone confirmation must not pass as done";
    } catch (const PendingPhoneConfirm &p) {
        EXPECT_EQ(p.confirmationId, 71);
    }
}

TEST_F(MoneyOpsTest, ReceiptDownloadFailureIsTheServersError)
{
    fake->push(FakeReply::json(403, parse(R"({"error": {"code": "FORBIDDEN", "message": "no"}})")));
    // The operation normally returns raw bytes, but a refusal is still read as the JSON error. The
    // negative id goes into the path as it is.
    const std::optional<ApiError> e = errorOf(api.receiptPdf(-4));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "FORBIDDEN");
    EXPECT_EQ(path(0), "/v1/accounting/money/-4/receipt.pdf");
}

TEST_F(MoneyOpsTest, DraftIdsThatWouldClimbOutOfThePathAreRefused)
{
    // A slash alone is allowed, since a/b c?d#e is encoded and sent in the table above. These ids
    // are refused because one of their segments is "." or "..".
    for (const char *id : {"..", ".", "../money/41", "x/.."}) {
        SCOPED_TRACE(id);
        const std::optional<ApiError> e = errorOf(api.draft(QString::fromLatin1(id)));
        ASSERT_TRUE(e);
        // The code comes from the client, as the count of 0 below shows.
        EXPECT_EQ(e->code, "INVALID_PATH");
    }
    EXPECT_EQ(fake->count(), 0u) << "nothing may reach the server";

    // A percent sign in an id is encoded like any other character: "%2e%2e" is text, not "..".
    fake->push(FakeReply::json(200, parse(R"({"data": {"id": "%2e%2e"}})")));
    EXPECT_EQ(awaitTask(api.draft(QStringLiteral("%2e%2e"))).id, "%2e%2e");
    // The percent sign itself becomes %25, so %2e goes out as %252e, and decoding it once gives
    // back the id and not two dots.
    EXPECT_EQ(path(0), "/v1/accounting/drafts/%252e%252e");
}

} // namespace

} // namespace money_ops_test
