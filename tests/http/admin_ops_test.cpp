/*
 * Drives the admin client against a scripted transport: a test queues replies, runs an operation
 * to its end with awaitTask, then inspects the requests the transport recorded. Most of the
 * coverage is a table that pairs a call with its exact request and the decoded answer flattened to
 * text, and one loop runs each row against its sample answer and then against a 404. Recorded
 * requests pile up over the whole test, so the loop finds its own by a count taken before the
 * call. Two further tests cover what a row cannot express: a write resent after a lost answer, and
 * an amount that cannot be read.
 */
#include "api/http/http_admin_api.h"
#include "api/json_rules.h"
#include "api/models/accounts.h"
#include "api/models/opening_balance.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "write_keys.h"

#include <gtest/gtest.h>

#include <functional>

namespace admin_ops_test {

using namespace orv;
using namespace orv::test;

namespace {

using AdminOps = OwningPartClient<HttpAdminApi>;

// One operation: what it must send, a sample answer and what the caller must get from it.
struct OpCase
{
    // Goes into the scoped trace, so a failure in the shared loop names its row.
    const char *name;
    // Makes the call and flattens its result to text, which lets operations with different result
    // types share one table. It runs twice for a row, so it must build its arguments afresh and
    // keep nothing between runs.
    std::function<QString(AdminOps &)> run;
    const char *method;
    const char *path;
    const char *query;  // fully encoded, "" for none
    const char *body;   // exact text, nullptr for a request without a body
    const char *key;    // Idempotency-Key, nullptr when none may be sent
    const char *answer; // JSON
    const char *decoded;
    // True where a 404 must reach the caller as COMING_SOON. The writes here have it false, and so
    // do the opening-balance reads, which pass the server's NOT_FOUND on.
    bool soon;
};

// Marks only the inactive state, so an answer that leaves out is_active must decode as active:
// {"id":3,"name":"X"} gives "3:X", and with is_active false it gives "3:X:inactive".
QString accountText(const Account &a)
{
    return QString::number(a.ref.id) + u':' + a.ref.name +
           (a.isActive ? QString() : QStringLiteral(":inactive"));
}

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

class AdminOpsTest : public ::testing::Test
{
protected:
    // Must stay declared before api: members are built in declaration order, and api is built from
    // this pointer. It is shared so that a test can still queue replies and read requests while
    // the client uses the same transport.
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    AdminOps api{fake};

