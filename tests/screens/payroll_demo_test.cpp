// The payroll and attendance screens on the demo server, as an accountant works them.
#include "write_keys.h"
#include "api/models/attendance.h"
#include "demo_raw_key.h"
#include "api/models/payroll.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "money/money_input.h"
#include "payroll_demo_fixture.h"
#include "fake_platform.h"
#include "platform/file_saving.h"
#include "umask_guard.h"
#include "widgets/icon_btn.h"
#include "screens/attendance/attendance_rules.h"
#include "screens/attendance/attendance_screen.h"
#include "screens/expenses/pay_dialog.h"
#include "screens/payroll/advance_dialog.h"
#include "screens/payroll/employee_history.h"
#include "screens/payroll/pay_batch_dialog.h"
#include "screens/payroll/salary_settings.h"
#include "widgets/status_pill.h"
#include "screens/payroll/payroll_rules.h"
#include "screens/payroll/payroll_screen.h"
#include "widgets/async_view.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/money_field.h"
#include "widgets/list/orv_table.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/period/period_button.h"
#include "widgets/reason_dialog.h"
#include "widgets/stat_tile.h"
#include "widgets/text_line.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace payroll_demo_test {

using namespace orv;
using namespace orv::test;

// Fixture for tests that stand on the default clock, 18 March 2026, where the screen opens on
// February 2026. It brings the screen to a loaded state and reads the fake server's ledger
// directly, so that a test can compare what a window shows with what the server holds.
class PayrollOnTheDemo : public PayrollDemoTest
{
protected:
    // Returns once the months are in and the month list has a page with no load running, so a test
    // can look up rows and buttons straight away. The wait is an EXPECT because a function that
    // returns a value cannot use ASSERT: a timeout is recorded as a failure and the test still
    // gets the screen.
    PayrollScreen *openScreen()
    {
        auto *screen = new PayrollScreen(services, nullptr);
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] {
            return !screen->months().empty() && screen->monthsList() && screen->monthsList()->hasPage() &&
                   !screen->monthsList()->isLoading();
        }));
        settle();
        return screen;
    }

    // Looks the salary up in the server's ledger, not in the screen's rows. An unknown id gives
    // zero, the same as a salary with nothing paid yet.
    Money paidOn(qint64 salaryId)
    {
        for (const FakePayroll &p : ledger().payroll)
            if (p.id == salaryId)
                return p.paid;
        return Money();
    }
};

// Fixture with the clock on 12 January 2026, where the month before today lies in another year.
class PayrollInJanuary : public PayrollDemoTest
{
protected:
    PayrollInJanuary()
        : PayrollDemoTest(firmMoment(QDate(2026, 1, 12), QTime(9, 0)))
    {}
};

// Stepping back from January has to change the year too: 2026-01 gives 2025-12, not 2026-00. The
// screen is built by hand here because openScreen waits for a month with data, and this list stays
// empty.
TEST_F(PayrollInJanuary, OpensOnDecemberOfTheYearBefore)
{
    auto *screen = new PayrollScreen(services, nullptr);
    showRoot(screen);
    // Read without waiting for a load: the default month comes from the clock, not from an answer
    // of the server.
    EXPECT_EQ(screen->selected(), (YearMonth{2025, 12}));
    ASSERT_NE(screen->monthsList(), nullptr);
    EXPECT_EQ(screen->monthsList()->listKey(), QStringLiteral("payroll-2025-12"));
    // The demo's books start with this year: December of the last one lists nothing and fails nothing.
    ASSERT_TRUE(waitUntil([&] { return screen->monthsList()->hasPage() && !screen->monthsList()->isLoading(); }));
    // Both checks are needed: a failed load could leave the months empty as well, so the absence
    // of an error is what makes this an empty year.
    EXPECT_FALSE(screen->monthsList()->error());
    EXPECT_TRUE(screen->months().empty());
    // December's salaries are paid in January: the pay window names the next year's first month.
    LangGuard en(AppLang::En);
    // The month names are counted from 0, so at(0) is January. The guard above fixes the language,
    // as the names depend on it.
    EXPECT_TRUE(screen->windowText(2025, 12).contains(Fmt::months().at(0).toLower()));
    // A month out of range changes nothing.
    screen->setMonth(2025, 13);
    // Zero is the other side of the range 1 to 12; after both calls December must still be
    // selected.
    screen->setMonth(2025, 0);
    EXPECT_EQ(screen->selected(), (YearMonth{2025, 12}));
}

