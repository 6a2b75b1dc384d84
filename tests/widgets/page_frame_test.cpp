#include "l10n/tr.h"
#include "widgets/back_row.h"
#include "widgets/btn.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/text_line.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace page_frame_test {

using namespace orv;

TEST(PageBody, WideWindowsGetTheWidePadding)
{
    // The padding changes in one step at 1700: 1699 still matches 0, and 1700 already matches
    // 2500.
    EXPECT_EQ(PageBody::paddingFor(1699), PageBody::paddingFor(0));
    EXPECT_EQ(PageBody::paddingFor(1700), PageBody::paddingFor(2500));
    EXPECT_GT(PageBody::paddingFor(1700).left(), PageBody::paddingFor(1699).left());

    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // Without margins the body is as wide as the window, so the window's width decides the
    // padding.
    column->setContentsMargins(0, 0, 0, 0);
    auto *body = new PageBody(new QWidget, false);
    column->addWidget(body);
    window.resize(1699, 800);
    window.show();
    EXPECT_EQ(body->padding(), PageBody::paddingFor(1699));
    window.resize(1700, 800);
    EXPECT_EQ(body->padding(), PageBody::paddingFor(1700));
}

TEST(PageBody, ContentIsCentredAndAtMost1840Wide)
{
    auto *content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    PageBody body(content, false);
    body.resize(2400, 900);
    body.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(content->width(), 1840);
    // The content may sit several widgets deep, so its corner is mapped into the body before
    // comparing. Here x is (2400 - 1840) / 2 = 280.
    const QPoint topLeft = content->mapTo(&body, QPoint(0, 0));
    EXPECT_EQ(topLeft.x(), (2400 - 1840) / 2);
    EXPECT_EQ(topLeft.y(), PageBody::paddingFor(2400).top());
    // Without scrolling the content gets the remaining height.
    EXPECT_EQ(content->height(),
              900 - PageBody::paddingFor(2400).top() - PageBody::paddingFor(2400).bottom());

    body.resize(1000, 900);
    QCoreApplication::processEvents();
    // Below the 1840 limit the content simply fills what the two side paddings leave.
    EXPECT_EQ(content->width(),
              1000 - PageBody::paddingFor(1000).left() - PageBody::paddingFor(1000).right());
}

TEST(PageBody, AScrollingBodyKeepsTheContentAtItsOwnHeight)
{
    auto *content = new QWidget;
    // Taller than the 700 high body, so there must be something to scroll and the content must not
    // be squeezed.
    content->setMinimumHeight(2000);
    PageBody body(content, true);
    body.resize(1200, 700);
    body.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(body.scrolls());
    auto *scroll = body.findChild<QScrollArea *>(QStringLiteral("page-body-scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(content->height(), 2000);
}

TEST(PageHeader, TitleSubtitleAndWrappingActions)
{
    std::vector<QWidget *> actions;
    for (int i = 0; i < 4; ++i)
        actions.push_back(Btn::secondary(QStringLiteral("Action number %1").arg(i), {.onPressed = [] {}}));
    PageHeader header(QStringLiteral("Cash book"), QStringLiteral("March 2025"), actions);
    EXPECT_EQ(header.title(), u"Cash book");
    EXPECT_EQ(header.subtitle(), u"March 2025");
    EXPECT_EQ(header.findChild<TextLine *>(QStringLiteral("page-title"))->textStyle(), Tx::pageTitle());

    // At 1600 the four buttons share one row and so one y; at 520 the last one has to move to a
    // lower row.
    header.resize(1600, header.sizeHint().height());
    header.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(actions[0]->y(), actions[3]->y());

    header.resize(520, 300);
    QCoreApplication::processEvents();
    EXPECT_GT(actions[3]->y(), actions[0]->y());
    // Maps each button's right edge into the header, which shows that wrapping leaves none of them
    // cut off.
    for (QWidget *a : actions)
        EXPECT_LE(a->mapTo(&header, QPoint(a->width(), 0)).x(), header.width());

    EXPECT_EQ(PageHeader(QStringLiteral("Only")).subtitle(), QString());
}

namespace {

// Counts every close request but never goes below one page. From depth 2 the first call returns
// true and leaves 1; the second returns false and leaves 1.
class FakeStack final : public QWidget, public PageStackHost
{
public:
    bool closeTopPage() override
    {
        ++closes;
        return depth > 1 ? (--depth, true) : false;
    }
    int closes = 0;
    int depth = 2;
};

} // namespace

TEST(BackRow, ClosesThePageOfTheNearestStack)
{
    FakeStack stack;
    // The stack is the ancestor of both page and row, which is how the row can find it and how
    // both get deleted.
    auto *page = new QWidget(&stack);
    auto *back = new BackRow(page);
    stack.show();
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(stack.closes, 1);
    EXPECT_EQ(stack.depth, 1);
    QTest::mouseClick(back, Qt::LeftButton); // the root page stays
    EXPECT_EQ(stack.depth, 1);

    BackRow orphan;
    orphan.show();
    QTest::mouseClick(&orphan, Qt::LeftButton); // nothing to close: nothing happens
    EXPECT_EQ(orphan.text(), orv::tr("btn.backToList"));
}

} // namespace page_frame_test
