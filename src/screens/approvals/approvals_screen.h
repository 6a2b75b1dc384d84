#pragma once

#include "api/models/approvals.h"
#include "api/ordered_map.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace orv {

class PageHeader;
class ShellController;
class TextLine;
struct Services;
template<class T> class SegmentTabs;

// The inbox of the two-person rule: requests waiting for the user's decision, the user's own
// requests, and the history; one tab at a time, a request opened on its own page.
class ApprovalsScreen final : public QWidget
{
    Q_OBJECT
public:
    ApprovalsScreen(Services &services, ShellController *shell, QWidget *parent = nullptr);
    ~ApprovalsScreen() override;

    bool canDecide() const;
    QString effectiveTab() const;
    std::vector<QString> offeredTabs() const;
    QString tabLabel(const QString &tab) const;
    const std::optional<ApprovalsSummary> &summary() const { return m_summary; }
    DataListPage<Approval> *list() const { return m_list; }
    DataListController &controller() { return m_controller; }
    // The list query a tab starts with.
    ListQuery queryFor(const QString &tab) const;
    // The header's subtitle.
    QString subtitle() const;

    void chooseTab(const QString &tab);
    void open(qint64 id);
    QCoro::Task<> refresh();

private:
    void onShell();
    void pageLoaded(const Paged<Approval> &page);
    void rebuild();
    std::vector<Col<Approval>> columns() const;
    QCoro::Task<> runOpen(qint64 id);

    Services &m_services;
    QPointer<ShellController> m_shell;
    DataListController m_controller;
    std::optional<QString> m_chosen;
    std::optional<ApprovalsSummary> m_summary;
    std::optional<OrderedMap<QString>> m_kinds;
    QString m_builtTab;

    QHBoxLayout *m_tabRow;
    PageHeader *m_header = nullptr;
    QVBoxLayout *m_listColumn;
    DataListPage<Approval> *m_list = nullptr;
};

} // namespace orv
