/*
 * Turns the codes of debt collection into display text and the contact form's state into the draft
 * that is sent. Labels are looked up in the text tables under a prefix plus the code. A LogForm
 * starts from fresh, is edited in place, is checked by validate and then converted by draft. Both
 * of these read the result through resultText, so the text that is checked is the text that is
 * sent.
 */
#include "screens/operations/collections_rules.h"

#include "api/models/collections.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/money_input.h"

namespace orv::collections {

namespace {

// Presence is tested in the Uz table whatever language is on screen, so a key missing there gives
// the fallback even if another table has it.
QString labelOr(const QString &key, const QString &fallback)
{
    const std::string k = key.toStdString();
    return L10n::hasIn(AppLang::Uz, k) ? L10n::t(k) : fallback;
}

} // namespace

const QStringList &channels()
{
    static const QStringList list = {QStringLiteral("call"), QStringLiteral("sms"), QStringLiteral("visit"),
                                     QStringLiteral("email")};
    return list;
}

const QStringList &results()
{
    static const QStringList list = {QStringLiteral("promised"),     QStringLiteral("no_answer"),
                                     QStringLiteral("refused"),      QStringLiteral("paid_claimed"),
                                     QStringLiteral("wrong_number"), QStringLiteral("message_left"),
                                     QStringLiteral("other")};
    return list;
}

QString stageLabel(const QString &stage)
{
    if (stage.isEmpty())
        return QStringLiteral("—");
    return labelOr(QStringLiteral("aging.") + stage, stage);
}

QString reminderStageLabel(const QString &stage)
{
    if (stage.isEmpty())
        return QStringLiteral("—");
    return labelOr(QStringLiteral("f2g.coll.stage.") + stage, stage);
}

QString channelLabel(const QString &channel)
{
    return labelOr(QStringLiteral("f2g.coll.channel.") + channel, channel);
}

QString resultLabel(const QString &result)
{
    return labelOr(QStringLiteral("f2g.coll.result.") + result, result);
}

// The order of the tests matters: ok() is asked before failed(), so a reminder for which both hold
// shows as delivered. An unrecognised status ends as planned.
std::pair<QString, Tone> reminderStatus(const CollectionReminder &r)
{
    if (r.ok())
        return {orv::tr("f2g.rem.delivered"), Tone::Success};
    if (r.status == u"skipped")
        return {orv::tr("f2g.rem.skipped"), Tone::Warning};
    if (r.failed())
        return {orv::tr("f2g.rem.undelivered"), Tone::Danger};
    if (r.status == u"sent")
        return {orv::tr("f2g.rem.sent"), Tone::Info};
    if (r.status == u"queued" || r.status == u"pending")
        return {orv::tr("f2g.rem.queued"), Tone::Neutral};
    if (r.status == u"cancelled")
        return {orv::tr("f2g.rem.cancelled"), Tone::Neutral};
    return {orv::tr("f2g.rem.planned"), Tone::Neutral};
}

LogForm LogForm::fresh(const CollectionItem &item, const QDate &today)
{
    LogForm f;
    f.promisedDate = today.addDays(3);
    f.nextActionDate = today.addDays(3);
    f.promisedAmountText = MoneyInputFormatter::textOf(item.overdueAmount);
    return f;
}

QString LogForm::resultText() const
{
    if (result == u"other")
        return otherText.trimmed();
    return result.isEmpty() ? QString() : resultLabel(result);
}

std::optional<QString> LogForm::validate() const
{
    // The second test catches "other" with nothing or only spaces typed, since resultText trims.
    if (result.isEmpty() || resultText().isEmpty())
        return orv::tr("f2g.coll.result.required");
    if (result == u"promised") {
        const std::optional<Money> amount = MoneyInputFormatter::parse(promisedAmountText);
        // Unreadable text, zero and a negative amount all get the same message.
        if (!amount || !amount->isPositive())
            return orv::tr("f2g.coll.promised.required");
    }
    return std::nullopt;
}

CollectionLogDraft LogForm::draft() const
{
    CollectionLogDraft d;
    d.channel = channel;
    d.result = resultText();
    // The form keeps its prefilled promise when another result is chosen, so without this test a
    // refusal would be sent with a promised date and amount.
    if (result == u"promised") {
        d.promisedDate = firmMoment(promisedDate, QTime(0, 0));
        d.promisedAmount = MoneyInputFormatter::parse(promisedAmountText);
    }
    d.nextActionAt = firmMoment(nextActionDate, QTime(0, 0));
    d.nextAction = nextAction.trimmed();
    d.comment = comment.trimmed();
    return d;
}

} // namespace orv::collections
