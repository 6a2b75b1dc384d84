#pragma once

#include "api/api_error.h"
#include "api/demo/demo_audit_object.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_ledger.h"
#include "api/demo/demo_raw.h"
#include "api/demo/demo_request.h"
#include "api/list_query.h"
#include "api/models/alerts.h"
#include "api/models/capabilities.h"
#include "api/models/face.h"
#include "api/models/meetings.h"
#include "api/models/opening_balance.h"
#include "api/models/search_export.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "api/ordered_map.h"
#include "api/paged.h"
#include "api/orv_api.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

class Clock;
class DemoFrame;
struct DemoApproval;
struct DemoAttachment;
struct DemoAccess;
struct DemoFacePrompt;
struct DemoFeatureState;

// One operation's stay in the frame, from its entry to the end of its body. The operation keeps it
// in a local (`const DemoVisit visit = co_await demo().wait();`), so it ends when the body does:
// while it lasts the frame hands out the records the operation's row lets the user reach, and when
// it ends without an exception a write's audit entry is written, by the frame, under the row's
// action. An operation run by another (an export reading the journal) has a visit of its own; when
// it ends, the outer operation's row holds again.
class DemoVisit
{
public:
    DemoVisit(DemoVisit &&other) noexcept;
    DemoVisit(const DemoVisit &) = delete;
    DemoVisit &operator=(const DemoVisit &) = delete;
    DemoVisit &operator=(DemoVisit &&) = delete;
    ~DemoVisit();

private:
    friend class DemoFrame;
    DemoVisit(DemoFrame *frame, std::weak_ptr<int> alive, qint64 id);

    DemoFrame *m_frame = nullptr;
    std::weak_ptr<int> m_alive;
    qint64 m_id = 0;
    // The exceptions in flight when the visit began: more when it ends means the body threw.
    int m_uncaught = 0;
};


// How a demo server runs. Tests set the clock and a latency of zero; the app takes the defaults.
struct DemoOptions
{
    DemoOptions();

    // The source of "now" for everything the demo dates; none: the process clock (Clock::current()).
    const Clock *clock = nullptr;
    // The wait before every operation answers; zero answers at once, without suspending.
    std::chrono::milliseconds latency{220};
    // The one password every demo user signs in with, and the accepted second-factor code.
    QString password;
    QString secondFactorCode;
    // Whether the server keeps cash shifts. They are the client's own operations: false answers as a
    // server of the documented wire alone, which has none and books cash without one (the seeded
    // shifts are left out, no cash write asks for one).
    bool shifts = true;
};

// What a write that may wait for a second person's approval shows the approver.
struct DemoGateRequest
{
    QString key;
    QString kind;
    QString operation;
    QString title;
    // Whether the write may wait at all (outgoing money, corrections).
    bool gated = false;
    std::optional<Money> amount;
    bool salaryAmount = false;
    std::optional<AccountRef> account;
    std::optional<CounterpartyRef> counterparty;
    QString reason;
    QStringList details;
    QString entityType;
    QString entityKey;
};

// Who may see and change a record: its owner facts.
struct DemoOwner
{
    // The cash desks and bank accounts the record moves or belongs to: a cash-desk-only user reaches
    // it when one of them is one of their cashboxes. None: no account decides.
    std::vector<AccountRef> accounts;
    // The one user a private record belongs to (a file they made, their device): nobody else reaches it.
    std::optional<qint64> maker;
    // The user the record is about (who asked for an approval, who holds a handover's cash, whose
    // device or audit entry it is): they reach it, and so do the holders of `readers`; nobody else. The
    // person also reaches it past `accounts`.
    std::optional<qint64> person;
    const char *readers = nullptr;
    // The customer a record of the customers' books belongs to (an order): who reads the customers'
    // finances reaches every one; anyone else only the customer the request has in hand (oneCustomer).
    std::optional<qint64> customer;
};

// An export's job and its file (one character per byte), kept for the user who asked for it.
struct DemoExport
{
    ExportJob job;
    QString file;
    qint64 maker = 0;
};

// A money-form draft of one user.
struct DemoDraft
{
    DraftInfo info;
    qint64 maker = 0;
};

