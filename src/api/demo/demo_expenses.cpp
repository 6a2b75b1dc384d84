// The demo server's expenses register and salary advances.

#include "api/demo/demo_approvals.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_money_api.h"
#include "api/demo/demo_payroll_api.h"
#include "api/demo/demo_storno_rule.h"
#include "api/demo/demo_totals.h"
#include "api/demo/demo_texts.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/payroll.h"
#include "api/models/status_enums.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "money/format.h"

#include <algorithm>
#include <memory>

namespace orv {

namespace {

// Keeps the demo books' bills and salary advances: lists them, records new ones, and books what is
// paid out, returned or voided. Each write hands its key, its request and a callback to the
// frame's idempotent, and the callback runs the checks before it changes the ledger. Paying a bill
// and giving an advance also pass through a gate, so their booking functions repeat the checks
// when they run. Money moves by posting or reversing an entry first, and the FakeExpense or
// FakeAdvance is updated after that, so the two stay in step. The model functions turn the
// ledger's rows into what callers get.
ApiError expenseRefusal(const char *code, int status, const QString &message = {})
{
    return demoError(QString::fromLatin1(code), message, status);
}

// A 409 that hangs its text on the amount field and leaves the general message empty, for amounts
// that are valid in themselves but larger than the record still allows.
ApiError amountFieldRefusal(const char *code, const QString &text)
{
    return demoError(QString::fromLatin1(code), QString(), 409, Json(),
                    FieldErrors{{QStringLiteral("amount"), {text}}});
}

ApiError expenseNotFound(const char *field, const QString &message)
{
    std::optional<FieldErrors> fields;
    // A null field leaves the field errors unset: it is for a record addressed by its id, where no
    // input of a form is to blame. A named field, such as supplier_id, gets the same message as
    // the whole error.
    if (field)
        fields = FieldErrors{{QString::fromLatin1(field), {message}}};
    return demoError(QStringLiteral("NOT_FOUND"), message, 404, Json(), std::move(fields));
}

void requirePositiveAmount(const Money &amount)
{
    if (!amount.isPositive())
        throw demoError(QStringLiteral("INVALID_AMOUNT"), QString(), 422);
}

// The field name only decides where the error is shown, so one check serves both the bill's own
// date and its due date.
void requireRegisterDate(const QDate &date, const char *field = "date")
{
    if (!date.isValid())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Sanani kiriting"), 422, Json(),
                       FieldErrors{{QString::fromLatin1(field), {QStringLiteral("Sana majburiy")}}});
}

std::optional<QString> registerFilter(const ListQuery &query, const char *key)
{
    const QString *value = query.filters.find(QString::fromLatin1(key));
    // An empty value counts as no filter at all, so a cleared filter shows every row instead of
    // matching none.
    if (!value || value->isEmpty())
        return std::nullopt;
    return *value;
}

// The pointer leads to the ledger's own element, so a write through it changes the books.
// Cancelled expenses are found too; callers that must not touch them check for that themselves.
FakeExpense *demoExpenseById(FakeData &books, qint64 id)
{
    for (FakeExpense &e : books.expenses)
        if (e.id == id)
            return &e;
    return nullptr;
}

FakeAdvance *demoAdvanceById(FakeData &books, qint64 id)
{
    for (FakeAdvance &a : books.advances)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Builds the outgoing row from the ledger's current figures, so it has to be called after a change
// for the change to show. A category or supplier the books no longer find keeps its id and gets an
// empty name.
Expense expenseModel(const FakeData &books, const FakeExpense &e)
{
    Expense out;
    out.id = e.id;
    const Category *category = books.category(e.catId);
    out.category = Ref{e.catId, category ? category->name : QString()};
    out.amount = e.total;
    out.paid = e.paid;
    out.remaining = e.remaining();
    out.paymentStatus = settleStatusOf(e.total, e.paid);
    out.date = DemoFrame::midnight(e.date);
    // The due date is optional: an invalid QDate in the ledger means none was given, and the
    // model's field then stays unset.
    if (e.due.isValid())
        out.dueDate = DemoFrame::midnight(e.due);
    // A supplier id of 0 stands for a bill without a supplier; createExpense stores it that way.
    if (e.suppId != 0) {
        const Counterparty *s = books.supplier(e.suppId);
        out.supplier = Ref{e.suppId, s ? s->name : QString()};
    }
    out.description = e.text;
    // The status comes from what is left to pay, not from the stored e.status. A bill of 100 with
    // 60 paid reads "approved" and payable; once the other 40 is paid it reads "paid" and is no
    // longer payable.
    out.status = e.remaining().isZero() ? QStringLiteral("paid") : QStringLiteral("approved");
    out.payable = e.remaining().isPositive();
    return out;
}

Advance advanceModel(const FakeData &books, const FakeAdvance &a)
{
    Advance out;
    out.id = a.id;
    const EmployeeRef *e = books.employee(a.empId);
    out.user = Ref{a.empId, e ? e->name : QString()};
    out.periodYear = a.year;
    out.periodMonth = a.month;
    out.amount = a.total;
    out.allocated = a.deducted;
    out.returned = a.returned;
    out.open = a.open();
    out.date = DemoFrame::midnight(a.date);
    // The method shown is worked out from the account's type: a cashbox reads as Cash, every other
    // type as Card.
    out.method = a.account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Card;
    out.account = a.account;
    out.status = a.status;
    out.createdBy = a.createdBy;
    return out;
}

// An employee the books do not find still gives a usable party: the id is kept and the name is
// empty.
CounterpartyRef employeeParty(const FakeData &books, qint64 employeeId)
{
    const EmployeeRef *e = books.employee(employeeId);
    return CounterpartyRef{CounterpartyType::Employee, employeeId, e ? e->name : QString(), std::nullopt};
}

// Every check a bill's payment makes before it books; the bill's category name.
QString expensePaymentChecks(DemoFrame &d, qint64 id, const PayDraft &draft)
{
    FakeData &books = d.ledger;
    const FakeExpense *found = demoExpenseById(books, id);
    // A cancelled bill is answered as if it did not exist, in line with the list, which leaves it
    // out.
    if (!found || found->cancelled())
        throw expenseNotFound(nullptr, QStringLiteral("Xarajat topilmadi"));
    // Tested before the amount, so a settled bill is reported as already paid and not as an
    // overpayment, which any positive amount would otherwise give.
    if (found->remaining().isZero())
        throw expenseRefusal("EXPENSE_ALREADY_PAID", 409);
    // A payment of nothing or less would take money off the bill and put it into the account.
    if (!draft.amount.isPositive())
        throw demoError(QStringLiteral("INVALID_AMOUNT"), QString(), 422, Json(),
                       FieldErrors{{QStringLiteral("amount"), {QStringLiteral("Summa musbat boʻlsin")}}});
    // Paying exactly the rest is allowed: with 40 left, 40 passes and 40.01 is refused.
    if (draft.amount > found->remaining())
        throw amountFieldRefusal("EXPENSE_OVERPAYMENT", QStringLiteral("Summa qoldiqdan oshmasin"));
    requireRegisterDate(draft.date);
    d.assertPeriodOpen(draft.date, QStringLiteral("expense"));
    // The account returned is not used here; the call stands among the checks, and the callers
    // look the account up again for their own use.
    d.knownAccount(draft.account);
    DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
    const Category *category = books.category(found->catId);
    const QString categoryName = category ? category->name : QString();
    return categoryName;
}

// Books the payment itself, either at once or when the gate runs it later, so it relies on nothing
// checked earlier and starts from the checks again. The entry is posted against the account, then
// the bill's paid sum grows by the same amount.
MoneyRecord bookExpensePayment(DemoFrame &d, qint64 id, const PayDraft &draft)
{
    FakeData &books = d.ledger;
    const QString categoryName = expensePaymentChecks(d, id, draft);
    const AccountRef account = d.knownAccount(draft.account);
    d.bankCheck(account, true);
    d.cashChecks(account, draft.amount, draft.date);
    // The pointer cannot be null here: expensePaymentChecks has just refused an unknown bill.
    FakeExpense &e = *demoExpenseById(books, id);
    // The last bound before money moves, taken straight from total and paid. For a total of 100
    // with 60 paid, anything over 40 stops here, before an entry exists.
    if (draft.amount > e.total - e.paid)
        throw expenseRefusal("EXPENSE_OVERPAYMENT", 409);
    PostingExtras extras;
    if (e.suppId != 0)
        if (const Counterparty *s = books.supplier(e.suppId))
            extras.counterparty = s->ref();
    extras.category = Ref{e.catId, categoryName};
    // This link ties the journal entry to its bill; the comment may be the payer's own words and
    // so cannot serve for that.
    extras.links["expense_id"] = e.id;
    extras.createdBy = d.me().name;
    // Without a comment from the payer the entry gets a coded one made of the bill's number and
    // its text, so bill 12 starts with "XAR-12".
    const QString comment =
        draft.comment.isEmpty()
            ? codedText("sys.joined", {{QStringLiteral("first"), QStringLiteral("XAR-") + QString::number(e.id)},
                                       {QStringLiteral("second"), e.text}})
            : draft.comment;
    MoneyRecord posted =
        d.post(account, draft.amount, comment, draft.date, OperationType::ExpenseOut, std::move(extras));
    // Raised only after post has returned: if posting throws, the bill still owes the full sum.
    // The bill is looked up again by id, so the write does not depend on a reference taken before
    // the posting.
    if (!demoBooksMutant("bill.paid"))
        demoExpenseById(books, id)->paid += draft.amount;
    return posted;
}

// Every check an advance makes before it is given; the employee it goes to.
const EmployeeRef &advanceChecks(DemoFrame &d, const AdvanceDraft &draft)
{
    FakeData &books = d.ledger;
    requirePositiveAmount(draft.amount);
    requireRegisterDate(draft.date);
    // Month 1 to 12 and year 2000 to 9999 are accepted, both ends included. This is the salary
    // month the advance counts towards, separate from the date the money is given.
    if (draft.periodMonth < 1 || draft.periodMonth > 12 || draft.periodYear < 2000 ||
        draft.periodYear > 9999)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Davrni tanlang"), 422, Json(),
                       FieldErrors{{QStringLiteral("period_month"), {QStringLiteral("Oy notoʻgʻri")}}});
    if (const std::optional<PayWindow> &window = d.settings.advanceWindow; window && window->enforced) {
        // Only the day of the month counts, and both ends are inside. With a window from 10 to 15,
        // the 10th and the 15th pass and the 16th is refused, whatever the month. A window that is
        // absent or not enforced limits nothing.
        const int day = draft.date.day();
        if (day < window->from || day > window->to)
            throw expenseRefusal("ADVANCE_WINDOW_CLOSED", 409,
                                 QStringLiteral("Avans faqat ") + window->label() +
                                     QStringLiteral(" oralig‘ida beriladi"));
    }
    d.assertPeriodOpen(draft.date, QStringLiteral("advance"));
    const EmployeeRef *employee = books.employee(draft.userId);
    if (!employee)
        throw expenseNotFound("user_id", QStringLiteral("Xodim topilmadi"));
    // Comes after the lookup, so an unknown employee gives 404 and a known one who is not active
    // gives 409.
    if (employee->status != u"active")
        throw expenseRefusal("EMPLOYEE_INACTIVE", 409);
    d.knownAccount(draft.account);
    DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
    return *employee;
}

Advance bookAdvance(DemoFrame &d, const AdvanceDraft &draft)
{
    FakeData &books = d.ledger;
    advanceChecks(d, draft);
    const AccountRef account = d.knownAccount(draft.account);
    d.bankCheck(account, true);
    d.cashChecks(account, draft.amount, draft.date);
    const PayMethod method = DemoFrame::methodFor(account, draft.method);

    FakeAdvance a;
    // The id follows from the count: with 3 advances in the ledger the next one is 43. Voided
    // advances keep their place in the list, so the count does not fall; removing one would let an
    // id be given out again.
    a.id = qint64(books.advances.size()) + 40;
    a.empId = draft.userId;
    a.date = draft.date;
    a.total = draft.amount;
    a.account = account;
    a.year = draft.periodYear;
    a.month = draft.periodMonth;
    a.createdBy = d.me().name;
    PostingExtras extras;
    extras.counterparty = employeeParty(books, draft.userId);
    // The id is chosen before posting because the entry must carry it: the journal refers to the
    // advance by this link.
    extras.links["salary_advance_id"] = a.id;
    extras.method = method;
    extras.createdBy = d.me().name;
    const QString comment =
        draft.comment.isEmpty()
            ? codedText("sys.advance", {{QStringLiteral("month"), FakeData::monthCoded(draft.periodMonth)}})
            : draft.comment;
    const MoneyRecord posted =
        d.post(account, draft.amount, comment, draft.date, OperationType::AdvanceOut, std::move(extras));
    // voidAdvance finds the entry to reverse through this id and refuses when there is none. It
    // has to be set before the push_back, which stores a copy.
    a.payRecordId = posted.id;
    books.advances.push_back(a);
    return advanceModel(books, a);
}

} // namespace

