// Referrals, reward policies and rewards, customer notifications, contracts and the client register as
// the server's wire documents them.
#include "wire_ops.h"

#include "api/file_save.h"
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/notifications.h"
#include "api/models/referral.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Names the JSON shapes behind the referral, notification, contract and client answers;
// referralOps registers them and its endpoint rows point to them by @ name. Money is typed :m, but
// rate has no type suffix, in line with policyDraft, which gives it as text. Members typed *, such
// as basis and policy_snapshot, are left open, so a change inside them is not pinned here. Angle
// brackets hold a map: channels?:<b> maps keys to booleans, and templates?:<<s>> maps keys to
// further maps of strings.
const Record kReferralRecords[] = {
    {"ReferralRow",
     "id:i status? referrer?:{full_name? id?:i} candidate_name candidate_company? candidate_phone? need? "
     "customer_id?:i customer_name? customer_match? conflict_with_id?:i submitted_at?:t status_label? "
     "candidate_inn? note? source? has_orders?:b policy?:{mode?} reviewed_at?:t decision_note?"},
    {"ReferralPolicyModel",
     "id?:i policy_id?:i name version?:i mode fixed_amount?:m rate? bonus_amount?:m cap_amount?:m "
     "eligibility? pro_rata?:b status? allow_stack?:b existing_customer_rule? active_from?:d active_to?:d "
     "validity_days?:i created_by?:i approved_by?:i activated_at?:t"},
    {"ReferralRewardEvent",
     "kind source_event_id? new_amount?:m delta?:m reason? created_at?:t id?:i old_amount?:m actor_id?:i"},
    {"ReferralRewardRow",
     "id:i referrer?:{full_name? position? id?:i} customer_name? order_number? mode policy_version?:i "
     "policy?:{name? rate?} rate? target_amount?:m entitlement_amount?:m approved_amount?:m paid_amount?:m "
     "reversed_amount?:m remaining_amount?:m status? status_label? settlement_status? calc_revision?:i "
     "payroll_month? reconciliation_required?:b order_total?:m collected?:m delivered?:b basis_amount?:m "
     "formula? basis?:* policy_snapshot?:* events?:[@ReferralRewardEvent] allocations?:[*] "
     "payroll_components?:[*] referral_id?:i customer_id?:i order_id?:i mode_label? eligibility_status? "
     "settlement_label? calculated_at?:t approved_at?:t approved_by?:i row_version?:i profit_checked?:b "
     "audit?:[*] referral?:*"},
    {"CustomerNotificationPolicyModel",
     "version?:i enabled?:b send_time? daily_limit_per_customer?:i pause?:{active?:b reason? until?} "
     "channels?:<b> events?:<<b>> templates?:<<s>> default_templates?:<<s>> event_codes?:[s] "
     "channel_status?:<s> quiet_hours?:{from? to?}"},
    {"CustomerNotificationRow",
     "id:i event channel? status? status_reason? customer_name? order_number? payment_number? recipient? "
     "attempts?:i provider_message_id? last_error? created_at?:t body? retryable?:b customer_id?:i lang? "
     "template_version?:i policy_version?:i accepted_at?:t delivered_at?:t"},
    {"ContractRow",
     "id:i number version?:i versions_count?:i status? status_label? template? date?:d generated_at?:t "
     "first_date?:d customer?:{id:i name inn?} order?:{id:i number status? due_date?:d} amount:m paid?:m "
     "debt?:m contract_amount?:m payment_state? payment_state_label? pdf_path? manager?:@Ref"},
    {"ClientRow",
     "id?:i customer?:{id:i code? type? name contact? phone? inn?} manager?:@Ref segment? is_blocked?:b "
     "orders_count?:i open_orders?:i orders_total?:m paid?:m debt?:m opening_debt?:m advance?:m balance?:m "
     "overdue?:m due_soon?:m days_overdue_max?:i next_due_date?:d last_order_at?:d first_order_at?:d "
     "credit_limit?:m created_at?:t"},
};

// One answer contract for the five reward calls that return the reward directly in data: read,
// approve, reject, reverse and recalculate. An edit here changes all five. The settle call does
// not use it, because its contract puts the row one level down, under reward, where it may also be
// absent.
#define ORV_WIRE_REWARD "data:@ReferralRewardRow"

