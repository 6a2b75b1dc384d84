/*
 * Shows the page a user passes through before entering a meeting and holds the device state that
 * the room is later started with. The selections, switches, levels and meeting copy live in the
 * screen's members. Handlers, timers and coroutines change those members, then render() throws
 * away the whole widget tree and builds a new one from them. The startup coroutine lists the
 * devices first, then opens the camera, then the microphone, because each open needs an id picked
 * from the lists. Opening is asynchronous, so generation counters and m_leaving decide whether a
 * track that arrives late may still be kept.
 */
#include "screens/meetings/room/meeting_prejoin_screen.h"

#include "api/orv_meetings_api.h"
#include "l10n/tr.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

namespace orv {

namespace {

// The camera's newest picture, mirrored and cropped to fill; or the badge and text when there is none.
class PrejoinPreview final : public QWidget
{
public:
    // A null track means there is nothing to show, and then the badge and text are painted. With a
    // track, each new picture schedules a repaint; the connection ends with this widget, which is
    // replaced at the next rebuild.
    PrejoinPreview(PreviewTrack *track, QString text, QWidget *parent)
        : QWidget(parent)
        , m_track(track)
        , m_text(std::move(text))
    {
        setObjectName(QStringLiteral("prejoin-preview"));
        setMinimumSize(320, 180);
        if (track)
            connect(track, &PreviewTrack::pictureChanged, this, qOverload<>(&QWidget::update));
    }
    const QString &text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    // Keeps 16:9 in whole pixels: a width of 320 gives 320 * 9 / 16 = 180, the same as the minimum
    // size.
    int heightForWidth(int w) const override { return w * 9 / 16; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 16, 16);
        p.setClipPath(clip);
        p.fillRect(rect(), QColor(0x0F, 0x17, 0x2A));
        const QImage picture = m_track ? m_track->picture() : QImage();
        if (!picture.isNull()) {
            const QImage shown = picture.mirrored(true, false);
            // Expanding scales by the larger ratio, so no side is left bare. A 640 x 480 picture
            // in a 320 x 180 widget becomes 320 x 240; centred, it loses 30 rows at the top and 30
            // at the bottom.
            const QSize size = shown.size().scaled(this->size(), Qt::KeepAspectRatioByExpanding);
            QRect target(QPoint(0, 0), size);
            target.moveCenter(rect().center());
            p.drawImage(target, shown);
            return;
        }
        // A track that has not delivered its first picture leaves only the dark background, so the
        // crossed-out badge does not flash while the camera warms up.
        if (m_track)
            return;
        const QPointF c(width() / 2.0, height() / 2.0 - 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 30));
        p.drawEllipse(c, 30, 30);
        p.setPen(QPen(QColor(0xCB, 0xD5, 0xE1), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(c.x() - 13, c.y() - 8, 18, 16), 3, 3);
        p.drawLine(c + QPointF(-16, -14), c + QPointF(16, 14));
        p.setPen(QColor(0xE2, 0xE8, 0xF0));
        p.setFont(Tx::body().font());
        p.drawText(QRectF(16, c.y() + 40, width() - 32, 44),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
    }

private:
    // The screen owns the track and may destroy it while this widget is still waiting for its
    // deferred deletion. The guarded pointer turns null then, and a late repaint does not touch
    // freed memory.
    QPointer<PreviewTrack> m_track;
    QString m_text;
};

// The 18 bars of the microphone meter, right-aligned in a 220 x 30 strip.
class PrejoinMicMeter final : public QWidget
{
public:
    // The bars are computed once from these levels. New levels reach the meter only through a new
    // widget, which the screen's render() creates.
    PrejoinMicMeter(QList<double> levels, QWidget *parent)
        : QWidget(parent)
        , m_bars(micMeterBars(levels))
    {
        setObjectName(QStringLiteral("prejoin-meter"));
        setFixedSize(220, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const int n = int(m_bars.size());
        for (int i = 0; i < n; ++i) {
            // Maps 0..1 to a height of 6 to 30, so silence still shows a short bar and full level
            // fills the strip. A value of 0.5 gives 18, drawn from y = 6.
            const double h = 6 + 24 * std::clamp(m_bars[size_t(i)].value, 0.0, 1.0);
            // Counts back from the right edge in steps of 11, with bars 7 wide. With 18 bars the
            // first starts at 220 - 198 + 4 = 26 and the last at 213, ending exactly at 220.
            const double x = width() - (n - i) * 11 + 4;
            p.setBrush(m_bars[size_t(i)].color);
            p.drawRoundedRect(QRectF(x, (height() - h) / 2, 7, h), 3.5, 3.5);
        }
    }

private:
    std::vector<MeterBar> m_bars;
};

// A round toggle 52 across: light while on, red while off.
class PrejoinRound final : public QAbstractButton
{
public:
    // The flags are fixed for the life of the button: a click does not flip m_on here. The screen
    // changes its own switch and builds a new button with the new state.
    PrejoinRound(const QString &key, bool on, bool camera, bool locked, QWidget *parent)
        : QAbstractButton(parent)
        , m_on(on)
        , m_camera(camera)
        , m_locked(locked)
    {
        setObjectName(key);
        setFixedSize(52, 52);
        setCursor(Qt::PointingHandCursor);
    }
    bool isOn() const { return m_on; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_on ? QColor(255, 255, 255, 230) : QColor(0xD6, 0x39, 0x4B);
        // A locked button is disabled as well, but it is on by the meeting's rule and keeps its
        // full colour. Only a button disabled for another reason, such as no device, is faded.
        if (!isEnabled() && !m_locked)
            fill.setAlpha(110);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QColor ink = m_on ? QColor(0x0F, 0x17, 0x2A) : Qt::white;
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QPointF c(width() / 2.0, height() / 2.0);
        if (m_camera) {
            p.drawRoundedRect(QRectF(c.x() - 11, c.y() - 7, 15, 14), 3, 3);
            p.drawLine(c + QPointF(5, -2), c + QPointF(11, -6));
            p.drawLine(c + QPointF(5, 2), c + QPointF(11, 6));
        } else {
            p.drawRoundedRect(QRectF(c.x() - 4, c.y() - 12, 8, 14), 4, 4);
            // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting
            // at 180 degrees and sweeping 180 more draws the lower half, the cradle under the
            // microphone's body.
            p.drawArc(QRectF(c.x() - 8, c.y() - 6, 16, 14), 180 * 16, 180 * 16);
            p.drawLine(c + QPointF(0, 8), c + QPointF(0, 12));
        }
        if (!m_on)
            p.drawLine(c + QPointF(-12, -12), c + QPointF(12, 12));
        if (m_locked) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xD9, 0x80, 0x14));
            p.drawEllipse(QRectF(width() - 18, 0, 18, 18));
        }
    }

private:
    bool m_on;
    bool m_camera;
    bool m_locked;
};

