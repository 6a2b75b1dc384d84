/*
 * Passes credential operations on to an inner store, with reads, writes and removes going through
 * enter first. An injected failure is thrown there, so the inner store is not touched by that
 * operation.
 */
#include "flaky_secure_store.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace orv::test {

QCoro::Task<void> FlakySecureStore::enter(QString op, QString key, bool fail)
{
    // Logged before the yield, so the log shows the order of calls, failed ones included.
    log << op + u' ' + key;
    if (yield)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (fail || (failWhen && failWhen(op, key)))
        throw SecureStoreError(key, QStringLiteral("injected %1 failure").arg(op));
}

QCoro::Task<bool> FlakySecureStore::probe()
{
    log << QStringLiteral("probe");
    // A probe does not go through enter, so yield and failWhen have no effect on it.
    if (probeAnswer)
        co_return *probeAnswer;
    co_return co_await m_inner.probe();
}

QCoro::Task<std::optional<QString>> FlakySecureStore::read(QString key)
{
    co_await enter(QStringLiteral("read"), key, failReads);
    co_return co_await m_inner.read(key);
}

QCoro::Task<void> FlakySecureStore::write(QString key, QString value)
{
    co_await enter(QStringLiteral("write"), key, failWrites);
    co_await m_inner.write(key, value);
}

QCoro::Task<void> FlakySecureStore::remove(QString key)
{
    co_await enter(QStringLiteral("remove"), key, failRemoves);
    co_await m_inner.remove(key);
}

} // namespace orv::test
