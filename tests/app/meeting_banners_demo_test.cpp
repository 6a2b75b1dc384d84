// The meeting banners over the dashboard on the demo server, through the real sign-in: what the first
// sign-in shows, what a second sign-in shows, and how the banners leave.
#ifdef ORV_WITH_DEMO

#include "demo_rig.h"
#include "layout_checks.h"
#include "walk_checks.h"

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "app/lock_screen.h"
#include "l10n/l10n.h"
#include "screens/calendar/calendar_screen.h"
#include "screens/meetings/meeting_banners.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_hub.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "widgets/modal_place.h"
#include "widgets/segment_tabs.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>

#include <cstdio>

#include <gtest/gtest.h>

namespace meeting_banners_demo_test {

using namespace orv;
using test::waitUntil;

constexpr const char *kPassword = "lark";
constexpr const char *kPin = "582014";

struct DemoRig : test::DemoAppRig
{

    MeetingInviteWatcher &watcher() const { return entry->services().meetings.get().watcher(); }

    // Signs in through the login screen and the PIN screens until the dashboard shows, and waits for
    // the first poll of the meetings.
    void signInToTheDashboard()
    {
        ASSERT_TRUE(waitUntil([&] { return key() == u"auth-loggedOut"; }));
        for (const char *field : {"login-login", "login-password"})
            if (auto *edit = find<QLineEdit>(QString::fromLatin1(field)))
                edit->clear();
        type(QStringLiteral("login-login"), QStringLiteral("zevardor"));
        type(QStringLiteral("login-password"), QString::fromLatin1(kPassword));
        click(QStringLiteral("login-submit"));
        ASSERT_TRUE(waitUntil([&] {
            return key() == u"auth-pinSetup" || key() == u"auth-locked" || key() == u"shell";
        })) << key().toStdString();
        // A second sign-in asks for the PIN set at the first.
        if (key() == u"auth-locked")
            QTest::keyClicks(qobject_cast<LockScreen *>(screen())->hiddenInput(), QString::fromLatin1(kPin));
        if (key() == u"auth-pinSetup") {
            type(QStringLiteral("pin-new"), QString::fromLatin1(kPin));
            type(QStringLiteral("pin-repeat"), QString::fromLatin1(kPin));
            click(QStringLiteral("pin-submit"));
        }
        ASSERT_TRUE(waitUntil([&] { return key() == u"shell"; })) << key().toStdString();
        ASSERT_TRUE(waitUntil([&] { return !watcher().meetings().empty(); }));
        test::drain();
    }

