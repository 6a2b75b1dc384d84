#pragma once

#include "api/demo/demo_raw.h"
#include "api/demo/demo_rng.h"
#include "api/json.h"
#include "api/models/accounts.h"
#include "api/models/debts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/payroll.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv {

// A customer order. Its open amount is total − paid.
struct FakeOrder
{
    qint64 id = 0;
    QString number;
    qint64 custId = 0;
    QString item;
    QDate date;
    Money total;
    std::optional<QDate> due;
    // "auto" (set at creation), "unknown" (no due date) or "manual" (changed by a user).
    QString dueSource;
    Money paid;
    std::vector<DueChange> dueChanges;

    Money open() const { return total - paid; }
};

// A supplier purchase order.
struct FakePo
{
    qint64 id = 0;
    QString number;
    qint64 suppId = 0;
    QString item;
    QDate date;
    Money total;
    QDate due;
    Money paid;

    Money debt() const { return total - paid; }
};

// An expense of the register: a supplier's bill to pay, an expense paid on the spot (a money-out entry
// of expense type makes one, paid in full) or a month a recurring template recorded.
struct FakeExpense
{
    qint64 id = 0;
    QDate date;
    qint64 catId = 0;
    Money total;
    qint64 suppId = 0;
    QDate due;
    QString text;
    Money paid;
    // "approved", or "cancelled" once the entry that made it was reversed: a cancelled expense is in no
    // list, owes nothing and counts nowhere.
    QString status = QStringLiteral("approved");
    // The money-out entry this expense was paid with when it was made, if it was made by one.
    std::optional<qint64> entryId;
    // The recurring template and month (from 0) that recorded it.
    std::optional<qint64> templateId;
    int templatePeriod = 0;
    // The receipt of an accountable advance this expense is: paid out of the money given on account.
    std::optional<qint64> accountableReceiptId;

    Money remaining() const { return total - paid; }
    bool cancelled() const { return status == u"cancelled"; }
};

// What one payment or netting settled on one document: a customer order ("order"), a supplier's
// purchase order ("po") or a supplier's bill ("expense"). A negative share takes back what was paid.
struct DocShare
{
    QString doc;
    qint64 id = 0;
    Money amount;

    friend bool operator==(const DocShare &, const DocShare &) = default;
};

// One employee's salary for one month.
struct FakePayroll
{
    qint64 id = 0;
    qint64 empId = 0;
    int year = 0;
    int month = 0;
    Money accrued;
    // Advances netted against this salary.
    Money deducted;
    Money paid;
    // "draft", "approved", "partially_paid" or "paid".
    QString status;

    // The payroll deductions withheld from the accrual: 2 % of it, to whole soʻm, cut to thousands.
    Money deduction() const;
    // What is left to pay of the net (accrued less deductions), never below zero.
    Money remaining() const;
};

// What a salary's next payment withholds of the advances: the parts, by the advance's place in the
// ledger's list, and what of the advances was still open for it.
struct AdvanceNetting
{
    std::vector<std::pair<std::size_t, Money>> parts;
    Money available;

    Money taken() const;
};

// A salary advance.
struct FakeAdvance
{
    qint64 id = 0;
    qint64 empId = 0;
    QDate date;
    Money total;
    AccountRef account;
    int year = 0;
    int month = 0;
    QString createdBy;
    Money deducted;
    Money returned;
    // "active", or "voided" once its payment was reversed.
    QString status = QStringLiteral("active");
    std::optional<qint64> payRecordId;

    // Neither netted nor returned yet, never below zero.
    Money open() const;
};

