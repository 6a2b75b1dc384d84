#pragma once

#include "app/auth_frame.h"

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
    // The recovery-code sign-in dialog of the security screens: the LoginResult of an accepted code,
    // or none when the user cancelled. While none is installed, the recovery button is not shown.
    using RecoveryLogin = std::function<QCoro::Task<std::optional<LoginResult>>(QWidget *context)>;
    static void setRecoveryLogin(RecoveryLogin recovery);

    explicit TotpScreen(Services &services, QWidget *parent = nullptr);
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
    // Builds the enrolment screen: (parent, on finished with the confirmation's LoginResult or none,
    // on leaving).
    using Enrolment = std::function<QWidget *(QWidget *parent, std::function<void(std::optional<LoginResult>)> finished,
                                              std::function<void()> leave)>;
    static void setEnrolment(Enrolment enrolment);

    explicit TotpSetupStageScreen(Services &services, QWidget *parent = nullptr);

    // The enrolment finished: continues the session, or signs out with the failure as the notice.
    QCoro::Task<> finish(std::optional<LoginResult> login);
};

} // namespace orv
