// A write booked by approval is the write booked at once: the same request sent to two demo servers
// alike, one booking it directly and one holding it for a second person, leaves the same books, record by
// record and figure by figure, save that the approved entries also name their approver. And every check
// of the direct path, made to fail while the request waits, refuses the approval and leaves the request
// pending with the refusal said.
#include "api/demo/demo_approvals.h"
#include "api/demo/demo_close_state.h"
#include "api/models/bank_lines.h"
#include "api/models/money_drafts.h"
#include "api/models/payroll.h"
#include "approvals_fixture.h"
#include "demo_fixture.h"
#include "money/format.h"
#include "write_keys.h"

#include <functional>
#include <memory>
#include <sstream>

namespace approved_direct_test {

using namespace orv;
using namespace orv::test;

constexpr qint64 kAccountant = 501;
constexpr qint64 kDirector = 1;

// One demo server of the pair, signed in, on the pair's clock.
struct Side
{
    explicit Side(const Clock *clock)
        : api(instantOptions(clock))
    {
        api.setOnFaceRequired([clock](FaceRequirement) { return passingFaceCheck(clock); });
        const LoginResult r = awaitTask(api.login(QStringLiteral("zevardor"), QStringLiteral("lark"), QStringLiteral("PC")));
        if (r.token)
            api.setToken(r.token);
        // The seed asks to reverse the last posted other outflow of a bank account: one is there.
        frame().ledger.addRecord(raw(), FakeData::bank3(), Money::som(1800000), QStringLiteral("Banner"),
                                 QDate(2026, 3, 16), OperationType::OtherOut);
        demoCloseSeed(api.frame());
    }
    DemoFrame &frame() { return api.frame(); }
    void as(qint64 user) { frame().currentUserId = user; }

