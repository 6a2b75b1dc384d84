/*
 * Serves the demo's bank statement lines: a filtered and paged list, a single line by id, and the
 * helpers for linking payments to lines. Both reads take the same path: demoLineEnter, then
 * demoCloseSeed, then the stored line is written as JSON and parsed into a BankLine. The shared
 * state is d.closing, which holds the lines with their matches, the call log and the counter for
 * match ids. A match with unmatchedAt set no longer counts as linked, though it is still shown on
 * its line.
 */
#include "api/demo/demo_bank_lines.h"

#include "api/demo/demo_bank_api.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/json_rules.h"
#include "api/demo/demo_texts.h"
#include "api/list_query.h"
#include "api/models/bank_lines.h"
#include "api/models/money_record.h"
#include "api/ordered_map.h"
#include "api/paged.h"
#include "l10n/text_rules.h"
#include "money/format.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace orv {

QCoro::Task<DemoVisit> demoLineEnter(DemoFrame &d, QString key, std::source_location where)
{
    // Logged before the wait, so a call is on record even while it is still pending. The push must
    // also come before the move below, which may leave the key empty.
    d.closing.callLog.push_back(key);
    co_return co_await d.waitFor(std::move(key), where);
}

QDateTime demoLineNow(const DemoFrame &d)
{
    // The moment of the write or read that asks: a line matched at 23:38 was not matched when the demo
    // started.
    return d.now();
}

QDate demoLineToday(const DemoFrame &d)
{
    return d.today();
}

// Hands back a reference, so callers need no null test: an unknown id ends in a 404 error instead.
DemoBankLine &demoLineFind(DemoFrame &d, qint64 id)
{
    if (DemoBankLine *line = d.closing.line(id))
        return *line;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Qator topilmadi"), 404);
}

// Id 3 maps to bank3 and every other id to bank4. The account held by the frame is preferred, and
// the fixed one serves only when the frame has no such bank.
AccountRef demoLineAccount(const DemoFrame &d, qint64 accountId)
{
    const AccountRef fallback = accountId == 3 ? FakeData::bank3() : FakeData::bank4();
    const Account *bank = d.bank(fallback.id);
    return bank ? bank->ref : fallback;
}

// A missing flag, or one that is not a boolean, counts as false. The type is tested before the
// value is read, so get<bool> never meets another type.
bool demoIsSuspense(const MoneyRecord &record)
{
    const auto it = record.links.find("suspense");
    return it != record.links.end() && it->is_boolean() && it->get<bool>();
}

// Signed: from 1 March to 4 March gives 3, the other way round gives -3. Callers that want a
// distance must take the absolute value.
qint64 demoDaysBetween(const QDate &from, const QDate &to)
{
    return from.daysTo(to);
}

// What is left of a record after its active matches on all lines. A record of 1000 with an active
// match of 300 and an undone one of 200 has 700 left. An unknown record gives a default Money, and
// the result is not clamped at zero.
Money demoCapacity(const DemoFrame &d, qint64 recordId)
{
    const MoneyRecord *record = d.record(recordId);
    if (!record)
        return Money();
    Money linked;
    for (const DemoBankLine &line : d.closing.lines)
        for (const DemoLineMatch &m : line.matches)
            if (!m.unmatchedAt && m.paymentId == recordId)
                linked += m.amount.abs();
    return record->amount - linked;
}

// Posted bank records of the line's own account and direction that still have something left to
// link. The remainder follows the same rule as demoCapacity, so a change to one must be made in
// both.
std::vector<const MoneyRecord *> demoPaymentCandidates(const DemoFrame &d, const DemoBankLine &line)
{
    // What every record has linked, summed in one pass over the lines (not one pass per record).
    std::unordered_map<qint64, Money> linked;
    for (const DemoBankLine &other : d.closing.lines)
        for (const DemoLineMatch &m : other.matches)
            if (!m.unmatchedAt)
                linked[m.paymentId] += m.amount.abs();
    std::vector<const MoneyRecord *> out;
    for (const MoneyRecord *r : d.journal()) {
        if (r->status != MoneyStatus::Posted || r->account.type != AccountType::Bank ||
            r->account.id != line.accountId || r->direction != line.direction)
            continue;
        // The window is five days either way, ends included: a line of 10 March takes records from
        // 5 to 15 March.
        if (std::abs(demoDaysBetween(line.date, r->date.date())) > 5)
            continue;
        const auto done = linked.find(r->id);
        // A record without an entry in the map has no active match and counts with its full
        // amount. One linked in full comes to zero and is dropped.
        if (!(done == linked.end() ? r->amount : r->amount - done->second).isPositive())
            continue;
        out.push_back(r);
    }
    return out;
}

