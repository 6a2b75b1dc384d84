// The demo's payroll: months and rows, salary and batch payments with their refusals, the books after
// each write, and an employee's history.
#include "api/demo/demo_payroll_rules.h"
#include "demo_raw_key.h"
#include "api/demo/demo_pdf.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"
#include "api/models/settings_admin.h"
#include "demo_fixture.h"
#include "money/format.h"
#include "write_keys.h"

namespace payroll_test {

using namespace orv;
using namespace orv::test;

// Runs payroll calls through the API and checks both the answer and the ledger rows, advances and
// money records behind it. The fixture picks a March row by its current status and builds a
// payment draft; awaitTask() yields the result of a call that should succeed, and refusal() the
// error of one that should not. Conditions the API calls do not set up, such as a drained cashbox,
// an enforced pay window or a locked period, are written straight into frame(). Write keys matter:
// repeating a completed payment's key replays its answer, so a further payment needs a new key.
class DemoPayroll : public DemoTest
{
protected:
    const QDate today{2026, 3, 18};

    // March's salary of the first employee with an even id: approved, nothing paid yet.
    FakePayroll &approvedRow()
    {
        // The search goes by the status at the time of the call. Once a payment moves the row to
        // partially_paid, a second call no longer finds it, so tests that pay keep the reference
        // or the id from the first call.
        for (FakePayroll &p : frame().ledger.payroll)
            if (p.year == 2026 && p.month == 3 && p.status == u"approved")
                return p;
        // Throwing stops the test here, since there is no row a reference could be bound to.
        throw std::logic_error("no approved row");
    }
    FakePayroll &draftRow()
    {
        for (FakePayroll &p : frame().ledger.payroll)
            if (p.year == 2026 && p.month == 3 && p.status == u"draft")
                return p;
        throw std::logic_error("no draft row");
    }
    // The default date repeats the value of today because a default argument cannot use a
    // non-static member. With no method given the draft leaves it empty; only the method mismatch
    // case sets one.
    PayDraft draft(const Money &amount, AccountRef account = FakeData::bank3(), QDate date = QDate(2026, 3, 18),
                   std::optional<PayMethod> method = std::nullopt)
    {
        PayDraft d;
        d.account = std::move(account);
        d.amount = amount;
        d.date = date;
        d.method = method;
        return d;
    }
    // Counts the money records linked to one salary, which shows whether a repeated call posted a
    // second payment.
    std::size_t salaryRecords(qint64 salaryId)
    {
        std::size_t n = 0;
        for (const MoneyRecord &r : ledger().records(orv::test::raw()))
            if (r.link("salary_id") == salaryId)
                ++n;
        return n;
    }
};

TEST_F(DemoPayroll, MonthsWithRowsOnly)
{
    const std::vector<PayrollMonth> months = awaitTask(api.payrollMonths(2026));
    ASSERT_EQ(months.size(), 3u);
    EXPECT_EQ(months[0].month, 1);
    EXPECT_EQ(months[2].month, 3);
    EXPECT_EQ(months[2].employees, 14);
    // The expected total is added up from the ledger rows, so the check follows the demo data
    // rather than a fixed figure. Only the month is compared, which is enough while the ledger
    // holds payroll for a single year.
    Money accrued;
    for (const FakePayroll &p : ledger().payroll)
        if (p.month == 3)
            accrued += p.accrued;
    EXPECT_EQ(months[2].accrued, accrued);
    // The pay day falls in the month after the one being paid: March 2026 is due on 14 April 2026.
    EXPECT_EQ(months[2].payDay, DemoFrame::midnight(QDate(2026, 4, 14)));
    EXPECT_TRUE(awaitTask(api.payrollMonths(2025)).empty());
}

TEST_F(DemoPayroll, RowsOfAMonthByNameWhateverTheLedgerOrder)
{
    // With the stored order reversed, rows sorted by name have to come from the call itself and
    // not from the way the ledger happens to be filled.
    std::reverse(frame().ledger.payroll.begin(), frame().ledger.payroll.end());
    const Paged<PayrollRow> page = awaitTask(api.payrollMonth(2026, 3, ListQuery(1, 50)));
    ASSERT_EQ(page.rows.size(), 14u);
    // Neighbours are compared with "not less", so two employees with equal names are accepted in
    // either order.
    for (std::size_t i = 1; i < page.rows.size(); ++i)
        EXPECT_FALSE(page.rows[i].employee.name < page.rows[i - 1].employee.name);
    // A page of 50 holds all 14 rows, so the sum over the page can be compared with the total for
    // the whole month.
    Money remaining;
    for (const PayrollRow &r : page.rows)
        remaining += *r.remaining;
    EXPECT_EQ(page.totals.value(QStringLiteral("remaining")), remaining);

    ListQuery cashier(1, 25);
    cashier.search = QStringLiteral("kassir");
    const Paged<PayrollRow> one = awaitTask(api.payrollMonth(2026, 3, cashier));
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].employee.id, 508);

    // At 25 rows a page, page 9 would start after 200 rows, far beyond the 14 there are. Such a
    // page comes back empty instead of being refused, and the total still counts the whole month.
    ListQuery far(9, 25);
    const Paged<PayrollRow> past = awaitTask(api.payrollMonth(2026, 3, far));
    EXPECT_TRUE(past.rows.empty());
    EXPECT_EQ(past.total, 14);
}

