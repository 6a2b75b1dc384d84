#pragma once

#include "api/models/session.h"
#include "widgets/list/data_list_page.h"

#include <QWidget>

#include <QCoro/QCoroTask>

namespace orv {

class KeyedWrite;

struct Services;

// Every registered device of every user of the firm, with its PIN and block state; an administrator
// revokes one with a reason. The administrator's own device in their own name has no revoke button.
class DevicesSection final : public QWidget
{
    Q_OBJECT

public:
    explicit DevicesSection(Services &services, QWidget *parent = nullptr);

    DataListController &controller() { return m_controller; }
    DataListPage<Device> *list() const { return m_list; }
    bool isMine(const Device &device) const;
    QCoro::Task<> revoke(Device device);

private:
    Services &m_services;
    // The section's writes, one at a time.
    KeyedWrite *m_write = nullptr;
    DataListController m_controller;
    DataListPage<Device> *m_list;
};

} // namespace orv
