// The demo's recurring expense templates: monthly expenses of one category, optionally prepaid for
// a number of months. A month whose day has come is recorded as an expense of the register, once, as
// a bill owed to the template's supplier. A prepaid month is no exception: the prepayment is money the
// firm pays the supplier (a payment in the books, which stays ahead until the months take it), so a
// month is settled by that money when it is there and owed while it is not; nothing is paid that no
// money paid. The schedule, the "recorded" count and the recognised sum read those expenses.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ops_api.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/expense_templates.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"

#include <algorithm>

namespace orv {

namespace {

// Gives a reference into the pack, not a copy: update and cancel change the stored template
// through it.
ExpenseTemplate &storedTemplate(DemoFrame &d, qint64 id)
{
    if (ExpenseTemplate *t = d.pack.expenseTemplate(id))
        return *t;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Shablon topilmadi"), 404);
}

// Checks a draft and builds the template to store; a new one gets its id from the caller, after every
// check.
ExpenseTemplate checkedTemplate(DemoFrame &d, const ExpenseTemplate *existing, const ExpenseTemplateDraft &draft)
{
    if (!draft.amount.isPositive())
        throw demoPackInvalid(QStringLiteral("amount"), QStringLiteral("Summa musbat boʻlsin"),
                             QStringLiteral("INVALID_AMOUNT"));
    // The limit of 28 makes the day exist in every month, February included.
    if (draft.dayOfMonth < 1 || draft.dayOfMonth > 28)
        throw demoPackInvalid(QStringLiteral("day_of_month"), QStringLiteral("Oy kuni 1–28 oraligʻida"));
    if (!demoIsMonthText(draft.startMonth))
        throw demoPackInvalid(QStringLiteral("start_month"), QStringLiteral("Boshlanish oyini tanlang"));
    if (draft.endMonth && !demoIsMonthText(*draft.endMonth))
        throw demoPackInvalid(QStringLiteral("end_month"), QStringLiteral("Tugash oyini tanlang"));
    // By now both texts have passed the month check, and they are compared as text. Equal months
    // are accepted: such a template runs for a single month.
    if (draft.endMonth && *draft.endMonth < draft.startMonth)
        throw demoPackInvalid(QStringLiteral("end_month"), QStringLiteral("Tugash oyi boshlanishdan oldin boʻlmasin"));
    DemoFrame::checkTextLength(draft.name, QStringLiteral("name"), DemoFrame::kMaxName);
    DemoFrame::checkTextLength(draft.description, QStringLiteral("description"));
    const Category *category = nullptr;
    for (const Category &c : d.ledger.categories)
        if (c.id == draft.categoryId) {
            category = &c;
            break;
        }
    if (!category)
        throw demoPackInvalid(QStringLiteral("category_id"), QStringLiteral("Moddani tanlang"),
                             QStringLiteral("CATEGORY_REQUIRED"));
    // A template's months are booked as expenses, so a category meant for income is refused here,
    // before any month can use it.
    DemoFrame::checkCategoryDirection(*category, Direction::Outflow, QStringLiteral("category_id"));
    std::optional<Ref> supplier;
    if (draft.supplierId) {
        const Counterparty *s = d.ledger.supplier(*draft.supplierId);
        if (!s) {
            // Built as a field error so the form can point at the supplier, then given status 404
            // because it is the supplier that was not found.
            ApiError unknown = demoPackInvalid(QStringLiteral("supplier_id"), QStringLiteral("Taʼminotchi topilmadi"),
                                              QStringLiteral("NOT_FOUND"));
            unknown.status = 404;
            throw unknown;
        }
        supplier = Ref{s->id, s->name};
    }

    // The prepayment is fixed when the template is created. On an update the stored values are
    // used and those in the draft are ignored, so the amount check below still measures against
    // the original prepayment.
    std::optional<Money> prepaidTotal = existing ? existing->prepaidTotal : draft.prepaidTotal;
    std::optional<qint64> prepaidMonths = existing ? existing->prepaidMonths : draft.prepaidMonths;
    if (!prepaidTotal) {
        // A number of months means nothing without a prepaid total, so it is dropped, not refused.
        prepaidMonths.reset();
    } else {
        if (!prepaidTotal->isPositive())
            throw demoPackInvalid(QStringLiteral("prepaid.total"), QStringLiteral("Summa musbat boʻlsin"),
                                 QStringLiteral("INVALID_AMOUNT"));
        // A missing number of months becomes 0 and fails the range check. That check has to come
        // before the share is worked out, because the result is dereferenced without a test.
        const qint64 months = prepaidMonths.value_or(0);
        if (months < 1 || months > 120)
            throw demoPackInvalid(QStringLiteral("prepaid.months"), QStringLiteral("Oylar soni 1–120"));
        const Money share = *demoPrepaidShare(*prepaidTotal, months);
        // The monthly amount must equal the prepaid share exactly: 1 200 000 prepaid for 12 months
        // accepts 100 000 and nothing else. The expected amount also goes into the details, so the
        // client can read it without parsing the message.
        if (draft.amount != share) {
            Json details = Json::object();
            details["monthly"] = share.toDecimalString().toStdString();
            throw demoPackInvalid(QStringLiteral("amount"),
                                 QStringLiteral("Oldindan toʻlovda oylik xarajat ") + share.toDecimalString() +
                                     QStringLiteral(" (umumiy summa / oylar)"),
                                 QStringLiteral("PREPAID_AMOUNT_MISMATCH"), std::move(details));
        }
    }

    ExpenseTemplate t;
    // A new template carries id 0 through the checks. An existing one keeps its id, under which
    // its recorded months are found, and its revision goes up by one.
    t.id = existing ? existing->id : 0;
    t.name = draft.name;
    t.category = Ref{category->id, category->name};
    t.supplier = supplier;
    t.amount = draft.amount;
    t.dayOfMonth = draft.dayOfMonth;
    t.startMonth = draft.startMonth;
    t.endMonth = draft.endMonth;
    t.prepaidTotal = prepaidTotal;
    t.prepaidMonths = prepaidMonths;
    t.active = true;
    t.status = QStringLiteral("active");
    t.description = draft.description;
    t.revision = existing ? existing->revision + 1 : 1;
    t.cancelReason.clear();
    return t;
}

// The months of a template that are due now and not recorded yet.
std::vector<DemoTemplateMonth> unrecordedDueMonths(const DemoFrame &d, const ExpenseTemplate &t)
{
    // The result is a list of its own, so callers can record months, which changes
    // templateExpenses, while they loop over it. A cancelled template has no months left to
    // record.
    std::vector<DemoTemplateMonth> out;
    if (t.status == u"cancelled")
        return out;
    const auto recorded = d.pack.templateExpenses.find(t.id);
    // A template with no entry at all has nothing recorded, so all its due months count. With
    // January to March due and January recorded, the result is February and March.
    for (DemoTemplateMonth &m : demoTemplateMonths(t, d.today()))
        if (m.dueNow && (recorded == d.pack.templateExpenses.end() || !recorded->second.count(m.period)))
            out.push_back(std::move(m));
    return out;
}

void recordTemplateMonth(DemoFrame &d, const ExpenseTemplate &t, const DemoTemplateMonth &m)
{
    if (demoBooksMutant("template.month"))
        return;
    FakeExpense e;
    e.id = d.ledger.nextExpenseId();
    e.date = m.due;
    e.due = m.due;
    e.catId = t.category.id;
    e.total = m.amount;
    // 0 stands for no supplier here, and the settling step at the end tests for it.
    e.suppId = t.supplier ? t.supplier->id : 0;
    // Coded, so a seeded template's coded title reads in the reader's language; a typed one stays as typed.
    e.text = codedText("sys.templateMonth", {{"title", t.title()}, {"period", m.period}});
    e.templateId = t.id;
    e.templatePeriod = m.index;
    d.ledger.expenses.push_back(e);
    // This entry is what stops a second booking: unrecordedDueMonths skips a period found here.
    d.pack.templateExpenses[t.id][m.period] = e.id;
    // Settling comes after the expense is in the ledger, so that money paid ahead has this bill to
    // go against.
    if (e.suppId != 0)
        d.ledger.settleSupplierAhead(e.suppId);
}

// A template whose months would be recorded into a locked period is refused before anything is stored.
void requireOpenMonths(const DemoFrame &d, const ExpenseTemplate &t)
{
    // Months are looked up by the template's id. A new template still has id 0 at this point, so
    // its due months all count as unrecorded and are all checked.
    for (const DemoTemplateMonth &m : unrecordedDueMonths(d, t))
        d.assertPeriodOpen(m.due, QStringLiteral("expense"));
}

// Cancelled templates may be among the rows but add nothing, so the sum is what the active ones
// cost per month.
OrderedMap<Money> templateTotals(const std::vector<ExpenseTemplate> &rows)
{
    Money sum;
    for (const ExpenseTemplate &t : rows)
        if (t.active)
            sum += t.amount;
    return OrderedMap<Money>{{QStringLiteral("amount"), sum}};
}

} // namespace

void demoRecordTemplateMonths(DemoFrame &d)
{
    for (const ExpenseTemplate &t : d.pack.templates)
        for (const DemoTemplateMonth &m : unrecordedDueMonths(d, t)) {
            // Here a locked month is passed over, not refused, so one closed period does not hold
            // up the rest. The lock date itself is locked: with a lock on 28 March, a month due
            // that day is skipped and one due on 28 April is recorded. A skipped month stays
            // unrecorded and is looked at again on the next run.
            if (d.closing.lockedUntil && m.due <= *d.closing.lockedUntil)
                continue;
            recordTemplateMonth(d, t, m);
        }
}

std::map<QString, std::pair<qint64, Money>> demoTemplateRecorded(const DemoFrame &d, qint64 templateId)
{
    std::map<QString, std::pair<qint64, Money>> out;
    const auto months = d.pack.templateExpenses.find(templateId);
    if (months == d.pack.templateExpenses.end())
        return out;
    // The amount comes from the expense as it stands in the ledger, not from the template. A month
    // whose expense is gone from the ledger is left out here, but its entry in templateExpenses
    // remains, so it is not booked again.
    for (const auto &[period, expenseId] : months->second)
        if (const FakeExpense *e = d.ledger.expense(expenseId))
            out[period] = {expenseId, e->total};
    return out;
}

QCoro::Task<Paged<ExpenseTemplate>> DemoOpsApi::expenseTemplates(ListQuery query)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("expenses.expense.view"));
    const std::optional<QString> active = query.f(QStringLiteral("active"));
    const QDate today = demoPackToday(d);
    std::vector<ExpenseTemplate> rows;
    for (const ExpenseTemplate &stored : d.pack.templates) {
        ExpenseTemplate t = demoTemplateOut(stored, today, demoTemplateRecorded(d, stored.id), false);
        // Without the filter both kinds are listed; "1" asks for active templates and any other
        // value for inactive ones.
        if (active && (*active == u"1") != t.active)
            continue;
        if (!DemoFrame::match(query.search,
                              {t.title(), t.category.name, t.supplier ? t.supplier->name : QString(), t.description},
                              {t.amount}))
            continue;
        rows.push_back(std::move(t));
    }
    // A page number of zero or below is read as the first page.
    query.page = std::max(query.page, 1);
    co_return d.paginate(rows, query, {}, templateTotals);
}

