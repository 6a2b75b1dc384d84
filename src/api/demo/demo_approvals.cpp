// The approval gate of the demo server: the request record and its JSON, the lazy seed of the
// requests a fresh demo shows, the tolerant day reader, and the gate every sensitive write passes.
// The demo holds only month unlocks for a second person; every other gated write runs at once.

#include "api/demo/demo_approvals.h"

#include "api/api_error.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_offers.h"
#include "api/demo/demo_texts.h"
#include "api/enum_codes.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/ordered_map.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace orv {

namespace {

// The user who decides the seeded requests that are already closed, and who asks for the owner's
// payout among the open ones.
constexpr qint64 kApprovalDirectorId = 1;
const char *const kDecidePermission = "accounting.approval.decide";

Json approvalsText(const QString &text)
{
    return Json(text.toStdString());
}

// An id without a user still gives a full object, for example the name "Foydalanuvchi #7" for id
// 7, so readers need no null case.
Json approvalsUser(const DemoFrame &d, qint64 id)
{
    Json out = Json::object();
    out["id"] = id;
    const AccountingUser *u = d.user(id);
    out["full_name"] = approvalsText(u ? u->name : QStringLiteral("Foydalanuvchi #") + QString::number(id));
    return out;
}

// An unknown user holds no permission: the null check comes first, so perms() is not reached.
bool approvalsHolds(const DemoFrame &d, qint64 userId, const char *permission)
{
    const AccountingUser *u = d.user(userId);
    return u && d.perms(*u).contains(QLatin1String(permission));
}

// Checks the day against the length of its month: 29.02.2026 finds a February of 28 days and gives
// nullopt, not a shifted date.
std::optional<QDate> approvalsDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    // The first of the month is built only to learn whether the year exists and how long the month
    // is. QDate has no year 0, so that year ends here.
    const QDate first(year, month, 1);
    if (!first.isValid() || day > first.daysInMonth())
        return std::nullopt;
    return QDate(year, month, day);
}

// The seeded accounts with the names the books give them.
AccountRef approvalsAccount(const DemoFrame &d, DemoRawKey key, const AccountRef &account)
{
    for (const AccountRef &ref : d.ledger.accountRefs(key))
        if (ref == account)
            return ref;
    // An account the books do not list keeps the name it came with.
    return account;
}

// The result of a command in the form a request stores it: ids 5 and 6 become {"payment_ids": [5,
// 6]}, and no ids become an empty array, not null.
Json approvalsPaymentIds(std::initializer_list<qint64> ids)
{
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    Json out = Json::object();
    out["payment_ids"] = std::move(list);
    return out;
}

// A request waits a day for its decision.
constexpr qint64 kApprovalLifetimeSecs = 24 * 3600;

// The name of a seeded category (coded, as the demo keeps it), by its code.
QString approvalsCategoryName(const DemoFrame &d, const QString &code)
{
    // A code without a category is shown as it stands.
    const Category *c = d.ledger.catByCode(code);
    return c ? c->name : code;
}

// A month of a year as a coded text: the month's name follows the reader's language.
QString monthYearCoded(int year, int month)
{
    return codedText("sys.monthYear", {{QStringLiteral("month"), FakeData::monthCoded(month)}, {QStringLiteral("year"), year}});
}

// Fills what the seeded requests share and takes the next id from the common counter; the caller
// adds the rest and appends the row. requestedSecs is counted from now and is negative for the
// past: -7200 means asked two hours ago, with 22 hours left to decide.
DemoApproval approvalsSeedRow(DemoFrame &d, const QString &kind, const QString &op, const QString &subject,
                              qint64 by, qint64 requestedSecs)
{
    // A seeded request lives as long as one made now: a day from when it was asked.
    const QDateTime now = d.now();
    DemoApproval a;
    a.id = ++d.closing.approvalSeq;
    a.kind = kind;
    a.op = op;
    a.subject = subject;
    a.requestedBy = by;
    a.requestedAt = now.addSecs(requestedSecs);
    a.expiresAt = a.requestedAt.addSecs(kApprovalLifetimeSecs);
    return a;
}