// A cash shift of one cashbox.
struct FakeShift
{
    qint64 id = 0;
    qint64 boxId = 0;
    QString openedBy;
    // Its day is the shift's day.
    QDateTime openTime;
    Money openingCash;
    std::optional<QDateTime> closeTime;
    QString closedBy;
    std::optional<Money> countedCash;
    QString diffReason;
    std::optional<qint64> closedByUserId;
    // "pending" while a difference waits for review, "approved" after it.
    std::optional<QString> diffStatus;
    std::optional<Ref> reviewedBy;
    std::optional<QDateTime> reviewTime;
    QString reviewComment;
    std::optional<qint64> adjustmentId;
    // Opened at the cash desk with the cash counted then: it holds the entries posted on its cashbox
    // while it is open, by their place in the journal, so an entry posted in the instant a shift closes
    // and the next opens falls in one of them only. A seeded shift holds the seed's entries of its day
    // and, while it stays open, every entry posted after the seed, whatever day that falls on.
    bool fromDesk = false;
    std::size_t firstPosition = 0;
    std::optional<std::size_t> endPosition;
};

// The named values of a posting; what is not given takes the ledger's default.
struct PostingExtras
{
    std::vector<Allocation> allocations;
    std::optional<qint64> cashShiftId;
    std::optional<Ref> category;
    std::optional<CounterpartyRef> counterparty;
    // Default: the accountant's name.
    std::optional<QString> createdBy;
    Json links = Json::object();
    // Default: cash for a cashbox, bank for a bank account.
    std::optional<PayMethod> method;
    std::optional<qint64> reversalOf;
    // Default: "desktop".
    std::optional<QString> source;
    std::optional<MoneyStatus> status;
    std::optional<Money> unallocated;
    // The moment it was made, for a seeded entry of a known time: such a posting draws no random office
    // hours, so the generated past around it stays as it was.
    std::optional<QDateTime> at;
};

// What money a supplier gives back takes back of the payments made to it: the part of each payment
// that was still ahead, and what each paid on the supplier's documents. `docs` are the documents'
// negative shares; `tie` names the payment of every part ({"payment", "doc", "id", "tiyin"}, doc "ahead"
// for money ahead).
struct SupplierTakeBack
{
    Money fromAhead;
    std::vector<DocShare> docs;
    Json tie = Json::array();

    // Everything taken: from ahead and from documents.
    Money taken() const;
};

// The mutation run of the books oracle (a test) leaves one named effect of a posting flow out of the
// books, to see the oracle fail on it: a leg ("leg:" and the flow, as demoBooksFlow names it), the debt
// a posting settles, the expense it records. Only that test sets it, through this one name; while it
// is empty, as in the product always, every effect runs.
void setDemoBooksMutantForTest(std::string_view effect);
// Whether the mutation run leaves this effect out.
bool demoBooksMutant(std::string_view effect);
// The flow an entry belongs to, by its type and links: "transfer.out", "handover.cash",
// "salary.payment", "money.customer_in" …
std::string demoBooksFlow(OperationType type, const Json &links);

// The demo server's books: the accounts with their opening and current balances, the catalogs, the
// money journal and the documents money settles, the cash shifts and the stock rows. Built and seeded
// from the moment given to the constructor (its day on the firm's clock is the last day of the seeded
// year); every time the books write is on the firm's wall clock.
//
// Only addRecord and reverse write the journal and move balances, so for every account the balance
// is its opening plus the signed amounts of its records. The documents are open to the operations,
// which update the document a posting settles; the ledger checks nothing: its callers do.
class FakeData
{
public:
    static constexpr qint64 kAccountantId = 501;
    static constexpr qint64 kCashierId = 508;

    explicit FakeData(const QDateTime &now);

