#include "l10n/tr.h"

#include "l10n/l10n.h"

namespace orv {

// Kept apart from the language engine's QObject so that no lookup here can mean QObject's own.
QString tr(std::string_view key)
{
    return L10n::t(key);
}

QString tr(std::string_view key, const TrParams &params)
{
    return L10n::t(key, params);
}

} // namespace orv
