#pragma once

#include "app/auth_frame.h"

#include <QCoro/QCoroTask>

#include <map>
#include <optional>

class QLineEdit;

namespace orv {

class Btn;
class ErrorLine;
class FieldBox;

// The screen of the stage pinSetup: a new six-digit PIN twice and, when the session holds no password
// of a sign-in in this process, the current password. Local checks first (format, weak PIN,
// repetition, missing password), then SessionController::setPin.
class PinSetupScreen final : public StageScreen
{
    Q_OBJECT
public:
    explicit PinSetupScreen(Services &services, QWidget *parent = nullptr);
    ~PinSetupScreen() override;

    QLineEdit *pinField() const { return m_pin; }
    QLineEdit *repeatField() const { return m_repeat; }
    // Null when the password is not asked for.
    QLineEdit *passwordField() const { return m_password; }
    // The messages under the fields, by the server's field names ("pin", "pin_confirmation",
    // "current_password").
    const std::map<QString, QString> &fieldErrors() const { return m_fieldErrors; }
    const std::optional<QString> &error() const { return m_error; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> submit();

private:
    void showErrors();
    void setBusy(bool busy);

    QLineEdit *m_pin;
    QLineEdit *m_repeat;
    QLineEdit *m_password = nullptr;
    FieldBox *m_pinBox;
    FieldBox *m_repeatBox;
    FieldBox *m_passwordBox = nullptr;
    ErrorLine *m_errorLine;
    Btn *m_submit;
    std::map<QString, QString> m_fieldErrors;
    std::optional<QString> m_error;
    bool m_busy = false;
};

} // namespace orv
