#pragma once

#include "api/models/expenses.h"
#include "screens/operations/pack_openers.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace orv {

class AttachmentsPanel;
class Btn;
class IconBtn;
class ShellController;
struct Capabilities;
struct Services;

// The ways into the receivables and operations pack from the screens of other sections. Each button
// is given the pack's openers by whoever places it (the composition root builds them), asks its gate
// and its page's opener when it is built and shows nothing at all when either is missing, so the
// screen that places it needs no checks of its own.

// Pushes the cash handovers page `open` makes over `context` and waits until it closes. It asks no
// gate: the dashboard calls it only while handovers are on.
QCoro::Task<> openCashHandovers(QWidget *context, PackOpeners::Page open, ShellController *shell = nullptr);

// The expenses screen's header actions: expense templates, then accountable advances.
std::vector<QWidget *> expenseOpsButtons(const Capabilities &caps, const PackOpeners &openers,
                                         ShellController *shell);

// The same buttons as one row, 8 pixels apart; empty when both gates are off.
class ExpenseOpsButtons final : public QWidget
{
    Q_OBJECT
public:
    ExpenseOpsButtons(const Capabilities &caps, const PackOpeners &openers, ShellController *shell,
                      QWidget *parent = nullptr);
    int buttonCount() const { return m_count; }

private:
    int m_count = 0;
};

// Pushes the attachments page of an expense, titled with its number, while attachments are on;
// does nothing otherwise. Completes when the page closes.
QCoro::Task<> openExpenseAttachments(QWidget *context, Expense expense);

// The page of one expense's attachments: its number, category, supplier, amount and description over
// the attachments panel.
class ExpenseAttachmentsScreen final : public QWidget
{
    Q_OBJECT
public:
    ExpenseAttachmentsScreen(Services &services, const Expense &expense, QWidget *parent = nullptr);
    AttachmentsPanel *panel() const { return m_panel; }
    // "XAR-<id> · <category>" and the supplier, amount and description, the empty ones left out.
    static QString titleOf(const Expense &expense);
    static QString subtitleOf(const Expense &expense);

private:
    AttachmentsPanel *m_panel;
};

// The attachments of a money record under its detail, while attachments are on; zero size otherwise.
class MoneyAttachments final : public QWidget
{
    Q_OBJECT
public:
    MoneyAttachments(Services &services, qint64 entryId, QWidget *parent = nullptr);
    AttachmentsPanel *panel() const { return m_panel; }

private:
    AttachmentsPanel *m_panel = nullptr;
};

// The customers screen's menu of the receivables pages; a zero-size view when no entry is offered.
class ReceivablesMenuButton final : public QWidget
{
    Q_OBJECT
public:
    ReceivablesMenuButton(const Capabilities &caps, const PackOpeners &openers, ShellController *shell,
                          QWidget *parent = nullptr);

    // The ids of the offered entries, in menu order ("collections", "finance", "netting", "management").
    const QStringList &entries() const { return m_entries; }
    Btn *button() const { return m_button; }
    // Opens the menu under the button (it closes again on a second press).
    void openMenu();
    // Pushes the page of one entry, as choosing it in the menu does.
    void choose(const QString &entryId);

private:
    QPointer<ShellController> m_shell;
    PackOpeners m_openers;
    QStringList m_entries;
    Btn *m_button = nullptr;
    QPointer<QWidget> m_menu;
};

// The reconciliation act of a customer or a supplier; `type` is "customer" or "supplier".
class ReconActButton final : public QWidget
{
    Q_OBJECT
public:
    ReconActButton(const Capabilities &caps, const PackOpeners &openers, QString type, qint64 id,
                   QString name, ShellController *shell, QWidget *parent = nullptr);
    Btn *button() const { return m_button; }

private:
    Btn *m_button = nullptr;
};

// The nettings of one customer.
class CustomerNettingButton final : public QWidget
{
    Q_OBJECT
public:
    CustomerNettingButton(const Capabilities &caps, const PackOpeners &openers, Counterparty customer,
                          ShellController *shell, QWidget *parent = nullptr);
    Btn *button() const { return m_button; }

private:
    Btn *m_button = nullptr;
};

// The installment plan of one debt order. The customer detail places it only on orders whose debt is
// above zero.
class InstallmentsButton final : public QWidget
{
    Q_OBJECT
public:
    InstallmentsButton(const Capabilities &caps, const PackOpeners &openers, qint64 orderId,
                       QString orderNumber, QString customerName, ShellController *shell,
                       QWidget *parent = nullptr);
    IconBtn *button() const { return m_button; }

private:
    IconBtn *m_button = nullptr;
};

} // namespace orv
