/*
 * Keeps a list of routes, bottom page first, and moves pages in and out of view as the list
 * changes. A push appends a route and animates the page in; each way of closing removes the route
 * first and then passes it to finish(), which hands the result over and disposes of the page.
 * showTop() then makes the visible page match the list. A page destroyed from outside comes in
 * through forget() instead. The coroutine helpers at the end wrap this, so a caller can await a
 * page's result.
 */
#include "shell/page_stack.h"

#include <QApplication>

#include <QCoro/QCoroSignal>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace orv {

namespace {

// Shared by every stack in the process and read when a transition starts: at 0.5 the 180 ms push
// takes 90 ms.
qreal g_transitionScale = 1.0;

int scaled(int ms)
{
    return qRound(ms * g_transitionScale);
}

// Hands the result over on a later turn of the event loop: the waiting frame then never runs inside a
// pop (or inside the stack's destructor).
void deliver(PageResult *result, const QVariant &value)
{
    if (!result)
        return;
    // The result object is the context of the queued call, so Qt drops the call if the waiting
    // frame, and the object with it, is gone by then.
    QMetaObject::invokeMethod(
        result, [result, value] { Q_EMIT result->done(value); }, Qt::QueuedConnection);
}

// Runs `step` with t going 0 → 1 over `ms`, then `done`; the animation belongs to `page`. At 0 ms both
// run before this returns.
QVariantAnimation *animate(QWidget *page, int ms, QEasingCurve curve, std::function<void(qreal)> step,
                           std::function<void()> done)
{
    auto *anim = new QVariantAnimation(page);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(ms);
    anim->setEasingCurve(curve);
    QObject::connect(anim, &QVariantAnimation::valueChanged, page,
                     [step](const QVariant &v) { step(v.toReal()); });
    // stop() does not emit finished, so `done` runs only when t has reached 1, not for an
    // animation that was cut short.
    QObject::connect(anim, &QVariantAnimation::finished, page, std::move(done));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return anim;
}

} // namespace

PageStack::PageStack(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("page-stack"));
}

PageStack::~PageStack()
{
    // The pages are child widgets and are deleted after this body, when the route list no longer
    // exists; without the disconnect their destroyed signal would still lead to forget(). Each
    // waiting caller gets an invalid value.
    for (Route &route : m_routes) {
        if (route.page)
            disconnect(route.page, nullptr, this, nullptr);
        deliver(route.result, QVariant());
    }
    m_routes.clear();
}

void PageStack::setTransitionScale(qreal scale)
{
    g_transitionScale = qMax<qreal>(0, scale);
}

qreal PageStack::transitionScale()
{
    return g_transitionScale;
}

PageStack *PageStack::of(const QWidget *context)
{
    // The search starts at the parent, so passing a stack itself finds the stack around it.
    for (QWidget *w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *stack = qobject_cast<PageStack *>(w))
            return stack;
    return nullptr;
}

void PageStack::setRoot(QWidget *root)
{
    // Only the bottom route is replaced; pages pushed above it stay open.
    if (!m_routes.empty()) {
        Route old = m_routes.front();
        m_routes.erase(m_routes.begin());
        finish(old, QVariant(), false);
    }
    root->setParent(this);
    root->setGeometry(rect());
    connect(root, &QObject::destroyed, this, &PageStack::forget);
    m_routes.insert(m_routes.begin(), Route{root, QStringLiteral("/"), nullptr});
    showTop();
    Q_EMIT stackChanged();
}

QWidget *PageStack::root() const
{
    return m_routes.empty() ? nullptr : m_routes.front().page.data();
}

QWidget *PageStack::top() const
{
    return m_routes.empty() ? nullptr : m_routes.back().page.data();
}

void PageStack::push(QWidget *page, const QString &title, PageResult *result)
{
    QWidget *below = top();
    page->setParent(this);
    page->setGeometry(rect());
    connect(page, &QObject::destroyed, this, &PageStack::forget);
    m_routes.push_back(Route{page, title, result});
    page->show();
    page->raise();
    // The keyboard goes with the new page: a key meant for it must not reach the page beneath, which
    // stays shown while the new one slides in (Return or Space on the button that opened a form would
    // open a second one over it).
    if (QWidget *focus = QApplication::focusWidget(); focus && below && below->isAncestorOf(focus)) {
        focus->clearFocus();
        page->setFocus(Qt::OtherFocusReason);
    }

    // Fade in with an ease-out curve while sliding in from 1.5 % of the width (ease-out cubic).
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    const QPointer<QWidget> under(below);
    const QPointer<QWidget> self(page);
    const QPointer<QGraphicsOpacityEffect> fade(effect);
    // The animation is linear because each effect applies its own curve. Halfway, at t = 0.5,
    // opacity is 0.75 and 0.125 of the slide is left: in a stack 1000 px wide the page has come
    // from 15 px to 1 px.
    animate(
        page, scaled(kForwardMs), QEasingCurve::Linear,
        [this, self, fade](qreal t) {
            if (!self || !fade)
                return;
            fade->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
            const qreal slide = 1 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
            self->move(int(width() * 0.015 * slide), 0);
        },
        [self, under, this] {
            if (!self)
                return;
            self->setGraphicsEffect(nullptr);
            self->move(0, 0);
            if (under && under != top())
                under->hide();
        });
    Q_EMIT stackChanged();
}

