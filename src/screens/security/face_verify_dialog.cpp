/*
 * Films a user through the steps of a server challenge, sends the frames and closes with the
 * ticket. show() owns the dialog for one check; startCamera() brings up the picture, run() goes
 * through challenge, capture and sending, and fail() turns a server code into a message, a lock or
 * another mode. They share m_mode, m_phase, m_cameraFailure and m_steps. rebuildBody() lays out
 * the parts for a mode and refresh() redraws what depends on the rest, so a state change must be
 * followed by one of them. The coroutines check after waiting that the dialog still stands,
 * because it can close during a wait.
 */
#include "screens/security/face_verify_dialog.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "screens/security/face_camera.h"
#include "screens/security/qt_face_camera.h"
#include "screens/security/sample_face_camera.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/field_box.h"
#include "widgets/icon_badge.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/spinner.h"
#include "widgets/state_box.h"
#include "widgets/status_pill.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// One shared set of timings, made on first use. A dialog copies it when it is built, so a later
// setDefaultTimings() leaves open dialogs as they are.
FaceDialogTimings &timingsStore()
{
    static FaceDialogTimings timings;
    return timings;
}

// The oval the user puts the face in, the veil outside it and the progress ring round it.
class OvalMask final : public QWidget
{
public:
    explicit OvalMask(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("face-oval"));
    }
    void set(double progress, const QColor &color)
    {
        // Called on each animation tick and from each refresh() with a preview; an unchanged value
        // costs no repaint.
        if (progress == m_progress && color == m_color)
            return;
        m_progress = progress;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The oval is sized from the height alone and centred at 44 % of it, which leaves room for
        // the instruction below. In a 400 by 300 preview it is 222 high and about 169 wide, from y
        // = 21 to y = 243, with 57 pixels free underneath.
        const double h = height() * 0.74;
        const double w = h * 0.76;
        const QRectF oval(width() / 2.0 - w / 2, height() * 0.44 - h / 2, w, h);
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath inside;
        inside.addEllipse(oval);
        p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, int(0.42 * 255)));
        p.setPen(QPen(QColor(255, 255, 255, int(0.75 * 255)), 2));
        p.drawEllipse(oval);
        const double progress = std::clamp(m_progress, 0.0, 1.0);
        // At zero nothing is drawn, since a round cap would leave a dot at the top. A progress of
        // 0.25 spans -1440 sixteenths, a quarter turn clockwise from twelve to three o'clock, on
        // an oval 4 pixels outside the white line.
        if (progress > 0) {
            QPen ring(m_color, 5);
            ring.setCapStyle(Qt::RoundCap);
            p.setPen(ring);
            // Qt counts angles anticlockwise in sixteenths of a degree: start at the top, run clockwise.
            p.drawArc(oval.adjusted(-4, -4, 4, 4), 90 * 16, -int(std::lround(progress * 360 * 16)));
        }
    }

private:
    double m_progress = 0;
    QColor m_color{0x1F, 0x5F, 0xE0};
};

// The person glyph serves "center" as well as a step name not listed here.
Glyph stepGlyph(const QString &step)
{
    if (step == QLatin1String("turn_left"))
        return Glyph::ArrowBack;
    if (step == QLatin1String("turn_right"))
        return Glyph::ArrowForward;
    if (step == QLatin1String("eyes_closed"))
        return Glyph::History;
    return Glyph::Person;
}

// A note centred over the preview: an optional spinner or icon and a line of text.
QWidget *previewNote(QWidget *parent, const QString &text, const QString &key, bool spinner,
                     std::optional<Glyph> icon = std::nullopt)
{
    auto *box = new QWidget(parent);
    box->setObjectName(key);
    auto *col = new QVBoxLayout(box);
    col->setAlignment(Qt::AlignCenter);
    col->setSpacing(Space::kM);
    if (spinner)
        col->addWidget(new Spinner(26, QColor(Qt::white), box), 0, Qt::AlignHCenter);
    if (icon)
        col->addWidget(new IconBadge(*icon, Tone::Success, 40, box), 0, Qt::AlignHCenter);
    TextStyle style = Tx::bodyStrong();
    auto *label = new PlainLabel(text, style, box);
    label->setStyleSheet(QStringLiteral("color: white;"));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    col->addWidget(label);
    return box;
}

} // namespace

// The step name comes from the server, so a text key is built from it only when it is in the known
// list; any other name gets the general label and the check can still go on.
QString faceStepLabel(const QString &step)
{
    static const QStringList known{QStringLiteral("center"), QStringLiteral("turn_left"),
                                   QStringLiteral("turn_right"), QStringLiteral("eyes_closed")};
    if (known.contains(step))
        return orv::tr((QStringLiteral("face.step.") + step).toStdString());
    return orv::tr("face.step.other");
}

FaceDialogTimings FaceVerifyDialog::defaultTimings()
{
    return timingsStore();
}

void FaceVerifyDialog::setDefaultTimings(FaceDialogTimings timings)
{
    timingsStore() = timings;
}