    // With the firm set, the reads in the table carry firm_id=7 in their query, while the writes
    // must send no query at all.
    void SetUp() override { api.frame.setFirmId(7); }
};

TEST_F(AdminOpsTest, EveryOperationSendsAndDecodes)
{
    // Queries and bodies are compared as text, so the order of parameters and keys counts too.
    // Some answers sit in a data envelope and some come bare, as the 7 of adminSettings does, and
    // both must decode.
    const OpCase cases[] = {
        {"settings", [](AdminOps &a) { return QString::number(awaitTask(a.settings()).backdateDays); }, "GET",
         "/v1/accounting/settings", "firm_id=7", nullptr, nullptr, R"({"data":{"backdate_days":30}})", "30",
         true},
        {"adminSettings",
         [](AdminOps &a) { return QString::number(awaitTask(a.adminSettings()).backdateDays); }, "GET",
         "/v1/accounting/admin/settings", "firm_id=7", nullptr, nullptr, R"({"backdate_days":7})", "7", true},
        {"updateSettings",
         [](AdminOps &a) {
             // A patch sends only what was touched: the start date as a value and the cleared
             // advance window as an explicit null. Settings left alone must be absent from the
             // body, since a null there means clearing.
             SettingsPatch p;
             p.startDate = day(2025, 1, 1);
             p.clearAdvance = true;
             return QString::number(awaitTask(a.updateSettings(p)).backdateDays);
         },
         "PATCH", "/v1/accounting/admin/settings", "", R"({"start_date":"2025-01-01","advance_window":null})",
         nullptr, R"({"data":{"backdate_days":10}})", "10", false},
        {"adminCashboxes",
         [](AdminOps &a) {
             // The bare 5 in the answer's list is not an object and must be skipped without
             // failing the rest, so three elements give two cashboxes.
             QStringList out;
             for (const Account &c : awaitTask(a.adminCashboxes()))
                 out << accountText(c);
             return out.join(u',');
         },
         "GET", "/v1/accounting/admin/cashboxes", "per_page=100&firm_id=7", nullptr, nullptr,
         R"({"data":[{"id":3,"name":"Main","balance":"1500.00"},5,{"id":4,"name":"Spare","is_active":false}]})",
         "3:Main,4:Spare:inactive", true},
        {"createCashbox", [](AdminOps &a) { return accountText(awaitTask(a.createCashbox("Kassa \"2\""))); },
         "POST", "/v1/accounting/admin/cashboxes", "", R"({"name":"Kassa \"2\""})", nullptr,
         R"({"data":{"id":9,"name":"Kassa \"2\""}})", "9:Kassa \"2\"", false},
        {"updateCashbox name only",
         [](AdminOps &a) {
             // An argument passed as nullopt leaves its key out of the body, so a rename does not
             // touch is_active. The next two rows hold the other combinations.
             return accountText(awaitTask(a.updateCashbox(3, std::nullopt, QStringLiteral("X"))));
         },
         "PATCH", "/v1/accounting/admin/cashboxes/3", "", R"({"name":"X"})", nullptr,
         R"({"data":{"id":3,"name":"X"}})", "3:X", false},
        {"updateCashbox active only",
         [](AdminOps &a) { return accountText(awaitTask(a.updateCashbox(3, false, std::nullopt))); }, "PATCH",
         "/v1/accounting/admin/cashboxes/3", "", R"({"is_active":false})", nullptr,
         R"({"id":3,"name":"X","is_active":false})", "3:X:inactive", false},
        {"updateCashbox both, name first",
         [](AdminOps &a) { return accountText(awaitTask(a.updateCashbox(3, true, QStringLiteral("Y")))); },
         "PATCH", "/v1/accounting/admin/cashboxes/3", "", R"({"name":"Y","is_active":true})", nullptr,
         R"({"data":{"id":3,"name":"Y"}})", "3:Y", false},
        {"setCashiers",
         [](AdminOps &a) {
             // One cashier comes with full_name and the other with name; either key must fill the
             // list, giving "Ali+Vali".
             const Account c = awaitTask(a.setCashiers(3, {5, 8}));
             return accountText(c) + u'/' + c.cashiers.join(u'+');
         },
         "PUT", "/v1/accounting/admin/cashboxes/3/cashiers", "", R"({"user_ids":[5,8]})", nullptr,
         R"({"data":{"id":3,"name":"Main","cashiers":[{"id":5,"full_name":"Ali"},{"id":8,"name":"Vali"}]}})",
         "3:Main/Ali+Vali", false},
        {"accountingUsers",
         [](AdminOps &a) {
             ListQuery q(2);
             // The spaces around the search text are trimmed before sending, so the query holds
             // q=ali.
             q.search = QStringLiteral(" ali ");
             const auto page = awaitTask(a.accountingUsers(q));
             // The total is taken from the answer's meta, not counted from the rows: 26 here, with
             // a single row on the page.
             return QString::number(page.rows.at(0).id) + u':' + page.rows.at(0).name + u'/' +
                    QString::number(page.total);
         },
         "GET", "/v1/accounting/admin/users", "page=2&per_page=25&q=ali&firm_id=7", nullptr, nullptr,
         R"({"data":[{"id":1,"full_name":"Ali"}],"meta":{"page":2,"total":26}})", "1:Ali/26", true},
        {"accountingRoles",
         [](AdminOps &a) {
             // The label is filled from the answer's name key.
             const auto roles = awaitTask(a.accountingRoles());
             return roles.at(0).code + u':' + roles.at(0).label + u':' + QString::number(roles.at(0).users);
         },
         "GET", "/v1/accounting/admin/roles", "firm_id=7", nullptr, nullptr,
         R"({"data":[{"code":"cashier","name":"Kassir","users":2}]})", "cashier:Kassir:2", true},
        {"setUserRoles",
         [](AdminOps &a) {
             // The decoded answer is not looked at, so "ok" says only that the call ended without
             // throwing.
             awaitTask(a.setUserRoles(5, {QStringLiteral("cashier"), QStringLiteral("accountant")}));
             return QStringLiteral("ok");
         },
         "PUT", "/v1/accounting/admin/users/5/roles", "", R"({"roles":["cashier","accountant"]})", nullptr,
         R"({"data":{"ok":true}})", "ok", false},
        {"adminDevices",
         [](AdminOps &a) {
             // A default query still sends its paging, page=1 and per_page=25.
             const auto page = awaitTask(a.adminDevices(ListQuery()));
             return QString::number(page.rows.size()) + u':' + page.rows.at(0).name;
         },
         "GET", "/v1/accounting/admin/devices", "page=1&per_page=25&firm_id=7", nullptr, nullptr,
         R"({"data":[{"id":2,"name":"Desk PC"}],"meta":{"total":1}})", "1:Desk PC", true},
        {"adminRevokeDevice",
         [](AdminOps &a) {
             const Device d = awaitTask(a.adminRevokeDevice(12, QStringLiteral("lost")));
             return QString::number(d.id) + u':' + d.status;
         },
         "POST", "/v1/accounting/admin/devices/12/revoke", "", R"({"reason":"lost"})", nullptr,
         R"({"data":{"id":12,"status":"revoked"}})", "12:revoked", false},
        {"openingBalances",
         [](AdminOps &a) {
             QStringList out;
             // The id is optional, so -1 in the text would show a document that came without one.
             for (const OpeningDoc &d : awaitTask(a.openingBalances()))
                 out << QString::number(d.id.value_or(-1)) + u':' + d.status;
             return out.join(u',');
         },
         "GET", "/v1/accounting/opening-balances", "firm_id=7", nullptr, nullptr,
         R"({"data":[{"id":1,"as_of":"2025-01-01","status":"approved"},{"id":2,"as_of":"2025-02-01","status":"draft"}]})",
         "1:approved,2:draft", false},
        {"openingProposal keeps no server status",
         [](AdminOps &a) {
             // The answer says "approved", but a proposal must come out with the status "proposal"
             // whatever the server sends. The next row asks the same of an answer whose data is a
             // list: no error, and the same status.
             const OpeningDoc d = awaitTask(a.openingProposal(day(2025, 1, 1)));
             return d.status + u':' + d.asOf.date().toString(Qt::ISODate) + u':' +
                    QString::number(d.lines.size());
         },
         "GET", "/v1/accounting/opening-balances/proposal", "as_of=2025-01-01&firm_id=7", nullptr, nullptr,
         R"({"data":{"id":5,"status":"approved","as_of":"2025-01-01","lines":[{"kind":"bank","ref_id":4,"system_amount":"10.00"}]}})",
         "proposal:2025-01-01:1", false},
        {"openingProposal of a non-object",
         [](AdminOps &a) { return awaitTask(a.openingProposal(day(2025, 1, 1))).status; }, "GET",
         "/v1/accounting/opening-balances/proposal", "as_of=2025-01-01&firm_id=7", nullptr, nullptr,
         R"({"data":[1,2]})", "proposal", false},
        {"saveOpening without a note",
         [](AdminOps &a) {
             OpeningLineInput line;
             line.kind = OpeningKind::Bank;
             line.refId = 4;
             // The amount is given in minor units, so 120050 goes out as "1200.50".
             line.actualAmount = Money::fromMinor(120050);
             line.reason = QStringLiteral("count");
             // Has neither amount nor reason: the amount must still be sent, as "0.00", while the
             // reason key is left out.
             OpeningLineInput plain;
             plain.kind = OpeningKind::Customer;
             plain.refId = 11;
             // The empty note at the end must leave the note key out of the body.
             const OpeningDoc d = awaitTask(a.saveOpening(
                 day(2025, 1, 1), testWriteKey(QStringLiteral("k-save")), {line, plain}, QString()));
             return QString::number(d.id.value_or(-1)) + u':' + d.status;
         },
         "POST", "/v1/accounting/opening-balances", "",
         R"({"as_of":"2025-01-01","lines":[{"kind":"bank","ref_id":4,"actual_amount":"1200.50","reason":"count"},{"kind":"customer","ref_id":11,"actual_amount":"0.00"}]})",
         "k-save", R"({"data":{"id":6,"as_of":"2025-01-01","status":"draft"}})", "6:draft", false},
        {"saveOpening with a note",
         [](AdminOps &a) {
             // An empty set of lines is sent as [] and not dropped, and the note goes before the
             // lines.
             return awaitTask(a.saveOpening(day(2025, 1, 1), testWriteKey(QStringLiteral("k-2")), {},
                                            QStringLiteral("first")))
                 .note;
         },
         "POST", "/v1/accounting/opening-balances", "", R"({"as_of":"2025-01-01","note":"first","lines":[]})",
         "k-2", R"({"data":{"id":6,"as_of":"2025-01-01","note":"first"}})", "first", false},
        {"approveOpening",
         [](AdminOps &a) {
             // An approval sends no body: the path names the document and the header carries the
             // key.
             return awaitTask(a.approveOpening(6, testWriteKey(QStringLiteral("k-ap")))).status;
         },
         "POST", "/v1/accounting/opening-balances/6/approve", "", nullptr, "k-ap",
         R"({"data":{"id":6,"as_of":"2025-01-01","status":"approved"}})", "approved", false},
    };

    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests of earlier rows stay recorded, so this row's first request will be at the
        // present count.
        const std::size_t at = fake->count();
        fake->push(FakeReply::json(200, Json::parse(c.answer)));
        QString decoded;
        try {
            decoded = c.run(api);
        } catch (const std::exception &e) {
            // Nothing was decoded, so the row's other checks are skipped and the loop goes on to
            // the next row.
            ADD_FAILURE() << "threw " << e.what();
            continue;
        }
        // A plain success takes exactly one request. The assertion also guards the index below,
        // and it ends the whole test, not just this row.
        ASSERT_EQ(fake->count(), at + 1);
        const HttpRequest &r = fake->request(at);
        EXPECT_EQ(r.method, QByteArray(c.method));
        // The fully encoded form keeps percent escapes as they are sent, so a wrongly escaped path
        // or query would show.
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded).toStdString(), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded).toStdString(), c.query);
        if (c.body)
            EXPECT_EQ(r.body.toStdString(), c.body);
        else
            EXPECT_TRUE(r.body.isEmpty()) << r.body.constData();
        // A row without a key checks that the header is absent, not merely empty.
        if (c.key)
            EXPECT_EQ(FakeTransport::header(r, "Idempotency-Key").toStdString(), c.key);
        else
            EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
        EXPECT_EQ(decoded.toStdString(), c.decoded);

        // A server without the endpoint: only the reads marked as not yet offered say so.
        fake->push(FakeReply::json(404, Json::parse(R"({"error":{"code":"NOT_FOUND","message":"no"}})")));
        try {
            // The same call again, now answered by a 404. Reaching the next line means that it did
            // not throw.
            c.run(api);
            ADD_FAILURE() << "a 404 answer was taken as a success";
        } catch (const ApiError &e) {
            // Only the code may be replaced; the HTTP status stays 404 either way.
            EXPECT_EQ(e.code.toStdString(), c.soon ? "COMING_SOON" : "NOT_FOUND");
            EXPECT_EQ(e.status, 404);
        }
    }
}