QCoro::Task<Paged<Expense>> DemoMoneyApi::expenses(ListQuery query)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("expenses"));
    const DemoFrame &d = demo();
    d.require(QStringLiteral("expenses.expense.view"));
    // The filter may name several statuses separated by commas; an empty list lets every status
    // through.
    const std::vector<QString> statuses = DemoFrame::csv(registerFilter(query, "payment_status"));
    const std::optional<QString> category = registerFilter(query, "expense_category_id");
    std::vector<Expense> rows;
    for (const FakeExpense &e : d.ledger.expenses) {
        // An expense whose entry was reversed is undone: it is in no list.
        if (e.cancelled())
            continue;
        // The model is built before the filters because the payment status is not stored: it is
        // worked out from total and paid, and the status filter below compares its code.
        Expense row = expenseModel(d.ledger, e);
        if (!DemoFrame::inRange(e.date, query.from, query.to))
            continue;
        if (!statuses.empty() &&
            std::find(statuses.begin(), statuses.end(), code(row.paymentStatus)) == statuses.end())
            continue;
        if (category && *category != QString::number(e.catId))
            continue;
        const QStringList texts{row.number(), row.category.name,
                                row.supplier ? row.supplier->name : QString(), e.text};
        if (!DemoFrame::match(query.search, texts, {e.total}))
            continue;
        rows.push_back(std::move(row));
    }
    // Newest first. The sort is stable, so bills of the same day keep the order they have in the
    // ledger.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Expense &a, const Expense &b) { return b.date < a.date; });
    // paginate gets all the rows that passed the filters, not one page of them, together with the
    // money columns to total.
    co_return d.paginate(rows, query, {},
                         moneyTotals<Expense>({{"amount", &Expense::amount},
                                               {"paid", &Expense::paid},
                                               {"remaining", &Expense::remaining}}));
}

