/*
 * Checks the helpers that build layouts, empty them and wrap content in a scroll area. The
 * clearing tests start from a fresh Filled, a small tree of nested layouts, and watch its labels
 * through QPointer, which turns null when the object dies. Deletion that waits for the event loop
 * is run by hand, by sending the posted DeferredDelete events, so the state before and after it
 * can be told apart.
 */
#include "theme/metrics.h"
#include "widgets/layout_kit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace layout_kit_test {

using namespace orv;

TEST(LayoutKit, ColumnsAndRowsHaveNoMarginsAndKeepTheStyleSpacingUnlessGiven)
{
    QWidget host;
    QVBoxLayout *column = lay::column(&host);
    QHBoxLayout *row = lay::row(column, Space::kM);
    QVBoxLayout *loose = lay::column(nullptr);
    EXPECT_EQ(host.layout(), column);
    EXPECT_EQ(column->contentsMargins(), QMargins());
    EXPECT_EQ(row->contentsMargins(), QMargins());
    ASSERT_EQ(column->count(), 1);
    EXPECT_EQ(column->itemAt(0)->layout(), row);
    EXPECT_EQ(row->spacing(), Space::kM);
    // A layout never given a spacing keeps the one the style gives every plain layout.
    QWidget plainHost;
    EXPECT_EQ(column->spacing(), (new QVBoxLayout(&plainHost))->spacing());
    // Built without a parent, this layout belongs to the caller, hence the delete.
    EXPECT_EQ(loose->parent(), nullptr);
    delete loose;
}

// The column holds top, a row and a stretch; the row holds left and an inner column with deep.
// Layouts are not widgets, so all three labels become children of host. The host is shown so that
// hiding can be seen.
struct Filled
{
    QWidget host;
    QVBoxLayout *column = lay::column(&host);
    QPointer<QLabel> top = new QLabel(QStringLiteral("top"));
    QPointer<QLabel> left = new QLabel(QStringLiteral("left"));
    QPointer<QLabel> deep = new QLabel(QStringLiteral("deep"));
    QPointer<QHBoxLayout> row;
    QPointer<QVBoxLayout> inner;

    Filled()
    {
        column->addWidget(top);
        row = lay::row(column);
        row->addWidget(left);
        inner = lay::column(row);
        inner->addWidget(deep);
        column->addStretch(1);
        host.show();
    }
    std::vector<QPointer<QLabel>> labels() const { return {top, left, deep}; }
};

TEST(LayoutKit, ClearEmptiesNestedLayoutsAndDeletesTheirWidgetsAfterTheEvent)
{
    Filled f;
    // The nested layouts are gone at once, but the labels stay as hidden children of host until
    // the deferred delete, so a label whose own event led to the clearing outlives that event.
    lay::clear(f.column);
    EXPECT_EQ(f.column->count(), 0);
    EXPECT_TRUE(f.row.isNull());
    EXPECT_TRUE(f.inner.isNull());
    for (const QPointer<QLabel> &label : f.labels()) {
        ASSERT_FALSE(label.isNull()) << "deleted during the event that cleared it";
        EXPECT_FALSE(label->isVisible());
        EXPECT_EQ(label->parentWidget(), &f.host);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QLabel> &label : f.labels())
        EXPECT_TRUE(label.isNull());
}

TEST(LayoutKit, ClearCanLeaveTheWidgetsShownDetachThemOrDeleteThemAtOnce)
{
    Filled shown;
    lay::clear(shown.column, {.hide = false});
    EXPECT_EQ(shown.column->count(), 0);
    for (const QPointer<QLabel> &label : shown.labels()) {
        ASSERT_FALSE(label.isNull());
        EXPECT_TRUE(label->isVisible());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QLabel> &label : shown.labels())
        EXPECT_TRUE(label.isNull());

    Filled detached;
    // A detached label has no parent left to delete it, so the deferred delete alone must free it.
    lay::clear(detached.column, {.detach = true});
    EXPECT_TRUE(detached.host.findChildren<QLabel *>().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QLabel> &label : detached.labels())
        EXPECT_TRUE(label.isNull());

    // No events are sent here: the labels must be gone when clear() returns.
    Filled now;
    lay::clear(now.column, {.now = true});
    for (const QPointer<QLabel> &label : now.labels())
        EXPECT_TRUE(label.isNull());
}

TEST(LayoutKit, ScrollAreaIsFramelessAndItsContentTakesTheViewportWidth)
{
    auto *content = new QLabel(QStringLiteral("content"));
    std::unique_ptr<QScrollArea> scroll(lay::scrollArea(content));
    EXPECT_EQ(scroll->widget(), content);
    EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    scroll->resize(320, 200);
    scroll->show();
    // Compared with the viewport, not with 320, since a scroll bar may take part of the width.
    EXPECT_EQ(content->width(), scroll->viewport()->width());

    std::unique_ptr<QScrollArea> narrow(lay::scrollArea(nullptr, lay::ScrollBars::VerticalOnly));
    EXPECT_EQ(narrow->widget(), nullptr);
    EXPECT_TRUE(narrow->widgetResizable());
    EXPECT_EQ(narrow->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

} // namespace layout_kit_test
