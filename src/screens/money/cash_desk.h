#pragma once

#include "api/models/accounts.h"
#include "screens/write_dialog.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QPlainTextEdit;
class QVBoxLayout;

namespace orv {

class Btn;
class FieldBox;
class InfoBanner;
class MoneyField;
class ShellController;
class TextLine;
struct Services;

// The cash desk: the cashboxes the user works at, each with its shift. The chosen cashbox shows its
// shift's opening count, what came in and went out since, and the balance they leave (the check
// opening + in − out = expected on the screen), with the control that opens or closes the shift; under
// it the cashbox's book (its entries and running balance) and its shifts. Cash only: no bank account.
class CashDeskScreen final : public QWidget
{
    Q_OBJECT
public:
    CashDeskScreen(Services &services, ShellController *shell, QWidget *parent = nullptr);
    ~CashDeskScreen() override;

    const std::vector<Account> &cashboxes() const { return m_cashboxes; }
    std::optional<qint64> selected() const { return m_selected; }
    bool isLoading() const { return m_loading; }
    void select(qint64 cashboxId);
    QCoro::Task<> reload();

private:
    void rebuild();
    QWidget *card(const Account &box);
    QWidget *shiftPanel(const Account &box);
    QWidget *lists(const Account &box);
    const Account *chosen() const;
    QCoro::Task<> runShift(Account box);
    // The user decides this shift's difference: it waits, they hold the right, and they did not close it.
    bool mayApprove(const Shift &shift) const;
    QWidget *pendingHeader(const Paged<Shift> *page);
    QCoro::Task<> runApprove(Shift shift);

    Services &m_services;
    std::vector<Account> m_cashboxes;
    std::optional<qint64> m_selected;
    std::exception_ptr m_error;
    bool m_loading = false;
    quint64 m_generation = 0;
    int m_tab = 0;
    QVBoxLayout *m_body = nullptr;
    DataListController m_book;
    DataListController m_shifts;
};

// Opening a shift (the cash counted in the box) or closing it (the cash counted at the end, and the
// reason of a difference from the expected balance). Both show the figure the count is held against
// before anything is typed, and the difference from it while typing. The write is the dialog's:
// nothing closes it while it runs.
class ShiftCountDialog final : public WriteDialog
{
    Q_OBJECT
public:
    ShiftCountDialog(QWidget *context, Services &services, Account cashbox);

    bool isClosing() const { return m_cashbox.openShift.has_value(); }
    MoneyField *amount() const { return m_amount; }
    void setReason(const QString &text);
    QString errorText() const;
    // The cash the count is held against: what the open shift expects when closing, the cash in the box
    // when opening.
    Money expected() const;
    // The difference the count leaves against it; none while no amount is typed.
    std::optional<Money> difference() const;
    void submit();

private:
    QCoro::Task<> run(Money counted, QString reason);
    void refreshDifference();

    Services &m_services;
    Account m_cashbox;
    MoneyField *m_amount = nullptr;
    TextLine *m_difference = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    FieldBox *m_reasonBox = nullptr;
    InfoBanner *m_error = nullptr;
    Btn *m_submit = nullptr;
};

// Approving a closed shift's difference: what was found and why, as the cashier wrote it, and an
// optional comment. The approval books the difference into the cashbox; the write is the dialog's.
class ShiftDiffDialog final : public WriteDialog
{
    Q_OBJECT
public:
    ShiftDiffDialog(QWidget *context, Services &services, Shift shift);

    void setComment(const QString &text);
    QString errorText() const;
    void submit();

private:
    QCoro::Task<> run(std::optional<QString> comment);

    Services &m_services;
    Shift m_shift;
    QPlainTextEdit *m_comment = nullptr;
    InfoBanner *m_error = nullptr;
    Btn *m_submit = nullptr;
};

} // namespace orv
