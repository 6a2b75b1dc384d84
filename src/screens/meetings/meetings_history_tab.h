#pragma once

#include "api/models/meetings.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <vector>

class QScrollArea;

namespace orv {

class Btn;
class HistoryController;
class MeetingsApi;
class OrvDialog;

// The second tab of the meetings section: the user's attendance of past meetings as a paged table with
// period and result filters, four summary tiles and a detail dialog per meeting. It keeps no data: it
// draws the history controller's state and forwards every filter and paging action to it.
class MeetingsHistoryTab final : public QWidget
{
    Q_OBJECT
public:
    MeetingsHistoryTab(HistoryController &controller, MeetingsApi &api, QWidget *parent = nullptr);
    ~MeetingsHistoryTab() override;

    static int tilesPerRow(int width) { return width >= 1000 ? 4 : 2; }
    // The pager's page numbers; 0 stands for a gap mark.
    static std::vector<qint64> pageWindow(qint64 page, qint64 pages);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *summaryStrip(int width);
    QWidget *filterBar();
    QWidget *tableCard();
    QWidget *rowTile(const MeetingHistoryRow &row);
    QWidget *pager(const MeetingHistoryPage &page);
    QCoro::Task<> pickCustom();

    HistoryController &m_controller;
    MeetingsApi &m_api;
    QScrollArea *m_scroll;
    int m_tiles = 0;
};

// The detail of one past meeting, from which its recording can be opened.
class MeetingHistoryDetailDialog;
QCoro::Task<> showMeetingHistoryDetail(QWidget *context, MeetingHistoryRow row, MeetingsApi *api);

} // namespace orv