// Adds the requests in a fixed order, and their ids follow that order. Those still open carry a
// command that does the booking once it is run; the approved and the rejected one are history and
// carry none. The storno is added only if the books hold a fitting payment, and without it the
// later ids are one lower.
void approvalsSeed(DemoFrame &d, DemoRawKey key)
{
    const QDateTime now = d.now();
    const AccountRef bank3 = approvalsAccount(d, key, FakeData::bank3());
    const AccountRef bank4 = approvalsAccount(d, key, FakeData::bank4());
    std::vector<DemoApproval> &out = d.closing.approvals;
    // The commands run after this function has returned, so they capture a pointer to the frame
    // and own copies of all else. The frame must outlive the requests it holds.
    DemoFrame *frame = &d;

    {
        DemoApproval a =
            approvalsSeedRow(d, QStringLiteral("money.large_out"), QStringLiteral("money.create"),
                             codedText("demo.appr.expenseTitle",
                                       {{QStringLiteral("category"), approvalsCategoryName(d, QStringLiteral("c13"))},
                                        {QStringLiteral("month"), FakeData::monthInTextCoded(10)}}),
                             FakeData::kAccountantId, -7200);
        a.amount = Money::som(12000000);
        a.account = bank3;
        CounterpartyRef landlord;
        landlord.type = CounterpartyType::Other;
        // The name comes from the supplier if the books have it, else from the fixed text, so the
        // request and its draft have a party either way.
        const Counterparty *firm = d.ledger.supplier(304);
        landlord.name = firm ? firm->name : QStringLiteral("Ijara beruvchi");
        a.counterparty = landlord;
        a.reason = codedText("sys.seed.rentOctober");
        // Booked on the day it was asked for, whenever it is approved.
        const QDate asked = firmDay(a.requestedAt);
        a.details = {codedText("demo.appr.kindLine", {{QStringLiteral("kind"), codedText("demo.appr.expense")}}),
                     codedText("demo.line.date", {{QStringLiteral("date"), Fmt::date(asked)}}),
                     codedText("demo.appr.note", {{QStringLiteral("text"), a.reason}})};
        // The request as the money form sends it: approved, it books through the form's own write.
        MoneyDraft rent;
        rent.operationType = OperationType::ExpenseOut;
        rent.account = FakeData::bank3();
        rent.amount = *a.amount;
        rent.date = asked;
        rent.method = PayMethod::Bank;
        // Without the category the draft goes on with no category id.
        if (const Category *c = d.ledger.catByCode(QStringLiteral("c13")))
            rent.expenseCategoryId = c->id;
        rent.counterpartyName = landlord.name;
        rent.comment = a.reason;
        // The draft is captured by value: it is local to this block and would be gone when the
        // command runs.
        a.command = [frame, rent] {
            return approvalsPaymentIds({demoBookMoney(*frame, rent, QString()).id});
        };
        out.push_back(std::move(a));
    }

    // The loop does not stop at the first match, so the last fitting record in the order of the
    // books is the one taken.
    const MoneyRecord *candidate = nullptr;
    for (const MoneyRecord &r : d.ledger.records(key))
        if (r.status == MoneyStatus::Posted && r.operationType == OperationType::OtherOut &&
            r.account.type == AccountType::Bank)
            candidate = &r;
    if (candidate) {
        // The command keeps the id, not the pointer, because it runs later and has to look the
        // payment up again then.
        const qint64 entryId = candidate->id;
        DemoApproval a = approvalsSeedRow(d, QStringLiteral("money.storno"), QStringLiteral("money.storno"),
                                          codedText("demo.appr.storno", {{QStringLiteral("number"), candidate->number}}),
                                          FakeData::kAccountantId, -2400);
        a.amount = candidate->amount;
        a.account = candidate->account;
        a.reason = codedText("sys.seed.enteredTwice");
        a.details = {codedText("demo.appr.kindLine",
                               {{QStringLiteral("kind"), codedText("op." + code(candidate->operationType).toStdString())}}),
                     codedText("demo.line.date", {{QStringLiteral("date"), Fmt::date(candidate->date.date())}})};
        // Together with the kind, these two tie the request to its payment. demoGated compares all
        // three to find an earlier request for the same record.
        a.entityType = QStringLiteral("payments");
        a.entityKey = QString::number(entryId);
        // The reversal is dated on the day it was asked for, not on the day of its approval.
        const QDate asked = firmDay(a.requestedAt);
        a.command = [frame, entryId, asked] {
            return approvalsPaymentIds(
                {demoBookStorno(*frame, entryId, codedText("sys.seed.enteredTwice"), asked).id});
        };
        out.push_back(std::move(a));
    }

    {
        // Here the director is the one who asks, so demoApprovalJson gives him can_cancel but not
        // can_decide: another person has to decide it.
        DemoApproval a = approvalsSeedRow(d, QStringLiteral("money.large_out"), QStringLiteral("money.owner"),
                                          codedText("demo.appr.ownerTook"), kApprovalDirectorId, -3600);
        a.amount = Money::som(15000000);
        a.account = bank3;
        a.counterparty = d.ledger.ownerRef();
        a.reason = codedText("sys.seed.founderShareSeptember");
        const QDate asked = firmDay(a.requestedAt);
        a.details = {codedText("demo.appr.kindLine", {{QStringLiteral("kind"), codedText("demo.appr.ownerTook")}}),
                     codedText("demo.line.date", {{QStringLiteral("date"), Fmt::date(asked)}})};
        OwnerMoneyDraft took;
        took.kind = Direction::Outflow;
        took.account = FakeData::bank3();
        took.amount = *a.amount;
        took.date = asked;
        took.comment = a.reason;
        a.command = [frame, took] {
            return approvalsPaymentIds({demoBookOwnerMoney(*frame, took, QString()).id});
        };
        out.push_back(std::move(a));
    }

    {
        // Asked 14 days and 3 hours ago (1220400 seconds) and decided two hours later, within the
        // day a request lives.
        DemoApproval a =
            approvalsSeedRow(d, QStringLiteral("payroll.pay_batch"), QStringLiteral("payroll.pay_batch"),
                             codedText("demo.appr.batchTitle", {{QStringLiteral("month"), monthYearCoded(2026, 8)},
                                                                {QStringLiteral("n"), 12}}),
                             FakeData::kAccountantId, -1220400);
        a.amount = Money::som(46800000);
        // Marks the amount as pay, so demoApprovalJson hides it from viewers without the salary
        // permission.
        a.salary = true;
        a.account = bank3;
        a.details = {codedText("demo.appr.monthLine", {{QStringLiteral("month"), monthYearCoded(2026, 8)}}),
                     codedText("demo.appr.rowsLine", {{QStringLiteral("n"), 12}})};
        a.status = QStringLiteral("approved");
        a.decidedBy = kApprovalDirectorId;
        a.decidedAt = now.addSecs(-1213200);
        // The command counts as run at the moment of approval. The result below names no payments,
        // as nothing is booked for this row.
        a.consumedAt = a.decidedAt;
        a.result = approvalsPaymentIds({});
        out.push_back(std::move(a));
    }

    {
        // Asked 3 days and 5 hours ago (277200 seconds) and rejected three hours later.
        DemoApproval a = approvalsSeedRow(
            d, QStringLiteral("money.large_out"), QStringLiteral("money.create"),
            codedText("demo.appr.otherOutTitle", {{QStringLiteral("what"), codedText("sys.seed.adBanner")}}),
            FakeData::kAccountantId, -277200);
        a.amount = Money::som(15500000);
        a.account = bank4;
        a.reason = codedText("sys.seed.newBanner");
        a.details = {codedText("demo.appr.kindLine", {{QStringLiteral("kind"), codedText("demo.appr.otherOut")}})};
        // A rejected request never ran, so consumedAt and result stay unset and reach the reader
        // as null.
        a.status = QStringLiteral("rejected");
        a.decidedBy = kApprovalDirectorId;
        a.decidedAt = now.addSecs(-266400);
        a.decisionComment = codedText("sys.seed.noBudget");
        out.push_back(std::move(a));
    }
}

} // namespace

