/*
 * Checks the operations client in two ways: against a scripted transport that records each request
 * and hands out prepared replies, and against a loopback server that speaks real HTTP. Plain
 * operations run through one table that pins method, path, query, body, key and decoded result.
 * The file upload gets its own groups, because it has its own attempt loop: it sends the form,
 * probes the command by its key after a lost answer, and sends again. In the scripted tests
 * replies are used up in the order they are pushed, so each test queues them in the order the
 * client is expected to ask. The last tests cover the form builder, the content type filter and
 * the size-limited file reader.
 */
#include "api/http/http_ops_api.h"
#include "api/http/qt_transport.h"
#include "api/models/face.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "loopback_server.h"
#include "platform/clock.h"
#include "platform/upload_file.h"
#include "write_keys.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace ops_ops_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

namespace {

// Coarse timers may fire a little early.
constexpr double kTimerSlack = 0.8;

Json parse(const char *text)
{
    return Json::parse(text);
}


using OpsClient = PartClient<HttpOpsApi>;

// Builds the account reference that request bodies carry as text: bank(2) goes out as "bank:2".
AccountRef bank(qint64 id)
{
    AccountRef a;
    a.type = AccountType::Bank;
    a.id = id;
    return a;
}

// Members are built in the order they are declared, and each needs the one before: the frame takes
// the transport and the client takes the frame. Moving ops above frame would build it on an object
// that does not exist yet.
class OpsOpsTest : public ::testing::Test
{
protected:
    // Shared with the frame, so a test can still script replies and read requests after the frame
    // has taken the transport.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    FrameHarness frame{fake, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    OpsClient ops{frame};
    CallbackLog log;

    // The firm id set here is where firm_id=3 in the expected read queries comes from. The log has
    // to be bound before the first call, or callbacks fired by that call would not be recorded.
    void SetUp() override
    {
        log.bind(frame);
        frame.setFirmId(3);
    }

