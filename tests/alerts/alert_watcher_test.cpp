/*
 * Runs the watcher, the real call card and the real alert sound against a scripted server, on a
 * clock that moves only through advance(). A poll that finds a call opens a card and starts the
 * ring; polling rests while the card is open and resumes 400 ms after it ends. The tests press
 * buttons by object name, stop one millisecond short of a deadline before crossing it, and read
 * the outcome from the server's log and the fake device. Changing `inboxes` during a test decides
 * what the next polls find.
 */
#include "alert_fakes.h"
#include "l10n/tr.h"
#include "screens/alerts/alert_call_dialog.h"
#include "services/alerts/alert_call_watcher.h"
#include "widgets/modal_place.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace alert_watcher_test {

using namespace orv;
using namespace orv::test;

namespace {

using Phase = AlertCallDialog::Phase;

// Both periods are in seconds while the clock counts milliseconds: a ring of 10 ends at
// advance(10000).
AlertInbox inboxOf(QList<AlertCall> calls, qint64 ring = 45, qint64 poll = 8)
{
    AlertInbox inbox;
    inbox.calls = std::move(calls);
    inbox.ringSeconds = ring;
    inbox.pollSeconds = poll;
    return inbox;
}

// A window with its modal place, the scripted server, the real alert sound on a fake device, and the
// watcher, all on a clock moved by hand.
class AlertWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.resize(1366, 800);
        root.show();
        api->inboxes = {inboxOf({})};
    }
    // Stops the polling and the sound while the window, the clock and the device still exist.
    void TearDown() override { watcher.stop(); }

    void start()
    {
        // The watcher gets a function that looks the place up, and the guarded pointer makes it
        // answer null once the window is gone. The first poll is done when the wait returns, so a
        // listed call already has its card.
        QCoro::waitFor(watcher.start([this] { return place.data(); }));
    }
    AlertCallDialog *dialog() const { return qobject_cast<AlertCallDialog *>(watcher.dialog()); }
    // A failed ASSERT leaves only this helper, and the test goes on. The events are processed
    // after the click so that the steps it set off, such as the acknowledgement, can be checked
    // right away.
    void press(const char *key)
    {
        ASSERT_TRUE(dialog());
        auto *button = dialog()->findChild<QAbstractButton *>(QString::fromLatin1(key));
        ASSERT_TRUE(button) << key;
        ASSERT_TRUE(button->isVisibleTo(dialog())) << key << " is hidden";
        button->click();
        QCoreApplication::processEvents();
    }
    // False too when no card is open or no widget bears the name.
    bool shows(const char *key) const
    {
        QWidget *w = dialog() ? dialog()->findChild<QWidget *>(QString::fromLatin1(key)) : nullptr;
        return w && w->isVisibleTo(dialog());
    }
    QString textOf(const char *key) const
    {
        auto *label = dialog() ? dialog()->findChild<QLabel *>(QString::fromLatin1(key)) : nullptr;
        return label ? label->text() : QString();
    }
    // A WAV file the server's audio address stands for, in the watcher's folder.
    QString message(int dataBytes = 32000)
    {
        // The number keeps the files of one test apart. The default of 32000 bytes is one second
        // at the byte rate in the header.
        const QString path =
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("msg-%1.wav").arg(++files)));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(buildRingWav().left(44) + QByteArray(dataBytes, '\0'));
        return path;
    }

    // The clock outlives the window: a card still open at the end cancels its timers on it.
    FakeAlertClock clock;
    QTemporaryDir dir;
    int files = 0;
    QWidget root;
    // The root owns the place and deletes it; this pointer then becomes null.
    QPointer<ModalPlace> place = new ModalPlace(&root);
    std::shared_ptr<ScriptedAlertsApi> api = std::make_shared<ScriptedAlertsApi>();
    std::shared_ptr<FakeSoundDevice::State> device = std::make_shared<FakeSoundDevice::State>();
    std::shared_ptr<SystemAlertSound> sound = std::make_shared<SystemAlertSound>(
        std::make_unique<FakeSoundDevice>(device), dir.filePath(QStringLiteral("alerts")), clock);
    // Declared last because it is built from the members above; it is also destroyed first, before
    // the window.
    AlertCallWatcher watcher{api, sound, clock, alertCallDialogMaker()};
};

} // namespace