// Builds the parts that last as long as the dialog, then the body for the mode, then starts the
// camera. That order matters: rebuildBody() moves the password box and asks the camera for its
// view, and startCamera() runs at once up to its first wait, with a refresh() that needs the body.
FaceVerifyDialog::FaceVerifyDialog(QWidget *context, OrvApi &api, std::unique_ptr<FaceCamera> camera,
                                   std::optional<FaceDialogMode> mode,
                                   std::optional<FaceRequirement> requirement, FaceDialogTimings timings,
                                   bool sampleOffered)
    : OrvDialog(context, QString())
    , m_api(api)
    , m_camera(std::move(camera))
    , m_timings(timings)
    , m_sampleOffered(sampleOffered)
    , m_ring(new QVariantAnimation(this))
    , m_cameraTimer(new QTimer(this))
    , m_lockTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("face-dialog"));
    // The dialog is never smaller than its content (the preview has a fixed size).
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
    // The base dialog's own heading gives way to the header that rebuildBody() makes.
    if (auto *heading = findChild<QWidget *>(QStringLiteral("dialog-title")))
        heading->hide();
    // A given mode wins over the requirement, and with neither the dialog verifies. A requirement
    // with enrolled false and canSelfEnroll false ends in HrOnly, which films nothing.
    if (mode)
        m_mode = *mode == FaceDialogMode::Enroll ? Mode::Enroll : Mode::Verify;
    else if (!requirement || requirement->enrolled)
        m_mode = Mode::Verify;
    else
        m_mode = requirement->canSelfEnroll ? Mode::Enroll : Mode::HrOnly;

    // The value is the share of the current step that has passed; run() sets the duration per
    // step.
    m_ring->setStartValue(0.0);
    m_ring->setEndValue(1.0);
    connect(m_ring, &QVariantAnimation::valueChanged, this, [this] { updateRing(); });
    m_cameraTimer->setSingleShot(true);
    // A camera that started but gave no picture in time counts as in use elsewhere. It is stopped
    // here so that the device is free before a retry.
    connect(m_cameraTimer, &QTimer::timeout, this, [this] {
        if (!alive() || m_camera->isReady() || m_cameraFailure)
            return;
        m_cameraFailure = FaceCameraFailure::Busy;
        m_camera->stop();
        refresh();
    });
    m_lockTimer->setSingleShot(true);
    connect(m_lockTimer, &QTimer::timeout, this, &FaceVerifyDialog::onLockTimer);
    // canStart() depends on the ready flag, so the start button gains or loses its handler here.
    // The connection belongs to this camera object; useSampleCamera() has to make it again for its
    // own.
    connect(m_camera.get(), &FaceCamera::readyChanged, this, [this] {
        if (alive())
            refresh();
    });

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("face-password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(orv::tr("face.password.hint"));
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData
                                    | Qt::ImhNoAutoUppercase);
    // textEdited reports the user's typing, not setText(), so the error goes away as soon as the
    // entry is corrected.
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        if (m_passwordError)
            setPasswordError(std::nullopt);
    });
    // Return works whatever the buttons show; run() checks canStart() itself, so this path can't
    // begin a second check.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { spawn(run(), "face check"); });
    m_passwordBox = new FieldBox(orv::tr("face.password"), m_password, false, std::nullopt, std::nullopt, this);

    rebuildBody();
    if (m_mode != Mode::HrOnly)
        spawn(startCamera(), "face camera");
}

// Disconnecting comes before stop(), so a ready change sent while stopping can't reach a dialog
// that is being taken apart. After done() this repeats the stop, which also covers a dialog
// destroyed without being closed.
FaceVerifyDialog::~FaceVerifyDialog()
{
    m_disposed = true;
    if (m_camera) {
        disconnect(m_camera.get(), nullptr, this, nullptr);
        m_camera->stop();
    }
}

// Uses open(), which returns at once, and waits for finished instead of running a nested event
// loop. The coroutine owns the dialog, so the result is copied out before the dialog goes. It's
// empty unless run() reached its end.
QCoro::Task<std::optional<FaceTicket>> FaceVerifyDialog::show(QWidget *context, OrvApi &api,
                                                              FaceCameraSource cameras,
                                                              std::optional<FaceDialogMode> mode,
                                                              std::optional<FaceRequirement> requirement)
{
    const auto dialog = std::make_unique<FaceVerifyDialog>(context, api, cameras.camera(), mode, requirement,
                                                           defaultTimings(), cameras.sampleOffered);
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
    const std::optional<FaceTicket> ticket = dialog->result();
    co_return ticket;
}

// False before open() as well as after closing. Code that may run while the dialog is still being
// built, such as startCamera(), therefore tests m_disposed instead.
bool FaceVerifyDialog::alive() const
{
    return !m_disposed && isVisible();
}

// Compared with the clock at each call, so a lock ends without being cleared; onLockTimer() only
// has to redraw.
bool FaceVerifyDialog::locked() const
{
    return m_lockedUntil && *m_lockedUntil > Clock::current().now();
}

// The one rule for starting a check, used by run() and for the buttons' handlers. Limiting the
// phase to Ready and Error keeps a second run out while one is filming, sending or showing its
// success.
bool FaceVerifyDialog::canStart() const
{
    return m_mode != Mode::HrOnly && !m_cameraFailure && !m_cameraStarting && m_camera->isReady() && !locked()
           && (m_phase == Phase::Ready || m_phase == Phase::Error);
}

