// The day close of the demo server: the state of one business day, computed afresh from the books,
// the statements, the bank lines, the approvals and the month lock on every call, and its close
// versions. A closed day whose book totals change later reads "changed" and closes again as a new
// version.

#include "api/demo/demo_approvals.h"
#include "api/demo/demo_close_api.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_period_close.h"
#include "api/json_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/period_close.h"
#include "api/write_key_wire.h"
#include "money/format.h"

#include <algorithm>
#include <utility>

namespace orv {

namespace {

// QString::toStdString gives UTF-8, so letters such as ʻ in the Uzbek messages survive. closeDay
// reads bank names back with fromStdString, which expects the same encoding.
Json dayCloseText(const QString &text)
{
    return Json(text.toStdString());
}

// Prefers the name the frame holds for an equal account. An account missing from d.accounts()
// keeps the name carried by the reference itself, so the result does not depend on the lookup
// succeeding.
QString dayCloseName(const DemoFrame &d, const AccountRef &account)
{
    for (const AccountRef &ref : d.accounts())
        if (ref == account)
            return ref.name;
    return account.name;
}

ApiError dayInFuture()
{
    return demoError(QStringLiteral("DATE_IN_FUTURE"), QStringLiteral("Kelajakdagi kun yopilmaydi"), 422, Json(),
                    FieldErrors{{QStringLiteral("date"), {QStringLiteral("Kelajakdagi kun yopilmaydi")}}});
}

// Adds a check when its count is above zero.
void dayCloseCheck(Json &checks, const char *code, const char *level, const QString &message, qint64 count,
                   const QString &account = {})
{
    if (count <= 0)
        return;
    Json c = Json::object();
    c["code"] = code;
    c["level"] = level;
    c["message"] = dayCloseText(message);
    c["count"] = count;
    // The account key is written only when one is given. The approvals check passes none, so a
    // reader of the checks must accept entries without it.
    if (!account.isEmpty())
        c["account"] = dayCloseText(account);
    checks.push_back(std::move(c));
}

// Counts check entries, not the sum of their "count" fields: one OPEN_SHIFT entry for three open
// shifts adds 1 to the blockers, not 3.
qint64 dayCloseCount(const Json &checks, const char *level)
{
    qint64 n = 0;
    for (const Json &c : checks)
        if (c.value("level", "") == level)
            ++n;
    return n;
}

// Finds the closing balance of a committed import of this account whose statement ends exactly on
// the day. The result is empty when no import qualifies, which callers must keep apart from a
// balance of zero.
std::optional<Money> dayCloseStatementClosing(const DemoFrame &d, qint64 accountId, const QDate &day)
{
    std::optional<Money> closing;
    for (const DemoImport &imp : d.closing.imports) {
        if (imp.accountId != accountId || imp.status != u"committed")
            continue;
        const auto value = imp.meta.find(QStringLiteral("closing"));
        if (value == imp.meta.end() || value->second.isNull())
            continue;
        const auto to = imp.meta.find(QStringLiteral("to"));
        if (demoParseDay(to == imp.meta.end() ? QString() : to->second) != day)
            continue;
        // There is no early exit, so the last qualifying import in the list wins. An amount that
        // does not parse leaves the value found before it in place.
        if (const std::optional<Money> parsed = Money::tryParse(value->second))
            closing = parsed;
    }
    return closing;
}

} // namespace

// The end of a day is read as the balance at the following date: for 31 March the call asks for 1
// April. The rows, the totals and the negative cash check all take their book figure from here.
Money demoBookEod(const DemoFrame &d, const AccountRef &account, const QDate &day)
{
    return d.balanceAt(account, day.addDays(1));
}

// Builds the whole state of a day without changing the frame: cashbox rows, bank rows, approvals
// and lock, each adding to one list of checks, then the comparison with the last close. periodDay
// returns this state as it is, while closeDay reads its fields by key to decide whether to close,
// so a renamed key must change in both places.
Json demoDayJson(const DemoFrame &d, const QDate &day)
{
    if (!day.isValid())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Sanani kiriting"), 422, Json(),
                       FieldErrors{{QStringLiteral("date"), {QStringLiteral("Sana majburiy")}}});
    // Today passes this test, so the current day can be read and closed before it is over.
    if (day > d.today())
        throw dayInFuture();
    const QDateTime start = DemoFrame::midnight(day);
    // The day is the half-open span from start up to but not including end, so a moment at exactly
    // the next midnight belongs to the next day.
    const QDateTime end = DemoFrame::midnight(day.addDays(1));
    Json checks = Json::array();