// Guards against a write based on a stale read. With the line at version 4, a caller sending 3
// gets a 409 whose details carry the 4; a caller that sends no version skips the check.
void demoCheckLineVersion(const DemoBankLine &line, std::optional<qint64> version)
{
    if (!version || *version == line.version)
        return;
    Json details = Json::object();
    details["version"] = line.version;
    throw demoError(QStringLiteral("LINE_VERSION_CHANGED"),
                   QStringLiteral("Qator boshqa foydalanuvchi tomonidan oʻzgartirilgan — yangilab qayta "
                                  "urinib koʻring"),
                   409, std::move(details));
}

// Builds the match and uses up one id, but does not attach it to a line or test the amount against
// demoCapacity; both are left to the caller.
DemoLineMatch demoNewLineMatch(DemoFrame &d, qint64 paymentId, const Money &amount, bool posted)
{
    DemoLineMatch m;
    m.id = d.closing.matchSeq++;
    m.paymentId = paymentId;
    m.amount = amount;
    m.createdBy = d.me().name;
    m.createdAt = demoLineNow(d);
    m.posted = posted;
    return m;
}

namespace {

// Qt::ISODate stops at whole seconds, so milliseconds are lost.
std::string lineIsoTime(const QDateTime &time)
{
    return utf8(time.toString(Qt::ISODate));
}

Json linePaymentJson(const DemoFrame &d, qint64 paymentId)
{
    const MoneyRecord *r = d.record(paymentId);
    Json p = Json::object();
    p["id"] = paymentId;
    if (!r) {
        // For a record that cannot be found, the id stands in for the number, as in "#57". The
        // other keys are still written, as nulls, so the object keeps the same shape.
        p["number"] = utf8(QStringLiteral("#") + QString::number(paymentId));
        for (const char *key :
             {"operation_type", "operation_label", "direction", "amount", "date", "counterparty"})
            p[key] = Json();
        return p;
    }
    const bool suspense = demoIsSuspense(*r);
    p["number"] = utf8(r->number);
    // The suspense flag overrides both the type and the label of the record; the remaining fields
    // are still its own.
    p["operation_type"] = suspense ? std::string("suspense") : utf8(code(r->operationType));
    p["operation_label"] =
        suspense ? utf8(QStringLiteral("Aniqlanmagan (vaqtincha)")) : utf8(FakeData::recordLabel(*r));
    p["direction"] = utf8(code(r->direction));
    p["amount"] = moneyToJson(r->amount);
    p["date"] = utf8(Fmt::iso(r->date));
    p["counterparty"] = r->counterparty ? Json(utf8(r->counterparty->name)) : Json();
    return p;
}

Json lineMatchJson(const DemoFrame &d, const DemoLineMatch &m)
{
    Json j = Json::object();
    j["id"] = m.id;
    j["kind"] = m.posted ? "posted" : "link";
    // The share linked by this match, which may be less than the full record amount given inside
    // "payment".
    j["amount"] = moneyToJson(m.amount);
    j["payment"] = linePaymentJson(d, m.paymentId);
    // A match stores only its author's name, so the id is a fixed 0.
    Json by = Json::object();
    by["id"] = 0;
    by["full_name"] = utf8(m.createdBy);
    j["created_by"] = std::move(by);
    j["created_at"] = lineIsoTime(m.createdAt);
    j["unmatched_at"] = m.unmatchedAt ? Json(lineIsoTime(*m.unmatchedAt)) : Json();
    j["unmatch_reason"] = m.unmatchReason ? Json(utf8(*m.unmatchReason)) : Json();
    return j;
}

} // namespace

Json demoLineJson(const DemoFrame &d, const DemoBankLine &line)
{
    const AccountRef account = demoLineAccount(d, line.accountId);
    Json j = Json::object();
    j["id"] = line.id;
    Json acc = Json::object();
    acc["id"] = account.id;
    acc["ref"] = utf8(account.key());
    acc["name"] = utf8(account.name);
    acc["kind"] = "bank";
    j["account"] = std::move(acc);
    j["statement_id"] = line.importId;
    j["import_id"] = line.importId;
    j["row_no"] = line.rowNo;
    j["date"] = utf8(Fmt::iso(line.date));
    j["value_date"] = Json();
    j["doc_number"] = utf8(line.docNumber);
    // An empty external id becomes null, whereas an empty document number stays an empty string.
    j["external_id"] = line.externalId.isEmpty() ? Json() : Json(utf8(line.externalId));
    j["counterparty"] = utf8(line.counterparty);
    j["inn"] = utf8(line.inn);
    j["counterparty_account"] = utf8(line.cpAccount);
    j["direction"] = utf8(code(line.direction));
    j["amount"] = moneyToJson(line.amount);
    j["matched_amount"] = moneyToJson(line.matched());
    j["unmatched_amount"] = moneyToJson(line.unmatched());
    j["currency"] = "UZS";
    j["status"] = utf8(line.status());
    j["purpose"] = utf8(line.purpose);
    j["version"] = line.version;
    // Counted at the time of the read, so the same line grows older as the demo's date moves on.
    j["age_days"] = demoDaysBetween(line.date, demoLineToday(d));
    j["source"] = "bank_statement";
    Json matches = Json::array();
    // Undone matches are listed too, told apart by a filled "unmatched_at".
    for (const DemoLineMatch &m : line.matches)
        matches.push_back(lineMatchJson(d, m));
    j["matches"] = std::move(matches);
    return j;
}

