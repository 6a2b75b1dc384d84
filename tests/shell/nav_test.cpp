// The navigation table, its filter by the server's feature map, the task-kind mapping and the rail's
// and top bar's layout arithmetic.
#include "api/models/capabilities.h"
#include "shell/nav.h"
#include "shell/shell_layout.h"

#include <gtest/gtest.h>

namespace nav_test {

using namespace orv;

namespace {

// Checks the navigation table and the layout arithmetic as plain functions, with no widget shown.
// Feature maps built here go through Nav::visible(), and the rows that come back are turned into
// id lists for comparison. Many of the tests walk a table of cases and name the failing case in
// the message. A feature left out of the map and a feature set to false are different inputs, and
// much of the filter's behaviour rests on that difference.
Capabilities capsWith(std::initializer_list<std::pair<const char *, bool>> features)
{
    Capabilities caps;
    for (const auto &[key, on] : features) {
        Feature f;
        f.enabled = on;
        caps.features.insert(QString::fromLatin1(key), f);
    }
    return caps;
}

QStringList ids(const std::vector<const NavSection *> &rows)
{
    QStringList out;
    for (const NavSection *row : rows)
        out << row->idText();
    return out;
}

// The full table in its own order, used as the base for expected lists and for checking that
// filtering keeps the order.
QStringList allIds()
{
    QStringList out;
    for (const NavSection &row : Nav::all())
        out << row.idText();
    return out;
}

} // namespace

// The list is written out by hand, so adding, moving or renaming a section fails here until the
// list is changed too. The nine groups also enter the rail's height sum as 30 × 9.
TEST(NavTable, HoldsTheTwentyFourSectionsInRailOrder)
{
    const QStringList expected = {"dashboard", "money",      "cash",         "bank",      "cashier-transfers",
                                  "calendar",  "clients",    "customers",    "suppliers", "expenses",
                                  "payroll",   "attendance", "stock",        "whreports", "supplies",
                                  "referral",  "reports",    "meetings",     "approvals", "close",
                                  "debtors",   "bonuses",    "stakeholders", "settings"};
    EXPECT_EQ(allIds(), expected);
    EXPECT_EQ(Nav::groups().size(), 9u);
    for (const NavSection &row : Nav::all())
        EXPECT_FALSE(row.label().isEmpty()) << row.idText().toStdString();
}

// An empty map does not count as every feature being left out: all rows show, settings included.
// Once the map has a single entry, rows such as settings hide when their feature is missing.
// Supplies depends on the second argument in both calls.
TEST(NavVisible, EmptyFeatureMapShowsEveryRowButSuppliesWhichFollowsTheFlag)
{
    const Capabilities none;
    QStringList withoutSupplies = allIds();
    withoutSupplies.removeAll(QStringLiteral("supplies"));
    EXPECT_EQ(ids(Nav::visible(none, false)), withoutSupplies);
    EXPECT_EQ(ids(Nav::visible(none, true)), allIds());
}

// One row per rule: present and enabled, present and disabled, absent (phase 1, phase 2, optional).
TEST(NavVisible, FeatureMapRulesAsATable)
{
    struct Case
    {
        const char *what;
        Capabilities caps;
        bool supplyPricing;
        // Names just the rows a case is about; a row in neither list is not checked for that case.
        QStringList shown;
        QStringList hidden;
    };
    // Feature keys are not always row ids: stock shows through stock_value, clients through
    // customers, and customers through debts. That is why customers on with debts off shows
    // clients and hides customers in the last case.
    const Case cases[] = {
        {"enabled features show",
         capsWith({{"money", true}, {"stock_value", true}}),
         false,
         {"money", "stock", "approvals", "close", "meetings", "debtors", "bonuses", "stakeholders"},
         {"dashboard", "bank", "supplies", "settings"}},
        {"a disabled phase-2 feature hides its row",
         capsWith({{"approvals", false}, {"money", true}}),
         false,
         {"money", "close"},
         {"approvals"}},
        {"an omitted phase-2 feature shows its row",
         capsWith({{"money", true}}),
         false,
         {"approvals", "close"},
         {}},
        {"omitted optional rows stay; an omitted phase-1 row goes",
         capsWith({{"dashboard", true}}),
         false,
         {"dashboard", "meetings", "debtors", "bonuses", "stakeholders"},
         {"stock", "money", "settings"}},
        {"a disabled optional row hides",
         capsWith({{"meetings", false}, {"dashboard", true}}),
         false,
         {"dashboard"},
         {"meetings"}},
        {"supplies ignores the map", capsWith({{"supply_pricing", false}}), true, {"supplies"}, {}},
        {"supplies needs the flag", capsWith({{"supply_pricing", true}}), false, {}, {"supplies"}},
        {"clients follow customers, customers follow debts",
         capsWith({{"customers", true}, {"debts", false}}),
         false,
         {"clients"},
         {"customers"}},
    };
    for (const Case &c : cases) {
        const QStringList got = ids(Nav::visible(c.caps, c.supplyPricing));
        for (const QString &id : c.shown)
            EXPECT_TRUE(got.contains(id)) << c.what << ": " << id.toStdString();
        for (const QString &id : c.hidden)
            EXPECT_FALSE(got.contains(id)) << c.what << ": " << id.toStdString();
        // Table order is kept.
        QStringList ordered = allIds();
        // Strips from the full table whatever the filter left out. The result must match exactly,
        // so a row that is moved or repeated fails even when the shown and hidden lists pass.
        ordered.erase(std::remove_if(ordered.begin(), ordered.end(),
                                     [&](const QString &id) { return !got.contains(id); }),
                      ordered.end());
        EXPECT_EQ(got, ordered) << c.what;
    }
}

// For approvals, a missing feature gives the tag, while true and false both give none: the first
// is in use and the second hides the row. Money is not tagged even when the map lacks it, because
// it is no next-phase row.
TEST(NavVisible, NextPhaseTagOnlyWhileTheServerOmitsTheFeature)
{
    const NavSection &approvals = Nav::byId(u"approvals");
    const NavSection &money = Nav::byId(u"money");
    EXPECT_TRUE(Nav::isNextPhase(approvals, capsWith({{"money", true}})));
    EXPECT_FALSE(Nav::isNextPhase(approvals, capsWith({{"approvals", true}})));
    EXPECT_FALSE(Nav::isNextPhase(approvals, capsWith({{"approvals", false}})));
    EXPECT_FALSE(Nav::isNextPhase(money, capsWith({})));
}

// The fallback means a result of dashboard does not prove that the id exists; Nav::has() tells the
// two apart.
TEST(NavById, UnknownIdGivesTheDashboardRow)
{
    EXPECT_EQ(Nav::byId(u"cash").idText(), "cash");
    EXPECT_EQ(Nav::byId(u"cash").labelKey, "nav.cash");
    EXPECT_EQ(Nav::byId(u"nowhere").idText(), "dashboard");
    EXPECT_EQ(Nav::byId(u"").idText(), "dashboard");
    EXPECT_FALSE(Nav::has(u"nowhere"));
}

// Heading and divider are independent: debts has both, while settings has an empty heading key and
// still gets a divider.
TEST(NavGroups, HeadingsAndDividers)
{
    EXPECT_EQ(Nav::headingKey(QLatin1String("debts")), "nav.group.debts");
    EXPECT_EQ(Nav::headingKey(QLatin1String("settings")), "");
    for (const char *g : {"debts", "next", "settings"})
        EXPECT_TRUE(Nav::hasDivider(QLatin1String(g))) << g;
    for (const char *g : {"main", "money", "people", "analysis", "meet", "extra"})
        EXPECT_FALSE(Nav::hasDivider(QLatin1String(g))) << g;
}

// The match is exact and case-sensitive, so "Money" falls back to the dashboard. Kinds are not
// section ids either: "cashbox" leads to cash, but "cash" itself is not a known kind and falls
// back too.
TEST(SectionOf, KindsAsATable)
{
    const std::pair<const char *, const char *> cases[] = {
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
        {"", "dashboard"},
        {"Money", "dashboard"},
        {"cash", "dashboard"},
        {"unknown", "dashboard"},
    };
    for (const auto &[kind, section] : cases)
        EXPECT_EQ(sectionOf(QString::fromLatin1(kind)), QString::fromLatin1(section)) << kind;
}

TEST(RailLayout, HeadingsNeedRoomForEveryRowAndHeading)
{
    struct Case
    {
        bool wide;
        int height;
        int rows;
        bool headings;
        int rowHeight;
    };
    // A row takes its height plus one, hence 41 for a height of 40. At 931 with 24 rows, 888 / 24
    // is 37, less 1 gives 36. Results under 34 are raised to 34, those over 40 lowered to 40, and
    // 39 becomes 38, so the height steps from 38 straight to 40.
    const Case cases[] = {
        // 10 rows: 41 × 10 + 30 × 9 + 16 = 696.
        {true, 696, 10, true, 40},
        {true, 695, 10, false, 40}, // f = floor(652 / 10 − 1) = 64 → 40
        {false, 2000, 10, false, 40},
        // Narrow, 24 rows: f = floor((H − 43) / 24 − 1).
        {false, 800, 24, false, 34},  // f = 30, held at 34
        {false, 900, 24, false, 34},  // f = 34
        {false, 931, 24, false, 36},  // f = 36
        {false, 955, 24, false, 37},  // f = 37
        {false, 1000, 24, false, 38}, // f = 38
        {false, 1003, 24, false, 38}, // f = 39, held at 38
        {false, 1027, 24, false, 40}, // f = 40
        {false, 2000, 24, false, 40},
        // Wide, 24 rows: headings need 984 + 270 + 16 = 1270.
        {true, 1269, 24, false, 40},
        {true, 1270, 24, true, 40},
    };
    for (const Case &c : cases) {
        // The heading decision comes first because the row height depends on it.
        const bool headings = ShellLayout::railHeadings(c.wide, c.height, c.rows);
        EXPECT_EQ(headings, c.headings) << c.wide << " " << c.height << " " << c.rows;
        EXPECT_EQ(ShellLayout::railRowHeight(headings, c.height, c.rows), c.rowHeight)
            << c.wide << " " << c.height << " " << c.rows;
    }
}

TEST(RailLayout, WidthsAndContentStart)
{
    EXPECT_EQ(ShellLayout::railWidth(true), 240);
    EXPECT_EQ(ShellLayout::railWidth(false), 68);
    // With the wide menu, 1200 is the first window width at which the content starts beside the
    // full rail. One pixel less and the content starts at 68 with the rail lying over it. A narrow
    // rail does not overlay, even at 900.
    const struct
    {
        bool wideMenu;
        int window;
        int start;
        bool overlay;
    } cases[] = {
        {true, 1200, 240, false},
        {true, 1199, 68, true},
        {false, 1600, 68, false},
        {false, 900, 68, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShellLayout::contentStart(c.wideMenu, c.window), c.start) << c.window;
        EXPECT_EQ(ShellLayout::railOverlays(c.wideMenu, c.window), c.overlay) << c.window;
    }
}

TEST(TopBarLayout, ThresholdsAsATable)
{
    // Pairs of widths sit on either side of each threshold. The branch chip appears at 1180, the
    // profile name at 1280, and the breadcrumb grows to 340 at 1300. At 1500 three things change
    // together: the breadcrumb goes to 420, the demo label switches to its other key and the
    // search widens to 340. The widths 1000, 1400 and 2400 check that nothing else changes away
    // from the thresholds.
    const struct
    {
        int width;
        int breadcrumb;
        const char *demo;
        int search;
        bool branch;
        bool profile;
    } cases[] = {
        {1000, 260, "c.shell.demoShort", 260, false, false},
        {1179, 260, "c.shell.demoShort", 260, false, false},
        {1180, 260, "c.shell.demoShort", 260, true, false},
        {1279, 260, "c.shell.demoShort", 260, true, false},
        {1280, 260, "c.shell.demoShort", 260, true, true},
        {1299, 260, "c.shell.demoShort", 260, true, true},
        {1300, 340, "c.shell.demoShort", 260, true, true},
        {1400, 340, "c.shell.demoShort", 260, true, true},
        {1499, 340, "c.shell.demoShort", 260, true, true},
        {1500, 420, "app.demo", 340, true, true},
        {2400, 420, "app.demo", 340, true, true},
    };
    for (const auto &c : cases) {
        const auto l = ShellLayout::topBar(c.width);
        EXPECT_EQ(l.breadcrumbMax, c.breadcrumb) << c.width;
        EXPECT_EQ(l.demoKey, c.demo) << c.width;
        EXPECT_EQ(l.searchWidth, c.search) << c.width;
        EXPECT_EQ(l.branchChip, c.branch) << c.width;
        EXPECT_EQ(l.profileName, c.profile) << c.width;
    }
}

} // namespace nav_test