TEST_F(DemoPayroll, PaymentStatusFilterKeepsItsRowsOnly)
{
    ListQuery q(1, 50);
    // The filter takes several statuses separated by commas, and a row passes if it has one of
    // them.
    q.filters.insert(QStringLiteral("payment_status"), QStringLiteral("paid,overpaid_advance"));
    for (const PayrollRow &r : awaitTask(api.payrollMonth(2026, 2, q)).rows)
        EXPECT_TRUE(r.paymentStatus == PayrollPayStatus::Paid || r.paymentStatus == PayrollPayStatus::OverpaidAdvance);
    q.filters.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid"));
    for (const PayrollRow &r : awaitTask(api.payrollMonth(2026, 3, q)).rows)
        EXPECT_EQ(r.paymentStatus, PayrollPayStatus::Unpaid);
}

TEST_F(DemoPayroll, PartThenRestMakesTheRowPaidAndKeepsTheBooks)
{
    // Held by reference so that the later checks see the same row change from approved to
    // partially_paid to paid.
    FakePayroll &row = approvedRow();
    const qint64 id = row.id;
    const Money bank = ledger().balanceOf(orv::test::raw(), FakeData::bank3());

    const PayrollRow part =
        awaitTask(api.paySalary(id, draft(Money::som(1000)), testWriteKey(QStringLiteral("k1"))));
    EXPECT_EQ(row.status, u"partially_paid");
    EXPECT_EQ(part.paid, Money::som(1000));
    const MoneyRecord &posted = ledger().records(orv::test::raw()).back();
    EXPECT_EQ(posted.operationType, OperationType::SalaryOut);
    EXPECT_EQ(posted.link("salary_id"), id);
    EXPECT_EQ(posted.counterparty->id, row.empId);
    EXPECT_EQ(uz(posted.comment), QStringLiteral("Mart oyligi"));
    // The bank account drops by exactly the amount paid, which ties the salary row to the account
    // as well as to the record.
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), bank - Money::som(1000));
    EXPECT_TRUE(booksBalance(ledger()));

    // The second call is identical, key included. It answers with 1000 paid, not 2000, and the
    // salary still has one record.
    const PayrollRow again =
        awaitTask(api.paySalary(id, draft(Money::som(1000)), testWriteKey(QStringLiteral("k1"))));
    EXPECT_EQ(again.paid, Money::som(1000)) << "the same key replays";
    EXPECT_EQ(salaryRecords(id), 1u);

    // The amount is what the first answer reported as remaining, so this payment brings the row to
    // exactly zero. It needs its own key, because k1 would only return the first answer again.
    const PayrollRow rest =
        awaitTask(api.paySalary(id, draft(*part.remaining), testWriteKey(QStringLiteral("k2"))));
    EXPECT_EQ(row.status, u"paid");
    EXPECT_EQ(rest.remaining, Money());
    EXPECT_EQ(rest.paymentStatus, PayrollPayStatus::Paid);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoPayroll, ReversingThePaymentReopensTheRow)
{
    FakePayroll &row = approvedRow();
    awaitTask(api.paySalary(row.id, draft(Money::som(5000)), testWriteKey(QStringLiteral("k"))));
    // The payment has just been posted, so its record is the last one in the ledger.
    const qint64 recordId = ledger().records(orv::test::raw()).back().id;
    // The reversal is made on the ledger directly. It has to undo the salary row along with the
    // money: 5000 paid goes back to zero and the status returns to approved, which makes the row
    // payable again.
    frame().ledger.reverse(orv::test::raw(), recordId, QStringLiteral("xato"));
    EXPECT_EQ(row.paid, Money());
    EXPECT_EQ(row.status, u"approved");
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoPayroll, RefusalsChangeNothing)
{
    FakeData &books = frame().ledger;
    const qint64 approved = approvedRow().id;
    const qint64 drafted = draftRow().id;
    // Leave one soʻm in the main cashbox.
    const Money cash = books.balanceOf(orv::test::raw(), FakeData::cashbox1());
    // If the cashbox held 500, 499 would go out here and 1 would stay. That is enough for the 1
    // soʻm cases and too little for the last case, which asks for 2.
    books.addRecord(orv::test::raw(), FakeData::cashbox1(), cash - Money::som(1), QStringLiteral("x"), today, OperationType::OtherOut);
    // Counted after the withdrawal above, so the baseline already includes that record.
    const std::size_t records = books.records(orv::test::raw()).size();
    const Money paidBefore = approvedRow().paid;
    const Money deductedBefore = approvedRow().deducted;

    // Each case spoils one thing and keeps the rest valid, so the code returned points to the
    // check that refused it. In these cases 404 goes with something not found, 422 with
    // unacceptable input and 409 with a conflict with the current state.
    const struct
    {
        const char *what;
        qint64 id;
        // This field hides the fixture's draft() only inside the struct; the initialisers below
        // still call the method.
        PayDraft draft;
        const char *code;
        int status;
    } cases[] = {
        {"unknown salary", 77, draft(Money::som(1)), "NOT_FOUND", 404},
        {"draft salary", drafted, draft(Money::som(1)), "SALARY_NOT_APPROVED", 409},
        {"zero amount", approved, draft(Money()), "INVALID_AMOUNT", 422},
        {"negative amount", approved, draft(-Money::som(5)), "INVALID_AMOUNT", 422},
        {"above the remaining", approved, draft(Money::som(1000000000)), "AMOUNT_EXCEEDS_REMAINING", 409},
        {"cash method on a bank", approved, draft(Money::som(1), FakeData::bank3(), today, PayMethod::Cash),
         "METHOD_ACCOUNT_MISMATCH", 422},
        {"unknown account", approved, draft(Money::som(1), AccountRef{AccountType::Bank, 99, {}}), "NOT_FOUND", 404},
        {"cashbox without a shift", approved, draft(Money::som(1), FakeData::cashbox2()), "SHIFT_REQUIRED", 409},
        {"cash dated yesterday", approved, draft(Money::som(1), FakeData::cashbox1(), today.addDays(-1)),
         "CASH_DATE_NOT_TODAY", 422},
        {"more than the cashbox holds", approved, draft(Money::som(2), FakeData::cashbox1()), "INSUFFICIENT_FUNDS",
         409},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The counter gives every case its own key, r0 to r9, so no case can be answered from
        // another one's key.
        const ApiError e =
            refusal(api.paySalary(c.id, c.draft, testWriteKey(QStringLiteral("r") + QString::number(n++))));
        EXPECT_EQ(e.code, QString::fromLatin1(c.code)) << c.what;
        EXPECT_EQ(e.status, c.status) << c.what;
    }
    // The row is looked up afresh below. As nothing was paid it is still approved, and the search
    // lands on the same one.
    EXPECT_EQ(books.records(orv::test::raw()).size(), records);
    EXPECT_EQ(approvedRow().paid, paidBefore);
    EXPECT_EQ(approvedRow().deducted, deductedBefore) << "a refused payment withholds no advance";
    EXPECT_TRUE(booksBalance(books));

    // The loop compares only code and status. This repeats the excessive amount under a new key to
    // look at the message, the error on the amount field and the details. The message goes on with
    // the remaining figure, so only its beginning is compared.
    const ApiError over =
        refusal(api.paySalary(approved, draft(Money::som(1000000000)), testWriteKey(QStringLiteral("o"))));
    EXPECT_TRUE(over.message.startsWith(u"Summa qoldiqdan oshmasin: qoldiq "));
    EXPECT_EQ(fieldErrors(over, QStringLiteral("amount")), QStringList{QStringLiteral("Qoldiqdan oshmasin")});
    // What is left once the open advances are withheld: the figure the row shows.
    EXPECT_EQ(over.details.value("remaining", std::string()),
              payrollModel(frame(), approvedRow()).remaining.value_or(Money()).toStdString());

    // A refused key is free again: the same key pays once the input is right.
    awaitTask(api.paySalary(approved, draft(Money::som(1)), testWriteKey(QStringLiteral("r2"))));
    // Key r2 belonged to the third case, the zero amount. One record more than the baseline shows
    // that the payment was really made under it.
    EXPECT_EQ(books.records(orv::test::raw()).size(), records + 1);
}

