/*
 * Checks what the bank operations send and how they read the answers, without a network. A client
 * derived from the real bank API runs over a fake transport: a test scripts the replies first,
 * awaits an operation, then inspects the recorded requests. Most operations are rows of one table
 * that a single loop runs, each with its own client, while uploads, approvals, refusals and the
 * request frame have tests of their own. The last tests need no transport: they check how a column
 * mapping is merged and how a statement file is read from disk within a size limit.
 */
#include "api/http/http_bank_api.h"
#include "api/http/http_orv_api.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/paged.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace bank_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

// The bank operations over a frame that talks to a scripted transport.
class BankClient final : public HttpBankApi
{
public:
    // The transport is shared, so a test keeps its own pointer to script replies and read the
    // recorded requests after handing it over here.
    explicit BankClient(std::shared_ptr<FakeTransport> transport)
        : m_frame(std::move(transport), QUrl(QStringLiteral("https://api.test")), fastTimings())
    {}
    HttpOrvApi &frame() { return m_frame; }

protected:
    // Hands the base class the same frame that frame() exposes, so a firm id or token set by a
    // test takes effect on the operations' requests.
    HttpOrvApi &http() override { return m_frame; }

private:
    HttpOrvApi m_frame;
};

Json parse(const char *text)
{
    return Json::parse(text);
}

// Amounts are built from decimal text, so no floating-point rounding gets into the expected
// values.
Money amount(const char *text)
{
    return Money::parse(QString::fromLatin1(text));
}

// The shared bank line used by most answers below. checkLine() holds the values expected from it,
// so the two must be changed together. Its flat bank_account_id of 3 is read into account.id, and
// "out" becomes Direction::Outflow.
const char *const kLine = R"({"id":9,"bank_account_id":3,"date":"2025-03-04","version":4,"direction":"out",
    "amount":"150.00","matched_amount":"50.00","status":"partial","doc_number":"PP-1"})";

// One operation: how it is called (with the checks of its decoded result), what must be sent and
// what the server answers.
struct OpCase
{
    const char *name;
    // Returns void because the ASSERT macros need a function without a result. A failed ASSERT
    // leaves only this call; the loop still goes on to compare the request.
    std::function<void(BankClient &)> call;
    const char *method;
    const char *path;
    const char *query; // encoded; "" for none
    // Compared as text, so the order of members and the form of numbers count, not just the
    // content.
    const char *body;  // exact JSON text; nullptr when no body is sent
    const char *key;   // Idempotency-Key; nullptr when none is sent
    // The only reply scripted for the case, so an operation under test has to finish with a single
    // request.
    FakeReply answer;
};

// Shared by the operations that return a line, whether the answer wraps it in "line" or gives it
// directly. It uses EXPECT throughout, so one wrong field does not hide the others.
void checkLine(const BankLine &l)
{
    EXPECT_EQ(l.id, 9);
    EXPECT_EQ(l.version, 4);
    EXPECT_EQ(l.direction, Direction::Outflow);
    EXPECT_EQ(l.amount, amount("150.00"));
    EXPECT_EQ(l.status, BankLineStatus::Partial);
    EXPECT_EQ(l.account.id, 3);
}

// Mixes values that must change on the way out: the search is trimmed to "acme", the account
// filter has no value and is dropped, and the dates become filter[date][from] and
// filter[date][to].
ListQuery linesQuery()
{
    ListQuery q;
    q.search = QStringLiteral("  acme ");
    q.from = QDate(2025, 3, 1);
    q.to = QDate(2025, 3, 31);
    q.filters.insert(QStringLiteral("status"), QStringLiteral("unmatched"));
    q.filters.insert(QStringLiteral("account"), QString());
    q.sort = QStringLiteral("-date");
    return q;
}

// Leaves the supplier unset, so the expected body also shows that unset ids are omitted and not
// sent as null. The comment goes out trimmed.
BankPostDraft customerDraft()
{
    BankPostDraft d;
    d.operationType = QStringLiteral("customer_payment");
    d.version = 4;
    d.customerId = 12;
    d.comment = QStringLiteral("  from statement ");
    return d;
}

