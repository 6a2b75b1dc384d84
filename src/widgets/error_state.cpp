/*
 * Turns a thrown failure into a StateBox. The public constructor classifies the exception with
 * lookFor and delegates to the private one, because the base class takes icon, texts, button and
 * tone all at once and so needs the finished Look. A press on retry goes to the caller's callback;
 * nothing here reloads.
 */
#include "widgets/error_state.h"

#include "l10n/tr.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"

namespace orv {

// Holds what varies with the kind of failure; the brace lists in lookFor depend on this field
// order.
struct ErrorState::Look
{
    Glyph icon;
    QString title;
    QString text;
    Tone tone;
    bool retry;
};

ErrorState::Look ErrorState::lookFor(const std::exception_ptr &error)
{
    switch (errorKind(error)) {
    case ErrorKind::ComingSoon:
        return {Glyph::Hourglass, orv::tr("c.ui.comingSoon"), knownErrorText(QStringLiteral("COMING_SOON")),
                Tone::Info, false};
    case ErrorKind::NoPermission:
        return {Glyph::LockPerson, orv::tr("state.noPermission"), orv::tr("state.noPermission.hint"),
                Tone::Warning, false};
    case ErrorKind::Network:
        return {Glyph::CloudOff, orv::tr("state.error"), errorDisplayText(error), Tone::Warning, true};
    case ErrorKind::BadAmount:
        return {Glyph::ErrorCircle, orv::tr("state.badAmount"), errorDisplayText(error), Tone::Danger, true};
    // These kinds leave the switch for the general look below. Listing them instead of writing a
    // default lets compiler warnings point out a kind added later.
    case ErrorKind::PendingApproval:
    case ErrorKind::Api:
    case ErrorKind::Other:
        break;
    }
    return {Glyph::ErrorCircle, orv::tr("state.error"), errorDisplayText(error), Tone::Danger, true};
}

ErrorState::ErrorState(const std::exception_ptr &error, std::function<void()> onRetry, bool compact,
                       QWidget *parent)
    : ErrorState(lookFor(error), std::move(onRetry), compact, parent)
{}

// When the look has no retry, onRetry is dropped and the box gets no button.
ErrorState::ErrorState(const Look &look, std::function<void()> onRetry, bool compact, QWidget *parent)
    : StateBox(look.icon, look.title, look.text,
               look.retry ? Btn::secondary(orv::tr("btn.retry"), {.dense = true,
                                                                  .icon = Glyph::Refresh,
                                                                  .key = QStringLiteral("state-retry"),
                                                                  .onPressed = std::move(onRetry)})
                          : nullptr,
               look.tone, compact, parent)
{
    setObjectName(QStringLiteral("error-state"));
}

} // namespace orv
