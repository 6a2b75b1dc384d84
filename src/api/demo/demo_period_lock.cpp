// The month lock of the demo server: the checklist of a month, the lock that moves the one lock date
// forward, the unlock that only a second person's approval moves back, and the year overview.

#include "api/demo/demo_approvals.h"
#include "api/demo/demo_close_api.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_period_close.h"
#include "api/demo/demo_texts.h"
#include "api/models/period_close.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "money/format.h"

#include <set>
#include <utility>

namespace orv {

namespace {

// A null QString becomes an empty JSON string, so callers that mean "no value" have to write
// Json() themselves.
Json periodLockText(const QString &text)
{
    return Json(text.toStdString());
}

// Gives no value for a missing key, a JSON null, a value that is not a string and a text that is
// not an ISO date, so callers have a single case to test.
std::optional<QDate> periodLockJsonDate(const Json &entry, const char *key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string())
        return std::nullopt;
    const QDate date = QDate::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The first and last day of a month; 422 for a month the calendar does not have.
std::pair<QDate, QDate> periodLockMonthDays(int year, int month)
{
    const QDate first(year, month, 1);
    if (month < 1 || month > 12 || !first.isValid())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Oy notoʻgʻri"), 422, Json(),
                       FieldErrors{{QStringLiteral("month"), {QStringLiteral("Oy notoʻgʻri")}}});
    // One day before the first of the next month handles month lengths and the turn of the year:
    // February 2024 gives 1 March minus a day, 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

// A month of a year as a coded text: its name follows the reader's language ("November 2026").
QString periodLockMonthCoded(int year, int month)
{
    return codedText("sys.monthYear", {{QStringLiteral("month"), codedText("sys.monthTitle." + std::to_string(month))},
                                       {QStringLiteral("year"), year}});
}

// The level is matched by its text: monthChecklist() and lockMonth() both look for "blocker", and
// anything else counts as a warning.
Json periodLockCheck(const char *code, const char *level, const QString &message, qint64 count)
{
    Json c = Json::object();
    c["code"] = code;
    c["level"] = level;
    c["message"] = periodLockText(message);
    c["count"] = count;
    return c;
}

// Builds the entry but does not store it; the caller appends it. `until` is the lock date after
// the action and `previous` the one before it, null when nothing was locked.
Json periodLockHistoryEntry(DemoFrame &d, const char *action, const QString &month, const QDate &until,
                            const std::optional<QDate> &previous, const QString &reason)
{
    Json e = Json::object();
    // Numbered by the current length, so the entry has to be built before it is appended, and
    // entries must not be removed, or an id would repeat.
    e["id"] = qint64(d.closing.lockHistory.size()) + 1;
    e["action"] = action;
    e["month"] = periodLockText(month);
    e["until"] = periodLockText(Fmt::iso(until));
    e["previous"] = previous ? periodLockText(Fmt::iso(*previous)) : Json();
    e["reason"] = periodLockText(reason);
    e["by"] = periodLockText(d.me().name);
    // An unlock is asked by one and approved by another: its history names both.
    if (d.closing.approver)
        if (const AccountingUser *approver = d.user(*d.closing.approver))
            e["approved_by"] = periodLockText(approver->name);
    e["at"] = periodLockText(demoIsoTime(d.now()));
    return e;
}

} // namespace

// Counts what stands in the way of locking the month and returns just the checks with a count
// above zero. An empty array therefore means that nothing is open, which lockMonth() relies on.
Json demoMonthChecks(const DemoFrame &d, int year, int month)
{
    const auto [first, last] = periodLockMonthDays(year, month);
    // An exclusive end: midnight after the last day, so times during that day still fall inside.
    const QDateTime end = DemoFrame::midnight(last.addDays(1));

    qint64 openShifts = 0;
    qint64 pendingDiffs = 0;
    for (const FakeShift *shift : d.shifts()) {
        const FakeShift &s = *shift;
        // There is no lower bound, because the lock covers everything up to its date: a shift
        // opened in September and never closed also holds up November.
        if (!s.closeTime && s.openTime < end)
            ++openShifts;
        // The closing time decides here. A shift opened on 31 October and closed on 1 November
        // counts for November, not for October.
        if (s.diffStatus == QStringLiteral("pending") && s.closeTime && *s.closeTime < end)
            ++pendingDiffs;
    }
    qint64 approvals = 0;
    for (const DemoApproval &a : d.closing.approvals)
        if (a.status == u"pending" && (a.kind == u"money.large_out" || a.kind == u"payroll.pay_batch") &&
            a.requestedAt < end)
            ++approvals;
    qint64 unmatched = 0;
    for (const DemoBankLine &line : d.closing.lines)
        if (line.status() != u"matched" && line.date <= last)
            ++unmatched;
    qint64 drafts = 0;
    for (const FakePayroll &row : d.ledger.payroll)
        if (row.status == u"draft" && (row.year < year || (row.year == year && row.month <= month)))
            ++drafts;
    // A set, because a day with many records counts once. Unlike the counts above, this one looks
    // at the days of the month itself, and a day without records needs no close.
    std::set<QDate> busyDays;
    for (const MoneyRecord *r : d.journal()) {
        const QDate day = r->date.date();
        // Day closes are keyed by the ISO text of the date, so the lookup must use the same
        // format.
        if (day >= first && day <= last && !d.closing.dayCloses.count(Fmt::iso(day)))
            busyDays.insert(day);
    }

    Json checks = Json::array();
    // The message is coded: each reader sees it in their own language.
    const auto add = [&checks](const char *code, const char *level, const char *key, qint64 count) {
        if (count > 0)
            checks.push_back(periodLockCheck(code, level, codedText(key), count));
    };
    add("OPEN_SHIFTS", "blocker", "demo.lockCheck.openShifts", openShifts);
    add("PENDING_SHIFT_DIFFS", "blocker", "demo.lockCheck.shiftDiffs", pendingDiffs);
    add("PENDING_APPROVALS", "blocker", "demo.lockCheck.approvals", approvals);
    add("UNMATCHED_BANK_LINES", "warning", "demo.lockCheck.bankLines", unmatched);
    add("DRAFT_SALARIES", "warning", "demo.lockCheck.draftSalaries", drafts);
    add("UNCLOSED_DAYS", "warning", "demo.lockCheck.unclosedDays", qint64(busyDays.size()));
    return checks;
}

QCoro::Task<MonthChecklist> DemoCloseApi::monthChecklist(int year, int month)
{
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("period.month:") + Fmt::isoMonth(year, month));
    DemoFrame &d = demo();
    demoCloseSeed(d);
    Json checks = demoMonthChecks(d, year, month);
    qint64 blockers = 0;
    for (const Json &c : checks)
        if (c.at("level") == "blocker")
            ++blockers;
    Json j = Json::object();
    j["month"] = periodLockText(Fmt::isoMonth(year, month));
    j["blockers"] = blockers;
    // Everything that is not a blocker is a warning. The size has to be read before the next line
    // moves the array away.
    j["warnings"] = qint64(checks.size()) - blockers;
    j["checks"] = std::move(checks);
    j["locked_until"] = d.closing.lockedUntil ? periodLockText(Fmt::iso(*d.closing.lockedUntil)) : Json();
    co_return MonthChecklist::fromJson(j);
}

