#pragma once

#include <QWidget>

namespace orv {

class DataListController;
struct Services;

// The salary change requests (settings changes and bonuses) with their old and new values and their
// status; pending ones first, until the status filter changes.
class SalaryChangesList final : public QWidget
{
    Q_OBJECT
public:
    SalaryChangesList(Services &services, DataListController *controller, QWidget *parent = nullptr);
};

} // namespace orv