// A request to change an entry, with the account of the entry it concerns and the user who asked.
struct DemoEntryChange
{
    Json change;
    std::vector<AccountRef> accounts;
    qint64 requester = 0;
};

// One registered computer of one user.
struct FakeDevice
{
    qint64 id = 0;
    qint64 userId = 0;
    QString deviceUid;
    QString name;
    QString platform;
    QString appVersion;
    std::optional<QString> pin;
    QString status = QStringLiteral("active");
    QString revokeReason;
    std::optional<QDateTime> lastUnlockAt;
    QDateTime lastSeen;
    std::optional<QDateTime> blockedUntil;
    QDateTime created;
    int failedPins = 0;
};

// The demo server itself: its books, its tables, and the frame every demo operation runs on
// (latency, injected errors, idempotent replay, users and permissions, paging, the administration
// log) with the rules several operation families share. The operation parts (Demo<Family>Api) reach
// it through demo(); it reads the contract's request state (token, unlock ticket) from the API object.
//
// Everything runs on the one event loop. An operation suspends only in its waits (wait, planned,
// waitFor, faceGate); what runs after its last wait runs to its end, so no state is shared between
// two operations halfway through.
class DemoFrame
{
public:
    DemoFrame(OrvApi &request, DemoOptions options);
    ~DemoFrame();
    DemoFrame(const DemoFrame &) = delete;
    DemoFrame &operator=(const DemoFrame &) = delete;

    // Time, on the firm's wall clock (Tashkent, UTC+5): its day is the business day, whatever the
    // machine's zone. "Today" follows the clock: a demo left open past midnight takes entries of the new day.
    QDateTime now() const;
    QDate today() const { return now().date(); }
    // The firm's midnight of the time's calendar day on the firm's clock.
    static QDateTime day(const QDateTime &time);
    // The firm's midnight of a day.
    static QDateTime midnight(const QDate &date);

    // Waits: the entry of every operation. Each completes after the latency; after it, a demo server
    // that was destroyed meanwhile fails the operation instead of letting it touch freed state, and
    // the operation that called it (named by where the call stands) passes the table of who may do
    // what (demo_access.h) before its body runs: refused, the body never runs. The operation keeps the
    // visit it gets until its body ends (DemoVisit).
    QCoro::Task<DemoVisit> wait(std::source_location where = std::source_location::current());
    QCoro::Task<DemoVisit> planned(std::source_location where = std::source_location::current())
    {
        return wait(where);
    }
    // Waits, then throws (once) the error injected under the key.
    QCoro::Task<DemoVisit> waitFor(QString key,
                                   std::source_location where = std::source_location::current());
    void inject(const QString &key, ApiError error);
    // Runs `body` as the operation `operation`, run by the running one but without a wait of its own:
    // that operation's row of the access table is applied (refused, the body never runs) and decides
    // what the body reaches.
    template<class F> auto as(const char *operation, F body) -> decltype(body())
    {
        const DemoVisit visit = enter(QString::fromLatin1(operation), m_current);
        return body();
    }
    // The administrators' face check, inside an operation that has entered: passes with a usable face
    // ticket; otherwise asks the client once (callers meanwhile share the check) and fails with 428
    // FACE_CANCELLED when it gives no usable ticket, or when no face callback is set (a gated write
    // never runs unchecked). Other operations may run while it waits: the caller's row holds again
    // after it, checked anew.
    QCoro::Task<void> faceGate(std::source_location where = std::source_location::current());
    // The operation whose visit is running, as the access table names it (empty outside any).
    QString operation() const;
    // The running operation's row of the access table; none outside an operation.
    const DemoAccess *row() const;
    // The last entries into the frame, oldest first: which operation, and whether the table refused
    // it. Kept short; tests read it to see that an operation passed the table under its own name.
    struct Entry
    {
        QString operation;
        bool refused = false;
    };
    const std::vector<Entry> &entries() const { return m_entries; }
    void clearEntries() { m_entries.clear(); }