    FakeOrvApi api;
};

// The kinds of write: what each needs from the books (the same on both sides: the seed is the same), and
// the write itself, sent as the requester.
using Prepare = std::function<qint64(DemoFrame &)>;
using Write = std::function<QCoro::Task<>(FakeOrvApi &, qint64, QString)>;

QCoro::Task<> sent(QCoro::Task<MoneyRecord> task)
{
    co_await std::move(task);
}

QCoro::Task<> sentAdvance(QCoro::Task<Advance> task)
{
    co_await std::move(task);
}

qint64 nothingToPrepare(DemoFrame &)
{
    return 0;
}

// A posted other outflow of a bank account, to be reversed.
qint64 bankOutflow(DemoFrame &d)
{
    return d.ledger
        .addRecord(raw(), FakeData::bank3(), Money::som(2400000), QStringLiteral("Reklama"), QDate(2026, 3, 16),
                   OperationType::OtherOut)
        .id;
}

// A customer's payment into the bank, to be partly given back.
qint64 customerPayment(DemoFrame &d)
{
    PostingExtras extras;
    extras.counterparty = d.ledger.customers.front().ref();
    extras.unallocated = Money::som(3000000);
    return d.ledger
        .addRecord(raw(), FakeData::bank3(), Money::som(3000000), QStringLiteral("Mijoz toʻlovi"), QDate(2026, 3, 17),
                   OperationType::CustomerIn, std::move(extras))
        .id;
}

// A bill of the register that is not paid in full.
qint64 unpaidBill(DemoFrame &d)
{
    for (const FakeExpense &e : d.ledger.expenses)
        if (!e.cancelled() && e.remaining() >= Money::som(100000))
            return e.id;
    return 0;
}

// A transfer from one bank account to another with a bank fee: three entries of one document, reversed
// together. Its group is fixed, so both demos of the pair hold the same transfer.
qint64 bankTransfer(DemoFrame &d)
{
    const auto leg = [](const char *group) {
        PostingExtras extras;
        extras.links["transfer_group_id"] = group;
        return extras;
    };
    const qint64 out = d.ledger
                           .addRecord(raw(), FakeData::bank3(), Money::som(4000000), QStringLiteral("Oʻtkazma"),
                                      QDate(2026, 3, 16), OperationType::TransferOut, leg("tg-twin"))
                           .id;
    d.ledger.addRecord(raw(), FakeData::bank4(), Money::som(4000000), QStringLiteral("Oʻtkazma"), QDate(2026, 3, 16),
                       OperationType::TransferIn, leg("tg-twin"));
    d.ledger.addRecord(raw(), FakeData::bank3(), Money::som(12000), QStringLiteral("Komissiya"), QDate(2026, 3, 16),
                       OperationType::BankFeeOut, leg("tg-twin"));
    d.ledger.refreshAccounts();
    return out;
}

// A statement line of money out that nothing is matched to yet: posted with a bank fee, it books a
// payment and a fee entry.
qint64 openOutgoingLine(DemoFrame &d)
{
    for (const DemoBankLine &line : d.closing.lines)
        if (line.direction == Direction::Outflow && line.status() == u"unmatched" &&
            line.unmatched() > Money::som(10000) && !d.closing.lockedUntil)
            return line.id;
    return 0;
}

qint64 activeEmployee(DemoFrame &d)
{
    for (const EmployeeRef &e : d.ledger.employees)
        if (e.status == u"active")
            return e.id;
    return 0;
}

MoneyDraft rentDraft(const DemoFrame &d)
{
    MoneyDraft draft;
    draft.operationType = OperationType::ExpenseOut;
    draft.account = FakeData::bank3();
    draft.amount = Money::som(12000000);
    draft.date = QDate(2026, 3, 18);
    draft.method = PayMethod::Bank;
    draft.expenseCategoryId = d.ledger.catByCode(QStringLiteral("c13"))->id;
    draft.counterpartyName = QStringLiteral("Oq Saroy biznes markazi");
    draft.comment = QStringLiteral("Oktabr oyi ijara haqi (shartnoma № 14)");
    return draft;
}

struct Kind
{
    const char *name;
    qint64 requester;
    Prepare prepare;
    Write write;
};

std::vector<Kind> kinds()
{
    return {
        {"money out above the limit", kAccountant, nothingToPrepare,
         [](FakeOrvApi &api, qint64, QString key) -> QCoro::Task<> {
             co_await sent(api.createMoney(rentDraft(api.frame()), testWriteKey(key)));
         }},
        {"owner's money", kDirector, nothingToPrepare,
         [](FakeOrvApi &api, qint64, QString key) -> QCoro::Task<> {
             OwnerMoneyDraft draft;
             draft.kind = Direction::Outflow;
             draft.account = FakeData::bank3();
             draft.amount = Money::som(15000000);
             draft.date = QDate(2026, 3, 18);
             draft.comment = QStringLiteral("Taʼsischi ulushi (sentabr)");
             co_await sent(api.ownerMoney(draft, testWriteKey(key)));
         }},
        {"storno", kAccountant, bankOutflow,
         [](FakeOrvApi &api, qint64 entry, QString key) -> QCoro::Task<> {
             co_await sent(api.storno(entry, testWriteKey(key), QStringLiteral("Summa ikki marta kiritilgan")));
         }},
        {"storno by the director", kDirector, bankOutflow,
         [](FakeOrvApi &api, qint64 entry, QString key) -> QCoro::Task<> {
             co_await sent(api.storno(entry, testWriteKey(key), QStringLiteral("Xato kiritilgan yozuv")));
         }},
        {"refund", kAccountant, customerPayment,
         [](FakeOrvApi &api, qint64 payment, QString key) -> QCoro::Task<> {
             RefundDraft draft;
             draft.paymentId = payment;
             draft.amount = Money::som(1000000);
             draft.account = FakeData::bank3();
             draft.date = QDate(2026, 3, 18);
             draft.reason = QStringLiteral("Buyurtma bekor qilindi");
             co_await sent(api.refund(draft, testWriteKey(key)));
         }},
        {"bill payment", kAccountant, unpaidBill,
         [](FakeOrvApi &api, qint64 bill, QString key) -> QCoro::Task<> {
             PayDraft draft;
             draft.account = FakeData::bank3();
             draft.amount = Money::som(100000);
             draft.date = QDate(2026, 3, 18);
             draft.comment = QStringLiteral("Qisman toʻlov");
             co_await sent(api.payExpense(bill, draft, testWriteKey(key)));
         }},
        {"salary advance", kAccountant, activeEmployee,
         [](FakeOrvApi &api, qint64 employee, QString key) -> QCoro::Task<> {
             AdvanceDraft draft;
             draft.userId = employee;
             draft.amount = Money::som(500000);
             draft.account = FakeData::bank3();
             draft.date = QDate(2026, 3, 18);
             draft.periodYear = 2026;
             draft.periodMonth = 3;
             draft.comment = QStringLiteral("Mart avansi");
             co_await sentAdvance(api.giveAdvance(draft, testWriteKey(key)));
         }},
        {"transfer storno", kAccountant, bankTransfer,
         [](FakeOrvApi &api, qint64 entry, QString key) -> QCoro::Task<> {
             co_await sent(api.storno(entry, testWriteKey(key), QStringLiteral("Oʻtkazma xato kiritilgan")));
         }},
        {"statement line posted", kAccountant, openOutgoingLine,
         [](FakeOrvApi &api, qint64 lineId, QString key) -> QCoro::Task<> {
             // The same request whenever it is sent: the line's whole amount, no version it moves on from.
             const DemoBankLine *line = api.frame().closing.line(lineId);
             BankPostDraft draft;
             draft.operationType = QStringLiteral("expense_out");
             draft.expenseCategoryId = api.frame().ledger.catByCode(QStringLiteral("c13"))->id;
             draft.feeAmount = Money::som(5000);
             draft.grossAmount = line->amount - Money::som(5000);
             draft.comment = QStringLiteral("Ijara, bank orqali");
             co_await std::move(api.postBankLine(lineId, draft, testWriteKey(key)));
         }},
    };
}

// A record as a reader compares it: every field but its history and the moment it was written.
std::vector<std::pair<std::string, QString>> factsOf(const MoneyRecord &r)
{
    const auto party = [](const std::optional<CounterpartyRef> &c) {
        return c ? QString::fromLatin1(codeView(c->type).data()) + u'|' +
                       (c->id ? QString::number(*c->id) : QString()) + u'|' + c->name
                 : QString();
    };
    QStringList allocations;
    for (const Allocation &a : r.allocations)
        allocations << QString::number(a.orderId) + u':' + a.amount.toDecimalString();
    return {
        {"id", QString::number(r.id)},
        {"number", r.number},
        {"type", QString::fromLatin1(codeView(r.operationType).data())},
        {"label", r.operationLabel},
        {"direction", QString::fromLatin1(codeView(r.direction).data())},
        {"amount", r.amount.toDecimalString()},
        {"method", QString::fromLatin1(codeView(r.method).data())},
        {"account", r.account.key() + u'|' + r.account.name},
        {"date", r.date.toString(Qt::ISODate)},
        {"paid_at", r.paidAt ? r.paidAt->toString(Qt::ISODate) : QString()},
        {"currency", r.currency},
        {"doc_number", r.docNumber},
        {"counterparty", party(r.counterparty)},
        {"category", r.category ? QString::number(r.category->id) + u'|' + r.category->name : QString()},
        {"allocations", allocations.join(u',')},
        {"unallocated", r.unallocated ? r.unallocated->toDecimalString() : QString()},
        {"links", QString::fromStdString(r.links.dump())},
        {"status", QString::fromLatin1(codeView(r.status).data())},
        {"reversal", r.reversal ? r.reversal->number + u'|' + r.reversal->reason : QString()},
        {"reversal_of", r.reversalOfId ? QString::number(*r.reversalOfId) : QString()},
        {"shift", r.cashShiftId ? QString::number(*r.cashShiftId) : QString()},
        {"comment", r.comment},
        {"created_by", r.createdBy},
        {"source", r.source},
    };
}

// Every figure the books show that a money write can move, as one text per figure.
std::map<std::string, QString> figuresOf(const DemoFrame &d)
{
    std::map<std::string, QString> out;
    for (const AccountRef &account : d.ledger.accountRefs(raw()))
        out["balance " + account.key().toStdString()] = d.ledger.balanceOf(raw(), account).toDecimalString();
    for (const FakeOrder &o : d.ledger.orders)
        out["order paid " + std::to_string(o.id)] = o.paid.toDecimalString();
    for (const FakeExpense &e : d.ledger.expenses)
        out["bill " + std::to_string(e.id)] = e.paid.toDecimalString() + u'|' + e.status;
    for (const FakeAdvance &a : d.ledger.advances)
        out["advance " + std::to_string(a.id)] = a.total.toDecimalString() + u'|' + a.status + u'|' +
                                                  a.returned.toDecimalString() + u'|' + a.createdBy + u'|' +
                                                  QString::number(a.payRecordId.value_or(0));
    for (const FakePayroll &p : d.ledger.payroll)
        out["salary " + std::to_string(p.id)] = p.paid.toDecimalString() + u'|' + p.status;
    for (const auto &[doc, amount] : moneyBehindDocuments(d))
        out["behind " + doc.first.toStdString() + " " + std::to_string(doc.second)] = amount.toDecimalString();
    out["locked until"] = d.closing.lockedUntil ? d.closing.lockedUntil->toString(Qt::ISODate) : QString();
    return out;
}

::testing::AssertionResult sameBooks(const DemoFrame &direct, const DemoFrame &approved,
                                     const std::set<qint64> &approvedEntries, const QString &approver)
{
    const std::vector<MoneyRecord> &a = direct.ledger.records(raw());
    const std::vector<MoneyRecord> &b = approved.ledger.records(raw());
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "records: " << a.size() << " booked directly, " << b.size()
                                             << " by approval";
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fa = factsOf(a[i]);
        const auto fb = factsOf(b[i]);
        for (std::size_t k = 0; k < fa.size(); ++k)
            if (fa[k].second != fb[k].second)
                return ::testing::AssertionFailure()
                       << a[i].number.toStdString() << " " << fa[k].first << ": directly \""
                       << fa[k].second.toStdString() << "\", by approval \"" << fb[k].second.toStdString() << "\"";
        // The history: the same steps by the same people; an entry the approval booked adds who approved.
        const bool booked = approvedEntries.count(b[i].id) > 0;
        if (b[i].audit.size() != a[i].audit.size() + (booked ? 1 : 0))
            return ::testing::AssertionFailure() << a[i].number.toStdString() << ": history of " << a[i].audit.size()
                                                 << " steps directly, " << b[i].audit.size() << " by approval";
        for (std::size_t k = 0; k < a[i].audit.size(); ++k)
            if (a[i].audit[k].actor != b[i].audit[k].actor || a[i].audit[k].action != b[i].audit[k].action)
                return ::testing::AssertionFailure()
                       << a[i].number.toStdString() << " step " << k << ": directly by "
                       << a[i].audit[k].actor.toStdString() << ", by approval by " << b[i].audit[k].actor.toStdString();
        if (booked && (b[i].audit.back().actor != approver ||
                       uz(b[i].audit.back().action) != QStringLiteral("Tasdiqlandi")))
            return ::testing::AssertionFailure() << b[i].number.toStdString() << ": last step \""
                                                 << uz(b[i].audit.back().action).toStdString() << "\" by "
                                                 << b[i].audit.back().actor.toStdString() << ", not the approver";
    }
    const auto fa = figuresOf(direct);
    const auto fb = figuresOf(approved);
    for (const auto &[figure, value] : fa) {
        const auto other = fb.find(figure);
        const QString there = other == fb.end() ? QStringLiteral("(none)") : other->second;
        if (there != value)
            return ::testing::AssertionFailure() << figure << ": directly " << value.toStdString()
                                                 << ", by approval " << there.toStdString();
    }
    if (fa.size() != fb.size())
        return ::testing::AssertionFailure() << "figures: " << fa.size() << " directly, " << fb.size() << " by approval";
    return ::testing::AssertionSuccess();
}

