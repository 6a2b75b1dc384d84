#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace orv {

// A write whose end was unclear: it may have reached the server, so its idempotency key is held for
// the same payload until a definite answer, whether or not the form that sent it is still open.
struct HeldWrite
{
    // What kind of write on what (an operation, with the record it acts on where there is one).
    QString scope;
    // The text form of what was sent; only the same payload may go under the key.
    QString payload;
    QString key;
};

// The session's held writes, one per scope. A new form of the same scope takes the held key for the
// same payload; another payload waits until the held one is settled.
class HeldWrites
{
public:
    std::optional<HeldWrite> find(const QString &scope) const
    {
        for (const HeldWrite &w : m_writes)
            if (w.scope == scope)
                return w;
        return std::nullopt;
    }
    bool holdsKey(const QString &key) const
    {
        for (const HeldWrite &w : m_writes)
            if (w.key == key)
                return true;
        return false;
    }
    void hold(HeldWrite write)
    {
        release(write.key);
        std::erase_if(m_writes, [&](const HeldWrite &w) { return w.scope == write.scope; });
        m_writes.push_back(std::move(write));
    }
    // The write under this key got a definite answer.
    void release(const QString &key)
    {
        std::erase_if(m_writes, [&](const HeldWrite &w) { return w.key == key; });
    }
    const std::vector<HeldWrite> &all() const { return m_writes; }

private:
    std::vector<HeldWrite> m_writes;
};

} // namespace orv
