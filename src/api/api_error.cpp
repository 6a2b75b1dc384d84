/*
 * Turns the JSON body and status of a server's answer into an error object that the rest of the
 * client can question and show. fromEnvelope reads failures and settles the code, from the body or
 * else from the status; the yes/no methods and userMessage then work from that code, the status
 * and the details. Answers that wait for an approval or a phone confirmation are recognised by the
 * two tryParse methods, which return nothing for any other body. Texts for known codes come from
 * the localisation table.
 */
#include "api/api_error.h"

#include "api/json_rules.h"
#include "l10n/l10n.h"
#include "l10n/text_table.h"

#include <QRegularExpression>

namespace orv {

namespace {

// A code's text sits under this prefix plus the code, as in "c.err.PENDING_APPROVAL". known() adds
// the prefix and knownMessages() strips it.
constexpr std::string_view kErrPrefix = "c.err.";
constexpr qsizetype kMaxCodeChars = 100;

// A member that is present and not null.
const Json *present(const Json &obj, std::string_view key)
{
    // The pointer refers to a value owned elsewhere, normally inside `obj`, so it must not outlive
    // the document. Callers pass values they have not checked to be objects, such as a missing
    // "meta", and rely on jr::at giving null for them.
    const Json &v = jr::at(obj, key);
    return v.is_null() ? nullptr : &v;
}

std::optional<QString> requestIdOf(const Json &body)
{
    const Json &meta = jr::at(body, "meta");
    if (const Json *rid = present(meta, "request_id"))
        return jr::textForm(*rid);
    return std::nullopt;
}

// A server's text as it may be shown: at most `limit` units, never half a character.
QString shownText(const Json &value, qsizetype limit)
{
    QString text = jr::textForm(value);
    if (text.size() <= limit)
        return text;
    // One unit is kept free for the ellipsis: with a limit of 100, a text of 101 units becomes 99
    // plus "…". If the last kept unit is the first half of a surrogate pair, it goes too. The
    // limit must be at least 2, or the index below falls before the text.
    qsizetype keep = limit - 1;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    return text + QChar(0x2026);
}

QString shownMessage(const Json &value)
{
    return shownText(value, ApiError::kMaxMessageChars);
}

// `fields` must be an object, since the loop reads keys; fromEnvelope checks that first. A field
// may hold a list or a single value, and both become a list. An empty array stays an empty list,
// which fieldError treats as no error.
FieldErrors fieldsOf(const Json &fields)
{
    FieldErrors out;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        QStringList messages;
        if (it.value().is_array()) {
            for (const Json &m : it.value())
                messages.append(shownMessage(m));
        } else {
            messages.append(shownMessage(it.value()));
        }
        out.insert(QString::fromStdString(it.key()), messages);
    }
    return out;
}

// The id of a pending answer: a number truncated, anything else read as a decimal integer, else 0.
qint64 pendingId(const Json &v)
{
    return jr::i(v, 0);
}

// data's object when the body is {"data": {"status": wanted, ...}}, else null.
const Json *pendingData(const Json &body, std::string_view wanted)
{
    const Json &data = jr::at(body, "data");
    if (!data.is_object())
        return nullptr;
    // The type is checked before get_ref, which throws when the value is not a string.
    const Json &status = jr::at(data, "status");
    if (!status.is_string() || status.get_ref<const std::string &>() != wanted)
        return nullptr;
    return &data;
}

} // namespace

ApiError::ApiError(QString code_, QString message_, int status_, Json details_,
                   std::optional<FieldErrors> fields_, std::optional<QString> requestId_)
    : code(std::move(code_))
    , message(std::move(message_))
    , status(status_)
    , details(std::move(details_))
    , fields(std::move(fields_))
    , requestId(std::move(requestId_))
{}

