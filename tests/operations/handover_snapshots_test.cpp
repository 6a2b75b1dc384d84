// Writes pictures of the cash handovers page and its record and accept forms to the folder named by
// ORV_SNAP_DIR, in Uzbek, Russian and English at 1366 × 800, for a person to look at. Without the
// variable the test does nothing.
#include "ops_demo_fixture.h"
#include "demo_raw_key.h"

#include "screens/customers/customer_detail.h"
#include "screens/operations/handover_screen.h"
#include "theme/orv_theme.h"
#include "wait.h"

#include <QDir>

namespace handover_snapshots_test {

using namespace orv;
using namespace orv::test;

// The variable is read anew on each call. Unset and empty both come back as an empty string, so
// either one turns the pictures off.
QString handoverSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// Each test signs in, shows a screen, waits for its data and hands the window or form to save().
// File names carry the language code, so the three turns of a test don't overwrite each other's
// pictures.
class HandoverSnapshots : public OpsDemoTest
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once and keeps the test body from running, so without a
        // folder no theme is applied and the demo is not set up.
        if (handoverSnapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        // mkpath also makes missing parent folders and is content with a folder that is already
        // there. Saving a picture would not create the folder by itself.
        QDir().mkpath(handoverSnapDir());
        // The theme goes on before the base set-up, so whatever that builds already has the light
        // look.
        OrvTheme::light().apply(*qApp);
        OpsDemoTest::SetUp();
    }

    static void save(QWidget *w, const QString &name)
    {
        // Pending work is settled first and animations are waited out after it, because grab()
        // paints the widget as it stands and would catch a half-finished transition.
        settle();
        orv::test::waitForAnimations();
        // The picture format follows from the .png ending. A picture of the same name from an
        // earlier run is replaced.
        w->grab().save(QDir(handoverSnapDir()).filePath(name + QStringLiteral(".png")));
    }

    static void closeForm()
    {
        // With no form on screen visibleDialog gives null and only settle() runs, so this may be
        // called whether or not the submit closed the form.
        if (PackForm *f = visibleDialog<PackForm>())
            f->done(QDialog::Rejected);
        settle();
    }
};

const AppLang kHandoverLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

TEST_F(HandoverSnapshots, CashHandovers)
{
    for (AppLang l : kHandoverLangs) {
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        signIn(QStringLiteral("zevardor"));
        auto *screen = new CashHandoversScreen(services);
        showRoot(screen);
        // Both halves count: hasPage() says rows have arrived, and isLoading() rules out a picture
        // taken while a load is still running.
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        save(&window, QStringLiteral("handovers") + suffix);

        click(screen, QStringLiteral("ho-record"));
        PackForm *f = form();
        ASSERT_NE(f, nullptr);
        pickCounterparty(f, QStringLiteral("ho-customer"), ledger().customer(100)->name, 100);
        // The order field is not usable until the picked customer has taken effect, so the test
        // waits for it to be enabled before going on.
        ASSERT_TRUE(waitUntil([f] { return f->findChild<QWidget *>(QStringLiteral("ho-order"))->isEnabled(); }));
        // A zero amount is submitted on purpose: the form has to stay open after the submit, as
        // the next step photographs it.
        type(f, QStringLiteral("ho-amount"), QStringLiteral("0"));
        click(f, QStringLiteral("ho-record-submit"));
        save(f, QStringLiteral("handover-record") + suffix);
        closeForm();

        signIn(QStringLiteral("direktor"));
        screen = new CashHandoversScreen(services);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        save(&window, QStringLiteral("handovers-director") + suffix);
        // The row is read straight from the demo's data to learn its id, which is part of the
        // accept button's name. The first handover must therefore be one that still offers that
        // button.
        const CashHandover &first = frame().pack.handovers.raw(orv::test::raw()).front();
        click(screen, QStringLiteral("ho-accept-") + QString::number(first.id));
        f = form();
        ASSERT_NE(f, nullptr);
        type(f, QStringLiteral("ho-counted"), QStringLiteral("2 499 000"));
        click(f, QStringLiteral("ho-accept-submit"));
        save(f, QStringLiteral("handover-accept") + suffix);
        closeForm();
    }
}