    // The day as the user reaches it: a cashier's own cashboxes, everyone else's whole books. Only a
    // day read whole can be compared with how it was closed.
    const std::vector<AccountRef> reached = d.accounts();
    const auto reachedHas = [&reached](const AccountRef &account) {
        return std::find(reached.begin(), reached.end(), account) != reached.end();
    };
    bool whole = true;
    Json cashboxes = Json::array();
    Money cashBook;
    const std::vector<const FakeShift *> shifts = d.shifts();
    for (const AccountRef &box : reached) {
        if (box.type != AccountType::Cashbox)
            continue;
        std::vector<const FakeShift *> dayShifts;
        // A shift belongs to every day it touches. One opened at 22:00 on the 4th and closed at
        // 02:00 on the 5th is listed on both days, and a shift still open is listed on each day
        // from its opening on.
        for (const FakeShift *s : shifts)
            if (s->boxId == box.id && s->openTime < end && (!s->closeTime || *s->closeTime >= start))
                dayShifts.push_back(s);
        // An archived cashbox without a shift on the day is left out before its balance is added,
        // so it is missing from the cash total as well as from the rows. One with a shift that day
        // still appears.
        if (d.ledger.archivedCashboxes.count(box.id) && dayShifts.empty())
            continue;
        qint64 open = 0;
        qint64 dayPending = 0;
        const FakeShift *lastClosed = nullptr;
        for (const FakeShift *s : dayShifts) {
            // What counts is how the shift stood when the day ended. The shift from 22:00 on the
            // 4th to 02:00 on the 5th is open for the 4th, even when read later, and closed for
            // the 5th.
            if (!s->closeTime || *s->closeTime >= end) {
                ++open;
                continue;
            }
            // Each closed shift overwrites the one before it, with no comparison of times, so the
            // count shown below depends on the order in which d.shifts() lists them.
            lastClosed = s;
            if (s->diffStatus == QStringLiteral("pending"))
                ++dayPending;
        }
        // The row explains its difference by every count still waiting for approval, an earlier day's
        // included; only the day's own block its close.
        qint64 pendingDiffs = 0;
        for (const FakeShift *s : shifts)
            if (s->boxId == box.id && s->closeTime && *s->closeTime < end &&
                s->diffStatus == QStringLiteral("pending"))
                ++pendingDiffs;
        const QString name = dayCloseName(d, box);
        const Money eod = demoBookEod(d, box, day);
        cashBook += eod;
        Json c = Json::object();
        c["id"] = box.id;
        c["name"] = dayCloseText(name);
        c["book_eod"] = moneyToJson(eod);
        c["shifts"] = qint64(dayShifts.size());
        c["open_shifts"] = open;
        if (lastClosed && lastClosed->countedCash) {
            // The count against the books in the instant it was made: the shift's own difference and
            // those of earlier closings the books do not hold yet, so book, count and difference add up.
            c["counted"] = moneyToJson(*lastClosed->countedCash);
            // Counted minus book, so a shortage is negative: 950 counted against 1000 in the books
            // gives -50.
            c["counted_diff"] = moneyToJson(*lastClosed->countedCash - d.ledger.bookAtClose(*lastClosed));
        } else {
            // Null says that no count exists for the day, which a zero would hide, since an empty
            // cashbox can be counted as zero too.
            c["counted"] = Json();
            c["counted_diff"] = Json();
        }
        c["pending_diffs"] = pendingDiffs;
        cashboxes.push_back(std::move(c));
        const QString link = box.key();
        // The checks are called for every cashbox without a test here, because dayCloseCheck drops
        // a count of zero.
        dayCloseCheck(checks, "OPEN_SHIFT", "blocker", name + QStringLiteral(": ") + demoSays(QStringLiteral("smena yopilmagan")), open, link);
        dayCloseCheck(checks, "PENDING_SHIFT_DIFF", "blocker", name + QStringLiteral(": ") + demoSays(QStringLiteral("smena farqi tasdiqlanmagan")),
                      dayPending, link);
        // Cash cannot be below zero: a negative book or a negative count is an error to mend first,
        // never a day to close.
        const bool negativeCount =
            lastClosed && lastClosed->countedCash && lastClosed->countedCash->isNegative();
        // The two booleans add up to 0, 1 or 2, so a cashbox whose book and count are both
        // negative gives one check with count 2, not two checks.
        dayCloseCheck(checks, "NEGATIVE_CASH", "blocker",
                      name + QStringLiteral(": ") + demoSays(QStringLiteral("kassa qoldigʻi manfiy")),
                      qint64(eod.isNegative()) + qint64(negativeCount), link);
    }