    // What the seed of the feature sets stands on, booked with the books so that every read sees it:
    // the cash of the handover seeded as accepted (the customer's payment into the main cashbox), and
    // the year's workshop rent paid ahead to its landlord, which the seeded prepaid template's months
    // take month by month. None where the books could not book it (the bank could not pay the rent).
    struct SeedBookings
    {
        std::optional<qint64> acceptedHandover;
        std::optional<qint64> rentPaidAhead;
        // The money given on account to each seeded accountable advance, in kSeededOnAccount's order.
        std::vector<std::optional<qint64>> givenOnAccount;
    };
    // The seeded accountable advances' money: to whom, how much, how many days before the seed's day.
    struct SeededOnAccount
    {
        qint64 employeeId;
        qint64 som;
        int daysAgo;
    };
    static constexpr std::array<SeededOnAccount, 2> kSeededOnAccount{{{505, 1000000, 4}, {509, 600000, 10}}};
    static constexpr qint64 kHandoverCustomer = 107;
    static constexpr qint64 kRentLandlord = 304;
    // One organisation that is both a customer (it buys the firm's print) and a supplier (it sells the
    // firm board): one name and one tax number on both sides, the pair a netting joins.
    static constexpr qint64 kBothSidesCustomer = 100;
    static constexpr qint64 kBothSidesSupplier = 301;
    static Money acceptedHandoverCash() { return Money::som(350000); }
    static Money yearlyWorkshopRent() { return Money::som(12000000); }
    const SeedBookings &seedBookings() const { return m_seedBookings; }
    // Sets a link of a posted entry: the feature sets' seed names the handover the seeded cash belongs
    // to once it lays the handover down. False for an unknown id.
    bool setLink(DemoRawKey, qint64 recordId, const char *key, const Json &value);
    // A step added to a record's history (an approval of the write that booked it); false for an unknown id.
    bool addEvent(DemoRawKey, qint64 recordId, AuditEvent event);

    const QDateTime &now() const { return m_now; }
    // The running server's clock. Set once the seed is built: from then on a posting carries the time it
    // is made at (the seed's random office hours are only for the generated past).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The journal, the shifts and the accounts belong to cash desks and bank accounts: they are read
    // and changed with the key (demo_raw.h), which the frame holds to hand them out as the running
    // operation lets the user reach them (DemoFrame::journal, record, post …).

    // The journal in posting order.
    const std::vector<MoneyRecord> &records(DemoRawKey) const { return m_records; }
    // The record with this id, or none; an index lookup, whatever the journal's length.
    const MoneyRecord *find(DemoRawKey, qint64 id) const { return find(id); }
    // The orders the journal's lists sort by: by the paid moment (else the day), or by the absolute
    // amount. Equal keys keep posting order in both directions, as a stable sort would.
    enum class JournalOrder { OldestFirst, NewestFirst, SmallestFirst, LargestFirst };
    // The journal's positions in that order: kept sorted while posting (O(log n) a post) and laid out
    // flat on the first read after a post, so a list walks an array and sorts nothing.
    const std::vector<std::size_t> &positions(DemoRawKey, JournalOrder order) const { return positions(order); }
    const MoneyRecord &atPosition(DemoRawKey, std::size_t position) const { return m_records[position]; }
    // The day of the record at a position, kept beside the journal: filters need no date arithmetic.
    const QDate &dayAt(DemoRawKey, std::size_t position) const { return m_days[position]; }
    // Appends a record and moves its account's balance. `date` is the record's day.
    MoneyRecord addRecord(DemoRawKey, const AccountRef &account, const Money &amount, const QString &comment,
                          const QDate &date, OperationType type, PostingExtras extras = {})
    {
        return addRecord(account, amount, comment, date, type, std::move(extras));
    }
    // Posts the counter-record of the record with this id and marks the record reversed in place;
    // unwinds the allocations and links it settled. `at` defaults to now, `by` to the accountant.
    // An id that is not in the journal changes nothing and gives none.
    std::optional<MoneyRecord> reverse(DemoRawKey, qint64 recordId, const QString &reason,
                                       std::optional<QDateTime> at = std::nullopt,
                                       std::optional<QString> by = std::nullopt)
    {
        return reverse(recordId, reason, std::move(at), std::move(by));
    }
    // Gives the record with this id another method, in place; no balance moves. None for an unknown id.
    std::optional<MoneyRecord> setMethod(DemoRawKey, qint64 recordId, PayMethod method);

