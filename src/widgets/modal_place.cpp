/*
 * Keeps a layer of modal pages over a root view, and a bottom strip whose height other widgets can
 * request. showPage adds an entry to m_pages, relayout fits and shows the layer, and closePage,
 * forget or the destructor removes the entry and then signals its waiter, which resumes runPage.
 * Bookkeeping is finished before a waiter is signalled, because the resumed code may call back
 * into the place. RoomBelow works apart from this: requests travel as dynamic properties of the
 * window, so asker and strip need not know each other.
 */
#include "widgets/modal_place.h"

#include "widgets/root_window.h"

#include <QChildEvent>
#include <QCoroSignal>
#include <QEvent>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace orv {

namespace {

// Every live place, oldest first; the newest is the window now built.
std::vector<QPointer<ModalPlace>> &livePlaces()
{
    static std::vector<QPointer<ModalPlace>> places;
    return places;
}

} // namespace

ModalPlace::ModalPlace(QWidget *root)
    : QWidget(root)
{
    setObjectName(QStringLiteral("modal-place"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    // The filter lets the layer follow the root's size and stay above children added later.
    root->installEventFilter(this);
    livePlaces().push_back(this);
    relayout();
}

ModalPlace::~ModalPlace()
{
    auto &places = livePlaces();
    // Entries already cleared are swept out along with this one.
    std::erase_if(places, [this](const QPointer<ModalPlace> &p) { return !p || p == this; });
    // Every waiter resumes with no result; the pages go with this widget.
    const std::vector<Entry> pages = std::move(m_pages);
    m_pages.clear();
    // The base class destructor deletes the child pages later; without this their destroyed signal
    // would call forget on an object whose own part is already gone.
    for (const Entry &e : pages)
        if (e.page)
            disconnect(e.page, nullptr, this, nullptr);
    for (const Entry &e : pages)
        if (e.result)
            Q_EMIT e.result->done(QVariant());
}

ModalPlace *ModalPlace::current()
{
    auto &places = livePlaces();
    // Newest first, passing over places that are destroyed or have no parent.
    for (auto it = places.rbegin(); it != places.rend(); ++it)
        if (*it && (*it)->parentWidget())
            return *it;
    return nullptr;
}

ModalPlace *ModalPlace::of(const QWidget *context)
{
    if (context) {
        QWidget *window = rootWindow(const_cast<QWidget *>(context));
        for (const QPointer<ModalPlace> &p : livePlaces())
            if (p && p->parentWidget() && rootWindow(p->parentWidget()) == window)
                return p;
    }
    return current();
}

QCoro::Task<QVariant> ModalPlace::runPage(QWidget *page)
{
    // Lives in the coroutine frame until the wait ends, while m_pages only holds a guarded pointer
    // to it. The wait on done begins after showPage returns, so the result has to arrive later
    // than that.
    const auto result = std::make_unique<ModalResult>();
    showPage(page, result.get());
    const QVariant value = co_await qCoro(result.get(), &ModalResult::done);
    co_return value;
}

void ModalPlace::showPage(QWidget *page, ModalResult *result)
{
    page->setParent(this);
    // Added before relayout, which sizes the listed pages and shows the layer only if there is
    // one.
    m_pages.push_back({page, result});
    connect(page, &QObject::destroyed, this, &ModalPlace::forget);
    relayout();
    page->show();
    page->raise();
    page->setFocus();
    Q_EMIT pagesChanged();
}

bool ModalPlace::closePage(QWidget *inPage, const QVariant &result)
{
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        QWidget *page = it->page;
        // A null inPage matches no page, so the call returns false.
        if (!page || (page != inPage && !page->isAncestorOf(inPage)))
            continue;
        // Copied out because erase destroys the entry that holds it.
        const QPointer<ModalResult> waiter = it->result;
        m_pages.erase(it);
        // Otherwise the deferred deletion would report to forget a page that is already off the
        // list.
        disconnect(page, &QObject::destroyed, this, &ModalPlace::forget);
        page->hide();
        // Deferred, so a page may close itself from its own handler and still return into a live
        // object.
        page->deleteLater();
        relayout();
        Q_EMIT pagesChanged();
        if (waiter)
            Q_EMIT waiter->done(result);
        return true;
    }
    return false;
}

void ModalPlace::closeAll()
{
    // Closes from the top down. An entry whose page is gone makes closePage return false and is
    // popped here, or the loop would not end.
    while (!m_pages.empty())
        if (!closePage(m_pages.back().page ? m_pages.back().page.data() : nullptr))
            m_pages.pop_back();
    relayout();
}

bool ModalPlace::finishPage(QWidget *inPage, const QVariant &result)
{
    // The nearest enclosing place is asked, so callers inside a page need no pointer to it.
    for (QWidget *w = inPage; w; w = w->parentWidget())
        if (auto *place = qobject_cast<ModalPlace *>(w))
            return place->closePage(inPage, result);
    return false;
}

QWidget *ModalPlace::topPage() const
{
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
        if (it->page)
            return it->page;
    return nullptr;
}

bool ModalPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            relayout();
        // A new screen goes into the root view after this layer: keep the layer on top.
        else if (event->type() == QEvent::ChildAdded && !m_pages.empty())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalPlace::paintEvent(QPaintEvent *)
{
    // A dim veil under the pages: what lies below is out of reach while a page is shown.
    QPainter p(this);
    p.fillRect(rect(), QColor(15, 23, 42, 110));
}

void ModalPlace::relayout()
{
    if (QWidget *root = parentWidget())
        setGeometry(root->rect());
    for (const Entry &e : m_pages)
        if (e.page)
            e.page->setGeometry(rect());
    const bool any = topPage() != nullptr;
    setVisible(any);
    if (any)
        raise();
}

void ModalPlace::forget(QObject *page)
{
    for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
        // QPointers are cleared before destroyed is emitted, so the dying page normally shows up
        // as an entry with a null page; entries with another live page are skipped.
        if (it->page && it->page != page)
            continue;
        const QPointer<ModalResult> waiter = it->result;
        m_pages.erase(it);
        relayout();
        Q_EMIT pagesChanged();
        if (waiter)
            Q_EMIT waiter->done(QVariant());
        return;
    }
}