// Pairs each kind with its label, in the order of the list. The text key is the prefix plus the
// kind, as in "demo.appr.kind.money.storno", so a new kind needs a text under that key.
std::vector<std::pair<QString, QString>> demoApprovalKinds()
{
    // Built at each call: the labels are in the language of the request that asks.
    static const char *const kinds[] = {"money.large_out",   "money.storno",           "period.unlock",
                                        "bank.requisites",   "payroll.pay_batch",      "money.netting",
                                        "debt.installments", "order.finance_exception"};
    std::vector<std::pair<QString, QString>> out;
    for (const char *kind : kinds)
        out.emplace_back(QString::fromLatin1(kind), orv::tr(std::string("demo.appr.kind.") + kind));
    return out;
}

// All times in a request's JSON pass through here, so they share one clock and one format.
QString demoIsoTime(const QDateTime &time)
{
    return firmClock(time).toString(Qt::ISODate);
}

// Logs the key before it waits, so the call is on record even if the wait ends in an exception.
// The key is copied into the log first and only then moved on. The frame is held by reference
// across the wait and must outlive the task.
QCoro::Task<DemoVisit> demoCloseCall(DemoFrame &d, QString key, std::source_location where)
{
    d.closing.callLog.push_back(key);
    co_return co_await d.waitFor(std::move(key), where);
}

