// The raw reads of the extras sections (debtors, bonuses, stakeholders), answered from the demo's own
// books: the customers' open orders, the payroll months and the owner's money records.
#include "api/demo/demo_extras_api.h"

#include "api/api_error.h"
#include "api/demo/demo_access.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_manager_rules.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/money_record.h"
#include "l10n/text_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace orv {

namespace {

// The bonus rate the demo's managers earn on their customers' orders, in percent: the one rate of
// the managers' income and the management report.
constexpr int kExtrasBonusPercent = kDemoBonusPercent;
// An open order due within this many days counts as due soon.
constexpr int kExtrasSoonDays = 7;
// The upper bound of per_page: a request for 500 rows gets 100.
constexpr qint64 kExtrasMaxPerPage = 100;

// JSON strings are UTF-8 while QString is UTF-16; toStdString does the conversion.
Json extrasText(const QString &text)
{
    return Json(text.toStdString());
}

// The endpoints answer plain JSON numbers in soʻm: whole soʻm as an integer, an amount with tiyin as
// the number its exact decimal text reads as ("1234.56"), never one computed through a real.
Json extrasNumber(const Money &amount)
{
    // The bound lies below the qint64 maximum of about 9.22e18, so the conversion cannot overflow.
    // Minor units are hundredths: 123400 has no tiyin and becomes the integer 1234, while 123456
    // goes through its text below. A whole amount at or above the bound also takes the text path.
    if (amount.tiyinAbs() == 0 && amount.wholeSomAbs() < BigInt(9'000'000'000'000'000'000LL))
        return Json(BigInt(amount.minor() / 100).convert_to<qint64>());
    return Json::parse(amount.toStdString());
}

// A missing query and a missing key both read as empty text, so callers cannot tell an absent
// parameter from an empty one.
QString extrasQuery(const std::optional<QueryMap> &query, const char *key)
{
    if (!query)
        return {};
    return query->valueOr(QString::fromLatin1(key), QString());
}

// Text that is no whole number, empty text included, gives the fallback instead of an error. A
// readable value is returned as it is, even 0 or a negative one, so callers apply their own range.
qint64 extrasQueryInt(const std::optional<QueryMap> &query, const char *key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = extrasQuery(query, key).trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

ApiError extrasNotFound()
{
    return ApiError(QStringLiteral("NOT_FOUND"), QStringLiteral("Topilmadi"), 404);
}

// The key is added to the message so that the reader sees which parameter was refused.
ApiError extrasBadQuery(const QString &key)
{
    return ApiError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Soʻrov notoʻgʻri: ") + key, 422);
}

// A customer's orders that still carry debt, oldest due date first (orders without one last).
std::vector<const FakeOrder *> openOrdersOf(const FakeData &books, qint64 customerId)
{
    // The pointers lead into books.orders, so the result must not outlive a change to that vector.
    std::vector<const FakeOrder *> out;
    for (const FakeOrder &o : books.orders)
        if (o.custId == customerId && o.open().isPositive())
            out.push_back(&o);
    // Due dates of none, 5 May and 2 May come out as 2 May, 5 May, none. The sort is stable, so
    // orders due on the same day keep the order of the books.
    std::stable_sort(out.begin(), out.end(), [](const FakeOrder *a, const FakeOrder *b) {
        if (a->due.has_value() != b->due.has_value())
            return a->due.has_value();
        // Two orders without a due date must compare as equal here; the check on a->due also keeps
        // an empty optional from being read.
        return a->due && *a->due < *b->due;
    });
    return out;
}

// The collection calls made to a customer, oldest first, and the next planned contact: the debtors
// page and card read the same collection cases as the collections screen.
struct DebtorCalls
{
    // Points into the logs held by the pack's collections, so it is valid only while those are
    // unchanged.
    std::vector<const CollectionLog *> calls;
    std::optional<QDateTime> nextContact;
};

// Gathers over all of the customer's cases. Calls are taken from cases of any status, but the next
// contact comes from open cases only, and the earliest one wins.
DebtorCalls debtorCallsOf(const DemoPackState &pack, qint64 customerId)
{
    DebtorCalls out;
    for (const DemoCollection &c : pack.collections) {
        if (c.customer.id != customerId)
            continue;
        for (const CollectionLog &entry : c.log)
            if (entry.channel == u"call")
                out.calls.push_back(&entry);
        if (c.status == u"open" && c.nextActionAt && (!out.nextContact || *c.nextActionAt < *out.nextContact))
            out.nextContact = c.nextActionAt;
    }
    // Entries were appended case by case, so they need sorting by time across cases. An entry
    // without a time compares as an invalid QDateTime, which Qt orders before valid ones, so it
    // never displaces a dated call as the latest.
    std::stable_sort(out.calls.begin(), out.calls.end(), [](const CollectionLog *a, const CollectionLog *b) {
        return a->at.value_or(QDateTime()) < b->at.value_or(QDateTime());
    });
    return out;
}

// A missing moment becomes JSON null, not an empty string.
Json extrasMoment(const std::optional<QDateTime> &at)
{
    return at ? extrasText(at->toString(Qt::ISODate)) : Json();
}

// The written comment is preferred; the call's result stands in when there is none.
Json callNote(const CollectionLog &call)
{
    return call.comment.isEmpty() ? extrasText(call.result) : extrasText(call.comment);
}

// One customer's debt position, computed once and then used for filtering, sorting and output. It
// points into the books and owns neither the customer nor the orders.
struct DebtorLine
{
    const Counterparty *customer = nullptr;
    std::vector<const FakeOrder *> orders;
    Money debt;
    qint64 daysOverdue = 0;
    std::optional<QDate> nextDue;
    QString state;
};

// Sums the open orders and derives the state from their due dates. With today 10 June and orders
// due 1 June and 15 June, daysOverdue is 9, nextDue is 15 June and the state is "overdue". Without
// open orders the debt stays zero, which the list uses to drop the customer.
DebtorLine debtorLineOf(const FakeData &books, const Counterparty &c, const QDate &today)
{
    DebtorLine line;
    line.customer = &c;
    line.orders = openOrdersOf(books, c.id);
    for (const FakeOrder *o : line.orders) {
        line.debt += o->open();
        // An order due today is not late yet: it falls to the next branch and may become nextDue.
        // Late dates never become nextDue, and daysOverdue keeps the longest delay, not a sum.
        if (o->due && *o->due < today)
            line.daysOverdue = std::max(line.daysOverdue, o->due->daysTo(today));
        else if (o->due && (!line.nextDue || *o->due < *line.nextDue))
            line.nextDue = o->due;
    }
    // Overdue outranks soon, so one late order decides the state whatever else is coming.
    // Otherwise, on 10 June a next due date of 17 June is "soon" and 18 June is "ok". Open orders
    // without due dates also give "ok".
    if (line.daysOverdue > 0)
        line.state = QStringLiteral("overdue");
    else if (line.nextDue && today.daysTo(*line.nextDue) <= kExtrasSoonDays)
        line.state = QStringLiteral("soon");
    else
        line.state = QStringLiteral("ok");
    return line;
}

Json debtorRow(const DebtorLine &line, const DemoPackState &pack)
{
    Json row = Json::object();
    row["id"] = line.customer->id;
    row["name"] = extrasText(line.customer->name);
    row["orders"] = qint64(line.orders.size());
    row["phone"] = extrasText(line.customer->phone);
    row["state"] = extrasText(line.state);
    row["days_overdue"] = line.daysOverdue;
    row["next_due"] = line.nextDue ? extrasText(line.nextDue->toString(Qt::ISODate)) : Json();
    const DebtorCalls calls = debtorCallsOf(pack, line.customer->id);
    // The calls are sorted oldest first, so the last element is the latest call. The empty check
    // must come first, because back() on an empty vector is undefined.
    row["last_call"] = calls.calls.empty()
                           ? Json()
                           : Json{{"at", extrasMoment(calls.calls.back()->at)}, {"note", callNote(*calls.calls.back())}};
    row["next_contact_at"] = extrasMoment(calls.nextContact);
    row["debt"] = extrasNumber(line.debt);
    return row;
}

// Builds a line for each customer, filters, sorts, totals and only then cuts out the page, so the
// counts and totals describe the whole filtered list. The collection cases are read just for the
// rows of the page.
Json debtorsPage(const FakeData &books, const DemoPackState &pack, const QDate &today,
                 const std::optional<QueryMap> &query)
{
    const QString filter = extrasQuery(query, "filter");
    // An unknown filter is refused, whereas unreadable page numbers fall back to defaults. Empty
    // and "all" both mean no filter by state.
    if (!filter.isEmpty() && filter != u"all" && filter != u"overdue" && filter != u"soon")
        throw extrasBadQuery(QStringLiteral("filter"));
    // The needle is folded once here, before the loop compares it with every name and phone.
    const QString search = searchFolded(extrasQuery(query, "search").trimmed());
    // The lower bound of 1 also keeps the page count below from dividing by zero.
    const qint64 perPage = std::clamp<qint64>(extrasQueryInt(query, "per_page", 25), 1, kExtrasMaxPerPage);
    const qint64 page = std::max<qint64>(1, extrasQueryInt(query, "page", 1));

    std::vector<DebtorLine> lines;
    for (const Counterparty &c : books.customers) {
        DebtorLine line = debtorLineOf(books, c, today);
        if (!line.debt.isPositive())
            continue;
        if ((filter == u"overdue" || filter == u"soon") && line.state != filter)
            continue;
        if (!search.isEmpty() && !searchHas(c.name, search) && !searchHas(c.phone, search))
            continue;
        lines.push_back(std::move(line));
    }
    // Largest debt first; the stable sort keeps customers with equal debts in book order, so they
    // do not move between pages from one request to the next.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const DebtorLine &a, const DebtorLine &b) { return a.debt > b.debt; });

    Money total;
    for (const DebtorLine &l : lines)
        total += l.debt;
    const qint64 count = qint64(lines.size());
    // Rounds up: 51 lines at 25 per page give (51 + 24) / 25 = 3 pages. An empty list still
    // reports one page.
    const qint64 pages = std::max<qint64>(1, (count + perPage - 1) / perPage);
    Json data = Json::array();
    // For those 51 lines, page 3 covers only index 50, and page 4 starts at 75 and so returns an
    // empty array with the totals intact.
    for (qint64 i = (page - 1) * perPage; i < std::min(count, page * perPage); ++i)
        data.push_back(debtorRow(lines[std::size_t(i)], pack));
    Json meta = Json::object();
    meta["page"] = page;
    meta["per_page"] = perPage;
    meta["total"] = count;
    meta["total_pages"] = pages;
    meta["totals"] = Json{{"debt", extrasNumber(total)}, {"customers", count}};
    return Json{{"data", std::move(data)}, {"meta", std::move(meta)}};
}

// Answers for any customer in the books: one without debt gets a card with an empty debt_orders
// list, and only an unknown id is refused as not found.
Json debtorCard(const FakeData &books, const DemoPackState &pack, const QDate &today, qint64 id)
{
    const auto it = std::find_if(books.customers.begin(), books.customers.end(),
                                 [id](const Counterparty &c) { return c.id == id; });
    if (it == books.customers.end())
        throw extrasNotFound();
    const Counterparty &c = *it;
    Money ordersSum;
    Money paid;
    qint64 ordersTotal = 0;
    // This pass takes in settled orders too, so the count, sum and paid amount cover the
    // customer's whole history. The debt is summed separately below, from open orders alone.
    for (const FakeOrder &o : books.orders) {
        if (o.custId != id)
            continue;
        ++ordersTotal;
        ordersSum += o.total;
        paid += o.paid;
    }
    Json debtOrders = Json::array();
    Money debt;
    for (const FakeOrder *o : openOrdersOf(books, id)) {
        debt += o->open();
        // Zero stands for an order that is not late, is due today or has no due date. The due
        // check must come first, as the date is read through the optional.
        const qint64 late = o->due && *o->due < today ? o->due->daysTo(today) : 0;
        debtOrders.push_back(Json{{"number", extrasText(o->number)},
                                  {"days_overdue", late},
                                  {"due", o->due ? extrasText(o->due->toString(Qt::ISODate)) : Json()},
                                  {"debt", extrasNumber(o->open())}});
    }
    const DebtorCalls found = debtorCallsOf(pack, id);
    Json calls = Json::array();
    // Walks backwards to list the newest call first, the reverse of the stored order.
    for (auto it = found.calls.rbegin(); it != found.calls.rend(); ++it) {
        const CollectionLog &call = **it;
        // The next contact belongs to the customer, not to a single call, so it is put on the
        // newest entry and the others carry null.
        calls.push_back(Json{{"at", extrasMoment(call.at)},
                             {"by", extrasText(call.by)},
                             {"outcome", call.result.isEmpty() ? Json() : extrasText(call.result)},
                             {"note", extrasText(call.comment)},
                             {"next_contact_at", it == found.calls.rbegin() ? extrasMoment(found.nextContact) : Json()}});
    }
    // Any kind other than "individual" counts as a company, an empty kind included. For an
    // individual company_name is empty text, while name is filled in both cases.
    const bool company = c.kind != u"individual";
    Json customer = {{"company_name", extrasText(company ? c.name : QString())},
                     {"name", extrasText(c.name)},
                     {"phone", extrasText(c.phone)},
                     {"inn", extrasText(c.inn)},
                     {"address", Json()},
                     {"email", Json()}};
    Json summary = {{"orders_total", ordersTotal},
                    {"orders_sum", extrasNumber(ordersSum)},
                    {"paid", extrasNumber(paid)},
                    {"debt", extrasNumber(debt)}};
    return Json{{"data",
                 {{"customer", std::move(customer)},
                  {"summary", std::move(summary)},
                  {"debt_orders", std::move(debtOrders)},
                  {"calls", std::move(calls)}}}};
}

// A manager's bonus on one order: the rate's share of the order's sum, in whole soʻm.
Money bonusOn(const FakeOrder &o)
{
    return demoOrderBonus(o);
}

// A month's bonus counts as received once that month's payroll is paid out in full: the demo pays
// bonuses with the salaries of their month.
bool payrollMonthPaid(const FakeData &books, int year, int month)
{
    // Tells a month with no payroll rows from one fully paid: without it, an empty month would
    // pass the loop and count as paid.
    bool any = false;
    for (const FakePayroll &p : books.payroll) {
        if (p.year != year || p.month != month)
            continue;
        any = true;
        if (p.status != u"paid")
            return false;
    }
    return any;
}

bool payrollMonthExists(const FakeData &books, int year, int month)
{
    return std::any_of(books.payroll.begin(), books.payroll.end(),
                       [&](const FakePayroll &p) { return p.year == year && p.month == month; });
}

// The manager's employee id, or 0 when the name is no employee's.
qint64 bonusManagerId(const FakeData &books, const QString &name)
{
    for (const EmployeeRef &e : books.employees)
        if (e.name == name)
            return e.id;
    return 0;
}

// A customer with no entry gives an empty name, so their orders match none of the named managers.
// The lookup uses find so that the map is not changed.
QString managerOf(const FakeData &books, qint64 customerId)
{
    const auto it = books.customerManager.find(customerId);
    return it != books.customerManager.end() ? it->second : QString();
}

// Returns a pointer into the books, or null for an unknown id, which callers have to check.
const Counterparty *customerById(const FakeData &books, qint64 id)
{
    for (const Counterparty &c : books.customers)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The orders of a month whose customer belongs to the manager, by date.
std::vector<const FakeOrder *> bonusOrders(const FakeData &books, int year, int month, const QString &manager)
{
    // The month is that of the order's own date, not of its due date or payment. Orders of the
    // same day keep their book order.
    std::vector<const FakeOrder *> out;
    for (const FakeOrder &o : books.orders)
        if (o.date.year() == year && o.date.month() == month && managerOf(books, o.custId) == manager)
            out.push_back(&o);
    std::stable_sort(out.begin(), out.end(), [](const FakeOrder *a, const FakeOrder *b) { return a->date < b->date; });
    return out;
}

// Makes one row per month and manager. A month without payroll rows is left out even if it has
// orders, and so is a manager without orders in that month.
Json bonusesOfYear(const FakeData &books, const std::optional<QueryMap> &query, const QDate &today)
{
    const qint64 year = extrasQueryInt(query, "year", today.year());
    Json rows = Json::array();
    for (int month = 1; month <= 12; ++month) {
        if (!payrollMonthExists(books, int(year), month))
            continue;
        const bool paidOut = payrollMonthPaid(books, int(year), month);
        for (const QString &manager : books.managers) {
            const std::vector<const FakeOrder *> orders = bonusOrders(books, int(year), month, manager);
            if (orders.empty())
                continue;
            Money total;
            Money received;
            for (const FakeOrder *o : orders) {
                const Money bonus = bonusOn(*o);
                total += bonus;
                // Two conditions must hold: the month's payroll is paid out and the order carries
                // no debt. With bonuses of 300 and 200 in a paid month and the second order still
                // open, total is 500, received 300 and pending 200.
                if (paidOut && !o->open().isPositive())
                    received += bonus;
            }
            // The month is padded to two digits, as in "2025-03", which is the form the
            // single-month read requires.
            rows.push_back(Json{{"month", QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0')).toStdString()},
                                {"user_id", bonusManagerId(books, manager)},
                                {"user_name", extrasText(manager)},
                                {"orders", qint64(orders.size())},
                                {"total", extrasNumber(total)},
                                {"received", extrasNumber(received)},
                                {"pending", extrasNumber(total - received)}});
        }
    }
    return Json{{"data", {{"rows", std::move(rows)}, {"percent", kExtrasBonusPercent}}}};
}

// Lists the orders behind one row of the year's table, using the same order selection and the same
// rule for received, so the two views agree.
Json bonusesOfMonth(const FakeData &books, const std::optional<QueryMap> &query)
{
    // The pattern is anchored, so "2025-3" or trailing text is refused. It checks digits only:
    // "2025-13" passes and is caught by the range check below, which answers with an empty list.
    static const QRegularExpression monthText(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})")));
    const QRegularExpressionMatch m = monthText.match(extrasQuery(query, "month"));
    if (!m.hasMatch())
        throw extrasBadQuery(QStringLiteral("month"));
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const qint64 userId = extrasQueryInt(query, "user_id", 0);
    QString manager;
    // Names are resolved through the same lookup that fills user_id in the year's rows. An id that
    // matches no name leaves manager empty, and the answer is then an empty list, not an error.
    for (const QString &name : books.managers)
        if (bonusManagerId(books, name) == userId)
            manager = name;
    Json items = Json::array();
    if (manager.isEmpty() || month < 1 || month > 12)
        return Json{{"data", std::move(items)}};
    const bool paidOut = payrollMonthPaid(books, year, month);
    for (const FakeOrder *o : bonusOrders(books, year, month, manager)) {
        const Counterparty *c = customerById(books, o->custId);
        items.push_back(Json{{"number", extrasText(o->number)},
                             {"customer", extrasText(c ? c->name : QString())},
                             {"order_total", extrasNumber(o->total)},
                             {"amount", extrasNumber(bonusOn(*o))},
                             {"received", paidOut && !o->open().isPositive()}});
    }
    return Json{{"data", std::move(items)}};
}

// Missing text and an impossible date such as 2025-02-30 both give no value, so the caller's
// default applies instead of a refusal.
std::optional<QDate> extrasDate(const std::optional<QueryMap> &query, const char *key)
{
    const QDate date = QDate::fromString(extrasQuery(query, key), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The owners' shares of the period's cash result (money in from trade less money out for the trade)
// against what each took out. Owner money without an owner named counts as unassigned.
Json stakeholdersOf(const DemoFrame &d, const std::optional<QueryMap> &query, const QDate &today)
{
    const FakeData &books = d.ledger;
    // Each bound defaults on its own to the current calendar year. During 2025, a request with
    // only from=2026-01-10 therefore gets 2025-12-31 as its end and is refused by the check below.
    const QDate from = extrasDate(query, "from").value_or(QDate(today.year(), 1, 1));
    const QDate to = extrasDate(query, "to").value_or(QDate(today.year(), 12, 31));
    if (to < from)
        throw extrasBadQuery(QStringLiteral("to"));
    Money result;
    Money unassigned;
    std::map<qint64, std::pair<QString, Money>> withdrawn;
    // Keeps owners in the order they were first met; iterating the map would list them by id
    // instead.
    std::vector<qint64> order;
    // Finds or creates an owner's entry and returns it for adding to. The reference stays valid
    // while others are inserted, because std::map does not move its elements. The first name met
    // for an id is kept.
    const auto owner = [&](qint64 id, const QString &name) -> std::pair<QString, Money> & {
        if (!withdrawn.count(id)) {
            order.push_back(id);
            withdrawn[id] = {name, Money()};
        }
        return withdrawn[id];
    };
    // The books' own owner is entered before the journal is read, so the list has at least one
    // owner and that owner comes first, even with nothing withdrawn.
    owner(books.ownerRef().id.value_or(1), books.ownerRef().name);
    for (const MoneyRecord *each : d.journal()) {
        const MoneyRecord &r = *each;
        // Only posted records count, and legacy ones are skipped whatever their operation type.
        if (r.status != MoneyStatus::Posted || r.isLegacy)
            continue;
        const QDate day = r.date.date();
        // Both ends of the period are included.
        if (day < from || day > to)
            continue;
        switch (r.operationType) {
        case OperationType::OwnerOut:
            if (r.counterparty && r.counterparty->type == CounterpartyType::Owner)
                owner(r.counterparty->id.value_or(0), r.counterparty->name).second += r.amount;
            else
                unassigned += r.amount;
            break;
        // These types move the owner's money, shift it between accounts or carry balances over, so
        // they leave the trade result alone.
        case OperationType::OwnerIn:
        case OperationType::TransferIn:
        case OperationType::TransferOut:
        case OperationType::OpeningBalance:
        case OperationType::LegacyIn:
        case OperationType::LegacyOut:
            break;
        // Any type not named above counts towards the result, so a new operation type that is not
        // trade needs its own case here.
        default:
            result += r.signedAmount();
            break;
        }
    }
    Json list = Json::array();
    // The number of shares is the number of owners met, so this must follow the journal loop.
    // Apart from the books' own owner, someone enters the split only through a withdrawal within
    // the period.
    const std::vector<Money> accruals = demoEqualShares(result, order.size());
    // The share is shown, never computed with: the accruals above split the result exactly.
    const double share = order.empty() ? 0.0 : 100.0 / double(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const qint64 id = order[i];
        const auto &[name, out] = withdrawn[id];
        const Money &accrued = accruals[i];
        // Two owners give the integer 50, three give a real number near 33.33. The balance turns
        // negative for an owner who took out more than their share: 400 accrued less 500 withdrawn
        // is -100.
        list.push_back(Json{{"id", id},
                            {"name", extrasText(demoNameShown(name))},
                            {"percent", share == std::trunc(share) ? Json(qint64(share)) : Json(share)},
                            {"accrued", extrasNumber(accrued)},
                            {"withdrawn", extrasNumber(out)},
                            {"balance", extrasNumber(accrued - out)}});
    }
    return Json{{"data", {{"stakeholders", std::move(list)}, {"unassigned_withdrawn", extrasNumber(unassigned)}}}};
}

} // namespace

// Works in three steps: the path picks a family, the frame is awaited for that family, and the
// exact path then picks the reader. Path and query are taken by value, so they live in the
// coroutine's frame and the lambda's references to them hold after the wait.
QCoro::Task<Json> DemoExtrasApi::extrasGet(QString path, std::optional<QueryMap> query)
{
    // Twelve digits always fit a qint64, so the later conversion cannot overflow. A longer or
    // non-numeric id does not match and ends as not found.
    static const QRegularExpression debtorPath(QRegularExpression::anchoredPattern(QStringLiteral("/v1/debtors/([0-9]{1,12})")));
    // The same families the live client lets through; a path of no family is refused unsent.
    QString family;
    // The slash in the prefix test keeps a path such as "/v1/debtorsX" out of the family. Since
    // this check runs before the wait, a path of no family fails without visiting the frame.
    if (path == u"/v1/debtors" || path.startsWith(u"/v1/debtors/"))
        family = QStringLiteral("debtors");
    else if (path == u"/v1/bonuses" || path.startsWith(u"/v1/bonuses/"))
        family = QStringLiteral("bonuses");
    else if (path == u"/v1/finance/stakeholders" || path.startsWith(u"/v1/finance/stakeholders/"))
        family = QStringLiteral("stakeholders");
    else
        throw ApiError(QStringLiteral("INVALID_PATH"), QString());
    // Held in a named variable so that the visit lasts until the coroutine ends, past the reading
    // below, not just for this statement.
    const DemoVisit visit = co_await demo().waitFor(family);
    DemoFrame &d = demo();
    // Each family is read under the row of the operation that reads the same books, so the frame
    // applies that row's right and view: the customers' debts, the managers' pay, the owners' report.
    const char *reading = family == u"debtors"   ? "customerDebts"
                          : family == u"bonuses" ? "managerIncome"
                                                 : "managementReport";
    Json out = d.as(reading, [&d, &path, &query]() -> Json {
        const QDate today = d.today();
        // The debtors read the collection cases, which are seeded on first use.
        if (path.startsWith(u"/v1/debtors"))
            demoPackSeed(d);
        if (path == u"/v1/debtors")
            return debtorsPage(d.ledger, d.pack, today, query);
        if (const QRegularExpressionMatch m = debtorPath.match(path); m.hasMatch())
            return debtorCard(d.ledger, d.pack, today, m.captured(1).toLongLong());
        if (path == u"/v1/bonuses/monthly")
            return bonusesOfYear(d.ledger, query, today);
        if (path == u"/v1/bonuses/month")
            return bonusesOfMonth(d.ledger, query);
        if (path == u"/v1/finance/stakeholders")
            return stakeholdersOf(d, query, today);
        // Reached by a path within a known family that matches no endpoint, such as "/v1/bonuses"
        // alone.
        throw extrasNotFound();
    });
    co_return out;
}

} // namespace orv