// Left open over the firm's midnight into a new month: the month shown as the default (the one before
// today's) moves on, and a month the user stepped to stays.
TEST_F(PayrollInJanuary, LeftOpenOverTheFirmsMidnightIntoANewMonthTheDefaultMonthMovesOn)
{
    using namespace std::chrono_literals;
    // The watch finds a new day by polling, so the interval is cut to 2 ms for the jump of the
    // test clock to be noticed within the wait.
    FirmDayWatch::setPollInterval(2ms);
    // The interval is static and would outlive this test. The scope guard puts 60 s back even when
    // an ASSERT below leaves the test early.
    auto restore = qScopeGuard([] { FirmDayWatch::setPollInterval(60s); });
    for (const bool stepped : {false, true}) {
        SCOPED_TRACE(stepped ? "a month stepped to" : "the default month");
        clock.set(firmMoment(QDate(2026, 1, 31), QTime(23, 58)));
        // The second turn sets the clock back from 1 February to 31 January. Without this check
        // the watch could still hold 1 February, and the wait below would pass before anything had
        // moved.
        FirmDayWatch::instance().check();
        auto *screen = new PayrollScreen(services, nullptr);
        showRoot(screen);
        ASSERT_EQ(screen->selected(), (YearMonth{2025, 12}));
        // November differs from both defaults, December before midnight and January after it, so a
        // month that moved by mistake shows in the result.
        if (stepped)
            screen->setMonth(2025, 11);
        clock.set(firmMoment(QDate(2026, 2, 1), QTime(0, 1)));
        ASSERT_TRUE(waitUntil([&] { return FirmDayWatch::instance().day() == QDate(2026, 2, 1); }));
        settle();
        // On 1 February the month before today is January 2026, so the untouched screen goes there
        // from December. The stepped one stays on November.
        EXPECT_EQ(screen->selected(), stepped ? (YearMonth{2025, 11}) : (YearMonth{2026, 1}));
    }
}