// An empty key leaves the label without an object name. Wrapping is on for each label made here; a
// caller that needs a single line has to turn it off afterwards.
PlainLabel *prejoinText(const QString &text, const TextStyle &style, const QString &key, QWidget *parent)
{
    auto *label = new PlainLabel(text, style, parent);
    if (!key.isEmpty())
        label->setObjectName(key);
    label->setWordWrap(true);
    return label;
}

// Negative input counts as zero, giving 00:00. Below an hour the form is mm:ss, so 65 gives 01:05;
// from an hour on it is h:mm:ss, so 3725 gives 1:02:05. Hours are not folded into days: 90000
// gives 25:00:00.
QString prejoinCountdown(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// The API is kept as a reference and is used by each poll, so it must outlive the screen. The
// layout has to exist before the first render(), and that render runs before the devices are
// listed so that the page opens in its loading state.
MeetingPrejoinScreen::MeetingPrejoinScreen(OrvMeetingsApi &api, MeetingInfo meeting, PrejoinEnv env,
                                           QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_m(std::move(meeting))
    , m_env(std::move(env))
{
    setObjectName(QStringLiteral("meeting-prejoin"));
    setFocusPolicy(Qt::StrongFocus);
    // A factory in the environment replaces the Qt devices; without one, the Qt implementation is
    // used.
    m_devices = m_env.devices ? m_env.devices() : makeQtPrejoinDevices();
    connect(m_devices.get(), &PrejoinDevices::devicesChanged, this,
            [this] { spawn(refreshDevices(), "prejoin devices"); });
    m_layout = lay::column(this);
    m_poll = new QTimer(this);
    m_poll->setInterval(m_env.pollInterval);
    connect(m_poll, &QTimer::timeout, this, [this] { spawn(pollStatus(), "prejoin poll"); });
    // The first poll comes one full interval after opening; until then the page works with the
    // meeting it was given.
    m_poll->start();
    // The countdown moves while the meeting is not live.
    m_tick = new QTimer(this);
    m_tick->setInterval(std::chrono::seconds(1));
    connect(m_tick, &QTimer::timeout, this, [this] {
        if (m_m.status != MeetingStatus::Live)
            render();
    });
    m_tick->start();
    render();
    spawn(initDevices(), "prejoin devices");
}

void MeetingPrejoinScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Pal::page());
}

