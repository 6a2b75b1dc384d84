#pragma once

#include "widgets/state_box.h"

#include <exception>
#include <functional>

namespace orv {

// The state box of a failed load, chosen by what was thrown: not offered yet (info), no permission
// (warning, no retry), no connection (warning), a server refusal or any other failure (danger), an
// unreadable amount (danger); all but the first two offer a retry.
class ErrorState final : public StateBox
{
    Q_OBJECT
public:
    ErrorState(const std::exception_ptr &error, std::function<void()> onRetry, bool compact = false,
               QWidget *parent = nullptr);

private:
    struct Look;
    ErrorState(const Look &look, std::function<void()> onRetry, bool compact, QWidget *parent);
    static Look lookFor(const std::exception_ptr &error);
};

} // namespace orv