    // What the running write touched, for its audit entry: the record and what the entry adds (codes
    // and parameters, never sentences). A keyed write names its result by itself; others name what
    // they changed. The last naming wins.
    void names(DemoAuditObject object, Json details = Json::object());
    // The same from a result of the write (its kind, id and number or name).
    template<class T> const T &named(const T &result)
    {
        names(demoAuditObject(result));
        return result;
    }
    // Marks the running write as one that wrote nothing (a repeat of one done under its key, a no-op):
    // it records no audit entry.
    void nothingWritten();
    // Whether the running write has named what it touched.
    bool visitNamed() const;
    // The running write was held for a second person's approval under this request: that is what it
    // did, so it is recorded although it answers with the pending approval.
    void heldForApproval(qint64 approvalId);
    // Records at once, by the signed-in user, a write the running one made happen besides its own (what
    // a decided approval ran: a storno, a release): under that write's own action, naming what it wrote.
    void recordNow(const QString &action, const DemoAuditObject &object, Json details = Json::object());
    // Records the running write under the row's other action (a first PIN is set, a later one
    // changed); any action the row does not name is refused as a fault of the demo.
    void auditAs(const char *action);

    // Runs the body once per idempotency key of the signed-in user, for one request: `request` is the
    // whole request the operation received (demoRequest of its arguments, the key left out), kept with
    // the key by the running operation's name. The same request again gets the stored result without
    // running the body (and writes no second audit entry). Another request under a used key (other
    // arguments, another operation, another kind of result) is refused with
    // IDEMPOTENCY_PAYLOAD_MISMATCH, as a server does, so a reused key never posts anything new nor
    // answers with what the first request booked. A request the body took for later (held for a
    // second person's approval, waiting for a phone) binds the key as well; a body that refused it
    // stores nothing. Keys belong to their sender: another user's key is a new key here, never that
    // user's answer.
    template<class T, class F> T idempotent(const QString &key, const Json &request, F body)
    {
        const QString own = ownKey(key);
        const QString whole = requestText(request);
        if (const auto it = m_idempotency.constFind(own); it != m_idempotency.constEnd()) {
            const T *stored = it->request == whole ? std::any_cast<T>(&it->result) : nullptr;
            if (!stored)
                throw keyHeldByAnotherOperation();
            nothingWritten();
            return *stored;
        }
        if (const auto taken = m_takenRequests.constFind(own);
            taken != m_takenRequests.constEnd() && *taken != whole)
            throw keyHeldByAnotherOperation();
        T result = [&] {
            try {
                return body();
            } catch (const PendingApproval &) {
                m_takenRequests.insert(own, whole);
                throw;
            } catch (const PendingPhoneConfirm &) {
                m_takenRequests.insert(own, whole);
                throw;
            }
        }();
        m_idempotency.insert(own, KeptAnswer{whole, std::any(result)});
        if (!visitNamed())
            names(demoAuditObject(result));
        return result;
    }
    // Whether the signed-in user has sent a write under this key.
    bool knowsKey(const QString &key) const { return m_idempotency.contains(ownKey(key)); }
    // The key as the demo's stores keep it: the sender's own.
    QString ownKey(const QString &key) const;
    static ApiError keyHeldByAnotherOperation();
    // The text a request is compared by: the running operation's name and the request.
    QString requestText(const Json &request) const;

    // Users and permissions.
    const std::vector<AccountingUser> &users() const;
    std::vector<AccountingUser> &usersForChange();
    const AccountingUser *user(qint64 id) const;
    const AccountingUser &me() const;
    qint64 userIdFor(const QString &login) const;
    static UserInfo userInfo(const AccountingUser &user);
    QStringList perms(const AccountingUser &user) const;
    QStringList perms() const { return perms(me()); }
    bool can(const QString &code) const;
    void require(const QString &code) const;
    static QString permVersion(const QStringList &codes);
    // The demo's own error for operations it does not offer yet.
    static ApiError notInDemo();
    // 423 UNLOCK_REQUIRED unless an unlock ticket is held.
    void requireTicket() const;

    // 422 VALIDATION_FAILED for a name longer, once trimmed, than the demo's catalogs take.
    static constexpr qsizetype kMaxName = 120;
    static void checkNameLength(const QString &name);
    // The same for a free text (a reason, a note) under its field key.
    static constexpr qsizetype kMaxText = 500;
    static void checkTextLength(const QString &text, const QString &field, qsizetype max = kMaxText);
    // 422 CATEGORY_DIRECTION_MISMATCH on `field` when the category's money goes the other way.
    static void checkCategoryDirection(const Category &category, Direction direction, const QString &field);
    // 404 NOT_FOUND for an account the books do not hold.
    void requireAccount(const AccountRef &account) const;

