/*
 * Shows the update service's state as a small card laid over another widget. Both classes listen
 * to the service's changed signal: the overlay creates, removes and places the card, while the
 * card redraws its own content. Within one phase the card only renews its text and bar, and a new
 * phase builds its widgets afresh. Because the content can change after the overlay has placed the
 * card, the overlay also watches the card's layout requests and places it again. Both keep a
 * reference to the service, which must outlive them.
 */
#include "app/update_overlay.h"

#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "platform/platform.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "update/update_service.h"
#include "widgets/btn.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace orv {

namespace {

Tone phaseTone(const UpdateService &s)
{
    switch (s.phase()) {
    case UpdatePhase::Waiting: return Tone::Warning;
    case UpdatePhase::ReadyToRestart: return Tone::Success;
    case UpdatePhase::Failed: return Tone::Danger;
    default: return Tone::Info;
    }
}

// Progress is a fraction and is rounded to a whole percentage: 0.456 reads as 46%. Phases without
// a line of their own give an empty string; showsFor() keeps the card away in those.
QString phaseLine(const UpdateService &s)
{
    switch (s.phase()) {
    case UpdatePhase::Downloading:
        return orv::tr("update.downloading") + QStringLiteral(" ") + QString::number(std::lround(s.progress() * 100)) +
               QStringLiteral("%");
    case UpdatePhase::Verifying: return orv::tr("update.verifying");
    case UpdatePhase::Waiting: return orv::tr("update.waitDraft");
    case UpdatePhase::Installing: return orv::tr("update.installing");
    case UpdatePhase::ReadyToRestart: return orv::tr("update.ready.linux");
    case UpdatePhase::Failed: return orv::tr("update.badHash");
    case UpdatePhase::ManualOnly:
        return orv::tr("c.update.manual",
                       {{QStringLiteral("windows"), QStringLiteral("orvanta-desktop")}, {QStringLiteral("linux"), QStringLiteral("orvanta-linux")}});
    default: return {};
    }
}

// Only an https address is handed on, and only to the system's opener of web addresses.
bool isOpenableOffer(const QString &url)
{
    // QUrl stores the scheme in lower case, so the comparison holds however the address was typed.
    // An address without a host is refused even when its scheme fits.
    const QUrl u(url);
    return u.isValid() && u.scheme() == u"https" && !u.host().isEmpty();
}

} // namespace

UpdateCard::UpdateCard(UpdateService &service, QWidget *parent)
    : QFrame(parent)
    , m_service(service)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("update-card"));
    setFixedWidth(kWidth);
    m_column->setContentsMargins(Space::kXl, Space::kXl, Space::kXl, Space::kXl);
    m_column->setSpacing(Space::kM);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(Pal::menuShadow());
    setGraphicsEffect(shadow);
    connect(&service, &UpdateService::changed, this, &UpdateCard::rebuild);
    // The signal reports only later changes, so the present state is drawn by hand.
    rebuild();
}

// No offer means no card, whatever the phase, since the title needs the offer's version and build.
// A failure shows only for the digest error, the one case that the failure text in phaseLine()
// describes; other failures leave the card hidden.
bool UpdateCard::showsFor(const UpdateService &s)
{
    if (!s.offer())
        return false;
    switch (s.phase()) {
    case UpdatePhase::Downloading:
    case UpdatePhase::Verifying:
    case UpdatePhase::Waiting:
    case UpdatePhase::Installing:
    case UpdatePhase::ReadyToRestart:
    case UpdatePhase::ManualOnly:
        return true;
    case UpdatePhase::Failed:
        return s.error() == QString::fromLatin1(UpdateService::kDigestError);
    default:
        return false;
    }
}

QString UpdateCard::phaseText() const
{
    return phaseLine(m_service);
}

