#pragma once

#include "api/models/calendar.h"
#include "shell/shell_controller.h"
#include "widgets/list/data_list_page.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace orv {

template<class T> class AsyncView;
class MonthGridBody;
class OrvApi;
struct Services;

// The payment calendar (section "calendar"): what is due to come in and go out over a range, as a
// list filtered, searched, paged and totalled on the client from one answer per load, beside a month
// grid whose days pick the list's range.
class CalendarScreen final : public QWidget
{
    Q_OBJECT
public:
    CalendarScreen(Services &services, ShellController *shell, QWidget *parent = nullptr);
    ~CalendarScreen() override;

    const QString &tab() const { return m_tab; }
    const std::optional<QDate> &pickedDay() const { return m_picked; }
    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }
    const std::optional<CalendarData> &lastData() const { return m_last; }
    DataListPage<CalendarItem> *list() const { return m_list; }
    AsyncView<CalendarData> *monthView() const { return m_grid; }

    void setTab(const QString &tab);
    // Picks a day, or clears the pick when it is the picked day already.
    void pickDay(const QDate &day);
    void clearDay();
    void stepShownMonth(int delta);
    QCoro::Task<> refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<Paged<CalendarItem>> loadPage(OrvApi *api, QPointer<CalendarScreen> self, QString tab,
                                                     std::optional<QDate> picked, QDate today, ListQuery query);
    void onShell();
    // The list asks again, from its first page, for the range of the tab or the picked day.
    void followRange();
    void registerActions();
    void rebuildBars();
    QWidget *buildStats() const;
    QWidget *buildTabs();
    QWidget *buildGridHead();
    QDate today() const;

    Services &m_services;
    QPointer<ShellController> m_shell;
    QString m_tab = QStringLiteral("week");
    std::optional<QDate> m_picked;
    int m_year = 0;
    int m_month = 0;
    std::optional<CalendarData> m_last;
    // The list page already keeps its own newest answer; this runner guards only the totals bars the
    // same load also fills beside the page.
    LoadRunner m_loads{this};
    DataListController m_controller;
    DataListPage<CalendarItem> *m_list = nullptr;
    AsyncView<CalendarData> *m_grid = nullptr;
    QPointer<MonthGridBody> m_gridBody;
    QVBoxLayout *m_statsSlot = nullptr;
    QVBoxLayout *m_tabsSlot = nullptr;
    QVBoxLayout *m_gridHeadSlot = nullptr;
    QWidget *m_stats = nullptr;
    QWidget *m_tabs = nullptr;
    QWidget *m_gridHead = nullptr;
    bool m_setUp = false;
};

// The month grid's days: numbers, dots for money in and out, today and the picked day, the legend
// and, when there is room, the month's totals.
class MonthGridBody final : public QWidget
{
    Q_OBJECT
public:
    MonthGridBody(int year, int month, CalendarData data, QDate today, std::optional<QDate> picked,
                  std::function<void(const QDate &)> onPick, QWidget *parent = nullptr);

    void setPicked(std::optional<QDate> picked);
    // The cell rectangle of a day of the month (empty for another day).
    QRect cellRect(const QDate &day) const;
    bool showsSummary() const;
    int cellHeight() const;
    // Where the legend's last line ends, in the grid's pixels.
    int legendBottom() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The height the legend's lines past the first take.
    int legendSpare() const;

    int m_year;
    int m_month;
    CalendarData m_data;
    QDate m_today;
    std::optional<QDate> m_picked;
    std::function<void(const QDate &)> m_onPick;
};

} // namespace orv
