#pragma once

#include <QString>

#include <utility>

namespace orv {

class KeyedWrite;
class KeyWire;

// The idempotency key of one write, as every write operation of the contract takes it. The keyed-write
// piece (KeyedWrite) is its one maker: it makes a key bound to its payload until a definite answer, and
// sends a stored command or a held write again only under the key it was kept with. A write sent
// anywhere else does not compile. A key is handed on, never copied: the one the piece makes for a send
// goes into that send's call and no further. Its text is read only where it goes on the wire, by the
// live client and the demo server, through api/write_key_wire.h: a send's call holds a key it cannot
// read.
class WriteKey
{
public:
    WriteKey(const WriteKey &) = delete;
    WriteKey &operator=(const WriteKey &) = delete;
    WriteKey(WriteKey &&) noexcept = default;
    WriteKey &operator=(WriteKey &&) noexcept = default;
    ~WriteKey() = default;

    friend bool operator==(const WriteKey &, const WriteKey &) = default;

private:
    explicit WriteKey(QString text)
        : m_text(std::move(text))
    {}

    // The one maker; tests/tree/write_path_test.cpp fails on any other.
    friend class KeyedWrite;
    // The wire's reader (api/write_key_wire.h): it reads the text and makes no key.
    friend class KeyWire;

    QString m_text;
};

// The key a server draft was saved with, as the server keeps it with the draft: a record of what the
// server holds, never a key a write can go under. Only the keyed-write piece reads it, to send the
// draft's post under it; the wire reads and makes it through api/write_key_wire.h.
class DraftKey
{
public:
    DraftKey() = default;

    friend bool operator==(const DraftKey &, const DraftKey &) = default;

private:
    explicit DraftKey(QString text)
        : m_text(std::move(text))
    {}

    friend class KeyedWrite;
    friend class KeyWire;

    QString m_text;
};

} // namespace orv
