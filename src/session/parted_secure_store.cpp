/*
 * Keeps long text in an inner store of short values by cutting its UTF-8 form into parts and
 * recording their generation, count, total size and SHA-256 in a manifest. Short text goes
 * straight through under its own key. A read follows the manifest, joins the parts and checks size
 * and digest before it returns anything; a write fills the generation not in force, switches the
 * manifest, then clears what is no longer referred to. probe, read, write and remove each hold
 * m_order to their end, and the private helpers count on that lock being held.
 */
#include "session/parted_secure_store.h"

#include <QCryptographicHash>
#include <QStringList>

namespace orv {

namespace {

// No value the client stores begins with a control character; one that does is written as parts,
// so a value read back with this prefix is always a manifest.
const QString kMarker = QStringLiteral("\u0001orv-parts/1 ");
// Parts beyond this many are not looked for when sweeping leftovers.
constexpr int kSweepLimit = 4096;

// Gives 64 hex characters, the length Manifest::parse insists on.
QByteArray digest(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Pieces of at most `limit` bytes, never cut inside a UTF-8 sequence.
QList<QByteArray> split(const QByteArray &bytes, int limit)
{
    QList<QByteArray> parts;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = std::min<qsizetype>(at + limit, bytes.size());
        // Steps back while the byte after the cut is a continuation byte. With a limit of 8 and
        // seven ASCII letters before a two-byte character, the cut moves from 8 to 7. Each part
        // passes through QString on its way to the store, so half a character would come back
        // altered and fail the digest.
        while (end < bytes.size() && end > at + 1 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        parts.append(bytes.mid(at, end - at));
        at = end;
    }
    return parts;
}

} // namespace

// What stands under the key of a split value. 4,500 bytes of ASCII at 2,000 a part give count 3
// and size 4500, the parts being 2,000, 2,000 and 500 bytes.
struct PartedSecureStore::Manifest
{
    QChar generation;
    int count = 0;
    qsizetype size = 0;
    QByteArray sha;

    QString text() const
    {
        return kMarker + QStringLiteral("%1 %2 %3 %4")
                             .arg(generation)
                             .arg(count)
                             .arg(size)
                             .arg(QString::fromLatin1(sha));
    }