// Every entry the approval booked: the records the approved side holds from `before` on, whatever the
// request's result names.
std::set<qint64> madeSince(const DemoFrame &d, std::size_t before)
{
    std::set<qint64> out;
    const std::vector<MoneyRecord> &records = d.ledger.records(raw());
    for (std::size_t i = before; i < records.size(); ++i)
        out.insert(records[i].id);
    return out;
}

std::set<qint64> bookedBy(const ApprovalDecision &decision, const DemoFrame &d)
{
    std::set<qint64> out;
    if (!decision.result)
        return out;
    for (const Json &id : decision.result->value("payment_ids", Json::array()))
        out.insert(id.get<qint64>());
    if (const auto advance = decision.result->find("salary_advance_id"); advance != decision.result->end())
        for (const FakeAdvance &a : d.ledger.advances)
            if (a.id == advance->get<qint64>() && a.payRecordId)
                out.insert(*a.payRecordId);
    return out;
}

// The texts of every record as an Uzbek screen reads them.
void readInUzbek(DemoFrame &d)
{
    // Only the texts are rewritten, after every write: the ledger's indexes do not read them.
    for (MoneyRecord &r : const_cast<std::vector<MoneyRecord> &>(d.ledger.records(raw()))) {
        r.comment = uz(r.comment);
        if (r.reversal)
            r.reversal->reason = uz(r.reversal->reason);
    }
}