    // Settles an amount on a counterparty's open documents, the earliest due first (those without a due
    // date last, then by date and id), as the money form offers them: a customer's orders, a supplier's
    // purchase orders and bills. Applies and returns the shares; what is left over settles nothing.
    std::vector<DocShare> settleCustomer(qint64 customerId, const Money &amount);
    std::vector<DocShare> settleSupplier(qint64 supplierId, const Money &amount);
    // The shares `settleSupplier` would take, without applying them.
    std::vector<DocShare> planSupplier(qint64 supplierId, const Money &amount) const;
    // What money the supplier gives back takes back, not applied: from the payments made to it, the
    // latest payment first, first what each left ahead, then what each paid on documents (its latest
    // document first); less what standing refunds took already. `only` keeps to one document ("po" or
    // "expense" and its id), and then nothing comes from ahead. Without an amount: everything that can
    // be given back.
    SupplierTakeBack planSupplierTakeBack(qint64 supplierId, std::optional<Money> amount,
                                          std::optional<std::pair<QString, qint64>> only = std::nullopt) const;
    // Settles the supplier's open documents from the money it holds of ours: the oldest payment's part
    // ahead first, on the earliest due document first; each payment names what it settled and keeps
    // less ahead. Whatever opens a document of the supplier or frees money paid to it calls this, so a
    // supplier never shows a debt beside money of ours it holds.
    void settleSupplierAhead(qint64 supplierId);
    // Whether a standing (not reversed) refund names this payment.
    bool hasStandingRefunds(qint64 paymentId) const;
    // Each document's paid amount grows by its share (`sign` -1 gives the shares back).
    void applyShares(const std::vector<DocShare> &shares, int sign = 1);
    static Json sharesJson(const std::vector<DocShare> &shares);
    static std::vector<DocShare> sharesOf(const Json &json);
    // Money a customer paid that settles no order (ahead of any order), less what was given back of it,
    // plus what overpays an order; days after `asOf` do not count.
    Money customerAdvance(qint64 customerId, std::optional<QDate> asOf = std::nullopt) const;
    // Money paid to a supplier that settles no document, less what the supplier gave back of it;
    // negative when the supplier gave back more than was paid to it.
    Money supplierAhead(qint64 supplierId) const;
    FakeExpense *expense(qint64 id);
    const FakeExpense *expense(qint64 id) const;

    Money balanceOf(DemoRawKey, const AccountRef &account) const { return balanceOf(account); }
    // Zero for an account without one (a cashbox made at run time).
    Money openingOf(DemoRawKey, const AccountRef &account) const { return openingOf(account); }
    // The balance at the start of the day: the opening plus the records dated before it.
    Money accountOpeningAt(DemoRawKey, const AccountRef &account, const QDate &day) const
    {
        return accountOpeningAt(account, day);
    }
    // The sum over every cashbox (archived ones included) or over the bank accounts.
    Money openingAt(DemoRawKey, const QDate &day, AccountType type) const { return openingAt(day, type); }
    // The accounts with a balance: every cashbox and bank account, in their order.
    std::vector<AccountRef> accountRefs(DemoRawKey) const { return accountRefs(); }
    void refreshAccounts();
    // The cashboxes in their order (archived ones included), and every cashbox and bank account with
    // its balance as of the last refresh.
    std::vector<AccountRef> &cashboxRefs(DemoRawKey) { return m_cashboxRefs; }
    const std::vector<AccountRef> &cashboxRefs(DemoRawKey) const { return m_cashboxRefs; }
    const std::map<qint64, Account> &cashboxes(DemoRawKey) const { return m_cashboxes; }
    const std::map<qint64, Account> &banks(DemoRawKey) const { return m_banks; }
    // Whether the books hold a cashbox with this id (archived ones included).
    bool knowsCashbox(qint64 id) const;

    // The cash shifts, oldest first.
    std::vector<FakeShift> &shifts(DemoRawKey) { return m_shifts; }
    const std::vector<FakeShift> &shifts(DemoRawKey) const { return m_shifts; }
    Shift shiftModel(const FakeShift &shift) const;
    const FakeShift *openShiftOf(DemoRawKey, qint64 cashboxId) const { return openShiftOf(cashboxId); }
    // The differences counted at the closings of a cashbox's shifts that still wait for approval (only
    // of those closed before `closedBefore` when given): the books do not hold them yet, the box does.
    Money pendingDiffs(qint64 cashboxId, std::optional<QDateTime> closedBefore = std::nullopt) const;
    // The cash in the box: the books' balance with the differences still waiting for approval. Every
    // shift opens on it, and an open shift's expected balance is it.
    Money cashInBox(qint64 cashboxId) const;
    // The books' balance of a closed shift's cashbox in the instant it closed.
    Money bookAtClose(const FakeShift &shift) const;

