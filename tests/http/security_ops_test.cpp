/*
 * Runs the two-factor, audit and salary-approval operations of the HTTP client against a scripted
 * transport, so a test decides each answer and can read back the request that was sent. The order
 * in a test is fixed: queue a reply or install a handler, await the operation, then check the
 * recorded request, the decoded value or the raised error. The fixture's transport, frame and
 * callback log are shared by the calls within one test, so later checks build on what earlier
 * calls left behind.
 */
#include "api/http/http_security_api.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "write_keys.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <functional>

namespace security_ops_test {

using namespace orv;
using namespace orv::test;

namespace {


using SecurityClient = PartClient<HttpSecurityApi>;

// The members are built in the order they are declared, and each needs the one before: the frame
// takes the transport, and the api takes the frame. Reordering them would hand over an object that
// is not yet constructed.
class SecurityOpsTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    FrameHarness frame{fake, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    SecurityClient api{frame};
    CallbackLog log;

    void SetUp() override
    {
        log.bind(frame);
        // The chosen firm is why the accounting GETs below expect firm_id=3 at the end of their
        // query, while the auth paths and the approval POST expect none.
        frame.setFirmId(3);
    }
};

// One operation: what it must send, and what it makes of a scripted answer.
struct SecCase
{
    const char *name;
    // Awaits the operation and reduces its result to one string, so that operations with different
    // result types fit in one table.
    std::function<QString(SecurityClient &)> run; // the decoded result, summed up
    const char *method;
    const char *path;
    const char *query;   // exactly as sent, still encoded
    // An empty object is not the same as no body: "{}" expects those two bytes to be sent, nullptr
    // expects nothing.
    const char *body;    // byte-exact JSON, or nullptr for none
    const char *key;     // the Idempotency-Key, or nullptr for none
    const char *answer;  // the server's body
    const char *decoded; // what run gives back
};

QString row(const SalaryApprovalRow &r)
{
    return QStringLiteral("salary %1 rev %2").arg(r.salaryId).arg(r.revision);
}

TEST_F(SecurityOpsTest, EveryOperationSendsAndDecodes)
{
    ListQuery audit(2, 50);
    audit.search = QStringLiteral("login");
    audit.from = QDate(2025, 3, 1);
    audit.to = QDate(2025, 3, 31);
    audit.filters.insert(QStringLiteral("action"), QStringLiteral("delete"));
    // Collides on purpose with the date range set above. The expected query holds from=2025-03-01
    // once, in the place of the stale value and ahead of actor, and gains to=2025-03-31 after
    // actor.
    audit.params.insert(QStringLiteral("from"), QStringLiteral("stale"));
    audit.params.insert(QStringLiteral("actor"), QStringLiteral("7"));
    audit.sort = QStringLiteral("-at");

    // With no end date, the expected query has no "to" at all. It also shows the defaults of a
    // plain ListQuery, page 1 with 25 rows.
    ListQuery fromOnly;
    fromOnly.from = QDate(2025, 1, 15);

    const SecCase cases[] = {
        {"totpStatus",
         [](SecurityClient &c) {
             const TotpStatus s = awaitTask(c.totpStatus());
             // The -1 keeps a missing count apart from a real count of 0.
             return QStringLiteral("enabled %1, left %2")
                 .arg(s.enabled)
                 .arg(s.recoveryCodesLeft.value_or(-1));
         },
         "GET", "/v1/auth/2fa/status", "", nullptr, nullptr,
         R"({"data":{"enabled":true,"recovery_codes_left":6}})", "enabled 1, left 6"},
        {"totpSetup with everything",
         [](SecurityClient &c) {
             // Only the recovery code is trimmed here: "  abcd-efgh " goes out as "abcd-efgh",
             // while the code and the password keep their spaces.
             const TotpSetup s = awaitTask(c.totpSetup(QStringLiteral(" 123 456 "), QStringLiteral(" pa ss "),
                                                       QStringLiteral("  abcd-efgh ")));
             // Splits the secret into blocks of four for reading, so 16 characters become four
             // groups.
             return s.grouped();
         },
         "POST", "/v1/auth/2fa/setup", "",
         R"({"password":" pa ss ","code":" 123 456 ","recovery_code":"abcd-efgh"})", nullptr,
         R"({"data":{"secret":"JBSWY3DPEHPK3PXP"}})", "JBSW Y3DP EHPK 3PXP"},
        {"totpSetup with nothing",
         [](SecurityClient &c) {
             // A null code, an absent password and a blank recovery code are each left out, which
             // leaves "{}" as the body. The bare "{}" answer must also decode without an error.
             awaitTask(c.totpSetup(QString(), std::nullopt, QStringLiteral("   ")));
             return QStringLiteral("sent");
         },
         "POST", "/v1/auth/2fa/setup", "", "{}", nullptr, "{}", "sent"},
        {"totpConfirm",
         [](SecurityClient &c) {
             // Unlike in totpSetup, the code is trimmed here, so " 654321 " is sent as "654321".
             const TotpConfirmResult r = awaitTask(c.totpConfirm(QStringLiteral(" 654321 ")));
             return r.recoveryCodes.join(u',') + QStringLiteral(" token ") +
                    r.token.value_or(QStringLiteral("none"));
         },
         "POST", "/v1/auth/2fa/confirm", "", R"({"code":"654321","client":"desktop"})", nullptr,
         R"({"data":{"recovery_codes":["a1","b2"],"token":"t-9"}})", "a1,b2 token t-9"},
        {"totpRecoveryCodes",
         [](SecurityClient &c) {
             // Elements that are not text are kept in their text form, so 42, 1.5 and true come
             // back as strings. The code is trimmed and the password is not.
             return awaitTask(c.totpRecoveryCodes(QStringLiteral(" 111222 "), QStringLiteral(" pw ")))
                 .join(u'|');
         },
         "POST", "/v1/auth/2fa/recovery-codes", "", R"({"password":" pw ","code":"111222"})", nullptr,
         R"({"data":{"recovery_codes":["x-1",42,1.5,true]}})", "x-1|42|1.5|true"},
        {"totpRecoveryCodes without a list",
         [](SecurityClient &c) {
             // A text where the list should be gives an empty list, not a list of one. The null
             // password is still sent, as "", whereas totpSetup leaves out an absent one.
             return QString::number(awaitTask(c.totpRecoveryCodes(QStringLiteral("1"), QString())).size());
         },
         "POST", "/v1/auth/2fa/recovery-codes", "", R"({"password":"","code":"1"})", nullptr,
         R"({"data":{"recovery_codes":"x-1"}})", "0"},
        {"verifyRecoveryCode",
         [](SecurityClient &c) {
             // The challenge goes back exactly as given, spaces included; only the recovery code
             // is trimmed.
             const LoginResult r =
                 awaitTask(c.verifyRecoveryCode(QStringLiteral(" ch-1 "), QStringLiteral(" rc-77 ")));
             return r.token.value_or(QStringLiteral("none"));
         },
         "POST", "/v1/auth/2fa/verify", "",
         R"({"challenge":" ch-1 ","recovery_code":"rc-77","client":"desktop"})", nullptr,
         R"({"data":{"token":"tok-2"}})", "tok-2"},
        // Dates as plain parameters, replacing a parameter of the same name; never as date filters.
        {"auditLog",
         [&](SecurityClient &c) {
             const auto p = awaitTask(c.auditLog(audit));
             return QStringLiteral("%1 rows, first %2").arg(p.rows.size()).arg(p.rows.at(0).id);
         },
         "GET", "/v1/accounting/audit",
         "page=2&per_page=50&q=login&filter%5Baction%5D=delete&from=2025-03-01&actor=7&to=2025-03-31&sort=-"
         "at&firm_id=3",
         nullptr, nullptr, R"({"data":[{"id":91}]})", "1 rows, first 91"},
        {"auditLog from only",
         [&](SecurityClient &c) { return QString::number(awaitTask(c.auditLog(fromOnly)).rows.size()); },
         "GET", "/v1/accounting/audit", "page=1&per_page=25&from=2025-01-15&firm_id=3", nullptr, nullptr,
         R"({"data":[]})", "0"},
        {"salaryApprovalRows",
         [](SecurityClient &c) {
             // The month is padded to two digits, so 2025 and 3 give 2025-03. The element "x" is
             // dropped because it is not an object, and a total of 250 at 100 per page still leads
             // to no second request.
             const auto rows = awaitTask(c.salaryApprovalRows(2025, 3));
             return QStringLiteral("%1: %2").arg(rows.size()).arg(rows.empty() ? QString() : row(rows[0]));
         },
         "GET", "/v1/accounting/payroll/months/2025-03", "page=1&per_page=100&firm_id=3", nullptr, nullptr,
         R"({"data":[{"salary_id":4,"revision":2},"x"],"meta":{"total":250}})", "1: salary 4 rev 2"},
        {"salaryApprovalRows without a list",
         [](SecurityClient &c) { return QString::number(awaitTask(c.salaryApprovalRows(2024, 12)).size()); },
         "GET", "/v1/accounting/payroll/months/2024-12", "page=1&per_page=100&firm_id=3", nullptr, nullptr,
         R"({"data":{"salary_id":4}})", "0"},
        {"approveSalary with a row",
         [](SecurityClient &c) { return row(awaitTask(c.approveSalary(4, 2, testWriteKey("k-ap")))); },
         "POST", "/v1/payroll/4/approve", "", R"({"expected_revision":2})", "k-ap",
         R"({"data":{"row":{"salary_id":4,"revision":3},"salary_id":99}})", "salary 4 rev 3"},
        {"approveSalary by id",
         [](SecurityClient &c) { return row(awaitTask(c.approveSalary(4, 2, testWriteKey("k-ap")))); },
         "POST", "/v1/payroll/4/approve", "", R"({"expected_revision":2})", "k-ap",
         R"({"data":{"id":5,"revision":3}})", "salary 5 rev 3"},
        {"approveSalary by the request's id",
         [](SecurityClient &c) { return row(awaitTask(c.approveSalary(4, 2, testWriteKey("k-ap")))); },
         "POST", "/v1/payroll/4/approve", "", R"({"expected_revision":2})", "k-ap",
         R"({"data":{"row":"not an object","revision":3}})", "salary 4 rev 3"},
    };

    // The three approvals in the table fix where the salary id comes from: the row object first
    // (4, not the outer 99), then the id in data (5), then the id of the request (4) when the row
    // is not an object.
    for (const SecCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The transport keeps the requests of earlier cases, so the count before the call is the
        // index of the request this case will add.
        const std::size_t i = fake->count();
        fake->push(FakeReply::text(200, QByteArray(c.answer)));
        EXPECT_EQ(c.run(api).toStdString(), c.decoded);
        // Checks that the operation sent exactly one request, and stops here if not, since
        // request(i) might not exist.
        ASSERT_EQ(fake->count(), i + 1);
        const HttpRequest &r = fake->request(i);
        EXPECT_EQ(r.method.toStdString(), c.method);
        // Compared in encoded form, because a decoded comparison would hide a wrong or missing
        // percent-encoding such as %5B in the audit filter.
        EXPECT_EQ(r.url.path(QUrl::FullyEncoded).toStdString(), c.path);
        EXPECT_EQ(r.url.query(QUrl::FullyEncoded).toStdString(), c.query);
        EXPECT_EQ(r.body.toStdString(), c.body ? c.body : "");
        if (c.key)
            EXPECT_EQ(FakeTransport::header(r, "Idempotency-Key").toStdString(), c.key);
        else
            EXPECT_FALSE(r.headers.contains("Idempotency-Key"));
    }
}

// A 401 on a two-factor path refuses the code, not the session, so it must reach the caller as an
// error without setting off the session callbacks.
TEST_F(SecurityOpsTest, TwoFactorRefusalsFireNoSessionCallback)
{
    fake->push(FakeReply::json(401, errorBody("INVALID_CODE")));
    auto e = errorOf(api.totpConfirm(QStringLiteral("1")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "INVALID_CODE");
    EXPECT_EQ(e->status, 401);

    fake->push(FakeReply::json(401, errorBody("ACCOUNT_BLOCKED")));
    e = errorOf(api.verifyRecoveryCode(QStringLiteral("c"), QStringLiteral("r")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "ACCOUNT_BLOCKED");
    EXPECT_EQ(log.fired(), "") << "only thrown";

    fake->push(FakeReply::json(401, errorBody("UNAUTHENTICATED")));
    // The counterpart on an ordinary path. The log is not cleared in between, so a lone
    // "unauthorized" also proves that the two refusals before it added nothing.
    EXPECT_TRUE(errorOf(api.salaryApprovalRows(2025, 1)));
    EXPECT_EQ(log.fired(), "unauthorized") << "outside the two-factor paths a 401 ends the session";
}

TEST_F(SecurityOpsTest, AuditLogIsComingSoonOnA404)
{
    // A handler answers each request alike, so both calls meet the same 404. Only auditLog turns
    // it into COMING_SOON; approveSalary keeps the server's code.
    fake->handler = [](const HttpRequest &) { return FakeReply::json(404, errorBody("NOT_FOUND")); };
    auto e = errorOf(api.auditLog(ListQuery()));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "COMING_SOON");
    e = errorOf(api.approveSalary(1, 1, testWriteKey("k")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, "NOT_FOUND");
}

TEST_F(SecurityOpsTest, AQueuedApprovalIsRaised)
{
    // 202 is a success status, so the operation has to look at the status inside data to see that
    // the approval was only queued.
    fake->push(FakeReply::json(
        202, Json::parse(R"({"data":{"status":"pending_approval","approval":{"id":12,"kind":"salary"}}})")));
    try {
        awaitTask(api.approveSalary(4, 2, testWriteKey("k-ap")));
        // Without this line the test would pass when the call simply returned.
        ADD_FAILURE() << "a queued approval must be raised";
    } catch (const PendingApproval &p) {
        EXPECT_EQ(p.id, 12);
        EXPECT_EQ(p.kind, "salary");
    }
}

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList g_logged;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged << message;
}

TEST_F(SecurityOpsTest, SecretsNeverReachTheLog)
{
    // Filter rules and the message handler belong to the whole process, so both are put back
    // before the checks below.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.*=true"));
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);

    frame.setToken(QStringLiteral("bearer-secret"));
    fake->push(FakeReply::json(200, Json::parse(R"({"data":{"secret":"JBSWY3DPEHPK3PXP"}})")));
    const TotpSetup setup =
        awaitTask(api.totpSetup(QStringLiteral("918273"), QStringLiteral("hunter2-pass"), std::nullopt));
    fake->push(FakeReply::json(200, Json::parse(R"({"data":{"recovery_codes":["rc-aaaa-1111"]}})")));
    const QStringList codes =
        awaitTask(api.totpRecoveryCodes(QStringLiteral("918273"), QStringLiteral("hunter2-pass")));
    // Prints the decoded setup itself, so its debug output is held to the same rule as the
    // frame's.
    qDebug() << setup;

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    // Shows that the secrets really passed through the client; otherwise their absence from the
    // log would prove nothing.
    EXPECT_EQ(setup.secret, "JBFHX9CSUMMI2IFV");
    EXPECT_EQ(codes, QStringList{"rc-aaaa-1111"});
    // An empty log would let the loop below pass without checking a single line.
    EXPECT_FALSE(g_logged.isEmpty()) << "the frame's debug output was on";
    // Covers both directions: the password, code and bearer token that were sent, and the secret
    // and recovery code that came back.
    for (const QString &line : g_logged)
        for (const char *secret :
             {"JBFHX9CSUMMI2IFV", "hunter2-pass", "918273", "rc-aaaa-1111", "bearer-secret"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
}

} // namespace

} // namespace security_ops_test