// Builds the whole table afresh. The queries are local variables, so the lambdas that need them
// capture by value; a reference would dangle once this function has returned.
std::vector<OpCase> bankCases()
{
    const Json line = parse(kLine);
    std::vector<OpCase> cases;

    // Page 2 with 10 rows per page and a total of 11 leaves exactly one row, which is what the
    // answer holds. The firm_id=7 in the expected query is not part of this query; it comes from
    // the frame, where the test loop sets it.
    ListQuery importsQuery(2, 10);
    importsQuery.search = QStringLiteral("a+b");
    cases.push_back({"bankImports",
                     [importsQuery](BankClient &c) {
                         const auto page = awaitTask(c.bankImports(importsQuery));
                         ASSERT_EQ(page.rows.size(), 1u);
                         EXPECT_EQ(page.rows[0].id, 5);
                         EXPECT_EQ(page.rows[0].status, BankImportStatus::Parsed);
                         EXPECT_EQ(page.page, 2);
                         EXPECT_EQ(page.total, 11);
                     },
                     "GET", "/v1/accounting/bank-imports", "page=2&per_page=10&q=a%2Bb&firm_id=7", nullptr,
                     nullptr, FakeReply::json(200, parse(R"({"data":[{"id":5,"status":"parsed"}],
                                                    "meta":{"page":2,"per_page":10,"total":11}})"))});

    // A read of a single record carries the firm id too, as its only query parameter.
    cases.push_back(
        {"bankImport",
         [](BankClient &c) {
             const BankImport imp = awaitTask(c.bankImport(5));
             EXPECT_EQ(imp.id, 5);
             EXPECT_EQ(imp.status, BankImportStatus::NeedsMapping);
             EXPECT_EQ(imp.fileName, "mart.csv");
         },
         "GET", "/v1/accounting/bank-imports/5", "firm_id=7", nullptr, nullptr,
         FakeReply::json(200,
                         parse(R"({"data":{"id":5,"status":"needs_mapping","file_name":"mart.csv"}})"))});

    cases.push_back(
        {"updateBankImportMapping keeps the place of columns and drops empty choices",
         [](BankClient &c) {
             // The new columns replace the old ones as a whole, so "old" disappears, yet the
             // member stays between debit_is and skip_rows. The counterparty has no column chosen
             // and is left out, while date and amount keep their order.
             OrderedMap<QString> columns{{QStringLiteral("date"), QStringLiteral("Sana")},
                                         {QStringLiteral("counterparty"), QString()},
                                         {QStringLiteral("amount"), QStringLiteral("Summa")}};
             const BankImport imp = awaitTask(c.updateBankImportMapping(
                 5, columns, testWriteKey(QStringLiteral("k-map")),
                 parse(R"({"debit_is":"negative","columns":{"old":"X"},"skip_rows":1})")));
             EXPECT_EQ(imp.status, BankImportStatus::Parsed);
         },
         "PATCH", "/v1/accounting/bank-imports/5", "",
         R"({"mapping":{"debit_is":"negative","columns":{"date":"Sana","amount":"Summa"},"skip_rows":1}})",
         "k-map", FakeReply::json(200, parse(R"({"data":{"id":5,"status":"parsed"}})"))});

    cases.push_back({"updateBankImportMapping with every choice empty",
                     [](BankClient &c) {
                         // With nothing chosen and a null mapping to start from, the body still
                         // carries an empty columns object; the member is not dropped.
                         OrderedMap<QString> columns{{QStringLiteral("date"), QString()}};
                         awaitTask(c.updateBankImportMapping(5, columns,
                                                             testWriteKey(QStringLiteral("k-map2")), Json()));
                     },
                     "PATCH", "/v1/accounting/bank-imports/5", "", R"({"mapping":{"columns":{}}})", "k-map2",
                     FakeReply::json(200, parse(R"({"data":{"id":5}})"))});

    cases.push_back({"commitBankImport",
                     [](BankClient &c) {
                         const BankImport imp =
                             awaitTask(c.commitBankImport(5, true, testWriteKey(QStringLiteral("k-commit"))));
                         EXPECT_EQ(imp.status, BankImportStatus::Committing);
                     },
                     "POST", "/v1/accounting/bank-imports/5/commit", "", R"({"accept_partial":true})",
                     "k-commit", FakeReply::json(200, parse(R"({"data":{"id":5,"status":"committing"}})"))});

    // The refusal of a partial import is sent as an explicit false, not expressed by leaving the
    // member out.
    cases.push_back({"commitBankImport without consent",
                     [](BankClient &c) { awaitTask(c.commitBankImport(5, false, testWriteKey(QString()))); },
                     "POST", "/v1/accounting/bank-imports/5/commit", "", R"({"accept_partial":false})", "",
                     FakeReply::json(200, parse(R"({"data":{"id":5}})"))});

    // The operation has no parameters of its own, yet it sends the empty object "{}" and not an
    // empty body.
    cases.push_back({"cancelBankImport",
                     [](BankClient &c) {
                         const BankImport imp =
                             awaitTask(c.cancelBankImport(5, testWriteKey(QStringLiteral("k-cancel"))));
                         EXPECT_EQ(imp.status, BankImportStatus::Cancelled);
                     },
                     "POST", "/v1/accounting/bank-imports/5/cancel", "", "{}", "k-cancel",
                     FakeReply::json(200, parse(R"({"data":{"id":5,"status":"cancelled"}})"))});

    // The answer holds three counts instead of an import, each with a different value so that
    // swapped fields would be noticed.
    cases.push_back({"autoMatchBankImport",
                     [](BankClient &c) {
                         const AutoMatchResult r =
                             awaitTask(c.autoMatchBankImport(5, testWriteKey(QStringLiteral("k-auto"))));
                         EXPECT_EQ(r.matched, 3);
                         EXPECT_EQ(r.suggested, 2);
                         EXPECT_EQ(r.skipped, 1);
                     },
                     "POST", "/v1/accounting/bank-imports/5/auto-match", "", "{}", "k-auto",
                     FakeReply::json(200, parse(R"({"data":{"matched":3,"suggested":2,"skipped":1}})"))});

    // A default ListQuery asks for page 1 with 25 rows. Filter names are sent as filter[status],
    // with the brackets percent-encoded as %5B and %5D.
    ListQuery rowsQuery;
    rowsQuery.filters.insert(QStringLiteral("status"), QStringLiteral("rejected"));
    cases.push_back({"bankImportRows",
                     [rowsQuery](BankClient &c) {
                         const auto page = awaitTask(c.bankImportRows(5, rowsQuery));
                         ASSERT_EQ(page.rows.size(), 2u);
                         // Only the second row has a reason, so the checks on it also show that a
                         // row without one is accepted and that the order is kept.
                         EXPECT_EQ(page.rows[1].rowNo, 8);
                         EXPECT_EQ(page.rows[1].reason, "bad date");
                     },
                     "GET", "/v1/accounting/bank-imports/5/rows",
                     "page=1&per_page=25&filter%5Bstatus%5D=rejected&firm_id=7", nullptr, nullptr,
                     FakeReply::json(200, parse(R"({"data":[{"row_no":7},{"row_no":8,"reason":"bad date"}],
                                                    "meta":{"total":2}})"))});

    // The answer is a plain file, so the bytes must come back unchanged, with the final line
    // break, and are not parsed as JSON.
    cases.push_back(
        {"bankImportFile",
         [](BankClient &c) { EXPECT_EQ(awaitTask(c.bankImportFile(5)), QByteArray("sana;summa\n")); }, "GET",
         "/v1/accounting/bank-imports/5/file", "firm_id=7", nullptr, nullptr,
         FakeReply::text(200, "sana;summa\n")});

    // The expected query also fixes the order: paging, search, filters, sort, date range, firm id.
    // The total of 40 comes from meta and has nothing to do with the single row returned.
    cases.push_back({"bankLines sends its date range under from/to",
                     [](BankClient &c) {
                         const auto page = awaitTask(c.bankLines(linesQuery()));
                         ASSERT_EQ(page.rows.size(), 1u);
                         checkLine(page.rows[0]);
                         EXPECT_EQ(page.total, 40);
                     },
                     "GET", "/v1/accounting/bank-lines",
                     "page=1&per_page=25&q=acme&filter%5Bstatus%5D=unmatched&sort=-date"
                     "&filter%5Bdate%5D%5Bfrom%5D=2025-03-01&filter%5Bdate%5D%5Bto%5D=2025-03-31&firm_id=7",
                     nullptr, nullptr,
                     FakeReply::json(200, Json{{"data", Json::array({line})}, {"meta", {{"total", 40}}}})});

    // A missing end date leaves out its parameter altogether. The answer has no meta, which must
    // not be an error either.
    cases.push_back({"bankLines with only a start date",
                     [](BankClient &c) {
                         ListQuery q;
                         q.from = QDate(2025, 1, 5);
                         awaitTask(c.bankLines(q));
                     },
                     "GET", "/v1/accounting/bank-lines",
                     "page=1&per_page=25&filter%5Bdate%5D%5Bfrom%5D=2025-01-05&firm_id=7", nullptr, nullptr,
                     FakeReply::json(200, parse(R"({"data":[]})"))});

    // The wrapper has an id of its own, 1, next to the line with id 9. Decoding the wrapper by
    // mistake would therefore fail in checkLine().
    cases.push_back({"bankLine wrapped in line", [](BankClient &c) { checkLine(awaitTask(c.bankLine(9))); },
                     "GET", "/v1/accounting/bank-lines/9", "firm_id=7", nullptr, nullptr,
                     FakeReply::json(200, Json{{"data", {{"line", line}, {"id", 1}}}})});

    // The same line without a wrapper must decode to the same values, so both shapes of answer are
    // accepted.
    cases.push_back({"bankLine as it stands", [](BankClient &c) { checkLine(awaitTask(c.bankLine(9))); },
                     "GET", "/v1/accounting/bank-lines/9", "firm_id=7", nullptr, nullptr,
                     FakeReply::json(200, Json{{"data", line}})});

    // The answer has four entries, of which 7 and "x" are not objects. They are skipped without
    // failing the whole list, which leaves two suggestions in their original order. The second has
    // neither amount nor score.
    cases.push_back({"bankLineSuggestions keeps the objects in order",
                     [](BankClient &c) {
                         const auto list = awaitTask(c.bankLineSuggestions(9));
                         ASSERT_EQ(list.size(), 2u);
                         EXPECT_EQ(list[0].id, 41);
                         EXPECT_TRUE(list[0].isPayment());
                         EXPECT_EQ(list[0].amount, amount("50.00"));
                         EXPECT_TRUE(list[1].isSettle());
                     },
                     "GET", "/v1/accounting/bank-lines/9/suggestions", "firm_id=7", nullptr, nullptr,
                     FakeReply::json(200, parse(R"({"data":[
                         {"kind":"match","target":{"type":"payment","id":41,"label":"PAY-41"},"amount":"50.00","score":0.9},
                         7, "x",
                         {"kind":"settle","target":{"type":"transit","id":2}}]})"))});

    // A part may be negative: -2.50 goes out with its sign and both decimals. The version is the
    // last argument here and the last member of the body.
    cases.push_back(
        {"matchBankLine with a version",
         [](BankClient &c) {
             checkLine(awaitTask(
                 c.matchBankLine(9, {MatchPart{41, amount("50.00")}, MatchPart{42, amount("-2.50")}},
                                 testWriteKey(QStringLiteral("k-match")), 4)));
         },
         "POST", "/v1/accounting/bank-lines/9/match", "",
         R"({"payments":[{"payment_id":41,"amount":"50.00"},{"payment_id":42,"amount":"-2.50"}],"version":4})",
         "k-match", FakeReply::json(200, Json{{"data", {{"line", line}}}})});

    // An empty list of parts is sent as an empty array, while a version that was not given is left
    // out entirely.
    cases.push_back(
        {"matchBankLine without parts or version",
         [](BankClient &c) { awaitTask(c.matchBankLine(9, {}, testWriteKey(QStringLiteral("k-m2")))); },
         "POST", "/v1/accounting/bank-lines/9/match", "", R"({"payments":[]})", "k-m2",
         FakeReply::json(200, Json{{"data", line}})});

    cases.push_back(
        {"unmatchBankLine trims the reason",
         [](BankClient &c) {
             // The reason starts with a no-break space and ends with a line break, so trimming has
             // to cover more than the ordinary space.
             const UnmatchResult r = awaitTask(c.unmatchBankLine(9, testWriteKey(QStringLiteral("k-un")),
                                                                 QStringLiteral("\u00a0 wrong payer \n"), 4));
             ASSERT_TRUE(r.line);
             checkLine(*r.line);
             // The ids of reversal_needed come back next to the line; in the scripted answer the
             // braces around 77 make a one-element array.
             EXPECT_EQ(r.reversalNeeded, (std::vector<qint64>{77}));
         },
         "POST", "/v1/accounting/bank-lines/9/unmatch", "", R"({"reason":"wrong payer","version":4})", "k-un",
         FakeReply::json(200, Json{{"data", {{"line", line}, {"reversal_needed", {77}}}}})});

    // A reason of spaces only is still sent, as an empty string, so the member is present in the
    // body. The answer is an empty object without a line, and reading it must not throw.
    cases.push_back(
        {"unmatchBankLine sends a blank reason as empty",
         [](BankClient &c) {
             awaitTask(c.unmatchBankLine(9, testWriteKey(QStringLiteral("k-un2")), QStringLiteral("   ")));
         },
         "POST", "/v1/accounting/bank-lines/9/unmatch", "", R"({"reason":""})", "k-un2",
         FakeReply::json(200, parse(R"({"data":{}})"))});

    // The body follows a fixed order: operation type, version, customer, comment. Members the
    // draft leaves unset do not appear.
    cases.push_back(
        {"postBankLine",
         [](BankClient &c) {
             checkLine(awaitTask(c.postBankLine(9, customerDraft(), testWriteKey(QStringLiteral("k-post")))));
         },
         "POST", "/v1/accounting/bank-lines/9/post", "",
         R"({"operation_type":"customer_payment","version":4,"customer_id":12,"comment":"from statement"})",
         "k-post", FakeReply::json(200, Json{{"data", {{"line", line}}}})});

    // The fee is passed before the gross amount, but the body lists gross first. Both are Money,
    // so the compiler would not notice a swap. The numbers fit the line: 150.00 + 1.50 = 151.50,
    // and "1.5" is sent with two decimals.
    cases.push_back({"settleBankLine",
                     [](BankClient &c) {
                         checkLine(awaitTask(c.settleBankLine(9, amount("1.5"), amount("151.50"),
                                                              testWriteKey(QStringLiteral("k-settle")), 30)));
                     },
                     "POST", "/v1/accounting/bank-lines/9/settle", "",
                     R"({"transit_account_id":30,"gross_amount":"151.50","fee_amount":"1.50"})", "k-settle",
                     FakeReply::json(200, Json{{"data", line}})});

    cases.push_back({"reclassifyBankLine puts the payment id first",
                     [](BankClient &c) {
                         // This draft has no version, so the body has none. The payment id 77 is
                         // not part of the draft; it is put in front of the draft's members.
                         BankPostDraft d;
                         d.operationType = QStringLiteral("supplier_payment");
                         d.supplierId = 8;
                         checkLine(
                             awaitTask(c.reclassifyBankLine(9, 77, d, testWriteKey(QStringLiteral("k-re")))));
                     },
                     "POST", "/v1/accounting/bank-lines/9/reclassify", "",
                     R"({"payment_id":77,"operation_type":"supplier_payment","supplier_id":8})", "k-re",
                     FakeReply::json(200, Json{{"data", {{"line", line}}}})});

    // The summary spans every firm: no firm id, even with a firm chosen.
    cases.push_back({"bankFirmSummary with both dates",
                     [](BankClient &c) {
                         const Json data =
                             awaitTask(c.bankFirmSummary(QDate(2026, 1, 1), QDate(2026, 3, 15)));
                         // Indexing a null value by key throws in nlohmann, so the type is
                         // asserted before the names are read.
                         ASSERT_TRUE(data.is_object());
                         EXPECT_EQ(data["firms"][0]["firm_name"], "Alfa");
                     },
                     "GET", "/v1/accounting/bank-firm-summary", "from=2026-01-01&to=2026-03-15", nullptr, nullptr,
                     FakeReply::json(200, parse(R"({"data":{"firms":[{"firm_id":4,"firm_name":"Alfa"}]}})"))});
    // The answer has firms at the top level and no data around it. The operation must not take
    // that for the summary; it returns null and does not throw.
    cases.push_back({"bankFirmSummary without dates leaves the server's period; no data member gives null",
                     [](BankClient &c) {
                         EXPECT_TRUE(awaitTask(c.bankFirmSummary(std::nullopt, std::nullopt)).is_null());
                     },
                     "GET", "/v1/accounting/bank-firm-summary", "", nullptr, nullptr,
                     FakeReply::json(200, parse(R"({"firms":[]})"))});
    return cases;
}

// A firm is chosen for every test, so a request without firm_id shows that the operation leaves it
// out and not merely that none was set. The transport is declared before the client because the
// client is built from it.
class BankOpsTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    BankClient client{fake};

    void SetUp() override { client.frame().setFirmId(7); }
};

TEST_F(BankOpsTest, EveryOperationSendsAndReadsAsAgreed)
{
    for (const OpCase &c : bankCases()) {
        SCOPED_TRACE(c.name);
        // Each case gets a new transport and client, so a leftover reply or recorded request of
        // one case cannot affect the next. The fixture's own client is not used here.
        auto transport = std::make_shared<FakeTransport>();
        transport->push(c.answer);
        BankClient api(transport);
        api.frame().setFirmId(7);

        // The call awaits its operation to the end, so the request is already recorded when the
        // checks below read it.
        c.call(api);

        // Asserted before request(0) is read, and exact: a successful answer must not lead to a
        // second request.
        ASSERT_EQ(transport->count(), 1u);
        const HttpRequest &r = transport->request(0);
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(r.method.toStdString(), c.method);
        // Path and query are compared in their encoded form. Decoded text could hide the
        // difference between %2B and a plus, which is what some cases are about.
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded).toStdString(), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded).toStdString(), c.query);
        EXPECT_FALSE(r.multipart);
        // A null body in the table means an empty one is expected. The replacement is needed
        // because a std::string must not be compared with a null pointer.
        EXPECT_EQ(r.body.toStdString(), c.body ? c.body : "");
        // Checks absence as well as presence: reads must not carry the header at all.
        EXPECT_EQ(r.headers.contains("Idempotency-Key"), c.key != nullptr);
        if (c.key) {
            EXPECT_EQ(FakeTransport::header(r, "Idempotency-Key").toStdString(), c.key);
        }
    }
}

// A downloaded statement can be of any format, so the request must not restrict the answer to
// JSON.
TEST_F(BankOpsTest, DownloadAcceptsAnyType)
{
    fake->push(FakeReply::text(200, "x"));
    awaitTask(client.bankImportFile(5));
    EXPECT_EQ(FakeTransport::header(fake->request(0), "Accept"), "*/*");
}

TEST_F(BankOpsTest, UploadIsAMultipartFormOfThreeParts)
{
    fake->push(FakeReply::json(200, parse(R"({"data":{"id":6,"status":"parsed","file_name":"mart.csv"}})")));
    // The file name contains double quotes on purpose. The form must hold it unchanged, so any
    // escaping needed for the multipart header is left to a later step.
    const BankImport imp = awaitTask(client.createBankImport(
        3, QByteArray("sana;summa\n01.03.2025;10\n"), QStringLiteral("mart \"1\".csv"), QStringLiteral("1c"),
        testWriteKey(QStringLiteral("k-up"))));
    EXPECT_EQ(imp.id, 6);
    EXPECT_EQ(imp.status, BankImportStatus::Parsed);

    ASSERT_EQ(fake->count(), 1u);
    const HttpRequest &r = fake->request(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url.path(), "/v1/accounting/bank-imports");
    EXPECT_EQ(r.url.query(), "") << "a write carries no firm id";
    EXPECT_EQ(FakeTransport::header(r, "Idempotency-Key"), "k-up");
    ASSERT_TRUE(r.multipart);
    const MultipartForm &form = *r.multipart;
    // Asserted before the parts are indexed. The order matters too: the account and the format
    // come before the file.
    ASSERT_EQ(form.size(), 3u);
    EXPECT_EQ(form[0].name, "bank_account_id");
    EXPECT_EQ(form[0].data, "3");
    EXPECT_TRUE(form[0].fileName.isEmpty());
    EXPECT_EQ(form[1].name, "format");
    EXPECT_EQ(form[1].data, "1c");
    EXPECT_TRUE(form[1].fileName.isEmpty());
    EXPECT_EQ(form[2].name, "file");
    EXPECT_EQ(form[2].data, "sana;summa\n01.03.2025;10\n");
    EXPECT_EQ(form[2].fileName, "mart \"1\".csv");
    EXPECT_TRUE(form[2].contentType.isEmpty()) << "the file goes as a plain byte stream";
}

// The script has three replies for three requests: the upload times out, the lookup of the command
// by its key finds nothing, and the upload is sent again. The lookup comes first because after a
// receive timeout the server may already have done the work.
TEST_F(BankOpsTest, UploadRetriedAfterALostAnswerSendsTheSameFormAndKey)
{
    fake->push(FakeReply::fail(TransportFailure::ReceiveTimeout));
    fake->push(FakeReply::json(404, Json::object())); // the command is unknown to the server
    fake->push(FakeReply::json(200, parse(R"({"data":{"id":6}})")));
    awaitTask(client.createBankImport(3, QByteArray("abc"), QStringLiteral("a.csv"), QStringLiteral("auto"),
                                      testWriteKey(QStringLiteral("k-up"))));

    ASSERT_EQ(fake->count(), 3u);
    EXPECT_EQ(fake->request(1).url.path(), "/v1/accounting/commands/k-up");
    const HttpRequest &first = fake->request(0);
    const HttpRequest &again = fake->request(2);
    ASSERT_TRUE(again.multipart);
    ASSERT_EQ(again.multipart->size(), 3u);
    // The form has to survive the first attempt intact; if sending consumed it, the names or data
    // compared here would differ.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(again.multipart->at(i).name, first.multipart->at(i).name);
        EXPECT_EQ(again.multipart->at(i).data, first.multipart->at(i).data);
        EXPECT_EQ(again.multipart->at(i).fileName, first.multipart->at(i).fileName);
    }
    EXPECT_EQ(FakeTransport::header(again, "Idempotency-Key"), "k-up");
    // The key names the operation and stays the same over all attempts, while the request id names
    // one attempt and must change.
    EXPECT_NE(FakeTransport::header(again, "X-Request-Id"), FakeTransport::header(first, "X-Request-Id"));
}

