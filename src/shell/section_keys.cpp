/*
 * Connects a list page's reload and search focus to the action slots of the section around it.
 * bindSectionKeys tries bindNow at once; when no section is found above the page, a LateBinder
 * watches the page's events and tries again on each show or parent change. The page owns that
 * binder, so the two go together.
 */
#include "shell/section_keys.h"

#include "platform/spawn.h"
#include "shell/shell_scope.h"
#include "widgets/list/data_list_page.h"

#include <QEvent>
#include <QPointer>

namespace orv {

namespace {

bool bindNow(DataListPageBase *page)
{
    SectionActions *actions = SectionActionsScope::maybeOf(page);
    if (!actions)
        return false;
    // The section keeps these callbacks, so they hold a guarded pointer and do nothing once the
    // page is gone.
    const QPointer<DataListPageBase> target(page);
    actions->onRefresh.set(page, [target] {
        if (target)
            spawn(target->reload(), "list reload");
    });
    actions->onSearch.set(page, [target] {
        if (target)
            target->focusSearch();
    });
    return true;
}

// Waits for the page to be shown inside a section, binds once, and goes.
class LateBinder final : public QObject
{
public:
    explicit LateBinder(DataListPageBase *page)
        : QObject(page)
        , m_page(page)
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_page && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) &&
            bindNow(m_page)) {
            // deleteLater acts only back in the event loop; until then another show would bind
            // again.
            m_page->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    DataListPageBase *m_page;
};

} // namespace

void bindSectionKeys(DataListPageBase *page)
{
    if (!page || !page->wantsSectionKeys())
        return;
    if (!bindNow(page))
        new LateBinder(page);
}

} // namespace orv
