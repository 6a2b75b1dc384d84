/*
 * Links bank statement lines to money records already in the books, undoes such links, and pairs
 * the lines of one import automatically. Each public coroutine enters through demoLineEnter, then
 * hands a synchronous worker to the frame's idempotent call together with the write key and the
 * request. The workers share the closing state: links are stored on the line, and a record's free
 * amount limits what can still be linked. A manual match checks all its parts before it stores the
 * first link, so a refusal leaves the line as it was. A change to a line's links also raises its
 * version.
 */
#include "api/demo/demo_bank_api.h"
#include "api/demo/demo_bank_lines.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/json_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/bank_lines.h"
#include "api/models/money_record.h"
#include "api/write_key_wire.h"
#include "money/format.h"

#include <map>

namespace orv {

namespace {

ApiError lineMatchConflict(const char *code, const QString &message, Json details = Json())
{
    return demoError(QString::fromLatin1(code), message, 409, std::move(details));
}

// Turns the parts of one request into links, all or none: the loop only checks and adds up, and
// links are stored after the last check. The total need not fill the line; a smaller one leaves it
// partly matched.
BankLine lineMatchNow(DemoFrame &d, qint64 id, const std::vector<MatchPart> &parts,
                      std::optional<qint64> version)
{
    DemoBankLine &line = demoLineFind(d, id);
    demoCheckLineVersion(line, version);
    if (parts.empty())
        throw demoError(QStringLiteral("VALIDATION_FAILED"),
                       QStringLiteral("Kamida bitta pul yozuvini tanlang"), 422);
    if (line.status() == u"matched")
        throw lineMatchConflict("LINE_ALREADY_MATCHED",
                                QStringLiteral("Qator allaqachon toʻliq moslashtirilgan"));

    Money total;
    // What earlier parts of this request already take from a record: two parts naming one record
    // share its free amount, so together they never link more than it holds.
    std::map<qint64, Money> takenByRequest;
    for (const MatchPart &part : parts) {
        const MoneyRecord *r = d.record(part.paymentId);
        if (!r || r->status != MoneyStatus::Posted)
            throw lineMatchConflict("PAYMENT_NOT_LINKABLE",
                                    QStringLiteral("Pul yozuvi topilmadi yoki bekor qilingan"));
        if (r->account.type != AccountType::Bank || r->account.id != line.accountId)
            throw lineMatchConflict("MATCH_ACCOUNT_MISMATCH", QStringLiteral("Pul yozuvi ") + r->number +
                                                                  QStringLiteral(" boshqa hisobga tegishli"));
        // The sign of a part says whether its record moves money the line's way: positive for the
        // same direction, negative for the opposite one. An inflow line of 990 can thus take a
        // customer payment of +1000 and a bank fee of -10.
        const bool sameDirection = r->direction == line.direction;
        if (part.amount.isZero() || (part.amount.isNegative() && sameDirection) ||
            (part.amount.isPositive() && !sameDirection))
            throw lineMatchConflict("MATCH_DIRECTION_MISMATCH",
                                    QStringLiteral("Summa ishorasi yoʻnalishga mos emas (") + r->number +
                                        u')');
        Money &taken = takenByRequest[r->id];
        // With 100 free and two parts of 60 on one record, the first brings taken to 60 and the
        // second finds only 40 available. The part is compared without its sign, since a negative
        // part uses up its record as well.
        const Money available = demoCapacity(d, r->id) - taken;
        if (part.amount.abs() > available) {
            Json details = Json::object();
            details["payment_id"] = r->id;
            details["available"] = moneyToJson(available);
            throw lineMatchConflict("MATCH_EXCEEDS_PAYMENT",
                                    r->number + QStringLiteral(": boshqa qatorlarga bogʻlanmagan qoldiq ") +
                                        Fmt::som(available) +
                                        QStringLiteral(" — bir summa ikki marta ishlatilmaydi"),
                                    std::move(details));
        }
        taken += part.amount.abs();
        total += part.amount;
    }
    // Negative parts may outweigh the positive ones: +10 with -15 gives -5, which would settle
    // nothing of the line.
    if (!total.isPositive())
        throw lineMatchConflict("MATCH_NEGATIVE",
                                QStringLiteral("Bogʻlanayotgan jami musbat boʻlishi kerak"));
    const Money unmatched = line.unmatched();
    // Only the net total is held against the line: +1000 and -10 fit a remainder of 990, though
    // the first part alone would not.
    if (total > unmatched) {
        Json details = Json::object();
        details["remaining"] = moneyToJson(unmatched);
        throw lineMatchConflict("MATCH_EXCEEDS_LINE",
                                QStringLiteral("Bogʻlanayotgan jami ") + Fmt::som(total) +
                                    QStringLiteral(" — qatorning moslanmagan qoldigʻi ") +
                                    Fmt::som(unmatched),
                                std::move(details));
    }

    // The false marks links to records that existed before the match, so a later unmatch does not
    // ask for their reversal.
    for (const MatchPart &part : parts)
        line.matches.push_back(demoNewLineMatch(d, part.paymentId, part.amount, false));
    // One step per request, however many links it added; a client that still sends the old number
    // is then refused.
    ++line.version;
    return demoLineModel(d, line);
}

// Undoes all active links of the line at once. Links are stamped and kept, not erased, so a link
// is active while its unmatchedAt is empty.
UnmatchResult lineUnmatchNow(DemoFrame &d, qint64 id, const QString &reason, std::optional<qint64> version)
{
    // Trimming comes first, so blanks do not count: two letters between spaces are still refused.
    const QString why = reason.trimmed();
    if (why.size() < 3)
        throw demoError(QStringLiteral("REASON_REQUIRED"), QString(), 422, Json(),
                       FieldErrors{{QStringLiteral("reason"), {QStringLiteral("Kamida 3 belgi")}}});
    DemoBankLine &line = demoLineFind(d, id);
    demoCheckLineVersion(line, version);
    const bool anyActive = std::any_of(line.matches.begin(), line.matches.end(),
                                       [](const DemoLineMatch &m) { return !m.unmatchedAt; });
    if (!anyActive)
        throw lineMatchConflict("LINE_NOT_MATCHED", QStringLiteral("Qator moslashtirilmagan"));

    UnmatchResult result;
    for (DemoLineMatch &m : line.matches) {
        // A link undone earlier keeps its first time and reason.
        if (m.unmatchedAt)
            continue;
        m.unmatchedAt = demoLineNow(d);
        m.unmatchReason = why;
        // A posted link belongs to a record booked from the line itself, which would stay in the
        // books with no line behind it. Nothing is reversed here; the id goes back to the caller
        // for that.
        if (m.posted)
            result.reversalNeeded.push_back(m.paymentId);
    }
    ++line.version;
    result.line = demoLineModel(d, line);
    return result;
}

// Pairs the unmatched lines of one committed import. A partly matched line is passed over without
// being counted, so the three counters add up to the unmatched lines found, not to the size of the
// import.
AutoMatchResult lineAutoMatchNow(DemoFrame &d, qint64 importId)
{
    const DemoImport *import = d.closing.import(importId);
    if (!import)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Import topilmadi"), 404);
    if (import->status != u"committed")
        throw lineMatchConflict("IMPORT_NOT_COMMITTED", QStringLiteral("Import hali hisobga olinmagan"));

    AutoMatchResult result;
    for (DemoBankLine &line : d.closing.lines) {
        if (line.importId != importId || line.status() != u"unmatched")
            continue;
        const Money wanted = line.unmatched();
        std::vector<const MoneyRecord *> fits;
        // Candidates may lie days away with some other amount free; here only the same day and an
        // exactly equal free amount will do. The free amount is read again for each line, because
        // a link made earlier in this loop uses up its record.
        for (const MoneyRecord *r : demoPaymentCandidates(d, line))
            if (r->date.date() == line.date && demoCapacity(d, r->id) == wanted)
                fits.push_back(r);
        // Only a single fit is linked. With two free records of 500 on the day of a 500 line the
        // choice would be a guess, so the line just counts as suggested.
        if (fits.size() == 1) {
            line.matches.push_back(demoNewLineMatch(d, fits.front()->id, wanted, false));
            ++line.version;
            ++result.matched;
        } else if (fits.size() > 1) {
            ++result.suggested;
        } else {
            ++result.skipped;
        }
    }
    return result;
}

} // namespace

// The parts come by value and live in the coroutine, so the worker's reference to them still holds
// after the await.
QCoro::Task<BankLine> DemoBankApi::matchBankLine(qint64 id, std::vector<MatchPart> parts, WriteKey writeKey,
                                                 std::optional<qint64> version)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.match:") + QString::number(id));
    d.require(QStringLiteral("payments.payment.view"));
    const Json request = demoRequest(id, parts, version);
    co_return d.idempotent<BankLine>(
        idempotencyKey, request, [&d, id, &parts, version] { return lineMatchNow(d, id, parts, version); });
}

