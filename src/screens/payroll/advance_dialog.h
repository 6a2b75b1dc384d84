#pragma once

#include "api/models/accounts.h"
#include "api/models/expenses.h"
#include "screens/payroll/payroll_rules.h"
#include "widgets/guard/guarded_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QLineEdit;

namespace orv {

class AccountPicker;
class Btn;
class CounterpartyField;
class InfoBanner;
class KeyedWrite;
class MonthStepper;
class MoneyField;
struct AdvanceDraft;
struct Services;

// A salary advance paid to an employee from a cashbox or bank account, one keyed write: after a lost
// answer the fields are locked and only the same advance can be sent again.
class GiveAdvanceDialog final : public GuardedDialog
{
    Q_OBJECT
public:
    GiveAdvanceDialog(QWidget *context, Services &services, std::vector<Account> accounts);

    // The keyed write of the advance: it alone holds the key.
    const KeyedWrite &keyedWrite() const;
    QString errorText() const;
    bool isBusy() const;
    bool isLocked() const;
    CounterpartyField *employeeField() const { return m_employee; }
    MoneyField *amountField() const { return m_amount; }
    MonthStepper *monthField() const { return m_month; }
    QLineEdit *commentField() const { return m_comment; }
    AccountPicker *picker() const { return m_picker; }
    const std::optional<Account> &account() const { return m_account; }
    YearMonth period() const { return m_period; }
    // true after the advance was given; false after cancel or an approval.
    std::optional<bool> result() const { return m_result; }

    void chooseEmployee(const std::optional<Counterparty> &employee);
    void chooseAccount(const Account &account);
    void submit();

private:
    QCoro::Task<> run(AdvanceDraft draft, QString name);
    void showError(const QString &text);
    void sync();

    Services &m_services;
    std::vector<Account> m_accounts;
    KeyedWrite *m_write;
    std::optional<Counterparty> m_employeeValue;
    std::optional<Account> m_account;
    YearMonth m_period;
    std::optional<bool> m_result;

    CounterpartyField *m_employee;
    MoneyField *m_amount;
    MonthStepper *m_month;
    AccountPicker *m_picker;
    QLineEdit *m_comment;
    InfoBanner *m_shift;
    InfoBanner *m_error;
    Btn *m_cancel;
    Btn *m_submit;
};

// Loads the accounts and runs the dialog: true when the advance was given; false when the accounts
// could not be loaded (a toast says why), the context went away, the user cancelled or the advance
// went to approval (then reported with showApprovalSent).
QCoro::Task<bool> showGiveAdvanceDialog(QWidget *context, Services &services);

} // namespace orv
