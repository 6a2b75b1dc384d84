/*
 * Shows an incoming alert as a full-page card that rings, plays or shows the message, and reports
 * what the user did. The constructor builds the widgets, starts the ring and sets the missed-call
 * timer; afterwards one phase value moves from ringing through loading to playing or reading, and
 * render() redraws the card from it. Answering stops the ring, sends the acknowledgement and
 * starts play(), whose runs are numbered so that a resumed coroutine can tell it was replaced.
 * Endings chosen by buttons or timers go through close(), while hiding or destroying the dialog
 * goes straight to teardown(), which cancels timers and stops the sound once.
 */
#include "screens/alerts/alert_call_dialog.h"

#include "l10n/tr.h"
#include "platform/spawn.h"
#include "services/alerts/alert_clock.h"
#include "services/alerts/alert_sound.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/modal_place.h"
#include "widgets/plain_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Red marks a critical call and also the dismiss button; other calls take amber. Green is used for
// the answer button.
const QColor kAlertRed(0xD6, 0x39, 0x4B);
const QColor kAlertAmber(0xD9, 0x80, 0x14);
const QColor kAlertGreen(0x1F, 0x9D, 0x64);
// The largest width of the card. The order box also derives its text room from it, so the two must
// change together.
constexpr int kAlertCardWidth = 460;
// Diameter of the bell's solid circle. Bell adds up to 44 px for its rings, which gives its fixed
// 116 px side, so a change here needs that size changed as well.
constexpr int kAlertBell = 72;
constexpr int kAlertRound = 60;

enum class AlertIcon { Speaker, HangUp };

// A loudspeaker with two sound waves, in `color`, inside `box`.
void paintSpeaker(QPainter &p, const QRectF &box, const QColor &color)
{
    // The sign is drawn in a centred square whose side is the shorter side of the box, so a box
    // that is not square does not stretch it. `at` maps coordinates from 0 to 1 into that square:
    // with a side of 26, 0.5 is 13 px from its edge.
    const qreal s = std::min(box.width(), box.height());
    const QPointF o = box.center() - QPointF(s / 2, s / 2);
    auto at = [&](qreal x, qreal y) { return o + QPointF(x * s, y * s); };
    QPainterPath body;
    body.moveTo(at(0.12, 0.38));
    body.lineTo(at(0.30, 0.38));
    body.lineTo(at(0.52, 0.18));
    body.lineTo(at(0.52, 0.82));
    body.lineTo(at(0.30, 0.62));
    body.lineTo(at(0.12, 0.62));
    body.closeSubpath();
    p.fillPath(body, color);
    QPen pen(color, std::max<qreal>(1.5, s * 0.07), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree from three o'clock, so this runs from -50 to
    // +50 degrees and the waves open to the right, away from the cone.
    p.drawArc(QRectF(at(0.44, 0.34), at(0.72, 0.66)), -50 * 16, 100 * 16);
    p.drawArc(QRectF(at(0.40, 0.20), at(0.88, 0.80)), -50 * 16, 100 * 16);
}

// A telephone handset laid down: the hang-up sign.
void paintHangUp(QPainter &p, const QRectF &box, const QColor &color)
{
    const qreal s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    QPainterPath handset;
    const QRectF arc(c.x() - s * 0.42, c.y() - s * 0.22, s * 0.84, s * 0.56);
    // The arc starts at 200 degrees, a little below the left end, and a negative sweep goes
    // clockwise: over the top to -20 degrees, a little below the right end. The thick round-capped
    // pen turns this arch into the handset.
    handset.arcMoveTo(arc, 200);
    handset.arcTo(arc, 200, -220);
    QPen pen(color, s * 0.16, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(handset);
}

// The round action of the ringing card: a raised circle in its colour with a white sign.
class AlertRoundButton final : public QAbstractButton
{
public:
    AlertRoundButton(QColor color, AlertIcon icon, QWidget *parent)
        : QAbstractButton(parent)
        , m_color(std::move(color))
        , m_icon(icon)
    {
        // The widget is 8 px larger than its circle, which leaves a margin for the shadow 2 px
        // below and the focus ring 3 px outside.
        setFixedSize(kAlertRound + 8, kAlertRound + 8);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(4, 3, kAlertRound, kAlertRound);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(circle.translated(0, 2));
        p.setBrush(isDown() ? m_color.darker(115) : (underMouse() ? m_color.lighter(108) : m_color));
        p.drawEllipse(circle);
        // An inset of 17 px on each side leaves a 26 px square of the 60 px circle for the sign.
        const QRectF sign = circle.adjusted(17, 17, -17, -17);
        if (m_icon == AlertIcon::Speaker)
            paintSpeaker(p, sign, Qt::white);
        else
            paintHangUp(p, sign, Qt::white);
        // Drawn last and outside the circle, so that a keyboard user sees which action Space would
        // press.
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(m_color, 2));
            p.drawEllipse(circle.adjusted(-3, -3, 3, 3));
        }
    }

private:
    QColor m_color;
    AlertIcon m_icon;
};

