// Accounting settings, cashboxes and their cashiers, users and roles, every user's devices and the
// opening balances as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/accounts.h"
#include "api/models/opening_balance.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// AccountingSettings is the answer of three rows, the two reads and the update, so a change to it
// changes what all three are held to. The click secret itself is no member of an answer: only the
// flag secret_key_set is, while secret_key stands in the update's body. OpeningDoc serves both the
// saved documents and the proposal, with as_of and lines as its only required members. Objects
// written inline, such as those in bank_accounts, have no record name, so a judgement labels them
// by operation and path.
const Record kAdminRecords[] = {
    {"PayWindow", "from_day:i to_day:i enforced?:b"},
    {"ClickSettings",
     "enabled?:b service_id? merchant_id? merchant_user_id? return_url? secret_key_set?:b bank_account_id?:i "
     "webhook_urls?:{prepare? complete?}"},
    {"AccountingSettings",
     "start_date?:d go_live_date?:d start_date_locked?:b go_live_approved?:b backdate_days?:i "
     "pay_window?:@PayWindow advance_window?:@PayWindow web_entry_blocked_roles?:[s] "
     "web_entry_roles_available?:[s] click?:@ClickSettings bank_accounts?:[{id:i name bank_name?}] "
     "due_policy?:<s>"},
    {"AccountingRole", "code name? label? users?:i"},
    {"AccountingUser",
     "id:i full_name? name? username? phone? position? status? roles?:[{code name?}] accounting_roles?:[s] "
     "cashboxes?:[{id:i name}]"},
    {"OpeningLine",
     "kind ref_type? ref_id:i name? system_amount?:m actual_amount?:m reason? difference?:m"},
    {"OpeningDoc",
     "id?:i as_of:d status? lines:[@OpeningLine] prepared_by?:@Ref approved_by?:@Ref approved_at?:t note?"},
};

// Builds the argument of the updateSettings row. The short form sets the pay window alone, so the
// row's body has to mark the other members with '?'; the full form gives a value for each of the
// five members that body names. A member added to the body needs a value here too, or the full
// call never exercises it.
SettingsPatch settingsPatch(bool full)
{
    SettingsPatch p;
    p.payWindow = PayWindow{14, 16, true};
    // The new secret key and the flag that clears it are set together so that one call has a value
    // for both optional members of the click body. That serves the check of the wire's member
    // names; it is not an example of a meaningful change of settings.
    if (full) {
        p.startDate = QDate(2025, 1, 1);
        p.advanceWindow = PayWindow{25, 27, false};
        p.webEntryBlockedRoles = QStringList{QStringLiteral("cashier")};
        ClickSettingsPatch click;
        click.serviceId = QStringLiteral("s1");
        click.merchantId = QStringLiteral("m1");
        click.merchantUserId = QStringLiteral("u1");
        click.returnUrl = QStringLiteral("https://firm.uz/ok");
        click.secretKey = QStringLiteral("new-secret");
        click.clearSecret = true;
        click.bankAccountId = 3;
        p.click = click;
    }
    return p;
}

} // namespace