    // The caller has already checked that raw starts with kMarker. None means a damaged manifest,
    // so the count that drives the loops over parts is always between 1 and kSweepLimit.
    static std::optional<Manifest> parse(const QString &raw)
    {
        const QStringList f = raw.mid(kMarker.size()).split(u' ');
        if (f.size() != 4 || f[0].size() != 1 || (f[0][0] != u'a' && f[0][0] != u'b'))
            return std::nullopt;
        Manifest m;
        bool okCount = false;
        bool okSize = false;
        m.generation = f[0][0];
        m.count = f[1].toInt(&okCount);
        m.size = f[2].toLongLong(&okSize);
        m.sha = f[3].toLatin1();
        if (!okCount || !okSize || m.count < 1 || m.count > kSweepLimit || m.size < 0 || m.sha.size() != 64)
            return std::nullopt;
        return m;
    }
};

// A part takes at least 8 bytes, so a UTF-8 character of up to four bytes fits whole and split
// moves forward on each round.
PartedSecureStore::PartedSecureStore(std::unique_ptr<SecureStore> inner, int partBytes)
    : m_inner(std::move(inner)), m_partBytes(std::max(partBytes, 8))
{
}

PartedSecureStore::~PartedSecureStore() = default;

QString PartedSecureStore::partKey(const QString &key, QChar generation, int index)
{
    return key + QStringLiteral(".part.") + generation + u'.' + QString::number(index);
}

QCoro::Task<bool> PartedSecureStore::probe()
{
    auto guard = co_await m_order.lock();
    co_return co_await m_inner->probe();
}

// None covers an absent key, a plain value and an unreadable manifest alike. It takes no lock,
// since write and remove call it while holding m_order.
QCoro::Task<std::optional<PartedSecureStore::Manifest>> PartedSecureStore::manifestOf(QString key)
{
    const std::optional<QString> raw = co_await m_inner->read(key);
    if (!raw || !raw->startsWith(kMarker))
        co_return std::nullopt;
    co_return Manifest::parse(*raw);
}

QCoro::Task<std::optional<QString>> PartedSecureStore::read(QString key)
{
    auto guard = co_await m_order.lock();
    const std::optional<QString> raw = co_await m_inner->read(key);
    if (!raw || !raw->startsWith(kMarker))
        co_return raw;
    // Parsed here and not through manifestOf, which would make a damaged manifest look like a
    // missing value.
    const std::optional<Manifest> manifest = Manifest::parse(*raw);
    if (!manifest)
        throw SecureStoreError(key, QStringLiteral("unreadable parts manifest"));
    QByteArray bytes;
    for (int i = 1; i <= manifest->count; ++i) {
        const std::optional<QString> part = co_await m_inner->read(partKey(key, manifest->generation, i));
        if (!part)
            throw SecureStoreError(key, QStringLiteral("part %1 of %2 is missing").arg(i).arg(manifest->count));
        bytes += part->toUtf8();
    }
    if (bytes.size() != manifest->size || digest(bytes) != manifest->sha)
        throw SecureStoreError(key, QStringLiteral("the parts do not match their manifest"));
    co_return QString::fromUtf8(bytes);
}

QCoro::Task<void> PartedSecureStore::write(QString key, QString value)
{
    auto guard = co_await m_order.lock();
    const std::optional<Manifest> old = co_await manifestOf(key);
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() <= m_partBytes && !value.startsWith(kMarker)) {
        co_await m_inner->write(key, value);
    } else {
        Manifest next;
        // Generation a is used when there is no manifest to alternate with; otherwise the one not
        // in force, so its parts can be overwritten freely.
        next.generation = old && old->generation == u'a' ? u'b' : u'a';
        const QList<QByteArray> parts = split(bytes, m_partBytes);
        next.count = static_cast<int>(parts.size());
        next.size = bytes.size();
        next.sha = digest(bytes);
        for (int i = 0; i < parts.size(); ++i)
            co_await m_inner->write(partKey(key, next.generation, i + 1), QString::fromUtf8(parts[i]));
        // The commit point: until here the previous value stays readable.
        co_await m_inner->write(key, next.text());
        co_await sweepParts(key, next.generation, next.count + 1);
    }
    if (old)
        co_await dropParts(key, old->generation, 1, old->count);
}

QCoro::Task<void> PartedSecureStore::remove(QString key)
{
    auto guard = co_await m_order.lock();
    const std::optional<Manifest> old = co_await manifestOf(key);
    // The manifest goes before its parts: if the removal stops halfway, no manifest is left
    // pointing at missing parts. It had to be read first, because only it knows how many parts
    // there are.
    co_await m_inner->remove(key);
    if (old)
        co_await dropParts(key, old->generation, 1, old->count);
}

// Leftover parts cost only space: failures to remove them are not the caller's concern.
QCoro::Task<void> PartedSecureStore::dropParts(QString key, QChar generation, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        try {
            // Each part has its own try, so one that fails does not keep the later ones from being
            // removed.
            co_await m_inner->remove(partKey(key, generation, i));
        } catch (...) {
        }
    }
}

// Parts of an earlier, longer write of the same generation (left by a write that was cut short).
QCoro::Task<void> PartedSecureStore::sweepParts(QString key, QChar generation, int from)
{
    try {
        for (int i = from; i <= kSweepLimit; ++i) {
            const QString part = partKey(key, generation, i);
            // Parts are written in ascending order, so the first gap ends the search. After a
            // write of 3 parts it starts at 4.
            if (!co_await m_inner->read(part))
                break;
            co_await m_inner->remove(part);
        }
    } catch (...) {
    }
}

} // namespace orv
