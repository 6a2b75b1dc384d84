// The seed of the demo books: a small printing firm from 1 January of the current year to today.
// Every draw comes from the ledger's own generator (seed 7), so one day gives the same books on every
// start and platform. Amounts are whole soʻm kept in Money; shares and roundings are integer steps.

#include "api/demo/demo_ledger.h"

#include "l10n/coded_text.h"
#include "money/firm_clock.h"

#include <QTime>

#include <algorithm>
#include <array>
#include <map>

namespace orv {

namespace {

struct EmployeeRow
{
    qint64 id;
    const char16_t *name;
    const char16_t *position;
    const char16_t *department;
};

// The flows below refer to these ids: 508 and 509 are the cashiers of the two cashboxes, 502, 506
// and 512 manage customers, 511 gets the large advance, and 500 and 507 are paid a salary in part.
// The position texts also have to match salaryBase() exactly.
const std::array<EmployeeRow, 14> kEmployees{{
    {500, u"Karimov Jasur", u"Chop etish ustasi", u"Sex"},
    {501, u"Usmonova Dilnoza", u"Zevardor", u"Moliya"},
    {502, u"Toshpoʻlatov Sardor", u"Menejer", u"Savdo"},
    {503, u"Abdullayeva Malika", u"Dizayner", u"Prepress"},
    {504, u"Ergashev Bobur", u"Mashina operatori", u"Sex"},
    {505, u"Yoʻldoshev Aziz", u"Haydovchi", u"Logistika"},
    {506, u"Nazarova Gulnora", u"Menejer", u"Savdo"},
    {507, u"Qodirov Shavkat", u"Kesish ustasi", u"Sex"},
    {508, u"Mirzayeva Nilufar", u"Kassir", u"Moliya"},
    {509, u"Xolmatov Rustam", u"Keldachi", u"Kelda"},
    {510, u"Saidov Oybek", u"Laminatsiya ustasi", u"Sex"},
    {511, u"Hasanov Otabek", u"Qadoqlovchi", u"Sex"},
    {512, u"Rashidova Kamola", u"Menejer", u"Savdo"},
    {513, u"Islomov Doniyor", u"Mashina operatori", u"Sex"},
}};

// Every fourth customer (the fourth, eighth, …) is a private person, named as a person is; the others
// are firms. A document names and signs for each as what it is.
const std::array<const char16_t *, 24> kCustomers{{
    u"Nur Print MChJ",    u"Andijon Qandolat MChJ", u"Fargʻona Tekstil",
    u"Qurbonova Dilnoza", u"Samarqand Non",         u"Sharq Farm",
    u"Bahor Kosmetika",   u"Tursunov Bekzod",       u"Zaze Zadoziver",
    u"Asaka Sut",         u"Margʻilon Ipak",        u"Yusupov Jahongir",
    u"Qoʻqon Shirinlik",  u"Golden Pack",           u"Buxoro Gilam",
    u"Rahimova Zuhra",    u"Yangi Avlod maktabi",   u"Silk Road Hotel",
    u"Orzu Mebel",        u"Sobirov Anvar",         u"Dilkash Restoran",
    u"Tong Sut",          u"Mehr Klinika",          u"Umarova Nodira",
}};

// A supplier's id is 300 plus its position, and the flows use those ids: 300 to 303 sell the
// purchase order items, 305 to 307 send the monthly bills, 308 the overdue bill and 309 the
// deliveries. Inserting a row would hand these roles to other names.
const std::array<const char16_t *, 10> kSuppliers{{
    u"Qogʻoz Savdo MChJ",
    u"Karton Plus",
    u"Boʻyoq Market",
    u"Plyonka Trade",
    u"Oq Saroy biznes markazi",
    u"Hududiy elektr tarmoqlari",
    u"Uztelecom",
    u"CTP Servis",
    u"Pichoq va Klishe",
    u"Tez Yetkaz logistika",
}};

struct CategoryRow
{
    const char16_t *code;
    // The text key of the name: the demo's own categories read in the reader's language.
    const char *nameKey;
    Direction direction;
    const char16_t *group;
    bool requiresComment;
    bool active;
    // Copied into the category as it stands; the seed does not count its own entries to get it.
    qint64 usedCount;
};

// Ids are given from 1 in this order, so they do not follow the codes: c4 stands third and gets id
// 3. The flows look categories up by code, which leaves the order free for them but not for the
// ids.
const std::array<CategoryRow, 18> kCategories{{
    {u"other_in", "sys.cat.otherIn", Direction::Inflow, u"other", true, true, 4},
    {u"rent_in", "sys.cat.rentIn", Direction::Inflow, u"rent", false, true, 1},
    {u"c4", "sys.cat.paper", Direction::Outflow, u"material", false, true, 12},
    {u"c5", "sys.cat.cardboard", Direction::Outflow, u"material", false, true, 12},
    {u"c6", "sys.cat.ink", Direction::Outflow, u"material", false, true, 12},
    {u"c7", "sys.cat.varnish", Direction::Outflow, u"material", false, true, 12},
    {u"c8", "sys.cat.film", Direction::Outflow, u"material", false, true, 12},
    {u"c9", "sys.cat.plates", Direction::Outflow, u"prepress", false, true, 12},
    {u"c10", "sys.cat.dies", Direction::Outflow, u"prepress", false, true, 12},
    {u"c11", "sys.cat.power", Direction::Outflow, u"utility", false, true, 12},
    {u"c12", "sys.cat.transport", Direction::Outflow, u"transport", false, true, 12},
    {u"c13", "sys.cat.rent", Direction::Outflow, u"rent", false, true, 12},
    {u"c14", "sys.cat.telecom", Direction::Outflow, u"communication", false, true, 12},
    {u"c15", "sys.cat.tax", Direction::Outflow, u"tax", false, true, 12},
    {u"c16", "sys.cat.bank", Direction::Outflow, u"bank", false, true, 12},
    {u"c17", "sys.cat.repair", Direction::Outflow, u"repair", false, true, 12},
    {u"c18", "sys.cat.otherOut", Direction::Outflow, u"other", true, true, 12},
    {u"old_ads", "sys.cat.oldAds", Direction::Outflow, u"other", false, false, 3},
}};

const std::array<const char16_t *, 12> kOrderItems{{
    u"Karton quti 1000 dona",
    u"Yorliq (etiketka) 50 000",
    u"Katalog A4 32 bet",
    u"Paket laminatsiyali",
    u"Vizitka 5 000",
    u"Plakat A2",
    u"Menyu kitobcha",
    u"Qadoq qutisi 3 000",
    u"Flayer A5 20 000",
    u"Kalendar 2027",
    u"Brend papka",
    u"Stiker rulon",
}};

// Lined up with the first four suppliers: a single draw in genPurchases() picks both, so position
// 0 pairs this first item with supplier 300.
const std::array<const char16_t *, 4> kPoItems{{
    u"Mel qogʻoz 115 g, 62×88",
    u"Karton 250–300 g",
    u"CMYK boʻyoq toʻplami",
    u"BOPP plyonka rulon",
}};

struct MaterialRow
{
    const char16_t *code;
    const char16_t *name;
    const char16_t *unit;
    const char16_t *group;
    qint64 price;
};

// genStock() draws row by row in this order, so a row inserted here changes the quantities of the
// rows after it.
const std::array<MaterialRow, 26> kMaterials{{
    {u"MP001", u"Mel qogʻoz 115 g 62×88", u"varaq", u"Qogʻoz", 1450},
    {u"MP002", u"Mel qogʻoz 130 g 70×100", u"varaq", u"Qogʻoz", 1980},
    {u"MP003", u"Mel qogʻoz 150 g 70×100", u"varaq", u"Qogʻoz", 2260},
    {u"MP004", u"Ofset qogʻoz 80 g 60×84", u"varaq", u"Qogʻoz", 690},
    {u"MP005", u"Samokleyka 80 g 50×70", u"varaq", u"Qogʻoz", 2450},
    {u"MP006", u"Dizayn qogʻoz 250 g", u"varaq", u"Qogʻoz", 5400},
    {u"KR001", u"Karton 250 g 70×100", u"varaq", u"Karton", 3900},
    {u"KR002", u"Karton 300 g 70×100", u"varaq", u"Karton", 4650},
    {u"KR003", u"Gofrokarton 3 qatlam", u"varaq", u"Karton", 7800},
    {u"KR004", u"Xrom-erzats 270 g", u"varaq", u"Karton", 4150},
    {u"BY001", u"Boʻyoq Cyan (Hostmann)", u"kg", u"Boʻyoq", 182000},
    {u"BY002", u"Boʻyoq Magenta (Hostmann)", u"kg", u"Boʻyoq", 186000},
    {u"BY003", u"Boʻyoq Yellow (Hostmann)", u"kg", u"Boʻyoq", 179000},
    {u"BY004", u"Boʻyoq Black (Hostmann)", u"kg", u"Boʻyoq", 158000},
    {u"BY005", u"Pantone 186 C", u"kg", u"Boʻyoq", 265000},
    {u"LK001", u"UV lak glyanes", u"kg", u"Boʻyoq", 98000},
    {u"LK002", u"Dispersion lak mat", u"kg", u"Boʻyoq", 74000},
    {u"PL001", u"BOPP plyonka glyanes 32 mkm", u"m", u"Plyonka", 1150},
    {u"PL002", u"BOPP plyonka mat 30 mkm", u"m", u"Plyonka", 1320},
    {u"PL003", u"Soft-touch plyonka", u"m", u"Plyonka", 3450},
    {u"SR001", u"CTP plastina 745×605", u"dona", u"Sarf", 64000},
    {u"SR002", u"Proyavitel CTP", u"l", u"Sarf", 42000},
    {u"SR003", u"Valik yuvish suyuqligi", u"l", u"Sarf", 38000},
    {u"SR004", u"Kley PVA", u"kg", u"Sarf", 26000},
    {u"SR005", u"Strech plyonka", u"rulon", u"Sarf", 95000},
    {u"SR006", u"Skotch 48 mm", u"dona", u"Sarf", 9500},
}};

QString str(const char16_t *s)
{
    // Without a length, fromUtf16() reads up to the terminating zero, so the argument has to be a
    // terminated string, as the literals in the tables are.
    return QString::fromUtf16(s);
}

QString seedPad(qint64 n, int width)
{
    // Fills with zeros up to the width and does not cut: 7 at width 5 gives 00007, while a longer
    // number keeps its digits.
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

qint64 salaryBase(const QString &position)
{
    // Matched by the exact position text, with the value after the loop for positions not listed.
    // genPayroll() takes 400000 off and adds up to 1300000, so a base of 6000000 gives an accrual
    // between 5600000 and 6900000.
    static const std::array<std::pair<const char16_t *, qint64>, 7> bases{{
        {u"Zevardor", 7200000},
        {u"Menejer", 6000000},
        {u"Chop etish ustasi", 7800000},
        {u"Dizayner", 6500000},
        {u"Kassir", 4800000},
        {u"Keldachi", 4600000},
        {u"Haydovchi", 4400000},
    }};
    for (const auto &[name, base] : bases)
        if (position == QStringView(name))
            return base;
    return 5200000;
}

// Money counts in minor units, so a step given in whole soʻm is multiplied by this before it meets
// minor().
const BigInt kTiyin = 100;

// Rounded down to a multiple of `stepSom` whole soʻm (amounts here are never negative).
Money floorTo(const Money &m, qint64 stepSom)
{
    const BigInt step = BigInt(stepSom) * kTiyin;
    // Integer division drops the remainder: 1234567 soʻm at a step of 50000 gives 24 steps,
    // 1200000 soʻm.
    return Money::fromMinor(m.minor() / step * step);
}

// Rounded up to a multiple of `stepSom` whole soʻm.
Money ceilTo(const Money &m, qint64 stepSom)
{
    const BigInt step = BigInt(stepSom) * kTiyin;
    // Adding step − 1 lifts whatever is above a multiple to the next one: 5000001 at a step of
    // 5000000 gives 10000000, while 5000000 stays as it is.
    return Money::fromMinor((m.minor() + step - 1) / step * step);
}

// num/den of an amount, cut to whole soʻm.
Money share(const Money &m, qint64 num, qint64 den)
{
    // Multiplies before dividing, so the fraction is not lost early: half of 1001 soʻm is 50050
    // tiyin, which is cut to 500 soʻm.
    return floorTo(Money::fromMinor(m.minor() * num / den), 1);
}

bool isSunday(const QDate &day)
{
    return day.dayOfWeek() == Qt::Sunday;
}

// A payment's comment, marked as a part payment when it leaves its document partly open.
QString partlyIf(const QString &comment, bool partly)
{
    // The comment goes in as a parameter of the coded text, so the mark can be worded for the
    // reader while the comment itself is kept whole.
    return partly ? codedText("sys.partly", {{QStringLiteral("text"), comment}}) : comment;
}

Json link(const char *key, qint64 value)
{
    Json links = Json::object();
    links[key] = value;
    return links;
}

} // namespace

FakeData::FakeData(const QDateTime &now)
    : m_now(firmClock(now))
{
    m_cashboxRefs = {cashbox1(), cashbox2()};
    cashboxCashiers = {{1, {508}}, {2, {509}}};
    build();
}

// The order of the steps is part of the seed. They draw from one generator, and later steps use
// what earlier ones left: the day flows pay orders, purchases and salaries that must already
// exist, the reversals search the finished flows, and the shifts count cash after the entries are
// in. Moving a step changes the books.
void FakeData::build()
{
    catalogs();
    for (const AccountRef &account : {cashbox1(), cashbox2(), bank3(), bank4()}) {
        Balance *b = balanceEntry(account);
        // Set before the first flow, because pickOut() chooses accounts by their current balance.
        b->current = b->opening;
    }
    const QDate start(today().year(), 1, 1);
    genOrders(start);
    genPurchases(start);
    genPayroll();
    for (QDate d = start; d <= today(); d = d.addDays(1))
        dayFlows(d);
    todayActivity();
    addReversals();
    bookSeedFacts();
    genShifts();
    genStock();
    refreshAccounts();
}

void FakeData::catalogs()
{
    setOpening(cashbox1(), Money::som(4500000));
    setOpening(cashbox2(), Money::som(800000));
    setOpening(bank3(), Money::som(26000000));
    setOpening(bank4(), Money::som(6000000));

    for (const EmployeeRow &row : kEmployees)
        employees.push_back(EmployeeRef{row.id, str(row.name), str(row.position), str(row.department),
                                        QStringLiteral("active")});
    // These pointers are read without a test, so the three ids have to stay in kEmployees and be
    // loaded by the loop above first.
    managers = {employee(502)->name, employee(506)->name, employee(512)->name};

    for (std::size_t i = 0; i < kCustomers.size(); ++i) {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = 100 + qint64(i);
        c.name = str(kCustomers[i]);
        c.phone = QStringLiteral("+998 9") + QString::number(m_rng.between(0, 9)) + u' ' +
                  QString::number(m_rng.between(100, 999)) + u' ' + QString::number(m_rng.between(10, 99)) +
                  u' ' + QString::number(m_rng.between(10, 99));
        c.inn = QString::number(300000000 + m_rng.between(0, 9999999));
        // The index starts at 0, so a remainder of 3 marks the fourth, the eighth and so on. It
        // has to agree with the order of names in kCustomers.
        c.kind = i % 4 == 3 ? QStringLiteral("individual") : QStringLiteral("company");
        customers.push_back(c);
        // The three managers take turns: customers 100, 101 and 102 get one each, and 103 starts
        // again with the first.
        customerManager[c.id] = managers.at(int(i % 3));
    }

    static const qint64 terms[] = {14, 21, 10, 7};
    for (std::size_t i = 0; i < kSuppliers.size(); ++i) {
        Counterparty s;
        s.type = CounterpartyType::Supplier;
        s.id = 300 + qint64(i);
        s.name = str(kSuppliers[i]);
        s.phone = QStringLiteral("+998 71 ") + QString::number(m_rng.between(200, 299)) + u' ' +
                  QString::number(m_rng.between(10, 99)) + u' ' + QString::number(m_rng.between(10, 99));
        s.inn = QString::number(604000000 + 27542 * qint64(i));
        // One firm can stand on both sides of the books: this supplier takes the name and inn of
        // its customer record but keeps its own id and phone. The customers therefore have to be
        // filled before the suppliers.
        if (const Counterparty *same = s.id == kBothSidesSupplier ? customer(kBothSidesCustomer) : nullptr) {
            s.name = same->name;
            s.inn = same->inn;
        }
        // The four terms repeat down the list, so supplier 300 gets 14 days and 304 gets 14 again.
        s.paymentTermsDays = terms[i % 4];
        suppliers.push_back(s);
    }

    qint64 id = 1;
    for (const CategoryRow &row : kCategories) {
        Category c;
        c.id = id++;
        c.code = str(row.code);
        c.name = codedText(row.nameKey);
        c.direction = row.direction;
        c.group = str(row.group);
        c.requiresComment = row.requiresComment;
        c.isActive = row.active;
        c.usedCount = row.usedCount;
        categories.push_back(c);
    }
}

void FakeData::genOrders(const QDate &start)
{
    qint64 id = 7000;
    // The next order comes one or two days later, so there is at most one a day and the ids rise
    // with the dates. dayFlows() and todayActivity() go through the list in this order, which
    // makes the oldest open order the first one considered.
    for (QDate d = start; d <= today(); d = d.addDays(m_rng.between(1, 2)), ++id) {
        FakeOrder o;
        o.id = id;
        o.custId = customers.at(std::size_t(m_rng.between(0, qint64(customers.size()) - 1))).id;
        // Gives totals from 2500000 to 22000000 soʻm in steps of 50000.
        o.total = Money::som(2500000) + floorTo(Money::som(m_rng.between(0, 19500000)), 50000);
        // About one order in fourteen gets no due date. The payments in dayFlows() that depend on
        // the due date pass such an order by, so it tends to stay open.
        if (m_rng.chance(13, 14)) {
            o.due = d.addDays(m_rng.between(7, 30));
            o.dueSource = QStringLiteral("auto");
        } else {
            o.dueSource = QStringLiteral("unknown");
        }
        // Year, month and a running number: the first order, id 7000 on 1 January 2026, becomes
        // QSM-2601-00100.
        o.number =
            QStringLiteral("QSM-") + seedPad(d.year() % 100, 2) + seedPad(d.month(), 2) + u'-' + seedPad(id - 6900, 5);
        o.item = str(kOrderItems[std::size_t(m_rng.between(0, qint64(kOrderItems.size()) - 1))]);
        o.date = d;
        orders.push_back(std::move(o));
    }
}

void FakeData::genPurchases(const QDate &start)
{
    qint64 id = 87;
    // The first purchase falls on 4 January and the next ones four to seven days apart, so on 1 to
    // 3 January the list stays empty and the loops over it do nothing.
    for (QDate d = start.addDays(3); d <= today(); d = d.addDays(m_rng.between(4, 7)), ++id) {
        FakePo p;
        p.id = id;
        const qint64 which = m_rng.between(0, 3);
        p.suppId = 300 + which;
        // Gives totals from 6000000 to 24000000 soʻm in steps of 50000.
        p.total = Money::som(6000000) + floorTo(Money::som(m_rng.between(0, 18000000)), 50000);
        p.item = str(kPoItems[std::size_t(which)]);
        p.number = QStringLiteral("PO-26-") + seedPad(id, 4);
        p.date = d;
        p.due = d.addDays(m_rng.between(7, 21));
        pos.push_back(std::move(p));
    }
}

void FakeData::genPayroll()
{
    qint64 id = 300;
    const int current = today().month();
    // Covers January up to the current month. Earlier months start as approved and are paid by
    // dayFlows() in the month after; the current month starts as draft.
    for (int m = 1; m <= current; ++m) {
        for (const EmployeeRef &e : employees) {
            FakePayroll row;
            row.id = id++;
            row.empId = e.id;
            row.year = today().year();
            row.month = m;
            row.accrued = Money::som(salaryBase(e.position) - 400000) +
                          floorTo(Money::som(m_rng.between(0, 1300000)), 10000);
            row.status = m < current ? QStringLiteral("approved") : QStringLiteral("draft");
            payroll.push_back(std::move(row));
        }
    }
    // Even employee ids of the current month are approved as well, so that month shows both
    // states: 500 is approved, 501 stays a draft.
    for (FakePayroll &row : payroll)
        if (row.month == current && row.empId % 2 == 0)
            row.status = QStringLiteral("approved");
}

bool FakeData::onDay(const QDate &day, int dayOfMonth) const
{
    if (day.day() == dayOfMonth)
        return true;
    // A planned day that falls on a Sunday moves to the Monday: for the 15th, the 16th matches
    // only when the 15th is a Sunday. That Sunday matches too, so a caller has to leave Sundays
    // out itself, as dayFlows() does by returning early; otherwise the flow would run twice.
    return day.day() == dayOfMonth + 1 && isSunday(QDate(day.year(), day.month(), dayOfMonth));
}

Ref FakeData::catRef(const QString &code) const
{
    const Category *c = catByCode(code);
    // An unknown code gives a reference with id 0 and the code as its name, so the caller gets a
    // usable value rather than a failure.
    return c ? Ref{c->id, c->name} : Ref{0, code};
}

CounterpartyRef FakeData::supplierRef(qint64 id) const
{
    const Counterparty *s = supplier(id);
    // An unknown supplier keeps its id and gets an empty name.
    return s ? s->ref() : CounterpartyRef{CounterpartyType::Supplier, id, QString(), std::nullopt};
}

CounterpartyRef FakeData::employeeRef(const EmployeeRef &employee) const
{
    return CounterpartyRef{CounterpartyType::Employee, employee.id, employee.name, std::nullopt};
}

std::optional<AccountRef> FakeData::pickOut(const Money &amount, bool preferCash) const
{
    // Tries the bank with more money first, then the other one, with the main cashbox last or,
    // when cash is preferred, first. The amount is not split: with 10000000 in one bank, 15000000
    // in the other and 4000000 in cash, a payment of 3000000 leaves the second bank, or the
    // cashbox when cash is preferred. The answer is empty when no single account covers it.
    std::vector<AccountRef> candidates{bank3(), bank4()};
    if (balanceOf(bank4()) > balanceOf(bank3()))
        std::swap(candidates[0], candidates[1]);
    if (preferCash)
        candidates.insert(candidates.begin(), cashbox1());
    else
        candidates.push_back(cashbox1());
    for (const AccountRef &a : candidates)
        if (balanceOf(a) >= amount)
            return a;
    return std::nullopt;
}

// Tells how much a back-dated entry may take out. An account opening at 5000000 that loses 4000000
// and then gains 6000000 ends at 7000000, but the answer is 1000000: taking out more would put it
// below zero in between.
Money FakeData::lowestBalanceFrom(const AccountRef &account, const QDate &day) const
{
    std::vector<std::pair<QDateTime, Money>> moves;
    for (const MoneyRecord &r : m_records)
        if (r.account == account && r.date.date() >= day)
            moves.emplace_back(r.paidAt.value_or(r.date), r.signedAmount());
    // Entries are ordered by their moment, which need not be the order they were written in. The
    // stable sort keeps the journal's order for equal moments, so the lowest point comes out the
    // same on every run.
    std::stable_sort(moves.begin(), moves.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    Money running = accountOpeningAt(account, day);
    // Starting from the day's opening makes an account without later moves answer with that
    // opening.
    Money lowest = running;
    for (const auto &move : moves) {
        running += move.second;
        lowest = std::min(lowest, running);
    }
    return lowest;
}

void FakeData::payCustomer(FakeOrder &order, const Money &amount, const AccountRef &account,
                           PostingExtras extras, const QString &comment, const QDate &day)
{
    const Counterparty *c = customer(order.custId);
    if (c)
        extras.counterparty = c->ref();
    // The whole amount goes to this one order and nothing is left unallocated, so the caller has
    // to pass no more than the order's open sum.
    extras.allocations = {Allocation{order.id, order.number, amount}};
    extras.unallocated = Money();
    addRecord(account, amount, comment, day, OperationType::CustomerIn, std::move(extras));
    // The order has to move together with its journal entry: the next flows read `paid` to decide
    // what is still open.
    order.paid += amount;
}

void FakeData::giveAdvance(const EmployeeRef &employee, const QDate &day, const Money &amount,
                           const QString &author, const QString &comment)
{
    std::optional<AccountRef> account;
    // The main cashbox is tried before the richer bank. When no account covers the amount, the
    // method returns with neither an entry nor an advance, so the two lists stay in step.
    if (balanceOf(cashbox1()) >= amount)
        account = cashbox1();
    else
        account = pickOut(amount);
    if (!account)
        return;
    FakeAdvance a;
    // The id comes from the list's size before the new advance is added: the first gets 40, the
    // second 41.
    a.id = qint64(advances.size()) + 40;
    a.empId = employee.id;
    a.date = day;
    a.total = amount;
    a.account = *account;
    a.year = day.year();
    a.month = day.month();
    a.createdBy = author;
    PostingExtras extras;
    extras.method = account->type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Card;
    extras.counterparty = employeeRef(employee);
    extras.links = link("salary_advance_id", a.id);
    extras.createdBy = author;
    // The entry is written before the advance is stored, because each names the other: the entry
    // links to the advance's id, and the advance keeps the entry's.
    const MoneyRecord r = addRecord(
        *account, amount,
        comment.isEmpty() ? codedText("sys.advance", {{QStringLiteral("month"), monthCoded(day.month())}}) : comment,
        day, OperationType::AdvanceOut, std::move(extras));
    a.payRecordId = r.id;
    advances.push_back(std::move(a));
}

void FakeData::monthly(const QDate &day, const QString &categoryCode, qint64 supplierId, const Money &amount)
{
    const Ref category = catRef(categoryCode);
    FakeExpense e;
    e.id = nextExpenseId();
    e.date = day;
    e.catId = category.id;
    e.total = amount;
    e.suppId = supplierId;
    e.due = day.addDays(5);
    e.text = codedText("sys.joined", {{QStringLiteral("first"), category.name},
                                      {QStringLiteral("second"), monthCoded(day.month())}});
    // Bills more than five days old are paid and newer ones stay open: one from ten days ago is
    // settled, one from three days ago is still owed. The books thus end with some recent bills
    // unpaid.
    const bool settle = day.daysTo(today()) > 5;
    expenses.push_back(e);
    if (!settle)
        return;
    const std::optional<AccountRef> account = pickOut(amount);
    // With no account able to cover it, the bill stays in the list as an open one.
    if (!account)
        return;
    QDate paidOn = day.addDays(m_rng.between(0, 3));
    if (paidOn > today())
        paidOn = day;
    PostingExtras extras;
    extras.counterparty = supplierRef(supplierId);
    extras.category = category;
    extras.links = link("expense_id", e.id);
    addRecord(*account, amount, e.text, paidOn, OperationType::ExpenseOut, std::move(extras));
    // The list holds its own copy of the bill, so the payment is set on the stored one; changing
    // `e` here would have no effect.
    expenses.back().paid = amount;
}

// Makes one day's money movements in numbered steps. Each step spends from the balances the
// earlier ones left and draws from the same generator, so neither the steps nor the days can be
// reordered without changing what follows. build() calls it once per day in date order.
void FakeData::dayFlows(const QDate &day)
{
    const bool sunday = isSunday(day);
    const QString cashier = cashierName();
    bool paidSomething = false;

    // 1. Customer payments against open orders.
    for (FakeOrder &order : orders) {
        if (sunday)
            break;
        if (!(order.total > order.paid))
            continue;
        const Money open = order.open();
        Money payment;
        // An order gets a first payment of 30 to just under 50 percent on its own day: a total of
        // 10000000 and a draw of 400000 give 4000000. An order made on a Sunday gets none, as the
        // loop stops before this.
        if (order.date == day) {
            payment = floorTo(share(order.total, m_rng.between(300000, 499999), 1000000), 10000);
        } else if (order.due && order.date < day) {
            // Days left until the due date. With one to four left there is an 8 percent chance of
            // a payment that day, and from the due date on 30 percent, or 3 percent for customers
            // whose id divides by five, so that their debts grow old. Earlier than four days
            // before, nothing comes.
            const qint64 k = day.daysTo(*order.due);
            qint64 perMille = 0;
            if (k >= 1 && k <= 4)
                perMille = 80;
            else if (k <= 0)
                perMille = order.custId % 5 == 0 ? 30 : 300;
            // The first draw decides whether the customer pays today, the second how much: seven
            // times in ten the whole open sum, otherwise half of it.
            if (perMille > 0 && m_rng.permille(perMille))
                payment = m_rng.permille(700) ? open : floorTo(share(open, 1, 2), 10000);
        }
        // Half of a small open sum can round down to zero; no entry is written then.
        if (!payment.isPositive())
            continue;
        if (payment > open)
            payment = open;
        PostingExtras extras;
        AccountRef account = cashbox1();
        // A payment that leaves part of its order open says so: the order it names stays owing.
        const bool partly = payment < open;
        QString comment = partlyIf(order.number + QStringLiteral(" · ") + order.item, partly);
        // Sixty-two percent of payments leave the cashbox for a bank, where the customer's id
        // picks the account. A fifth of those become Click payments, which go to bank3() whatever
        // the id.
        if (m_rng.permille(620)) {
            account = order.custId % 4 != 0 ? bank3() : bank4();
            if (m_rng.permille(200)) {
                account = bank3();
                extras.method = PayMethod::Click;
                extras.createdBy = QStringLiteral("Click");
                extras.source = QStringLiteral("click");
                comment = partlyIf(order.number + QStringLiteral(" · Click"), partly);
            }
        }
        // Click payments already carry their source and author. The others draw a source, and only
        // those taken into the cashbox are signed by the cashier.
        if (!extras.source) {
            if (account.type == AccountType::Cashbox)
                extras.createdBy = cashier;
            extras.source = m_rng.permille(300) ? QStringLiteral("telvari") : QStringLiteral("desktop");
        }
        payCustomer(order, payment, account, std::move(extras), comment, day);
        paidSomething = true;
    }

    // 2. Nothing else moves on a Sunday.
    if (sunday)
        return;

    // 3. A fallback income on a quiet day.
    if (!paidSomething && day != today()) {
        for (FakeOrder &order : orders) {
            if (!(order.total > order.paid) || order.date > day || order.custId % 5 == 0)
                continue;
            // Sixty percent, first cut to whole soʻm and then to ten thousands: an open sum of
            // 3333333 gives 1999999 and then 1990000.
            const Money payment = floorTo(share(order.open(), 60, 100), 10000);
            if (payment.isPositive())
                payCustomer(order, payment, bank3(), {},
                            partlyIf(order.number + QStringLiteral(" · ") + order.item, true), day);
            // One order is enough, so the loop ends here even when that order's payment rounded to
            // zero.
            break;
        }
    }

    // 4. Supplier payments of purchase orders due within two days.
    if (!onDay(day, 15)) {
        // These payments stay away from the day step 12 pays the salaries, so on that day the two
        // do not compete for the same balances.
        for (FakePo &po : pos) {
            if (!(po.total > po.paid) || po.date > day || day.daysTo(po.due) > 2)
                continue;
            // Supplier 301 is paid with a chance of 5 percent a day against 22 for the others, so
            // its orders tend to become overdue.
            if (!m_rng.permille(po.suppId == 301 ? 50 : 220))
                continue;
            const Money debt = po.debt();
            const Money amount = m_rng.permille(650) ? debt : floorTo(share(debt, 1, 2), 50000);
            if (!amount.isPositive())
                continue;
            // An order that no single account can cover is passed over and comes up again on the
            // next day; the ones after it still get their turn.
            const std::optional<AccountRef> account = pickOut(amount);
            if (!account)
                continue;
            PostingExtras extras;
            extras.counterparty = supplierRef(po.suppId);
            extras.links = link("purchase_order_id", po.id);
            addRecord(*account, amount, po.number + QStringLiteral(" · ") + po.item, day,
                      OperationType::SupplierOut, std::move(extras));
            po.paid += amount;
        }
    }

    // 5. The monthly bills. The workshop's rent is none of them: it is paid ahead for the year in January
    // and its template records each month's share (a month of rent is the template's amount, once).
    if (onDay(day, 10))
        monthly(day, QStringLiteral("c11"), 305,
                floorTo(Money::som(m_rng.between(3200000, 5400000)), 1000));
    if (onDay(day, 12))
        monthly(day, QStringLiteral("c14"), 306, Money::som(850000));
    if (onDay(day, 16))
        monthly(day, QStringLiteral("c9"), 307,
                floorTo(Money::som(m_rng.between(1500000, 4200000)), 10000));

    // 6. Turnover tax for the previous month.
    if (onDay(day, 20)) {
        const Money amount = floorTo(Money::som(m_rng.between(4000000, 9000000)), 1000);
        if (const auto account = pickOut(amount)) {
            PostingExtras extras;
            extras.category = catRef(QStringLiteral("c15"));
            addRecord(*account, amount,
                      codedText("sys.turnoverTax", {{QStringLiteral("month"), monthCoded(day.month() - 1)}}), day,
                      OperationType::ExpenseOut, std::move(extras));
        }
    }

    // 7. Deliveries.
    if (m_rng.permille(180)) {
        // The amount is drawn before an account is sought, so the generator advances equally
        // whether or not the money is there.
        const Money amount = floorTo(Money::som(m_rng.between(150000, 900000)), 5000);
        if (const auto account = pickOut(amount, true)) {
            PostingExtras extras;
            extras.counterparty = supplierRef(309);
            extras.category = catRef(QStringLiteral("c12"));
            extras.createdBy = cashier;
            addRecord(*account, amount, codedText("sys.seed.delivery"), day,
                      OperationType::ExpenseOut, std::move(extras));
        }
    }

    // 8. Office costs.
    if (m_rng.permille(50)) {
        const Money amount = floorTo(Money::som(m_rng.between(300000, 2500000)), 10000);
        if (const auto account = pickOut(amount, true)) {
            PostingExtras extras;
            extras.category = catRef(QStringLiteral("c18"));
            extras.createdBy = cashier;
            addRecord(*account, amount, codedText("sys.seed.office"), day,
                      OperationType::OtherOut, std::move(extras));
        }
    }

    // 9. The bank's monthly fee (in tiyin).
    if (day.day() == day.daysInMonth() || (day == today() && today().day() > 25)) {
        // Today stands in for the month's last day once the 25th has passed, so the running month
        // has its fee too. The fee is drawn in minor units, 38000 to 99000 soʻm with odd tiyin,
        // and is taken without looking at the balance.
        PostingExtras extras;
        extras.category = catRef(QStringLiteral("c16"));
        addRecord(bank3(), Money::fromMinor(m_rng.between(3800000, 9900000)),
                  codedText("sys.seed.bankFee"), day, OperationType::BankFeeOut,
                  std::move(extras));
    }

    // 10. Small advances, each employee on a day of its own.
    for (const EmployeeRef &e : employees) {
        // Ids that divide by three get no advance. For the others the id gives a day from the 6th
        // to the 22nd: 500 leaves 7 on division by 17, so its day is the 13th.
        if (e.id % 3 == 0 || !onDay(day, int(e.id % 17 + 6)))
            continue;
        giveAdvance(e, day, Money::som(1000000) + floorTo(Money::som(m_rng.between(0, 1000000)), 100000),
                    cashier);
    }

    // 11. One large advance late in the current month.
    if (day.year() == today().year() && day.month() == today().month() && today().day() > 20 &&
        onDay(day, 21)) {
        // This employee also gets between 1000000 and 2000000 in step 10. When both are paid,
        // together they exceed the month's accrual, which for this position is at most 6100000.
        if (const EmployeeRef *e = employee(511))
            giveAdvance(*e, day, Money::som(5500000), accountantName(),
                        codedText("sys.seed.familyAdvance"));
    }

    // 12. Salaries of the previous month.
    if (day.month() > 1 && onDay(day, 15)) {
        const int previous = day.month() - 1;
        const bool currentMonth = day.month() == today().month();
        for (FakePayroll &row : payroll) {
            if (row.year != day.year() || row.month != previous)
                continue;
            // The advances are set against the salary before the remainder is read, so only the
            // rest is paid out. When they cover it all, the row becomes paid without a journal
            // entry.
            applyAdvances(row);
            const Money remaining = row.remaining();
            if (remaining.isZero()) {
                row.status = QStringLiteral("paid");
                continue;
            }
            // In the current month two employees receive 60 percent of what is left, rounded down
            // to 100000: of 7000000 they get 4200000, and the row stays partially paid.
            const bool partial = currentMonth && (row.empId == 500 || row.empId == 507);
            const Money amount = partial ? floorTo(share(remaining, 60, 100), 100000) : remaining;
            // A part payment of a small remainder can round to zero: 150000 gives 90000 and then
            // nothing. The row then keeps the status it had.
            if (!amount.isPositive())
                continue;
            std::optional<AccountRef> account = pickOut(amount, row.empId % 2 == 0);
            if (!account) {
                // When no account covers the salary, the owner first pays in what the bank lacks,
                // rounded up to 5000000: for a salary of 6000000 with 2500000 in the bank, 3500000
                // is missing and 5000000 comes in. The bank can then pay without another check.
                PostingExtras owner;
                owner.counterparty = ownerRef();
                addRecord(bank3(), ceilTo(amount - balanceOf(bank3()), 5000000),
                          codedText("sys.seed.forSalaries"), day, OperationType::OwnerIn,
                          std::move(owner));
                account = bank3();
            }
            const EmployeeRef *e = employee(row.empId);
            PostingExtras extras;
            extras.method = account->type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Card;
            if (e)
                extras.counterparty = employeeRef(*e);
            extras.links = link("salary_id", row.id);
            const QString comment =
                partlyIf(codedText("sys.salary", {{QStringLiteral("month"), monthCoded(previous)}}), partial);
            addRecord(*account, amount, comment, day, OperationType::SalaryOut, std::move(extras));
            row.paid += amount;
            // Read after `paid` has grown, so a salary paid in full turns to paid in the same
            // pass.
            row.status = row.remaining().isZero() ? QStringLiteral("paid") : QStringLiteral("partially_paid");
        }
    }

    // 13. The owner invests.
    if (day == QDate(day.year(), 3, 16)) {
        PostingExtras extras;
        extras.counterparty = ownerRef();
        addRecord(bank3(), Money::som(20000000), codedText("sys.seed.laminator"), day,
                  OperationType::OwnerIn, std::move(extras));
    }

    // 14. The owner takes money out.
    std::vector<Money> withdrawals;
    if (day == QDate(day.year(), 6, 14))
        withdrawals.push_back(Money::som(25000000));
    if (day == QDate(day.year(), 4, 10))
        withdrawals.push_back(Money::som(10000000));
    // The running month gets a withdrawal on its 17th besides the fixed dates above. As those
    // include 14 June, June can hold two. Each is posted only if one account covers it whole.
    if (day.month() == today().month() && day.day() == 17)
        withdrawals.push_back(Money::som(today().month() == 6 ? 25000000 : 10000000));
    for (const Money &amount : withdrawals) {
        if (const auto account = pickOut(amount, true)) {
            PostingExtras extras;
            extras.counterparty = ownerRef();
            addRecord(*account, amount, codedText("sys.seed.personal"), day, OperationType::OwnerOut,
                      std::move(extras));
        }
    }

    // 15. Cash collection into the bank.
    if (balanceOf(cashbox1()) > Money::som(12000000) && day != today()) {
        // At least 5000000 stays in the cashbox: from 12300000, the 7300000 above that is cut to
        // 7000000, and 5300000 remains.
        const Money amount = floorTo(balanceOf(cashbox1()) - Money::som(5000000), 500000);
        // Both halves of the transfer carry this id, for example tg-3-14 on 14 March, which ties
        // them together. There is at most one collection a day, so month and day are enough within
        // the seeded year.
        const QString group =
            QStringLiteral("tg-") + QString::number(day.month()) + u'-' + QString::number(day.day());
        PostingExtras out;
        out.createdBy = cashier;
        out.links = Json::object();
        out.links["transfer_group_id"] = group.toStdString();
        // Copied before `out` is moved into the first entry; afterwards its contents could no
        // longer be relied on.
        PostingExtras in = out;
        // The till's side says what left it, not which bank account took it: a cashier reads no bank.
        addRecord(cashbox1(), amount, codedText("sys.cashCollected"), day,
                  OperationType::TransferOut, std::move(out));
        addRecord(bank3(), amount, codedText("sys.cashFromBox", {{QStringLiteral("from"), cashbox1().name}}), day,
                  OperationType::TransferIn, std::move(in));
    }
}

void FakeData::todayActivity()
{
    const QDate day = today();
    const QString cashier = cashierName();

    // 1. Three orders paid off: a payment that names an order closes it.
    int taken = 0;
    bool clickDone = false;
    for (FakeOrder &order : orders) {
        // Counts the orders chosen, so with fewer than three suitable ones all of them are paid.
        // Customers whose id divides by five are passed over, which keeps their debts on the
        // books.
        if (taken == 3)
            break;
        if (!(order.total > order.paid) || order.custId % 5 == 0)
            continue;
        ++taken;
        const Money amount = order.open();
        PostingExtras extras;
        const QString comment = order.number + QStringLiteral(" · ") + order.item;
        // Odd customer ids pay into the bank, the first of them through Click and the rest as bank
        // payments. Even ids pay cash to the cashier.
        if (order.custId % 2 != 0) {
            if (!clickDone) {
                clickDone = true;
                extras.method = PayMethod::Click;
                extras.createdBy = QStringLiteral("Click");
                extras.source = QStringLiteral("click");
                payCustomer(order, amount, bank3(), std::move(extras),
                            order.number + QStringLiteral(" · Click"), day);
            } else {
                extras.method = PayMethod::Bank;
                payCustomer(order, amount, bank3(), std::move(extras), comment, day);
            }
        } else {
            extras.createdBy = cashier;
            payCustomer(order, amount, cashbox1(), std::move(extras), comment, day);
        }
    }

    // 2. Today's delivery.
    if (balanceOf(cashbox1()) >= Money::som(420000)) {
        PostingExtras extras;
        extras.counterparty = supplierRef(309);
        extras.category = catRef(QStringLiteral("c12"));
        extras.createdBy = cashier;
        addRecord(cashbox1(), Money::som(420000), codedText("sys.seed.deliveryToday"), day,
                  OperationType::ExpenseOut, std::move(extras));
    }

    // 3. An open repair bill.
    {
        // No journal entry goes with this bill: it is there to be owed, with its due date three
        // days ahead.
        FakeExpense e;
        e.id = nextExpenseId();
        e.date = day.addDays(-4);
        e.catId = catRef(QStringLiteral("c17")).id;
        e.total = Money::som(2400000);
        e.suppId = 307;
        e.due = day.addDays(3);
        e.text = codedText("sys.seed.repair");
        expenses.push_back(std::move(e));
    }

    // 4. An overdue bill, partly paid.
    {
        FakeExpense e;
        e.id = nextExpenseId();
        e.date = day.addDays(-9);
        e.catId = catRef(QStringLiteral("c10")).id;
        e.total = Money::som(3800000);
        e.suppId = 308;
        e.due = day.addDays(-2);
        e.text = codedText("sys.seed.knives");
        // Paid in part eight days ago, when the bank could pay it then and on every day since.
        const bool advance = lowestBalanceFrom(bank3(), day.addDays(-8)) >= Money::som(1500000);
        // The bill and the journal follow the same flag. Either both show 1500000 or the bill is
        // wholly unpaid and no entry exists.
        e.paid = advance ? Money::som(1500000) : Money();
        PostingExtras extras;
        extras.counterparty = supplierRef(308);
        extras.category = catRef(QStringLiteral("c10"));
        // The links take the id here because the bill is moved into the list on the next line.
        extras.links = link("expense_id", e.id);
        expenses.push_back(std::move(e));
        if (advance)
            addRecord(bank3(), Money::som(1500000), codedText("sys.seed.knivesAdvance"),
                      day.addDays(-8), OperationType::ExpenseOut, std::move(extras));
    }

    // 5. Office costs.
    if (balanceOf(cashbox1()) >= Money::som(185000)) {
        PostingExtras extras;
        extras.category = catRef(QStringLiteral("c18"));
        extras.createdBy = cashier;
        addRecord(cashbox1(), Money::som(185000), codedText("sys.seed.office"), day,
                  OperationType::OtherOut, std::move(extras));
    }

    // 6. Half of the first open purchase order.
    for (FakePo &po : pos) {
        if (!(po.total > po.paid))
            continue;
        const Money debt = po.debt();
        // The bank has to hold more than the whole debt although only half is paid, so the payment
        // leaves it with more than half the debt's amount.
        if (balanceOf(bank3()) > debt) {
            const Money amount = floorTo(share(debt, 1, 2), 50000);
            if (amount.isPositive()) {
                PostingExtras extras;
                extras.counterparty = supplierRef(po.suppId);
                extras.links = link("purchase_order_id", po.id);
                addRecord(bank3(), amount, partlyIf(po.number + QStringLiteral(" · ") + po.item, true), day,
                          OperationType::SupplierOut, std::move(extras));
                po.paid += amount;
            }
        }
        // Only the first open purchase order is looked at. If the bank cannot afford it, no other
        // one is tried.
        break;
    }
}

void FakeData::addReversals()
{
    const QDateTime before = m_now.addDays(-12);
    // The ids are gathered first and the reversals made afterwards, so the journal is not being
    // walked while reverse() works on it.
    std::vector<qint64> ids;
    for (const MoneyRecord &r : m_records)
        if (r.operationType == OperationType::CustomerIn && r.status == MoneyStatus::Posted &&
            r.date < before)
            ids.push_back(r.id);
    const QString reason = codedText("sys.seed.wrongCustomer");
    // Counted from the end of the list: with 40 payments these are the ones at index 37 and 29. A
    // list that is too short skips the one it lacks.
    for (std::size_t fromLast : {std::size_t(3), std::size_t(11)}) {
        if (ids.size() < fromLast)
            continue;
        const qint64 id = ids[ids.size() - fromLast];
        QDateTime when;
        std::optional<AccountRef> account;
        Money amount;
        for (const MoneyRecord &r : m_records)
            if (r.id == id) {
                // The reversal is dated one day after its payment. As the payments are more than
                // twelve days old, that day lies in the past.
                when = r.date.addDays(1);
                account = r.account;
                amount = r.amount;
            }
        // A reversal takes the money out again on its day: as the money form, it may not leave that
        // day or any later one below zero.
        if (!account || lowestBalanceFrom(*account, when.date()) < amount)
            continue;
        reverse(id, reason, when, accountantName());
    }
}

void FakeData::bookSeedFacts()
{
    // Both are entries of a known moment: they draw nothing, so the generated year stays as it was.

    // The handover seeded as accepted: its cash was received two days ago and counted into the main
    // cashbox that day (the day after when that was a Sunday, with no shift open), before the day's
    // shift was closed; as any acceptance it is the customer's payment, settling its orders.
    QDate counted = today().addDays(-2);
    // When two days ago was a Sunday, the date moves to the Monday, which is yesterday, so it
    // stays before today either way.
    if (isSunday(counted))
        counted = counted.addDays(1);
    if (const Counterparty *c = customer(kHandoverCustomer)) {
        PostingExtras extras;
        extras.counterparty = c->ref();
        // Starts as the whole cash and shrinks by each share settled; the rest goes in as
        // unallocated. Of 5000000 with shares of 3000000 and 1500000, 500000 stays as an advance.
        // Shares and rest have to add up to the entry's amount.
        Money left = acceptedHandoverCash();
        for (const DocShare &share : settleCustomer(c->id, left)) {
            left -= share.amount;
            for (const FakeOrder &o : orders)
                if (o.id == share.id)
                    extras.allocations.push_back(Allocation{o.id, o.number, share.amount});
        }
        extras.unallocated = left;
        extras.createdBy = accountantName();
        // An accepted handover's entry from the start (no storno, as every such entry); the feature sets'
        // seed puts the handover's id in once it lays the handover down.
        extras.links = link("cash_handover_id", 0);
        extras.at = firmMoment(counted, QTime(10, 15));
        m_seedBookings.acceptedHandover =
            addRecord(cashbox1(), acceptedHandoverCash(),
                      codedText("sys.handoverCash", {{QStringLiteral("number"), QStringLiteral("NT-00098")}}),
                      counted, OperationType::CustomerIn, std::move(extras))
                .id;
    }

    // Money given to employees on account: from the main cashbox (the bank when the cashbox could not
    // spare it then and on every day since), an advance to the employee as every such issue is.
    for (const SeededOnAccount &seeded : kSeededOnAccount) {
        // Stays empty when the employee is missing or neither account can spare the money. It is
        // pushed all the same, so position n of the list belongs to position n of
        // kSeededOnAccount.
        std::optional<qint64> posted;
        const QDate day = today().addDays(-seeded.daysAgo);
        const Money amount = Money::som(seeded.som);
        const EmployeeRef *person = employee(seeded.employeeId);
        for (const AccountRef &account : {cashbox1(), bank3()}) {
            if (!person || lowestBalanceFrom(account, day) < amount)
                continue;
            PostingExtras extras;
            extras.counterparty = employeeRef(*person);
            extras.method = account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
            extras.createdBy = accountantName();
            // An accountable advance's entry from the start; the feature sets' seed puts the advance's id
            // in once it lays the advance down.
            extras.links = link("accountable_advance_id", 0);
            extras.links["accountable_move"] = "issue";
            extras.at = firmMoment(day, QTime(9, 30));
            posted = addRecord(account, amount, codedText("sys.seed.givenOnAccount"), day, OperationType::AdvanceOut,
                               std::move(extras))
                         .id;
            // Stops at the first account that can pay; without this the bank would post the same
            // advance a second time.
            break;
        }
        m_seedBookings.givenOnAccount.push_back(posted);
    }

    // The workshop's rent for the year, paid to its landlord ahead early in January from a bank account
    // that could pay it then and on every day since; what the landlord's bills do not take of it stays
    // ahead for the months to come.
    QDate paidOn(today().year(), 1, 3);
    if (isSunday(paidOn))
        paidOn = paidOn.addDays(1);
    // On 1 and 2 January the planned day is still ahead, so the payment is dated today instead.
    paidOn = std::min(paidOn, today());
    for (const AccountRef &account : {bank3(), bank4()}) {
        // The whole year's rent has to come from one account. If neither bank can spare it, no
        // entry is made and rentPaidAhead is left as it was.
        if (lowestBalanceFrom(account, paidOn) < yearlyWorkshopRent())
            continue;
        PostingExtras extras;
        extras.counterparty = supplierRef(kRentLandlord);
        extras.createdBy = accountantName();
        extras.at = firmMoment(paidOn, QTime(11, 0));
        m_seedBookings.rentPaidAhead =
            addRecord(account, yearlyWorkshopRent(), codedText("sys.seed.workshopRentAhead"), paidOn,
                      OperationType::SupplierOut, std::move(extras))
                .id;
        break;
    }
}

void FakeData::genShifts()
{
    qint64 id = 1;
    const QString cashier = cashierName();
    // The seed's entries are the shifts' by their day; what is posted after the seed belongs to the
    // shift open then.
    const std::size_t seedEnd = m_records.size();
    // Each shift opens on the cash in the box: the books' balance with the differences counted at
    // earlier closings that still wait for approval, so a shortage found at one closing is missing at
    // the next opening too.
    const auto inBox = [this](const QDateTime &at) {
        // The opening counts the books as they stood at the start of that day, before the day's
        // own entries, which belong to the shift itself.
        return accountOpeningAt(cashbox1(), at.date()) + pendingDiffs(cashbox1().id, at);
    };
    // Runs from the oldest day to yesterday and stores each shift before the next one opens, so
    // that a difference left by an earlier closing is there when the next opening cash is worked
    // out. Sundays have no shift and use up no id.
    for (int n = 20; n >= 1; --n) {
        const QDate day = today().addDays(-n);
        if (isSunday(day))
            continue;
        FakeShift s;
        s.id = id++;
        s.boxId = 1;
        s.openedBy = cashier;
        s.openTime = firmMoment(day, QTime(8, 45));
        s.openingCash = inBox(s.openTime);
        s.closeTime = firmMoment(day, QTime(19, 10));
        s.closedBy = cashier;
        // Both positions point to the end of the seeded journal, so a past shift's range by
        // position is empty and what is posted later cannot fall into it.
        s.firstPosition = seedEnd;
        s.endPosition = seedEnd;
        const Money difference = n == 6 ? -Money::som(15000) : Money();
        // The opening cash and both times have to be set before this line, as the expected balance
        // is worked out from the shift. The count equals it except six days ago, when it is 15000
        // soʻm short; if that day is a Sunday there is no shift and no shortage.
        s.countedCash = shiftModel(s).expectedBalance + difference;
        if (!difference.isZero()) {
            s.diffReason = codedText("sys.seed.shortChange");
            s.diffStatus = QStringLiteral("pending");
            s.closedByUserId = kCashierId;
        }
        m_shifts.push_back(std::move(s));
    }
    // Today's shift gets no closing time and no end position, and its range starts at the end of
    // the seed, so entries posted from now on fall to it.
    FakeShift open;
    open.id = id;
    open.boxId = 1;
    open.openedBy = cashier;
    open.openTime = firmMoment(today(), QTime(8, 40));
    open.openingCash = inBox(open.openTime);
    open.firstPosition = seedEnd;
    m_shifts.push_back(std::move(open));
}

void FakeData::genStock()
{
    // The draws are kept aside because the factor that scales them depends on the value of all the
    // materials used, which is known only after the last row.
    struct Drawn
    {
        qint64 open = 0, in = 0, out = 0;
    };
    std::vector<Drawn> drawn;
    qint64 rawOutSom = 0;
    for (const MaterialRow &m : kMaterials) {
        Drawn q;
        q.open = m_rng.between(40, 1400);
        // About three materials in ten receive nothing in the month, so their usage comes from the
        // opening stock alone.
        q.in = m_rng.permille(700) ? m_rng.between(50, 1500) : 0;
        // A share of 0.2 … 0.8 in millionths, rounded to the nearest whole unit.
        q.out = ((q.open + q.in) * m_rng.between(200000, 799999) + 500000) / 1000000;
        rawOutSom += q.out * m.price;
        drawn.push_back(q);
    }
    // A printing firm uses materials worth about two fifths of what it sells: the month's usage is
    // brought down to that share of the month's orders so far, every quantity by the same factor.
    const QDate first(today().year(), today().month(), 1);
    Money monthSales;
    for (const FakeOrder &o : orders)
        if (o.date >= first && o.date <= today())
            monthSales += o.total;
    // Takes 40 percent and turns tiyin into soʻm in one division: sales of 100000000 soʻm are
    // 10000000000 tiyin, and times 40 over 10000 that is 40000000. The product is formed as a
    // BigInt before it is narrowed to 64 bits.
    const qint64 targetSom = BigInt(monthSales.minor() * 40 / 10000).convert_to<qint64>();
    // Quantities are only ever scaled down. Without orders this month the target is zero and the
    // drawn quantities stay, instead of all becoming nothing.
    const bool scale = targetSom > 0 && rawOutSom > targetSom;
    const auto scaled = [&](qint64 qty) {
        // Multiplies first and adds half the divisor, so the result is rounded to the nearest
        // unit: with a target of 40000000 against 100000000, 250 becomes 100.
        return scale ? (qty * targetSom + rawOutSom / 2) / rawOutSom : qty;
    };

    qint64 id = 1;
    // `drawn` was filled in the order of kMaterials, so one index serves both.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const MaterialRow &m = kMaterials[i];
        StockValueRow row;
        row.materialId = id++;
        row.code = str(m.code);
        row.name = str(m.name);
        row.unit = str(m.unit);
        row.category = str(m.group);
        row.price = Money::som(m.price);
        // Scaling can round a small stock to zero; at least one unit is kept, so each material has
        // an opening quantity.
        const qint64 openQty = std::max<qint64>(scaled(drawn[i].open), 1);
        const qint64 inQty = scaled(drawn[i].in);
        // The three quantities are rounded one by one, which could let usage pass what was there.
        // The cap keeps the closing stock from going below zero.
        const qint64 outQty = std::min(scaled(drawn[i].out), openQty + inQty);
        row.openQty = double(openQty);
        row.inQty = double(inQty);
        row.outQty = double(outQty);
        // The sums come from the rounded whole quantities, not from the drawn ones, so quantity
        // times price agrees with the sum in the same row.
        row.openSum = Money::som(openQty * m.price);
        row.inSum = Money::som(inQty * m.price);
        row.outSum = Money::som(outQty * m.price);
        stock.push_back(std::move(row));
    }
}

} // namespace orv
