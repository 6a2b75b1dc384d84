#pragma once

#include "api/models/accounts.h"
#include "widgets/guard/guarded_dialog.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>

#include <optional>
#include <vector>

class QLineEdit;

namespace orv {

class AmountInput;
class Btn;
class DateField;
class FieldBox;
class InfoBanner;
class KeyedWrite;
class PlainLabel;
class SelectFieldBase;
struct OwnAccounts;
struct Services;

// Moves money between two of the firm's own accounts (cashbox and bank in any pairing) with an
// optional bank fee. One idempotency key per opened dialog: a post repeated after a failure carries the
// same key, so the server carries the transfer out once. A transfer that touches a cashbox is dated
// today; between bank accounts the date can be chosen.
class TransferDialog final : public GuardedDialog
{
    Q_OBJECT
public:
    // What closed the dialog.
    enum Result { Posted = QDialog::Accepted, SentForApproval = 2 };

    TransferDialog(QWidget *context, Services &services, std::vector<Account> sources,
                   std::vector<Account> targets);
    ~TransferDialog() override;

    // Loads the accounts and shows the dialog over `context`: true when the transfer was posted, false
    // when the accounts did not load, the user cancelled or it went to approval, none when the dialog
    // was dismissed (Escape, the window's close button).
    static QCoro::Task<std::optional<bool>> run(QWidget *context, Services &services);

    const std::vector<Account> &sources() const { return m_sources; }
    const std::vector<Account> &targets() const { return m_targets; }
    const std::optional<Account> &source() const { return m_source; }
    const std::optional<Account> &target() const { return m_target; }
    // The keyed write of the transfer: it alone holds the key.
    const KeyedWrite &keyedWrite() const;
    const std::optional<QString> &errorText() const { return m_error; }
    bool isBusy() const;
    // A cashbox on either side: the date is today and cannot be changed.
    bool dateLocked() const;
    // The date the transfer would carry.
    QDate effectiveDate() const;
    // The text of a source choice: the name and the compact balance, or "—" for a hidden one.
    static QString sourceLabel(const Account &account);
    // The line naming the chosen till's difference that waits for approval; empty when none is shown.
    QString sourcePendingLine() const;

    void chooseSource(const QString &key);
    void chooseTarget(const QString &key);
    void chooseDate(const QDate &date);
    void submit();
    void cancel();

    AmountInput *amountField() const { return m_amount; }
    AmountInput *feeField() const { return m_fee; }
    QLineEdit *commentField() const { return m_comment; }
    DateField *dateField() const { return m_dateField; }
    Btn *postButton() const { return m_postBtn; }

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> runSubmit();
    void refresh();
    // The accounts as the books have them now: new balances for the same choices.
    void refitAccounts(const OwnAccounts &now);

    Services &m_services;
    QPointer<QWidget> m_context;
    std::vector<Account> m_sources;
    std::vector<Account> m_targets;
    std::optional<Account> m_source;
    std::optional<Account> m_target;
    QDate m_date;
    // Today as the dialog books it: the firm's day, moved on at the firm's midnight unless a transfer
    // whose answer was lost must go again as it was sent.
    QDate m_today;
    KeyedWrite *m_write;
    std::optional<QString> m_error;
    bool m_cancelPressed = false;

    SelectFieldBase *m_sourceSelect = nullptr;
    SelectFieldBase *m_targetSelect = nullptr;
    AmountInput *m_amount = nullptr;
    FieldBox *m_amountBox = nullptr;
    AmountInput *m_fee = nullptr;
    FieldBox *m_feeBox = nullptr;
    PlainLabel *m_amountError = nullptr;
    PlainLabel *m_sourcePending = nullptr;
    DateField *m_dateField = nullptr;
    FieldBox *m_dateBox = nullptr;
    QLineEdit *m_comment = nullptr;
    InfoBanner *m_errorBanner = nullptr;
    Btn *m_postBtn = nullptr;
};

// The transfer dialog as other screens open it (TransferDialog::run).
QCoro::Task<std::optional<bool>> showTransferDialog(QWidget *context, Services &services);

} // namespace orv
