/*
 * Shows the referral rewards as a paged list under a row of queue tiles, and opens a reward's own
 * page from its row. The list fetches through the api callback and hands what it got to
 * buildTiles, which takes the queue counts out of the answer's meta and draws the tiles from them.
 * Tiles and list meet in m_controller: a tap on a tile sets its "queue" filter, and runOpen
 * refreshes through it once the reward's page is done. m_queue holds the chosen queue, with an
 * empty string for none, and must be set before the controller is told.
 */
#include "screens/referral/rewards_tab.h"

#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/referral/referral_rules.h"
#include "screens/referral/reward_detail.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

namespace {

// A pill at the left of its cell.
QWidget *rewardPillCell(StatusPill *pill)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(pill);
    // The stretch takes the spare width, which the layout could otherwise give to the pill.
    row->addStretch(1);
    return box;
}

// Target, approved and paid use this; the entitlement calls cellMoney directly, so it stands out
// among the four amounts.
QWidget *mutedMoney(const std::optional<Money> &amount)
{
    return cellMoney(amount, {.muted = true});
}

std::vector<Col<ReferralRewardRow>> rewardColumns()
{
    using Row = ReferralRewardRow;
    std::vector<Col<Row>> cols;
    cols.push_back({.title = orv::tr("ref.col.employee"),
                    .cell =
                        [](const Row &r) {
                            return new TwoLine(oneLine(r.referrerName), oneLine(r.referrerPosition),
                                               Tx::cell(), true);
                        },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("ref.col.customer"),
                    .cell =
                        [](const Row &r) {
                            // The dash depends on the raw name, before readableText. A reward with
                            // no customer name but an order number shows the dash above that
                            // number; a missing order number leaves the second line empty.
                            return new TwoLine(r.customerName.isEmpty() ? QStringLiteral("—")
                                                                        : oneLine(readableText(r.customerName)),
                                               oneLine(r.orderNumber.value_or(QString())));
                        },
                    .flex = 3,
                    .names = true});
    // How a reward is counted (its mode) is read on its card and chosen in the filter: a row of the
    // list has no room for it beside two names, four amounts and two states.
    cols.push_back({.title = orv::tr("ref.col.target"),
                    .cell = [](const Row &r) { return mutedMoney(r.targetAmount); },
                    .width = 118,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("ref.col.entitlement"),
                    .cell = [](const Row &r) { return cellMoney(r.entitlementAmount); },
                    .width = 118,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("ref.col.approved"),
                    .cell = [](const Row &r) { return mutedMoney(r.approvedAmount); },
                    .width = 118,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("ref.col.paid"),
                    .cell = [](const Row &r) { return mutedMoney(r.paidAmount); },
                    .width = 118,
                    .align = kAlignNumeric});
    // The two states are as wide as their widest pill on the page: the rest goes to the names.
    cols.push_back({.title = orv::tr("ref.col.status"),
                    .cell =
                        [](const Row &r) {
                            auto *pill = new StatusPill(oneLine(rewardStatusText(r)), rewardTone(r.status),
                                                        true, true);
                            pill->setObjectName(QStringLiteral("reward-status-") + QString::number(r.id));
                            return rewardPillCell(pill);
                        },
                    .flex = 0});
    cols.push_back({.title = orv::tr("ref.col.settlement"),
                    .cell = [](const Row &r) -> QWidget * {
                        // The raw code is tested before any text is looked up, so "none" gives a
                        // plain muted dash and every other code gets a pill.
                        if (r.settlementStatus == u"none")
                            return cellMuted(QStringLiteral("—"));
                        return rewardPillCell(new StatusPill(oneLine(settlementText(r.settlementStatus)),
                                                             settlementTone(r.settlementStatus), true, true));
                    },
                    .flex = 0});
    return cols;
}

} // namespace