// The white card with its tone bar across the top.
class AlertCardFrame final : public QWidget
{
public:
    AlertCardFrame(QColor tone, QWidget *parent)
        : QWidget(parent)
        , m_tone(std::move(tone))
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(shape, Pal::white());
        // The clip makes the square-edged tone bar follow the card's rounded top corners; without
        // it the bar would stick out past them.
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, width(), 6), m_tone);
    }

private:
    QColor m_tone;
};

// A thin bar: running (a moving segment driven by `phase`) or at a value.
class AlertProgressBar final : public QWidget
{
public:
    AlertProgressBar(QColor tone, QWidget *parent)
        : QWidget(parent)
        , m_tone(std::move(tone))
    {
        setFixedHeight(6);
    }
    // A missing value means the length of the work is unknown and the bar shows the moving
    // segment. With a value the phase is stored but has no effect on the drawing.
    void setState(std::optional<double> value, double phase)
    {
        m_value = value;
        m_phase = phase;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF r(rect());
        p.setBrush(Pal::track());
        p.drawRoundedRect(r, 3, 3);
        p.setBrush(m_tone);
        if (m_value) {
            p.drawRoundedRect(QRectF(0, 0, r.width() * std::clamp(*m_value, 0.0, 1.0), r.height()), 3, 3);
        } else {
            // The segment is 30% of the width and travels from fully outside the left edge to
            // fully outside the right, so the jump at the end of a cycle is not seen. On a 400 px
            // bar it is 120 px wide: x is -120 at phase 0, 140 at 0.5 and 400 at 1.
            const qreal w = r.width() * 0.3;
            const qreal x = (r.width() + w) * m_phase - w;
            p.setClipRect(r);
            p.drawRoundedRect(QRectF(x, 0, w, r.height()), 3, 3);
        }
    }

private:
    QColor m_tone;
    std::optional<double> m_value;
    double m_phase = 0;
};

// Takes the callback and the action by value, so the coroutine's frame keeps its own copies while
// it is suspended and the acknowledgement can finish after the dialog is gone. An empty callback
// is allowed and sends nothing.
QCoro::Task<> ackQuietly(std::function<QCoro::Task<>(QString)> ack, QString action)
{
    if (!ack)
        co_return;
    try {
        QCoro::Task<> sending = ack(action);
        co_await std::move(sending);
    } catch (...) {
        // An acknowledgement that fails changes nothing here: the server's own rules settle the call.
    }
}

