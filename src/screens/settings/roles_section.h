#pragma once

#include "api/models/settings_admin.h"
#include "widgets/list/data_list_page.h"
#include "screens/write_dialog.h"

#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <vector>

class QHBoxLayout;

namespace orv {

class Btn;
class InfoBanner;
struct Services;

// The roles of one user: a check box per offered role; codes the editor does not offer stay in the
// set and go back unchanged. The save is the dialog's write: it cannot be cancelled while it runs.
class RoleEditor final : public WriteDialog
{
    Q_OBJECT

public:
    RoleEditor(QWidget *context, Services &services, AccountingUser user, std::vector<AccountingRole> roles);

    const QStringList &working() const { return m_working; }
    void setChecked(const QString &code, bool on);
    const QString &error() const { return m_error; }
    void save();

private:
    QCoro::Task<> runSave(QStringList roles);

    Services &m_services;
    AccountingUser m_user;
    QStringList m_working;
    QString m_error;
    InfoBanner *m_banner;
    Btn *m_save;
};

// How many users hold each role, and the users list with their roles and cashboxes.
class RolesSection final : public QWidget
{
    Q_OBJECT

public:
    explicit RolesSection(Services &services, QWidget *parent = nullptr);

    const std::vector<AccountingRole> &roles() const { return m_roles; }
    DataListController &controller() { return m_controller; }
    QCoro::Task<> loadRoles();
    QCoro::Task<> edit(AccountingUser user);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renderTiles();
    std::vector<ListFilter> filters() const;

    Services &m_services;
    std::vector<AccountingRole> m_roles = AccountingRole::defaults();
    DataListController m_controller;
    DataListPage<AccountingUser> *m_list;
    QHBoxLayout *m_tiles;
    bool m_started = false;
};

} // namespace orv
