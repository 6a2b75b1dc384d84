#pragma once

#include <QString>

#include <utility>

namespace orv {

class KeyedWrite;
class PendingCommands;

// The idempotency key of one write, as every write operation of the contract takes it. Only the
// keyed-write piece makes one (a key bound to its payload until a definite answer), and the stored-
// command path that resends a write under the key it was stored with; so a write sent anywhere else
// does not compile. The live client and the demo server read its text where it goes on the wire.
class WriteKey
{
public:
    const QString &text() const { return m_text; }
    friend bool operator==(const WriteKey &, const WriteKey &) = default;

private:
    explicit WriteKey(QString text)
        : m_text(std::move(text))
    {}

    // The places that make keys; tests/tree/write_key_test.cpp fails on any other.
    friend class KeyedWrite;
    friend class PendingCommands;
    // Tests only: defined in tests/support/write_keys.cpp and nowhere under src/, so a program that
    // calls it does not link.
    friend WriteKey testWriteKey(QString text);

    QString m_text;
};

} // namespace orv
