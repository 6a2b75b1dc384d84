/*
 * Checks the screen share picker and the meeting room view through their widgets, found by object
 * name. The picker tests feed a scripted client's source list into the picker, wait until it has
 * loaded, and then look at the preselection, scrolling, choice, failure and late answers. The room
 * tests pass a CallViewState snapshot to the view's show and read back the labels, badges and
 * buttons it produced. Texts depend on the current language, so a LangGuard comes before the
 * widgets are built, and the last test renders pictures instead of checking values.
 */
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "room/scripted_room.h"
#include "screens/meetings/room/meeting_room_view.h"
#include "screens/meetings/room/screen_source_picker.h"
#include "support/gate.h"
#include "support/lang_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace room_view_test {

using namespace orv;
using namespace orv::test;

// The name is built from the id for screens and windows alike: "w1" becomes "Window w1" and "s1"
// becomes "Window s1". A card that shows a different text for a screen therefore did not take it
// from the name.
CaptureSource source(const char *id, bool screen)
{
    CaptureSource s;
    s.id = QString::fromUtf8(id);
    s.name = QStringLiteral("Window ") + s.id;
    s.isScreen = screen;
    return s;
}

// Reads the labels from the tooltips of the cards, in the order findChildren returns them.
QStringList cardLabels(const ScreenSourcePicker &picker)
{
    QStringList labels;
    for (QWidget *card : picker.findChildren<QWidget *>(QStringLiteral("share-source")))
        labels << card->toolTip();
    return labels;
}

// Runs the picker twice over: first directly, to check what is preselected for different lists,
// then through pickScreenSource, to check that the chosen source reaches the awaiting caller.
TEST(SharePicker, PreselectsAScreenAndReturnsTheChosenSource)
{
    LangGuard lang(AppLang::En);
    struct Case
    {
        const char *name;
        QList<CaptureSource> sources;
        std::optional<QString> preselected;
    };
    // The first screen wins even when windows come before it, so w1, s1, w2, w3 gives s1. Without
    // a screen the first window is taken, and an empty list selects nothing.
    const std::vector<Case> cases{
        {"one screen, three windows",
         {source("w1", false), source("s1", true), source("w2", false), source("w3", false)},
         QStringLiteral("s1")},
        {"only windows", {source("w1", false), source("w2", false)}, QStringLiteral("w1")},
        {"two screens", {source("s1", true), source("s2", true)}, QStringLiteral("s1")},
        {"nothing offered", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto client = std::make_shared<ScriptedMediaClient>();
        client->sources = c.sources;
        ScreenSourcePicker picker(nullptr, client);
        picker.open();
        // An empty list also counts as an answer: sources() then holds a value with no entries,
        // which is different from a list that has not arrived.
        ASSERT_TRUE(settle([&] { return picker.sources().has_value(); }));
        EXPECT_EQ(picker.selected() ? std::optional(picker.selected()->id) : std::nullopt, c.preselected);
        auto *go = picker.findChild<QWidget *>(QStringLiteral("share-go"));
        ASSERT_TRUE(go);
        EXPECT_EQ(go->isEnabled(), c.preselected.has_value());
        // Two screens get the same translated label, not the "Window s1" and "Window s2" names set
        // by the helper.
        if (std::string_view(c.name) == "two screens") {
            EXPECT_EQ(cardLabels(picker), QStringList(2, orv::tr("meet.share.screen")));
        }
        picker.reject();
    }

    auto client = std::make_shared<ScriptedMediaClient>();
    client->sources = cases[0].sources;
    std::optional<CaptureSource> chosen;
    bool finished = false;
    // The client is passed by value, so the coroutine frame holds its own reference, while the two
    // result pointers refer to locals that must outlive the task.
    auto run = [](std::shared_ptr<MediaRoomClient> c, std::optional<CaptureSource> *out,
                  bool *done) -> QCoro::Task<void> {
        *out = co_await pickScreenSource(nullptr, c);
        *done = true;
    };
    auto task = run(client, &chosen, &finished);
    ScreenSourcePicker *picker = nullptr;
    // pickScreenSource creates the dialog itself, so the test has to look for it among the
    // top-level windows. It waits for the sources too, so that the index used next points into a
    // loaded list.
    ASSERT_TRUE(settle([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<ScreenSourcePicker *>(w); p && p->isVisible() && p->sources())
                picker = p;
        return picker != nullptr;
    }));
    // The index counts from zero in the client's order: in w1, s1, w2, w3 index 3 is w3, not the
    // preselected s1.
    picker->select(3);
    picker->choose();
    ASSERT_TRUE(settle([&] { return finished; }));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, QStringLiteral("w3"));
}

