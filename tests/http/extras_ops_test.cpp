/*
 * Exercises a set of accounting, supply, lookup and read-through operations of an HTTP client
 * against a fake transport, checking both the request that goes out and the value that comes back.
 * A test queues a reply first, then runs the operation through awaitTask for a result or errorOf
 * for a failure, and then inspects what the transport recorded. Most operations are covered by one
 * table whose results are flattened to text, so that different return types share a single
 * comparison. The remaining tests look at local searching and paging, fallbacks, refused input
 * that must not reach the transport, and exact decimal digits. The fixture owns the transport and
 * the client, so request indexes run on through a whole test.
 */
#include "api/http/http_extras_api.h"
#include "api/models/accountant.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/models/supplies.h"
#include "fake_clock.h"
#include "fake_transport.h"
#include "frame_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <string>

namespace extras_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

using ExtrasOps = OwningPartClient<HttpExtrasApi>;

// One operation: what it must send, a sample answer and what the caller must get from it.
struct OpCase
{
    const char *name;
    // Returns text whatever the operation yields, so one table can hold them all. It is run twice
    // per case, once against the sample answer and once against a 404, so it must not keep state
    // between runs.
    std::function<QString(ExtrasOps &)> run;
    const char *method;
    const char *path;
    // Compared with the fully encoded query, so reserved characters appear as they travel: the
    // plus in "Temir+" is written Temir%2B here.
    const char *query;  // fully encoded, "" for none
    // An empty object and no body are different expectations: a bonus request with neither amount
    // sends "{}", while cancelling a confirmation is a POST with nothing in it.
    const char *body;   // exact text, nullptr for a request without a body
    const char *answer; // JSON
    // The text that run must return for the sample answer, in the format of whichever helper or
    // lambda the case uses.
    const char *decoded;
    // What the caller gets when the server answers 404: nullptr for the server's NOT_FOUND error.
    const char *on404 = nullptr;
};

// Malformed text throws, so a slip in a sample answer stops the test instead of reaching the
// client as an odd reply.
Json parse(const char *text)
{
    return Json::parse(text);
}

Json notFound()
{
    return parse(R"({"error":{"code":"NOT_FOUND","message":"no"}})");
}

// The blocked and debt markers appear only when those values are set. A result ending in a bare
// colon therefore proves that kind, status, block flag and debt were all left unset, even if the
// answer contained them.
QString counterpartyText(const Counterparty &c)
{
    return code(c.type) + u':' + QString::number(c.id) + u':' + c.name + u':' + c.phone + u':' + c.inn +
           u':' + c.kind + c.status + (c.isBlocked ? QStringLiteral("blocked") : QString()) +
           (c.debt ? QStringLiteral("debt") : QString());
}

// The fallback configuration reads "view:10::0": no pricing right, a markup of 10, no firms and no
// materials. Materials are only counted, so their content is not checked by this text.
QString configText(const SupplyConfig &c)
{
    return (c.canPrice ? QStringLiteral("price") : QStringLiteral("view")) + u':' +
           QString::number(c.markupPercent) + u':' + c.firms.join(u'+') + u':' +
           QString::number(c.materials.size());
}

// Gives the row names, then page, page size and total. "Ali,Vali/1/25/2" is two rows on page 1
// with 25 per page and 2 in total; an empty page starts with the slash.
template<class T, class F> QString names(const Paged<T> &page, F name)
{
    QStringList out;
    for (const T &row : page.rows)
        out << name(row);
    return out.join(u',') + u'/' + QString::number(page.page) + u'/' + QString::number(page.perPage) + u'/' +
           QString::number(page.total);
}

// The price keeps its own decimals while total and freight are rounded to cents. That is why a
// price of 1000 is later expected as 1000 in the body but a freight of 50.5 as 50.50.
SupplyPriceLine priceLine(qint64 id, double price, double total, double freight)
{
    SupplyPriceLine l;
    l.id = id;
    l.price = DecimalNumber::of(price);
    l.total = roundSupplyCents(DecimalNumber::of(total));
    l.freight = roundSupplyCents(DecimalNumber::of(freight));
    return l;
}

// A line with one figure beyond every real: 10^400.
SupplyPriceLine hugeLine(qint64 id, int which)
{
    // Figures other than the chosen one stay at their defaults, which go out as 0 for a price and
    // 0.00 for money.
    SupplyPriceLine l;
    l.id = id;
    // The second argument is the number of decimals, as in DecimalNumber(15005, 1) for 1500.5, so
    // -400 moves the point the other way. Taken as minor units, the same digits make 10^398 whole
    // units, which is why the expected freight has 398 zeros and then .00, but the price has 400.
    const DecimalNumber huge(1, -400);
    if (which == 0)
        l.price = huge;
    else if (which == 1)
        l.total = Money::fromMinor(huge.digits());
    else
        l.freight = Money::fromMinor(-huge.digits());
    return l;
}