    // The banner cards on the screen, top to bottom.
    QList<QWidget *> shownBanners() const
    {
        QList<QWidget *> shown;
        auto *host = dynamic_cast<MeetingBannerHost *>(watcher().banners());
        QWidget *stack = host ? host->stack() : nullptr;
        if (!stack || !stack->isVisible())
            return shown;
        for (QWidget *card : stack->findChildren<MeetingBannerCard *>())
            if (card->isVisible())
                shown << card;
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return shown;
    }
    QList<MeetingAlertKind> shownKinds() const
    {
        QList<MeetingAlertKind> kinds;
        if (MeetingBannerView *host = watcher().banners())
            for (const MeetingAlert &a : host->alerts())
                kinds << a.kind;
        return kinds;
    }
};

QString kindsText(const QList<MeetingAlertKind> &kinds)
{
    QStringList out;
    for (MeetingAlertKind k : kinds)
        out << (k == MeetingAlertKind::Invited ? QStringLiteral("invited")
                : k == MeetingAlertKind::Reminder ? QStringLiteral("reminder")
                                                   : QStringLiteral("started"));
    return out.join(u' ');
}

// The demo's meetings are new at the first sign-in: at most three banners, one bar in the strip under
// the dashboard that covers none of its controls. Signed out and in again, the invitations already shown
// stay away; only the live meeting is announced again, and once closed it does not come back while the
// session lasts.
TEST(MeetingBannersDemo, ASecondSignInBringsNoInvitationBack)
{
    DemoRig rig;
    rig.start();
    rig.signInToTheDashboard();
    const QList<QWidget *> first = rig.shownBanners();
    std::printf("first sign-in: %s\n", qPrintable(kindsText(rig.shownKinds())));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_LE(first.size(), MeetingBannerHost::kMaxBanners);
    auto *stack = static_cast<MeetingBannerStack *>(dynamic_cast<MeetingBannerHost &>(*rig.watcher().banners()).stack());
    const QRect inWindow(stack->mapTo(rig.window.get(), QPoint(0, 0)), stack->size());
    EXPECT_TRUE(rig.window->rect().contains(inWindow)) << "the stack fits the window";
    // The dashboard fills in after the cards came: they look again within a second and stand clear.
    EXPECT_TRUE(waitUntil([&] { return stack->controlsUnder(stack->geometry()) == 0; }, 1500))
        << "the stack covers " << stack->controlsUnder(stack->geometry()) << " of the dashboard's controls";

    // A card's close button takes that meeting's card away at once; the others stay.
    const qsizetype alerts = rig.shownKinds().size();
    QWidget *top = first.front();
    auto *close = top->findChild<QAbstractButton *>(QStringLiteral("banner-close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.shownKinds().size() == alerts - 1; }));

    // The live meeting ends: its banner goes with the next poll.
    for (MeetingInfo &m : rig.demo->frame().meetings)
        if (m.status == MeetingStatus::Live)
            m.status = MeetingStatus::Ended;
    test::awaitTask(test::finished(rig.watcher().tick()));
    EXPECT_FALSE(rig.shownKinds().contains(MeetingAlertKind::Started)) << kindsText(rig.shownKinds()).toStdString();
    for (MeetingInfo &m : rig.demo->frame().meetings)
        if (m.status == MeetingStatus::Ended)
            m.status = MeetingStatus::Live;

    rig.session().logout();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-loggedOut"; }));
    EXPECT_TRUE(rig.shownBanners().isEmpty()) << "signing out takes the banners away";

    rig.signInToTheDashboard();
    std::printf("second sign-in: %s\n", qPrintable(kindsText(rig.shownKinds())));
    EXPECT_FALSE(rig.shownKinds().contains(MeetingAlertKind::Invited)) << kindsText(rig.shownKinds()).toStdString();
    EXPECT_LE(rig.shownBanners().size(), 1);
}

// The dashboard under the first sign-in's banners in the three languages, written only when
// ORV_SNAP_DIR is set.
TEST(MeetingBannersDemo, Pictures)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set ORV_SNAP_DIR to write the pictures";
    QDir().mkpath(dir);
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        DemoRig rig;
        L10n::setLang(lang);
        rig.start();
        rig.signInToTheDashboard();
        ASSERT_FALSE(rig.shownBanners().isEmpty());
        // The cards fade in; the picture shows them standing.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *card : rig.shownBanners())
                if (card->graphicsEffect())
                    return false;
            return true;
        }));
        const QString code = lang == AppLang::Uz   ? QStringLiteral("uz")
                             : lang == AppLang::Ru ? QStringLiteral("ru")
                                                   : QStringLiteral("en");
        rig.window->grab().save(dir + QStringLiteral("/dashboard-banners-%1.png").arg(code));
    }
}

// A restart keeps the seen meetings in the preferences: the next sign-in shows no invitation again.
TEST(MeetingBannersDemo, ARestartBringsNoInvitationBack)
{
    QList<qint64> stored;
    qint64 user = 0;
    {
        DemoRig rig;
        rig.start();
        rig.signInToTheDashboard();
        EXPECT_TRUE(rig.shownKinds().contains(MeetingAlertKind::Invited));
        user = rig.watcher().userKey();
        stored = rig.prefs->meetingsSeen(user);
    }
    EXPECT_EQ(stored.size(), 4) << "every meeting of the demo is seen";
    DemoRig rig;
    rig.prefs->setMeetingsSeen(user, stored);
    rig.start();
    rig.signInToTheDashboard();
    std::printf("after a restart: %s\n", qPrintable(kindsText(rig.shownKinds())));
    EXPECT_FALSE(rig.shownKinds().contains(MeetingAlertKind::Invited));
}

} // namespace meeting_banners_demo_test