// Takes the dialog from its rows through the preview to the final result, with one salary refused
// and the others paid. The ledger is measured before the preview and again after each step, so the
// dialog's figures are held against what the server did.
TEST_F(PayrollOnTheDemo, ABatchIsCheckedFirstAndShowsWhatTheServerPaid)
{
    PayrollScreen *screen = openScreen();
    ASSERT_EQ(screen->selected(), (YearMonth{2026, 2}));
    click(screen, QStringLiteral("batch-open"));
    // A QPointer turns null when the dialog is deleted, which lets the last wait of this test look
    // at it after closing.
    QPointer<PayBatchDialog> dialog = waitDialog<PayBatchDialog>();
    ASSERT_TRUE(dialog);
    // With a single row, front and back would be the same salary, and the refused and the accepted
    // case could not be told apart.
    ASSERT_GE(dialog->rows().size(), 2u);
    for (const PayrollRow &r : dialog->rows())
        EXPECT_TRUE(r.canPay()) << "only payable rows are offered";

    // Another user takes one salary's approval back while the dialog is open.
    const qint64 refused = dialog->rows().front().salaryId;
    const qint64 accepted = dialog->rows().back().salaryId;
    // The change goes straight into the ledger, behind the dialog's back: its rows were read while
    // this salary could still be paid.
    for (FakePayroll &p : ledger().payroll)
        if (p.id == refused)
            p.status = QStringLiteral("draft");
    // Starting values for the comparisons below. The paid amounts may already be above zero, so
    // later checks look at the change.
    const std::size_t recordsBefore = ledger().records(orv::test::raw()).size();
    const Money paidBefore = paidOn(accepted);
    const Money refusedPaidBefore = paidOn(refused);

    click(dialog, QStringLiteral("batch-preview"));
    // The wait asks for the view and for the end of the request together, so the result is not
    // read while a request is running.
    ASSERT_TRUE(waitUntil([&] { return dialog->view() == PayBatchDialog::View::Preview && !dialog->isBusy(); }))
        << dialog->errorText().toStdString();
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), recordsBefore) << "a preview pays nothing";
    EXPECT_EQ(paidOn(accepted), paidBefore);
    // The dialog itself took this salary for payable when it opened, so the failure shows that the
    // preview went by the status the ledger holds now.
    EXPECT_EQ(dialog->previewResult()->failed, 1);
    EXPECT_FALSE(testKeyOf(dialog->previewWrite())) << "a successful preview retires its key: the next check is a new one";
    // The label's object name ends in the salary id, which ties the reason to the refused row and
    // not to some other line.
    auto *reason = dialog->findChild<TextLine *>(QStringLiteral("batch-reason-") + QString::number(refused));
    ASSERT_NE(reason, nullptr);
    EXPECT_FALSE(reason->text().isEmpty());

    click(dialog, QStringLiteral("batch-pay"));
    ASSERT_TRUE(waitUntil([&] { return dialog->view() == PayBatchDialog::View::Done && !dialog->isBusy(); }));
    const PayBatchResult &done = *dialog->finalResult();
    EXPECT_EQ(done.failed, 1);
    // With three rows offered, failed is 1 and ok must be 2. The unsigned size is cast first, so
    // that the subtraction and the comparison stay signed.
    EXPECT_EQ(done.ok, qint64(dialog->rows().size()) - 1);
    EXPECT_GT(ledger().records(orv::test::raw()).size(), recordsBefore);
    EXPECT_GT(paidOn(accepted), paidBefore);
    EXPECT_EQ(paidOn(refused), refusedPaidBefore) << "the unapproved salary stays as it was";

    // Tells two cases apart: nullopt means the line is there and shows no amount, while -1 soʻm
    // means the widget was not found. Without the marker a missing line would pass as a refused
    // row.
    auto amountOf = [&](qint64 id) {
        auto *m = dialog->findChild<MoneyText *>(QStringLiteral("batch-result-amount-") + QString::number(id));
        return m ? m->money() : std::optional<Money>(Money::som(-1));
    };
    EXPECT_EQ(amountOf(refused), std::nullopt) << "a refused row shows no amount";
    // The line is compared with the growth of the paid amount, since the salary may have been
    // partly paid before this batch.
    EXPECT_EQ(amountOf(accepted), paidOn(accepted) - paidBefore) << "the line shows what the server paid";

    click(dialog, QStringLiteral("batch-close"));
    // A dialog that was deleted and one that is merely hidden both count as closed; the null check
    // comes first so that a deleted one is not touched.
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
}

