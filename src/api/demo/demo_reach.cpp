// Who may see and change a demo record: the record's own owner facts (the cash desk or bank account
// it moves, the user whose file it is, the person it is about) against the running operation's row of
// the access table. Every operation reads the journal, shifts, accounts, handovers, files, drafts,
// exports, change requests and devices through these accessors: a list holds only what the user
// reaches, a single record outside the reach is not found, and a write that would touch one is refused.

#include "api/demo/demo_access.h"
#include "api/demo/demo_approvals.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_texts.h"

#include <QRandomGenerator>

#include <algorithm>

namespace orv {

namespace {

ApiError noOperation()
{
    // A read of someone's records outside any operation: the demo itself is at fault.
    return ApiError(QStringLiteral("INTERNAL_ERROR"), QStringLiteral("Ichki xatolik"), 500);
}

// Who reads the customers' finances: every customer's records, not just the one in hand.
bool acrossCustomers(const DemoFrame &d)
{
    return !d.restricted() && demoPackCan(d, QStringLiteral("customers.customer.finance"));
}

ApiError accountNotFound()
{
    return demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Hisob topilmadi"), 404);
}

} // namespace

bool DemoFrame::reaches(const DemoOwner &owner) const
{
    const DemoAccess *r = row();
    // The session's own operations take nobody's record: one that asks is a fault of the demo.
    if (!r || r->sees == DemoSees::Self)
        throw noOperation();
    ++m_reachesDecided;
    const AccountingUser &u = me();
    const bool firmView = r->sees == DemoSees::All || r->sees == DemoSees::Firm;
    // A private record is its maker's alone, and only through the operations of the user's own
    // things: no view of the firm's hands it over, whoever made it.
    if (owner.maker && (firmView || *owner.maker != u.id))
        return false;
    if (firmView)
        return true;
    if (owner.customer && !acrossCustomers(*this)) {
        const Visit *v = running();
        if (!v || v->customer != owner.customer)
            return false;
    }
    const bool isPerson = owner.person && *owner.person == u.id;
    if (owner.person && !isPerson && !(owner.readers && demoPackCan(*this, QLatin1String(owner.readers))))
        return false;
    if (owner.accounts.empty() || isPerson || !restricted(u))
        return true;
    return std::any_of(owner.accounts.begin(), owner.accounts.end(), [this, &u](const AccountRef &a) {
        if (a.type != AccountType::Cashbox)
            return false;
        const auto cashiers = ledger.cashboxCashiers.find(a.id);
        return cashiers != ledger.cashboxCashiers.end() &&
               std::find(cashiers->second.begin(), cashiers->second.end(), u.id) != cashiers->second.end();
    });
}

void DemoFrame::oneCustomer(std::optional<qint64> customer)
{
    Visit *v = running();
    if (!v || !v->row)
        throw noOperation();
    ++m_reachesDecided;
    v->customer = customer;
    const bool firmView = v->row->sees == DemoSees::All || v->row->sees == DemoSees::Firm;
    if (customer ? !(acrossCustomers(*this) || can(QStringLiteral("payments.payment.create")))
                 : !(firmView || acrossCustomers(*this)))
        throw outOfReach();
}

ApiError DemoFrame::outOfReach()
{
    return demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Bu amal uchun ruxsat yoʻq"), 403);
}

DemoOwner DemoFrame::ownerOf(const AccountRef &account) const
{
    DemoOwner o;
    o.accounts = {account};
    return o;
}

DemoOwner DemoFrame::ownerOf(const MoneyRecord &record) const
{
    return ownerOf(record.account);
}

DemoOwner DemoFrame::ownerOf(const FakeShift &shift) const
{
    return ownerOf(AccountRef{AccountType::Cashbox, shift.boxId, {}});
}

DemoOwner DemoFrame::ownerOf(const CashHandover &handover) const
{
    // A pending handover waits for whoever may accept it; a decided one belongs to the cashbox that
    // took it. Who holds the cash always sees their own.
    DemoOwner o;
    if (handover.cashbox)
        o.accounts = {AccountRef{AccountType::Cashbox, handover.cashbox->id, handover.cashbox->name}};
    if (handover.holder)
        o.person = handover.holder->id;
    o.readers = "accounting.handover.accept";
    return o;
}

DemoOwner DemoFrame::ownerOf(const DemoAttachment &file) const
{
    DemoOwner o;
    o.maker = file.maker;
    // A file of a money record also belongs to that record's account.
    if (file.owner.kind == u"money")
        if (const MoneyRecord *r = ledger.find(DemoRawKey(), file.owner.id))
            o.accounts = {r->account};
    return o;
}

DemoOwner DemoFrame::ownerOf(const DemoExport &file) const
{
    DemoOwner o;
    o.maker = file.maker;
    return o;
}

DemoOwner DemoFrame::ownerOf(const DemoDraft &draft) const
{
    DemoOwner o;
    o.maker = draft.maker;
    return o;
}

DemoOwner DemoFrame::ownerOf(const DemoEntryChange &change) const
{
    // The entry's cash desk or bank account: a request is only ever made about an entry the books hold.
    DemoOwner o;
    o.accounts = change.accounts;
    return o;
}

DemoOwner DemoFrame::ownerOf(const FakeDevice &device) const
{
    // Its user's, and the administrators' through the firm's view of the devices.
    DemoOwner o;
    o.person = device.userId;
    return o;
}

DemoOwner DemoFrame::ownerOf(const FakeOrder &order) const
{
    DemoOwner o;
    o.customer = order.custId;
    return o;
}

DemoOwner DemoFrame::ownerOf(const AdminAuditRow &entry) const
{
    // The actor's own entry, read by whoever may read the whole trail.
    DemoOwner o;
    o.person = entry.actorId;
    o.readers = "audit.log.view";
    return o;
}

DemoOwner DemoFrame::ownerOf(const DemoApproval &approval) const
{
    DemoOwner o;
    o.person = approval.requestedBy;
    o.readers = "accounting.approval.decide";
    if (approval.account)
        o.accounts = {*approval.account};
    return o;
}

QString DemoFrame::unguessableId(const QString &prefix)
{
    return prefix + QString::number(QRandomGenerator::system()->generate64(), 36);
}

qint64 DemoFrame::unguessableNumber()
{
    // Positive, and short enough for every reader of a JSON number (below 2^53).
    return qint64(QRandomGenerator::system()->generate64() >> 12) + 1;
}

std::vector<AccountRef> DemoFrame::accounts() const
{
    std::vector<AccountRef> out;
    for (const AccountRef &ref : ledger.accountRefs(DemoRawKey()))
        if (reaches(ref))
            out.push_back(ref);
    return out;
}

std::vector<Account> DemoFrame::cashboxList()
{
    ledger.refreshAccounts();
    std::vector<Account> out;
    const auto &cards = ledger.cashboxes(DemoRawKey());
    for (const AccountRef &ref : ledger.cashboxRefs(DemoRawKey())) {
        const auto it = cards.find(ref.id);
        if (it != cards.end() && reaches(ref))
            out.push_back(it->second);
    }
    return out;
}

std::vector<Account> DemoFrame::bankList()
{
    ledger.refreshAccounts();
    std::vector<Account> out;
    for (const auto &[id, card] : ledger.banks(DemoRawKey()))
        if (reaches(card.ref))
            out.push_back(card);
    return out;
}

const Account *DemoFrame::cashbox(qint64 id)
{
    ledger.refreshAccounts();
    const auto &cards = ledger.cashboxes(DemoRawKey());
    const auto it = cards.find(id);
    return it != cards.end() && reaches(it->second.ref) ? &it->second : nullptr;
}

const Account *DemoFrame::bank(qint64 id) const
{
    const auto &cards = ledger.banks(DemoRawKey());
    const auto it = cards.find(id);
    return it != cards.end() && reaches(it->second.ref) ? &it->second : nullptr;
}

Money DemoFrame::balance(const AccountRef &account) const
{
    requireAccount(account);
    if (!reaches(account))
        throw accountNotFound();
    return ledger.balanceOf(DemoRawKey(), account);
}

Money DemoFrame::balanceAt(const AccountRef &account, const QDate &day) const
{
    requireAccount(account);
    if (!reaches(account))
        throw accountNotFound();
    return ledger.accountOpeningAt(DemoRawKey(), account, day);
}

Money DemoFrame::openingTotal(const QDate &day, AccountType type) const
{
    Money sum;
    for (const AccountRef &ref : accounts())
        if (ref.type == type)
            sum += ledger.accountOpeningAt(DemoRawKey(), ref, day);
    return sum;
}

void DemoFrame::addCashbox(const AccountRef &cashbox)
{
    ledger.cashboxRefs(DemoRawKey()).push_back(cashbox);
    ledger.refreshAccounts();
}

void DemoFrame::renameCashbox(qint64 id, const QString &name)
{
    for (AccountRef &ref : ledger.cashboxRefs(DemoRawKey()))
        if (ref.id == id && reaches(ref))
            ref.name = name;
    ledger.refreshAccounts();
}

std::vector<const MoneyRecord *> DemoFrame::journal() const
{
    std::vector<const MoneyRecord *> out;
    const std::vector<MoneyRecord> &all = ledger.records(DemoRawKey());
    out.reserve(all.size());
    for (const MoneyRecord &r : all)
        if (reaches(r))
            out.push_back(&r);
    return out;
}

const MoneyRecord *DemoFrame::record(qint64 id) const
{
    const MoneyRecord *r = ledger.find(DemoRawKey(), id);
    return r && reaches(*r) ? r : nullptr;
}

MoneyRecord DemoFrame::post(const AccountRef &account, const Money &amount, const QString &comment,
                            const QDate &date, OperationType type, PostingExtras extras)
{
    requireCashbox(account);
    MoneyRecord posted =
        ledger.addRecord(DemoRawKey(), account, amount, comment, date, type, std::move(extras));
    ledger.refreshAccounts();
    return posted;
}

std::optional<MoneyRecord> DemoFrame::reverse(qint64 recordId, const QString &reason,
                                              std::optional<QDateTime> at, std::optional<QString> by)
{
    if (!record(recordId))
        return std::nullopt;
    std::optional<MoneyRecord> reversal =
        ledger.reverse(DemoRawKey(), recordId, reason, std::move(at), std::move(by));
    ledger.refreshAccounts();
    return reversal;
}

bool DemoFrame::addEntryEvent(qint64 recordId, AuditEvent event)
{
    return record(recordId) && ledger.addEvent(DemoRawKey(), recordId, std::move(event));
}

std::optional<MoneyRecord> DemoFrame::setMethod(qint64 recordId, PayMethod method)
{
    if (!record(recordId))
        return std::nullopt;
    return ledger.setMethod(DemoRawKey(), recordId, method);
}

std::vector<const FakeShift *> DemoFrame::shifts() const
{
    std::vector<const FakeShift *> out;
    for (const FakeShift &s : ledger.shifts(DemoRawKey()))
        if (reaches(s))
            out.push_back(&s);
    return out;
}

FakeShift *DemoFrame::shift(qint64 id)
{
    for (FakeShift &s : ledger.shifts(DemoRawKey()))
        if (s.id == id)
            return reaches(s) ? &s : nullptr;
    return nullptr;
}

const FakeShift *DemoFrame::openShift(qint64 cashboxId) const
{
    const FakeShift *s = ledger.openShiftOf(DemoRawKey(), cashboxId);
    return s && reaches(*s) ? s : nullptr;
}

FakeShift &DemoFrame::addShift(FakeShift shift)
{
    if (!reaches(shift))
        throw outOfReach();
    std::vector<FakeShift> &all = ledger.shifts(DemoRawKey());
    qint64 last = 0;
    for (const FakeShift &s : all)
        last = std::max(last, s.id);
    shift.id = last + 1;
    shift.firstPosition = journalEnd();
    all.push_back(std::move(shift));
    return all.back();
}

std::size_t DemoFrame::journalEnd() const
{
    return ledger.records(DemoRawKey()).size();
}

std::vector<qint64> DemoFrame::postedFrom(std::size_t position) const
{
    std::vector<qint64> out;
    const std::vector<MoneyRecord> &all = ledger.records(DemoRawKey());
    for (std::size_t at = position; at < all.size(); ++at)
        out.push_back(all[at].id);
    return out;
}

} // namespace orv
