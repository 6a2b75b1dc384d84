/*
 * Hands each call on to the matching static function of KeyedWrite and adds no logic of its own,
 * so tests work with the same keys, stores and checks as the program. The functions that look at a
 * write object itself are defined apart from these.
 */
#include "write_keys.h"

#include "api/models/money_record.h"
#include "screens/keyed_write.h"

namespace orv {

WriteKey KeyedWriteTestAccess::make(QString text)
{
    return KeyedWrite::mint(std::move(text));
}

// A reference to the session's own store, not a copy: what a test changes through it, the session
// sees.
PendingCommands &KeyedWriteTestAccess::stored(SessionController &session)
{
    return KeyedWrite::storeOf(session);
}

HeldWrites &KeyedWriteTestAccess::held(SessionController &session)
{
    return KeyedWrite::heldOf(session);
}

QCoro::Task<PendingState> KeyedWriteTestAccess::checkCommand(SessionController &session, QString key)
{
    return KeyedWrite::askAbout(session, std::move(key));
}

QCoro::Task<PendingCommand> KeyedWriteTestAccess::storedCommand(SessionController &session,
                                                                OfferedCommand offered)
{
    return KeyedWrite::storedOf(session, std::move(offered));
}

std::optional<QString> KeyedWriteTestAccess::offeredKey(const SessionController &session, int id)
{
    return KeyedWrite::offeredKeyOf(session, id);
}

// The callable and the command are moved into the task, while the session is passed by reference
// and has to outlive it.
QCoro::Task<MoneyRecord> KeyedWriteTestAccess::money(SessionController &session,
                                                     std::function<QCoro::Task<MoneyRecord>()> call,
                                                     std::optional<PendingCommand> command)
{
    return KeyedWrite::moneyOf(session, std::move(call), std::move(command));
}

} // namespace orv
