/*
 * Builds a warning banner by handing its base class a composed text and a retry button. Both are
 * made in the initializer list, before the base exists, so textFor must stay static and makeRetry
 * a free function.
 */
#include "widgets/stale_banner.h"

#include "l10n/tr.h"
#include "money/format.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"

namespace orv {

namespace {

Btn *makeRetry(std::function<void()> onRetry)
{
    return Btn::secondary(orv::tr("btn.retry"), {.dense = true,
                                                 .icon = Glyph::Refresh,
                                                 .key = QStringLiteral("stale-retry"),
                                                 .onPressed = std::move(onRetry)});
}

} // namespace

StaleBanner::StaleBanner(std::exception_ptr error, std::optional<QDateTime> loadedAt,
                         std::function<void()> onRetry, QWidget *parent)
    : InfoBanner(textFor(error, loadedAt), Tone::Warning, Glyph::History, makeRetry(std::move(onRetry)),
                 parent)
{
    setObjectName(QStringLiteral("stale-banner"));
    // The cast holds only as long as the action given to the base is the button from makeRetry;
    // another widget type there would need a change here.
    m_retry = static_cast<Btn *>(action());
}

QString StaleBanner::textFor(const std::exception_ptr &error, const std::optional<QDateTime> &loadedAt)
{
    const QString time = loadedAt ? Fmt::time(*loadedAt) : QStringLiteral("\u2014");
    return orv::tr("state.staleFailed", {{QStringLiteral("time"), time}}) + QStringLiteral(". ") +
           errorDisplayText(error);
}

} // namespace orv
