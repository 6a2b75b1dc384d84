#pragma once

#include "api/json.h"
#include "widgets/list/data_list_page.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace orv {

class KeyedWrite;
struct FinanceApprovalRow;
struct Services;

// The queue of orders waiting for finance to release them to production: release (normally or by
// exception), block, unblock and a question to the order's manager from each row.
class FinanceReleaseScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit FinanceReleaseScreen(Services &services, QWidget *parent = nullptr);
    ~FinanceReleaseScreen() override;

    DataListPage<FinanceApprovalRow> *list() const { return m_list; }
    const Json &policy() const { return m_policy; }
    QCoro::Task<> release(FinanceApprovalRow row);
    QCoro::Task<> block(FinanceApprovalRow row);
    QCoro::Task<> unblock(FinanceApprovalRow row);
    QCoro::Task<> ask(FinanceApprovalRow row);

private:
    Services &m_services;
    Json m_policy = Json::object();
    DataListController m_controller;
    DataListPage<FinanceApprovalRow> *m_list = nullptr;
    // Block and unblock keep their key until the server answered definitely.
    KeyedWrite *m_write;
};

namespace finance {
// The release form's check: an exception needs a reason of at least 5 characters after trimming.
std::optional<QString> validateRelease(bool exception, const QString &reason);
// Whether a release by exception takes effect at once: the policy's "can_exception" when it is true,
// else the user's capability. A policy that says false (or nothing) leaves the capability in force.
bool mayReleaseNow(const Json &policy, bool capability);
} // namespace finance

} // namespace orv
