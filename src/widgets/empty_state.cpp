/*
 * Builds the box for a list with no rows, in a plain and a filtered variant. The filtered flag
 * picks the icon, the hint and the button, while a non-empty title replaces the standard one in
 * both variants.
 */
#include "widgets/empty_state.h"

#include "l10n/tr.h"
#include "widgets/btn.h"

namespace orv {

namespace {

// Returns null when there is no callback, so the box gets no button that would do nothing.
Btn *resetButton(std::function<void()> onReset)
{
    if (!onReset)
        return nullptr;
    return Btn::secondary(orv::tr("btn.resetFilters"), {.dense = true,
                                                        .icon = Glyph::FilterOff,
                                                        .key = QStringLiteral("state-reset-filters"),
                                                        .onPressed = std::move(onReset)});
}

} // namespace

// A reset callback given while filtered is false is ignored.
EmptyState::EmptyState(bool filtered, const QString &title, std::function<void()> onReset, bool compact,
                       QWidget *parent)
    : StateBox(filtered ? Glyph::SearchOff : Glyph::Inbox,
               !title.isEmpty() ? title : orv::tr(filtered ? "state.empty.filtered" : "state.empty"),
               filtered ? orv::tr("state.empty.filtered.hint") : QString(),
               filtered ? resetButton(std::move(onReset)) : nullptr, Tone::Neutral, compact, parent)
{
    setObjectName(QStringLiteral("empty-state"));
}

} // namespace orv
