#pragma once

#include "api/json.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

class QWidget;

namespace orv {

// Where an open form dialog marks itself busy and finds the input kept of it: the session's draft store,
// which the kit knows only as a QObject with markDirty(key, dirty), peek(key) and remove(key), so the
// kit does not depend on the session. Made implicitly from such a store, or from nullptr for none; calls
// after the store went away are dropped.
class DirtyMarks
{
public:
    DirtyMarks() = default;
    DirtyMarks(std::nullptr_t) {}
    template<class Store>
    DirtyMarks(Store *store)
        : m_owner(store)
        , m_mark([store](const QString &key, bool dirty) { store->markDirty(key, dirty); })
        , m_peek([store](const QString &key) { return store->peek(key); })
        , m_remove([store](const QString &key) { store->remove(key); })
    {}

    void mark(const QString &key, bool dirty) const
    {
        if (m_owner && m_mark)
            m_mark(key, dirty);
    }
    std::optional<Json> peek(const QString &key) const
    {
        return m_owner && m_peek ? m_peek(key) : std::nullopt;
    }
    void remove(const QString &key) const
    {
        if (m_owner && m_remove)
            m_remove(key);
    }

private:
    QPointer<QObject> m_owner;
    std::function<void(const QString &, bool)> m_mark;
    std::function<std::optional<Json>(const QString &)> m_peek;
    std::function<void(const QString &)> m_remove;
};

// The unsaved-changes mark of one open form dialog, mirrored into the session's draft store so that the
// session counts as busy (no self-update restart) while the dialog is open. Every instance has a key of
// its own, "dialog." + name + "." + a process-wide sequence number, also when the same dialog opens
// twice. Not copyable: it belongs to its dialog.
class DialogDirt final
{
public:
    DialogDirt(DirtyMarks store, const QString &dialogName);
    ~DialogDirt();
    DialogDirt(const DialogDirt &) = delete;
    DialogDirt &operator=(const DialogDirt &) = delete;

    const QString &key() const { return m_key; }
    bool isDirty() const { return m_dirty; }

    // Marks the key in the store without touching the dirty flag: the dialog is open.
    void hold();
    // The first edit: sets the flag and marks the key; later calls do nothing.
    void mark();
    // Clears the flag and the mark.
    void clear();
    // mark() as a callback for change signals.
    std::function<void()> marker();

    // True at once when clean; when dirty, asks "close without saving?" and is true only when the user
    // confirms.
    QCoro::Task<bool> confirmClose(QWidget *context);

private:
    DirtyMarks m_store;
    QString m_key;
    bool m_dirty = false;
};

} // namespace orv