// accept() and reject() both come through here, which makes it the place to release the device.
// Setting m_disposed first makes waiting coroutines give up when they resume, and the disconnect
// keeps stop() from causing another refresh().
void FaceVerifyDialog::done(int result)
{
    if (!m_disposed) {
        m_disposed = true;
        m_cameraTimer->stop();
        m_lockTimer->stop();
        m_ring->stop();
        disconnect(m_camera.get(), nullptr, this, nullptr);
        m_camera->stop();
    }
    OrvDialog::done(result);
}

QCoro::Task<> FaceVerifyDialog::startCamera()
{
    QPointer<FaceVerifyDialog> self(this);
    m_cameraTimer->stop();
    // Read before the reset below, which would wipe the only sign that an earlier start failed.
    const bool retry = m_cameraFailure.has_value();
    m_cameraFailure.reset();
    m_cameraStarting = true;
    refresh();
    // Kept in a local until the check below, because the members may be gone once start() comes
    // back.
    std::optional<FaceCameraFailure> failure;
    try {
        co_await m_camera->start();
    } catch (const FaceCameraException &e) {
        failure = e.failure();
    } catch (...) {
        failure = FaceCameraFailure::Failed;
    }
    // alive() would be wrong here: the constructor starts the camera before the dialog is visible,
    // and a quick start would then leave m_cameraStarting set for good.
    if (!self || m_disposed)
        co_return;
    m_cameraStarting = false;
    m_cameraFailure = failure;
    // A retry that finds the same trouble would otherwise look as if the button did nothing.
    if (retry && failure) {
        m_message = orv::tr("face.camera.retried", {{QStringLiteral("time"), Fmt::time(Clock::current().now())}});
        m_tone = Tone::Warning;
        // Marks the message as the camera's own, so that a later good start removes it but leaves
        // a message from the check itself in place.
        m_cameraNote = true;
    } else if (!failure && m_cameraNote) {
        m_message.reset();
        m_cameraNote = false;
    }
    // The countdown begins after start() has returned, so time spent inside start() doesn't count.
    // It matters when the device opened but no picture flows yet.
    if (!failure && !m_camera->isReady())
        m_cameraTimer->start(int(m_timings.cameraTimeout.count()));
    refresh();
}

void FaceVerifyDialog::useSampleCamera()
{
    if (m_disposed || !m_sampleOffered)
        return;
    // The old camera is silenced and stopped and its view deleted before the camera itself is
    // replaced. With m_cameraView null, rebuildBody() asks the new camera for a view instead of
    // placing the old one again.
    disconnect(m_camera.get(), nullptr, this, nullptr);
    m_camera->stop();
    delete m_cameraView;
    m_cameraView = nullptr;
    m_camera = std::make_unique<SampleFaceCamera>();
    connect(m_camera.get(), &FaceCamera::readyChanged, this, [this] {
        if (alive())
            refresh();
    });
    if (m_cameraNote) {
        m_message.reset();
        m_cameraNote = false;
    }
    rebuildBody();
    spawn(startCamera(), "face camera");
}

