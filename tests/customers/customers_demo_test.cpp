// The customer screens on the demo server: the debts and a due-date change, the tax-number lookup,
// the client register, the contracts and their payments. With ORV_SNAP_DIR set, pictures of every
// screen in Uzbek, Russian and English at 1366 × 800 go to that folder as well.
#include "api/models/capabilities.h"
#include "api/models/nettings.h"
#include "api/orv_api.h"
#include "api/uuid.h"
#include "screens/customers/clients_screen.h"
#include "screens/customers/contract_payments.h"
#include "screens/customers/contracts_screen.h"
#include "screens/customers/customer_detail.h"
#include "screens/customers/customer_form.h"
#include "screens/customers/customers_screen.h"
#include "screens/customers/due_date_dialog.h"
#include "screens/customers/inn_autofill.h"
#include "screens/period_demo_fixture.h"
#include "theme/fonts.h"
#include "theme/orv_theme.h"
#include "widgets/async_view.h"
#include "write_keys.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace customers_demo_test {

using namespace orv;
using namespace orv::test;

// The variable is read anew on every call. Unset and set to an empty string both come back as an
// empty string, which the tests below take as no pictures wanted.
QString customersSnapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// Every test starts signed in, with the window at the size the pictures need. The window, page
// stack, services, API and clock come from the base fixture, so the base SetUp runs before they
// are used here.
class CustomersOnTheDemo : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        // Only picture runs register the bundled fonts and put the light theme on the whole
        // application. The checks in the tests must therefore hold with or without them.
        if (!customersSnapDir().isEmpty()) {
            Fonts::registerBundled();
            OrvTheme::light().apply(*qApp);
        }
        PeriodDemoTest::SetUp();
        window.resize(1366, 800);
        signIn(QStringLiteral("zevardor"));
    }

    // A picture of the window, only when pictures are asked for.
    void snap(const QString &name)
    {
        if (customersSnapDir().isEmpty())
            return;
        QDir().mkpath(customersSnapDir());
        settle();
        // The language is part of the file name, so the rounds of a loop don't overwrite each
        // other: snap("debts") in Russian writes customers-debts-ru.png. Two calls with one name
        // in one language leave only the later picture.
        window.grab().save(
            QDir(customersSnapDir())
                .filePath(QStringLiteral("customers-") + name + u'-' + langCode() + QStringLiteral(".png")));
    }

    static QString langCode()
    {
        // English leaves the switch and takes the last return, which also gives the function a
        // result for a value that no case names.
        switch (L10n::lang()) {
        case AppLang::Uz:
            return QStringLiteral("uz");
        case AppLang::Ru:
            return QStringLiteral("ru");
        case AppLang::En:
            break;
        }
        return QStringLiteral("en");
    }

    // The pointer is set inside the polled condition, so it holds what the last poll found. If no
    // such dialog shows before the wait runs out the result is null, and callers have to test it.
    DueDateDialog *waitDialogOf()
    {
        DueDateDialog *d = nullptr;
        waitUntil([&] { return (d = visibleDialog<DueDateDialog>()) != nullptr; });
        return d;
    }

    const AppLang langs[3] = {AppLang::Uz, AppLang::Ru, AppLang::En};
};

