#pragma once

#include "screens/bank/bank_hooks.h"
#include "widgets/list/data_list_page.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace orv {

class OrvApi;
struct Account;
struct BankLine;

// The committed statement lines of the bank section's matching tab: it opens on the lines that still
// need work (optionally of one account the shell named), filters by account, status, direction, period
// and text, shows each line's unmatched rest and opens a line in its matching page.
class BankLinesView final : public QWidget
{
    Q_OBJECT
public:
    BankLinesView(OrvApi *api, const KitEnv &env, DataListController *controller,
                  const std::vector<Account> &accounts, std::optional<QString> account, BankHooks hooks,
                  QWidget *parent = nullptr);
    ~BankLinesView() override;

    DataListPage<BankLine> *list() const { return m_list; }
    static std::vector<ListFilter> filters(const std::vector<Account> &accounts);
    static ListQuery initialQuery(const std::optional<QString> &account);

private:
    QCoro::Task<> openLine(BankLine line);

    DataListController *m_controller;
    BankHooks m_hooks;
    DataListPage<BankLine> *m_list;
};

// The columns of the lines list.
std::vector<Col<BankLine>> bankLineColumns(const DataListPage<BankLine>::PageRef &page);

} // namespace orv