QStringList PageStack::trail() const
{
    QStringList out;
    for (const Route &route : m_routes)
        if (!route.title.isEmpty() && route.title != QLatin1String("/"))
            out.push_back(route.title);
    return out;
}

bool PageStack::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    Route route = m_routes.back();
    m_routes.pop_back();
    // The route is already off the list, so showTop() reveals the page beneath and does not hide
    // the leaving one, which finish() raised and which slides out on top.
    finish(route, result, true);
    showTop();
    Q_EMIT stackChanged();
    return true;
}

bool PageStack::maybePop()
{
    if (!canPop())
        return false;
    // Only this path asks the guard; pop(), popPage() and popToRoot() close without asking.
    if (auto *guard = dynamic_cast<PagePopGuard *>(top()); guard && !guard->mayPop())
        return false;
    return pop();
}

void PageStack::popToRoot()
{
    if (!canPop())
        return;
    while (m_routes.size() > 1) {
        Route route = m_routes.back();
        m_routes.pop_back();
        finish(route, QVariant(), false);
    }
    showTop();
    Q_EMIT stackChanged();
}

bool PageStack::popPage(QWidget *page, const QVariant &result)
{
    if (!page || page != top() || !canPop())
        return false;
    return pop(result);
}

void PageStack::resizeEvent(QResizeEvent *)
{
    // Hidden pages are resized too, and only the size is set, so a slide in progress keeps its
    // position.
    for (const Route &route : m_routes)
        if (route.page)
            route.page->resize(size());
}

void PageStack::finish(Route route, const QVariant &result, bool animate_)
{
    deliver(route.result, result);
    QWidget *page = route.page;
    if (!page)
        return;
    // From here the page's deletion is expected and must not reach forget(). Disabling it keeps a
    // second click from acting while it slides out.
    disconnect(page, &QObject::destroyed, this, &PageStack::forget);
    page->setEnabled(false);
    Q_EMIT pageClosed(page);
    if (!animate_ || !page->isVisible()) {
        page->hide();
        page->deleteLater();
        return;
    }
    // Back: the page slides out to the right while it fades, then goes. A forward move still running
    // on it stops first.
    const auto running = page->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly);
    for (QVariantAnimation *anim : running)
        anim->stop();
    page->raise();
    // A push cut short above never ran its `done`, so its opacity effect may still be on the page
    // and is reused.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
    }
    const QPointer<QGraphicsOpacityEffect> fade(effect);
    const QPointer<QWidget> self(page);
    animate(
        page, scaled(kBackMs), QEasingCurve::Linear,
        [this, self, fade](qreal t) {
            if (!self || !fade)
                return;
            fade->setOpacity(1 - QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
            self->move(int(width() * 0.015 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t)), 0);
        },
        [self] {
            if (self)
                self->deleteLater();
        });
}

void PageStack::showTop()
{
    QWidget *t = top();
    if (!t)
        return;
    t->setGeometry(rect());
    t->show();
    for (const Route &route : m_routes)
        if (route.page && route.page != t)
            route.page->hide();
}

void PageStack::forget(QObject *page)
{
    for (auto it = m_routes.begin(); it != m_routes.end(); ++it) {
        // Qt clears a QPointer before it emits destroyed, so the dying page's route is found by
        // its null pointer. One route is removed per call, as each page sends its own signal.
        if (it->page == nullptr || it->page == page) {
            deliver(it->result, QVariant());
            m_routes.erase(it);
            showTop();
            Q_EMIT stackChanged();
            return;
        }
    }
}

QCoro::Task<QVariant> pushPageRaw(QWidget *context, QString title, QWidget *page)
{
    PageStack *stack = PageStack::of(context);
    if (!stack) {
        delete page;
        co_return QVariant();
    }
    // Lives in the coroutine frame until the page closes. Delivery is queued, so the signal cannot
    // fire before the co_await below is listening, even when the page closes during the push.
    PageResult result;
    stack->push(page, title, &result);
    const QVariant value = co_await qCoro(&result, &PageResult::done);
    co_return value;
}

bool closePage(QWidget *inPage, const QVariant &result)
{
    // Climbs until the parent is a stack; `w` is then the page itself, the direct child that
    // popPage() compares with the top.
    for (QWidget *w = inPage; w; w = w->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(w->parentWidget()))
            return stack->popPage(w, result);
    }
    return false;
}

} // namespace orv