// One attempt from challenge to ticket. A retry enters here again and fetches a new challenge, so
// no steps or frames carry over. After a wait, self is tested before alive(), because alive()
// reads members of a dialog that may be deleted.
QCoro::Task<> FaceVerifyDialog::run()
{
    if (!canStart())
        co_return;
    // Checked before anything is filmed, so that the user doesn't go through all the steps only to
    // be asked for the password.
    if (m_mode == Mode::Enroll && m_password->text().isEmpty()) {
        setPasswordError(orv::tr("face.password.required"));
        m_password->setFocus();
        co_return;
    }
    QPointer<FaceVerifyDialog> self(this);
    const bool enrol = m_mode == Mode::Enroll;
    // Copied now and sent after the filming; the field is disabled meanwhile.
    const QString password = m_password->text();
    m_phase = Phase::Working;
    m_message.reset();
    m_cameraNote = false;
    m_passwordError.reset();
    m_passwordBox->setError(std::nullopt);
    // Clears what the last attempt left, or its step chips would stand there while the new
    // challenge is on its way.
    m_steps.clear();
    m_stepIndex = -1;
    m_capturing = false;
    m_ring->stop();
    m_ring->setCurrentTime(0);
    refresh();
    try {
        FaceChallenge challenge = co_await m_api.faceChallenge(enrol ? FacePurpose::Enroll : FacePurpose::Settings);
        if (!self || !alive())
            co_return;
        m_steps = challenge.steps;
        refresh();
        FaceFrames frames;
        const qint64 count = challenge.framesPerStep();
        // The requested width is capped at 480, and zero or less means 480: 320 stays 320, while
        // 1280 and 0 both give 480.
        const int width = challenge.frameWidth > 0 ? int(std::min<qint64>(challenge.frameWidth, 480)) : 480;
        // The frames are spread evenly over the step. With 2 seconds, a scale of 1 and 8 frames,
        // stepMs is 2000 and a grab starts every 250 ms.
        const double stepMs = challenge.stepSeconds * 1000 * m_timings.stepScale;
        const auto interval = std::chrono::milliseconds(std::lround(stepMs / double(count)));
        for (int k = 0; k < m_steps.size(); ++k) {
            const QString step = m_steps.at(k);
            m_stepIndex = k;
            // Between steps the ring is empty and the hint asks the user to get ready; the pause
            // gives time to read the instruction before filming. The first step has a pause of its
            // own.
            m_capturing = false;
            stopRing();
            refresh();
            co_await QCoro::sleepFor(k == 0 ? m_timings.firstPause : m_timings.pause);
            if (!self || !alive())
                co_return;
            m_capturing = true;
            // Keeps at least 1 ms where a small stepScale would round the duration to 0.
            m_ring->setDuration(int(std::max<long>(1, std::lround(stepMs))));
            m_ring->start();
            refresh();
            // Grabs run side by side; the step waits for them all at its end.
            std::vector<QCoro::Task<QByteArray>> grabs;
            grabs.reserve(size_t(count));
            for (qint64 i = 0; i < count; ++i) {
                if (!self || !alive())
                    co_return;
                // A QCoro task starts running when it is made, so the grab begins here and the
                // sleep only spaces the starts. A slow encoding thus doesn't delay the next
                // picture.
                grabs.push_back(m_camera->grab(width));
                co_await QCoro::sleepFor(interval);
            }
            QList<QByteArray> got;
            // Touches only locals, so one check after the loop is enough even if the dialog closes
            // while a grab is awaited. Empty results are grabs without a good picture and are
            // dropped.
            for (QCoro::Task<QByteArray> &grab : grabs) {
                const QByteArray jpeg = co_await std::move(grab);
                if (!jpeg.isEmpty())
                    got.append(jpeg);
            }
            if (!self || !alive())
                co_return;
            // Three good frames are the least for a step. If 8 grabs give 2 pictures, the whole
            // attempt ends here and nothing is sent.
            if (got.size() < 3) {
                showMessage(orv::tr("face.err.noFrames"), Tone::Danger);
                co_return;
            }
            frames.insert(step, got);
            // With closed eyes the user can't see the screen; the sound tells them that the step
            // is over.
            if (step == QLatin1String("eyes_closed"))
                QApplication::beep();
        }
        m_phase = Phase::Sending;
        m_capturing = false;
        refresh();
        // Only enrolment sends the password; a verification sends the frames alone.
        QCoro::Task<FaceTicket> send = enrol ? m_api.faceEnroll(challenge.challengeId, frames, password)
                                             : m_api.faceVerify(challenge.challengeId, frames);
        const FaceTicket ticket = co_await std::move(send);
        if (!self || !alive())
            co_return;
        m_phase = Phase::Success;
        stopRing();
        // The device is released before the success note is shown, not after the delay.
        m_camera->stop();
        refresh();
        co_await QCoro::sleepFor(m_timings.successDelay);
        if (!self || !alive())
            co_return;
        // Set right before accept(), so a dialog closed in any other way carries no ticket.
        m_result = ticket;
        accept();
    } catch (const ApiError &e) {
        // The error may arrive after the dialog has closed; then there's nobody left to tell.
        if (self && alive())
            fail(e);
    } catch (...) {
        if (self && alive())
            showMessage(orv::tr("face.err.generic"), Tone::Danger);
    }
}

// stop() alone leaves the animation at its last value; going back to time 0 empties the ring for
// the next step.
void FaceVerifyDialog::stopRing()
{
    m_ring->stop();
    m_ring->setCurrentTime(0);
}

// The common end of a failed attempt. Phase::Error brings the retry button and makes canStart()
// possible again. The steps stay, so the chips still show how far the attempt came: a stop at
// index 2 leaves the first two marked as done.
void FaceVerifyDialog::showMessage(const QString &message, Tone tone)
{
    stopRing();
    m_phase = Phase::Error;
    m_capturing = false;
    m_message = message;
    m_tone = tone;
    refresh();
}

void FaceVerifyDialog::setPasswordError(std::optional<QString> error)
{
    m_passwordError = std::move(error);
    m_passwordBox->setError(m_passwordError);
}