TEST_F(BankOpsTest, UploadAboveTheLimitIsRefusedBeforeSending)
{
    // A handler that accepts every request is used instead of a queued reply, so an oversized
    // upload that did go out would succeed and be caught by the checks below.
    fake->handler = [](const HttpRequest &) { return FakeReply::json(200, parse(R"({"data":{"id":6}})")); };

    const auto refused = errorOf(client.createBankImport(3, QByteArray(kMaxStatementFileBytes + 1, 'x'),
                                                         QStringLiteral("big.csv"), QStringLiteral("csv"),
                                                         testWriteKey(QStringLiteral("k"))));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, "FILE_TOO_LARGE");
    // value() returns the given 0 when the member is missing, so an absent detail fails the
    // comparison and does not throw.
    EXPECT_EQ(refused->details.value("size", 0), kMaxStatementFileBytes + 1);
    EXPECT_EQ(refused->details.value("max_bytes", 0), kMaxStatementFileBytes);
    EXPECT_EQ(refused->userMessage(), ApiError::known(QStringLiteral("FILE_TOO_LARGE")));
    // The refusal has to come before any traffic, so not one request may have been recorded.
    EXPECT_EQ(fake->count(), 0u);

    awaitTask(client.createBankImport(3, QByteArray(kMaxStatementFileBytes, 'x'), QStringLiteral("edge.csv"),
                                      QStringLiteral("csv"), testWriteKey(QStringLiteral("k"))));
    ASSERT_EQ(fake->count(), 1u) << "a file of exactly the limit is uploaded";
    // Part 2 is the file. Its size shows that the content at the limit was passed on whole and not
    // cut.
    EXPECT_EQ(fake->request(0).multipart->at(2).data.size(), kMaxStatementFileBytes);
}

