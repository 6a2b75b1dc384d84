/*
 * Builds the customer register, with each row worked out from the orders and the journal at every
 * call. The listing first completes the ledger's customers, then reads the query, builds a row per
 * customer and drops those that fail the date, manager or search test. The remaining rows feed the
 * type and segment counts, and those that pass both of these filters are sorted and paged. Debts
 * and due dates are measured against the asked day, so another date can give the same customer
 * other figures.
 */
#include "api/demo/demo_referral_api.h"

#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/models/clients.h"
#include "money/format.h"
#include "l10n/text_rules.h"

#include <algorithm>
#include <array>

namespace orv {

namespace {

// Contact persons of the company customers that have one.
const std::map<qint64, QString> &clientContacts()
{
    static const std::map<qint64, QString> contacts{
        {100, QStringLiteral("Aliyev Rustam")},          {101, QStringLiteral("Jurayeva Madina")},
        {104, QStringLiteral("Sobirov Akmal")},          {109, QStringLiteral("Yusupova Shahnoza")},
        {113, QStringLiteral("Xudoyberdiyev Ulugʻbek")}, {191, QStringLiteral("Tursunov Farhod")},
    };
    return contacts;
}

Counterparty registerCustomer(qint64 id, const QString &kind, const QString &name, const QString &phone,
                              const QString &inn, bool blocked)
{
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = id;
    c.kind = kind;
    c.name = name;
    c.phone = phone;
    c.inn = inn;
    c.isBlocked = blocked;
    return c;
}

// Three customers the register shows besides the seed: two people (one blocked) and a firm.
void ensureNewClients(FakeData &ledger)
{
    static const std::array<Counterparty, 3> added{
        registerCustomer(190, QStringLiteral("individual"), QStringLiteral("Rahmonov Sherzod"),
                         QStringLiteral("+998 90 123 45 67"), QString(), false),
        registerCustomer(191, QStringLiteral("company"), QStringLiteral("Bosma Uyi MChJ"),
                         QStringLiteral("+998 71 234 56 78"), QStringLiteral("305123456"), false),
        registerCustomer(192, QStringLiteral("individual"), QStringLiteral("Karimova Zarina"),
                         QStringLiteral("+998 93 765 43 21"), QString(), true),
    };
    for (const Counterparty &c : added) {
        // Presence is tested by id, so calling this for every request adds each customer once.
        const bool present = std::any_of(ledger.customers.begin(), ledger.customers.end(),
                                         [&c](const Counterparty &x) { return x.id == c.id; });
        if (present)
            continue;
        ledger.customers.push_back(c);
        // The id picks the manager, so the choice is the same on every run with the same list:
        // with three managers, 190 leaves a remainder of 1 and gets the second.
        if (!ledger.managers.isEmpty())
            ledger.customerManager[c.id] = ledger.managers.at(int(c.id % ledger.managers.size()));
    }
}

// Keeps ASCII digits only, so that phones compare whatever their spacing: "+998 90 123 45 67"
// becomes "998901234567".
QString clientDigits(const QString &text)
{
    QString out;
    for (const QChar ch : text)
        if (ch >= u'0' && ch <= u'9')
            out.append(ch);
    return out;
}

// Carries plain dates beside the finished row: the listing filters by the creation date and
// compareClients sorts by all three, while the row itself holds them as midnight times.
struct ClientBuild
{
    ClientRow row;
    QDate created;
    std::optional<QDate> nextDue;
    std::optional<QDate> lastOrder;
};

// Fills one row from the customer's orders up to asOf and the matching journal entries. The window
// is the number of days ahead that count as due soon; bootDay serves only to date customers
// without orders.
ClientBuild clientRowOf(const FakeData &ledger, const std::vector<const MoneyRecord *> &journal,
                        const Counterparty &c, qsizetype position, const QDate &asOf, int window,
                        const QDate &bootDay)
{
    ClientBuild b;
    ClientRow &r = b.row;
    r.id = c.id;
    // The code comes from the place in the ledger's list, so the first customer is C-1. Reordering
    // the list or inserting into its middle would renumber the customers after that point.
    r.code = QStringLiteral("C-") + QString::number(position + 1);
    r.type = c.kind == u"individual" ? ClientType::Individual : ClientType::Company;
    r.name = c.name;
    if (r.type == ClientType::Company) {
        const auto it = clientContacts().find(c.id);
        r.contact = it == clientContacts().end() ? QString() : it->second;
        r.inn = c.inn;
    }
    r.phone = c.phone;
    if (const auto m = ledger.customerManager.find(c.id); m != ledger.customerManager.end()) {
        r.managerName = m->second;
        // The manager's id is the place in the managers list counted from 1. A name missing from
        // that list is still shown but gets no id, and a manager filter then drops the row.
        const qsizetype at = ledger.managers.indexOf(m->second);
        if (at >= 0)
            r.managerId = at + 1;
    }
    r.segment = QStringLiteral("regular");
    r.isBlocked = c.isBlocked;
    r.creditLimit = Money::som(20000000);

    std::vector<const FakeOrder *> orders;
    for (const FakeOrder &o : ledger.orders)
        if (o.custId == c.id && o.date <= asOf)
            orders.push_back(&o);
    // Oldest first: the first and last order dates below are read from the two ends of this list.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const FakeOrder *a, const FakeOrder *b) { return a->date < b->date; });
    std::vector<QDate> upcoming;
    for (const FakeOrder *o : orders) {
        ++r.ordersCount;
        r.ordersTotal += o->total;
        r.paid += o->paid;
        const Money open = o->open();
        // An overpaid order still counts in the order total and in paid, but must not lower the
        // debt of the others; its surplus is added to the advance further down.
        if (open < Money())
            continue;
        if (open == Money())
            continue;
        ++r.openOrders;
        r.debt += open;
        // Without a due date the order adds to the debt, yet is neither overdue nor due soon.
        if (!o->due)
            continue;
        // An order due on the asked day is not overdue yet. For 10 May, one due on 7 May is 3 days
        // late, while one due on 10 May goes to the upcoming dates.
        if (*o->due < asOf) {
            r.overdue += open;
            r.daysOverdueMax = std::max(r.daysOverdueMax, qint64(o->due->daysTo(asOf)));
        } else {
            upcoming.push_back(*o->due);
            // The window's last day is included: with 7 days from 10 May, an order due on 17 May
            // is due soon and one due on 18 May is not.
            if (*o->due <= asOf.addDays(window))
                r.dueSoon += open;
        }
    }
    // The advance the debt lists show: money paid ahead of any order (or overpaying one) less what was
    // given back of it, from the entries the user reaches.
    for (const FakeOrder *o : orders)
        if (o->paid > o->total)
            r.advance += o->paid - o->total;
    for (const MoneyRecord *m : journal)
        if ((m->operationType == OperationType::CustomerIn || m->operationType == OperationType::CustomerRefund) &&
            m->status == MoneyStatus::Posted && m->counterparty &&
            m->counterparty->type == CounterpartyType::Customer && m->counterparty->id == c.id &&
            m->date.date() <= asOf && m->unallocated)
            r.advance += *m->unallocated;
    std::sort(upcoming.begin(), upcoming.end());
    // Overdue dates never enter this list, so the next due date is the asked day or later, and
    // stays empty when nothing is upcoming.
    if (!upcoming.empty()) {
        b.nextDue = upcoming.front();
        r.nextDueDate = DemoFrame::midnight(upcoming.front());
    }
    // Below zero when the customer owes more than was paid ahead: an advance of 200 against a debt
    // of 500 gives -300.
    r.balance = r.advance - r.debt;
    if (!orders.empty()) {
        b.lastOrder = orders.back()->date;
        r.lastOrderAt = DemoFrame::midnight(orders.back()->date);
        r.firstOrderAt = DemoFrame::midnight(orders.front()->date);
        // The creation date is derived from the id and falls 5 to 24 days before the first order,
        // so no order is older than its customer. Id 191 leaves 11, which makes 16 days.
        b.created = orders.front()->date.addDays(-((c.id % 20) + 5));
    } else {
        // Without orders the date is counted from the boot day and not from asOf, so it stays put
        // when another day is asked for. Id 191 leaves 2, which makes 2 * 4 + 3 = 11 days before
        // it.
        b.created = bootDay.addDays(-((c.id % 7) * 4 + 3));
    }
    r.createdAt = DemoFrame::midnight(b.created);
    return b;
}

// Segments overlap: a customer with an overdue order is in ordered, debtors and overdue at once,
// so their counts do not add up to the number of customers. An empty or unknown segment accepts
// every row, which is how the listing expresses no filter.
bool clientInSegment(const ClientRow &r, const QString &segment)
{
    if (segment == u"ordered")
        return r.ordersCount > 0;
    if (segment == u"debtors")
        return r.debt > Money();
    if (segment == u"advance")
        return r.advance > Money();
    if (segment == u"due_soon")
        return r.dueSoon > Money();
    if (segment == u"overdue")
        return r.overdue > Money();
    if (segment == u"settled")
        return r.ordersCount > 0 && r.debt == Money();
    if (segment == u"no_orders")
        return r.ordersCount == 0;
    return true;
}

// Looks for the text in name, contact and code first, then for its digits in the phone and the tax
// number. An empty search matches every row.
bool clientMatches(const ClientRow &r, const QString &search)
{
    const QString q = searchFolded(search.trimmed());
    if (q.isEmpty())
        return true;
    if (searchHas(r.name + u' ' + r.contact + u' ' + r.code, q))
        return true;
    const QString digits = clientDigits(q);
    // One or two digits would hit nearly every phone, so numbers are searched from three digits
    // on: "90 123" becomes "90123" and finds "+998 90 123 45 67".
    if (digits.size() < 3)
        return false;
    return clientDigits(r.phone).contains(digits) || r.inn.contains(digits);
}

// Passed to paginate as the function that sums rows. The balance follows the rule of the single
// row, advance less debt.
OrderedMap<Money> clientTotals(const std::vector<ClientRow> &rows)
{
    Money ordersTotal, paid, debt, advance, overdue, dueSoon;
    for (const ClientRow &r : rows) {
        ordersTotal += r.ordersTotal;
        paid += r.paid;
        debt += r.debt;
        advance += r.advance;
        overdue += r.overdue;
        dueSoon += r.dueSoon;
    }
    return OrderedMap<Money>{{QStringLiteral("orders_total"), ordersTotal},
                             {QStringLiteral("paid"), paid},
                             {QStringLiteral("debt"), debt},
                             {QStringLiteral("advance"), advance},
                             {QStringLiteral("overdue"), overdue},
                             {QStringLiteral("due_soon"), dueSoon},
                             {QStringLiteral("balance"), advance - debt}};
}

// Orders two rows by the sort key: negative when a goes first, positive when b does, 0 when equal.
int compareClients(const ClientBuild &a, const ClientBuild &b, const QString &sort)
{
    const auto cmp = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Rows without the value go last whatever the direction.
    const auto cmpOptional = [&cmp](const std::optional<QDate> &x, const std::optional<QDate> &y,
                                    bool descending) {
        // With one date missing, the row that has it goes first; with both missing they are equal
        // and the caller's tie-break decides. This stands before the direction is looked at, so a
        // descending sort does not bring the empty ones to the top.
        if (!x || !y)
            return x ? -1 : (y ? 1 : 0);
        return descending ? cmp(*y, *x) : cmp(*x, *y);
    };
    if (sort == u"name")
        return cmp(a.row.name.toLower(), b.row.name.toLower());
    if (sort == u"-orders_count")
        return cmp(b.row.ordersCount, a.row.ordersCount);
    if (sort == u"-debt")
        return cmp(b.row.debt, a.row.debt);
    if (sort == u"-advance")
        return cmp(b.row.advance, a.row.advance);
    if (sort == u"-overdue")
        return cmp(b.row.overdue, a.row.overdue);
    if (sort == u"next_due")
        return cmpOptional(a.nextDue, b.nextDue, false);
    if (sort == u"-last_order")
        return cmpOptional(a.lastOrder, b.lastOrder, true);
    if (sort == u"-created")
        return cmpOptional(a.created, b.created, true);
    // Any other sort key, the default one included, ends here: the largest order total first.
    return cmp(b.row.ordersTotal, a.row.ordersTotal);
}

} // namespace

QCoro::Task<Paged<ClientRow>> DemoReferralApi::clients(ListQuery query)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("clients"));
    DemoFrame &d = demo();
    if (!d.can(QStringLiteral("customers.customer.finance")))
        throw demoError(QStringLiteral("FORBIDDEN"),
                       QStringLiteral("Mijozlar roʻyxatini koʻrishga ruxsatingiz yoʻq"), 403);
    // Has to run before the rows are built: it may grow the customers list, and the loop below
    // hands out references into that list.
    ensureNewClients(d.ledger);
    const QDate bootDay = d.bootTime.date();
    QDate asOf = bootDay;
    if (const std::optional<QString> text = query.p(QStringLiteral("as_of")))
        if (const std::optional<QDateTime> parsed = Fmt::parseDate(*text))
            asOf = parsed->date();
    // Seven days hold unless the query gives a whole number from 1 to 90. The filter is looked at
    // before the plain parameter, and a value out of range is ignored without an error.
    int window = 7;
    const std::optional<QString> windowText = query.f(QStringLiteral("due_within"))
                                                  ? query.f(QStringLiteral("due_within"))
                                                  : query.p(QStringLiteral("due_within"));
    if (windowText) {
        bool ok = false;
        const int value = windowText->toInt(&ok);
        if (ok && value >= 1 && value <= 90)
            window = value;
    }
    // A type other than the two known ones is cleared and means no type filter; an unknown segment
    // is treated alike below.
    QString type = query.f(QStringLiteral("type")).value_or(QString());
    if (type != u"individual" && type != u"company")
        type.clear();
    QString segment = query.f(QStringLiteral("segment")).value_or(QString());
    static const QStringList kSegments{QStringLiteral("ordered"),  QStringLiteral("debtors"),
                                       QStringLiteral("advance"),  QStringLiteral("due_soon"),
                                       QStringLiteral("overdue"),  QStringLiteral("settled"),
                                       QStringLiteral("no_orders")};
    if (!kSegments.contains(segment))
        segment.clear();
    const std::optional<QString> manager = query.f(QStringLiteral("manager_id"));

    // Holds the rows that pass everything except type and segment. Those two wait, because the
    // counts need rows that the filters would already have dropped.
    std::vector<ClientBuild> base;
    const std::vector<const MoneyRecord *> journal = d.journal();
    for (qsizetype i = 0; i < qsizetype(d.ledger.customers.size()); ++i) {
        ClientBuild b =
            clientRowOf(d.ledger, journal, d.ledger.customers[std::size_t(i)], i, asOf, window, bootDay);
        // Leaves out customers who did not exist yet on the asked day.
        if (b.created > asOf)
            continue;
        if (manager && (!b.row.managerId || QString::number(*b.row.managerId) != *manager))
            continue;
        if (!clientMatches(b.row, query.search))
            continue;
        base.push_back(std::move(b));
    }
    const auto typeOf = [](const ClientRow &r) { return code(r.type); };
    OrderedMap<qint64> typeCounts{
        {QStringLiteral("all"), 0}, {QStringLiteral("individual"), 0}, {QStringLiteral("company"), 0}};
    OrderedMap<qint64> segmentCounts{{QStringLiteral("all"), 0}};
    for (const QString &s : kSegments)
        segmentCounts.insert(s, 0);
    std::vector<ClientBuild> result;
    for (const ClientBuild &b : base) {
        // Each group of counts ignores its own filter and obeys the other, so it shows what a
        // switch would give. With companies and debtors chosen, a person in debt still raises the
        // count for individuals, and only then does the type check skip the row; that order must
        // stay.
        if (clientInSegment(b.row, segment)) {
            typeCounts.insert(QStringLiteral("all"), typeCounts.valueOr(QStringLiteral("all"), 0) + 1);
            typeCounts.insert(typeOf(b.row), typeCounts.valueOr(typeOf(b.row), 0) + 1);
        }
        if (!type.isEmpty() && typeOf(b.row) != type)
            continue;
        segmentCounts.insert(QStringLiteral("all"), segmentCounts.valueOr(QStringLiteral("all"), 0) + 1);
        for (const QString &s : kSegments)
            if (clientInSegment(b.row, s))
                segmentCounts.insert(s, segmentCounts.valueOr(s, 0) + 1);
        if (clientInSegment(b.row, segment))
            result.push_back(b);
    }
    const QString sort =
        query.sort.value_or(query.p(QStringLiteral("sort")).value_or(QStringLiteral("-orders_total")));
    std::sort(result.begin(), result.end(), [&sort](const ClientBuild &a, const ClientBuild &b) {
        if (const int c = compareClients(a, b, sort); c != 0)
            return c < 0;
        // Equal rows fall back to the name and then to the id. Ids settle the last ties, so the
        // order does not change from one page request to the next although std::sort is not
        // stable.
        const QString an = a.row.name.toLower();
        const QString bn = b.row.name.toLower();
        if (an != bn)
            return an < bn;
        return a.row.id < b.row.id;
    });
    std::vector<ClientRow> rows;
    rows.reserve(result.size());
    qint64 ordersCount = 0;
    for (ClientBuild &b : result) {
        ordersCount += b.row.ordersCount;
        rows.push_back(std::move(b.row));
    }
    // These counts cover all the rows found, not just those on the page.
    OrderedMap<qint64> counts{{QStringLiteral("customers"), qint64(rows.size())},
                              {QStringLiteral("orders_count"), ordersCount}};
    Paged<ClientRow> page = d.paginate(rows, query, std::move(counts), clientTotals);
    page.asOf = DemoFrame::midnight(asOf);
    Json types = Json::object();
    for (const auto &[key, n] : typeCounts)
        types[key.toStdString()] = n;
    Json segments = Json::object();
    for (const auto &[key, n] : segmentCounts)
        segments[key.toStdString()] = n;
    // Returns the day and the window actually used, so a request for 200 days reads 7 here.
    page.meta = Json{{"as_of", Fmt::iso(asOf).toStdString()},
                     {"due_within", window},
                     {"counts", Json{{"types", types}, {"segments", segments}}}};
    co_return page;
}

} // namespace orv
