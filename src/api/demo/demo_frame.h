#pragma once

#include "api/api_error.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_ledger.h"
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
#include <vector>

namespace orv {

class Clock;
struct DemoFacePrompt;
struct DemoFeatureState;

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
    // what (demo_access.h) before its body runs: refused, the body never runs.
    QCoro::Task<void> wait(std::source_location where = std::source_location::current());
    QCoro::Task<void> planned(std::source_location where = std::source_location::current())
    {
        return wait(where);
    }
    // Waits, then throws (once) the error injected under the key.
    QCoro::Task<void> waitFor(QString key, std::source_location where = std::source_location::current());
    void inject(const QString &key, ApiError error);
    // The administrators' face check: passes with a usable face ticket; otherwise asks the client
    // once (callers meanwhile share the check) and fails with 428 FACE_CANCELLED when it gives no
    // usable ticket, or when no face callback is set (a gated write never runs unchecked).
    QCoro::Task<void> faceGate(std::source_location where = std::source_location::current());
    // The operation that entered last, as the access table names it (empty before any).
    const QString &operation() const { return m_operation; }
    // The last entries into the frame, oldest first: which operation, and whether the table refused
    // it. Kept short; tests read it to see that an operation passed the table under its own name.
    struct Entry
    {
        QString operation;
        bool refused = false;
    };
    const std::vector<Entry> &entries() const { return m_entries; }
    void clearEntries() { m_entries.clear(); }
    // Appends the audit entry of the running write (its table row's action), naming the record.
    void logWrite(std::optional<qint64> recordId = std::nullopt, Json details = Json::object());

    // Runs the body once per idempotency key: a stored result of type T is returned without running
    // it, and a key that already holds another kind of result is refused, so a reused key never posts
    // anything new (nor hands its record over to another operation). A body that throws stores nothing.
    template<class T, class F> T idempotent(const QString &key, F body)
    {
        if (const auto it = m_idempotency.constFind(key); it != m_idempotency.constEnd()) {
            if (const T *stored = std::any_cast<T>(&*it))
                return *stored;
            throw keyHeldByAnotherOperation();
        }
        T result = body();
        m_idempotency.insert(key, std::any(result));
        logWrite(auditRecordId(result), auditDetails(result));
        return result;
    }
    bool knowsKey(const QString &key) const { return m_idempotency.contains(key); }
    // What the audit entry of a keyed write names: the record's id and number, where it has them.
    template<class T> static std::optional<qint64> auditRecordId(const T &result)
    {
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
            return qint64(result);
        else if constexpr (requires { qint64(result.id); })
            return qint64(result.id);
        else
            return std::nullopt;
    }
    template<class T> static Json auditDetails(const T &result)
    {
        Json out = Json::object();
        if constexpr (requires { result.number.toStdString(); })
            if (!result.number.isEmpty())
                out["number"] = result.number.toStdString();
        return out;
    }
    static ApiError keyHeldByAnotherOperation();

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
    // 404 NOT_FOUND for an account the books do not hold.
    void requireAccount(const AccountRef &account) const;

    static std::vector<QString> csv(const std::optional<QString> &value);
    void log(const QString &action, const QString &entityType, std::optional<qint64> entityId, Json details);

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
    // The approval gate (demoGated) for a write that runs right after it: throws the PendingApproval a
    // key already waits with, or for a write the gate holds; else returns and the write runs.
    void gate(const DemoGateRequest &request);
    // The journal as the user may see it, filtered and sorted by the query (not paged).
    std::vector<const MoneyRecord *> moneyMatching(const ListQuery &query) const;
    // The same as copies of the records.
    std::vector<MoneyRecord> moneyFiltered(const ListQuery &query) const;
    static OrderedMap<Money> moneyTotals(const std::vector<MoneyRecord> &records);
    static OrderedMap<Money> moneyTotalsOf(const std::vector<const MoneyRecord *> &records);
    const MoneyRecord *record(qint64 id) const;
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

    // The current user's device with this uid, or none.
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
    std::vector<FakeDevice> devices;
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

    // Exports (job and file text), change requests of entries (newest first), money-form drafts.
    std::map<QString, std::pair<ExportJob, QString>> exports;
    qint64 nextExportId = 0;
    std::vector<Json> entryChanges;
    std::map<QString, DraftInfo> drafts;
    qint64 nextDraftId = 0;

private:
    void buildUsers();
    QCoro::Task<void> runFacePrompt(std::shared_ptr<DemoFacePrompt> prompt, FaceRequirement requirement,
                                    OrvApi::FaceRequiredHandler handler, std::weak_ptr<int> alive);

    // Names the operation that called an entry and applies its row of the access table.
    void enter(const std::source_location &where);

    QString m_operation;
    std::vector<Entry> m_entries;
    std::shared_ptr<DemoFacePrompt> m_facePrompt;
    std::vector<AccountingUser> m_users;
    QHash<QString, std::any> m_idempotency;
    QHash<QString, ApiError> m_injected;
    // Expires with the frame: an operation resuming from a wait after that fails at once.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace orv
