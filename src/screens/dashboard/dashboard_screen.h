#pragma once

#include "api/models/status_enums.h"
#include "screens/operations/pack_openers.h"
#include "shell/shell_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace orv {

template<class T> class AsyncView;
class PageBody;
struct DashData;
struct Services;

// The home page of the shell (section "dashboard"): the day's figures, tasks and links, loaded as one
// bundle. It only reads; F5 and the refresh button reload it, Ctrl+N opens the money form, and a
// posted form reloads it. `handovers` makes the cash handovers page the pending-handovers tile opens;
// without it the tile opens the cash book.
class DashboardScreen final : public QWidget
{
    Q_OBJECT
public:
    DashboardScreen(Services &services, ShellController *shell, PackOpeners::Page handovers = {},
                    QWidget *parent = nullptr);
    ~DashboardScreen() override;

    AsyncView<DashData> *view() const { return m_view; }
    QCoro::Task<> reload();
    void newMoney(Direction direction);
    // The money form of the direction offers the role at least one kind.
    bool canOpenMoney(Direction direction) const;
    void open(const QString &section, std::optional<ShellFilter> filter = std::nullopt);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> runNewMoney(Direction direction);
    void registerActions();

    Services &m_services;
    QPointer<ShellController> m_shell;
    PackOpeners::Page m_handovers;
    AsyncView<DashData> *m_view;
    PageBody *m_body;
};

} // namespace orv
