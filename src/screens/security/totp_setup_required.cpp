/*
 * Builds the whole screen once, in its constructor, and does no work of its own afterwards. The
 * callbacks are handed straight on: onLogout goes to the header button, onDone and saver go to the
 * enrolment flow. The only state kept is the pointer to that flow, which flow() gives out.
 */
#include "screens/security/totp_setup_required.h"

#include "l10n/tr.h"
#include "screens/security/totp_enroll_flow.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/icon_badge.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

TotpSetupRequiredScreen::TotpSetupRequiredScreen(OrvApi &api, std::function<void(TotpConfirmResult)> onDone,
                                                 std::function<void()> onLogout, const QString &displayName,
                                                 CodesSaver saver, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("totp-setup-required"));
    setMaximumWidth(760);
    auto *col = lay::column(this, Space::kXl);
    auto *head = new QHBoxLayout;
    head->setSpacing(Space::kL);
    head->addWidget(new IconBadge(Glyph::Padlock, Tone::Info, 44, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(Space::kXxs);
    titles->addWidget(new PlainLabel(orv::tr("f2g.totp.requiredTitle"), Tx::pageTitle(), this));
    // An empty name adds no label, so the title does not get a blank line under it.
    if (!displayName.isEmpty())
        titles->addWidget(new PlainLabel(displayName, Tx::bodyMuted(), this));
    // The stretch of 1 gives the titles the spare width, which keeps the button at the far edge.
    head->addLayout(titles, 1);
    head->addWidget(Btn::ghost(orv::tr("f2g.totp.logout"),
                               {.icon = Glyph::ArrowBack, .key = QStringLiteral("totp-setup-leave"),
                                .onPressed = std::move(onLogout)}),
                    0, Qt::AlignTop);
    col->addLayout(head);
    auto *text = new PlainLabel(orv::tr("f2g.totp.requiredText"), Tx::body(), this);
    text->setWordWrap(true);
    col->addWidget(text);
    // onDone and saver are moved from here, so neither may be used after this statement.
    m_flow = new TotpEnrollFlow(api, {.onDone = std::move(onDone), .askPassword = false, .replacing = false,
                                      .saver = std::move(saver)},
                                this);
    col->addWidget(m_flow);
}

} // namespace orv