// Moves the lock date forward to the last day of the month. The refusals come in a fixed order:
// month not over, already locked, blockers, unacknowledged warnings. All of them are thrown before
// the history or the lock date is touched, so a refused lock changes neither.
QCoro::Task<PeriodLockResult> DemoCloseApi::lockMonth(int year, int month, bool acknowledgeWarnings,
                                                      WriteKey writeKey, QString reason)
{
    const QString idempotencyKey = wireText(writeKey);
    const QString monthKey = Fmt::isoMonth(year, month);
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("period.lock:") + monthKey);
    DemoFrame &d = demo();
    d.require(QStringLiteral("accounting.period.lock"));
    const Json request = demoRequest(year, month, acknowledgeWarnings, reason);
    // The lambda refers to `reason` and `monthKey` in this coroutine, so it must not be kept
    // beyond it.
    co_return d.idempotent<PeriodLockResult>(idempotencyKey, request, [&d, year, month, acknowledgeWarnings, &reason,
                                                              &monthKey] {
        demoCloseSeed(d);
        const QDate last = periodLockMonthDays(year, month).second;
        // The last day itself is still too early: October can be locked from 1 November on.
        if (last >= d.today())
            throw demoError(QStringLiteral("PERIOD_NOT_ENDED"),
                           QStringLiteral("Oy hali tugamagan — faqat oʻtgan oylar qulflanadi"), 409);
        const std::optional<QDate> previous = d.closing.lockedUntil;
        // One date locks all that lies before it, so a month is locked as soon as its last day is
        // not after that date, even if it was never locked by itself.
        if (previous && last <= *previous) {
            const QString until = Fmt::iso(*previous);
            Json details = Json::object();
            details["locked_until"] = periodLockText(until);
            throw demoError(QStringLiteral("PERIOD_ALREADY_LOCKED"),
                           monthKey + QStringLiteral(" allaqachon qulflangan (") + until + QStringLiteral(" gacha)"),
                           409, std::move(details));
        }
        const Json checks = demoMonthChecks(d, year, month);
        for (const Json &c : checks) {
            if (c.at("level") == "blocker") {
                Json details = Json::object();
                // The whole list goes along, warnings included, so the reader sees everything at
                // once and not just the first blocker.
                details["checks"] = checks;
                throw demoError(QStringLiteral("PERIOD_CLOSE_BLOCKED"),
                               QStringLiteral("Oyni yopishdan oldin tekshiruvdagi muammolarni hal qiling"), 409,
                               std::move(details));
            }
        }
        const QString why = reason.trimmed();
        // Blockers have thrown above, so whatever is left here is a warning. It takes both the
        // acknowledgement and a reason of five characters after trimming; with an empty checklist
        // neither is needed.
        if (!checks.empty() && !(acknowledgeWarnings && why.size() >= 5)) {
            Json details = Json::object();
            details["checks"] = checks;
            throw demoError(
                QStringLiteral("WARNINGS_NOT_ACKNOWLEDGED"),
                QStringLiteral("Ogohlantirishlar bor — koʻrib chiqilganini tasdiqlang va sababini yozing"), 409,
                std::move(details));
        }
        d.closing.lockHistory.push_back(periodLockHistoryEntry(d, "lock", monthKey, last, previous, why));
        d.closing.lockedUntil = last;
        // The trail names the month locked, as the year's cards do.
        d.names(DemoAuditObject{QStringLiteral("month"), std::nullopt, Json{{"month", monthKey.toStdString()}}});
        PeriodLockResult result;
        // The start of the last locked day, not the exclusive end that demoMonthChecks() works
        // with.
        result.lockedUntil = DemoFrame::midnight(last);
        return result;
    });
}

