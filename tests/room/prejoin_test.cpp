/*
 * Drives the device check before a meeting against fake devices: it lists and picks them, opens
 * the preview and microphone, and hands the choices to the room on joining. Check holds the
 * meeting, the device list and the switches; its open() builds the screen with an environment
 * whose callbacks record into Check. The fakes write to the shared DeviceLog, where a test reads
 * what was opened and what still runs. A test sets Check up first, then calls open(), and deletes
 * the screen before Check goes. The last tests cover two plain rules, matching a choice to the
 * engine's devices and the microphone meter.
 */
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "room/scripted_room.h"
#include "screens/meetings/room/meeting_prejoin_screen.h"
#include "screens/meetings/room/prejoin_devices.h"
#include "support/gate.h"
#include "support/lang_guard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace prejoin_test {

using namespace orv;
using namespace orv::test;

// Devices the test plugs and unplugs; every opened track is counted until it stops.
struct DeviceLog
{
    // Holds one line for each request, such as "camera c1", "mic m1" or "output s1", with "-" in
    // place of a missing id. A camera request is noted before it waits or fails, so attempts count
    // too.
    QStringList opened;
    // Goes up when a track is made and down at its first stop, so 0 means that no device is held.
    // A camera still waiting at the gate is not counted yet.
    int running = 0;
    // Unlike running, this does not go down again, so a test can see that a camera arrived even if
    // it was stopped at once.
    int cameras = 0; // camera tracks made
};

class FakePreview final : public PreviewTrack
{
public:
    // The track counts as running from its construction, since a real device is taken as soon as
    // it is opened.
    explicit FakePreview(DeviceLog *log)
        : m_log(log)
    {
        ++m_log->running;
        ++m_log->cameras;
    }
    // Deleting a track releases its device too, so the screen may either call stop() or just drop
    // the pointer.
    ~FakePreview() override { stop(); }
    void stop() override
    {
        // An explicit stop() is followed by the one from the destructor; without this flag the
        // second would take running below the true number.
        if (!m_stopped)
            --m_log->running;
        m_stopped = true;
    }
    // One flat 64 x 36 picture is enough for a preview to paint and needs no real camera.
    QImage picture() const override
    {
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x66, 0x99));
        return image;
    }

private:
    DeviceLog *m_log;
    bool m_stopped = false;
};

class FakeMic final : public MicTrack
{
public:
    explicit FakeMic(DeviceLog *log)
        : m_log(log)
    {
        ++m_log->running;
    }
    ~FakeMic() override { stop(); }
    void stop() override
    {
        if (!m_stopped)
            --m_log->running;
        m_stopped = true;
    }
    // Plays the part of the sound input: it emits the levels signal with the given values. The
    // tests read the screen right after the call, without waiting.
    void say(QList<double> values) { Q_EMIT levels(values); }

private:
    // Borrowed from Check, and written to again when the track is destroyed, so the log has to
    // outlive each track.
    DeviceLog *m_log;
    bool m_stopped = false;
};

// The device layer given to the screen. It works on pointers into Check, so a test can change the
// list, the gate or the busy flag while the screen is open.
class FakeDevices final : public PrejoinDevices
{
public:
    FakeDevices(QList<MediaDeviceInfo> *list, DeviceLog *log, Gate *cameraGate, bool *cameraBusy,
                QPointer<FakeMic> *mic)
        : m_list(list)
        , m_log(log)
        , m_gate(cameraGate)
        , m_busy(cameraBusy)
        , m_mic(mic)
    {}
    // Reads the list at the time of the call and returns a copy. To plug or unplug a device, a
    // test edits the list and then calls changed(), which makes the screen look again.
    QCoro::Task<QList<MediaDeviceInfo>> enumerate() override { co_return QList<MediaDeviceInfo>(*m_list); }
    // The layer's own preference is the first device of the kind with "default" in its label.
    // Among the standard devices that is m1 alone; for the cameras there is no value and the
    // screen has to pick by itself.
    std::optional<QString> selected(const QString &kind) const override
    {
        for (const MediaDeviceInfo &d : *m_list)
            if (d.kind == kind && d.label.contains(u"default"))
                return d.id;
        return std::nullopt;
    }
    // The order matters: the request is logged, then held at the gate if there is one, and the
    // busy flag is read last, so its value at the end of the wait decides. The body uses its
    // members after the wait, so this object must still exist when the gate opens.
    QCoro::Task<std::unique_ptr<PreviewTrack>> openCamera(std::optional<QString> id) override
    {
        m_log->opened << QStringLiteral("camera ") + id.value_or(QStringLiteral("-"));
        if (m_gate)
            co_await m_gate->wait();
        // The exception travels through the task to whoever awaits it, which is how the screen
        // learns that the camera is taken.
        if (*m_busy)
            throw std::runtime_error("busy");
        co_return std::unique_ptr<PreviewTrack>(std::make_unique<FakePreview>(m_log));
    }
    QCoro::Task<std::unique_ptr<MicTrack>> openMic(std::optional<QString> id) override
    {
        m_log->opened << QStringLiteral("mic ") + id.value_or(QStringLiteral("-"));
        // The test keeps a watching pointer to the microphone so that it can speak through it,
        // while ownership passes to the screen. The pointer turns null once the track is deleted,
        // and a later openMic() sets it to the new track.
        auto mic = std::make_unique<FakeMic>(m_log);
        *m_mic = mic.get();
        co_return std::unique_ptr<MicTrack>(std::move(mic));
    }
    void setAudioOutput(const QString &id) override { m_log->opened << QStringLiteral("output ") + id; }
    // Announces a change without making one, so the list has to be edited before this call.
    void changed() { Q_EMIT devicesChanged(); }

private:
    QList<MediaDeviceInfo> *m_list;
    DeviceLog *m_log;
    Gate *m_gate;
    bool *m_busy;
    QPointer<FakeMic> *m_mic;
};