// The framework builds a new fixture for each test, so the request count starts at 0 and an index
// such as query(0) means the first request of that test.
class ExtrasOpsTest : public ::testing::Test
{
protected:
    // Declared before the client because members are initialised in declaration order and the
    // client is constructed from it. Sharing the pointer lets a test queue replies and read
    // requests while the client uses the same transport.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    ExtrasOps api{fake};

    // The firm is chosen: only the reads under the accounting paths may carry it.
    void SetUp() override { api.frame.setFirmId(7); }

    // The index counts from the start of the test, so it is valid only after the call that sent
    // the request has finished.
    std::string query(std::size_t i) const
    {
        return fake->request(i).url.query(QUrl::FullyEncoded).toStdString();
    }
};

// Runs each table row twice: a 200 answer checks the request and the decoding, then a 404 checks
// whether the error reaches the caller or is replaced by a fallback. The firm set by the fixture
// must show up in the accounting GET rows and be absent from the POST rows and from other paths.
TEST_F(ExtrasOpsTest, EveryOperationSendsAndDecodes)
{
    // 10^400 as a price and −10^398 soʻm as a freight: numbers with their exact digits, where a real
    // would be infinite.
    const std::string hugeBody =
        R"({"vat_percent":12.0,"items":[{"id":1,"price":1)" + std::string(400, '0') +
        R"(,"total":0.00,"freight":0.00},{"id":2,"price":0,"total":0.00,"freight":-1)" +
        std::string(398, '0') + R"(.00}]})";
    // Bodies are compared as exact text, so key order and number formatting matter as much as the
    // values.
    const OpCase cases[] = {
        {"salarySettings",
         [](ExtrasOps &a) {
             const SalarySettings s = awaitTask(a.salarySettings(5));
             // The rate is dereferenced without a check, so the sample answer has to contain
             // piece_rate.
             return code(s.salaryType) + u':' + s.pieceRate->toDecimalString();
         },
         "GET", "/v1/accounting/payroll/employees/5/settings", "firm_id=7", nullptr,
         R"({"data":{"salary_type":"piece","piece_rate":1500}})", "piece:1500.00"},
        {"requestSalarySettings monthly",
         [](ExtrasOps &a) {
             // The salary type decides the key of the amount: base_salary for monthly, piece_rate
             // for piece, salary_percent for percent. A whole amount is still padded to two
             // decimals.
             return QString::number(
                 awaitTask(a.requestSalarySettings(5, SalaryType::Monthly, DecimalNumber(4000000))));
         },
         "POST", "/v1/accounting/payroll/employees/5/settings", "",
         R"({"salary_type":"monthly","base_salary":4000000.00})", R"({"data":{"id":12}})", "12"},
        {"requestSalarySettings piece, id as text",
         [](ExtrasOps &a) {
             // 15005 with one decimal is 1500.5 and goes as 1500.50. The answer has its id outside
             // the data wrapper and as text, and both are accepted.
             return QString::number(
                 awaitTask(a.requestSalarySettings(5, SalaryType::Piece, DecimalNumber(15005, 1))));
         },
         "POST", "/v1/accounting/payroll/employees/5/settings", "",
         R"({"salary_type":"piece","piece_rate":1500.50})", R"({"id":"13"})", "13"},
        {"requestSalarySettings percent, real id truncated",
         [](ExtrasOps &a) {
             // 25 with one decimal is 2.5. Unlike an amount, a percent is not padded to two
             // decimals.
             return QString::number(
                 awaitTask(a.requestSalarySettings(5, SalaryType::Percent, DecimalNumber(25, 1))));
         },
         "POST", "/v1/accounting/payroll/employees/5/settings", "",
         R"({"salary_type":"percent","salary_percent":2.5})", R"({"data":{"id":14.9}})", "14"},
        {"requestSalarySettings without a usable id",
         [](ExtrasOps &a) {
             // An id that is not a number becomes 0 rather than an error, so the caller sees the
             // request as accepted without an id.
             return QString::number(
                 awaitTask(a.requestSalarySettings(5, SalaryType::Monthly, DecimalNumber())));
         },
         "POST", "/v1/accounting/payroll/employees/5/settings", "",
         R"({"salary_type":"monthly","base_salary":0.00})", R"({"data":{"id":"pending"}})", "0"},
        {"requestSalaryBonus bonus only",
         [](ExtrasOps &a) {
             // Bonus and penalty travel as quoted strings, unlike the salary settings above, which
             // go as bare JSON numbers. An amount that is not given leaves its key out.
             return QString::number(awaitTask(a.requestSalaryBonus(9, Money::som(500000), std::nullopt)));
         },
         "POST", "/v1/accounting/payroll/9/bonus", "", R"({"bonus":"500000.00"})", R"({"data":{"id":3}})",
         "3"},
        {"requestSalaryBonus penalty only",
         [](ExtrasOps &a) {
             // 12345 minor units are 123.45. The answer holds no id at all, which reads as 0 just
             // like an unusable one.
             return QString::number(
                 awaitTask(a.requestSalaryBonus(9, std::nullopt, Money::fromMinor(12345))));
         },
         "POST", "/v1/accounting/payroll/9/bonus", "", R"({"penalty":"123.45"})", R"({"data":{}})", "0"},
        {"requestSalaryBonus neither",
         [](ExtrasOps &a) {
             return QString::number(awaitTask(a.requestSalaryBonus(9, std::nullopt, std::nullopt)));
         },
         "POST", "/v1/accounting/payroll/9/bonus", "", "{}", R"({"data":{"id":4}})", "4"},
        {"salaryChanges by status",
         [](ExtrasOps &a) {
             // The text entry "x" between the two objects is dropped, and the total counts the 2
             // rows kept, not the 3 received.
             ListQuery q;
             q.filters.insert(QStringLiteral("status"), QStringLiteral("pending"));
             return names(awaitTask(a.salaryChanges(q)), [](const SalaryChange &c) { return c.employee; });
         },
         "GET", "/v1/accounting/salary-changes", "status=pending&firm_id=7", nullptr,
         R"({"data":[{"id":1,"employee":"Ali"},"x",{"id":2,"employee":"Vali"}]})", "Ali,Vali/1/25/2"},
        {"salaryChanges without a status",
         [](ExtrasOps &a) {
             // An empty filter is left out of the query instead of being sent as "status=". This
             // answer nests its list under rows, whereas the previous one puts it directly in
             // data; both shapes are read.
             ListQuery q;
             q.filters.insert(QStringLiteral("status"), QString());
             return names(awaitTask(a.salaryChanges(q)), [](const SalaryChange &c) { return c.employee; });
         },
         "GET", "/v1/accounting/salary-changes", "firm_id=7", nullptr, R"({"data":{"rows":[]}})", "/1/25/0"},
        {"managerIncome for a month",
         [](ExtrasOps &a) {
             ListQuery q;
             q.filters.insert(QStringLiteral("year"), QStringLiteral("2024"));
             q.filters.insert(QStringLiteral("month"), QStringLiteral("3"));
             return names(awaitTask(a.managerIncome(q)), [](const ManagerIncomeRow &r) { return r.manager; });
         },
         "GET", "/v1/accounting/reports/manager-income", "year=2024&month=3&firm_id=7", nullptr,
         R"({"data":{"rows":[{"manager":"Ali"},3,{"manager":"Vali"}]}})", "Ali,Vali/1/25/2"},
        {"employeePay",
         [](ExtrasOps &a) {
             // The month is set on purpose: this report sends the year alone, while managerIncome
             // above sends both. The rows here sit at the top level without a data wrapper.
             ListQuery q(1, 50);
             q.filters.insert(QStringLiteral("year"), QStringLiteral("2023"));
             q.filters.insert(QStringLiteral("month"), QStringLiteral("3"));
             return names(awaitTask(a.employeePay(q)), [](const EmployeePayRow &r) { return r.fullName; });
         },
         "GET", "/v1/accounting/reports/employee-pay", "year=2023&firm_id=7", nullptr,
         R"({"rows":[{"full_name":"Ali Valiyev"}]})", "Ali Valiyev/1/50/1"},
        {"bankAlerts",
         [](ExtrasOps &a) {
             // The null entry is skipped. The empty last column of this case means a 404 gives an
             // empty list, not an error.
             QStringList out;
             for (const BankAlert &b : awaitTask(a.bankAlerts()))
                 out << b.account + u'=' + b.difference.toDecimalString();
             return out.join(u',');
         },
         "GET", "/v1/accounting/bank-alerts", "firm_id=7", nullptr,
         R"({"data":[{"account":"Kapital","difference":"-50.00"},null]})", "Kapital=-50.00", ""},
        {"supplyConfig", [](ExtrasOps &a) { return configText(awaitTask(a.supplyConfig())); }, "GET",
         "/v1/material-docs/config", "", nullptr,
         R"({"data":{"can_price":true,"markup_percent":15,"firms":["A",{"name":"B"}],"materials":[{}]}})",
         "price:15:A+B:1", "view:10::0"},
        {"supplies",
         [](ExtrasOps &a) {
             // The search is trimmed and its plus sign encoded, while the unknown filter and the
             // extra parameter are not sent. Paging comes from the answer's meta here: a total of
             // 51 with one row shows that nothing is counted locally.
             ListQuery q(2, 50);
             q.search = QStringLiteral("  Temir+ ");
             q.from = QDate(2025, 1, 1);
             q.to = QDate(2025, 1, 31);
             q.filters.insert(QStringLiteral("status"), QStringLiteral("received"));
             q.filters.insert(QStringLiteral("other"), QStringLiteral("x"));
             q.params.insert(QStringLiteral("extra"), QStringLiteral("y"));
             return names(awaitTask(a.supplies(q)), [](const Supply &s) { return s.number; });
         },
         "GET", "/v1/material-docs/supplies",
         "page=2&per_page=50&status=received&search=Temir%2B&from=2025-01-01&to=2025-01-31", nullptr,
         R"({"data":[{"id":3,"number":"K-3"}],"meta":{"page":2,"per_page":50,"total":51}})", "K-3/2/50/51"},
        {"priceSupply",
         [](ExtrasOps &a) {
             // The VAT percent is sent as 12.0, while each line keeps its own format: prices as
             // given, total and freight with two decimals.
             return awaitTask(a.priceSupply(3, {priceLine(1, 1000, 0, 50.5), priceLine(2, 0, 2240, 0)}, 12));
         },
         "POST", "/v1/material-docs/supplies/3/price", "",
         R"({"vat_percent":12.0,"items":[{"id":1,"price":1000,"total":0.00,"freight":50.50},{"id":2,"price":0,"total":2240.00,"freight":0.00}]})",
         R"({"data":{"status":"priced"}})", "priced"},
        {"priceSupply, figures beyond every real go exactly",
         [](ExtrasOps &a) {
             return awaitTask(a.priceSupply(3, {hugeLine(1, 0), hugeLine(2, 2)}, 12));
         },
         "POST", "/v1/material-docs/supplies/3/price", "", hugeBody.c_str(),
         R"({"data":{"status":"priced"}})", "priced"},
        {"priceSupply without a status", [](ExtrasOps &a) { return awaitTask(a.priceSupply(3, {}, 0)); },
         "POST", "/v1/material-docs/supplies/3/price", "", R"({"vat_percent":0.0,"items":[]})",
         R"({"data":{}})", ""},
        {"outflowConfirmation",
         [](ExtrasOps &a) {
             const OutflowConfirmation c = awaitTask(a.outflowConfirmation(4));
             return c.status + u':' + QString::number(c.secondsLeft);
         },
         "GET", "/v1/accounting/outflow-confirmations/4", "firm_id=7", nullptr,
         R"({"data":{"status":"pending","seconds_left":90}})", "pending:90"},
        {"cancelOutflowConfirmation",
         [](ExtrasOps &a) { return awaitTask(a.cancelOutflowConfirmation(4)).status; }, "POST",
         "/v1/accounting/outflow-confirmations/4/cancel", "", nullptr, R"({"data":{"status":"cancelled"}})",
         "cancelled"},
        {"createCustomer unwraps the customer",
         [](ExtrasOps &a) {
             // Fields are trimmed, so " Orzu " goes as "Orzu" and the blank inn is left out. The
             // customer is read from the nested object, and the expected text ends in a bare colon
             // because kind, status, debt and block flag are not taken from this answer.
             CustomerDraft d;
             d.type = QStringLiteral("company");
             d.fields = {{QStringLiteral("name"), QStringLiteral(" Orzu ")},
                         {QStringLiteral("inn"), QStringLiteral("  ")},
                         {QStringLiteral("phone"), QStringLiteral("+998 90")}};
             d.innVerified = true;
             return counterpartyText(awaitTask(a.createCustomer(d)));
         },
         "POST", "/v1/accounting/customers", "",
         R"({"type":"company","name":"Orzu","phone":"+998 90","inn_verified":true})",
         R"({"data":{"ok":true,"customer":{"id":21,"name":"Orzu","phone":"+998 90","inn":"301","kind":"x","status":"active","debt":"5.00","is_blocked":true}}})",
         "customer:21:Orzu:+998 90:301:"},
        {"createCustomer without a name",
         [](ExtrasOps &a) {
             // Here the customer entry is text, not an object, so the id is read from data itself.
             // The typed name is not filled in, which differs from createSupplier below.
             CustomerDraft d;
             d.type = QStringLiteral("individual");
             d.fields = {{QStringLiteral("name"), QStringLiteral("Typed")}};
             return counterpartyText(awaitTask(a.createCustomer(d)));
         },
         "POST", "/v1/accounting/customers", "", R"({"type":"individual","name":"Typed"})",
         R"({"data":{"id":"22","customer":"no"}})", "customer:22::::"},
        {"createSupplier keeps the typed name",
         [](ExtrasOps &a) {
             // The null phone is left out of the body. The answer has no name, so the result takes
             // the one that was typed.
             SupplierDraft d;
             d.name = QStringLiteral("Temir Savdo");
             d.inn = QStringLiteral("301234567");
             d.innVerified = true;
             d.phone = QString();
             return counterpartyText(awaitTask(a.createSupplier(d)));
         },
         "POST", "/v1/accounting/suppliers", "",
         R"({"name":"Temir Savdo","inn":"301234567","inn_verified":true})",
         R"({"data":{"id":31,"inn":"301234567"}})", "supplier:31:Temir Savdo::301234567:"},
        {"createSupplier reads the answer directly",
         [](ExtrasOps &a) {
             // The nested supplier object is ignored: the result must have id 32 and "Server", not
             // id 1 and "Inner". createCustomer does the opposite with its nested customer.
             SupplierDraft d;
             d.name = QStringLiteral("Typed");
             return counterpartyText(awaitTask(a.createSupplier(d)));
         },
         "POST", "/v1/accounting/suppliers", "", R"({"name":"Typed"})",
         R"({"data":{"id":32,"name":"Server","supplier":{"id":1,"name":"Inner"}}})", "supplier:32:Server:::"},
        {"lookupInn",
         [](ExtrasOps &a) {
             const InnInfo info = awaitTask(a.lookupInn(QStringLiteral("301234567")));
             return info[QStringLiteral("name")].value_or(QString()) + u'/' + info.locked.join(u'+');
         },
         "GET", "/v1/lookup/inn/301234567", "", nullptr,
         R"({"data":{"name":"Orzu MChJ","director":"","locked":["name"]}})", "Orzu MChJ/name"},
        {"extrasGet gives the whole answer",
         [](ExtrasOps &a) {
             // The ampersand and equals sign inside the value must be escaped, or "a&b=c" would
             // split into a second parameter. The answer comes back complete, including meta and
             // keys the client has no use for.
             QueryMap q{{QStringLiteral("filter"), QStringLiteral("a&b=c")},
                        {QStringLiteral("page"), QStringLiteral("2")}};
             return QString::fromStdString(awaitTask(a.extrasGet(QStringLiteral("/v1/debtors"), q)).dump());
         },
         "GET", "/v1/debtors", "filter=a%26b%3Dc&page=2", nullptr,
         R"({"data":[{"id":1}],"meta":{"last_page":3},"extra":true})",
         R"({"data":[{"id":1}],"meta":{"last_page":3},"extra":true})"},
        {"extrasGet of a list body",
         [](ExtrasOps &a) {
             // A bare array is wrapped under data, so a caller can look in the same place
             // whichever form the server sends.
             return QString::fromStdString(
                 awaitTask(a.extrasGet(QStringLiteral("/v1/bonuses/monthly"))).dump());
         },
         "GET", "/v1/bonuses/monthly", "", nullptr, R"([1,2])", R"({"data":[1,2]})"},
    };

    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up across the cases, so the position of this one is taken before the call.
        const std::size_t at = fake->count();
        fake->push(FakeReply::json(200, parse(c.answer)));
        QString decoded;
        try {
            decoded = c.run(api);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "threw " << e.what();
            // Without a result there is nothing to compare, so the rest of this case, its 404 half
            // included, is skipped and the next case still runs.
            continue;
        }
        // This has to stop the test on a mismatch, because the next line reads the request at that
        // position.
        ASSERT_EQ(fake->count(), at + 1);
        const HttpRequest &r = fake->request(at);
        EXPECT_EQ(r.method.toStdString(), c.method);
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded).toStdString(), c.path);
        EXPECT_EQ(query(at), c.query);
        // The null check separates "no body expected" from an expected text; a null pointer could
        // not be compared as a string.
        if (c.body)
            EXPECT_EQ(r.body.toStdString(), c.body);
        else
            EXPECT_TRUE(r.body.isEmpty()) << r.body.constData();
        EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
        EXPECT_EQ(decoded.toStdString(), c.decoded);

        // The second half replays the same operation against a 404. A case with on404 must return
        // that text, and a case without it must throw NOT_FOUND.
        fake->push(FakeReply::json(404, notFound()));
        try {
            const QString fallback = c.run(api);
            if (c.on404)
                EXPECT_EQ(fallback.toStdString(), c.on404);
            else
                ADD_FAILURE() << "a 404 answer was taken as a success";
        } catch (const ApiError &e) {
            // Reached when the call threw, which is a failure for a case that promised a fallback.
            EXPECT_FALSE(c.on404) << "threw " << e.code.toStdString();
            EXPECT_EQ(e.code.toStdString(), "NOT_FOUND");
        }
    }
}