    QString header(std::size_t i, const char *name) const
    {
        return FakeTransport::header(fake->request(i), name);
    }
};

// One operation: what it must send, and what it makes of a scripted answer.
struct OpCase
{
    // Names the case in the failure trace, since all cases share one test body.
    const char *name;
    std::function<QString(OpsClient &)> run; // the decoded result, summed up
    const char *method;
    const char *path;
    const char *query;   // exactly as sent, still encoded
    const char *body;    // byte-exact JSON, or nullptr for none
    const char *key;     // the Idempotency-Key, or nullptr for none
    // Sent back as raw text, so it may also be empty, as for the blank-reason delete, or not JSON
    // at all, as for the download.
    const char *answer;  // the server's body
    const char *decoded; // what run gives back
};

// Drafts are prepared once and shared by the cases through reference captures, so the same
// template draft feeds both the create and the update and shows what each leaves out.
TEST_F(OpsOpsTest, EveryOperationSendsAndDecodes)
{
    // Page 2 with 10 rows per page. The spaces around the search text must be gone in the query: "
    // nur " is sent as q=nur.
    ListQuery q(2, 10);
    q.search = QStringLiteral(" nur ");

    AccountableDraft give;
    give.employeeId = 12;
    give.amount = Money::som(500000);
    give.purpose = QStringLiteral("Yoqilg'i");
    // Only the date part is sent, as "2025-04-30"; the midnight time is dropped.
    give.dueDate = QDateTime(QDate(2025, 4, 30), QTime(0, 0));
    give.account = bank(2);

    AccountableReportItem r1;
    r1.expenseCategoryId = 4;
    // Amounts travel as strings with two decimals, whichever way they were made: this one as
    // "1200.50", som(300) below as "300.00".
    r1.amount = Money::parse(u"1200.50");
    // Trimmed to "taxi" in the body. The second item sets no description, and its JSON must then
    // have no such key, neither null nor empty.
    r1.description = QStringLiteral(" taxi ");
    AccountableReportItem r2;
    r2.expenseCategoryId = 5;
    r2.amount = Money::som(300);

    HandoverDraft hand;
    hand.customerId = 8;
    hand.amount = Money::som(75000);
    // The quarter second is there to show that milliseconds survive: the body holds
    // "2025-03-01T10:15:00.250", with no zone suffix.
    hand.receivedAt = QDateTime(QDate(2025, 3, 1), QTime(10, 15, 0, 250));

    // The supplier and end month stay unset on purpose: unlike an item's missing description, they
    // are written out as null.
    ExpenseTemplateDraft tpl;
    tpl.name = QStringLiteral("Ijara");
    tpl.categoryId = 6;
    tpl.amount = Money::som(2000000);
    tpl.dayOfMonth = 5;
    tpl.startMonth = QStringLiteral("2025-01");
    tpl.prepaidTotal = Money::som(24000000);
    tpl.prepaidMonths = 12;

    // Reducing a result to its id shows which object was decoded. The answers below put the
    // advance under data.advance, directly in data, or at the top level, and the id must come out
    // right each time. For giveAccountable the nested id 9 has to win over the id 1 beside it.
    const auto advance = [](const AccountableAdvance &a) { return QStringLiteral("advance %1").arg(a.id); };
    const auto handover = [](const CashHandover &h) { return QStringLiteral("handover %1").arg(h.id); };
    const auto tmpl = [](const ExpenseTemplate &t) { return QStringLiteral("template %1").arg(t.id); };

    // Reads carry the firm in the query and have neither body nor key. Writes have an empty query,
    // a JSON body and a key. A new operation needs a row that fits one of these two patterns.
    const OpCase cases[] = {
        {"accountableAdvances",
         [&](OpsClient &c) {
             // The answer lists three entries, but the bare 7 is no object and is skipped, so two
             // rows remain. The total of 12 comes from the meta block and is not recounted from
             // the rows.
             const auto p = awaitTask(c.accountableAdvances(q));
             return QStringLiteral("%1 rows, total %2, first %3")
                 .arg(p.rows.size())
                 .arg(p.total)
                 .arg(p.rows[0].id);
         },
         "GET", "/v1/accounting/accountable-advances", "page=2&per_page=10&q=nur&firm_id=3", nullptr, nullptr,
         R"({"data":[{"id":4},7,{"id":5}],"meta":{"page":2,"per_page":10,"total":12}})",
         "2 rows, total 12, first 4"},
        {"accountableAdvance", [&](OpsClient &c) { return advance(awaitTask(c.accountableAdvance(41))); },
         "GET", "/v1/accounting/accountable-advances/41", "firm_id=3", nullptr, nullptr,
         R"({"data":{"id":41}})", "advance 41"},
        {"giveAccountable",
         [&](OpsClient &c) { return advance(awaitTask(c.giveAccountable(give, testWriteKey("k-give")))); },
         "POST", "/v1/accounting/accountable-advances", "",
         R"({"employee_id":12,"amount":"500000.00","purpose":"Yoqilg'i","due_date":"2025-04-30","account":"bank:2"})",
         "k-give", R"({"data":{"advance":{"id":9},"id":1}})", "advance 9"},
        {"reportAccountable",
         [&](OpsClient &c) {
             // Neither item sets a kind here, yet both are sent with "expense". The order of the
             // items in the body follows the order of the list.
             return advance(awaitTask(c.reportAccountable(9, {r1, r2}, testWriteKey("k-rep"))));
         },
         "POST", "/v1/accounting/accountable-advances/9/report", "",
         R"({"items":[{"expense_category_id":4,"amount":"1200.50","description":"taxi","kind":"expense"},)"
         R"({"expense_category_id":5,"amount":"300.00","kind":"expense"}]})",
         "k-rep", R"({"data":{"id":9}})", "advance 9"},
        {"returnAccountable",
         [&](OpsClient &c) {
             return advance(
                 awaitTask(c.returnAccountable(9, bank(2), Money::parse(u"150.25"), testWriteKey("k-ret"))));
         },
         "POST", "/v1/accounting/accountable-advances/9/return", "",
         R"({"amount":"150.25","account":"bank:2"})", "k-ret", R"({"data":{"advance":{"id":9}}})",
         "advance 9"},
        {"reimburseAccountable",
         [&](OpsClient &c) {
             // This answer has no data wrapper: the advance sits at the top level and must still
             // be found.
             return advance(
                 awaitTask(c.reimburseAccountable(9, bank(3), Money::som(10), testWriteKey("k-reim"))));
         },
         "POST", "/v1/accounting/accountable-advances/9/reimburse", "",
         R"({"amount":"10.00","account":"bank:3"})", "k-reim", R"({"advance":{"id":9}})", "advance 9"},
        {"voidAccountableItem",
         [&](OpsClient &c) {
             // The reason is sent exactly as given, spaces included, unlike the reason of an
             // attachment delete. In the answer "advance" is a string, so the decoder has to fall
             // back to the data object itself and its id 9.
             return advance(
                 awaitTask(c.voidAccountableItem(9, 77, testWriteKey("k-void"), QStringLiteral(" dup "))));
         },
         "POST", "/v1/accounting/accountable-advances/9/items/77/void", "", R"({"reason":" dup "})", "k-void",
         R"({"data":{"advance":"not an object","id":9}})", "advance 9"},
        {"cashHandovers",
         [&](OpsClient &c) { return QString::number(awaitTask(c.cashHandovers(ListQuery())).rows.size()); },
         "GET", "/v1/accounting/cash-handovers", "page=1&per_page=25&firm_id=3", nullptr, nullptr,
         R"({"data":[{"id":1}]})", "1"},
        {"createHandover",
         [&](OpsClient &c) { return handover(awaitTask(c.createHandover(hand, testWriteKey("k-h")))); },
         "POST", "/v1/accounting/cash-handovers", "",
         R"({"customer_id":8,"amount":"75000.00","received_at":"2025-03-01T10:15:00.250"})", "k-h",
         R"({"data":{"handover":{"id":3}}})", "handover 3"},
        {"acceptHandover",
         [&](OpsClient &c) {
             // The counted amount is 0.01 less than the 75000 of the draft above. It must reach
             // the server unrounded, as the exact string "74999.99".
             return handover(
                 awaitTask(c.acceptHandover(3, 5, Money::parse(u"74999.99"), testWriteKey("k-a"))));
         },
         "POST", "/v1/accounting/cash-handovers/3/accept", "",
         R"({"cashbox_id":5,"counted_amount":"74999.99"})", "k-a", R"({"data":{"id":3}})", "handover 3"},
        {"rejectHandover",
         [&](OpsClient &c) {
             return handover(awaitTask(c.rejectHandover(3, testWriteKey("k-r"), QStringLiteral("kam"))));
         },
         "POST", "/v1/accounting/cash-handovers/3/reject", "", R"({"reason":"kam"})", "k-r",
         R"({"data":{"handover":{"id":3}}})", "handover 3"},
        {"expenseTemplates",
         [&](OpsClient &c) { return QString::number(awaitTask(c.expenseTemplates(q)).rows.size()); }, "GET",
         "/v1/accounting/expense-templates", "page=2&per_page=10&q=nur&firm_id=3", nullptr, nullptr,
         R"({"data":[]})", "0"},
        {"expenseTemplate", [&](OpsClient &c) { return tmpl(awaitTask(c.expenseTemplate(6))); }, "GET",
         "/v1/accounting/expense-templates/6", "firm_id=3", nullptr, nullptr, R"({"data":{"id":6}})",
         "template 6"},
        {"createExpenseTemplate",
         [&](OpsClient &c) { return tmpl(awaitTask(c.createExpenseTemplate(tpl, testWriteKey("k-t")))); },
         "POST", "/v1/accounting/expense-templates", "",
         R"({"name":"Ijara","category_id":6,"supplier_id":null,"amount":"2000000.00","day_of_month":5,)"
         R"("start_month":"2025-01","end_month":null,"prepaid":{"total":"24000000.00","months":12}})",
         "k-t", R"({"data":{"id":6}})", "template 6"},
        // An edit never carries the prepaid part, even when the draft holds one.
        {"updateExpenseTemplate",
         [&](OpsClient &c) { return tmpl(awaitTask(c.updateExpenseTemplate(6, tpl, testWriteKey("k-u")))); },
         "PATCH", "/v1/accounting/expense-templates/6", "",
         R"({"name":"Ijara","category_id":6,"supplier_id":null,"amount":"2000000.00","day_of_month":5,)"
         R"("start_month":"2025-01","end_month":null})",
         "k-u", R"({"data":{"id":6}})", "template 6"},
        {"cancelExpenseTemplate",
         [&](OpsClient &c) {
             // Cancelling has no path of its own: it is an edit of the template that sends only
             // the active flag and the reason.
             return tmpl(
                 awaitTask(c.cancelExpenseTemplate(6, testWriteKey("k-c"), QStringLiteral("yopildi"))));
         },
         "PATCH", "/v1/accounting/expense-templates/6", "", R"({"active":false,"cancel_reason":"yopildi"})",
         "k-c", R"({"data":{"id":6}})", "template 6"},
        {"attachments expense, deleted too",
         [&](OpsClient &c) {
             // Asking for deleted items adds include_deleted=1 ahead of the firm id. The text
             // entry "x" among the items is skipped, which leaves two.
             const AttachmentList l =
                 awaitTask(c.attachments(AttachmentOwner{QStringLiteral("expense"), 4}, true));
             // bankConfirmed has three states, and "none" means the answer held no evidence, which
             // is not the same as "no".
             return QStringLiteral("%1 items, confirmed %2, %3 lines")
                 .arg(l.items.size())
                 .arg(l.bankConfirmed ? (*l.bankConfirmed ? "yes" : "no") : "none")
                 .arg(l.bankLines.size());
         },
         "GET", "/v1/accounting/expenses/4/attachments", "include_deleted=1&firm_id=3", nullptr, nullptr,
         R"({"data":[{"id":1},"x",{"id":2}]})", "2 items, confirmed none, 0 lines"},
        {"attachments money with evidence",
         [&](OpsClient &c) {
             // The owner kind picks the path segment: "money" is used as it is, "expense" becomes
             // expenses and "accountable" becomes accountable-advances. Here data is an object
             // instead of a list, which gives no items, yet the evidence in meta is still read. Of
             // the bank lines the bare 3 is skipped, and "500" is read as 500.00.
             const AttachmentList l =
                 awaitTask(c.attachments(AttachmentOwner{QStringLiteral("money"), 15}, false));
             return QStringLiteral("%1 items, confirmed %2, %3 lines, %4 %5")
                 .arg(l.items.size())
                 .arg(l.bankConfirmed ? (*l.bankConfirmed ? "yes" : "no") : "none")
                 .arg(l.bankLines.size())
                 .arg(l.bankLines.at(0).amount.toDecimalString(), l.bankLines.at(0).doc);
         },
         "GET", "/v1/accounting/money/15/attachments", "firm_id=3", nullptr, nullptr,
         R"({"data":{"id":1},"meta":{"evidence":{"bank_confirmed":true,)"
         R"("bank_lines":[{"amount":"500","date":"2025-03-02","doc_number":"PP-7"},3]}}})",
         "0 items, confirmed yes, 1 lines, 500.00 PP-7"},
        // Only the JSON value true confirms: the text "true" does not.
        {"attachments of an advance, confirmed as text",
         [&](OpsClient &c) {
             // The field is present but is not true, so the result is "no" and not the "none" of
             // an answer without evidence.
             const AttachmentList l =
                 awaitTask(c.attachments(AttachmentOwner{QStringLiteral("accountable"), 9}, false));
             return QStringLiteral("confirmed %1")
                 .arg(l.bankConfirmed ? (*l.bankConfirmed ? "yes" : "no") : "none");
         },
         "GET", "/v1/accounting/accountable-advances/9/attachments", "firm_id=3", nullptr, nullptr,
         R"({"data":[],"meta":{"evidence":{"bank_confirmed":"true"}}})", "confirmed no"},
        {"attachmentDownload",
         [&](OpsClient &c) { return QString::fromLatin1(awaitTask(c.attachmentDownload(31))); }, "GET",
         "/v1/accounting/attachments/31/download", "firm_id=3", nullptr, nullptr, "%PDF-raw", "%PDF-raw"},
        {"deleteAttachment with reason",
         [&](OpsClient &c) {
             // The reason is trimmed before it is sent: "  xato fayl " becomes "xato fayl".
             awaitTask(finished(c.deleteAttachment(31, testWriteKey("k-d"), QStringLiteral("  xato fayl "))));
             return QStringLiteral("done");
         },
         "DELETE", "/v1/accounting/attachments/31", "", R"({"reason":"xato fayl"})", "k-d",
         R"({"data":null})", "done"},
        {"deleteAttachment blank reason",
         [&](OpsClient &c) {
             // A reason of spaces only is left out, so the body is an empty object and not an
             // empty reason. The empty answer must also count as success.
             awaitTask(finished(c.deleteAttachment(31, testWriteKey("k-d2"), QStringLiteral("  "))));
             return QStringLiteral("done");
         },
         "DELETE", "/v1/accounting/attachments/31", "", "{}", "k-d2", "", "done"},
    };

    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the call, so i is the index of the request this case is about to make.
        const std::size_t i = fake->count();
        fake->push(FakeReply::text(200, QByteArray(c.answer)));
        EXPECT_EQ(c.run(ops).toStdString(), c.decoded);
        // Each operation makes exactly one request. This is fatal because the checks below read
        // request i, which would not exist if nothing had been sent.
        ASSERT_EQ(fake->count(), i + 1);
        const HttpRequest &r = fake->request(i);
        EXPECT_EQ(r.method.toStdString(), c.method);
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded).toStdString(), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded).toStdString(), c.query);
        // A null body in the table means nothing was sent, so it is compared as empty text.
        EXPECT_EQ(r.body.toStdString(), c.body ? c.body : "");
        // Without a key the header must be missing altogether; an empty value would not pass.
        if (c.key)
            EXPECT_EQ(header(i, "Idempotency-Key").toStdString(), c.key);
        else
            EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
    }
}

