// Accountable advances of the demo server: cash given to an employee for a purpose, settled by
// receipts, a return of the rest or a reimbursement of the overspending. The balance is derived from
// the receipts and moves on every read; the money moves are booked on their account as advances.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ops_api.h"
#include "api/demo/demo_totals.h"
#include "api/demo/demo_texts.h"
#include "api/models/expenses.h"
#include "api/models/accountable_advances.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

// Returns a reference into the pack's own advances, so what a caller changes is the stored advance
// and not a copy. An unknown id ends in a 404, which is why no caller tests for null.
DemoAccountable &accountableById(DemoFrame &d, qint64 id)
{
    if (DemoAccountable *a = d.pack.advance(id))
        return *a;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Hisobdor avans topilmadi"), 404);
}

// Derived from the id alone and never stored. The id is padded to at least five digits and longer
// ones stay whole: 42 gives HA-00042, 123456 gives HA-123456.
QString accountableNumber(qint64 id)
{
    return QStringLiteral("HA-%1").arg(id, 5, 10, QLatin1Char('0'));
}

// Builds the answer row from the stored advance without changing it. Status, reported sum and
// balance are computed at this call, so a row is only as fresh as its read. Receipts and moves are
// filled in only with `detail`, which the list read leaves off.
AccountableAdvance accountableOut(const DemoAccountable &a, const QDate &today, bool detail = false)
{
    AccountableAdvance out;
    out.id = a.id;
    out.number = accountableNumber(a.id);
    out.employee = a.employee;
    out.amount = a.amount;
    out.purpose = a.purpose;
    out.dueDate = a.dueDate;
    out.date = DemoFrame::midnight(a.issuedOn);
    out.account = a.account;
    out.status = a.status();
    out.reported = a.reported();
    out.returned = a.returned;
    out.balance = a.balance();
    const QDateTime midnight = DemoFrame::midnight(today);
    // An advance is overdue only while the employee still holds money, and only once its due time
    // lies before today's midnight. Due at midnight on the 10th and read on the 13th, it is 3 *
    // 86400 / 86400 = 3 days late; due today, it is not late. The division drops part days: due at
    // 18:00 yesterday gives 21600 / 86400 = 0.
    if (out.balance.isPositive() && a.dueDate.isValid() && a.dueDate < midnight)
        out.daysOverdue = a.dueDate.secsTo(midnight) / 86400;
    out.overdue = out.daysOverdue > 0;
    if (detail) {
        out.items = a.items;
        out.moves = a.moves;
    }
    return out;
}

// The books' own account (with its name) for a request's account; 403 for a cashbox of another
// cashier, 404 for an account the books do not hold.
AccountRef accountableAccount(DemoFrame &d, const AccountRef &account)
{
    d.requireCashbox(account);
    return d.knownAccount(account);
}

ApiError accountablePositive()
{
    // One refusal for giving, returning and reimbursing, so a zero or negative sum names the same
    // field and code in all three.
    return demoPackInvalid(QStringLiteral("amount"), QStringLiteral("Summa musbat boʻlsin"),
                          QStringLiteral("INVALID_AMOUNT"));
}

// Only a cashbox is held to its balance; an account of another type passes whatever it holds.
// Paying out the exact balance is allowed: 500 from a cashbox with 500 leaves it empty.
void requireCashFor(const DemoFrame &d, const AccountRef &account, const Money &amount)
{
    if (account.type == AccountType::Cashbox && d.balance(account) < amount)
        throw demoError(QStringLiteral("INSUFFICIENT_FUNDS"), QStringLiteral("Kassada yetarli pul yoʻq"), 409);
}

// Books one money move of the advance on its account, with the employee as the counterparty: money
// handed out (or paid for an overspending) is an advance to the employee, money back is its return;
// neither is an expense. The expense is what the receipts report.
void postAccountableMove(DemoFrame &d, DemoAccountable &a, const AccountRef &account, const Money &amount,
                         OperationType type, const QString &number, const char *kind)
{
    PostingExtras extras;
    extras.counterparty =
        CounterpartyRef{CounterpartyType::Employee, a.employee.id, a.employee.name, std::nullopt};
    extras.createdBy = d.me().name;
    // A cashbox move belongs to the shift open on that cashbox. With no open shift it is still
    // booked, just without a shift id.
    if (account.type == AccountType::Cashbox)
        if (const FakeShift *shift = d.openShift(account.id))
            extras.cashShiftId = shift->id;
    extras.links["accountable_advance_id"] = a.id;
    // The move's kind names the entry: money given on account, returned, or paid back for an overspend.
    extras.links["accountable_move"] = kind;
    const QString comment = codedText("demo.acc.comment", {{QStringLiteral("number"), accountableNumber(a.id)},
                                                           {QStringLiteral("entry"), number}});
    // `extras` is moved into the call and must not be read after it. The entry carries the
    // advance's id in its links and the advance keeps the entry's id, so the pair can be followed
    // from either side.
    const MoneyRecord posted = d.post(account, amount, comment, d.today(), type, std::move(extras));
    a.recordIds.push_back(posted.id);
}

