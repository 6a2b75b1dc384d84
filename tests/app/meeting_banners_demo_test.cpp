// The meeting banners over the dashboard on the demo server, through the real sign-in: what the first
// sign-in shows, what a second sign-in shows, and how the banners leave.
#ifdef ORV_WITH_DEMO

#include "demo_rig.h"

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "app/lock_screen.h"
#include "l10n/l10n.h"
#include "screens/meetings/meeting_banners.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_hub.h"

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

// The demo's meetings are new at the first sign-in: at most three banners, one stack in the top-right
// corner that leaves the dashboard's middle free. Signed out and in again, the invitations already shown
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

#endif