struct Check
{
    // Sets up a meeting that the test may still adjust, as open() passes on the meeting as it
    // stands at that moment.
    explicit Check(MeetingStatus status = MeetingStatus::Live, bool requireCamera = false)
    {
        meeting.id = 9;
        meeting.rawTitle = QStringLiteral("Weekly close");
        meeting.status = status;
        meeting.requireCamera = requireCamera;
        // The start lies a minute in the past, so a meeting that is still Scheduled counts as
        // overdue; the test of the scheduled meeting relies on that hint.
        meeting.startsAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        meeting.hostName = QStringLiteral("Dilnoza");
        meeting.participantsCount = 5;
        meeting.joinedCount = 2;
    }
    // Builds the screen over the fakes and waits until it has loaded. Pass false when the camera
    // is held at a gate and the test must act before it opens. The screen has no parent, so the
    // test deletes it.
    MeetingPrejoinScreen *open(bool waitForDevices = true)
    {
        PrejoinEnv env;
        env.devices = [this] {
            auto d = std::make_unique<FakeDevices>(&devices, &log, gate, &cameraBusy, &mic);
            // A plain pointer kept for calling changed(); the device layer itself belongs to the
            // caller of this function, so the pointer is good only as long as that layer lives.
            fake = d.get();
            return d;
        };
        // Stands for opening the room: it keeps the meeting and options and counts the calls, so a
        // second join would show up as 2.
        env.openRoom = [this](QWidget *, const MeetingInfo &m, const CallStartOptions &o) {
            ++roomsOpened;
            opened = o;
            openedMeeting = m;
        };
        env.userName = QStringLiteral("  Aziz Karimov ");
        env.back = [this](QWidget *) { ++backs; };
        env.pollInterval = std::chrono::milliseconds(20);
        screen = new MeetingPrejoinScreen(api, meeting, env);
        screen->resize(1366, 800);
        if (waitForDevices)
            settle([&] { return !screen->loading(); });
        return screen;
    }
    // Gives an empty text for a missing label as well as for an empty one, so comparing with a
    // real text also proves that the label is there.
    QString text(const char *key) const
    {
        auto *label = screen->findChild<QLabel *>(QString::fromUtf8(key));
        return label ? label->text() : QString();
    }
    // Returns null when no such button exists, and the tests use the result directly.
    QAbstractButton *button(const char *key) const
    {
        return screen->findChild<QAbstractButton *>(QString::fromUtf8(key));
    }