// Must be called with the dialog alive. Each branch ends in a redraw, directly or through
// showMessage() or rebuildBody(). Codes not listed fall to the general error text, where a network
// error is a warning and not a failure.
void FaceVerifyDialog::fail(const ApiError &e)
{
    const QString code = e.code;
    // Names the step the server blames when its details carry one, otherwise uses the text without
    // a step.
    const auto stepText = [&e](const char *withStep, const char *without) {
        const std::optional<QString> step = jr::str(jr::at(e.details, "step"));
        if (step && !step->isEmpty())
            return orv::tr(withStep, {{QStringLiteral("step"), faceStepLabel(*step)}});
        return orv::tr(without);
    };
    // Returns to Ready instead of Error, because the message stands at the password field and not
    // in the banner. The steps are cleared since the next attempt gets a new challenge.
    const auto passwordBack = [this](const char *key) {
        stopRing();
        m_phase = Phase::Ready;
        m_capturing = false;
        m_steps.clear();
        m_stepIndex = -1;
        setPasswordError(orv::tr(key));
        m_password->setFocus();
        refresh();
    };
    // The server knows better than the mode the dialog was opened with, so it changes mode in
    // place. Enroll keeps the camera running and waits for a new start; HrOnly has no picture to
    // show and lets the device go.
    if (code == QLatin1String("FACE_NOT_ENROLLED")) {
        stopRing();
        const bool self = jr::b(jr::at(e.details, "can_self_enroll"));
        m_mode = self ? Mode::Enroll : Mode::HrOnly;
        if (m_mode == Mode::HrOnly)
            m_camera->stop();
        m_phase = Phase::Ready;
        m_steps.clear();
        m_stepIndex = -1;
        m_capturing = false;
        m_message.reset();
        rebuildBody();
    } else if (code == QLatin1String("FACE_ALREADY_ENROLLED")) {
        // Enrolment turns into verification in the same dialog, so the user can go straight on
        // with the retry button.
        m_mode = Mode::Verify;
        rebuildBody();
        showMessage(orv::tr("face.err.alreadyEnrolled"), Tone::Info);
    } else if (code == QLatin1String("FACE_LOCKED")) {
        const QDateTime now = Clock::current().now();
        const std::optional<QDateTime> until = jr::dt(jr::at(e.details, "locked_until"));
        // Without a valid time the lock is taken as 600 seconds: an answer at 12:00 locks until
        // 12:10, and the message then names no time. The timer's cap of 24 hours is 86,400,000 ms,
        // which fits the int that start() takes.
        m_lockedUntil = until && until->isValid() ? *until : now.addSecs(600);
        m_lockTimer->stop();
        // A lock already past fires at once; a far one is capped at the timer's range and re-armed.
        const qint64 ms = std::clamp<qint64>(now.msecsTo(*m_lockedUntil), 0, 24LL * 3600 * 1000);
        m_lockTimer->start(int(ms));
        showMessage(until && until->isValid() ? orv::tr("face.err.locked", {{QStringLiteral("time"), Fmt::time(*until)}})
                                       : orv::tr("face.err.locked.any"),
             Tone::Danger);
    } else if (code == QLatin1String("FACE_NOT_DETECTED")) {
        showMessage(stepText("face.err.notDetected", "face.err.notDetected.any"), Tone::Danger);
    } else if (code == QLatin1String("FACE_LIVENESS_FAILED")) {
        showMessage(stepText("face.err.liveness", "face.err.liveness.any"), Tone::Danger);
    } else if (code == QLatin1String("FACE_MISMATCH")) {
        showMessage(orv::tr("face.err.mismatch"), Tone::Danger);
    } else if (code == QLatin1String("FACE_CHALLENGE_EXPIRED")) {
        // Trying again is enough here, because run() begins by asking for a new challenge.
        showMessage(orv::tr("face.err.expired"), Tone::Warning);
    } else if (code == QLatin1String("INVALID_PASSWORD")) {
        passwordBack("face.err.password");
    } else if (code == QLatin1String("REAUTH_REQUIRED")) {
        passwordBack("face.password.required");
    } else if (code == QLatin1String("COMING_SOON")) {
        showMessage(orv::tr("face.err.unavailable"), Tone::Warning);
    } else if (code == QLatin1String("FACE_ENGINE_UNAVAILABLE")) {
        showMessage(orv::tr("face.err.engine"), Tone::Warning);
    } else if (code == QLatin1String("FACE_BELONGS_TO_OTHER")) {
        showMessage(orv::tr("face.err.belongsToOther"), Tone::Danger);
    } else if (code == QLatin1String("VALIDATION_FAILED")) {
        showMessage(orv::tr("face.err.badFrames"), Tone::Warning);
    } else {
        showMessage(errorDisplayText(e), e.isNetwork() ? Tone::Warning : Tone::Danger);
    }
}

void FaceVerifyDialog::onLockTimer()
{
    if (!alive() || !m_lockedUntil)
        return;
    const qint64 left = Clock::current().now().msecsTo(*m_lockedUntil);
    // Time can be left when the wait was capped: a lock of three days wakes here after one, finds
    // 48 hours left and waits again. Once the lock is over, the redraw gives the button its
    // handler back.
    if (left > 0) {
        m_lockTimer->start(int(std::min<qint64>(left, 24LL * 3600 * 1000)));
        return;
    }
    refresh();
}

