#pragma once

#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace orv {

struct CollectionItem;
struct CollectionLogDraft;
struct CollectionReminder;

namespace collections {

// The contact channels and results the log dialog offers, in order.
const QStringList &channels();
const QStringList &results();

// Labels from the text tables, the code itself when the tables have no text for it.
QString stageLabel(const QString &stage);
// A reminder's step of the schedule ("-3", "0", "+3" …) in words.
QString reminderStageLabel(const QString &stage);
QString channelLabel(const QString &channel);
QString resultLabel(const QString &result);
std::pair<QString, Tone> reminderStatus(const CollectionReminder &reminder);

// What the contact dialog holds.
struct LogForm
{
    QString channel = QStringLiteral("call");
    QString result = QStringLiteral("promised");
    QString otherText;
    QDate promisedDate;
    QString promisedAmountText;
    QDate nextActionDate;
    QString nextAction;
    QString comment;

    // Promise and next action three days ahead, the promise for the whole overdue amount.
    static LogForm fresh(const CollectionItem &item, const QDate &today);

    // The text the server stores: the typed text for "other", else the result's label in the UI language.
    QString resultText() const;
    std::optional<QString> validate() const;
    CollectionLogDraft draft() const;
};

} // namespace collections

} // namespace orv