// Builds the policy that createReferralPolicy posts. Only name and mode are set in both variants.
// The contract also requires eligibility, pro_rata, allow_stack and existing_customer_rule, which
// nothing here assigns, so what is sent for them rests on the values a fresh ReferralPolicyDraft
// holds. The optional members are left for the full variant.
ReferralPolicyDraft policyDraft(bool full)
{
    ReferralPolicyDraft d;
    d.name = QStringLiteral("Asosiy");
    // The mode is the same in both variants, while the amount that goes with it is set only in the
    // full one. The short draft thus has a fixed-amount mode and no fixed amount, which the ? on
    // fixed_amount allows.
    d.mode = ReferralMode::FixedAmount;
    // Fills all seven optional members at once, whatever the mode, so fixed amount, rate and bonus
    // stand side by side. This puts each optional name into one request; it does not show which
    // members belong to which mode.
    if (full) {
        d.fixedAmount = Money::som(100000);
        // Given as text, so the decimal does not pass through a binary floating-point value here.
        d.rate = QStringLiteral("2.5");
        d.bonusAmount = Money::som(50000);
        d.capAmount = Money::som(500000);
        // The window runs from 1 January to 31 December 2025, each end at midnight because the
        // contract carries plain dates. Read as a moment, activeTo is the start of the last day,
        // not its end.
        d.activeFrom = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        d.activeTo = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
        // A separate count of days, not derived from the window: the window covers 365 days with
        // both ends counted, and this says 90.
        d.validityDays = 90;
    }
    return d;
}

// Gives updateCustomerNotificationPolicy a change set with a single key. The request is a PATCH,
// so the body names what changes and leaves out the rest. The body contract is just *, which names
// no members, so a misspelt key here would not stand out against it.
Json policyChanges()
{
    Json c = Json::object();
    c["enabled"] = false;
    return c;
}

} // namespace