// Before and after an acceptance: the handovers list and the customer's debt card, whose debt falls by
// the cash accepted (the card's orders settled, earliest due first). Each language accepts another of
// the three pending handovers.
TEST_F(HandoverSnapshots, AcceptanceLowersTheCustomersDebt)
{
    for (AppLang l : kHandoverLangs) {
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        signIn(QStringLiteral("direktor"));
        auto *screen = new CashHandoversScreen(services);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        // The loop has no break, so target ends on the last pending handover. Accepted ones drop
        // out on later turns: with three pending, Uzbek takes the third, Russian the second and
        // English the first.
        const CashHandover *target = nullptr;
        for (const CashHandover &h : frame().pack.handovers.raw(orv::test::raw()))
            if (h.pending())
                target = &h;
        ASSERT_NE(target, nullptr);
        // Both ids are copied out here, so nothing after the acceptance reads through target,
        // which points into the demo's own rows.
        const qint64 id = target->id;
        const qint64 customer = target->customer->id;
        save(&window, QStringLiteral("accept-before-list") + suffix);
        auto *card = new CustomerDetailScreen(services, customer, nullptr);
        showRoot(card);
        // Data alone is not enough for a picture; the content widget built from it must exist as
        // well.
        ASSERT_TRUE(waitUntil([card] { return card->view()->hasData() && card->view()->content(); }));
        save(&window, QStringLiteral("accept-before-card") + suffix);

        screen = new CashHandoversScreen(services);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        click(screen, QStringLiteral("ho-accept-") + QString::number(id));
        PackForm *f = form();
        ASSERT_NE(f, nullptr);
        // Nothing is typed first, so the handover is accepted with the values the form opened
        // with.
        click(f, QStringLiteral("ho-accept-submit"));
        // The form going away is the sign that the acceptance went through; a refused one would
        // leave it open and fail the wait.
        ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; }));
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        save(&window, QStringLiteral("accept-after-list") + suffix);
        // A new card is built because the earlier one loaded its figures before the acceptance.
        card = new CustomerDetailScreen(services, customer, nullptr);
        showRoot(card);
        ASSERT_TRUE(waitUntil([card] { return card->view()->hasData() && card->view()->content(); }));
        save(&window, QStringLiteral("accept-after-card") + suffix);
    }
}

// The handovers already accepted and the card of the seeded one's customer, whose payments list the
// cash it booked.
TEST_F(HandoverSnapshots, AcceptedHandoversAndTheirCustomer)
{
    for (AppLang l : kHandoverLangs) {
        LangGuard guard(l);
        const QString suffix = QStringLiteral("-") + code(l);
        signIn(QStringLiteral("direktor"));
        auto *screen = new CashHandoversScreen(services);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        screen->list()->setFilter(QStringLiteral("status"), QStringLiteral("accepted"));
        ASSERT_TRUE(waitUntil([screen] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        save(&window, QStringLiteral("accepted-list") + suffix);
        // The seeded handover is looked up by its number, not its place, so the order of the
        // demo's rows doesn't matter. If the number is gone the test stops before using the
        // pointer.
        const CashHandover *seeded = nullptr;
        for (const CashHandover &h : frame().pack.handovers.raw(orv::test::raw()))
            if (h.number == u"NT-00098")
                seeded = &h;
        ASSERT_NE(seeded, nullptr);
        auto *card = new CustomerDetailScreen(services, seeded->customer->id, nullptr);
        showRoot(card);
        ASSERT_TRUE(waitUntil([card] { return card->view()->hasData() && card->view()->content(); }));
        save(&window, QStringLiteral("accepted-seeded-card") + suffix);
    }
}

} // namespace handover_snapshots_test
