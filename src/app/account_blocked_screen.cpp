/*
 * Fills the stage's column from top to bottom with a danger badge, three centred texts, the button
 * back to the login and the version footer. The screen keeps no state: pressing the button calls
 * the session controller.
 */
#include "app/account_blocked_screen.h"

#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/plain_label.h"

#include <QVBoxLayout>

namespace orv {

AccountBlockedScreen::AccountBlockedScreen(Services &services, QWidget *parent)
    : StageScreen(services, 440, parent)
{
    setObjectName(QStringLiteral("blocked-screen"));
    SessionController *session = services.session;
    QVBoxLayout *col = column();
    col->addWidget(new GlyphBadge(glyphPainter(AuthGlyph::PersonOff), Tone::Danger, 48), 0, Qt::AlignHCenter);
    // The order of the pairs is the order on screen, from title to hint.
    for (const auto &[key, style] : {std::pair{"blocked.title", Tx::pageTitle()}, std::pair{"blocked.text", Tx::bodyStrong()},
                                     std::pair{"blocked.hint", Tx::bodyMuted()}}) {
        auto *label = new PlainLabel(orv::tr(key), style);
        label->setAlignment(Qt::AlignHCenter);
        col->addWidget(label);
    }
    // The handler runs long after the constructor, so it captures the session pointer by value;
    // the session must still exist when the button is pressed.
    auto *toLogin = Btn::primary(orv::tr("blocked.toLogin"), {.key = QStringLiteral("blocked-to-login"),
                                                             .onPressed = [session] { session->acknowledgeBlocked(); }});
    col->addWidget(toLogin);
    col->addWidget(makeVersionFooter());
}

} // namespace orv
