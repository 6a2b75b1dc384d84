/*
 * Joins key and reason into the exception text and keeps the key.
 */
#include "session/secure_store.h"

namespace orv {

SecureStoreError::SecureStoreError(const QString &key, const QString &reason)
    : std::runtime_error(QStringLiteral("secure store, key %1: %2").arg(key, reason).toStdString()), m_key(key)
{
}

} // namespace orv
