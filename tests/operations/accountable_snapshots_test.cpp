// Writes pictures of the accountable advances register, an advance's page and their forms to the folder
// named by ORV_SNAP_DIR, in Uzbek, Russian and English at 1366 × 800, for a person to look at. Without
// the variable the test does nothing.
#include "ops_demo_fixture.h"

#include "screens/operations/accountable_detail.h"
#include "screens/operations/accountable_screen.h"
#include "theme/orv_theme.h"
#include "wait.h"

#include <QDir>

namespace accountable_snapshots_test {

using namespace orv;
using namespace orv::test;

// An unset variable and an empty one both give an empty string, so both skip the test.
QString accountableSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

class AccountableSnapshots : public OpsDemoTest
{
protected:
    // The skip returns from SetUp before the folder, the theme and the demo are prepared, so a
    // normal run leaves nothing on the disk.
    void SetUp() override
    {
        if (accountableSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(accountableSnapDir());
        // The theme goes on before the base SetUp, so whatever that builds already starts in the
        // light look.
        OrvTheme::light().apply(*qApp);
        OpsDemoTest::SetUp();
    }

    // Pending events and animations have to finish before the grab, or the picture could catch a
    // half-drawn or moving widget.
    static void save(QWidget *w, const QString &name)
    {
        settle();
        orv::test::waitForAnimations();
        w->grab().save(QDir(accountableSnapDir()).filePath(name + QStringLiteral(".png")));
    }

    // Rejecting the form closes it without submitting, so the demo data stay as they were for the
    // next picture and language. With no form open it only settles.
    static void closeForm()
    {
        if (PackForm *f = visibleDialog<PackForm>())
            f->done(QDialog::Rejected);
        settle();
    }
};

const AppLang kAccountableLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

TEST_F(AccountableSnapshots, AccountableAdvances)
{
    signIn(QStringLiteral("zevardor"));
    for (AppLang l : kAccountableLangs) {
        // The language is switched before the screens of this round are built, so they take their
        // texts in it; the guard's scope is one round.
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        auto *screen = new AccountableScreen(services);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        save(&window, QStringLiteral("accountable") + suffix);

        click(screen, QStringLiteral("acc-give"));
        PackForm *f = form();
        ASSERT_NE(f, nullptr);
        // A two-letter purpose is too short for the give check, so the submit is meant to be
        // refused. The form has to stay open, since the next line draws it through the same
        // pointer.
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
        // Rows are numbered from 0, and the second amount field is typed into after its receipt
        // has been added.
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

} // namespace accountable_snapshots_test
