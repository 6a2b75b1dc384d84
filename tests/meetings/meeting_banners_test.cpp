#include "fake_meetings_api.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "screens/meetings/meet_kit.h"
#include "screens/meetings/meeting_banners.h"
#include "support/fake_clock.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/modal_place.h"
#include "widgets/money_text.h"
#include "widgets/text_line.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace meeting_banners_test {

using namespace orv;
using namespace orv::test;
using K = MeetingAlertKind;

const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());

struct Banners
{
    FakeClock clock{kNow};
    QWidget overlay;
    MeetingBannerHost host;
    QStringList actions;

    Banners() { overlay.resize(1366, 800); }

    void show(qint64 id, K kind, QList<MeetingInfo> batch = {})
    {
        const auto status = kind == K::Started ? MeetingStatus::Live : MeetingStatus::Scheduled;
        MeetingAlert alert{kind, meetingAt(id, status, kNow.addSecs(240)), std::move(batch)};
        host.show(
            &overlay, alert, [this, id] { actions << QStringLiteral("join %1").arg(id); },
            [this, id] { actions << QStringLiteral("open %1").arg(id); });
    }
    std::vector<qint64> ids() const
    {
        std::vector<qint64> out;
        for (const MeetingAlert &a : host.alerts())
            out.push_back(a.meeting.id);
        return out;
    }
    template<class W>
    W *find(const QString &key) const
    {
        return host.stack() ? host.stack()->findChild<W *>(key) : nullptr;
    }
};

void settle(int ms = 0)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
    // Cards replaced by a rebuild go on deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MeetingBanners, AtMostThreeShowAndStartedBannersAreEvictedLast)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<qint64, K>> shown;
        std::vector<qint64> expected;
    };
    const std::vector<Case> cases{
        {"a fourth invitation evicts the oldest", {{1, K::Invited}, {2, K::Reminder}, {3, K::Invited}, {4, K::Invited}},
         {4, 3, 2}},
        {"the oldest non-started goes first", {{1, K::Started}, {2, K::Invited}, {3, K::Started}, {4, K::Reminder}},
         {4, 3, 1}},
        {"a reminder among three started is evicted at once", {{1, K::Started}, {2, K::Started}, {3, K::Started}, {4, K::Reminder}},
         {3, 2, 1}},
        {"four started: the oldest started goes", {{1, K::Started}, {2, K::Started}, {3, K::Started}, {4, K::Started}},
         {4, 3, 2}},
        {"a second alert for a meeting replaces its banner on top", {{1, K::Invited}, {2, K::Invited}, {1, K::Reminder}},
         {1, 2}},
    };
    for (const Case &c : cases) {
        Banners b;
        for (const auto &[id, kind] : c.shown)
            b.show(id, kind);
        EXPECT_EQ(b.ids(), c.expected) << c.what;
    }
}

TEST(MeetingBanners, InvitationsCloseThemselvesStartedBannersStay)
{
    Banners b;
    b.host.setAutoClose(std::chrono::milliseconds(30));
    b.show(1, K::Reminder);
    b.show(2, K::Started);
    settle(120);
    EXPECT_EQ(b.ids(), std::vector<qint64>{2});
}

TEST(MeetingBanners, SyncDropsGoneMeetingsAndStartedOnesNoLongerLive)
{
    Banners b;
    b.show(1, K::Invited);
    b.show(2, K::Started);
    b.show(3, K::Started);
    b.host.sync({meetingAt(1, MeetingStatus::Scheduled, kNow), meetingAt(2, MeetingStatus::Ended, kNow),
                 meetingAt(3, MeetingStatus::Live, kNow)});
    EXPECT_EQ(b.ids(), (std::vector<qint64>{3, 1}));
    b.host.sync({});
    EXPECT_TRUE(b.ids().empty());
    EXPECT_EQ(b.host.stack(), nullptr);
}

