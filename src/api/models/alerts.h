#pragma once

#include "api/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace orv {

// An inbox answer the client cannot read: a call without a numeric delivery or event id, or a
// non-numeric length or period. The alert watcher drops such an answer for that poll.
class BadAlertInbox : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One delivery of an alert call to this user.
struct AlertCall
{
    qint64 deliveryId = 0;
    qint64 eventId = 0;
    QString severity = QStringLiteral("critical");
    QString title;
    QString text;
    std::optional<QString> detail;
    std::optional<QString> orderNumber;
    std::optional<QString> product;
    bool isTest = false;
    std::optional<QString> audioWavUrl;
    std::optional<qint64> audioMs;

    // Throws BadAlertInbox when "delivery_id" or "event_id" is not a number, or "audio_ms" is present
    // and not a number.
    static AlertCall fromJson(const Json &json);

    // Every severity but "warning" is shown as critical, unknown ones included.
    bool critical() const;
};

// The alert-call inbox: the calls waiting for this user and the server's ring and poll periods.
struct AlertInbox
{
    QList<AlertCall> calls;
    qint64 ringSeconds = 45; // 10 … 180
    qint64 pollSeconds = 8;  // 3 … 60

    // Throws BadAlertInbox as AlertCall does, and when "ring_seconds" or "poll_seconds" is present
    // and not a number.
    static AlertInbox fromJson(const Json &json);
};

} // namespace orv
