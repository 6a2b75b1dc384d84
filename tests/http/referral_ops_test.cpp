/*
 * Checks the referral, customer-notification, contract and client-list calls of the HTTP client
 * against a recording transport, so no network is used. A table pairs a call with the request it
 * must produce and a canned answer; one loop queues the answer, runs the call, compares the
 * recorded request and the decoded text, then runs the call again against a 404. Separate tests
 * cover what does not fit the table: a call that sends two requests, a byte download and malformed
 * answers. Replies are used up in the order they were pushed, so a reply has to be queued before
 * the call that needs it.
 */
#include "api/http/http_referral_api.h"
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/notifications.h"
#include "api/models/referral.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <functional>

namespace referral_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

using ReferralOps = OwningPartClient<HttpReferralApi>;

// One operation: what it must send, a sample answer and what the caller must get from it.
struct OpCase
{
    const char *name;
    // Flattens the result to text, so rows with different result types share one comparison. The
    // loop calls it twice per row, the second time against a 404, so it must build its arguments
    // afresh and keep no state.
    std::function<QString(ReferralOps &)> run;
    const char *method;
    const char *path;
    const char *query;  // fully encoded, "" for none
    const char *body;   // exact text, nullptr for a request without a body
    const char *key;    // Idempotency-Key, nullptr when none may be sent
    const char *answer; // JSON
    // What run must return for answer. A member missing from the answer shows here as its default,
    // such as "draft" for a policy without a status.
    const char *decoded;
    // True where a 404 must reach the caller as COMING_SOON, false where the server's NOT_FOUND
    // passes through.
    bool soon;
};

Json parse(const char *text)
{
    return Json::parse(text);
}

// The 404 body used throughout. Its code is either passed on or replaced by COMING_SOON, so the
// tests can tell the two treatments apart.
Json notFound()
{
    return parse(R"({"error":{"code":"NOT_FOUND","message":"no"}})");
}

// Gives "8:approved" for id 8. The id shows which JSON object was read, which matters where the
// answer nests one object in another.
QString rewardText(const ReferralRewardRow &r)
{
    return QString::number(r.id) + u':' + r.status;
}

// The id is optional in the model; -1 makes a missing one visible in the compared text.
QString policyText(const ReferralPolicyModel &p)
{
    return QString::number(p.id.value_or(-1)) + u':' + p.name + u':' + p.status;
}

// Writes a preview as lang=text/chars/segments/encoding and keeps the order the call returned. No
// previews give an empty string, which one row of the table expects.
QString previewText(const std::vector<NotificationPreview> &previews)
{
    QStringList out;
    for (const NotificationPreview &p : previews)
        out << p.lang + u'=' + p.text + u'/' + QString::number(p.chars) + u'/' + QString::number(p.segments) +
                   u'/' + p.encoding;
    return out.join(u',');
}

// GoogleTest builds a new fixture for each test, so recorded requests start at index 0 in each of
// them.
class ReferralOpsTest : public ::testing::Test
{
protected:
    // Must stay declared before api, which is constructed from it: members are initialised in
    // declaration order. The test keeps its own shared pointer so it can queue replies and read
    // requests.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    ReferralOps api{fake};

    // The firm is chosen: only the client register, under the accounting paths, may carry it.
    void SetUp() override { api.frame.setFirmId(7); }

    // i is the zero-based position of a recorded request. The std::string result lets EXPECT_EQ
    // compare contents with a C string.
    std::string header(std::size_t i, const char *name) const
    {
        return FakeTransport::header(fake->request(i), name).toStdString();
    }
};

