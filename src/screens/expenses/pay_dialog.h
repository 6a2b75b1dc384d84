#pragma once

#include "api/models/accounts.h"
#include "api/models/money_drafts.h"
#include "api/write_key.h"
#include "money/money.h"
#include "session/pending_command.h"
#include "widgets/guard/guarded_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <utility>
#include <optional>
#include <vector>

class QLineEdit;

namespace orv {

class AccountPicker;
class Btn;
class DateField;
class FieldBox;
class InfoBanner;
class KeyedWrite;
class MoneyField;
class OrvApi;
class PlainLabel;
template<class T> class SelectField;
struct Services;

// What a payment from a cashbox or bank account is for: the expense register pays expenses with it,
// payroll pays salaries and takes advances back.
struct PayDialogArgs
{
    // The stored command's operation ("expense.pay", "salary.pay", "advance.return"), also the
    // dialog's unsaved-changes mark.
    QString op;
    // The record paid: the expense, the payroll row or the advance.
    qint64 recordId = 0;
    // What the stored command shows in the pending-commands dialog.
    QString commandTitle;
    // The amount still open: offered, shown, and never exceeded.
    Money maximum;
    // The server call (see payOperation); its value is not used.
    std::function<QCoro::Task<void>(qint64 id, PayDraft draft, WriteKey key)> submit;
    QString title;
    // The amount field's label; "pay.amount" when empty.
    QString amountLabel{};
    bool cashOnly = false;
    // The money comes in (a returned advance).
    bool incoming = false;
};

namespace detail {
template<class T>
QCoro::Task<void> payAnswerDropped(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

// One of the API's pay operations (`&OrvApi::payExpense`, `paySalary`, `returnAdvance`) as the
// dialog's server call.
template<class Op>
std::function<QCoro::Task<void>(qint64, PayDraft, WriteKey)> payOperation(OrvApi *api, Op op)
{
    return [api, op](qint64 id, PayDraft draft, WriteKey key) {
        return detail::payAnswerDropped(std::invoke(op, api, id, std::move(draft), std::move(key)));
    };
}

// The payment dialog over loaded accounts, one keyed write: after a lost answer the fields stay as
// they were sent and only the same payment goes again.
class PayDialog final : public GuardedDialog
{
    Q_OBJECT
public:
    PayDialog(QWidget *context, Services &services, PayDialogArgs args, std::vector<Account> accounts);

    // The keyed write of the payment: it alone holds the key.
    const KeyedWrite &keyedWrite() const;
    const std::optional<AccountRef> &account() const { return m_account; }
    PayMethod method() const { return m_method; }
    const QDate &date() const { return m_date; }
    bool isBusy() const;
    QString errorText() const;
    // The amount field's line under it ("pay.exceeds" while above the maximum).
    QString amountLine() const;
    MoneyField *amountField() const { return m_amount; }
    AccountPicker *picker() const { return m_picker; }
    SelectField<PayMethod> *methodField() const { return m_methodField; }
    DateField *dateField() const { return m_dateField; }
    QLineEdit *commentField() const { return m_comment; }
    // The result: true after a successful payment, false after the cancel button, none otherwise.
    std::optional<bool> result() const;

    void chooseAccount(const AccountRef &ref);
    void chooseMethod(PayMethod method);
    void chooseDate(const QDate &date);
    void fillMaximum();
    void cancel();
    void submit();

private:
    QCoro::Task<> run(PayDraft draft);
    void sync();
    bool isCash() const;
    const Account *chosenAccount() const;
    void showError(const QString &text);

    Services &m_services;
    PayDialogArgs m_args;
    std::vector<Account> m_accounts;
    KeyedWrite *m_write;
    QString m_startText;
    std::optional<AccountRef> m_account;
    PayMethod m_method = PayMethod::Bank;
    QDate m_today;
    QDate m_date;
    std::optional<bool> m_result;
    bool m_cancelPressed = false;
    // The fields exist: edits made while building them change nothing yet.
    bool m_ready = false;
    bool m_approval = false;

    MoneyField *m_amount;
    FieldBox *m_amountBox;
    AccountPicker *m_picker;
    QWidget *m_methodBox;
    SelectField<PayMethod> *m_methodField;
    FieldBox *m_dateBox;
    DateField *m_dateField;
    QLineEdit *m_comment;
    InfoBanner *m_shiftWarning;
    InfoBanner *m_error;
    Btn *m_submit;
};

// Loads the accounts and runs the payment dialog: true after a successful payment; false when the
// accounts could not be loaded (a toast shows why), the calling page went away meanwhile, or the user
// pressed cancel; none when the dialog was dismissed otherwise or the payment went to approval.
QCoro::Task<std::optional<bool>> showPayDialog(QWidget *context, Services &services, PayDialogArgs args);

} // namespace orv
