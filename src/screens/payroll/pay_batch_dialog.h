#pragma once

#include "api/models/accounts.h"
#include "api/models/payroll.h"
#include "api/orv_payroll_api.h"
#include "screens/payroll/payroll_rules.h"
#include "widgets/guard/guarded_dialog.h"

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QCheckBox;
class QVBoxLayout;

namespace orv {

class Btn;
class InfoBanner;
class KeyedWrite;
class MoneyText;
class TextLine;
class PendingApproval;
struct Services;

// Pays many salaries of one month in one server command: the user picks the account (and, for a bank
// account, the method), ticks rows and adjusts amounts, checks the batch with a preview that pays
// nothing, then pays. The check and the payment are keyed writes of their own: after a lost answer
// the batch is locked to what was sent.
class PayBatchDialog final : public GuardedDialog
{
    Q_OBJECT
public:
    enum class View { Form, Preview, Done };

    PayBatchDialog(QWidget *context, Services &services, int year, int month, std::vector<PayrollRow> rows,
                   std::vector<Account> accounts);
    ~PayBatchDialog() override;

    View view() const;
    const std::vector<PayrollRow> &rows() const { return m_rows; }
    const std::set<qint64> &selected() const { return m_selected; }
    const std::optional<Account> &account() const { return m_account; }
    PayMethod method() const { return m_method; }
    bool isBusy() const;
    // After a lost answer of the payment: only the same batch may go again.
    bool isLocked() const;
    QString errorText() const { return m_error.value_or(QString()); }
    // The keyed writes of the check and of the payment: they alone hold the keys.
    const KeyedWrite &previewWrite() const;
    const KeyedWrite &payWrite() const;
    const std::optional<PayBatchResult> &previewResult() const { return m_preview; }
    const std::optional<PayBatchResult> &finalResult() const { return m_final; }
    // The approval the payment went to, handed back to the opener.
    std::shared_ptr<PendingApproval> pending() const { return m_pending; }
    // The items now chosen and their total.
    std::vector<PayBatchLine> items() const;
    Money total() const;
    // true after the user closed a finished payment.
    bool result() const { return m_result; }

    void toggle(qint64 salaryId, bool on);
    void toggleAll();
    void setAmountText(qint64 salaryId, const QString &text);
    void chooseAccount(const Account &account);
    void chooseMethod(PayMethod method);
    void check();
    void pay();
    void back();
    void finish();

private:
    void noteChange();
    QCoro::Task<> run(bool preview);
    void render();
    void refreshCounts();
    QWidget *formView();
    QWidget *resultView(const PayBatchResult &result, bool preview);
    QString payloadOf(const std::vector<PayBatchLine> &items) const;
    PayMethod effectiveMethod() const;
    // The form's inputs are read-only: a send flies, or an unclear one holds its key.
    bool frozen() const;

    Services &m_services;
    int m_year;
    int m_month;
    std::vector<PayrollRow> m_rows;
    std::vector<Account> m_accounts;
    std::set<qint64> m_selected;
    std::map<qint64, QString> m_amountText;
    std::optional<Account> m_account;
    PayMethod m_method = PayMethod::Bank;
    // What the form opened with: closing asks about unsaved changes only when the form differs from it.
    QString m_opening;
    std::optional<PayBatchResult> m_preview;
    std::optional<PayBatchResult> m_final;
    // What each result was answered for.
    std::vector<PayBatchLine> m_previewSent;
    std::vector<PayBatchLine> m_finalSent;
    std::optional<QString> m_error;
    KeyedWrite *m_checkWrite;
    KeyedWrite *m_payWrite;
    std::shared_ptr<PendingApproval> m_pending;
    bool m_result = false;

    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
    InfoBanner *m_errorBanner = nullptr;
    QCheckBox *m_all = nullptr;
    TextLine *m_selectedText = nullptr;
    MoneyText *m_totalText = nullptr;
    Btn *m_cancel = nullptr;
    Btn *m_back = nullptr;
    Btn *m_check = nullptr;
    Btn *m_pay = nullptr;
    Btn *m_close = nullptr;
};

// Loads the month's payable salaries (up to 10 pages of 100) and the accounts, then runs the dialog.
// true only when the user closed it after a finished payment.
QCoro::Task<bool> showPayBatchDialog(QWidget *context, Services &services, int year, int month);

} // namespace orv
