// Settings, users and roles, cashboxes and cashiers, categories: the administrators' writes with
// their checks, their audit rows, and the books left as they were.
#include "api/models/accounts.h"
#include "demo_raw_key.h"
#include "api/models/expenses.h"
#include "api/models/settings_admin.h"
#include "demo_fixture.h"

namespace admin_test {

using namespace orv;
using namespace orv::test;

namespace {

// Fixture for the administrators' writes, signed in as the director. The tests call the API, then
// look at the ledger, the frame's settings and the audit rows to see what a write left behind.
class DemoAdmin : public DemoTest
{
protected:
    void SetUp() override { signIn(QStringLiteral("direktor")); }

    // Waits for a patch that should pass; refusedPatch is its counterpart for one that should not.
    // A patch carries just the fields the test sets.
    AccountingSettings patch(SettingsPatch p) { return awaitTask(api.updateSettings(std::move(p))); }
    ApiError refusedPatch(SettingsPatch p) { return refusal(api.updateSettings(std::move(p))); }
};

// A complete set that passes the checks and switches Click on; tests spoil or clear single fields
// of it. Bank account 3 exists in the demo. The secret is a recognisable text, so that the audit
// test can search for it.
ClickSettingsPatch fullClick()
{
    ClickSettingsPatch c;
    c.serviceId = QStringLiteral("1234");
    c.merchantId = QStringLiteral("5678");
    c.merchantUserId = QStringLiteral("u1");
    c.returnUrl = QStringLiteral("https://shop.uz/back");
    c.secretKey = QStringLiteral("s3cr3t-value");
    c.bankAccountId = 3;
    return c;
}

} // namespace

TEST_F(DemoAdmin, SettingsViews)
{
    const AccountingSettings admin = awaitTask(api.adminSettings());
    EXPECT_EQ(admin.startDate->date(), QDate(2026, 10, 1));
    // The window that the demo starts with; the checks of refused patches rely on these values
    // too.
    EXPECT_EQ(admin.payWindow, (PayWindow{14, 16, false}));
    EXPECT_EQ(admin.webEntryRolesAvailable.size(), 5);
    ASSERT_EQ(admin.bankAccounts.size(), 2u);
    EXPECT_EQ(admin.bankAccounts[0].bankName, u"Kapitalbank");
    EXPECT_TRUE(admin.click.prepareUrl.endsWith(u"/v1/click/prepare"));
    EXPECT_EQ(admin.duePolicy.valueOr(QStringLiteral("rest"), {}), u"ready_plus_credit_days");

    // The same settings seen by a cashier: the start date is equal, but the roles, bank accounts
    // and Click addresses come back empty rather than causing a refusal. Asking for the
    // administrators' view is what gives 403.
    signIn(QStringLiteral("kassir"));
    const AccountingSettings user = awaitTask(api.settings());
    EXPECT_EQ(user.startDate, admin.startDate);
    EXPECT_TRUE(user.webEntryRolesAvailable.isEmpty());
    EXPECT_TRUE(user.bankAccounts.empty());
    EXPECT_TRUE(user.click.prepareUrl.isEmpty());
    EXPECT_EQ(refusal(api.adminSettings()).status, 403);
}

TEST_F(DemoAdmin, SettingsChecks)
{
    SettingsPatch second;
    // 2 November is one day off: the books can start on the first of a month only.
    second.startDate = QDate(2026, 11, 2);
    const ApiError day = refusedPatch(second);
    EXPECT_EQ(day.code, u"VALIDATION_FAILED");
    EXPECT_EQ(day.message, u"Hisob boshlanishi — faqat oyning 1-sanasi");
    EXPECT_EQ(fieldErrors(day, QStringLiteral("start_date")),
              QStringList{QStringLiteral("Oyning 1-sanasi boʻlsin")});

    // One window for each way to break the rule 1 ≤ start ≤ end ≤ 28: reversed, starting below 1,
    // and ending past 28.
    for (const PayWindow bad : {PayWindow{15, 14, false}, PayWindow{0, 10, false}, PayWindow{20, 29, true}}) {
        SettingsPatch p;
        p.advanceWindow = bad;
        const ApiError e = refusedPatch(p);
        EXPECT_EQ(e.message, u"Oraliq 1–28 kunlar ichida, boshi oxiridan katta boʻlmasin");
        EXPECT_EQ(fieldErrors(e, QStringLiteral("advance_window")),
                  QStringList{QStringLiteral("1 ≤ boshi ≤ oxiri ≤ 28")});
    }
    SettingsPatch roles;
    // One known role beside an unknown one: the known one does not save the patch.
    roles.webEntryBlockedRoles = QStringList{QStringLiteral("cashier"), QStringLiteral("boss")};
    EXPECT_EQ(refusedPatch(roles).message, u"Nomaʼlum rol");

    SettingsPatch click;
    // A good pay window travels with two bad Click fields. Both errors must arrive in one refusal,
    // and the window must not be saved, which the check for 14–16 below confirms.
    click.payWindow = PayWindow{1, 3, true};
    click.click = fullClick();
    click.click->merchantId = QStringLiteral("12a");
    click.click->bankAccountId = 9;
    const ApiError fields = refusedPatch(click);
    EXPECT_EQ(fields.message, u"Maydonlarni tekshiring");
    EXPECT_EQ(fieldErrors(fields, QStringLiteral("click.merchant_id")),
              QStringList{QStringLiteral("Faqat raqam")});
    EXPECT_EQ(fieldErrors(fields, QStringLiteral("click.bank_account_id")),
              QStringList{QStringLiteral("Bank hisobi topilmadi")});
    EXPECT_EQ(frame().settings.payWindow, (PayWindow{14, 16, false})) << "a refused patch changes nothing";
    // Covers all the refusals so far: none of them may leave an audit row.
    EXPECT_TRUE(audited().empty());

    SettingsPatch edge;
    // The upper limit itself, as a window of a single day, is accepted.
    edge.payWindow = PayWindow{28, 28, true};
    edge.advanceWindow = PayWindow{1, 5, false};
    EXPECT_EQ(patch(edge).payWindow, (PayWindow{28, 28, true}));
    SettingsPatch clear;
    clear.advanceWindow = PayWindow{2, 6, false};
    // The patch both sets 2–6 and clears. The window ends up absent, so the 1–5 saved just before
    // is gone as well.
    clear.clearAdvance = true;
    EXPECT_FALSE(patch(clear).advanceWindow) << "the clear wins";
}

TEST_F(DemoAdmin, ClickSecretIsKeptButNeverShownOrLogged)
{
    SettingsPatch p;
    p.click = fullClick();
    const AccountingSettings on = patch(p);
    EXPECT_TRUE(on.click.enabled);
    EXPECT_TRUE(on.click.secretKeySet);
    EXPECT_EQ(on.click.bankAccountId, 3);

    SettingsPatch masked;
    masked.click = fullClick();
    // What a form sends back when the secret was shown masked. Taken literally, it would overwrite
    // the real secret with dots.
    masked.click->secretKey = QStringLiteral("••••••");
    EXPECT_TRUE(patch(masked).click.enabled) << "the mask keeps the stored secret";

    SettingsPatch cleared;
    cleared.click = fullClick();
    // No new secret and an explicit clear. The other fields are still complete, so Click goes off
    // for want of the secret alone.
    cleared.click->secretKey.reset();
    cleared.click->clearSecret = true;
    const AccountingSettings off = patch(cleared);
    EXPECT_FALSE(off.click.enabled);
    EXPECT_FALSE(off.click.secretKeySet);

    // One row per patch, in order; the assertion guards the indexing below. The rows say that the
    // secret was changed or cleared, not what it is.
    ASSERT_EQ(audited().size(), 3u);
    EXPECT_EQ(audited()[0].details["click"]["secret_key"], "changed");
    EXPECT_FALSE(audited()[1].details["click"].contains("secret_key")) << "nothing changed";
    EXPECT_EQ(audited()[2].details["click"]["secret_key"], "cleared");
    // Searches the whole details as text, so the secret would be found under whatever key it
    // slipped in.
    for (const AdminAuditRow &row : audited())
        EXPECT_EQ(row.details.dump().find("s3cr3t"), std::string::npos);
}

TEST_F(DemoAdmin, UsersAndRoles)
{
    ListQuery all;
    // Large enough to bring all 15 users in one page, since the rows are indexed and searched
    // below.
    all.perPage = 50;
    const Paged<AccountingUser> users = awaitTask(api.accountingUsers(all));
    ASSERT_EQ(users.total, 15);
    QStringList withRoles;
    // The four users with roles come first, sorted by name; the fifth row is the first one without
    // a role.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(users.rows[std::size_t(i)].accountingRoles.isEmpty());
        withRoles << users.rows[std::size_t(i)].name;
    }
    QStringList sorted = withRoles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(withRoles, sorted);
    EXPECT_TRUE(users.rows[4].accountingRoles.isEmpty());
    for (const AccountingUser &u : users.rows) {
        if (u.id == 508) {
            EXPECT_EQ(u.cashboxes.at(0).id, 1);
        }
    }

