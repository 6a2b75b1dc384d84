/*
 * Opens, tracks and closes the visits demo operations run under, and keeps the users, permissions,
 * devices and audit rows they share. An operation enters through wait() or waitFor(), which sleep
 * for the latency, apply the access table and hand back a DemoVisit; its destructor calls leave(),
 * which writes the audit entry when one is due. m_current names the running visit, and names(),
 * auditAs(), nothingWritten() and heldForApproval() act on that one, so code that suspends saves
 * it first and restores it with reenter(), as faceGate() does. Code resuming from a wait tests
 * m_alive before touching the frame, which may have been destroyed meanwhile.
 */
#include "api/demo/demo_frame.h"

#include "api/api_url.h"
#include "api/demo/demo_access.h"
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_meetings.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_texts.h"
#include "api/latch.h"
#include "api/models/face.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "platform/clock.h"
#include "platform/spawn.h"

#include <QTime>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <array>

namespace orv {

namespace {

// Which role holds which permission, in the order the permission set lists them.
struct PermissionRow
{
    // Latin-1 text, turned into a QString by perms() when the row is granted.
    const char *code;
    bool director;
    bool accountant;
    bool cashier;
};

// The array size is written out: a row added without raising it does not compile, and a size left
// too large adds empty rows that grant nothing. The roles are not nested: the director approves
// payments but holds no right to create them, so a user needing both must carry both roles.
const std::array<PermissionRow, 23> kPermissions{{
    {"accounting.owner_money.manage", true, false, false},
    {"accounting.opening.approve", true, false, false},
    {"accounting.settings.manage", true, true, false},
    {"accounting.admin.manage", true, false, false},
    {"payments.payment.view", true, true, true},
    {"payments.payment.create", false, true, true},
    {"payments.payment.approve", true, true, false},
    {"payments.payment.update", false, true, false},
    {"cashbox.cashbox.view", true, true, true},
    {"cashbox.cashbox.update", false, true, true},
    {"customers.customer.finance", true, true, false},
    {"expenses.expense.view", true, true, false},
    {"expenses.expense.create", false, true, false},
    {"expenses.expense.update", false, true, false},
    {"salaries.salary.view", true, true, false},
    {"salaries.salary.finance", true, true, false},
    {"warehouse.stock.view", true, true, false},
    {"reports.report.view", true, true, false},
    {"reports.report.export", true, true, false},
    {"accounting.cash.diff_approve", true, true, false},
    {"accounting.approval.decide", true, true, false},
    {"accounting.period.close", true, true, false},
    {"accounting.period.lock", true, true, false},
}};

// Keeps the position of the first insertion, so the list stays in table order even when two roles
// grant the same code.
void addOnce(QStringList &set, const QString &code)
{
    if (!set.contains(code))
        set.append(code);
}

// What an operation throws when it wakes to find the frame gone. It is a free function because no
// member may be read at that point.
ApiError closedError()
{
    return demoError(QStringLiteral("NETWORK"), QString());
}

// An empty role list is valid input: such a user exists and has a name, but perms() grants them
// nothing.
AccountingUser makeUser(qint64 id, const QString &username, const QString &name, const QString &position,
                        QStringList roles)
{
    AccountingUser u;
    u.id = id;
    u.username = username;
    u.name = name;
    u.position = position;
    u.status = QStringLiteral("active");
    u.accountingRoles = std::move(roles);
    return u;
}

} // namespace

DemoOptions::DemoOptions()
    : password(QStringLiteral("lark"))
    , secondFactorCode(QStringLiteral("580317"))
{}

// The face check that is open now, shared by every operation that waits for it.
struct DemoFacePrompt
{
    // Released once the check has ended, whatever its outcome; waiters read the ticket only after
    // that.
    Latch latch;
    // Empty when the check failed, was cancelled or gave an empty ticket.
    std::optional<FaceTicket> ticket;
};

// The initialisers depend on the member order in the class: now() reads options.clock, so options
// must be declared before bootTime and ledger.
DemoFrame::DemoFrame(OrvApi &request_, DemoOptions options_)
    : request(request_)
    , options(std::move(options_))
    , bootTime(now())
    , ledger(now())
{
    // midnight() gives the firm's midnight, so the start date compares correctly with record dates
    // on any machine zone.
    settings.startDate = midnight(QDate(2026, 10, 1));
    settings.startDateLocked = false;
    settings.backdateDays = 365;
    settings.payWindow = PayWindow{14, 16, false};
    // The seed gives advances between the 6th and the 22nd of every month: the pay days say so.
    settings.advanceWindow = PayWindow{6, 22, false};
    // The trailing slash is stripped because the paths appended below begin with one; otherwise
    // the addresses would hold a double slash.
    const QString base = apiBaseUrl().toString(QUrl::StripTrailingSlash);
    settings.click.prepareUrl = base + QStringLiteral("/v1/click/prepare");
    settings.click.completeUrl = base + QStringLiteral("/v1/click/complete");
    // Reads ledger.employees, so it can run only once the ledger has been built.
    buildUsers();
    meetings = FakeMeetings::upcoming(bootTime);
    meetingHistory = FakeMeetings::history(bootTime);
    meetingSummary = FakeMeetings::summary();
    features = std::make_unique<DemoFeatureState>();
    // The ledger keeps a callback into this frame, which holds because the frame can be neither
    // copied nor moved.
    ledger.setClock([this] { return now(); });
    // The seeded netting settles documents: every read, whichever comes first, sees the same books.
    demoPackSeedBooks(*this);
    // The ledger arrives with seeded shifts, so a server without shifts drops them after seeding
    // and then has the accounts refreshed. The raw key reaches the table directly, as no operation
    // is running yet to decide reach.
    if (!options.shifts) {
        ledger.shifts(DemoRawKey()).clear();
        ledger.refreshAccounts();
    }
}

// Defined here, where DemoFeatureState is complete: the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
DemoFrame::~DemoFrame() = default;

QDateTime DemoFrame::now() const
{
    // The firm's wall clock: its day is the business day of every record, filter and screen, whatever
    // the machine's zone (between the firm's midnight and the machine's the two calendars differ).
    const Clock &clock = options.clock ? *options.clock : Clock::current();
    return firmClock(clock.now());
}

// The day is taken on the firm's clock before the time is cut off: 20:30 UTC on 1 October is 01:30
// on the 2nd in UTC+5, so the result is the firm's midnight of the 2nd.
QDateTime DemoFrame::day(const QDateTime &time)
{
    return midnight(firmDay(time));
}

QDateTime DemoFrame::midnight(const QDate &date)
{
    return firmMoment(date, QTime(0, 0));
}

// The caller is read before the sleep because other operations can enter meanwhile and change
// m_current. With a latency of zero nothing suspends and the operation enters at once.
QCoro::Task<DemoVisit> DemoFrame::wait(std::source_location where)
{
    // The operation running now, if any, is the one that called this one: it holds again after.
    const qint64 caller = m_current;
    if (options.latency.count() > 0) {
        // A copy in the coroutine's own state, since m_alive itself cannot be read once the frame
        // is destroyed.
        const std::weak_ptr<int> alive = m_alive;
        co_await QCoro::sleepFor(options.latency);
        if (alive.expired())
            throw closedError();
    }
    co_return enter(where, caller);
}

DemoVisit DemoFrame::enter(const std::source_location &where, qint64 caller)
{
    return enter(demoOperationName(where.function_name()), caller);
}

// Throws before a visit is opened when the table refuses the operation, so a refusal leaves
// m_current as it was and writes no audit entry.
DemoVisit DemoFrame::enter(const QString &operation, qint64 caller)
{
    // Keeps at most 16 entries by dropping the oldest before adding the new one.
    if (m_entries.size() >= 16)
        m_entries.erase(m_entries.begin());
    // Logged as refused first and cleared after the check: if demoCheckAccess() throws, the entry
    // already tells the truth.
    m_entries.push_back({operation, true});
    demoCheckAccess(*this, operation);
    m_entries.back().refused = false;
    Visit visit;
    visit.operation = operation;
    visit.row = demoAccess(operation);
    // A row with a non-empty via borrows the row of the operation it names, for reach and audit
    // action alike. The visit still keeps its own operation name, which requestText() uses.
    if (visit.row && *visit.row->via)
        visit.row = demoAccess(QLatin1String(visit.row->via));
    visit.caller = caller;
    // Numbers start at 1, so 0 can stand for "no visit" in m_current, in a visit's caller and in a
    // moved-from DemoVisit.
    const qint64 id = ++m_visitSeq;
    m_visits.emplace(id, std::move(visit));
    m_current = id;
    // A day that passed since the last operation books what it brings (a recurring template's month)
    // before this one reads or writes anything.
    demoRecordTemplateMonths(*this);
    return DemoVisit(this, m_alive, id);
}

// Opens no new visit: the one passed in becomes current again with the object, details and flags
// it had gathered. The access check is repeated because the user or their roles may have changed
// during the wait.
void DemoFrame::reenter(const std::source_location &where, qint64 visit)
{
    const QString operation = demoOperationName(where.function_name());
    if (m_entries.size() >= 16)
        m_entries.erase(m_entries.begin());
    m_entries.push_back({operation, true});
    // Set before the check, unlike in enter(): this visit is already open, and it should be the
    // current one if the check throws through the body.
    if (m_visits.count(visit))
        m_current = visit;
    demoCheckAccess(*this, operation);
    m_entries.back().refused = false;
    // A day that passed since the last operation books what it brings (a recurring template's month)
    // before this one reads or writes anything.
    demoRecordTemplateMonths(*this);
}

// Null when m_current is 0 or names a closed visit. The pointer stays valid while other visits
// open, since a std::map does not move its elements, but not past leave() of this one.
DemoFrame::Visit *DemoFrame::running()
{
    const auto it = m_visits.find(m_current);
    return it == m_visits.end() ? nullptr : &it->second;
}

const DemoFrame::Visit *DemoFrame::running() const
{
    const auto it = m_visits.find(m_current);
    return it == m_visits.end() ? nullptr : &it->second;
}

QString DemoFrame::operation() const
{
    const Visit *v = running();
    return v ? v->operation : QString();
}

const DemoAccess *DemoFrame::row() const
{
    const Visit *v = running();
    return v ? v->row : nullptr;
}

// The object is replaced while details are merged key by key: naming {a:1} and then {b:2} records
// both, and a repeated key takes the later value. Outside a visit the call does nothing.
void DemoFrame::names(DemoAuditObject object, Json details)
{
    Visit *v = running();
    if (!v)
        return;
    v->object = std::move(object);
    if (details.is_object())
        for (auto it = details.begin(); it != details.end(); ++it)
            v->details[it.key()] = it.value();
}

void DemoFrame::auditAs(const char *action)
{
    // A missing visit or row fails like a wrong action, so a misplaced call shows up as a 500 and
    // not as a lost audit entry.
    Visit *v = running();
    const QLatin1String wanted(action);
    if (!v || !v->row ||
        (wanted != QLatin1String(v->row->audit) && wanted != QLatin1String(v->row->auditAlt)))
        throw ApiError(QStringLiteral("INTERNAL_ERROR"), QStringLiteral("Ichki xatolik"), 500);
    v->action = QString(wanted);
}

void DemoFrame::nothingWritten()
{
    if (Visit *v = running())
        v->replayed = true;
}

// Must be set before the PendingApproval leaves the body: leave() then sees a failed visit that is
// held, and records it.
void DemoFrame::heldForApproval(qint64 approvalId)
{
    if (Visit *v = running())
        v->held = approvalId;
}

// Lets idempotent() name the result itself only when the body has not already named something more
// exact.
bool DemoFrame::visitNamed() const
{
    const Visit *v = running();
    return v && v->object.has_value();
}

// Called by the DemoVisit destructor; an unknown id is ignored.
void DemoFrame::leave(qint64 id, bool failed)
{
    const auto it = m_visits.find(id);
    if (it == m_visits.end())
        return;
    // The visit is moved out and erased first, so it no longer counts as running while its audit
    // entry is written.
    Visit visit = std::move(it->second);
    m_visits.erase(it);
    // Only the current visit hands control back. If the caller's visit has closed meanwhile, or
    // there was none (0 is never a key), nothing is left running.
    if (m_current == id)
        m_current = m_visits.count(visit.caller) ? visit.caller : 0;
    // No entry for a failed write unless it was held, for a replay, or for an operation whose row
    // has no audit action, such as a plain read.
    if ((failed && !visit.held) || visit.replayed || !visit.row || !*visit.row->audit)
        return;
    const QString action = visit.action.isEmpty() ? QString::fromLatin1(visit.row->audit) : visit.action;
    Json details = std::move(visit.details);
    if (visit.held) {
        // The entry carries the approval's subject when the approval is found, else its bare id,
        // so the reference is kept either way.
        const DemoApproval *held = closing.approval(*visit.held);
        details["held_for_approval"] =
            held ? Json(held->subject.toStdString()) : Json(*visit.held);
    }
    recordNow(action, visit.object.value_or(DemoAuditObject{}), std::move(details));
}

// Without a kind, the part of the action before the first dot becomes the entity type:
// "cashbox.rename" gives "cashbox". Details are copied after the object's name, so a detail keyed
// "object" replaces it.
void DemoFrame::recordNow(const QString &action, const DemoAuditObject &object, Json details)
{
    Json written = Json::object();
    if (!object.name.empty())
        written["object"] = object.name;
    if (details.is_object())
        for (auto d = details.begin(); d != details.end(); ++d)
            written[d.key()] = d.value();
    log(action, object.kind.isEmpty() ? action.section(u'.', 0, 0) : object.kind, object.id, std::move(written));
}

DemoVisit::DemoVisit(DemoFrame *frame, std::weak_ptr<int> alive, qint64 id)
    : m_frame(frame)
    , m_alive(std::move(alive))
    , m_id(id)
    , m_uncaught(std::uncaught_exceptions())
{}

// The id becomes 0 in the source, so its destructor does nothing and the visit is closed once, by
// the final holder.
DemoVisit::DemoVisit(DemoVisit &&other) noexcept
    : m_frame(other.m_frame)
    , m_alive(std::move(other.m_alive))
    , m_id(std::exchange(other.m_id, 0))
    , m_uncaught(other.m_uncaught)
{}

// Compares counts and does not just test for an exception, so a visit opened while another
// exception is unwinding still counts as successful: begun at 1 and ended at 1 is no failure,
// begun at 0 and ended at 1 is.
DemoVisit::~DemoVisit()
{
    // m_alive is tested before m_frame is used, as the operation may outlive the frame.
    if (m_id && !m_alive.expired())
        m_frame->leave(m_id, std::uncaught_exceptions() > m_uncaught);
}

QCoro::Task<DemoVisit> DemoFrame::waitFor(QString key, std::source_location where)
{
    const std::weak_ptr<int> alive = m_alive;
    DemoVisit visit = co_await wait(where);
    if (alive.expired())
        throw closedError();
    // Looked up after the visit has opened, so a refused operation leaves the injected error in
    // place for the next one. Throwing here closes the visit as failed, with no audit entry.
    const auto it = m_injected.find(key);
    if (it != m_injected.end()) {
        // Copied before the erase, which destroys the stored error.
        const ApiError error = *it;
        m_injected.erase(it);
        throw error;
    }
    co_return visit;
}

void DemoFrame::inject(const QString &key, ApiError error)
{
    // Holds one error per key: injecting again before it is thrown replaces the earlier one.
    m_injected.insert(key, std::move(error));
}

std::optional<FaceTicket> DemoFrame::usableFaceTicket() const
{
    // The token comparison ties the ticket to the sign-in it was given under: a new token makes it
    // unusable even before it expires.
    if (!faceTicket || faceTicketToken != request.token() || !faceTicket->isValid(now()))
        return std::nullopt;
    return faceTicket;
}

QCoro::Task<void> DemoFrame::faceGate(std::source_location where)
{
    // Called inside the body of an operation that has entered: that visit holds again afterwards.
    const qint64 visit = m_current;
    if (usableFaceTicket()) {
        reenter(where, visit);
        co_return;
    }
    // Without a callback nobody can answer the check: the write is refused, never run unchecked.
    if (!faceHandler && !m_facePrompt)
        throw demoError(QStringLiteral("FACE_CANCELLED"), orv::tr("face.err.cancelled"), 428);
    const std::weak_ptr<int> alive = m_alive;
    std::shared_ptr<DemoFacePrompt> prompt = m_facePrompt;
    if (!prompt) {
        prompt = std::make_shared<DemoFacePrompt>();
        // Stored before the check starts: runFacePrompt() may finish without suspending, and it
        // clears m_facePrompt itself.
        m_facePrompt = prompt;
        FaceRequirement requirement;
        requirement.enrolled = faceEnrolled.count(currentUserId) > 0;
        requirement.canSelfEnroll = !requirement.enrolled;
        requirement.message = orv::tr("face.required");
        // The check runs on its own; this operation waits on it like every later one.
        spawn(runFacePrompt(prompt, requirement, faceHandler, m_alive), "demo face check");
    }
    // The check may have ended already, and waiting then for a signal that has been emitted would
    // never resume.
    if (!prompt->latch.isReleased())
        co_await qCoro(&prompt->latch, &Latch::released);
    if (alive.expired())
        throw closedError();
    // Read from the local prompt, which outlives the reset of m_facePrompt, so each waiter judges
    // the outcome of the check it joined.
    const std::optional<FaceTicket> ticket = prompt->ticket;
    if (!ticket || !ticket->isValid(now()))
        throw demoError(QStringLiteral("FACE_CANCELLED"), orv::tr("face.err.cancelled"), 428);
    // Other operations ran while the check was open: this one enters again.
    reenter(where, visit);
}

// Parameters are taken by value so that the handler and prompt live in the coroutine, even if the
// client swaps the handler or the frame is destroyed during the check.
QCoro::Task<void> DemoFrame::runFacePrompt(std::shared_ptr<DemoFacePrompt> prompt, FaceRequirement requirement,
                                           OrvApi::FaceRequiredHandler handler, std::weak_ptr<int> alive)
{
    std::optional<FaceTicket> result;
    try {
        result = co_await handler(std::move(requirement));
    } catch (...) {
        // A failed check counts as a cancelled one.
        result.reset();
    }
    if (result && result->ticket.isEmpty())
        result.reset();
    // Members are touched only while the frame lives. The steps after this block use the prompt
    // alone and run regardless, so that waiters wake and find the frame gone for themselves.
    if (!alive.expired()) {
        // A usable ticket already held is not overwritten by this one.
        if (result && result->isValid(now()) && !usableFaceTicket()) {
            faceTicket = result;
            faceTicketToken = request.token();
        }
        // Cleared only now, so a second check never opens while this one runs.
        if (m_facePrompt == prompt)
            m_facePrompt.reset();
    }
    // Set before the release, because released waiters read it straight away.
    prompt->ticket = result;
    prompt->latch.release();
}

// Employees without a case below keep a name built from their id (503 gives "user503") and no
// roles, so they are listed but hold no permissions.
void DemoFrame::buildUsers()
{
    m_users.clear();
    m_users.push_back(makeUser(1, QStringLiteral("direktor"), FakeData::directorName(),
                               QStringLiteral("Direktor"), {QStringLiteral("director")}));
    for (const EmployeeRef &e : ledger.employees) {
        QString username = QStringLiteral("user") + QString::number(e.id);
        QStringList roles;
        if (e.id == 501) {
            username = QStringLiteral("zevardor");
            roles = {QStringLiteral("accountant")};
        } else if (e.id == 508) {
            username = QStringLiteral("kassir");
            roles = {QStringLiteral("cashier")};
        } else if (e.id == 509) {
            username = QStringLiteral("kassir2");
            roles = {QStringLiteral("cashier")};
        }
        m_users.push_back(makeUser(e.id, username, e.name, e.position, roles));
    }
}

const std::vector<AccountingUser> &DemoFrame::users() const
{
    return m_users;
}

// Adding or removing users through this reference can invalidate the pointers that user() and me()
// gave out.
std::vector<AccountingUser> &DemoFrame::usersForChange()
{
    return m_users;
}

const AccountingUser *DemoFrame::user(qint64 id) const
{
    for (const AccountingUser &u : m_users)
        if (u.id == id)
            return &u;
    return nullptr;
}

const AccountingUser &DemoFrame::me() const
{
    if (const AccountingUser *u = user(currentUserId))
        return *u;
    // Sign-in only ever sets ids that exist; a user without roles stands in otherwise.
    static const AccountingUser nobody;
    return nobody;
}

// An unmatched login yields 501, the id currentUserId also starts with.
qint64 DemoFrame::userIdFor(const QString &login) const
{
    for (const AccountingUser &u : m_users)
        if (u.username == login)
            return u.id;
    return 501;
}

UserInfo DemoFrame::userInfo(const AccountingUser &user)
{
    UserInfo info;
    info.id = user.id;
    info.fullName = user.name;
    info.username = user.username;
    info.position = user.position;
    info.roles = user.accountingRoles;
    return info;
}

// Walks the roles in a fixed order and the table within each, so the result does not depend on how
// the user's roles are ordered. An accountant who is also a cashier gets the accountant's codes
// first, then those only the cashier adds.
QStringList DemoFrame::perms(const AccountingUser &user) const
{
    QStringList out;
    // No role means no rights at all, not even the desktop one added next.
    if (user.accountingRoles.isEmpty())
        return out;
    out.append(QStringLiteral("accounting.desktop.use"));
    const bool director = user.accountingRoles.contains(u"director");
    const bool accountant = user.accountingRoles.contains(u"accountant");
    const bool cashier = user.accountingRoles.contains(u"cashier");
    for (int role = 0; role < 3; ++role) {
        const bool holds = role == 0 ? director : role == 1 ? accountant : cashier;
        if (!holds)
            continue;
        for (const PermissionRow &row : kPermissions) {
            const bool granted = role == 0 ? row.director : role == 1 ? row.accountant : row.cashier;
            if (granted)
                addOnce(out, QString::fromLatin1(row.code));
        }
    }
    return out;
}

bool DemoFrame::can(const QString &code) const
{
    return perms().contains(code);
}

void DemoFrame::require(const QString &code) const
{
    if (!can(code))
        throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Bu amal uchun ruxsat yoʻq"), 403);
}

// Equal permission sets give equal versions whatever their order, because a sorted copy is hashed.
// Each UTF-16 unit is xored in and then multiplied, in the FNV-1a manner.
QString DemoFrame::permVersion(const QStringList &codes)
{
    QStringList sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    const QString joined = sorted.join(u'|');
    quint64 h = 0x4bf29ce484222325ULL;
    for (const QChar c : joined) {
        h ^= quint64(c.unicode());
        h *= 0x100000001b3ULL;
        // Keeps the value within 63 bits, so it also fits a signed 64-bit integer; the first of
        // the 16 hex digits is therefore 0 to 7.
        h &= 0x7fffffffffffffffULL;
    }
    return QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0'));
}

// The id is all digits, so the newline separates it unambiguously: user 501 with key "a" gives
// "501", a newline and "a", which no other user's key can equal.
QString DemoFrame::ownKey(const QString &key) const
{
    return QString::number(currentUserId) + u'\n' + key;
}

// Putting the operation's name first makes equal arguments sent to two operations compare as
// different requests.
QString DemoFrame::requestText(const Json &request) const
{
    const Visit *visit = running();
    Json whole = Json::array();
    whole.push_back(visit ? visit->operation.toStdString() : std::string());
    whole.push_back(request);
    return QString::fromStdString(whole.dump());
}

ApiError DemoFrame::keyHeldByAnotherOperation()
{
    // No message of its own: the client's text of the code is shown in the user's language.
    return demoError(QStringLiteral("IDEMPOTENCY_PAYLOAD_MISMATCH"), QString(), 409);
}

ApiError DemoFrame::notInDemo()
{
    return demoError(QStringLiteral("NOT_IN_DEMO"), QString(), 404);
}

void DemoFrame::requireTicket() const
{
    // An absent ticket and an empty one are refused alike.
    const std::optional<QString> &ticket = request.unlockTicket();
    if (!ticket || ticket->isEmpty())
        throw demoError(QStringLiteral("UNLOCK_REQUIRED"), QStringLiteral("Ekran qulflangan"), 423);
}

// Drops empty pieces and repeats, keeping first-seen order: "a,,b,a" gives a and b. Pieces are not
// trimmed, and a missing value looks the same as an empty one.
std::vector<QString> DemoFrame::csv(const std::optional<QString> &value)
{
    std::vector<QString> out;
    if (!value)
        return out;
    for (const QString &piece : value->split(u',', Qt::SkipEmptyParts))
        if (std::find(out.begin(), out.end(), piece) == out.end())
            out.push_back(piece);
    return out;
}

void DemoFrame::log(const QString &action, const QString &entityType, std::optional<qint64> entityId,
                    Json details)
{
    AdminAuditRow row;
    // Numbered from the table's size, so ids stay unique only as long as rows are appended and not
    // removed.
    row.id = qint64(adminAudit.size()) + 1;
    row.action = action;
    row.entityType = entityType;
    row.entityId = entityId;
    row.actor = me().name;
    row.actorId = currentUserId;
    // Anything but an object is stored as an empty object, so readers can rely on the type.
    row.details = details.is_object() ? std::move(details) : Json::object();
    row.at = now();
    adminAudit.push_back(std::move(row));
}

// The pointer leads into the held table's vector, so adding or removing a device can invalidate
// it.
FakeDevice *DemoFrame::device(const QString &deviceUid)
{
    for (FakeDevice *d : reach(devices))
        if (d->deviceUid == deviceUid)
            return d;
    return nullptr;
}

// Works on the raw table, past the reach rules, because these rows belong to several users. It
// fills the table only when empty, so repeated calls add nothing.
void DemoFrame::seedDevices()
{
    std::vector<FakeDevice> &rows = devices.raw(DemoRawKey());
    if (!rows.empty())
        return;
    const QDateTime t = now();
    const auto make = [&](qint64 userId, const char *uid, const char *name, const char *platform,
                          const char *version, const char *pin) {
        FakeDevice d;
        // Incremented before use: with the counter at its initial 10, the seeded devices get 11 to
        // 14.
        d.id = ++nextDeviceId;
        d.userId = userId;
        d.deviceUid = QString::fromLatin1(uid);
        d.name = QString::fromLatin1(name);
        d.platform = QString::fromLatin1(platform);
        d.appVersion = QString::fromLatin1(version);
        d.pin = QString::fromLatin1(pin);
        d.created = t;
        d.lastSeen = t;
        return d;
    };
    FakeDevice kassa = make(508, "seed-kassa-1", "KASSA-PC (Windows)", "windows", "1.0.0+1", "264815");
    // The offsets are seconds: 2400 is 40 minutes ago, 18000 is 5 hours and 259200 is 3 days,
    // while the laptop's block ends 540 seconds (9 minutes) from now.
    kassa.lastUnlockAt = t.addSecs(-2400);
    FakeDevice sex = make(509, "seed-sex-1", "SEX-KASSA (Windows)", "windows", "1.0.0+1", "370958");
    sex.lastUnlockAt = t.addSecs(-18000);
    FakeDevice laptop = make(501, "seed-orv-2", "ORV-NOUTBUK (Linux)", "linux", "1.0.0+1", "357914");
    laptop.lastUnlockAt = t.addSecs(-259200);
    laptop.blockedUntil = t.addSecs(540);
    FakeDevice old = make(508, "seed-old-1", "ESKI-PC (Windows)", "windows", "0.9.0+1", "641508");
    old.status = QStringLiteral("revoked");
    old.revokeReason = QStringLiteral("Kompyuter almashtirildi");
    rows = {kassa, sex, laptop, old};
}

Device DemoFrame::deviceOut(const FakeDevice &d, bool admin) const
{
    Device out;
    out.id = d.id;
    out.deviceUid = d.deviceUid;
    out.name = d.name;
    out.platform = d.platform;
    out.appVersion = d.appVersion;
    // Tells only whether a PIN exists; the PIN itself does not leave the record.
    out.pinSet = d.pin.has_value();
    out.status = d.status;
    out.lastUnlockAt = d.lastUnlockAt;
    out.revokeReason = demoSays(d.revokeReason);
    if (admin) {
        const AccountingUser *owner = user(d.userId);
        // An owner who is no longer among the users still gets a readable label built from the id.
        out.user = Ref{d.userId,
                       owner ? owner->name : QStringLiteral("Foydalanuvchi #") + QString::number(d.userId)};
        out.blockedUntil = d.blockedUntil;
    }
    return out;
}

} // namespace orv
