#pragma once

#include "api/json.h"

#include <QDate>
#include <QString>

#include <optional>

namespace orv {

// A form whose typed input the window keeps when it closes the form from outside (a lock, a sign-out,
// the end of the session, a change of language): the root view asks every open one before it closes
// them, and the session keeps what they give under the signed-in user, as a saved draft is kept. The
// form offers it again ("Restore") when it is next opened at its place.
class KeptForm
{
public:
    struct Input
    {
        // The draft store key the form reads it back from.
        QString key;
        Json map;
    };

    // What to keep now: none while the form holds no change, or while its send is on its way or its
    // end is unclear (the send keeps its own key and is settled by it; a draft of it would be a trap).
    virtual std::optional<Input> keptInput() const = 0;

protected:
    ~KeptForm() = default;
};

// The forms' own readers and writers of kept values: a value of the wrong type reads as none.
QString keptText(const Json &map, const char *key);
std::optional<qint64> keptInt(const Json &map, const char *key);
QDate keptDate(const Json &map, const char *key);
Json keptDateJson(const QDate &date);
struct Counterparty;
Json keptCounterparty(const std::optional<Counterparty> &counterparty);
std::optional<Counterparty> counterpartyFromKept(const Json &map, const char *key);

} // namespace orv
