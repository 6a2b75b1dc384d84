#pragma once

#include "api/json.h"
#include "money/money.h"

#include <QString>

#include <optional>
#include <vector>

namespace orv {

// One person of the cash-book staff list (the journal's employee and creator filters).
struct StaffOption
{
    QString id;
    QString name;

    // The staff list of an answer {"employees": [...]}: every element that is an object with a
    // non-null "id"; the name is "name", else "full_name", else the id.
    static std::vector<StaffOption> listFromJson(const Json &data);
};

// The transfers from a bank account to a cashier's card, as the server lists them. The rows stay
// raw maps: the screen reads the few keys it shows.
struct CashierTransferList
{
    std::vector<Json> items;
    qint64 pending = 0;

    // {"items": [...], "pending": n}; elements that are not objects are dropped.
    static CashierTransferList fromJson(const Json &data);
};

// The body of a transfer to a cashier: the bank account key, whole soʻm, an optional comment.
struct CashierTransferDraft
{
    QString from;
    qint64 amount = 0;
    QString comment;

    Json toJson() const;
};

// What the server did with a transfer: recorded at once, or held until the sender confirms it on the
// phone (the same request, with the same key, is sent again after that).
enum class CashierSendOutcome { Sent, AwaitingPhone };

} // namespace orv