class ApprovedEqualsDirect : public ::testing::Test
{
protected:
    FakeClock clock{demoMorning()};
};

TEST_F(ApprovedEqualsDirect, EveryGatedKindBooksTheSameEitherWay)
{
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Side direct(&clock);
        Side approved(&clock);
        approved.frame().closing.approvalsMode = QStringLiteral("two_person");
        const qint64 prepared = kind.prepare(direct.frame());
        ASSERT_EQ(kind.prepare(approved.frame()), prepared);
        const qint64 approver = kind.requester == kDirector ? kAccountant : kDirector;
        const QString approverName = direct.frame().user(approver)->name;

        direct.as(kind.requester);
        const std::size_t mark = direct.frame().ledger.records(raw()).size();
        awaitTask(finished(kind.write(direct.api, prepared, QStringLiteral("k-1"))));

        approved.as(kind.requester);
        const std::size_t before = approved.frame().ledger.records(raw()).size();
        const std::optional<PendingApproval> held = heldWith(kind.write(approved.api, prepared, QStringLiteral("k-1")));
        ASSERT_TRUE(held) << "held for a second person";
        EXPECT_EQ(approved.frame().ledger.records(raw()).size(), before) << "nothing is booked before the approval";
        approved.as(approver);
        const ApprovalDecision decision =
            awaitTask(approved.api.decideApproval(held->id, true, testWriteKey(QStringLiteral("d-1")), QStringLiteral("mayli")));
        // Every entry the approval booked names the approver, not only those its result lists.
        const std::set<qint64> booked = madeSince(approved.frame(), before);
        EXPECT_FALSE(booked.empty());
        for (const qint64 named : bookedBy(decision, approved.frame()))
            EXPECT_TRUE(booked.count(named)) << "the result names entry " << named << ", which it did not book";
        EXPECT_TRUE(sameBooks(direct.frame(), approved.frame(), booked, approverName));
        // Made by the one who asked, on either path: never the ledger's default author.
        const QString requesterName = direct.frame().user(kind.requester)->name;
        for (const qint64 entry : booked) {
            const MoneyRecord *r = approved.frame().ledger.find(raw(), entry);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->createdBy, requesterName) << r->number.toStdString();
            EXPECT_EQ(r->audit.front().actor, requesterName) << r->number.toStdString();
        }
        const std::vector<MoneyRecord> &made = direct.frame().ledger.records(raw());
        ASSERT_GT(made.size(), mark);
        for (std::size_t i = mark; i < made.size(); ++i)
            EXPECT_EQ(made[i].createdBy, requesterName) << made[i].number.toStdString() << " booked directly";

        // The approver's trail entry names the request by what it asked, and who asked it.
        const AdminAuditRow &run = approved.frame().adminAudit.at(approved.frame().adminAudit.size() - 2);
        EXPECT_EQ(run.actorId, approver);
        EXPECT_EQ(run.details.value("approval", ""),
                  approved.frame().closing.approval(held->id)->subject.toStdString());
        EXPECT_EQ(run.details.value("requested_by", ""), direct.frame().user(kind.requester)->name.toStdString());
    }
}

