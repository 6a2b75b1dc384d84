#pragma once

#include "api/json.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

namespace orv {

// Form drafts and the marks of open guarded dialogs. A mark counts in the session's busy state from the
// moment a guarded dialog opens until it closes. The marks are for the running process only; the session
// keeps the drafts of the signed-in user in the secure store (SessionController::keepDraft).
class DraftStore final : public QObject
{
    Q_OBJECT

public:
    explicit DraftStore(QObject *parent = nullptr);

    // Stores the map under the key (replacing one) and notifies.
    void put(const QString &key, Json map);
    // The stored map, or none.
    std::optional<Json> peek(const QString &key) const;
    const std::map<QString, Json> &all() const { return m_drafts; }
    // Removes the key's draft and its dirty mark; notifies also when nothing was there.
    void remove(const QString &key);
    // Adds or removes the key's mark; notifies only when the set of marks changed.
    void markDirty(const QString &key, bool dirty);
    bool hasDirty() const { return !m_dirty.isEmpty(); }
    bool isDirty(const QString &key) const { return m_dirty.contains(key); }
    // Empties drafts and marks and notifies; run when a session ends.
    void clear();

Q_SIGNALS:
    void changed();
    // A draft was removed (taken back into its form, booked or deleted by the user): before changed().
    void removed(const QString &key);

private:
    std::map<QString, Json> m_drafts;
    QSet<QString> m_dirty;
};

} // namespace orv
