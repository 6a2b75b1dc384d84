/*
 * Draws the settings card about the client and its server from what the services hold at that
 * moment. The constructor draws it once and then again each time the update service reports a
 * change, so no single label is ever updated in place. Each pass reads the phase, offer, error and
 * last check from the update service and the capabilities from the session, builds a complete new
 * card and swaps it for the old one. Both services may be absent, and the card is still drawn
 * without them.
 */
#include "screens/settings/about_section.h"

#include "api/api_url.h"
#include "api/app_version.h"
#include "api/models/capabilities.h"
#include "api/models/session.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "platform/system_info.h"
#include "screens/settings/settings_card.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "update/update_service.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/orv_logo.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

namespace {

// Makes one cell of the grid, a caption over a value that can be selected with the mouse. An empty
// value is shown as a dash, so callers may pass on what they have without checking it. The key,
// when given, becomes the object name of the value label, not of the cell.
QWidget *aboutCell(const QString &label, const QString &value, const QString &key = {})
{
    auto *cell = new QWidget;
    // Cells of one height, their texts at the top, so the grid's rows line up when a value wraps.
    cell->setFixedSize(250, 64);
    auto *col = lay::column(cell, Space::kXxs);
    col->addWidget(new TextLine(label, Tx::caption()));
    auto *v = new PlainLabel(value.isEmpty() ? QStringLiteral("—") : value, Tx::bodyStrong());
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->setWordWrap(true);
    if (!key.isEmpty())
        v->setObjectName(key);
    col->addWidget(v);
    col->addStretch(1);
    return cell;
}

} // namespace

AboutSection::AboutSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("settings-about"));
    // The column has to be installed before rebuild(), which fetches it back through layout() and
    // casts it to QVBoxLayout.
    lay::column(this);
    rebuild();
    if (m_services.update)
        connect(m_services.update, &UpdateService::changed, this, [this] { rebuild(); });
}

QString AboutSection::bannerText() const
{
    return m_banner;
}

