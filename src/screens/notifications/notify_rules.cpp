/*
 * Turns the server's notification codes into screen texts and pill tones, reads switches and
 * templates out of a loaded policy, and builds the small JSON changes the policy view sends back.
 * Nothing here keeps state: a result depends on the arguments, the text table and the UI language.
 * Templates are read and written under the same language code, so an edited text is stored in the
 * language it was shown in.
 */
#include "screens/notifications/notify_rules.h"

#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "l10n/l10n.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"

namespace orv {

namespace {

// The text under `key`, or `fallback` when the text table has none.
QString notifyTextOr(const QString &key, const QString &fallback)
{
    // A lookup that gives back its own key counts as missing, so an unknown code is shown as it
    // came and not as a long table key.
    const QString text = orv::tr(key.toStdString());
    return text == key ? fallback : text;
}

// The code of the UI language: a customer message template is edited in the language of the screen.
QString templateLang()
{
    // Every UI language other than Russian and English reads and writes the "uz" templates.
    switch (L10n::lang()) {
    case AppLang::Ru:
        return QStringLiteral("ru");
    case AppLang::En:
        return QStringLiteral("en");
    default:
        return QStringLiteral("uz");
    }
}

} // namespace

bool notifyManageOf(const Capabilities &caps)
{
    return caps.features.isEmpty() || caps.notifyManage();
}

QString notifEventText(const QString &event)
{
    return notifyTextOr(QStringLiteral("ref.n.e.") + event, event);
}

QString notifStatusWord(const QString &status)
{
    return notifyTextOr(QStringLiteral("ref.n.s.") + status, status);
}

QString notifStatusText(const CustomerNotificationRow &row)
{
    QString text = notifStatusWord(row.status);
    if (row.statusReason)
        text += QStringLiteral(" · ") +
                notifyTextOr(QStringLiteral("ref.n.reason.") + *row.statusReason, *row.statusReason);
    return text;
}

Tone notifTone(const QString &status)
{
    if (status == u"sending" || status == u"provider_accepted")
        return Tone::Info;
    if (status == u"delivered")
        return Tone::Success;
    if (status == u"failed")
        return Tone::Danger;
    if (status == u"retry_wait" || status == u"suppressed" || status == u"skipped")
        return Tone::Warning;
    // "queued", "cancelled" and codes not listed above end up neutral.
    return Tone::Neutral;
}

QString dailyLimitText(qint64 limit)
{
    return limit == 0 ? QStringLiteral("∞") : QString::number(limit);
}

bool channelOn(const CustomerNotificationPolicyModel &policy, const QString &channel)
{
    // A channel the policy does not mention is off, whereas a missing event flag counts as on.
    return policy.channels.valueOr(channel, false);
}

bool eventFlagOn(const CustomerNotificationPolicyModel &policy, const QString &event, const QString &flag)
{
    const OrderedMap<bool> *flags = policy.events.find(event);
    return flags ? flags->valueOr(flag, true) : true;
}

bool channelConfigured(const CustomerNotificationPolicyModel &policy, const QString &channel)
{
    // A channel without a status reads as an empty string and so counts as not configured.
    return policy.channelStatus.valueOr(channel, QString()) == u"configured";
}

QString storedTemplate(const CustomerNotificationPolicyModel &policy, const QString &event)
{
    const OrderedMap<QString> *langs = policy.templates.find(event);
    return langs ? langs->valueOr(templateLang(), QString()) : QString();
}

QString defaultTemplate(const CustomerNotificationPolicyModel &policy, const QString &event)
{
    const OrderedMap<QString> *langs = policy.defaultTemplates.find(event);
    return langs ? langs->valueOr(templateLang(), QString()) : QString();
}

QString shownTemplate(const CustomerNotificationPolicyModel &policy, const QString &event)
{
    // Presence decides here, not content: an own template stored as an empty string still wins
    // over the default.
    const OrderedMap<QString> *own = policy.templates.find(event);
    if (own && own->contains(templateLang()))
        return own->valueOr(templateLang(), QString());
    return defaultTemplate(policy, event);
}

Json enabledChange(bool on)
{
    return Json{{"enabled", on}};
}

Json pauseChange(const std::optional<QString> &reason)
{
    Json pause = Json::object();
    // An empty reason still pauses, since having a value is what counts. With no value the result
    // is {"pause": {"active": false}}.
    pause["active"] = reason.has_value();
    if (reason)
        pause["reason"] = utf8(*reason);
    return Json{{"pause", pause}};
}

Json limitChange(qint64 limit)
{
    return Json{{"daily_limit_per_customer", limit}};
}

Json channelChange(const QString &channel, bool on)
{
    Json channels = Json::object();
    channels[utf8(channel)] = on;
    return Json{{"channels", channels}};
}

Json eventFlagChange(const QString &event, const QString &flag, bool on)
{
    Json flags = Json::object();
    flags[utf8(flag)] = on;
    Json events = Json::object();
    // "customer.order_ready", "sms" and false give {"events": {"customer.order_ready": {"sms":
    // false}}}: the other flags and events stay out of the change.
    events[utf8(event)] = flags;
    return Json{{"events", events}};
}

Json templateChange(const QString &event, const QString &text)
{
    Json langs = Json::object();
    // One language goes into the change, with the text trimmed at both ends.
    langs[utf8(templateLang())] = utf8(ecmaTrimmed(text).toString());
    Json templates = Json::object();
    templates[utf8(event)] = langs;
    return Json{{"templates", templates}};
}

QString previewHeading(const NotificationPreview &preview)
{
    return preview.lang.toUpper() + QStringLiteral(" · ") +
           orv::tr("ref.n.tpl.len", {{"chars", QString::number(preview.chars)},
                                     {"segments", QString::number(preview.segments)},
                                     {"enc", notifyTextOr(QStringLiteral("lang.sms.enc.") + preview.encoding,
                                                          preview.encoding)}});
}

} // namespace orv