QCoro::Task<UnmatchResult> DemoBankApi::unmatchBankLine(qint64 id, WriteKey writeKey, QString reason,
                                                        std::optional<qint64> version)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.unmatch:") + QString::number(id));
    const Json request = demoRequest(id, reason, version);
    co_return d.idempotent<UnmatchResult>(idempotencyKey, request, [&d, id, &reason, version] {
        UnmatchResult result = lineUnmatchNow(d, id, reason, version);
        // The trail names the line whose match was undone, as the match itself names it.
        if (result.line)
            d.names(demoAuditObject(*result.line));
        else
            d.names(DemoAuditObject{QStringLiteral("bank_line"), id, Json::object()});
        return result;
    });
}

QCoro::Task<AutoMatchResult> DemoBankApi::autoMatchBankImport(qint64 id, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.auto:") + QString::number(id));
    const Json request = demoRequest(id);
    co_return d.idempotent<AutoMatchResult>(idempotencyKey, request, [&d, id] {
        AutoMatchResult result = lineAutoMatchNow(d, id);
        // The statement by its file's name, as the statements list shows it.
        Json name = Json::object();
        // An import without a file name leaves the object empty, and the audit entry then
        // identifies it by id alone.
        for (const DemoImport &i : d.closing.imports)
            if (i.id == id && !i.fileName.isEmpty())
                name["name"] = i.fileName.toStdString();
        d.names(DemoAuditObject{QStringLiteral("bank_import"), id, std::move(name)},
                Json{{"matched", result.matched}, {"suggested", result.suggested}});
        return result;
    });
}

} // namespace orv
