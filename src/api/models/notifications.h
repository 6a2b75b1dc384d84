#pragma once

#include "api/json.h"
#include "api/ordered_map.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace orv {

// The one decoding failure of the notification policy besides amounts: its "event_codes" must be a
// list or null. The call that fetched or saved the policy fails with it.
class NotificationPolicyTypeError : public std::runtime_error
{
public:
    NotificationPolicyTypeError(const QString &key, const Json &value);

    const QString &key() const { return m_key; }
    const Json &value() const { return m_value; }

private:
    QString m_key;
    Json m_value;
};

// The firm's customer notification policy. Maps keep the member order of the answer.
struct CustomerNotificationPolicyModel
{
    qint64 version = 1;
    bool enabled = true;
    QString sendTime = QStringLiteral("09:00");
    qint64 dailyLimitPerCustomer = 5;
    bool paused = false;
    std::optional<QString> pauseReason;
    std::optional<QString> pauseUntil;
    OrderedMap<bool> channels;
    OrderedMap<OrderedMap<bool>> events;
    OrderedMap<OrderedMap<QString>> templates;
    OrderedMap<OrderedMap<QString>> defaultTemplates;
    QStringList eventCodes;
    OrderedMap<QString> channelStatus;

    // Throws NotificationPolicyTypeError when "event_codes" is neither a list nor null.
    static CustomerNotificationPolicyModel fromJson(const Json &json);
};

// One notification in the journal.
struct CustomerNotificationRow
{
    qint64 id = 0;
    QString event;
    QString channel = QStringLiteral("sms");
    QString status = QStringLiteral("queued");
    std::optional<QString> statusReason;
    QString customerName = QStringLiteral("—");
    std::optional<QString> orderNumber;
    std::optional<QString> paymentNumber;
    QString recipient;
    qint64 attempts = 0;
    std::optional<QString> providerMessageId;
    std::optional<QString> lastError;
    std::optional<QDateTime> createdAt;
    std::optional<QString> body;
    bool retryable = false;

    static CustomerNotificationRow fromJson(const Json &json);
};

// How a template renders in one language; counts and encoding are the server's.
struct NotificationPreview
{
    QString lang;
    QString text;
    qint64 chars = 0;
    qint64 segments = 0;
    QString encoding;

    // One member of the answer's "preview" object: its key is the language.
    static NotificationPreview fromJson(const QString &lang, const Json &json);
};

} // namespace orv
