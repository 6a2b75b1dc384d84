#pragma once

#include "api/json.h"
#include "api/ordered_map.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>

namespace orv {

// Per-field validation messages of a refusal, in the server's order.
using FieldErrors = OrderedMap<QStringList>;

// The one failure type of every server call, in the live client and the demo server alike. Screens
// test it with its predicates and show userMessage(). Catch it by reference: PendingApproval and
// PendingPhoneConfirm derive from it.
class ApiError : public std::exception
{
public:
    ApiError() = default;
    ApiError(QString code, QString message, int status = 0, Json details = Json(),
             std::optional<FieldErrors> fields = std::nullopt,
             std::optional<QString> requestId = std::nullopt);

    // Upper-case error code: the server's, or one the client makes (NETWORK, TIMEOUT, COMING_SOON …).
    QString code;
    // The server's message; may be empty.
    QString message;
    // HTTP status of the answer; 0 when there was none (a transport failure).
    int status = 0;
    // The server's "details" object, or null when the error carries none.
    Json details;
    std::optional<FieldErrors> fields;
    // The server's request id of the failed request.
    std::optional<QString> requestId;
    // The answer named no code of its own and the code was made from its status line: a proxy, a
    // gateway or a route the server does not know answers so, and it tells nothing of what the server
    // did with a request.
    bool codeFromStatus = false;

    // The error of an answer outside 2xx: any body (none, a text, an object) and its status.
    // Messages from the body are cut to kMaxMessageChars: they are shown to the user.
    static ApiError fromEnvelope(const Json &body, int status);
    static constexpr qsizetype kMaxMessageChars = 500;

    bool isNetwork() const;
    bool isLocked() const;
    bool needsReauth() const;
    bool isComingSoon() const;
    bool isPeriodLocked() const;
    bool isUpdateRequired() const;
    bool isAccountBlocked() const;

    // The text to show, in the current language.
    QString userMessage() const;
    QString toString() const { return userMessage(); }
    // The first message for the field, or none.
    std::optional<QString> fieldError(const QString &field) const;

    // The text of "c.err." + code when the Uzbek table has that key.
    static std::optional<QString> known(const QString &code);
    // Every code with a "c.err." text, in the tables' order, with its text in the current language.
    static OrderedMap<QString> knownMessages();

    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

// A write the server accepted that now waits for a second person's approval (answer 202).
class PendingApproval : public ApiError
{
public:
    PendingApproval(Json approval, qint64 id, QString kind, std::optional<QString> requestId = std::nullopt);

    Json approval = Json::object();
    qint64 id = 0;
    QString kind;

    static std::optional<PendingApproval> tryParse(const Json &body);
};

// A money outflow the server accepted that now waits for a confirmation on a phone (answer 202).
class PendingPhoneConfirm : public ApiError
{
public:
    explicit PendingPhoneConfirm(qint64 confirmationId, std::optional<QString> requestId = std::nullopt);

    qint64 confirmationId = 0;

    static std::optional<PendingPhoneConfirm> tryParse(const Json &body);
};

} // namespace orv
