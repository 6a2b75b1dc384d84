#pragma once

#include "api/models/session.h"
#include "widgets/async_view.h"
#include "screens/write_dialog.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

class QLineEdit;

namespace orv {

class Btn;
class InfoBanner;
struct Services;

// How the PIN dialog ended.
enum class PinChangeEnd { Cancelled, Changed, Reauth };

// The PIN change: new PIN, repeat, current password. Local checks (six ASCII digits, not weak, the
// repeat equal) never reach the server; a refusal stays in the dialog for another try. Nothing closes
// the dialog while the change runs.
class PinChangeDialog final : public WriteDialog
{
    Q_OBJECT

public:
    PinChangeDialog(QWidget *context, Services &services);

    QLineEdit *pinField() const { return m_pin; }
    QLineEdit *repeatField() const { return m_repeat; }
    QLineEdit *passwordField() const { return m_password; }
    const QString &error() const { return m_error; }
    PinChangeEnd end() const { return m_end; }
    void submit();

    // The local check's message key, or empty when the PIN may be sent.
    static QString localCheck(const QString &pin, const QString &repeat);

private:
    QCoro::Task<> runSubmit(QString pin, QString repeat, QString password);
    void showError(const QString &text);

    Services &m_services;
    QLineEdit *m_pin;
    QLineEdit *m_repeat;
    QLineEdit *m_password;
    InfoBanner *m_banner;
    Btn *m_submit;
    QString m_error;
    PinChangeEnd m_end = PinChangeEnd::Cancelled;
};

// This computer, the lock policy, the lock and PIN change, and the user's own devices.
class PinSection final : public QWidget
{
    Q_OBJECT

public:
    explicit PinSection(Services &services, QWidget *parent = nullptr);

    QCoro::Task<> changePin();
    QCoro::Task<> revoke(Device device);
    AsyncView<std::vector<Device>> *devicesView() const { return m_devices; }

private:
    QWidget *buildDevices(const std::vector<Device> &rows);

    Services &m_services;
    AsyncView<std::vector<Device>> *m_devices;
    KeyedWrite *m_revoke;
};

} // namespace orv
