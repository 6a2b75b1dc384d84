#pragma once

#include "api/models/attendance.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace orv {

class Btn;
class MonthStepper;
class Spinner;
class TextLine;
struct Services;

// The attendance section: a read-only monthly list of staff arrivals and departures, hours worked,
// lateness and overtime, with the month's totals. It reads through the API object like every other
// screen, so the demo answers in demo mode. Only the newest load is installed; a failure keeps the
// last good rows, totals and page count.
class AttendanceScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit AttendanceScreen(Services &services, QWidget *parent = nullptr);
    ~AttendanceScreen() override;

    int year() const { return m_year; }
    int month() const { return m_month; }
    int page() const { return m_page; }
    int totalPages() const { return m_page_count; }
    bool lateOnly() const { return m_lateOnly; }
    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_error; }
    const std::vector<AttendanceRow> &rows() const { return m_rows; }
    QLineEdit *searchField() const { return m_search; }
    // The query the next load sends.
    AttendanceQuery query() const;

    void setMonth(int year, int month);
    void setLateOnly(bool on);
    void searchNow();
    void goToPage(int page);
    QCoro::Task<> load();

private:
    void render();

    Services &m_services;
    int m_year;
    int m_month;
    int m_page = 1;
    int m_page_count = 1;
    bool m_lateOnly = false;
    bool m_loading = false;
    bool m_error = false;
    LoadRunner m_loads{this};
    std::vector<AttendanceRow> m_rows;
    AttendancePage m_totals;

    MonthStepper *m_stepper;
    QLineEdit *m_search;
    Btn *m_late;
    Spinner *m_spinner;
    QWidget *m_tiles;
    TextLine *m_errorLine;
    QVBoxLayout *m_content;
};

} // namespace orv