// Prepares the unlock and hands it to demoGated() as a closure; the lock date is not changed in
// this body itself. With a single lock date, opening a month also opens every locked month after
// it.
QCoro::Task<void> DemoCloseApi::requestUnlock(int year, int month, WriteKey writeKey, QString reason)
{
    const QString idempotencyKey = wireText(writeKey);
    const QString monthKey = Fmt::isoMonth(year, month);
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("period.unlock:") + monthKey);
    DemoFrame &d = demo();
    d.require(QStringLiteral("accounting.period.lock"));
    demoCloseSeed(d);
    // A repeat with the same key is answered with the approval it already led to. This comes
    // before the other checks, so the repeat gets that answer even if the lock has changed in the
    // meantime.
    if (const auto held = d.closing.approvalByKey.find(d.ownKey(idempotencyKey));
        held != d.closing.approvalByKey.end())
        if (const DemoApproval *a = d.closing.approval(held->second))
            throw demoPending(d, *a);
    const QString why = reason.trimmed();
    if (why.size() < 5)
        throw demoError(QStringLiteral("REASON_REQUIRED"),
                       QStringLiteral("Qulfni ochish sababini yozing (kamida 5 belgi)"), 422, Json(),
                       FieldErrors{{QStringLiteral("reason"), {QStringLiteral("Kamida 5 belgi")}}});
    const QDate first = periodLockMonthDays(year, month).first;
    const std::optional<QDate> seen = d.closing.lockedUntil;
    if (!seen || first > *seen)
        throw demoError(QStringLiteral("PERIOD_NOT_LOCKED"), monthKey + QStringLiteral(" qulflanmagan"), 409);

    QStringList reopened;
    // With the lock at 2026-11-30, a request for September lists 2026-09, 2026-10 and 2026-11, and
    // the new lock date is 2026-08-31.
    for (QDate m = first; m <= *seen; m = m.addMonths(1))
        reopened.append(Fmt::isoMonth(m.year(), m.month()));
    const QDate newLock = first.addDays(-1);
    const QDate lockSeen = *seen;

    DemoFrame *frame = &d;
    // The closure may run after this coroutine has ended, so it captures copies and a pointer to
    // the frame, and no reference to a local. The frame has to outlive it.
    std::function<Json()> unlock = [frame, lockSeen, newLock, monthKey, why, reopened] {
        DemoCloseState &f = frame->closing;
        // The months listed in the request hold just for the lock date seen then. If the date has
        // moved or been cleared since, approving would open a different set of months.
        if (f.lockedUntil != lockSeen)
            throw demoError(QStringLiteral("LOCK_CHANGED"),
                           QStringLiteral("Soʻrovdan keyin qulf holati oʻzgargan — yangi soʻrov yarating"), 409);
        // Built before the lock date changes and appended afterwards; its id is handed back as
        // lock_id.
        const Json entry = periodLockHistoryEntry(*frame, "unlock", monthKey, newLock, lockSeen, why);
        f.lockHistory.push_back(entry);
        f.lockedUntil = newLock;
        Json result = Json::object();
        result["locked_until"] = periodLockText(Fmt::iso(newLock));
        Json months = Json::array();
        for (const QString &m : reopened)
            months.push_back(periodLockText(m));
        result["reopened_months"] = std::move(months);
        result["lock_id"] = entry.at("id");
        return result;
    };

    DemoGateRequest gate;
    gate.key = idempotencyKey;
    // periodYear() finds the pending request by this kind, so both places have to use the same
    // text.
    gate.kind = QStringLiteral("period.unlock");
    gate.operation = QStringLiteral("period.unlock");
    // Coded: the approver may read another language than the requester; the typed reason stays as typed.
    // The months by their names, as the period screen shows them, in the reader's language.
    const QString monthNamed = periodLockMonthCoded(year, month);
    QString reopenedNamed;
    for (QDate m = first; m <= lockSeen; m = m.addMonths(1)) {
        const QString named = periodLockMonthCoded(m.year(), m.month());
        // Coded texts cannot simply be joined, so the list is nested pair by pair: for three
        // months, the first two form a list that becomes the first part of the next.
        reopenedNamed = reopenedNamed.isEmpty()
                            ? named
                            : codedText("sys.listed", {{QStringLiteral("first"), reopenedNamed},
                                                       {QStringLiteral("second"), named}});
    }
    gate.title = codedText("demo.appr.unlockTitle", {{QStringLiteral("month"), monthNamed}});
    gate.gated = true;
    // The typed reason is filled last, so a brace in it is never taken for a placeholder.
    gate.reason = codedText(
        "sys.dashed", {{QStringLiteral("second"), codedText("demo.appr.reopens", {{QStringLiteral("months"), reopenedNamed}})},
                       {QStringLiteral("first"), why}});
    gate.details = QStringList{codedText("demo.appr.monthLine", {{QStringLiteral("month"), monthNamed}})};
    gate.entityType = QStringLiteral("period");
    // The same key for every month, as there is one lock date that all unlock requests act on.
    gate.entityKey = QStringLiteral("lock");
    demoGated(d, gate, std::move(unlock));
}

