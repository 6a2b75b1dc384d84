/*
 * Keeps a card in step with the server's face status. The first show queues load(), which stores a
 * status or an error in the members, and rebuild() draws the card anew from those members, so a
 * changed member shows only after the next rebuild(). The card's button spawns openDialog(), which
 * awaits the face dialog and then loads again. Both coroutines hold a QPointer and check it after
 * waiting, because the card may be deleted meanwhile.
 */
#include "screens/security/face_settings_card.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "screens/security/face_gate.h"
#include "session/services.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/icon_badge.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/spinner.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

FaceSettingsCard::FaceSettingsCard(OrvApi &api, FaceCameraSource cameras, QWidget *parent)
    : QFrame(parent)
    , m_api(api)
    , m_cameras(std::move(cameras))
    , m_column(lay::column(this, 0))
{
    setObjectName(QStringLiteral("face-card"));
    // The id selector keeps border and background on the card itself; a plain QFrame rule would
    // also style child frames.
    setStyleSheet(QStringLiteral("#face-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(Pal::white().name(), Pal::line().name()));
    // Draws the spinner, since m_loading starts true and m_status is empty until the first load.
    rebuild();
}

void FaceSettingsCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Set before the timer fires, so hiding and showing the card again queues no second load.
    if (!m_started) {
        m_started = true;
        // After the first frame is drawn.
        QTimer::singleShot(0, this, [this] { spawn(load(), "face status"); });
    }
}

QCoro::Task<> FaceSettingsCard::load()
{
    // Skips the request when a card that was shown before is now out of sight, as when its screen
    // was left while a dialog was open. Before the first show m_started is false and the load goes
    // ahead.
    if (!isVisible() && m_started && !m_hidden)
        co_return;
    QPointer<FaceSettingsCard> self(this);
    m_loading = true;
    m_error.reset();
    rebuild();
    try {
        QCoro::Task<FaceStatus> task = m_api.faceStatus();
        FaceStatus status = co_await std::move(task);
        if (!self)
            co_return;
        m_status = status;
    } catch (const ApiError &e) {
        if (!self)
            co_return;
        // Nothing resets m_hidden, so one such answer takes the card away for the rest of its
        // life.
        if (e.isComingSoon() || e.code == u"COMING_SOON")
            m_hidden = true;
        else
            m_error = e;
    } catch (...) {
        if (!self)
            co_return;
        // No status and no known error: the retry banner with the generic text.
        m_error = ApiError(QStringLiteral("UNKNOWN"), QString());
    }
    m_loading = false;
    rebuild();
}

QCoro::Task<> FaceSettingsCard::openDialog(FaceDialogMode mode)
{
    QPointer<FaceSettingsCard> self(this);
    // m_cameras is copied into the call, not moved, so the next dialog still has its factory.
    std::optional<FaceTicket> ticket = co_await FaceGate::open(this, m_api, m_cameras, mode);
    if (!self)
        co_return;
    if (ticket)
        Toast::show(this, orv::tr(mode == FaceDialogMode::Enroll ? "face.success.enrolled" : "face.success"));
    // Loads after a cancelled dialog too: an attempt may have changed the enrolment or the lock
    // without giving a ticket.
    co_await load();
}

void FaceSettingsCard::rebuild()
{
    setVisible(!m_hidden);
    if (m_hidden) {
        setFixedHeight(0);
        return;
    }
    // The retry button that started this load lives in the old body and is still inside its click:
    // the old parts leave the tree now and are deleted once the event loop is back.
    for (QWidget *old : {static_cast<QWidget *>(m_header), m_body}) {
        if (!old)
            continue;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    QWidget *pill = nullptr;
    // A failed reload leaves m_status as it was, so the pill can show the last known state above
    // an error banner.
    if (m_status) {
        auto *p = new StatusPill(orv::tr(m_status->enrolled ? "face.card.enrolled" : "face.card.notEnrolled"),
                                 m_status->enrolled ? Tone::Success : Tone::Warning, true);
        p->setObjectName(QStringLiteral("face-card-status"));
        pill = p;
    }
    m_header = new PanelHeader(orv::tr("face.card.title"), orv::tr("face.card.subtitle"), pill,
                               new IconBadge(Glyph::Person, Tone::Violet, 36), this);
    m_column->addWidget(m_header);
    m_body = new QWidget(this);
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(20, 14, 20, 16);
    col->setSpacing(10);
    // The spinner needs a load without an earlier status; a reload keeps the old details in view,
    // since load() clears m_error before it draws.
    if (m_loading && !m_status) {
        col->addWidget(new Spinner(20), 0, Qt::AlignLeft);
    } else if (m_error) {
        const ApiError error = *m_error;
        auto *retry = Btn::ghost(orv::tr("btn.retry"), {.dense = true, .key = QStringLiteral("face-card-retry"),
                                                        .onPressed = [this] { spawn(load(), "face status"); }});
        auto *banner = new InfoBanner(errorDisplayText(error), error.isNetwork() ? Tone::Warning : Tone::Danger,
                                      Glyph::ErrorCircle, retry, m_body);
        banner->setObjectName(QStringLiteral("face-card-error"));
        col->addWidget(banner);
    } else if (m_status) {
        const FaceStatus s = *m_status;
        const QDateTime now = Clock::current().now();
        auto *required = new PlainLabel(orv::tr(s.requiredForSettings ? "face.card.required" : "face.card.notRequired"),
                                        Tx::bodyMuted(), m_body);
        required->setWordWrap(true);
        col->addWidget(required);
        if (const std::optional<FaceTicket> ticket = m_api.heldFaceTicket()) {
            auto *b = new InfoBanner(orv::tr("face.card.valid", {{QStringLiteral("time"), Fmt::time(ticket->expiresAt)}}),
                                     Tone::Success, Glyph::CheckCircle, nullptr, m_body);
            b->setObjectName(QStringLiteral("face-card-ticket"));
            col->addWidget(b);
        }
        const bool locked = s.lockedAt(now);
        if (locked) {
            auto *b = new InfoBanner(orv::tr("face.err.locked", {{QStringLiteral("time"), Fmt::time(*s.lockedUntil)}}),
                                     Tone::Warning, Glyph::Hourglass, nullptr, m_body);
            b->setObjectName(QStringLiteral("face-card-locked"));
            col->addWidget(b);
        }
        // Without enrolment and without the right to enrol, the card explains this and offers no
        // button.
        if (!s.enrolled && !s.canSelfEnroll) {
            auto *b = new InfoBanner(orv::tr("face.card.hrOnly"), Tone::Warning, Glyph::LockPerson, nullptr, m_body);
            b->setObjectName(QStringLiteral("face-card-hr"));
            col->addWidget(b);
        } else {
            const bool enrolled = s.enrolled;
            const FaceDialogMode mode = enrolled ? FaceDialogMode::Verify : FaceDialogMode::Enroll;
            std::function<void()> press;
            // While locked, press stays empty and the button is drawn without a handler. An
            // enrolled user locked until 10:30 whose card is drawn at 10:20 sees the banner and a
            // button that starts nothing.
            if (!locked)
                press = [this, mode] { spawn(openDialog(mode), "face check"); };
            Btn *btn = enrolled ? Btn::secondary(orv::tr("face.card.testBtn"),
                                                 {.icon = Glyph::Person, .key = QStringLiteral("face-test"), .onPressed = press})
                                : Btn::primary(orv::tr("face.card.enrollBtn"),
                                               {.icon = Glyph::Plus, .key = QStringLiteral("face-enroll"), .onPressed = press});
            col->addWidget(btn, 0, Qt::AlignLeft);
        }
    }
    m_column->addWidget(m_body);
}

QWidget *makeFaceSettingsCard(Services &services, QWidget *parent)
{
    // The card keeps a reference to the API object, so that object must outlive the card.
    return new FaceSettingsCard(*services.api, faceCameraSourceOf(services), parent);
}

} // namespace orv