TEST_F(CustomersOnTheDemo, DebtsCardAndADueDateChangeReplayedUnderItsKey)
{
    auto *screen = new CustomersScreen(services, &shell);
    showRoot(screen);
    // The list and the ageing are waited for together, since having one does not mean the other
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return screen->list()->page() && screen->agingTotals(); }));
    const auto page = screen->list()->page();
    ASSERT_FALSE(page->rows.empty());
    // A copy, so the customer's id and name stay good whatever the list does with its page later.
    const CustomerDebt first = page->rows.front();
    screen->openCustomer(first.customer.id, first.customer.name);
    // The root screen counts as depth 1, so 2 means the card has been pushed over it.
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    auto *card = qobject_cast<CustomerDetailScreen *>(stack->top());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->view()->hasData(); }));
    // The loop has no break: with several orders in debt the last one is taken. Orders with zero
    // or negative debt are passed over.
    std::optional<DebtOrder> open;
    for (const DebtOrder &o : card->view()->data()->orders)
        if (o.debt.isPositive())
            open = o;
    ASSERT_TRUE(open) << "the demo's first debtor has an order with debt";

    card->changeDue(*open);
    auto *dialog = waitDialogOf();
    ASSERT_NE(dialog, nullptr);
    // The date is counted from the fixture's clock, not from the machine's.
    const QDate moved = clock.now().date().addDays(10);
    dialog->setDate(moved);
    dialog->reasonEdit()->setPlainText(QStringLiteral("Mijoz bilan kelishildi"));
    dialog->save();
    // A closed dialog alone does not prove success, as cancelling hides it too; saved() tells the
    // two apart.
    ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
    ASSERT_TRUE(dialog->saved());
    // This history is the baseline for the count at the end. It is read after the dialog's change,
    // so it already holds at least that entry.
    const std::vector<DueChange> after = awaitTask(api.paymentDueHistory(open->orderId));
    ASSERT_FALSE(after.empty());

    // The same change sent twice under one key is carried out once.
    const QString key = uuidV4();
    // Five days past the dialog's date, fifteen from today, so the first of the two calls below is
    // a real change and not a repeat of the dialog's.
    const QDate again = moved.addDays(5);
    const DebtOrder one = awaitTask(
        api.changePaymentDue(open->orderId, again, testWriteKey(key), QStringLiteral("Yana kelishildi")));
    const DebtOrder two = awaitTask(
        api.changePaymentDue(open->orderId, again, testWriteKey(key), QStringLiteral("Yana kelishildi")));
    EXPECT_EQ(one.paymentDueDate, two.paymentDueDate);
    // If the history had one entry after the dialog, it must have two now: the first call adds one
    // and its replay adds none. Three would mean the key was ignored.
    EXPECT_EQ(awaitTask(api.paymentDueHistory(open->orderId)).size(), after.size() + 1);
}

TEST_F(CustomersOnTheDemo, PicturesOfTheDebtsAndTheCard)
{
    if (customersSnapDir().isEmpty())
        GTEST_SKIP() << "ORV_SNAP_DIR is not set";
    for (AppLang l : langs) {
        // The guard stands before the screen is built, so its texts are made in this round's
        // language, and it ends with the round.
        LangGuard guard(l);
        auto *screen = new CustomersScreen(services, &shell);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->list()->page() && screen->agingTotals(); }));
        snap(QStringLiteral("debts"));
        const CustomerDebt first = screen->list()->page()->rows.front();
        screen->openCustomer(first.customer.id, first.customer.name);
        ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
        auto *card = qobject_cast<CustomerDetailScreen *>(stack->top());
        ASSERT_TRUE(waitUntil([&] { return card->view()->hasData(); }));
        snap(QStringLiteral("card"));
        for (const DebtOrder &o : card->view()->data()->orders)
            if (o.debt.isPositive()) {
                // The first order in debt is enough. Without the break each further one would ask
                // for a dialog of its own.
                card->changeDue(o);
                break;
            }
        // With no order in debt nothing opens, the wait runs out and only this picture is left
        // out; the test does not fail.
        if (auto *dialog = waitDialogOf()) {
            settle();
            // The dialog is a window of its own, so it is grabbed directly; snap() takes the main
            // window only.
            dialog->grab().save(
                QDir(customersSnapDir())
                    .filePath(QStringLiteral("customers-due-") + langCode() + QStringLiteral(".png")));
            // The dialog is closed without save(), so the next language finds the due dates
            // unchanged.
            dialog->done(QDialog::Rejected);
        }
        stack->popToRoot();
        settle();
    }
}