// The server answers with all 70 rows whatever is asked, so the search, the page cut and the total
// must come from the client.
TEST_F(ExtrasOpsTest, ReportsAreSearchedAndPagedHere)
{
    Json rows = Json::array();
    for (int i = 1; i <= 70; ++i) {
        Json row = Json::object();
        // Ids 1 to 60 are named Ali and 61 to 70 Botir, and odd ids have the position Kassir while
        // even ones have null. That gives 35 Kassir rows.
        row["id"] = i;
        row["employee"] = (i <= 60 ? "Ali " : "Botir ") + std::to_string(i);
        row["position"] = i % 2 ? Json("Kassir") : Json();
        rows.push_back(row);
    }
    struct Case
    {
        int page;
        int perPage;
        const char *search;
        const char *ids; // first..last kept on the page
        // The page size the client reports, which can differ from the one asked for: 30 becomes
        // 25.
        qint64 pageSize;
        qint64 total;
    };
    // For "kassir" the 35 matches are the odd ids, so page 2 starts at the 26th, id 51, and ends
    // at the 35th, id 69. Searching "null" finds nothing, and page 9 of 70 rows is empty but keeps
    // its number and the full total.
    const Case cases[] = {
        {3, 25, "ali", "51..60", 25, 60},     // 60 kept rows: page 3 holds the last 10
        {1, 25, "  ALI 1 ", "1..19", 25, 11}, // trimmed, any case: 1, 10..19
        {3, 25, "", "51..70", 25, 70},        {2, 30, "", "26..50", 25, 70}, // 30 per page is not offered: 25
        {2, 25, "kassir", "51..69", 25, 35}, // the second field; a null one never matches
        {1, 100, "null", "", 100, 0},         {9, 25, "", "", 25, 70},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " page " + std::to_string(c.page));
        Json body = Json::object();
        body["data"] = rows;
        fake->push(FakeReply::json(200, body));
        ListQuery q(c.page, c.perPage);
        q.search = QString::fromLatin1(c.search);
        const Paged<SalaryChange> page = awaitTask(api.salaryChanges(q));
        // Guards the empty page, on which front and back would be undefined.
        const QString ids = page.rows.empty() ? QString()
                                              : QString::number(page.rows.front().id) + QStringLiteral("..") +
                                                    QString::number(page.rows.back().id);
        EXPECT_EQ(ids.toStdString(), c.ids);
        EXPECT_EQ(page.perPage, c.pageSize);
        EXPECT_EQ(page.total, c.total);
        EXPECT_EQ(page.page, c.page);
    }
}

