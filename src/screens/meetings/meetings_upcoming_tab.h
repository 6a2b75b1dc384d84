#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QTimer;

namespace orv {

class TextLine;
class UpcomingController;
struct MeetingInfo;

// The first tab of the meetings section: live meetings with their join button, scheduled meetings as
// cards with a countdown, and the month's figures beside or below them. Its clocks move every second
// without any server call.
class MeetingsUpcomingTab final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSideBySide = 1150;

    MeetingsUpcomingTab(UpcomingController &controller, std::function<void(const MeetingInfo &)> onJoin,
                        std::function<void()> onOpenHistory, QWidget *parent = nullptr);
    ~MeetingsUpcomingTab() override;

    static int columnsFor(int width);
    // Moves every countdown and elapsed time to now.
    void tickClocks();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *buildContent(int width);
    QWidget *liveCard(const MeetingInfo &m, const QDateTime &now);
    QWidget *upcomingCard(const MeetingInfo &m, const QDateTime &now, int width);
    QWidget *sidePanel();
    QWidget *sectionTitle(const QString &title, qint64 count, const QColor &color, bool live);
    void addClock(TextLine *label, std::function<QString(const QDateTime &)> text);

    UpcomingController &m_controller;
    std::function<void(const MeetingInfo &)> m_onJoin;
    std::function<void()> m_onOpenHistory;
    QScrollArea *m_scroll;
    QTimer *m_tick;
    int m_shapeKey = -1;
    std::vector<std::pair<QPointer<TextLine>, std::function<QString(const QDateTime &)>>> m_clocks;
    // The colour state of each scheduled card as drawn (0 planned, 1 soon, 2 overdue), by start.
    std::vector<std::pair<QDateTime, int>> m_cardStates;
};

} // namespace orv
