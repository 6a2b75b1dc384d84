// The cash handovers reached from the dashboard on the demo, as its users walk it: with nothing pending
// the tile still leads to the page; the cashier records the cash taken from a customer, the tile
// counts it, and the accountant accepts it from the same tile, after which nothing is pending again.
#include "signed_in_demo.h"
#include "demo_raw_key.h"

#include "api/demo/demo_pack_state.h"
#include "api/models/cash_handovers.h"
#include "l10n/tr.h"
#include "screens/dashboard/dash_data.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/operations/handover_screen.h"
#include "screens/pack/pack_form.h"
#include "widgets/async_view.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"

#include <QLineEdit>
#include <QTest>

namespace handover_dashboard_test {

using namespace orv;
using namespace orv::test;

namespace {

// The customer the cash is taken from. The id must exist in the demo ledger, which pickCustomer()
// checks before it searches.
constexpr qint64 kCustomer = 100;

// Holds the steps both users repeat: open the dashboard, enter through the tile, come back, and
// read the tile. The size is set in the constructor, which GoogleTest runs before SetUp().
class HandoversFromDashboard : public SignedInDemoTest<>
{
protected:
    HandoversFromDashboard() { windowSize = QSize(1366, 800); }

    // The factory passed here is what lets the tile open the handovers page. Waiting for loaded
    // data matters because the tile is read right after the return.
    DashboardScreen *dashboard()
    {
        auto *dash = new DashboardScreen(services, nullptr, makeCashHandoversScreen);
        showRoot(dash);
        EXPECT_TRUE(waitUntil([dash] { return dash->view()->hasData() && !dash->view()->isLoading(); }));
        settle();
        return dash;
    }

    static StatTile *tile(QWidget *root)
    {
        return root->findChild<StatTile *>(QStringLiteral("dash-handovers"));
    }

    // A missing tile or label gives an empty string, so the caller's comparison fails with a
    // message instead of a crash.
    static QString caption(StatTile *t)
    {
        auto *line = t ? t->findChild<PlainLabel *>(QStringLiteral("stat-caption")) : nullptr;
        return line ? line->text() : QString();
    }

    // Taps the tile and waits for the handovers page and its first answer.
    CashHandoversScreen *openFromTile(DashboardScreen *dash)
    {
        StatTile *t = tile(dash);
        EXPECT_NE(t, nullptr);
        if (!t)
            return nullptr;
        QTest::mouseClick(t, Qt::LeftButton, {}, t->rect().center());
        CashHandoversScreen *page = nullptr;
        // The poll also stores the page it finds. Being on the stack is not enough: the page must
        // be visible and its list loaded, or a click could come before the rows exist.
        EXPECT_TRUE(waitUntil([&] {
            page = stack->findChild<CashHandoversScreen *>();
            return page && page->isVisible() && page->list()->hasPage() && !page->list()->isLoading();
        }));
        settle();
        return page;
    }

    // Waits first for the page to be gone from the stack, then for the dashboard to finish
    // loading, so that the tile is not read in the middle of a reload.
    void back(DashboardScreen *dash)
    {
        stack->pop();
        EXPECT_TRUE(waitUntil(
            [&] { return stack->findChild<CashHandoversScreen *>() == nullptr && dash->isVisible(); }));
        EXPECT_TRUE(waitUntil([dash] { return dash->view()->hasData() && !dash->view()->isLoading(); }));
        settle();
    }

    // Minus one som stands for a tile or amount that is not there. It differs from zero, so a
    // check that nothing is pending cannot pass on a missing tile.
    Money pendingOf(QWidget *root)
    {
        StatTile *t = tile(root);
        return t && t->amountText() && t->amountText()->money() ? *t->amountText()->money() : Money::som(-1);
    }

    // The key may name the line edit itself or a field that wraps one. Text is cleared and entered
    // by key events, so the field reacts as it would to a user.
    static void type(QWidget *root, const QString &key, const QString &text)
    {
        QWidget *field = root->findChild<QWidget *>(key);
        auto *edit = qobject_cast<QLineEdit *>(field);
        if (!edit && field)
            edit = field->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr) << key.toStdString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        settle();
    }