// Case must be ignored outside ASCII too: "Özgür" has to match "ÖZGÜR" and "özgür". The middle row
// has the word only in its position, a field that salaryChanges searches but this report does not.
TEST_F(ExtrasOpsTest, PayReportSearchesTheFullNameInAnyCase)
{
    fake->push(FakeReply::json(
        200,
        parse(
            R"({"data":{"rows":[{"full_name":"ÖZGÜR Aliyev"},{"full_name":"Botir","position":"özgür"},{"full_name":"özgür k"}]}})")));
    ListQuery q;
    q.search = QStringLiteral("Özgür");
    const auto page = awaitTask(api.employeePay(q));
    ASSERT_EQ(page.rows.size(), 2u) << "only the full name is searched";
    EXPECT_EQ(page.rows.at(0).fullName.toStdString(), "ÖZGÜR Aliyev");
    EXPECT_EQ(page.rows.at(1).fullName.toStdString(), "özgür k");
}

TEST_F(ExtrasOpsTest, ReportYearFallsBackToTheClock)
{
    // Nothing passes the clock to the client, so it takes effect by existing and has to stay in
    // scope over the calls below.
    FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    // Paired by index with the years sent. Text that is not entirely a number, such as "2024x" or
    // "2,024", falls back to the clock's 2026 instead of yielding its leading digits, while
    // surrounding spaces are trimmed.
    const char *years[] = {"", "twenty", "2024x", "2,024", " 2025 "};
    const char *sent[] = {"2026", "2026", "2026", "2026", "2025"};
    for (std::size_t i = 0; i < std::size(years); ++i) {
        SCOPED_TRACE(years[i]);
        // Two replies, because each round makes two calls.
        fake->push(FakeReply::json(200, parse(R"({"data":{"rows":[]}})")));
        fake->push(FakeReply::json(200, parse(R"({"data":{"rows":[]}})")));
        ListQuery q;
        q.filters.insert(QStringLiteral("year"), QString::fromLatin1(years[i]));
        awaitTask(api.managerIncome(q));
        awaitTask(api.employeePay(q));
        const std::string expected = std::string("year=") + sent[i] + "&firm_id=7";
        // The last two requests in call order: managerIncome, then employeePay. With no month
        // given, both send the same query.
        EXPECT_EQ(query(fake->count() - 2), expected);
        EXPECT_EQ(query(fake->count() - 1), expected);
    }
}

