#pragma once

#include "widgets/error_text.h"
#include "widgets/tone.h"

#include <QString>

#include <chrono>
#include <exception>
#include <functional>

class QWidget;

namespace orv {

// The one short message at a time in the bottom-right corner of the application window. It floats above
// every page and dialog (its own frameless window, never blocked by a modal dialog), and the newest
// replaces the one shown. While muted (the session is not unlocked) nothing is shown.
class Toast
{
public:
    Toast() = delete;

    static constexpr std::chrono::milliseconds kDuration{4000};
    static constexpr std::chrono::milliseconds kErrorDuration{6000};

    // Shows `message` over the window of `context`; without a context or a visible window, or while
    // muted, nothing happens. The action button first hides the toast, then runs onAction.
    static void show(QWidget *context, const QString &message, Tone tone = Tone::Success,
                     std::chrono::milliseconds duration = kDuration, const QString &actionLabel = {},
                     std::function<void()> onAction = {});
    // The toast of a failure: a pending approval is information, a network failure a warning, any other
    // failure an error; always for 6 seconds.
    static void error(QWidget *context, const std::exception_ptr &error);
    static void error(QWidget *context, const std::exception &error);
    // The same with a screen's own texts of some codes (errorDisplayText with ErrorCodeTexts).
    static void error(QWidget *context, const std::exception_ptr &error, const ErrorCodeTexts &own);
    // Removes the toast now shown, if any, and stops its timer.
    static void hide();

    static bool isMuted();
    // Muting does not remove a toast already shown (hide does).
    static void setMuted(bool muted);

    // The toast now shown, or null.
    static QWidget *current();
};

} // namespace orv