    static std::vector<QString> csv(const std::optional<QString> &value);

    // The rows a list query asks for out of `count`: 25, 50 or 100 a page (else 25), pages from 1.
    struct PageWindow
    {
        qint64 perPage = 25;
        qint64 start = 0;
        qint64 end = 0;
    };
    static PageWindow pageWindow(const ListQuery &query, qint64 count)
    {
        PageWindow w;
        w.perPage = (query.perPage == 25 || query.perPage == 50 || query.perPage == 100) ? query.perPage : 25;
        w.start = std::clamp<qint64>(w.perPage * (qint64(query.page) - 1), 0, count);
        w.end = std::clamp<qint64>(w.start + w.perPage, 0, count);
        return w;
    }

    template<class T, class Totals>
    Paged<T> paginate(const std::vector<T> &rows, const ListQuery &query, OrderedMap<qint64> counts,
                      Totals totals) const
    {
        const qint64 n = qint64(rows.size());
        const PageWindow w = pageWindow(query, n);
        Paged<T> page;
        page.rows.assign(rows.begin() + w.start, rows.begin() + w.end);
        page.page = query.page;
        page.perPage = w.perPage;
        page.total = n;
        page.pageTotals = totals(page.rows);
        page.totals = totals(rows);
        page.counts = std::move(counts);
        page.asOf = now();
        return page;
    }
    template<class T> Paged<T> paginate(const std::vector<T> &rows, const ListQuery &query) const
    {
        return paginate(rows, query, {}, [](const std::vector<T> &) { return OrderedMap<Money>(); });
    }

    // ---- Who may see and change a record: the record decides (demo_reach.cpp). ----
    // Whether the signed-in user reaches a record with these owner facts under the running operation's
    // row: every record under a row that shows everything or the firm's books (a cash-desk-only user
    // never runs those), else what its facts allow. Outside any operation nothing is reached: asking
    // there is a fault of the demo, refused with 500.
    bool reaches(const DemoOwner &owner) const;
    template<class Row> bool reaches(const Row &row) const { return reaches(ownerOf(row)); }
    // How many times the frame has decided a record's reach: a test reads it to see whether an
    // operation's answer depends on its row's view at all.
    qint64 reachesDecided() const { return m_reachesDecided; }
    // The owner facts of each kind of record that belongs to someone.
    DemoOwner ownerOf(const AccountRef &account) const;
    DemoOwner ownerOf(const MoneyRecord &record) const;
    DemoOwner ownerOf(const FakeShift &shift) const;
    DemoOwner ownerOf(const CashHandover &handover) const;
    DemoOwner ownerOf(const DemoAttachment &file) const;
    DemoOwner ownerOf(const DemoExport &file) const;
    DemoOwner ownerOf(const DemoDraft &draft) const;
    DemoOwner ownerOf(const DemoEntryChange &change) const;
    DemoOwner ownerOf(const FakeDevice &device) const;
    DemoOwner ownerOf(const DemoApproval &approval) const;

    DemoOwner ownerOf(const FakeOrder &order) const;
    DemoOwner ownerOf(const AdminAuditRow &entry) const;
    // The one customer the running request names, for the records of that customer's it then reaches
    // (a payment's allocation lists that customer's orders). Without one, a user who may not read the
    // customers' finances is refused (403) under a row that does not take the firm's view.
    void oneCustomer(std::optional<qint64> customer);