TEST_F(ExtrasOpsTest, SuppliesQueryHoldsOnlyWhatIsSet)
{
    ListQuery q;
    q.filters.insert(QStringLiteral("status"), QStringLiteral("priced"));
    // A no-break space counts as blank as well, so this search trims to nothing and is not sent.
    q.search = QStringLiteral(" \u00A0 ");
    fake->push(FakeReply::json(200, parse(R"({"data":[]})")));
    awaitTask(api.supplies(q));
    EXPECT_EQ(query(0), "page=1&per_page=25&status=priced");

    fake->push(FakeReply::json(200, parse(R"({"data":[]})")));
    // Page and page size go out even for a default query; the other parameters appear only when
    // set.
    awaitTask(api.supplies(ListQuery()));
    EXPECT_EQ(query(1), "page=1&per_page=25");
}

// A 403 or 404 gives the caller a usable default configuration, but a server failure or a missing
// login must still surface as an error.
TEST_F(ExtrasOpsTest, SupplyConfigFallsBackOnlyWhenNotOfferedOrForbidden)
{
    struct Case
    {
        FakeReply reply;
        const char *config; // nullptr: the error reaches the caller
    };
    // The 403 with a null body shows that the status alone is enough for the fallback. In the last
    // case the answer succeeds but data is a list instead of an object, which yields the same
    // defaults.
    const Case cases[] = {
        {FakeReply::json(403, parse(R"({"error":{"code":"FORBIDDEN"}})")), "view:10::0"},
        {FakeReply::json(403, Json()), "view:10::0"},
        {FakeReply::json(404, notFound()), "view:10::0"},
        {FakeReply::json(500, parse(R"({"error":{"code":"INTERNAL"}})")), nullptr},
        {FakeReply::json(401, parse(R"({"error":{"code":"UNAUTHENTICATED"}})")), nullptr},
        {FakeReply::json(200, parse(R"({"data":[1]})")), "view:10::0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.status);
        fake->push(c.reply);
        if (c.config) {
            EXPECT_EQ(configText(awaitTask(api.supplyConfig())).toStdString(), c.config);
        } else {
            const auto error = errorOf(api.supplyConfig());
            ASSERT_TRUE(error);
            EXPECT_EQ(error->status, c.reply.status);
        }
    }
}

// Complements the 404 row of the table, where the list is empty. A refused permission is reported
// here, although supplyConfig treats the same status as a reason to fall back.
TEST_F(ExtrasOpsTest, BankAlertsHideOnlyAMissingEndpoint)
{
    fake->push(FakeReply::json(403, parse(R"({"error":{"code":"FORBIDDEN"}})")));
    const auto error = errorOf(api.bankAlerts());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code.toStdString(), "FORBIDDEN");

    // A failure below HTTP has no status to judge by, so it must reach the caller under its own
    // code and not as an empty list.
    fake->push(FakeReply::fail(TransportFailure::ConnectTimeout));
    const auto offline = errorOf(api.bankAlerts());
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->code.toStdString(), "TIMEOUT");
}

