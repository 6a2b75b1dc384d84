#pragma once

#include "api/models/expenses.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

namespace orv {

class KeyedWrite;
struct Netting;
struct Services;
template<class T> struct PackResult;

// The firm's nettings and their reversals: a paged list, a new netting and the reversal of a posted one
// for a manager. Given a customer, the form starts with that customer and suggests only its pairs.
class NettingsScreen final : public QWidget
{
    Q_OBJECT
public:
    NettingsScreen(Services &services, std::optional<Counterparty> counterparty, QWidget *parent = nullptr);
    ~NettingsScreen() override;

    DataListPage<Netting> *list() const { return m_list; }
    QCoro::Task<> create();
    QCoro::Task<> reverse(Netting row);

private:
    Services &m_services;
    std::optional<Counterparty> m_counterparty;
    DataListController m_controller;
    DataListPage<Netting> *m_list = nullptr;
    // Reversals keep their key until the server answered one of them definitely.
    KeyedWrite *m_reverse;
};

// The create form; the created netting or the pending approval, none when cancelled. `afterHeld` runs
// when the form was closed while its write is held (the list may have changed).
QCoro::Task<std::optional<PackResult<Netting>>> showNettingDialog(QWidget *context, Services &services,
                                                                 std::optional<Counterparty> counterparty,
                                                                 std::function<void()> afterHeld = {});

} // namespace orv