void FaceVerifyDialog::rebuildBody()
{
    // The password field and the camera picture survive a change of mode; everything else is rebuilt.
    m_passwordBox->setParent(this);
    // Both are taken out of the old body first, because deleting a widget deletes its children
    // too.
    m_passwordBox->hide();
    if (m_cameraView)
        m_cameraView->setParent(this), m_cameraView->hide();
    delete m_header;
    delete m_body;
    delete m_actions;
    m_header = new QWidget(this);
    auto *head = new QHBoxLayout(m_header);
    head->setContentsMargins(0, 0, 0, Space::kL);
    head->setSpacing(Space::kL);
    const bool enrol = m_mode == Mode::Enroll;
    head->addWidget(new IconBadge(enrol ? Glyph::Plus : Glyph::Person, Tone::Info, 40, m_header), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Space::kXxs);
    auto *title = new PlainLabel(orv::tr(enrol ? "face.title.enroll" : "face.title.verify"), Tx::dialogTitle(), m_header);
    title->setObjectName(QStringLiteral("face-title"));
    titles->addWidget(title);
    auto *subtitle = new PlainLabel(orv::tr(enrol ? "face.subtitle.enroll" : "face.subtitle.verify"), Tx::bodyMuted(), m_header);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    head->addWidget(new IconBtn(Glyph::Close, orv::tr("btn.close"),
                                {.key = QStringLiteral("face-close"), .onPressed = [this] {
                                     if (!m_disposed)
                                         reject();
                                 }},
                                m_header),
                    0, Qt::AlignTop);
    content()->addWidget(m_header);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("face-body"));
    // These pointed into the old body and went with it. In HrOnly m_preview stays null, which is
    // how refresh() knows to skip the picture, steps and note.
    m_preview = nullptr;
    m_mask = nullptr;
    m_layers = nullptr;
    if (m_mode == Mode::HrOnly) {
        auto *col = lay::column(m_body);
        auto *box = new StateBox(Glyph::LockPerson, orv::tr("face.hrOnly.title"), orv::tr("face.err.notEnrolled"),
                                 nullptr, Tone::Warning, false, m_body);
        box->setObjectName(QStringLiteral("face-hr-only"));
        col->addWidget(box);
        m_body->setMinimumWidth(432);
        setMaximumWidth(520);
    } else {
        // The larger preview needs 860 pixels of usable screen height and is for verification
        // only: on a screen of 900 it is 400 by 300, on one of 800 it is 360 by 270. Enrolment
        // takes the small size since the password column stands beside it.
        const bool tall = !screen() || screen()->availableGeometry().height() >= 860;
        const QSize size = enrol || !tall ? QSize(360, 270) : QSize(400, 300);
        m_preview = new QWidget(m_body);
        m_preview->setObjectName(QStringLiteral("face-preview-box"));
        m_preview->setFixedSize(size);
        m_preview->setAutoFillBackground(true);
        QPalette dark = m_preview->palette();
        dark.setColor(QPalette::Window, QColor(0x10, 0x14, 0x1C));
        m_preview->setPalette(dark);
        // Built once per camera and then moved from body to body, so a change of mode doesn't
        // interrupt the picture. Mirroring applies to this view alone.
        if (!m_cameraView) {
            m_cameraView = m_camera->buildPreview(m_preview);
            if (auto *view = qobject_cast<FacePreviewView *>(m_cameraView))
                view->setMirrored(true);
        }
        // Reparenting hides a widget; refresh() makes the view visible again. View and mask are
        // placed by hand on the same area, and the mask is made later so that it lies above the
        // picture.
        m_cameraView->setParent(m_preview);
        m_cameraView->setGeometry(QRect(QPoint(), size));
        m_mask = new OvalMask(m_preview);
        m_mask->setGeometry(QRect(QPoint(), size));
        auto *left = new QVBoxLayout;
        left->setSpacing(Space::kL);
        left->addWidget(m_preview, 0, Qt::AlignHCenter);
        // Empty slots that keep the place of the step row and the note, which refresh() deletes
        // and makes anew.
        m_stepsSlot = new QVBoxLayout;
        left->addLayout(m_stepsSlot);
        m_noteSlot = new QVBoxLayout;
        if (enrol) {
            auto *row = lay::row(m_body, Space::kPage);
            row->addLayout(left);
            auto *right = new QVBoxLayout;
            right->setSpacing(Space::kL);
            auto *note = new InfoBanner(orv::tr("face.enroll.explain"), Tone::Info, Glyph::InfoCircle, nullptr, m_body);
            note->setObjectName(QStringLiteral("face-enroll-note"));
            right->addWidget(note);
            // The password box joins the body only for enrolment; in the other modes it stays
            // hidden on the dialog. It needs show() because rebuildBody() hid it above.
            m_passwordBox->setParent(m_body);
            m_passwordBox->show();
            right->addWidget(m_passwordBox);
            right->addLayout(m_noteSlot);
            right->addStretch(1);
            row->addLayout(right, 1);
            m_body->setMinimumWidth(712);
            setMaximumWidth(820);
        } else {
            auto *col = lay::column(m_body, Space::kL);
            col->addLayout(left);
            col->addLayout(m_noteSlot);
            // The body is 52 pixels wider than the preview, so 452 for the large one and 412 for
            // the small one.
            m_body->setMinimumWidth(std::min(472, size.width() + 52));
            setMaximumWidth(520);
        }
    }
    content()->addWidget(m_body);
    m_actions = new QWidget(this);
    m_actionsRow = new QHBoxLayout(m_actions);
    m_actionsRow->setContentsMargins(0, Space::kXl, 0, 0);
    m_actionsRow->setSpacing(Space::kM);
    content()->addWidget(m_actions);
    // Both were children of the deleted body. refresh() deletes whatever they point to, so they
    // are cleared before it runs.
    m_stepsRow = nullptr;
    m_note = nullptr;
    refresh();
}

// The ring follows the animation only while a step is filmed; it is full during sending and
// success and empty otherwise. HrOnly has no mask, hence the early return.
void FaceVerifyDialog::updateRing()
{
    if (!m_mask)
        return;
    const double progress = m_phase == Phase::Sending || m_phase == Phase::Success ? 1.0
                            : m_capturing ? m_ring->currentValue().toDouble()
                                          : 0.0;
    static_cast<OvalMask *>(m_mask)->set(progress, m_phase == Phase::Success ? QColor(0x1F, 0x9D, 0x64)
                                                                             : QColor(0x1F, 0x5F, 0xE0));
}