    Money carriedIn(qint64 employeeId, int year, int month) const;
    Money advancesFor(qint64 employeeId, int year, int month) const;
    // What the next payment of a salary would withhold of its employee's open advances, read without
    // changing anything: the employee's salaries are served in month order, each from the active
    // advances of its month and earlier, up to what is left to pay of it, so no advance counts twice.
    // The rows' "to pay" and a batch's preview show it; a payment books it with applyAdvances.
    AdvanceNetting advanceNetting(const FakePayroll &row) const;
    void applyAdvances(FakePayroll &row);

    const Counterparty *customer(qint64 id) const;
    const Counterparty *supplier(qint64 id) const;
    const EmployeeRef *employee(qint64 id) const;
    // The category with this code ("c13" is the seeded rent).
    const Category *catByCode(const QString &code) const;
    const Category *category(qint64 id) const;
    // The label of an operation type in the request's language.
    static QString operationLabel(OperationType type);
    // What an entry is, in the request's language: its type's label, or the kind of money it moves where
    // the type is shared (money given on account is booked as an advance to the employee, and is no
    // salary advance).
    static QString recordLabel(const MoneyRecord &record);
    // The name of month 1 … 12 (taken modulo 12) in the UI language, capitalised.
    static QString monthName(int month);
    // The name of month 1 … 12 (taken modulo 12) as a coded text: a parameter of a coded text the demo
    // writes into a record, shown in the reader's language.
    static QString monthCoded(int month);
    // The same name as it stands inside running text ("Ijara (oktabr)"): small in Uzbek and Russian.
    static QString monthInTextCoded(int month);
    qint64 nextExpenseId() { return ++m_expenseSeq; }
    qint64 between(qint64 low, qint64 high) { return m_rng.between(low, high); }

    QString accountantName() const;
    QString cashierName() const;
    // The owner-director's full name and the owner as a counterparty of owner money.
    static QString directorName();
    CounterpartyRef ownerRef() const;
    QString ownerName() const;

    static AccountRef cashbox1();
    static AccountRef cashbox2();
    static AccountRef bank3();
    static AccountRef bank4();

    std::set<qint64> archivedCashboxes;
    std::map<qint64, std::vector<qint64>> cashboxCashiers;
    std::vector<Counterparty> customers;
    std::vector<Counterparty> suppliers;
    std::vector<EmployeeRef> employees;
    QStringList managers;
    std::map<qint64, QString> customerManager;
    std::vector<Category> categories;
    std::vector<FakeOrder> orders;
    std::vector<FakePo> pos;
    std::vector<FakeExpense> expenses;
    std::vector<FakePayroll> payroll;
    std::vector<FakeAdvance> advances;
    std::vector<StockValueRow> stock;

private:
    // The keyed tables above, as the books themselves read and write them.
    const std::vector<MoneyRecord> &records() const { return m_records; }
    const MoneyRecord *find(qint64 id) const;
    const std::vector<std::size_t> &positions(JournalOrder order) const;
    MoneyRecord addRecord(const AccountRef &account, const Money &amount, const QString &comment,
                          const QDate &date, OperationType type, PostingExtras extras = {});
    std::optional<MoneyRecord> reverse(qint64 recordId, const QString &reason,
                                       std::optional<QDateTime> at = std::nullopt,
                                       std::optional<QString> by = std::nullopt);
    Money balanceOf(const AccountRef &account) const;
    Money openingOf(const AccountRef &account) const;
    Money accountOpeningAt(const AccountRef &account, const QDate &day) const;
    Money openingAt(const QDate &day, AccountType type) const;
    std::vector<AccountRef> accountRefs() const;
    const FakeShift *openShiftOf(qint64 cashboxId) const;

