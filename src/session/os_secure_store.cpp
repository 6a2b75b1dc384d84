/*
 * Reads, writes and removes single credentials through QtKeychain jobs, and wraps that in
 * PartedSecureStore to form the public store. Each operation creates a job, passes it through
 * prepare(), awaits it in run() and turns an error left over into a SecureStoreError in check().
 * The store keeps no values itself, only the service name and the timeout given to each wait.
 */
#include "session/os_secure_store.h"

#include <QLoggingCategory>
#include <QPointer>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace orv {

namespace {

Q_LOGGING_CATEGORY(lcStore, "orv.session.store")

const QString kProbeKey = QStringLiteral("orv.probe");

// One credential per key through QtKeychain; values are passed through unchanged.
class KeychainStore final : public SecureStore
{
public:
    KeychainStore(QString service, std::chrono::milliseconds timeout)
        : m_service(std::move(service)), m_timeout(timeout)
    {
    }

    // Proves the store by a full round trip: the value written must come back equal, and the entry
    // must be removable. An exception on the way is logged and becomes false, so the caller gets
    // an answer instead of a throw.
    QCoro::Task<bool> probe() override
    {
        try {
            co_await write(kProbeKey, QStringLiteral("1"));
            const std::optional<QString> back = co_await read(kProbeKey);
            co_await remove(kProbeKey);
            co_return back == QStringLiteral("1");
        } catch (const std::exception &e) {
            qCWarning(lcStore) << "the credential store failed its probe:" << e.what();
        }
        co_return false;
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        prepare(job, key);
        const QKeychain::Error error = co_await run(job, key);
        // A missing entry is an ordinary answer and must be told apart before check(), which
        // throws for every error but NoError.
        if (error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        check(job, error, key);
        co_return job->textData();
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        prepare(job, key);
        job->setTextData(value);
        const QKeychain::Error error = co_await run(job, key);
        check(job, error, key);
    }

    QCoro::Task<void> remove(QString key) override
    {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        prepare(job, key);
        const QKeychain::Error error = co_await run(job, key);
        // Removing what is not there counts as done, so a removal can be repeated.
        if (error == QKeychain::EntryNotFound)
            co_return;
        check(job, error, key);
    }

private:
    static void prepare(QKeychain::Job *job, const QString &key)
    {
        job->setKey(key);
        job->setInsecureFallback(false);
        // The job deletes itself after it reported; one that never reports is left to the store.
        job->setAutoDelete(true);
    }

    // Starts the job and waits for its report; the job is alive (its deletion is queued) when this
    // returns with its error.
    QCoro::Task<QKeychain::Error> run(QKeychain::Job *job, QString key)
    {
        // The job is a QObject that may be destroyed during the wait; the pointer then turns null,
        // and job is not touched again.
        QPointer<QKeychain::Job> guard(job);
        job->start();
        const auto done = co_await qCoro(job, &QKeychain::Job::finished, m_timeout);
        // An empty result means the timeout passed before finished was emitted. Both cases throw,
        // so callers go on only with a job that reported.
        if (!done || !guard)
            throw SecureStoreError(key, QStringLiteral("the credential store did not answer"));
        co_return job->error();
    }

    // Reads the message from the job itself, so it has to run before control returns to the event
    // loop, where the queued deletion takes place.
    static void check(QKeychain::Job *job, QKeychain::Error error, const QString &key)
    {
        if (error != QKeychain::NoError)
            throw SecureStoreError(key, job->errorString());
    }

    QString m_service;
    std::chrono::milliseconds m_timeout;
};

} // namespace

OsSecureStore::OsSecureStore() : OsSecureStore(Options()) {}

// The keychain store is handed over to the base, which owns it; partBytes goes to the base alone,
// while the service and the timeout concern only the keychain jobs.
OsSecureStore::OsSecureStore(Options options)
    : PartedSecureStore(std::make_unique<KeychainStore>(options.service, options.timeout), options.partBytes)
{
}

} // namespace orv
