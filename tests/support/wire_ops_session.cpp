// Sign-in, sessions, devices, capabilities, the PIN and unlock, a command's status and the application
// configuration as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/capabilities.h"
#include "api/models/session.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"

namespace orv::test::wire {

namespace {

// Records stand before the ones that refer to them: FirmInfo is used by SecurityInfo, which
// Capabilities uses in turn together with UserInfo and LockPolicy. Every member of LoginResult is
// optional, since one shape serves an answer with a token, one with a challenge and one with a
// setup ticket; login, verifyTwoFactor and verifyRecoveryCode all answer with it, so a change here
// touches three operations. SessionInfo allows two names for the same kind of value, such as ip
// and ip_address or current and is_current, and requires only its id.
const Record kSessionRecords[] = {
    {"UserInfo", "id:i full_name? name? username? position? roles?:[{code? name?}]"},
    {"LoginResult",
     "token? expires_at?:t user?:@UserInfo two_factor_required?:b challenge? totp_setup_required?:b "
     "setup_ticket? setup_expires_at?:t"},
    {"Device",
     "id:i device_uid name platform? app_version? pin_set?:b status? last_unlock_at?:t user?:@Ref "
     "blocked_until?:t revoke_reason? last_seen_at?:t created_at?:t"},
    {"SessionInfo",
     "id client? name? device? user_agent? ip? ip_address? last_used_at?:t last_active_at?:t current?:b "
     "is_current?:b"},
    {"FirmInfo", "id:i name bank_ids?:[i] cashbox_ids?:[i] warehouse?:j"},
    {"SecurityInfo",
     "bank_only?:b wallet_account_id?:i pin_mode? face_required?:b face_enrolled?:b firms?:[s] "
     "firm_list?:[@FirmInfo] outflow_phone_confirm?:b"},
    {"LockPolicy",
     "pin_length?:i idle_lock_seconds?:i max_pin_attempts?:i pin_block_minutes?:i ticket_ttl_seconds?:i "
     "session_hours?:i"},
    {"Capabilities",
     "security?:@SecurityInfo features?:<*> permissions?:[s] min_client_build?:i schema_version?:i "
     "contract_version? permissions_version? server_version? business_date?:d user?:@UserInfo "
     "device?:{registered?:b pin_set?:b status?} policy?:@LockPolicy start_date?:d go_live_date?:d "
     "start_date_locked?:b go_live_approved?:b cashboxes?:[{id:i name}] operation_types?:[{code label}] "
     "methods?:[{code label}]"},
    {"CommandStatus", "status response_status?:i data?:* operation?"},
    {"AppUpdate",
     "version build?:i url? sha256? min_build?:i file_name? file_ext? size_bytes?:i"},
};

} // namespace

// Builds the list anew on each call; the requests are made only when a row's call is run.
// finished() stands around exactly the calls documented with an empty answer: logout,
// revokeSession, setPin and lock. The calls that decode something either return answerView of the
// result or drop it and return an empty Json. For a typed record, or a list of them, answerView is
// null as well, because the general dataView keeps nothing; it has something to report only for
// maps, undecoded objects and pages.
std::vector<Op> sessionOps()
{
    // The shapes are handed over before the list is built, so whoever holds the list can count on
    // the names its answers refer to having been added.
    addRecords(kSessionRecords);
    // Several calls take their texts in another order than the documented body. registerDevice
    // starts with the version, though app_version ends the body, and setPin starts with the
    // password, though current_password ends it. The arguments are all texts, so a swapped pair
    // would still compile; distinct sample values make it visible. The PIN and its confirmation
    // are the exception and are equal on purpose, as a confirmation has to be. With `full`,
    // capabilities gets a device_uid and unlock a third value, while unlock's body shape stays the
    // same in both variants.
    return {
        {"login", {"POST", "/v1/auth/login", "", "login password client:=desktop device", false, "data:@LoginResult"},
         ORV_WIRE_CALL(return answerView(awaitTask(
                           a.login(QStringLiteral("ali"), QStringLiteral("parol"), QStringLiteral("PC"))));)},
        {"verifyTwoFactor",
         {"POST", "/v1/auth/2fa/verify", "", "challenge code client:=desktop", false, "data:@LoginResult"},
         ORV_WIRE_CALL(return answerView(
                           awaitTask(a.verifyTwoFactor(QStringLiteral("ch-1"), QStringLiteral("123456"))));)},
        {"logout", {"POST", "/v1/auth/logout", "", "", false, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.logout())); return Json();)},
        {"sessions", {"GET", "/v1/auth/sessions", "", "", false, "data:[@SessionInfo]"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.sessions()));)},
        {"revokeSession", {"DELETE", "/v1/auth/sessions/{}", "", "", false, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.revokeSession(id.text))); return Json();)},
        {"revokeOtherSessions", {"POST", "/v1/auth/sessions/revoke-others", "", "", false, "data:{revoked:i}"},
         ORV_WIRE_CALL(awaitTask(a.revokeOtherSessions()); return Json();)},
        {"registerDevice",
         {"POST", "/v1/accounting/devices", "", "device_uid name platform:=windows app_version", false,
          "data:@Device"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.registerDevice(QStringLiteral("1.4.32+45"), QStringLiteral("uid-1"),
                                                                    QStringLiteral("PC"), QStringLiteral("windows"))));)},
        {"devices", {"GET", "/v1/accounting/devices", "", "", false, "data:[@Device]"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.devices()));)},
        {"revokeDevice", {"POST", "/v1/accounting/devices/{}/revoke", "", "reason", false, "data:@Device"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.revokeDevice(id.other, QStringLiteral("yoʻqoldi"))));)},
        {"capabilities", {"GET", "/v1/accounting/capabilities", "device_uid?", "", false, "data:@Capabilities"},
         ORV_WIRE_CALL(return answerView(awaitTask(
                           a.capabilities(full ? std::optional<QString>(QStringLiteral("uid-1")) : std::nullopt)));)},
        {"setPin",
         {"POST", "/v1/accounting/pin", "", "device_uid pin pin_confirmation current_password", false, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.setPin(QStringLiteral("parol"), QStringLiteral("uid-1"),
                                                   QStringLiteral("284719"), QStringLiteral("284719"))));
                       return Json();)},
        {"unlock",
         {"POST", "/v1/accounting/unlock", "", "device_uid pin", false,
          "data:{unlock_ticket expires_at?:t ttl_seconds?:i}"},
         ORV_WIRE_CALL(awaitTask(a.unlock(QStringLiteral("uid-1"), QStringLiteral("284719"),
                                          full ? std::optional<QString>(QStringLiteral("face-1")) : std::nullopt));
                       return Json();)},
        {"extendUnlock", {"POST", "/v1/accounting/unlock/extend", "", "", false, "data:{expires_at?:t}"},
         ORV_WIRE_CALL(awaitTask(a.extendUnlock()); return Json();)},
        {"lock", {"POST", "/v1/accounting/lock", "", "", false, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.lock())); return Json();)},
        {"commandStatus", {"GET", "/v1/accounting/commands/{}", "", "", false, "data:@CommandStatus"},
         ORV_WIRE_CALL(awaitTask(a.commandStatus(id.text)); return Json();)},
        {"appConfig", {"GET", "/v1/app/config", "", "", false, "data:{apps?:{orvanta?:@AppUpdate}}"},
         ORV_WIRE_CALL(awaitTask(a.appConfig(false)); return Json();)},
    };
}

} // namespace orv::test::wire