QCoro::Task<ExpenseTemplate> DemoOpsApi::expenseTemplate(qint64 id)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("expenses.expense.view"));
    co_return demoTemplateOut(storedTemplate(d, id), demoPackToday(d), demoTemplateRecorded(d, id));
}

QCoro::Task<ExpenseTemplate> DemoOpsApi::createExpenseTemplate(ExpenseTemplateDraft draft, WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    const Json request = demoRequest(draft);
    co_return d.idempotent<ExpenseTemplate>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("expenses.expense.create"));
        ExpenseTemplate t = checkedTemplate(d, nullptr, draft);
        // Both checks come before the id is taken and the template stored, so a refused draft uses
        // up no id and leaves nothing behind.
        requireOpenMonths(d, t);
        t.id = d.pack.nextId();
        d.pack.templates.push_back(t);
        // What it says it recorded is in the register at once.
        for (const DemoTemplateMonth &m : unrecordedDueMonths(d, t))
            recordTemplateMonth(d, t, m);
        d.pack.event(QStringLiteral("tpl.create"));
        // The recorded months are read after the loop above, so the answer already includes those
        // just booked.
        return demoTemplateOut(t, demoPackToday(d), demoTemplateRecorded(d, t.id));
    });
}

QCoro::Task<ExpenseTemplate> DemoOpsApi::updateExpenseTemplate(qint64 id, ExpenseTemplateDraft draft,
                                                               WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    const Json request = demoRequest(id, draft);
    co_return d.idempotent<ExpenseTemplate>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("expenses.expense.update"));
        ExpenseTemplate &stored = storedTemplate(d, id);
        if (stored.status == u"cancelled")
            throw demoError(QStringLiteral("TEMPLATE_CANCELLED"),
                           QStringLiteral("Shablon toʻxtatilgan — oʻzgartirib boʻlmaydi"), 409);
        // The new version is built apart from the stored one, which is replaced after the period
        // check. Moving the start from March back to January can make January and February due,
        // and if either falls in a locked period the whole change is refused.
        const ExpenseTemplate t = checkedTemplate(d, &stored, draft);
        // Months already recorded stay as they were booked; the months the change makes due are
        // recorded now.
        requireOpenMonths(d, t);
        stored = t;
        for (const DemoTemplateMonth &m : unrecordedDueMonths(d, t))
            recordTemplateMonth(d, t, m);
        d.pack.event(QStringLiteral("tpl.update:%1").arg(id));
        return demoTemplateOut(t, demoPackToday(d), demoTemplateRecorded(d, t.id));
    });
}

QCoro::Task<ExpenseTemplate> DemoOpsApi::cancelExpenseTemplate(qint64 id, WriteKey writeKey, QString reason)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    const Json request = demoRequest(id, reason);
    co_return d.idempotent<ExpenseTemplate>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("expenses.expense.update"));
        ExpenseTemplate &stored = storedTemplate(d, id);
        if (stored.status == u"cancelled")
            throw demoError(QStringLiteral("TEMPLATE_CANCELLED"), QStringLiteral("Shablon allaqachon toʻxtatilgan"),
                           409);
        // The length is checked before the first write, so a reason that is too long leaves the
        // template running.
        DemoFrame::checkTextLength(reason, QStringLiteral("reason"));
        // Both fields have to change: the totals read active, while the month search and the
        // refusals read status. Expenses already recorded are not touched.
        stored.active = false;
        stored.status = QStringLiteral("cancelled");
        stored.cancelReason = reason;
        d.pack.event(QStringLiteral("tpl.cancel:%1").arg(id));
        return demoTemplateOut(stored, demoPackToday(d), demoTemplateRecorded(d, id));
    });
}

} // namespace orv