QCoro::Task<Expense> DemoMoneyApi::createExpense(ExpenseDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(draft);
    // The draft can be captured by reference here because the callback runs within this call,
    // while the coroutine still holds the draft. All checks come before the first change to the
    // ledger, so a refused bill leaves no trace.
    co_return d.idempotent<Expense>(idempotencyKey, request, [&d, &draft] {
        requirePositiveAmount(draft.amount);
        requireRegisterDate(draft.date);
        // A missing due date is fine, but one that is present and invalid is refused. The call
        // always throws at this point; it is used to put the error on due_date.
        if (draft.dueDate && !draft.dueDate->isValid())
            requireRegisterDate(*draft.dueDate, "due_date");
        // A bill dated in a locked month would change closed books.
        d.assertPeriodOpen(draft.date, QStringLiteral("expense"));
        // An expense of a category or supplier the books do not hold could never be shown or paid.
        const Category *category = d.ledger.category(draft.expenseCategoryId);
        if (!category)
            throw expenseNotFound("expense_category_id", QStringLiteral("Modda topilmadi"));
        // The category must be one for money going out, since paying the bill books an outflow
        // under it.
        DemoFrame::checkCategoryDirection(*category, Direction::Outflow, QStringLiteral("expense_category_id"));
        if (draft.supplierId && !d.ledger.supplier(*draft.supplierId))
            throw expenseNotFound("supplier_id", QStringLiteral("Taʼminotchi topilmadi"));
        DemoFrame::checkTextLength(draft.description, QStringLiteral("description"));
        FakeExpense e;
        e.id = d.ledger.nextExpenseId();
        e.date = draft.date;
        e.catId = draft.expenseCategoryId;
        e.total = draft.amount;
        e.suppId = demoBooksMutant("bill.owed") ? 0 : draft.supplierId.value_or(0);
        e.due = draft.dueDate.value_or(QDate());
        e.text = draft.description;
        e.paid = Money();
        e.status = QStringLiteral("approved");
        // The bill must be in the ledger before the supplier's prepaid money is settled, because
        // settleSupplierAhead is given only the supplier's id and has to find the bill there.
        d.ledger.expenses.push_back(e);
        // A supplier holding money of ours paid ahead is paid the bill from it.
        if (e.suppId != 0)
            d.ledger.settleSupplierAhead(e.suppId);
        // Read back from the ledger and not from the local e: the settling may already have paid
        // part or all of the bill, and the local copy would still show nothing paid.
        return expenseModel(d.ledger, *d.ledger.expense(e.id));
    });
}

