#pragma once

#include "api/models/contracts.h"
#include "api/models/money_record.h"
#include "widgets/list/data_list_page.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orv {

struct Services;
template<class T> class SegmentTabs;

// The money records of one contract: those allocated to its order, or on request every record of its
// customer. Read only; a row opens the record's detail.
class ContractPaymentsScreen final : public QWidget
{
    Q_OBJECT
public:
    ContractPaymentsScreen(Services &services, ContractRow contract, QWidget *parent = nullptr);
    ~ContractPaymentsScreen() override;

    bool wholeCustomer() const { return m_wholeCustomer; }
    void setWholeCustomer(bool whole);
    DataListPage<MoneyRecord> *list() const { return m_list; }

private:
    void rebuildList();
    std::vector<Col<MoneyRecord>> columns(const DataListPage<MoneyRecord>::PageRef &page) const;
    QWidget *summary(const Paged<MoneyRecord> *page) const;

    Services &m_services;
    ContractRow m_contract;
    bool m_wholeCustomer = false;
    SegmentTabs<bool> *m_scope = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<DataListPage<MoneyRecord>> m_list;
};

} // namespace orv
