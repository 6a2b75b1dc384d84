// Two-factor enrolment and recovery codes, sign-in with a recovery code, the audit log and the
// second person's salary approval as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/security_records.h"
#include "api/models/session.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Answer shapes by name, where a member written with "@" takes its shape from another record.
// TotpConfirmResult refers to @UserInfo, and verifyRecoveryCode answers with @LoginResult; both
// are defined in the session table, so a rename there has to be followed here. The compiler joins
// neighbouring literals with nothing between them, so the blank that ends a broken line is what
// keeps two members apart.
const Record kSecurityRecords[] = {
    {"AuditLogRow",
     "id:i action action_label? actor?:@Ref entity_type? entity_id?:i details?:* at?:t created_at?:t "
     "masked?:b masked_fields?:[s] ip? request_id?"},
    {"SalaryApprovalRow",
     "salary_id?:i id?:i employee:@EmployeeRef salary_status? status? accrued?:m total?:m prepared_by?:@Ref "
     "prepared_by_id?:i prepared_by_name? revision?:i prepared_at?:t approved_by?:@Ref approved_at?:t"},
    {"TotpSetup", "secret otpauth_url? otpauth_uri? qr_url? pending_expires_at?:t expires_at?:t replacing?:b"},
    {"TotpConfirmResult",
     "recovery_codes:[s] token? expires_at?:t user?:@UserInfo enabled?:b enabled_at?:t "
     "two_factor_enabled_at?:t"},
    {"TotpStatus",
     "enabled:b enabled_at?:t required?:b pending_setup?:b recovery_codes_left?:i setup_required?:b "
     "via_setup_ticket?:b"},
};

} // namespace

// Each row pairs the documented request and answer with a call that makes it; `full` chooses
// whether the optional parts are given. The flag before the answer shape is true only for
// approveSalary, the one call here that takes a write key. auditLog alone returns a view of its
// answer, the others await the call and return an empty Json. The payroll path has a single
// placeholder for both the year and the month.
std::vector<Op> securityOps()
{
    addRecords(kSecurityRecords);
    // verifyRecoveryCode shares its verb and path with verifyTwoFactor of the session list, and
    // only the body member, recovery_code or code, tells them apart.
    return {
        {"totpStatus", {"GET", "/v1/auth/2fa/status", "", "", false, "data:@TotpStatus"},
         ORV_WIRE_CALL(awaitTask(a.totpStatus()); return Json();)},
        {"totpSetup", {"POST", "/v1/auth/2fa/setup", "", "password? code? recovery_code?", false, "data:@TotpSetup"},
         ORV_WIRE_CALL(const auto given = [full](const char *v) {
             // Without `full` all three arguments are nullopt, matching the three optional body
             // members. The call takes the code before the password, the reverse of the body's
             // order. fromLatin1 suits these ASCII literals but would garble a letter such as ʻ.
             return full ? std::optional<QString>(QString::fromLatin1(v)) : std::nullopt;
         };
                       awaitTask(a.totpSetup(given(" 123456 "), given("parol"), given(" ABCD-EFGH ")));
                       return Json();)},
        {"totpConfirm", {"POST", "/v1/auth/2fa/confirm", "", "code client:=desktop", false, "data:@TotpConfirmResult"},
         ORV_WIRE_CALL(awaitTask(a.totpConfirm(QStringLiteral(" 123456 "))); return Json();)},
        {"totpRecoveryCodes",
         {"POST", "/v1/auth/2fa/recovery-codes", "", "password code", false, "data:{recovery_codes:[s]}"},
         ORV_WIRE_CALL(awaitTask(a.totpRecoveryCodes(QStringLiteral("123456"), QStringLiteral("parol")));
                       return Json();)},
        {"verifyRecoveryCode",
         {"POST", "/v1/auth/2fa/verify", "", "challenge recovery_code client:=desktop", false, "data:@LoginResult"},
         ORV_WIRE_CALL(awaitTask(a.verifyRecoveryCode(QStringLiteral("ch-1"), QStringLiteral(" ABCD-EFGH ")));
                       return Json();)},
        {"auditLog",
         {"GET", "/v1/accounting/audit", "page:i per_page:i q? filter[status]? sort? from?:d to?:d action?", "",
          false, "data:[@AuditLogRow] meta:{$page scope?}"},
         ORV_WIRE_CALL(ListQuery q = listQuery(full);
                       if (full) q.params.insert(QStringLiteral("action"), QStringLiteral("money.*"));
                       return answerView(awaitTask(a.auditLog(q)));)},
        {"salaryApprovalRows",
         {"GET", "/v1/accounting/payroll/months/{}", "page:i per_page:i", "", false, "data:[@SalaryApprovalRow]"},
         ORV_WIRE_CALL(awaitTask(a.salaryApprovalRows(id.year, id.month)); return Json();)},
        {"approveSalary",
         {"POST", "/v1/payroll/{}/approve", "", "expected_revision:i", true, "data:{row?:@SalaryApprovalRow}"},
         ORV_WIRE_CALL(awaitTask(a.approveSalary(id.salary, 3, testWriteKey(QStringLiteral("k-appr"))));
                       return Json();)},
    };
}

} // namespace orv::test::wire
