/*
 * Builds margin-free column, row and grid layouts, wraps a screen in a scroll area, and empties
 * layouts that are to be rebuilt. The layout makers all end in `bare`, and those that take a
 * parent layout reach it through `nested`. `page` leaves a property on its scroll area, which
 * `onScrollingPage` later looks for among a widget's ancestors.
 */
#include "widgets/layout_kit.h"

#include "theme/metrics.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orv::lay {

namespace {

template<class L> L *bare(L *layout, int spacing)
{
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing != kStyleSpacing)
        layout->setSpacing(spacing);
    return layout;
}

// Made without a widget, as `addLayout` then makes it a child of `parent`, which must not be null.
template<class L> L *nested(QBoxLayout *parent, int spacing)
{
    auto *layout = bare(new L, spacing);
    parent->addLayout(layout);
    return layout;
}

} // namespace

QVBoxLayout *column(QWidget *owner, int spacing)
{
    return bare(new QVBoxLayout(owner), spacing);
}

QHBoxLayout *row(QWidget *owner, int spacing)
{
    return bare(new QHBoxLayout(owner), spacing);
}

QGridLayout *grid(QWidget *owner, int spacing)
{
    return bare(new QGridLayout(owner), spacing);
}

QVBoxLayout *column(QBoxLayout *parent, int spacing)
{
    return nested<QVBoxLayout>(parent, spacing);
}

QHBoxLayout *row(QBoxLayout *parent, int spacing)
{
    return nested<QHBoxLayout>(parent, spacing);
}

QGridLayout *grid(QBoxLayout *parent, int spacing)
{
    return nested<QGridLayout>(parent, spacing);
}

// Nothing owns this layout until the caller adds it to a widget or another layout.
QVBoxLayout *column(std::nullptr_t, int spacing)
{
    return bare(new QVBoxLayout, spacing);
}

QHBoxLayout *row(std::nullptr_t, int spacing)
{
    return bare(new QHBoxLayout, spacing);
}

QGridLayout *grid(std::nullptr_t, int spacing)
{
    return bare(new QGridLayout, spacing);
}

QScrollArea *scrollArea(QWidget *content, ScrollBars bars)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    if (bars == ScrollBars::VerticalOnly)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (content)
        scroll->setWidget(content);
    return scroll;
}

namespace {
// Set by `page` and read by `onScrollingPage`; the two must use the same name.
constexpr const char *kPageScroll = "orvPageScroll";
}

// `screen` must have no layout yet, since Qt refuses a second one.
QVBoxLayout *page(QWidget *screen)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("page-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    column->setSpacing(Space::kXl);
    QScrollArea *scroll = scrollArea(content, ScrollBars::VerticalOnly);
    scroll->setObjectName(QStringLiteral("page-scroll"));
    scroll->setProperty(kPageScroll, true);
    // The page's own background shows through, as it did without the scroll area.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow `setWidget`, which turns the content's own background fill on.
    content->setAutoFillBackground(false);
    // The scroll bar stands in the page's right margin: what the page holds keeps its width whether
    // the bar shows or not, so a table that fits the window without the bar fits it with the bar.
    QScrollBar *bar = scroll->verticalScrollBar();
    // With `column` as the context, the connection ends when the column goes. If the margin were
    // 24 and the bar 10, the right margin would become 14, and 14 + 10 gives 24 again.
    QObject::connect(bar, &QScrollBar::rangeChanged, column, [column, bar](int, int max) {
        const int right = max > 0 ? std::max(0, Space::kPage - bar->sizeHint().width()) : Space::kPage;
        const QMargins m = column->contentsMargins();
        if (m.right() != right)
            column->setContentsMargins(m.left(), m.top(), right, m.bottom());
    });
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scroll);
    return column;
}

// Starts at the parent, so `w` itself does not count; a null or not yet placed widget gives false.
bool onScrollingPage(const QWidget *w)
{
    for (const QWidget *p = w ? w->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
        if (p->property(kPageScroll).toBool())
            return true;
    return false;
}

void clear(QLayout *layout, Drop drop)
{
    // `takeAt` hands the item over and moves the rest down, so index 0 is right until none is
    // left.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (drop.now) {
                delete w;
            } else {
                if (drop.hide)
                    w->hide();
                // Changing the parent hides a widget too, even with `hide` false.
                if (drop.detach)
                    w->setParent(nullptr);
                w->deleteLater();
            }
        } else if (QLayout *inner = item->layout()) {
            clear(inner, drop);
        }
        // For a nested layout the item is the layout itself, emptied just above; a spacer needs
        // nothing more than this.
        delete item;
    }
}

} // namespace orv::lay
