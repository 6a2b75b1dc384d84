// The plan editor's save is a keyed write: after an unclear end (a server error) the same schedule goes
// again under the same key, and a version that waits for approval leaves the page with its banner.
#include "../screens/cashbook_fixture.h"
#include "screens/keyed_write.h"
#include "screens/operations/installments_screen.h"
#include "widgets/async_view.h"

namespace installments_keyed_test {

using namespace orv;
using namespace orv::test;

// A fake server stands behind the screen: each PUT has its key and body recorded and gets the next
// scripted reply, so a test can compare what two saves sent.
class PlanKeys : public CashbookTest
{
protected:
    void SetUp() override
    {
        Feature receivables;
        receivables.enabled = true;
        receivables.flags.insert(QStringLiteral("installments"), true);
        receivables.flags.insert(QStringLiteral("can_manage"), true);
        CashbookTest::SetUp();
        // The feature is added after the base set-up and reaches the session only through setCaps,
        // so both must happen before a screen is built.
        caps.features.insert(QStringLiteral("receivables"), receivables);
        s.services.session->setCaps(caps);
        s.server.on(QStringLiteral("GET /v1/accounting/orders/7/installments"), [](const HttpRequest &) {
            // With no active plan the editor has no open items to start from and splits the debt
            // of 300.00 into three parts.
            return ShellApi::data(Json::parse(R"({"order": {"id": 7, "debt": "300.00"}, "active": null, "versions": []})"));
        });
        s.server.on(QStringLiteral("PUT /v1/accounting/orders/7/installments"), [this](const HttpRequest &r) {
            // The key is stored before the reply is picked, so the first PUT takes replies[0] and
            // the second replies[1]. One PUT more than there are replies makes at() throw.
            keys << FakeTransport::header(r, "Idempotency-Key");
            bodies.push_back(FakeTransport::jsonBody(r));
            return replies.at(std::size_t(keys.size() - 1));
        });
    }

    QStringList keys;
    std::vector<Json> bodies;
    std::vector<FakeReply> replies;
};

TEST_F(PlanKeys, AnUnclearSaveGoesAgainUnderItsKeyAndAnApprovalHoldsThePage)
{
    // The 503 leaves it open whether the schedule was stored; the 202 says it was taken but waits
    // for approval 55.
    replies = {FakeReply::json(503, Json::parse(R"({"error": {"code": "UNAVAILABLE", "message": ""}})")),
               FakeReply::json(202, Json::parse(R"({"data": {"status": "pending_approval", "approval_id": 55,
                                                   "approval": {"id": 55, "kind": "debt.installments"}}})"))};
    auto *screen = new InstallmentsScreen(s.services, 7, QStringLiteral("QSM-7"), QStringLiteral("Mijoz"), nullptr);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view()->hasData(); }));
    settle();
    auto *edit = screen->findChild<Btn *>(QStringLiteral("inst-edit"));
    ASSERT_NE(edit, nullptr);
    edit->click();
    settle();
    ASSERT_TRUE(screen->isEditing());
    ASSERT_EQ(screen->rows().size(), 3u);
    screen->setReason(QStringLiteral("Mijoz iltimosi"));

    awaitTask(finished(screen->save()));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_FALSE(screen->errorText().isEmpty());
    EXPECT_TRUE(screen->isEditing());
    EXPECT_TRUE(screen->write()->isLocked()) << "the unclear save holds its key";
    // A changed schedule may not go while the unclear one is open.
    screen->split(QStringLiteral("2"));
    // The schedule now has two parts and no longer matches the held save, so it is stopped before
    // the server: the key count stays at 1.
    awaitTask(finished(screen->save()));
    EXPECT_EQ(keys.size(), 1) << "nothing else is sent under the held key";
    // Splitting into three again restores the schedule of the first save, which may then go out as
    // its retry.
    screen->split(QStringLiteral("3"));

    awaitTask(finished(screen->save()));
    ASSERT_EQ(keys.size(), 2);
    // An equal key with an equal body is what lets a server see a repeat of one write and not a
    // second plan.
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(bodies[0], bodies[1]);
    ASSERT_TRUE(screen->pending());
    EXPECT_FALSE(screen->isEditing());
    settle();
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("f2g-pending-banner")), nullptr);
    // While the version waits for approval, the button that would open another edit is gone too.
    EXPECT_EQ(screen->findChild<Btn *>(QStringLiteral("inst-edit")), nullptr);
}

} // namespace installments_keyed_test