// Finds the expense by the receipt id that demoBookReceipt stored on it; null when no expense
// carries that id. The pointer leads into the ledger's own list, so use it before adding another
// expense.
FakeExpense *receiptExpense(DemoFrame &d, qint64 receiptId)
{
    for (FakeExpense &e : d.ledger.expenses)
        if (e.accountableReceiptId == receiptId)
            return &e;
    return nullptr;
}

// Makes the history line shown on the advance and books nothing; postAccountableMove does the
// booking. Callers pass the same number, amount and account to both, so that the history and the
// journal tell the same story.
AccountableMove accountableMove(const QString &kind, const QString &number, const Money &amount,
                                const QDate &today, const AccountRef &account)
{
    AccountableMove move;
    move.kind = kind;
    move.number = number;
    move.amount = amount;
    move.date = DemoFrame::midnight(today);
    move.account = Ref{account.id, account.name};
    return move;
}

} // namespace

// Turns a receipt into an expense that is already paid in full. The cash left the account when the
// advance was given, so no money move is posted here; posting one would take the same money out
// twice.
void demoBookReceipt(DemoFrame &d, const DemoAccountable &advance, const AccountableItem &receipt)
{
    FakeExpense e;
    e.id = d.ledger.nextExpenseId();
    // A receipt without a date counts as today's, and one without a category gets category id 0.
    // Receipts from reportAccountable carry both.
    e.date = receipt.date ? receipt.date->date() : d.today();
    e.catId = receipt.category ? receipt.category->id : 0;
    e.total = receipt.amount;
    e.paid = receipt.amount;
    // A blank description, spaces included, falls back to the purpose of the advance, so the
    // expense always says what it was for.
    e.text = codedText("demo.acc.receipt", {{QStringLiteral("number"), accountableNumber(advance.id)},
                                            {QStringLiteral("text"), receipt.description.trimmed().isEmpty()
                                                                         ? advance.purpose
                                                                         : receipt.description}});
    // The only tie between the expense and its receipt: demoCancelReceipt finds the expense
    // through it.
    e.accountableReceiptId = receipt.id;
    d.ledger.expenses.push_back(std::move(e));
}

// The expense stays in the ledger with a cancelled status instead of being removed. A receipt that
// has no expense is passed over silently.
void demoCancelReceipt(DemoFrame &d, qint64 receiptId)
{
    if (FakeExpense *e = receiptExpense(d, receiptId))
        e->status = QStringLiteral("cancelled");
}

// Keeps two sets of rows: `all` feeds the summary, `kept` feeds the page and its totals. Filters
// and search therefore change the list but not the summary figures.
QCoro::Task<Paged<AccountableAdvance>> DemoOpsApi::accountableAdvances(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("accounting.accountable.manage"));
    const QDate today = demoPackToday(d);
    // No status in the query gives an empty list, which lets every status through.
    const std::vector<QString> statuses = DemoFrame::csv(query.f(QStringLiteral("status")));
    const bool overdueOnly = query.f(QStringLiteral("overdue")) == QStringLiteral("1");

    std::vector<AccountableAdvance> all;
    for (const DemoAccountable &a : d.pack.advances)
        all.push_back(accountableOut(a, today));
    std::vector<AccountableAdvance> kept;
    for (const AccountableAdvance &row : all) {
        if (!statuses.empty() && std::find(statuses.begin(), statuses.end(), row.status) == statuses.end())
            continue;
        if (overdueOnly && !row.overdue)
            continue;
        if (!DemoFrame::match(query.search, {row.employee.name, row.purpose, row.number}, {row.amount}))
            continue;
        kept.push_back(row);
    }
    // giveAccountable appends to the stored list, so reversing puts the advance given last at the
    // top.
    std::reverse(kept.begin(), kept.end());

    qint64 openCount = 0;
    qint64 overdueCount = 0;
    Money debtTotal, overdueTotal, owedTotal;
    // Debts of employees and money owed to them go into separate sums, so an overspent advance
    // shows beside the debts instead of being netted against them. The overdue sum is a part of
    // the debt sum, not an addition to it.
    for (const AccountableAdvance &row : all) {
        if (row.status == u"open")
            ++openCount;
        debtTotal += row.debt();
        if (row.overdue) {
            ++overdueCount;
            overdueTotal += row.debt();
        }
        owedTotal += row.owedToEmployee();
    }

    // A page number of zero or less becomes the first page before the rows are cut.
    query.page = std::max(query.page, 1);
    // The total named "balance" adds up debt(), not the signed balance of the rows.
    const Paged<AccountableAdvance> page =
        d.paginate(kept, query, {},
                   moneyTotals<AccountableAdvance>(
                       {{"issued", &AccountableAdvance::amount},
                        {"balance", [](const AccountableAdvance &row) { return row.debt(); }}}));
    // Sums travel as decimal text, which keeps them exact; the counts are plain numbers.
    Json summary = Json::object();
    summary["open_count"] = openCount;
    summary["debt_total"] = debtTotal.toDecimalString().toStdString();
    summary["overdue_count"] = overdueCount;
    summary["overdue_total"] = overdueTotal.toDecimalString().toStdString();
    summary["owed_total"] = owedTotal.toDecimalString().toStdString();
    co_return demoWithMeta(page, Json{{"summary", summary}});
}

