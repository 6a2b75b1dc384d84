#pragma once

#include "api/models/accountable_advances.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

namespace orv {

class PackPage;
class ShellController;
class StatTile;
struct Services;

// The register of accountable advances: what staff still owe, what is overdue and what the firm owes
// them, the paged list, and the give action. A row opens the advance's page; the register reloads when
// that page closes.
class AccountableScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit AccountableScreen(Services &services, QWidget *parent = nullptr);
    ~AccountableScreen() override;

    DataListPage<AccountableAdvance> *list() const { return m_list; }
    PackPage *page() const { return m_page; }
    // The three tiles now shown: balance, overdue, owed to staff.
    std::vector<StatTile *> tiles() const;

    void give();
    void open(const AccountableAdvance &advance);

private:
    QCoro::Task<> runGive();
    QCoro::Task<> runOpen(qint64 id, QString name);
    std::vector<Col<AccountableAdvance>> columns(const DataListPage<AccountableAdvance>::PageRef &page) const;
    void showTiles(const Paged<AccountableAdvance> *page);

    Services &m_services;
    DataListController m_controller;
    PackPage *m_page = nullptr;
    QWidget *m_tiles = nullptr;
    DataListPage<AccountableAdvance> *m_list = nullptr;
};

// The page the pack's entry points push.
QWidget *makeAccountableScreen(Services &services, ShellController *shell);

} // namespace orv