TEST_F(DemoPayroll, EnforcedWindowAndMonthLock)
{
    const qint64 id = approvedRow().id;
    // Once enforced, the window for March opens on its pay day: a payment dated 13 April is
    // refused, while one dated 20 April goes through.
    frame().settings.payWindow.enforced = true;
    const ApiError early = refusal(api.paySalary(
        id, draft(Money::som(1), FakeData::bank3(), QDate(2026, 4, 13)), testWriteKey(QStringLiteral("a"))));
    EXPECT_EQ(early.code, u"PAY_WINDOW_NOT_OPEN");
    EXPECT_EQ(early.status, 409);
    EXPECT_EQ(early.message, QStringLiteral("Toʻlash oynasi hali ochilmagan: ") + Fmt::date(QDate(2026, 4, 14)) +
                                 QStringLiteral(" dan"));
    awaitTask(api.paySalary(id, draft(Money::som(1), FakeData::bank3(), QDate(2026, 4, 20)),
                            testWriteKey(QStringLiteral("b"))));

    // The next draft is dated 18 March, before the window opens, so enforcement is switched off to
    // leave the lock as the reason for refusal.
    frame().settings.payWindow.enforced = false;
    // The lock includes its last day: it runs to 18 March, and a payment dated that same day is
    // refused.
    frame().closing.lockedUntil = today;
    const ApiError locked =
        refusal(api.paySalary(id, draft(Money::som(1)), testWriteKey(QStringLiteral("c"))));
    EXPECT_EQ(locked.code, u"PERIOD_LOCKED");
    EXPECT_EQ(locked.details.value("what", std::string()), "payroll");
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoPayroll, AdvancesCoveringTheSalaryLeaveNothingToPay)
{
    // The advance is one soʻm larger than the whole accrued salary. It counts against this row
    // because the employee, year and month all match.
    FakePayroll &row = approvedRow();
    FakeAdvance big;
    big.id = 999;
    big.empId = row.empId;
    big.total = row.accrued + Money::som(1);
    big.year = 2026;
    big.month = 3;
    frame().ledger.advances.push_back(big);
    const ApiError e =
        refusal(api.paySalary(row.id, draft(Money::som(1)), testWriteKey(QStringLiteral("k"))));
    EXPECT_EQ(e.code, u"NOTHING_TO_PAY");
    EXPECT_TRUE(e.message.isEmpty());
    // A refusal books nothing, the netting included; the row shows the advance covering it all the same.
    EXPECT_EQ(row.deducted, Money());
    // The refused payment adds no advance, so the last entry is still the one pushed above.
    EXPECT_EQ(frame().ledger.advances.back().deducted, Money());
    // The remaining amount stops at zero. The extra soʻm does not make it negative and shows only
    // in the overpaid_advance status.
    EXPECT_EQ(payrollModel(frame(), row).remaining, Money());
    EXPECT_EQ(payrollModel(frame(), row).paymentStatus, PayrollPayStatus::OverpaidAdvance);
}

