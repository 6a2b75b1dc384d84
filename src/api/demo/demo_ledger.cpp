/*
 * Keeps the demo's books: a journal of money records, each account's running balance, and the
 * documents whose paid sums follow the money. A posting goes through addRecord, which plans what
 * the money settles, changes the documents, appends the record and then updates indexes and
 * balance; reverse posts a counter-entry the same way and undoes the documents. What an entry
 * settled is written into its links, and refunds and reversals read it back from there, so the
 * link keys are a shared format. Indexes and shifts point to records by position, which holds
 * because records are appended or replaced in place.
 */
#include "api/demo/demo_ledger.h"

#include "api/demo/demo_payroll_rules.h"

#include "api/labels.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"

#include "api/demo/demo_firm.h"
#include <QTime>

#include <algorithm>

namespace orv {

QString FakeData::operationLabel(OperationType type)
{
    // The client's own label, in the request's language: the demo answers as the server would.
    return label(type);
}

namespace {

// One string for the whole process, so an effect that was set stays in force for all ledgers until
// it is set again.
std::string &booksMutant()
{
    static std::string effect;
    return effect;
}

} // namespace

// Holds one effect at a time: a new name replaces the old one, and an empty name puts all steps of
// the books back in force.
void setDemoBooksMutantForTest(std::string_view effect)
{
    booksMutant() = std::string(effect);
}

// Each step that asks for its name here is left out while that name is set. The test for an empty
// string comes first, so that with no effect set even an empty question gets false.
bool demoBooksMutant(std::string_view effect)
{
    return !booksMutant().empty() && booksMutant() == effect;
}

// Names the flow an entry belongs to. The links are asked before the type, and the first that
// matches wins, so the order of these tests matters for an entry with several links. addRecord
// puts "leg:" before the result to ask whether the entry is to be left out.
std::string demoBooksFlow(OperationType type, const Json &links)
{
    const auto has = [&links](const char *key) { return links.is_object() && links.contains(key); };
    const std::string kind = code(type).toStdString();
    // One transfer group covers up to three kinds of entry: money out, money in, and anything else
    // as the fee.
    if (has("transfer_group_id"))
        return type == OperationType::TransferOut  ? "transfer.out"
               : type == OperationType::TransferIn ? "transfer.in"
                                                   : "transfer.fee";
    if (has("cash_handover_id"))
        return "handover.cash";
    // An entry on account that does not name its move counts as an issue.
    if (has("accountable_advance_id"))
        return "accountable." + links.value("accountable_move", std::string("issue"));
    if (links.is_object() && links.value("source", std::string()) == "shift_diff")
        return "shift.difference";
    if (has("bank_line_id"))
        return type == OperationType::BankFeeOut ? "bank_line.fee" : "bank_line.payment";
    if (has("salary_id"))
        return "salary.payment";
    if (has("salary_advance_id"))
        return type == OperationType::AdvanceOut ? "advance.give" : "advance.return";
    if (has("refund_of_id"))
        return "customer.refund";
    return "money." + kind;
}

namespace {

// The text key of what an entry is: its type's label, or the kind of its move for money given to an
// employee on account, returned by them or paid back to them.
std::string entryLabelKey(OperationType type, const Json &links)
{
    // Money returned is known by its type, a reimbursement by its accountable_move link; any other
    // entry on account is an issue.
    if (links.is_object() && links.contains("accountable_advance_id")) {
        if (type == OperationType::AdvanceReturnIn)
            return "demo.op.accountable.return";
        if (links.value("accountable_move", std::string()) == "reimburse")
            return "demo.op.accountable.reimburse";
        return "demo.op.accountable.issue";
    }
    return "op." + code(type).toStdString();
}

} // namespace

// Made from the type and links at each call, so the label follows the current language rather than
// the one in use at posting.
QString FakeData::recordLabel(const MoneyRecord &record)
{
    return orv::tr(entryLabelKey(record.operationType, record.links));
}

namespace {

// Lists the types that bring money in and treats the rest as money out, so a new incoming type has
// to be added here. A reversal keeps its original's type and so its direction; its negative amount
// turns the movement round.
Direction directionOf(OperationType type)
{
    switch (type) {
    case OperationType::CustomerIn:
    case OperationType::SupplierRefundIn:
    case OperationType::OtherIn:
    case OperationType::AdvanceReturnIn:
    case OperationType::OwnerIn:
    case OperationType::TransferIn:
    case OperationType::OpeningBalance:
    case OperationType::LegacyIn:
        return Direction::Inflow;
    default:
        return Direction::Outflow;
    }
}

// Fills with zeros on the left and does not cut: 7 at width 3 gives 007, and 1234 stays 1234.
QString ledgerPad(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

QDateTime at(const QDate &day, int hour, int minute)
{
    return firmMoment(day, QTime(hour, minute));
}

std::optional<qint64> linkOf(const MoneyRecord &record, const char *key)
{
    return record.link(key);
}

// The moment the journal sorts a record by: when it was paid, else its day.
qint64 journalTime(const MoneyRecord &record)
{
    return record.paidAt.value_or(record.date).toMSecsSinceEpoch();
}

// A text link of a record, empty when it has none.
std::string linkText(const MoneyRecord &record, const char *key)
{
    const auto it = record.links.find(key);
    return it != record.links.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

Money FakePayroll::deduction() const
{
    return shareCutToMultiple(accrued, 2, 100, 1000);
}

// What is still to be paid after the deduction, the advances netted and the payments. It stops at
// zero, so an overpaid salary offers no negative room to advanceNetting.
Money FakePayroll::remaining() const
{
    const Money left = accrued - deduction() - deducted - paid;
    return left.isNegative() ? Money() : left;
}

// Of 1000 given, with 400 deducted from salaries and 100 returned, 500 is open. It stops at zero.
Money FakeAdvance::open() const
{
    const Money left = total - deducted - returned;
    return left.isNegative() ? Money() : left;
}

AccountRef FakeData::cashbox1()
{
    return AccountRef{AccountType::Cashbox, 1, QStringLiteral("Asosiy kassa")};
}

AccountRef FakeData::cashbox2()
{
    return AccountRef{AccountType::Cashbox, 2, QStringLiteral("Sex kassasi")};
}

AccountRef FakeData::bank3()
{
    return AccountRef{AccountType::Bank, 3, QStringLiteral("Kapitalbank · asosiy")};
}

AccountRef FakeData::bank4()
{
    return AccountRef{AccountType::Bank, 4, QStringLiteral("Ipoteka bank")};
}

// Null for an account without an entry. The pointer leads into m_balances, so it must not be kept
// across a call that may add an account.
FakeData::Balance *FakeData::balanceEntry(const AccountRef &account)
{
    for (Balance &b : m_balances)
        if (b.account == account)
            return &b;
    return nullptr;
}

const FakeData::Balance *FakeData::balanceEntry(const AccountRef &account) const
{
    for (const Balance &b : m_balances)
        if (b.account == account)
            return &b;
    return nullptr;
}

// Sets the opening alone: the running sum of an account already known stays as it was, and a new
// account starts with a running sum of zero.
void FakeData::setOpening(const AccountRef &account, const Money &amount)
{
    if (Balance *b = balanceEntry(account)) {
        b->opening = amount;
        return;
    }
    m_balances.push_back(Balance{account, amount, Money()});
}

// An account that has had neither an opening nor an entry reads as zero.
Money FakeData::balanceOf(const AccountRef &account) const
{
    const Balance *b = balanceEntry(account);
    return b ? b->current : Money();
}

Money FakeData::openingOf(const AccountRef &account) const
{
    const Balance *b = balanceEntry(account);
    return b ? b->opening : Money();
}

namespace {

// A document open to money, in the order money settles it.
struct SettleDoc
{
    QString doc;
    qint64 id = 0;
    std::optional<QDate> due;
    QDate date;
    // The most the document can still take; sharesUpTo gives it no more than this.
    Money room;
};

// The earliest due first, those without a due date last, then by date and id: the order the money form
// lists a customer's open orders in (by due date, the undated last) and nettings settle documents in.
void sortForSettling(std::vector<SettleDoc> &docs)
{
    // For documents due on the 5th, on the 3rd and without a date the order is 3rd, 5th, undated.
    // The id comes last so that equal dates still give a fixed order, and the same books always
    // settle alike.
    std::stable_sort(docs.begin(), docs.end(), [](const SettleDoc &a, const SettleDoc &b) {
        if (a.due.has_value() != b.due.has_value())
            return a.due.has_value();
        if (a.due && *a.due != *b.due)
            return *a.due < *b.due;
        if (a.date != b.date)
            return a.date < b.date;
        return a.id < b.id;
    });
}

// Hands the money out in the given order until it runs out. With rooms of 300 and 500 and 600 to
// give, the shares are 300 and 300. Money beyond all rooms is not reported: the caller finds it by
// subtracting the shares from the amount.
std::vector<DocShare> sharesUpTo(const std::vector<SettleDoc> &docs, Money left, int sign)
{
    std::vector<DocShare> shares;
    for (const SettleDoc &doc : docs) {
        if (!left.isPositive())
            break;
        if (!doc.room.isPositive())
            continue;
        const Money part = std::min(left, doc.room);
        left -= part;
        shares.push_back(DocShare{doc.doc, doc.id, sign > 0 ? part : -part});
    }
    return shares;
}

Money sharesSum(const std::vector<DocShare> &shares)
{
    Money sum;
    for (const DocShare &s : shares)
        sum += s.amount;
    return sum;
}

// The object test comes first, so links that are null or of another type count as having no such
// key.
bool hasLink(const Json &links, const char *key)
{
    return links.is_object() && links.contains(key);
}

} // namespace

// Plans and applies in one call: the orders' paid sums have already risen when the shares come
// back, so a caller only writes them down, as postHandover does. Money no open order takes is
// missing from the shares.
std::vector<DocShare> FakeData::settleCustomer(qint64 customerId, const Money &amount)
{
    std::vector<SettleDoc> docs;
    for (const FakeOrder &o : orders)
        if (o.custId == customerId && o.open().isPositive())
            docs.push_back(SettleDoc{QStringLiteral("order"), o.id, o.due, o.date, o.open()});
    sortForSettling(docs);
    const std::vector<DocShare> shares = sharesUpTo(docs, amount, 1);
    if (!demoBooksMutant("settle.customer"))
        applyShares(shares);
    return shares;
}

// Puts purchase orders and bills into one queue, so the earliest due is settled first whichever
// kind it is. It changes nothing; the caller applies the shares.
std::vector<DocShare> FakeData::planSupplier(qint64 supplierId, const Money &amount) const
{
    std::vector<SettleDoc> docs;
    for (const FakePo &p : pos)
        if (p.suppId == supplierId && p.debt().isPositive())
            docs.push_back(SettleDoc{QStringLiteral("po"), p.id, p.due, p.date, p.debt()});
    // Cancelled bills are left out. A bill's invalid due date becomes no date, so it sorts after
    // the dated ones.
    for (const FakeExpense &e : expenses)
        if (e.suppId == supplierId && !e.cancelled() && e.remaining().isPositive())
            docs.push_back(SettleDoc{QStringLiteral("expense"), e.id,
                                     e.due.isValid() ? std::optional<QDate>(e.due) : std::nullopt, e.date,
                                     e.remaining()});
    sortForSettling(docs);
    return sharesUpTo(docs, amount, 1);
}

// Plans with planSupplier and raises the documents' paid sums at once, so the returned shares must
// not be applied again.
std::vector<DocShare> FakeData::settleSupplier(qint64 supplierId, const Money &amount)
{
    const std::vector<DocShare> shares = planSupplier(supplierId, amount);
    if (!demoBooksMutant("settle.supplier"))
        applyShares(shares);
    return shares;
}

// The document shares are negative, hence the subtraction: 100 from money ahead and a share of
// -200 make 300 taken.
Money SupplierTakeBack::taken() const
{
    Money sum = fromAhead;
    for (const DocShare &share : docs)
        sum -= share.amount;
    return sum;
}

namespace {

// Adds a share to a list, on the document's own share when it has one.
void mergeShare(std::vector<DocShare> &shares, const DocShare &share)
{
    // Keeps one share for a document in a list: 300 and then -100 on the same one become 200. A
    // share that falls to zero stays in the list.
    for (DocShare &s : shares)
        if (s.doc == share.doc && s.id == share.id) {
            s.amount += share.amount;
            return;
        }
    shares.push_back(share);
}

// One part of a refund: the payment it came from, the document it was taken off and the sum in
// whole tiyin. takenByRefunds and giveBackRefund read these keys, so the names must stay the same
// on both sides.
Json tieEntry(qint64 payment, const QString &doc, qint64 id, const Money &amount)
{
    return Json{{"payment", payment},
                {"doc", doc.toStdString()},
                {"id", id},
                {"tiyin", amount.minor().convert_to<qint64>()}};
}

} // namespace

// Gives positions in posting order; planSupplierTakeBack walks them from the end,
// settleSupplierAhead from the start. Only posted records count, so a reversed payment and its
// counter-entry both drop out.
std::vector<std::size_t> FakeData::supplierPayments(qint64 supplierId) const
{
    std::vector<std::size_t> out;
    for (std::size_t position = 0; position < m_records.size(); ++position) {
        const MoneyRecord &r = m_records[position];
        if (r.status != MoneyStatus::Posted || !r.counterparty ||
            r.counterparty->type != CounterpartyType::Supplier || r.counterparty->id != supplierId)
            continue;
        if (r.operationType == OperationType::SupplierOut) {
            out.push_back(position);
        } else if (r.operationType == OperationType::ExpenseOut) {
            // Money out that paid a bill of the supplier; one that made its own expense is undone by a
            // reversal, never given back.
            const std::optional<qint64> bill = r.link("expense_id");
            const FakeExpense *e = bill ? expense(*bill) : nullptr;
            if (e && e->entryId != r.id)
                out.push_back(position);
        }
    }
    return out;
}

// Gathers what a payment paid on documents from its three kinds of link. A link to one purchase
// order or bill stands for the payment's whole amount, while supplier_docs carries its own sums.
std::vector<DocShare> FakeData::paymentShares(const MoneyRecord &payment)
{
    std::vector<DocShare> out;
    if (const std::optional<qint64> po = payment.link("purchase_order_id"))
        mergeShare(out, DocShare{QStringLiteral("po"), *po, payment.amount});
    if (const std::optional<qint64> bill = payment.link("expense_id"))
        mergeShare(out, DocShare{QStringLiteral("expense"), *bill, payment.amount});
    if (payment.links.is_object() && payment.links.contains("supplier_docs"))
        for (const DocShare &share : sharesOf(payment.links.at("supplier_docs")))
            mergeShare(out, share);
    return out;
}

// Sums what refunds have already taken, by payment and document, so that the same money is not
// given back twice. Money left ahead is kept under the document "ahead" with id 0. A reversed
// refund is no longer posted, and its part becomes free again.
std::map<std::tuple<qint64, QString, qint64>, Money> FakeData::takenByRefunds(qint64 supplierId) const
{
    std::map<std::tuple<qint64, QString, qint64>, Money> out;
    for (const MoneyRecord &r : m_records) {
        if (r.operationType != OperationType::SupplierRefundIn || r.status != MoneyStatus::Posted ||
            !r.counterparty || r.counterparty->id != supplierId || !r.links.is_object() ||
            !r.links.contains("refund_of") || !r.links.at("refund_of").is_array())
            continue;
        for (const Json &e : r.links.at("refund_of")) {
            if (!e.is_object())
                continue;
            // Each field is read with an empty default and its type tested, so an entry of another
            // shape is skipped and does not throw.
            const Json payment = e.value("payment", Json());
            const Json doc = e.value("doc", Json());
            const Json id = e.value("id", Json());
            const Json tiyin = e.value("tiyin", Json());
            if (!payment.is_number_integer() || !doc.is_string() || !id.is_number_integer() ||
                !tiyin.is_number_integer())
                continue;
            out[{payment.get<qint64>(), QString::fromStdString(doc.get<std::string>()), id.get<qint64>()}] +=
                Money::fromMinor(BigInt(tiyin.get<qint64>()));
        }
    }
    return out;
}

// Tells whether a posted refund still holds money of this payment, be it from its documents or
// from what it left ahead. An unknown payment, or one without a counterparty id, gives false.
bool FakeData::hasStandingRefunds(qint64 paymentId) const
{
    const MoneyRecord *payment = find(paymentId);
    if (!payment || !payment->counterparty || !payment->counterparty->id)
        return false;
    for (const auto &[part, amount] : takenByRefunds(*payment->counterparty->id))
        if (std::get<0>(part) == paymentId && amount.isPositive())
            return true;
    return false;
}

// Plans which payments a refund returns and changes nothing. Without an amount it takes all there
// is; with a document in "only" it takes from that one and leaves money ahead alone. Asked for 300
// when 100 lies ahead, it takes that 100 and then 200 off documents. If there is less than was
// asked, the plan is smaller.
SupplierTakeBack FakeData::planSupplierTakeBack(qint64 supplierId, std::optional<Money> amount,
                                                std::optional<std::pair<QString, qint64>> only) const
{
    SupplierTakeBack plan;
    const auto taken = takenByRefunds(supplierId);
    const auto takenOf = [&taken](qint64 payment, const QString &doc, qint64 id) {
        const auto it = taken.find({payment, doc, id});
        return it == taken.end() ? Money() : it->second;
    };
    // Without an amount it is never done, so both walks go through all the payments.
    const auto done = [&amount] { return amount && !amount->isPositive(); };
    // Lowers the amount still wanted and adds the tie entry together, so the tie always sums up to
    // what the plan takes.
    const auto take = [&amount, &plan](qint64 payment, const QString &doc, qint64 id, const Money &available) {
        const Money part = amount ? std::min(*amount, available) : available;
        plan.tie.push_back(tieEntry(payment, doc, id, part));
        if (amount)
            *amount -= part;
        return part;
    };
    const std::vector<std::size_t> payments = supplierPayments(supplierId);

    // First what the payments left ahead, the latest payment first.
    if (!only)
        for (auto it = payments.rbegin(); it != payments.rend() && !done(); ++it) {
            const MoneyRecord &r = m_records[*it];
            const Money available = r.unallocated.value_or(Money()) - takenOf(r.id, QStringLiteral("ahead"), 0);
            if (available.isPositive())
                plan.fromAhead += take(r.id, QStringLiteral("ahead"), 0, available);
        }

    // Then what they paid on documents, the latest payment and its latest document first; never more
    // than a document holds paid.
    std::map<std::pair<QString, qint64>, Money> fromDoc;
    for (auto it = payments.rbegin(); it != payments.rend() && !done(); ++it) {
        const MoneyRecord &r = m_records[*it];
        const std::vector<DocShare> shares = paymentShares(r);
        for (auto share = shares.rbegin(); share != shares.rend() && !done(); ++share) {
            if (only && (share->doc != only->first || share->id != only->second))
                continue;
            // Stays zero for a document that is missing or cancelled, so nothing is taken off it.
            Money held;
            if (share->doc == u"po") {
                for (const FakePo &p : pos)
                    if (p.id == share->id)
                        held = p.paid;
            } else if (const FakeExpense *e = expense(share->id); e && !e->cancelled()) {
                held = e->paid;
            }
            // Two limits hold at once: the payment's share less earlier refunds, and what the
            // document holds paid less what this plan already took. A share of 300 with 50
            // refunded leaves 250; a document with 400 paid and 200 planned leaves 200; so 200 is
            // taken.
            const Money available = std::min(share->amount - takenOf(r.id, share->doc, share->id),
                                             held - fromDoc[{share->doc, share->id}]);
            if (!available.isPositive())
                continue;
            const Money part = take(r.id, share->doc, share->id, available);
            fromDoc[{share->doc, share->id}] += part;
            // The share is negative, so applying it like any other lowers the document's paid sum.
            mergeShare(plan.docs, DocShare{share->doc, share->id, -part});
        }
    }
    return plan;
}

// Lets money left ahead on earlier payments settle documents that are open now, the earliest
// posted payment first. What refunds already took of that money is left out. reverse calls it
// last, when its own changes have reopened documents or freed money.
void FakeData::settleSupplierAhead(qint64 supplierId)
{
    if (demoBooksMutant("settle.ahead"))
        return;
    const auto taken = takenByRefunds(supplierId);
    for (const std::size_t position : supplierPayments(supplierId)) {
        MoneyRecord &r = m_records[position];
        const auto refunded = taken.find({r.id, QStringLiteral("ahead"), 0});
        const Money available =
            r.unallocated.value_or(Money()) - (refunded == taken.end() ? Money() : refunded->second);
        if (!available.isPositive())
            continue;
        const std::vector<DocShare> shares = planSupplier(supplierId, available);
        // No shares for a positive sum means no document of the supplier is open, so the later
        // payments would find none either.
        if (shares.empty())
            return;
        applyShares(shares);
        // The new shares join those the payment already names. They must be written down and taken
        // off the money ahead together, as a later reversal undoes just what supplier_docs lists.
        std::vector<DocShare> named = r.links.contains("supplier_docs") ? sharesOf(r.links.at("supplier_docs"))
                                                                        : std::vector<DocShare>{};
        for (const DocShare &share : shares)
            mergeShare(named, share);
        r.links["supplier_docs"] = sharesJson(named);
        r.unallocated = r.unallocated.value_or(Money()) - sharesSum(shares);
    }
}

// Undoes a refund: its money goes back on the documents it was taken off, as far as they have
// room, and the rest goes ahead on the payments it came from. If it took 300 off a purchase order
// that now has room for 100, 100 returns to the order and 200 becomes money ahead.
void FakeData::giveBackRefund(const MoneyRecord &refund)
{
    const Json tie = refund.links.value("refund_of", Json::array());
    for (const DocShare &share : sharesOf(refund.links.value("supplier_docs", Json::array()))) {
        const Money back = -share.amount;
        Money room;
        if (share.doc == u"po") {
            for (const FakePo &p : pos)
                if (p.id == share.id)
                    room = p.debt();
        } else if (const FakeExpense *e = expense(share.id)) {
            room = e->remaining();
        }
        // The clamp needs an upper bound not below zero, which holds because a refund's document
        // shares are negative.
        const Money into = std::clamp(room, Money(), back);
        applyShares({DocShare{share.doc, share.id, into}});
        Money over = back - into;
        // The document was paid again since: what the refund took of it is the paying payment's money
        // again, and it is beyond the document, so it stays ahead on that payment.
        for (const Json &e : tie) {
            if (!over.isPositive())
                break;
            if (!e.is_object() || e.value("doc", std::string()) != share.doc.toStdString() ||
                e.value("id", qint64(0)) != share.id)
                continue;
            const auto found = m_positionById.find(e.value("payment", qint64(0)));
            if (found == m_positionById.end())
                continue;
            MoneyRecord &payment = m_records[found->second];
            // A payment gets back no more than the refund took from it on this document. Its share
            // of the document falls by the same sum as its money ahead rises, so the payment's
            // total is unchanged.
            const Money part = std::min(over, Money::fromMinor(BigInt(e.value("tiyin", qint64(0)))));
            std::vector<DocShare> named = payment.links.contains("supplier_docs")
                                              ? sharesOf(payment.links.at("supplier_docs"))
                                              : std::vector<DocShare>{};
            mergeShare(named, DocShare{share.doc, share.id, -part});
            payment.links["supplier_docs"] = sharesJson(named);
            payment.unallocated = payment.unallocated.value_or(Money()) + part;
            over -= part;
        }
        // What no payment in the tie accounts for goes to the document all the same, so none of
        // the refund is lost.
        if (over.isPositive())
            applyShares({DocShare{share.doc, share.id, over}});
    }
}

// Moves the documents' paid sums by the shares, or back by them with a negative sign. A kind other
// than "order" and "po" is taken as an expense, and a share whose document is not found changes
// nothing.
void FakeData::applyShares(const std::vector<DocShare> &shares, int sign)
{
    if (sign < 0 && demoBooksMutant("shares.undo"))
        return;
    for (const DocShare &share : shares) {
        const Money change = sign > 0 ? share.amount : -share.amount;
        if (share.doc == u"order") {
            for (FakeOrder &o : orders)
                if (o.id == share.id)
                    o.paid += change;
        } else if (share.doc == u"po") {
            for (FakePo &p : pos)
                if (p.id == share.id)
                    p.paid += change;
        } else if (FakeExpense *e = expense(share.id)) {
            e->paid += change;
        }
    }
}

Json FakeData::sharesJson(const std::vector<DocShare> &shares)
{
    Json out = Json::array();
    // In whole tiyin: a share taken back is negative, and an integer keeps its sign and every tiyin.
    for (const DocShare &s : shares)
        out.push_back(
            Json{{"doc", s.doc.toStdString()}, {"id", s.id}, {"tiyin", s.amount.minor().convert_to<qint64>()}});
    return out;
}

// The counterpart of sharesJson: reads the same three keys back from whole tiyin. Anything but an
// array gives no shares, and an entry with a missing key or a wrong type is skipped.
std::vector<DocShare> FakeData::sharesOf(const Json &json)
{
    std::vector<DocShare> out;
    if (!json.is_array())
        return out;
    for (const Json &e : json) {
        if (!e.is_object() || !e.contains("doc") || !e.contains("id") || !e.contains("tiyin"))
            continue;
        const Json &doc = e.at("doc");
        const Json &id = e.at("id");
        const Json &tiyin = e.at("tiyin");
        if (!doc.is_string() || !id.is_number_integer() || !tiyin.is_number_integer())
            continue;
        out.push_back(DocShare{QString::fromStdString(doc.get<std::string>()), id.get<qint64>(),
                               Money::fromMinor(BigInt(tiyin.get<qint64>()))});
    }
    return out;
}

// Adds two kinds of money ahead: what orders hold paid beyond their total, and what posted
// payments and refunds left unallocated, each with its own sign. An order of 500 with 600 paid and
// a payment with 50 unallocated make 150.
Money FakeData::customerAdvance(qint64 customerId, std::optional<QDate> asOf) const
{
    Money sum;
    for (const FakeOrder &o : orders)
        if (o.custId == customerId && (!asOf || o.date <= *asOf) && o.paid > o.total)
            sum += o.paid - o.total;
    for (const MoneyRecord &r : m_records)
        if ((r.operationType == OperationType::CustomerIn || r.operationType == OperationType::CustomerRefund) &&
            r.status == MoneyStatus::Posted && r.counterparty && r.counterparty->type == CounterpartyType::Customer &&
            r.counterparty->id == customerId && r.unallocated && (!asOf || r.date.date() <= *asOf))
            sum += *r.unallocated;
    return sum;
}

// Refunds are added too: addRecord gives them a negative unallocated sum, so they lower what the
// payments left ahead. Reversed records and their counter-entries are not posted and drop out.
Money FakeData::supplierAhead(qint64 supplierId) const
{
    Money sum;
    for (const MoneyRecord &r : m_records)
        if ((r.operationType == OperationType::SupplierOut || r.operationType == OperationType::SupplierRefundIn ||
             r.operationType == OperationType::ExpenseOut) &&
            r.status == MoneyStatus::Posted && r.counterparty && r.counterparty->type == CounterpartyType::Supplier &&
            r.counterparty->id == supplierId && r.unallocated)
            sum += *r.unallocated;
    return sum;
}

// The pointer leads into the expenses list, which addRecord may lengthen, so it must be looked up
// again after a posting.
FakeExpense *FakeData::expense(qint64 id)
{
    for (FakeExpense &e : expenses)
        if (e.id == id)
            return &e;
    return nullptr;
}

const FakeExpense *FakeData::expense(qint64 id) const
{
    for (const FakeExpense &e : expenses)
        if (e.id == id)
            return &e;
    return nullptr;
}

// Books one entry in steps: fixes its time, plans what it settles, registers an expense if it is
// one, applies the shares, builds the record, stores it and moves the balance. A counter-entry
// comes through here as well, with reversalOf set and a negative amount, and then settles nothing.
MoneyRecord FakeData::addRecord(const AccountRef &account, const Money &amount, const QString &comment,
                                const QDate &date, OperationType type, PostingExtras extras)
{
    QDateTime paidAt;
    QDateTime createdAt;
    // With a given moment the entry is created at that moment, while the payment takes only its
    // time of day and keeps the posting's own date.
    if (extras.at) {
        createdAt = firmClock(*extras.at);
        paidAt = firmMoment(date, createdAt.time());
    } else {
        // Drawn for every other posting, so the generator's stream stays the same whatever is posted
        // later.
        const int hour = int(m_rng.between(9, 18));
        const int minute = int(m_rng.between(0, 59));
        paidAt = at(date, hour, minute);
        createdAt = paidAt;
        if (m_clock) {
            // The record's day and time are the firm's: posted at 00:04 in Tashkent it is dated that
            // day, and it sorts after the day before's 23:56 whatever the machine's zone.
            createdAt = firmClock(m_clock());
            paidAt = firmMoment(date, createdAt.time());
        } else if (date == firmDay(m_now) && paidAt > m_now) {
            // The generated past ends at the clock it was built at: nothing of today lies ahead of it.
            paidAt = std::max(firmMoment(date, QTime(0, 0)), m_now.addSecs(-60));
            createdAt = paidAt;
        }
        if (!m_clock && account.type == AccountType::Cashbox) {
            // The seed pays cash out of what its entries so far left in the box: an entry of a cashbox's
            // day comes no earlier than the ones posted before it, so the cash book's order is the order
            // they were decided in, and no outflow lands before the takings it was paid from.
            const auto last = m_lastCashAt.find({account.id, date});
            // If the box's last entry of the day is at 14:20 and 10:05 was drawn, this entry is
            // moved to 14:20 as well.
            if (last != m_lastCashAt.end() && paidAt < last->second) {
                paidAt = last->second;
                createdAt = paidAt;
            }
        }
    }
    // Remembers the latest time of a cashbox's day while no clock is set, including entries that
    // came with their own moment.
    if (!m_clock && account.type == AccountType::Cashbox) {
        QDateTime &last = m_lastCashAt[{account.id, date}];
        if (!last.isValid() || last < paidAt)
            last = paidAt;
    }
    // The id is taken before the record is built, because an expense made below has to name the
    // entry that made it.
    const qint64 id = ++m_recordSeq;
    const qint64 seq = ++m_numberSeq;
    if (!extras.links.is_object())
        extras.links = Json::object();

    // What the money does beside the account, booked with it: a supplier's money settles its documents,
    // and money out of expense type is an expense of the register (paid in full by this entry).
    std::vector<DocShare> supplierShares;
    const std::optional<qint64> supplierId =
        extras.counterparty && extras.counterparty->type == CounterpartyType::Supplier ? extras.counterparty->id
                                                                                      : std::nullopt;
    // Only a new entry with a positive amount settles or registers anything. A reversal carries
    // its original's links, and planning from them again would move the documents twice.
    const bool original = !extras.reversalOf && amount.isPositive();
    const bool supplierMoney = type == OperationType::SupplierOut || type == OperationType::SupplierRefundIn;
    // Money linked to one purchase order or bill is not spread here: addRecord leaves that
    // document's paid sum to the caller, though reverse takes it back.
    if (original && supplierMoney && supplierId && !hasLink(extras.links, "purchase_order_id") &&
        !hasLink(extras.links, "expense_id")) {
        // Shares the caller already chose are used as they are and applied below, so the caller
        // must not have applied them itself.
        if (hasLink(extras.links, "supplier_docs")) {
            supplierShares = sharesOf(extras.links["supplier_docs"]);
        } else if (type == OperationType::SupplierOut) {
            supplierShares = planSupplier(*supplierId, amount);
        } else {
            // Given back: what the payments left ahead, then what they paid on documents; the refund
            // names the payments it returns.
            const SupplierTakeBack plan = planSupplierTakeBack(*supplierId, amount);
            supplierShares = plan.docs;
            if (!plan.tie.empty())
                extras.links["refund_of"] = plan.tie;
        }
        extras.links["supplier_docs"] = sharesJson(supplierShares);
        // A payment of 500 that settled 300 leaves 200 ahead. A refund of 300 with -200 on
        // documents gets -(300 - 200) = -100, the part it took from money ahead. A sum the caller
        // gave is kept.
        if (!extras.unallocated) {
            const Money settled = sharesSum(supplierShares);
            extras.unallocated = type == OperationType::SupplierOut ? amount - settled : -(amount + settled);
        }
    }
    if (original && type == OperationType::ExpenseOut && !hasLink(extras.links, "expense_id") &&
        !demoBooksMutant("expense_out.register")) {
        // The expense is born fully paid and remembers this entry's id. By that id reverse tells
        // an expense the entry made, which is cancelled, from a bill it merely paid, which is owed
        // again.
        FakeExpense e;
        e.id = nextExpenseId();
        e.date = date;
        e.catId = extras.category ? extras.category->id : 0;
        e.total = amount;
        e.paid = amount;
        e.suppId = supplierId.value_or(0);
        e.text = comment.isEmpty() && extras.category ? extras.category->name : comment;
        e.entryId = id;
        expenses.push_back(std::move(e));
        extras.links["expense_id"] = expenses.back().id;
    }
    // Applied only now, when the shares are planned and written into the links, so the documents
    // and the record name the same sums.
    if (!demoBooksMutant("supplier.settles"))
        applyShares(supplierShares);

    MoneyRecord r;
    r.id = id;
    // The day and the last three digits of the running number: the 1042nd entry ends in 042.
    // Look-ups go by the id, not by this text.
    r.number = QStringLiteral("PAY-") + date.toString(QStringLiteral("yyyyMMdd")) + u'-' + ledgerPad(seq % 1000, 3);
    r.operationType = type;
    // What the entry is (its type, or its kind where types are shared), made in the reader's language.
    r.operationLabel = codedText(entryLabelKey(type, extras.links));
    r.direction = directionOf(type);
    r.amount = amount;
    r.currency = QStringLiteral("UZS");
    r.method =
        extras.method.value_or(account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank);
    r.account = account;
    r.date = firmMoment(date, QTime(0, 0));
    r.paidAt = paidAt;
    r.counterparty = std::move(extras.counterparty);
    r.category = std::move(extras.category);
    r.allocations = std::move(extras.allocations);
    r.unallocated = std::move(extras.unallocated);
    r.links = extras.links.is_object() ? std::move(extras.links) : Json::object();
    r.status = extras.status.value_or(MoneyStatus::Posted);
    r.reversalOfId = extras.reversalOf;
    r.cashShiftId = extras.cashShiftId;
    r.comment = comment;
    r.isLegacy = false;
    r.createdBy = extras.createdBy.value_or(accountantName());
    r.createdAt = createdAt;
    AuditEvent event;
    event.at = createdAt;
    event.action = codedText(extras.reversalOf ? "demo.audit.reversal" : "demo.audit.recorded");
    event.actor = r.createdBy;
    r.audit.push_back(std::move(event));
    r.source = extras.source.value_or(QStringLiteral("desktop"));
    if (original && demoBooksMutant("leg:" + demoBooksFlow(type, r.links)))
        return r;

    // The position is the record's place for good: the time index, the amount index and the id map
    // all hold it, so each append has to fill them all.
    m_records.push_back(r);
    const std::size_t position = m_records.size() - 1;
    m_positionById.emplace(r.id, position);
    m_byTime.emplace(journalTime(r), position);
    // Indexed by size without the sign, so a counter-entry stands beside its original in the order
    // by amount.
    m_byAmount.emplace(r.amount.abs(), position);
    m_days.push_back(r.date.date());
    // The ready-made orders no longer cover the journal; positions() builds each again when it is
    // next asked for.
    for (std::vector<std::size_t> &flat : m_flat)
        flat.clear();
    const Money moved = r.signedAmount();
    // The balance moves together with the journal. An account seen for the first time gets an
    // entry with a zero opening and this movement.
    if (Balance *b = balanceEntry(account))
        b->current += moved;
    else
        m_balances.push_back(Balance{account, Money(), moved});
    return r;
}

// Posts a counter-entry, marks the original as reversed and then undoes what the original did to
// documents, salaries, advances and shifts. It gives nothing for an unknown id. It does not look
// at the record's status, so the caller has to know that the record still stands.
std::optional<MoneyRecord> FakeData::reverse(qint64 recordId, const QString &reason,
                                             std::optional<QDateTime> when, std::optional<QString> by)
{
    const auto found = m_positionById.find(recordId);
    if (found == m_positionById.end())
        return std::nullopt;
    const std::size_t position = found->second;
    // A copy, not a reference: addRecord may move the journal in memory, and the steps below still
    // need the record as it was before it was marked.
    const MoneyRecord original = m_records[position];
    const QDateTime moment = when.value_or(m_clock ? m_clock() : m_now);
    const QString author = by.value_or(accountantName());

    PostingExtras extras;
    extras.method = original.method;
    extras.counterparty = original.counterparty;
    extras.category = original.category;
    // Each allocation is turned negative, so over the pair the sums by order come to zero; the
    // unallocated part is turned in the same way.
    for (const Allocation &a : original.allocations)
        extras.allocations.push_back(Allocation{a.orderId, a.orderNumber, -a.amount});
    // The counter-entry keeps its original's links, so it belongs to the same flow and gets the
    // same label.
    extras.links = original.links;
    if (original.unallocated)
        extras.unallocated = -*original.unallocated;
    extras.status = MoneyStatus::Reversal;
    extras.reversalOf = original.id;
    extras.createdBy = author;
    const MoneyRecord reversal =
        demoBooksMutant("storno.counter_entry")
            ? MoneyRecord{}
            : addRecord(original.account, -original.amount,
                        codedText("sys.storno", {{QStringLiteral("number"), original.number},
                                                 {QStringLiteral("reason"), reason}}),
                        moment.date(), original.operationType, std::move(extras));

    // addRecord may have grown the journal: the reversed record is found again by its place.
    MoneyRecord reversed = original;
    // The status takes the record out of the sums that read posted entries only, such as
    // supplierPayments, takenByRefunds and customerAdvance. The balance needs no change here, as
    // the counter-entry has moved it.
    reversed.status = MoneyStatus::Reversed;
    reversed.reversal = ReversalInfo{reversal.number, reason};
    reversed.docNumber.clear();
    reversed.isLegacy = false;
    reversed.change.reset();
    reversed.changeRequest.reset();
    AuditEvent event;
    event.at = reversal.createdAt.value_or(moment);
    event.action = codedText("sys.reversedBy", {{QStringLiteral("number"), reversal.number}});
    event.actor = author;
    event.details = reason;
    reversed.audit.push_back(std::move(event));
    // Written back to the same place with its time and amount unchanged, so the indexes stay right
    // without being filled again.
    m_records[position] = std::move(reversed);

    const bool keepDocuments = demoBooksMutant("storno.documents");
    // Takes each allocation off its order, which undoes what postHandover added to the paid sums.
    for (const Allocation &a : original.allocations)
        for (FakeOrder &order : orders)
            if (order.id == a.orderId && !keepDocuments)
                order.paid -= a.amount;
    if (const auto po = keepDocuments ? std::nullopt : linkOf(original, "purchase_order_id"))
        for (FakePo &p : pos)
            if (p.id == *po)
                p.paid -= original.amount;
    if (const auto bill = keepDocuments ? std::nullopt : linkOf(original, "expense_id")) {
        if (FakeExpense *e = expense(*bill)) {
            // An expense this entry made is undone with it; a bill it paid is owed again.
            if (e->entryId == original.id)
                e->status = QStringLiteral("cancelled");
            else
                e->paid -= original.amount;
        }
    }
    // One way or the other, never both: a refund's shares are in supplier_docs too, and undoing
    // them again after giveBackRefund would raise the documents twice. Other supplier money simply
    // has its shares taken off.
    if (!keepDocuments && original.operationType == OperationType::SupplierRefundIn &&
        original.links.is_object() && original.links.contains("refund_of"))
        giveBackRefund(original);
    else if (!keepDocuments && original.links.is_object() && original.links.contains("supplier_docs"))
        applyShares(sharesOf(original.links.at("supplier_docs")), -1);
    if (const auto salary = demoBooksMutant("storno.salary") ? std::nullopt : linkOf(original, "salary_id")) {
        for (FakePayroll &row : payroll) {
            if (row.id != *salary)
                continue;
            // With 500 paid, undoing 200 leaves 300 and the salary is partially paid; undoing all
            // 500 brings it back to approved.
            row.paid -= original.amount;
            row.status = row.paid.isZero() ? QStringLiteral("approved") : QStringLiteral("partially_paid");
        }
    }
    if (const auto advance =
            demoBooksMutant("storno.advance") ? std::nullopt : linkOf(original, "salary_advance_id"))
        for (FakeAdvance &a : advances) {
            if (a.id != *advance)
                continue;
            // The advance's payment undone voids it; a return undone leaves that money with the
            // employee again, so the advance is open by it.
            if (original.operationType == OperationType::AdvanceOut)
                a.status = QStringLiteral("voided");
            else if (original.operationType == OperationType::AdvanceReturnIn)
                a.returned -= original.amount;
        }
    // The entry that booked an approved shift difference undone: the books no longer hold the
    // difference while the box still does, so it waits for a decision again. The box's cash stays what
    // was counted, and the till opens on it.
    if (linkText(original, "source") == "shift_diff")
        if (const auto shiftId = linkOf(original, "shift_id"))
            for (FakeShift &s : m_shifts)
                if (s.id == *shiftId && s.adjustmentId == original.id) {
                    // Pending again, the difference is counted by pendingDiffs, which keeps
                    // cashInBox steady. With a shortage of 50 booked the books hold 950; undone
                    // they hold 1000, and the pending -50 gives 950 again.
                    s.diffStatus = QStringLiteral("pending");
                    s.reviewedBy.reset();
                    s.reviewTime.reset();
                    s.reviewComment.clear();
                    s.adjustmentId.reset();
                }
    // Documents the reversal opened again, or money ahead it freed, meet the supplier's money ahead.
    if (original.counterparty && original.counterparty->type == CounterpartyType::Supplier &&
        original.counterparty->id)
        settleSupplierAhead(*original.counterparty->id);
    return reversal;
}

// Changes the stored record in place and gives false for an unknown id. The indexes go by time and
// amount, not by links, so they need no update.
bool FakeData::setLink(DemoRawKey, qint64 recordId, const char *key, const Json &value)
{
    const auto found = m_positionById.find(recordId);
    if (found == m_positionById.end())
        return false;
    m_records[found->second].links[key] = value;
    return true;
}

bool FakeData::addEvent(DemoRawKey, qint64 recordId, AuditEvent event)
{
    const auto found = m_positionById.find(recordId);
    if (found == m_positionById.end())
        return false;
    m_records[found->second].audit.push_back(std::move(event));
    return true;
}

// Replaces the stored record with its version under the new method and returns a copy of it, or
// nothing for an unknown id.
std::optional<MoneyRecord> FakeData::setMethod(DemoRawKey, qint64 recordId, PayMethod method)
{
    const auto found = m_positionById.find(recordId);
    if (found == m_positionById.end())
        return std::nullopt;
    MoneyRecord &r = m_records[found->second];
    r = r.withMethod(method);
    return r;
}

// Null for an unknown id. The pointer leads into the journal, so the next posting may make it
// invalid; copy what is needed before posting.
const MoneyRecord *FakeData::find(qint64 id) const
{
    const auto found = m_positionById.find(id);
    return found == m_positionById.end() ? nullptr : &m_records[found->second];
}

namespace {

// The positions of an index in its order, or in the reverse order of its keys with equal keys still
// in posting order (the group of a key is walked forwards).
template<class Key>
std::vector<std::size_t> ledgerFlatten(const std::set<std::pair<Key, std::size_t>> &index, bool descending)
{
    // The set is sorted by key and then by position, so walking it forwards gives equal keys in
    // posting order.
    std::vector<std::size_t> out;
    out.reserve(index.size());
    for (const auto &[key, position] : index)
        out.push_back(position);
    if (!descending)
        return out;
    // Takes whole groups of equal keys from the end but copies each group forwards. With amounts
    // 100, 100 and 300 at positions 2, 5 and 1 the result is 1, 2, 5; plain reversing would give
    // 1, 5, 2.
    std::vector<std::size_t> reversed;
    reversed.reserve(out.size());
    auto groupEnd = index.end();
    std::size_t end = out.size();
    while (end > 0) {
        const Key &key = std::prev(groupEnd)->first;
        std::size_t start = end;
        auto it = groupEnd;
        while (it != index.begin() && std::prev(it)->first == key) {
            --it;
            --start;
        }
        reversed.insert(reversed.end(), out.begin() + std::ptrdiff_t(start),
                        out.begin() + std::ptrdiff_t(end));
        // The iterator and the offset step back together, so both mark the end of the next group.
        groupEnd = it;
        end = start;
    }
    return reversed;
}

} // namespace

// Builds an order when first asked for and keeps it until the next posting clears it. The
// reference leads to that kept list, so it should not be held across a posting.
const std::vector<std::size_t> &FakeData::positions(JournalOrder order) const
{
    std::vector<std::size_t> &flat = m_flat[std::size_t(order)];
    if (flat.size() == m_records.size())
        return flat;
    switch (order) {
    case JournalOrder::OldestFirst:
        flat = ledgerFlatten(m_byTime, false);
        break;
    case JournalOrder::NewestFirst:
        // Newest first; of two at the same moment the later posting comes first, so an entry posted
        // now heads the journal even beside one made in the same second.
        flat = ledgerFlatten(m_byTime, false);
        std::reverse(flat.begin(), flat.end());
        break;
    case JournalOrder::SmallestFirst:
        flat = ledgerFlatten(m_byAmount, false);
        break;
    case JournalOrder::LargestFirst:
        flat = ledgerFlatten(m_byAmount, true);
        break;
    }
    return flat;
}

// The balance before the day begins: the opening plus the entries of earlier days, without those
// of the day itself. Asking for the next day therefore gives the balance at the end of this one.
Money FakeData::accountOpeningAt(const AccountRef &account, const QDate &day) const
{
    Money sum = openingOf(account);
    for (const MoneyRecord &r : m_records)
        if (r.account == account && r.date.date() < day)
            sum += r.signedAmount();
    return sum;
}

// For cashboxes all known boxes are added up; any other type gives the sum of the two bank
// accounts.
Money FakeData::openingAt(const QDate &day, AccountType type) const
{
    Money sum;
    if (type == AccountType::Cashbox) {
        for (const AccountRef &ref : m_cashboxRefs)
            sum += accountOpeningAt(ref, day);
    } else {
        sum += accountOpeningAt(bank3(), day);
        sum += accountOpeningAt(bank4(), day);
    }
    return sum;
}

std::vector<AccountRef> FakeData::accountRefs() const
{
    std::vector<AccountRef> out = m_cashboxRefs;
    out.push_back(bank3());
    out.push_back(bank4());
    return out;
}

// Builds the account cards anew from the books. They are copies, so a card shows the balance of
// the last refresh and has to be refreshed after a posting.
void FakeData::refreshAccounts()
{
    m_cashboxes.clear();
    for (const AccountRef &ref : m_cashboxRefs) {
        Account a;
        a.ref = ref;
        a.balance = balanceOf(ref);
        a.currency = QStringLiteral("UZS");
        a.isActive = !archivedCashboxes.count(ref.id);
        a.canUse = true;
        // The shift's opener is the cashier's name: the shift's figures (a pass over the journal)
        // are not needed for it, so a post does not cost the journal's length.
        if (const FakeShift *open = openShiftOf(ref.id)) {
            OpenShift shift;
            // A shift opened at the desk names its own opener, a seeded one the cashier.
            shift.openedBy = open->fromDesk ? open->openedBy : cashierName();
            shift.id = open->id;
            a.openShift = std::move(shift);
        }
        const auto cashiers = cashboxCashiers.find(ref.id);
        if (cashiers != cashboxCashiers.end()) {
            // A cashier who is not among the employees is still listed, by the id: 7 becomes
            // "Foydalanuvchi #7".
            for (qint64 userId : cashiers->second) {
                const EmployeeRef *e = employee(userId);
                const QString name =
                    e ? e->name : QStringLiteral("Foydalanuvchi #") + QString::number(userId);
                a.cashierRefs.push_back(Ref{userId, name});
                a.cashiers.append(name);
            }
        }
        a.balanceHidden = false;
        a.canReceive = true;
        a.canPay = true;
        a.kind = QStringLiteral("bank");
        m_cashboxes[ref.id] = std::move(a);
    }

    m_banks.clear();
    // The bank, its code and the number are the firm's own record, the one its documents print.
    for (const AccountRef &ref : {bank3(), bank4()}) {
        const DemoFirmAccount &details = demoFirm().account(ref.id);
        Account a;
        a.ref = ref;
        a.balance = balanceOf(ref);
        a.currency = QStringLiteral("UZS");
        a.bankName = details.bank;
        a.accountMasked = details.masked();
        a.mfo = details.mfo;
        a.kind = QStringLiteral("bank");
        m_banks[ref.id] = std::move(a);
    }
}

// Decides whether an entry belongs to the shift's cash. Other accounts and booked shift
// differences are ruled out first, then the journal position or the day decides, and last the
// shift's own surplus and shortage entries are left out.
bool FakeData::countsForShift(const MoneyRecord &r, std::size_t position, const FakeShift &shift,
                              const QDate &day) const
{
    if (r.account.type != AccountType::Cashbox || r.account.id != shift.boxId)
        return false;
    // Every opening counts the cash in the box, the differences of earlier closings that wait for
    // approval included: the adjustment that books such a difference later moves the books to the box,
    // not the cash in it, so no shift counts it.
    if (linkText(r, "source") == "shift_diff")
        return false;
    // The shift covers positions from its first up to, but not including, its end; a shift without
    // an end covers everything posted since.
    const bool posted = position >= shift.firstPosition && (!shift.endPosition || position < *shift.endPosition);
    // For a seeded shift, entries that stand before its first position are matched by their day
    // instead, and later ones by position like those of a desk shift.
    if (shift.fromDesk || position >= shift.firstPosition) {
        if (!posted)
            return false;
    } else if (r.date.date() != day) {
        return false;
    }
    // An entry that books this shift's own surplus or shortage would move the expected cash by the
    // very difference it explains, so it is left out.
    if (r.cashShiftId == shift.id) {
        const std::string code = linkText(r, "category_code");
        if (code == "cash_surplus" || code == "cash_shortage")
            return false;
    }
    return true;
}

// Sums the differences of closed shifts that still wait for a decision: a surplus is positive, a
// shortage negative. With closedBefore only shifts closed strictly earlier count. Each such shift
// costs a walk over the journal.
Money FakeData::pendingDiffs(qint64 cashboxId, std::optional<QDateTime> closedBefore) const
{
    Money sum;
    for (const FakeShift &s : m_shifts)
        if (s.boxId == cashboxId && s.closeTime && s.diffStatus == QStringLiteral("pending") &&
            (!closedBefore || *s.closeTime < *closedBefore))
            sum += shiftModel(s).diff.value_or(Money());
    return sum;
}

// The cash really in the box: a difference waiting for approval is in the box but not yet in the
// books. Books of 1000 and a pending shortage of 50 give 950.
Money FakeData::cashInBox(qint64 cashboxId) const
{
    return balanceOf(AccountRef{AccountType::Cashbox, cashboxId, QString()}) + pendingDiffs(cashboxId);
}

// The book balance as the shift's closing saw it. An open shift gets the present balance, a seeded
// one the end of its closing day, and any other the sum of entries posted before its end.
Money FakeData::bookAtClose(const FakeShift &shift) const
{
    const AccountRef box{AccountType::Cashbox, shift.boxId, QString()};
    if (!shift.closeTime)
        return balanceOf(box);
    // A seeded shift closed at the end of its day, after every entry of it.
    if (!shift.endPosition || (!shift.fromDesk && *shift.endPosition <= shift.firstPosition))
        return accountOpeningAt(box, shift.closeTime->date().addDays(1));
    // Cut by position, not by date, so an entry posted after the closing does not change the
    // figure even when it is dated earlier.
    Money book = openingOf(box);
    for (std::size_t position = 0; position < *shift.endPosition && position < m_records.size(); ++position)
        if (m_records[position].account == box)
            book += m_records[position].signedAmount();
    return book;
}

// Works the shift's figures out from the journal at each call. Opened with 1000, with 500 in and
// 200 out, 1300 is expected; 1250 counted gives a difference of -50.
Shift FakeData::shiftModel(const FakeShift &shift) const
{
    const QDate day = shift.openTime.date();
    Money in;
    Money out;
    for (std::size_t position = 0; position < m_records.size(); ++position) {
        const MoneyRecord &r = m_records[position];
        if (!countsForShift(r, position, shift, day))
            continue;
        // The amount is added as it stands: a reversal has its original's direction and a negative
        // amount, so it lowers that side and does not add to the other.
        if (r.direction == Direction::Inflow)
            in += r.amount;
        else
            out += r.amount;
    }
    Shift s;
    s.id = shift.id;
    s.isOpen = !shift.closeTime;
    s.openedAt = shift.openTime;
    s.openedBy = cashierName();
    s.openingBalance = shift.openingCash;
    s.cashIn = in;
    s.cashOut = out;
    s.expectedBalance = shift.openingCash + in - out;
    // Until the cash is counted the difference stays unset, not zero.
    if (shift.countedCash)
        s.diff = *shift.countedCash - s.expectedBalance;
    if (shift.fromDesk)
        s.openedBy = shift.openedBy;
    s.cashboxId = shift.boxId;
    s.closedAt = shift.closeTime;
    s.closedBy = shift.closedBy;
    s.closedById = shift.closedByUserId;
    s.actualBalance = shift.countedCash;
    s.diffReason = shift.diffReason;
    s.diffStatus = shift.diffStatus.value_or(QString());
    return s;
}

// A shift without a closing time is open. The first one found is returned, which relies on a box
// having one open shift at a time; null means there is none.
const FakeShift *FakeData::openShiftOf(qint64 cashboxId) const
{
    for (const FakeShift &s : m_shifts)
        if (s.boxId == cashboxId && !s.closeTime)
            return &s;
    return nullptr;
}

namespace {

// Strictly earlier: the same month of the same year gives false. advanceNetting relies on this to
// let a salary take advances of its own month.
bool periodBefore(int year, int month, int otherYear, int otherMonth)
{
    return year < otherYear || (year == otherYear && month < otherMonth);
}

} // namespace

// What is still open of active advances from earlier months; those of the asked month are left to
// advancesFor.
Money FakeData::carriedIn(qint64 employeeId, int year, int month) const
{
    Money sum;
    for (const FakeAdvance &a : advances)
        if (a.empId == employeeId && a.status == u"active" && periodBefore(a.year, a.month, year, month))
            sum += a.open();
    return sum;
}

// Adds the full sums given in that month, with no regard to what was deducted or returned since.
Money FakeData::advancesFor(qint64 employeeId, int year, int month) const
{
    Money sum;
    for (const FakeAdvance &a : advances)
        if (a.empId == employeeId && a.status == u"active" && a.year == year && a.month == month)
            sum += a.total;
    return sum;
}

Money AdvanceNetting::taken() const
{
    Money sum;
    for (const auto &part : parts)
        sum += part.second;
    return sum;
}

// Works out which advances a salary takes without changing anything. It plays the employee's
// salaries through from the earliest, each taking open advances of its own month or before, until
// it reaches the given row. So an earlier salary that is still unpaid keeps its claim on the
// advances.
AdvanceNetting FakeData::advanceNetting(const FakePayroll &row) const
{
    // The row as given (a row the ledger holds under its id, or one it does not hold yet) among the
    // employee's other salaries.
    std::vector<const FakePayroll *> salaries{&row};
    for (const FakePayroll &p : payroll)
        if (p.empId == row.empId && p.id != row.id)
            salaries.push_back(&p);
    // The given row stands first in the list, so the stable sort keeps it ahead of other salaries
    // of the same month.
    std::stable_sort(salaries.begin(), salaries.end(), [](const FakePayroll *a, const FakePayroll *b) {
        return periodBefore(a->year, a->month, b->year, b->month);
    });
    // A working copy of the open sums under the same indexes as the advances. Other employees'
    // advances and inactive ones stay at zero and are passed over.
    std::vector<Money> open(advances.size());
    for (std::size_t i = 0; i < advances.size(); ++i)
        if (advances[i].empId == row.empId && advances[i].status == u"active")
            open[i] = advances[i].open();
    for (const FakePayroll *salary : salaries) {
        AdvanceNetting netting;
        Money left = salary->remaining();
        for (std::size_t i = 0; i < advances.size(); ++i) {
            if (!open[i].isPositive() || periodBefore(salary->year, salary->month, advances[i].year, advances[i].month))
                continue;
            // Counts the whole open sum even if the salary cannot take it all, so the available
            // figure may be larger than what is taken.
            netting.available += open[i];
            // With 500 to pay and advances of 300 and 400, it takes 300 and 200, and the 200 still
            // open passes to the next salary.
            const Money take = std::min(open[i], left);
            if (!take.isPositive())
                continue;
            netting.parts.emplace_back(i, take);
            open[i] -= take;
            left -= take;
        }
        // Compared by address: the given row may be a copy of one in the ledger, and it is this
        // object's figures that were asked for.
        if (salary == &row)
            return netting;
    }
    return {};
}

void FakeData::applyAdvances(FakePayroll &row)
{
    if (demoBooksMutant("advances.netting"))
        return;
    // The netting is worked out in full before the first change. Each part then raises the advance
    // and the salary by the same sum, so both sides agree.
    for (const auto &[index, amount] : advanceNetting(row).parts) {
        advances[index].deducted += amount;
        row.deducted += amount;
    }
}

// Null for an unknown id, which callers such as createHandover turn into a refusal.
const Counterparty *FakeData::customer(qint64 id) const
{
    for (const Counterparty &c : customers)
        if (c.id == id)
            return &c;
    return nullptr;
}

const Counterparty *FakeData::supplier(qint64 id) const
{
    for (const Counterparty &c : suppliers)
        if (c.id == id)
            return &c;
    return nullptr;
}

const EmployeeRef *FakeData::employee(qint64 id) const
{
    for (const EmployeeRef &e : employees)
        if (e.id == id)
            return &e;
    return nullptr;
}

const Category *FakeData::catByCode(const QString &code) const
{
    for (const Category &c : categories)
        if (c.code == code)
            return &c;
    return nullptr;
}

const Category *FakeData::category(qint64 id) const
{
    for (const Category &c : categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

QString FakeData::monthName(int month)
{
    const QStringList names = Fmt::months();
    // If the language does not supply twelve month names, the bare number is shown.
    if (names.size() != 12)
        return QString::number(month);
    // Wraps any number into the year: 13 gives the first month and 0 the twelfth. The second
    // remainder is needed because the first one is negative for a negative number.
    const int index = ((month - 1) % 12 + 12) % 12;
    return Fmt::cap(names.at(index));
}

QString FakeData::monthCoded(int month)
{
    // The keys count from 1, hence the final step up: 0 gives sys.month.12 and 13 gives
    // sys.month.1.
    return codedText("sys.month." + std::to_string(((month - 1) % 12 + 12) % 12 + 1));
}

QString FakeData::monthInTextCoded(int month)
{
    return codedText("sys.monthInText." + std::to_string(((month - 1) % 12 + 12) % 12 + 1));
}

// Empty when the employees do not hold the accountant; addRecord uses this name for an entry that
// does not name its author.
QString FakeData::accountantName() const
{
    const EmployeeRef *e = employee(kAccountantId);
    return e ? e->name : QString();
}

QString FakeData::cashierName() const
{
    const EmployeeRef *e = employee(kCashierId);
    return e ? e->name : QString();
}

QString FakeData::directorName()
{
    return QStringLiteral("Rahimov Anvar");
}

QString FakeData::ownerName() const
{
    const QString full = directorName();
    const QStringList parts = full.split(u' ', Qt::SkipEmptyParts);
    // Keeps the first word and the initial of the second; a name of a single word is used whole.
    const QString shortName = parts.size() >= 2 ? parts.at(0) + u' ' + parts.at(1).left(1) + u'.' : full;
    return shortName + QStringLiteral(" (egasi)");
}

CounterpartyRef FakeData::ownerRef() const
{
    CounterpartyRef r;
    r.type = CounterpartyType::Owner;
    r.id = 1;
    r.name = ownerName();
    return r;
}

// Tests the list of cashboxes, not the balances, so a box without any entry is known too.
bool FakeData::knowsCashbox(qint64 id) const
{
    return std::any_of(m_cashboxRefs.begin(), m_cashboxRefs.end(), [id](const AccountRef &r) { return r.id == id; });
}

} // namespace orv