RewardsTabView::RewardsTabView(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("ref-rewards"));
    // Each option pairs the code from the table with its shown text, in table order. The length is
    // passed along so that the conversion doesn't rely on a closing null.
    std::vector<std::pair<QString, QString>> modes;
    for (const auto &[mode, wire] : EnumCodes<ReferralMode>::table)
        modes.emplace_back(QString::fromLatin1(wire.data(), qsizetype(wire.size())), modeText(mode));
    // Copied to a local so that the fetch callback captures the api pointer by value and doesn't
    // need the view.
    OrvApi *api = services.api;
    // m_list has no value until this construction returns, so the callbacks passed in must not
    // read it. buildTiles uses m_counts, m_queue and m_controller, which exist by then.
    m_list = new DataListPage<ReferralRewardRow>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->referralRewards(std::move(q)); },
        [](const DataListPage<ReferralRewardRow>::PageRef &) { return rewardColumns(); },
        {.initial = ListQuery(1, 25),
         .filters = {{.key = QStringLiteral("mode"),
                      .label = orv::tr("ref.filter.mode"),
                      .options = modes,
                      .allLabel = orv::tr("ref.filter.all"),
                      .width = 210}},
         .onTap = [this](const ReferralRewardRow &r) { open(r); },
         .controller = &m_controller,
         .searchHint = orv::tr("ref.search"),
         .showTotals = true,
         .header = [this](const Paged<ReferralRewardRow> *page) { return buildTiles(page); },
         .emptyText = orv::tr("ref.empty"),
         .key = QStringLiteral("ref-rewards-list"),
         .rowKey =
             [](const ReferralRewardRow &r) {
                 // Built from the reward's id, not its position, so a reward keeps its key when
                 // the order changes: id 42 gives "reward-row-42".
                 return QStringLiteral("reward-row-") + QString::number(r.id);
             }});
    m_list->setObjectName(QStringLiteral("ref-rewards-list"));
    auto *column = lay::column(this);
    column->addWidget(m_list, 1);
}

RewardsTabView::~RewardsTabView() = default;

// Makes a new set of tiles on each call, so the highlight and the numbers are those held at that
// moment. New counts replace the old map whole; they are not merged into it.
QWidget *RewardsTabView::buildTiles(const Paged<ReferralRewardRow> *page)
{
    // A failed load keeps the counts; an answer without "queues" too.
    if (page)
        if (std::optional<std::map<QString, qint64>> counts = orv::queueCounts(page->meta))
            m_counts = std::move(*counts);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("ref-queues"));
    auto *flow = new FlowLayout(box, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const char *q : kRewardQueues) {
        const QString queue = QString::fromLatin1(q);
        // Looked up with find, since operator[] would add an entry for a queue the server did not
        // count. Such a queue shows 0.
        const auto found = m_counts.find(queue);
        auto *tile = new StatTile(orv::tr(std::string("ref.q.") + q), queueTone(queue),
                                  {.text = QString::number(found == m_counts.end() ? 0 : found->second),
                                   .onTap = [this, queue] { tapQueue(queue); },
                                   .selected = queue == m_queue});
        tile->setObjectName(QStringLiteral("ref-queue-") + queue);
        tile->setFixedWidth(196);
        flow->addWidget(tile);
    }
    return box;
}

void RewardsTabView::tapQueue(const QString &queue)
{
    // Set before the filter changes, so tiles rebuilt because of that change already show the new
    // choice. With queue A chosen, a tap on A leaves an empty string and a tap on B leaves B.
    m_queue = queue == m_queue ? QString() : queue;
    m_controller.setFilter(QStringLiteral("queue"),
                           m_queue.isEmpty() ? std::nullopt : std::optional<QString>(m_queue));
}

void RewardsTabView::open(const ReferralRewardRow &row)
{
    // Only the id goes into the coroutine, by value: the row is a reference that may not outlive
    // this call.
    spawn(runOpen(row.id), "open a referral reward");
}

QCoro::Task<> RewardsTabView::runOpen(qint64 id)
{
    // The view can be destroyed while the reward's page is open, so this pointer is checked after
    // the wait, before m_controller is touched.
    QPointer<RewardsTabView> self(this);
    const QString title = orv::tr("ref.card.title", {{"id", QString::number(id)}});
    co_await pushPageRaw(this, title, new RewardDetailScreen(m_services, id));
    // The refresh runs whether or not a decision was made on the page, as nothing comes back from
    // it to tell.
    if (self)
        co_await m_controller.refresh();
}

} // namespace orv