// Nine sources make three rows, taller than the picker's box: the rows scroll, and every card keeps
// its whole height and its label.
TEST(SharePicker, ManySourcesScrollInsteadOfBeingCut)
{
    LangGuard lang(AppLang::En);
    auto client = std::make_shared<ScriptedMediaClient>();
    const char *ids[] = {"s1", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8"};
    for (const char *id : ids)
        client->sources << source(id, id[0] == 's');
    ScreenSourcePicker picker(nullptr, client);
    picker.open();
    ASSERT_TRUE(settle([&] { return picker.sources().has_value(); }));
    auto *scroll = picker.findChild<QScrollArea *>(QStringLiteral("share-scroll"));
    ASSERT_NE(scroll, nullptr);
    const QList<QWidget *> cards = picker.findChildren<QWidget *>(QStringLiteral("share-source"));
    ASSERT_EQ(cards.size(), 9);
    QWidget *last = cards.back();
    // Waits for the layout to reach its final size before measuring: the card has its full height
    // of 150 and the rows are taller than the viewport, so there is something to scroll.
    ASSERT_TRUE(settle([&] { return last->height() == 150 && scroll->widget()->height() > scroll->viewport()->height(); }));
    scroll->ensureWidgetVisible(last, 0, 0);
    // The card's corner is mapped into viewport coordinates, which take the scroll offset into
    // account, so the rectangle shows what is really visible.
    const QRect inViewport(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport)) << "the last row can be scrolled into view";
    picker.reject();
}

// With twelve sources a card in the fourth row is chosen after scrolling down: the grid stays where
// it was scrolled, and only the marks move to the chosen card.
TEST(SharePicker, AChoiceKeepsTheScrollPosition)
{
    LangGuard lang(AppLang::En);
    auto client = std::make_shared<ScriptedMediaClient>();
    // Only w0 is a screen and is therefore preselected, so choosing another card has to move the
    // mark away from it.
    for (int i = 0; i < 12; ++i)
        client->sources << source(QStringLiteral("w%1").arg(i).toUtf8().constData(), i == 0);
    ScreenSourcePicker picker(nullptr, client);
    picker.open();
    ASSERT_TRUE(settle([&] { return picker.sources().has_value(); }));
    auto *scroll = picker.findChild<QScrollArea *>(QStringLiteral("share-scroll"));
    ASSERT_NE(scroll, nullptr);
    const QList<QWidget *> cards = picker.findChildren<QWidget *>(QStringLiteral("share-source"));
    ASSERT_EQ(cards.size(), 12);
    // With three cards in a row, index 10 is in the fourth row (10 / 3 = 3, counted from zero).
    QWidget *card = cards[10];
    ASSERT_TRUE(settle([&] { return scroll->widget()->height() > scroll->viewport()->height(); }));
    scroll->ensureWidgetVisible(card, 0, 0);
    settleRounds();
    const int position = scroll->verticalScrollBar()->value();
    // Without a real offset the later comparison would prove nothing, as a grid reset to the top
    // would also be at 0.
    ASSERT_GT(position, 0);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    settleRounds();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), position) << "the grid is not scrolled back to the top";
    // Compares the widget pointers, so it fails if a click rebuilds the cards, even when the new
    // ones look the same.
    EXPECT_EQ(picker.findChildren<QWidget *>(QStringLiteral("share-source")), cards) << "the cards stay";
    for (int i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i]->property("selected").toBool(), i == 10) << i;
    ASSERT_TRUE(picker.selected().has_value());
    EXPECT_EQ(picker.selected()->id, QStringLiteral("w10"));
    EXPECT_TRUE(picker.findChild<QWidget *>(QStringLiteral("share-go"))->isEnabled());
    picker.reject();
}