// Server error codes must reach the caller unchanged, and a 403 must also fire the forbidden
// callback.
TEST_F(OpsOpsTest, ErrorsGoThroughTheFrame)
{
    fake->push(FakeReply::json(404, errorBody("NOT_FOUND")));
    auto e = errorOf(ops.accountableAdvance(5));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NOT_FOUND") << "no operation here is marked as coming soon";

    fake->push(FakeReply::json(403, errorBody("FORBIDDEN")));
    e = errorOf(ops.rejectHandover(3, testWriteKey("k"), QStringLiteral("r")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 403);
    // The log covers both calls, so this also shows that the 404 before it fired no callback.
    EXPECT_EQ(log.fired(), "forbidden");
}

// The value goes into the header of the file part, so it is either one type/subtype pair in lower
// case or empty. Parameters, extra slashes and missing halves give empty. So does a line break,
// which would otherwise start another header line inside the part.
TEST(UploadContentType, OnlyAPlainTypeAndSubtype)
{
    const std::pair<const char *, const char *> cases[] = {
        {"application/pdf", "application/pdf"},
        {"IMAGE/JPEG", "image/jpeg"},
        {"Image/Svg+Xml", "image/svg+xml"},
        {"pdf", ""},
        {"", ""},
        {"a/b/c", ""},
        {"image/", ""},
        {"/png", ""},
        {"image/png; charset=x", ""},
        {"image/png\r\nX-Evil: 1", ""},
    };
    for (const auto &[mime, expected] : cases)
        EXPECT_EQ(HttpOpsApi::uploadContentType(QString::fromUtf8(mime)), QByteArray(expected)) << mime;
}

// The parts have a fixed order of file, kind, comment, replaces_id, which is not the order of the
// arguments: the comment is passed before the kind but sent after it.
TEST(UploadForm, PartsInOrderOnlyWhenSet)
{
    MultipartForm form =
        HttpOpsApi::uploadForm("PDF", QStringLiteral("  chek  "), QStringLiteral("a.pdf"),
                               QStringLiteral("receipt"), QStringLiteral("Application/PDF"), 12);
    ASSERT_EQ(form.size(), 4u);
    EXPECT_EQ(form[0].name, "file");
    EXPECT_EQ(form[0].data, "PDF");
    EXPECT_EQ(form[0].fileName, "a.pdf");
    EXPECT_EQ(form[0].contentType, "application/pdf");
    EXPECT_EQ(form[1].name, "kind");
    EXPECT_EQ(form[1].data, "receipt");
    EXPECT_EQ(form[2].name, "comment");
    EXPECT_EQ(form[2].data, "chek") << "the comment is trimmed";
    EXPECT_EQ(form[3].name, "replaces_id");
    EXPECT_EQ(form[3].data, "12");
    for (std::size_t i = 1; i < form.size(); ++i)
        EXPECT_TRUE(form[i].fileName.isEmpty()) << "plain fields";

    // Everything optional is blank here: a comment of white space, no kind and no replaced id each
    // drop their part, leaving the file alone. The missing name falls back to "file", and "bin"
    // has no slash, so no content type is set.
    form = HttpOpsApi::uploadForm("x", QStringLiteral(" \t"), QString(), QString(), QStringLiteral("bin"),
                                  std::nullopt);
    ASSERT_EQ(form.size(), 1u);
    EXPECT_EQ(form[0].fileName, "file") << "the file part always names a file";
    EXPECT_TRUE(form[0].contentType.isEmpty());
}

// The upload's own attempt loop, over the scripted transport.
class UploadLoopTest : public OpsOpsTest
{
protected:
    // One upload with all four form parts filled; the last argument, 4, is the id of the
    // attachment it replaces. The key can be changed, but by default every call uses "up-1".
    QCoro::Task<Attachment> upload(QString key = QStringLiteral("up-1"))
    {
        return ops.uploadAttachment(AttachmentOwner{QStringLiteral("money"), 15}, QByteArray("%PDF-1.7 data"),
                                    QStringLiteral(" izoh "), QStringLiteral("chek.pdf"), testWriteKey(key),
                                    QStringLiteral("payment_order"), QStringLiteral("application/pdf"), 4);
    }

    // Counts how often the file was sent. Probes are GET requests and stay out of the count.
    std::size_t posts() const
    {
        std::size_t n = 0;
        for (const auto &s : fake->sent())
            n += s.request.method == "POST";
        return n;
    }
};

TEST_F(UploadLoopTest, SendsTheFormWithKeyAndLongLimits)
{
    frame.setToken(QStringLiteral("tok"));
    fake->push(FakeReply::json(201, parse(R"({"data":{"id":70,"version":2,"file_name":"chek.pdf"}})")));
    const Attachment a = awaitTask(upload());
    EXPECT_EQ(a.id, 70);
    EXPECT_EQ(a.version, 2);

    ASSERT_EQ(fake->count(), 1u);
    const HttpRequest &r = fake->request(0);
    EXPECT_EQ(r.method, "POST");
    // Like the other writes, the upload leaves the firm out of the URL, although the fixture has
    // set firm 3.
    EXPECT_EQ(r.url.toString(), "https://api.test/v1/accounting/money/15/attachments") << "no query, no firm";
    EXPECT_EQ(header(0, "Idempotency-Key"), "up-1");
    EXPECT_EQ(header(0, "Authorization"), "Bearer tok");
    EXPECT_EQ(header(0, "X-Request-Id").size(), 36);
    // Sending and receiving both use the longer download limit, since the whole file has to pass.
    // Connecting keeps the default limit, as no file data moves at that stage.
    EXPECT_EQ(r.timeouts.send, fastTimings().downloadReceive);
    EXPECT_EQ(r.timeouts.receive, fastTimings().downloadReceive);
    EXPECT_EQ(r.timeouts.connect, fastTimings().defaults.connect);
    ASSERT_TRUE(r.multipart);
    ASSERT_EQ(r.multipart->size(), 4u);
    EXPECT_EQ((*r.multipart)[0].data, "%PDF-1.7 data");
    EXPECT_EQ(log.online, std::vector<bool>{true});
}

// A 200 answer counts as success even when it has no usable object. The result is then a default
// attachment with id 0 and version 1. In the first answer the id 5 stands outside data, so it must
// not be picked up.
TEST_F(UploadLoopTest, AnswersWithoutADataObjectGiveAnEmptyAttachment)
{
    const char *answers[] = {R"({"id":5})", R"({"data":[{"id":5}]})", "", "[1,2]", R"({"data":null})"};
    for (const char *answer : answers) {
        fake->push(FakeReply::text(200, answer));
        const Attachment a = awaitTask(upload());
        EXPECT_EQ(a.id, 0) << answer << ": never the whole body";
        EXPECT_EQ(a.version, 1) << answer;
    }
}

// The replies alternate: send, probe, send, probe. "Running" on the first probe leads to a second
// send, and "succeeded" on the second probe ends the loop with the stored result.
TEST_F(UploadLoopTest, TwoTimeOutsThenTheProbeReturnsTheStoredFile)
{
    fake->push(FakeReply::fail(TransportFailure::ReceiveTimeout));
    fake->push(FakeReply::json(200, parse(R"({"data":{"status":"running"}})")));
    fake->push(FakeReply::fail(TransportFailure::SendTimeout));
    // The outer data describes the command; the inner data is the attachment that the lost answer
    // would have carried.
    fake->push(FakeReply::json(200, parse(R"({"data":{"status":"succeeded","data":{"id":88}}})")));
    const Attachment a = awaitTask(upload());
    EXPECT_EQ(a.id, 88);

    ASSERT_EQ(fake->count(), 4u);
    EXPECT_EQ(posts(), 2u) << "the file was not sent a third time";
    for (std::size_t i : {1u, 3u}) {
        EXPECT_EQ(fake->request(i).method, "GET");
        EXPECT_EQ(fake->request(i).url.path(), "/v1/accounting/commands/up-1");
    }
    // The key stays the same so that both sends count as one command, while each attempt gets its
    // own request id.
    EXPECT_EQ(header(0, "Idempotency-Key"), header(2, "Idempotency-Key"));
    EXPECT_NE(header(0, "X-Request-Id"), header(2, "X-Request-Id"));
    EXPECT_TRUE(fake->request(2).multipart && (*fake->request(2).multipart)[0].data == "%PDF-1.7 data")
        << "the file travels again in full";
    // Waits of 1 and 2 retry steps before the probes.
    const auto &s = fake->sent();
    // atMs is when each request reached the transport, so the difference covers the wait before
    // the probe. The second wait is twice the first, and the slack factor allows for early timers.
    EXPECT_GE(s[1].atMs - s[0].atMs, kTimerSlack * fastTimings().retryStep.count());
    EXPECT_GE(s[3].atMs - s[2].atMs, kTimerSlack * 2 * fastTimings().retryStep.count());
}

TEST_F(UploadLoopTest, ThreeTimeOutsFailWithTimeout)
{
    // A handler answers by method here, so the test does not fix the number of requests in
    // advance; an extra send or probe would show up in the counts below.
    fake->handler = [](const HttpRequest &r) {
        return r.method == "POST" ? FakeReply::fail(TransportFailure::ReceiveTimeout)
                                  : FakeReply::json(200, parse(R"({"data":{"status":"running"}})"));
    };
    const auto e = errorOf(upload());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "TIMEOUT");
    // No HTTP answer ever came, so there is no status to report.
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(posts(), 3u);
    // Three sends and two probes make five requests. After the last send there is no attempt left
    // that a probe could lead to, so the timeout is raised at once.
    EXPECT_EQ(fake->count(), 5u) << "two probes, none after the third send";
    EXPECT_FALSE(log.online.empty());
    EXPECT_FALSE(log.online.back());
}