// The tiles read as one subtraction on the screen: every term is shown, deductions too, and the net
// column stands beside them; the figures are the raw rows' sums.
TEST_F(PayrollOnTheDemo, TheTilesShowEveryTermOfWhatIsLeftToPay)
{
    // The expected sums are built from the ledger for the month the screen selected, so the rows
    // of other months in the ledger must be left out.
    PayrollScreen *screen = openScreen();
    const YearMonth month = screen->selected();
    Money accrued, deductions, paid;
    for (const FakePayroll &p : ledger().payroll)
        if (p.year == month.year && p.month == month.month) {
            accrued += p.accrued;
            // 2 % of the accrual in whole soʻm, half up, cut to a multiple of 1 000 soʻm.
            const BigInt whole = (p.accrued.minor() * 2 + 5000) / 10000;
            // The 10000 joins the percent's 100 with the 100 minor units in a soʻm. For 4 567 890
            // soʻm: 456 789 000 minor units times 2, plus 5000, divided by 10000 is 91 358; less
            // the remainder 358 it is 91 000 soʻm, then back to minor units. The cut is made per
            // row, so working on the month's total could give another figure.
            deductions += Money::fromMinor((whole - whole % 1000) * 100);
            paid += p.paid;
        }
    // Small accruals give no deduction: 49 000 soʻm gives 980, which is cut to 0. A sum of zero
    // would let the deductions tile pass without proving anything.
    ASSERT_TRUE(deductions.isPositive());
    // Returns -1 soʻm when the tile or its amount is missing, so that a lost tile differs from one
    // that shows no amount.
    const auto tile = [screen](const char *key) -> std::optional<Money> {
        auto *t = screen->findChild<StatTile *>(QString::fromLatin1(key));
        if (!t || !t->amountText())
            return Money::som(-1);
        return t->amountText()->money();
    };
    EXPECT_EQ(tile("pay-tile-accrued"), accrued);
    EXPECT_EQ(tile("pay-tile-deductions"), deductions);
    EXPECT_EQ(tile("pay-tile-paid"), paid);
    // The advance and the remainder are read from the screen and not computed from the ledger.
    // They are checked against each other through the subtraction: 1000 accrued, 20 deducted, 100
    // advance and 300 paid would have to leave 580.
    const std::optional<Money> advance = tile("pay-tile-advance");
    const std::optional<Money> remaining = tile("pay-tile-remaining");
    ASSERT_TRUE(advance && remaining);
    EXPECT_EQ(accrued - deductions - *advance - paid, *remaining);
    auto *deductionsTile = screen->findChild<StatTile *>(QStringLiteral("pay-tile-deductions"));
    ASSERT_NE(deductionsTile, nullptr);
    auto *caption = deductionsTile->findChild<PlainLabel *>(QStringLiteral("stat-caption"));
    ASSERT_NE(caption, nullptr);
    // The caption under the deductions carries the net amount, which is the accrual less the
    // deductions, before advances and payments.
    EXPECT_TRUE(caption->text().contains(Fmt::amount(accrued - deductions))) << caption->text().toStdString();

    auto *table = screen->monthsList()->findChild<OrvTableBase *>();
    ASSERT_NE(table, nullptr);
    QStringList titles;
    for (const ColumnInfo &c : table->columnInfos())
        titles << c.title;
    // Columns are found by their translated titles, so the lookup uses the same text tables as the
    // header.
    const qsizetype net = titles.indexOf(orv::tr("rep.fund.net"));
    ASSERT_GE(net, 0) << titles.join(u'|').toStdString();
    // If net stood at 0, a missing deductions column would also give -1 and pass here. The next
    // check would then ask for -2, which indexOf does not return, so the order of the three
    // columns is still proven.
    EXPECT_EQ(titles.indexOf(orv::tr("payroll.deductions")), net - 1);
    EXPECT_EQ(titles.indexOf(orv::tr("payroll.accrued")), net - 2);
}

