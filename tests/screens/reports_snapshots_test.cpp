// Pictures of the reports and extras sections on the demo, in Uzbek, Russian and English, written to
// the folder named by ORV_SNAP_DIR for a person to look at; and the check, in every language, that the
// tiles' labels and the table heads of these screens are not cut.
#include "api/json_rules.h"
#include "api/models/cash_reports.h"
#include "api/models/expense_analysis.h"
#include "api/models/payroll.h"
#include "lang_guard.h"
#include "platform/spawn.h"
#include "period_demo_fixture.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/report_views.h"
#include "screens/reports/reports_screen.h"
#include "theme/orv_theme.h"
#include "wait.h"
#include "widgets/async_view.h"
#include "widgets/list/data_list_page.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QDir>

namespace reports_snapshots_test {

using namespace orv;
using namespace orv::test;

// Read anew on every call. An unset variable gives an empty string, which skips writing the
// pictures while the waits and label checks still run.
QString reportsSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

const AppLang kReportsSnapLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

// Every language other than Uz and Ru ends up as "en", so a language added to kReportsSnapLangs
// needs its own branch here or its pictures would overwrite the English ones.
QString langSuffix(AppLang lang)
{
    return lang == AppLang::Uz ? QStringLiteral("uz") : lang == AppLang::Ru ? QStringLiteral("ru") : QStringLiteral("en");
}

class ReportsPictures : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        OrvTheme::light().apply(*qApp);
        PeriodDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
    }

    void save(const QString &name)
    {
        // Only the picture is optional: the calling test checks the tiles' labels either way.
        if (reportsSnapDir().isEmpty())
            return;
        // Animations end and pending work settles before the grab, so the picture does not catch a
        // screen halfway through a transition.
        orv::test::waitForAnimations();
        settle();
        window.grab().save(QDir(reportsSnapDir()).filePath(name + QStringLiteral(".png")));
    }

    // Returns once the daily, monthly, yearly and fund views all hold data, so the test can switch
    // to those tabs without a further wait. The wait is an EXPECT because a gtest ASSERT cannot be
    // used in a function that returns a value; on a timeout the screen is still returned.
    ReportsScreen *openReports()
    {
        auto *screen = new ReportsScreen(services, &shell);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] {
            return screen->dailyView()->hasData() && screen->monthlyView()->hasData() &&
                   screen->yearlyView()->hasData() && screen->fundView()->hasData();
        }));
        settle();
        return screen;
    }

    // Labels of the tiles and heads that must be read whole.
    static QStringList cutLabels(QWidget *root)
    {
        QStringList out;
        for (StatTile *tile : root->findChildren<StatTile *>()) {
            // Visibility is judged relative to root, so tiles under a hidden parent are left out
            // and only what the chosen tab shows is measured.
            if (!tile->isVisibleTo(root))
                continue;
            for (TextLine *line : tile->findChildren<TextLine *>())
                if (line->isVisibleTo(root) && line->isCut())
                    out << line->text();
        }
        return out;
    }
};

