#pragma once

#include "session/secure_store.h"

#include <QStringList>

#include <functional>

namespace orv::test {

// A secure store around another one that behaves like a real credential store: every operation first
// yields to the event loop (so overlapping callers really interleave), and reads, writes or removes can
// be made to fail. It counts and logs every operation ("read orv.token").
class FlakySecureStore final : public SecureStore
{
public:
    explicit FlakySecureStore(SecureStore &inner) : m_inner(inner) {}

    QCoro::Task<bool> probe() override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    bool yield = true;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    std::optional<bool> probeAnswer;
    // Asked before each operation ("read", "write", "remove") with its key: true makes it fail.
    std::function<bool(const QString &op, const QString &key)> failWhen;
    QStringList log;

private:
    QCoro::Task<void> enter(QString op, QString key, bool fail);

    SecureStore &m_inner;
};

} // namespace orv::test
