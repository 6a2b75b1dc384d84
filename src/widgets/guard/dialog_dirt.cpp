/*
 * Tracks unsaved edits of one dialog and mirrors them into a store under the dialog's own key.
 * hold() marks only the store, while mark() also sets the flag that confirmClose() tests; clear()
 * undoes both.
 */
#include "widgets/guard/dialog_dirt.h"

#include "l10n/tr.h"
#include "widgets/confirm_dialog.h"

#include <atomic>
#include <utility>

namespace orv {

namespace {
std::atomic<quint64> g_sequence{0};
}

DialogDirt::DialogDirt(DirtyMarks store, const QString &dialogName)
    : m_store(std::move(store))
    , m_key(QStringLiteral("dialog.%1.%2").arg(dialogName).arg(g_sequence.fetch_add(1)))
{}

DialogDirt::~DialogDirt()
{
    // A dialog that goes away never leaves the session busy.
    clear();
}

void DialogDirt::hold()
{
    m_store.mark(m_key, true);
}

void DialogDirt::mark()
{
    if (m_dirty)
        return;
    m_dirty = true;
    m_store.mark(m_key, true);
}

void DialogDirt::clear()
{
    m_dirty = false;
    m_store.mark(m_key, false);
}

std::function<void()> DialogDirt::marker()
{
    // The callback holds a bare pointer, so it must not be called after this object is gone.
    return [this] { mark(); };
}

QCoro::Task<bool> DialogDirt::confirmClose(QWidget *context)
{
    if (!m_dirty)
        co_return true;
    co_return co_await confirmDialog(context, orv::tr("dirty.title"), orv::tr("dirty.text"), orv::tr("dirty.close"),
                                     true);
}

} // namespace orv