QCoro::Task<MoneyRecord> DemoMoneyApi::payExpense(qint64 id, PayDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(id, draft);
    co_return d.idempotent<MoneyRecord>(idempotencyKey, request, [&d, id, &draft, &idempotencyKey] {
        demoHeldReplay(d, idempotencyKey);
        // Checked before the gate, so a payment that cannot be booked is refused at once and does
        // not wait for an approval.
        const QString categoryName = expensePaymentChecks(d, id, draft);
        const AccountRef account = d.knownAccount(draft.account);
        const FakeExpense *found = demoExpenseById(d.ledger, id);
        DemoGateRequest gate;
        gate.key = idempotencyKey;
        gate.kind = QStringLiteral("money.large_out");
        gate.operation = QStringLiteral("money.create");
        gate.title = codedText("sys.dashed", {{QStringLiteral("first"), codedText("demo.appr.expense")},
                                              {QStringLiteral("second"), categoryName}});
        gate.gated = true;
        gate.amount = draft.amount;
        gate.account = account;
        gate.reason = found->text;
        DemoFrame *frame = &d;
        // The callback may run after this call has ended, so it holds the draft and id by value
        // and the frame by pointer. Capturing the draft by reference would leave it pointing at a
        // finished coroutine.
        return d.gate(gate, [frame, id, draft] { return bookExpensePayment(*frame, id, draft); });
    });
}