// A 202 with the status pending_approval is neither a result nor an ApiError here: the write has
// not been carried out yet, and the caller gets the approval's id through the exception.
TEST_F(BankOpsTest, WritesQueuedForApprovalRaisePendingApproval)
{
    const Json pending = parse(R"({"data":{"status":"pending_approval","approval_id":31,
                                             "approval":{"id":31,"kind":"bank_import_commit"}}})");
    // The operations are stored as functions, so each one starts only after its reply has been
    // pushed.
    const std::vector<std::pair<const char *, std::function<QCoro::Task<BankImport>()>>> imports{
        {"commit", [&] { return client.commitBankImport(5, true, testWriteKey(QStringLiteral("k"))); }},
        {"cancel", [&] { return client.cancelBankImport(5, testWriteKey(QStringLiteral("k"))); }},
    };
    for (const auto &[name, start] : imports) {
        SCOPED_TRACE(name);
        fake->push(FakeReply::json(202, pending));
        try {
            awaitTask(start());
            ADD_FAILURE() << "no PendingApproval";
        } catch (const PendingApproval &p) {
            EXPECT_EQ(p.id, 31);
        }
    }
    fake->push(FakeReply::json(202, pending));
    // Checked apart from the table above because it returns an AutoMatchResult, not a BankImport.
    EXPECT_THROW(awaitTask(client.autoMatchBankImport(5, testWriteKey(QStringLiteral("k")))),
                 PendingApproval);
}