// Follows two advances: 150 000 soʻm, of which 50 000 comes back and which can then no longer be
// voided, and 70 000 soʻm, which is voided untouched. The steps go through the screen's own
// buttons and dialogs, and the ledger is read to see that each took effect.
TEST_F(PayrollOnTheDemo, AnAdvanceIsGivenReturnedAndAnotherVoided)
{
    PayrollScreen *screen = openScreen();
    screen->selectTab(PayrollScreen::Advances);
    ASSERT_TRUE(waitUntil([&] { return screen->advancesList()->hasPage() && !screen->advancesList()->isLoading(); }));
    settle();
    // The list opens on this year and shows its period control.
    EXPECT_EQ(screen->advancesList()->query().from, QDate(2026, 1, 1));
    auto *period = screen->advancesList()->findChild<PeriodButton *>();
    ASSERT_NE(period, nullptr);
    EXPECT_TRUE(period->isVisible());

    // Gives one advance to the first employee through the dialog and returns its id, or 0 when no
    // dialog came up. It returns a value, so its checks are EXPECTs and the caller has to test the
    // id.
    const auto giveOne = [&](const Money &amount) -> qint64 {
        screen->giveAdvance();
        QPointer<GiveAdvanceDialog> dialog = waitDialog<GiveAdvanceDialog>();
        EXPECT_TRUE(dialog);
        if (!dialog)
            return 0;
        // The first submit is made with nothing filled in: the dialog must answer with an error
        // and stay open for the second one.
        dialog->submit();
        EXPECT_FALSE(dialog->errorText().isEmpty()) << "no employee yet";
        Counterparty e;
        e.type = CounterpartyType::Employee;
        e.id = ledger().employees.front().id;
        e.name = ledger().employees.front().name;
        dialog->chooseEmployee(e);
        // The amount is put into the field in the form the input formatter writes, not as a bare
        // number.
        dialog->amountField()->setText(MoneyInputFormatter::textOf(amount));
        const std::size_t before = ledger().advances.size();
        dialog->submit();
        // The message is evaluated only when the wait fails, and then the dialog still exists, so
        // reading its error text there is valid.
        EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); })) << dialog->errorText().toStdString();
        EXPECT_EQ(ledger().advances.size(), before + 1);
        // Relies on the server adding new advances at the end; the size check above shows that
        // exactly one was added.
        return ledger().advances.back().id;
    };
    const qint64 first = giveOne(Money::som(150000));
    ASSERT_GT(first, 0);
    // Waits for the row by id, as the button clicked next belongs to it. The page can be absent
    // during the wait, so it is tested before its rows are read.
    ASSERT_TRUE(waitUntil([&] {
        const auto &page = screen->advancesList()->page();
        if (!page)
            return false;
        for (const Advance &a : page->rows)
            if (a.id == first)
                return true;
        return false;
    })) << "the list shows the new advance";

    // Return part of it through the row's button.
    click(screen, QStringLiteral("advance-return-") + QString::number(first));
    QPointer<PayDialog> pay = waitDialog<PayDialog>();
    ASSERT_TRUE(pay);
    pay->amountField()->setText(MoneyInputFormatter::textOf(Money::som(50000)));
    pay->submit();
    ASSERT_TRUE(waitUntil([&] { return !pay || !pay->isVisible(); }));
    // The dialog closing does not by itself show that the money was booked, so the ledger is asked
    // for the returned amount.
    ASSERT_TRUE(waitUntil([&] {
        for (const FakeAdvance &a : ledger().advances)
            if (a.id == first)
                return a.returned == Money::som(50000);
        return false;
    }));
    // The button's state is read only after the list has finished loading, so that it reflects the
    // return just made.
    ASSERT_TRUE(waitUntil([&] { return !screen->advancesList()->isLoading(); }));
    settle();
    auto *voidFirst = screen->findChild<QAbstractButton *>(QStringLiteral("advance-void-") + QString::number(first));
    ASSERT_NE(voidFirst, nullptr);
    EXPECT_FALSE(voidFirst->isEnabled()) << "a partly returned advance cannot be voided";

    // A second advance is voided with a reason.
    const qint64 second = giveOne(Money::som(70000));
    // Waits for the button itself, since the new row's widgets may appear later than the advance
    // does in the ledger.
    ASSERT_TRUE(waitUntil([&] {
        return screen->findChild<QAbstractButton *>(QStringLiteral("advance-void-") + QString::number(second)) !=
               nullptr;
    }));
    click(screen, QStringLiteral("advance-void-") + QString::number(second));
    QPointer<ReasonDialog> why = waitDialog<ReasonDialog>();
    ASSERT_TRUE(why);
    // The reason is filled in before confirming, so the void goes out with it.
    why->field()->setPlainText(QStringLiteral("Xato bilan berildi"));
    click(why, QStringLiteral("dialog-confirm"));
    // A void does not remove the advance from the ledger: the record stays under its id and its
    // status changes.
    ASSERT_TRUE(waitUntil([&] {
        for (const FakeAdvance &a : ledger().advances)
            if (a.id == second)
                return a.status == u"voided";
        return false;
    }));
}