// Seeds once per frame, on first use; later calls return at once. Functions that look requests up
// or add them call this first, so that the seeded ids come before new ones.
void demoCloseSeed(DemoFrame &d)
{
    if (d.closing.seeded)
        return;
    // Set before the seeding starts, so a call that comes back here from within it does not seed
    // twice.
    d.closing.seeded = true;
    approvalsSeed(d, DemoRawKey());
    demoSeedBank(d);
}

// Reads a day as "5.1.2026" or "2026-01-05", with spaces around it allowed. Text in another form
// and days that do not exist, such as 31.02.2026, both give nullopt, so the caller cannot tell
// them apart.
std::optional<QDate> demoParseDay(const QString &text)
{
    // The patterns are anchored, so text with anything before or after the date does not match.
    // Being static, they are compiled once.
    static const QRegularExpression dotted(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})")));
    static const QRegularExpression iso(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})")));
    const QString t = text.trimmed();
    // The dotted form has the day first, so its captures are passed in reverse; the ISO form below
    // is already in the order of year, month, day.
    if (const QRegularExpressionMatch m = dotted.match(t); m.hasMatch())
        return approvalsDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (const QRegularExpressionMatch m = iso.match(t); m.hasMatch())
        return approvalsDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return std::nullopt;
}

// Without a userId the question is about the current user.
bool demoCanDecide(const DemoFrame &d, std::optional<qint64> userId)
{
    return approvalsHolds(d, userId.value_or(d.me().id), kDecidePermission);
}

