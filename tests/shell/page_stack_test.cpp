// A section's page stack: push, pop, the trail, page results and pages that refuse to close.
#include "instant_pages.h"
#include "platform/spawn.h"
#include "shell/page_stack.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace page_stack_test {

using namespace orv;

namespace {

// A page that can veto its own closing. The test flips allow between two attempts on the same
// page, so the refusal and the success differ in nothing else.
class StubbornPage final : public QWidget, public PagePopGuard
{
public:
    bool allow = false;
    bool mayPop() override { return allow; }
};

// Writes the result before done, so a test that has seen done can read out. Both pointees must
// outlive the coroutine, which stays suspended for as long as the page is open.
QCoro::Task<> pushInto(std::optional<int> *out, bool *done, QWidget *context, QWidget *page)
{
    *out = co_await pushPage<int>(context, QStringLiteral("Page"), page);
    *done = true;
}

class PageStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        auto *layout = new QVBoxLayout(&window);
        stack = new PageStack;
        root = new QLabel(QStringLiteral("root"));
        stack->setRoot(root);
        // The layout is already installed on the window, so this makes the stack a child of the
        // window, which then owns it and deletes it.
        layout->addWidget(stack);
        window.show();
        // A fatal failure here keeps the test body from running. The bodies check isVisible(),
        // which can't be true for a page inside a window that isn't shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    PageStack *stack = nullptr;
    QWidget *root = nullptr;
};

} // namespace

TEST_F(PageStackTest, TrailFollowsPushesAndPops)
{
    int changes = 0;
    QObject::connect(stack, &PageStack::stackChanged, [&changes] { ++changes; });
    stack->push(new QLabel, QStringLiteral("A"));
    stack->push(new QLabel, QString());
    stack->push(new QLabel, QStringLiteral("B"));
    // The stack holds the root, A, an untitled page and B: the depth is 4, while the trail keeps
    // just the two titles.
    EXPECT_EQ(stack->trail(), QStringList({"A", "B"})) << "the root and untitled pages are left out";
    EXPECT_EQ(stack->depth(), 4);
    EXPECT_TRUE(stack->pop());
    EXPECT_EQ(stack->trail(), QStringList({"A"}));
    // Three pushes and one pop, one signal each. The count is read before popToRoot, so the number
    // of signals which that call sends is not fixed here.
    EXPECT_EQ(changes, 4);
    stack->popToRoot();
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_FALSE(stack->canPop());
    // With the root alone, pop reports false and leaves the root in place instead of emptying the
    // stack.
    EXPECT_FALSE(stack->pop());
    EXPECT_EQ(stack->top(), root);
    EXPECT_TRUE(root->isVisible());
}

TEST_F(PageStackTest, OnlyTheTopPageIsShownAndTheOthersKeepTheirState)
{
    auto *a = new QLabel(QStringLiteral("a"));
    stack->push(a, QStringLiteral("A"));
    // The root is hidden some time after push returns, so this has to run the event loop rather
    // than check once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->isVisible(); }, 1000)) << "covered after the transition";
    stack->pop();
    EXPECT_TRUE(root->isVisible());
}

TEST_F(PageStackTest, TheTransitionTimeScalesAndAtZeroThePageStandsAtOnce)
{
    auto *slow = new QLabel(QStringLiteral("slow"));
    stack->push(slow, QStringLiteral("Slow"));
    // Must come straight after the push: running the event loop in between could let the fade end
    // and hide the root.
    EXPECT_TRUE(root->isVisible()) << "at the design time the page below shows through the fade";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->isVisible(); }, 1000));
    stack->pop();

    // Created only at this point, so the push above has a real transition and the one below has
    // none.
    const test::InstantPages instant;
    auto *page = new QLabel(QStringLiteral("page"));
    stack->push(page, QStringLiteral("Page"));
    EXPECT_FALSE(root->isVisible()) << "covered as soon as the push returns";
    EXPECT_EQ(page->pos(), QPoint(0, 0));
    EXPECT_EQ(page->graphicsEffect(), nullptr) << "the fade has ended";
    // The raw pointer can't tell whether the page was deleted; the QPointer turns null when it is.
    const QPointer<QWidget> closed(page);
    stack->pop();
    EXPECT_TRUE(root->isVisible());
    // No event loop runs in the test body, so deferred deletions have to be delivered by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull()) << "the closed page went without waiting";
}

TEST_F(PageStackTest, PushPageGivesThePageResult)
{
    std::optional<int> result;
    bool done = false;
    auto *page = new QLabel;
    // The coroutine runs up to its wait inside spawn, which is why the page can be expected on top
    // in the next statement.
    spawn(pushInto(&result, &done, root, page), "test");
    ASSERT_EQ(stack->top(), page);
    auto *inner = new QWidget(page);
    // closePage is given a child of the page, not the page: a widget inside the page is enough to
    // name it.
    EXPECT_TRUE(closePage(inner, QVariant(42)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 1000));
    EXPECT_EQ(result, 42);
}

TEST_F(PageStackTest, APageClosedWithoutAResultGivesNone)
{
    // Starts at 1, so an empty result at the end proves that the coroutine wrote it.
    std::optional<int> result = 1;
    bool done = false;
    spawn(pushInto(&result, &done, root, new QLabel), "test");
    stack->pop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 1000));
    EXPECT_FALSE(result);
}

TEST_F(PageStackTest, WithoutAStackThePageIsDroppedAtOnce)
{
    std::optional<int> result = 1;
    bool done = false;
    QWidget outside;
    QPointer<QWidget> page(new QLabel);
    spawn(pushInto(&result, &done, &outside, page), "test");
    // Checked without running the event loop: with no stack above the context, the wait has to end
    // inside spawn itself.
    EXPECT_TRUE(done);
    EXPECT_FALSE(result);
    EXPECT_TRUE(page.isNull());
}

TEST_F(PageStackTest, APageMayRefuseToBeClosedByEscapeOrTheBackRow)
{
    auto *page = new StubbornPage;
    stack->push(page, QStringLiteral("Form"));
    // Refused while allow is false, and the page stays on top. The same page then closes through
    // closeTopPage once allow is true.
    EXPECT_FALSE(stack->maybePop());
    EXPECT_EQ(stack->top(), page);
    page->allow = true;
    EXPECT_TRUE(stack->closeTopPage());
    EXPECT_EQ(stack->top(), root);
}

TEST_F(PageStackTest, ClosingAPageThatIsNotOnTopDoesNothing)
{
    auto *a = new QLabel;
    stack->push(a, QStringLiteral("A"));
    stack->push(new QLabel, QStringLiteral("B"));
    // B covers A, so closing A would take a page out of the middle. The call returns false and the
    // root, A and B remain, a depth of 3.
    EXPECT_FALSE(closePage(a, 1));
    EXPECT_EQ(stack->depth(), 3);
}

TEST_F(PageStackTest, APageDeletedFromOutsideLeavesTheStack)
{
    std::optional<int> result = 1;
    bool done = false;
    auto *page = new QLabel;
    spawn(pushInto(&result, &done, root, page), "test");
    // The page is deleted behind the stack's back, without a pop. The stack must drop it by itself
    // and still wake the waiter, with no result.
    delete page;
    EXPECT_EQ(stack->depth(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 1000));
    EXPECT_FALSE(result);
}

} // namespace page_stack_test
