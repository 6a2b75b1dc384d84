#pragma once

#include "api/models/referral.h"
#include "widgets/list/data_list_page.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <map>

namespace orv {

struct Services;

// The rewards tab: the rewards the server worked out, with queue tiles that count and filter them, a
// mode filter and a search. A row opens the reward's page; the list reloads when that page closes.
class RewardsTabView final : public QWidget
{
    Q_OBJECT
public:
    explicit RewardsTabView(Services &services, QWidget *parent = nullptr);
    ~RewardsTabView() override;

    DataListPage<ReferralRewardRow> *list() const { return m_list; }
    DataListController &controller() { return m_controller; }
    const QString &selectedQueue() const { return m_queue; }
    const std::map<QString, qint64> &queueCounts() const { return m_counts; }
    // A tile's tap: the same queue again clears the filter, another replaces it.
    void tapQueue(const QString &queue);
    void open(const ReferralRewardRow &row);

private:
    QWidget *buildTiles(const Paged<ReferralRewardRow> *page);
    QCoro::Task<> runOpen(qint64 id);

    Services &m_services;
    DataListController m_controller;
    DataListPage<ReferralRewardRow> *m_list;
    QString m_queue;
    std::map<QString, qint64> m_counts;
};

} // namespace orv
