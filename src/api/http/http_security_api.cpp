/*
 * Sends the two-factor, audit log and salary approval requests and decodes their answers into
 * typed results. Each operation builds a JSON body or a query, awaits the frame from http() and
 * hands the answer to a decoder. No state is kept between calls, so the caller carries the
 * challenge, the codes and the salary revision from step to step. Errors are not caught here and
 * reach whoever awaits the task.
 */
#include "api/http/http_security_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/json_rules.h"
#include "l10n/text_rules.h"
#include "money/format.h"

namespace orv {

namespace {

// The desktop client names itself so the server can tell its sessions apart.
constexpr const char *kClient = "desktop";

} // namespace

QCoro::Task<TotpStatus> HttpSecurityApi::totpStatus()
{
    const Json o = co_await http().obj(QStringLiteral("GET"), QStringLiteral("/v1/auth/2fa/status"));
    co_return TotpStatus::fromJson(o);
}

// An absent or empty proof is left out of the body instead of being sent as an empty string, so
// the request names just what the user filled in. The password is not trimmed, since spaces may
// belong to it.
QCoro::Task<TotpSetup> HttpSecurityApi::totpSetup(std::optional<QString> code,
                                                  std::optional<QString> password,
                                                  std::optional<QString> recoveryCode)
{
    Json body = Json::object();
    if (password && !password->isEmpty())
        body["password"] = utf8(*password);
    // Sent as typed: the server checks the code itself.
    if (code && !code->isEmpty())
        body["code"] = utf8(*code);
    // Trimmed before the emptiness test, so a field holding just spaces counts as not given.
    if (recoveryCode) {
        const QString trimmed = recoveryCode->trimmed();
        if (!trimmed.isEmpty())
            body["recovery_code"] = utf8(trimmed);
    }
    const Json o = co_await http().obj(QStringLiteral("POST"), QStringLiteral("/v1/auth/2fa/setup"),
                                       ApiCall().withBody(std::move(body)));
    co_return TotpSetup::fromJson(o);
}

// Unlike totpSetup, this trims the code and sends it even when nothing is left.
QCoro::Task<TotpConfirmResult> HttpSecurityApi::totpConfirm(QString code)
{
    Json body = Json::object();
    body["code"] = utf8(code.trimmed());
    body["client"] = kClient;
    const Json o = co_await http().obj(QStringLiteral("POST"), QStringLiteral("/v1/auth/2fa/confirm"),
                                       ApiCall().withBody(std::move(body)));
    co_return TotpConfirmResult::fromJson(o);
}

QCoro::Task<QStringList> HttpSecurityApi::totpRecoveryCodes(QString code, QString password)
{
    Json body = Json::object();
    body["password"] = utf8(password);
    body["code"] = utf8(code.trimmed());
    const Json o = co_await http().obj(QStringLiteral("POST"), QStringLiteral("/v1/auth/2fa/recovery-codes"),
                                       ApiCall().withBody(std::move(body)));
    QStringList codes;
    // The reference may point into o, which stays alive in the coroutine until the codes are
    // copied out. Anything but an array yields an empty list, not an error.
    const Json &list = jr::at(o, "recovery_codes");
    if (list.is_array())
        for (const Json &item : list)
            codes << jr::textForm(item);
    co_return codes;
}

// Posts to the same path as HttpSessionApi::verifyTwoFactor, but with "recovery_code" where that
// one sends "code".
QCoro::Task<LoginResult> HttpSecurityApi::verifyRecoveryCode(QString challenge, QString recoveryCode)
{
    Json body = Json::object();
    body["challenge"] = utf8(challenge);
    body["recovery_code"] = utf8(recoveryCode.trimmed());
    body["client"] = kClient;
    const Json o = co_await http().obj(QStringLiteral("POST"), QStringLiteral("/v1/auth/2fa/verify"),
                                       ApiCall().withBody(std::move(body)));
    co_return LoginResult::fromJson(o);
}

ListQuery HttpSecurityApi::auditQuery(const ListQuery &query)
{
    ListQuery out = query;
    if (query.from)
        out.params.insert(QStringLiteral("from"), Fmt::iso(*query.from));
    if (query.to)
        out.params.insert(QStringLiteral("to"), Fmt::iso(*query.to));
    // The range now sits in params; clearing the typed fields keeps it from being carried twice in
    // one query.
    out.from.reset();
    out.to.reset();
    return out;
}

QCoro::Task<Paged<AuditLogRow>> HttpSecurityApi::auditLog(ListQuery query)
{
    // Servers without the audit log answer 404: the section shows it as coming.
    co_return co_await http().page(QStringLiteral("/v1/accounting/audit"), auditQuery(query),
                                   AuditLogRow::fromJson, true);
}

// Reads the whole envelope and decodes its "data" itself; the year and month form one path
// segment.
QCoro::Task<std::vector<SalaryApprovalRow>> HttpSecurityApi::salaryApprovalRows(int year, int month)
{
    // Only the first 100 rows of a month: the approval screen does not page.
    const Json envelope = co_await http().envelope(QStringLiteral("GET"),
                                                   QStringLiteral("/v1/accounting/payroll/months/") +
                                                       pathSegment(Fmt::isoMonth(year, month)),
                                                   ApiCall().withQuery(ListQuery(1, 100).toQuery()));
    co_return jr::listOf(jr::at(envelope, "data"), SalaryApprovalRow::fromJson);
}

// The one write here that takes a key. The revision goes in the body, the key with the call.
QCoro::Task<SalaryApprovalRow> HttpSecurityApi::approveSalary(qint64 salaryId, qint64 expectedRevision,
                                                              WriteKey key)
{
    Json body = Json::object();
    body["expected_revision"] = expectedRevision;
    const Json o = co_await http().obj(QStringLiteral("POST"),
                                       QStringLiteral("/v1/payroll/") + pathSegment(salaryId) +
                                           QStringLiteral("/approve"),
                                       ApiCall().withBody(std::move(body)).withKey(key));
    // Two answer forms are accepted: the row nested under "row", or the row's fields at the top
    // level.
    const Json &row = jr::at(o, "row");
    if (row.is_object())
        co_return SalaryApprovalRow::fromJson(row);
    Json copy = o;
    const Json &known = jr::firstOf(o, {"salary_id", "id"});
    // The decoder is given "salary_id" in either case. An answer with just "id": 7 gets
    // "salary_id": 7; with neither field, the id that was asked for is used.
    copy["salary_id"] = known.is_null() ? Json(salaryId) : known;
    co_return SalaryApprovalRow::fromJson(copy);
}

} // namespace orv
