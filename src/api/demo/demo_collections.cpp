// The demo's collections queue: the dunning cases the receivables seed opened, their assignment to a
// responsible person and the log of contacts with the customer.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_receivables_api.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/collections.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"

#include <algorithm>

namespace orv {

namespace {

// Hands out the stored case, not a copy, so the write operations change the queue through this
// reference. An unknown id ends the call with a 404.
DemoCollection &collectionCase(DemoFrame &d, qint64 id)
{
    if (DemoCollection *c = d.pack.collection(id))
        return *c;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Navbat yozuvi topilmadi"), 404);
}

// Builds the answer from the stored case without changing it. List rows leave out reminders and
// log; only the detail form copies them.
CollectionItem collectionOut(const DemoCollection &c, const QDate &today, bool detail)
{
    CollectionItem item;
    item.id = c.id;
    item.customer = c.customer;
    item.orders = c.orders;
    item.overdueAmount = c.overdueAmount;
    item.debt = c.debt;
    item.daysOverdue = c.daysOverdue;
    item.responsible = c.responsible;
    item.stage = c.stage;
    item.lastContactAt = c.lastContactAt;
    item.lastChannel = c.lastChannel;
    // The demo's own words in the case (seeded in its language) come in the request's language.
    item.lastResult = demoSays(c.lastResult);
    item.promisedDate = c.promisedDate;
    item.promisedAmount = c.promisedAmount;
    // Only the day counts: a promise for the 10th is still good on the 10th and broken from the
    // 11th.
    item.promiseBroken = c.promisedDate && c.promisedDate->date() < today;
    item.nextActionAt = c.nextActionAt;
    item.nextAction = c.nextAction;
    item.status = QStringLiteral("open");
    if (detail) {
        item.reminders = c.reminders;
        for (CollectionReminder &r : item.reminders)
            r.error = demoSays(r.error);
        // Entries are appended as they happen, so copying in reverse puts the newest contact
        // first.
        item.logs.assign(c.log.rbegin(), c.log.rend());
        for (CollectionLog &l : item.logs)
            l.result = demoSays(l.result);
    }
    return item;
}

// No filter lets each case through; otherwise the filter is "me", "none" or a user id written as a
// number. Text that is no number matches no case.
bool collectionResponsibleFits(const DemoCollection &c, const std::optional<QString> &filter, qint64 me)
{
    if (!filter)
        return true;
    if (*filter == u"me")
        return c.responsible.id == me;
    // Each case carries a responsible person, so asking for cases without one gives an empty list.
    if (*filter == u"none")
        return false;
    bool ok = false;
    const qint64 id = filter->toLongLong(&ok);
    return ok && id == c.responsible.id;
}

// A case's figures as the books give them now: its customer's overdue orders, overdue amount, debt
// and days overdue, read like the debts list (an instalment plan moves an order's due date, so a
// planned order is overdue only once an instalment is). The case's own workflow stays as it is.
void collectionRefresh(const DemoFrame &d, DemoCollection &c, const std::vector<CustomerDebt> &rows,
                       const QDate &today)
{
    c.orders = demoOverdueOrders(d, c.customer.id, today);
    // Cleared first, so a customer who no longer appears among the debt rows ends with zeros
    // rather than the figures of an earlier refresh.
    c.overdueAmount = Money();
    c.debt = Money();
    c.daysOverdue = 0;
    for (const CustomerDebt &row : rows)
        if (row.customer.id == c.customer.id) {
            c.overdueAmount = row.overdue;
            c.debt = row.debt;
            c.daysOverdue = row.daysOverdueMax;
        }
    // The bucket follows the days: a case whose oldest overdue order was paid moves to a younger one.
    if (c.daysOverdue > 0)
        c.stage = demoCollectionStage(c.daysOverdue);
}

// Runs before cases are read and again after a write. The debt rows are worked out once and shared
// by all cases; the cases are updated in place, so references to them stay valid.
void collectionsRefresh(DemoFrame &d)
{
    const QDate today = demoPackToday(d);
    const std::vector<CustomerDebt> rows = d.customerRows(today);
    for (DemoCollection &c : d.pack.collections)
        collectionRefresh(d, c, rows, today);
}

OrderedMap<Money> collectionTotals(const std::vector<CollectionItem> &rows)
{
    Money sum;
    for (const CollectionItem &r : rows)
        sum += r.overdueAmount;
    return OrderedMap<Money>{{QStringLiteral("overdue_amount"), sum}};
}

// The person a case is handed to: a seeded employee, else a demo user; an id neither knows is refused.
Ref collectionAssignee(const DemoFrame &d, qint64 userId)
{
    if (const EmployeeRef *e = d.ledger.employee(userId))
        return Ref{e->id, e->name};
    if (const AccountingUser *u = d.user(userId))
        return Ref{u->id, u->name};
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Foydalanuvchi topilmadi"), 404);
}

} // namespace

// Refreshes the figures first, because the search, the order and the totals below all read the
// overdue amount. Filtering then happens on the stored cases, and only those that pass are turned
// into rows.
QCoro::Task<Paged<CollectionItem>> DemoReceivablesApi::collections(ListQuery query)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("accounting.receivables.view"));
    collectionsRefresh(d);
    const QDate today = demoPackToday(d);
    // Only "done" has an effect: it empties the list, as each case in the queue is reported as
    // open. Other values behave like the default.
    const QString status = query.f(QStringLiteral("status")).value_or(QStringLiteral("open"));
    const std::optional<QString> responsible = query.f(QStringLiteral("responsible"));
    const qint64 me = d.me().id;

    std::vector<CollectionItem> items;
    for (const DemoCollection &c : d.pack.collections) {
        if (status == u"done")
            continue;
        if (!collectionResponsibleFits(c, responsible, me))
            continue;
        if (!DemoFrame::match(query.search, {c.customer.name, c.customer.phone, c.responsible.name},
                              {c.overdueAmount}))
            continue;
        items.push_back(collectionOut(c, today, false));
    }
    // Largest overdue amount first; the stable sort keeps cases with equal amounts in queue order.
    std::stable_sort(items.begin(), items.end(), [](const CollectionItem &a, const CollectionItem &b) {
        return a.overdueAmount > b.overdueAmount;
    });
    // A page number of zero or below is read as the first page.
    query.page = std::max(query.page, 1);
    const Paged<CollectionItem> page = d.paginate(items, query, {}, collectionTotals);

    // The summary covers the whole queue, not the filtered rows, so its figures stay the same
    // while the user searches or filters.
    Money overdue;
    qint64 mine = 0;
    qint64 promisesDue = 0;
    for (const DemoCollection &c : d.pack.collections) {
        overdue += c.overdueAmount;
        if (c.responsible.id == me)
            ++mine;
        // Counts promises due today as well as those already past, so a case can count here before
        // its promiseBroken flag turns true.
        if (c.promisedDate && c.promisedDate->date() <= today)
            ++promisesDue;
    }
    Json summary = Json::object();
    summary["open"] = qint64(d.pack.collections.size());
    // Sent as decimal text, so the amount does not pass through a floating-point number.
    summary["overdue_amount"] = overdue.toDecimalString().toStdString();
    summary["mine"] = mine;
    summary["promises_due"] = promisesDue;
    Json meta = Json::object();
    meta["summary"] = std::move(summary);
    co_return demoWithMeta(page, std::move(meta));
}

