/*
 * Checks that a money write cut off by the death of its process is found again and settled without
 * being sent twice. The parent test runs a loopback server and starts copies of this program as
 * children: one signs in, stores a command and hangs on the write until it is killed, the next
 * restores the session and asks the server how the command ended. The processes share the
 * credentials under one service name and the idempotency key, which the parent reads from the
 * first child's output. The children must run in that order, because the second depends on what
 * the first left in the store.
 */
#include "frame_harness.h"
#include "keyring_support.h"
#include "loopback_server.h"
#include "session/os_secure_store.h"
#include "session/pending_commands.h"
#include "session/session_controller.h"
#include "write_keys.h"

#include "api/http/http_orv_api.h"
#include "api/http/qt_transport.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/uuid.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdio>

namespace crash_safety_test {

using namespace orv;

namespace {

using test::LoopbackReply;
using test::LoopbackRequest;

// Both children and the final check in the parent open the store under this name; with different
// names they would not see each other's credentials.
const QString kService = QStringLiteral("orv-test-crash");
// Small parts, so the stored list is split across several credentials in the real store.
constexpr int kPartBytes = 256;

void say(const QString &line)
{
    // Output to a pipe is normally held in a buffer, and a killed process never writes that buffer
    // out. Without the flush the parent would not receive the "sending" line.
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

Json user()
{
    return Json::parse(R"({"id":7,"username":"ana","full_name":"Ana Karimova"})");
}

// The accounting server of the test: money writes hang until the client dies; afterwards the
// command-status operation reports the write as carried out.
LoopbackReply serve(const LoopbackRequest &r)
{
    // The reply depends on the path alone, not on the method, the body or earlier calls, so both
    // children meet a server that behaves the same.
    const QString path = r.path();
    Json body = Json::object();
    if (path == QLatin1String("/v1/auth/login")) {
        body["data"] = Json::object();
        body["data"]["token"] = "tok-crash";
        body["data"]["user"] = user();
        return LoopbackReply::json(200, body);
    }
    if (path == QLatin1String("/v1/accounting/devices"))
        return LoopbackReply::json(200, Json::parse(R"({"data":{"pin_set":true}})"));
    if (path == QLatin1String("/v1/accounting/capabilities")) {
        body["data"] = Json::parse(R"({"device":{"registered":true,"pin_set":true}})");
        body["data"]["user"] = user();
        return LoopbackReply::json(200, body);
    }
    if (path == QLatin1String("/v1/accounting/unlock"))
        return LoopbackReply::json(200, Json::parse(R"({"data":{"unlock_ticket":"ticket-crash"}})"));
    if (path == QLatin1String("/v1/accounting/money"))
        return LoopbackReply::hold();
    // The command's key is the rest of the path. Every key gets the same success here, so the test
    // itself has to check which key was asked for.
    if (path.startsWith(QLatin1String("/v1/accounting/commands/")))
        return LoopbackReply::json(200, Json::parse(
            R"({"data":{"status":"succeeded","response_status":201,"data":{"id":99}}})"));
    return LoopbackReply::json(404, Json::parse(R"({"error":{"code":"NOT_FOUND"}})"));
}

// The order of the members matters: session is built from api and store, so it is declared after
// them, is constructed last and is destroyed first.
struct ChildSession
{
    ChildSession()
        : api(std::make_shared<QtTransport>(), QUrl(qEnvironmentVariable("ORV_CRASH_URL")), test::fastTimings()),
          store([] {
              OsSecureStore::Options o;
              o.service = kService;
              o.partBytes = kPartBytes;
              return o;
          }()),
          session(api, store)
    {
    }
    HttpOrvApi api;
    OsSecureStore store;
    SessionController session;
};

// The first process: signs in, unlocks, and starts a money write whose answer never comes. The test
// kills it with SIGKILL while the request hangs.
void storeAndHang()
{
    ChildSession c;
    test::awaitTask(test::finished(c.session.start()));
    test::awaitTask(test::finished(c.session.login(QStringLiteral("ana"), QStringLiteral("pw"))));
    test::awaitTask(c.session.unlock(QStringLiteral("258013")));
    // A failed ASSERT only returns from this function. The child then ends without a "sending"
    // line and with a non-zero exit code, and the parent stops waiting at its time limit.
    ASSERT_EQ(c.session.stage(), SessionStage::Unlocked);
    MoneyDraft draft;
    draft.operationType = OperationType::CustomerIn;
    draft.account = *AccountRef::parseKey(QStringLiteral("cashbox:3"));
    draft.amount = Money::som(1250000);
    draft.date = QDate(2025, 3, 10);
    draft.customerId = 12;
    // The comment alone takes 178 bytes of UTF-8, 58 for the words and 120 for the filler, against
    // parts of 256 bytes. The letters and signs of several bytes also put text that is not plain
    // ASCII through the store.
    draft.comment = QStringLiteral("Toʻlov, shartnoma №14 — «Baraka» MChJ uchun avans; ") + QString(120, u'x');
    PendingCommand command;
    command.key = uuidV4();
    command.op = QStringLiteral("money.create");
    command.title = QStringLiteral("Kirim: Baraka");
    command.amount = draft.amount;
    command.args = draft.toJson();
    // The key has to be printed before the write starts, since the process is not expected to get
    // past the await below.
    say(QStringLiteral("sending ") + command.key);
    // The lambda holds api by reference, which works because c outlives the await; draft and key
    // are copied. The request carries the same key as the stored command, and that is what lets a
    // later process ask about this very write.
    HttpOrvApi &api = c.api;
    const QString key = command.key;
    test::awaitTask(
        KeyedWriteTestAccess::money(c.session, [&api, draft, key] { return api.createMoney(draft, testWriteKey(key)); }, command));
    say(QStringLiteral("answered: the server was meant to hang"));
}

// The next process: restores the session, unlocks and checks the stored commands at the server.
void resolve()
{
    ChildSession c;
    test::awaitTask(test::finished(c.session.start()));
    // There is no login in this process: start() alone has to reach Locked, using what the killed
    // process left behind.
    ASSERT_EQ(c.session.stage(), SessionStage::Locked);
    test::awaitTask(c.session.unlock(QStringLiteral("258013")));
    ASSERT_EQ(c.session.stage(), SessionStage::Unlocked);
    const std::vector<PendingOutcome> outcomes = test::awaitTask(c.session.checkPending());
    // The outcomes are printed before the checks below, so the parent sees them even when a check
    // fails. A command without an offered key prints an empty one, which the parent's search for
    // the full line does not match.
    for (const PendingOutcome &o : outcomes)
        say(QStringLiteral("outcome %1 %2")
                .arg(KeyedWriteTestAccess::offeredKey(c.session, o.command.id).value_or(QString()),
                     QString::fromLatin1(pendingStateKey(o.state))));
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(test::awaitTask(testStoredCommands(c.session).all()).empty());
    say(QStringLiteral("resolved"));
}

// Uses the default options, unlike the other roles. The outcome is only printed and the exit code
// stays 0 either way, so the parent must read the text.
void probeWithoutService()
{
    OsSecureStore store;
    say(test::awaitTask(store.probe()) ? QStringLiteral("probe: true") : QStringLiteral("probe: false"));
}

// Not a test of its own but the entry point of the child processes. The DISABLED_ prefix keeps it
// out of normal runs; startChild() passes the flag and the filter that select it. Run without a
// role, it ends in the FAIL branch.
TEST(DISABLED_KeyringChild, Run)
{
    const QString role = test::childRole();
    if (role == QLatin1String("store-and-hang"))
        storeAndHang();
    else if (role == QLatin1String("resolve"))
        resolve();
    else if (role == QLatin1String("probe-without-service"))
        probeWithoutService();
    else
        FAIL() << "unknown role " << role.toStdString();
}

TEST(CrashSafety, AKilledWriteIsFoundAfterUnlockAndResolvedNotResent)
{
    test::LoopbackServer server;
    server.handler = serve;
    const QStringList env{QStringLiteral("ORV_CRASH_URL=") + server.baseUrl().toString()};
    // Counts afresh on each call from the server's full list of requests. The server lives in the
    // parent, so the count covers both children.
    auto moneyPosts = [&server] {
        return std::count_if(server.requests().begin(), server.requests().end(), [](const LoopbackRequest &r) {
            return r.method == "POST" && r.path() == QLatin1String("/v1/accounting/money");
        });
    };

    QProcess first;
    test::startChild(first, QStringLiteral("store-and-hang"), env);
    // waitUntil() keeps this process's event loop turning while the child works. The kill must
    // wait for the request to arrive: earlier, there would be no write in flight to recover.
    ASSERT_TRUE(test::waitUntil([&] { return moneyPosts() == 1; }, std::chrono::seconds(60)))
        << first.readAllStandardOutput().toStdString() << first.readAllStandardError().toStdString();
    // On Unix this is SIGKILL, which the child cannot handle: no destructor runs and nothing more
    // is saved. Whatever the second child finds was stored before this moment.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(20'000));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    const QString firstOut = QString::fromUtf8(first.readAllStandardOutput());
    const QString key = QRegularExpression(QStringLiteral("sending (\\S+)")).match(firstOut).captured(1);
    ASSERT_FALSE(key.isEmpty()) << firstOut.toStdString();
    // The search cannot come back empty, as the wait above has already seen one such POST, so post
    // may be dereferenced.
    const auto post = std::find_if(server.requests().begin(), server.requests().end(),
                                   [](const LoopbackRequest &r) { return r.path() == QLatin1String("/v1/accounting/money"); });
    EXPECT_EQ(post->header("Idempotency-Key"), key);

    QProcess second;
    test::startChild(second, QStringLiteral("resolve"), env);
    ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    const QString secondOut = QString::fromUtf8(second.readAllStandardOutput());
    // A failed check inside the child makes its test run exit with a non-zero code, so this line
    // also carries the checks made in resolve().
    EXPECT_EQ(second.exitCode(), 0) << secondOut.toStdString() << second.readAllStandardError().toStdString();
    EXPECT_TRUE(secondOut.contains(QStringLiteral("outcome ") + key + QStringLiteral(" pending.done")))
        << secondOut.toStdString();

    // Nothing sent twice, the outcome asked once, and nothing left in the store.
    EXPECT_EQ(moneyPosts(), 1);
    EXPECT_EQ(std::count_if(server.requests().begin(), server.requests().end(), [&](const LoopbackRequest &r) {
                  return r.path() == QStringLiteral("/v1/accounting/commands/") + key;
              }),
              1);
    // Opened with the children's service name and part size, to look at the same entry. The read
    // must give no value at all; a stored empty list would fail here.
    OsSecureStore::Options o;
    o.service = kService;
    o.partBytes = kPartBytes;
    OsSecureStore store(o);
    EXPECT_EQ(test::awaitTask(store.read(QString::fromLatin1(PendingCommands::kStoreKey))), std::nullopt);
}

} // namespace
} // namespace crash_safety_test