// Returns the ops for referrals, rewards, notifications, contracts and clients. The boolean in the
// endpoint row is true only for settleReferralReward, the one call here that passes a write key;
// the other writes go without one. Approval instead names the revision it applies to, sent as
// expected_revision with the value 2.
std::vector<Op> referralOps()
{
    // The rows below name their shapes inside strings, so the compiler cannot spot a wrong name; a
    // renamed record has to be changed in the table and in each row that uses it.
    addRecords(kReferralRecords);
    // Argument order needs care where several arguments are text. settleReferralReward takes the
    // account before the amount, cashbox:1 and then 100.00, though its contract lists amount
    // first; swapped, the call would still compile. reviewReferral fills both {} of its path, the
    // id and then approve, and passes customer id 7 before the note. retryCustomerNotification is
    // the one entry with a second endpoint row: its POST has an empty answer contract, and the
    // CustomerNotificationRow belongs to the GET that follows it.
    return {
        {"referrals", {"GET", "/v1/referrals", "$list", "", false, "data:[@ReferralRow] meta:{$page scope?}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.referrals(listQuery(full))));)},
        {"reviewReferral", {"POST", "/v1/referrals/{}/{}", "", "note? customer_id?:i", false, "data:@ReferralRow"},
         ORV_WIRE_CALL(awaitTask(a.reviewReferral(id.other, QStringLiteral("approve"),
                                                  full ? std::optional<qint64>(7) : std::nullopt,
                                                  full ? std::optional<QString>(QStringLiteral("ok")) : std::nullopt));
                       return Json();)},
        {"referralPolicies", {"GET", "/v1/referral-policies", "per_page:i", "", false, "data:[@ReferralPolicyModel]"},
         ORV_WIRE_CALL(awaitTask(a.referralPolicies()); return Json();)},
        {"createReferralPolicy",
         {"POST", "/v1/referral-policies", "",
          "name mode fixed_amount?:m rate? bonus_amount?:m cap_amount?:m eligibility pro_rata:b allow_stack:b "
          "existing_customer_rule active_from?:d active_to?:d validity_days?:i",
          false, "data:@ReferralPolicyModel"},
         ORV_WIRE_CALL(awaitTask(a.createReferralPolicy(policyDraft(full))); return Json();)},
        {"activateReferralPolicy", {"POST", "/v1/referral-policies/{}/activate", "", "", false,
                                    "data:@ReferralPolicyModel"},
         ORV_WIRE_CALL(awaitTask(a.activateReferralPolicy(id.other)); return Json();)},
        {"archiveReferralPolicy", {"POST", "/v1/referral-policies/{}/archive", "", "", false,
                                   "data:@ReferralPolicyModel"},
         ORV_WIRE_CALL(awaitTask(a.archiveReferralPolicy(id.other)); return Json();)},
        {"referralRewards",
         {"GET", "/v1/referral-rewards", "$list", "", false,
          "data:[@ReferralRewardRow] meta:{$page queues?:{pending_approval?:i waiting_order?:i "
          "waiting_final_cost?:i payable?:i payroll?:i paid?:i correction?:i}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.referralRewards(listQuery(full))));)},
        {"referralReward", {"GET", "/v1/referral-rewards/{}", "", "", false, ORV_WIRE_REWARD},
         ORV_WIRE_CALL(awaitTask(a.referralReward(id.other)); return Json();)},
        {"approveReferralReward",
         {"POST", "/v1/referral-rewards/{}/approve", "", "expected_revision:i", false, ORV_WIRE_REWARD},
         ORV_WIRE_CALL(awaitTask(a.approveReferralReward(id.other, 2)); return Json();)},
        {"rejectReferralReward", {"POST", "/v1/referral-rewards/{}/reject", "", "reason", false, ORV_WIRE_REWARD},
         ORV_WIRE_CALL(awaitTask(a.rejectReferralReward(id.other, QStringLiteral("yoʻq"))); return Json();)},
        {"reverseReferralReward", {"POST", "/v1/referral-rewards/{}/reverse", "", "reason", false, ORV_WIRE_REWARD},
         ORV_WIRE_CALL(awaitTask(a.reverseReferralReward(id.other, QStringLiteral("xato"))); return Json();)},
        {"recalculateReferralReward", {"POST", "/v1/referral-rewards/{}/recalculate", "", "", false, ORV_WIRE_REWARD},
         ORV_WIRE_CALL(awaitTask(a.recalculateReferralReward(id.other)); return Json();)},
        {"settleReferralReward",
         {"POST", "/v1/referral-rewards/{}/settle", "", "amount account comment?", true,
          "data:{reward?:@ReferralRewardRow}"},
         ORV_WIRE_CALL(awaitTask(a.settleReferralReward(id.other, QStringLiteral("cashbox:1"), QStringLiteral("100.00"),
                                                        full ? QStringLiteral("naqd") : QString(),
                                                        testWriteKey(QStringLiteral("k-settle"))));
                       return Json();)},
        {"customerNotifications",
         {"GET", "/v1/customer-notifications", "$list", "", false, "data:[@CustomerNotificationRow] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.customerNotifications(listQuery(full))));)},
        Op{"retryCustomerNotification",
           {"POST", "/v1/customer-notifications/{}/retry", "", "", false, ""},
           ORV_WIRE_CALL(awaitTask(a.retryCustomerNotification(id.other)); return Json();),
           {"GET", "/v1/customer-notifications/{}", "", "", false, "data:@CustomerNotificationRow"}},
        {"previewCustomerNotification",
         {"POST", "/v1/customer-notifications/preview", "", "event template?", false,
          "data:{preview:<{text? chars?:i segments?:i encoding?}>}"},
         ORV_WIRE_CALL(awaitTask(a.previewCustomerNotification(QStringLiteral("customer.order_ready"),
                                                               full ? QStringLiteral("{company}: tayyor") : QString()));
                       return Json();)},
        {"customerNotificationPolicy",
         {"GET", "/v1/customer-notification-policies", "", "", false, "data:@CustomerNotificationPolicyModel"},
         ORV_WIRE_CALL(awaitTask(a.customerNotificationPolicy()); return Json();)},
        {"updateCustomerNotificationPolicy",
         {"PATCH", "/v1/customer-notification-policies", "", "*", false, "data:@CustomerNotificationPolicyModel"},
         ORV_WIRE_CALL(awaitTask(a.updateCustomerNotificationPolicy(policyChanges())); return Json();)},
        {"contracts",
         {"GET", "/v1/contracts", "$list", "", false,
          "data:[@ContractRow] meta:{$page totals?:{amount?:m paid?:m debt?:m count?:i} "
          "page_totals?:{amount?:m paid?:m debt?:m} states?:{paid?:i partial?:i unpaid?:i cancelled?:i} scope?}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.contracts(listQuery(full))));)},
        {"contractPdf", {"GET", "/v1/contracts/{}/pdf", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.contractPdf(id.other)); return Json();)},
        {"saveContractPdf", {"GET", "/v1/contracts/{}/pdf", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.saveContractPdf(id.other, savePath("contract.pdf"))); return Json();)},
        {"clients",
         {"GET", "/v1/accounting/customers", "$list", "", false,
          "data:[@ClientRow] meta:{$page totals?:{orders_total?:m paid?:m debt?:m advance?:m overdue?:m "
          "due_soon?:m balance?:m customers?:i orders_count?:i} page_totals?:{orders_total?:m paid?:m debt?:m advance?:m overdue?:m due_soon?:m "
          "balance?:m} counts?:{types?:<i> segments?:<i>} due_within?:i}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.clients(listQuery(full))));)},
    };
}

} // namespace orv::test::wire