TEST_F(BankOpsTest, RefusalsReachTheCallerAsApiError)
{
    fake->push(FakeReply::json(409, parse(R"({"error":{"code":"LINE_VERSION_CHANGED","message":"Stale"}})")));
    // The call sends version 3 and the scripted reply says the line has changed since. The code
    // must reach the caller unchanged, so that a stale copy can be told from other refusals.
    const auto e = errorOf(client.matchBankLine(9, {}, testWriteKey(QStringLiteral("k")), 3));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "LINE_VERSION_CHANGED");
    EXPECT_EQ(e->status, 409);
}

// The summary goes through the client's own frame: its headers, and its failures as ApiError (a
// server failure is a failure, not an empty summary).
TEST_F(BankOpsTest, FirmSummaryUsesTheRequestFrame)
{
    client.frame().setToken(QStringLiteral("tok-9"));
    client.frame().setUnlockTicket(QStringLiteral("tic-3"));
    fake->push(FakeReply::json(200, parse(R"({"data":{"firms":[]}})")));
    // Both ends are the same day, so a period of one day is a valid request.
    awaitTask(client.bankFirmSummary(QDate(2026, 3, 15), QDate(2026, 3, 15)));
    const HttpRequest &r = fake->request(0);
    EXPECT_EQ(FakeTransport::header(r, "Authorization"), "Bearer tok-9");
    EXPECT_EQ(FakeTransport::header(r, "X-Unlock-Ticket"), "tic-3");
    EXPECT_EQ(FakeTransport::header(r, "X-App-Version"), "1.4.32+45");
    EXPECT_EQ(r.url.host(), "api.test");

    fake->push(FakeReply::json(503, parse(R"({"error":{"code":"DOWN","message":"down"}})")));
    // Without the status check a summary that failed to load could pass for one without firms; the
    // 503 must therefore arrive as an error.
    const auto e = errorOf(client.bankFirmSummary(std::nullopt, std::nullopt));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 503);
}

