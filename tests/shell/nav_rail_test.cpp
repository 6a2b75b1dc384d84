// The navigation rail as a widget: headings and dividers by the room it has, row heights, badges, the
// live dot, phase tags and tooltips.
#include "api/models/approvals.h"
#include "lang_guard.h"
#include "shell/nav_rail.h"
#include "shell/shell_controller.h"

#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace nav_rail_test {

using namespace orv;

namespace {

// Shows a real NavRail over a ShellController and reads back its headings, dividers, row heights,
// badges, tags and tooltips. A test calls make() first, which creates and shows the rail, and then
// changes the list height, the controller or the rail itself before it checks. Clicks come back
// through the two callbacks into the fixture's record of section ids and its lock count. The row
// lists hold pointers into the navigation table, not copies.
std::vector<const NavSection *> rows(std::initializer_list<const char *> ids)
{
    std::vector<const NavSection *> out;
    for (const char *id : ids)
        out.push_back(&Nav::byId(QString::fromLatin1(id)));
    return out;
}

std::vector<const NavSection *> allRows()
{
    std::vector<const NavSection *> out;
    for (const NavSection &row : Nav::all())
        out.push_back(&row);
    return out;
}

class RailTest : public ::testing::Test
{
protected:
    // Gives the section list exactly `listHeight`.
    void sizeList(int listHeight)
    {
        // The height outside the list is measured, not assumed: were the list 800 high in a rail
        // of 900, the rest would be 100, and a list of 696 would need a rail of 796. Events are
        // processed after each resize so that the layout has set the real height.
        rail->resize(rail->width(), 900);
        QCoreApplication::processEvents();
        const int chrome = 900 - rail->list()->height();
        rail->resize(rail->width(), listHeight + chrome);
        QCoreApplication::processEvents();
        // A failed ASSERT leaves just this helper; the test that called it runs on.
        ASSERT_EQ(rail->list()->height(), listHeight);
    }

    // Must run before anything else touches the rail, which is null until then. The width mode
    // goes to both the controller and the rail, and 240 and 68 are the widths
    // ShellLayout::railWidth gives for the two modes.
    void make(bool wide, const std::vector<const NavSection *> &shown, QStringList nextPhase = {})
    {
        shell.setWide(wide);
        rail = std::make_unique<NavRail>(
            &shell, [this](const QString &id) { switched << id; }, [this] { ++locks; });
        rail->setWide(wide);
        rail->resize(wide ? 240 : 68, 900);
        rail->setRows(shown, nextPhase);
        rail->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rail.get()));
    }

    test::LangGuard lang{AppLang::En};
    ShellController shell{false};
    // Declared after the controller it points to, so it is destroyed first.
    std::unique_ptr<NavRail> rail;
    QStringList switched;
    int locks = 0;
};

// The 696 threshold below holds for ten rows: 41 × 10 + 30 × 9 + 16. An eleventh row would move it
// to 737.
const auto kTen = {"dashboard", "money",   "cash",      "clients", "customers",
                   "payroll",   "reports", "approvals", "close",   "settings"};

} // namespace

TEST_F(RailTest, HeadingsAppearFromTheHeightThatHoldsThem)
{
    make(true, rows(kTen));
    sizeList(696);
    EXPECT_TRUE(rail->headingsShown());
    EXPECT_EQ(rail->rowHeight(), 40);
    // main is the first group: no heading before it; settings has an empty heading: nothing.
    EXPECT_EQ(rail->headings(), QStringList({"MONEY", "DEBTS", "STAFF AND STOCK", "ANALYSIS", "CONTROL"}));
    EXPECT_EQ(rail->dividerCount(), 1) << "settings gets its divider";

    // One pixel less drops all the headings at once. Groups whose heading stood in place of a
    // divider get the divider back, so the count goes from 1 to 3.
    sizeList(695);
    EXPECT_FALSE(rail->headingsShown());
    EXPECT_TRUE(rail->headings().isEmpty());
    EXPECT_EQ(rail->dividerCount(), 3) << "dividers before debts, next and settings";
    for (RailItem *item : rail->items())
        EXPECT_EQ(item->height(), 40);
}

// With all 24 rows, a list of 800 leaves room for 30 per row, which is held at the minimum of 34;
// at 2000 the height stops at the maximum of 40.
TEST_F(RailTest, NarrowRowsShrinkToFit)
{
    make(false, allRows());
    sizeList(800);
    EXPECT_FALSE(rail->headingsShown());
    EXPECT_EQ(rail->rowHeight(), 34);
    sizeList(2000);
    EXPECT_EQ(rail->rowHeight(), 40);
}

TEST_F(RailTest, ItemsSwitchSectionsAndTheFooterLocks)
{
    make(false, rows(kTen));
    // The rail passes the id to its callback, which here does no more than record it.
    rail->item(QStringLiteral("cash"))->click();
    EXPECT_EQ(switched, QStringList({"cash"}));
    auto *lock = rail->findChild<QAbstractButton *>(QStringLiteral("rail-lock"));
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->toolTip(), "Lock (Ctrl+L)");
    lock->click();
    EXPECT_EQ(locks, 1);
}