// Derives the state of each month from the lock date and today; no status is stored per month.
QCoro::Task<PeriodYear> DemoCloseApi::periodYear(int year)
{
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("period:") + QString::number(year));
    DemoFrame &d = demo();
    demoCloseSeed(d);
    const QDate today = d.today();
    const std::optional<QDate> locked = d.closing.lockedUntil;

    Json months = Json::array();
    for (int month = 1; month <= 12; ++month) {
        const auto [first, last] = periodLockMonthDays(year, month);
        QString status;
        // The lock is tested first. With the lock at 2026-10-31 and today 2026-12-15, October is
        // locked, November open and December current. On its last day a month is still current,
        // which matches the refusal in lockMonth().
        if (locked && *locked >= last)
            status = QStringLiteral("locked");
        else if (today < first)
            status = QStringLiteral("future");
        else if (last < today)
            status = QStringLiteral("open");
        else
            status = QStringLiteral("current");
        const Json *lockEntry = nullptr;
        if (status == u"locked") {
            for (const Json &e : d.closing.lockHistory) {
                const std::optional<QDate> until = periodLockJsonDate(e, "until");
                // Compared with >= because one lock can cover several months: a lock until 30
                // November also accounts for an October that was not locked by itself.
                if (e.value("action", "") == "lock" && until && *until >= last) {
                    lockEntry = &e;
                    break;
                }
            }
        }
        Json m = Json::object();
        m["month"] = periodLockText(Fmt::isoMonth(year, month));
        m["status"] = periodLockText(status);
        // Null when no history entry reaches this month, even though the month is locked.
        m["locked_at"] = lockEntry ? lockEntry->at("at") : Json();
        m["locked_by"] = lockEntry ? lockEntry->at("by") : Json();
        // Looks at the dates alone; the checklist can still refuse the lock.
        m["can_lock"] = status == u"open";
        m["can_request_unlock"] = status == u"locked";
        months.push_back(std::move(m));
    }

    // Stays null when no unlock is waiting. The loop does not stop at a match, so with several
    // pending requests the last in the list is shown.
    Json pending;
    for (const DemoApproval &a : d.closing.approvals) {
        if (a.kind != u"period.unlock" || a.status != u"pending")
            continue;
        pending = Json::object();
        pending["approval_id"] = a.id;
        pending["subject"] = periodLockText(a.subject);
        pending["requested_at"] = periodLockText(demoIsoTime(a.requestedAt));
    }

    Json j = Json::object();
    j["year"] = year;
    j["locked_until"] = locked ? periodLockText(Fmt::iso(*locked)) : Json();
    j["months"] = std::move(months);
    j["pending_unlock"] = std::move(pending);
    co_return PeriodYear::fromJson(j);
}

} // namespace orv