// The seeded requests book what they show: approved, each is the request made directly by its requester.
TEST_F(ApprovedEqualsDirect, SeededRequestsBookWhatTheyShow)
{
    struct Seeded
    {
        qint64 id;
        Kind direct;
    };
    const std::vector<Kind> all = kinds();
    const Seeded seeded[] = {{101, all[0]}, {102, all[2]}, {103, all[1]}};
    for (const Seeded &s : seeded) {
        SCOPED_TRACE(s.id);
        Side direct(&clock);
        Side approved(&clock);
        // The seed's storno candidate: the last posted other outflow of a bank account, on both sides.
        const DemoApproval *request = approved.frame().closing.approval(s.id);
        ASSERT_NE(request, nullptr);
        ASSERT_EQ(request->requestedBy, s.direct.requester);
        const qint64 entry = request->entityKey ? request->entityKey->toLongLong() : 0;
        const qint64 approver = s.direct.requester == kDirector ? kAccountant : kDirector;

        direct.as(s.direct.requester);
        // The direct request says what the seeded one says: its reason is the entry's comment.
        if (s.id == 102)
            awaitTask(finished(sent(direct.api.storno(entry, testWriteKey(QStringLiteral("k-1")), uz(request->reason)))));
        else
            awaitTask(finished(s.direct.write(direct.api, entry, QStringLiteral("k-1"))));
        approved.as(approver);
        const std::size_t before = approved.frame().ledger.records(raw()).size();
        awaitTask(approved.api.decideApproval(s.id, true, testWriteKey(QStringLiteral("d-1")), QStringLiteral("mayli")));
        // The seed keeps its texts coded; the direct write keeps what was typed. Both read alike in Uzbek.
        readInUzbek(direct.frame());
        readInUzbek(approved.frame());
        EXPECT_TRUE(sameBooks(direct.frame(), approved.frame(), madeSince(approved.frame(), before),
                              approved.frame().user(approver)->name));
    }
}