TEST(BankMappingBody, ReplacesColumnsInPlaceAndKeepsTheRest)
{
    // The order amount, date is kept in the results, and purpose has no column chosen, so it never
    // appears.
    const OrderedMap<QString> columns{{QStringLiteral("amount"), QStringLiteral("C")},
                                      {QStringLiteral("date"), QStringLiteral("A")},
                                      {QStringLiteral("purpose"), QString()}};
    struct Row
    {
        const char *mapping;
        const char *expected;
    };
    // The rows cover the starting points: existing columns are replaced where they stand, missing
    // ones are added at the end, and a mapping that is null or an array is discarded in favour of
    // a new object.
    const Row rows[] = {
        {R"({"a":1,"columns":{"x":"y"},"b":[2]})", R"({"a":1,"columns":{"amount":"C","date":"A"},"b":[2]})"},
        {R"({"a":1})", R"({"a":1,"columns":{"amount":"C","date":"A"}})"},
        {"null", R"({"columns":{"amount":"C","date":"A"}})"},
        {"[1,2]", R"({"columns":{"amount":"C","date":"A"}})"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mapping);
        // Comparing the dumped text also fixes the position of each member, which is the point of
        // the first row.
        EXPECT_EQ(HttpBankApi::mappingBody(columns, parse(row.mapping)).dump(), row.expected);
    }
}