QCoro::Task<Paged<Advance>> DemoPayrollApi::advances(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    const std::vector<QString> statuses = DemoFrame::csv(registerFilter(query, "status"));
    const std::optional<QString> userId = registerFilter(query, "user_id");
    const std::optional<QString> period = registerFilter(query, "period_month");
    std::vector<Advance> rows;
    // Walked from the back, so the advance recorded last comes first. The order is that of
    // recording, not of the advance's date.
    for (auto it = d.ledger.advances.rbegin(); it != d.ledger.advances.rend(); ++it) {
        const FakeAdvance &a = *it;
        if (!DemoFrame::inRange(a.date, query.from, query.to))
            continue;
        if (!statuses.empty() && std::find(statuses.begin(), statuses.end(), a.status) == statuses.end())
            continue;
        if (userId && *userId != QString::number(a.empId))
            continue;
        // The filter holds a year and month together, as isoMonth writes them, such as "2026-03";
        // a bare month number would match nothing.
        if (period && *period != Fmt::isoMonth(a.year, a.month))
            continue;
        Advance row = advanceModel(d.ledger, a);
        if (!DemoFrame::match(query.search, {row.number(), row.user.name, a.createdBy}, {a.total}))
            continue;
        rows.push_back(std::move(row));
    }
    co_return d.paginate(rows, query, {},
                         moneyTotals<Advance>({{"amount", &Advance::amount},
                                               {"allocated", &Advance::allocated},
                                               {"open", &Advance::open}}));
}