TEST_F(ReferralOpsTest, EveryOperationSendsAndDecodes)
{
    // The answers differ in shape on purpose: most hold the object under "data", the archive row
    // gives it bare, and the first settle row nests it one level deeper. Bodies are compared as
    // exact text, so the order of JSON members counts too.
    const OpCase cases[] = {
        {"referrals",
         [](ReferralOps &a) {
             // A filter named status is sent as filter[status], with the brackets encoded as %5B
             // and %5D. Page 1 and 25 rows are the defaults of an untouched ListQuery.
             ListQuery q;
             q.filters.insert(QStringLiteral("status"), QStringLiteral("submitted"));
             const auto page = awaitTask(a.referrals(q));
             return QString::number(page.rows.at(0).id) + u':' + page.rows.at(0).candidateName;
         },
         "GET", "/v1/referrals", "page=1&per_page=25&filter%5Bstatus%5D=submitted", nullptr, nullptr,
         R"({"data":[{"id":4,"candidate_name":"Olim"}],"meta":{"total":1}})", "4:Olim", true},
        {"reviewReferral approve with customer and note",
         [](ReferralOps &a) {
             const ReferralRow r =
                 awaitTask(a.reviewReferral(4, QStringLiteral("approve"), 12, QStringLiteral("ok")));
             return QString::number(r.id) + u':' + r.status;
         },
         "POST", "/v1/referrals/4/approve", "", R"({"note":"ok","customer_id":12})", nullptr,
         R"({"data":{"id":4,"status":"approved"}})", "4:approved", false},
        {"reviewReferral reject, empty note dropped",
         [](ReferralOps &a) {
             // A missing customer and an empty note are both left out, yet a body is still sent:
             // "{}", not nothing.
             return awaitTask(a.reviewReferral(4, QStringLiteral("reject"), std::nullopt, QString())).status;
         },
         "POST", "/v1/referrals/4/reject", "", "{}", nullptr, R"({"data":{"id":4,"status":"rejected"}})",
         "rejected", false},
        {"reviewReferral any other action asks for changes",
         [](ReferralOps &a) {
             // The action text must not be pasted into the path. This one holds slashes and a
             // question mark, yet the request goes to changes-requested with an empty query.
             return awaitTask(a.reviewReferral(4, QStringLiteral("../admin?x=1"), std::nullopt, std::nullopt))
                 .status;
         },
         "POST", "/v1/referrals/4/changes-requested", "", "{}", nullptr,
         R"({"data":{"id":4,"status":"changes_requested"}})", "changes_requested", false},
        {"reviewReferral empty action asks for changes",
         [](ReferralOps &a) { return awaitTask(a.reviewReferral(4, QString())).status; }, "POST",
         "/v1/referrals/4/changes-requested", "", "{}", nullptr, R"({"data":{"id":4,"status":"x"}})", "x",
         false},
        {"referralPolicies",
         [](ReferralOps &a) {
             // The answer claims 150 policies in total, but the loop allows one request, so the
             // call reads a single page of 100 and does not fetch more. The second policy has no
             // status and reads as draft.
             QStringList out;
             for (const auto &p : awaitTask(a.referralPolicies()))
                 out << policyText(p);
             return out.join(u',');
         },
         "GET", "/v1/referral-policies", "per_page=100", nullptr, nullptr,
         R"({"data":[{"id":1,"name":"A","status":"active"},{"id":2,"name":"B"}],"meta":{"total":150}})",
         "1:A:active,2:B:draft", true},
        {"createReferralPolicy",
         [](ReferralOps &a) {
             // Members not set here, such as pro_rata and existing_customer_rule, are still sent
             // with their defaults, so changing a default of the draft changes this body. The
             // amount 50000 travels as the text "50000.00".
             ReferralPolicyDraft d;
             d.name = QStringLiteral("Fix");
             d.mode = ReferralMode::FixedAmount;
             d.fixedAmount = Money::som(50000);
             return policyText(awaitTask(a.createReferralPolicy(d)));
         },
         "POST", "/v1/referral-policies", "",
         R"({"name":"Fix","mode":"fixed_amount","fixed_amount":"50000.00","eligibility":"first_paid_delivered_order","pro_rata":false,"allow_stack":false,"existing_customer_rule":"new_only"})",
         nullptr, R"({"data":{"id":3,"name":"Fix"}})", "3:Fix:draft", false},
        {"activateReferralPolicy",
         [](ReferralOps &a) { return policyText(awaitTask(a.activateReferralPolicy(3))); }, "POST",
         "/v1/referral-policies/3/activate", "", nullptr, nullptr,
         R"({"data":{"id":3,"name":"Fix","status":"active"}})", "3:Fix:active", false},
        {"archiveReferralPolicy",
         [](ReferralOps &a) { return policyText(awaitTask(a.archiveReferralPolicy(3))); }, "POST",
         "/v1/referral-policies/3/archive", "", nullptr, nullptr,
         R"({"id":3,"name":"Fix","status":"archived"})", "3:Fix:archived", false},
        {"referralRewards",
         [](ReferralOps &a) {
             // One row comes back with a total of 51, so the total has to be taken from meta and
             // not from the number of rows.
             const auto page = awaitTask(a.referralRewards(ListQuery(2, 50)));
             return rewardText(page.rows.at(0)) + u'/' + QString::number(page.total);
         },
         "GET", "/v1/referral-rewards", "page=2&per_page=50", nullptr, nullptr,
         R"({"data":[{"id":8,"status":"approved"}],"meta":{"total":51}})", "8:approved/51", true},
        {"referralReward", [](ReferralOps &a) { return rewardText(awaitTask(a.referralReward(8))); }, "GET",
         "/v1/referral-rewards/8", "", nullptr, nullptr, R"({"data":{"id":8,"status":"eligible"}})",
         "8:eligible", false},
        {"approveReferralReward",
         [](ReferralOps &a) { return rewardText(awaitTask(a.approveReferralReward(8, 3))); }, "POST",
         "/v1/referral-rewards/8/approve", "", R"({"expected_revision":3})", nullptr,
         R"({"data":{"id":8,"status":"approved"}})", "8:approved", false},
        {"rejectReferralReward",
         [](ReferralOps &a) {
             // The spaces around the reason must survive: the body holds " dup " untrimmed.
             return rewardText(awaitTask(a.rejectReferralReward(8, QStringLiteral(" dup "))));
         },
         "POST", "/v1/referral-rewards/8/reject", "", R"({"reason":" dup "})", nullptr,
         R"({"data":{"id":8,"status":"rejected"}})", "8:rejected", false},
        {"reverseReferralReward",
         [](ReferralOps &a) {
             return rewardText(awaitTask(a.reverseReferralReward(8, QStringLiteral("refund"))));
         },
         "POST", "/v1/referral-rewards/8/reverse", "", R"({"reason":"refund"})", nullptr,
         R"({"data":{"id":8,"status":"reversed"}})", "8:reversed", false},
        {"recalculateReferralReward",
         [](ReferralOps &a) { return rewardText(awaitTask(a.recalculateReferralReward(8))); }, "POST",
         "/v1/referral-rewards/8/recalculate", "", nullptr, nullptr,
         R"({"data":{"id":8,"status":"eligible"}})", "8:eligible", false},
        {"settleReferralReward unwraps the reward",
         [](ReferralOps &a) {
             // The amount is text and is sent exactly as given. The write key becomes the
             // Idempotency-Key header and does not appear in the body. The answer carries money_id
             // 77 beside the reward, and the caller must get the inner object with id 8.
             return rewardText(awaitTask(
                 a.settleReferralReward(8, QStringLiteral("cashbox:2"), QStringLiteral("150000.50"),
                                        QStringLiteral("cash"), testWriteKey(QStringLiteral("k-set")))));
         },
         "POST", "/v1/referral-rewards/8/settle", "",
         R"({"amount":"150000.50","account":"cashbox:2","comment":"cash"})", "k-set",
         R"({"data":{"money_id":77,"reward":{"id":8,"status":"paid"}}})", "8:paid", false},
        {"settleReferralReward without a wrapper or comment",
         [](ReferralOps &a) {
             // "10" stays "10" and is not padded to "10.00"; the empty comment is left out. Here
             // "reward" is the number 5, not an object, so data itself must be read as the reward.
             return rewardText(
                 awaitTask(a.settleReferralReward(8, QStringLiteral("bank:1"), QStringLiteral("10"),
                                                  QString(), testWriteKey(QStringLiteral("k-2")))));
         },
         "POST", "/v1/referral-rewards/8/settle", "", R"({"amount":"10","account":"bank:1"})", "k-2",
         R"({"data":{"id":8,"status":"partially_paid","reward":5}})", "8:partially_paid", false},
        {"customerNotifications",
         [](ReferralOps &a) {
             // The plus has to be sent as %2B, because many servers read a bare plus in a query as
             // a space. The answer has no meta, and the row must still be read.
             ListQuery q;
             q.search = QStringLiteral("+998 90");
             const auto page = awaitTask(a.customerNotifications(q));
             return QString::number(page.rows.at(0).id) + u':' + page.rows.at(0).status;
         },
         "GET", "/v1/customer-notifications", "page=1&per_page=25&q=%2B998%2090", nullptr, nullptr,
         R"({"data":[{"id":30,"status":"failed"}]})", "30:failed", true},
        {"previewCustomerNotification",
         [](ReferralOps &a) {
             // Lenient reading of counts: "160" given as text becomes 160, while "x" becomes 0.
             // The ru entry has neither text nor encoding, which gives "ru=/0/0/". uz comes before
             // ru as in the answer, not in alphabetical order.
             return previewText(awaitTask(a.previewCustomerNotification(QStringLiteral("order_paid"),
                                                                        QStringLiteral("Rahmat, {name}"))));
         },
         "POST", "/v1/customer-notifications/preview", "",
         R"({"event":"order_paid","template":"Rahmat, {name}"})", nullptr,
         R"({"data":{"preview":{"uz":{"text":"Rahmat","chars":"160","segments":2,"encoding":"gsm7"},"ru":{"chars":"x"}}}})",
         "uz=Rahmat/160/2/gsm7,ru=/0/0/", false},
        {"previewCustomerNotification without a template",
         [](ReferralOps &a) {
             // An empty template is left out of the body. A preview that is an array and not an
             // object by language gives no previews and no error.
             return previewText(
                 awaitTask(a.previewCustomerNotification(QStringLiteral("order_paid"), QString())));
         },
         "POST", "/v1/customer-notifications/preview", "", R"({"event":"order_paid"})", nullptr,
         R"({"data":{"preview":[{"text":"x"}]}})", "", false},
        {"customerNotificationPolicy",
         [](ReferralOps &a) {
             // Reads one object, yet a 404 becomes COMING_SOON as it does for the lists. "4:10:30"
             // is version 4 followed by the time 10:30.
             const auto p = awaitTask(a.customerNotificationPolicy());
             return QString::number(p.version) + u':' + p.sendTime;
         },
         "GET", "/v1/customer-notification-policies", "", nullptr, nullptr,
         R"({"data":{"version":4,"send_time":"10:30"}})", "4:10:30", true},
        {"updateCustomerNotificationPolicy sends the changes as they are",
         [](ReferralOps &a) {
             // The JSON passed in is the whole body, nested members and their order included. The
             // caller gets version 5 from the answer, not the 4 it sent.
             const auto p = awaitTask(a.updateCustomerNotificationPolicy(
                 parse(R"({"version":4,"paused":true,"channels":{"sms":false,"telegram":true}})")));
             return QString::number(p.version) + u':' + p.sendTime;
         },
         "PATCH", "/v1/customer-notification-policies", "",
         R"({"version":4,"paused":true,"channels":{"sms":false,"telegram":true}})", nullptr,
         R"({"data":{"version":5,"send_time":"08:00"}})", "5:08:00", false},
        {"contracts",
         [](ReferralOps &a) {
             const auto page = awaitTask(a.contracts(ListQuery()));
             return QString::number(page.rows.at(0).id) + u':' + page.rows.at(0).number;
         },
         "GET", "/v1/contracts", "page=1&per_page=25", nullptr, nullptr,
         R"({"data":[{"id":2,"number":"SH-2"}]})", "2:SH-2", true},
        {"clients carry the firm",
         [](ReferralOps &a) {
             // firm_id=7 comes from the firm chosen in SetUp and follows the paging. The row's id
             // and name sit under "customer" in the answer and are lifted into the row.
             const auto page = awaitTask(a.clients(ListQuery()));
             return QString::number(page.rows.at(0).id) + u':' + page.rows.at(0).name;
         },
         "GET", "/v1/accounting/customers", "page=1&per_page=25&firm_id=7", nullptr, nullptr,
         R"({"data":[{"customer":{"id":5,"name":"Orzu MChJ"}}]})", "5:Orzu MChJ", true},
    };

    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up across rows, two for each row that completes, so the row's own request
        // is found from the count taken before it runs.
        const std::size_t at = fake->count();
        fake->push(FakeReply::json(200, parse(c.answer)));
        QString decoded;
        // A throwing call is reported and its remaining checks are skipped, but the rows after it
        // still run.
        try {
            decoded = c.run(api);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "threw " << e.what();
            continue;
        }
        // Exactly one request means no hidden retry and no follow-up read. It must hold before
        // request(at) is read; a failure here ends the whole table.
        ASSERT_EQ(fake->count(), at + 1);
        const HttpRequest &r = fake->request(at);
        EXPECT_EQ(r.method.toStdString(), c.method);
        // Path and query are compared in encoded form, because a decoded one would hide a
        // character that was not escaped.
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded).toStdString(), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded).toStdString(), c.query);
        // A null body means no bytes at all, which is a different expectation from "{}".
        if (c.body)
            EXPECT_EQ(r.body.toStdString(), c.body);
        else
            EXPECT_TRUE(r.body.isEmpty()) << r.body.constData();
        // Without a key the header has to be absent, not just empty.
        if (c.key)
            EXPECT_EQ(header(at, "Idempotency-Key"), c.key);
        else
            EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
        EXPECT_EQ(decoded.toStdString(), c.decoded);

        // A server without the endpoint: the lists say "not yet", single rows and actions pass the 404 on.
        fake->push(FakeReply::json(404, notFound()));
        // The same call now meets the 404. A normal return is a failure here, and an exception
        // other than ApiError is not caught and fails the test.
        try {
            c.run(api);
            ADD_FAILURE() << "a 404 answer was taken as a success";
        } catch (const ApiError &e) {
            // Only the code is swapped for COMING_SOON; the status remains 404 in both cases.
            EXPECT_EQ(e.code.toStdString(), c.soon ? "COMING_SOON" : "NOT_FOUND");
            EXPECT_EQ(e.status, 404);
        }
    }
}

