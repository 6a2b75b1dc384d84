#pragma once

#include "widgets/page_stack_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <vector>

namespace orv {

// A page that may refuse to be closed by Escape or the back row (unsaved input, a running command).
class PagePopGuard
{
public:
    virtual ~PagePopGuard() = default;
    virtual bool mayPop() = 0;
};

// Carries a page's result to the frame that pushed it; owned by that frame, so it outlives the wait.
class PageResult final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void done(QVariant result);
};

// The page stack (navigator) of one section: the section's own screen at the bottom (the root page,
// named "/"), pages pushed over it. Only the top page is shown; the pages under it keep their state.
// A page goes forward in 180 ms (fading in, sliding in from 1.5 % of the width) and back in 140 ms.
class PageStack final : public QWidget, public PageStackHost
{
    Q_OBJECT
public:
    static constexpr int kForwardMs = 180;
    static constexpr int kBackMs = 140;

    // The share of those times a transition takes, 1 by default. At 0 a page is in place (and the page
    // it left gone) as soon as the push or pop returns: the tests set it so they need not wait out the
    // animations. The transitions run the same way at every scale.
    static void setTransitionScale(qreal scale);
    static qreal transitionScale();

    explicit PageStack(QWidget *parent = nullptr);
    ~PageStack() override;

    // The nearest stack that holds `context`, or null.
    static PageStack *of(const QWidget *context);

    // The root page, shown without transition; replaces an earlier one.
    void setRoot(QWidget *root);
    QWidget *root() const;
    // Puts `page` on top; `result` (may be null) hears the page's result when it goes.
    void push(QWidget *page, const QString &title, PageResult *result = nullptr);

    int depth() const { return int(m_routes.size()); }
    bool canPop() const { return m_routes.size() > 1; }
    QWidget *top() const;
    // The titles of the routes, bottom first, without the root and without empty titles.
    QStringList trail() const;

    // Closes the top page with `result`; false at the root.
    bool pop(const QVariant &result = {});
    // Asks the top page first (PagePopGuard); false when it refused or there is nothing to pop.
    bool maybePop();
    // Closes every page above the root at once, each with no result.
    void popToRoot();
    // Closes `page` with `result` when it is the top page.
    bool popPage(QWidget *page, const QVariant &result);

    bool closeTopPage() override { return maybePop(); }

Q_SIGNALS:
    // After every push and pop (the trail observer listens).
    void stackChanged();
    // A page left the stack; it goes itself once its back transition has run.
    void pageClosed(QWidget *page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Route
    {
        QPointer<QWidget> page;
        QString title;
        QPointer<PageResult> result;
    };
    void finish(Route route, const QVariant &result, bool animate);
    void showTop();
    void forget(QObject *page);

    std::vector<Route> m_routes;
};

// Pushes `page` on the page stack that holds `context` under the breadcrumb title `title`, and waits
// until it closes: its result, or an invalid value when it closed without one (the back row, Escape,
// the shell going away). Without a stack the page is deleted and the result is invalid at once.
QCoro::Task<QVariant> pushPageRaw(QWidget *context, QString title, QWidget *page);

template<class T> QCoro::Task<std::optional<T>> pushPage(QWidget *context, QString title, QWidget *page)
{
    const QVariant value = co_await pushPageRaw(context, std::move(title), page);
    if (!value.isValid() || !value.canConvert<T>())
        co_return std::nullopt;
    co_return value.value<T>();
}

// Closes the page that holds `inPage` with `result`, when that page is the top of its stack.
bool closePage(QWidget *inPage, const QVariant &result = {});

} // namespace orv
