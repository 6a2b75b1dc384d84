#pragma once

#include "api/write_key.h"

#include <QString>

#include <utility>

namespace orv {

// Key text where it goes on the wire: the live client's request frame and draft bodies, the demo
// server's record of what it booked under a key, the decoder of a draft the server keeps, and the
// tests' stand-in servers. Nothing else includes this header (tests/tree/write_path_test.cpp fails on
// a file elsewhere that does): a screen holds keys it hands on, never their text.
class KeyWire
{
    friend const QString &wireText(const WriteKey &key);
    friend const QString &wireText(const DraftKey &key);
    friend DraftKey draftKeyFromWire(QString text);

    static const QString &text(const WriteKey &key) { return key.m_text; }
    static const QString &text(const DraftKey &key) { return key.m_text; }
    static DraftKey draftKey(QString text) { return DraftKey(std::move(text)); }
};

inline const QString &wireText(const WriteKey &key)
{
    return KeyWire::text(key);
}

inline const QString &wireText(const DraftKey &key)
{
    return KeyWire::text(key);
}

// The key the server keeps with a draft, as its answer gives it.
inline DraftKey draftKeyFromWire(QString text)
{
    return KeyWire::draftKey(std::move(text));
}

} // namespace orv