// Draws the current state without changing it, so it can be called at any time once the body
// exists. The overlay, step row, note and buttons are made anew on each call; no pointer to them
// or their children should be kept across it.
void FaceVerifyDialog::refresh()
{
    if (!m_body)
        return;
    const bool enrol = m_mode == Mode::Enroll;
    const bool busy = m_phase == Phase::Working || m_phase == Phase::Sending;
    // Preview layers.
    if (m_preview) {
        const bool cameraShown = !m_cameraFailure && !m_cameraStarting;
        // The picture is hidden while the camera starts, but the oval stays as a guide; a failure
        // hides both.
        m_cameraView->setVisible(cameraShown);
        m_mask->setVisible(!m_cameraFailure);
        updateRing();
        delete m_layers;
        m_layers = new QWidget(m_preview);
        m_layers->setGeometry(m_preview->rect());
        m_layers->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *stack = new QVBoxLayout(m_layers);
        stack->setContentsMargins(Space::kL, Space::kL, Space::kL, Space::kL);
        if (m_cameraFailure) {
            const QString name = faceCameraFailureName(*m_cameraFailure);
            auto *box = new StateBox(Glyph::CloudOff, orv::tr((QStringLiteral("face.camera.") + name).toStdString()), QString(), nullptr,
                                     Tone::Warning, true, m_layers);
            box->setObjectName(QStringLiteral("face-camera-") + name);
            // The box stands on the dark preview: its texts are light, never the page's dark ink.
            for (auto *label : box->findChildren<PlainLabel *>())
                label->setStyleSheet(QStringLiteral("color: white;"));
            stack->addWidget(box, 0, Qt::AlignCenter);
        } else if (m_cameraStarting || !m_camera->isReady()) {
            // run() stops the camera on success, so it is no longer ready then. Without this test
            // the starting note would stand above the success note.
            if (m_phase != Phase::Success)
                stack->addWidget(previewNote(m_layers, orv::tr("face.camera.starting"),
                                             QStringLiteral("face-camera-starting"), true));
        }
        if (m_phase == Phase::Sending) {
            stack->addWidget(previewNote(m_layers, orv::tr("face.sending"), QStringLiteral("face-sending"), true));
        } else if (m_phase == Phase::Success) {
            // m_stepIndex is -1 until the first step begins, so no instruction shows while the
            // challenge is being fetched.
            stack->addWidget(previewNote(m_layers, orv::tr(enrol ? "face.success.enrolled" : "face.success"),
                                         QStringLiteral("face-success"), false, Glyph::CheckCircle));
        } else if (m_phase == Phase::Working && m_stepIndex >= 0 && m_stepIndex < m_steps.size()) {
            const QString step = m_steps.at(m_stepIndex);
            // Pushes the instruction to the bottom, away from the face in the oval.
            stack->addStretch(1);
            auto *line = new QWidget(m_layers);
            line->setObjectName(QStringLiteral("face-instruction-") + step);
            auto *col = new QVBoxLayout(line);
            col->setSpacing(Space::kXxs);
            col->addWidget(new IconBadge(stepGlyph(step), Tone::Info, 28, line), 0, Qt::AlignHCenter);
            auto *what = new PlainLabel(faceStepLabel(step), Tx::bodyStrong(), line);
            what->setStyleSheet(QStringLiteral("color: white;"));
            what->setAlignment(Qt::AlignHCenter);
            col->addWidget(what);
            const char *second = step == QLatin1String("eyes_closed") ? "face.step.eyes_closed.hint"
                                 : m_capturing                           ? "face.step.hold"
                                                                         : "face.step.ready";
            auto *hint = new PlainLabel(orv::tr(second), Tx::caption(), line);
            hint->setStyleSheet(QStringLiteral("color: white;"));
            hint->setAlignment(Qt::AlignHCenter);
            col->addWidget(hint);
            stack->addWidget(line);
        }
        // A child made after its parent was shown stays hidden until show() is called. Raising
        // puts the texts above the picture and the veil.
        m_layers->show();
        m_layers->raise();

        // Steps row.
        delete m_stepsRow;
        m_stepsRow = new QWidget(m_body);
        m_stepsRow->setObjectName(QStringLiteral("face-steps"));
        m_stepsRow->setMaximumWidth(m_preview->width() + 80);
        auto *row = lay::row(m_stepsRow, Space::kS);
        if (m_steps.isEmpty()) {
            // The intro names the start button: it is shown only while that button is.
            if (!m_cameraFailure && m_phase == Phase::Ready) {
                auto *intro = new PlainLabel(orv::tr("face.intro"), Tx::bodyMuted(), m_stepsRow);
                intro->setObjectName(QStringLiteral("face-intro"));
                intro->setAlignment(Qt::AlignHCenter);
                intro->setWordWrap(true);
                row->addWidget(intro, 1);
            }
        } else {
            row->addStretch(1);
            for (int k = 0; k < m_steps.size(); ++k) {
                // With four steps and m_stepIndex 2 while working, the first two chips are done,
                // the third is current and the last neutral. During sending and success all are
                // done.
                const bool doneStep = k < m_stepIndex || m_phase == Phase::Sending || m_phase == Phase::Success;
                const bool current = k == m_stepIndex && m_phase == Phase::Working;
                auto *chip = new StatusPill(faceStepLabel(m_steps.at(k)),
                                            doneStep ? Tone::Success : current ? Tone::Info : Tone::Neutral, doneStep,
                                            false, m_stepsRow);
                chip->setObjectName(QStringLiteral("face-step-") + m_steps.at(k));
                row->addWidget(chip);
            }
            row->addStretch(1);
        }
        m_stepsSlot->addWidget(m_stepsRow);

        // Hint or banner, then the privacy note.
        delete m_note;
        m_note = new QWidget(m_body);
        auto *col = lay::column(m_note, Space::kM);
        // A message takes the place of the general hint; the privacy note stays below either of
        // them.
        if (m_message) {
            auto *banner = new InfoBanner(*m_message, m_tone,
                                          m_tone == Tone::Danger ? Glyph::ErrorCircle : Glyph::InfoCircle, nullptr, m_note);
            banner->setObjectName(QStringLiteral("face-error"));
            col->addWidget(banner);
        } else {
            auto *hint = new PlainLabel(orv::tr("face.hint"), Tx::bodyMuted(), m_note);
            hint->setWordWrap(true);
            col->addWidget(hint);
        }
        auto *privacy = new PlainLabel(orv::tr("face.privacy"), Tx::caption(), m_note);
        privacy->setWordWrap(true);
        col->addWidget(privacy);
        m_noteSlot->addWidget(m_note);
        // Closed while filming and sending, when the password has already been copied by run().
        m_password->setEnabled(m_phase == Phase::Ready || m_phase == Phase::Error);
    }

    // The dialog follows its content (a banner, a mode with other parts); wrapped texts are measured
    // once the new parts stand.
    QTimer::singleShot(0, this, [self = QPointer<FaceVerifyDialog>(this)] {
        // The call comes one turn of the event loop later, when the dialog may have been closed.
        if (!self || !self->isVisible())
            return;
        QLayout *top = self->layout();
        top->activate();
        // The width only grows, so the dialog doesn't jump sideways between states, while the
        // height is worked out for that width and may shrink again when a banner goes.
        const int w = std::max(self->width(), top->totalMinimumSize().width());
        const int h = top->hasHeightForWidth() ? top->totalHeightForWidth(w) : top->totalSizeHint().height();
        self->resize(w, std::max(h, top->totalMinimumSize().height()));
    });

    // Actions.
    lay::clear(m_actionsRow, {.hide = false});
    // run() and startCamera() call refresh() before their first wait, so this row can be replaced
    // during the press of one of its own buttons.
    m_actionsRow->addStretch(1);
    if (m_mode == Mode::HrOnly) {
        m_actionsRow->addWidget(Btn::primary(orv::tr("btn.close"), {.key = QStringLiteral("face-done"), .onPressed = [this] {
                                                                        if (!m_disposed)
                                                                            reject();
                                                                    }}));
        return;
    }
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("face-cancel")});
    // During the success delay the button stays in its place but has no handler, so a late press
    // can't throw the ticket away.
    if (m_phase != Phase::Success)
        cancel->setOnPressed([this] {
            if (!m_disposed)
                reject();
        });
    m_actionsRow->addWidget(cancel);
    const auto runIt = [this] { spawn(run(), "face check"); };
    // A camera failure comes before a failed check: without a picture a new check can't start, so
    // this retry restarts the camera and not the check.
    if (m_cameraFailure) {
        // The sample stands in only for a missing camera, not for one that is denied or in use.
        if (*m_cameraFailure == FaceCameraFailure::NotFound && m_sampleOffered)
            m_actionsRow->addWidget(Btn::secondary(orv::tr("face.camera.sample"),
                                                   {.icon = Glyph::Person, .key = QStringLiteral("face-camera-sample"),
                                                    .onPressed = [this] {
                                                        // The switch rebuilds the actions, this button too:
                                                        // it runs once the press has ended.
                                                        QTimer::singleShot(0, this, [this] { useSampleCamera(); });
                                                    }}));
        m_actionsRow->addWidget(Btn::primary(orv::tr("btn.retry"), {.key = QStringLiteral("face-camera-retry"),
                                                                   .onPressed = [this] { spawn(startCamera(), "face camera"); }}));
    } else if (m_phase == Phase::Error) {
        // An empty handler while canStart() is false, for instance during a lock or before
        // pictures flow. The timers and readyChanged call refresh() when that changes, and the
        // button is then made again with its handler.
        m_actionsRow->addWidget(Btn::primary(orv::tr("btn.retry"), {.icon = Glyph::Refresh, .key = QStringLiteral("face-retry"),
                                                                   .onPressed = canStart() ? std::function<void()>(runIt) : nullptr}));
    } else {
        m_actionsRow->addWidget(Btn::primary(orv::tr("face.btn.start"), {.busy = busy, .key = QStringLiteral("face-start"),
                                                                        .onPressed = canStart() ? std::function<void()>(runIt) : nullptr}));
    }
}

} // namespace orv