    FakeMeetingsApi api;
    MeetingInfo meeting;
    // The labels cover the cases of naming: c2 is blank and s1 has none, so both get numbered
    // names, while m1 carries the word that selected() looks for.
    QList<MediaDeviceInfo> devices{
        {QStringLiteral("c1"), QStringLiteral("Front"), QStringLiteral("videoinput")},
        {QStringLiteral("c2"), QStringLiteral(" "), QStringLiteral("videoinput")},
        {QStringLiteral("m1"), QStringLiteral("Mic default"), QStringLiteral("audioinput")},
        {QStringLiteral("m2"), QStringLiteral("Headset"), QStringLiteral("audioinput")},
        {QStringLiteral("s1"), QString(), QStringLiteral("audiooutput")}};
    DeviceLog log;
    Gate *gate = nullptr;
    bool cameraBusy = false;
    QPointer<FakeMic> mic;
    FakeDevices *fake = nullptr;
    MeetingPrejoinScreen *screen = nullptr;
    int roomsOpened = 0;
    int backs = 0;
    std::optional<CallStartOptions> opened;
    std::optional<MeetingInfo> openedMeeting;
};

TEST(Prejoin, ListsLabelsAndPicksTheDevices)
{
    LangGuard lang(AppLang::En);
    Check c;
    c.open();
    ASSERT_EQ(c.screen->cameras().size(), 2);
    EXPECT_EQ(c.screen->cameras()[1].label, QStringLiteral("Camera 2")) << "a blank label is numbered";
    EXPECT_EQ(c.screen->speakers()[0].label, QStringLiteral("Speaker 1"));
    // No camera is preferred by the layer here, so the choice falls on the first in the list.
    EXPECT_EQ(c.screen->cameraId(), QStringLiteral("c1"));
    EXPECT_EQ(c.screen->micId(), QStringLiteral("m1")) << "the layer's selected microphone";
    EXPECT_TRUE(c.screen->previewRunning());
    EXPECT_TRUE(c.screen->micRunning());
    EXPECT_EQ(c.text("prejoin-count"), QStringLiteral("Cameras: 2 · microphones: 2"));
    EXPECT_EQ(c.text("prejoin-level-text"), orv::tr("meet.dev.speak"));

    // The value that is not a number has to come out as 0.0, and 0.5 is loud enough for the
    // microphone to count as heard.
    c.mic->say({0.01, 0.5, std::nan("")});
    EXPECT_TRUE(c.screen->heard());
    EXPECT_EQ(c.screen->levels(), (QList<double>{0.01, 0.5, 0.0}));
    EXPECT_EQ(c.text("prejoin-level-text"), orv::tr("meet.dev.heard"));
    c.screen->selectMic(QStringLiteral("m2"));
    EXPECT_FALSE(c.screen->heard()) << "another microphone has to be heard again";
    settle([&] { return c.screen->micRunning(); });
    // One camera and one microphone make 2; a microphone left open after the switch would make it
    // 3.
    EXPECT_EQ(c.log.running, 2) << "the old microphone track was stopped";

    // Unplugging the chosen camera moves the choice without restarting the preview.
    c.devices.removeFirst();
    // Taken after c1 left the list but before the screen hears of it, so any device opened in
    // answer to the change makes the count differ.
    const qsizetype opens = c.log.opened.size();
    c.fake->changed();
    ASSERT_TRUE(settle([&] { return c.screen->cameraId() == QStringLiteral("c2"); }));
    EXPECT_EQ(c.log.opened.size(), opens);
    delete c.screen;
    EXPECT_EQ(c.log.running, 0) << "disposal releases every device";
}

