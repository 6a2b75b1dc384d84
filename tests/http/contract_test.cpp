// The live client is one OrvApi: every family's operations are reached through the contract and
// run on the same request frame (one transport, one session).
#include "api/models/accounts.h"
#include "api/models/approvals.h"
#include "api/models/capabilities.h"
#include "api/models/f2g_security.h"
#include "api/models/meetings.h"
#include "api/models/payroll.h"
#include "api/orv_api.h"
#include "fake_transport.h"
#include "frame_harness.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::test;

namespace {

class ContractTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    FrameHarness client{fake, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    OrvApi &api = client;

    QString lastCall() const
    {
        const HttpRequest &r = fake->request(fake->count() - 1);
        return QString::fromLatin1(r.method) + u' ' + r.url.path();
    }
};

} // namespace

TEST_F(ContractTest, EachFamilyRunsOnTheOneFrame)
{
    fake->handler = [](const HttpRequest &) { return FakeReply::json(200, Json::parse(R"({"data":[]})")); };
    client.setToken(QStringLiteral("tok"));

    awaitTask(finished(api.logout()));
    EXPECT_EQ(lastCall(), u"POST /v1/auth/logout");
    awaitTask(api.cashboxes());
    EXPECT_EQ(lastCall(), u"GET /v1/accounting/cashboxes");
    awaitTask(api.payrollMonths(2025));
    EXPECT_TRUE(lastCall().startsWith(u"GET /v1/accounting/payroll"));
    awaitTask(api.meetingsMine());
    EXPECT_TRUE(lastCall().startsWith(u"GET /v1/"));
    awaitTask(api.approvalsSummary());
    EXPECT_TRUE(lastCall().contains(u"approvals"));
    awaitTask(api.totpStatus());
    EXPECT_TRUE(lastCall().contains(u"2fa") || lastCall().contains(u"totp"));

    // One session: every request carried the bearer token set once on the client.
    for (std::size_t i = 0; i < fake->count(); ++i)
        EXPECT_EQ(FakeTransport::header(fake->request(i), "Authorization"), "Bearer tok");
}