ApiError ApiError::fromEnvelope(const Json &body, int status)
{
    // Starts from a code made of the status, so a body that is not an object still gives a usable
    // error: 502 with no JSON becomes "HTTP_502" with an empty message.
    ApiError e(QStringLiteral("HTTP_%1").arg(status), QString(), status);
    if (body.is_object()) {
        const Json &error = jr::at(body, "error");
        if (error.is_object()) {
            // A code is shown too, in the generic message.
            if (const Json *code = present(error, "code"))
                e.code = shownText(*code, kMaxCodeChars);
            if (const Json *message = present(error, "message"))
                e.message = shownMessage(*message);
            const Json &fields = jr::at(error, "fields");
            if (fields.is_object())
                e.fields = fieldsOf(fields);
            const Json &details = jr::at(error, "details");
            if (details.is_object())
                e.details = details;
        } else if (const Json *message = present(body, "message")) {
            // Reached when there is no error object but a message at the top level; the code then
            // still comes from the status.
            e.message = shownMessage(*message);
        }
        e.requestId = requestIdOf(body);
    }
    // The prefix means that the body gave no code of its own; a server code starting with "HTTP_"
    // is handled the same way.
    if (e.code.startsWith(QLatin1String("HTTP_"))) {
        e.codeFromStatus = true;
        // These statuses get the codes the methods below compare with, so a bare 423 makes
        // isLocked() true. Others keep their form, such as "HTTP_409".
        switch (status) {
        case 401:
            e.code = QStringLiteral("UNAUTHENTICATED");
            break;
        case 403:
            e.code = QStringLiteral("FORBIDDEN");
            break;
        case 404:
            e.code = QStringLiteral("NOT_FOUND");
            break;
        case 423:
            e.code = QStringLiteral("UNLOCK_REQUIRED");
            break;
        default:
            break;
        }
    }
    return e;
}

bool ApiError::isNetwork() const
{
    return code == QLatin1String("NETWORK") || code == QLatin1String("TIMEOUT");
}

bool ApiError::isLocked() const
{
    return code == QLatin1String("UNLOCK_REQUIRED");
}

bool ApiError::needsReauth() const
{
    return code == QLatin1String("REAUTH_REQUIRED");
}

bool ApiError::isComingSoon() const
{
    return code == QLatin1String("COMING_SOON");
}

bool ApiError::isPeriodLocked() const
{
    return code == QLatin1String("PERIOD_LOCKED");
}

bool ApiError::isUpdateRequired() const
{
    // Status 426 is enough by itself, whatever code came with it.
    return code == QLatin1String("CLIENT_UPDATE_REQUIRED") || status == 426;
}

bool ApiError::isAccountBlocked() const
{
    if (code == QLatin1String("ACCOUNT_BLOCKED"))
        return true;
    // A blocked PIN or a temporarily locked sign-in is not a blocked account.
    if (code == QLatin1String("PIN_BLOCKED") || code == QLatin1String("ACCOUNT_LOCKED"))
        return false;
    // Looser match on part of the code, only for these statuses: "USER_FIRED" counts with 403 but
    // not with 409. PIN_BLOCKED contains "BLOCKED" as well, so its exclusion has to come before
    // this test.
    if (status == 401 || status == 403 || status == 423)
        return code.contains(QLatin1String("BLOCKED")) || code.contains(QLatin1String("FIRED"));
    return false;
}