    ListQuery cashiers;
    // The empty part and the unknown role are passed over without an error, leaving the two
    // cashiers that the role list also counts.
    cashiers.params.insert(QStringLiteral("role"), QStringLiteral("cashier,,nobody"));
    EXPECT_EQ(awaitTask(api.accountingUsers(cashiers)).total, 2);

    const std::vector<AccountingRole> roles = awaitTask(api.accountingRoles());
    ASSERT_EQ(roles.size(), 3u);
    EXPECT_EQ(roles[2].code, u"cashier");
    EXPECT_EQ(roles[2].users, 2);
}

TEST_F(DemoAdmin, SetUserRoles)
{
    const ApiError unknownRole = refusal(api.setUserRoles(500, {QStringLiteral("boss")}));
    EXPECT_EQ(unknownRole.message, u"Rollar: director, accountant, cashier");
    EXPECT_EQ(fieldErrors(unknownRole, QStringLiteral("roles")), QStringList{unknownRole.message});
    // An empty role list is allowed, so the refusal can only concern the user.
    EXPECT_EQ(refusal(api.setUserRoles(4242, {})).code, u"NOT_FOUND");

    // User 1 is the only director at this point, and taking the role away would leave none.
    const ApiError last = refusal(api.setUserRoles(1, {QStringLiteral("accountant")}));
    EXPECT_EQ(last.code, u"LAST_DIRECTOR");
    EXPECT_EQ(last.status, 409);

    // The role given twice is stored once. This also makes a second director, without which the
    // change to user 1 below would be refused again.
    awaitTask(api.setUserRoles(500, {QStringLiteral("director"), QStringLiteral("director")}));
    EXPECT_EQ(frame().user(500)->accountingRoles, QStringList{QStringLiteral("director")});
    awaitTask(api.setUserRoles(1, {QStringLiteral("accountant")}));
    // User 1 is the one signed in, so the change takes effect on the running session. The test has
    // to sign in as the new director to go on.
    EXPECT_FALSE(frame().can(QStringLiteral("accounting.admin.manage")))
        << "the permissions follow the roles";

    signIn(QStringLiteral("user500"));
    // Changing a cashier into an accountant keeps the assignment; removing every role drops it.
    awaitTask(api.setUserRoles(508, {QStringLiteral("accountant")}));
    EXPECT_EQ(ledger().cashboxCashiers.at(1), std::vector<qint64>{508});
    awaitTask(api.setUserRoles(508, {}));
    // Checked in the stored assignment and, below, in the cashbox as the ledger lists it, so the
    // two cannot drift apart.
    EXPECT_TRUE(ledger().cashboxCashiers.at(1).empty());
    EXPECT_TRUE(ledger().cashboxes(orv::test::raw()).at(1).cashiers.isEmpty());
    // The audit names the role held at the moment of removal, accountant, not the earlier cashier.
    EXPECT_EQ(audited().back().details["removed"][0], "accountant");
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoAdmin, CreateCashbox)
{
    const ApiError empty = refusal(api.createCashbox(QStringLiteral("   ")));
    EXPECT_EQ(empty.message, u"Kassa nomini kiriting");
    EXPECT_EQ(fieldErrors(empty, QStringLiteral("name")), QStringList{QStringLiteral("Nomi majburiy")});
    // Names are compared trimmed and without regard to case, so this clashes with "Asosiy kassa".
    EXPECT_EQ(refusal(api.createCashbox(QStringLiteral("  ASOSIY KASSA "))).message,
              u"Bunday nomli kassa bor");
    EXPECT_EQ(refusal(api.createCashbox(QString(121, u'k'))).code, u"VALIDATION_FAILED");

    const Account made = awaitTask(api.createCashbox(QStringLiteral(" Filial kassasi ")));
    EXPECT_EQ(made.ref.id, 3);
    EXPECT_EQ(made.ref.name, u"Filial kassasi");
    EXPECT_TRUE(made.isActive);
    // A new cashbox starts with no money, no cashiers and no opening record that could upset the
    // books.
    EXPECT_TRUE(made.balance.isZero());
    EXPECT_TRUE(made.cashiers.isEmpty());
    EXPECT_EQ(audited().back().action, u"cash.cashbox.create");
    EXPECT_EQ(awaitTask(api.adminCashboxes()).size(), 3u);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoAdmin, ARefusedCashboxUpdateChangesNothing)
{
    // Cashbox 1 has today's open shift, cashbox 2 its opening balance.
    const ApiError shift = refusal(api.updateCashbox(1, false, QStringLiteral("Yangi nom")));
    // The update asks to archive and rename at once; the rename must fall with the archiving, as
    // the name checks below show.
    EXPECT_EQ(shift.code, u"SHIFT_ALREADY_OPEN");
    const ApiError money = refusal(api.updateCashbox(2, false, QStringLiteral("Yangi nom")));
    EXPECT_EQ(money.code, u"CASHBOX_NOT_EMPTY");
    EXPECT_EQ(money.message,
              u"Qoldigʻi bor kassa arxivlanmaydi: qoldiq 800\u00A0000 soʻm — avval oʻtkazma qiling");
    // The message has the amount formatted for reading, with a non-breaking space; the details
    // carry it plain.
    EXPECT_EQ(money.details["balance"], "800000.00");
    EXPECT_EQ(ledger().cashboxRefs(orv::test::raw())[0].name, u"Asosiy kassa");
    EXPECT_EQ(ledger().cashboxRefs(orv::test::raw())[1].name, u"Sex kassasi");
    EXPECT_TRUE(audited().empty());
    EXPECT_EQ(refusal(api.updateCashbox(77, true)).message, u"Kassa topilmadi");

    // An absent active flag leaves that state alone, so the money in the cashbox is no obstacle to
    // a rename. The name is stored trimmed, while the audit row keeps it as it was typed.
    const Account renamed = awaitTask(api.updateCashbox(2, std::nullopt, QStringLiteral(" Sex ")));
    EXPECT_EQ(renamed.ref.name, u"Sex");
    EXPECT_EQ(audited().back().details["name"], " Sex ");
}