TEST_F(ExtrasOpsTest, TaxNumberLookupTakesOnlyDigits)
{
    // Spaces are refused rather than trimmed, and so are signs, path and query characters and
    // percent escapes. The Arabic-Indic and full-width entries are digits in Unicode, so a general
    // digit test would let them through; only 0 to 9 count.
    const char16_t *refused[] = {u"",       u" 301234567", u"3012 34567",  u"301234567\n", u"٣٠١٢",
                                 u"+301",   u"-301",       u"301/../auth", u"301?x=1",     u"301#x",
                                 u"%33%30", u"3.01",       u"３０１"};
    for (const char16_t *inn : refused) {
        const QString text = QString::fromUtf16(inn);
        SCOPED_TRACE(text.toStdString());
        const auto error = errorOf(api.lookupInn(text));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code.toStdString(), "INVALID_INN");
        // Status 0 marks an error raised by the client itself, without an HTTP answer.
        EXPECT_EQ(error->status, 0);
    }
    EXPECT_EQ(fake->count(), 0u) << "a refused tax number is never sent";

    fake->push(FakeReply::json(200, parse(R"({"data":{}})")));
    // Fourteen digits pass here and nine in the table, so the length is not fixed at one value.
    awaitTask(api.lookupInn(QStringLiteral("12345678901234")));
    EXPECT_EQ(fake->request(0).url.toString(QUrl::FullyEncoded).toStdString(),
              "https://api.test/v1/lookup/inn/12345678901234");
}

