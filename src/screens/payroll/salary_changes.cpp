/*
 * Shows the salary change requests as a table below a hint banner. The rows come from
 * DataListPage, which calls the fetch lambda with a query and draws each SalaryChange through the
 * column list built here. The first query carries a status filter of "pending", and the filter
 * offers the codes that can replace it. Cell texts lean on helpers shared with the payroll
 * screens, and isBonus() decides how a request's kind and values are worded.
 */
#include "screens/payroll/salary_changes.h"

#include "api/json_rules.h"
#include "api/models/accountant.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/kit_env_of.h"
#include "screens/payroll/payroll_rules.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/two_line.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

namespace {

// "Mart 2025" for a yyyy-MM text; empty when there is none or it does not read.
QString changeMonthLabel(const std::optional<QString> &month)
{
    // At least seven characters are needed before at(4) and mid(5, 2) can be read. A longer text
    // passes too, so "2025-03-01" gives the same label as "2025-03".
    if (!month || month->size() < 7)
        return QString();
    bool y = false, m = false;
    // "2025-03" splits into year 2025 and month 3. "2025-13" fails the range check and "2025/03"
    // fails the dash check, and both give an empty label instead of a wrong month.
    const int year = month->left(4).toInt(&y);
    const int mon = month->mid(5, 2).toInt(&m);
    if (!y || !m || mon < 1 || mon > 12 || month->at(4) != u'-')
        return QString();
    return Fmt::monthYear(year, mon);
}

} // namespace

SalaryChangesList::SalaryChangesList(Services &services, DataListController *controller, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("salary-changes-tab"));
    auto *column = lay::column(this, Space::kL);
    auto *hint = new InfoBanner(orv::tr("acc.ch.hint"), Tone::Info, Glyph::InfoCircle);
    hint->setObjectName(QStringLiteral("salary-changes-hint"));
    column->addWidget(hint);
    // The fetch lambda copies this pointer rather than the Services reference, so the OrvApi
    // object must outlive the list.
    OrvApi *api = services.api;
    ListQuery initial(1, 25);
    // The value has to be one of the option codes of the status filter below, otherwise the list
    // would start on a state that the filter does not offer.
    initial.filters.insert(QStringLiteral("status"), QStringLiteral("pending"));
    auto *list = new DataListPage<SalaryChange>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->salaryChanges(std::move(q)); },
        [](const DataListPage<SalaryChange>::PageRef &) {
            std::vector<Col<SalaryChange>> cols;
            cols.push_back({.title = orv::tr("acc.ch.col.date"),
                            .cell = [](const SalaryChange &c) {
                                // A request without a creation date shows a dash, so the optional
                                // is read only when it holds a value. The tnum style is there to
                                // keep the digits of the dates aligned from row to row.
                                return cellText(c.createdAt ? Fmt::date(*c.createdAt) : QStringLiteral("—"),
                                                Tx::tnum(Tx::cell()));
                            },
                            .flex = 1,
                            .width = 104});
            cols.push_back({.title = orv::tr("acc.ch.col.employee"),
                            .cell = [](const SalaryChange &c) {
                                return new TwoLine(oneLine(c.employee), oneLine(c.position), Tx::cell(), true);
                            },
                            .flex = 3,
                            .names = true});
            cols.push_back({.title = orv::tr("acc.ch.col.kind"),
                            .cell = [](const SalaryChange &c) {
                                // Only a bonus belongs to a month. When the month is missing or
                                // does not read, changeMonthLabel() gives an empty text and the
                                // bonus wording is still used.
                                return cellText(c.isBonus() ? orv::tr("acc.ch.kind.bonus",
                                                                      {{"month", changeMonthLabel(c.month)}})
                                                            : orv::tr("acc.ch.kind.settings"));
                            },
                            .flex = 2});
            cols.push_back({.title = orv::tr("acc.ch.col.old"),
                            .cell = [](const SalaryChange &c) {
                                // The old and new columns pass the same isBonus() flag, so both
                                // sides of one request are worded by the same rule and can be
                                // compared.
                                return cellMuted(salaryValuesText(c.oldValues, c.isBonus()));
                            },
                            .flex = 3});
            cols.push_back({.title = orv::tr("acc.ch.col.new"),
                            .cell = [](const SalaryChange &c) {
                                // The heavier weight sets the requested values apart from the
                                // muted old ones beside them.
                                return cellText(salaryValuesText(c.newValues, c.isBonus()), Tx::cell().withWeight(600));
                            },
                            .flex = 3});
            cols.push_back({.title = orv::tr("acc.ch.col.by"),
                            .cell = [](const SalaryChange &c) { return cellMuted(oneLine(c.requestedBy)); },
                            .flex = 2});
            cols.push_back({.title = orv::tr("list.status"),
                            .cell = [](const SalaryChange &c) {
                                auto *box = new QWidget;
                                auto *row = lay::row(box);
                                auto *pill = new StatusPill(salaryChangeStatusLabel(c.status),
                                                            salaryChangeStatusTone(c.status), false, true);
                                pill->setObjectName(QStringLiteral("change-status-") + QString::number(c.id));
                                row->addWidget(pill);
                                // The stretch takes the spare width of the cell, so the pill keeps
                                // its own size at the left instead of being pulled wide.
                                row->addStretch(1);
                                return box;
                            },
                            .flex = 1,
                            .width = 170});
            return cols;
        },
        {.initial = initial,
         .filters = {{.key = QStringLiteral("status"),
                      .label = orv::tr("list.status"),
                      .options = {{QStringLiteral("pending"), orv::tr("acc.ch.status.pending")},
                                  {QStringLiteral("approved"), orv::tr("acc.ch.status.approved")},
                                  {QStringLiteral("rejected"), orv::tr("acc.ch.status.rejected")}},
                      .allLabel = orv::tr("list.allStatuses"),
                      .width = 190}},
         .controller = controller,
         .searchHint = orv::tr("acc.ch.search"),
         .key = QStringLiteral("salary-changes"),
         .rowKey = [](const SalaryChange &c) { return QStringLiteral("change-row-") + QString::number(c.id); }});
    list->setObjectName(QStringLiteral("salary-changes"));
    // The list gets all the height left below the hint, since the banner was added without a
    // stretch factor.
    column->addWidget(list, 1);
}

} // namespace orv