// Writes the request as one viewer sees it: the amount and the two can_ flags depend on viewerId.
// Unset optional values are written as null, so every key at the top level is present whatever the
// request holds.
Json demoApprovalJson(const DemoFrame &d, const DemoApproval &a, qint64 viewerId)
{
    const bool pending = a.status == u"pending";
    // A kind missing from the list keeps its code as the label.
    QString label = a.kind;
    for (const auto &[kind, text] : demoApprovalKinds())
        if (kind == a.kind)
            label = text;
    // True only when there is an amount to hide. A request without one gives a null amount with
    // amount_hidden false, which lets the reader tell "none" from "not shown".
    const bool hidden = a.amount && a.salary && !approvalsHolds(d, viewerId, "salaries.salary.finance");

    Json j = Json::object();
    j["id"] = a.id;
    j["kind"] = approvalsText(a.kind);
    j["kind_label"] = approvalsText(label);
    j["op"] = approvalsText(a.op);
    j["status"] = approvalsText(a.status);
    j["revision"] = a.revision;
    j["supersedes_id"] = a.supersedesId ? Json(*a.supersedesId) : Json();
    j["subject"] = approvalsText(a.subject);
    if (a.entityType) {
        Json entity = Json::object();
        entity["type"] = approvalsText(*a.entityType);
        entity["key"] = a.entityKey ? approvalsText(*a.entityKey) : Json();
        j["entity"] = std::move(entity);
    } else {
        j["entity"] = Json();
    }
    j["amount"] = a.amount && !hidden ? moneyToJson(*a.amount) : Json();
    j["amount_hidden"] = hidden;
    j["currency"] = "UZS";
    if (a.account) {
        Json account = Json::object();
        account["ref"] = approvalsText(a.account->key());
        account["type"] = approvalsText(code(a.account->type));
        account["id"] = a.account->id;
        account["name"] = approvalsText(a.account->name);
        j["account"] = std::move(account);
    } else {
        j["account"] = Json();
    }
    if (a.counterparty) {
        Json party = Json::object();
        party["type"] = approvalsText(code(a.counterparty->type));
        party["id"] = a.counterparty->id ? Json(*a.counterparty->id) : Json();
        party["name"] = approvalsText(demoNameShown(a.counterparty->name));
        j["counterparty"] = std::move(party);
    } else {
        j["counterparty"] = Json();
    }
    j["reason"] = approvalsText(a.reason);
    Json details = Json::array();
    for (const QString &line : a.details)
        details.push_back(approvalsText(line));
    j["details"] = std::move(details);
    j["requested_by"] = approvalsUser(d, a.requestedBy);
    j["requested_at"] = approvalsText(demoIsoTime(a.requestedAt));
    j["expires_at"] = approvalsText(demoIsoTime(a.expiresAt));
    j["decided_by"] = a.decidedBy ? approvalsUser(d, *a.decidedBy) : Json();
    j["decided_at"] = a.decidedAt ? approvalsText(demoIsoTime(*a.decidedAt)) : Json();
    j["decision_comment"] = a.decisionComment ? approvalsText(*a.decisionComment) : Json();
    j["consumed_at"] = a.consumedAt ? approvalsText(demoIsoTime(*a.consumedAt)) : Json();
    j["result"] = a.result ? *a.result : Json();
    // The digest of what the request would run, as a server computes it: a change of the request
    // changes every digit, and its first digits are as telling as its last.
    const QString payload = QString::number(a.id) + u'|' + a.kind + u'|' + a.op + u'|' + a.subject + u'|' +
                            (a.amount ? a.amount->toDecimalString() : QString()) + u'|' + a.reason + u'|' +
                            QString::number(a.revision);
    // The status and the times are not part of the payload, so a decision leaves the hash as it
    // was, while a new revision changes it.
    j["payload_hash"] = approvalsText(
        QString::fromLatin1(QCryptographicHash::hash(payload.toUtf8(), QCryptographicHash::Sha256).toHex()));
    // Nobody decides their own request, even with the permission. The requester may only cancel,
    // so the two flags are never both true for one viewer.
    j["can_decide"] = pending && viewerId != a.requestedBy && demoCanDecide(d, viewerId);
    j["can_cancel"] = pending && viewerId == a.requestedBy;
    return j;
}

// Builds the exception that tells a caller its write is held, with the request as the current user
// sees it. It is only returned here; the callers throw it.
PendingApproval demoPending(const DemoFrame &d, const DemoApproval &approval)
{
    return PendingApproval(demoApprovalJson(d, approval, d.me().id), approval.id, approval.kind);
}