// Each check of the direct path, made to fail while the request waits: the approval is refused with that
// check's own words, nothing is booked, and the request stays pending for a decision once it is put right.
TEST_F(ApprovedEqualsDirect, ACheckThatNowFailsLeavesTheRequestPending)
{
    const std::vector<Kind> all = kinds();
    const Write februaryRent = [](FakeOrvApi &api, qint64, QString key) -> QCoro::Task<> {
        MoneyDraft draft = rentDraft(api.frame());
        draft.date = QDate(2026, 2, 20);
        co_await sent(api.createMoney(draft, testWriteKey(key)));
    };
    const Write februaryOwner = [](FakeOrvApi &api, qint64, QString key) -> QCoro::Task<> {
        OwnerMoneyDraft draft;
        draft.kind = Direction::Outflow;
        draft.account = FakeData::bank3();
        draft.amount = Money::som(15000000);
        draft.date = QDate(2026, 2, 20);
        draft.comment = QStringLiteral("Taʼsischi ulushi (fevral)");
        co_await sent(api.ownerMoney(draft, testWriteKey(key)));
    };
    const auto lockFebruary = [](Side &side, qint64) {
        side.as(kDirector);
        awaitTask(side.api.lockMonth(2026, 2, true, testWriteKey(QStringLiteral("lock")), QStringLiteral("tekshirildi")));
    };
    const auto matchToBankLine = [](Side &side, qint64 entry) {
        DemoLineMatch m;
        m.id = ++side.frame().closing.matchSeq;
        m.paymentId = entry;
        m.amount = Money::som(2400000);
        side.frame().closing.lines.front().matches.push_back(m);
    };
    const auto reverseMeanwhile = [](Side &side, qint64 entry) {
        side.frame().ledger.reverse(raw(), entry, QStringLiteral("boshqa yoʻl bilan"));
    };
    const auto payBillInFull = [](Side &side, qint64 bill) {
        FakeExpense *e = side.frame().ledger.expense(bill);
        e->paid = e->total;
    };
    const auto employeeLeaves = [](Side &side, qint64 employee) {
        for (EmployeeRef &e : side.frame().ledger.employees)
            if (e.id == employee)
                e.status = QStringLiteral("inactive");
    };
    struct Case
    {
        const char *name;
        Kind kind;
        std::function<void(Side &, qint64)> spoil;
        const char *code;
    };
    const Case cases[] = {
        {"storno of an entry matched to a bank line meanwhile", all[2], matchToBankLine, "BANK_MATCH_BLOCKS_STORNO"},
        {"storno of an entry reversed meanwhile", all[2], reverseMeanwhile, "PAYMENT_ALREADY_REVERSED"},
        {"money out of a month locked meanwhile", {"", kAccountant, nothingToPrepare, februaryRent}, lockFebruary,
         "PERIOD_LOCKED"},
        {"owner's money of a month locked meanwhile", {"", kDirector, nothingToPrepare, februaryOwner}, lockFebruary,
         "PERIOD_LOCKED"},
        {"refund of a payment reversed meanwhile", all[4], reverseMeanwhile, "PAYMENT_NOT_REFUNDABLE"},
        {"payment of a bill paid meanwhile", all[5], payBillInFull, "EXPENSE_ALREADY_PAID"},
        {"advance to an employee who left meanwhile", all[6], employeeLeaves, "EMPLOYEE_INACTIVE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Side side(&clock);
        side.frame().closing.approvalsMode = QStringLiteral("two_person");
        const qint64 prepared = c.kind.prepare(side.frame());
        side.as(c.kind.requester);
        const std::optional<PendingApproval> held = heldWith(c.kind.write(side.api, prepared, QStringLiteral("k-1")));
        ASSERT_TRUE(held);
        c.spoil(side, prepared);
        const std::size_t records = side.frame().ledger.records(raw()).size();
        const Money bank = side.frame().ledger.balanceOf(raw(), FakeData::bank3());
        const qint64 approver = c.kind.requester == kDirector ? kAccountant : kDirector;
        side.as(approver);
        const ApiError refused = refusal(side.api.decideApproval(held->id, true, testWriteKey(QStringLiteral("d-1")), QStringLiteral("mayli")));
        EXPECT_EQ(refused.code, QLatin1String(c.code));
        EXPECT_EQ(side.frame().ledger.records(raw()).size(), records) << "nothing booked";
        EXPECT_EQ(side.frame().ledger.balanceOf(raw(), FakeData::bank3()), bank);
        EXPECT_EQ(side.frame().currentUserId, approver) << "the approver is signed in again after the refusal";
        const Approval still = awaitTask(side.api.approval(held->id));
        EXPECT_EQ(still.status, ApprovalStatus::Pending);
        EXPECT_TRUE(still.canDecide);
    }
}

// A request approved on a later day is booked on the day it was asked for.
TEST_F(ApprovedEqualsDirect, AnApprovalOnALaterDayBooksTheDayAsked)
{
    Side side(&clock);
    side.frame().closing.approvalsMode = QStringLiteral("two_person");
    side.as(kAccountant);
    const std::optional<PendingApproval> held = heldWith(kinds()[0].write(side.api, 0, QStringLiteral("k-1")));
    ASSERT_TRUE(held);
    clock.set(firmMoment(QDate(2026, 3, 19), QTime(0, 6)));
    side.as(kDirector);
    const ApprovalDecision done =
        awaitTask(side.api.decideApproval(held->id, true, testWriteKey(QStringLiteral("d-1")), QStringLiteral("mayli")));
    const MoneyRecord *rent = side.frame().ledger.find(raw(), done.result->at("payment_ids").at(0).get<qint64>());
    ASSERT_NE(rent, nullptr);
    EXPECT_EQ(firmDay(rent->date), QDate(2026, 3, 18));
    EXPECT_TRUE(rent->number.startsWith(QStringLiteral("PAY-20260318-"))) << rent->number.toStdString();
}

// A held write sent again under its key once approved (its first answer lost, the outbox resending it)
// is answered with the approved request: never booked a second time, never refused by a check the
// approval's own booking now fails (the entry it reversed, the bill it paid).
TEST_F(ApprovedEqualsDirect, AnApprovedWriteResentUnderItsKeyAnswersWithTheApproval)
{
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        Side side(&clock);
        side.frame().closing.approvalsMode = QStringLiteral("two_person");
        const qint64 prepared = kind.prepare(side.frame());
        side.as(kind.requester);
        const std::optional<PendingApproval> held = heldWith(kind.write(side.api, prepared, QStringLiteral("k-1")));
        ASSERT_TRUE(held);
        const qint64 approver = kind.requester == kDirector ? kAccountant : kDirector;
        side.as(approver);
        awaitTask(side.api.decideApproval(held->id, true, testWriteKey(QStringLiteral("d-1")), QStringLiteral("mayli")));
        const std::size_t records = side.frame().ledger.records(raw()).size();

        side.as(kind.requester);
        std::optional<PendingApproval> again;
        QString refused;
        try {
            awaitTask(finished(kind.write(side.api, prepared, QStringLiteral("k-1"))));
        } catch (const PendingApproval &p) {
            again = p;
        } catch (const ApiError &e) {
            refused = e.code;
        }
        EXPECT_EQ(refused, QString()) << "a booked write is not refused when asked again";
        if (!again) {
            ADD_FAILURE() << "no answer with the approval";
            continue;
        }
        EXPECT_EQ(again->id, held->id);
        EXPECT_EQ(again->approval.value("status", ""), "approved");
        EXPECT_EQ(side.frame().ledger.records(raw()).size(), records) << "nothing booked twice";
    }
}