TEST_F(AlertWatcherTest, AnUnansweredCallRingsItsTimeThenCountsAsMissed)
{
    api->failAcks = true; // a refused acknowledgement changes nothing on this side
    api->inboxes = {inboxOf({alertCall(1)}, 10)};
    start();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(place->topPage(), dialog());
    EXPECT_TRUE(watcher.showing());
    EXPECT_TRUE(device->looping) << "the ring loops while the call waits";
    EXPECT_TRUE(shows("alert_answer"));
    EXPECT_TRUE(shows("alert_dismiss"));
    EXPECT_FALSE(shows("alert_more")) << "nothing else waits";

    std::optional<bool> missed;
    // Connected before the time runs out, because the card has left the place by the time the
    // result is checked.
    QObject::connect(dialog(), &AlertCallDialog::finished, [&](bool m) { missed = m; });
    clock.advance(9999);
    EXPECT_TRUE(api->acks.empty());
    EXPECT_EQ(dialog()->phase(), Phase::Ringing);
    clock.advance(1);
    EXPECT_EQ(api->actions(), QStringList{QStringLiteral("1:missed")});
    EXPECT_EQ(missed, true);
    EXPECT_EQ(place->pageCount(), 0);
    EXPECT_FALSE(device->playing) << "the ring ends with the card";
    // The call counts as handled even though the server refused the acknowledgement; otherwise the
    // next poll would ring it again.
    EXPECT_TRUE(watcher.handled(1));

    // The server still lists the call: the next poll, 400 ms later, does not ring it again.
    const int asked = api->inboxCalls;
    clock.advance(400);
    EXPECT_EQ(api->inboxCalls, asked + 1);
    EXPECT_EQ(place->pageCount(), 0);
    EXPECT_EQ(api->actions().size(), 1);
}

TEST_F(AlertWatcherTest, WaitingCallsRingOneAfterAnother)
{
    api->inboxes = {inboxOf({alertCall(1), alertCall(2), alertCall(3)})};
    start();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->call().deliveryId, 1);
    // Three calls are listed and one rings, so two more wait.
    EXPECT_TRUE(textOf("alert_more").contains(QLatin1String("2"))) << textOf("alert_more").toStdString();

    press("alert_dismiss");
    EXPECT_EQ(api->actions(), QStringList{QStringLiteral("1:dismissed")});
    EXPECT_EQ(place->pageCount(), 0) << "dismiss closes at once";
    EXPECT_FALSE(device->playing);

    const int asked = api->inboxCalls;
    clock.advance(399);
    EXPECT_EQ(api->inboxCalls, asked);
    clock.advance(1);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->call().deliveryId, 2);
    // The server still lists all three, but call 1 is handled and call 2 is ringing, which leaves
    // one.
    EXPECT_TRUE(textOf("alert_more").contains(QLatin1String("1")));
    EXPECT_EQ(api->actions().size(), 1) << "each dialog sends one acknowledgement";
}