// Composes the card from scratch and replaces the shown one at the end. m_banner is refilled on
// the way, so bannerText() matches the card last drawn.
void AboutSection::rebuild()
{
    UpdateService *update = m_services.update;
    // Without an update service the phase reads as Idle: no banner is drawn, and the check button
    // stays but does nothing when pressed.
    const UpdatePhase phase = update ? update->phase() : UpdatePhase::Idle;
    auto *body = new QWidget;
    auto *col = lay::column(body, 14);

    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(new OrvLogo(44));
    auto *names = new QVBoxLayout;
    names->setSpacing(Space::kXxs);
    names->addWidget(new TextLine(QStringLiteral("Orvanta"), Tx::panelTitle()));
    auto *version = new TextLine(QStringLiteral("Orvanta v1.4.32 · build 45"), Tx::bodyMuted());
    version->setObjectName(QStringLiteral("about-version"));
    names->addWidget(version);
    head->addLayout(names, 1);
    head->addWidget(Btn::primary(orv::tr("update.check"), {.busy = phase == UpdatePhase::Checking,
                                                          .icon = Glyph::Refresh,
                                                          .key = QStringLiteral("about-check"),
                                                          .onPressed = [update] {
                                                              if (update)
                                                                  spawn(update->check(true), "check for an update");
                                                          }}),
                    0, Qt::AlignTop);
    col->addLayout(head);

    // Cleared first because Idle and Installing set no text; otherwise the banner of the previous
    // phase would be drawn again.
    m_banner.clear();
    Tone tone = Tone::Info;
    const std::optional<AppUpdateInfo> offer = update ? update->offer() : std::nullopt;
    switch (phase) {
    case UpdatePhase::Checking:
        m_banner = orv::tr("lock.checking");
        break;
    case UpdatePhase::UpToDate:
        m_banner = orv::tr("update.upToDate");
        tone = Tone::Success;
        break;
    // From the offer being found until the restart, the banner keeps one text that names the
    // offered version and build. If the service holds no offer, both places are filled with empty
    // strings.
    case UpdatePhase::Available:
    case UpdatePhase::Downloading:
    case UpdatePhase::Verifying:
    case UpdatePhase::Waiting:
    case UpdatePhase::ReadyToRestart:
    case UpdatePhase::ManualOnly:
        m_banner = orv::tr("update.available", {{"version", offer ? offer->version : QString()},
                                                {"build", offer ? QString::number(offer->build) : QString()}});
        break;
    // The error text "SHA-256" works as a marker for a failed hash check and gets a message of its
    // own. Any other error is put into the general failure text as it stands, or as an empty
    // string when there is none.
    case UpdatePhase::Failed: {
        const QString error = update && update->error() ? *update->error() : QString();
        m_banner = error == u"SHA-256" ? orv::tr("update.badHash") : orv::tr("update.failed", {{"error", error}});
        tone = Tone::Danger;
        break;
    }
    case UpdatePhase::Idle:
    case UpdatePhase::Installing:
        break;
    }
    if (!m_banner.isEmpty()) {
        auto *banner = new InfoBanner(m_banner, tone, tone == Tone::Danger ? Glyph::ErrorCircle : Glyph::InfoCircle);
        banner->setObjectName(QStringLiteral("about-update"));
        col->addWidget(banner);
    }

    // With no session the capabilities are default ones. If both versions are empty, the list
    // stays empty, joins to an empty string, and aboutCell() turns that into a dash; with one of
    // them known, no separator appears.
    const Capabilities caps = m_services.session ? m_services.session->caps() : Capabilities();
    QStringList server;
    if (!caps.serverVersion.isEmpty())
        server << caps.serverVersion;
    if (!caps.contractVersion.isEmpty())
        server << orv::tr("b.set.about.contract", {{"v", caps.contractVersion}});
    const std::optional<QDateTime> checked = update ? update->lastChecked() : std::nullopt;
    auto *grid = new QWidget;
    auto *flow = new FlowLayout(grid, 16, 14);
    flow->addWidget(aboutCell(orv::tr("set.about.version"), QStringLiteral("1.4.32")));
    flow->addWidget(aboutCell(orv::tr("set.about.build"), QStringLiteral("45")));
    flow->addWidget(aboutCell(orv::tr("set.about.server"), server.join(QStringLiteral(" · ")), QStringLiteral("about-server")));
    flow->addWidget(aboutCell(orv::tr("b.set.about.appContract"), QStringLiteral("v0.12"), QStringLiteral("about-contract")));
    flow->addWidget(aboutCell(orv::tr("set.about.platform"),
                              SystemInfo::systemName() + QStringLiteral(" · ") + SystemInfo::architecture(),
                              QStringLiteral("about-platform")));
    // The installer slot the update service asks for: one per system family.
    flow->addWidget(aboutCell(orv::tr("set.about.slot"), SystemInfo::platformCode() == u"windows"
                                                             ? QStringLiteral("orvanta-desktop")
                                                             : QStringLiteral("orvanta-") + SystemInfo::platformCode()));
    flow->addWidget(aboutCell(orv::tr("set.about.lastCheck"), checked ? Fmt::dateTime(*checked) : orv::tr("set.about.never")));
    flow->addWidget(aboutCell(orv::tr("b.set.about.serverUrl"), apiBaseUrl().toString(), QStringLiteral("about-server-url")));
    col->addWidget(grid);

    auto *card = new SettingsCard(orv::tr("set.about"), QString(), body);
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (m_card) {
        // replaceWidget() returns the old layout item, which now belongs to the caller, so it is
        // deleted here. The old card itself is hidden and left to deleteLater(): a change reported
        // while its check button is still handling a press would otherwise destroy that button
        // under its own handler.
        delete column->replaceWidget(m_card, card);
        m_card->hide();
        m_card->deleteLater();
    } else {
        column->addWidget(card);
    }
    m_card = card;
}

} // namespace orv