// A probe can only end the loop by finding the stored result. An error from the probe, or a
// pending approval reported by it, moves on to the next send and is not raised. The third send
// then succeeds with id 12.
TEST_F(UploadLoopTest, ProbeFailuresAndPendingApprovalsLeadToTheNextAttempt)
{
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    fake->push(FakeReply::json(500, errorBody("BOOM")));
    fake->push(FakeReply::fail(TransportFailure::ReceiveTimeout));
    fake->push(FakeReply::json(
        202, parse(R"({"data":{"status":"pending_approval","approval":{"id":4,"kind":"attachment"}}})")));
    fake->push(FakeReply::json(201, parse(R"({"data":{"id":12}})")));
    EXPECT_EQ(awaitTask(upload()).id, 12);
    EXPECT_EQ(posts(), 3u);
}

// "Succeeded" with a list instead of an object gives no attachment to return, so the loop sends
// the file again and does not hand back an empty one.
TEST_F(UploadLoopTest, ProbeSuccessWithoutAnObjectSendsAgain)
{
    fake->push(FakeReply::fail(TransportFailure::ConnectionError));
    fake->push(FakeReply::json(200, parse(R"({"data":{"status":"succeeded","data":[1]}})")));
    fake->push(FakeReply::json(201, parse(R"({"data":{"id":13}})")));
    EXPECT_EQ(awaitTask(upload()).id, 13);
    EXPECT_EQ(posts(), 2u);
}

