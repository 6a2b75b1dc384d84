/*
 * Classifies failures and finds the text to show for them. The exception_ptr overloads rethrow to
 * reach the exception and hand over to the std::exception overloads, so the rules stand there
 * once. The overload with a screen's own texts looks in that table first and then falls back to
 * the general text.
 */
#include "widgets/error_text.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "money/money.h"

#include <optional>
#include <string>

namespace orv {

ErrorKind errorKind(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&error)) {
        if (api->isComingSoon())
            return ErrorKind::ComingSoon;
        if (dynamic_cast<const PendingApproval *>(api) || api->code == u"PENDING_APPROVAL")
            return ErrorKind::PendingApproval;
        // Tested after the codes above, so a 403 with code PENDING_APPROVAL stays PendingApproval.
        if (api->status == 403)
            return ErrorKind::NoPermission;
        if (api->isNetwork())
            return ErrorKind::Network;
        return ErrorKind::Api;
    }
    if (dynamic_cast<const BadAmountException *>(&error))
        return ErrorKind::BadAmount;
    return ErrorKind::Other;
}

ErrorKind errorKind(const std::exception_ptr &error)
{
    if (!error)
        return ErrorKind::Other;
    try {
        // Rethrowing is how the content of an exception_ptr is reached; catching by reference
        // keeps the dynamic type that the casts in the other overload need.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorKind(e);
    } catch (...) {
        return ErrorKind::Other;
    }
}

QString knownErrorText(const QString &code)
{
    return L10n::t(("c.err." + code).toStdString());
}

namespace {

// The receivables and operations codes have texts of their own ("f2g.err." + code). They stand in for a
// refusal the server sent without a message; a network failure and a server fault keep their general
// texts.
std::optional<QString> packCodeText(const ApiError &error)
{
    // A 409 without a message goes on to the pack's text, a 503 without one does not.
    if (!error.message.isEmpty() || error.isNetwork() || error.status >= 500)
        return std::nullopt;
    const std::string key = "f2g.err." + error.code.toStdString();
    // The Uz texts decide whether the pack knows the code; an unknown code yields nothing, and the
    // caller falls back to userMessage().
    if (!L10n::hasIn(AppLang::Uz, key))
        return std::nullopt;
    return L10n::t(key);
}

} // namespace

QString errorDisplayText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&error)) {
        // A message of nothing but white space says nothing: the text of the code stands in for it.
        if (!api->message.isEmpty() && api->message.trimmed().isEmpty()) {
            // The caught exception is const, so the message is cleared on a copy; a message of
            // three spaces then takes the same path as an empty one.
            ApiError blank = *api;
            blank.message.clear();
            return packCodeText(blank).value_or(blank.userMessage());
        }
        return packCodeText(*api).value_or(api->userMessage());
    }
    if (const auto *amount = dynamic_cast<const BadAmountException *>(&error))
        return amount->userMessage();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? L10n::t("state.error") : text;
}

QString errorDisplayText(const std::exception_ptr &error)
{
    if (!error)
        return L10n::t("state.error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorDisplayText(e);
    } catch (...) {
        return L10n::t("state.error");
    }
}

QString errorDisplayText(const std::exception_ptr &error, const ErrorCodeTexts &own)
{
    if (error && !own.isEmpty()) {
        try {
            // Anything but an ApiError, and a code without an entry, falls through to the general
            // text; the pointer still holds the exception and can be rethrown there.
            std::rethrow_exception(error);
        } catch (const ApiError &e) {
            if (!e.isNetwork() && own.contains(e.code))
                return own.value(e.code);
        } catch (...) {
        }
    }
    return errorDisplayText(error);
}

} // namespace orv