void MeetingPrejoinScreen::keyPressEvent(QKeyEvent *event)
{
    // Only plain Esc goes back; with a modifier held it is passed on like any other key. The event
    // is accepted even when no back callback is set, so Esc does not travel on to the parent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_env.back)
            m_env.back(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

MeetingPrejoinScreen::~MeetingPrejoinScreen()
{
    // Set before the tracks are stopped, as in join(). Stopping in the destructor body also means
    // that the tracks end while m_devices still exists, since members are destroyed only
    // afterwards.
    m_leaving = true;
    stopMic();
    stopPreview();
}

// The order matters: the lists and ids come first, because both start methods read them and do
// nothing when the list is empty. m_loading falls only after both attempts, whether they succeeded
// or not, so the renders in between still show the loading texts.
QCoro::Task<void> MeetingPrejoinScreen::initDevices()
{
    // The screen can be deleted while the coroutine is suspended. The guarded pointer lives in the
    // coroutine's own frame, so it can be tested after each co_await before any member is touched.
    QPointer self(this);
    co_await refreshDevices();
    if (!self)
        co_return;
    co_await startPreview();
    if (!self)
        co_return;
    co_await startMic();
    if (!self)
        co_return;
    m_loading = false;
    render();
}

QCoro::Task<void> MeetingPrejoinScreen::refreshDevices()
{
    QPointer self(this);
    QList<MediaDeviceInfo> all;
    // When listing fails, the lists and ids from the last successful listing stay as they were,
    // and only the error text changes.
    try {
        all = co_await m_devices->enumerate();
    } catch (...) {
        if (self) {
            m_error = orv::tr("meet.dev.listFailed");
            render();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_cameras = deviceOptions(all, QStringLiteral("videoinput"));
    m_mics = deviceOptions(all, QStringLiteral("audioinput"));
    m_speakers = deviceOptions(all, QStringLiteral("audiooutput"));
    // A choice already made wins over the selection reported by the devices object, so a refresh
    // after plugging something in does not start again from the default. pickDevice then settles
    // the id against the new list.
    m_cameraId =
        pickDevice(m_cameras, m_cameraId ? m_cameraId : m_devices->selected(QStringLiteral("videoinput")));
    m_micId = pickDevice(m_mics, m_micId ? m_micId : m_devices->selected(QStringLiteral("audioinput")));
    m_speakerId = pickDevice(m_speakers,
                             m_speakerId ? m_speakerId : m_devices->selected(QStringLiteral("audiooutput")));
    render();
}

// Raising the counter makes any camera open still under way stale. The track is moved into a local
// first, so m_preview is already null when stop() runs, and the track is destroyed when the block
// ends.
void MeetingPrejoinScreen::stopPreview()
{
    ++m_previewGen;
    if (auto track = std::move(m_preview))
        track->stop();
}

QCoro::Task<void> MeetingPrejoinScreen::startPreview()
{
    // Runs even when the camera is to stay off: this is how toggleCam() switches it off. It also
    // releases the old camera before another is opened.
    stopPreview();
    if (!m_camOn || m_cameras.isEmpty()) {
        render();
        co_return;
    }
    QPointer self(this);
    // Must be read after stopPreview(), which has just raised the counter. If the user picks two
    // cameras quickly, the first open may hold 4 and the second 5; when the first resumes, 4 no
    // longer matches and its track is dropped.
    const quint64 gen = m_previewGen;
    try {
        std::unique_ptr<PreviewTrack> track = co_await m_devices->openCamera(m_cameraId);
        // A track that opens after the user left, joined or restarted the preview is stopped at once.
        if (!self || m_leaving || gen != m_previewGen) {
            track->stop();
            co_return;
        }
        m_preview = std::move(track);
        // A camera that opens clears whatever error was shown, including one left by a failed
        // listing.
        m_error.reset();
    } catch (...) {
        if (!self)
            co_return;
        m_error = orv::tr("meet.dev.cameraBusy");
    }
    render();
}

// The signals are cut before stop(), so a last batch of levels cannot refill m_levels or trigger a
// rebuild. The levels are cleared even when no track was running, so the meter never shows those
// of an earlier microphone.
void MeetingPrejoinScreen::stopMic()
{
    ++m_micGen;
    if (auto track = std::move(m_mic)) {
        QObject::disconnect(track.get(), nullptr, this, nullptr);
        track->stop();
    }
    m_levels.clear();
}

// Works like startPreview() with its own counter, but does not render by itself. Its callers do
// that, and afterwards each batch of levels does.
QCoro::Task<void> MeetingPrejoinScreen::startMic()
{
    stopMic();
    if (!m_micOn || m_mics.isEmpty())
        co_return;
    QPointer self(this);
    const quint64 gen = m_micGen;
    try {
        std::unique_ptr<MicTrack> track = co_await m_devices->openMic(m_micId);
        // The guarded pointer is tested first because the other two conditions read members of the
        // screen.
        if (!self || m_leaving || gen != m_micGen) {
            track->stop();
            co_return;
        }
        // Levels are brought into 0..1 before they are stored: 1.7 becomes 1 and -0.2 becomes 0.
        // NaN and infinity are tested separately and count as silence, since std::clamp would hand
        // NaN through.
        connect(track.get(), &MicTrack::levels, this, [this](const QList<double> &values) {
            QList<double> clamped;
            for (double v : values)
                clamped.append(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0);
            m_levels = clamped;
            // Latches: one level above 0.02 is enough, and later silence does not take it back.
            // Only choosing another microphone resets it.
            if (std::any_of(clamped.begin(), clamped.end(), [](double v) { return v > 0.02; }))
                m_heard = true;
            render();
        });
        // Moving the owner does not move the track itself, so the connection made above stays
        // valid.
        m_mic = std::move(track);
    } catch (...) {
        // No levels: the row keeps asking the user to speak.
    }
}

void MeetingPrejoinScreen::selectCamera(const QString &id)
{
    // The combo box also reports a choice when the user picks the entry already selected; without
    // this test the camera would be closed and opened again for nothing.
    if (id.isEmpty() || m_cameraId == id)
        return;
    m_cameraId = id;
    spawn(startPreview(), "prejoin preview");
}

void MeetingPrejoinScreen::selectMic(const QString &id)
{
    if (id.isEmpty() || m_micId == id)
        return;
    m_micId = id;
    // Sound heard from the previous microphone says nothing about the new one, so the row asks the
    // user to speak again.
    m_heard = false;
    spawn(startMic(), "prejoin mic");
    render();
}

void MeetingPrejoinScreen::selectSpeaker(const QString &id)
{
    // The output is switched at once and no track has to be restarted. No render is needed either,
    // as the combo box already shows the choice and the next rebuild reads m_speakerId.
    if (id.isEmpty())
        return;
    m_speakerId = id;
    m_devices->setAudioOutput(id);
}

void MeetingPrejoinScreen::toggleCam()
{
    // Blocks only switching off. If the requirement arrives by a poll after the user turned the
    // camera off, it can still be turned on again.
    if (m_m.requireCamera && m_camOn && !m_cameras.isEmpty())
        return;
    m_camOn = !m_camOn;
    spawn(startPreview(), "prejoin preview");
}

void MeetingPrejoinScreen::toggleMic()
{
    m_micOn = !m_micOn;
    spawn(startMic(), "prejoin mic");
    render();
}

CallStartOptions MeetingPrejoinScreen::startOptions() const
{
    CallStartOptions o;
    o.cameraId = m_cameraId;
    o.micId = m_micId;
    o.speakerId = m_speakerId;
    o.camera = deviceChoice(m_cameras, m_cameraId);
    o.mic = deviceChoice(m_mics, m_micId);
    o.speaker = deviceChoice(m_speakers, m_speakerId);
    // Without a camera the answer is off, even where one is required. Otherwise the requirement
    // beats the switch: with requireCamera set and m_camOn false, the room is still told to start
    // with the camera on.
    o.cameraOn = m_cameras.isEmpty() ? false : m_m.requireCamera ? true : m_camOn;
    o.micOn = m_micOn;
    return o;
}

void MeetingPrejoinScreen::join()
{
    if (m_m.status != MeetingStatus::Live || m_leaving)
        return;
    // Stops a second click from opening the room twice, and makes any device open still under way
    // stop its track on arrival instead of holding the device.
    m_leaving = true;
    const CallStartOptions options = startOptions();
    // The room must find the devices free.
    stopMic();
    stopPreview();
    if (m_env.openRoom)
        m_env.openRoom(this, m_m, options);
}

// Matching is by id. When the list does not contain this meeting, the last known copy stays and
// nothing is redrawn. A change to live takes effect here, because the rebuild gives the join
// button its action.
void MeetingPrejoinScreen::meetingsChanged(const std::vector<MeetingInfo> &mine)
{
    for (const MeetingInfo &m : mine) {
        if (m.id == m_m.id) {
            m_m = m;
            render();
            return;
        }
    }
}

// A failed poll is dropped silently and leaves the page as it is; the timer, not this coroutine,
// starts the next one.
QCoro::Task<void> MeetingPrejoinScreen::pollStatus()
{
    QPointer self(this);
    try {
        const std::vector<MeetingInfo> mine = co_await m_api.meetingsMine();
        if (self)
            meetingsChanged(mine);
    } catch (...) {
        // The next poll comes in ten seconds.
    }
}

// Rebuilds everything on each call, so the widgets must not hold state of their own: anything that
// has to survive belongs in a member. It runs on every batch of levels and, before the meeting is
// live, every second.
void MeetingPrejoinScreen::render()
{
    if (m_content) {
        // Later, not now: the old content may hold the control whose signal is running.
        m_layout->removeWidget(m_content);
        m_content->hide();
        // Detaching takes the old tree out of the screen's children at once, so a lookup by object
        // name finds only the new controls although the deletion is still pending.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(Space::kPage, Space::kL, Space::kPage, Space::kXl);
    outer->setSpacing(Space::kL);
    auto *top = new QHBoxLayout;
    auto *back = Btn::ghost(orv::tr("btn.back"), {.key = QStringLiteral("prejoin-back"),
                                                  .onPressed =
                                                      [this] {
                                                          if (m_env.back)
                                                              m_env.back(this);
                                                      },
                                                  .tooltip = orv::tr("btn.back")});
    top->addWidget(back);
    top->addWidget(prejoinText(orv::tr("meet.title") + QStringLiteral(" › ") + orv::tr("meet.pre.title"),
                               Tx::panelTitle(), QStringLiteral("prejoin-crumbs"), m_content),
                   1);
    outer->addLayout(top);
    // The width is read only here, so a resize across 980 changes the arrangement at the next
    // rebuild. At 1000 the panel sits beside the preview, at 900 below it.
    auto *body = new QBoxLayout(width() >= 980 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    body->setSpacing(Space::kXxl);
    body->addWidget(previewColumn(), 1);
    body->addWidget(sidePanel());
    outer->addLayout(body, 1);
    m_layout->addWidget(m_content);
    Q_EMIT rebuilt();
}

QWidget *MeetingPrejoinScreen::previewColumn()
{
    auto *column = new QWidget(m_content);
    auto *col = lay::column(column, Space::kL);
    const bool showVideo = m_preview && m_camOn;
    QString text;
    // The first matching reason wins: while loading, neither an error nor an empty list is
    // reported, and an error hides the plainer messages after it.
    if (m_loading)
        text = orv::tr("meet.dev.cameraStarting");
    else if (m_error)
        text = *m_error;
    else if (m_cameras.isEmpty())
        text = orv::tr("meet.dev.noCamera");
    else
        text = orv::tr("meet.dev.cameraOff");
    auto *preview =
        new PrejoinPreview(showVideo ? m_preview.get() : nullptr, showVideo ? QString() : text, column);
    // The layout sits on the preview itself, so the chip, the buttons and the name float over the
    // picture.
    auto *over = new QVBoxLayout(preview);
    over->setContentsMargins(14, 14, 14, 14);
    const bool camVisible = camOn() && showVideo;
    over->addWidget(prejoinText(orv::tr(camVisible ? "meet.dev.cameraOk" : "meet.dev.cameraNotVisible"),
                                Tx::captionStrong().withColor(camVisible ? QColor(0x4A, 0xDE, 0x80)
                                                                         : QColor(0xFB, 0xBF, 0x24)),
                                QStringLiteral("prejoin-cam-chip"), preview),
                    0, Qt::AlignLeft | Qt::AlignTop);
    over->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *mic = new PrejoinRound(QStringLiteral("prejoin-mic-btn"), micOn(), false, false, preview);
    mic->setEnabled(!m_mics.isEmpty());
    mic->setToolTip(orv::tr(micOn() ? "meet.dev.micOffTip" : "meet.dev.micOnTip"));
    connect(mic, &QAbstractButton::clicked, this, &MeetingPrejoinScreen::toggleMic);
    buttons->addWidget(mic);
    buttons->addSpacing(12);
    // Locked only while the camera is actually on; a required camera that is off keeps an enabled
    // button, so the user can turn it on.
    const bool locked = m_m.requireCamera && camOn();
    auto *cam = new PrejoinRound(QStringLiteral("prejoin-cam-btn"), camOn(), true, locked, preview);
    cam->setEnabled(!m_cameras.isEmpty() && !locked);
    cam->setToolTip(orv::tr(locked    ? "meet.dev.camRequired"
                            : camOn() ? "meet.dev.camOffTip"
                                      : "meet.dev.camOnTip"));
    connect(cam, &QAbstractButton::clicked, this, &MeetingPrejoinScreen::toggleCam);
    buttons->addWidget(cam);
    buttons->addStretch(1);
    over->addLayout(buttons);
    if (m_env.userName && !m_env.userName->trimmed().isEmpty())
        over->addWidget(prejoinText(m_env.userName->trimmed(), Tx::captionStrong().withColor(Qt::white),
                                    QStringLiteral("prejoin-user"), preview));
    col->addWidget(preview, 1);

    auto *card = new QWidget(column);
    card->setObjectName(QStringLiteral("prejoin-devices"));
    auto *cardCol = lay::column(card);
    auto *head = new QHBoxLayout;
    head->addWidget(prejoinText(orv::tr("meet.dev.title"), Tx::panelTitle(), {}, card));
    head->addStretch(1);
    head->addWidget(prejoinText(m_loading
                                    ? orv::tr("meet.dev.detecting")
                                    : orv::tr("meet.dev.count", {{"a", QString::number(m_cameras.size())},
                                                                 {"b", QString::number(m_mics.size())}}),
                                Tx::caption(), QStringLiteral("prejoin-count"), card));
    // Fetches the label just added and turns wrapping off, to keep the short count on one line. It
    // relies on that label being the last item in the row, so nothing may be added to the row in
    // between.
    static_cast<QLabel *>(head->itemAt(head->count() - 1)->widget())->setWordWrap(false);
    cardCol->addLayout(head);
    auto *pickers = new QHBoxLayout;
    // Captures by reference, which holds because it is called only within this method. The object
    // name goes to the combo box or, with an empty list, to the text that stands in for it.
    auto picker = [&](const char *label, const char *empty, const QString &key,
                      const QList<DeviceOption> &options, const std::optional<QString> &chosen,
                      void (MeetingPrejoinScreen::*select)(const QString &)) {
        auto *box = new QVBoxLayout;
        box->addWidget(prejoinText(orv::tr(label), Tx::fieldLabel(), {}, card));
        if (options.isEmpty()) {
            box->addWidget(prejoinText(orv::tr(empty), Tx::bodyMuted(), key, card));
        } else {
            auto *combo = new QComboBox(card);
            combo->setObjectName(key);
            for (const DeviceOption &o : options)
                combo->addItem(o.label, o.id);
            // findData returns -1 for an id that is not in the list, and max turns that into the
            // first entry. This affects the display only; the stored id is not changed.
            if (chosen)
                combo->setCurrentIndex(std::max(0, combo->findData(*chosen)));
            // activated fires for the user's choice, not for setCurrentIndex, so rebuilding the
            // page does not select devices again. The id is copied out of the combo box before the
            // handler runs, as the handler may replace the whole content.
            connect(combo, &QComboBox::activated, this,
                    [this, combo, select](int i) { (this->*select)(combo->itemData(i).toString()); });
            box->addWidget(combo);
        }
        pickers->addLayout(box, 1);
    };
    picker("meet.dev.camera", "meet.dev.noCamera", QStringLiteral("prejoin-camera-pick"), m_cameras,
           m_cameraId, &MeetingPrejoinScreen::selectCamera);
    picker("meet.dev.mic", "meet.dev.noMic", QStringLiteral("prejoin-mic-pick"), m_mics, m_micId,
           &MeetingPrejoinScreen::selectMic);
    picker("meet.dev.speaker", "meet.dev.defaultSpeaker", QStringLiteral("prejoin-speaker-pick"), m_speakers,
           m_speakerId, &MeetingPrejoinScreen::selectSpeaker);
    cardCol->addLayout(pickers);
    auto *level = new QHBoxLayout;
    auto *levelText = new QVBoxLayout;
    levelText->addWidget(prejoinText(orv::tr("meet.dev.level"), Tx::fieldLabel(), {}, card));
    levelText->addWidget(prejoinText(orv::tr(!micOn()  ? "meet.dev.micOff"
                                             : m_heard ? "meet.dev.heard"
                                                       : "meet.dev.speak"),
                                     Tx::caption(), QStringLiteral("prejoin-level-text"), card));
    level->addLayout(levelText, 1);
    level->addWidget(new PrejoinMicMeter(micOn() ? m_levels : QList<double>{}, card));
    cardCol->addLayout(level);
    col->addWidget(card);
    return column;
}

QWidget *MeetingPrejoinScreen::sidePanel()
{
    auto *panel = new QWidget(m_content);
    panel->setFixedWidth(420);
    auto *col = lay::column(panel, 10);
    const bool live = m_m.status == MeetingStatus::Live;
    QStringList status{orv::tr(live ? "meet.liveBadge" : "meet.pre.planned")};
    if (m_m.recording)
        status << orv::tr("meet.recording");
    col->addWidget(
        prejoinText(status.join(QStringLiteral(" · ")),
                    Tx::captionStrong().withColor(live ? QColor(0x1F, 0x9D, 0x64) : QColor(0x1F, 0x5F, 0xE0)),
                    QStringLiteral("prejoin-status"), panel));
    col->addWidget(prejoinText(m_m.title(), Tx::pageTitle(), QStringLiteral("prejoin-title"), panel));
    if (m_m.description && !m_m.description->isEmpty())
        col->addWidget(prejoinText(*m_m.description, Tx::bodyMuted(), {}, panel));
    const QDateTime now = Clock::current().now();
    // The zone conversion is for display only. The countdown below uses startsAt directly, because
    // secsTo compares moments in time whatever their zones.
    const QString when = toTashkent(m_m.startsAt).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    auto info = [&](const char *label, const QString &value) {
        auto *row = new QHBoxLayout;
        row->addWidget(prejoinText(orv::tr(label), Tx::caption(), {}, panel));
        row->addWidget(prejoinText(value, Tx::body(), {}, panel), 1);
        col->addLayout(row);
    };
    info("meet.pre.time",
         orv::tr("meet.pre.timeVal", {{"when", when}, {"n", QString::number(m_m.durationMin)}}));
    if (m_m.hostName && !m_m.hostName->isEmpty())
        info("meet.pre.host", *m_m.hostName);
    // A live meeting that nobody has joined yet still shows just the number invited, not a zero.
    info("meet.pre.people",
         live && m_m.joinedCount > 0
             ? orv::tr("meet.pre.peopleLive", {{"a", QString::number(m_m.participantsCount)},
                                               {"b", QString::number(m_m.joinedCount)}})
             : orv::tr("meet.pre.peopleInvited", {{"a", QString::number(m_m.participantsCount)}}));
    col->addSpacing(6);
    col->addWidget(prejoinText(orv::tr("meet.pre.rules"), Tx::panelTitle(), {}, panel));
    auto rule = [&](const char *title, const char *text) {
        col->addWidget(prejoinText(orv::tr(title), Tx::bodyStrong(), {}, panel));
        col->addWidget(prejoinText(orv::tr(text), Tx::caption(), {}, panel));
    };
    if (m_m.requireCamera)
        rule("meet.cond.camera", "meet.pre.rule.camera");
    if (m_m.faceCheck)
        rule("meet.cond.face", "meet.pre.rule.face");
    rule("meet.pre.rule.time", "meet.pre.rule.time.text");
    if (m_m.recording)
        rule("meet.pre.rule.rec", "meet.pre.rule.rec.text");
    // The camera list is also empty before the first listing is done, so the warning waits until
    // loading has ended.
    if (live && m_m.requireCamera && m_cameras.isEmpty() && !m_loading)
        col->addWidget(prejoinText(orv::tr("meet.pre.noCamWarn"),
                                   Tx::body().withColor(QColor(0xD9, 0x80, 0x14)),
                                   QStringLiteral("prejoin-nocam-warn"), panel));
    col->addStretch(1);
    // Before the meeting is live the button gets an empty action. join() checks the status again
    // itself, so a call from elsewhere cannot open the room early either.
    Btn *joinBtn = Btn::primary(
        orv::tr(live ? "meet.pre.join" : "meet.pre.wait"),
        {.key = QStringLiteral("prejoin-join"),
         .onPressed = live ? std::function<void()>([this] { join(); }) : std::function<void()>()});
    joinBtn->setFixedHeight(52);
    col->addWidget(joinBtn);
    const qint64 left = now.secsTo(m_m.startsAt);
    // Live is tested first, so a meeting that started early or late shows no countdown. Otherwise
    // 90 seconds left gives 01:30, exactly 0 still gives 00:00, and from -1 on the start counts as
    // overdue.
    const QString hint = live       ? orv::tr("meet.pre.hint.live")
                         : left < 0 ? orv::tr("meet.pre.hint.overdue")
                                    : orv::tr("meet.pre.hint.wait", {{"t", prejoinCountdown(left)}});
    col->addWidget(prejoinText(hint, Tx::caption(), QStringLiteral("prejoin-hint"), panel));
    return panel;
}

} // namespace orv