    struct Balance
    {
        AccountRef account;
        Money opening;
        Money current;
    };
    Balance *balanceEntry(const AccountRef &account);
    const Balance *balanceEntry(const AccountRef &account) const;
    // The supplier's payments a refund can take back (money out to it that settles its documents or
    // stays ahead; not money out that made its own expense), by their place in the journal, oldest first.
    std::vector<std::size_t> supplierPayments(qint64 supplierId) const;
    // What a payment settled, one share per document, in the order it settled them.
    static std::vector<DocShare> paymentShares(const MoneyRecord &payment);
    // What the supplier's standing refunds took of each part of each payment: (payment, doc, id) → amount;
    // money ahead is doc "ahead", id 0.
    std::map<std::tuple<qint64, QString, qint64>, Money> takenByRefunds(qint64 supplierId) const;
    // Gives back to the documents what a refund took of them; what a document paid again since has no
    // room for goes back ahead on the payment the refund had taken it from.
    void giveBackRefund(const MoneyRecord &refund);
    // The records this shift's figures count: a seeded shift's by its day, a desk shift's by the
    // record's place in the journal.
    bool countsForShift(const MoneyRecord &record, std::size_t position, const FakeShift &shift,
                        const QDate &day) const;

    // The seed, in the order it runs.
    void build();
    void catalogs();
    void genOrders(const QDate &start);
    void genPurchases(const QDate &start);
    void genPayroll();
    void dayFlows(const QDate &day);
    void todayActivity();
    void addReversals();
    void bookSeedFacts();
    void genShifts();
    void genStock();

    // Seed helpers.
    void setOpening(const AccountRef &account, const Money &amount);
    std::optional<AccountRef> pickOut(const Money &amount, bool preferCash = false) const;
    // The account's lowest balance from the start of `day` on, entry by entry in the order they happened
    // (time, then posting), as its records stand now: a record dated in the past may take out at most
    // this much, or the account would hold less than nothing at some later moment.
    Money lowestBalanceFrom(const AccountRef &account, const QDate &day) const;
    void giveAdvance(const EmployeeRef &employee, const QDate &day, const Money &amount,
                     const QString &author, const QString &comment = {});
    void payCustomer(FakeOrder &order, const Money &amount, const AccountRef &account, PostingExtras extras,
                     const QString &comment, const QDate &day);
    void monthly(const QDate &day, const QString &categoryCode, qint64 supplierId, const Money &amount);
    Ref catRef(const QString &code) const;
    CounterpartyRef supplierRef(qint64 id) const;
    CounterpartyRef employeeRef(const EmployeeRef &employee) const;
    bool onDay(const QDate &day, int dayOfMonth) const;
    QDate today() const { return m_now.date(); }

    QDateTime m_now;
    std::function<QDateTime()> m_clock;
    DemoRng m_rng{7};
    std::vector<MoneyRecord> m_records;
    // Kept by addRecord: the position of every id, and the positions by time and by absolute amount
    // (neither changes once a record is posted), so a post costs O(log n) and a list needs no sort.
    std::unordered_map<qint64, std::size_t> m_positionById;
    std::set<std::pair<qint64, std::size_t>> m_byTime;
    std::set<std::pair<Money, std::size_t>> m_byAmount;
    std::vector<QDate> m_days;
    // The flat copies of the two indexes, one per JournalOrder; empty until read after a post.
    mutable std::array<std::vector<std::size_t>, 4> m_flat;
    std::vector<Balance> m_balances;
    std::vector<AccountRef> m_cashboxRefs;
    std::map<qint64, Account> m_cashboxes;
    std::map<qint64, Account> m_banks;
    std::vector<FakeShift> m_shifts;
    // The latest time of a seeded entry on each cashbox's day (cashbox id, day).
    std::map<std::pair<qint64, QDate>, QDateTime> m_lastCashAt;
    SeedBookings m_seedBookings;
    qint64 m_recordSeq = 1000;
    qint64 m_numberSeq = 0;
    qint64 m_expenseSeq = 6000;
};

} // namespace orv
