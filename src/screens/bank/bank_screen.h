#pragma once

#include "api/refs.h"
#include "screens/bank/bank_hooks.h"
#include "screens/bank/bank_rules.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

class BankAlertBanner;
class ShellController;
struct Account;
struct BankImport;
struct CashbookRow;
struct MoneyRecord;
struct Services;
template<class T> class AsyncView;
template<class T> class SegmentTabs;

// The bank section: the firm's bank accounts as cards with their balances, and either all bank
// movements or one account's bank book. With statement import on it adds the tabs of the imports,
// the lines to match, the reconciliation and the receipts by firm. Its header starts an import, a
// transfer, an outgoing and an incoming payment.
class BankScreen final : public QWidget
{
    Q_OBJECT
public:
    BankScreen(Services &services, ShellController *shell, BankHooks hooks, QWidget *parent = nullptr);
    ~BankScreen() override;

    BankFlags flags() const;
    // The state: the chosen tab, what the movements tab lists ("bank" or an account key), the
    // account the shell named, and the section's bank accounts (soʻm, not transit).
    const QString &tab() const { return m_tab; }
    QString shownTab() const;
    const QString &selection() const { return m_selection; }
    const std::optional<QString> &shellAccount() const { return m_shellAccount; }
    const std::vector<Account> &bankAccounts() const { return m_accounts; }
    int refreshCount() const { return m_refreshCount; }
    QWidget *body() const { return m_body; }
    BankAlertBanner *banner() const { return m_banner; }

    void setTab(const QString &tab);
    // A tap on an account card: the selected card goes back to all movements.
    void tapAccount(const QString &key);
    void refresh();
    void newEntry(Direction direction);
    void startImport(std::optional<qint64> importId);
    void openRecord(qint64 id);
    void openTransfer();

    DataListController &movementsController() { return m_movements; }
    DataListController &linesController() { return m_lines; }
    DataListController &importsController() { return m_imports; }

Q_SIGNALS:
    // After the section's bank accounts arrived.
    void accountsLoaded();

private:
    void onShell();
    void update();
    QCoro::Task<> loadBankAccounts();
    QCoro::Task<> runNew(Direction direction);
    QCoro::Task<> runImport(std::optional<qint64> importId);
    QCoro::Task<> runRecord(qint64 id);
    QCoro::Task<> runTransfer();
    QWidget *buildBody(const QString &tab);
    QWidget *movementsBody();
    QWidget *accountCards(const std::vector<Account> &accounts);
    QWidget *allMovements();
    QWidget *bankBook(const AccountRef &account);
    QWidget *importsList();
    void placeMovementsList();
    std::vector<ListFilter> importFilters() const;

    Services &m_services;
    QPointer<ShellController> m_shell;
    BankHooks m_hooks;
    QString m_selection = QStringLiteral("bank");
    QString m_tab = QStringLiteral("movements");
    std::optional<QString> m_shellAccount;
    std::vector<Account> m_accounts;
    int m_refreshCount = 0;
    DataListController m_movements;
    DataListController m_lines;
    DataListController m_imports;

    QVBoxLayout *m_column;
    QWidget *m_header = nullptr;
    std::optional<bool> m_headerImport;
    BankAlertBanner *m_banner = nullptr;
    int m_bannerCount = -1;
    QWidget *m_tabs = nullptr;
    QString m_tabsKey;
    QWidget *m_body = nullptr;
    QString m_bodyKey;
    // Inside the movements body: the account cards and the slot of the list.
    AsyncView<std::vector<Account>> *m_cards = nullptr;
    QVBoxLayout *m_listSlot = nullptr;
    QWidget *m_movementList = nullptr;
    QString m_movementKey;
    DataListPage<BankImport> *m_importsPage = nullptr;
};

} // namespace orv
