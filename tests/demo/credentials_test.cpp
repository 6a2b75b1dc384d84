// The demo's credentials live in the demo server alone: the live client neither accepts nor logs
// them, and the core library (which the live client is part of) does not even hold them.
#include "api/models/session.h"
#include "demo_fixture.h"
#include "fake_transport.h"

#include <QFile>
#include <QLoggingCategory>

namespace credentials_test {

using namespace orv;
using namespace orv::test;

namespace {

// The demo's built-in secrets: password, second-factor code and the seeded devices' PINs.
QStringList demoSecrets()
{
    // The password and the code are read from a default DemoOptions and follow any change there,
    // while the PINs are literals to be kept in step with the seeded devices by hand. The tests
    // pick entries by index (0 password, 1 code, 2 the PIN of seed-kassa-1), so the order matters.
    const DemoOptions defaults;
    return {defaults.password,        defaults.secondFactorCode, QStringLiteral("264815"),
            QStringLiteral("370958"), QStringLiteral("357914"),  QStringLiteral("641508")};
}

// Kept at file scope because a Qt message handler is a plain function pointer and cannot carry
// state of its own.
QStringList g_logged;

void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged.append(message);
}

} // namespace

TEST(DemoCredentials, TheDemoAcceptsThem)
{
    FakeClock clock(demoMorning());
    FakeOrvApi api(instantOptions(&clock));
    EXPECT_TRUE(awaitTask(api.login(QStringLiteral("kassir"), demoSecrets()[0], {})).token);
    EXPECT_TRUE(awaitTask(api.verifyTwoFactor({}, demoSecrets()[1])).token);
    awaitTask(api.login(QStringLiteral("kassir"), demoSecrets()[0], {}));
    awaitTask(api.devices());
    EXPECT_EQ(awaitTask(api.unlock(QStringLiteral("seed-kassa-1"), demoSecrets()[2], std::nullopt)).outcome,
              UnlockOutcome::Ok);
}

TEST(DemoCredentials, TheLiveClientNeitherAcceptsNorLogsThem)
{
    auto fake = std::make_shared<FakeTransport>();
    // Whatever is sent gets a 401, so an attempt could succeed only if the client judged the
    // secret itself.
    fake->handler = [](const HttpRequest &) {
        Json body = Json::object();
        body["error"] = Json::object();
        body["error"]["code"] = "INVALID_CREDENTIALS";
        return FakeReply::json(401, body);
    };
    HttpOrvApi live(fake, QUrl(QStringLiteral("https://api.test")), fastTimings());

    QLoggingCategory::setFilterRules(QStringLiteral("orv.*=true"));
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const std::optional<ApiError> login =
        errorOf(live.login(QStringLiteral("kassir"), demoSecrets()[0], QStringLiteral("PC")));
    const std::optional<ApiError> code =
        errorOf(live.verifyTwoFactor(QStringLiteral("qz-vafo"), demoSecrets()[1]));
    const UnlockResult unlock =
        awaitTask(live.unlock(QStringLiteral("seed-kassa-1"), demoSecrets()[2], std::nullopt));
    // Restored before the first ASSERT, which leaves the test on failure and would otherwise keep
    // collect installed for the tests that follow.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    ASSERT_TRUE(login);
    EXPECT_EQ(login->code, u"INVALID_CREDENTIALS") << "the server decides, not the client";
    ASSERT_TRUE(code);
    EXPECT_NE(unlock.outcome, UnlockOutcome::Ok);
    EXPECT_EQ(fake->count(), 3u) << "every attempt went to the server";
    EXPECT_FALSE(g_logged.isEmpty()) << "the client's request log was on";
    for (const QString &line : g_logged)
        for (const QString &secret : demoSecrets())
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST(DemoCredentials, TheCoreLibraryDoesNotHoldThem)
{
    QFile core(QStringLiteral(ORV_CORE_FILE));
    ASSERT_TRUE(core.open(QIODevice::ReadOnly)) << ORV_CORE_FILE;
    const QByteArray bytes = core.readAll();
    // A floor on the size catches a wrong or nearly empty file, in which finding no secret would
    // prove nothing.
    ASSERT_GT(bytes.size(), 100000);
    // Each secret is searched for in both encodings a literal may be stored in: a six-digit PIN is
    // 6 bytes as UTF-8 and 12 as UTF-16, and a search for one form does not find the other.
    for (const QString &secret : demoSecrets()) {
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();
        // QStringLiteral keeps text as UTF-16.
        const QByteArray utf16(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2);
        EXPECT_FALSE(bytes.contains(utf16)) << secret.toStdString();
    }
}

} // namespace credentials_test
