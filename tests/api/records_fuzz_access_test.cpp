// The sign-in, device, capability, face check, approval and notification records meet generated and
// mutated JSON. None of them reads an amount but drafts and approvals, and the notification policy
// may only refuse an "event_codes" that is no list; the clamped values stay in their ranges.
#include "api/api_error.h"
#include "api/models/approvals.h"
#include "api/models/capabilities.h"
#include "api/models/face.h"
#include "api/models/notifications.h"
#include "api/models/session.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace records_fuzz_access_test {

using namespace orv;
using namespace orv::test;

namespace {

// Both tests hand this to expectRobust, so a change here alters the depth of both.
constexpr int kRounds = 500;

// Throws instead of using a gtest macro, so a broken rule leaves the callback the same way a
// decoding error does and is judged by the entry's filter. policyTypeOnly turns it down because
// the type differs. The text in what names the broken rule.
void require(bool ok, const char *what)
{
    if (!ok)
        throw std::logic_error(what);
}

// Accepts one failure alone: the policy's type error about "event_codes", raised for a value that
// is neither a list nor null. A number such as 5 there may be refused; if null or a real list were
// refused, or another key were blamed, this returns false.
bool policyTypeOnly(const std::exception &e)
{
    // The pointer form of dynamic_cast yields nullptr for other exception types, where the
    // reference form would itself throw.
    const auto *err = dynamic_cast<const NotificationPolicyTypeError *>(&e);
    // The null test has to come first, as the later terms dereference err.
    return err && err->key() == u"event_codes" && !err->value().is_array() && !err->value().is_null();
}

// Both ends are included, so a value clamped exactly to a limit passes. Narrower integers widen to
// qint64 without loss.
bool inRange(qint64 v, qint64 lo, qint64 hi)
{
    return v >= lo && v <= hi;
}

} // namespace