// These failures end the upload after a single request, unlike the send and receive timeouts and
// the connection error, which lead to a probe.
TEST_F(UploadLoopTest, FailuresThatAreNotRetriedFailAtOnce)
{
    const std::pair<TransportFailure, const char *> cases[] = {
        {TransportFailure::ConnectTimeout, "TIMEOUT"},
        {TransportFailure::BadCertificate, "NETWORK"},
        {TransportFailure::Unknown, "NETWORK"},
    };
    for (const auto &[kind, code] : cases) {
        // The count grows from case to case, so each one is measured from its own start.
        const std::size_t before = fake->count();
        fake->push(FakeReply::fail(kind, true));
        const auto e = errorOf(upload());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, code);
        EXPECT_EQ(fake->count(), before + 1) << "no silent second try, no probe";
    }
}

// A 409 with this code means the command with this key is still being worked on. The loop waits
// and sends again without a probe, and only the fourth such answer in a row is raised.
TEST_F(UploadLoopTest, InProgressIsWaitedOutUntilTheFourthAttempt)
{
    for (int i = 0; i < 3; ++i)
        fake->push(FakeReply::json(409, errorBody("IDEMPOTENCY_IN_PROGRESS")));
    fake->push(FakeReply::json(201, parse(R"({"data":{"id":21}})")));
    EXPECT_EQ(awaitTask(upload()).id, 21);
    EXPECT_EQ(posts(), 4u);
    const auto &s = fake->sent();
    // Each send after the first must come at least one full wait after the one before it.
    for (std::size_t i = 1; i < s.size(); ++i)
        EXPECT_GE(s[i].atMs - s[i - 1].atMs, kTimerSlack * fastTimings().inProgressWait.count());

    for (int i = 0; i < 4; ++i)
        fake->push(FakeReply::json(409, errorBody("IDEMPOTENCY_IN_PROGRESS")));
    const auto e = errorOf(upload());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "IDEMPOTENCY_IN_PROGRESS");
    EXPECT_EQ(e->status, 409);
    // Four sends from the first upload and four from this one.
    EXPECT_EQ(posts(), 8u);

    // The status alone does not decide: a 409 with a different code fails after one send, which
    // makes the ninth.
    fake->push(FakeReply::json(409, errorBody("DUPLICATE")));
    EXPECT_EQ(errorOf(upload())->code, "DUPLICATE") << "another 409 is not waited out";
    EXPECT_EQ(posts(), 9u);
}

