#pragma once

#include "api/models/referral.h"
#include "widgets/list/data_list_page.h"
#include "widgets/orv_dialog.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLineEdit;

namespace orv {

class KeyedWrite;

class FieldBox;
struct Services;

// The approve question of a referral, with the optional customer id it belongs to. A typed id that is
// not a number keeps the dialog open with a field error: it is never taken as "no customer".
class ApproveReferralDialog final : public OrvDialog
{
    Q_OBJECT
public:
    ApproveReferralDialog(QWidget *context, std::optional<qint64> customerId);

    QLineEdit *field() const { return m_field; }
    FieldBox *box() const { return m_box; }
    // The id to send once the dialog closed with yes; none means "no customer".
    const std::optional<qint64> &customerId() const { return m_customerId; }
    void confirm();

private:
    QLineEdit *m_field;
    FieldBox *m_box;
    std::optional<qint64> m_customerId;
};

// The referrals submitted for review; a reviewer decides on a pending one from its row.
class ReferralsTabView final : public QWidget
{
    Q_OBJECT
public:
    explicit ReferralsTabView(Services &services, QWidget *parent = nullptr);
    ~ReferralsTabView() override;

    DataListPage<ReferralRow> *list() const { return m_list; }
    bool canReview() const { return m_review; }
    // One decision on one row: "approve", "changes_requested" or "reject".
    void review(const ReferralRow &row, const QString &action);

private:
    std::vector<Col<ReferralRow>> columns() const;
    QCoro::Task<> runReview(ReferralRow row, QString action);

    Services &m_services;
    // One review at a time.
    KeyedWrite *m_write = nullptr;
    bool m_review;
    DataListController m_controller;
    DataListPage<ReferralRow> *m_list;
};

} // namespace orv