// Unlike the list, this read asks for detail, so the receipts and the money moves come with the
// advance.
QCoro::Task<AccountableAdvance> DemoOpsApi::accountableAdvance(qint64 id)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("accounting.accountable.manage"));
    co_return accountableOut(accountableById(d, id), demoPackToday(d), true);
}

// Checks the whole draft before taking an id or touching the books, so a refused request leaves no
// trace in either. Only then is the advance built, its cash posted and the advance stored.
QCoro::Task<AccountableAdvance> DemoOpsApi::giveAccountable(AccountableDraft draft, WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    demoPackSeed(d);
    const Json request = demoRequest(draft);
    co_return d.idempotent<AccountableAdvance>(key, request, [&d, &draft]() {
        demoPackRequire(d, QStringLiteral("accounting.accountable.manage"));
        const QDate today = demoPackToday(d);
        d.requireCashbox(draft.account);
        if (!draft.amount.isPositive())
            throw accountablePositive();
        // Trimmed before it is measured and stored: "  ab  " counts as two characters and is
        // refused.
        const QString purpose = draft.purpose.trimmed();
        if (purpose.size() < 3)
            throw demoPackInvalid(QStringLiteral("purpose"), QStringLiteral("Maqsadni yozing (safar/xarid)"),
                                 QStringLiteral("PURPOSE_REQUIRED"));
        DemoFrame::checkTextLength(purpose, QStringLiteral("purpose"));
        // Only the date part is compared, so a report due today is accepted at any hour.
        if (!draft.dueDate.isValid() || draft.dueDate.date() < today)
            throw demoPackInvalid(QStringLiteral("due_date"),
                                 QStringLiteral("Hisobot muddati oʻtgan sana boʻlmaydi"));
        const EmployeeRef *employee = d.ledger.employee(draft.employeeId);
        if (!employee)
            throw demoPackInvalid(QStringLiteral("employee_id"), QStringLiteral("Xodimni tanlang"));
        // From here on the books' own account is used, not the one in the request: the balance
        // check, the history line and the stored advance all rest on it.
        const AccountRef account = d.knownAccount(draft.account);
        requireCashFor(d, account, draft.amount);
        d.assertPeriodOpen(d.today(), QStringLiteral("accountable"));

        DemoAccountable a;
        a.id = d.pack.nextId();
        a.employee = Ref{employee->id, employee->name};
        a.amount = draft.amount;
        a.purpose = purpose;
        a.dueDate = draft.dueDate;
        a.issuedOn = today;
        a.account = account;
        a.createdBy = d.me().name;
        // The issue takes its number from the advance's own id: advance 42 is HA-00042 and its
        // issue CHQ-42. Later returns and reimbursements draw a fresh id from the same counter.
        const QString number = QStringLiteral("CHQ-") + QString::number(a.id);
        a.moves.push_back(accountableMove(QStringLiteral("issue"), number, a.amount, today, account));
        // Posting has to come before the advance is moved into the pack, because it adds the
        // entry's id to this local object. If posting throws, no advance is stored either.
        postAccountableMove(d, a, account, a.amount, OperationType::AdvanceOut, number, "issue");
        d.pack.advances.push_back(std::move(a));
        d.pack.event(QStringLiteral("acc.give:") + draft.amount.toDecimalString());
        // `a` has been moved from by now, so the answer is built from the stored element.
        return accountableOut(d.pack.advances.back(), today, true);
    });
}