// An advance given for a month comes off that month's "to pay" at once, whether the salary is partly
// paid (February) or not paid at all (March); a preview of the batch reads the same figures and books
// nothing, so the advance can still be voided, after which "to pay" is what it was.
TEST_F(DemoPayroll, AnAdvanceComesOffToPayAndAPreviewChangesNothing)
{
    for (const int month : {2, 3}) {
        const FakePayroll *row = nullptr;
        for (const FakePayroll &p : ledger().payroll)
            if (p.year == 2026 && p.month == month && p.empId == 500)
                row = &p;
        ASSERT_TRUE(row) << month;
        const qint64 salaryId = row->id;
        // Asks the API anew on each call, so it reads what a payroll screen would get. The answer
        // -1 stands for a missing row or a missing figure, and the check on the starting amount
        // below rejects it.
        const auto toPay = [&] {
            for (const PayrollRow &r : awaitTask(api.payrollMonth(2026, month, ListQuery(1, 100))).rows)
                if (r.salaryId == salaryId)
                    return r.remaining.value_or(Money::som(-1));
            return Money::som(-1);
        };
        // Reads the same debt from the list of months, so the month's total has to move together
        // with the row.
        const auto monthToPay = [&] {
            for (const PayrollMonth &m : awaitTask(api.payrollMonths(2026)))
                if (m.month == month)
                    return m.remaining.value_or(Money::som(-1));
            return Money::som(-1);
        };
        const Money before = toPay();
        const Money monthBefore = monthToPay();
        const Money deducted = row->deducted;
        // The salary must exceed the advance; otherwise "to pay" would stop at zero and the exact
        // difference of 300000 expected below would not appear.
        ASSERT_GT(before, Money::som(300000)) << month;

        AdvanceDraft given;
        given.userId = 500;
        given.amount = Money::som(300000);
        given.account = FakeData::bank3();
        given.date = today;
        given.periodYear = 2026;
        given.periodMonth = month;
        const Advance advance =
            awaitTask(api.giveAdvance(given, testWriteKey(QStringLiteral("a") + QString::number(month))));
        EXPECT_EQ(toPay(), before - Money::som(300000)) << month << ": before any preview";
        EXPECT_EQ(monthToPay(), monthBefore - Money::som(300000)) << month << ": the month's total";

        // Taken after the advance is given, so whatever it posted is already counted and only the
        // preview could change the number.
        const std::size_t records = ledger().records(orv::test::raw()).size();
        // The argument true before the key makes this a preview; the same call with false would
        // pay.
        const PayBatchResult preview =
            awaitTask(api.payBatch(2026, month, FakeData::bank3(), today, std::nullopt, {{salaryId, Money::som(1000)}},
                                   true, testWriteKey(QStringLiteral("p") + QString::number(month))));
        EXPECT_EQ(preview.ok, 1) << month;
        EXPECT_EQ(toPay(), before - Money::som(300000)) << month << ": after the preview";
        EXPECT_EQ(row->deducted, deducted) << month << ": the preview withheld nothing";
        // The last advance is the one just given. Nothing has been withheld from it, so the void
        // further down can go through.
        EXPECT_EQ(frame().ledger.advances.back().deducted, Money()) << month;
        EXPECT_EQ(ledger().records(orv::test::raw()).size(), records) << month;

        const Advance voided = awaitTask(api.voidAdvance(advance.id, testWriteKey(QStringLiteral("v") + QString::number(month)),
                                                         QStringLiteral("xato berildi")));
        EXPECT_EQ(voided.status, u"voided") << month;
        EXPECT_EQ(toPay(), before) << month;
        EXPECT_TRUE(booksBalance(ledger()));
    }
}