TEST_F(UploadLoopTest, RefusalsFireTheSessionCallbacks)
{
    Json tooLarge = errorBody("ATTACHMENT_TOO_LARGE");
    // The server's own text must reach the caller as the message, so it is set to something that
    // can be recognised.
    tooLarge["error"]["message"] = "Fayl hajmi 10 MB dan oshmasin";
    fake->push(FakeReply::json(422, tooLarge));
    auto e = errorOf(upload());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "ATTACHMENT_TOO_LARGE");
    EXPECT_EQ(e->message, "Fayl hajmi 10 MB dan oshmasin");

    // One reply for each of the three uploads below. A retry after any of these refusals would use
    // up the next upload's reply and break the checks.
    fake->push(FakeReply::json(401, errorBody("UNAUTHENTICATED")));
    fake->push(FakeReply::json(423, errorBody("UNLOCK_REQUIRED")));
    fake->push(FakeReply::json(404, errorBody("NOT_FOUND")));
    EXPECT_EQ(errorOf(upload())->status, 401);
    EXPECT_EQ(errorOf(upload())->code, "UNLOCK_REQUIRED");
    EXPECT_EQ(errorOf(upload())->code, "NOT_FOUND") << "the upload is not marked as coming soon";
    // Only the 401 and the 423 fire a callback, in that order; the 422 and the 404 leave no trace
    // in the log.
    EXPECT_EQ(log.fired(), "unauthorized,unlock");
}