    Json banks = Json::array();
    Money bankBook;
    for (const AccountRef &bank : {FakeData::bank3(), FakeData::bank4()}) {
        if (!reachedHas(bank)) {
            // One unreached bank account makes the bank total incomplete. Comparing it with the
            // total stored at the close would report a change that did not happen, so the
            // comparison is dropped further down.
            whole = false;
            continue;
        }
        const QString name = dayCloseName(d, bank);
        const Money eod = demoBookEod(d, bank, day);
        bankBook += eod;
        const std::optional<Money> closing = dayCloseStatementClosing(d, bank.id, day);
        qint64 unmatched = 0;
        // Lines from earlier days count as well: a line of the 1st that is still unmatched warns
        // on the 5th, and on each later day until it is matched.
        for (const DemoBankLine &line : d.closing.lines)
            if (line.accountId == bank.id && line.status() != u"matched" && line.date <= day)
                ++unmatched;
        Json b = Json::object();
        b["id"] = bank.id;
        b["name"] = dayCloseText(name);
        b["book_eod"] = moneyToJson(eod);
        b["statement_closing"] = closing ? moneyToJson(*closing) : Json();
        // Statement minus book, so a positive figure means that the bank shows more than the
        // books. It is null without a statement ending on this day.
        b["statement_diff"] = closing ? moneyToJson(*closing - eod) : Json();
        b["unmatched_lines"] = unmatched;
        banks.push_back(std::move(b));
        const QString link = bank.key();
        dayCloseCheck(checks, "UNMATCHED_BANK_LINES", "warning",
                      name + QStringLiteral(": ") + demoSays(QStringLiteral("moslashtirilmagan koʻchirma qatorlari")), unmatched, link);
        if (closing && *closing != eod)
            dayCloseCheck(checks, "BANK_STATEMENT_DIFF", "warning",
                          name + QStringLiteral(": ") + demoSays(QStringLiteral("koʻchirma qoldigʻi kitobdan farq qiladi")), 1, link);
    }

    qint64 pendingApprovals = 0;
    // Counts requests made before the day ended that are pending now, not those that were pending
    // at midnight. Approving one therefore lowers the count of a past day too.
    for (const DemoApproval &a : d.closing.approvals)
        if (a.status == u"pending" && a.requestedAt < end && d.reaches(a))
            ++pendingApprovals;
    dayCloseCheck(checks, "PENDING_APPROVALS", "warning", demoSays(QStringLiteral("Kutilayotgan tasdiq soʻrovlari")),
                  pendingApprovals);
    // The lock date itself is locked: with a lock until 31 March, 31 March gets this entry and 1
    // April does not. The level "info" enters neither the blocker nor the warning count.
    if (d.closing.lockedUntil && day <= *d.closing.lockedUntil) {
        Json c = Json::object();
        c["code"] = "PERIOD_LOCKED";
        c["level"] = "info";
        c["message"] = dayCloseText(demoSays(QStringLiteral("Davr qulflangan (faqat koʻrish)")));
        c["count"] = 1;
        checks.push_back(std::move(c));
    }

