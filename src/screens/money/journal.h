#pragma once

#include "api/refs.h"
#include "shell/shell_controller.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

class ShellController;
struct Account;
struct Category;
struct DraftInfo;
struct MoneyRecord;
struct Services;
struct StaffOption;

// The pages the journal opens that live elsewhere: the money entry form and the transfer dialog. Each
// answers whether the journal is to reload; an empty hook leaves its button without effect.
struct MoneyScreenHooks
{
    // Pushes the entry form for the direction, continuing the server draft when one is given.
    std::function<QCoro::Task<bool>(QWidget *context, Direction direction, std::optional<DraftInfo> draft)>
        openForm;
    std::function<QCoro::Task<bool>(QWidget *context)> openTransfer;
};

// The money journal: every movement of the firm's cashboxes and bank accounts, page by page, with
// filters, a period, a search and totals. With a read-only account name it is the cash view: no new
// entries, drafts or transfers, the current month, filtered to the accounts of that name.
class MoneyScreen final : public QWidget, public SectionResume
{
    Q_OBJECT
public:
    MoneyScreen(Services &services, ShellController *shell, MoneyScreenHooks hooks,
                std::optional<QString> readOnlyAccount = std::nullopt, std::optional<QString> title = std::nullopt,
                QWidget *parent = nullptr);
    ~MoneyScreen() override;

    bool isReadOnly() const { return m_readOnlyAccount.has_value(); }
    DataListPage<MoneyRecord> *list() const { return m_list; }
    DataListController &controller() { return m_controller; }
    const std::vector<Account> &accounts() const { return m_accounts; }
    const std::vector<StaffOption> &staff() const { return m_staff; }
    // The filters offered now (they grow as accounts, categories and staff arrive).
    std::vector<ListFilter> filters() const;

    // Opens the detail page of a record and reloads the list when it reports a change.
    void openDetail(qint64 id);
    void newEntry(Direction direction);
    void openTransfer();
    void openDrafts();
    void openEntryChanges();

    // The search, filters and period shown, and the entry open over the journal ("open").
    std::optional<ShellFilter> resumeFilter() const override;

private:
    void onShell();
    QCoro::Task<> start();
    QCoro::Task<> loadAccounts();
    QCoro::Task<> loadCategories();
    QCoro::Task<> loadStaff();
    QCoro::Task<> runDetail(qint64 id);
    QCoro::Task<> runNew(Direction direction, std::optional<DraftInfo> draft);
    QCoro::Task<> runTransfer();
    QCoro::Task<> runDrafts();
    QCoro::Task<> runEntryChanges();
    void applyShellFilter(ShellFilter filter);
    void refreshFilters();
    QWidget *summary(const Paged<MoneyRecord> *page) const;

    Services &m_services;
    QPointer<ShellController> m_shell;
    MoneyScreenHooks m_hooks;
    std::optional<QString> m_readOnlyAccount;
    DataListController m_controller;
    DataListPage<MoneyRecord> *m_list = nullptr;
    std::vector<Account> m_accounts;
    std::vector<Category> m_categories;
    std::vector<StaffOption> m_staff;
    bool m_directorView = false;
    // The staff list has not answered yet.
    bool m_staffPending = false;
    // The entry whose detail page is open over the journal.
    std::optional<qint64> m_openDetail;
};

// The cells of one journal row, shared with other lists of money records.
std::vector<Col<MoneyRecord>> moneyJournalColumns(const DataListPage<MoneyRecord>::PageRef &page);

} // namespace orv