// Both waits are raised: an upload that waits for the owner's phone is no attachment yet, and an
// empty attachment handed back as the result would read as "uploaded".
TEST_F(UploadLoopTest, PendingApprovalAndAPhoneConfirmationAreRaised)
{
    // The same pending status from a probe only leads to another send; as the direct answer to the
    // upload it has to stop the loop.
    fake->push(FakeReply::json(
        202, parse(R"({"data":{"status":"pending_approval","approval":{"id":4,"kind":"attachment"}}})")));
    try {
        awaitTask(upload());
        // Reached only when nothing was thrown.
        ADD_FAILURE() << "a pending approval must be raised";
    } catch (const PendingApproval &p) {
        EXPECT_EQ(p.id, 4);
    }

    fake->push(
        FakeReply::json(202, parse(R"({"data":{"status":"pending_phone_confirm","confirmation_id":9}})")));
    try {
        awaitTask(upload());
        ADD_FAILURE() << "a pending phone confirmation must be raised";
    } catch (const PendingPhoneConfirm &) {
    }
}

// The upload over real HTTP: the loopback server sees every attempt's body.
class UploadLoopbackTest : public ::testing::Test
{
protected:
    // Must come first, because the frame below is built with the address of this server.
    LoopbackServer server;
    std::shared_ptr<QtTransport> transport = std::make_shared<QtTransport>();
    FrameHarness frame{transport, server.baseUrl(), timings()};
    OpsClient ops{frame};
    CallbackLog log;

    // The general limits are generous so that a slow machine does not fail a test, while the
    // upload limit is short so that a held answer turns into a timeout quickly.
    static ApiTimings timings()
    {
        ApiTimings t = fastTimings();
        t.defaults = TransportTimeouts{3000ms, 3000ms, 3000ms};
        // The upload's own send and receive limit.
        t.downloadReceive = 300ms;
        return t;
    }

    void SetUp() override
    {
        // Without a port no request could reach the server, so the test stops here and does not
        // fail later with misleading network errors.
        ASSERT_NE(server.port(), 0);
        log.bind(frame);
    }

    // The content holds a zero byte, so its length is given: 4 for "scan", 2 for the raw bytes and
    // 6 for "-bytes" make 12. Without the length the array would end at the zero byte. No replaced
    // id is passed, so the form has three parts.
    QCoro::Task<Attachment> upload()
    {
        return ops.uploadAttachment(AttachmentOwner{QStringLiteral("expense"), 4},
                                    QByteArray("scan\x00\xff-bytes", 12), QStringLiteral("izoh"),
                                    QStringLiteral("scan.jpg"), testWriteKey(QStringLiteral("up-9")),
                                    QStringLiteral("receipt"), QStringLiteral("IMAGE/JPEG"), std::nullopt);
    }

    // Returns copies of the sends only, in the order they arrived, without the probes.
    std::vector<LoopbackRequest> posts() const
    {
        std::vector<LoopbackRequest> out;
        for (const LoopbackRequest &r : server.requests())
            if (r.method == "POST")
                out.push_back(r);
        return out;
    }
};

TEST_F(UploadLoopbackTest, LostAnswersResendAFreshBodyWithTheSameKey)
{
    int sends = 0;
    server.handler = [&sends](const LoopbackRequest &r) {
        if (r.method == "GET")
            return LoopbackReply::json(200, parse(R"({"data":{"status":"running"}})"));
        // The first two sends get no answer and run into the upload limit; the third makes the
        // counter 3 and is answered.
        if (++sends < 3)
            return LoopbackReply::hold();
        return LoopbackReply::json(201, parse(R"({"data":{"id":40,"version":1}})"));
    };
    EXPECT_EQ(awaitTask(upload()).id, 40);

    const auto sent = posts();
    ASSERT_EQ(sent.size(), 3u);
    // A set drops duplicates, so its size equals the number of sends only if every request id is
    // different.
    std::set<QString> ids;
    for (const LoopbackRequest &r : sent) {
        EXPECT_EQ(r.path(), "/v1/accounting/expenses/4/attachments");
        EXPECT_EQ(r.header("Idempotency-Key"), "up-9");
        EXPECT_TRUE(r.header("Content-Type").startsWith(QLatin1String("multipart/form-data; boundary=")));
        EXPECT_TRUE(r.body.contains(QByteArray("scan\x00\xff-bytes", 12)))
            << "every attempt carries the file";
        EXPECT_TRUE(r.body.contains("filename=\"scan.jpg\""));
        EXPECT_TRUE(r.body.contains("Content-Type: image/jpeg"));
        EXPECT_TRUE(r.body.contains("name=\"kind\"\r\n\r\nreceipt"));
        EXPECT_TRUE(r.body.contains("name=\"comment\"\r\n\r\nizoh"));
        EXPECT_FALSE(r.body.contains("replaces_id"));
        ids.insert(r.header("X-Request-Id"));
    }
    EXPECT_EQ(ids.size(), 3u) << "a new request id on every attempt";
    // Three sends and two probes.
    EXPECT_EQ(server.requests().size(), 5u) << "a probe after each lost answer";
}