// Centred and wrapped, so long server text makes the card taller and not wider.
PlainLabel *alertLine(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new PlainLabel(text, style, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The bell: a circle in the tone colour with a white bell (a speaker while the message plays), and
// while it rings two fading rings half a cycle apart growing from 72 to 116 px.
class AlertCallDialog::Bell final : public QWidget
{
public:
    Bell(QColor tone, QWidget *parent)
        : QWidget(parent)
        , m_tone(std::move(tone))
    {
        setFixedSize(116, 116);
    }
    void setState(double pulse, bool ringing, bool playing)
    {
        m_pulse = pulse;
        m_ringing = ringing;
        m_playing = playing;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QPointF c = QRectF(rect()).center();
        if (m_ringing) {
            for (const double offset : {0.0, 0.5}) {
                // The remainder keeps the second ring within the same cycle. At pulse 0.25 the
                // rings stand at 0.25 (83 px wide, opacity 0.21) and 0.75 (105 px, opacity 0.07);
                // at the end of its cycle a ring is fully transparent, so its restart at 72 px
                // does not show as a jump.
                const double t = std::fmod(m_pulse + offset, 1.0);
                const double d = kAlertBell + 44 * t;
                QColor ring = m_tone;
                ring.setAlphaF(float((1 - t) * 0.28));
                p.setBrush(ring);
                p.drawEllipse(c, d / 2, d / 2);
            }
        }
        p.setBrush(m_tone);
        p.drawEllipse(c, kAlertBell / 2.0, kAlertBell / 2.0);
        const QRectF sign(c.x() - 17, c.y() - 17, 34, 34);
        if (m_playing)
            paintSpeaker(p, sign, Qt::white);
        else
            paintGlyph(p, Glyph::Bell, sign, Qt::white);
    }

private:
    QColor m_tone;
    double m_pulse = 0;
    bool m_ringing = true;
    bool m_playing = false;
};

AlertCallDialog::AlertCallDialog(AlertDialogInputs inputs, AlertClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("alert_call_page"));
    setFocusPolicy(Qt::StrongFocus);
    const QColor toneColor = tone();
    const AlertCall &call = m_in.call;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Space::kPage, Space::kPage, Space::kPage, Space::kPage);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_card = new AlertCardFrame(toneColor, this);
    m_card->setObjectName(QStringLiteral("alert_call"));
    m_card->setMaximumWidth(kAlertCardWidth);
    m_card->setMinimumWidth(360);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The large stretch against 1 on either side gives the card nearly the whole row until it
    // reaches its maximum width; beyond that the side stretches take the rest and keep it centred.
    row->addWidget(m_card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto *col = new QVBoxLayout(m_card);
    col->setContentsMargins(24, 22, 24, 20);
    col->setSpacing(Space::kM);

    m_bell = new Bell(toneColor, m_card);
    col->addWidget(m_bell, 0, Qt::AlignHCenter);

    const QString heading = orv::tr(call.isTest ? "alert.incomingTest" : "alert.incoming").toUpper();
    auto *head = alertLine(heading, Tx::captionStrong().withColor(toneColor), m_card);
    head->setObjectName(QStringLiteral("alert_heading"));
    col->addWidget(head);

    auto *title = alertLine(call.title, Tx::dialogTitle(), m_card);
    title->setObjectName(QStringLiteral("alert_title"));
    col->addWidget(title);

    // Either part may be missing; with neither there is no box, so no empty panel is left on the
    // card.
    if (call.orderNumber || call.product) {
        auto *box = new QWidget(m_card);
        box->setObjectName(QStringLiteral("alert_order"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(QStringLiteral("#alert_order { background: %1; border-radius: 10px; }")
                               .arg(Pal::raised().name()));
        auto *boxCol = new QVBoxLayout(box);
        boxCol->setContentsMargins(Space::kL, Space::kM, Space::kL, Space::kM);
        boxCol->setSpacing(Space::kXxs);
        // 460 less the card's side margins of 48 and 24 more for the box leaves 388 px. The
        // product is cut to that width and the order number to 288, which leaves 100 for the label
        // beside it. The texts are elided once here, not again on resize.
        const int room = kAlertCardWidth - 2 * 24 - 2 * 12;
        if (call.orderNumber) {
            auto *orderRow = new QHBoxLayout;
            auto *name = new PlainLabel(orv::tr("alert.order"), Tx::bodyMuted(), box);
            const QFontMetrics fm(Tx::bodyStrong().font());
            auto *value = new PlainLabel(fm.elidedText(*call.orderNumber, Qt::ElideRight, room - 100),
                                         Tx::bodyStrong(), box);
            value->setObjectName(QStringLiteral("alert_order_number"));
            orderRow->addWidget(name);
            orderRow->addStretch(1);
            orderRow->addWidget(value);
            boxCol->addLayout(orderRow);
        }
        if (call.product) {
            const QFontMetrics fm(Tx::body().font());
            auto *product =
                new PlainLabel(fm.elidedText(*call.product, Qt::ElideRight, room), Tx::body(), box);
            product->setObjectName(QStringLiteral("alert_product"));
            product->setWordWrap(false);
            boxCol->addWidget(product);
        }
        col->addWidget(box);
    }

    auto *text = alertLine(call.text, Tx::body(), m_card);
    text->setObjectName(QStringLiteral("alert_text"));
    col->addWidget(text);

    // The label exists only when the call has a detail, so m_detail must be checked before use.
    // render() keeps it hidden until the call is answered.
    if (call.detail) {
        m_detail = alertLine(*call.detail, Tx::bodyMuted(), m_card);
        m_detail->setObjectName(QStringLiteral("alert_detail"));
        col->addWidget(m_detail);
    }

    col->addSpacing(4);
    m_progressBar = new AlertProgressBar(toneColor, m_card);
    m_progressBar->setObjectName(QStringLiteral("alert_progress"));
    col->addWidget(m_progressBar);
    m_progressText = alertLine(QString(), Tx::caption().withColor(Pal::muted()), m_card);
    m_progressText->setObjectName(QStringLiteral("alert_progress_text"));
    col->addWidget(m_progressText);
    m_readText = alertLine(QString(), Tx::bodyMuted(), m_card);
    m_readText->setObjectName(QStringLiteral("alert_read_text"));
    col->addWidget(m_readText);

    col->addSpacing(6);
    m_ringActions = new QWidget(m_card);
    auto *ringRow = lay::row(m_ringActions);
    // Builds one round button with its caption below. `key` becomes the object name, and the label
    // serves both as the caption and as the accessible name, since the button itself shows only a
    // sign.
    auto roundAction = [this](QColor color, AlertIcon icon, const char *key, const QString &label,
                              std::function<void()> action) {
        auto *holder = new QWidget(m_ringActions);
        auto *v = lay::column(holder, Space::kXs);
        auto *button = new AlertRoundButton(std::move(color), icon, holder);
        button->setObjectName(QString::fromLatin1(key));
        button->setAccessibleName(label);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        v->addWidget(button, 0, Qt::AlignHCenter);
        auto *caption = alertLine(label, Tx::captionStrong(), holder);
        v->addWidget(caption);
        return holder;
    };
    ringRow->addStretch(1);
    ringRow->addWidget(roundAction(kAlertRed, AlertIcon::HangUp, "alert_dismiss", orv::tr("alert.dismiss"),
                                   [this] { dismiss(); }));
    ringRow->addSpacing(56);
    ringRow->addWidget(roundAction(kAlertGreen, AlertIcon::Speaker, "alert_answer", orv::tr("alert.answer"),
                                   [this] { answer(); }));
    ringRow->addStretch(1);
    col->addWidget(m_ringActions);

    // Takes the place of the ring actions once the call is being answered; render() shows one of
    // the two rows at a time.
    m_afterActions = new QWidget(m_card);
    auto *afterRow = lay::row(m_afterActions, Space::kM);
    afterRow->addStretch(1);
    m_replay = Btn::secondary(orv::tr("alert.replay"),
                              {.key = QStringLiteral("alert_replay"), .onPressed = [this] { replay(); }},
                              m_afterActions);
    afterRow->addWidget(m_replay);
    afterRow->addWidget(Btn::primary(
        orv::tr("alert.understood"),
        {.key = QStringLiteral("alert_close"), .onPressed = [this] { understood(); }}, m_afterActions));
    afterRow->addStretch(1);
    col->addWidget(m_afterActions);

    if (m_in.waiting > 0) {
        auto *more = alertLine(orv::tr("alert.more", {{QStringLiteral("n"), QString::number(m_in.waiting)}}),
                               Tx::caption().withColor(Pal::muted()), m_card);
        more->setObjectName(QStringLiteral("alert_more"));
        col->addWidget(more);
    }

    // One cycle from 0 to 1 takes 1.6 s and repeats until stopped. Each step runs render(), so the
    // same value drives the bell's rings and the loading segment. It is started by showEvent, not
    // here.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1600);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { render(); });

    // Has to come after the widgets above are built, because render() uses them without null
    // checks, apart from the detail label.
    render();

    // Opening: the ring starts (nobody waits for it) and the call counts as missed when the ring time ends.
    if (m_in.sound)
        spawn(m_in.sound->startRing(), "alert ring");
    // The ring time is held between one second and one hour: 0 gives 1000 ms and 5000 gives
    // 3600000 ms. It counts from construction, not from the first show. A call that is already
    // being answered or closed is not reported as missed.
    m_ringTimer = m_clock.after(std::clamp<qint64>(m_in.ringSeconds, 1, 3600) * 1000, [this] {
        // The timer has fired and its id is spent; clearing it first keeps teardown() from
        // cancelling an old id. The other timer callbacks do the same.
        m_ringTimer = 0;
        if (m_phase != Phase::Ringing || m_answering || m_closed)
            return;
        sendAck(QStringLiteral("missed"));
        close(true);
    });
}

// Covers a dialog destroyed without being closed or hidden. The timer callbacks hold a plain
// `this`, so they must be cancelled before the object goes.
AlertCallDialog::~AlertCallDialog()
{
    teardown();
}

QColor AlertCallDialog::tone() const
{
    return m_in.call.critical() ? kAlertRed : kAlertAmber;
}

// Holds the picture at a fixed point of the cycle: 0.25 moves the animation to 400 ms. The bell is
// then set directly, because at 1 the endless animation wraps round to 0. Call it once the dialog
// is shown, since showEvent starts a stopped pulse again.
void AlertCallDialog::freezePulse(double value)
{
    m_pulse->stop();
    m_pulse->setCurrentTime(int(value * m_pulse->duration()));
    m_bell->setState(value, m_phase == Phase::Ringing, m_phase == Phase::Playing);
}

void AlertCallDialog::answer()
{
    if (m_phase != Phase::Ringing || m_answering || m_closed || m_tornDown)
        return;
    // Set before the task starts and not cleared again, so a second click, a dismissal or the ring
    // timer cannot settle the same call twice while the ring is being stopped.
    m_answering = true;
    spawn(answerTask(), "alert answer");
}

QCoro::Task<> AlertCallDialog::answerTask()
{
    // Cancelled before the first wait; otherwise the ring time could run out while the sound is
    // stopping.
    cancelTimer(m_ringTimer);
    QPointer<AlertCallDialog> self(this);
    // A copy of the shared pointer keeps the sound service alive across the wait even if the
    // dialog is deleted meanwhile. After the wait, `self` has to be checked before any member is
    // touched.
    const std::shared_ptr<AlertSound> sound = m_in.sound;
    if (sound)
        co_await sound->stop();
    if (!self || m_closed)
        co_return;
    // Sent once the ring has stopped and before the message is fetched, so a slow or failed
    // download does not delay or change the answer.
    sendAck(QStringLiteral("answered"));
    co_await play();
}

// Does nothing once answering has begun; from then on the user leaves through understood(). It
// closes with `missed` false, because the user did react.
void AlertCallDialog::dismiss()
{
    if (m_closed || m_answering || m_tornDown)
        return;
    if (m_phase == Phase::Ringing)
        sendAck(QStringLiteral("dismissed"));
    close(false);
}

void AlertCallDialog::replay()
{
    // Follows the rule by which render() shows the replay button: a message with audio, and either
    // the reading phase or playback whose progress has reached 1. While loading, progress is 0, so
    // a second click cannot start another download.
    if (m_closed || m_tornDown || m_phase == Phase::Ringing || !m_in.call.audioWavUrl)
        return;
    if (m_phase != Phase::Reading && m_progress < 1)
        return;
    spawn(play(), "alert replay");
}

// Ignored while the phase is still ringing, which includes the short time after an answer when the
// ring is being stopped and this button may already be visible.
void AlertCallDialog::understood()
{
    if (m_phase != Phase::Ringing && !m_tornDown)
        close(false);
}

QCoro::Task<> AlertCallDialog::play()
{
    // The number of this run. A replay or teardown() raises m_run, and after each wait this
    // coroutine compares the two and gives up when they differ, so an old run cannot change the
    // state of a newer one.
    const int run = ++m_run;
    // The dialog may be counting down to close after reading or an earlier playback; a replay must
    // not be cut off by that.
    cancelTimer(m_closeTimer);
    if (!m_in.call.audioWavUrl) {
        read(false);
        co_return;
    }
    m_phase = Phase::Loading;
    m_failed = false;
    m_progress = 0;
    render();
    QPointer<AlertCallDialog> self(this);
    // A path fetched once is kept, so a replay plays the same file without another download. After
    // a failed fetch the path stays empty and a replay tries again.
    if (!m_audioPath && m_in.fetchAudio) {
        std::optional<QString> fetched;
        try {
            QCoro::Task<std::optional<QString>> fetching = m_in.fetchAudio();
            fetched = co_await std::move(fetching);
        } catch (...) {
            // A thrown error is treated like an empty result: both end in read(true) below.
            fetched.reset();
        }
        if (!self || run != m_run || m_closed || m_tornDown)
            co_return;
        m_audioPath = fetched;
    }
    if (!m_audioPath) {
        read(true);
        co_return;
    }
    // Copied into the coroutine's frame, so the string stays valid while the sound plays even if
    // the dialog is deleted.
    const QString path = *m_audioPath;
    // The length given with the call wins, then the duration read from the WAV file, then a fixed
    // default. It scales the progress bar and is passed to the sound service.
    const qint64 length =
        m_in.call.audioMs ? *m_in.call.audioMs : wavDurationMs(path).value_or(kDefaultLengthMs);
    m_phase = Phase::Playing;
    m_playStart = m_clock.nowMs();
    m_playLength = length;
    cancelTimer(m_progressTimer);
    // The progress follows the clock every 150 ms; the sound service reports the end.
    auto advance = [this, run](auto &&again) -> void {
        // A lambda cannot name itself, so it receives itself as `again`, and each timer holds a
        // copy for the next step. The chain ends when the run is replaced or the phase is no
        // longer playing.
        m_progressTimer = 0;
        if (run != m_run || m_phase != Phase::Playing)
            return;
        const qint64 elapsed = m_clock.nowMs() - m_playStart;
        // With a length of 6000 ms, 1500 ms elapsed gives 0.25. A length of zero or less counts as
        // finished, which avoids the division. The bar may reach 1 before the sound reports its
        // end; it then stays full and replay becomes available.
        m_progress = m_playLength > 0 ? std::clamp(double(elapsed) / double(m_playLength), 0.0, 1.0) : 1.0;
        render();
        m_progressTimer = m_clock.after(kProgressEveryMs, [again] { again(again); });
    };
    m_progressTimer = m_clock.after(kProgressEveryMs, [advance] { advance(advance); });
    render();

    // Stays false when there is no sound service, so that case ends in the reading phase just like
    // a failed playback.
    bool played = false;
    if (const std::shared_ptr<AlertSound> sound = m_in.sound) {
        QCoro::Task<bool> playing = sound->play(path, length);
        played = co_await std::move(playing);
    }
    // A newer run (a replay) owns the timers now.
    if (!self || run != m_run)
        co_return;
    // Done only after the run check: in a replaced run m_progressTimer would already belong to the
    // newer one.
    cancelTimer(m_progressTimer);
    if (m_closed || m_tornDown)
        co_return;
    if (!played) {
        read(true);
        co_return;
    }
    // Fills the bar even if the sound ended earlier than the length suggested, which also makes
    // the replay button appear for the time left before the dialog closes.
    m_progress = 1;
    render();
    m_closeTimer = m_clock.after(kCloseAfterPlayMs, [this] {
        m_closeTimer = 0;
        close(false);
    });
}

// Falls back to the text already on the card. `failed` picks the line below it: false when the
// call has no audio, true when the audio could not be fetched or played. The dialog then closes by
// itself unless a replay cancels the timer.
void AlertCallDialog::read(bool failed)
{
    if (m_closed || m_tornDown)
        return;
    m_phase = Phase::Reading;
    m_failed = failed;
    render();
    cancelTimer(m_closeTimer);
    m_closeTimer = m_clock.after(kCloseAfterReadMs, [this] {
        m_closeTimer = 0;
        close(false);
    });
}

void AlertCallDialog::close(bool missed)
{
    if (m_closed)
        return;
    // Set before the signal and the page's removal, so a handler that calls back into the dialog
    // cannot close it a second time.
    m_closed = true;
    teardown();
    // A receiver of finished() may delete the dialog, so it is checked before the page is taken
    // down.
    QPointer<AlertCallDialog> self(this);
    Q_EMIT finished(missed);
    if (self)
        ModalPlace::finishPage(this, QVariant(missed));
}

// Nobody waits for the result, so closing is not held up by a slow server.
void AlertCallDialog::sendAck(const QString &action)
{
    spawn(ackQuietly(m_in.ack, action), "alert acknowledgement");
}

// Runs its steps once, whether it is reached from close(), hideEvent() or the destructor. It sends
// no acknowledgement and does not emit finished(); those belong to the callers that know how the
// call ended.
void AlertCallDialog::teardown()
{
    if (m_tornDown)
        return;
    m_tornDown = true;
    cancelTimer(m_ringTimer);
    cancelTimer(m_closeTimer);
    cancelTimer(m_progressTimer);
    // Makes a play() that is still waiting see a different run number and stop when it resumes.
    ++m_run;
    if (m_pulse)
        m_pulse->stop();
    if (m_in.sound)
        spawn(m_in.sound->stop(), "alert sound stop");
}

// An id of 0 means no timer is pending. The id is taken by reference and cleared, so cancelling
// twice is harmless.
void AlertCallDialog::cancelTimer(quint64 &id)
{
    if (id)
        m_clock.cancel(id);
    id = 0;
}

// Derives what is visible from the phase, the flags and the progress and keeps no state of its
// own, so it can be called after any change. It also runs on each pulse step, so receivers of
// changed() are called many times a second and should do little.
void AlertCallDialog::render()
{
    const double pulse = m_pulse ? m_pulse->currentValue().toDouble() : 0;
    m_bell->setState(pulse, m_phase == Phase::Ringing, m_phase == Phase::Playing);
    const bool ringing = m_phase == Phase::Ringing;
    if (m_detail)
        m_detail->setVisible(!ringing);
    const bool loading = m_phase == Phase::Loading;
    const bool playing = m_phase == Phase::Playing;
    m_progressBar->setVisible(loading || playing);
    // While loading no value is passed, so the bar shows the segment moved by the pulse; while
    // playing it shows the measured progress.
    static_cast<AlertProgressBar *>(m_progressBar)
        ->setState(playing ? std::optional<double>(m_progress) : std::nullopt, pulse);
    m_progressText->setVisible(loading || playing);
    m_progressText->setText(orv::tr(loading ? "alert.loading" : "alert.playing"));
    m_readText->setVisible(m_phase == Phase::Reading);
    m_readText->setText(orv::tr(m_failed ? "alert.audioFailed" : "alert.noAudio"));
    m_ringActions->setVisible(ringing && !m_answering);
    // The exact opposite of the condition above, so the two rows are not shown together and the
    // card is not left without buttons.
    m_afterActions->setVisible(!ringing || m_answering);
    m_replay->setVisible(m_in.call.audioWavUrl &&
                         (m_phase == Phase::Reading || (playing && m_progress >= 1)));
    Q_EMIT changed();
}

// Darkens the whole page behind the card with black at 158 of 255, about 62%.
void AlertCallDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 158));
}

void AlertCallDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape and back do not close a call: only its own buttons and timers do.
    event->accept();
}

void AlertCallDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A dialog that was torn down stays still if it is shown again; its ring and timers are not
    // restarted either.
    if (!m_tornDown && m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
}

// isHidden() is true when this widget itself was hidden, but not when only its window or a parent
// was. Minimising the window therefore leaves the call ringing.
void AlertCallDialog::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Taken off the window (its own close, or the lock closing every modal page): silent at once.
    if (isHidden())
        teardown();
}

// The dialog is created without a parent and handed over as a plain pointer, so the caller has to
// place it or delete it.
AlertCallWatcher::DialogMaker alertCallDialogMaker()
{
    return [](AlertDialogInputs inputs, AlertClock &clock) -> QWidget * {
        return new AlertCallDialog(std::move(inputs), clock);
    };
}

} // namespace orv
