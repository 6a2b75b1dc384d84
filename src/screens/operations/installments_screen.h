#pragma once

#include "api/models/installments.h"
#include "api/api_error.h"
#include "money/money.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

class KeyedWrite;
class ShellController;
struct Services;
template<class T> class AsyncView;

// The installment plan of one order: the current version with its items, the versions before it, and
// for a manager an editor that saves a new version (possibly through a second person's approval).
class InstallmentsScreen final : public QWidget
{
    Q_OBJECT
public:
    InstallmentsScreen(Services &services, qint64 orderId, QString orderNumber, QString customer,
                       ShellController *shell, QWidget *parent = nullptr);
    ~InstallmentsScreen() override;

    struct Row
    {
        QDate due;
        QString amountText;
    };

    AsyncView<InstallmentPlan> *view() const { return m_view; }
    bool isEditing() const { return m_editing; }
    const std::vector<Row> &rows() const { return m_rows; }
    const QString &errorText() const { return m_error; }
    const std::optional<PendingApproval> &pending() const { return m_pending; }
    KeyedWrite *write() const { return m_write; }

    void startEdit(const InstallmentPlan &plan);
    void addRow();
    void split(const QString &countText);
    void setRow(int index, const Row &row);
    void removeRow(int index);
    void setReason(const QString &reason) { m_reason = reason; }
    QCoro::Task<> save();

private:
    QWidget *build(const InstallmentPlan &plan);
    QWidget *editor(const InstallmentPlan &plan);
    void redraw();

    Services &m_services;
    qint64 m_orderId;
    QString m_number;
    QString m_customer;
    QPointer<ShellController> m_shell;
    AsyncView<InstallmentPlan> *m_view;
    QPointer<QWidget> m_holder;
    QPointer<QWidget> m_top;
    std::optional<InstallmentPlan> m_plan;
    bool m_editing = false;
    std::vector<Row> m_rows;
    QString m_reason;
    QString m_count = QStringLiteral("3");
    QString m_error;
    std::optional<Money> m_debt;
    std::optional<PendingApproval> m_pending;
    // One opening of the editor: its key lives until a definite answer.
    KeyedWrite *m_write = nullptr;
};

} // namespace orv