QCoro::Task<Advance> DemoPayrollApi::giveAdvance(AdvanceDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(draft);
    co_return d.idempotent<Advance>(idempotencyKey, request, [&d, &draft, &idempotencyKey] {
        demoHeldReplay(d, idempotencyKey);
        FakeData &books = d.ledger;
        const EmployeeRef *employee = &advanceChecks(d, draft);
        const AccountRef account = d.knownAccount(draft.account);
        DemoGateRequest gate;
        gate.key = idempotencyKey;
        gate.kind = QStringLiteral("money.large_out");
        gate.operation = QStringLiteral("payroll.advance");
        gate.title = codedText("sys.advance", {{QStringLiteral("month"), FakeData::monthCoded(draft.periodMonth)}});
        gate.gated = true;
        gate.amount = draft.amount;
        gate.salaryAmount = true;
        gate.account = account;
        gate.counterparty = employeeParty(books, employee->id);
        DemoFrame *frame = &d;
        // Run now, the advance comes back through the slot; held, the approval gives the same advance.
        auto given = std::make_shared<std::optional<Advance>>();
        // The gate wants JSON from its callback, so only the advance's id goes through it, while
        // the full model travels in the shared slot. The slot is shared so that it still exists if
        // the callback runs after this function has returned.
        d.gateJson(gate, [frame, draft, given] {
            *given = bookAdvance(*frame, draft);
            Json out = Json::object();
            out["salary_advance_id"] = (*given)->id;
            return out;
        });
        return std::move(**given);
    });
}

// Takes back part or all of an open advance: money enters the chosen account and the advance's
// returned sum grows by the same amount. The account may differ from the one that paid the
// advance. No gate is involved, so the booking happens within the call.
QCoro::Task<Advance> DemoPayrollApi::returnAdvance(qint64 advanceId, PayDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(advanceId, draft);
    co_return d.idempotent<Advance>(idempotencyKey, request, [&d, advanceId, &draft] {
        FakeData &books = d.ledger;
        const FakeAdvance *found = demoAdvanceById(books, advanceId);
        if (!found)
            throw expenseNotFound(nullptr, QStringLiteral("Avans topilmadi"));
        // A voided advance came back whole with its reversal; nothing more can come back.
        if (found->status == u"voided")
            throw expenseRefusal("PAYMENT_ALREADY_REVERSED", 409);
        if (!draft.amount.isPositive())
            throw demoError(QStringLiteral("INVALID_AMOUNT"), QString(), 422, Json(),
                           FieldErrors{{QStringLiteral("amount"), {QStringLiteral("Summa musbat boʻlsin")}}});
        // The limit is what is still open, not the amount first given. An advance with 30 open
        // accepts a return of 30 and refuses 31.
        if (draft.amount > found->open())
            throw amountFieldRefusal("RETURN_EXCEEDS_OPEN", QStringLiteral("Ochiq avansdan oshmasin"));
        requireRegisterDate(draft.date);
        const AccountRef account = d.knownAccount(draft.account);
        DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
        // No amount is passed, unlike when an advance is paid out: a return brings money in.
        d.cashChecks(account, std::nullopt, draft.date);
        const PayMethod method = DemoFrame::methodFor(account, draft.method);

        PostingExtras extras;
        extras.counterparty = employeeParty(books, found->empId);
        // advanceVoidRefusal searches the journal for this link. Without it an advance with money
        // already returned could still be voided, and that money would come back twice.
        extras.links["salary_advance_id"] = found->id;
        extras.method = method;
        extras.createdBy = d.me().name;
        const QString comment =
            draft.comment.isEmpty()
                ? codedText("sys.advanceReturned",
                            {{QStringLiteral("number"), QStringLiteral("AVN-") + QString::number(found->id)}})
                : draft.comment;
        d.post(account, draft.amount, comment, draft.date, OperationType::AdvanceReturnIn, std::move(extras));
        FakeAdvance &a = *demoAdvanceById(books, advanceId);
        // Follows the posting, so a posting that throws leaves the advance as open as before.
        if (!demoBooksMutant("advance.returned"))
            a.returned += draft.amount;
        return advanceModel(books, a);
    });
}