void UpdateCard::rebuild()
{
    // The short path needs all three: the same phase, a line to write to and an offer. A rebuild
    // without an offer records the phase but leaves m_line null, so an offer that arrives later in
    // that same phase still gets the full build.
    if (m_shownPhase == m_service.phase() && m_line && m_service.offer()) {
        m_line->setText(phaseLine(m_service));
        // The bar begins as a busy indicator and turns into a measured one at the first progress
        // above zero. In thousandths, 0.4567 becomes 457 of 1000.
        if (m_bar && m_service.progress() > 0) {
            m_bar->setRange(0, 1000);
            m_bar->setValue(int(std::lround(m_service.progress() * 1000)));
        }
        return;
    }
    m_shownPhase = m_service.phase();
    // Both point at widgets about to be dropped; cleared here, they cannot dangle if the method
    // returns early for want of an offer.
    m_line = nullptr;
    m_bar = nullptr;
    // Old pieces leave the tree at once and are deleted later: a rebuild may start inside one of
    // their own handlers (the restart button).
    const auto drop = [](QWidget *w) {
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    };
    // takeAt() passes ownership of the item to the caller, so each is deleted by hand. A layout
    // item does not own its widget, hence the separate drop. The inner loop goes one level down,
    // which is as deep as the head and button rows nest.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget())
            drop(w);
        else if (QLayout *l = item->layout())
            while (QLayoutItem *inner = l->takeAt(0)) {
                if (inner->widget())
                    drop(inner->widget());
                delete inner;
            }
        delete item;
    }
    if (!m_service.offer())
        return;
    const AppUpdateInfo &offer = *m_service.offer();
    const Tone tone = phaseTone(m_service);

    auto *head = new QHBoxLayout;
    head->setSpacing(Space::kL);
    head->addWidget(new GlyphBadge(glyphPainter(AuthGlyph::SystemUpdate), tone, 36));
    const QString version = offer.version + QStringLiteral(" (build ") + QString::number(offer.build) + QStringLiteral(")");
    auto *title = new PlainLabel(orv::tr("update.title", {{QStringLiteral("version"), version}}), Tx::panelTitle());
    title->setObjectName(QStringLiteral("update-title"));
    head->addWidget(title, 1);
    m_column->addLayout(head);

    auto *line = new PlainLabel(phaseLine(m_service), Tx::body().withColor(toneText(tone)));
    line->setObjectName(QStringLiteral("update-phase"));
    m_column->addWidget(line);
    m_line = line;

    if (m_service.phase() == UpdatePhase::Downloading) {
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("update-progress"));
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        if (m_service.progress() > 0) {
            bar->setRange(0, 1000);
            bar->setValue(int(std::lround(m_service.progress() * 1000)));
        } else {
            // A range of 0 to 0 makes QProgressBar show a busy indicator, used until the first
            // progress is known.
            bar->setRange(0, 0);
        }
        m_column->addWidget(bar);
        m_bar = bar;
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (m_service.phase() == UpdatePhase::ManualOnly && isOpenableOffer(offer.url)) {
        // The handler keeps its own copy of the address, so it does not depend on the offer still
        // being there when the button is pressed.
        const QUrl url(offer.url);
        buttons->addWidget(Btn::secondary(orv::tr("c.update.download"),
                                          {.dense = true, .icon = Glyph::Download, .key = QStringLiteral("update-download"),
                                           .onPressed = [url] { Platform::current().openUrl(url); }}));
    }
    if (m_service.phase() == UpdatePhase::ReadyToRestart) {
        UpdateService *service = &m_service;
        buttons->addWidget(Btn::primary(orv::tr("update.restart"), {.dense = true, .key = QStringLiteral("update-restart"),
                                                                    .onPressed = [service] { service->restartNow(); }}));
    }
    // The stretch counts as one item, so a count of 1 means no button was added. The row then has
    // no parent to free it and is deleted here.
    if (buttons->count() > 1)
        m_column->addLayout(buttons);
    else
        delete buttons;
    adjustSize();
}

void UpdateCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Pal::line(), 1));
    p.setBrush(Pal::white());
    // A pen one pixel wide is centred on its path. Moving the edges in by half a pixel, 0 to 360
    // becoming 0.5 to 359.5, puts the stroke on whole pixels and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kCard, Radius::kCard);
}

UpdateOverlay::UpdateOverlay(UpdateService &service, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_child(child)
{
    setObjectName(QStringLiteral("update-overlay"));
    auto *fill = lay::column(this);
    fill->addWidget(child);
    connect(&service, &UpdateService::changed, this, &UpdateOverlay::sync);
    sync();
}

// Compares what should be shown with whether a card exists, so repeated notifications neither
// stack cards nor delete one twice.
void UpdateOverlay::sync()
{
    const bool show = UpdateCard::showsFor(m_service);
    if (show && !m_card) {
        m_card = new UpdateCard(m_service, this);
        // The card's content changes after this (it rebuilds on the same notification): it is placed
        // again whenever its layout asks for room.
        m_card->installEventFilter(this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_card->show();
    } else if (!show && m_card) {
        // Deletion waits for the event loop because the card listens to the same signal, and its
        // restart button calls into the service and may still be on the stack.
        m_card->deleteLater();
        m_card = nullptr;
    }
    place();
}

bool UpdateOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Placing is put off until the event loop turns, so the card handles its own layout request
    // first. With the overlay as context, the call is dropped if the overlay is gone by then.
    if (watched == m_card && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &UpdateOverlay::place);
    return QWidget::eventFilter(watched, event);
}

void UpdateOverlay::place()
{
    if (!m_card)
        return;
    // Activating the layout applies pending changes, so the height read next belongs to the new
    // content.
    if (QLayout *layout = m_card->layout())
        layout->activate();
    const int forWidth = m_card->heightForWidth(UpdateCard::kWidth);
    // heightForWidth() gives -1 when the layout has no height that depends on width; the size hint
    // then serves. The top follows from the height: in an overlay 800 high, a card of 140 starts
    // at 800 - 20 - 140 = 640.
    const QSize size(UpdateCard::kWidth, forWidth > 0 ? forWidth : m_card->sizeHint().height());
    m_card->setGeometry(kLeft, height() - kBottom - size.height(), size.width(), size.height());
    m_card->raise();
}

void UpdateOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace orv
