#pragma once

#include <QString>

#include <utility>

namespace orv {

class KeyedWrite;

// The idempotency key of one write, as every write operation of the contract takes it. The keyed-write
// piece (KeyedWrite) is its one maker: it makes a key bound to its payload until a definite answer, and
// sends a stored command or a held write again only under the key it was kept with. A write sent
// anywhere else does not compile. A key is handed on, never copied: the one the piece makes for a send
// goes into that send's call and no further. The live client and the demo server read its text where
// it goes on the wire.
class WriteKey
{
public:
    WriteKey(const WriteKey &) = delete;
    WriteKey &operator=(const WriteKey &) = delete;
    WriteKey(WriteKey &&) noexcept = default;
    WriteKey &operator=(WriteKey &&) noexcept = default;
    ~WriteKey() = default;

    const QString &text() const { return m_text; }
    friend bool operator==(const WriteKey &, const WriteKey &) = default;

private:
    explicit WriteKey(QString text)
        : m_text(std::move(text))
    {}

    // The one maker; tests/tree/write_path_test.cpp fails on any other.
    friend class KeyedWrite;

    QString m_text;
};

} // namespace orv