TEST(Prejoin, JoinHandsTheChoicesToTheRoomOnceAndFreesTheDevices)
{
    struct Case
    {
        const char *name;
        bool requireCamera;
        bool noCamera;
        bool switchOff;
        bool cameraOn;
    };
    // The second case tries to switch off a camera that the meeting requires, and it has to stay
    // on. The third removes the cameras while still requiring one: joining works all the same,
    // with the camera off.
    const std::vector<Case> cases{
        {"free choice, switched off", false, false, true, false},
        {"required camera cannot be switched off", true, false, true, true},
        {"no camera at all", true, true, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        LangGuard lang(AppLang::En);
        Check c(MeetingStatus::Live, k.requireCamera);
        // The two cameras are the first entries of the list. They have to go before open(), which
        // makes the screen read the list.
        if (k.noCamera)
            c.devices.remove(0, 2);
        c.open();
        if (k.switchOff)
            c.screen->toggleCam();
        if (k.noCamera) {
            EXPECT_FALSE(c.button("prejoin-cam-btn")->isEnabled());
            auto *preview = c.screen->findChild<QWidget *>(QStringLiteral("prejoin-preview"));
            ASSERT_TRUE(preview);
            EXPECT_TRUE(c.screen->findChild<QLabel *>(QStringLiteral("prejoin-nocam-warn")));
            EXPECT_EQ(c.text("prejoin-camera-pick"), orv::tr("meet.dev.noCamera"));
        }
        c.button("prejoin-join")->click();
        // The click has already joined; this second call has to do nothing, or roomsOpened would
        // be 2.
        c.screen->join();
        ASSERT_EQ(c.roomsOpened, 1);
        EXPECT_EQ(c.opened->cameraOn, k.cameraOn);
        EXPECT_TRUE(c.opened->micOn);
        EXPECT_EQ(c.opened->micId, QStringLiteral("m1"));
        // The room gets the label and the place among devices of the same label, here 0 as no
        // other microphone is called "Mic default".
        EXPECT_EQ(c.opened->mic, (DeviceChoice{QStringLiteral("Mic default"), 0}));
        EXPECT_FALSE(c.opened->speaker) << "a device without a label cannot be found again in the room";
        EXPECT_EQ(c.log.running, 0) << "the room finds the devices free";
        delete c.screen;
    }
}

// The page stands over the dimmed window: it paints all of itself (nothing of the screen below shows
// through), and Esc leaves it as the back link does.
TEST(Prejoin, ThePageIsOpaqueAndEscGoesBack)
{
    LangGuard lang(AppLang::En);
    Check c;
    c.open();
    QWidget host;
    host.resize(1366, 800);
    QPalette red = host.palette();
    // Pure red stands for the screen below, a colour to be counted in the picture wherever the
    // page leaves a pixel unpainted.
    red.setColor(QPalette::Window, Qt::red);
    host.setPalette(red);
    host.setAutoFillBackground(true);
    c.screen->setParent(&host);
    c.screen->setGeometry(host.rect());
    host.show();
    settle([&] { return c.screen->isVisible(); });
    const QImage picture = host.grab().toImage();
    int reddish = 0;
    // Sampling each 20th pixel in both directions gives 69 x 40 = 2760 points at a pixel ratio of
    // one, enough to find an unpainted area without reading the whole picture.
    for (int y = 0; y < picture.height(); y += 20)
        for (int x = 0; x < picture.width(); x += 20)
            if (picture.pixelColor(x, y) == QColor(Qt::red))
                ++reddish;
    EXPECT_EQ(reddish, 0) << "the screen under the page shows through";
    c.screen->setFocus();
    QTest::keyClick(c.screen, Qt::Key_Escape);
    EXPECT_EQ(c.backs, 1);
    // As its parent, the host would delete the page along with itself; the page is taken back
    // first and deleted here like in the other tests.
    c.screen->setParent(nullptr);
    delete c.screen;
}

TEST(Prejoin, ABusyCameraAndALateTrackAreHandled)
{
    LangGuard lang(AppLang::Ru);
    {
        Check c;
        c.cameraBusy = true;
        c.open();
        EXPECT_EQ(c.screen->error(), orv::tr("meet.dev.cameraBusy"));
        EXPECT_TRUE(c.screen->micRunning()) << "the rest of the screen works";
        delete c.screen;
    }
    Check c;
    Gate gate;
    c.gate = &gate;
    // The camera is held at the gate, so the test does not wait for loading to end and joins while
    // the request is still open.
    c.open(false);
    c.screen->join();
    gate.open();
    // This wait has to come first: running may already be 0 before the camera arrives, and then
    // the check after it would prove nothing.
    ASSERT_TRUE(settle([&] { return c.log.cameras == 1; })) << "the late camera arrives";
    EXPECT_TRUE(settle([&] { return c.log.running == 0; })) << "a camera that opens after the join is stopped at once";
    delete c.screen;
}

TEST(Prejoin, AScheduledMeetingWaitsUntilAPollReportsItLive)
{
    LangGuard lang(AppLang::En);
    Check c(MeetingStatus::Scheduled);
    c.open();
    EXPECT_FALSE(c.button("prejoin-join")->isEnabled());
    EXPECT_EQ(c.text("prejoin-hint"), orv::tr("meet.pre.hint.overdue"));
    // Calling join() directly goes past the disabled button, so the screen itself has to refuse a
    // meeting that is not live.
    c.screen->join();
    EXPECT_EQ(c.roomsOpened, 0);
    // The update is a copy with the same id 9 and only the status changed, handed over as a poll
    // would bring it.
    MeetingInfo live = c.meeting;
    live.status = MeetingStatus::Live;
    c.screen->meetingsChanged({live});
    EXPECT_TRUE(c.button("prejoin-join")->isEnabled());
    EXPECT_EQ(c.text("prejoin-hint"), orv::tr("meet.pre.hint.live"));
    delete c.screen;
}

// The room's media engine knows none of the check's ids: each choice goes over as its label and its
// place among the devices of that label.
TEST(Prejoin, EachChoiceReachesTheRoomByItsLabelAndPlace)
{
    Check c;
    // " Headset " equals "Headset" once trimmed, so m2 is the second of that label and gets place
    // 1. s2 is the second speaker in the list but the first of its own label, so its place is 0.
    c.devices = {{QStringLiteral("v1"), QStringLiteral("USB Cam"), QStringLiteral("videoinput")},
                 {QStringLiteral("v2"), QStringLiteral("USB Cam"), QStringLiteral("videoinput")},
                 {QStringLiteral("m1"), QStringLiteral("Headset"), QStringLiteral("audioinput")},
                 {QStringLiteral("m2"), QStringLiteral(" Headset "), QStringLiteral("audioinput")},
                 {QStringLiteral("m3"), QStringLiteral("Built-in"), QStringLiteral("audioinput")},
                 {QStringLiteral("s1"), QStringLiteral("HDMI"), QStringLiteral("audiooutput")},
                 {QStringLiteral("s2"), QStringLiteral("Speakers"), QStringLiteral("audiooutput")}};
    c.open();
    c.screen->selectCamera(QStringLiteral("v2"));
    c.screen->selectMic(QStringLiteral("m2"));
    c.screen->selectSpeaker(QStringLiteral("s2"));
    c.screen->join();
    ASSERT_TRUE(c.opened);
    EXPECT_EQ(c.opened->camera, (DeviceChoice{QStringLiteral("USB Cam"), 1}));
    EXPECT_EQ(c.opened->mic, (DeviceChoice{QStringLiteral("Headset"), 1}));
    EXPECT_EQ(c.opened->speaker, (DeviceChoice{QStringLiteral("Speakers"), 0}));
    delete c.screen;
}

// One lookup of a choice in the engine's list; no value in found means that the device counts as
// gone.
struct EngineMatchCase
{
    const char *name;
    QString kind;
    QList<EngineDevice> engine;
    DeviceChoice choice;
    std::optional<QString> found;
};

TEST(DeviceChoice, TheRoomFindsTheChosenDeviceAmongTheEnginesOwn)
{
    // Four entries are called "Headset", but the first two only stand for another device and are
    // passed over. Place 0 is therefore a1, place 1 is a3, and place 2 finds nothing.
    const QList<EngineDevice> mics{{QStringLiteral("default"), QStringLiteral("Headset")},
                                   {QStringLiteral("communications"), QStringLiteral("Headset")},
                                   {QStringLiteral("a1"), QStringLiteral("Headset")},
                                   {QStringLiteral("a2"), QStringLiteral("Built-in")},
                                   {QStringLiteral("a3"), QStringLiteral("Headset")},
                                   {QStringLiteral("a4"), QStringLiteral("USB Mic (046d:0825)")}};
    // The three "Desk" cameras each miss the form of four hex digits, a colon and four hex digits:
    // v6 has a digit too few, v7 has a "g" and v8 has a dash. The tail may be left out of the
    // comparison only when it has the full form.
    const QList<EngineDevice> cameras{{QStringLiteral("v1"), QStringLiteral("Integrated (04f2:b6d9)")},
                                      {QStringLiteral("v2"), QStringLiteral("USB Cam (046d:0825)")},
                                      {QStringLiteral("v3"), QStringLiteral("USB Cam (046d:0826)")},
                                      {QStringLiteral("v4"), QStringLiteral("Studio")},
                                      {QStringLiteral("v5"), QStringLiteral("Camera (Front)")},
                                      {QStringLiteral("v6"), QStringLiteral("Desk (04f2:b6d)")},
                                      {QStringLiteral("v7"), QStringLiteral("Desk (04g2:b6d9)")},
                                      {QStringLiteral("v8"), QStringLiteral("Desk (04f2-b6d9)")},
                                      {QStringLiteral("v9"), QStringLiteral("Wide (0A5C:21E8)")}};
    const QString audio = QStringLiteral("audioinput");
    const QString video = QStringLiteral("videoinput");
    // The tail of USB ids is overlooked for cameras alone: "Integrated" finds v1, while "USB Mic"
    // does not find a4, whose label has the same kind of tail.
    const std::vector<EngineMatchCase> cases{
        {"same label, first of its label", audio, mics, {QStringLiteral("Headset"), 0}, QStringLiteral("a1")},
        {"the second device of one label, past the others", audio, mics, {QStringLiteral("Headset"), 1},
         QStringLiteral("a3")},
        {"fewer devices of that label than the place: gone", audio, mics, {QStringLiteral("Headset"), 2},
         std::nullopt},
        {"unplugged: gone", audio, mics, {QStringLiteral("Jabra"), 0}, std::nullopt},
        {"the default and communications entries are never the device",
         audio,
         {{QStringLiteral("default"), QStringLiteral("Jabra")},
          {QStringLiteral("communications"), QStringLiteral("Jabra")}},
         {QStringLiteral("Jabra"), 0},
         std::nullopt},
        {"a microphone's label is compared whole", audio, mics, {QStringLiteral("USB Mic"), 0}, std::nullopt},
        {"a camera's engine label may carry its USB ids", video, cameras, {QStringLiteral("Integrated"), 0},
         QStringLiteral("v1")},
        {"two cameras of one name told apart by place", video, cameras, {QStringLiteral("USB Cam"), 1},
         QStringLiteral("v3")},
        {"a camera without the ids", video, cameras, {QStringLiteral("Studio"), 0}, QStringLiteral("v4")},
        {"a name that only starts the engine's label", video, cameras, {QStringLiteral("USB"), 0},
         std::nullopt},
        {"no label", video, cameras, {QString(), 0}, std::nullopt},
        {"a bracketed tail other than the USB ids names another camera", video, cameras,
         {QStringLiteral("Camera"), 0}, std::nullopt},
        {"three hex digits are no USB id", video, cameras, {QStringLiteral("Desk"), 0}, std::nullopt},
        {"upper-case hex digits are USB ids", video, cameras, {QStringLiteral("Wide"), 0}, QStringLiteral("v9")},
    };
    for (const EngineMatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchEngineDevice(c.engine, c.kind, c.choice), c.found);
    }
}

