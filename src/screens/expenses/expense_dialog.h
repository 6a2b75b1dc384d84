#pragma once

#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "widgets/guard/guarded_dialog.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>
#include <vector>

class QPlainTextEdit;

namespace orv {

class Btn;
class CounterpartyField;
class DateField;
class InfoBanner;
class KeyedWrite;
class MoneyField;
template<class T> class SelectField;
struct Services;

// A new expense: category, amount, date, due date, supplier and description, sent as a keyed write:
// after a lost answer the fields stay as they were sent and only the same expense goes again.
class ExpenseDialog final : public GuardedDialog
{
    Q_OBJECT
public:
    ExpenseDialog(QWidget *context, Services &services, std::vector<Category> categories);

    // The keyed write of the expense: it alone holds the key.
    const KeyedWrite &keyedWrite() const;
    QString errorText() const;
    bool isBusy() const;
    SelectField<qint64> *categoryField() const { return m_category; }
    MoneyField *amountField() const { return m_amount; }
    DateField *dateField() const { return m_dateField; }
    DateField *dueField() const { return m_due; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    CounterpartyField *supplierField() const { return m_supplier; }
    // true after the expense was created, false after the cancel button or an approval.
    std::optional<bool> result() const { return m_result; }

    void chooseCategory(qint64 id);
    void cancel();
    void save();

private:
    QCoro::Task<> run(ExpenseDraft draft);
    void showError(const QString &text);
    void sync();

    Services &m_services;
    std::vector<Category> m_categories;
    KeyedWrite *m_write;
    std::optional<qint64> m_categoryId;
    std::optional<Counterparty> m_supplierValue;
    QDate m_date;
    QDate m_dueDate;
    std::optional<bool> m_result;

    SelectField<qint64> *m_category;
    MoneyField *m_amount;
    DateField *m_dateField;
    DateField *m_due;
    CounterpartyField *m_supplier;
    QPlainTextEdit *m_description;
    InfoBanner *m_error;
    Btn *m_save;
};

// Runs the expense dialog: true when the expense was created, false when it went to approval or the
// user cancelled, none when the dialog was dismissed otherwise.
QCoro::Task<std::optional<bool>> showExpenseDialog(QWidget *context, Services &services,
                                                   std::vector<Category> categories);

} // namespace orv