// Records what the employee spent. No money moves: each item becomes a receipt on the advance and
// an expense in the ledger. The total is not held against the balance, so receipts may exceed the
// advance; the overspending is what reimburseAccountable pays back.
QCoro::Task<AccountableAdvance>
DemoOpsApi::reportAccountable(qint64 id, std::vector<AccountableReportItem> items, WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(id, items);
    co_return d.idempotent<AccountableAdvance>(key, request, [&d, id, &items]() {
        demoPackRequire(d, QStringLiteral("accounting.accountable.manage"));
        DemoAccountable &a = accountableById(d, id);
        if (items.empty())
            throw demoPackInvalid(QStringLiteral("items"), QStringLiteral("Kamida bitta chek kiriting"));
        // Every item is checked before any is recorded: a refused report records nothing.
        Money total;
        // The sum collected here serves only the event text at the end.
        for (const AccountableReportItem &item : items) {
            if (!item.amount.isPositive())
                throw demoPackInvalid(QStringLiteral("items"), QStringLiteral("Chek summasi musbat boʻlsin"),
                                     QStringLiteral("INVALID_AMOUNT"));
            DemoFrame::checkTextLength(item.description, QStringLiteral("items"));
            total += item.amount;
        }
        // A receipt is booked as an expense of its category: one the books do not hold would book it
        // under none.
        for (const AccountableReportItem &item : items) {
            const Category *category = d.ledger.category(item.expenseCategoryId);
            if (!category)
                throw demoPackInvalid(QStringLiteral("expense_category_id"), QStringLiteral("Moddani tanlang"),
                                     QStringLiteral("CATEGORY_REQUIRED"));
            // A receipt becomes an expense, so a category meant for income is refused here, still
            // ahead of the first record.
            DemoFrame::checkCategoryDirection(*category, Direction::Outflow, QStringLiteral("expense_category_id"));
        }
        // The receipts are the firm's expenses of today: a locked month keeps its expenses.
        d.assertPeriodOpen(d.today(), QStringLiteral("accountable"));
        const QDate today = demoPackToday(d);
        for (const AccountableReportItem &item : items) {
            AccountableItem stored;
            // Each receipt gets its own id, which its expense carries too. voidAccountableItem
            // relies on that shared id to cancel the right expense.
            stored.id = d.pack.nextId();
            // The loop above refused unknown categories, so this finds one for every item and the
            // stored name is the ledger's.
            if (const Category *c = d.ledger.category(item.expenseCategoryId))
                stored.category = Ref{c->id, c->name};
            stored.amount = item.amount;
            stored.description = item.description;
            stored.kind = item.kind;
            stored.status = QStringLiteral("active");
            stored.date = DemoFrame::midnight(today);
            a.items.push_back(stored);
            demoBookReceipt(d, a, stored);
        }
        d.pack.event(QStringLiteral("acc.report:") + QString::number(id) + u':' + total.toDecimalString());
        return accountableOut(a, today, true);
    });
}

// Takes unspent money back into an account. There is no cash check, since the account only gains;
// the limit is what the employee still holds.
QCoro::Task<AccountableAdvance> DemoOpsApi::returnAccountable(qint64 id, AccountRef account, Money amount,
                                                              WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(id, account, amount);
    co_return d.idempotent<AccountableAdvance>(key, request, [&d, id, &account, &amount]() {
        demoPackRequire(d, QStringLiteral("accounting.accountable.manage"));
        DemoAccountable &a = accountableById(d, id);
        const AccountRef into = accountableAccount(d, account);
        if (!amount.isPositive())
            throw accountablePositive();
        const Money balance = a.balance();
        // After an overspend the balance is negative, so any positive return is refused. The text
        // then shows zero while the error data keeps the signed figure: with a balance of -20 000
        // the message says 0 and "balance" says -20 000.
        if (amount > balance)
            throw demoError(QStringLiteral("ACCOUNTABLE_RETURN_EXCEEDS"),
                           QStringLiteral("Qaytim hisobdor qoldiqdan (") +
                               Fmt::som(balance.isNegative() ? Money() : balance) +
                               QStringLiteral(") oshib ketdi"),
                           409, Json{{"balance", balance.toDecimalString().toStdString()}});
        // The move is posted with today's date, so today's period is the one that must be open.
        // This is the last refusal before the advance changes.
        d.assertPeriodOpen(d.today(), QStringLiteral("accountable"));
        const QDate today = demoPackToday(d);
        const QString number = QStringLiteral("KRM-") + QString::number(d.pack.nextId());
        a.returned += amount;
        a.moves.push_back(accountableMove(QStringLiteral("return"), number, amount, today, into));
        postAccountableMove(d, a, into, amount, OperationType::AdvanceReturnIn, number, "return");
        d.pack.event(QStringLiteral("acc.return:") + QString::number(id) + u':' + amount.toDecimalString());
        return accountableOut(a, today, true);
    });
}

