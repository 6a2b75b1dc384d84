#pragma once

#include "api/json.h"
#include "api/models/notifications.h"
#include "widgets/tone.h"

#include <QString>

#include <array>
#include <optional>

namespace orv {

struct Capabilities;

// May the user change the customer notifications? Open when the flag is set, or when the server sent
// no feature at all (an empty feature map opens every gate of the referral screen, this one included).
bool notifyManageOf(const Capabilities &caps);

// The text of an event code, or the code itself when the text table has none.
QString notifEventText(const QString &event);
// The delivery status of a journal row with its reason: "Failed · provider error".
QString notifStatusText(const CustomerNotificationRow &row);
QString notifStatusWord(const QString &status);
Tone notifTone(const QString &status);

// The choices of the journal's filters, in order.
inline constexpr std::array<const char *, 8> kNotifyFilterStatuses{
    "queued", "provider_accepted", "delivered", "failed", "retry_wait", "suppressed", "skipped", "cancelled"};
inline constexpr std::array<const char *, 11> kNotifyFilterEvents{
    "customer.payment_received",  "customer.advance_received", "customer.refund_paid",
    "customer.payment_corrected", "customer.debt_due_soon",    "customer.debt_due_today",
    "customer.debt_overdue",      "customer.order_received",   "customer.order_confirmed",
    "customer.order_ready",       "customer.order_cancelled"};

// The channels in display order, and the per-event flags.
inline constexpr std::array<const char *, 4> kNotifyChannels{"sms", "inapp", "telegram", "email"};
inline constexpr std::array<const char *, 3> kNotifyEventFlags{"enabled", "sms", "inapp"};
// The daily limits offered; 0 means no limit ("∞").
inline constexpr std::array<qint64, 7> kNotifyDailyLimits{0, 1, 2, 3, 5, 10, 20};
QString dailyLimitText(qint64 limit);

// What the policy view shows of a stored value.
bool channelOn(const CustomerNotificationPolicyModel &policy, const QString &channel);
// On when the event or the flag is missing.
bool eventFlagOn(const CustomerNotificationPolicyModel &policy, const QString &event, const QString &flag);
bool channelConfigured(const CustomerNotificationPolicyModel &policy, const QString &channel);
// The event's "uz" template, else its "uz" default template, else empty.
QString shownTemplate(const CustomerNotificationPolicyModel &policy, const QString &event);
QString storedTemplate(const CustomerNotificationPolicyModel &policy, const QString &event);
QString defaultTemplate(const CustomerNotificationPolicyModel &policy, const QString &event);

// The partial changes the policy view sends, one per request.
Json enabledChange(bool on);
// Pausing carries its reason; resuming none.
Json pauseChange(const std::optional<QString> &reason);
Json limitChange(qint64 limit);
Json channelChange(const QString &channel, bool on);
Json eventFlagChange(const QString &event, const QString &flag, bool on);
Json templateChange(const QString &event, const QString &text);

// The bold line of one preview: "UZ · Characters: 42 · SMS: 1 · GSM-7".
QString previewHeading(const NotificationPreview &preview);

} // namespace orv