// The path is given by the caller, so it is checked against a set of allowed endpoints before
// anything is sent.
TEST_F(ExtrasOpsTest, ExtrasReadsStayOnTheirEndpoints)
{
    // Covers other endpoints, dot segments both plain and escaped, full and scheme-relative
    // addresses, a missing leading slash, wrong case, empty segments, and query or fragment parts.
    // "/v1/debtorsX" shows that a prefix match is not enough, and "/v1/finance" that a parent of
    // an allowed path is not itself allowed.
    const char *refused[] = {
        "/v1/accounting/money",
        "/v1/auth/sessions",
        "/v1/debtors/../auth/sessions",
        "/v1/debtors/%2e%2e/auth",
        "/v1/debtors/%2Fauth",
        "/v1/debtors%2F..%2Fauth",
        "https://evil.test/v1/debtors",
        "//evil.test/v1/debtors",
        "v1/debtors",
        "/V1/debtors",
        "/v1/debtorsX",
        "/v1/debtors/",
        "/v1/debtors//1",
        "/v1/debtors/1?firm_id=2",
        "/v1/debtors/1#x",
        "/v1/debtors/a.b",
        "/v1/debtors/.",
        "/v1/debtors\\..\\auth",
        "/v1/bonuses/month;x=1",
        "/v1/finance/other",
        "/v1/debtors/ 1",
        "/v1/debtors/1\n",
        "",
        "/",
        "/v1/debtors/@evil.test",
        "/v1/finance",
    };
    for (const char *path : refused) {
        SCOPED_TRACE(path);
        const auto error = errorOf(api.extrasGet(QString::fromLatin1(path)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code.toStdString(), "INVALID_PATH");
    }
    EXPECT_EQ(fake->count(), 0u) << "a refused path is never sent";

    // An id may follow debtors, as in "/v1/debtors/15". The whole address is compared below, so an
    // added query would show up.
    const char *accepted[] = {"/v1/debtors", "/v1/debtors/15", "/v1/bonuses/monthly", "/v1/bonuses/month",
                              "/v1/finance/stakeholders"};
    for (const char *path : accepted) {
        SCOPED_TRACE(path);
        fake->push(FakeReply::json(200, parse(R"({"data":{}})")));
        awaitTask(api.extrasGet(QString::fromLatin1(path)));
        EXPECT_EQ(fake->sent().back().request.url.toString(QUrl::FullyEncoded).toStdString(),
                  std::string("https://api.test") + path)
            << "no firm id outside the accounting paths";
    }
}

// A salary amount or percent goes as a JSON number whose token is the decimal's own digits, never a
// binary double's rounding: random decimals of up to 30 digits, their expected tokens written here from
// the digits drawn. ORV_NUMBER_SEED reruns a seed; every run prints the one it used.
TEST_F(ExtrasOpsTest, ASalaryFigureGoesAsANumberWithTheDecimalsOwnDigits)
{
    const QByteArray given = qgetenv("ORV_NUMBER_SEED");
    // Multiplication binds tighter than the exclusive or, so the first random value is spread over
    // 64 bits before the second is mixed in. A given seed that is not a number reads as 0.
    const std::uint64_t seed = given.isEmpty()
                                   ? std::random_device()() * 0x9E3779B97F4A7C15ull ^ std::random_device()()
                                   : given.toULongLong();
    std::cout << "ORV_NUMBER_SEED=" << seed << std::endl;
    SCOPED_TRACE("ORV_NUMBER_SEED=" + std::to_string(seed));
    std::mt19937_64 draw(seed);
    // Leading zeros are possible and wanted, since they test normalisation. A count of 0 gives an
    // empty string, meaning no fraction.
    const auto digitsOf = [&draw](int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += char('0' + draw() % 10);
        return out;
    };
    // Drops leading zeros but leaves one digit: "007" becomes "7" and "000" becomes "0".
    const auto trimmedWhole = [](std::string whole) {
        const std::size_t first = whole.find_first_not_of('0');
        return first == std::string::npos ? std::string("0") : whole.substr(first);
    };
    for (int round = 0; round < 200; ++round) {
        // Each draw sits in its own statement, so a seed reproduces the same sequence. Adding or
        // reordering draws changes what an earlier seed generates.
        const bool percent = draw() % 2 == 0;
        const bool negative = draw() % 8 == 0;
        // One to 28 digits, well past the 15 to 17 that a double can hold, so any detour through a
        // double would show in the body.
        const std::string whole = digitsOf(1 + int(draw() % 28));
        // A percent keeps every decimal given; an amount has at most the two of a tiyin.
        const std::string fraction = digitsOf(int(draw() % (percent ? 7 : 3)));
        const std::string typed = (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
        const std::optional<DecimalNumber> value = DecimalNumber::parse(QString::fromStdString(typed));
        ASSERT_TRUE(value.has_value()) << typed;
        std::string token;
        if (percent) {
            // A percent loses its trailing zeros, and the point with them if nothing is left:
            // "007.500" is expected as 7.5 and "3.00" as 3.
            std::string f = fraction;
            while (!f.empty() && f.back() == '0')
                f.pop_back();
            const std::string w = trimmedWhole(whole);
            token = w + (f.empty() ? "" : "." + f);
            // Zero has no sign, so a drawn "-0.00" is expected as plain 0.
            if (negative && token != "0")
                token = "-" + token;
        } else {
            // An amount is padded to two decimals instead: "12" gives 12.00 and "12.5" gives
            // 12.50. Here too a negative zero loses its sign.
            std::string f = fraction;
            while (f.size() < 2)
                f += '0';
            const std::string w = trimmedWhole(whole);
            token = w + "." + f;
            if (negative && token != "0.00")
                token = "-" + token;
        }
        SCOPED_TRACE(typed);
        const std::size_t at = fake->count();
        fake->push(FakeReply::json(200, parse(R"({"data":{"id":1}})")));
        awaitTask(api.requestSalarySettings(5, percent ? SalaryType::Percent : SalaryType::Monthly, *value));
        ASSERT_EQ(fake->count(), at + 1);
        const std::string body = fake->request(at).body.toStdString();
        const std::string key = percent ? "salary_percent" : "base_salary";
        // Compared as text, because parsing the body first could round the number and hide a lost
        // digit.
        EXPECT_EQ(body, R"({"salary_type":")" + std::string(percent ? "percent" : "monthly") + R"(",")" +
                            key + R"(":)" + token + "}");
        // The last argument turns exceptions off, so invalid JSON comes back as a discarded value
        // and the assertion can print the body.
        const Json read = Json::parse(body, nullptr, false);
        ASSERT_FALSE(read.is_discarded()) << body;
        EXPECT_TRUE(read.at(key).is_number()) << body;
    }
}

// JSON has no form for NaN or infinity, so such a VAT percent must fail before a request is built.
TEST_F(ExtrasOpsTest, NumbersThatAreNotFiniteAreRefusedUnsent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The price line is valid in both calls, which leaves the VAT percent as the one reason to
    // refuse. No reply is queued, since nothing should be sent.
    const std::function<std::optional<ApiError>()> calls[] = {
        [&] { return errorOf(api.priceSupply(3, {priceLine(1, 1000, 0, 0)}, nan)); },
        [&] { return errorOf(api.priceSupply(3, {priceLine(1, 1000, 0, 0)}, -inf)); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        const auto error = calls[i]();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code.toStdString(), "INVALID_AMOUNT");
    }
    EXPECT_EQ(fake->count(), 0u);
}

} // namespace

} // namespace extras_ops_test
