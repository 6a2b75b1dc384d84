// Writes pictures of the cash handovers page, the accountable advances register and an advance's page,
// with their forms, to the folder named by ORV_SNAP_DIR, in Uzbek, Russian and English at 1366 × 800,
// for a person to look at. Without the variable the test does nothing.
#include "ops_demo_fixture.h"

#include "screens/operations/accountable_detail.h"
#include "screens/operations/accountable_screen.h"
#include "screens/operations/handover_screen.h"
#include "theme/orv_theme.h"

#include <QDir>

namespace ops_snapshots_test {

using namespace orv;
using namespace orv::test;

QString opsSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

class OpsSnapshots : public OpsDemoTest
{
protected:
    void SetUp() override
    {
        if (opsSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(opsSnapDir());
        OrvTheme::light().apply(*qApp);
        OpsDemoTest::SetUp();
    }

    static void save(QWidget *w, const QString &name)
    {
        settle();
        QTest::qWait(60);
        w->grab().save(QDir(opsSnapDir()).filePath(name + QStringLiteral(".png")));
    }

    static void closeForm()
    {
        if (F2gForm *f = visibleDialog<F2gForm>())
            f->done(QDialog::Rejected);
        settle();
    }
};

const AppLang kOpsLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

TEST_F(OpsSnapshots, CashHandovers)
{
    for (AppLang l : kOpsLangs) {
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        signIn(QStringLiteral("zevardor"));
        auto *screen = new CashHandoversScreen(services);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        save(&window, QStringLiteral("handovers") + suffix);

        click(screen, QStringLiteral("ho-record"));
        F2gForm *f = form();
        ASSERT_NE(f, nullptr);
        pickCounterparty(f, QStringLiteral("ho-customer"), ledger().customer(100)->name, 100);
        ASSERT_TRUE(waitUntil([f] { return f->findChild<QWidget *>(QStringLiteral("ho-order"))->isEnabled(); }));
        type(f, QStringLiteral("ho-amount"), QStringLiteral("0"));
        click(f, QStringLiteral("ho-record-submit"));
        save(f, QStringLiteral("handover-record") + suffix);
        closeForm();

        signIn(QStringLiteral("direktor"));
        screen = new CashHandoversScreen(services);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        save(&window, QStringLiteral("handovers-director") + suffix);
        const CashHandover &first = frame().pack.handovers.front();
        click(screen, QStringLiteral("ho-accept-") + QString::number(first.id));
        f = form();
        ASSERT_NE(f, nullptr);
        type(f, QStringLiteral("ho-counted"), QStringLiteral("2 499 000"));
        click(f, QStringLiteral("ho-accept-submit"));
        save(f, QStringLiteral("handover-accept") + suffix);
        closeForm();
    }
}

TEST_F(OpsSnapshots, AccountableAdvances)
{
    signIn(QStringLiteral("zevardor"));
    for (AppLang l : kOpsLangs) {
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        auto *screen = new AccountableScreen(services);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        save(&window, QStringLiteral("accountable") + suffix);

        click(screen, QStringLiteral("acc-give"));
        F2gForm *f = form();
        ASSERT_NE(f, nullptr);
        type(f, QStringLiteral("acc-purpose"), QStringLiteral("ab"));
        click(f, QStringLiteral("acc-give-submit"));
        save(f, QStringLiteral("accountable-give") + suffix);
        closeForm();

        // The seeded advance with a receipt, overdue.
        const qint64 goods = frame().pack.advances[1].id;
        auto *detail = new AccountableDetailScreen(services, goods);
        showRoot(detail);
        ASSERT_TRUE(waitUntil([detail] { return detail->view()->hasData(); }));
        save(&window, QStringLiteral("accountable-detail") + suffix);

        click(detail, QStringLiteral("acc-report"));
        f = form();
        ASSERT_NE(f, nullptr);
        type(f, QStringLiteral("acc-amount-0"), QStringLiteral("150000"));
        click(f, QStringLiteral("acc-add-receipt"));
        type(f, QStringLiteral("acc-amount-1"), QStringLiteral("100000"));
        save(f, QStringLiteral("accountable-report") + suffix);
        closeForm();

        click(detail, QStringLiteral("acc-return"));
        f = form();
        ASSERT_NE(f, nullptr);
        save(f, QStringLiteral("accountable-return") + suffix);
        closeForm();
    }
}

} // namespace ops_snapshots_test