TEST(MicMeter, BarsFollowThePeak)
{
    // The peak is 0.9 and 0.9 * 18 = 16.2, so bars 0 to 16 are lit; bar 17 would need 17 / 18 =
    // 0.944. The lit bars share one colour, and the quiet peak below gives another.
    const auto loud = micMeterBars({0.9, 0.2});
    ASSERT_EQ(loud.size(), 18u);
    for (size_t i = 0; i < loud.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loud[i].lit, i <= 16) << "bar i is lit when the peak reaches i / 18";
        EXPECT_EQ(loud[i].color, i <= 16 ? QColor(0xD9, 0x80, 0x14) : QColor(0xE2, 0xE8, 0xF0));
    }
    EXPECT_DOUBLE_EQ(loud[0].value, 0.9);
    // With two values, bar 17 reads index 17 * 2 / 18 = 1 in whole numbers, the second value.
    EXPECT_DOUBLE_EQ(loud[17].value, 0.2) << "bar i takes the value at i × n / 18";
    const auto quiet = micMeterBars({0.3});
    int lit = 0;
    for (const MeterBar &bar : quiet)
        lit += bar.lit ? 1 : 0;
    EXPECT_EQ(lit, 6) << "bars 0..5 stand at or under 0.3";
    EXPECT_EQ(quiet[0].color, QColor(0x1F, 0x9D, 0x64));
    // Without values nothing is lit, not even bar 0, whose mark of 0 / 18 any peak would reach.
    for (const MeterBar &bar : micMeterBars({}))
        EXPECT_FALSE(bar.lit);
}

TEST(Prejoin, Pictures)
{
    // Writing pictures is opt-in: without the variable the test is skipped, so a normal run leaves
    // no files behind.
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set ORV_SNAP_DIR to write the pictures";
    QDir().mkpath(dir);
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        Check c(MeetingStatus::Live, true);
        // These fields have to be set before open(), which passes the meeting to the screen.
        c.meeting.recording = true;
        c.meeting.description = QStringLiteral("Oy yakuni: hisobotlar va toʻlovlar");
        c.open();
        c.mic->say({0.1, 0.4, 0.6, 0.3});
        c.screen->show();
        settleRounds();
        const QString code = lang == AppLang::Uz   ? QStringLiteral("uz")
                             : lang == AppLang::Ru ? QStringLiteral("ru")
                                                   : QStringLiteral("en");
        c.screen->grab().save(dir + QStringLiteral("/prejoin-%1.png").arg(code));
        delete c.screen;
    }
}

} // namespace prejoin_test
