#pragma once

#include "widgets/orv_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;

namespace orv {

class Btn;
class FieldBox;
class SessionController;

// The device PIN typed again before a sensitive action, checked by the server. Only ASCII digits
// count; the PIN is never shown, logged or kept after the dialog.
class PinConfirmDialog final : public OrvDialog
{
    Q_OBJECT
public:
    PinConfirmDialog(QWidget *context, SessionController &session, const QString &title, const QString &text,
                     const QString &confirmLabel);

    int pinLength() const { return m_length; }
    QLineEdit *field() const { return m_field; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool isBusy() const { return m_busy; }
    // true once the server accepted the PIN.
    bool confirmed() const { return m_confirmed; }
    void submit();

private:
    QCoro::Task<> run(QString pin);
    void sync();

    SessionController &m_session;
    int m_length;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_confirmed = false;
    QLineEdit *m_field;
    FieldBox *m_box;
    Btn *m_cancel;
    Btn *m_ok;
};

// Shows the dialog; true only when the server accepted the PIN.
QCoro::Task<bool> confirmWithPin(QWidget *context, SessionController &session, QString title, QString text,
                                 QString confirmLabel);

} // namespace orv
