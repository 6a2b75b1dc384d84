#pragma once

#include "app/auth_frame.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;

namespace orv {

class Btn;
class ErrorLine;

// The screen of the stage loggedOut: login and password, the session's notice, and in wide windows a
// hero panel about the product. Signing in goes through SessionController::login; the stage change
// replaces the screen.
class LoginScreen final : public StageScreen
{
    Q_OBJECT
public:
    explicit LoginScreen(Services &services, QWidget *parent = nullptr);
    ~LoginScreen() override;

    QLineEdit *loginField() const { return m_login; }
    QLineEdit *passwordField() const { return m_password; }
    Btn *submitButton() const { return m_submit; }
    std::optional<QString> error() const { return m_error; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> submit();

protected:
    void wideChanged(bool wide) override;

private:
    void setError(std::optional<QString> error);
    void setBusy(bool busy);

    QLineEdit *m_login;
    QLineEdit *m_password;
    ErrorLine *m_errorLine;
    Btn *m_submit;
    QWidget *m_logo = nullptr;
    std::optional<QString> m_error;
    bool m_busy = false;
};

} // namespace orv