// A batch's preview is checked against the same "to pay" the rows show: an amount above it is refused
// in the preview as in the run, and the run withholds the advance it counted.
TEST_F(DemoPayroll, APreviewAndItsRunAgreeOnWhatIsLeftToPay)
{
    FakePayroll &row = approvedRow();
    AdvanceDraft given;
    given.userId = row.empId;
    given.amount = Money::som(300000);
    given.account = FakeData::bank3();
    given.date = today;
    given.periodYear = 2026;
    given.periodMonth = 3;
    awaitTask(api.giveAdvance(given, testWriteKey(QStringLiteral("a"))));
    // Both figures are read before any payment. With 5000000 accrued and only this advance open,
    // 4700000 would be left and 300000 withheld.
    const Money left = *payrollModel(frame(), row).remaining;
    // The advances the payment withholds: this one and any the employee had open for March already.
    const Money withheld = *payrollModel(frame(), row).advanceApplied;
    ASSERT_GE(withheld, Money::som(300000));
    const std::vector<PayBatchLine> tooMuch{{row.id, left + Money::som(1)}};
    // The preview comes first and does not take the key, so the run can use the same one and is
    // still checked in full.
    for (const bool preview : {true, false}) {
        const PayBatchResult r = awaitTask(api.payBatch(2026, 3, FakeData::bank3(), today, std::nullopt, tooMuch,
                                                        preview, testWriteKey(QStringLiteral("b"))));
        ASSERT_EQ(r.items.size(), 1u);
        // An amount that is too high fails its own line, not the batch: the call completes and the
        // refusal is read from the item.
        EXPECT_EQ(r.items[0].code, u"AMOUNT_EXCEEDS_REMAINING") << (preview ? "preview" : "run");
        EXPECT_EQ(row.deducted, Money()) << "a refused line withholds nothing";
    }
    // Paying exactly what is left settles the row, because the run also withholds the advances. In
    // the example above, 4700000 paid and 300000 withheld make up the 5000000 accrued.
    const PayBatchResult paid = awaitTask(api.payBatch(2026, 3, FakeData::bank3(), today, std::nullopt,
                                                       {{row.id, left}}, false, testWriteKey(QStringLiteral("c"))));
    EXPECT_EQ(paid.ok, 1);
    EXPECT_EQ(row.deducted, withheld);
    EXPECT_EQ(payrollModel(frame(), row).remaining, Money());
    EXPECT_EQ(row.status, u"paid");
}