// `full` changes only what a call can leave out. updateCashbox passes is_active as false or not at
// all but gives the name both times, and setCashiers passes two ids or an empty list, where
// user_ids stays required. The paged rows, accountingUsers and adminDevices, return a view of
// their answer; the others return a null Json, so the demo check has no kept members to compare
// for them. Rows with `key` true, saveOpening and approveOpening, also hand over a write key. In
// paths "{}" takes the id of the call: with the default ids adminRevokeDevice asks for
// devices/51/revoke.
std::vector<Op> adminOps()
{
    // Covers only this family's own records. The rows also name Cashbox and OpeningDoc names Ref,
    // both from the shared table, and Device is in neither, so parse these shapes after allOps()
    // has registered the families. Each further call of allOps() passes the same table again.
    addRecords(kAdminRecords);
    return {
        {"settings", {"GET", "/v1/accounting/settings", "", "", false, "data:@AccountingSettings"},
         ORV_WIRE_CALL(awaitTask(a.settings()); return Json();)},
        {"adminSettings", {"GET", "/v1/accounting/admin/settings", "", "", false, "data:@AccountingSettings"},
         ORV_WIRE_CALL(awaitTask(a.adminSettings()); return Json();)},
        {"updateSettings",
         {"PATCH", "/v1/accounting/admin/settings", "",
          "start_date?:d pay_window?:@PayWindow advance_window?:@PayWindow web_entry_blocked_roles?:[s] "
          "click?:{service_id merchant_id merchant_user_id return_url secret_key? clear_secret?:b "
          "bank_account_id?:i}",
          false, "data:@AccountingSettings"},
         ORV_WIRE_CALL(awaitTask(a.updateSettings(settingsPatch(full))); return Json();)},
        {"adminCashboxes", {"GET", "/v1/accounting/admin/cashboxes", "per_page:i", "", false, "data:[@Cashbox]"},
         ORV_WIRE_CALL(awaitTask(a.adminCashboxes()); return Json();)},
        {"createCashbox", {"POST", "/v1/accounting/admin/cashboxes", "", "name", false, "data:@Cashbox"},
         ORV_WIRE_CALL(awaitTask(a.createCashbox(QStringLiteral("Filial"))); return Json();)},
        {"updateCashbox",
         {"PATCH", "/v1/accounting/admin/cashboxes/{}", "", "name? is_active?:b", false, "data:@Cashbox"},
         ORV_WIRE_CALL(awaitTask(a.updateCashbox(1, full ? std::optional<bool>(false) : std::nullopt,
                                                 QStringLiteral("Asosiy")));
                       return Json();)},
        {"setCashiers", {"PUT", "/v1/accounting/admin/cashboxes/{}/cashiers", "", "user_ids:[i]", false,
                         "data:@Cashbox"},
         ORV_WIRE_CALL(awaitTask(a.setCashiers(1, full ? QList<qint64>{501, 502} : QList<qint64>{})); return Json();)},
        {"accountingUsers",
         {"GET", "/v1/accounting/admin/users", "$list", "", false, "data:[@AccountingUser] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.accountingUsers(listQuery(full))));)},
        {"accountingRoles", {"GET", "/v1/accounting/admin/roles", "", "", false, "data:[@AccountingRole]"},
         ORV_WIRE_CALL(awaitTask(a.accountingRoles()); return Json();)},
        {"setUserRoles",
         {"PUT", "/v1/accounting/admin/users/{}/roles", "", "roles:[s]", false,
          "data:{user_id?:i accounting_roles?:[s] added?:[s] removed?:[s]}"},
         ORV_WIRE_CALL(awaitTask(a.setUserRoles(501, {QStringLiteral("accountant")})); return Json();)},
        {"adminDevices", {"GET", "/v1/accounting/admin/devices", "$list", "", false, "data:[@Device] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.adminDevices(listQuery(full))));)},
        {"adminRevokeDevice",
         {"POST", "/v1/accounting/admin/devices/{}/revoke", "", "reason", false, "data:@Device"},
         ORV_WIRE_CALL(awaitTask(a.adminRevokeDevice(id.other, QStringLiteral("yoʻqoldi"))); return Json();)},
        {"openingBalances", {"GET", "/v1/accounting/opening-balances", "", "", false, "data:[@OpeningDoc]"},
         ORV_WIRE_CALL(awaitTask(a.openingBalances()); return Json();)},
        {"openingProposal",
         {"GET", "/v1/accounting/opening-balances/proposal", "as_of:d", "", false, "data:@OpeningDoc"},
         ORV_WIRE_CALL(awaitTask(a.openingProposal(QDate(2025, 1, 1))); return Json();)},
        {"saveOpening",
         {"POST", "/v1/accounting/opening-balances", "",
          "as_of:d note? lines:[{kind ref_id:i actual_amount:m reason?}]", true, "data:@OpeningDoc"},
         ORV_WIRE_CALL(OpeningLineInput line; line.kind = OpeningKind::Bank; line.refId = 3;
                       line.actualAmount = Money::som(1500); line.reason = full ? QStringLiteral("bank") : QString();
                       awaitTask(a.saveOpening(QDate(2025, 1, 1), testWriteKey(QStringLiteral("k-open")), {line},
                                               full ? QStringLiteral("izoh") : QString()));
                       return Json();)},
        {"approveOpening",
         {"POST", "/v1/accounting/opening-balances/{}/approve", "", "", true, "data:@OpeningDoc"},
         ORV_WIRE_CALL(awaitTask(a.approveOpening(id.other, testWriteKey(QStringLiteral("k-appr")))); return Json();)},
    };
}

} // namespace orv::test::wire