TEST_F(DemoAdmin, AnEmptyCashboxIsArchivedAndBack)
{
    // A fresh cashbox has neither an open shift nor a balance, the two things that block
    // archiving.
    const qint64 id = awaitTask(api.createCashbox(QStringLiteral("Vaqtinchalik"))).ref.id;
    EXPECT_FALSE(awaitTask(api.updateCashbox(id, false)).isActive);
    EXPECT_EQ(awaitTask(api.capabilities(std::nullopt)).cashboxes.size(), 2) << "gone from the capabilities";
    EXPECT_EQ(awaitTask(api.adminCashboxes()).size(), 3u) << "the administrators still see it";
    EXPECT_TRUE(awaitTask(api.updateCashbox(id, true)).isActive);
    EXPECT_EQ(awaitTask(api.capabilities(std::nullopt)).cashboxes.size(), 3);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoAdmin, SetCashiers)
{
    // User 509 is acceptable, 4242 does not exist: one bad id refuses the whole list, and the
    // field error names it.
    const ApiError missing = refusal(api.setCashiers(2, {509, 4242}));
    EXPECT_EQ(missing.message, u"Foydalanuvchi topilmadi");
    EXPECT_EQ(fieldErrors(missing, QStringLiteral("user_ids")),
              QStringList{QStringLiteral("#4242 topilmadi")});
    // User 500 exists but has no role that allows a cashbox, so this is a different refusal, and
    // it names the person.
    const ApiError notCashier = refusal(api.setCashiers(2, {500}));
    EXPECT_EQ(notCashier.code, u"NOT_A_CASHIER");
    EXPECT_TRUE(
        notCashier.message.startsWith(ledger().employee(500)->name + QStringLiteral(": kassaga faqat")));
    EXPECT_EQ(fieldErrors(notCashier, QStringLiteral("user_ids")),
              QStringList{QStringLiteral("Kassir emas")});
    EXPECT_EQ(refusal(api.setCashiers(9, {508})).message, u"Kassa topilmadi");
    // After three refusals the assignment is still the one the demo started with.
    EXPECT_EQ(ledger().cashboxCashiers.at(2), std::vector<qint64>{509});

    const Account account = awaitTask(api.setCashiers(2, {508, 508, 501}));
    // The new list replaces the old one, so 509 is out; the duplicate is dropped and the given
    // order kept.
    EXPECT_EQ(ledger().cashboxCashiers.at(2), (std::vector<qint64>{508, 501}));
    EXPECT_EQ(account.cashiers.size(), 2);
    EXPECT_EQ(audited().back().details["user_ids"].size(), 3u) << "the ids as given";
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoAdmin, Categories)
{
    EXPECT_EQ(awaitTask(api.categories()).size(), 17u);
    // The second argument lets in one more category, which the plain list leaves out.
    EXPECT_EQ(awaitTask(api.categories(std::nullopt, true)).size(), 18u);
    EXPECT_EQ(awaitTask(api.categories(Direction::Inflow)).size(), 2u);

    const Category made = awaitTask(
        api.createCategory(Direction::Outflow, QStringLiteral("other"), QStringLiteral("Xayriya"), true));
    EXPECT_EQ(made.id, 118);
    EXPECT_TRUE(made.code.isEmpty());
    EXPECT_EQ(
        refusal(api.createCategory(Direction::Outflow, QStringLiteral("other"), QStringLiteral(" "), false))
            .code,
        u"VALIDATION_FAILED");

    // Only the active flag is set in the update, so the name and the comment requirement must
    // survive it.
    const Category archived = awaitTask(api.updateCategory(made.id, CategoryUpdate().setIsActive(false)));
    EXPECT_FALSE(archived.isActive);
    EXPECT_EQ(archived.name, u"Xayriya");
    EXPECT_TRUE(archived.requiresComment);
    // The name is given, so the unknown id is what gets refused.
    EXPECT_EQ(refusal(api.updateCategory(4242, CategoryUpdate().setName(QStringLiteral("x")))).code,
              u"NOT_FOUND");
}

} // namespace admin_test
