#pragma once

#include "api/models/session.h"
#include "widgets/async_view.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

namespace orv {

class KeyedWrite;

struct Services;

// The user's signed-in sessions on every computer: end one, or every other one.
class SessionsSection final : public QWidget
{
    Q_OBJECT

public:
    explicit SessionsSection(Services &services, QWidget *parent = nullptr);

    AsyncView<std::vector<SessionInfo>> *view() const { return m_view; }
    QCoro::Task<> revoke(QString id);
    QCoro::Task<> revokeOthers();

private:
    QWidget *build(const std::vector<SessionInfo> &rows);

    Services &m_services;
    // The section's writes, one at a time.
    KeyedWrite *m_write = nullptr;
    AsyncView<std::vector<SessionInfo>> *m_view;
};

} // namespace orv
