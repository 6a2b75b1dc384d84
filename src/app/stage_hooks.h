#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace orv {

struct LoginResult;

// The security screens' pieces the two-factor stage screens place, built by the composition root
// (app/app_entry.cpp) and handed to the root view, which gives them to the stage screens it builds.
// An empty piece is simply not offered.
struct StageHooks
{
    // The recovery-code sign-in dialog: the LoginResult of an accepted code, or none when the user
    // cancelled. Without it the two-factor screen shows no recovery button.
    using RecoveryLogin = std::function<QCoro::Task<std::optional<LoginResult>>(QWidget *context)>;
    // Builds the enrolment screen the server may demand right after sign-in: (parent, on finished with
    // the confirmation's LoginResult or none, on leaving). Without it the stage explains the demand and
    // offers to sign out.
    using Enrolment =
        std::function<QWidget *(QWidget *parent, std::function<void(std::optional<LoginResult>)> finished,
                                std::function<void()> leave)>;

    RecoveryLogin recoveryLogin;
    Enrolment enrolment;
};

} // namespace orv
