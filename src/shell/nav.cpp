/*
 * Holds the fixed tables of sections and groups and answers questions about them: a row by id, the
 * rows to show, whether a row counts as next phase, and the section a server kind leads to. The
 * lookups scan the tables from the top, so table order sets both the display order and the
 * fallback row. Rows and groups are handed out as references, pointers or spans into constants
 * that live as long as the program, so callers may keep them and compare rows by address.
 */
#include "shell/nav.h"

#include "api/models/capabilities.h"
#include "l10n/tr.h"

#include <array>

namespace orv {

namespace {

using G = ShellGlyph;
using L = QLatin1String;

// Rows of one group must stay next to each other, because the rail starts a new heading or divider
// wherever the group differs from the row before. The id and the feature key are separate names:
// the row "clients" depends on the feature "customers", while the row "customers" depends on
// "debts".
constexpr std::array<NavSection, 24> kTable{{
    {L("dashboard"), G::Dashboard, std::nullopt, "nav.dashboard", L("dashboard"), L("main"), 1, false},
    {L("money"), G::SwapVert, std::nullopt, "nav.money", L("money"), L("money"), 1, false},
    {L("cash"), G::PointOfSale, std::nullopt, "nav.cash", L("cashbox"), L("money"), 1, false},
    {L("bank"), G::Bank, std::nullopt, "nav.bank", L("bank"), L("money"), 1, false},
    {L("cashier-transfers"), G::SendToMobile, std::nullopt, "nav.cashierTransfers", L("cashier_transfers"),
     L("money"), 1, false},
    {L("calendar"), G::CalendarMonth, std::nullopt, "nav.calendar", L("calendar"), L("money"), 1, false},
    {L("clients"), G::Groups, std::nullopt, "nav.clients", L("customers"), L("debts"), 1, false},
    {L("customers"), G::People, std::nullopt, "nav.customers", L("debts"), L("debts"), 1, false},
    {L("suppliers"), G::Truck, std::nullopt, "nav.suppliers", L("suppliers"), L("debts"), 1, false},
    {L("expenses"), G::ReceiptLong, std::nullopt, "nav.expenses", L("expenses"), L("debts"), 1, false},
    {L("payroll"), G::Badge, std::nullopt, "nav.payroll", L("payroll"), L("people"), 1, false},
    {L("attendance"), G::PersonCheck, std::nullopt, "nav.attendance", L("attendance"), L("people"), 1, false},
    {L("stock"), G::Inventory, std::nullopt, "nav.stock", L("stock_value"), L("people"), 1, false},
    {L("whreports"), G::WarehouseChart, std::nullopt, "nav.whreports", L("warehouse_reports"), L("people"), 1,
     false},
    {L("supplies"), G::Supplies, std::nullopt, "nav.supplies", L("supply_pricing"), L("people"), 1, false},
    {L("referral"), G::Handshake, std::nullopt, "nav.referral", L("referrals"), L("people"), 1, false},
    {L("reports"), G::Reports, std::nullopt, "nav.reports", L("reports"), L("analysis"), 1, false},
    {L("meetings"), G::Videocam, std::nullopt, "nav.meetings", L("meetings"), L("meet"), 1, true},
    {L("approvals"), G::FactCheck, std::nullopt, "nav.approvals", L("approvals"), L("next"), 2, false},
    {L("close"), G::EventAvailable, std::nullopt, "nav.close", L("period_close"), L("next"), 2, false},
    {L("debtors"), G::Wallet, std::nullopt, "nav.debtors", L("debtors"), L("extra"), 1, true},
    {L("bonuses"), G::Payments, std::nullopt, "nav.bonuses", L("bonuses"), L("extra"), 1, true},
    {L("stakeholders"), G::PieChart, std::nullopt, "nav.stakeholders", L("stakeholders"), L("extra"), 1,
     true},
    {L("settings"), G::Tune, std::nullopt, "nav.settings", L("settings"), L("settings"), 1, false},
}};

// The empty key of "settings" means that group never gets a heading; the rail falls back to a
// divider for it.
constexpr std::array<NavGroup, 9> kGroups{{
    {L("main"), "nav.group.main"},
    {L("money"), "nav.group.money"},
    {L("debts"), "nav.group.debts"},
    {L("people"), "nav.group.people"},
    {L("analysis"), "nav.group.analysis"},
    {L("meet"), "nav.group.meet"},
    {L("next"), "nav.group.next"},
    {L("extra"), "nav.group.extra"},
    {L("settings"), ""},
}};

} // namespace

QString NavSection::label() const
{
    return orv::tr(labelKey);
}

namespace Nav {

std::span<const NavSection> all()
{
    return kTable;
}

const NavSection &byId(QStringView id)
{
    for (const NavSection &row : kTable)
        if (id == row.id)
            return row;
    // Relies on the dashboard row standing first in kTable.
    return kTable.front();
}

bool has(QStringView id)
{
    for (const NavSection &row : kTable)
        if (id == row.id)
            return true;
    return false;
}

// With a loaded map that omits all three, "money" (phase 1, not optional) is hidden, "approvals"
// (phase 2) is shown and "debtors" (optional) is shown.
std::vector<const NavSection *> visible(const Capabilities &caps, bool supplyPricing)
{
    std::vector<const NavSection *> out;
    out.reserve(kTable.size());
    for (const NavSection &row : kTable) {
        bool show = false;
        // Tested before the feature map, so a "supply_pricing" entry there has no effect on this
        // row.
        if (row.id == QLatin1String("supplies")) {
            show = supplyPricing;
        } else if (caps.features.isEmpty()) {
            show = true;
        } else if (const Feature *feature = caps.features.find(QString(row.feature))) {
            show = feature->enabled;
        } else {
            show = row.phase >= 2 || row.optional;
        }
        if (show)
            out.push_back(&row);
    }
    return out;
}

bool isNextPhase(const NavSection &row, const Capabilities &caps)
{
    // Only the presence of an entry counts, not whether it is enabled. While the map is still
    // empty, "approvals" and "close" therefore both count as next phase.
    return row.phase >= 2 && !caps.features.contains(QString(row.feature));
}

std::span<const NavGroup> groups()
{
    return kGroups;
}

// An unknown group and a group without a heading both give an empty string, so callers need just
// one test.
QString headingKey(QLatin1String group)
{
    for (const NavGroup &g : kGroups)
        if (g.id == group)
            return QString::fromLatin1(g.headingKey.data(), qsizetype(g.headingKey.size()));
    return {};
}

bool hasDivider(QLatin1String group)
{
    return group == QLatin1String("debts") || group == QLatin1String("next") ||
           group == QLatin1String("settings");
}

} // namespace Nav

// The match is exact and case-sensitive. A kind that equals a section id still needs its own
// entry: "bank" is listed and leads to "bank", while "meetings" is not listed and leads to the
// dashboard.
QString sectionOf(const QString &kind)
{
    static const std::pair<const char *, const char *> kKinds[] = {
        {"debts", "customers"},
        {"debt_orders", "customers"},
        {"debt_order", "customers"},
        {"customer_debt", "customers"},
        {"supplier_debt", "suppliers"},
        {"payroll_history", "payroll"},
        {"cashbox", "cash"},
        {"money", "money"},
        {"suppliers", "suppliers"},
        {"payroll", "payroll"},
        {"calendar", "calendar"},
        {"expenses", "expenses"},
        {"reports", "reports"},
        {"bank", "bank"},
        {"settings", "settings"},
        {"stock", "stock"},
        {"approvals", "approvals"},
        {"close", "close"},
        {"period", "close"},
        {"period_close", "close"},
    };
    for (const auto &[k, section] : kKinds)
        if (kind == QLatin1String(k))
            return QString::fromLatin1(section);
    return QStringLiteral("dashboard");
}

} // namespace orv