namespace meeting_banners_demo_test {

// With a meeting's card standing (an invitation with every condition over a started meeting, both the
// demo's), the pages a person reads most keep what they show: the card is a bar in the strip under the
// page, its texts whole; nothing of the page is cut, covered or boxed, in every language, beside the
// wide rail and the narrow one.
class MeetingBarOverThePages : public ::testing::TestWithParam<AppLang>
{};

TEST_P(MeetingBarOverThePages, ThePagesKeepTheirRowsAndTheCardReadsWhole)
{
    const test::layout::ThemeApplied theme;
    DemoRig rig;
    L10n::setLang(GetParam());
    rig.window->resize(1366, 800);
    rig.start();
    rig.signInToTheDashboard();
    auto *host = dynamic_cast<MeetingBannerHost *>(rig.watcher().banners());
    auto *place = rig.window->findChild<ModalPlace *>();
    ASSERT_TRUE(host && place);
    host->clear();
    // The cards stay for the whole walk: their meetings are the demo's own, so no poll takes them away.
    host->setAutoClose(std::chrono::hours(1));
    const std::vector<MeetingInfo> &meetings = rig.watcher().meetings();
    const auto live = std::find_if(meetings.begin(), meetings.end(),
                                   [](const MeetingInfo &m) { return m.status == MeetingStatus::Live; });
    const auto later = std::find_if(meetings.begin(), meetings.end(),
                                    [](const MeetingInfo &m) { return m.status == MeetingStatus::Scheduled; });
    ASSERT_TRUE(live != meetings.end() && later != meetings.end());
    MeetingInfo invited = *later;
    // A day of next week, every condition: the longest line a card reads.
    invited.startsAt = Clock::current().now().toUTC().addDays(6);
    invited.durationMin = 90;
    invited.requireCamera = true;
    invited.faceCheck = true;
    invited.recording = true;
    host->show(place->anchor(), MeetingAlert{MeetingAlertKind::Started, *live, {}}, [] {}, [] {});
    host->show(place->anchor(), MeetingAlert{MeetingAlertKind::Invited, invited, {}}, [] {}, [] {});
    const QPointer<QWidget> stack = host->stack();
    ASSERT_NE(stack, nullptr);
    const auto look = [&](const QString &where) {
        SCOPED_TRACE(where.toStdString());
        auto *shell = qobject_cast<ShellScreen *>(rig.screen());
        ASSERT_NE(shell, nullptr);
        ASSERT_TRUE(stack && stack->isVisible()) << "the card went";
        const QStringList faults = test::layout::lasting([&] {
            QStringList f = test::layout::popupFaults(shell, stack);
            f += test::layout::layoutFaults(shell);
            f += test::walk::coveredOrCut(rig.window.get());
            return f;
        });
        test::layout::snap(rig.window.get(), QStringLiteral("card-") + where);
        EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ":\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
        const QList<QWidget *> cards = rig.shownBanners();
        ASSERT_EQ(cards.size(), 1) << "the strip holds the newest card, the other behind its \"+1\"";
        auto *card = qobject_cast<MeetingBannerCard *>(cards.front());
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isBar());
        auto *room = rig.window->findChild<RoomBelow *>();
        ASSERT_NE(room, nullptr);
        const QRect strip(room->mapTo(rig.window.get(), QPoint(0, 0)), room->size());
        const QRect bar(card->mapTo(rig.window.get(), QPoint(0, 0)), card->size());
        EXPECT_LE(strip.height(), 70) << "the page gave up more than a low bar";
        EXPECT_EQ(strip.height(), bar.height() + MeetingBannerStack::kRoomGap + MeetingBannerStack::kRoomFoot);
        EXPECT_TRUE(strip.contains(bar)) << "the card stands out of the strip";
        // The month grid paints its legend under its rows: every line of it stands in the grid.
        for (MonthGridBody *grid : rig.window->findChildren<MonthGridBody *>())
            if (grid->isVisible()) {
                EXPECT_LE(grid->legendBottom(), grid->height()) << "the calendar's legend is cut";
            }
    };
    for (const bool wide : {true, false}) {
        rig.root().shell().setWide(wide);
        test::waitForAnimations();
        test::layout::settle();
        for (const QString &id : {QStringLiteral("dashboard"), QStringLiteral("cash"), QStringLiteral("calendar"),
                                 QStringLiteral("debtors"), QStringLiteral("customers"), QStringLiteral("payroll")}) {
            const QString where = (wide ? QStringLiteral("wide-") : QStringLiteral("narrow-")) + id;
            rig.root().shell().open(id);
            test::layout::settle();
            look(where);
            // The desk's shift history, a list of its own under the same desk.
            if (auto *tabs = rig.window->findChild<SegmentTabsBase *>(QStringLiteral("cashdesk-tabs"));
                id == u"cash" && tabs && tabs->isVisible()) {
                Q_EMIT tabs->segmentPressed(1);
                test::layout::settle();
                look(where + QStringLiteral("-shifts"));
                if (auto *again = rig.window->findChild<SegmentTabsBase *>(QStringLiteral("cashdesk-tabs")))
                    Q_EMIT again->segmentPressed(0);
                test::layout::settle();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Demo, MeetingBarOverThePages, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const auto &info) {
                             return info.param == AppLang::Uz   ? std::string("uz")
                                    : info.param == AppLang::Ru ? std::string("ru")
                                                                : std::string("en");
                         });

} // namespace meeting_banners_demo_test


namespace meeting_banners_demo_test {

// The bar in the strip follows the page column when the rail opens or closes (the window keeps its
// size, so nothing but the strip tells the card), at once rather than at its next look round; and in a
// window too narrow for the wide rail beside the pages, the rail opened over them keeps every entry of
// it pressable: the card stands over none of the rail.
TEST(MeetingBannersDemo, TheBarFollowsTheRailAndStandsOverNoneOfIt)
{
    for (const int windowWidth : {1366, 1100}) {
        SCOPED_TRACE(windowWidth);
        DemoRig rig;
        L10n::setLang(AppLang::Uz);
        rig.window->resize(windowWidth, 800);
        rig.start();
        rig.signInToTheDashboard();
        auto *host = dynamic_cast<MeetingBannerHost *>(rig.watcher().banners());
        auto *place = rig.window->findChild<ModalPlace *>();
        ASSERT_TRUE(host && place);
        host->clear();
        host->setAutoClose(std::chrono::hours(1));
        const std::vector<MeetingInfo> &meetings = rig.watcher().meetings();
        const auto live = std::find_if(meetings.begin(), meetings.end(),
                                       [](const MeetingInfo &m) { return m.status == MeetingStatus::Live; });
        ASSERT_TRUE(live != meetings.end());
        rig.root().shell().setWide(false);
        test::waitForAnimations();
        test::layout::settle();
        host->show(place->anchor(), MeetingAlert{MeetingAlertKind::Started, *live, {}}, [] {}, [] {});
        test::layout::settle();
        auto *room = rig.window->findChild<RoomBelow *>();
        ASSERT_NE(room, nullptr);
        for (const bool wide : {true, false, true}) {
            SCOPED_TRACE(wide);
            rig.root().shell().setWide(wide);
            test::waitForAnimations();
            // Only what is already due: the card's own look round comes later than this.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            const QList<QWidget *> cards = rig.shownBanners();
            ASSERT_EQ(cards.size(), 1);
            const QRect bar(cards.front()->mapTo(rig.window.get(), QPoint(0, 0)), cards.front()->size());
            if (windowWidth >= 1200) {
                const QRect strip(room->mapTo(rig.window.get(), QPoint(0, 0)), room->size());
                EXPECT_TRUE(strip.contains(bar)) << "the bar stands out of the strip after the rail moved";
            }
            test::layout::settle();
            const QStringList covered = test::walk::underTheCards(rig.window.get());
            EXPECT_TRUE(covered.isEmpty()) << covered.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

} // namespace meeting_banners_demo_test

#endif
