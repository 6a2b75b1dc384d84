#pragma once

#include "api/json.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace orv {

// A money write kept in the secure store until the server's answer is final, so that a lost answer
// can be checked (and the write resent with the same idempotency key) after the next unlock.
struct PendingCommand
{
    // The idempotency key of the write; never empty. The keyed-write piece sets it when it stores the
    // command: whatever a caller put here is not kept.
    QString key;
    // The operation name ("money.create", "transfer", …); never empty.
    QString op;
    // What the user sees in the pending-commands dialog (already translated).
    QString title;
    std::optional<Money> amount;
    // The user who sent it. A command is only ever stored, offered and resent for its own user.
    std::optional<qint64> userId;
    std::optional<QDateTime> createdAt;
    // The arguments to run the operation again: the JSON of the draft the form sent.
    Json args = Json::object();

    // Tolerant: none for a value that is not a map or lacks "key" or "op".
    static std::optional<PendingCommand> fromJson(const Json &json);
    Json toJson() const;

    // The same command stamped anew; the user id only when one is given.
    PendingCommand copyWith(QDateTime createdAt, std::optional<qint64> userId) const;
    // One of the operations that can be sent again from their stored arguments.
    bool resendable() const;
};

// What the server says about a stored command.
enum class PendingState {
    Done,     // carried out
    NotDone,  // no successful record of it
    Unknown,  // asking the server failed
    // Taken and queued for a second person's approval or a phone confirmation: not booked yet and never
    // to be sent again, since the one queued may still be carried out.
    Approval,
    // The server has it and is still working on it: neither done nor failed yet, never to be resent.
    Processing,
};

// "pending.done", "pending.notDone", "pending.unknown", "pending.approval".
const char *pendingStateKey(PendingState state);

// A stored command as the session offers it after an unlock: what it does, and a number that names it to
// the session that offered it (to ask about it again, resend it or discard it). Never its key.
struct OfferedCommand
{
    int id = 0;
    QString op;
    QString title;
    std::optional<Money> amount;
    std::optional<QDateTime> createdAt;
    bool resendable = false;
};

struct PendingOutcome
{
    OfferedCommand command;
    PendingState state = PendingState::Unknown;
};

// A stored command that cannot be run again: its arguments do not read (Format), or it may not be
// resent at all (State). message() is the text to show.
class PendingCommandError : public std::runtime_error
{
public:
    enum class Kind { Format, State };

    PendingCommandError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace orv
