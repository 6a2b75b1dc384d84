#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace orv {

class DraftStore;

// The unsaved-changes mark of one open form dialog, mirrored into the session's draft store so that the
// session counts as busy (no self-update restart) while the dialog is open. Every instance has a key of
// its own, "dialog." + name + "." + a process-wide sequence number, also when the same dialog opens
// twice. Not copyable: it belongs to its dialog.
class DialogDirt final
{
public:
    DialogDirt(DraftStore *store, const QString &dialogName);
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
    QPointer<DraftStore> m_store;
    QString m_key;
    bool m_dirty = false;
};

} // namespace orv
