#pragma once

#include "shell/page_stack.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace orv {

struct CollectionItem;
struct Services;
template<class T> class AsyncView;

// The work list of debt collection: open cases with their overdue amounts, promises and next steps,
// filtered by status and responsible person; a contact is logged straight from a row.
class CollectionsScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit CollectionsScreen(Services &services, QWidget *parent = nullptr);
    ~CollectionsScreen() override;

    DataListPage<CollectionItem> *list() const { return m_list; }
    QCoro::Task<> open(CollectionItem row);
    QCoro::Task<> logFromRow(CollectionItem row);

private:
    Services &m_services;
    DataListController m_controller;
    DataListPage<CollectionItem> *m_list = nullptr;
};

// One case: its figures, orders, reminder schedule and contact history; assignment and contact logging
// for a manager. Closes with true when something was recorded on it.
class CollectionDetailScreen final : public QWidget, public PagePopGuard
{
    Q_OBJECT
public:
    CollectionDetailScreen(Services &services, qint64 id, QWidget *parent = nullptr);

    AsyncView<CollectionItem> *view() const { return m_view; }
    bool changed() const { return m_changed; }
    QCoro::Task<> logContact(CollectionItem item);
    QCoro::Task<> assign(CollectionItem item);
    // Leaves the page with the changed flag as its result.
    void leave();
    // Going back pops the page with the changed flag.
    bool mayPop() override;

private:
    QWidget *build(const CollectionItem &item);

    Services &m_services;
    qint64 m_id;
    bool m_changed = false;
    AsyncView<CollectionItem> *m_view;
};

// The contact dialog: the updated case after a stored entry, none after cancel or a queued approval.
QCoro::Task<std::optional<CollectionItem>> showCollectionLogDialog(QWidget *context, Services &services,
                                                                  CollectionItem item);
// The assignment dialog: the updated case, or none.
QCoro::Task<std::optional<CollectionItem>> showCollectionAssignDialog(QWidget *context, Services &services,
                                                                     CollectionItem item);

} // namespace orv