// An advance part of which a salary already withheld is not offered to void: the server refuses it
// (ADVANCE_DEDUCTED), so the row shows the void disabled with the refusal's words.
TEST_F(PayrollOnTheDemo, AnAdvanceWithheldFromASalaryIsNotOfferedToVoid)
{
    FakeAdvance *withheld = nullptr;
    // More than 20 000 soʻm must be open so that over 10 000 stays open after the withholding
    // below. An advance with nothing left might show no void button at all. When several fit, the
    // last one is taken.
    for (FakeAdvance &a : ledger().advances)
        if (a.status == u"active" && a.date.year() == 2026 && a.open() > Money::som(20000) && a.deducted.isZero())
            withheld = &a;
    ASSERT_NE(withheld, nullptr);
    // What a salary's netting does to the advance.
    withheld->deducted = Money::som(10000);
    // The id is copied here, and the pointer into the ledger is not used after this line.
    const qint64 id = withheld->id;

    PayrollScreen *screen = openScreen();
    screen->selectTab(PayrollScreen::Advances);
    ASSERT_TRUE(waitUntil([&] { return screen->advancesList()->hasPage() && !screen->advancesList()->isLoading(); }));
    settle();
    auto *voiding = screen->findChild<QAbstractButton *>(QStringLiteral("advance-void-") + QString::number(id));
    ASSERT_NE(voiding, nullptr) << "the advance is in the list with money still open";
    EXPECT_FALSE(voiding->isEnabled());
    // The tooltip uses the text of the error code the server would answer with, so both ways to
    // the refusal read the same.
    EXPECT_EQ(voiding->toolTip(), orv::tr("c.err.ADVANCE_DEDUCTED"));
    // The server's own rule agrees: the void the row does not offer is the one it refuses.
    try {
        // A refusal arrives as an ApiError thrown out of the await. Getting past this line means
        // the void was accepted, which the next line reports as a failure.
        awaitTask(api.voidAdvance(id, testWriteKey(QStringLiteral("void-withheld")), QStringLiteral("Xato berilgan")));
        ADD_FAILURE() << "the void was taken";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.code, u"ADVANCE_DEDUCTED");
    }
}

// Checks the year totals twice, the widgets against yearTotals and its accrual against a sum made
// here, then moves the year past both ends of the books and switches to another employee.
TEST_F(PayrollOnTheDemo, TheHistoryShowsTheYearTotals)
{
    PayrollScreen *screen = openScreen();
    const EmployeeRef employee = ledger().employees.front();
    screen->showEmployee(employee);
    settle();
    auto *view = screen->findChild<EmployeeHistoryView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->year(), 2026);
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && !view->view()->isLoading(); }));
    settle();
    // This refers to data the view owns, so it must not be used after the year is changed further
    // down.
    const EmployeeHistory &h = *view->view()->data();
    ASSERT_FALSE(h.months.empty());
    const YearTotals t = yearTotals(h.months);
    auto *accrued = view->findChild<MoneyText *>(QStringLiteral("hist-total-accrued"));
    auto *paid = view->findChild<MoneyText *>(QStringLiteral("hist-total-paid"));
    ASSERT_NE(accrued, nullptr);
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(accrued->money(), t.accrued);
    EXPECT_EQ(paid->money(), t.paid);
    Money sum;
    // Summed by hand from the rows, with an absent accrual as zero, so that an error in yearTotals
    // cannot hide behind a screen that uses the same function.
    for (const PayrollRow &r : h.months)
        sum += r.accrued.value_or(Money());
    EXPECT_EQ(t.accrued, sum);
    // What was withheld is on the screen, so accrued − deductions − advance − paid reads as what is left.
    auto *deductions = view->findChild<MoneyText *>(QStringLiteral("hist-total-deductions"));
    ASSERT_NE(deductions, nullptr) << "the year shows what was withheld";
    EXPECT_EQ(deductions->money(), t.deductions);
    EXPECT_TRUE(t.deductions.isPositive()) << "the seeded year withholds tax";
    // The clock stands in 2026, so a step to 2027 is ignored and the year stays.
    view->setYear(2027);
    EXPECT_EQ(view->year(), 2026) << "the year stops at today's";
    // A year without books shows the empty state and no year total.
    view->setYear(2025);
    // Having data is not enough here, as it may still be the answer for 2026; the wait ends when
    // the data has no months.
    ASSERT_TRUE(waitUntil([&] { return view->view()->hasData() && view->view()->data()->months.empty(); }));
    settle();
    EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("hist-months-empty")), nullptr);
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("hist-total-label")), nullptr);

    // Another employee gets a fresh view on today's year.
    screen->showEmployee(ledger().employees.back());
    settle();
    // Looked up by a name with the employee's id, because a search by type alone could return the
    // first employee's view if that still exists.
    auto *next = screen->findChild<EmployeeHistoryView *>(QStringLiteral("hist-") +
                                                          QString::number(ledger().employees.back().id));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->year(), 2026);
}