// An entry holds a record name, a sample, a callback that decodes and uses the record, and usually
// a filter for the exceptions that may escape. DraftInfo leaves the filter out because it reads an
// amount; the others pass nothingAllowed. Samples already mix types, such as bank_ids of 2, "3"
// and 4.5, so odd shapes are met even before mutation. Results cast to void are ignored on
// purpose: those calls only have to return without throwing.
TEST(RecordsFuzz, SessionAndCapabilities)
{
    expectRobust(
        {
            {"UserInfo",
             R"({"id":1,"full_name":"Ali Valiyev","name":"x","username":"ali","position":"Kassir",
                 "roles":["cashier",{"code":"accountant","name":"Buxgalter"},7]})",
             [](const Json &j) {
                 const UserInfo u = UserInfo::fromJson(j);
                 (void)u.role();
                 // Initials must exist even when mutation has emptied or removed the names.
                 // QString::size() counts UTF-16 units, so two characters outside the basic plane
                 // already use up the limit of four.
                 require(!u.initials().isEmpty() && u.initials().size() <= 4, "odd initials");
             },
             nothingAllowed},
            {"LoginResult",
             R"({"token":"t","expires_at":"2024-03-05T20:00:00Z","user":{"id":1,"full_name":"A"},
                 "two_factor_required":false,"challenge":null,"totp_setup_required":true,"setup_ticket":"s",
                 "setup_expires_at":"2024-03-05T10:05:00Z"})",
             [](const Json &j) { (void)LoginResult::fromJson(j).needsTotpSetup(); }, nothingAllowed},
            {"Device",
             R"({"id":3,"device_uid":"u-1","name":"PC","platform":"windows","app_version":"1.2",
                 "pin_set":true,
                 "status":"active","last_unlock_at":"2024-03-05","user":{"id":1,"full_name":"A"},
                 "blocked_until":null,"revoke_reason":""})",
             [](const Json &j) {
                 // blockedAt takes the moment to compare with, and the real time will do because
                 // its answer is not checked.
                 const Device d = Device::fromJson(j);
                 (void)d.revoked();
                 (void)d.blockedAt(QDateTime::currentDateTimeUtc());
             },
             nothingAllowed},
            {"SessionInfo",
             R"({"id":"s1","client":"desktop","name":"x","device":"PC","user_agent":"ua","ip":"10.0.0.1",
                 "ip_address":"x","last_used_at":"2024-03-05","last_active_at":"x","current":true,
                 "is_current":1})",
             [](const Json &j) { SessionInfo::fromJson(j); }, nothingAllowed},
            {"FirmInfo", R"({"id":1,"name":"Firma","bank_ids":[2,"3",4.5],"cashbox_ids":[1]})",
             [](const Json &j) {
                 (void)FirmInfo::fromJson(j).ownsAccount(AccountRef{AccountType::Bank, 2, {}});
             },
             nothingAllowed},
            {"CommandStatus", R"({"status":"succeeded","response_status":201,"data":{"id":5}})",
             [](const Json &j) { CommandStatus::fromJson(j); }, nothingAllowed},
            {"DraftInfo",
             R"({"id":"d1","kind":"money","title":"T","amount":"150","version":2,"idempotency_key":"k",
                 "created_at":"2024-03-05","updated_at":"2024-03-05","payload":{"a":1}})",
             [](const Json &j) { DraftInfo::fromJson(j); }},
            {"AppUpdateInfo",
             R"({"apps":{"orvanta":{"version":"1.4.0","build":140,"url":"https://x/o.exe","sha256":"AB",
                 "min_build":100,"file_name":"orvanta-1.4.0.exe","file_ext":"exe","size_bytes":1048576}}})",
             [](const Json &j) {
                 // The record sits two levels down, under "apps" and then the application's key,
                 // so a mutation on the way can leave nothing to decode.
                 const auto a = AppUpdateInfo::fromConfig(j);
                 // No update entry is a valid outcome for a damaged config, so the round ends here
                 // without failing.
                 if (!a)
                     return;
                 (void)a->kind();
                 // The name comes from remote JSON and must remain a plain file name. An empty
                 // result is the permitted way to reject one; otherwise separators, a colon or a
                 // leading dot would let something like "../x.exe" or "C:x.exe" point outside the
                 // intended folder, or make a hidden file.
                 const QString name = a->safeFileName();
                 require(name.isEmpty() || (!name.contains(u'/') && !name.contains(u'\\') &&
                                            !name.contains(u':') && !name.startsWith(u'.')),
                         "an unsafe installer name");
             },
             nothingAllowed},
            {"LockPolicy",
             R"({"pin_length":6,"idle_lock_seconds":300,"max_pin_attempts":5,"pin_block_minutes":15,
                 "ticket_ttl_seconds":300,"session_hours":12})",
             [](const Json &j) {
                 // Four of the values have limits that must hold after decoding, whatever number
                 // or type the JSON carried. An idle lock of 5 seconds, for instance, may not come
                 // through as 5, because the lower limit is 60. The PIN length and session hours
                 // are decoded too, but their ranges are not checked here.
                 const LockPolicy p = LockPolicy::fromJson(j);
                 require(inRange(p.idleLockSeconds, 60, 3600) && inRange(p.maxPinAttempts, 3, 10) &&
                             inRange(p.pinBlockMinutes, 5, 1440) && inRange(p.ticketTtlSeconds, 60, 3600),
                         "a lock policy value out of its range");
             },
             nothingAllowed},
            {"SecurityInfo",
             R"({"bank_only":true,"wallet_account_id":9,"pin_mode":"zarvi","face_required":true,
                 "face_enrolled":false,"firms":["A",1],"firm_list":[{"id":1,"name":"A","bank_ids":[9]}],
                 "outflow_phone_confirm":true})",
             [](const Json &j) { (void)SecurityInfo::fromJson(j).zarvi(); }, nothingAllowed},
            {"Capabilities",
             R"({"security":{"bank_only":false,"pin_mode":"device"},
                 "features":{"money":{"enabled":true,"can_create":true,"bank_out":false,"mode":"x","n":1},
                   "expenses":{"enabled":true,"pay_accounts":"own_cashbox"},"bank":true},
                 "permissions":["money.view","money.view",3],"min_client_build":120,"schema_version":2,
                 "contract_version":"0.12","permissions_version":"","server_version":"2.1",
                 "business_date":"2024-03-05","user":{"id":1,"full_name":"A","roles":["cashier"]},
                 "device":{"registered":true,"pin_set":true,"status":"active"},"policy":{"pin_length":4},
                 "start_date":"2024-01-01","go_live_date":null,"start_date_locked":true,
                 "cashboxes":[{"id":1,"name":"K"}],"operation_types":[{"code":"customer_in","label":"T"}],
                 "methods":[{"code":"cash","label":"Naqd"}]})",
             [](const Json &j) {
                 // The questions below are asked of each decoded value because they draw on
                 // feature entries whose shape is not assured: the sample itself has "bank" as a
                 // bare true beside objects for "money" and "expenses". A wrong type that only
                 // matters when a question is asked would slip past a test that merely decodes.
                 const Capabilities c = Capabilities::fromJson(j);
                 (void)c.signature();
                 (void)c.contractOlderThan();
                 (void)c.restrictedCashier();
                 (void)c.canCreateExpenses();
                 (void)c.canPayExpenses();
                 (void)c.expensePayOwnCashboxOnly();
                 (void)c.canPayPayroll();
                 (void)c.canPaySuppliers();
                 (void)c.bankOut();
                 (void)c.bankReceive();
                 (void)c.zarviSetupMissing();
                 (void)c.option(QStringLiteral("money"), QStringLiteral("mode"));
                 // The sample's policy holds nothing but pin_length, so the idle lock has to be in
                 // range when it comes from a default as well as when it is sent.
                 require(inRange(c.policy.idleLockSeconds, 60, 3600), "an idle lock out of its range");
             },
             nothingAllowed},
        },
        kRounds);
}

