#include "widgets/guard/dialog_dirt.h"

#include "l10n/tr.h"
#include "session/draft_store.h"
#include "widgets/confirm_dialog.h"

#include <atomic>

namespace orv {

namespace {
std::atomic<quint64> g_sequence{0};
}

DialogDirt::DialogDirt(DraftStore *store, const QString &dialogName)
    : m_store(store)
    , m_key(QStringLiteral("dialog.%1.%2").arg(dialogName).arg(g_sequence.fetch_add(1)))
{}

DialogDirt::~DialogDirt()
{
    // A dialog that goes away never leaves the session busy.
    clear();
}

void DialogDirt::hold()
{
    if (m_store)
        m_store->markDirty(m_key, true);
}

void DialogDirt::mark()
{
    if (m_dirty)
        return;
    m_dirty = true;
    if (m_store)
        m_store->markDirty(m_key, true);
}

void DialogDirt::clear()
{
    m_dirty = false;
    if (m_store)
        m_store->markDirty(m_key, false);
}

std::function<void()> DialogDirt::marker()
{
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