    void pickCustomer(QWidget *root)
    {
        auto *field = root->findChild<CounterpartyField *>(QStringLiteral("ho-customer"));
        ASSERT_NE(field, nullptr);
        const Counterparty *customer = api.frame().ledger.customer(kCustomer);
        ASSERT_NE(customer, nullptr);
        field->searchField()->setText(customer->name);
        int index = -1;
        // Setting the text starts a search whose options arrive later. The match is made by id,
        // not by name, and pick() wants the position in the options as they stand once loading has
        // ended.
        ASSERT_TRUE(waitUntil([field, &index] {
            if (field->isLoading())
                return false;
            for (int i = 0; i < int(field->options().size()); ++i)
                if (field->options()[std::size_t(i)].id == kCustomer)
                    index = i;
            return index >= 0;
        }));
        field->pick(index);
        settle();
    }
};

} // namespace

TEST_F(HandoversFromDashboard, CashierRecordsAndAccountantAcceptsThroughTheTile)
{
    signIn(QStringLiteral("kassir"));
    // Nothing pending: the seeded handovers are decided.
    DemoFrame &d = api.frame();
    // The seed has to come before the loop, which can settle only handovers already in the frame.
    // Rejecting the pending ones gives a starting total of zero.
    demoPackSeed(d);
    for (CashHandover &h : d.pack.handovers.raw(orv::test::raw()))
        if (h.pending())
            h.status = QStringLiteral("rejected");

    DashboardScreen *dash = dashboard();
    ASSERT_NE(tile(dash), nullptr) << "the way in while nothing is pending";
    EXPECT_EQ(caption(tile(dash)), tr("f2g.ho.nonePending"));
    EXPECT_EQ(pendingOf(dash), Money());

    CashHandoversScreen *page = openFromTile(dash);
    ASSERT_NE(page, nullptr);
    click(page, QStringLiteral("ho-record"));
    auto *form = waitDialog<PackForm>();
    ASSERT_NE(form, nullptr);
    pickCustomer(form);
    type(form, QStringLiteral("ho-amount"), QStringLiteral("300 000"));
    click(form, QStringLiteral("ho-record-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; }))
        << form->errorText().toStdString();
    // The new record is the last one. It is copied, so its id stays usable after the list of
    // handovers changes.
    const CashHandover recorded = d.pack.handovers.raw(orv::test::raw()).back();
    ASSERT_TRUE(recorded.pending());
    EXPECT_EQ(recorded.amount, Money::som(300000));
    ASSERT_TRUE(recorded.holder);
    EXPECT_EQ(recorded.holder->id, d.me().id) << "the cashier holds it";

    back(dash);
    EXPECT_EQ(pendingOf(dash), Money::som(300000)) << "the tile counts what the records hold";
    EXPECT_NE(caption(tile(dash)), tr("f2g.ho.nonePending"));

    // A new dashboard for the accountant shows the same 300 000, so the figure comes from the
    // stored records and not from the cashier's screen.
    signIn(QStringLiteral("zevardor"));
    dash = dashboard();
    EXPECT_EQ(pendingOf(dash), Money::som(300000));
    page = openFromTile(dash);
    ASSERT_NE(page, nullptr);
    click(page, QStringLiteral("ho-accept-") + QString::number(recorded.id));
    form = waitDialog<PackForm>();
    ASSERT_NE(form, nullptr);
    click(form, QStringLiteral("ho-accept-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; }))
        << form->errorText().toStdString();
    // Looked up again by id, because the earlier copy still holds the status from before the
    // acceptance.
    const CashHandover *accepted = nullptr;
    for (const CashHandover &h : d.pack.handovers.raw(orv::test::raw()))
        if (h.id == recorded.id)
            accepted = &h;
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->status, u"accepted");

    // An accepted handover no longer counts as pending, so the tile must return to zero and to its
    // first caption.
    back(dash);
    EXPECT_EQ(pendingOf(dash), Money());
    EXPECT_EQ(caption(tile(dash)), tr("f2g.ho.nonePending"));
}

} // namespace handover_dashboard_test
