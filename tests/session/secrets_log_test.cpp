/*
 * Runs a whole session against scripted replies and then searches everything it logged for
 * secrets. The transport handler picks a reply by URL path and plants recognisable strings as
 * challenge, token and ticket, while a Qt message handler gathers the log text in g_lines.
 * Collection has to start before the first session step and end before the checks, which then look
 * for the planted strings and for the typed password, code and PIN.
 */
#include "fake_clock.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "session/memory_secure_store.h"
#include "session/session_controller.h"
#include "write_keys.h"

#include "api/http/http_orv_api.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"

#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>

namespace secrets_log_test {

using namespace orv;

namespace {

// Global because qInstallMessageHandler takes a plain function pointer, which cannot carry
// captured state.
QStringList g_lines;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines << message;
}

// The live client over a scripted server: the whole way from sign-in with a second factor through
// PIN set-up, unlock, a money write that times out, a wrong PIN and sign-out, with every debug line
// of the client and the session on.
TEST(SessionSecrets, NoPasswordPinTokenTicketOrCodeReachesTheLog)
{
    test::FakeClock clock{QDateTime(QDate(2025, 3, 10), QTime(9, 0))};
    auto transport = std::make_shared<test::FakeTransport>();
    bool pinAccepted = false;
    transport->handler = [&pinAccepted](const HttpRequest &r) {
        const QString path = r.url.path();
        const Json user = Json::parse(R"({"id":7,"username":"ana","full_name":"Ana"})");
        // Login gives out only a challenge; the token comes from the second-factor reply below.
        if (path == QLatin1String("/v1/auth/login"))
            return test::FakeReply::json(200, Json::parse(R"({"data":{"two_factor_required":true,"challenge":"ch-secret-1"}})"));
        if (path == QLatin1String("/v1/auth/2fa/verify")) {
            Json data = Json::parse(R"({"token":"tok-secret-9"})");
            data["user"] = user;
            Json body = Json::object();
            body["data"] = data;
            return test::FakeReply::json(200, body);
        }
        if (path == QLatin1String("/v1/accounting/devices"))
            return test::FakeReply::json(200, Json::parse(R"({"data":{"pin_set":false}})"));
        if (path == QLatin1String("/v1/accounting/capabilities"))
            return test::FakeReply::json(200, Json::parse(R"({"data":{"device":{"registered":true,"pin_set":false}}})"));
        if (path == QLatin1String("/v1/accounting/pin"))
            return test::FakeReply::json(200, Json::parse(R"({"data":{}})"));
        // The first unlock request gets a ticket and later ones a 422, so one handler provides
        // both the accepted and the refused PIN.
        if (path == QLatin1String("/v1/accounting/unlock")) {
            if (pinAccepted)
                return test::FakeReply::json(422, Json::parse(
                    R"({"error":{"code":"PIN_INVALID","message":"wrong","details":{"attempts_left":4}}})"));
            pinAccepted = true;
            return test::FakeReply::json(200, Json::parse(R"({"data":{"unlock_ticket":"ticket-secret-5"}})"));
        }
        if (path == QLatin1String("/v1/accounting/money"))
            return test::FakeReply::fail(TransportFailure::ReceiveTimeout);
        // Matched by prefix, so a lookup of any single command is answered with NOT_FOUND too.
        if (path.startsWith(QLatin1String("/v1/accounting/commands")))
            return test::FakeReply::json(404, test::errorBody("NOT_FOUND"));
        // Requests not scripted above succeed with empty data, so they do not break the run.
        return test::FakeReply::json(200, Json::parse(R"({"data":{}})"));
    };
    HttpOrvApi api(transport, QUrl(QStringLiteral("https://api.test")), test::fastTimings());
    MemorySecureStore store;
    SessionController session(api, store);

    QLoggingCategory::setFilterRules(QStringLiteral("orv.*=true"));
    g_lines.clear();
    // The handler is process-wide, so the previous one is kept to be put back; otherwise messages
    // from later tests would also land in g_lines.
    const QtMessageHandler previous = qInstallMessageHandler(collect);

    test::awaitTask(test::finished(session.start()));
    test::awaitTask(test::finished(session.login(QStringLiteral("ana"), QStringLiteral("hunter2-pass"))));
    test::awaitTask(test::finished(session.verifyTwoFactor(QStringLiteral("918273"))));
    test::awaitTask(test::finished(session.setPin(QStringLiteral("258013"), QStringLiteral("258013"))));
    // Read now and checked at the end, because the later lock and sign-out change the stage.
    const bool unlocked = session.stage() == SessionStage::Unlocked;
    MoneyDraft draft;
    draft.account = *AccountRef::parseKey(QStringLiteral("cashbox:1"));
    draft.amount = Money::som(5);
    draft.date = QDate(2025, 3, 10);
    PendingCommand command;
    // The same key as the write below, so the pending command and the request stand for one write.
    command.key = QStringLiteral("key-1");
    command.op = QStringLiteral("money.create");
    command.args = draft.toJson();
    // The timeout is kept as a value, not thrown, so the run goes on to the lock and sign-out.
    const std::optional<ApiError> timeout = test::errorOf(KeyedWriteTestAccess::money(session,
        [&api, draft] { return api.createMoney(draft, testWriteKey(QStringLiteral("key-1"))); }, command));
    session.lock();
    // The outcome is not checked; this step is here for what it logs.
    test::awaitTask(session.unlock(QStringLiteral("258013")));
    session.logout();
    // Sign-out is not awaited, so these rounds of the event loop let its queued work run while
    // messages are still collected.
    for (int i = 0; i < 100; ++i)
        QCoreApplication::processEvents();

    // Restored before the first assertion, since a failing ASSERT_TRUE returns at once and would
    // leave the collector installed.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    EXPECT_TRUE(unlocked);
    ASSERT_TRUE(timeout.has_value());
    EXPECT_TRUE(timeout->isNetwork());
    // Without this, an empty log would pass the search below without proving anything.
    EXPECT_GT(g_lines.size(), 10) << "the debug output was on";
    // A substring search, so a secret inside a longer URL or JSON body is found as well.
    for (const QString &line : g_lines)
        for (const char *secret : {"hunter2-pass", "258013", "tok-secret-9", "ticket-secret-5", "918273", "ch-secret-1"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
}

} // namespace
} // namespace secrets_log_test