// A cash storno asked on one day and approved on the next is not slipped into the day before: cash is
// written with today's date only, so the approval is refused and the request waits, as the direct
// storno of that past day would be.
TEST_F(ApprovedEqualsDirect, ACashStornoApprovedOnALaterDayIsNotBookedIntoThePastDay)
{
    Side side(&clock);
    side.frame().closing.approvalsMode = QStringLiteral("two_person");
    const qint64 entry = side.frame()
                             .ledger
                             .addRecord(raw(), FakeData::cashbox1(), Money::som(40000), QStringLiteral("Suv"),
                                        QDate(2026, 3, 18), OperationType::OtherOut)
                             .id;
    side.as(kAccountant);
    const std::optional<PendingApproval> held = heldWith(
        side.api.storno(entry, testWriteKey(QStringLiteral("k-1")), QStringLiteral("Summa ikki marta kiritilgan")));
    ASSERT_TRUE(held);
    const std::size_t records = side.frame().ledger.records(raw()).size();
    const Money box = side.frame().ledger.balanceOf(raw(), FakeData::cashbox1());
    clock.set(firmMoment(QDate(2026, 3, 19), QTime(9, 0)));
    side.as(kDirector);
    const ApiError refused =
        refusal(side.api.decideApproval(held->id, true, testWriteKey(QStringLiteral("d-1")), QStringLiteral("mayli")));
    EXPECT_EQ(refused.code, QStringLiteral("CASH_DATE_NOT_TODAY"));
    EXPECT_EQ(side.frame().ledger.records(raw()).size(), records) << "nothing booked into the day before";
    EXPECT_EQ(side.frame().ledger.balanceOf(raw(), FakeData::cashbox1()), box);
    EXPECT_EQ(awaitTask(side.api.approval(held->id)).status, ApprovalStatus::Pending);
}