    // The rows of a held table the user reaches, in table order.
    template<class Row> std::vector<Row *> reach(DemoHeld<Row> &table)
    {
        std::vector<Row *> out;
        for (Row &row : table.raw(DemoRawKey()))
            if (reaches(ownerOf(row)))
                out.push_back(&row);
        return out;
    }
    template<class Row> std::vector<const Row *> reach(const DemoHeld<Row> &table) const
    {
        std::vector<const Row *> out;
        for (const Row &row : table.raw(DemoRawKey()))
            if (reaches(ownerOf(row)))
                out.push_back(&row);
        return out;
    }
    // The first row the predicate picks, when the user reaches it; none otherwise: a row outside the
    // user's reach is "not found", as one that does not exist.
    template<class Row, class Pred> Row *reachOne(DemoHeld<Row> &table, Pred pred)
    {
        for (Row &row : table.raw(DemoRawKey()))
            if (pred(std::as_const(row)))
                return reaches(ownerOf(row)) ? &row : nullptr;
        return nullptr;
    }
    template<class Row, class Pred> const Row *reachOne(const DemoHeld<Row> &table, Pred pred) const
    {
        for (const Row &row : table.raw(DemoRawKey()))
            if (pred(row))
                return reaches(ownerOf(row)) ? &row : nullptr;
        return nullptr;
    }
    // A write's new row, which the user must reach (nobody makes a record of another cash desk, or a
    // file in another's name): refused with 403 otherwise.
    template<class Row> Row &add(DemoHeld<Row> &table, Row row)
    {
        if (!reaches(ownerOf(row)))
            throw outOfReach();
        std::vector<Row> &rows = table.raw(DemoRawKey());
        rows.push_back(std::move(row));
        return rows.back();
    }
    // Takes a reached row out of its table.
    template<class Row> void remove(DemoHeld<Row> &table, const Row *row)
    {
        std::vector<Row> &rows = table.raw(DemoRawKey());
        for (auto it = rows.begin(); it != rows.end(); ++it)
            if (&*it == row && reaches(ownerOf(*it))) {
                rows.erase(it);
                return;
            }
    }
    static ApiError outOfReach();

    // The accounts the user reaches: every cashbox (archived ones included) and bank account, in the
    // books' order, and their cards as of now.
    std::vector<AccountRef> accounts() const;
    std::vector<Account> cashboxList();
    std::vector<Account> bankList();
    // The card of one cashbox or bank account the user reaches; none for another or an unknown one.
    const Account *cashbox(qint64 id);
    const Account *bank(qint64 id) const;
    // The balance of an account the user reaches, now and at the start of a day (404 otherwise).
    Money balance(const AccountRef &account) const;
    Money balanceAt(const AccountRef &account, const QDate &day) const;
    // The sum at the start of a day over the cashboxes or the bank accounts the user reaches.
    Money openingTotal(const QDate &day, AccountType type) const;
    // A new cashbox of the books, and a new name of one the user reaches (an administrator's writes).
    void addCashbox(const AccountRef &cashbox);
    void renameCashbox(qint64 id, const QString &name);

    // The journal the user reaches, in posting order.
    std::vector<const MoneyRecord *> journal() const;
    // Posts a record to an account the user reaches (403 otherwise, as requireCashbox refuses) and
    // moves its balance.
    MoneyRecord post(const AccountRef &account, const Money &amount, const QString &comment, const QDate &date,
                     OperationType type, PostingExtras extras = {});
    // Reverses, or gives another method to, a record the user reaches; none for another or an unknown id.
    std::optional<MoneyRecord> reverse(qint64 recordId, const QString &reason,
                                       std::optional<QDateTime> at = std::nullopt,
                                       std::optional<QString> by = std::nullopt);
    std::optional<MoneyRecord> setMethod(qint64 recordId, PayMethod method);
    // A step added to the history of a record the user reaches (who approved the write that booked it).
    bool addEntryEvent(qint64 recordId, AuditEvent event);

    // The cash shifts the user reaches, oldest first; one of them by id; a cashbox's open shift.
    std::vector<const FakeShift *> shifts() const;
    FakeShift *shift(qint64 id);
    const FakeShift *openShift(qint64 cashboxId) const;
    // A new shift on a cashbox the user reaches (403 otherwise): its id follows the books' last, and it
    // counts the records posted from now on.
    FakeShift &addShift(FakeShift shift);
    // The position the next posted record takes in the journal: where a shift closed now ends.
    std::size_t journalEnd() const;
    // The ids of the records posted at `position` of the journal and after (journalEnd() taken before a
    // write): what that write booked, whoever reaches it.
    std::vector<qint64> postedFrom(std::size_t position) const;