// The advance's state that refuses its void, checked before anything else is (the reason, the till): the
// one rule behind both the refusal and the page of the entry that paid it.
std::optional<ApiError> advanceVoidRefusal(DemoFrame &d, qint64 advanceId)
{
    const FakeAdvance *found = demoAdvanceById(d.ledger, advanceId);
    // An unknown advance is no refusal here; voidAdvance has already answered it with a 404 of its
    // own.
    if (!found)
        return std::nullopt;
    if (found->status == u"voided")
        return expenseRefusal("PAYMENT_ALREADY_REVERSED", 409);
    const std::vector<const MoneyRecord *> journal = d.journal();
    // Looks at the journal and not at the advance's returned sum: only a return entry still Posted
    // blocks the void, so one that has itself been reversed does not.
    const bool returned = std::any_of(journal.begin(), journal.end(), [advanceId](const MoneyRecord *r) {
        return r->operationType == OperationType::AdvanceReturnIn && r->status == MoneyStatus::Posted &&
               r->link("salary_advance_id") == advanceId;
    });
    if (returned)
        return expenseRefusal("ADVANCE_HAS_RETURNS", 409,
                              QStringLiteral("Avansning bir qismi qaytarilgan — bekor qilib boʻlmaydi"));
    // What a salary withheld of it stays withheld (a salary's netting is never undone): voided, the
    // advance's money would come back while the salary still kept it from the employee.
    if (found->deducted.isPositive())
        return expenseRefusal("ADVANCE_DEDUCTED", 409,
                              QStringLiteral("Avans oylikdan ushlab qolingan — bekor qilib boʻlmaydi"));
    return std::nullopt;
}

// Undoes an advance by reversing the entry that paid it, then marks it voided. The advance stays
// in the ledger, so its id and its history remain.
QCoro::Task<Advance> DemoPayrollApi::voidAdvance(qint64 advanceId, WriteKey writeKey, QString reason)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(advanceId, reason);
    co_return d.idempotent<Advance>(idempotencyKey, request, [&d, advanceId, &reason] {
        FakeData &books = d.ledger;
        const FakeAdvance *found = demoAdvanceById(books, advanceId);
        if (!found)
            throw expenseNotFound(nullptr, QStringLiteral("Avans topilmadi"));
        if (const std::optional<ApiError> refusal = advanceVoidRefusal(d, advanceId))
            throw *refusal;
        DemoFrame::checkTextLength(reason, QStringLiteral("reason"));
        // The paying entry is reached through the id bookAdvance stored. An advance without one,
        // or whose entry is not found, cannot be voided, as there is nothing to reverse.
        const MoneyRecord *paid = found->payRecordId ? d.record(*found->payRecordId) : nullptr;
        if (!paid)
            throw expenseNotFound(nullptr, QStringLiteral("Yozuv topilmadi"));
        // Reversing the payment twice would put the money back twice.
        if (paid->status != MoneyStatus::Posted)
            throw expenseRefusal("PAYMENT_ALREADY_REVERSED", 409);
        // Only a cashbox goes through the cash checks here, without an amount or a date; other
        // accounts go straight to the reversal.
        if (paid->account.type == AccountType::Cashbox)
            d.cashChecks(paid->account, std::nullopt, std::nullopt);
        d.reverse(paid->id, reason, std::nullopt, d.me().name);
        // Marked only once the reversal has succeeded; if it throws, the advance keeps its status
        // and the void can be tried again.
        demoAdvanceById(books, advanceId)->status = QStringLiteral("voided");
        return advanceModel(books, *demoAdvanceById(books, advanceId));
    });
}

} // namespace orv