TEST(MeetingBanners, ActionsRemoveTheBannerFirstAndTheLastCloseRemovesTheStack)
{
    Banners b;
    b.show(1, K::Invited);
    b.show(2, K::Started);
    settle();
    auto *join = b.find<Btn>(QStringLiteral("banner-join"));
    ASSERT_NE(join, nullptr);
    // The started banner offers join, the invitation only view.
    EXPECT_EQ(b.host.stack()->findChildren<Btn *>(QStringLiteral("banner-join")).size(), 1);
    EXPECT_EQ(b.host.stack()->findChildren<Btn *>(QStringLiteral("banner-view")).size(), 1);
    join->click();
    EXPECT_EQ(b.actions, QStringList{QStringLiteral("join 2")});
    EXPECT_EQ(b.ids(), std::vector<qint64>{1});
    settle();
    QWidget *stack = b.host.stack();
    ASSERT_NE(stack, nullptr);
    b.find<QAbstractButton>(QStringLiteral("banner-close"))->click();
    EXPECT_TRUE(b.ids().empty());
    EXPECT_EQ(b.host.stack(), nullptr);
    b.show(3, K::Invited);
    EXPECT_NE(b.host.stack(), nullptr);
    EXPECT_NE(b.host.stack(), stack);
}

// A card the user closed stays closed: the meeting's reminder and start do not bring it back.
TEST(MeetingBanners, AClosedMeetingIsNotAnnouncedAgain)
{
    Banners b;
    b.show(1, K::Invited);
    b.show(2, K::Invited);
    settle();
    auto *close = b.host.stack()->findChildren<QWidget *>(QStringLiteral("banner-close")).value(0);
    ASSERT_NE(close, nullptr);
    // The newest card is on top: closing it closes meeting 2.
    qobject_cast<QAbstractButton *>(close)->click();
    EXPECT_EQ(b.ids(), std::vector<qint64>{1});
    b.show(2, K::Reminder);
    b.show(2, K::Started);
    EXPECT_EQ(b.ids(), std::vector<qint64>{1});
    b.show(1, K::Reminder);
    EXPECT_EQ(b.ids(), std::vector<qint64>{1});
}

// The cards never stand over one of the page's controls: a button in the top right corner (a page's
// "New" or "Excel") sends them elsewhere; they stay where they stand while that covers nothing, so
// they do not jump; where the whole column finds no free place, the newest card stands alone with
// the number of the others.
TEST(MeetingBanners, TheCardsStandClearOfThePagesControls)
{
    Banners b;
    auto *pageAction = new Btn(QStringLiteral("New netting"), BtnKind::Primary, {.onPressed = [] {}}, &b.overlay);
    pageAction->setGeometry(1366 - 180, 80, 160, 36);
    b.overlay.show();
    b.show(1, K::Started);
    settle();
    auto *stack = static_cast<MeetingBannerStack *>(b.host.stack());
    ASSERT_NE(stack, nullptr);
    EXPECT_FALSE(stack->geometry().intersects(pageAction->geometry()));
    EXPECT_EQ(stack->controlsUnder(stack->geometry()), 0);
    const QRect stood = stack->geometry();
    pageAction->hide();
    stack->place();
    EXPECT_EQ(stack->geometry(), stood) << "a free place is kept";

    // Tiles that open their pages (the hand cursor) fill the window but for a strip at the top: three
    // cards do not fit it, the newest alone does.
    for (int y = 160; y < 800; y += 110)
        for (int x = 0; x < 1366; x += 180) {
            auto *tile = new QWidget(&b.overlay);
            tile->setCursor(Qt::PointingHandCursor);
            tile->setGeometry(x, y, 170, 100);
            tile->show();
        }
    b.show(2, K::Invited);
    b.show(3, K::Reminder);
    settle();
    stack = static_cast<MeetingBannerStack *>(b.host.stack());
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->isCollapsed());
    EXPECT_EQ(stack->controlsUnder(stack->geometry()), 0);
    auto *more = b.find<TextLine>(QStringLiteral("banner-more"));
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(more->text(), orv::tr("meet.alert.more", {{QStringLiteral("n"), 2}}));
}

// An amount is no control, yet a card over it hides the figure the page stands for (a list's total): the
// cards keep off it as they keep off buttons.
TEST(MeetingBanners, TheCardsKeepOffTheFigures)
{
    Banners b;
    auto *total = new MoneyText(Money::som(52'800'000), {.currency = true}, &b.overlay);
    total->setGeometry(1366 - 460, 70, 440, 140);
    b.overlay.show();
    b.show(1, K::Started);
    settle();
    auto *stack = static_cast<MeetingBannerStack *>(b.host.stack());
    ASSERT_NE(stack, nullptr);
    const QRect drawn(total->mapTo(&b.overlay, total->drawnRect().topLeft()), total->drawnRect().size());
    ASSERT_TRUE(drawn.intersects(QRect(1366 - 420, 70, 400, 100))) << "the figure stands where the cards go first";
    EXPECT_FALSE(stack->geometry().intersects(drawn));
    EXPECT_EQ(stack->controlsUnder(stack->geometry()), 0);
}

