#include "session/memory_secure_store.h"

namespace orv {

MemorySecureStore::MemorySecureStore(bool probeAnswer, std::optional<int> valueLimit)
    : m_probeAnswer(probeAnswer), m_valueLimit(valueLimit)
{
}

QCoro::Task<bool> MemorySecureStore::probe()
{
    co_return m_probeAnswer;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        co_return std::nullopt;
    // QCoro 0.8 moves from an lvalue given to co_return: hand it a copy, or the stored value is gone.
    std::optional<QString> value = it->second;
    co_return value;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    if (m_valueLimit && value.toUtf8().size() > *m_valueLimit)
        throw SecureStoreError(key, QStringLiteral("value longer than %1 bytes").arg(*m_valueLimit));
    m_values[key] = std::move(value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    m_values.erase(key);
    co_return;
}

} // namespace orv
