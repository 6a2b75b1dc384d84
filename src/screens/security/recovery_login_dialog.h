#pragma once

#include "api/models/session.h"
#include "widgets/orv_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;

namespace orv {

class Btn;
class InfoBanner;
class OrvApi;

// Signs in with a one-time recovery code instead of an authenticator code. While the code is being
// checked, Cancel, Escape and the close button do nothing; a close from outside leaves the check
// running, and showRecoveryLoginDialog still hands on the sign-in it gave (the code is spent by then).
class RecoveryLoginDialog final : public OrvDialog
{
    Q_OBJECT
public:
    RecoveryLoginDialog(QWidget *context, OrvApi &api, QString challenge);

    QLineEdit *codeField() const { return m_code; }
    const std::optional<QString> &error() const { return m_error; }
    bool isBusy() const { return m_busy; }
    const std::optional<LoginResult> &login() const { return m_login; }

    QCoro::Task<> submit();
    // Blocked while the code is being checked.
    void reject() override;

Q_SIGNALS:
    // A check ended, whether the dialog is still shown or not.
    void settled();

private:
    void refresh();

    OrvApi &m_api;
    QString m_challenge;
    QLineEdit *m_code;
    InfoBanner *m_banner;
    Btn *m_cancel;
    Btn *m_submit;
    std::optional<QString> m_error;
    bool m_busy = false;
    std::optional<LoginResult> m_login;
};

// The LoginResult of an accepted code, or none when the user cancelled. `challenge` is the pending
// two-factor sign-in's (empty when there is none).
QCoro::Task<std::optional<LoginResult>> showRecoveryLoginDialog(QWidget *context, OrvApi &api, QString challenge);

} // namespace orv