// A page pressable all over (tiles from edge to edge) leaves the card no free place: the page gives up
// a strip at its bottom, the card stands in it over nothing, and the strip goes when the card does.
TEST(MeetingBanners, APagePressableAllOverGivesTheCardAStripAtItsBottom)
{
    Banners b;
    auto *column = new QVBoxLayout(&b.overlay);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            auto *tile = new QWidget;
            tile->setCursor(Qt::PointingHandCursor);
            tile->setMinimumSize(20, 20);
            grid->addWidget(tile, row, col);
        }
    column->addWidget(page, 1);
    auto *room = new RoomBelow;
    column->addWidget(room);
    b.overlay.show();
    settle();
    ASSERT_EQ(room->height(), 0);

    b.show(1, K::Started);
    b.show(2, K::Invited);
    settle();
    auto *stack = static_cast<MeetingBannerStack *>(b.host.stack());
    ASSERT_NE(stack, nullptr);
    stack->place();
    settle();
    EXPECT_EQ(stack->controlsUnder(stack->geometry()), 0) << "the card covers a tile";
    EXPECT_TRUE(stack->isCollapsed()) << "the strip holds the newest card alone";
    EXPECT_GE(room->height(), stack->height());
    EXPECT_GE(stack->geometry().top(), page->geometry().bottom()) << "the card stands below the page";
    EXPECT_LE(stack->geometry().bottom(), b.overlay.height());
    const QRect stood = stack->geometry();
    stack->place();
    EXPECT_EQ(stack->geometry(), stood) << "the card keeps its strip";

    for (int n = 0; n < 2; ++n) {
        // A closed card goes on deferred deletion: let it go before looking for the next one's button.
        if (auto *close = b.find<QAbstractButton>(QStringLiteral("banner-close")))
            close->click();
        settle();
    }
    EXPECT_EQ(b.host.stack(), nullptr);
    EXPECT_EQ(room->height(), 0) << "the page has its strip back";
}

