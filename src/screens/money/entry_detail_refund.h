#pragma once

#include "api/models/accounts.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "widgets/orv_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QPlainTextEdit;

namespace orv {

class Btn;
class InfoBanner;
class KeyedWrite;
class MoneyField;
template<class T> class SelectField;
struct Services;

// The refund of a customer payment: amount, the account it leaves and a reason, sent as a keyed write:
// after a lost answer the fields stay as they were sent and only the same refund goes again.
class RefundDialog final : public OrvDialog
{
    Q_OBJECT
public:
    RefundDialog(QWidget *context, Services &services, MoneyRecord record, std::vector<Account> accounts);

    // The keyed write of the refund: it alone holds the key.
    const KeyedWrite &keyedWrite() const;
    bool isBusy() const;
    // The error banner's text, empty when none is shown.
    QString errorText() const;
    MoneyField *amountField() const { return m_amount; }
    QPlainTextEdit *reasonField() const { return m_reason; }
    SelectField<QString> *accountField() const { return m_account; }
    // The dialog closed after a successful refund.
    bool succeeded() const { return m_succeeded; }

    void submit();

private:
    QCoro::Task<> run(RefundDraft draft);
    void showError(const QString &text);
    void sync();

    Services &m_services;
    MoneyRecord m_record;
    std::vector<Account> m_accounts;
    KeyedWrite *m_write;
    std::optional<AccountRef> m_chosen;
    bool m_succeeded = false;
    MoneyField *m_amount;
    SelectField<QString> *m_account;
    QPlainTextEdit *m_reason;
    InfoBanner *m_error;
    Btn *m_go;
};

// Loads the accounts, asks for the refund and runs it; true when the refund was recorded. A failed
// account load shows its error as a toast and gives false.
QCoro::Task<bool> showRefundDialog(QWidget *context, Services &services, MoneyRecord record);

} // namespace orv