// Even a single case is read after a refresh of the whole queue, so its figures agree with those
// in the list.
QCoro::Task<CollectionItem> DemoReceivablesApi::collection(qint64 id)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("accounting.receivables.view"));
    collectionsRefresh(d);
    co_return collectionOut(collectionCase(d, id), demoPackToday(d), true);
}

QCoro::Task<CollectionItem> DemoReceivablesApi::assignCollection(qint64 id, WriteKey writeKey, qint64 userId)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    const Json request = demoRequest(id, userId);
    // The permission check, the lookups and the change all run inside the callback, with the key
    // and the request built from the same arguments the callback uses.
    co_return d.idempotent<CollectionItem>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("accounting.receivables.manage"));
        DemoCollection &c = collectionCase(d, id);
        // Resolved before anything is changed: an unknown user id throws here and leaves both the
        // responsible person and the log as they were.
        const Ref person = collectionAssignee(d, userId);
        c.responsible = person;
        CollectionLog entry;
        entry.at = d.now();
        entry.channel = QStringLiteral("system");
        // Stored as coded text with the name as a parameter, so collectionOut can word it in the
        // language of whoever reads the log later.
        entry.result = codedText("demo.coll.responsible", {{QStringLiteral("name"), person.name}});
        entry.by = d.me().name;
        c.log.push_back(entry);
        d.pack.event(QStringLiteral("coll.assign:%1:%2").arg(id).arg(userId));
        // The reference c still points at the same case after the refresh, so the answer carries
        // the new person, the new log entry and current figures together.
        collectionsRefresh(d);
        return collectionOut(c, demoPackToday(d), true);
    });
}