// Writes that book at once name who made them, whoever that is: a transfer made by a second accountant
// (each of its legs) and the director's change of a payment's due date are not recorded as the
// seeded accountant's, the ledger's default author.
TEST_F(ApprovedEqualsDirect, AWriteBookedAtOnceNamesWhoMadeIt)
{
    Side side(&clock);
    constexpr qint64 kSecondAccountant = 502;
    for (AccountingUser &u : side.frame().usersForChange())
        if (u.id == kSecondAccountant)
            u.accountingRoles = QStringList{QStringLiteral("accountant")};
    side.as(kSecondAccountant);
    const QString second = side.frame().user(kSecondAccountant)->name;
    ASSERT_NE(second, side.frame().ledger.accountantName());

    const std::size_t mark = side.frame().ledger.records(raw()).size();
    awaitTask(finished(side.api.transfer(TransferDraft(FakeData::bank3(), FakeData::bank4(), Money::som(700000),
                                                       QDate(2026, 3, 18), QStringLiteral("Ichki oʻtkazma"),
                                                       Money::som(3500)),
                                         testWriteKey(QStringLiteral("t-1")))));
    const std::vector<MoneyRecord> &records = side.frame().ledger.records(raw());
    ASSERT_EQ(records.size(), mark + 3) << "out, in and fee";
    for (std::size_t i = mark; i < records.size(); ++i) {
        EXPECT_EQ(records[i].createdBy, second) << records[i].number.toStdString();
        EXPECT_EQ(records[i].audit.front().actor, second) << records[i].number.toStdString();
    }

    side.as(kDirector);
    const QString director = side.frame().user(kDirector)->name;
    const FakeOrder *order = nullptr;
    for (const FakeOrder &o : side.frame().ledger.orders)
        if (o.open().isPositive() && o.due && *o.due > QDate(2026, 3, 18)) {
            order = &o;
            break;
        }
    ASSERT_NE(order, nullptr);
    const qint64 orderId = order->id;
    awaitTask(side.api.changePaymentDue(orderId, QDate(2026, 4, 10), testWriteKey(QStringLiteral("due-1")),
                                        QStringLiteral("Mijoz bilan kelishildi")));
    for (const FakeOrder &o : side.frame().ledger.orders)
        if (o.id == orderId) {
            ASSERT_FALSE(o.dueChanges.empty());
            EXPECT_EQ(o.dueChanges.back().changedBy, director);
        }
}

} // namespace approved_direct_test
