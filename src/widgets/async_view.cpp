/*
 * Runs a load as a coroutine and turns its outcome into one of several displays: content, an error
 * box or a loading box. Changes of state end in render(), which compares the data, error and
 * loading flag with the widgets present and replaces what no longer fits. Each reload() takes a
 * new generation number, and a result whose number is no longer the newest is dropped. The typed
 * subclass supplies the data through fetch(), clearData() and buildContent().
 */
#include "widgets/async_view.h"

#include "platform/clock.h"
#include "platform/spawn.h"
#include "theme/metrics.h"
#include "widgets/error_state.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/progress_line.h"
#include "widgets/stale_banner.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// Widgets leave the screen at once but are deleted later: the one going away may be the retry button
// whose press started all this.
void retireView(QWidget *w)
{
    if (!w)
        return;
    w->hide();
    w->deleteLater();
}

} // namespace

AsyncViewBase::AsyncViewBase(bool compact, QVariant reloadKey, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_reloadKey(std::move(reloadKey))
    , m_column(lay::column(this, Space::kL))
    , m_progress(new ProgressLine(this))
{
    // The progress line is not in the column layout, so it takes no room from the content;
    // resizeEvent() places it along the top edge.
    m_progress->hide();
    setStateView(new LoadingBox(m_compact ? 120 : 240, this));
}

AsyncViewBase::~AsyncViewBase() = default;

void AsyncViewBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

void AsyncViewBase::start()
{
    if (m_started)
        return;
    m_started = true;
    reloadLater();
}

void AsyncViewBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_progress->setGeometry(0, 0, width(), ProgressLine::kHeight);
}

void AsyncViewBase::reloadLater()
{
    // After the current frame, and only while the view still exists (the timer dies with it).
    QTimer::singleShot(0, this, [this] { spawn(reload(), "view reload"); });
}

// The returned function may be called after the view is gone; the guarded pointer then makes it do
// nothing.
std::function<void()> AsyncViewBase::reloader()
{
    return [self = QPointer<AsyncViewBase>(this)] {
        if (self)
            spawn(self->reload(), "view reload");
    };
}

void AsyncViewBase::setReloadKey(const QVariant &key)
{
    if (key == m_reloadKey)
        return;
    m_reloadKey = key;
    dropData();
    m_error = nullptr;
    m_loading = true;
    render(false);
    // Before the first start the new key is only stored, and the first load picks it up.
    if (m_started)
        reloadLater();
}

void AsyncViewBase::dropData()
{
    clearData();
    m_dataKey = QVariant();
}

QCoro::Task<> AsyncViewBase::reload()
{
    // The number and the key are fixed before the wait, as both members may change during it. If
    // load 2 starts while load 1 waits, the member is 2 and load 1 ends without touching the
    // display.
    const quint64 generation = ++m_generation;
    const QVariant key = m_reloadKey;
    m_loading = true;
    m_error = nullptr;
    // Data that arrived under another key must not stand in for the current one, while data of the
    // same key stays visible during the refresh.
    if (m_dataKey != key || !hasData())
        dropData();
    render(false);

    QPointer<AsyncViewBase> self(this);
    std::exception_ptr failure;
    bool stored = false;
    try {
        stored = co_await fetch(generation);
    } catch (...) {
        failure = std::current_exception();
    }
    // The view may have been destroyed during the wait, so the pointer is tested before any member
    // is read.
    if (!self || !isNewest(generation))
        co_return;

    m_loading = false;
    if (failure) {
        m_error = failure;
        if (m_dataKey != key)
            dropData();
        render(false);
        co_return;
    }
    if (stored) {
        m_dataKey = key;
        m_loadedAt = Clock::current().now();
    }
    render(stored);
}

void AsyncViewBase::setStateView(QWidget *view)
{
    if (view == m_stateView)
        return;
    retireView(m_stateView);
    m_stateView = view;
    if (m_stateView) {
        m_column->addWidget(m_stateView, 1);
        m_stateView->show();
    }
}

// Content is rebuilt only for new data or when there is none yet, so a refresh in progress or a
// failed one leaves the existing widget alone. This step comes first because a builder that throws
// clears the data and sets the error, which the banner and state view below depend on.
void AsyncViewBase::render(bool newData)
{
    if (!hasData()) {
        retireView(m_content);
        m_content = nullptr;
    } else if (newData || !m_content) {
        retireView(m_content);
        m_content = nullptr;
        try {
            m_content = buildContent(reloader());
        } catch (...) {
            // A builder that cannot show the data is a failure of this load, shown like any other.
            m_error = std::current_exception();
            dropData();
        }
        if (m_content) {
            m_content->setParent(this);
            m_column->addWidget(m_content, 1);
            m_content->show();
        }
    }

    retireView(m_banner);
    m_banner = nullptr;
    if (hasData() && m_error && !m_compact) {
        m_banner = new StaleBanner(m_error, m_loadedAt, reloader(), this);
        m_column->insertWidget(0, m_banner, 0);
        m_banner->show();
    }

    if (!hasData() && m_error)
        setStateView(new ErrorState(m_error, reloader(), m_compact, this));
    else if (!hasData())
        setStateView(dynamic_cast<LoadingBox *>(m_stateView) ? m_stateView
                                                             : new LoadingBox(m_compact ? 120 : 240, this));
    else
        setStateView(nullptr);

    m_progress->setVisible(m_loading && hasData());
    // Content added later would be stacked above the progress line and cover it.
    m_progress->raise();
    Q_EMIT rendered();
}

} // namespace orv
