#pragma once

#include "api/models/dashboard.h"
#include "api/models/search_export.h"
#include "shell/section_host.h"
#include "shell/shell_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

class QKeyEvent;
class QStackedWidget;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace orv {

class ApprovalSentBanner;
class ContractBanner;
class NavRail;
class SessionController;
class TopBar;
struct NavSection;
struct Services;

// Where a global-search hit opens: the section and the one-shot filter that points it at the hit.
std::pair<QString, ShellFilter> searchHitTarget(const SearchHit &hit, const QString &text);

// The window's content while the session is unlocked: the rail, the top bar, the shell banners and
// one page stack per visited section (kept while the section stays visible, so leaving a section and
// coming back shows the same pages). It owns the keyboard shortcuts, the approvals summary timer, the
// bell's tasks, the breadcrumb trails and the opening of search hits.
//
// A capabilities notify updates what is shown in place: page stacks survive the periodic refresh.
// The root view makes a new shell screen after every unlock (and on a change of language) and must
// replace it with deleteLater, since a lock can start inside one of its own handlers.
class ShellScreen final : public QWidget
{
    Q_OBJECT
public:
    using SectionBuilder = SectionHost::Builder;

    static constexpr std::chrono::milliseconds kApprovalsInterval{60000};

    ShellScreen(Services &services, ShellController &controller, SectionBuilder builder,
                QWidget *parent = nullptr);
    ~ShellScreen() override;

    ShellController &controller() const { return m_controller; }
    NavRail *rail() const { return m_rail; }
    TopBar *topBar() const { return m_topBar; }
    // The host of a visited visible section, or null.
    SectionHost *host(const QString &id) const;
    // What the section area shows now (a host, or the empty box of a section never visited).
    QWidget *currentSection() const;
    const QSet<QString> &visited() const { return m_visited; }
    // For every built section whose screen can resume (SectionResume), the filter that brings it back
    // to what it shows now.
    std::map<QString, ShellFilter> resumeFilters() const;
    const std::vector<DashTask> &tasks() const { return m_tasks; }
    ContractBanner *contractBanner() const { return m_contractBanner; }
    ApprovalSentBanner *approvalBanner() const { return m_approvalBanner; }
    QWidget *scrim() const { return m_scrim; }
    bool isWideLayout() const;

    // The rail's choice of a section: re-choosing the visible section returns it to its root page;
    // in a narrow window the overlaid menu closes.
    void switchSection(const QString &id);
    // The shortcuts; true when the key was taken.
    bool handleKey(QKeyEvent *event);
    void openSearchHit(const SearchHit &hit, const QString &text);

    void setApprovalsInterval(std::chrono::milliseconds interval);
    // The meetings invitation watcher's live count (the rail's dot).
    void setMeetingsLive(bool live);
    // What the profile menu's exit does (the process ends with code 0 by default).
    void setExitAction(std::function<void()> exit);

    QCoro::Task<> loadTasks();
    QCoro::Task<> reloadApprovals();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void syncSections(const std::vector<const NavSection *> &rows);
    void syncBanners();
    void syncFrame(bool animate);
    void placeFrame();
    void onControllerChanged();
    void onFirmChanged();
    SectionActions *currentActions() const;
    SectionHost *currentHost() const;

    Services &m_services;
    SessionController &m_session;
    ShellController &m_controller;
    SectionBuilder m_builder;

    NavRail *m_rail;
    QWidget *m_content;
    QVBoxLayout *m_column;
    TopBar *m_topBar;
    QWidget *m_bannerBox;
    ContractBanner *m_contractBanner = nullptr;
    ApprovalSentBanner *m_approvalBanner = nullptr;
    QStackedWidget *m_sections;
    QWidget *m_emptySection;
    QWidget *m_scrim;
    QTimer *m_approvalsTimer;
    QVariantAnimation *m_slide;

    QSet<QString> m_visited;
    std::map<QString, SectionHost *> m_hosts;
    // Section ids in the order their hosts were first built (the firm refresh runs in this order).
    QStringList m_buildOrder;
    std::vector<DashTask> m_tasks;
    QString m_contractShown;
    qreal m_railWidth = 68;
    qreal m_contentStart = 68;
    qreal m_railTarget = 68;
    qreal m_startTarget = 68;
    std::function<void()> m_exit;
    bool m_mounted = false;
};

} // namespace orv
