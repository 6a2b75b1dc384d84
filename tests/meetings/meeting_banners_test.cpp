#include "fake_meetings_api.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "screens/meetings/meet_kit.h"
#include "screens/meetings/meeting_banners.h"
#include "support/fake_clock.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/modal_place.h"
#include "widgets/page_body.h"
#include "widgets/money_text.h"
#include "widgets/text_line.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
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

namespace meeting_banners_test {

// The shell's frame in small: the rail at the left, and beside it the page column with the strip it
// gives up at its foot.
struct ShellColumn
{
    QWidget *page = nullptr;
    RoomBelow *room = nullptr;

    ShellColumn(QWidget *overlay, int rail)
    {
        auto *frame = new QHBoxLayout(overlay);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->setSpacing(0);
        auto *nav = new QWidget;
        nav->setFixedWidth(rail);
        frame->addWidget(nav);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        page = new QWidget;
        column->addWidget(page, 1);
        room = new RoomBelow;
        column->addWidget(room);
        frame->addWidget(content, 1);
    }
    QRect inOverlay(const QWidget *w, const QWidget *overlay) const
    {
        return {w->mapTo(overlay, QPoint(0, 0)), w->size()};
    }
};

// The newest card shown in `stack`.
MeetingBannerCard *shownCard(QWidget *stack)
{
    for (MeetingBannerCard *card : stack->findChildren<MeetingBannerCard *>())
        if (card->isVisible())
            return card;
    return nullptr;
}

// In the strip the page gives up, the newest card is a low bar across the page column, less the page's
// own side margins: as wide as the strip, and the strip as tall as the card and its two gaps, so the page
// loses no more rows than the card needs and no room beside the card stands empty. The others wait
// behind its "+n"; closing it brings the next into the same place, and the last one gives the strip back.
TEST(MeetingBanners, InTheStripTheCardIsALowBarAcrossThePageColumn)
{
    for (const int rail : {68, 240}) {
        SCOPED_TRACE(rail);
        Banners b;
        ShellColumn shell(&b.overlay, rail);
        b.overlay.show();
        settle();
        b.show(1, K::Started);
        b.show(2, K::Invited);
        settle();
        auto *stack = static_cast<MeetingBannerStack *>(b.host.stack());
        ASSERT_NE(stack, nullptr);
        stack->place();
        settle();
        MeetingBannerCard *card = shownCard(stack);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->isBar());
        EXPECT_TRUE(stack->isCollapsed());
        const QRect strip = shell.inOverlay(shell.room, &b.overlay);
        const QRect bar = shell.inOverlay(card, &b.overlay);
        const int inset = PageBody::paddingFor(b.overlay.width()).left();
        EXPECT_EQ(bar.left(), strip.left() + inset);
        EXPECT_EQ(bar.width(), strip.width() - 2 * inset) << "the card leaves room of the strip empty";
        EXPECT_EQ(strip.height(), bar.height() + MeetingBannerStack::kRoomGap + MeetingBannerStack::kRoomFoot)
            << "the strip is taller than the card needs";
        EXPECT_EQ(bar.top(), strip.top() + MeetingBannerStack::kRoomGap);
        EXPECT_LE(strip.height(), 70) << "the bar is no low bar";
        EXPECT_LE(shell.inOverlay(shell.page, &b.overlay).bottom(), strip.top()) << "the page runs under the card";

        b.find<QAbstractButton>(QStringLiteral("banner-close"))->click();
        settle();
        stack = static_cast<MeetingBannerStack *>(b.host.stack());
        ASSERT_NE(stack, nullptr);
        stack->place();
        settle();
        card = shownCard(stack);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(shell.inOverlay(card, &b.overlay), bar) << "the next card stands where the first stood";
        EXPECT_EQ(shell.inOverlay(shell.room, &b.overlay), strip);
        b.find<QAbstractButton>(QStringLiteral("banner-close"))->click();
        settle();
        EXPECT_EQ(b.host.stack(), nullptr);
        EXPECT_EQ(shell.room->height(), 0) << "the page has its strip back";
    }
}

// In the strip every text of the card reads whole: the kind, the meeting's title and its conditions
// (the day, the time and the length, the camera, the face check and the recording; the host and "live
// now"; "starts in"), in every language, beside the narrow rail and the wide one.
TEST(MeetingBanners, InTheStripEveryTextOfTheCardReadsWhole)
{
    const QDateTime sunday = kNow.addDays(3).addSecs(8 * 3600 + 8 * 60);
    const auto full = [&](qint64 id, MeetingStatus status, const QDateTime &start) {
        MeetingInfo m = meetingAt(id, status, start, QStringLiteral("Taʼminotchilar bilan hisob-kitob rejasi"));
        m.durationMin = 90;
        m.requireCamera = true;
        m.faceCheck = true;
        m.recording = true;
        m.hostName = QStringLiteral("Usmonova Dilnoza");
        return m;
    };
    struct Case
    {
        const char *what;
        MeetingAlert alert;
    };
    QList<MeetingInfo> batch;
    for (qint64 id = 1; id <= 3; ++id)
        batch << full(id, MeetingStatus::Scheduled, sunday);
    const std::vector<Case> cases{
        {"an invitation for Sunday", {K::Invited, full(1, MeetingStatus::Scheduled, sunday), {}}},
        {"a reminder", {K::Reminder, full(2, MeetingStatus::Scheduled, kNow.addSecs(14 * 60 + 5)), {}}},
        {"a started meeting", {K::Started, full(3, MeetingStatus::Live, kNow.addSecs(-300)), {}}},
        {"invitations together", {K::Invited, batch.front(), batch}},
    };
    const AppLang before = L10n::lang();
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        L10n::setLang(lang);
        for (const int rail : {68, 240}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(testing::Message() << int(lang) << " rail " << rail << ": " << c.what);
                Banners b;
                ShellColumn shell(&b.overlay, rail);
                b.overlay.show();
                settle();
                // Another card behind it: the newest shows "+1" too.
                b.show(9, K::Invited);
                b.host.show(&b.overlay, c.alert, [] {}, [] {});
                settle();
                auto *stack = static_cast<MeetingBannerStack *>(b.host.stack());
                ASSERT_NE(stack, nullptr);
                stack->place();
                settle();
                MeetingBannerCard *card = shownCard(stack);
                ASSERT_NE(card, nullptr);
                ASSERT_TRUE(card->isBar());
                int lines = 0;
                for (TextLine *line : card->findChildren<TextLine *>()) {
                    if (!line->isVisible())
                        continue;
                    ++lines;
                    EXPECT_FALSE(line->isCut()) << line->objectName().toStdString() << ": "
                                                << line->text().toStdString() << " (" << line->width() << " of "
                                                << line->sizeHint().width() << " px)";
                    EXPECT_TRUE(QRect(QPoint(0, 0), card->size())
                                    .contains(QRect(line->mapTo(card, QPoint(0, 0)), line->size())))
                        << line->text().toStdString() << " stands out of the card";
                }
                EXPECT_GE(lines, 4) << "the kind, the title, the conditions and \"+1\"";
                EXPECT_LE(shell.room->height(), 90) << "the strip grew past two lines";
            }
        }
    }
    L10n::setLang(before);
}

} // namespace meeting_banners_test