QCoro::Task<CollectionItem> DemoReceivablesApi::logCollection(qint64 id, CollectionLogDraft draft,
                                                              WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    const Json request = demoRequest(id, draft);
    // All checks come before the first change, so a refused draft leaves neither a log entry nor a
    // half-updated case.
    co_return d.idempotent<CollectionItem>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("accounting.receivables.manage"));
        DemoCollection &c = collectionCase(d, id);
        // The "system" channel that assignCollection writes is not on this list, so a contact
        // entered by hand cannot use it.
        static const QStringList channels{QStringLiteral("call"), QStringLiteral("sms"), QStringLiteral("visit"),
                                          QStringLiteral("email")};
        if (!channels.contains(draft.channel))
            throw demoPackInvalid(QStringLiteral("channel"), QStringLiteral("Aloqa turini tanlang"));
        // Trimming serves only this check; the result is stored as it was typed.
        if (draft.result.trimmed().isEmpty())
            throw demoPackInvalid(QStringLiteral("result"), QStringLiteral("Natijani yozing"));
        DemoFrame::checkTextLength(draft.result, QStringLiteral("result"));
        DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
        DemoFrame::checkTextLength(draft.nextAction, QStringLiteral("next_action"));
        // Both or neither: a date without an amount is refused just like an amount without a date,
        // and both cases are reported on promised_amount.
        if (draft.promisedDate.has_value() != draft.promisedAmount.has_value())
            throw demoPackInvalid(QStringLiteral("promised_amount"),
                                 QStringLiteral("Vaʼda sanasi va summasi birga kiritiladi"));
        // A promise of nothing, or of a debt paid back, is no promise.
        if (draft.promisedAmount && !draft.promisedAmount->isPositive())
            throw demoPackInvalid(QStringLiteral("promised_amount"), QStringLiteral("Summa musbat boʻlsin"),
                                 QStringLiteral("INVALID_AMOUNT"));
        if (draft.promisedDate && !demoDayInRange(draft.promisedDate->date()))
            throw demoPackInvalid(QStringLiteral("promised_date"), QStringLiteral("Sana notoʻgʻri"));
        // An invalid date-time means that no next action time was given, which is allowed.
        if (draft.nextActionAt.isValid() && !demoDayInRange(draft.nextActionAt.date()))
            throw demoPackInvalid(QStringLiteral("next_action_at"), QStringLiteral("Sana notoʻgʻri"));

        // One reading of the clock serves both the log entry and lastContactAt, so the two agree
        // exactly.
        const QDateTime now = d.now();
        CollectionLog entry;
        entry.at = now;
        entry.channel = draft.channel;
        entry.result = draft.result;
        entry.comment = draft.comment;
        entry.by = d.me().name;
        entry.promisedDate = draft.promisedDate;
        entry.promisedAmount = draft.promisedAmount;
        entry.nextAction = draft.nextAction;
        c.log.push_back(entry);

        // The last contact is repeated on the case itself because list rows show it without
        // carrying the log.
        c.lastContactAt = now;
        c.lastChannel = draft.channel;
        c.lastResult = draft.result;
        // A contact without a promise leaves the earlier one standing; a new promise replaces date
        // and amount together.
        if (draft.promisedDate) {
            c.promisedDate = draft.promisedDate;
            c.promisedAmount = draft.promisedAmount;
        }
        // The time is overwritten at each contact and cleared when the draft has none. The action
        // text below changes only when the draft brings a non-blank one, and is trimmed for the
        // case while the log entry keeps it as typed.
        c.nextActionAt = draft.nextActionAt.isValid() ? std::optional<QDateTime>(draft.nextActionAt) : std::nullopt;
        if (const QString next = draft.nextAction.trimmed(); !next.isEmpty())
            c.nextAction = next;
        d.pack.event(QStringLiteral("coll.log:%1:%2:%3").arg(id).arg(draft.channel, draft.result));
        collectionsRefresh(d);
        return collectionOut(c, demoPackToday(d), true);
    });
}

} // namespace orv