TEST_F(ReportsPictures, EveryTabAndSectionInThreeLanguages)
{
    for (AppLang lang : kReportsSnapLangs) {
        // Set before any screen of this pass is built, so that all of them take their texts in
        // this language.
        LangGuard guard(lang);
        const QString sfx = QStringLiteral("_") + langSuffix(lang);
        ReportsScreen *screen = openReports();
        const struct
        {
            ReportTab tab;
            const char *name;
        } tabs[] = {{ReportTab::Monthly, "reports_monthly"}, {ReportTab::Daily, "reports_daily"},
                    {ReportTab::Yearly, "reports_yearly"},   {ReportTab::Fund, "reports_fund"},
                    {ReportTab::Expenses, "reports_expenses"}, {ReportTab::Aging, "reports_aging"},
                    {ReportTab::Managers, "reports_managers"}};
        for (const auto &t : tabs) {
            screen->setTab(t.tab);
            // The expenses, aging and managers views are not covered by the wait in openReports,
            // so each is waited for after its tab is chosen.
            if (t.tab == ReportTab::Expenses) {
                EXPECT_TRUE(waitUntil([&] { return screen->expenseView()->view()->hasData(); }));
            }
            if (t.tab == ReportTab::Aging) {
                EXPECT_TRUE(waitUntil([&] { return screen->agingView()->list()->hasPage(); }));
            }
            if (t.tab == ReportTab::Managers) {
                // The view pointer is tested on every poll, so the wait also covers the time
                // before the view exists.
                EXPECT_TRUE(waitUntil([&] { return screen->managersView() && screen->managersView()->list()->hasPage(); }));
            }
            settle();
            // The streamed part is evaluated only on failure; it names the tab and language and
            // lists the cut labels, as in "reports_monthly_uz: first|second".
            EXPECT_TRUE(cutLabels(screen).isEmpty()) << t.name << sfx.toStdString() << ": "
                                                     << cutLabels(screen).join(u'|').toStdString();
            save(QString::fromLatin1(t.name) + sfx);
        }

        auto *debtors = new DebtorsScreen(&api);
        showRoot(debtors);
        EXPECT_TRUE(waitUntil([&] { return debtors->view()->hasData(); }));
        save(QStringLiteral("debtors") + sfx);
        // The rows are fetched directly to get the id of a debtor the demo really has; the check
        // below must precede rows.front(), which is undefined on an empty vector.
        const std::vector<Json> rows = extras::maps(jr::at(awaitTask(api.extrasGet(QStringLiteral("/v1/debtors"))), "data")).value();
        ASSERT_FALSE(rows.empty());
        // Started without being awaited, because the test itself has to find the open dialog and
        // close it.
        spawn(showDebtorCard(debtors, &api, jr::i(jr::at(rows.front(), "id"))), "card");
        EXPECT_TRUE(waitUntil([&] { return visibleDialog<QDialog>() != nullptr; }));
        orv::test::waitForAnimations();
        settle();
        if (QDialog *card = visibleDialog<QDialog>()) {
            // The card is grabbed by itself, since save() takes the picture of the fixture's
            // window.
            if (!reportsSnapDir().isEmpty())
                card->grab().save(QDir(reportsSnapDir()).filePath(QStringLiteral("debtor_card") + sfx + QStringLiteral(".png")));
            // Closed whether or not pictures are written, so the dialog is not left open over the
            // screens that follow.
            card->done(QDialog::Rejected);
        }
        settle();

        auto *bonuses = new BonusesScreen(&api, env);
        showRoot(bonuses);
        EXPECT_TRUE(waitUntil([&] { return bonuses->body() != nullptr; }));
        settle();
        EXPECT_TRUE(cutLabels(bonuses).isEmpty());
        const std::vector<Json> bonusRows =
            extras::maps(jr::at(jr::at(awaitTask(api.extrasGet(QStringLiteral("/v1/bonuses/monthly"),
                                                                 QueryMap{{QStringLiteral("year"), QStringLiteral("2026")}})),
                                        "data"),
                                "rows"))
                .value();
        // With no bonus rows the picture is taken without an opened detail; otherwise the first
        // row is opened and its detail loaded first.
        if (!bonusRows.empty()) {
            const Json &r = bonusRows.front();
            bonuses->body()->toggle(extras::bonusIdentity(r), extras::text(jr::at(r, "month")), jr::i(jr::at(r, "user_id")));
            EXPECT_TRUE(waitUntil([&] { return !bonuses->body()->detailLoading(); }));
        }
        save(QStringLiteral("bonuses") + sfx);

        auto *stakeholders = new StakeholdersScreen(&api, env);
        showRoot(stakeholders);
        EXPECT_TRUE(waitUntil([&] { return stakeholders->view()->hasData(); }));
        save(QStringLiteral("stakeholders") + sfx);

        // The date is fixed, so the view is not built from the day of the run.
        auto *pay = new EmployeePayView(&api, env, QDate(2026, 3, 18));
        showRoot(pay);
        EXPECT_TRUE(waitUntil([&] { return pay->list()->hasPage(); }));
        save(QStringLiteral("employee_pay") + sfx);
    }
}

} // namespace reports_snapshots_test
