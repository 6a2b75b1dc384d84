#pragma once

#include "api/write_key.h"
#include "session/async_mutex.h"
#include "session/pending_command.h"

#include <QByteArrayList>
#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace orv {

class OrvApi;
class SecureStore;

// The stored money commands: a JSON array under "orv.pending_commands" in the secure store. Every
// operation reads the store afresh; adds and removes run one after the other, so overlapping writes
// never lose a command. A read that fails, or a stored text that does not parse, makes the add or
// remove fail without writing anything: neither may erase the commands kept so far.
class PendingCommands
{
public:
    static constexpr const char *kStoreKey = "orv.pending_commands";
    // Commands stored this long ago or earlier are dropped.
    static constexpr qint64 kMaxAgeDays = 30;

    explicit PendingCommands(SecureStore &store);

    // The valid commands younger than 30 days, in stored order; any failure gives an empty list.
    QCoro::Task<std::vector<PendingCommand>> all();
    // The same, but a store that cannot be read, or a stored text that is not one whole array, throws:
    // nothing is known then, which is not the same as nothing being kept.
    QCoro::Task<std::vector<PendingCommand>> read();
    // Replaces a command of the same key, else appends. A command without a user id is refused
    // (std::invalid_argument). Throws the store's failure.
    QCoro::Task<void> add(PendingCommand command);
    // Throws the store's failure.
    QCoro::Task<void> remove(QString key);

    // A stored command's write, rebuilt from its arguments; it takes the key to send under, which only
    // the keyed-write piece makes (it resends a stored command under the key it was stored with).
    // Throws PendingCommandError at once, before anything can be sent, when the arguments do not read
    // or the operation is not one that can be resent.
    using Resend = std::function<QCoro::Task<void>(WriteKey)>;
    static Resend rebuild(OrvApi &api, const PendingCommand &command);

    // The commands of a stored text, entry by entry: an entry that is not a command, is nested too
    // deeply, is too large or is 30 days old or more is dropped and the others kept. A text that is
    // not an array gives none.
    static std::vector<PendingCommand> decode(const QString &text, const QDateTime &now);

private:
    // The stored list as this build reads it: its commands, and every entry that is not one it reads
    // (a newer build's, a broken one), byte for byte, so that a write-back never drops a command it
    // cannot read.
    struct Kept
    {
        std::vector<PendingCommand> commands;
        QByteArrayList foreign;
    };
    // None for a text that is not one whole array.
    static std::optional<Kept> split(const QString &text, const QDateTime &now);
    // Throws the store's failure, and SecureStoreError for a stored text that is not one whole array:
    // that is not an empty list, and nothing may be written over it.
    QCoro::Task<Kept> load();
    QCoro::Task<void> save(Kept kept);

    SecureStore &m_store;
    AsyncMutex m_writes;
};

} // namespace orv