// A payslip holds a person's pay: its file is the owner's alone whatever the umask, where any other
// new file of theirs would be readable by others under 022.
TEST_F(PayrollOnTheDemo, APayslipIsSavedForTheOwnerAlone)
{
    // Stands in for the machine: the saved payslips are looked for in its downloads folder.
    FakePlatform machine;
    env.exports.api = &api;
    env.exports.demo = true;
    env.exports.saveToDownloads = platformSaver();
    // Reports success without opening anything, so the test starts no viewer.
    env.exports.openPath = [](const QString &) { return true; };
    PayrollScreen *screen = openScreen();
    QList<IconBtn *> slips;
    for (IconBtn *b : screen->findChildren<IconBtn *>())
        if (b->objectName().startsWith(QStringLiteral("payslip-")) && b->isVisible())
            slips << b;
    ASSERT_FALSE(slips.isEmpty());
    // The name is kept instead of the button, so the second turn looks the button up anew.
    const QString key = slips.front()->objectName();
    const QDir downloads(machine.downloadsFolder());
    // An ordinary file asks for 0666, which gives 0644 under 022 and 0600 under 077. The first
    // mask therefore shows that the saver narrows the rights itself, and the second that a
    // stricter mask does no harm.
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask == 022 ? "under umask 022" : "under umask 077");
        // The mask holds until the end of this turn, which covers the wait during which the file
        // is written.
        UmaskGuard umask(mask);
        const QStringList before = downloads.entryList(QDir::Files);
        click(screen, key);
        ASSERT_TRUE(waitUntil([&] { return downloads.entryList(QDir::Files).size() == before.size() + 1; }));
        QStringList added = downloads.entryList(QDir::Files);
        // The new file is found by taking the earlier names away. On the second turn the first
        // payslip is already in the folder, so its name must not be taken for the new one.
        added.removeIf([&before](const QString &name) { return before.contains(name); });
        ASSERT_EQ(added.size(), 1);
        const QString path = downloads.filePath(added.front());
        EXPECT_TRUE(path.endsWith(u".pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
        EXPECT_EQ(fileRights(path), mode_t(0600));
    }
}

