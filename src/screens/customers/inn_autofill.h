#pragma once

#include "api/models/outflow.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace orv {

class FieldBox;
class Spinner;
struct Services;

// A tax number as a form sends it: the typed text without its blanks, so "301 234 567" goes as
// "301234567".
QString taxNumberOf(const QString &typed);
// A form's own check of the tax number before a save: none for an empty field or nine ASCII digits
// (blanks aside), else the message shown under the field.
std::optional<QString> taxNumberProblem(const QString &typed);
// Asks whether the firm's name the registry found may replace the name the user typed: true to
// replace, false to keep the typed name.
QCoro::Task<bool> askReplaceTypedName(QWidget *context, QString typed, QString found);

// The tax-number field: as soon as it holds exactly nine ASCII digits it asks the registry for the
// firm's requisites and hands them to the owning form; when the number changes afterwards it tells
// the form to take them back (none). An answer that comes back after the number was changed is
// dropped: the registry's firm is only ever handed over for the number the field holds. The outcome
// shows under the field.
class InnAutofill final : public QWidget
{
    Q_OBJECT
public:
    using OnResult = std::function<void(const std::optional<InnInfo> &info)>;

    // `edit` is the form's own field (the form reads the number from it when it saves); the widget
    // takes it into its frame.
    InnAutofill(Services &services, QLineEdit *edit, OnResult onResult,
                std::optional<QString> error = std::nullopt, QWidget *parent = nullptr);
    ~InnAutofill() override;

    QLineEdit *edit() const { return m_edit; }
    FieldBox *box() const { return m_box; }
    bool isBusy() const { return m_busy; }
    const QString &status() const { return m_status; }
    const std::optional<QString> &handedBack() const { return m_handed; }
    // The form's error for the field from its last save, or none. It goes by itself once the field
    // holds a number the form would send (nine digits, or nothing), and errorCleared() tells the form.
    void setError(const std::optional<QString> &error);
    // The line shown under the field now.
    QString shownLine() const;

Q_SIGNALS:
    void errorCleared();

private:
    void changed();
    void refresh();
    QCoro::Task<> lookup(QString inn);
    void dropAnswer(const QString &inn);

    Services &m_services;
    QLineEdit *m_edit;
    OnResult m_onResult;
    std::optional<QString> m_error;
    // The text the error was given for: the same text keeps it.
    QString m_errorFor;
    // The number asked of the registry now; an answer for any other number is dropped.
    QString m_asking;
    bool m_busy = false;
    QString m_status;
    std::optional<QString> m_handed;
    FieldBox *m_box;
    Spinner *m_spinner;
};

} // namespace orv