// GoogleTest builds a new fixture for each test, and QTemporaryDir removes its directory with all
// files when destroyed, so the large files do not pile up.
class StatementFileTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The file is
    // closed when f goes out of scope, so the caller can read the path at once.
    QString write(const QString &name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Sparse where the system allows: a large file costs no time to make.
        EXPECT_TRUE(f.resize(size));
        return path;
    }

    // Turns the exception into a value, with std::nullopt meaning that the file was read. Any
    // other type of exception passes through and fails the test.
    static std::optional<ApiError> readError(const QString &path, qint64 limit = kMaxStatementFileBytes)
    {
        try {
            readStatementFile(path, limit);
        } catch (const ApiError &e) {
            return e;
        }
        return std::nullopt;
    }
};

TEST_F(StatementFileTest, ReadsUpToTheLimitAndRefusesMore)
{
    struct Row
    {
        qint64 size;
        const char *error;
    };
    // With a limit of 10 the sizes 9 and 10 are read and 11 is refused, so the limit itself is
    // allowed. An empty file is not an error at this level.
    for (const Row &row : {Row{0, nullptr}, Row{9, nullptr}, Row{10, nullptr}, Row{11, "FILE_TOO_LARGE"}}) {
        SCOPED_TRACE(row.size);
        const QString path = write(QStringLiteral("s%1.csv").arg(row.size), row.size);
        if (!row.error) {
            EXPECT_EQ(readStatementFile(path, 10).size(), row.size);
            continue;
        }
        // The error reports both the real size and the limit that was passed in, here 11 and 10,
        // not the default limit.
        const auto e = readError(path, 10);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, row.error);
        EXPECT_EQ(e->details.value("size", 0), row.size);
        EXPECT_EQ(e->details.value("max_bytes", 0), 10);
    }
}