// Where the window's pages give up a strip at their bottom, the cards stand in it whatever the page
// shows: a page title, a chart or a total in the top right corner is no control, yet a card over it
// hides what the page is for.
TEST(MeetingBanners, WhereThePagesGiveAStripTheCardsStandInItOverNothing)
{
    struct Case
    {
        const char *page;
        std::function<QWidget *(QWidget *page)> fill;
    };
    const std::vector<Case> cases{
        {"an empty page", [](QWidget *) { return nullptr; }},
        {"a title in the top right corner",
         [](QWidget *page) { return new TextLine(QStringLiteral("Kassa · Asosiy kassa"), Tx::pageTitle(), page); }},
        {"a chart in the top right corner",
         [](QWidget *page) {
             auto *chart = new QFrame(page);
             chart->setFrameShape(QFrame::Box);
             return chart;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        Banners b;
        auto *column = new QVBoxLayout(&b.overlay);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *page = new QWidget;
        column->addWidget(page, 1);
        auto *room = new RoomBelow;
        column->addWidget(room);
        QWidget *shown = c.fill(page);
        if (shown)
            shown->setGeometry(1366 - 440, 60, 420, 160);
        b.overlay.show();
        settle();
        b.show(1, K::Started);
        b.show(2, K::Invited);
        settle();
        auto *stack = static_cast<MeetingBannerStack *>(b.host.stack());
        ASSERT_NE(stack, nullptr);
        stack->place();
        settle();
        EXPECT_GE(stack->geometry().top(), page->geometry().bottom()) << "the cards stand over the page";
        EXPECT_LE(stack->geometry().bottom(), b.overlay.height());
        if (shown) {
            EXPECT_FALSE(stack->geometry().intersects(QRect(shown->mapTo(&b.overlay, QPoint(0, 0)), shown->size())));
        }
        EXPECT_GE(room->height(), stack->height());
    }
}

// A modal page covers the window, the strip under the pages too: the cards keep off its controls (its
// own "Save" in the bottom right corner) rather than stand in the strip beneath it.
TEST(MeetingBanners, OverAModalPageTheCardsKeepOffItsControls)
{
    Banners b;
    auto *column = new QVBoxLayout(&b.overlay);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QWidget, 1);
    column->addWidget(new RoomBelow);
    auto *modal = new ModalPlace(&b.overlay);
    b.overlay.show();
    settle();
    auto *page = new QWidget;
    auto *save = new Btn(QStringLiteral("Saqlash"), BtnKind::Primary, {.onPressed = [] {}}, page);
    modal->showPage(page);
    settle();
    const QRect corner(b.overlay.width() - 440, b.overlay.height() - 220, 420, 200);
    save->setGeometry(QRect(page->mapFrom(&b.overlay, corner.topLeft()), corner.size()));
    b.show(1, K::Started);
    settle();
    auto *stack = static_cast<MeetingBannerStack *>(b.host.stack());
    ASSERT_NE(stack, nullptr);
    stack->place();
    settle();
    EXPECT_EQ(stack->controlsUnder(stack->geometry()), 0) << "the card covers the modal page's button";
    EXPECT_FALSE(stack->geometry().intersects(QRect(save->mapTo(&b.overlay, QPoint(0, 0)), save->size())));
}

TEST(MeetingBanners, AGroupedInvitationOffersViewOnlyAndNoConditions)
{
    Banners b;
    QList<MeetingInfo> batch;
    for (qint64 id = 1; id <= 4; ++id)
        batch << meetingAt(id, MeetingStatus::Live, kNow);
    b.show(1, K::Started, batch);
    settle();
    EXPECT_EQ(b.find<Btn>(QStringLiteral("banner-join")), nullptr);
    EXPECT_NE(b.find<Btn>(QStringLiteral("banner-view")), nullptr);
    EXPECT_TRUE(b.host.stack()->findChildren<MeetConditions *>().isEmpty());
    auto *sub = b.find<TextLine>(QStringLiteral("banner-subtitle"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->text(), meetCount("meet.alert.batch", 4));
}

} // namespace meeting_banners_test

namespace meeting_banners_test {

// The kind's label is the card's heading: in every language and beside "+n" it reads whole, even on a
// started meeting's card, which also carries the live dot and the widest action.
TEST(MeetingBanners, TheKindReadsWholeInEveryLanguage)
{
    const AppLang before = L10n::lang();
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        L10n::setLang(lang);
        for (const K kind : {K::Invited, K::Reminder, K::Started}) {
            Banners b;
            b.overlay.show();
            for (qint64 id = 1; id <= 3; ++id)
                b.show(id, kind);
            settle(50);
            ASSERT_NE(b.host.stack(), nullptr);
            for (TextLine *line : b.host.stack()->findChildren<TextLine *>()) {
                const QString name = line->objectName();
                if (name == u"banner-title" || name == u"banner-subtitle" || !line->isVisible())
                    continue;
                EXPECT_FALSE(line->isCut()) << int(lang) << ' ' << int(kind) << ": " << line->text().toStdString();
            }
        }
    }
    L10n::setLang(before);
}

} // namespace meeting_banners_test

namespace meeting_banners_test {

// A card standing while the user switches the language reads in the new language, not the old.
TEST(MeetingBanners, AStandingCardFollowsTheLanguage)
{
    const AppLang before = L10n::lang();
    L10n::setLang(AppLang::Uz);
    Banners b;
    b.overlay.show();
    b.show(1, K::Started);
    settle(50);
    const auto shows = [&b](const QString &text) {
        if (!b.host.stack())
            return false;
        for (TextLine *line : b.host.stack()->findChildren<TextLine *>())
            if (line->text() == text)
                return true;
        return false;
    };
    ASSERT_TRUE(shows(orv::tr("meet.alert.started").toUpper()));
    L10n::setLang(AppLang::En);
    settle(50);
    EXPECT_TRUE(shows(orv::tr("meet.alert.started").toUpper())) << "the card still reads in Uzbek";
    EXPECT_EQ(b.ids(), std::vector<qint64>{1});
    L10n::setLang(before);
}

} // namespace meeting_banners_test