    // Shared rules: the cashier restriction and the cash book's accounts.
    bool restricted() const;
    bool restricted(const AccountingUser &user) const;
    std::set<qint64> myCashboxes() const;
    bool canUseCashbox(qint64 cashboxId) const;
    void requireCashbox(const AccountRef &account) const;
    bool canType(CounterpartyType type) const;
    // The free-text match of demo lists: an amount query matches an amount, else a text contains it.
    static bool match(const QString &query, const QStringList &texts, const std::vector<Money> &amounts = {});
    static bool inRange(const std::optional<QDate> &date, const std::optional<QDate> &from,
                        const std::optional<QDate> &to);

    // The money rules every write that moves money runs before its first change.
    // 409 PERIOD_LOCKED when the day lies in the locked months; `what` names the write.
    void assertPeriodOpen(const QDate &date, const QString &what) const;
    // The month lock, no future day, nothing before a locked start date.
    void dateChecks(const QDate &date) const;
    // A cashbox must be the user's, have an open shift, take only today's entries (with a date) and
    // hold what leaves it (with `out`); a bank account passes.
    void cashChecks(const AccountRef &account, const std::optional<Money> &out,
                    const std::optional<QDate> &date) const;
    // A cashier may not pay out of a bank account.
    void bankCheck(const AccountRef &account, bool out) const;
    // Cash for a cashbox; bank, card or click for a bank account; none: the account's own method.
    static PayMethod methodFor(const AccountRef &account, std::optional<PayMethod> method);
    // The approval gate (demoGated) for a money write: runs the write at once and returns its record, or
    // holds it and throws the PendingApproval. The held write is this same function, run again with its
    // checks when a second person approves it, so what is booked is what was asked, whoever decides.
    MoneyRecord gate(const DemoGateRequest &request, std::function<MoneyRecord()> write);
    Json gateJson(const DemoGateRequest &request, std::function<Json()> write);
    // A money post taken under a key consumes the drafts the signed-in user saved with that key, in the
    // step that books it: the draft is spent with its post, not by a later deletion that may be lost.
    void retireDrafts(const QString &key);
    // The journal as the user may see it, filtered and sorted by the query (not paged).
    std::vector<const MoneyRecord *> moneyMatching(const ListQuery &query) const;
    // The same as copies of the records.
    std::vector<MoneyRecord> moneyFiltered(const ListQuery &query) const;
    static OrderedMap<Money> moneyTotals(const std::vector<MoneyRecord> &records);
    static OrderedMap<Money> moneyTotalsOf(const std::vector<const MoneyRecord *> &records);
    const MoneyRecord *record(qint64 id) const;
    // The standing entries of the document a record belongs to, in posting order, whoever reaches them:
    // every leg of its transfer (out, in and fee), or the record alone. A correction undoes them together.
    std::vector<const MoneyRecord *> documentEntries(const MoneyRecord &record) const;
    // The money a correction of the record's whole document moves, as an approval of it shows it: a
    // transfer's amount and its fee, whichever leg is named, or the record's own amount.
    Money documentAmount(const MoneyRecord &record) const;
    // The books' own reference (with its name) of an account a request names; 404 when unknown.
    AccountRef knownAccount(const AccountRef &account) const;

    // The per-counterparty debt rows, classified against a day: every customer with a debt or an
    // advance, every supplier with a debt or an advance (or every supplier, with `settledToo`).
    std::vector<CustomerDebt> customerRows(const QDate &day) const;
    // The suppliers that owe or are owed on `day`; with `settledToo` also those whose debt is zero
    // (the "All" list and a search by name find every supplier, a new one too).
    std::vector<SupplierDebt> supplierRows(const QDate &day, bool settledToo = false) const;
    DebtOrder debtOrder(const FakeOrder &order, const QDate &day) const;

    // What the feature sets add to the capabilities and permissions.
    QStringList packPermissions() const;
    void addFeatureSetFeatures(OrderedMap<Feature> &features, const QStringList &permissions) const;

    // The device with this uid among those the user reaches (their own: two users of one computer
    // each have theirs), or none.
    FakeDevice *device(const QString &deviceUid);
    void seedDevices();
    // A device as its owner sees it; the administrator's view adds the owner and the block.
    Device deviceOut(const FakeDevice &device, bool admin = false) const;