TEST_F(DemoPayroll, BatchSizeIsChecked)
{
    const ApiError none = refusal(api.payBatch(2026, 3, FakeData::bank3(), today, std::nullopt, {}, false,
                                               testWriteKey(QStringLiteral("k"))));
    EXPECT_EQ(none.code, u"VALIDATION_FAILED");
    EXPECT_EQ(none.status, 422);
    EXPECT_EQ(fieldErrors(none, QStringLiteral("items")), QStringList{QStringLiteral("1–500 qator")});
    // One line over the limit of 500. The batch is refused as a whole, even though the salary on
    // its lines is a payable one.
    const std::vector<PayBatchLine> many(501, PayBatchLine{approvedRow().id, Money::som(1)});
    EXPECT_EQ(refusal(api.payBatch(2026, 3, FakeData::bank3(), today, std::nullopt, many, false,
                                   testWriteKey(QStringLiteral("k"))))
                  .code,
              u"VALIDATION_FAILED");

    // Exactly 500 lines are accepted. Only the first names a payable salary; the other 499 use the
    // unknown id 77 and fail one by one without stopping the first. Key k is still usable because
    // both earlier calls were refused.
    std::vector<PayBatchLine> full(500, PayBatchLine{77, Money::som(1)});
    full[0] = PayBatchLine{approvedRow().id, Money::som(1)};
    const PayBatchResult ran = awaitTask(api.payBatch(2026, 3, FakeData::bank3(), today, std::nullopt, full,
                                                      false, testWriteKey(QStringLiteral("k"))));
    EXPECT_EQ(ran.items.size(), 500u);
    EXPECT_EQ(ran.ok, 1);
    EXPECT_EQ(ran.failed, 499);
}

