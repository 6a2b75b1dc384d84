// The frame of the demo's receivables, operations and security feature sets: the lazy seed, the
// permission set, the published features and the shared checks.

#include "api/demo/demo_pack_state.h"

#include "api/demo/demo_approvals.h"

#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "api/demo/demo_offers.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/debts.h"
#include "api/models/expenses.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "l10n/text_rules.h"

#include <algorithm>

namespace orv {

namespace {

// Returns the first row with the id, or null. The pointer goes into the vector itself, so it must
// not be kept across an insert or erase on that vector.
template<class T> T *demoPackFind(std::vector<T> &rows, qint64 id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [id](const T &row) { return row.id == id; });
    return it == rows.end() ? nullptr : &*it;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const AccountRef &packMainCashbox()
{
    static const AccountRef box = FakeData::cashbox1();
    return box;
}

Ref packCashboxRef()
{
    return Ref{packMainCashbox().id, packMainCashbox().name};
}

// An unknown id gives an empty name, not an error.
QString packEmployeeName(const DemoFrame &d, qint64 id)
{
    const EmployeeRef *e = d.ledger.employee(id);
    return e ? e->name : QString();
}

// The id is kept even when no employee has it; the ref then carries an empty name.
Ref packEmployeeRef(const DemoFrame &d, qint64 id)
{
    return Ref{id, packEmployeeName(d, id)};
}

// Like the employee ref: an unknown customer keeps its id and gets an empty name.
Ref packCustomerRef(const DemoFrame &d, qint64 id)
{
    const Counterparty *c = d.ledger.customer(id);
    return Ref{id, c ? c->name : QString()};
}


// Opens collection cases for the first eight customers that have overdue debt and are found in the
// ledger. Each gets two reminders and an opening log entry; the second case also gets a call with
// a promise to pay.
void packSeedCollections(DemoFrame &d, const QDate &today, const QDateTime &midnight)
{
    int i = 0;
    // The counter i counts the cases made, not the rows read, so skipped customers leave no gaps
    // in the ids.
    for (const CustomerDebt &row : d.customerRows(today)) {
        if (i >= 8)
            break;
        if (!(row.overdue > Money()))
            continue;
        const Counterparty *customer = d.ledger.customer(row.customer.id);
        if (!customer)
            continue;
        DemoCollection c;
        // Ids are fixed from the counter and do not come from nextId: at most 900 to 907.
        c.id = 900 + i;
        c.customer = demoPackParty(*customer);
        c.orders = demoOverdueOrders(d, customer->id, today);
        // The reminders name the first overdue order in ledger order, which need not be the
        // oldest. With no such order they carry none.
        std::optional<Ref> first;
        if (!c.orders.empty())
            first = Ref{c.orders.front().id, c.orders.front().number};
        c.overdueAmount = row.overdue;
        c.debt = row.debt;
        c.daysOverdue = row.daysOverdueMax;
        c.responsible = demoEmployeeByName(d, row.manager);
        c.stage = demoCollectionStage(c.daysOverdue);
        c.status = QStringLiteral("open");
        // Counted back from the seed day: a debt 12 days overdue has its case opened 12 days
        // before that midnight.
        c.openedAt = midnight.addDays(-c.daysOverdue);

        CollectionReminder sent;
        sent.order = first;
        sent.stage = QStringLiteral("+3");
        sent.channel = QStringLiteral("sms");
        sent.status = QStringLiteral("sent");
        sent.delivered = true;
        sent.attempts = 1;
        sent.at = midnight.addDays(-4);
        c.reminders.push_back(sent);
        CollectionReminder next;
        next.order = first;
        next.stage = QStringLiteral("+7");
        next.channel = QStringLiteral("sms");
        // Cases alternate so that both outcomes can be seen: the second, fourth and so on wait for
        // a reminder in two days, the others show one that failed after three attempts.
        if (i % 2 == 1) {
            next.status = QStringLiteral("pending");
            next.attempts = 0;
            next.at = midnight.addDays(2);
        } else {
            next.status = QStringLiteral("failed");
            next.delivered = false;
            next.attempts = 3;
            next.at = midnight.addDays(-1);
            next.error = codedText("demo.coll.outOfNetwork");
        }
        c.reminders.push_back(next);

        CollectionLog opened;
        opened.at = c.openedAt;
        opened.channel = QStringLiteral("system");
        opened.result = codedText("demo.coll.queued");
        c.log.push_back(opened);

        // The promise is written twice, on the case and in its log. The date, the amount and the
        // result must stay equal in both, or the case would contradict its own history.
        if (i == 1) {
            c.lastContactAt = midnight.addDays(-2);
            c.lastChannel = QStringLiteral("call");
            c.lastResult = codedText("demo.coll.promised");
            c.promisedDate = midnight.addDays(3);
            c.promisedAmount = Money::som(1500000);
            CollectionLog call;
            call.at = midnight.addDays(-2);
            call.channel = QStringLiteral("call");
            call.result = codedText("demo.coll.promised");
            call.comment = codedText("sys.seed.paysFriday");
            call.by = packEmployeeName(d, 502);
            call.promisedDate = midnight.addDays(3);
            call.promisedAmount = Money::som(1500000);
            c.log.push_back(call);
        }
        d.pack.collections.push_back(std::move(c));
        // Reached only when a case was stored; the continue branches above skip it.
        ++i;
    }
}

void packSeedNetting(DemoFrame &d, const QDate &today, const QDateTime &midnight)
{
    // The organisation that is both customer and supplier nets its two debts: 2 400 000 soʻm, or the
    // smaller debt (in whole hundred thousands) when one of them is below that. A netting settles its
    // whole amount on both sides.
    const Counterparty *customer = d.ledger.customer(FakeData::kBothSidesCustomer);
    const Counterparty *supplier = d.ledger.supplier(FakeData::kBothSidesSupplier);
    // Without both sides there is nothing to net, and the demo simply starts with no netting.
    if (!customer || !supplier)
        return;
    // Only positive open amounts are added, so an overpaid order does not lower the customer's
    // debt.
    Money customerOpen;
    for (const FakeOrder &o : d.ledger.orders)
        if (o.custId == customer->id && o.open().isPositive())
            customerOpen += o.open();
    // The supplier side has two sources: purchase orders, and expenses that are not cancelled and
    // still have something left to pay.
    Money supplierOpen;
    for (const FakePo &p : d.ledger.pos)
        if (p.suppId == supplier->id && p.debt().isPositive())
            supplierOpen += p.debt();
    for (const FakeExpense &e : d.ledger.expenses)
        if (e.suppId == supplier->id && !e.cancelled() && e.remaining().isPositive())
            supplierOpen += e.remaining();
    const Money smaller = std::min(customerOpen, supplierOpen);
    // Integer division drops the part below 100 000 soʻm, which is 10 000 000 minor units. A
    // smaller debt of 1 870 000 soʻm gives 1 800 000, one of 3 000 000 is capped at 2 400 000, and
    // one of 95 000 gives zero and seeds nothing.
    const Money amount = std::min(Money::som(2400000), Money::fromMinor(smaller.minor() / 10000000 * 10000000));
    if (!amount.isPositive())
        return;
    Netting n;
    // The id is taken only after the checks above, so a skipped netting uses none.
    n.id = d.pack.nextId();
    n.amount = amount;
    n.number = QStringLiteral("OH-%1-0001").arg(today.year());
    n.kind = QStringLiteral("netting");
    n.customer = demoPackParty(*customer);
    n.supplier = demoPackParty(*supplier);
    n.date = midnight.addDays(-12);
    n.reason = codedText("sys.seed.nettingReason", {{QStringLiteral("supplier"), supplier->name}});
    n.status = QStringLiteral("posted");
    n.createdBy = d.ledger.accountantName();
    n.createdAt = midnight.addDays(-12);
    n.serverCanReverse = true;
    // Stores a copy, so n is still whole for the settling call that follows.
    d.pack.nettings.push_back(n);
    demoSettleNetting(d, n);
}

// The first outflow category whose lower-cased Uzbek name holds the word, else the first outflow one.
Ref packOutflowCategory(const DemoFrame &d, const QString &word)
{
    // Remembers the first outflow category on the way, so the fallback needs no second pass.
    std::optional<Ref> first;
    for (const Category &c : d.ledger.categories) {
        if (c.direction != Direction::Outflow)
            continue;
        if (!first)
            first = Ref{c.id, c.name};
        // The name is read in Uzbek whatever language the app runs in, since the callers pass
        // Uzbek words, already in lower case.
        if (searchHas(readableTextIn(AppLang::Uz, c.name), word))
            return Ref{c.id, c.name};
    }
    // With no outflow category at all the result is an empty Ref.
    return first.value_or(Ref{});
}

// An unknown supplier keeps its id and gets an empty name.
Ref packSupplierRef(const DemoFrame &d, qint64 id)
{
    const Counterparty *s = d.ledger.supplier(id);
    return Ref{id, s ? s->name : QString()};
}

// Adds two expense templates, a rent prepaid for the year and a monthly internet bill. It only
// stores the templates; their months are recorded by demoRecordTemplateMonths, which therefore has
// to run afterwards.
void packSeedTemplates(DemoFrame &d, const QDate &today)
{
    ExpenseTemplate rent;
    rent.id = d.pack.nextId();
    rent.name = codedText("sys.seed.tplWorkshopRent");
    rent.category = packOutflowCategory(d, QStringLiteral("ijara"));
    // Paid ahead for the year in January: the payment is in the books (FakeData::seedBookings), and
    // each month recorded is settled from it.
    rent.supplier = packSupplierRef(d, FakeData::kRentLandlord);
    // The share is dereferenced directly, so the yearly rent must be an amount that
    // demoPrepaidShare can give a share for. The 12 here has to match prepaidMonths and the
    // January to December span below.
    rent.amount = *demoPrepaidShare(FakeData::yearlyWorkshopRent(), 12);
    rent.dayOfMonth = 5;
    rent.startMonth = Fmt::isoMonth(today.year(), 1);
    rent.endMonth = Fmt::isoMonth(today.year(), 12);
    rent.prepaidTotal = FakeData::yearlyWorkshopRent();
    rent.prepaidMonths = 12;
    rent.active = true;
    rent.status = QStringLiteral("active");
    rent.description = codedText("sys.seed.tplPrepaid");
    rent.revision = 1;
    d.pack.templates.push_back(std::move(rent));

    ExpenseTemplate net;
    net.id = d.pack.nextId();
    net.name = codedText("sys.seed.tplInternet");
    net.category = packOutflowCategory(d, QStringLiteral("aloqa"));
    net.supplier = packSupplierRef(d, 306);
    net.amount = Money::som(450000);
    net.dayOfMonth = 10;
    // Starts in March of the seed year and sets no end month. A demo first started in January or
    // February has this start still ahead of it.
    net.startMonth = Fmt::isoMonth(today.year(), 3);
    net.active = true;
    net.status = QStringLiteral("active");
    net.revision = 1;
    d.pack.templates.push_back(std::move(net));
}

// Seeds two advances and then ties each to the ledger entry that paid it out. The pairing is by
// position, so the advances must be added in the order of kSeededOnAccount and to an empty list.
void packSeedAdvances(DemoFrame &d, DemoRawKey key, const QDate &today, const QDateTime &midnight)
{
    const QString accountant = d.ledger.accountantName();
    // Each gave out money the books were seeded with (FakeData::seedBookings): the advance takes that
    // entry's account, and the entry names the advance.
    const auto seeded = [&d, &today](std::size_t i) {
        const FakeData::SeededOnAccount &s = FakeData::kSeededOnAccount[i];
        DemoAccountable a;
        a.id = d.pack.nextId();
        a.employee = packEmployeeRef(d, s.employeeId);
        a.amount = Money::som(s.som);
        a.issuedOn = today.addDays(-s.daysAgo);
        // A starting value only: when the ledger entry is found below, its account replaces this
        // one.
        a.account = packMainCashbox();
        return a;
    };

    DemoAccountable trip = seeded(0);
    trip.purpose = codedText("sys.seed.tripPurpose");
    trip.dueDate = midnight.addDays(3);
    trip.createdBy = accountant;
    d.pack.advances.push_back(std::move(trip));

    // This advance is two days past its due date and has one receipt of 420 000 soʻm reported
    // against it.
    DemoAccountable goods = seeded(1);
    goods.purpose = codedText("sys.seed.storeGoods");
    goods.dueDate = midnight.addDays(-2);
    goods.createdBy = accountant;
    AccountableItem receipt;
    receipt.id = d.pack.nextId();
    receipt.category = packOutflowCategory(d, QStringLiteral("xoʻjalik"));
    receipt.amount = Money::som(420000);
    receipt.description = codedText("sys.seed.receipt1184");
    receipt.kind = QStringLiteral("expense");
    receipt.status = QStringLiteral("active");
    receipt.date = midnight.addDays(-8);
    goods.items.push_back(receipt);
    // Its receipt is an expense of the books, as a reported one is.
    demoBookReceipt(d, goods, receipt);
    // Moved into the state only after the receipt is booked, because the booking call still works
    // on the local object.
    d.pack.advances.push_back(std::move(goods));

    const std::vector<std::optional<qint64>> &given = d.ledger.seedBookings().givenOnAccount;
    for (std::size_t i = 0; i < d.pack.advances.size(); ++i) {
        DemoAccountable &a = d.pack.advances[i];
        // Null when the seeded bookings have no entry at this position. The advance then keeps the
        // main cashbox and gets no link.
        const MoneyRecord *entry =
            i < given.size() && given[i] ? d.ledger.find(key, *given[i]) : nullptr;
        // Links both ways: the advance lists the record's id, and the record is given the
        // advance's id. Changing one side alone would break the trail between them.
        if (entry) {
            a.account = entry->account;
            a.recordIds.push_back(entry->id);
            d.ledger.setLink(key, entry->id, "accountable_advance_id", a.id);
        }
        // Written after the account is settled, so the issue move names the account the money
        // really left.
        AccountableMove issue;
        issue.kind = QStringLiteral("issue");
        issue.number = QStringLiteral("CHQ-%1").arg(a.id);
        issue.amount = a.amount;
        issue.date = DemoFrame::midnight(a.issuedOn);
        issue.account = Ref{a.account.id, a.account.name};
        a.moves.push_back(issue);
    }
}

// Adds three handovers that wait for acceptance and one already accepted. The list comes in as a
// parameter, while the ids still come from the pack state.
void packSeedHandovers(DemoFrame &d, DemoRawKey key, std::vector<CashHandover> &handovers, const QDate &today,
                       const QDateTime &midnight)
{
    const auto build = [&d, &handovers](int number, const Ref &holder, qint64 customerId, const Money &amount,
                                    const QDateTime &receivedAt, const QString &comment,
                                    std::optional<Ref> order) {
        CashHandover h;
        h.id = d.pack.nextId();
        // Pads the number to five digits: 101 becomes NT-00101.
        h.number = QStringLiteral("NT-%1").arg(number, 5, 10, QLatin1Char('0'));
        h.holder = holder;
        h.customer = packCustomerRef(d, customerId);
        h.order = std::move(order);
        h.amount = amount;
        h.receivedAt = receivedAt;
        h.comment = comment;
        h.status = QStringLiteral("pending");
        h.debtPolicy = QStringLiteral("on_accept");
        // Has to come after receivedAt and status are set, since the age is worked out from both.
        h.ageDays = demoHandoverAgeDays(d, h);
        handovers.push_back(std::move(h));
    };
    std::optional<Ref> firstOrder;
    // Looks for an order of customer 100 that still has debt, the same customer as in the first
    // handover below. If there is none, that handover names no order.
    for (const FakeOrder &o : d.ledger.orders)
        if (o.custId == 100 && o.open() > Money()) {
            firstOrder = Ref{o.id, o.number};
            break;
        }
    // The times count back from midnight of the seed day: 20 hours earlier is 04:00 the day
    // before. Seeded at 10:00, this cash has waited 30 hours and shows 1 day, while the next one,
    // at 15 hours, shows 0.
    build(101, demoEmployeeByName(d, packEmployeeName(d, 502)), 100, Money::som(2500000),
          midnight.addSecs(-20 * 3600), codedText("sys.seed.cashAtOffice"), firstOrder);
    build(102, demoEmployeeByName(d, packEmployeeName(d, 505)), 103, Money::som(800000),
          midnight.addSecs(-5 * 3600), codedText("sys.seed.cashOnDelivery"), std::nullopt);
    build(103, demoEmployeeByName(d, packEmployeeName(d, 502)), 105, Money::som(1200000),
          midnight.addSecs(-3 * 3600), QString(), std::nullopt);

    // Accepted already: its cash is the customer's payment the books were seeded with, and the handover
    // names that entry as an acceptance does.
    CashHandover done;
    // Filled in by hand because the helper above makes only pending handovers.
    done.id = d.pack.nextId();
    done.number = QStringLiteral("NT-00098");
    done.holder = demoEmployeeByName(d, packEmployeeName(d, 506));
    done.customer = packCustomerRef(d, FakeData::kHandoverCustomer);
    done.amount = FakeData::acceptedHandoverCash();
    done.receivedAt = midnight.addDays(-2);
    // Matches demoHandoverAgeDays, which gives 0 for a handover that is not pending.
    done.ageDays = 0;
    done.status = QStringLiteral("accepted");
    done.debtPolicy = QStringLiteral("on_accept");
    done.debtReduced = true;
    done.cashbox = packCashboxRef();
    done.counted = FakeData::acceptedHandoverCash();
    // When the seeded payment is missing, the handover is still shown as accepted but has no
    // record tied to it.
    if (const std::optional<qint64> cash = d.ledger.seedBookings().acceptedHandover) {
        d.pack.handoverRecords[done.id] = *cash;
        d.ledger.setLink(key, *cash, "cash_handover_id", done.id);
    }
    handovers.push_back(std::move(done));
}

// Gives draft approvals to the first three payroll rows of the previous and of the current month;
// later rows get no entry here.
void packSeedSalaryApprovals(DemoFrame &d, const QDate &today)
{
    // Taking the first of the month keeps the step back clean: from 31 March it lands on 1
    // February, and from January on December of the year before.
    const QDate current(today.year(), today.month(), 1);
    for (const QDate &month : {current.addMonths(-1), current}) {
        int n = 0;
        for (const FakePayroll &row : d.ledger.payroll) {
            if (row.year != month.year() || row.month != month.month())
                continue;
            DemoSalaryApproval state;
            // By position in the month: the first row is prepared by 501 at revision 1, the second
            // by 501 at revision 2, the third by 1 at revision 1.
            state.preparedBy = n == 2 ? 1 : 501;
            state.revision = n == 1 ? 2 : 1;
            state.status = QStringLiteral("draft");
            d.pack.salaryApprovals[row.id] = state;
            if (++n == 3)
                break;
        }
    }
}

} // namespace

// Lists the customer's orders that still have debt and whose due date has passed, in ledger order.
// Orders without a due date are left out.
std::vector<CollectionOrder> demoOverdueOrders(const DemoFrame &d, qint64 customerId, const QDate &today)
{
    std::vector<CollectionOrder> out;
    for (const FakeOrder &o : d.ledger.orders) {
        // Strictly before today: an order due today is not overdue yet, so daysOverdue below is at
        // least 1.
        if (o.custId != customerId || !o.open().isPositive() || !o.due || !(*o.due < today))
            continue;
        CollectionOrder order;
        order.id = o.id;
        order.number = o.number;
        order.debt = o.open();
        order.paymentDueDate = DemoFrame::midnight(*o.due);
        order.daysOverdue = o.due->daysTo(today);
        out.push_back(order);
    }
    return out;
}

// Voided items stay in the list but do not count, so voiding one raises the balance again.
Money DemoAccountable::reported() const
{
    Money sum;
    for (const AccountableItem &item : items)
        if (!item.voided())
            sum += item.amount;
    return sum;
}

// What the employee still has to account for. Given 1 000 000, with 420 000 reported and 100 000
// returned, 480 000 is left. With 1 200 000 reported and nothing returned it is -200 000, and
// reimbursing 200 000 brings it to zero.
Money DemoAccountable::balance() const
{
    return amount + reimbursed - reported() - returned;
}

// Worked out from the balance on each call and not stored, so it cannot fall behind the items,
// returns and reimbursements.
QString DemoAccountable::status() const
{
    const Money b = balance();
    if (b < Money())
        return QStringLiteral("overspent");
    if (b.isZero())
        return QStringLiteral("closed");
    return QStringLiteral("open");
}

// Null for an unknown id. As with the three lookups below, the pointer lasts only until the list
// it points into changes size.
DemoAccountable *DemoPackState::advance(qint64 id)
{
    return demoPackFind(advances, id);
}
DemoCollection *DemoPackState::collection(qint64 id)
{
    return demoPackFind(collections, id);
}
ExpenseTemplate *DemoPackState::expenseTemplate(qint64 id)
{
    return demoPackFind(templates, id);
}
Netting *DemoPackState::netting(qint64 id)
{
    return demoPackFind(nettings, id);
}

// Only a pending handover with a known time has an age. A time later than now gives 0 and not a
// negative number.
qint64 demoHandoverAgeDays(const DemoFrame &d, const CashHandover &h)
{
    if (!h.receivedAt || !h.pending())
        return 0;
    // Whole days since the cash was taken, counted from that moment: cash taken at 23:50 has not waited
    // a day at 00:06.
    return std::max<qint64>(0, h.receivedAt->secsTo(d.now()) / (24 * 3600));
}

// The current day of the demo, which can move on while it runs; seeds use demoPackSeedDay instead.
QDate demoPackToday(const DemoFrame &d)
{
    return d.today();
}

// Taken from the boot time, so a seed that runs late, on first use, still gets the dates it would
// have had at the start.
QDate demoPackSeedDay(const DemoFrame &d)
{
    return DemoFrame::day(d.bootTime).date();
}

QDateTime demoPackMidnight(const DemoFrame &d)
{
    return DemoFrame::midnight(demoPackSeedDay(d));
}

// Seeds the part of the pack that also changes the ledger. It has its own flag, so it can run
// before demoPackSeed, whose later call then does nothing.
void demoPackSeedBooks(DemoFrame &d)
{
    if (d.pack.booksSeeded)
        return;
    // Set before the work, so a call that arrives while seeding is under way returns at once.
    d.pack.booksSeeded = true;
    // The netting comes first, so it sums the supplier's open expenses before template months are
    // recorded. The seeds also draw from the same nextId, so another order would hand out other
    // ids.
    packSeedNetting(d, demoPackSeedDay(d), demoPackMidnight(d));
    packSeedTemplates(d, demoPackSeedDay(d));
    demoRecordTemplateMonths(d);
    // The advances given on account, and the receipt one of them reports, are in the books too.
    packSeedAdvances(d, DemoRawKey(), demoPackSeedDay(d), demoPackMidnight(d));
}

// Runs the whole seed once, on demand. Dates come from the seed day and not from the current one.
void demoPackSeed(DemoFrame &d)
{
    if (d.pack.seeded)
        return;
    // Set first: a seed that fails halfway never runs again over its own rows.
    d.pack.seeded = true;
    const QDate today = demoPackSeedDay(d);
    const QDateTime midnight = demoPackMidnight(d);
    // Runs before the books are seeded here, so unless they were seeded earlier the cases show the
    // debts as they stood before the netting was settled.
    packSeedCollections(d, today, midnight);
    demoPackSeedBooks(d);
    packSeedHandovers(d, DemoRawKey(), d.pack.handovers.raw(DemoRawKey()), today, midnight);
    packSeedSalaryApprovals(d, today);
}

// Starts from the user's own permissions and adds those of each accounting role held, so the
// rights of several roles add up. Codes granted to everyone come last, whatever the role.
QStringList demoPackPermissions(const DemoFrame &d)
{
    QStringList out = d.perms();
    const QStringList &roles = d.me().accountingRoles;
    // Skips codes already in the list, so overlapping roles leave no duplicates.
    const auto add = [&out](std::initializer_list<const char *> codes) {
        for (const char *code : codes)
            if (!out.contains(QLatin1String(code)))
                out.append(QString::fromLatin1(code));
    };
    if (roles.contains(u"director"))
        add({"accounting.receivables.view", "accounting.receivables.manage", "accounting.release.decide",
             "accounting.release.exception", "accounting.accountable.manage", "accounting.handover.accept",
             "audit.log.view", "audit.log.export", "salaries.salary.approve"});
    if (roles.contains(u"accountant"))
        add({"accounting.receivables.view", "accounting.receivables.manage", "accounting.release.decide",
             "accounting.accountable.manage", "accounting.handover.accept"});
    // The cashier records the cash they took outside the till and hands it over; the accountant
    // (or another cashier) accepts it.
    if (roles.contains(u"cashier"))
        add({"accounting.handover.accept", "accounting.handover.create"});
    for (const QString &code : d.grantedToAll)
        if (!out.contains(code))
            out.append(code);
    return out;
}

// Builds the full list on each call, so a changed role or grant counts from the next check on.
bool demoPackCan(const DemoFrame &d, const QString &permission)
{
    return demoPackPermissions(d).contains(permission);
}

// Returns quietly when the permission is held and throws a 403 error otherwise, so it belongs
// before the first change an operation makes.
void demoPackRequire(const DemoFrame &d, const QString &permission)
{
    if (!demoPackCan(d, permission))
        throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Bu amal uchun ruxsat yoʻq"), 403);
}

// Builds the switches from two sources: the permission list passed in and the access table asked
// through the frame. Both must describe the same user, or the switches would contradict each
// other.
OrderedMap<Feature> demoPackFeatures(const DemoFrame &d, const QStringList &p)
{
    const auto has = [&p](const char *code) { return p.contains(QLatin1String(code)); };
    OrderedMap<Feature> out;

    // A switch that stands for an operation is that operation's verdict in the access table.
    const auto may = [&d](const char *operation) { return demoAllows(d, operation); };

    Feature receivables;
    // Only this section can be switched off as a whole; ops and security stay enabled and leave
    // the decision to their flags.
    receivables.enabled = has("accounting.receivables.view");
    receivables.flags.insert(QStringLiteral("acts"), may("reconActs"));
    receivables.flags.insert(QStringLiteral("collections"), may("collections"));
    receivables.flags.insert(QStringLiteral("installments"), may("installments"));
    receivables.flags.insert(QStringLiteral("netting"), may("nettings"));
    receivables.flags.insert(QStringLiteral("finance_release"), may("financeApprovals"));
    receivables.flags.insert(QStringLiteral("can_manage"), may("createNetting"));
    receivables.flags.insert(QStringLiteral("release_exception"), has("accounting.release.exception"));
    out.insert(QStringLiteral("receivables"), receivables);

    Feature ops;
    ops.enabled = true;
    ops.flags.insert(QStringLiteral("attachments"), may("attachments"));
    // The owner's own right decides an upload (a payment's or an expense's): either opens the panel.
    ops.flags.insert(QStringLiteral("attachments_upload"),
                     has("payments.payment.create") || has("payments.payment.update"));
    ops.flags.insert(QStringLiteral("expense_templates"), may("expenseTemplates"));
    ops.flags.insert(QStringLiteral("expense_templates_manage"), may("createExpenseTemplate"));
    ops.flags.insert(QStringLiteral("accountable"), may("giveAccountable"));
    // Either right is enough, so a user who may only create handovers, or only list them, still
    // gets the section.
    ops.flags.insert(QStringLiteral("handovers"), may("cashHandovers") || may("createHandover"));
    ops.flags.insert(QStringLiteral("handover_accept"), may("acceptHandover"));
    ops.options.insert(QStringLiteral("handover_debt_policy"), d.pack.handoverDebtPolicy);
    out.insert(QStringLiteral("ops"), ops);

    Feature security;
    security.enabled = true;
    // These two report the state of the demo and not a right of the user.
    security.flags.insert(QStringLiteral("totp_required"), d.pack.totpRequired);
    security.flags.insert(QStringLiteral("totp_enabled"), d.pack.totpEnabled);
    security.flags.insert(QStringLiteral("audit_export"), has("audit.log.export"));
    // The audit section is offered in any case; without the view permission its option narrows to
    // "own".
    security.options.insert(QStringLiteral("audit"),
                            has("audit.log.view") ? QStringLiteral("all") : QStringLiteral("own"));
    out.insert(QStringLiteral("security"), security);
    return out;
}

// Matches the exact name and takes the first employee who has it. An unknown name is kept with id
// 0, so id 0 means that no employee was found.
Ref demoEmployeeByName(const DemoFrame &d, const QString &name)
{
    for (const EmployeeRef &e : d.ledger.employees)
        if (e.name == name)
            return Ref{e.id, e.name};
    return Ref{0, name};
}

// The name and phone are copied even when empty, but the requisites get only a filled inn and
// phone. The extra entries go in last, without that check.
PackParty demoPackParty(const Counterparty &party, const OrderedMap<QString> &extra)
{
    PackParty out;
    out.id = party.id;
    out.name = party.name;
    out.phone = party.phone;
    if (!party.inn.isEmpty())
        out.requisites.insert(QStringLiteral("inn"), party.inn);
    if (!party.phone.isEmpty())
        out.requisites.insert(QStringLiteral("phone"), party.phone);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        out.requisites.insert(it->first, it->second);
    return out;
}

// Returns the error and does not throw it, so the caller has to. The message appears twice, under
// the field and as the message of the whole error.
ApiError demoPackInvalid(const QString &field, const QString &message, const QString &code, Json details)
{
    FieldErrors errors;
    errors.insert(field, QStringList{message});
    return demoError(code, message, 422, std::move(details), std::move(errors));
}

// Spaces at the ends do not count: "  ab  " has 2 characters and is refused, "abcde" passes. The
// caller's text itself is not trimmed.
void demoPackReason(const QString &text, const QString &field)
{
    if (text.trimmed().size() >= 5)
        return;
    FieldErrors errors;
    errors.insert(field, QStringList{QStringLiteral("Kamida 5 belgi")});
    throw demoError(QStringLiteral("REASON_REQUIRED"), QStringLiteral("Sababni yozing (kamida 5 belgi)"), 422,
                   Json(), std::move(errors));
}

void demoPackReplay(const DemoFrame &d, const QString &key)
{
    // A key that a held write made a request under answers with that request, like the gate.
    demoHeldReplay(d, key);
}

// Turns the arguments into a gate request and leaves the decision to demoGated. The write is
// handed over as run and is not called here, so nothing may rely on it having happened before
// demoGated returns.
Json demoPackGate(DemoFrame &d, const DemoPackStateGateArgs &args, std::function<Json()> run)
{
    DemoGateRequest request;
    request.key = args.key;
    request.kind = args.kind;
    // Kind and operation carry the same value here.
    request.operation = args.kind;
    request.title = args.subject;
    request.gated = true;
    request.amount = args.amount;
    request.reason = args.reason;
    request.details = args.details;
    // A missing entity type or key is passed on as an empty text.
    request.entityType = args.entityType.value_or(QString());
    request.entityKey = args.entityKey.value_or(QString());
    return demoGated(d, request, std::move(run));
}

} // namespace orv