    const QString iso = Fmt::iso(day);
    Json closed;
    Json changes = Json::array();
    QString status = QStringLiteral("open");
    // The test for an empty list protects the back() call below. Without a stored version the day
    // stays "open" and "closed" stays null.
    if (const auto it = d.closing.dayCloses.find(iso); it != d.closing.dayCloses.end() && !it->second.empty()) {
        const DemoDayClose &last = it->second.back();
        closed = Json::object();
        closed["version"] = last.version;
        closed["by"] = dayCloseText(last.by);
        closed["at"] = dayCloseText(demoIsoTime(last.at));
        closed["comment"] = dayCloseText(last.comment);
        const auto change = [&changes](const char *field, const Money &then, const Money &now) {
            if (then == now)
                return;
            Json c = Json::object();
            c["field"] = field;
            c["closed"] = moneyToJson(then);
            c["now"] = moneyToJson(now);
            changes.push_back(std::move(c));
        };
        // When the books were not read whole, the list of changes stays empty and a closed day
        // reads "closed", whatever the totals in this answer are.
        if (whole) {
            change("cash_book", last.cashBook, cashBook);
            change("bank_book", last.bankBook, bankBook);
        }
        status = changes.empty() ? QStringLiteral("closed") : QStringLiteral("changed");
    }

    // Counted before the checks are moved into the result. The warnings below are counted from
    // j["checks"], because the local list has been moved from by then.
    const qint64 blockers = dayCloseCount(checks, "blocker");
    Json j = Json::object();
    j["date"] = dayCloseText(iso);
    j["status"] = dayCloseText(status);
    j["closed"] = std::move(closed);
    j["changes"] = std::move(changes);
    j["cashboxes"] = std::move(cashboxes);
    j["banks"] = std::move(banks);
    Json totals = Json::object();
    totals["cash_book"] = moneyToJson(cashBook);
    totals["bank_book"] = moneyToJson(bankBook);
    j["totals"] = std::move(totals);
    j["checks"] = std::move(checks);
    j["blockers"] = blockers;
    j["warnings"] = dayCloseCount(j["checks"], "warning");
    // Blockers alone decide this flag. Warnings and a day that is already closed are handled by
    // closeDay, which can still refuse when the flag is true.
    j["can_close"] = blockers == 0;
    j["generated_at"] = dayCloseText(demoIsoTime(d.now()));
    return j;
}

QCoro::Task<DayClose> DemoCloseApi::periodDay(QDate day)
{
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("period.day:") + Fmt::iso(day));
    DemoFrame &d = demo();
    demoCloseSeed(d);
    co_return DayClose::fromJson(demoDayJson(d, day));
}

