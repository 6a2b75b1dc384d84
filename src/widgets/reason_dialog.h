#pragma once

#include "widgets/orv_dialog.h"

#include <QCoroTask>

#include <optional>

class QPlainTextEdit;

namespace orv {

class PlainLabel;

// The question that needs a written reason: the text, a field of two to three lines that takes the
// focus, "Cancel" and the confirm button. A reason shorter than 5 characters after trimming keeps the
// dialog open with the required-reason text under the field.
class ReasonDialog final : public OrvDialog
{
    Q_OBJECT
public:
    ReasonDialog(QWidget *context, const QString &title, const QString &text, const QString &confirmLabel,
                 bool danger);

    static constexpr int kMinLength = 5;

    // The accepted reason, trimmed; empty until the dialog closed with one.
    const QString &reason() const { return m_reason; }
    QPlainTextEdit *field() const { return m_field; }
    PlainLabel *errorLine() const { return m_error; }

private:
    void confirm();

    QPlainTextEdit *m_field;
    PlainLabel *m_error;
    QString m_reason;
};

// Asks and waits; the trimmed reason, or none when the user cancelled (Cancel, Escape, the window
// going away).
QCoro::Task<std::optional<QString>> reasonDialog(QWidget *context, QString title, QString text,
                                                 QString confirmLabel, bool danger = true);

} // namespace orv