// Covers a request that fails while the picker is open, and one that is answered only after the
// picker was rejected.
TEST(SharePicker, AFailedListLeavesOnlyCancelAndALateAnswerChangesNothing)
{
    LangGuard lang(AppLang::Ru);
    auto failing = std::make_shared<ScriptedMediaClient>();
    failing->sourcesFail = true;
    {
        ScreenSourcePicker picker(nullptr, failing);
        picker.open();
        ASSERT_TRUE(settle([&] { return picker.errorText().has_value(); }));
        EXPECT_EQ(*picker.errorText(), orv::tr("meet.share.failed"));
        EXPECT_FALSE(picker.findChild<QWidget *>(QStringLiteral("share-go"))->isEnabled());
        EXPECT_TRUE(picker.findChild<QWidget *>(QStringLiteral("share-cancel"))->isEnabled());
    }
    // The gate is declared before the client and the picker, so it is destroyed after them; the
    // client keeps only a pointer to it.
    Gate gate;
    auto slow = std::make_shared<ScriptedMediaClient>();
    slow->sources = {source("s1", true)};
    slow->sourcesGate = &gate;
    ScreenSourcePicker picker(nullptr, slow);
    picker.open();
    // The picker is closed while the answer is still held back, and opening the gate then lets the
    // answer arrive too late.
    picker.reject();
    gate.open();
    ASSERT_TRUE(settle([&] { return gate.waiting() == 0; }));
    // A few more rounds give the released answer time to reach the picker; checking at once could
    // pass only because nothing had arrived.
    ASSERT_TRUE(settleRounds());
    EXPECT_FALSE(picker.sources().has_value());
    EXPECT_FALSE(picker.selected().has_value());
}

// The microphone is on by default, so a test that needs a muted tile has to switch it off itself.
CallTileData tileOf(const char *name, CallQuality q, bool local = false)
{
    CallTileData t;
    t.name = QString::fromUtf8(name);
    t.quality = q;
    t.isLocal = local;
    t.micOn = true;
    return t;
}

// Shows one connected snapshot with many flags set, then an ended one in the same view, to check
// both what appears and what is taken away.
TEST(RoomView, ChipsNoticesAndControlsFollowTheSnapshot)
{
    LangGuard lang(AppLang::En);
    MeetingRoomView view;
    view.resize(1366, 800);
    CallViewState s;
    s.title = QStringLiteral("Close");
    s.phase = CallPhase::Connected;
    s.quality = CallQuality::Unknown;
    s.faceStatus = CallFaceStatus::Alerted;
    s.cameraOn = false;
    s.cameraRequired = true;
    s.recording = true;
    s.remoteTiles = {tileOf("Ann", CallQuality::Unknown), tileOf("Bob", CallQuality::Lost)};
    s.ownTile = tileOf("Me", CallQuality::Unknown, true);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, hence the clock text 1:02:05. The 45 has
    // to turn up in the face alert notice.
    view.show(s, std::chrono::seconds(3725), 45, {});

    auto *quality = view.findChild<QWidget *>(QStringLiteral("room-quality-chip"));
    ASSERT_TRUE(quality);
    auto *bars = quality->findChild<SignalBars *>();
    ASSERT_TRUE(bars);
    // Unknown quality is not drawn as empty: two bars are lit, in a color of their own.
    EXPECT_EQ(bars->lit(), 2);
    EXPECT_EQ(bars->color(), QColor(0x94, 0xA3, 0xB8));
    // Ann and the own tile have unknown quality and carry no bars; Bob's lost connection gives the
    // single badge.
    int badges = 0;
    for (CallTile *tile : view.findChildren<CallTile *>())
        badges += tile->findChild<SignalBars *>() ? 1 : 0;
    EXPECT_EQ(badges, 1) << "only the lost tile carries a badge";
    auto *alert = view.findChild<QWidget *>(QStringLiteral("room-notice-face-alert"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->findChild<QLabel *>()->text().contains(u"45"));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("room-clock"))->text(), QStringLiteral("1:02:05"));
    // The count includes the user: two remote tiles and the own one make 3.
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("room-subtitle"))->text(),
              QStringLiteral("3 participants"));
    auto *cam = view.findChild<CallCtrlButton *>(QStringLiteral("ctl-cam"));
    ASSERT_TRUE(cam);
    // The camera is off although the meeting requires it, and the badge marks this on the button.
    EXPECT_EQ(cam->badge(), QStringLiteral("!"));
    EXPECT_FALSE(cam->isOn());
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("room-rec-badge")));

    s.phase = CallPhase::Ended;
    s.endReason = CallEndReason::Kicked;
    view.show(s, std::chrono::seconds(0), 45, {});
    // Checked right after show without running the event loop, so the old widgets must already be
    // out of the view's tree by then.
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("room-controls")));
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("room-quality-chip")));
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("room-face-chip")));
    // The snapshot still has recording set, so its badge stays in the end view while the call
    // controls go.
    EXPECT_TRUE(view.findChild<QWidget *>(QStringLiteral("room-rec-badge")));
    EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("room-end-rejoin")))
        << "no rejoin after being removed";
}