TEST_F(RailTest, SelectionFollowsTheController)
{
    make(true, rows(kTen));
    // The section is opened through the controller, not by a click, so the rail has to follow a
    // change it did not start.
    shell.open(QStringLiteral("cash"));
    EXPECT_TRUE(rail->item(QStringLiteral("cash"))->isSelected());
    EXPECT_FALSE(rail->item(QStringLiteral("dashboard"))->isSelected());
}

TEST_F(RailTest, ApprovalsBadgeFromTheSummary)
{
    make(false, rows(kTen));
    RailItem *approvals = rail->item(QStringLiteral("approvals"));
    EXPECT_EQ(approvals->badge(), 0) << "no summary, no badge";
    // Someone who can decide sees what waits for them, others see their own pending requests: 5
    // and 2 give 5 or 2 depending on canDecide.
    const struct
    {
        qint64 toMe;
        qint64 mine;
        bool canDecide;
        int badge;
        const char *text;
    } cases[] = {
        {5, 2, true, 5, "5"}, {5, 2, false, 2, "2"}, {150, 0, true, 150, "99+"}, {0, 0, true, 0, ""}};
    for (const auto &c : cases) {
        ApprovalsSummary s;
        s.pendingToMe = c.toMe;
        s.minePending = c.mine;
        s.canDecide = c.canDecide;
        shell.setApprovals(s);
        EXPECT_EQ(approvals->badge(), c.badge);
        auto *badge = approvals->findChild<QWidget *>(QStringLiteral("nav-badge-approvals"));
        EXPECT_EQ(badge != nullptr, c.badge > 0);
        // The tooltip carries the full count, so 150 reads as "150 new".
        EXPECT_EQ(approvals->tip(), c.badge > 0 ? QStringLiteral("Approvals · %1 new").arg(c.badge)
                                                : QStringLiteral("Approvals"));
    }
    shell.setApprovals(std::nullopt);
    EXPECT_EQ(approvals->badge(), 0);
}

TEST_F(RailTest, NextPhaseRowsAreTaggedAndShowNoBadge)
{
    make(true, rows(kTen), {QStringLiteral("approvals")});
    RailItem *approvals = rail->item(QStringLiteral("approvals"));
    EXPECT_TRUE(approvals->isNextPhase());
    EXPECT_NE(approvals->findChild<QWidget *>(QStringLiteral("nav-phase-approvals")), nullptr);
    EXPECT_EQ(rail->item(QStringLiteral("close"))->findChild<QWidget *>(QStringLiteral("nav-phase-close")),
              nullptr);
    // Without the tag this summary would give a badge of 4.
    ApprovalsSummary s;
    s.pendingToMe = 4;
    s.canDecide = true;
    shell.setApprovals(s);
    EXPECT_EQ(approvals->badge(), 0);

    rail->setWide(false);
    // Looked up again, so the test does not count on the old item surviving the change of width.
    approvals = rail->item(QStringLiteral("approvals"));
    EXPECT_EQ(approvals->toolTip(), "Approvals · Not enabled");
    EXPECT_EQ(rail->item(QStringLiteral("cash"))->toolTip(), "Cash desk");
}

TEST_F(RailTest, TheLiveDotComesAndGoesWithoutRebuildingTheRail)
{
    make(false, rows({"dashboard", "meetings", "settings"}));
    RailItem *meetings = rail->item(QStringLiteral("meetings"));
    RailItem *dashboard = rail->item(QStringLiteral("dashboard"));
    rail->setMeetingsLive(true);
    EXPECT_NE(meetings->findChild<QWidget *>(QStringLiteral("nav-dot-meetings")), nullptr);
    EXPECT_EQ(meetings->toolTip(), "A meeting is in progress");
    rail->setMeetingsLive(false);
    EXPECT_EQ(meetings->findChild<QWidget *>(QStringLiteral("nav-dot-meetings")), nullptr);
    // The same addresses as before the dot came and went show that the items were kept; a rebuild
    // would also lose their state.
    EXPECT_EQ(rail->item(QStringLiteral("meetings")), meetings);
    EXPECT_EQ(rail->item(QStringLiteral("dashboard")), dashboard);
}

TEST_F(RailTest, VersionLineByWidth)
{
    make(true, rows(kTen));
    auto *version = rail->findChild<QWidget *>(QStringLiteral("rail-version"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->toolTip(), "Orvanta v1.4.32 · build 45");
    rail->setWide(false);
    // Found again after the change of width; the tooltip must read the same in both modes.
    version = rail->findChild<QWidget *>(QStringLiteral("rail-version"));
    EXPECT_EQ(version->toolTip(), "Orvanta v1.4.32 · build 45");
}

} // namespace nav_rail_test
