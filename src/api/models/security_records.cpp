/*
 * Reads audit log rows, salary approvals and two-factor answers from JSON, and prints the types
 * that hold secrets without their values. Several fields are accepted under more than one key
 * through `jr::firstOf`. Masking is handled in two ways: `AuditLogRow` keeps the masked texts and
 * `hasMask` looks for them, while `SalaryApprovalRow` leaves a masked amount empty.
 * `TotpConfirmResult::login` repackages a confirmation as a `LoginResult`.
 */
#include "api/models/security_records.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"

namespace orv {

namespace {

using jr::textList;

// Takes only a flag, so the secret itself never gets into the printing path.
const char *redacted(bool present)
{
    return present ? "<redacted>" : "<none>";
}

} // namespace

AuditLogRow AuditLogRow::fromJson(const Json &json)
{
    AuditLogRow r;
    r.id = jr::i(jr::at(json, "id"));
    r.action = jr::s(jr::at(json, "action"));
    r.actionLabel = jr::s(jr::at(json, "action_label"));
    r.actor = jr::name(jr::at(json, "actor"));
    r.entityType = jr::s(jr::at(json, "entity_type"));
    r.entityId = jr::in(jr::at(json, "entity_id"));
    r.details = jr::map(jr::at(json, "details"));
    r.at = jr::dt(jr::firstOf(json, {"at", "created_at"}));
    r.masked = jr::b(jr::at(json, "masked"));
    r.maskedFields = textList(jr::at(json, "masked_fields"));
    return r;
}

const QRegularExpression &AuditLogRow::maskPattern()
{
    // Compiled once, on the first call, and shared afterwards, so the returned reference stays
    // valid.
    static const QRegularExpression pattern(QStringLiteral("(\\*{3,}|\u2022{3,})"));
    return pattern;
}

bool AuditLogRow::hasMask() const
{
    // The server's own flags decide first; the texts are searched only when neither is set.
    if (masked || !maskedFields.isEmpty())
        return true;
    // Looks at the direct text values of `details`; numbers and nested objects are passed over.
    for (const Json &v : details)
        if (v.is_string() && maskPattern().match(jr::textForm(v)).hasMatch())
            return true;
    return false;
}

SalaryApprovalRow SalaryApprovalRow::fromJson(const Json &json)
{
    SalaryApprovalRow r;
    r.salaryId = jr::i(jr::firstOf(json, {"salary_id", "id"}));
    r.employee = EmployeeRef::fromJson(jr::at(json, "employee"));
    r.status = jr::s(jr::firstOf(json, {"salary_status", "status"}), QStringLiteral("draft"));
    // A masked amount ("***") is hidden from this reader, not unreadable, under either key.
    const Json &accrued = jr::firstOf(json, {"accrued", "total"});
    // One asterisk is enough here, unlike in `maskPattern`, since no readable amount contains one.
    // The type test must precede `get_ref`, which throws on a value that is no string.
    const bool masked =
        accrued.is_string() && accrued.get_ref<const std::string &>().find('*') != std::string::npos;
    if (!masked)
        r.accrued = jr::mn(accrued);
    r.preparedBy = jr::ref(jr::at(json, "prepared_by"), jr::at(json, "prepared_by_id"),
                           jr::at(json, "prepared_by_name"));
    r.revision = jr::i(jr::at(json, "revision"), 1);
    return r;
}

TotpSetup TotpSetup::fromJson(const Json &json)
{
    TotpSetup t;
    t.secret = jr::s(jr::at(json, "secret"));
    t.otpauthUri = jr::s(jr::firstOf(json, {"otpauth_url", "otpauth_uri", "qr_url"}));
    t.expiresAt = jr::dt(jr::firstOf(json, {"pending_expires_at", "expires_at"}));
    return t;
}

QString TotpSetup::grouped() const
{
    // Spaces go first, so that the groups count real characters even if the secret arrived already
    // grouped.
    const QString plain = removeEcmaSpaces(secret);
    QString out;
    out.reserve(plain.size() + plain.size() / 4);
    // The separator goes before each group but the first, so none trails: "ABCDEFGHIJ" becomes
    // "ABCD EFGH IJ". `mid` simply returns the shorter rest at the end.
    for (qsizetype k = 0; k < plain.size(); k += 4) {
        if (k > 0)
            out += u' ';
        out += QStringView(plain).mid(k, 4);
    }
    return out;
}

QDebug operator<<(QDebug debug, const TotpSetup &setup)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "TotpSetup(secret: " << redacted(!setup.secret.isEmpty())
                    << ", otpauthUri: " << redacted(!setup.otpauthUri.isEmpty()) << ", expiresAt: ";
    if (setup.expiresAt)
        debug << *setup.expiresAt;
    else
        debug << "<none>";
    debug << ')';
    return debug;
}

TotpConfirmResult TotpConfirmResult::fromJson(const Json &json)
{
    TotpConfirmResult r;
    r.recoveryCodes = textList(jr::at(json, "recovery_codes"));
    r.token = jr::sn(jr::at(json, "token"));
    r.expiresAt = jr::dt(jr::at(json, "expires_at"));
    // Without an object the user stays empty, instead of becoming a default `UserInfo` with
    // made-up blanks.
    if (const Json &user = jr::at(json, "user"); user.is_object())
        r.user = UserInfo::fromJson(user);
    return r;
}

std::optional<LoginResult> TotpConfirmResult::login() const
{
    if (!token)
        return std::nullopt;
    // Only these three fields are filled; the two-factor and setup fields keep their defaults.
    LoginResult l;
    l.token = token;
    l.expiresAt = expiresAt;
    l.user = user;
    return l;
}

QDebug operator<<(QDebug debug, const TotpConfirmResult &result)
{
    QDebugStateSaver saver(debug);
    // Prints how many recovery codes there are, which helps in a log without showing one.
    debug.nospace() << "TotpConfirmResult(recoveryCodes: " << result.recoveryCodes.size() << " <redacted>"
                    << ", token: " << redacted(result.token.has_value()) << ", expiresAt: ";
    if (result.expiresAt)
        debug << *result.expiresAt;
    else
        debug << "<none>";
    debug << ", user: ";
    // Only the id is printed, not the user's name.
    if (result.user)
        debug << result.user->id;
    else
        debug << "<none>";
    debug << ')';
    return debug;
}

TotpStatus TotpStatus::fromJson(const Json &json)
{
    TotpStatus s;
    s.enabled = jr::b(jr::at(json, "enabled"));
    s.enabledAt = jr::dt(jr::at(json, "enabled_at"));
    s.required = jr::b(jr::at(json, "required"));
    s.pendingSetup = jr::b(jr::at(json, "pending_setup"));
    // Optional, so an unreported count is not confused with having no codes left.
    s.recoveryCodesLeft = jr::in(jr::at(json, "recovery_codes_left"));
    return s;
}

} // namespace orv