// Answers what became of a write sent under this key, by finding the request the key was held
// under. A pending request gives 202, an approved one 200, and any other status 409 with succeeded
// false. A key that held no request gives nullopt, which says nothing about whether the write ran.
std::optional<DemoApprovalOutcome> demoApprovalCommand(const DemoFrame &d, const QString &idempotencyKey)
{
    const auto it = d.closing.approvalByKey.find(d.ownKey(idempotencyKey));
    if (it == d.closing.approvalByKey.end())
        return std::nullopt;
    const DemoApproval *a = nullptr;
    for (const DemoApproval &row : d.closing.approvals)
        if (row.id == it->second)
            a = &row;
    // A key whose request is no longer in the list is treated like an unknown key.
    if (!a)
        return std::nullopt;
    DemoApprovalOutcome out;
    out.data = Json::object();
    if (a->status == u"pending") {
        out.succeeded = true;
        out.responseStatus = 202;
        out.data["status"] = "pending_approval";
    } else if (a->status == u"approved") {
        // The approved command ran once under the approval: the write is done.
        out.succeeded = true;
        out.responseStatus = 200;
        out.data["status"] = "approved";
    } else {
        // Rejected, cancelled or expired: the write never ran.
        out.succeeded = false;
        out.responseStatus = 409;
        out.data["status"] = approvalsText(a->status);
    }
    out.data["approval_id"] = a->id;
    out.data["approval"] = demoApprovalJson(d, *a, d.me().id);
    if (a->result)
        out.data["result"] = *a->result;
    return out;
}

// Stops a repeated write whose key already has a request by throwing that request again, whatever
// its status by now; the JSON inside carries the current one. An unknown key returns quietly and
// the write goes on.
void demoHeldReplay(const DemoFrame &d, const QString &idempotencyKey)
{
    const auto held = d.closing.approvalByKey.find(d.ownKey(idempotencyKey));
    if (held == d.closing.approvalByKey.end())
        return;
    for (const DemoApproval &a : d.closing.approvals)
        if (a.id == held->second)
            throw demoPending(d, a);
}

// Moves only pending requests, so a decided one keeps its status however old it is. The comparison
// is strict: at the exact moment of expiresAt a request is still pending.
void demoExpireApprovals(DemoFrame &d)
{
    const QDateTime now = d.now();
    for (DemoApproval &a : d.closing.approvals)
        if (a.status == u"pending" && a.expiresAt < now)
            a.status = QStringLiteral("expired");
}

// Seeds first, so a seeded id is found even when this is the first call. The reference points into
// a vector: a request added later may move the rows, so it must not be kept across another gated
// write.
DemoApproval &demoFindApproval(DemoFrame &d, qint64 id)
{
    demoCloseSeed(d);
    DemoApproval *a = d.closing.approval(id);
    // A request out of the user's reach gives the same 404 as one that does not exist.
    if (!a || !d.reaches(*a))
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Tasdiq soʻrovi topilmadi"), 404);
    return *a;
}