// One call sends two requests: a POST to retry, then a GET of the same row.
TEST_F(ReferralOpsTest, RetryPostsThenReadsTheRowAgain)
{
    // The first reply serves the POST and the second the GET. "stale" appears only in the first,
    // so returning the POST's own answer would fail the status check.
    fake->push(FakeReply::json(200, parse(R"({"data":{"id":30,"status":"stale"}})")));
    fake->push(FakeReply::json(200, parse(R"({"data":{"id":30,"status":"queued","attempts":2}})")));

    const CustomerNotificationRow row = awaitTask(api.retryCustomerNotification(30));

    EXPECT_EQ(row.status.toStdString(), "queued") << "the retry's own answer is not the row";
    EXPECT_EQ(row.attempts, 2);
    ASSERT_EQ(fake->count(), 2u);
    EXPECT_EQ(fake->request(0).method, "POST");
    EXPECT_EQ(fake->request(0).url.path().toStdString(), "/v1/customer-notifications/30/retry");
    EXPECT_TRUE(fake->request(0).body.isEmpty());
    EXPECT_EQ(fake->request(1).method, "GET");
    EXPECT_EQ(fake->request(1).url.toString(QUrl::FullyEncoded).toStdString(),
              "https://api.test/v1/customer-notifications/30");

    // A refused retry is the server's plain error, and the row is not read.
    fake->push(FakeReply::json(404, notFound()));
    const auto error = errorOf(api.retryCustomerNotification(30));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code.toStdString(), "NOT_FOUND");
    // Two requests from the successful call plus one refused POST make three; a fourth would mean
    // the row was read after the refusal.
    EXPECT_EQ(fake->count(), 3u);
}