TEST_F(AlertWatcherTest, AnAnsweredMessagePlaysToItsEndAndTheCardCloses)
{
    AlertCall call = alertCall(7, QStringLiteral("https://cdn.example.uz/7.wav"), 5000);
    call.detail = QStringLiteral("Smena: Aziza");
    api->inboxes = {inboxOf({call})};
    // The file holds one second of sound while the server says 5000 ms. The bar goes by the
    // server's length: 2550 / 5000 = 0.51.
    const QString file = message();
    api->audio = {file};
    start();
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(shows("alert_detail")) << "the detail stays hidden while the call rings";

    press("alert_answer");
    // The first entry is the inbox request of the start, so it is skipped.
    EXPECT_EQ(api->log.mid(1), (QStringList{QStringLiteral("ack 7 answered"), QStringLiteral("audio 7")}))
        << "answered is sent before the audio is fetched";
    EXPECT_EQ(dialog()->phase(), Phase::Playing);
    EXPECT_TRUE(shows("alert_detail"));
    EXPECT_TRUE(shows("alert_progress"));
    EXPECT_EQ(device->playing, file);
    EXPECT_FALSE(device->looping);
    EXPECT_FALSE(shows("alert_replay"));

    clock.advance(2550);
    EXPECT_NEAR(dialog()->progress(), 0.51, 0.001);
    // Now at 5100 ms: past the message's 5000, where the bar is full, but before 5300, where the
    // sound service ends the play.
    clock.advance(2550);
    EXPECT_DOUBLE_EQ(dialog()->progress(), 1.0);
    EXPECT_EQ(dialog()->phase(), Phase::Playing) << "the sound service, not the bar, ends the play";

    // The bar is full but the sound service has not reported the end yet: a replay now supersedes
    // the running play, whose end must neither stop the new bar nor close the card.
    EXPECT_TRUE(shows("alert_replay"));
    press("alert_replay");
    EXPECT_EQ(api->audioCalls, 1) << "a replay reuses the fetched file";
    EXPECT_EQ(dialog()->phase(), Phase::Playing);
    EXPECT_DOUBLE_EQ(dialog()->progress(), 0.0);
    clock.advance(1500);
    EXPECT_NEAR(dialog()->progress(), 0.3, 0.001) << "the new run's bar moves on";
    // The service reports the end 300 ms after the length; the card closes 1.2 s later.
    clock.advance(3799);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->phase(), Phase::Playing);
    // The replay has run for 1500 + 3799 = 5299 ms. The first millisecond here ends it at 5300,
    // and the other 1199 leave the card one millisecond short of closing.
    clock.advance(1 + 1199);
    ASSERT_TRUE(dialog());
    clock.advance(1);
    EXPECT_EQ(place->pageCount(), 0);
    EXPECT_FALSE(QFile::exists(file)) << "the watcher deletes the fetched audio";
    EXPECT_EQ(api->actions(), QStringList{QStringLiteral("7:answered")});
}

TEST_F(AlertWatcherTest, WithoutPlayableAudioTheMessageIsShownForReading)
{
    struct Case
    {
        const char *name;
        std::optional<QString> url;
        std::vector<std::optional<QString>> audio;
        bool failed;
    };
    const Case cases[] = {
        {"no audio address", std::nullopt, {std::nullopt}, false},
        {"download failed", QStringLiteral("https://cdn.example.uz/9.wav"), {std::nullopt}, true},
    };
    qint64 id = 10;
    for (const Case &c : cases) {
        // A new id for each case, so that the watcher cannot take the second call for one it has
        // already handled.
        ++id;
        // start() does not poll while the watcher runs, so it is stopped to make the next case
        // begin with a fresh poll.
        watcher.stop();
        api->inboxes = {inboxOf({alertCall(id, c.url)})};
        api->audio = c.audio;
        api->acks.clear();
        api->audioCalls = 0;
        start();
        ASSERT_TRUE(dialog()) << c.name;
        press("alert_answer");
        EXPECT_EQ(dialog()->phase(), Phase::Reading) << c.name;
        EXPECT_EQ(dialog()->failed(), c.failed) << c.name;
        EXPECT_EQ(textOf("alert_read_text"), orv::tr(c.failed ? "alert.audioFailed" : "alert.noAudio"))
            << c.name;
        // The replay button depends on the address alone: after a failed download it offers
        // another try, and without an address there is nothing to fetch.
        EXPECT_EQ(shows("alert_replay"), c.url.has_value()) << c.name;
        EXPECT_TRUE(shows("alert_close")) << c.name;
        clock.advance(29999);
        ASSERT_TRUE(dialog()) << c.name;
        clock.advance(1);
        EXPECT_EQ(place->pageCount(), 0) << c.name << ": closes by itself after 30 s";
        EXPECT_EQ(api->actions(), QStringList{QStringLiteral("%1:answered").arg(id)}) << c.name;
    }
}

TEST_F(AlertWatcherTest, AReplayAfterAFailedDownloadFetchesAgain)
{
    api->inboxes = {inboxOf({alertCall(4, QStringLiteral("https://cdn.example.uz/4.wav"))})};
    const QString file = message(64000);
    // The answers are used in turn: the first download fails, the second gives the file.
    api->audio = {std::nullopt, file};
    start();
    press("alert_answer");
    EXPECT_TRUE(dialog()->failed());
    press("alert_replay");
    EXPECT_EQ(api->audioCalls, 2);
    EXPECT_EQ(dialog()->phase(), Phase::Playing);
    EXPECT_EQ(device->playing, file);
    // No length from the server: the header's 32,000 bytes per second make 64,000 bytes two seconds.
    clock.advance(2300);
    EXPECT_DOUBLE_EQ(dialog()->progress(), 1.0);
    // The play ended at 2000 + 300 ms, and the card would close by itself 1200 ms later, so the
    // button can still be pressed.
    press("alert_close");
    EXPECT_EQ(place->pageCount(), 0);
    EXPECT_FALSE(device->playing);
    EXPECT_EQ(api->actions(), QStringList{QStringLiteral("4:answered")});
}

