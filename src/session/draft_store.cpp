/*
 * Keeps drafts and dirty marks in two separate containers under the same keys, so a key may have
 * either one without the other. Changes are announced through changed(), and put() leaves the mark
 * as it is.
 */
#include "session/draft_store.h"

namespace orv {

DraftStore::DraftStore(QObject *parent) : QObject(parent) {}

void DraftStore::put(const QString &key, Json map)
{
    m_drafts[key] = std::move(map);
    Q_EMIT changed();
}

std::optional<Json> DraftStore::peek(const QString &key) const
{
    const auto it = m_drafts.find(key);
    if (it == m_drafts.end())
        return std::nullopt;
    return it->second;
}

void DraftStore::remove(const QString &key)
{
    m_drafts.erase(key);
    m_dirty.remove(key);
    Q_EMIT removed(key);
    Q_EMIT changed();
}

void DraftStore::markDirty(const QString &key, bool dirty)
{
    const bool had = m_dirty.contains(key);
    if (dirty == had)
        return;
    if (dirty)
        m_dirty.insert(key);
    else
        m_dirty.remove(key);
    Q_EMIT changed();
}

void DraftStore::clear()
{
    m_drafts.clear();
    m_dirty.clear();
    // Listeners of removed() hear nothing here, so they must take changed() as the sign that
    // drafts went.
    Q_EMIT changed();
}

} // namespace orv
