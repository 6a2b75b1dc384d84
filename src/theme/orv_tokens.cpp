/*
 * Blends one theme number towards another; t is not clamped, so 40 towards 60 at 1.5 gives 70.
 */
#include "theme/orv_tokens.h"

namespace orv {

OrvTokens OrvTokens::lerp(const ThemeExtension *other, double t) const
{
    const auto *tokens = dynamic_cast<const OrvTokens *>(other);
    if (!tokens)
        return *this;
    return OrvTokens(m_value + (tokens->m_value - m_value) * t);
}

} // namespace orv
