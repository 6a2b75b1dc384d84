// The demo's expense templates: the prepaid share, updates that keep the prepaid part, revisions
// and cancellation, the list's filter and totals, and refused drafts that change nothing.
#include "api/demo/demo_pack_state.h"
#include "api/models/cash_reports.h"
#include "api/models/expense_templates.h"
#include "demo_fixture.h"
#include "write_keys.h"

namespace templates_test {

using namespace orv;
using namespace orv::test;

// The helpers return drafts that would be accepted, so a test changes just the part it is about.
// Writes go through the API with a key of their own.
class DemoTemplates : public DemoTest
{
protected:
    ExpenseTemplateDraft draft(const char *amount = "450000")
    {
        ExpenseTemplateDraft d;
        d.name = QStringLiteral("Qoʻriqlash");
        // The category is looked up by name and dereferenced at once, so the seed must contain it.
        d.categoryId = categoryNamed(ledger(), QStringLiteral("Elektr"))->id;
        d.amount = Money::parse(QString::fromLatin1(amount));
        d.dayOfMonth = 5;
        // The demo's today is 18 March 2026, so a start in January puts three months in the past.
        d.startMonth = QStringLiteral("2026-01");
        return d;
    }
    // The prepaid part is fixed at 1 000 000 over 3 months, while the monthly amount is left to
    // the caller, who can also pass one that does not fit.
    ExpenseTemplateDraft prepaid(const char *amount)
    {
        ExpenseTemplateDraft d = draft(amount);
        d.prepaidTotal = Money::som(1000000);
        d.prepaidMonths = 3;
        return d;
    }
};

TEST_F(DemoTemplates, PrepaidTemplatesTakeTheFirstMonthsShare)
{
    // 1 000 000 / 3 is 333 333.33 with one tiyin left over, and the first month takes it. The
    // amount must equal that first share, so 333333.33 is refused and the error details carry the
    // right figure.
    const ApiError e =
        refusal(api.createExpenseTemplate(prepaid("333333.33"), testWriteKey(QStringLiteral("t-0"))));
    EXPECT_EQ(e.code, QStringLiteral("PREPAID_AMOUNT_MISMATCH"));
    EXPECT_EQ(e.details.value("monthly", ""), "333333.34");
    EXPECT_EQ(e.message, QStringLiteral("Oldindan toʻlovda oylik xarajat 333333.34 (umumiy summa / oylar)"));
    EXPECT_FALSE(fieldErrors(e, QStringLiteral("amount")).isEmpty());

    const ExpenseTemplate t =
        awaitTask(api.createExpenseTemplate(prepaid("333333.34"), testWriteKey(QStringLiteral("t-1"))));
    // The shares 333 333.34, 333 333.33 and 333 333.33 add up to exactly 1 000 000.
    ASSERT_EQ(t.schedule.size(), 3u);
    EXPECT_EQ(t.schedule[0].amount, Money::parse(u"333333.34"));
    EXPECT_EQ(t.schedule[2].amount, Money::parse(u"333333.33"));
    EXPECT_EQ(t.postedCount, 3); // January to March, all due by 18 March
    // All three shares are posted, so nothing of the prepayment remains.
    EXPECT_EQ(t.prepaidRemaining, Money());
    EXPECT_EQ(t.revision, 1);

    // An update without the prepaid part keeps it, so the amount must still be the share.
    ExpenseTemplateDraft edit = draft("500000");
    // The draft names no prepaid part, yet 500 000 is still measured against the stored one.
    EXPECT_EQ(refusal(api.updateExpenseTemplate(t.id, edit, testWriteKey(QStringLiteral("u-1")))).code,
              QStringLiteral("PREPAID_AMOUNT_MISMATCH"));
    edit.amount = Money::parse(u"333333.34");
    edit.name = QStringLiteral("Qoʻriqlash xizmati");
    const ExpenseTemplate updated =
        awaitTask(api.updateExpenseTemplate(t.id, edit, testWriteKey(QStringLiteral("u-2"))));
    // Just the accepted update counts: the refused one before it did not raise the revision.
    EXPECT_EQ(updated.revision, 2);
    EXPECT_EQ(updated.prepaidTotal, Money::som(1000000));
    EXPECT_EQ(updated.prepaidMonths, 3);

    const ExpenseTemplate cancelled = awaitTask(api.cancelExpenseTemplate(
        t.id, testWriteKey(QStringLiteral("c-1")), QStringLiteral("Shartnoma tugadi")));
    // Cancelling is not an edit of the terms, so the revision stays at 2.
    EXPECT_EQ(cancelled.revision, 2);
    EXPECT_FALSE(cancelled.active);
    EXPECT_EQ(cancelled.cancelReason, QStringLiteral("Shartnoma tugadi"));
    // The new key makes this a separate request, so it is refused because of the template's state
    // and not answered as a repeat of the first cancellation.
    EXPECT_EQ(
        refusal(api.cancelExpenseTemplate(t.id, testWriteKey(QStringLiteral("c-2")), QString())).message,
        QStringLiteral("Shablon allaqachon toʻxtatilgan"));
    EXPECT_EQ(refusal(api.updateExpenseTemplate(t.id, edit, testWriteKey(QStringLiteral("u-3")))).message,
              QStringLiteral("Shablon toʻxtatilgan — oʻzgartirib boʻlmaydi"));
    EXPECT_EQ(refusal(api.expenseTemplate(999999)).status, 404);
    // Posting three months and then cancelling must leave the ledger in balance.
    EXPECT_TRUE(booksBalance(ledger()));
}

// The seed tells the workshop's rent once: paid ahead for the year to the landlord in January, and each
// month's share recorded by its template. No month's rent is anything but the template's amount, and
// the yearly report's rent line is the money that went out under the rent category, recomputed here
// from the records.
TEST_F(DemoTemplates, TheSeedsRentIsTheTemplatesAmountEachMonth)
{
    const std::vector<ExpenseTemplate> templates = awaitTask(api.expenseTemplates(ListQuery(1, 25))).rows;
    // The rent is recognised by its prepaid total, not by name; the first template that has one is
    // taken.
    const auto rent = std::find_if(templates.begin(), templates.end(),
                                   [](const ExpenseTemplate &t) { return t.prepaidTotal.has_value(); });
    ASSERT_NE(rent, templates.end());
    const QDate today = frame().today();
    // Months after the current one are left out. The current month counts as due once the
    // template's day has come, and before that nothing may be recorded for it.
    for (int m = 1; m <= today.month(); ++m) {
        Money recorded;
        // Expenses are matched by category, so any other expense booked under rent would show up
        // as a difference. Cancelled ones are skipped.
        for (const FakeExpense &e : ledger().expenses)
            if (e.catId == rent->category.id && e.date.year() == today.year() && e.date.month() == m &&
                e.status != u"cancelled")
                recorded += e.total;
        const bool due = QDate(today.year(), m, int(rent->dayOfMonth)) <= today;
        EXPECT_EQ(recorded, due ? rent->amount : Money()) << "month " << m;
    }

    const YearlyReport year = awaitTask(api.yearlyReport(today.year()));
    // The second half compares the report with the ledger's money records, summed by month without
    // using the report's own figures.
    std::array<Money, 12> spent{};
    for (const MoneyRecord &r : ledger().records(raw()))
        if (r.direction == Direction::Outflow && r.category && r.category->id == rent->category.id &&
            r.date.date().year() == today.year())
            spent[std::size_t(r.date.date().month() - 1)] += r.amount;
    const auto line = std::find_if(year.categories.begin(), year.categories.end(),
                                   [&](const YearCategory &c) { return c.categoryId == rent->category.id; });
    for (std::size_t m = 0; m < 12; ++m) {
        // The report may have no line for the category; that counts as zero in all twelve months
        // and must still match the records.
        const Money shown = line == year.categories.end() ? Money() : line->months.at(m);
        EXPECT_EQ(shown, spent[m]) << "month " << m + 1;
        // No month may show more than one share, so the payment made ahead for the year must not
        // appear as January's rent.
        EXPECT_LE(shown, rent->amount) << "month " << m + 1;
    }
}

TEST_F(DemoTemplates, BadDraftsAreRefusedAndStoreNothing)
{
    awaitTask(api.expenseTemplates(ListQuery(1, 25))); // seeds
    // Taken after the list call, because the seeding itself uses up ids and adds templates.
    const qint64 seq = frame().pack.idSeq;
    const std::size_t count = frame().pack.templates.size();
    // An existing category of the wrong direction, to tell a mismatch from a category that does
    // not exist.
    const qint64 income = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
    struct Case
    {
        const char *what;
        ExpenseTemplateDraft draft;
        const char *code;
        const char *field;
    };
    // Each change is applied to a fresh valid draft, so a refusal can come from that one field
    // alone.
    const auto with = [this](auto change) {
        ExpenseTemplateDraft d = draft();
        change(d);
        return d;
    };
    // Several cases sit just past a limit: day 29 where 28 is the last allowed, a name of 121
    // characters, 121 prepaid months. "2026-3" fails because the month needs two digits.
    const Case cases[] = {
        {"zero", draft("0"), "INVALID_AMOUNT", "amount"},
        {"negative", draft("-1"), "INVALID_AMOUNT", "amount"},
        {"day 29", with([](auto &d) { d.dayOfMonth = 29; }), "VALIDATION_FAILED", "day_of_month"},
        {"day 0", with([](auto &d) { d.dayOfMonth = 0; }), "VALIDATION_FAILED", "day_of_month"},
        {"short month", with([](auto &d) { d.startMonth = QStringLiteral("2026-3"); }), "VALIDATION_FAILED",
         "start_month"},
        {"month 13", with([](auto &d) { d.startMonth = QStringLiteral("2026-13"); }), "VALIDATION_FAILED",
         "start_month"},
        {"end before start", with([](auto &d) { d.endMonth = QStringLiteral("2025-12"); }), "VALIDATION_FAILED",
         "end_month"},
        {"category", with([](auto &d) { d.categoryId = 999999; }), "CATEGORY_REQUIRED", "category_id"},
        {"an income's category", with([income](auto &d) { d.categoryId = income; }), "CATEGORY_DIRECTION_MISMATCH",
         "category_id"},
        {"supplier", with([](auto &d) { d.supplierId = 999999; }), "NOT_FOUND", "supplier_id"},
        {"long name", with([](auto &d) { d.name = QString(121, u'n'); }), "VALIDATION_FAILED", "name"},
        {"prepaid zero", with([](auto &d) { d.prepaidTotal = Money(); d.prepaidMonths = 3; }), "INVALID_AMOUNT",
         "prepaid.total"},
        {"months 0", with([](auto &d) { d.prepaidTotal = Money::som(100); d.prepaidMonths = 0; }),
         "VALIDATION_FAILED", "prepaid.months"},
        {"months 121", with([](auto &d) { d.prepaidTotal = Money::som(100); d.prepaidMonths = 121; }),
         "VALIDATION_FAILED", "prepaid.months"},
    };
    for (const Case &c : cases) {
        const ApiError e = refusal(api.createExpenseTemplate(c.draft, testWriteKey(QStringLiteral("bad"))));
        EXPECT_EQ(e.code, QLatin1String(c.code)) << c.what;
        // The code alone would not prove much, as many cases share VALIDATION_FAILED; the field
        // shows that the intended check refused the draft.
        EXPECT_FALSE(fieldErrors(e, QLatin1String(c.field)).isEmpty()) << c.what;
    }
    // A refused draft must not even use up an id, so the checks have to run before one is taken.
    EXPECT_EQ(frame().pack.idSeq, seq);
    EXPECT_EQ(frame().pack.templates.size(), count);

    // Day 28 and an end month equal to the start are accepted.
    ExpenseTemplateDraft edge = draft();
    edge.dayOfMonth = 28;
    edge.endMonth = edge.startMonth;
    // The key "bad" was sent with each refused draft above and still works here, so a refusal does
    // not use up a key. Equal start and end months give a schedule of one month.
    EXPECT_EQ(awaitTask(api.createExpenseTemplate(edge, testWriteKey(QStringLiteral("bad")))).schedule.size(),
              1u);
}

TEST_F(DemoTemplates, TheActiveFilterAndTheTotalsLeaveCancelledTemplatesOut)
{
    // Created before the first total is read, so that total includes its 100 000.
    const ExpenseTemplate t =
        awaitTask(api.createExpenseTemplate(draft("100000"), testWriteKey(QStringLiteral("t-1"))));
    ListQuery all(1, 25);
    const Money before = awaitTask(api.expenseTemplates(all)).totals.value(QStringLiteral("amount")).value_or(Money());
    awaitTask(
        api.cancelExpenseTemplate(t.id, testWriteKey(QStringLiteral("c-1")), QStringLiteral("Kerak emas")));

    const Paged<ExpenseTemplate> after = awaitTask(api.expenseTemplates(all));
    // The cancelled template leaves the sum but stays among the rows when no filter is set, so the
    // total is not simply the sum of the rows shown.
    EXPECT_EQ(after.totals.value(QStringLiteral("amount")), before - Money::som(100000));
    EXPECT_TRUE(std::any_of(after.rows.begin(), after.rows.end(), [&](const ExpenseTemplate &r) { return r.id == t.id; }));
    EXPECT_TRUE(after.rows[0].schedule.empty()); // rows come without their schedule

    ListQuery active(1, 25);
    active.filters.insert(QStringLiteral("active"), QStringLiteral("1"));
    for (const ExpenseTemplate &r : awaitTask(api.expenseTemplates(active)).rows)
        EXPECT_NE(r.id, t.id);
    ListQuery inactive(1, 25);
    inactive.filters.insert(QStringLiteral("active"), QStringLiteral("0"));
    const Paged<ExpenseTemplate> off = awaitTask(api.expenseTemplates(inactive));
    // Exactly one row also means that the seed holds no cancelled template; adding one there would
    // break this test.
    ASSERT_EQ(off.rows.size(), 1u);
    EXPECT_EQ(off.rows[0].id, t.id);
}

} // namespace templates_test