// A due date moved while the card is open shows in the list's ageing once the card is closed: the
// ageing is read again, not kept from before.
TEST_F(CustomersOnTheDemo, TheAgeingIsReadAgainWhenTheCardCloses)
{
    auto *screen = new CustomersScreen(services, &shell);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->list()->page() && screen->agingTotals(); }));
    // Copied by value, so the comparison at the end is against the old split even after the screen
    // has replaced its totals.
    const OrderedMap<Money> before = *screen->agingTotals();
    ListQuery overdue(1, 5);
    // An overdue order is picked on purpose: moving its date 40 days ahead must take its debt out
    // of the overdue part, so the split is sure to differ.
    overdue.filters.insert(QStringLiteral("due_state"), QStringLiteral("overdue"));
    const Paged<DebtOrder> late = awaitTask(api.debtOrders(overdue));
    ASSERT_FALSE(late.rows.empty());
    const DebtOrder order = late.rows.front();
    ASSERT_TRUE(order.customer.has_value());

    screen->openCustomer(order.customer->id, order.customer->name);
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    // The change goes straight through the API and not through the card's dialog, which leaves the
    // closing of the card as the screen's cue to read again.
    awaitTask(api.changePaymentDue(order.orderId, clock.now().date().addDays(40), testWriteKey(uuidV4()),
                                   QStringLiteral("Mijoz bilan kelishildi")));
    stack->popToRoot();
    // The totals may be absent while they are being read, so they are tested before they are
    // compared.
    EXPECT_TRUE(waitUntil([&] { return screen->agingTotals() && *screen->agingTotals() != before; }))
        << "the ageing still shows the split from before the change";
}

// A posted netting lowers the customer's debt on the debts screen by its amount, and its reversal
// restores it; with ORV_SNAP_DIR set, pictures of the list before and after.
TEST_F(CustomersOnTheDemo, ANettingLowersTheDebtsListAndItsReversalRestoresIt)
{
    const std::vector<NettingCandidate> candidates = awaitTask(api.nettingCandidates());
    ASSERT_FALSE(candidates.empty());
    // Looks only through the page the screen has loaded, so nullopt means the customer is not on
    // that page, not that there is no debt. The page must be there already; open() below waits for
    // it.
    const auto debtShown = [&](CustomersScreen *screen, qint64 customerId) -> std::optional<Money> {
        for (const CustomerDebt &r : screen->list()->page()->rows)
            if (r.customer.id == customerId)
                return r.debt;
        return std::nullopt;
    };
    const auto open = [&](const char *picture) {
        auto *screen = new CustomersScreen(services, &shell);
        showRoot(screen);
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this lambda
        // has to return the screen.
        EXPECT_TRUE(waitUntil([&] { return screen->list()->page() && screen->agingTotals(); }));
        snap(QString::fromLatin1(picture));
        return screen;
    };
    // A pair whose customer the first page shows.
    std::optional<NettingCandidate> pair;
    std::optional<Money> before;
    {
        LangGuard guard(AppLang::Ru);
        CustomersScreen *screen = open("netting-before");
        // Testing !pair first matters: once a pair is found, the assignment to before is no longer
        // reached. Otherwise a later candidate would overwrite the debt that belongs to the chosen
        // one.
        for (const NettingCandidate &c : candidates)
            if (!pair && (before = debtShown(screen, c.customer.id)))
                pair = c;
    }
    ASSERT_TRUE(pair && before);
    const NettingCandidate c = *pair;
    // The list and the netting candidates must agree on the debt before anything is posted, or the
    // subtraction below would prove nothing.
    EXPECT_EQ(*before, c.customerDebt);

    NettingDraft draft;
    draft.customerId = c.customer.id;
    draft.supplierId = c.supplier.id;
    draft.amount = c.maxAmount;
    draft.date = QDateTime(clock.now().date(), QTime(0, 0));
    draft.reason = QStringLiteral("Oʻzaro kelishuv");
    const Netting n = awaitTask(api.createNetting(draft, testWriteKey(uuidV4())));
    {
        LangGuard guard(AppLang::Ru);
        const std::optional<Money> after = debtShown(open("netting-after"), c.customer.id);
        // A customer missing from the list counts as zero debt. With a debt of 300 and a netting
        // of 300 both sides are zero, whether the row is gone or shows 0; with 500 and 300 the row
        // must show 200.
        EXPECT_EQ(after.value_or(Money()), *before - c.maxAmount);
    }
    awaitTask(api.reverseNetting(n.id, testWriteKey(uuidV4()), QStringLiteral("Xato kiritilgan")));
    // Two optionals are compared here, so a customer who has not come back to the list fails the
    // check instead of counting as zero.
    EXPECT_EQ(debtShown(open("netting-reversed"), c.customer.id), before);
}

