#pragma once

#include "api/models/accounts.h"
#include "api/models/settings_admin.h"
#include "widgets/async_view.h"
#include "screens/write_dialog.h"
#include "widgets/orv_dialog.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace orv {

class Btn;
class FieldBox;
class InfoBanner;
struct Services;

using CashboxesData = std::pair<std::vector<Account>, std::vector<Account>>;

// The name of a cashbox: one required field; the trimmed text, or nothing when empty or cancelled.
class CashboxNameDialog final : public OrvDialog
{
    Q_OBJECT

public:
    CashboxNameDialog(QWidget *context, const QString &title, const QString &initial);

    QLineEdit *field() const { return m_field; }
    std::optional<QString> result() const;
    // Save and Enter: closes only with a name.
    void submit();

private:
    QLineEdit *m_field;
    FieldBox *m_box;
};

// Who works at a cashbox: the cashiers and accountants, plus anyone already assigned whom the list
// no longer returns (so they can be removed). The save is the dialog's write: nothing closes the
// dialog while it runs.
class CashiersDialog final : public WriteDialog
{
    Q_OBJECT

public:
    CashiersDialog(QWidget *context, Services &services, Account cashbox, std::vector<AccountingUser> candidates);

    // The candidates with the stand-by entries for assigned people the list lacks.
    static std::vector<AccountingUser> withStandBy(std::vector<AccountingUser> candidates, const Account &cashbox);

    const std::vector<AccountingUser> &candidates() const { return m_candidates; }
    const QList<qint64> &chosen() const { return m_chosen; }
    void setChosen(qint64 id, bool on);
    void setSearch(const QString &text);
    const QString &error() const { return m_error; }
    void save();

private:
    QCoro::Task<> runSave(QList<qint64> ids);
    void renderList();

    Services &m_services;
    Account m_cashbox;
    std::vector<AccountingUser> m_candidates;
    QList<qint64> m_chosen;
    QString m_search;
    QString m_error;
    QVBoxLayout *m_list;
    InfoBanner *m_banner;
    Btn *m_save;
};

// The firm's cashboxes and bank accounts with balances; administrators create, rename, archive and
// restore cashboxes and choose their cashiers. One change runs at a time: a second press while one
// runs (a double click on "add" included) does nothing.
class CashboxesSection final : public QWidget
{
    Q_OBJECT

public:
    explicit CashboxesSection(Services &services, QWidget *parent = nullptr);

    AsyncView<CashboxesData> *view() const { return m_view; }
    bool isRunning() const { return m_running; }
    void create();
    void rename(Account cashbox);
    void toggleArchive(Account cashbox);
    void cashiers(Account cashbox);

private:
    QCoro::Task<> runCreate();
    QCoro::Task<> runRename(Account cashbox);
    QCoro::Task<> runToggle(Account cashbox);
    QCoro::Task<> runCashiers(Account cashbox);
    // Awaits a change sent through m_write and reloads; every failure is a toast. The caller holds the
    // running flag.
    QCoro::Task<bool> run(QCoro::Task<WriteAnswer<Account>> sending, QString success);
    QWidget *build(const CashboxesData &data);

    Services &m_services;
    bool m_admin;
    bool m_running = false;
    AsyncView<CashboxesData> *m_view;
    KeyedWrite *m_write;
};

} // namespace orv
