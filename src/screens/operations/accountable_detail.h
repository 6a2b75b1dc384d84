#pragma once

#include "api/models/accountable_advances.h"
#include "widgets/async_view.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace orv {

class KeyedWrite;

struct Services;

// The page of one accountable advance: what was given, reported, returned and reimbursed, the balance
// either way, the receipts and money moves, and the actions the balance allows (report and return
// while the employee owes, reimburse while the firm owes, void a receipt). A cancelled advance offers
// none of them.
class AccountableDetailScreen final : public QWidget
{
    Q_OBJECT
public:
    AccountableDetailScreen(Services &services, qint64 id, QWidget *parent = nullptr);
    ~AccountableDetailScreen() override;

    AsyncView<AccountableAdvance> *view() const { return m_view; }
    // Loads the advance again; completes once the answer is shown or dropped.
    QCoro::Task<> reload();

    void report();
    void returnMoney();
    void reimburse();
    void voidItem(const AccountableItem &item);

private:
    QWidget *build(const AccountableAdvance &advance);
    QWidget *tiles(const AccountableAdvance &advance) const;
    QWidget *receipts(const AccountableAdvance &advance);
    QWidget *moves(const AccountableAdvance &advance) const;
    QCoro::Task<> runReport();
    QCoro::Task<> runMoney(bool reimburse);
    QCoro::Task<> runVoid(AccountableItem item);
    // After a dialog: the toast and a reload when it gave an updated advance.
    QCoro::Task<> after(std::optional<AccountableAdvance> updated, QString toast);

    Services &m_services;
    qint64 m_id;
    // The voids of this page: one key per receipt and reason until a definite answer.
    KeyedWrite *m_voids = nullptr;
    AsyncView<AccountableAdvance> *m_view;
};

} // namespace orv
