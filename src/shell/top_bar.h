#pragma once

#include "api/models/dashboard.h"
#include "api/models/session.h"
#include "shell/global_search.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace orv {

class Breadcrumb;
class ShellController;
class ShellIconBtn;
class IconBtn;
class TextLine;

// What the top bar's buttons do; the shell screen binds them to the session.
struct TopBarActions
{
    std::function<void()> lock;
    std::function<void()> logout;
    std::function<void(std::optional<qint64> firm)> selectFirm;
    // The profile menu's exit, after its confirmation.
    std::function<void()> exit;
};

// The strip above the section area: menu toggle, breadcrumb, demo badge, global search, branch chip,
// online state, the bell with the dashboard's tasks, lock, firm chip and profile menu. It shows what
// the shell screen gives it; several parts follow the window width (ShellLayout::topBar).
class TopBar final : public QWidget
{
    Q_OBJECT
public:
    TopBar(ShellController *shell, GlobalSearch::SearchFn search, GlobalSearch::OpenFn onHit,
           TopBarActions actions, QWidget *parent = nullptr);
    ~TopBar() override;

    // The profile menu's role text for a user: the known role codes, else the position, else "".
    static QString roleText(const std::optional<UserInfo> &user);
    // The number of tasks with a count above 0 (not the sum of the counts).
    static int taskBadge(const std::vector<DashTask> &tasks);

    void setWindowWidth(int width);
    void setDemo(bool demo);
    void setOnline(bool online);
    void setFirms(const QList<FirmInfo> &firms, std::optional<qint64> chosen);
    void setUser(const std::optional<UserInfo> &user);
    void setTasks(std::vector<DashTask> tasks);

    GlobalSearch *search() const { return m_search; }
    QString breadcrumbText() const;
    // The breadcrumb as drawn in its width: the middle pages folded into "…" where the line is long.
    QString breadcrumbShown() const;
    int bellBadge() const;
    // The menus; open ones are returned while they show.
    QMenu *openBell();
    QMenu *openFirmMenu();
    QMenu *openProfileMenu();

    // The profile menu's entries, as the menu runs them (also for tests).
    void logoutAsked();
    void exitAsked();

    // Whether the profile shows the user's name and role now.
    bool showsProfileName() const { return m_showName; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void fit();
    int requiredWidth() const;
    void refreshFirm();
    void refreshProfile();
    QMenu *popup(QMenu *menu, QWidget *anchor, int left);
    QCoro::Task<> confirmLogout();
    QCoro::Task<> confirmExit();

    QPointer<ShellController> m_shell;
    TopBarActions m_actions;
    int m_width = 1400;
    bool m_showName = true;
    bool m_demo = false;
    bool m_online = true;
    QList<FirmInfo> m_firms;
    std::optional<qint64> m_chosenFirm;
    std::optional<UserInfo> m_user;
    std::vector<DashTask> m_tasks;

    ShellIconBtn *m_menuToggle;
    Breadcrumb *m_breadcrumb;
    TextLine *m_demoBadge;
    QWidget *m_demoBox = nullptr;
    GlobalSearch *m_search;
    QWidget *m_branch;
    QWidget *m_onlineState;
    IconBtn *m_bell;
    ShellIconBtn *m_lock;
    QWidget *m_firmChip;
    QWidget *m_profile;
    QPointer<QMenu> m_openMenu;
};

} // namespace orv