// Approval and ApprovalDecision carry an amount and therefore leave out the filter, while the
// notification policy gets policyTypeOnly. All other entries must decode without any exception.
TEST(RecordsFuzz, FaceApprovalsAndNotifications)
{
    expectRobust(
        {
            {"FaceStatus",
             R"({"enrolled":true,"required_for_settings":"1","can_self_enroll":0,
                 "locked_until":"2024-03-05T10:00:00Z"})",
             [](const Json &j) { (void)FaceStatus::fromJson(j).lockedAt(QDateTime::currentDateTimeUtc()); },
             nothingAllowed},
            {"FaceChallenge",
             R"({"challenge_id":"c1","id":"x","steps":["center","left","right"],"step_seconds":2.5,"fps":5,
                 "frame_width":480,"max_frames_per_step":12})",
             [](const Json &j) {
                 const FaceChallenge c = FaceChallenge::fromJson(j);
                 // The limits keep a capture usable: a step lasts from half a second to ten
                 // seconds, at 1 to 15 frames per second. Written as comparisons that must hold,
                 // the check also fails for a NaN duration.
                 require(c.stepSeconds >= 0.5 && c.stepSeconds <= 10 && inRange(c.fps, 1, 15),
                         "a capture setting out of its range");
                 // The count is tested apart from its inputs, since values that are each in range
                 // can still multiply to more than the allowed maximum: 10 seconds at 15 frames
                 // would be 150, against the sample's limit of 12.
                 const qint64 frames = c.framesPerStep();
                 // Three frames is the floor even when the maximum sent is lower: with a maximum
                 // of 1 the upper bound becomes 3, so exactly 3 is accepted. The explicit qint64
                 // gives both arguments of std::max one type.
                 require(frames >= 3 && frames <= std::max<qint64>(c.maxFramesPerStep, 3),
                         "a frame count out of range");
             },
             nothingAllowed},
            {"FaceTicket", R"({"ticket":"t","expires_at":"2024-03-05T10:04:00Z"})",
             [](const Json &j) {
                 // Fixed so that the sample is valid as it stands: its expiry at 10:04 lies 240
                 // seconds ahead, inside the 300 allowed. Real time would put that date far in the
                 // past and leave the unmutated case untested.
                 const QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC);
                 // The moment is passed in, and the same value has to serve the bounds check and
                 // isValid below, or the two could disagree near the limit.
                 const FaceTicket t = FaceTicket::fromJson(j, now);
                 // The client's clock bounds the ticket: never past, never more than five minutes ahead.
                 require(t.expiresAt > now && now.secsTo(t.expiresAt) <= 300,
                         "a ticket lifetime out of bounds");
                 (void)t.isValid(now);
             },
             nothingAllowed},
            {"FaceRequirement", R"({"enrolled":false,"can_self_enroll":true})",
             [](const Json &j) {
                 ApiError e;
                 // The code is set by hand and stays constant, so that the rounds vary only the
                 // details and do not end early on a code that has nothing to do with faces.
                 e.code = QStringLiteral("FACE_REQUIRED");
                 // The mutated JSON takes the place of the server's error details, which may then
                 // be of any type and not just an object.
                 e.details = j;
                 FaceRequirement::fromError(e);
             },
             nothingAllowed},
            {"ApprovalAccount", R"({"ref":"cashbox:2","type":"cashbox","id":2,"name":"K"})",
             [](const Json &j) { ApprovalAccount::fromJson(j); }, nothingAllowed},
            {"Approval",
             R"({"id":5,"kind":"money.delete","kind_label":"Oʻchirish","status":"pending","revision":2,
                 "supersedes_id":4,"subject":"K-5","amount":"150","amount_hidden":false,
                 "account":{"type":"bank","id":2,"name":"B"},"counterparty":{"type":"customer","id":1,
                 "name":"A"},
                 "reason":"xato","details":["a",1,null],"requested_by":{"id":1,"full_name":"A"},
                 "requested_at":"2024-03-05","expires_at":"2024-03-06","decided_by":null,"decided_at":null,
                 "decision_comment":null,"result":{"payment_ids":[1]},"payload_hash":"h","can_decide":true,
                 "can_cancel":false})",
             [](const Json &j) { (void)Approval::fromJson(j).label(); }},
            {"ApprovalsSummary", R"({"pending_to_me":2,"mine_pending":1,"can_decide":true})",
             [](const Json &j) { ApprovalsSummary::fromJson(j); }, nothingAllowed},
            {"ApprovalDecision",
             R"({"approval":{"id":5,"status":"approved","amount":"1"},"result":{"ok":true}})",
             [](const Json &j) { ApprovalDecision::fromJson(j); }},
            {"CustomerNotificationPolicyModel",
             R"({"version":3,"enabled":true,"send_time":"09:00","daily_limit_per_customer":5,
                 "pause":{"active":false,"reason":null,"until":null},"channels":{"sms":true,"telegram":false},
                 "events":{"payment_received":{"sms":true}},
                 "templates":{"payment_received":{"uz":"Rahmat {n}"}},
                 "default_templates":{"payment_received":{"uz":"x","ru":null}},
                 "event_codes":["payment_received"],"channel_status":{"sms":"ok","tg":1}})",
             [](const Json &j) { CustomerNotificationPolicyModel::fromJson(j); }, policyTypeOnly},
            {"CustomerNotificationRow",
             R"({"id":1,"event":"payment_received","channel":"sms","status":"sent","status_reason":null,
                 "customer_name":"A","order_number":"B-1","payment_number":"K-1","recipient":"+998",
                 "attempts":1,"provider_message_id":"p","last_error":null,"created_at":"2024-03-05",
                 "body":"b","retryable":false})",
             [](const Json &j) { CustomerNotificationRow::fromJson(j); }, nothingAllowed},
            {"NotificationPreview", R"({"text":"Rahmat","chars":6,"segments":1,"encoding":"GSM-7"})",
             [](const Json &j) { NotificationPreview::fromJson(QStringLiteral("uz"), j); }, nothingAllowed},
        },
        kRounds);
}

} // namespace records_fuzz_access_test
