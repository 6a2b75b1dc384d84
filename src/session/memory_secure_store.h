#pragma once

#include "session/secure_store.h"

#include <map>
#include <optional>

namespace orv {

// The secure store of demo mode and of tests: a map in memory, nothing survives the process. With a
// value limit it refuses (throws) values longer than that many UTF-8 bytes, as the Windows credential
// store does at 2,560 bytes.
class MemorySecureStore final : public SecureStore
{
public:
    static constexpr int kWindowsValueLimit = 2560;

    explicit MemorySecureStore(bool probeAnswer = true, std::optional<int> valueLimit = std::nullopt);

    QCoro::Task<bool> probe() override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // The stored values, for inspection.
    const std::map<QString, QString> &values() const { return m_values; }

private:
    bool m_probeAnswer;
    std::optional<int> m_valueLimit;
    std::map<QString, QString> m_values;
};

} // namespace orv
