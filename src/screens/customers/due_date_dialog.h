#pragma once

#include "api/models/debts.h"
#include "widgets/guard/guarded_dialog.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>
#include <vector>

class QPlainTextEdit;

namespace orv {

class Btn;
class DateField;
class InfoBanner;
class KeyedWrite;
struct Services;

// Moves an order's payment due date with a stated reason. The save goes as a keyed write: the key
// stays while the answer is unclear (and the date and reason are locked to what went), and a
// definite answer frees it, so a changed date or reason never travels under the key of another.
class DueDateDialog final : public GuardedDialog
{
    Q_OBJECT
public:
    // Reasons shorter than this (after trimming) are refused before anything is sent.
    static constexpr int kMinReason = 5;

    DueDateDialog(QWidget *context, Services &services, DebtOrder order, std::vector<DueChange> history);
    ~DueDateDialog() override;

    const QDate &date() const { return m_date; }
    // The user's choice of date; the proposed one (today, for an order without a due date) moves to
    // the firm's new day at its midnight, a chosen one stays.
    void setDate(const QDate &date);
    QPlainTextEdit *reasonEdit() const { return m_reason; }
    DateField *dateField() const { return m_dateField; }
    QString errorText() const;
    bool isBusy() const;
    // The keyed write of the save: it alone holds the key.
    const KeyedWrite &keyedWrite() const;
    bool saved() const { return m_saved; }

    void save();

private:
    void dayChanged();
    void showError(const QString &text);
    void sync();
    QCoro::Task<> run(QDate date, QString reason);

    Services &m_services;
    DebtOrder m_order;
    QDate m_date;
    KeyedWrite *m_write;
    DateField *m_dateField;
    QPlainTextEdit *m_reason;
    // The banner holds the local "reason too short" message.
    bool m_reasonError = false;
    InfoBanner *m_error;
    Btn *m_save;
    bool m_saved = false;
    bool m_dateChosen = false;
    QDate m_today;
};

// Loads the order's history (a failure counts as none), then opens the dialog and waits: true when
// the due date was changed. False without asking when `context` went away during the load.
QCoro::Task<bool> changeOrderDue(QWidget *context, Services &services, DebtOrder order);

} // namespace orv
