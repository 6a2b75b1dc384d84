#pragma once

#include "app/auth_frame.h"
#include "app/stage_hooks.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLineEdit;

namespace orv {

class Btn;
class ErrorLine;
struct LoginResult;

// The screen of the stage twoFactor: the six-digit code of the authenticator (submitted as soon as
// six digits stand in the field), the recovery-code sign-in, and the way back to the login.
class TotpScreen final : public StageScreen
{
    Q_OBJECT
public:
    // The recovery-code sign-in dialog of the security screens; while it is empty, the recovery button
    // is not shown.
    using RecoveryLogin = StageHooks::RecoveryLogin;

    explicit TotpScreen(Services &services, RecoveryLogin recovery = {}, QWidget *parent = nullptr);
    ~TotpScreen() override;

    QLineEdit *codeField() const { return m_code; }
    const std::optional<QString> &error() const { return m_error; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> submit();
    QCoro::Task<> recovery();

private:
    void setError(std::optional<QString> error);
    void setBusy(bool busy);

    QLineEdit *m_code;
    ErrorLine *m_errorLine;
    Btn *m_submit;
    Btn *m_recovery = nullptr;
    RecoveryLogin m_recoveryLogin;
    std::optional<QString> m_error;
    bool m_busy = false;
};

// The screen of the stage totpSetup: the server demands an authenticator before it issues a session.
// It hosts the enrolment screen of the security screens, bound to the session; until those are part
// of the program it explains the demand and offers to sign out.
class TotpSetupStageScreen final : public StageScreen
{
    Q_OBJECT
public:
    using Enrolment = StageHooks::Enrolment;

    explicit TotpSetupStageScreen(Services &services, const Enrolment &enrolment = {},
                                  QWidget *parent = nullptr);

    // The enrolment finished: continues the session, or signs out with the failure as the notice.
    QCoro::Task<> finish(std::optional<LoginResult> login);
};

} // namespace orv
