#pragma once

#include "session/async_mutex.h"
#include "session/secure_store.h"

#include <memory>

namespace orv {

// Values of any size over a store that holds only short ones (a Windows credential holds at most
// 2,560 bytes, and a failed write there would lose a stored money command). A value longer than the
// part size is written as numbered parts plus a small manifest under the key itself; the manifest is
// written last, so a write cut short leaves the previous value whole. The parts of two successive
// writes alternate between two generations, so an interrupted write never mixes with the value in
// force. Every operation runs after the one before it has finished: a remove cannot overtake a write.
class PartedSecureStore : public SecureStore
{
public:
    // Leaves room under the Windows limit for the store's own framing.
    static constexpr int kDefaultPartBytes = 2000;

    explicit PartedSecureStore(std::unique_ptr<SecureStore> inner, int partBytes = kDefaultPartBytes);
    ~PartedSecureStore() override;

    QCoro::Task<bool> probe() override;
    // Throws SecureStoreError when a part is missing or the parts do not add up to the value written.
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    SecureStore &inner() { return *m_inner; }

private:
    struct Manifest;

    static QString partKey(const QString &key, QChar generation, int index);
    QCoro::Task<std::optional<Manifest>> manifestOf(QString key);
    QCoro::Task<void> dropParts(QString key, QChar generation, int from, int to);
    QCoro::Task<void> sweepParts(QString key, QChar generation, int from);

    std::unique_ptr<SecureStore> m_inner;
    int m_partBytes;
    AsyncMutex m_order;
};

} // namespace orv