TEST_F(DemoPayroll, BatchPaysTheGoodItemsAndReportsTheRest)
{
    const FakePayroll &row = approvedRow();
    qint64 february = 0;
    // Any February row will do, so the loop simply keeps the last one. The salary exists but
    // belongs to another month than the batch.
    for (const FakePayroll &p : ledger().payroll)
        if (p.month == 2)
            february = p.id;
    // In order: a good line, a salary of another month, a draft, a repeat of the first line and an
    // id that does not exist. The results are checked by the same positions.
    const std::vector<PayBatchLine> items{{row.id, Money::som(700)},
                                          {february, Money::som(5)},
                                          {draftRow().id, Money::som(5)},
                                          {row.id, Money::som(700)},
                                          {row.id + 100000, Money::som(5)}};
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const PayBatchResult r = awaitTask(api.payBatch(2026, 3, FakeData::bank3(), today, std::nullopt, items,
                                                    false, testWriteKey(QStringLiteral("b"))));
    ASSERT_EQ(r.items.size(), 5u);
    EXPECT_TRUE(r.items[0].ok);
    EXPECT_EQ(r.items[1].code, u"NOT_FOUND");
    EXPECT_EQ(r.items[1].message, u"Bu oy uchun oylik topilmadi");
    EXPECT_EQ(r.items[2].code, u"SALARY_NOT_APPROVED");
    EXPECT_EQ(r.items[3].code, u"DUPLICATE_ITEM") << "a repeated salary is not paid twice by replay";
    EXPECT_EQ(r.items[4].code, u"NOT_FOUND");
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.failed, 4);
    // Only paid lines count towards the amount: the lines ask for 1415 in all, and 700 is
    // reported.
    EXPECT_EQ(r.amount, Money::som(700));
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records + 1);
    EXPECT_EQ(row.paid, Money::som(700));

    // Repeating the batch under its key returns the first result. Running it again would have paid
    // the first line a second time and added a record.
    const PayBatchResult again = awaitTask(api.payBatch(2026, 3, FakeData::bank3(), today, std::nullopt,
                                                        items, false, testWriteKey(QStringLiteral("b"))));
    EXPECT_EQ(again.amount, r.amount);
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records + 1);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoPayroll, PreviewPaysNothingAndDoesNotTakeTheKey)
{
    const FakePayroll &row = approvedRow();
    const std::vector<PayBatchLine> items{{row.id, Money::som(1000)}};
    const std::size_t records = ledger().records(orv::test::raw()).size();
    // The second cashbox has no open shift, which refuses a real payment with SHIFT_REQUIRED. A
    // preview reports it as a warning and still counts the line as good.
    const PayBatchResult preview = awaitTask(api.payBatch(2026, 3, FakeData::cashbox2(), today, std::nullopt,
                                                          items, true, testWriteKey(QStringLiteral("p"))));
    EXPECT_EQ(preview.ok, 1);
    // value(0) gives an empty string if the list is empty, so a missing warning fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(preview.warnings.value(0), u"SHIFT_REQUIRED");
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);

    // Had the preview taken key p, this call would replay its answer and post nothing.
    const PayBatchResult run = awaitTask(api.payBatch(2026, 3, FakeData::bank3(), today, std::nullopt, items,
                                                      false, testWriteKey(QStringLiteral("p"))));
    EXPECT_EQ(run.ok, 1);
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records + 1) << "the run after a preview with the same key pays";
    EXPECT_EQ(row.paid, Money::som(1000));
}

TEST_F(DemoPayroll, PreviewWarnsOfTooLittleCash)
{
    const std::vector<PayBatchLine> items{{approvedRow().id, Money::som(1000)}};
    FakeData &books = frame().ledger;
    // Leaves 999 in the cashbox against a line of 1000, so the money is short by a single soʻm.
    books.addRecord(orv::test::raw(), FakeData::cashbox1(), books.balanceOf(orv::test::raw(), FakeData::cashbox1()) - Money::som(999), QStringLiteral("x"),
                    today, OperationType::OtherOut);
    const PayBatchResult preview = awaitTask(api.payBatch(2026, 3, FakeData::cashbox1(), today, std::nullopt,
                                                          items, true, testWriteKey(QStringLiteral("p"))));
    // The whole list is compared, so a shift warning for this cashbox would fail the test as well.
    EXPECT_EQ(preview.warnings, QStringList{QStringLiteral("INSUFFICIENT_FUNDS")});
}

TEST_F(DemoPayroll, HistoryNewestFirst)
{
    const FakePayroll &row = approvedRow();
    // The unusual amount makes this payment easy to recognise at the top of the history.
    awaitTask(api.paySalary(row.id, draft(Money::som(1234)), testWriteKey(QStringLiteral("h"))));
    const EmployeeHistory h = awaitTask(api.employeeHistory(row.empId, 2026));
    EXPECT_EQ(h.employee.id, row.empId);
    EXPECT_EQ(h.months.size(), 3u);
    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.events[0].kind, u"payment");
    EXPECT_EQ(h.events[0].amount, Money::som(1234));
    // Events of the same day may follow each other in either order; only a later date after an
    // earlier one fails.
    for (std::size_t i = 1; i < h.events.size(); ++i)
        EXPECT_FALSE(h.events[i - 1].date < h.events[i].date);
    EXPECT_EQ(refusal(api.employeeHistory(77, 2026)).code, u"NOT_FOUND");
}

TEST_F(DemoPayroll, PayslipIsAPdfOfTheRowOrNotFound)
{
    const FakePayroll &row = approvedRow();
    const QByteArray pdf = awaitTask(api.payslipPdf(row.id));
    // The file is checked by its PDF header and its end marker, trimmed first because white space
    // may follow the marker.
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // contains() searches the raw bytes of the file, so the title is first put through pdfText()
    // instead of being searched for as plain text.
    EXPECT_TRUE(pdf.contains(pdfText(orv::tr("demo.doc.payslip.title"))));
    EXPECT_EQ(refusal(api.payslipPdf(999999)).status, 404);
}

} // namespace payroll_test
