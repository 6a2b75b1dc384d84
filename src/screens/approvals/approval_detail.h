#pragma once

#include "api/models/approvals.h"
#include "shell/page_stack.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace orv {

class ApiError;
template<class T> class AsyncView;
struct Services;

// One approval request: what was asked, by whom, for how much and until when; its decision and what
// the executed command produced. A decider approves (after the PIN) or rejects (with a comment); the
// requester may cancel. The page offers exactly the actions the record allows and, when left, tells
// the list whether anything changed.
class ApprovalDetailScreen final : public QWidget, public PagePopGuard
{
    Q_OBJECT
public:
    ApprovalDetailScreen(Services &services, qint64 id, QWidget *parent = nullptr);
    ~ApprovalDetailScreen() override;

    bool changed() const { return m_changed; }
    bool isBusy() const { return m_busy; }
    QString actionError() const;
    AsyncView<Approval> *view() const { return m_view; }

    void approve();
    void reject();
    void cancel();
    // Closes the page with the changed flag (the back row and Escape come here too).
    void leave();
    bool mayPop() override;

private:
    QWidget *build(const Approval &approval);
    QCoro::Task<> runApprove(Approval approval);
    QCoro::Task<> runReject(Approval approval);
    QCoro::Task<> runCancel(Approval approval);
    void afterChange();
    void failed(const ApiError &error);
    void reload();
    void refreshButtons();
    void rebuildChrome();

    Services &m_services;
    qint64 m_id;
    bool m_changed = false;
    bool m_busy = false;
    std::shared_ptr<ApiError> m_error;
    std::optional<Json> m_lastResult;
    AsyncView<Approval> *m_view;
    QVBoxLayout *m_top;
};

} // namespace orv
