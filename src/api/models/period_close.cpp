/*
 * Decodes the day close and month lock answers, and builds the bank balance entry sent with a day
 * close. DayClose and MonthChecklist both decode their PeriodCheck list first and then derive from
 * it what the answer does not state outright. Balances, differences and permission flags are kept
 * as the server sends them. Optional amounts keep "not given" apart from zero.
 */
#include "api/models/period_close.h"

#include "api/json_rules.h"
#include "platform/clock.h"

#include <algorithm>

namespace orv {

namespace {

// The server's count wins when it sends one; otherwise the checks at that level are counted.
qint64 countOr(const Json &value, const std::vector<PeriodCheck> &checks, CheckLevel level)
{
    // A sent 0 is used even if the list holds checks at that level. With a null value and the
    // levels Blocker, Warning, Blocker, asking for Blocker gives 2.
    if (!value.is_null())
        return jr::i(value);
    return qint64(std::count_if(checks.begin(), checks.end(),
                                [level](const PeriodCheck &c) { return c.level == level; }));
}

} // namespace

PeriodCheck PeriodCheck::fromJson(const Json &json)
{
    PeriodCheck c;
    c.code = jr::s(jr::at(json, "code"));
    c.level = parse<CheckLevel>(jr::at(json, "level"));
    c.message = jr::s(jr::at(json, "message"));
    // A check that names no count stands for one finding.
    c.count = jr::i(jr::at(json, "count"), 1);
    c.account = jr::sn(jr::at(json, "account"));
    return c;
}

std::vector<PeriodCheck> PeriodCheck::list(const Json &value)
{
    return jr::listOf(value, &PeriodCheck::fromJson);
}

DayChange DayChange::fromJson(const Json &json)
{
    DayChange c;
    c.field = jr::s(jr::at(json, "field"));
    c.closed = jr::mn(jr::at(json, "closed"));
    c.now = jr::mn(jr::at(json, "now"));
    return c;
}

DayClosedInfo DayClosedInfo::fromJson(const Json &json)
{
    DayClosedInfo c;
    c.version = jr::i(jr::at(json, "version"), 1);
    c.by = jr::name(jr::at(json, "by"));
    c.at = jr::dt(jr::at(json, "at"));
    return c;
}

// The object test is needed because fromJson fills in defaults: a null passed straight to it would
// look like a first close, with version 1.
std::optional<DayClosedInfo> DayClosedInfo::maybe(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return fromJson(value);
}

DayCashbox DayCashbox::fromJson(const Json &json)
{
    DayCashbox c;
    c.id = jr::i(jr::at(json, "id"));
    c.name = jr::s(jr::at(json, "name"));
    c.bookEod = jr::m(jr::at(json, "book_eod"));
    c.shifts = jr::i(jr::at(json, "shifts"));
    c.openShifts = jr::i(jr::at(json, "open_shifts"));
    // Stays empty when no count was sent, so an uncounted cashbox differs from one counted at
    // zero. The difference is read from the answer, not computed against bookEod.
    c.counted = jr::mn(jr::at(json, "counted"));
    c.countedDiff = jr::mn(jr::at(json, "counted_diff"));
    c.pendingDiffs = jr::i(jr::at(json, "pending_diffs"));
    return c;
}

DayBank DayBank::fromJson(const Json &json)
{
    DayBank b;
    b.id = jr::i(jr::at(json, "id"));
    b.name = jr::s(jr::at(json, "name"));
    b.bookEod = jr::m(jr::at(json, "book_eod"));
    b.statementClosing = jr::mn(jr::at(json, "statement_closing"));
    b.statementDiff = jr::mn(jr::at(json, "statement_diff"));
    b.unmatchedLines = jr::i(jr::at(json, "unmatched_lines"));
    return b;
}

// Read from the checks and not from status, so it holds only after checks has been filled. The
// check's level is ignored; the code alone decides.
bool DayClose::locked() const
{
    return std::any_of(checks.begin(), checks.end(),
                       [](const PeriodCheck &c) { return c.code == u"PERIOD_LOCKED"; });
}

DayClose DayClose::fromJson(const Json &json)
{
    DayClose d;
    const auto date = jr::dt(jr::at(json, "date"));
    d.date = date ? *date : Clock::current().now();
    d.status = parse<DayStatus>(jr::at(json, "status"));
    d.closed = DayClosedInfo::maybe(jr::at(json, "closed"));
    d.changes = jr::listOf(jr::at(json, "changes"), &DayChange::fromJson);
    d.cashboxes = jr::listOf(jr::at(json, "cashboxes"), &DayCashbox::fromJson);
    d.banks = jr::listOf(jr::at(json, "banks"), &DayBank::fromJson);
    const Json &totals = jr::at(json, "totals");
    // Both totals come from the nested "totals" object and are not summed from cashboxes and
    // banks.
    d.cashBook = jr::mn(jr::at(totals, "cash_book"));
    d.bankBook = jr::mn(jr::at(totals, "bank_book"));
    // Must come before blockers, which may be counted from this list.
    d.checks = PeriodCheck::list(jr::at(json, "checks"));
    d.blockers = countOr(jr::at(json, "blockers"), d.checks, CheckLevel::Blocker);
    // The server's own verdict; it is not tied to blockers here, so the two have to be read
    // separately.
    d.canClose = jr::b(jr::at(json, "can_close"));
    return d;
}

PendingUnlock PendingUnlock::fromJson(const Json &json)
{
    PendingUnlock p;
    p.approvalId = jr::i(jr::at(json, "approval_id"));
    p.subject = jr::s(jr::at(json, "subject"));
    return p;
}

// Without the object test, a year with no request would get a pending unlock with approval id 0.
std::optional<PendingUnlock> PendingUnlock::maybe(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return fromJson(value);
}

// Year and month are zero-padded to four and two digits, so the text order of keys is also their
// date order: "2025-09" sorts before "2025-10". A default PeriodMonth gives "0000-00".
QString PeriodMonth::key() const
{
    return QStringLiteral("%1-%2").arg(year, 4, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0'));
}

PeriodMonth PeriodMonth::fromJson(const Json &json)
{
    PeriodMonth m;
    const YearMonth ym = jr::parseMonth(jr::at(json, "month"));
    m.year = ym.year;
    m.month = ym.month;
    m.status = parse<MonthStatus>(jr::at(json, "status"));
    m.lockedAt = jr::dt(jr::at(json, "locked_at"));
    m.lockedBy = jr::sn(jr::at(json, "locked_by"));
    m.canLock = jr::b(jr::at(json, "can_lock"));
    m.canRequestUnlock = jr::b(jr::at(json, "can_request_unlock"));
    return m;
}

PeriodYear PeriodYear::fromJson(const Json &json)
{
    PeriodYear y;
    y.lockedUntil = jr::dt(jr::at(json, "locked_until"));
    y.months = jr::listOf(jr::at(json, "months"), &PeriodMonth::fromJson);
    y.pendingUnlock = PendingUnlock::maybe(jr::at(json, "pending_unlock"));
    return y;
}

// Info checks enter neither count, so blockers plus warnings can be less than the number of
// checks. Each count falls back to the list on its own, so one may be the server's and the other
// counted here.
MonthChecklist MonthChecklist::fromJson(const Json &json)
{
    MonthChecklist c;
    c.checks = PeriodCheck::list(jr::at(json, "checks"));
    c.blockers = countOr(jr::at(json, "blockers"), c.checks, CheckLevel::Blocker);
    c.warnings = countOr(jr::at(json, "warnings"), c.checks, CheckLevel::Warning);
    return c;
}

PeriodLockResult PeriodLockResult::fromJson(const Json &json)
{
    return PeriodLockResult{jr::dt(jr::at(json, "locked_until"))};
}

// Both members are written unconditionally, so a balance of zero is stated and not left out.
Json BankObserved::toJson() const
{
    Json j = Json::object();
    j["bank_account_id"] = bankAccountId;
    j["amount"] = moneyToJson(amount);
    return j;
}

} // namespace orv