// Goes through JSON so that BankLine::fromJson does the building; a key renamed in demoLineJson
// has to be known there as well.
BankLine demoLineModel(const DemoFrame &d, const DemoBankLine &line)
{
    return BankLine::fromJson(demoLineJson(d, line));
}

namespace {

// A line must pass every filter that is set; an unset filter or an empty status list lets it
// through. Account "bank" takes all lines, while "bank:3" takes only those of account 3.
bool lineKept(const DemoBankLine &line, const ListQuery &query, bool searching,
              const std::optional<QString> &account, const std::vector<QString> &statuses,
              const std::optional<QString> &direction, const std::optional<QString> &importId)
{
    if (account && *account != u"bank" &&
        *account != QStringLiteral("bank:") + QString::number(line.accountId))
        return false;
    if (!statuses.empty() && std::find(statuses.begin(), statuses.end(), line.status()) == statuses.end())
        return false;
    if (direction && *direction != code(line.direction))
        return false;
    if (importId && *importId != QString::number(line.importId))
        return false;
    // Both ends of the period are included, since only dates strictly outside it are refused.
    if (query.from && line.date < *query.from)
        return false;
    if (query.to && line.date > *query.to)
        return false;
    return !searching ||
           DemoFrame::match(query.search, {line.counterparty, line.purpose, line.docNumber, line.inn},
                            {line.amount});
}

// The figures of the lines as their records would give them (the record reads the amount unsigned).
OrderedMap<Money> lineTotals(const std::vector<const DemoBankLine *> &rows)
{
    Money in;
    Money out;
    // What is left to match of the money in and of the money out, each apart: added together they
    // would mean nothing.
    Money unmatchedIn;
    Money unmatchedOut;
    // An inflow of 1000 with 400 matched adds 1000 to "in" and 600 to "unmatched_in", leaving both
    // outgoing sums alone.
    for (const DemoBankLine *l : rows) {
        const Money amount = l->amount.abs();
        const bool inflow = l->direction == Direction::Inflow;
        (inflow ? in : out) += amount;
        (inflow ? unmatchedIn : unmatchedOut) += amount - l->matched();
    }
    return OrderedMap<Money>{{QStringLiteral("in"), in},
                             {QStringLiteral("out"), out},
                             {QStringLiteral("unmatched_in"), unmatchedIn},
                             {QStringLiteral("unmatched_out"), unmatchedOut}};
}

} // namespace

QCoro::Task<Paged<BankLine>> DemoBankApi::bankLines(ListQuery query)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.lines"));
    // Comes before anything reads d.closing.lines, here and in bankLine.
    demoCloseSeed(d);
    const std::optional<QString> account = query.f(QStringLiteral("account"));
    const std::vector<QString> statuses = DemoFrame::csv(query.f(QStringLiteral("status")));
    const std::optional<QString> direction = query.f(QStringLiteral("direction"));
    const std::optional<QString> importId = query.f(QStringLiteral("import_id"));
    // Worked out once for the whole list; a search made only of blanks does not filter.
    const bool searching = !ecmaTrimmed(query.search).isEmpty();
    // Holds pointers into d.closing.lines, so no co_await may come between here and the last use
    // of the page: another call could change the lines meanwhile.
    std::vector<const DemoBankLine *> kept;
    // Walks backwards, so the lines stored last come first.
    for (auto it = d.closing.lines.rbegin(); it != d.closing.lines.rend(); ++it)
        if (lineKept(*it, query, searching, account, statuses, direction, importId))
            kept.push_back(&*it);
    // Only the page's lines become records; the totals are summed over the kept lines in place.
    Paged<const DemoBankLine *> page = d.paginate(kept, query, {}, &lineTotals);
    // Starts with no rows but with the page's own numbers, as the total counts all kept lines and
    // not just those converted below.
    Paged<BankLine> out(std::vector<BankLine>(), page.page, page.perPage, page.total);
    out.rows.reserve(page.rows.size());
    for (const DemoBankLine *line : page.rows)
        out.rows.push_back(demoLineModel(d, *line));
    out.pageTotals = std::move(page.pageTotals);
    out.totals = std::move(page.totals);
    out.counts = std::move(page.counts);
    out.asOf = page.asOf;
    out.meta = std::move(page.meta);
    co_return out;
}

QCoro::Task<BankLine> DemoBankApi::bankLine(qint64 id)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.line:") + QString::number(id));
    demoCloseSeed(d);
    // An unknown id throws inside the coroutine, so the 404 reaches the caller when the task is
    // awaited.
    co_return demoLineModel(d, demoLineFind(d, id));
}

} // namespace orv