TEST_F(ReferralOpsTest, ContractPdfIsADownloadByIdOnly)
{
    // The text holds a zero byte in the middle. The space after \x01 ends that escape; without it
    // the b of "binary" would count as another hex digit.
    static const char raw[] = "%PDF-1.7\n\x00\x01 binary";
    // The length is given explicitly so the bytes after the zero are kept; minus one drops the
    // literal's closing zero.
    const QByteArray pdf(raw, sizeof raw - 1);
    fake->push(FakeReply::text(200, pdf));

    EXPECT_EQ(awaitTask(api.contractPdf(41)), pdf);
    const HttpRequest &r = fake->request(0);
    EXPECT_EQ(r.method, "GET");
    // Comparing the whole address also shows that no query is added, so the chosen firm is not
    // sent.
    EXPECT_EQ(r.url.toString(QUrl::FullyEncoded).toStdString(), "https://api.test/v1/contracts/41/pdf");
    EXPECT_EQ(header(0, "Accept"), "*/*");
    EXPECT_FALSE(r.headers.contains("Idempotency-Key"));

    struct Case
    {
        FakeReply reply;
        // Null when the error body is not JSON; then only the status is compared.
        const char *code;
    };
    // The 404 stays NOT_FOUND and is not turned into COMING_SOON. The 409 body has no message, and
    // its code must still be read. The HTML page must end as an error that keeps status 404, not
    // as file content.
    const Case failures[] = {
        {FakeReply::json(404, notFound()), "NOT_FOUND"},
        {FakeReply::json(409, parse(R"({"error":{"code":"CONTRACT_NOT_READY"}})")), "CONTRACT_NOT_READY"},
        {FakeReply::text(404, "<html>not found</html>"), nullptr},
    };
    for (const Case &c : failures) {
        fake->push(c.reply);
        const auto error = errorOf(api.contractPdf(41));
        ASSERT_TRUE(error) << "an error answer's bytes were taken as the PDF";
        if (c.code) {
            EXPECT_EQ(error->code.toStdString(), c.code);
        }
        EXPECT_EQ(error->status, c.reply.status);
    }
}