namespace {

// The window's properties that carry the strip between the piece that asks and the strip that gives.
constexpr char kRoomAsked[] = "orvRoomBelowAsked";
constexpr char kRoomGiven[] = "orvRoomBelowGiven";

} // namespace

RoomBelow::RoomBelow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("room-below"));
    setFixedHeight(0);
}

void RoomBelow::ask(QWidget *over, int height)
{
    if (!over)
        return;
    QWidget *window = over->window();
    // A negative height counts as 0. Setting the property sends the window a change event at once,
    // which the strip's filter turns into follow().
    if (window->property(kRoomAsked).toInt() != std::max(0, height))
        window->setProperty(kRoomAsked, std::max(0, height));
}

bool RoomBelow::givenIn(const QWidget *over)
{
    return over && over->window()->property(kRoomGiven).toBool();
}

RoomBelow *RoomBelow::shownIn(const QWidget *over)
{
    if (!givenIn(over))
        return nullptr;
    for (RoomBelow *room : over->window()->findChildren<RoomBelow *>())
        if (room->isVisible())
            return room;
    return nullptr;
}

QRect RoomBelow::rectIn(const QWidget *over)
{
    const RoomBelow *room = shownIn(over);
    if (!room)
        return {};
    // mapTo needs an ancestor, and the two widgets may be unrelated, so both go through the
    // window. A strip at (200, 700) and over at (50, 100) give (150, 600).
    return {room->mapTo(over->window(), QPoint(0, 0)) - over->mapTo(over->window(), QPoint(0, 0)), room->size()};
}

void RoomBelow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The strip may have been moved to another window since it was last shown, so the filter moves
    // along.
    if (m_window != window()) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    m_window->setProperty(kRoomGiven, true);
    // Picks up a height that was asked for while no strip was shown.
    follow();
}

void RoomBelow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A screen without the pages (the lock screen) has no strip to give.
    if (m_window)
        m_window->setProperty(kRoomGiven, false);
}

bool RoomBelow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == kRoomAsked)
        follow();
    return QWidget::eventFilter(watched, event);
}

void RoomBelow::follow()
{
    const int height = m_window ? std::max(0, m_window->property(kRoomAsked).toInt()) : 0;
    if (height == this->height())
        return;
    setFixedHeight(height);
    // The page gives the strip up now, not at the next layout pass: the piece that asked stands in it
    // at once and must not cover the page's last line meanwhile.
    if (QLayout *column = parentWidget() ? parentWidget()->layout() : nullptr)
        column->activate();
}

} // namespace orv