// Every send is held, so the result can only come from the probe. One send and one probe must be
// enough.
TEST_F(UploadLoopbackTest, TheProbeSettlesALostAnswer)
{
    server.handler = [](const LoopbackRequest &r) {
        if (r.method == "POST")
            return LoopbackReply::hold();
        return LoopbackReply::json(200, parse(R"({"data":{"status":"succeeded","data":{"id":41}}})"));
    };
    EXPECT_EQ(awaitTask(upload()).id, 41);
    EXPECT_EQ(posts().size(), 1u);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].path(), "/v1/accounting/commands/up-9");
}

TEST_F(UploadLoopbackTest, FaceRequiredIsReplayedWithTheTicket)
{
    int prompts = 0;
    // The callback is a plain function that returns a task. The work is done by the inner
    // coroutine, which captures nothing and takes the time as a parameter: parameters are copied
    // into the coroutine, whereas captures would be lost with the temporary lambda once it
    // suspends.
    frame.setOnFaceRequired([&prompts](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> {
        ++prompts;
        return [](QDateTime now) -> QCoro::Task<std::optional<FaceTicket>> {
            // Forces a real suspension, so the upload has to wait for the ticket and cannot get it
            // immediately.
            co_await QCoro::sleepFor(10ms);
            co_return FaceTicket{QStringLiteral("T1"), now.addSecs(300)};
        }(Clock::current().now());
    });
    // The answer depends only on the ticket header: the first send has none and gets 428, the
    // replay carries T1 and is accepted.
    server.handler = [](const LoopbackRequest &r) {
        if (r.header("X-Face-Ticket") == "T1")
            return LoopbackReply::json(201, parse(R"({"data":{"id":42}})"));
        return LoopbackReply::json(428, errorBody("FACE_REQUIRED"));
    };
    EXPECT_EQ(awaitTask(upload()).id, 42);
    EXPECT_EQ(prompts, 1);
    const auto sent = posts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].body.contains(QByteArray("scan\x00\xff-bytes", 12))) << "the replay carries the file";
    // The replay is still the same command, so the key is kept, while the request id is new.
    EXPECT_EQ(sent[1].header("Idempotency-Key"), "up-9");
    EXPECT_NE(sent[0].header("X-Request-Id"), sent[1].header("X-Request-Id"));
}

TEST_F(UploadLoopbackTest, ACancelledFaceCheckFailsTheUpload)
{
    frame.setOnFaceRequired([](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> {
        // An empty result instead of a ticket means that the check was cancelled.
        return []() -> QCoro::Task<std::optional<FaceTicket>> { co_return std::nullopt; }();
    });
    server.handler = [](const LoopbackRequest &) {
        return LoopbackReply::json(428, errorBody("FACE_REQUIRED"));
    };
    const auto e = errorOf(upload());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "FACE_CANCELLED");
    // The server answered FACE_REQUIRED; the client replaces the code but keeps the status of that
    // answer. The file is not sent again.
    EXPECT_EQ(e->status, 428);
    EXPECT_EQ(posts().size(), 1u);
}

TEST(ReadUploadFile, ChecksTheSizeBeforeReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates a file of the given size filled with 'x' and returns its full path.
    const auto write = [&](const QString &name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return f.fileName();
    };

    // A file of exactly the limit is accepted; only one that goes past it is too large.
    const UploadFile exact = readUploadFile(write("exact", 64), 64);
    EXPECT_FALSE(exact.tooLarge);
    EXPECT_EQ(exact.size, 64);
    EXPECT_EQ(exact.bytes, QByteArray(64, 'x'));

    // One byte over the limit: the true size is reported, but no content is returned.
    const UploadFile over = readUploadFile(write("over", 65), 64);
    EXPECT_TRUE(over.tooLarge);
    EXPECT_EQ(over.size, 65);
    EXPECT_TRUE(over.bytes.isEmpty());

    // An empty file is not an error for the reader.
    const UploadFile empty = readUploadFile(write("empty", 0), 64);
    EXPECT_FALSE(empty.tooLarge);
    EXPECT_EQ(empty.size, 0);

    // A file that cannot be opened throws and does not come back as an empty result.
    EXPECT_THROW(readUploadFile(dir.filePath("missing")), std::runtime_error);
}

TEST(ReadUploadFile, AFileWithoutAKnownSizeIsCutOffPastTheLimit)
{
    // The device exists only on Unix-like systems, so the test is skipped elsewhere.
    if (!QFile::exists(QStringLiteral("/dev/zero")))
        GTEST_SKIP() << "no endless device here";
    // An endless device: reading it in full would never end.
    const UploadFile endless = readUploadFile(QStringLiteral("/dev/zero"), 1000);
    EXPECT_TRUE(endless.tooLarge);
    // Reading stops one byte past the limit of 1000, which is enough to know that the content is
    // too large. The size is therefore the number of bytes read, not the full size of the source.
    EXPECT_EQ(endless.size, 1001);
    EXPECT_TRUE(endless.bytes.isEmpty());
    // Ten times 1024 times 1024 bytes, that is 10 MB.
    EXPECT_EQ(kMaxAttachmentBytes, 10485760);
}

} // namespace

} // namespace ops_ops_test