TEST_F(AlertWatcherTest, TheLockClosesTheRingingCardWithoutAnAcknowledgement)
{
    api->inboxes = {inboxOf({alertCall(5)})};
    start();
    ASSERT_TRUE(dialog());
    ASSERT_TRUE(device->looping);
    // What the root view does when the session leaves the unlocked stage.
    place->closeAll();
    watcher.stop();
    EXPECT_FALSE(device->playing) << "silent at once";
    // Longer than the 45 s of ringing, so a ring timer left behind by the closed card would send
    // "missed" here.
    clock.advance(60000);
    EXPECT_TRUE(api->acks.empty());
    // Never answered, dismissed or missed, so the call may ring again after the next start.
    EXPECT_FALSE(watcher.handled(5));
    const int asked = api->inboxCalls;
    clock.advance(60000);
    EXPECT_EQ(api->inboxCalls, asked) << "a stopped watcher asks nothing";

    // After the unlock the call the server still lists rings again.
    start();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->call().deliveryId, 5);
}

TEST_F(AlertWatcherTest, PollingFollowsTheServerPeriodAndPausesWhileACardIsOpen)
{
    api->inboxes = {inboxOf({}, 45, 20)};
    start();
    start();
    EXPECT_EQ(api->inboxCalls, 1) << "start while running does not poll";
    EXPECT_EQ(watcher.pollSeconds(), 20);
    clock.advance(19999);
    EXPECT_EQ(api->inboxCalls, 1) << "the 8 s timer was replaced by a 20 s one";
    clock.advance(1);
    EXPECT_EQ(api->inboxCalls, 2);
    clock.advance(20000);
    EXPECT_EQ(api->inboxCalls, 3) << "an unchanged period keeps the timer";

    api->inboxes = {std::nullopt};
    api->inboxCalls = 0;
    // The poll fails this time, yet the period stays at 20 s and the next request comes after
    // another 20 s.
    clock.advance(20000);
    EXPECT_EQ(api->inboxCalls, 1);
    EXPECT_FALSE(watcher.busy()) << "a failed poll is dropped without a word";
    EXPECT_EQ(watcher.pollSeconds(), 20);
    clock.advance(20000);
    EXPECT_EQ(api->inboxCalls, 2);

    api->inboxes = {inboxOf({alertCall(6)}, 180, 20)};
    clock.advance(20000);
    ASSERT_TRUE(dialog());
    const int asked = api->inboxCalls;
    // Eight polls of 20 s would fit into these 170 s, so a timer still asking would show in the
    // count. The 10 s that follow complete the 180 s of ringing.
    clock.advance(170000);
    EXPECT_EQ(api->inboxCalls, asked) << "no inbox request while a card is open";
    clock.advance(10000);
    EXPECT_EQ(api->actions(), QStringList{QStringLiteral("6:missed")});
}

TEST_F(AlertWatcherTest, TheHandledListKeepsTheLastTwoHundredCalls)
{
    // One call more than the watcher remembers, all of them listed again at each poll.
    QList<AlertCall> calls;
    for (qint64 id = 1; id <= 201; ++id)
        calls.push_back(alertCall(id));
    api->inboxes = {inboxOf(calls)};
    start();
    for (qint64 id = 1; id <= 201; ++id) {
        ASSERT_TRUE(dialog()) << id;
        ASSERT_EQ(dialog()->call().deliveryId, id);
        press("alert_dismiss");
        // The next poll comes this long after a card closes and opens the first listed call not
        // yet handled.
        clock.advance(AlertCallWatcher::kRetickMs);
    }
    // Handling call 201 pushed out the oldest entry, call 1. It is still first in the inbox, so
    // the last poll of the loop has already opened it again.
    EXPECT_EQ(watcher.handledCount(), AlertCallWatcher::kHandledLimit);
    EXPECT_FALSE(watcher.handled(1));
    ASSERT_TRUE(dialog()) << "the first call, pushed out, rings again";
    EXPECT_EQ(dialog()->call().deliveryId, 1);
}

} // namespace alert_watcher_test
