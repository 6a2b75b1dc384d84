/*
 * Fixes the StateBox arguments to the same icon, texts and tone that ErrorState picks for a
 * COMING_SOON refusal, with no button.
 */
#include "widgets/coming_soon_state.h"

#include "l10n/tr.h"
#include "widgets/error_text.h"

namespace orv {

ComingSoonState::ComingSoonState(bool compact, QWidget *parent)
    : StateBox(Glyph::Hourglass, orv::tr("c.ui.comingSoon"), knownErrorText(QStringLiteral("COMING_SOON")),
               nullptr, Tone::Info, compact, parent)
{
    setObjectName(QStringLiteral("coming-soon-state"));
}

} // namespace orv