TEST_F(StatementFileTest, KeepsTheContentAndTheDefaultLimitOfTwentyMebibytes)
{
    const QString small = dir.filePath(QStringLiteral("mart.csv"));
    {
        // The inner block closes the file, and so flushes it, before it is read below. It is
        // opened without text mode, so the \r\n is written exactly as given.
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("sana;summa\r\n01.03.2025;10,5\r\n");
    }
    // The line breaks and the decimal comma must come back byte for byte; interpreting the content
    // is not the reader's task.
    EXPECT_EQ(readStatementFile(small), QByteArray("sana;summa\r\n01.03.2025;10,5\r\n"));

    // Both sides of the default limit are tried: exactly the limit is read in full, and one byte
    // more is refused.
    EXPECT_EQ(readStatementFile(write(QStringLiteral("edge.csv"), kMaxStatementFileBytes)).size(),
              kMaxStatementFileBytes);
    const auto e = readError(write(QStringLiteral("big.csv"), kMaxStatementFileBytes + 1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "FILE_TOO_LARGE");
    EXPECT_EQ(e->userMessage(), ApiError::known(QStringLiteral("FILE_TOO_LARGE")));
}

TEST_F(StatementFileTest, OnlyReadableRegularFilesAreRead)
{
    // A missing file, a directory and a null path all end in the same FILE_UNREADABLE. The device
    // is added only where it exists, so the test also runs on systems without it.
    std::vector<QString> paths{dir.filePath(QStringLiteral("missing.csv")), dir.path(), QString()};
    // A device never ends: it must be refused without reading, not read until memory runs out.
    if (QFile::exists(QStringLiteral("/dev/zero")))
        paths.push_back(QStringLiteral("/dev/zero"));
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const auto e = readError(path);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, "FILE_UNREADABLE");
    }
}

} // namespace

} // namespace bank_ops_test