TEST(RoomView, TheEndViewOffersRejoinWhereItMakesSense)
{
    LangGuard lang(AppLang::En);
    // The last row has no reason at all and must look like a failed join: same title, and rejoin
    // offered. Being removed or the meeting having ended gives no rejoin.
    const std::vector<std::tuple<std::optional<CallEndReason>, const char *, bool>> cases{
        {CallEndReason::Kicked, "meet.end.kicked", false},
        {CallEndReason::MeetingEnded, "meet.end.ended", false},
        {CallEndReason::OtherDevice, "meet.end.other", true},
        {CallEndReason::ConnectionLost, "meet.end.lost", true},
        {CallEndReason::JoinFailed, "meet.end.failed", true},
        {std::nullopt, "meet.end.failed", true},
    };
    for (const auto &[reason, title, rejoin] : cases) {
        SCOPED_TRACE(title);
        MeetingRoomView view;
        CallViewState s;
        s.phase = CallPhase::Ended;
        s.endReason = reason;
        // Set for each case, so the check on the text below also proves that the server's message
        // is not shown for endings other than a failed join.
        s.errorText = QStringLiteral("The server said no");
        view.show(s, std::chrono::seconds(0), 30, {});
        EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("room-end-title"))->text(), orv::tr(title));
        EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("room-end-rejoin")) != nullptr, rejoin);
        const bool failed = !reason || *reason == CallEndReason::JoinFailed;
        EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("room-end-text"))->text() == s.errorText, failed);
    }
}

// Pictures of the room in the three languages, written only when ORV_SNAP_DIR is set.
TEST(RoomView, Pictures)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set ORV_SNAP_DIR to write the pictures";
    QDir().mkpath(dir);
    // Writes four pictures for each language, twelve in all; the language code in the file name
    // keeps them from overwriting each other.
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const QString code = lang == AppLang::Uz   ? QStringLiteral("uz")
                             : lang == AppLang::Ru ? QStringLiteral("ru")
                                                   : QStringLiteral("en");
        CallViewState s;
        s.title = QStringLiteral("Oylik hisobotni yopish — moliya boʻlimi");
        s.hostName = QStringLiteral("Dilnoza Karimova");
        s.phase = CallPhase::Connected;
        s.recording = true;
        s.faceStatus = CallFaceStatus::Warning;
        s.quality = CallQuality::Good;
        s.isHost = true;
        s.peopleOpen = true;
        CallTileData ann = tileOf("Aziz Rahimov", CallQuality::Excellent);
        ann.speaking = true;
        CallTileData bob = tileOf("Olga Petrova", CallQuality::Poor);
        bob.micOn = false;
        s.remoteTiles = {ann, bob, tileOf("Jasur", CallQuality::Good)};
        s.ownTile = tileOf("Dilnoza Karimova", CallQuality::Good, true);
        MeetingRoomView view;
        view.resize(1366, 800);
        view.show(s, std::chrono::seconds(754), 30, {});
        // The qualified call is needed because the view's own show takes a snapshot and hides the
        // QWidget one, which makes the window visible.
        view.QWidget::show();
        settleRounds();
        // The picture is taken after the rounds above, so that layout and painting have caught up
        // with the new snapshot.
        view.grab().save(dir + QStringLiteral("/room-grid-%1.png").arg(code));
        s.phase = CallPhase::Ended;
        s.endReason = CallEndReason::ConnectionLost;
        view.show(s, std::chrono::seconds(0), 30, {});
        settleRounds();
        view.grab().save(dir + QStringLiteral("/room-end-%1.png").arg(code));
        s.phase = CallPhase::Connected;
        s.speakerLayout = true;
        s.peopleOpen = false;
        s.faceStatus = CallFaceStatus::Ok;
        view.show(s, std::chrono::seconds(61), 30, {});
        settleRounds();
        view.grab().save(dir + QStringLiteral("/room-speaker-%1.png").arg(code));

        auto client = std::make_shared<ScriptedMediaClient>();
        client->sources = {source("s1", true), source("w1", false), source("w2", false)};
        // Replaces the helper's name with a longer one containing a dash, before the picker asks
        // for the list.
        client->sources[2].name = QStringLiteral("Orvanta — Hisobotlar");
        ScreenSourcePicker picker(nullptr, client);
        picker.open();
        // The result is not checked, so a picture is written even if the list does not arrive in
        // time.
        settle([&] { return picker.sources().has_value(); });
        settleRounds();
        picker.grab().save(dir + QStringLiteral("/room-share-%1.png").arg(code));
        picker.reject();
    }
}

} // namespace room_view_test