QString ApiError::userMessage() const
{
    if (isNetwork())
        return known(code).value_or(code);
    // Server faults never show the server's message: it is not written for users.
    if (status >= 500) {
        if (!requestId)
            return orv::tr("c.api.server");
        return orv::tr("c.api.serverRid", {{QStringLiteral("id"), *requestId}});
    }
    if (isPeriodLocked()) {
        const Json *until = present(details, "locked_until");
        static const QRegularExpression datePrefix(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
        // Anchored at the start only, so a time after the date does no harm: "2024-03-31T00:00:00"
        // is shown as 31.03.2024. A missing or unreadable date falls through to the server's
        // message.
        const auto m = datePrefix.match(until ? jr::textForm(*until) : QString());
        if (m.hasMatch()) {
            const QString date = m.captured(3) + u'.' + m.captured(2) + u'.' + m.captured(1);
            return orv::tr("c.api.periodLockedUntil", {{QStringLiteral("date"), date}});
        }
    }
    // The server's message goes before the table's text, and the bare code is shown only when both
    // are missing.
    if (!message.isEmpty())
        return message;
    if (auto text = known(code))
        return *text;
    return orv::tr("c.api.generic", {{QStringLiteral("code"), code}});
}

std::optional<QString> ApiError::fieldError(const QString &field) const
{
    // No fields at all, an unknown field and an empty list all give nullopt; of several messages
    // only the first is returned.
    if (!fields)
        return std::nullopt;
    const QStringList *messages = fields->find(field);
    if (!messages || messages->isEmpty())
        return std::nullopt;
    return messages->first();
}

std::optional<QString> ApiError::known(const QString &code)
{
    const std::string key = std::string(kErrPrefix) + code.toStdString();
    // The Uzbek text decides whether a code is known, matching knownMessages(), which skips rows
    // without one.
    if (!L10n::hasIn(AppLang::Uz, key))
        return std::nullopt;
    return L10n::t(key);
}

OrderedMap<QString> ApiError::knownMessages()
{
    OrderedMap<QString> out;
    for (std::size_t i = 0; i < texts::kRowCount; ++i) {
        const texts::TextRow &row = texts::kRows[i];
        if (!row.key.starts_with(kErrPrefix) || row.uz.empty())
            continue;
        const std::string_view code = row.key.substr(kErrPrefix.size());
        // The view is not null-terminated at its end, so the length is passed along.
        out.insert(QString::fromUtf8(code.data(), qsizetype(code.size())), L10n::t(row.key));
    }
    return out;
}

const char *ApiError::what() const noexcept
{
    // The text is kept in the object because the returned pointer must stay valid after the call.
    // It is built on the first call, so later changes to code or message do not show. The ": "
    // means a built text is never empty.
    if (m_what.empty())
        m_what = (code + QStringLiteral(": ") + message).toStdString();
    return m_what.c_str();
}

// The message is translated when the object is built. As it is set and the status is 202,
// userMessage() returns it as it stands.
PendingApproval::PendingApproval(Json approval_, qint64 id_, QString kind_, std::optional<QString> requestId_)
    : ApiError(QStringLiteral("PENDING_APPROVAL"), orv::tr("c.err.PENDING_APPROVAL"), 202, Json(),
               std::nullopt, std::move(requestId_))
    , approval(std::move(approval_))
    , id(id_)
    , kind(std::move(kind_))
{}

std::optional<PendingApproval> PendingApproval::tryParse(const Json &body)
{
    const Json *data = pendingData(body, "pending_approval");
    if (!data)
        return std::nullopt;
    // Held in a local because `id` and `kind` may point into it until the return below.
    const Json approval = jr::map(jr::at(*data, "approval"));
    // The id beside the status wins; a missing or null one falls back to the approval's own id,
    // and with neither the id is 0.
    const Json *id = present(*data, "approval_id");
    if (!id)
        id = present(approval, "id");
    const Json *kind = present(approval, "kind");
    return PendingApproval(approval, id ? pendingId(*id) : 0, kind ? jr::textForm(*kind) : QString(),
                           requestIdOf(body));
}

PendingPhoneConfirm::PendingPhoneConfirm(qint64 confirmationId_, std::optional<QString> requestId_)
    : ApiError(QStringLiteral("PENDING_PHONE_CONFIRM"), orv::tr("acc.pc.sent"), 202, Json(), std::nullopt,
               std::move(requestId_))
    , confirmationId(confirmationId_)
{}

std::optional<PendingPhoneConfirm> PendingPhoneConfirm::tryParse(const Json &body)
{
    const Json *data = pendingData(body, "pending_phone_confirm");
    if (!data)
        return std::nullopt;
    // Read like the approval above, but only the id is passed on; the confirmation object itself
    // is dropped.
    const Json confirmation = jr::map(jr::at(*data, "confirmation"));
    const Json *id = present(*data, "confirmation_id");
    if (!id)
        id = present(confirmation, "id");
    return PendingPhoneConfirm(id ? pendingId(*id) : 0, requestIdOf(body));
}

} // namespace orv