// Either runs the command and returns its result, or stores it in a new request and throws that
// request as pending. A caller therefore gets a value only when the write has run. While replaying
// is set commands go straight through, so a write repeated in that state is not held again. A
// stored command runs after this call has ended, so what it captures must live that long.
Json demoGated(DemoFrame &d, const DemoGateRequest &request, std::function<Json()> command)
{
    demoCloseSeed(d);
    DemoCloseState &f = d.closing;
    // Comes before all other checks: a retry with the same key gets its first request back and
    // neither runs the command nor adds a second request.
    if (const auto held = f.approvalByKey.find(d.ownKey(request.key)); held != f.approvalByKey.end())
        if (const DemoApproval *a = f.approval(held->second))
            throw demoPending(d, *a);
    // Held for a second person: a month unlock, and a release by exception of a user without that right
    // (its caller gates it only then).
    if (f.replaying || !request.gated ||
        (f.approvalsMode != u"two_person" && request.kind != u"period.unlock" &&
         request.kind != u"order.finance_exception"))
        return command ? command() : Json::object();

    // Without an entity key there is nothing to compare, so such requests are not checked for
    // duplicates and start at revision 1.
    const bool keyed = !request.entityKey.isEmpty();
    // An unset entity type counts as an empty one, in line with how the type is stored below.
    const auto sameEntity = [&request](const DemoApproval &a) {
        return a.kind == request.kind && a.entityType.value_or(QString()) == request.entityType &&
               a.entityKey == std::optional<QString>(request.entityKey);
    };
    // Ends as the latest closed request for the same record, since rows are appended and each
    // match replaces the one before.
    const DemoApproval *previous = nullptr;
    if (keyed) {
        for (const DemoApproval &a : f.approvals) {
            if (!sameEntity(a))
                continue;
            // One record can have one open request of a kind. A second write under another key
            // gets a 409 that names the waiting request.
            if (a.status == u"pending") {
                Json details = Json::object();
                details["approval_id"] = a.id;
                throw demoError(QStringLiteral("APPROVAL_ALREADY_PENDING"),
                               QStringLiteral("Bu amal uchun tasdiq soʻrovi allaqachon kutilmoqda (#") +
                                   QString::number(a.id) + u')',
                               409, std::move(details));
            }
            previous = &a;
        }
    }

    const QDateTime now = d.now();
    DemoApproval a;
    a.id = ++f.approvalSeq;
    a.kind = request.kind;
    a.op = request.operation;
    a.subject = request.title;
    a.requestedBy = d.me().id;
    a.requestedAt = now;
    a.expiresAt = now.addSecs(kApprovalLifetimeSecs);
    a.amount = request.amount;
    a.salary = request.salaryAmount;
    a.account = request.account;
    a.counterparty = request.counterparty;
    a.reason = request.reason;
    a.details = request.details;
    if (!request.entityType.isEmpty())
        a.entityType = request.entityType;
    if (keyed)
        a.entityKey = request.entityKey;
    // If request 7 at revision 1 was rejected, the new one gets revision 2 and supersedes 7. Both
    // values are read before the push_back below, which may move the rows and leave previous
    // dangling.
    a.revision = previous ? previous->revision + 1 : 1;
    if (previous)
        a.supersedesId = previous->id;
    // The command is kept, not run.
    a.command = std::move(command);
    f.approvals.push_back(std::move(a));
    // The local row has been moved from, so the id is read from the stored one. This entry is what
    // a retry, demoHeldReplay and demoApprovalCommand look up.
    f.approvalByKey[d.ownKey(request.key)] = f.approvals.back().id;
    d.heldForApproval(f.approvals.back().id);
    // A write that named its record (the order released) keeps it: its entry says which request holds it.
    if (!d.visitNamed())
        d.names(DemoAuditObject{QStringLiteral("approval"), f.approvals.back().id,
                                Json{{"kind", f.approvals.back().kind.toStdString()},
                                     {"subject", f.approvals.back().subject.toStdString()}}});
    // Thrown last, when the request, its key and the audit name are all in place.
    throw demoPending(d, f.approvals.back());
}

// Adds the two features that depend on the approval and closing state. The list p decides whether
// closing is shown at all, while the can_ flags come from demoAllows.
void demoAddApprovalFeatures(const DemoFrame &d, OrderedMap<Feature> &features, const QStringList &p)
{
    const auto has = [&p](const char *permission) { return p.contains(QLatin1String(permission)); };

    Feature approvals;
    approvals.enabled = true;
    approvals.flags.insert(QStringLiteral("can_decide"), demoAllows(d, "decideApproval"));
    // Unless the firm asks two people for every gated write, only month unlocks wait in the demo.
    approvals.options.insert(QStringLiteral("mode"), d.closing.approvalsMode);
    // Sent as decimal text, so the sum does not pass through a floating-point number.
    approvals.options.insert(QStringLiteral("large_out_threshold"), d.largeOutThreshold.toDecimalString());
    features.insert(QStringLiteral("approvals"), approvals);

    Feature close;
    // One of the three permissions is enough, so somebody who only decides requests sees the
    // feature too. The flags below are asked separately.
    close.enabled =
        has("accounting.period.close") || has("accounting.period.lock") || has(kDecidePermission);
    close.flags.insert(QStringLiteral("can_close_day"), demoAllows(d, "closeDay"));
    close.flags.insert(QStringLiteral("can_lock_month"), demoAllows(d, "lockMonth"));
    // With nothing locked the option is left out, not sent empty.
    if (d.closing.lockedUntil)
        close.options.insert(QStringLiteral("locked_until"), d.closing.lockedUntil->toString(Qt::ISODate));
    features.insert(QStringLiteral("period_close"), close);
}

} // namespace orv
