// What the capabilities tell each demo role, and the administrators' view of every device.
#include "api/models/capabilities.h"
#include "demo_raw_key.h"
#include "api/models/face.h"
#include "api/models/session.h"
#include "demo_fixture.h"
#include "gate.h"

namespace capabilities_test {

using namespace orv;
using namespace orv::test;

namespace {

// Signs in as different demo logins and checks what each is told it may do, then checks how
// devices are listed and revoked. The capability tests take a reply through one helper and compare
// it with fixed demo values. The device tests call the api directly, where a revocation depends on
// the role, an unlock ticket and, once a handler is set, a face check. The signed-in user, the
// tickets and the audit rows carry over from call to call within a test, so the order of calls
// decides the outcome.
class DemoCapabilities : public DemoTest
{
protected:
    // The login stays signed in after the return, so later calls in the same test run as that
    // user. Without a uid the reply describes no particular device.
    Capabilities capsOf(const QString &login, std::optional<QString> uid = std::nullopt)
    {
        signIn(login);
        return awaitTask(api.capabilities(std::move(uid)));
    }
};

} // namespace

TEST_F(DemoCapabilities, Accountant)
{
    const Capabilities c = capsOf(QStringLiteral("zevardor"));
    EXPECT_EQ(c.user->id, 501);
    EXPECT_TRUE(c.flag(QStringLiteral("money"), QStringLiteral("can_create")));
    EXPECT_TRUE(c.flag(QStringLiteral("money"), QStringLiteral("bank_out")));
    EXPECT_FALSE(c.flag(QStringLiteral("money"), QStringLiteral("owner_money")));
    EXPECT_TRUE(c.enabled(QStringLiteral("bank")));
    EXPECT_FALSE(c.flag(QStringLiteral("bank"), QStringLiteral("transit")));
    EXPECT_EQ(c.option(QStringLiteral("expenses"), QStringLiteral("pay_accounts")), u"any");
    EXPECT_TRUE(c.flag(QStringLiteral("settings"), QStringLiteral("manage")));
    EXPECT_FALSE(c.flag(QStringLiteral("settings"), QStringLiteral("admin")));
    EXPECT_EQ(c.option(QStringLiteral("approvals"), QStringLiteral("mode")), u"off");
    // The threshold is compared as text, so its two decimals and lack of separators count as well
    // as its value.
    EXPECT_EQ(c.option(QStringLiteral("approvals"), QStringLiteral("large_out_threshold")), u"10000000.00");
    EXPECT_TRUE(c.enabled(QStringLiteral("period_close")));
    EXPECT_EQ(c.option(QStringLiteral("ops"), QStringLiteral("handover_debt_policy")), u"on_accept");
    EXPECT_TRUE(c.permissions.contains(u"accounting.accountable.manage"));
    // The order of the list matters here. It is not alphabetical, since
    // accounting.accountable.manage is also in it and would sort earlier.
    EXPECT_EQ(c.permissions.first(), u"accounting.desktop.use");
    EXPECT_EQ(c.cashboxes.size(), 2);
    EXPECT_EQ(c.contractVersion, u"0.12");
    EXPECT_EQ(c.serverVersion, u"2026.10.01 (namuna)");
    EXPECT_EQ(c.minClientBuild, 1);
    // The demo's business day comes before the start date below, so the two must not be taken from
    // one another.
    EXPECT_EQ(c.businessDate->date(), QDate(2026, 3, 18));
    EXPECT_EQ(c.startDate->date(), QDate(2026, 10, 1));
    EXPECT_EQ(c.policy.idleLockSeconds, 300);
    EXPECT_EQ(c.operationTypes.size(), 18);
    EXPECT_EQ(c.operationTypes.valueOr(QStringLiteral("supplier_out"), {}), u"Taʼminotchiga toʻlov");
    EXPECT_EQ(c.methods.size(), 5);
    EXPECT_EQ(c.security.pinMode, u"device");
    EXPECT_FALSE(c.security.faceEnrolled);
}

TEST_F(DemoCapabilities, Director)
{
    const Capabilities c = capsOf(QStringLiteral("direktor"));
    EXPECT_FALSE(c.flag(QStringLiteral("money"), QStringLiteral("can_create")));
    EXPECT_TRUE(c.flag(QStringLiteral("money"), QStringLiteral("owner_money")));
    EXPECT_TRUE(c.flag(QStringLiteral("money"), QStringLiteral("can_reverse")));
    EXPECT_TRUE(c.flag(QStringLiteral("settings"), QStringLiteral("admin")));
    EXPECT_TRUE(c.flag(QStringLiteral("settings"), QStringLiteral("opening_approve")));
    EXPECT_TRUE(c.flag(QStringLiteral("security"), QStringLiteral("audit_export")));
    EXPECT_EQ(c.option(QStringLiteral("security"), QStringLiteral("audit")), u"all");
    EXPECT_TRUE(c.flag(QStringLiteral("receivables"), QStringLiteral("release_exception")));
    // Passes when either the section or its create flag is off, so it does not require the section
    // to be hidden.
    EXPECT_FALSE(c.enabled(QStringLiteral("expenses")) &&
                 c.flag(QStringLiteral("expenses"), QStringLiteral("can_create")));
    EXPECT_TRUE(c.permissions.contains(u"salaries.salary.approve"));
    // Sees the pay amounts but pays no salary: paying is a posting, which the director does not make.
    EXPECT_TRUE(c.flag(QStringLiteral("payroll"), QStringLiteral("amounts")));
    EXPECT_FALSE(c.flag(QStringLiteral("payroll"), QStringLiteral("can_pay")));
    EXPECT_FALSE(c.flag(QStringLiteral("suppliers"), QStringLiteral("can_pay")));
    EXPECT_TRUE(c.flag(QStringLiteral("suppliers"), QStringLiteral("can_add")));
}

TEST_F(DemoCapabilities, CashierIsRestricted)
{
    const Capabilities c = capsOf(QStringLiteral("kassir"));
    for (const char *feature : {"bank", "calendar", "debts", "suppliers", "expenses", "payroll", "reports"})
        EXPECT_FALSE(c.enabled(QString::fromLatin1(feature))) << feature;
    EXPECT_TRUE(c.enabled(QStringLiteral("money")));
    EXPECT_FALSE(c.flag(QStringLiteral("money"), QStringLiteral("bank_out")));
    // Expenses are switched off for this role in the loop above, yet the option still carries a
    // value; a caller has to test the section separately.
    EXPECT_EQ(c.option(QStringLiteral("expenses"), QStringLiteral("pay_accounts")), u"own_cashbox");
    EXPECT_EQ(c.option(QStringLiteral("security"), QStringLiteral("audit")), u"own");
    // Stops the test on a wrong count, because the next line indexes the first cashbox.
    ASSERT_EQ(c.cashboxes.size(), 1);
    EXPECT_EQ(c.cashboxes[0].id, 1);
    EXPECT_TRUE(c.restrictedCashier());
}

TEST_F(DemoCapabilities, PermissionsVersionFollowsThePermissions)
{
    const Capabilities accountant = capsOf(QStringLiteral("zevardor"));
    const Capabilities cashier = capsOf(QStringLiteral("kassir"));
    const Capabilities cashier2 = capsOf(QStringLiteral("kassir2"));
    // Recomputed from the list in the same reply, which ties the version to the permissions and
    // not to the user or the moment.
    EXPECT_EQ(accountant.permissionsVersion, DemoFrame::permVersion(accountant.permissions));
    EXPECT_EQ(cashier.permissionsVersion.size(), 16);
    EXPECT_NE(accountant.permissionsVersion, cashier.permissionsVersion);
    EXPECT_EQ(cashier.permissionsVersion, cashier2.permissionsVersion) << "same roles, same version";
    const Capabilities none = capsOf(QStringLiteral("user500"));
    EXPECT_TRUE(none.permissions.isEmpty());
    // A user with no permissions still gets a full 16-character version, not an empty one.
    EXPECT_EQ(none.permissionsVersion, u"4bf29ce484222325");
}

TEST_F(DemoCapabilities, DeviceState)
{
    const Capabilities anonymous = capsOf(QStringLiteral("kassir"));
    EXPECT_FALSE(anonymous.deviceRegistered);
    EXPECT_FALSE(anonymous.pinSet);
    // With no device named, the status still reads active, so it means something only together
    // with deviceRegistered.
    EXPECT_EQ(anonymous.deviceStatus, u"active");
    awaitTask(api.devices());
    // Still signed in as kassir; naming a uid is what changes the answer. A revoked device goes on
    // counting as registered and keeps its PIN mark.
    const Capabilities revoked = awaitTask(api.capabilities(QStringLiteral("seed-old-1")));
    EXPECT_TRUE(revoked.deviceRegistered);
    EXPECT_TRUE(revoked.pinSet);
    EXPECT_EQ(revoked.deviceStatus, u"revoked");
}

class DemoAdminDevices : public DemoTest
{
};

TEST_F(DemoAdminDevices, ListWhileUnlocked)
{
    signIn(QStringLiteral("direktor"));
    // Being signed in with the right role is not enough for this list: the same call succeeds only
    // after the unlock below.
    EXPECT_EQ(refusal(api.adminDevices(ListQuery())).code, u"UNLOCK_REQUIRED");
    unlockAs(QStringLiteral("direktor"));

    const Paged<Device> all = awaitTask(api.adminDevices(ListQuery()));
    ASSERT_EQ(all.total, 5);
    EXPECT_EQ(all.rows.front().name, u"PC") << "unlocked just now";
    EXPECT_EQ(all.rows.back().id, 14) << "never unlocked sorts last";
    EXPECT_EQ(all.rows[1].user->name, ledger().employee(508)->name);

    ListQuery revoked;
    revoked.params.insert(QStringLiteral("status"), QStringLiteral("revoked"));
    const Paged<Device> r = awaitTask(api.adminDevices(revoked));
    ASSERT_EQ(r.total, 1);
    EXPECT_EQ(r.rows[0].deviceUid, u"seed-old-1");

    ListQuery byName;
    // Padding and capitals in the search text do not stop it from matching two of the five
    // devices.
    byName.search = QStringLiteral("  MIRZAYEVA ");
    EXPECT_EQ(awaitTask(api.adminDevices(byName)).total, 2);

    signIn(QStringLiteral("zevardor"));
    // A wrong role is told FORBIDDEN, a different code from the UNLOCK_REQUIRED the director got
    // before unlocking.
    EXPECT_EQ(refusal(api.adminDevices(ListQuery())).code, u"FORBIDDEN");
}

TEST_F(DemoAdminDevices, RevokeWithAReason)
{
    unlockAs(QStringLiteral("direktor"));
    // The length is counted after trimming: these 8 characters leave 4, one short of the minimum
    // of 5.
    const ApiError shortReason = refusal(api.adminRevokeDevice(11, QStringLiteral("  abcd  ")));
    EXPECT_EQ(shortReason.code, u"REASON_REQUIRED");
    EXPECT_EQ(shortReason.message, u"Sababni yozing (kamida 5 belgi)");
    EXPECT_EQ(fieldErrors(shortReason, QStringLiteral("reason")),
              QStringList{QStringLiteral("Kamida 5 belgi")});
    // The reason is long enough here, so the refusal comes from the unknown id.
    EXPECT_EQ(refusal(api.adminRevokeDevice(999, QStringLiteral("yoʻqolgan"))).code, u"NOT_FOUND");
    // Refused writes leave no audit row, which is also why exactly one row is expected after the
    // successful one.
    EXPECT_TRUE(audited().empty());

    const Device d = awaitTask(api.adminRevokeDevice(11, QStringLiteral("  Oʻgʻirlangan  ")));
    EXPECT_EQ(d.status, u"revoked");
    // The trimmed reason is what the device keeps, and the audit row below holds the same text.
    EXPECT_EQ(d.revokeReason, u"Oʻgʻirlangan");
    EXPECT_EQ(d.user->id, 508);
    ASSERT_EQ(audited().size(), 1u);
    const AdminAuditRow row = audited()[0];
    EXPECT_EQ(row.action, u"accounting.device.revoke");
    EXPECT_EQ(row.entityId, 11);
    EXPECT_EQ(row.actor, u"Rahimov Anvar");
    EXPECT_EQ(row.details["reason"], "Oʻgʻirlangan");

    // Drops only the unlock; the director stays signed in and the next reason is valid, so the
    // missing ticket alone causes the refusal.
    api.setUnlockTicket(std::nullopt);
    EXPECT_EQ(refusal(api.adminRevokeDevice(12, QStringLiteral("kerak emas"))).code, u"UNLOCK_REQUIRED");
}

TEST_F(DemoAdminDevices, TheFaceGateAsksOnceAndKeepsTheTicket)
{
    unlockAs(QStringLiteral("direktor"));
    int asked = 0;
    bool cancel = true;
    // The handler holds the test's local variables by reference, so it must not be called once the
    // test body has ended. An empty result stands for a check the user gave up.
    api.setOnFaceRequired([&](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> {
        ++asked;
        if (cancel)
            co_return std::nullopt;
        // The expiry is set from the demo clock, which this test does not move, so the ticket
        // remains valid for the writes that follow.
        co_return FaceTicket{QStringLiteral("face-1"), clock.now().addSecs(300)};
    });
    const ApiError cancelled = refusal(api.adminRevokeDevice(11, QStringLiteral("Oʻgʻirlangan")));
    EXPECT_EQ(cancelled.code, u"FACE_CANCELLED");
    EXPECT_EQ(cancelled.status, 428);
    EXPECT_EQ(awaitTask(api.devices()).size(), 1u);
    EXPECT_TRUE(audited().empty()) << "a cancelled check changes nothing";

    cancel = false;
    awaitTask(api.adminRevokeDevice(11, QStringLiteral("Oʻgʻirlangan")));
    awaitTask(api.adminRevokeDevice(12, QStringLiteral("Oʻgʻirlangan")));
    // One call for the cancelled check, one for device 11 and none for device 12 make 2. The
    // cancelled check left nothing to reuse, and listing the devices asked for no face.
    EXPECT_EQ(asked, 2) << "the kept ticket serves the second write";

    api.setToken(QStringLiteral("another session"));
    awaitTask(api.adminRevokeDevice(13, QStringLiteral("Oʻgʻirlangan")));
    EXPECT_EQ(asked, 3) << "a ticket is kept for one token only";
}

TEST_F(DemoAdminDevices, WritesWaitingOnOneFaceCheckShareItAndReadTheStateAfterIt)
{
    unlockAs(QStringLiteral("direktor"));
    Gate gate;
    int asked = 0;
    // A coroutine lambda does not copy its captures into its own frame, so the stored handler has
    // to stay alive while it waits at the gate; it reads the clock through this afterwards.
    api.setOnFaceRequired([&gate, &asked, this](FaceRequirement) -> QCoro::Task<std::optional<FaceTicket>> {
        ++asked;
        co_await gate.wait();
        co_return FaceTicket{QStringLiteral("face-1"), clock.now().addSecs(300)};
    });
    // Neither write is awaited yet. Both run as far as the face check and stop there, the second
    // joining the check the first one opened.
    auto first = api.adminRevokeDevice(11, QStringLiteral("Oʻgʻirlangan"));
    auto second = api.adminRevokeDevice(12, QStringLiteral("Oʻgʻirlangan"));
    EXPECT_EQ(asked, 1) << "one check serves both";

    // While the check is open the session changes hands: the writes must see the new user.
    signIn(QStringLiteral("kassir"));
    // Must follow the sign-in above: opened earlier, the writes would continue as the director.
    // Both receive a valid face ticket, so only the role read after the wait can refuse them.
    gate.open();
    // The loop goes over pointers because a task can be moved but not copied; each is moved out
    // once and must not be used again.
    for (auto *write : {&first, &second}) {
        const std::optional<ApiError> e = errorOf(std::move(*write));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, u"FORBIDDEN");
    }
    EXPECT_TRUE(audited().empty());
    // Reads the demo's stored devices directly instead of the administrators' list, as the user
    // signed in now is the cashier.
    for (const FakeDevice &d : frame().devices.raw(orv::test::raw()))
        if (d.id == 11 || d.id == 12) {
            EXPECT_EQ(d.status, u"active");
        }
}
} // namespace capabilities_test