TEST_F(ReferralOpsTest, PoliciesReadOnlyTheDataList)
{
    struct Case
    {
        const char *answer;
        const char *policies; // nullptr: the call fails
    };
    // An object under "data", or a list under another name, reads as no policies, while a bare
    // top-level array is accepted. One entry that is not an object, such as 7 or null, fails the
    // whole call and is not skipped.
    const Case cases[] = {
        {R"({"data":{"id":1}})", ""},
        {R"({"items":[{"id":1}]})", ""},
        {R"([{"id":1,"name":"A"}])", "1:A:draft"},
        {R"({"data":[{"id":1,"name":"A"},7]})", nullptr},
        {R"({"data":[null]})", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        fake->push(FakeReply::json(200, parse(c.answer)));
        if (!c.policies) {
            const auto error = errorOf(api.referralPolicies());
            ASSERT_TRUE(error) << "a list with a non-object was read as policies";
            // The HTTP status was 200, so this code comes from the client's own check of the
            // answer.
            EXPECT_EQ(error->code.toStdString(), "BAD_RESPONSE");
            continue;
        }
        QStringList out;
        for (const auto &p : awaitTask(api.referralPolicies()))
            out << policyText(p);
        EXPECT_EQ(out.join(u',').toStdString(), c.policies);
    }
}

// The uz entry is well formed, but the string under ru must fail the whole call and not give a
// partial list. An array in place of the whole preview is treated differently and gives an empty
// result.
TEST_F(ReferralOpsTest, PreviewMemberThatIsNoObjectFailsTheCall)
{
    fake->push(FakeReply::json(200, parse(R"({"data":{"preview":{"uz":{"text":"a"},"ru":"b"}}})")));
    const auto error = errorOf(api.previewCustomerNotification(QStringLiteral("e"), QString()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code.toStdString(), "BAD_RESPONSE");
}

} // namespace

} // namespace referral_ops_test
