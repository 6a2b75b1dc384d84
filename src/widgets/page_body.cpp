/*
 * Lays a page's content out in a padded frame, which sits in a scroll area or directly in the
 * body. The padding depends on the width of the top-level window, not of the body, so follow()
 * finds that window, watches its resizes through an event filter and updates the margins. Showing
 * or resizing the body runs the same step.
 */
#include "widgets/page_body.h"

#include "theme/palette.h"
#include "widgets/layout_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

PageBody::PageBody(QWidget *child, bool scroll, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_frame(new QWidget)
{
    auto *outer = lay::column(this, 0);

    // The content is centred by two spacers that take whatever the content's width cap leaves over.
    auto *row = lay::row(nullptr, 0);
    row->addStretch(0);
    m_child->setParent(m_frame);
    m_child->setMaximumWidth(kMaxContentWidth);
    row->addWidget(m_child, 1);
    row->addStretch(0);

    auto *column = new QVBoxLayout(m_frame);
    m_frameLayout = column;
    column->setSpacing(0);
    if (scroll) {
        // A scrolling body keeps the content at its own height, at the top.
        column->addLayout(row, 0);
        column->addStretch(1);
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("page-body-scroll"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(m_frame);
        m_scroll->viewport()->setAutoFillBackground(false);
        // Must come after setWidget(), which turns the frame's background filling on.
        m_frame->setAutoFillBackground(false);
        outer->addWidget(m_scroll);
    } else {
        column->addLayout(row, 1);
        m_frame->setParent(this);
        outer->addWidget(m_frame);
    }
    // Starts with the narrow padding; the first follow() sets the one that fits the window.
    column->setContentsMargins(paddingFor(0));
}

PageBody::~PageBody() = default;

QMargins PageBody::paddingFor(int windowWidth)
{
    if (windowWidth >= kWideWindow)
        return {40, 28, 40, 32};
    return {24, 20, 24, 24};
}

QMargins PageBody::padding() const
{
    return m_frameLayout->contentsMargins();
}

void PageBody::follow()
{
    QWidget *w = window();
    // The body can move to another window, so the filter moves along with it. When the body is
    // itself the window, resizeEvent() already covers its resizes.
    if (w != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = w;
        if (m_window && m_window != this)
            m_window->installEventFilter(this);
    }
    const QMargins wanted = paddingFor(m_window ? m_window->width() : width());
    // Margins are set only on a change, sparing a new layout pass on each resize step.
    if (wanted != m_frameLayout->contentsMargins())
        m_frameLayout->setContentsMargins(wanted);
}

bool PageBody::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        follow();
    return QWidget::eventFilter(watched, event);
}

void PageBody::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    follow();
}

void PageBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    follow();
}

} // namespace orv
