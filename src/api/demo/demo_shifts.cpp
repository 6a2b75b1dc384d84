// The demo's cash shifts at the cash desk: a cashbox's shifts, opening one with the counted cash and
// closing it with the count and, for a difference, its reason.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_money_api.h"
#include "api/demo/demo_texts.h"
#include "api/models/accounts.h"
#include "api/write_key_wire.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

// The cashbox of an operation: known, in use, and the user's own.
AccountRef shiftCashbox(const DemoFrame &d, qint64 cashboxId)
{
    const AccountRef box = d.knownAccount(AccountRef{AccountType::Cashbox, cashboxId, QString()});
    d.requireCashbox(box);
    return box;
}

// A shift the user reaches; another cash desk's is not found, as one that does not exist.
FakeShift &shiftById(DemoFrame &d, qint64 shiftId)
{
    FakeShift *shift = d.shift(shiftId);
    if (!shift)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Smena topilmadi"), 404);
    return *shift;
}

Json shiftAmountDetails(const char *key, const Money &expected, const Money &counted)
{
    Json details = Json::object();
    details[key] = expected.toDecimalString().toStdString();
    details["counted"] = counted.toDecimalString().toStdString();
    details["difference"] = (counted - expected).toDecimalString().toStdString();
    return details;
}

} // namespace

QCoro::Task<Paged<Shift>> DemoMoneyApi::cashShifts(qint64 cashboxId, ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    shiftCashbox(d, cashboxId);
    std::vector<Shift> rows;
    const std::vector<const FakeShift *> reached = d.shifts();
    for (auto it = reached.rbegin(); it != reached.rend(); ++it)
        if ((*it)->boxId == cashboxId)
            rows.push_back(d.ledger.shiftModel(**it));
    std::stable_sort(rows.begin(), rows.end(), [](const Shift &a, const Shift &b) { return a.openedAt > b.openedAt; });
    co_return d.paginate(rows, query);
}

QCoro::Task<Shift> DemoMoneyApi::openShift(qint64 cashboxId, Money counted, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(cashboxId, counted);
    co_return d.idempotent<Shift>(idempotencyKey, request, [&d, cashboxId, counted] {
        const AccountRef box = shiftCashbox(d, cashboxId);
        if (d.ledger.archivedCashboxes.count(cashboxId))
            throw demoError(QStringLiteral("ACCOUNT_NOT_FOUND"), QStringLiteral("Kassa arxivda"), 404);
        if (d.openShift(cashboxId))
            throw demoError(QStringLiteral("SHIFT_ALREADY_OPEN"), QStringLiteral("Bu kassada smena allaqachon ochiq"),
                            409);
        if (counted.isNegative())
            throw demoError(QStringLiteral("INVALID_AMOUNT"), QStringLiteral("Summa notoʻgʻri"), 422);
        // The shift starts from the cash in the box: the books' balance with the differences counted at
        // earlier closings that still wait for approval. A count that differs names the figure it missed.
        const Money inBox = d.ledger.cashInBox(cashboxId);
        if (counted != inBox)
            // Worded in the request's language already, with both figures in it.
            throw ApiError(QStringLiteral("OPENING_COUNT_MISMATCH"),
                           orv::tr("demo.shift.openMismatch",
                                   {{"counted", Fmt::som(counted)}, {"expected", Fmt::som(inBox)}}),
                           409, shiftAmountDetails("system_balance", inBox, counted));
        FakeShift shift;
        shift.boxId = cashboxId;
        shift.openedBy = d.me().name;
        shift.openTime = d.now();
        shift.openingCash = counted;
        shift.fromDesk = true;
        const FakeShift &opened = d.addShift(std::move(shift));
        d.ledger.refreshAccounts();
        d.names(DemoAuditObject{QStringLiteral("cash_shift"), opened.id, Json{{"name", box.name.toStdString()}}},
                Json{{"counted", counted.toStdString()}});
        return d.ledger.shiftModel(opened);
    });
}

QCoro::Task<Shift> DemoMoneyApi::closeShift(qint64 shiftId, Money counted, std::optional<QString> reason,
                                            WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(shiftId, counted, reason);
    co_return d.idempotent<Shift>(idempotencyKey, request, [&d, shiftId, counted, &reason] {
        FakeShift &shift = shiftById(d, shiftId);
        const AccountRef box = shiftCashbox(d, shift.boxId);
        if (shift.closeTime)
            throw demoError(QStringLiteral("SHIFT_NOT_OPEN"), QStringLiteral("Bu kassada ochiq smena yoʻq"), 409);
        if (counted.isNegative())
            throw demoError(QStringLiteral("INVALID_AMOUNT"), QStringLiteral("Summa notoʻgʻri"), 422);
        const Money expected = d.ledger.shiftModel(shift).expectedBalance;
        const QString why = reason ? reason->trimmed() : QString();
        DemoFrame::checkTextLength(why, QStringLiteral("diff_reason"));
        // A count that differs from the expected balance closes the shift only with its reason, and
        // leaves the difference for a second person to approve.
        if (counted != expected && why.size() < 5)
            throw demoError(QStringLiteral("DIFF_REASON_REQUIRED"), QStringLiteral("Farq sababini yozing"), 422,
                            shiftAmountDetails("expected", expected, counted),
                            FieldErrors{{QStringLiteral("diff_reason"), {QStringLiteral("Farq sababini yozing")}}});
        shift.closeTime = d.now();
        shift.closedBy = d.me().name;
        shift.closedByUserId = d.currentUserId;
        shift.countedCash = counted;
        shift.endPosition = d.journalEnd();
        if (counted != expected) {
            shift.diffReason = why;
            shift.diffStatus = QStringLiteral("pending");
        }
        d.ledger.refreshAccounts();
        d.names(DemoAuditObject{QStringLiteral("cash_shift"), shift.id, Json{{"name", box.name.toStdString()}}},
                Json{{"counted", counted.toStdString()}});
        return d.ledger.shiftModel(shift);
    });
}

} // namespace orv