// Pays the employee what they spent beyond the advance. It mirrors the return with the sign
// turned: here the balance must be negative, and the account must be able to pay.
QCoro::Task<AccountableAdvance> DemoOpsApi::reimburseAccountable(qint64 id, AccountRef account, Money amount,
                                                                 WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(id, account, amount);
    co_return d.idempotent<AccountableAdvance>(key, request, [&d, id, &account, &amount]() {
        demoPackRequire(d, QStringLiteral("accounting.accountable.manage"));
        DemoAccountable &a = accountableById(d, id);
        const AccountRef from = accountableAccount(d, account);
        // A reimbursement of nothing or less would take money from the employee, or book nothing.
        if (!amount.isPositive())
            throw accountablePositive();
        const Money balance = a.balance();
        // A balance of -30 000 means 30 000 is owed; a balance of zero or more means nothing is,
        // and the request is refused. Paying a part, say 10 000 of the 30 000, passes both checks.
        const Money owed = balance.isNegative() ? -balance : Money();
        if (owed.isZero())
            throw demoError(QStringLiteral("ACCOUNTABLE_NOTHING_TO_REIMBURSE"),
                           QStringLiteral("Xodimga qaytariladigan summa yoʻq"), 409);
        if (amount > owed)
            throw demoError(QStringLiteral("ACCOUNTABLE_REIMBURSE_EXCEEDS"),
                           QStringLiteral("Summa xodimga qaytariladigan qismdan (") + Fmt::som(owed) +
                               QStringLiteral(") oshmasin"),
                           409, Json{{"owed", owed.toDecimalString().toStdString()}});
        requireCashFor(d, from, amount);
        d.assertPeriodOpen(d.today(), QStringLiteral("accountable"));
        const QDate today = demoPackToday(d);
        const QString number = QStringLiteral("CHQ-") + QString::number(d.pack.nextId());
        a.reimbursed += amount;
        a.moves.push_back(accountableMove(QStringLiteral("reimburse"), number, amount, today, from));
        // Booked with the same operation type as the first issue. The "reimburse" kind in the
        // links is what tells the two apart in the journal.
        postAccountableMove(d, a, from, amount, OperationType::AdvanceOut, number, "reimburse");
        d.pack.event(QStringLiteral("acc.reimburse:") + QString::number(id) + u':' + amount.toDecimalString());
        return accountableOut(a, today, true);
    });
}

// Voids one receipt and cancels its expense. Both records stay, marked, and no money entry is
// posted, because booking the receipt posted none.
QCoro::Task<AccountableAdvance> DemoOpsApi::voidAccountableItem(qint64 id, qint64 itemId, WriteKey writeKey,
                                                                QString reason)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(id, itemId, reason);
    co_return d.idempotent<AccountableAdvance>(key, request, [&d, id, itemId, &reason]() {
        demoPackRequire(d, QStringLiteral("accounting.accountable.manage"));
        demoPackReason(reason);
        DemoFrame::checkTextLength(reason.trimmed(), QStringLiteral("reason"));
        DemoAccountable &a = accountableById(d, id);
        // Only this advance's receipts are searched, so a receipt id that belongs to another
        // advance answers 404.
        const auto item = std::find_if(a.items.begin(), a.items.end(),
                                       [itemId](const AccountableItem &i) { return i.id == itemId; });
        if (item == a.items.end())
            throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Chek topilmadi"), 404);
        // A second void is refused; otherwise it would overwrite the reason given the first time.
        if (item->voided())
            throw demoError(QStringLiteral("ITEM_ALREADY_VOIDED"),
                           QStringLiteral("Chek allaqachon bekor qilingan"), 409);
        // Voiding takes back the receipt's expense, of the receipt's day.
        d.assertPeriodOpen(item->date ? item->date->date() : d.today(), QStringLiteral("accountable"));
        item->status = QStringLiteral("voided");
        item->voidReason = reason;
        demoCancelReceipt(d, itemId);
        d.pack.event(QStringLiteral("acc.void:") + QString::number(id) + u':' + QString::number(itemId));
        return accountableOut(a, demoPackToday(d), true);
    });
}

} // namespace orv
