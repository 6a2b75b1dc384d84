#pragma once

#include "api/json.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// A customer or supplier as the receivables records carry it. Its requisites (tax number, bank
// details, address, phone...) are flattened into one ordered map of trimmed texts: the plain top-level
// members first, then the members of its "requisites" object, which win over a top-level namesake.
struct PackParty
{
    qint64 id = 0;
    QString name;
    QString phone;
    OrderedMap<QString> requisites;

    // Accepts any value; a non-object decodes as an empty party.
    static PackParty fromJson(const Json &value);
};

// A document reference: an object gives its "id" and, as the name, its "number"; anything else none.
std::optional<Ref> documentRef(const Json &value);

// One overdue order of a collection case.
struct CollectionOrder
{
    qint64 id = 0;
    QString number;
    std::optional<Money> debt;
    std::optional<QDateTime> paymentDueDate;
    qint64 daysOverdue = 0;

    static CollectionOrder fromJson(const Json &json);
};

// One automatic reminder of the case's schedule.
struct CollectionReminder
{
    std::optional<Ref> order;
    QString stage;
    QString channel = QStringLiteral("sms");
    QString status;
    std::optional<bool> delivered;
    qint64 attempts = 0;
    std::optional<QDateTime> at;
    QString error;

    static CollectionReminder fromJson(const Json &json);

    bool ok() const;
    bool failed() const;
};

// One logged contact with the customer.
struct CollectionLog
{
    std::optional<QDateTime> at;
    QString channel;
    QString result;
    QString comment;
    QString by;
    std::optional<QDateTime> promisedDate;
    std::optional<Money> promisedAmount;
    QString nextAction;

    static CollectionLog fromJson(const Json &json);
};

// One dunning case on a customer with overdue debt.
struct CollectionItem
{
    qint64 id = 0;
    PackParty customer;
    std::vector<CollectionOrder> orders;
    Money overdueAmount;
    std::optional<Money> debt;
    qint64 daysOverdue = 0;
    std::optional<Ref> responsible;
    QString stage;
    std::optional<QDateTime> lastContactAt;
    QString lastChannel;
    QString lastResult;
    std::optional<QDateTime> promisedDate;
    std::optional<Money> promisedAmount;
    bool promiseBroken = false;
    std::optional<QDateTime> nextActionAt;
    QString nextAction;
    QString status = QStringLiteral("open");
    std::vector<CollectionReminder> reminders;
    std::vector<CollectionLog> logs;

    static CollectionItem fromJson(const Json &json);

    bool done() const { return status == u"done"; }
};

// The body of a logged contact.
struct CollectionLogDraft
{
    QString channel;
    QString result;
    std::optional<QDateTime> promisedDate;
    std::optional<Money> promisedAmount;
    QDateTime nextActionAt;
    QString nextAction;
    QString comment;

    Json toJson() const;
};

} // namespace orv
