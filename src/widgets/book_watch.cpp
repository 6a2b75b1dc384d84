/*
 * Links notices of changed books to a view's reload function. A matching notice marks the view
 * stale, and the reload is queued at once if the view is visible or by the next Show event if not.
 * The stale flag outlives hiding; the queued flag merges several triggers into one timer.
 */
#include "widgets/book_watch.h"

#include "platform/spawn.h"
#include "widgets/async_view.h"
#include "widgets/kit_env.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace orv {

namespace {

class BookWatch final : public QObject
{
public:
    BookWatch(QWidget *view, BookChanges *changes, Books books, std::function<void()> reload)
        : QObject(view)
        , m_view(view)
        , m_books(books)
        , m_reload(std::move(reload))
    {
        connect(changes, &BookChanges::touched, this, &BookWatch::onTouched);
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && event->type() == QEvent::Show && m_stale)
            later();
        // The filter only observes, so the view still receives its Show event.
        return false;
    }

private:
    void onTouched(Books books)
    {
        // Books are bit flags, and one shared bit is enough.
        if (!(books & m_books))
            return;
        m_stale = true;
        if (m_view->isVisible())
            later();
    }

    void later()
    {
        if (m_queued)
            return;
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared first, so a later notice can queue again. If the view was hidden meanwhile,
            // the stale flag stays set for its next showing; otherwise it is cleared before the
            // reload, so a notice arriving during the reload counts as new.
            m_queued = false;
            if (!m_stale || !m_view->isVisible())
                return;
            m_stale = false;
            m_reload();
        });
    }

    QWidget *m_view;
    Books m_books;
    std::function<void()> m_reload;
    bool m_stale = false;
    bool m_queued = false;
};

} // namespace

void followBooks(QWidget *view, const KitEnv &env, Books books, std::function<void()> reload)
{
    if (!view || !env.books || !books || !reload)
        return;
    new BookWatch(view, env.books, books, std::move(reload));
}

void followBooks(AsyncViewBase *view, const KitEnv &env, Books books)
{
    const QPointer<AsyncViewBase> target(view);
    followBooks(view, env, books, [target] {
        if (target)
            spawn(target->reload(), "read the books again");
    });
}

} // namespace orv
