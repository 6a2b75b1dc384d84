#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace orv {

// A failure of the credential store. Its text names the key and the store's reason, never a value.
class SecureStoreError : public std::runtime_error
{
public:
    SecureStoreError(const QString &key, const QString &reason);
    const QString &key() const { return m_key; }

private:
    QString m_key;
};

// The few secrets and records that must survive a restart: text values under text keys. Failures of
// read, write and remove throw SecureStoreError (or whatever the backend throws); callers decide.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // Whether the store works at all; asked once at start-up. Never throws.
    virtual QCoro::Task<bool> probe() = 0;
    // The stored value, or none when absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores or replaces the value.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removes the key; removing an absent key is no error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace orv
