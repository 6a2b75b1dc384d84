#pragma once

#include "api/models/security_records.h"
#include "screens/security/recovery_codes_view.h"
#include "security/qr_code.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace orv {

class OrvApi;

// The authenticator enrolment: confirm identity, fetch the set-up data, show the QR code and the secret,
// confirm the first code, show the recovery codes. The server makes the secret; the client never
// computes codes.
class TotpEnrollFlow final : public QWidget
{
    Q_OBJECT
public:
    enum class Step { Reauth, Loading, Scan, Codes };

    struct Args
    {
        std::function<void(TotpConfirmResult)> onDone;
        // Without one the flow shows no Cancel button.
        std::function<void()> onCancel{};
        // On: opens on the identity step; off: starts the set-up when first shown.
        bool askPassword = true;
        // Two-factor is already on: identity is the password and the current code or a recovery code.
        bool replacing = false;
        CodesSaver saver{};
    };

    TotpEnrollFlow(OrvApi &api, Args args, QWidget *parent = nullptr);
    ~TotpEnrollFlow() override;

    Step step() const { return m_step; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    std::optional<QString> fieldError(const QString &field) const;
    const std::optional<TotpSetup> &setup() const { return m_setup; }
    bool hasQr() const { return m_qr != nullptr; }
    bool byRecovery() const { return m_byRecovery; }
    void setByRecovery(bool on);

    QCoro::Task<> submitReauth();
    QCoro::Task<> start(std::optional<QString> password = std::nullopt, std::optional<QString> code = std::nullopt,
                        std::optional<QString> recoveryCode = std::nullopt);
    QCoro::Task<> confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildReauth();
    QWidget *buildLoading();
    QWidget *buildScan();
    QWidget *buildCodes();
    void setError(std::optional<QString> error);

    OrvApi &m_api;
    Args m_args;
    Step m_step;
    bool m_busy = false;
    bool m_started = false;
    std::optional<QString> m_error;
    std::map<QString, QString> m_fieldErrors;
    std::optional<TotpSetup> m_setup;
    std::shared_ptr<const QrCode> m_qr;
    std::optional<TotpConfirmResult> m_result;
    bool m_saved = false;
    bool m_byRecovery = false;
    QLineEdit *m_password;
    QLineEdit *m_currentCode;
    QLineEdit *m_recoveryCode;
    QLineEdit *m_newCode;
    QVBoxLayout *m_column;
    QWidget *m_view = nullptr;
};

// A code typed with blanks: the blanks removed, then trimmed; a six-digit ASCII code or none.
std::optional<QString> totpCodeOf(const QString &typed);

} // namespace orv