// Closes a day in a fixed order: the permission, the blockers, a day already closed, the bank
// balances the user observed, and the acknowledgement of warnings. Nothing is stored until all of
// these pass, so a refused close leaves the versions as they were.
QCoro::Task<DayClose> DemoCloseApi::closeDay(QDate day, bool acknowledgeWarnings,
                                             std::vector<BankObserved> observed, QString comment,
                                             WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("period.close:") + Fmt::iso(day));
    DemoFrame &d = demo();
    d.require(QStringLiteral("accounting.period.close"));
    const Json request = demoRequest(day, acknowledgeWarnings, observed, comment);
    // The lambda holds references to the coroutine's parameters, which live in its frame. It must
    // run inside this call and not be kept for later.
    co_return d.idempotent<DayClose>(idempotencyKey, request, [&d, &day, acknowledgeWarnings, &observed, &comment] {
        demoCloseSeed(d);
        const Json state = demoDayJson(d, day);
        // A copy, because the bank checks added below belong to this attempt alone. They go into
        // the details of an error but not into the stored version or the returned day.
        Json checks = state.at("checks");
        if (state.at("blockers").get<qint64>() > 0) {
            Json details = Json::object();
            details["checks"] = checks;
            throw demoError(QStringLiteral("DAY_CLOSE_BLOCKED"),
                           QStringLiteral("Kunni yopishdan oldin muammolarni hal qiling"), 409, std::move(details));
        }
        // Only "closed" is refused here. A day that reads "changed" goes on and gets its next
        // version.
        if (state.at("status") == "closed") {
            const qint64 version = state.at("closed").at("version").get<qint64>();
            Json details = Json::object();
            details["version"] = version;
            throw demoError(QStringLiteral("DAY_ALREADY_CLOSED"),
                           QStringLiteral("Bu kun allaqachon yopilgan (v") + QString::number(version) + u')',
                           409, std::move(details));
        }
        for (const Json &bank : state.at("banks")) {
            const qint64 id = bank.at("id").get<qint64>();
            const QString name = QString::fromStdString(bank.at("name").get<std::string>());
            const Money book = moneyFromJson(bank.at("book_eod"));
            const QString link = QStringLiteral("bank:") + QString::number(id);
            // The loop follows the banks of the state, so an observed entry for another account is
            // ignored, and of two entries for the same account the first one counts.
            const auto entry = std::find_if(observed.begin(), observed.end(),
                                            [id](const BankObserved &o) { return o.bankAccountId == id; });
            if (entry == observed.end()) {
                // A statement ending on this day stands in for the user's own observation. The
                // warning is added only when neither of them exists.
                if (bank.at("statement_closing").is_null())
                    dayCloseCheck(checks, "BANK_BALANCE_UNCONFIRMED", "warning",
                                  name + QStringLiteral(": bank saldosi tasdiqlanmadi"), 1, link);
            } else if (entry->amount != book) {
                // The amount in the message is observed minus book: 900 at the bank against 1000
                // in the books gives -100.
                dayCloseCheck(checks, "BANK_OBSERVED_DIFF", "warning",
                              name + QStringLiteral(": bankdagi qoldiq kitobdan ") +
                                  Fmt::amount(entry->amount - book, true) + u' ' + Fmt::currency() +
                                  QStringLiteral(" farq qiladi"),
                              1, link);
            }
        }
        const QString note = comment.trimmed();
        // With any warning, both the flag and a note of at least five characters after trimming
        // are needed: the flag with "ok" is refused. Without warnings the note may be empty.
        if (dayCloseCount(checks, "warning") > 0 && !(acknowledgeWarnings && note.size() >= 5)) {
            Json details = Json::object();
            details["checks"] = checks;
            throw demoError(QStringLiteral("WARNINGS_NOT_ACKNOWLEDGED"),
                           QStringLiteral("Ogohlantirishlar bor — koʻrib chiqilganini tasdiqlang va izoh yozing"),
                           409, std::move(details));
        }
        // The index operator creates the list at a day's first close. It comes after all the
        // refusals, so a failed attempt leaves no empty entry behind.
        std::vector<DemoDayClose> &versions = d.closing.dayCloses[Fmt::iso(day)];
        DemoDayClose version;
        // Versions are numbered from 1 by the length of the list: with two stored, the next is 3.
        // This holds as long as entries are appended and not removed.
        version.version = int(versions.size()) + 1;
        version.by = d.me().name;
        version.at = d.now();
        version.comment = note;
        // These totals are what demoDayJson later compares the books with. They come from the
        // state whose checks have just passed, not from a second calculation.
        version.cashBook = moneyFromJson(state.at("totals").at("cash_book"));
        version.bankBook = moneyFromJson(state.at("totals").at("bank_book"));
        versions.push_back(version);
        // The trail names the day closed and which close of it this is.
        d.names(DemoAuditObject{QStringLiteral("day"), std::nullopt, Json{{"date", Fmt::iso(day).toStdString()}}},
                Json{{"version", version.version}});
        // Computed again after the version is stored, so that the answer shows the new close and
        // its status. The earlier state still describes the day before it.
        Json fresh = demoDayJson(d, day);
        fresh["close_id"] = qint64(versions.size());
        return DayClose::fromJson(fresh);
    });
}

} // namespace orv