    OrvApi &request;
    DemoOptions options;
    QDateTime bootTime;
    FakeData ledger;
    // Approvals, bank statements and lines, day close and month lock.
    DemoCloseState closing;
    // Receivables, operations and security: two-factor, audit, handovers, advances and the rest.
    DemoPackState pack;

    qint64 currentUserId = 501;
    QString apiVersion = QStringLiteral("0.12");
    DemoHeld<FakeDevice> devices;
    qint64 nextDeviceId = 10;
    std::optional<QDateTime> lastAuthAt;
    std::map<qint64, int> passwordFails;
    std::map<qint64, QDateTime> lockedUntil;
    std::set<QString> revokedSessions;
    AccountingSettings settings;
    QString clickSecretKey;
    std::vector<AdminAuditRow> adminAudit;
    // Rights every user holds on top of their roles' (none in the demo; a test grants one here).
    QStringList grantedToAll;
    std::vector<OpeningDoc> openingDocs;
    qint64 nextOpeningId = 0;
    std::vector<MeetingInfo> meetings;
    std::vector<MeetingHistoryRow> meetingHistory;
    MeetingHistorySummary meetingSummary;
    QList<AlertCall> alerts;

    // The face check the client runs when the face gate asks, and the ticket it gave, kept under the
    // bearer token of its time.
    OrvApi::FaceRequiredHandler faceHandler;
    std::optional<FaceTicket> faceTicket;
    std::optional<QString> faceTicketToken;
    // The usable face ticket: not expired and kept under the current token.
    std::optional<FaceTicket> usableFaceTicket() const;

    // The feature sets' state this server already reads (their operations come later).
    std::set<qint64> faceEnrolled;
    // Face challenges and locks, referral programme, salary settings, supplies, extras reads.
    std::unique_ptr<DemoFeatureState> features;
    Money largeOutThreshold = Money::som(10000000);

    // Exports (job and file), change requests of entries, money-form drafts: each belongs to someone.
    DemoHeld<DemoExport> exports;
    DemoHeld<DemoEntryChange> entryChanges;
    DemoHeld<DemoDraft> drafts;
    // An id nobody can guess from another: the text of 64 random bits.
    static QString unguessableId(const QString &prefix);
    static qint64 unguessableNumber();

private:
    void buildUsers();
    QCoro::Task<void> runFacePrompt(std::shared_ptr<DemoFacePrompt> prompt, FaceRequirement requirement,
                                    OrvApi::FaceRequiredHandler handler, std::weak_ptr<int> alive);

    friend class DemoVisit;
    // One open visit: its operation and row, the visit that was running when it was called (an
    // operation that runs another), and what its audit entry will say.
    struct Visit
    {
        QString operation;
        const DemoAccess *row = nullptr;
        qint64 caller = 0;
        bool replayed = false;
        std::optional<qint64> held;
        std::optional<qint64> customer;
        std::optional<DemoAuditObject> object;
        Json details = Json::object();
        QString action;
    };
    // Names the operation that called an entry, applies its row of the access table and opens its
    // visit, run from `caller`.
    DemoVisit enter(const std::source_location &where, qint64 caller);
    DemoVisit enter(const QString &operation, qint64 caller);
    // Applies the row again for the running visit (after a wait inside its body).
    void reenter(const std::source_location &where, qint64 visit);
    // Closes a visit; one that ended without an exception writes its audit entry when it is a write.
    void leave(qint64 visit, bool failed);
    Visit *running();
    const Visit *running() const;
    void log(const QString &action, const QString &entityType, std::optional<qint64> entityId, Json details);

    mutable qint64 m_reachesDecided = 0;
    std::map<qint64, Visit> m_visits;
    qint64 m_visitSeq = 0;
    qint64 m_current = 0;
    std::vector<Entry> m_entries;
    std::shared_ptr<DemoFacePrompt> m_facePrompt;
    std::vector<AccountingUser> m_users;
    // What a key booked: the request it came with and its result.
    struct KeptAnswer
    {
        QString request;
        std::any result;
    };
    QHash<QString, KeptAnswer> m_idempotency;
    // The requests taken under a key without a result yet (held for an approval or a phone).
    QHash<QString, QString> m_takenRequests;
    QHash<QString, ApiError> m_injected;
    // Expires with the frame: an operation resuming from a wait after that fails at once.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace orv
