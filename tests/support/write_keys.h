#pragma once

#include "api/write_key.h"
#include "session/pending_command.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace orv {

class HeldWrites;
class KeyedWrite;
class PendingCommands;
class SessionController;
struct MoneyRecord;

// The tests' one way into the keyed-write piece: its one friend, defined under tests/support only, so
// the program cannot link a call. Through it a test makes keys of its choosing for a contract it calls
// straight, and looks at the keys the piece and the session keep.
struct KeyedWriteTestAccess
{
    static WriteKey make(QString text);
    // The key the write's current send goes under; none before its first send and after a definite
    // answer (the key of a kept-key write stays).
    static std::optional<QString> current(const KeyedWrite &write);
    // The key the write's next send will go under, made now when there is none.
    static QString reserve(const KeyedWrite &write);
    static PendingCommands &stored(SessionController &session);
    static HeldWrites &held(SessionController &session);
    static QCoro::Task<PendingState> checkCommand(SessionController &session, QString key);
    // The stored command the session would send again for an offered one.
    static QCoro::Task<PendingCommand> storedCommand(SessionController &session, OfferedCommand offered);
    // The key of a command the session offered under this number.
    static std::optional<QString> offeredKey(const SessionController &session, int id);
    static QCoro::Task<MoneyRecord> money(SessionController &session, std::function<QCoro::Task<MoneyRecord>()> call,
                                          std::optional<PendingCommand> command = std::nullopt);
};

// A key of the test's choosing.
inline WriteKey testWriteKey(QString text)
{
    return KeyedWriteTestAccess::make(std::move(text));
}
inline std::optional<QString> testKeyOf(const KeyedWrite &write)
{
    return KeyedWriteTestAccess::current(write);
}
inline QString testReservedKey(const KeyedWrite &write)
{
    return KeyedWriteTestAccess::reserve(write);
}
// The session's stored commands and held writes, as the piece keeps them.
inline PendingCommands &testStoredCommands(SessionController &session)
{
    return KeyedWriteTestAccess::stored(session);
}
inline HeldWrites &testHeldWrites(SessionController &session)
{
    return KeyedWriteTestAccess::held(session);
}

} // namespace orv