TEST_F(CustomersOnTheDemo, TaxNumberLookupFillsTheCompanyForm)
{
    for (AppLang l : langs) {
        LangGuard guard(l);
        auto *form = new CustomerFormScreen(services);
        showRoot(form);
        form->setType(QStringLiteral("company"));
        settle();
        QLineEdit *inn = form->field(QStringLiteral("inn"));
        inn->setText(QStringLiteral("301234567"));
        // Not being busy could also hold before the lookup has begun, so a status text is required
        // as well: the two together mean an answer has arrived.
        ASSERT_TRUE(
            waitUntil([&] { return !form->innField()->isBusy() && !form->innField()->status().isEmpty(); }));
        EXPECT_TRUE(form->verified()) << form->innField()->status().toStdString();
        EXPECT_FALSE(form->field(QStringLiteral("company_name"))->text().isEmpty());
        snap(QStringLiteral("form"));
    }
}

TEST_F(CustomersOnTheDemo, ClientRegisterSegmentsAndSorts)
{
    for (AppLang l : langs) {
        LangGuard guard(l);
        auto *screen = new ClientsScreen(services, &shell);
        showRoot(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
        EXPECT_FALSE(screen->counts().segments.isEmpty());
        snap(QStringLiteral("clients"));
        screen->setSegmentFilter(QStringLiteral("due_soon"));
        // The page from before the filter may still be there, so a page alone proves nothing; the
        // list must also have stopped loading.
        ASSERT_TRUE(waitUntil([&] { return screen->list()->page() && !screen->list()->isLoading(); }));
        snap(QStringLiteral("clients-due-soon"));
        screen->list()->setFilter(QStringLiteral("sort"), QStringLiteral("-debt"));
        ASSERT_TRUE(waitUntil([&] { return screen->list()->page() && !screen->list()->isLoading(); }));
        const auto &rows = screen->list()->page()->rows;
        // Starts at 1 because each row is compared with the one before it. Equal debts pass, and
        // so does a page with no rows or just one.
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_FALSE(rows[i - 1].debt < rows[i].debt) << "sorted by debt, largest first";
    }
}

TEST_F(CustomersOnTheDemo, ContractsAndTheirPayments)
{
    for (AppLang l : langs) {
        LangGuard guard(l);
        auto *screen = new ContractsScreen(services, &shell, std::nullopt, QString());
        showRoot(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->list()->page() != nullptr; }));
        const auto page = screen->list()->page();
        ASSERT_FALSE(page->rows.empty());
        snap(QStringLiteral("contracts"));
        const ContractRow row = page->rows.front();
        screen->openPayments(row);
        ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
        auto *payments = qobject_cast<ContractPaymentsScreen *>(stack->top());
        ASSERT_NE(payments, nullptr);
        // The payments screen may not have its list yet, so that pointer is tested before its page
        // is asked for.
        ASSERT_TRUE(waitUntil([&] { return payments->list() && payments->list()->page(); }));
        snap(QStringLiteral("contract-payments"));
        // Back to the root, so the next language starts from one screen and depth 2 again means
        // the payments have opened.
        stack->popToRoot();
        settle();
    }
}

} // namespace customers_demo_test