// The opening-balance writes carry their key, so a lost answer is probed and the same write resent
// under the same key rather than made twice.
TEST_F(AdminOpsTest, OpeningWritesRetryUnderTheSameKey)
{
    // A receive timeout leaves it open whether the server carried out the write, so the client has
    // to ask before sending it again.
    fake->push(FakeReply::fail(TransportFailure::ReceiveTimeout));
    // Answers the probe: the server does not know the key, so the write may be sent once more. The
    // reply queued after this one answers that resend.
    fake->push(FakeReply::json(200, Json::parse(R"({"data":{"status":"unknown"}})")));
    fake->push(
        FakeReply::json(200, Json::parse(R"({"data":{"id":6,"as_of":"2025-01-01","status":"approved"}})")));

    const OpeningDoc d = awaitTask(api.approveOpening(6, testWriteKey(QStringLiteral("k-ap"))));

    EXPECT_EQ(d.status, QStringLiteral("approved"));
    // The write, the probe and the resend. The indexes below rely on this count.
    ASSERT_EQ(fake->count(), 3u);
    // The probe looks the command up by its idempotency key.
    EXPECT_EQ(fake->request(1).url.path(), QStringLiteral("/v1/accounting/commands/k-ap"));
    EXPECT_EQ(fake->request(2).url.path(), QStringLiteral("/v1/accounting/opening-balances/6/approve"));
    EXPECT_EQ(FakeTransport::header(fake->request(2), "Idempotency-Key"), QStringLiteral("k-ap"));
    // The request id belongs to one attempt and the idempotency key to the write, so the resend
    // has a new id under the old key.
    EXPECT_NE(FakeTransport::header(fake->request(0), "X-Request-Id"),
              FakeTransport::header(fake->request(2), "X-Request-Id"));
}

// A line with an amount the record cannot read fails the call instead of showing a wrong balance.
TEST_F(AdminOpsTest, UnreadableOpeningAmountFailsTheRead)
{
    // The status is 200 and the JSON is well formed, so the failure can come only from decoding
    // the amount.
    fake->push(FakeReply::json(
        200,
        Json::parse(R"({"data":{"as_of":"2025-01-01","lines":[{"kind":"bank","system_amount":"abc"}]}})")));
    EXPECT_THROW(awaitTask(api.openingProposal(QDate(2025, 1, 1))), BadAmountException);
}

} // namespace

} // namespace admin_ops_test
