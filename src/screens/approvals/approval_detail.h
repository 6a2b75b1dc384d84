#pragma once

#include "api/models/approvals.h"
#include "api/write_key.h"
#include "shell/page_stack.h"
#include "widgets/tone.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orv {

template<class T> class AsyncView;
class KeyedWrite;
struct WriteReport;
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
    bool isBusy() const;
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
    // Sends one decision on the request (its payload names it) and shows how it ended; `done` is the
    // success toast. The server's result is kept for the page when the call gives one.
    QCoro::Task<> runDecision(QString payload, std::function<QCoro::Task<std::optional<Json>>(WriteKey)> call,
                              QString done, Tone tone);
    void afterChange();
    void failed(const WriteReport &answer);
    void reload();
    void refreshButtons();
    void rebuildChrome();

    Services &m_services;
    qint64 m_id;
    bool m_changed = false;
    // Approve, reject and cancel share one key: after a lost answer only the same decision goes again.
    KeyedWrite *m_write;
    std::optional<QString> m_error;
    std::optional<Json> m_lastResult;
    AsyncView<Approval> *m_view;
    QVBoxLayout *m_top;
};

} // namespace orv