// Sends two requests for the same employee, 7,5 and then 8 percent, and checks that the second
// stands as pending while the first is kept in the list of changes with another status.
TEST_F(PayrollOnTheDemo, ANewSettingsRequestSupersedesTheOlderOne)
{
    PayrollScreen *screen = openScreen();
    const EmployeeRef employee = ledger().employees.front();
    screen->showEmployee(employee);
    settle();
    auto *panel = screen->findChild<SalarySettingsPanel *>(QStringLiteral("salary-settings-") +
                                                           QString::number(employee.id));
    ASSERT_NE(panel, nullptr);
    // The current settings must have arrived before editing starts.
    ASSERT_TRUE(waitUntil([&] { return panel->settings().has_value(); }));
    // Runs one whole edit, from opening the form to the server's answer. The ASSERT inside leaves
    // only this lambda, so after a failure the test itself goes on.
    const auto request = [&](const QString &percent) {
        panel->startEdit();
        panel->chooseType(SalaryType::Percent);
        panel->setFieldText(percent);
        panel->save();
        ASSERT_TRUE(waitUntil([&] { return panel->wasSent() && !panel->isBusy(); })) << panel->errorText().toStdString();
    };
    request(QStringLiteral("7,5"));
    EXPECT_FALSE(testKeyOf(panel->keyedWrite())) << "an accepted request retires its key: the next one gets a fresh key";
    request(QStringLiteral("8"));
    EXPECT_FALSE(testKeyOf(panel->keyedWrite()));
    ASSERT_TRUE(panel->settings()->pending);
    // Compared as text, so "8.0" or "8.00" would fail although the number is the same.
    EXPECT_EQ(panel->settings()->pending->newValues.value("salary_percent", std::string()), "8")
        << "the percent as its exact decimal text";

    screen->selectTab(PayrollScreen::Changes);
    // Removing the status filter lets both requests appear, whatever status each has by now.
    screen->changesController().setFilter(QStringLiteral("status"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] {
        const auto pills = screen->findChildren<StatusPill *>();
        int other = 0, pending = 0;
        for (StatusPill *p : pills) {
            // Pills of other lists share the type, and hidden ones may still exist, so both the
            // name and the visibility decide which are counted. Each comparison then adds 0 or 1.
            if (!p->objectName().startsWith(QStringLiteral("change-status-")) || !p->isVisibleTo(screen))
                continue;
            other += p->label() == orv::tr("acc.ch.status.other");
            pending += p->label() == orv::tr("acc.ch.status.pending");
        }
        // Exactly one of each: two pending pills would mean that the older request had not been
        // superseded.
        return other == 1 && pending == 1;
    })) << "the older request shows as superseded, the newer one as pending";
}

// Adds nothing to its base; it gives the attendance tests a suite name of their own on the same
// clock and sign-in.
class AttendanceOnTheDemo : public PayrollDemoTest
{
};

// Checks the range and the clock times of the current month, then changes two settings in a row
// and expects rows that fit both.
TEST_F(AttendanceOnTheDemo, TimesShowInTheFirmsZoneAndTheNewestLoadWins)
{
    auto *screen = new AttendanceScreen(services, nullptr);
    showRoot(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->rows().empty() && !screen->isLoading(); }));
    const AttendanceQuery q = screen->query();
    EXPECT_EQ(q.from, QDate(2026, 3, 1));
    EXPECT_EQ(q.to, QDate(2026, 3, 18)) << "the current month ends today";
    // Dates in the form year-month-day sort as text in calendar order, so a string comparison is
    // enough: "2026-03-09" comes before "2026-03-18".
    for (const AttendanceRow &r : screen->rows())
        EXPECT_LT(r.date, QStringLiteral("2026-03-18")) << "no departures from the future";
    settle();
    // The demo's arrivals are written in UTC; the table shows the firm's time (UTC+5), whatever the
    // machine's zone.
    const AttendanceRow &row = screen->rows().front();
    ASSERT_TRUE(row.firstIn);
    const QString shown = attendanceClock(row.firstIn);
    // The expected text is worked out from UTC by adding five hours, so the machine's zone has no
    // part in it: 04:05 UTC must show as 09:05.
    EXPECT_EQ(shown, row.firstIn->toUTC().addSecs(5 * 3600).toString(QStringLiteral("HH:mm")));
    bool found = false;
    // Any text line with this time is enough; its place in the table is not checked.
    for (TextLine *t : screen->findChildren<TextLine *>())
        found = found || t->text() == shown;
    EXPECT_TRUE(found) << "the table shows " << shown.toStdString();

    // Two loads in a row: only the second one's answer stands.
    screen->setLateOnly(true);
    // Asked for without waiting for the load the filter started. If that older answer were shown
    // last, the rows would be dated in March.
    screen->setMonth(2026, 2);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->lateOnly());
    for (const AttendanceRow &r : screen->rows()) {
        EXPECT_GT(r.late, 0);
        EXPECT_TRUE(r.date.startsWith(QStringLiteral("2026-02"))) << r.date.toStdString();
    }
    // February is over on the test's clock, so its range runs to the month's last day and not to
    // today.
    EXPECT_EQ(screen->query().to, QDate(2026, 2, 28));
}

} // namespace payroll_demo_test
