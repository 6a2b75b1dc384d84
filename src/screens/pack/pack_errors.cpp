/*
 * Turns the failures of pack operations into words for the user. A server code is looked up in a
 * fixed list, and a listed one gets its text from the translation table; whole exceptions go to
 * errorDisplayText instead. packFail ends a one-shot action: it rethrows the stored exception to
 * learn its type, then shows either the approval notice or an error toast.
 */
#include "screens/pack/pack_errors.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "l10n/tr.h"
#include "shell/shell_scope.h"
#include "widgets/error_text.h"
#include "widgets/toast.h"

#include <string>

namespace orv {

// Built on the first call and shared from then on, so the returned reference stays valid until the
// program ends. A code added here also needs a text under its "f2g.err." key.
const QStringList &packKnownCodes()
{
    static const QStringList codes{
        QStringLiteral("ACT_INVALID_TRANSITION"),
        QStringLiteral("ACT_CLOSING_MISMATCH"),
        QStringLiteral("CASE_CLOSED"),
        QStringLiteral("INSTALLMENTS_SUM_MISMATCH"),
        QStringLiteral("NO_DEBT"),
        QStringLiteral("ORDER_NOT_BILLABLE"),
        QStringLiteral("NETTING_EXCEEDS_DEBT"),
        QStringLiteral("NETTING_PARTY_MISMATCH"),
        QStringLiteral("NETTING_ALREADY_REVERSED"),
        QStringLiteral("NETTING_NOT_REVERSIBLE"),
        QStringLiteral("USE_NETTING_REVERSE"),
        QStringLiteral("RELEASE_BLOCKED"),
        QStringLiteral("EXCEPTION_FORBIDDEN"),
        QStringLiteral("ORDER_NOT_AWAITING_RELEASE"),
        QStringLiteral("NOT_FINANCE_BLOCKED"),
        QStringLiteral("ATTACHMENT_REQUIRED"),
        QStringLiteral("ATTACHMENT_EMPTY"),
        QStringLiteral("ATTACHMENT_TOO_LARGE"),
        QStringLiteral("ATTACHMENT_TYPE_NOT_ALLOWED"),
        QStringLiteral("ATTACHMENT_TYPE_MISMATCH"),
        QStringLiteral("ATTACHMENT_CONTENT_INVALID"),
        QStringLiteral("ATTACHMENT_ACTIVE_CONTENT"),
        QStringLiteral("ATTACHMENT_INFECTED"),
        QStringLiteral("ATTACHMENT_SCAN_FAILED"),
        QStringLiteral("ATTACHMENT_DUPLICATE"),
        QStringLiteral("ATTACHMENT_DELETED"),
        QStringLiteral("ATTACHMENT_FILE_MISSING"),
        QStringLiteral("ATTACHMENT_INTEGRITY_FAILED"),
        QStringLiteral("ATTACHMENT_ALREADY_DELETED"),
        QStringLiteral("TEMPLATE_CANCELLED"),
        QStringLiteral("TEMPLATE_PREPAID_IMMUTABLE"),
        QStringLiteral("TEMPLATE_STARTED"),
        QStringLiteral("TEMPLATE_START_BEFORE_GO_LIVE"),
        QStringLiteral("PREPAID_AMOUNT_MISMATCH"),
        QStringLiteral("PREPAID_END_MISMATCH"),
        QStringLiteral("PURPOSE_REQUIRED"),
        QStringLiteral("ACCOUNTABLE_RETURN_EXCEEDS"),
        QStringLiteral("ACCOUNTABLE_NOTHING_TO_REIMBURSE"),
        QStringLiteral("ACCOUNTABLE_REIMBURSE_EXCEEDS"),
        QStringLiteral("ITEM_ALREADY_VOIDED"),
        QStringLiteral("HANDOVER_NOT_PENDING"),
        QStringLiteral("HANDOVER_COUNT_MISMATCH"),
        QStringLiteral("SELF_ACCEPT_FORBIDDEN"),
        QStringLiteral("TOTP_SETUP_REQUIRED"),
        QStringLiteral("TOTP_REQUIRED"),
        QStringLiteral("TOTP_SETUP_NOT_STARTED"),
        QStringLiteral("TOTP_SETUP_EXPIRED"),
        QStringLiteral("TOTP_NOT_ENABLED"),
        QStringLiteral("CHALLENGE_EXPIRED"),
        QStringLiteral("SALARY_REVISION_CHANGED"),
        QStringLiteral("SALARY_NOT_DRAFT"),
    };
    return codes;
}

std::optional<QString> packErrorText(const QString &code)
{
    // The match is exact and case-sensitive: NO_DEBT leads to the key f2g.err.NO_DEBT, while
    // no_debt or an empty code gives nullopt before any translation is looked up.
    if (!packKnownCodes().contains(code))
        return std::nullopt;
    const std::string key = "f2g.err." + code.toStdString();
    return orv::tr(key);
}

QString packError(const std::exception &error)
{
    return errorDisplayText(error);
}

QString packError(const std::exception_ptr &error)
{
    // A null pointer means nothing was thrown and gives an empty text.
    return error ? errorDisplayText(error) : QString();
}

void packFail(QWidget *context, const std::exception_ptr &error)
{
    // std::rethrow_exception must not be given a null pointer, so this check has to come before
    // the try.
    if (!context || !error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const PendingApproval &pending) {
        showApprovalSent(context, pending);
        return;
    } catch (...) {
    }
    // Anything but a PendingApproval ends up here: the empty catch-all drops the rethrown
    // exception, and error still holds it for packError.
    Toast::show(context, packError(error), Tone::Danger);
}

} // namespace orv
