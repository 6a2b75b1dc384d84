/*
 * Tells the user that this build is too old and follows the update service while a newer one is
 * fetched. The constructor lays out the fixed parts once; render() then runs on each changed
 * signal and adjusts only the offer line and the bar. The check button calls the service directly,
 * and what comes of it reaches the screen through that same signal.
 */
#include "app/update_required_screen.h"

#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "theme/text_style.h"
#include "update/update_service.h"
#include "widgets/btn.h"
#include "widgets/plain_label.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace orv {

UpdateRequiredScreen::UpdateRequiredScreen(Services &services, QWidget *parent)
    : StageScreen(services, 480, parent)
    , m_offer(new PlainLabel(QString(), Tx::bodyStrong()))
    , m_bar(new QProgressBar)
{
    setObjectName(QStringLiteral("update-required-screen"));
    QVBoxLayout *col = column();
    col->addWidget(new GlyphBadge(glyphPainter(AuthGlyph::SystemUpdate), Tone::Warning, 48), 0, Qt::AlignHCenter);
    auto *title = new PlainLabel(orv::tr("update.required.title"), Tx::pageTitle());
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    auto *text = new PlainLabel(
        orv::tr("update.required.text", {{QStringLiteral("current"), QString::fromLatin1(kVersionBuildText)}}), Tx::body());
    text->setObjectName(QStringLiteral("update-required-text"));
    text->setAlignment(Qt::AlignHCenter);
    col->addWidget(text);
    m_offer->setObjectName(QStringLiteral("update-required-offer"));
    m_offer->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_offer);
    m_bar->setObjectName(QStringLiteral("update-required-progress"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    col->addWidget(m_bar);
    // The button's handler captures this pointer rather than the screen, so the check it starts
    // does not refer to the screen.
    UpdateService *update = services.update;
    col->addWidget(Btn::primary(orv::tr("update.check"), {.icon = Glyph::Refresh, .key = QStringLiteral("update-check"),
                                                         .onPressed = [update] { spawn(update->check(true), "update check"); }}));
    col->addWidget(makeVersionFooter());
    connect(update, &UpdateService::changed, this, &UpdateRequiredScreen::render);
    // Draws the present state, as the signal tells only of later changes. It comes last because
    // render() uses the widgets made above.
    render();
}

void UpdateRequiredScreen::render()
{
    const UpdateService &update = *services().update;
    // The offer can come and go between calls, so the line is hidden again when there is none, not
    // just left with old text.
    if (const std::optional<AppUpdateInfo> &offer = update.offer()) {
        m_offer->setText(orv::tr("update.available", {{QStringLiteral("version"), offer->version},
                                                      {QStringLiteral("build"), QString::number(offer->build)}}));
        m_offer->show();
    } else {
        m_offer->hide();
    }
    const bool downloading = update.phase() == UpdatePhase::Downloading;
    m_bar->setVisible(downloading);
    // A measured bar needs a progress above zero: 0.25 gives 250 of 1000. Otherwise the range of 0
    // to 0 makes it a busy indicator, which also clears the old value before the next download.
    if (downloading && update.progress() > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(std::lround(update.progress() * 1000)));
    } else {
        m_bar->setRange(0, 0);
    }
}

} // namespace orv
