#pragma once

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace orv {

class HistoryController;
class MeetingInviteWatcher;
class MeetingsApi;
class MeetingsHistoryTab;
class MeetingsUpcomingTab;
class UpcomingController;
struct MeetingInfo;

// The meetings section: the upcoming and history tabs over their two controllers, the section's
// refresh (F5), the whole-page state when meetings are refused, and the pre-join check of a live
// meeting.
class MeetingsView final : public QWidget
{
    Q_OBJECT
public:
    MeetingsView(MeetingsApi &api, MeetingInviteWatcher *watcher, int initialTab = 0, QWidget *parent = nullptr);
    ~MeetingsView() override;

    UpcomingController &upcoming() const { return *m_upcoming; }
    HistoryController &history() const { return *m_history; }
    int tab() const { return m_tab; }
    bool historyLoaded() const { return m_historyLoaded; }
    void select(int tab);
    void reload();
    void join(const MeetingInfo &meeting);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void loadHistory();
    bool busy() const;
    bool isForbidden() const;

    MeetingsApi &m_api;
    QPointer<MeetingInviteWatcher> m_watcher;
    UpcomingController *m_upcoming;
    HistoryController *m_history;
    int m_tab;
    bool m_historyLoaded = false;
    bool m_actionsRegistered = false;
    QVBoxLayout *m_top;
    QWidget *m_header = nullptr;
    QWidget *m_forbidden = nullptr;
    QWidget *m_tabs = nullptr;
    QStackedWidget *m_pages;
    MeetingsUpcomingTab *m_upcomingTab;
    MeetingsHistoryTab *m_historyTab;
};

} // namespace orv
