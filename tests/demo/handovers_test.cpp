// Cash handovers: the list with its scope, filters and summary; acceptance into a cashbox (booked as
// the customer's payment) and rejection, with the balances of both cashboxes.
#include "api/demo/demo_pack_state.h"
#include "demo_raw_key.h"
#include "api/models/cash_handovers.h"
#include "demo_fixture.h"
#include "lang_guard.h"
#include "l10n/coded_text.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "write_keys.h"

#include <QTimeZone>

#include <algorithm>

namespace handovers_test {

using namespace orv;
using namespace orv::test;

namespace {

// Follows a cash handover from its recording to its acceptance or rejection on the seeded demo
// data. SetUp signs in user 1 and lists once so that the seeded handovers exist before a test
// decides one. Tests act through the api and then compare the returned handover with the ledger's
// balances and records, the stored rows and the event log. The accept helper is for calls that
// should succeed; expected refusals call the api directly. Who is signed in decides what is
// allowed, so several tests switch currentUserId between steps.
class DemoHandovers : public DemoTest
{
protected:
    // An empty status leaves the filter out of the query altogether, so a default call lists
    // handovers of every status.
    Paged<CashHandover> list(const QString &status = {}, const QString &search = {})
    {
        ListQuery q;
        q.search = search;
        if (!status.isEmpty())
            q.filters.insert(QStringLiteral("status"), status);
        return awaitTask(api.cashHandovers(q));
    }
    // Keeps the order of the rows, so comparing the numbers checks the sorting as well as the
    // selection.
    static QStringList numbers(const Paged<CashHandover> &page)
    {
        QStringList out;
        for (const CashHandover &h : page.rows)
            out.append(h.number);
        return out;
    }
    // Balances are read from the ledger itself, not from an api answer, so they show what was
    // really booked.
    Money box1() { return ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()); }
    Money box2() { return ledger().balanceOf(orv::test::raw(), FakeData::cashbox2()); }
    CashHandover accept(qint64 id, const Money &counted, const QString &key, qint64 cashbox = 1)
    {
        return awaitTask(api.acceptHandover(id, cashbox, counted, testWriteKey(key)));
    }

    // The answer of the list call is thrown away; it is made for its side effect of filling the
    // pack. Deciding a handover does not seed, as the last test shows, and without this call the
    // tests that index the stored rows would find none.
    void SetUp() override
    {
        frame().currentUserId = 1;
        list();
    }
};

} // namespace

TEST_F(DemoHandovers, ListNewestFirstWithSummaryAndMeta)
{
    const Paged<CashHandover> p = list();
    // NT-00098 comes first although its number is the lowest, so the rows are not sorted by
    // number.
    EXPECT_EQ(numbers(p), (QStringList{"NT-00098", "NT-00103", "NT-00102", "NT-00101"}));
    EXPECT_EQ(p.meta["summary"]["pending_count"], 3);
    // The summary counts pending cash only. The page total of 4 850 000 is these 4 500 000 plus
    // the 350 000 of NT-00098, which is already accepted.
    EXPECT_EQ(p.meta["summary"]["pending_amount"], "4500000.00");
    EXPECT_EQ(p.meta["policy"], "on_accept");
    EXPECT_EQ(p.meta["policy_label"], "Qarz kassir qabul qilganda kamayadi");
    EXPECT_EQ(p.meta["can_accept"], true);
    EXPECT_EQ(p.totals.valueOr(QStringLiteral("amount"), {}), Money::som(4850000));
}

TEST_F(DemoHandovers, FiltersKeepTheSummary)
{
    struct Case
    {
        QString status;
        QString search;
        QStringList numbers;
    };
    // The name is taken from the ledger and searched in upper case, so the match must ignore case.
    const Counterparty *c103 = ledger().customer(103);
    ASSERT_TRUE(c103);
    // The status filter is a comma list whose empty pieces are ignored: ",rejected," means
    // rejected alone, and no seeded handover has that status. The search looks into amounts and
    // customer names too, which is how "800000" and the name of customer 103 both lead to
    // NT-00102.
    const std::vector<Case> cases{
        {QStringLiteral("pending"), {}, {"NT-00103", "NT-00102", "NT-00101"}},
        {QStringLiteral("pending,accepted"), {}, {"NT-00098", "NT-00103", "NT-00102", "NT-00101"}},
        {QStringLiteral(",rejected,"), {}, {}},
        {{}, QStringLiteral("800000"), {"NT-00102"}},
        {{}, c103->name.toUpper(), {"NT-00102"}},
        {{}, QStringLiteral("ofisda"), {"NT-00101"}},
    };
    for (const Case &c : cases) {
        const Paged<CashHandover> p = list(c.status, c.search);
        EXPECT_EQ(numbers(p), c.numbers) << c.status.toStdString() << " " << c.search.toStdString();
        // The count stays 3 even when the filter leaves no rows, because the summary describes all
        // pending cash and not the page shown.
        EXPECT_EQ(p.meta["summary"]["pending_count"], 3);
    }
}

TEST_F(DemoHandovers, AcceptBooksTheCashIntoTheChosenCashbox)
{
    const Money before1 = box1();
    const Money before2 = box2();
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const CashHandover &seeded = frame().pack.handovers.raw(orv::test::raw())[0];
    ASSERT_TRUE(seeded.order);
    const qint64 orderId = seeded.order->id;
    // Looks the order up by id on each call, so the amount is read fresh before and after the
    // acceptance. An order that is not found gives zero.
    const auto orderPaid = [this, orderId]() {
        for (const FakeOrder &o : ledger().orders)
            if (o.id == orderId)
                return o.paid;
        return Money();
    };
    const Money paidBefore = orderPaid();

    // Handover 7007 is NT-00101, the first stored row, and goes into cashbox 1 by the helper's
    // default.
    const CashHandover h = accept(7007, Money::som(2500000), QStringLiteral("acc-1"));
    EXPECT_EQ(h.status, u"accepted");
    EXPECT_TRUE(h.debtReduced);
    EXPECT_EQ(h.cashbox, (Ref{1, QStringLiteral("Asosiy kassa")}));
    EXPECT_EQ(h.counted, Money::som(2500000));
    EXPECT_EQ(h.number, u"NT-00101");
    EXPECT_EQ(frame().pack.handovers.raw(orv::test::raw())[0].status, u"accepted") << "kept in its place";

    EXPECT_EQ(box1(), before1 + Money::som(2500000));
    EXPECT_EQ(box2(), before2);
    // The test stops here if the entry count did not grow by exactly one, because the lines below
    // take the last record to be the new one.
    ASSERT_EQ(ledger().records(orv::test::raw()).size(), records + 1);
    const MoneyRecord &r = ledger().records(orv::test::raw()).back();
    EXPECT_EQ(r.operationType, OperationType::CustomerIn);
    EXPECT_EQ(r.counterparty->id, 100);
    // The entry must belong to the shift now open in the chosen cashbox, otherwise the cash would
    // be missing from that shift's count.
    EXPECT_EQ(r.cashShiftId, ledger().openShiftOf(orv::test::raw(), 1)->id);
    // The order's paid amount must grow by exactly what the entry allocates to it. The empty case
    // is handled only to avoid indexing an empty list; the next check then fails the test.
    EXPECT_EQ(orderPaid() - paidBefore, r.allocations.empty() ? Money() : r.allocations[0].amount);
    EXPECT_FALSE(r.allocations.empty());
    EXPECT_TRUE(booksBalance(ledger()));
    EXPECT_EQ(frame().pack.events.back(), u"handover.accept:7007:2500000.00");

    // The same key answers again without booking twice; a new key finds it decided.
    EXPECT_EQ(accept(7007, Money::som(2500000), QStringLiteral("acc-1")).status, u"accepted");
    // The replay answered "accepted" above, and the balance shows it did not add another 2 500
    // 000.
    EXPECT_EQ(box1(), before1 + Money::som(2500000));
    // A new key is not replayed, so the request reaches the status check and is refused.
    EXPECT_EQ(
        refusal(api.acceptHandover(7007, 1, Money::som(2500000), testWriteKey(QStringLiteral("acc-2")))).code,
        u"HANDOVER_NOT_PENDING");
    EXPECT_EQ(list().meta["summary"]["pending_count"], 2);
}

TEST_F(DemoHandovers, RefusedAcceptancesChangeNothing)
{
    const Money before1 = box1();
    const Money before2 = box2();
    struct Case
    {
        qint64 user;
        qint64 id;
        qint64 cashbox;
        Money counted;
        const char *code;
        int status;
    };
    // Each case spoils one thing in an otherwise valid request: the user, the handover, its
    // status, the cashbox or the count. User 1 may accept, yet cashbox 2 has no open shift to book
    // into, and user 509 may not use cashbox 1. An uncounted zero is a mismatch like any other and
    // does not mean "as recorded".
    const std::vector<Case> cases{
        {502, 7007, 1, Money::som(2500000), "FORBIDDEN", 403},
        {1, 99, 1, Money::som(2500000), "NOT_FOUND", 404},
        {1, 7010, 1, Money::som(350000), "HANDOVER_NOT_PENDING", 409},
        {1, 7007, 3, Money::som(2500000), "ACCOUNT_REQUIRED", 422},
        {509, 7007, 1, Money::som(2500000), "CASHBOX_FORBIDDEN", 403},
        {1, 7007, 2, Money::som(2500000), "SHIFT_REQUIRED", 409},
        {1, 7007, 1, Money::som(2450000), "HANDOVER_COUNT_MISMATCH", 409},
        {1, 7007, 1, Money(), "HANDOVER_COUNT_MISMATCH", 409},
    };
    for (const Case &c : cases) {
        frame().currentUserId = c.user;
        // All cases share one key on purpose: the acceptance at the end uses it again, which works
        // only if no refusal was stored under it.
        const ApiError e =
            refusal(api.acceptHandover(c.id, c.cashbox, c.counted, testWriteKey(QStringLiteral("same-key"))));
        EXPECT_EQ(e.code, QLatin1String(c.code)) << c.code;
        EXPECT_EQ(e.status, c.status) << c.code;
    }
    frame().currentUserId = 1;
    const ApiError short50 =
        refusal(api.acceptHandover(7007, 1, Money::som(2450000), testWriteKey(QStringLiteral("k"))));
    // The difference is counted minus recorded: 2 450 000 - 2 500 000 = -50 000, so a shortage is
    // negative.
    EXPECT_EQ(short50.details["difference"], "-50000.00");
    EXPECT_EQ(short50.details["amount"], "2500000.00");
    EXPECT_EQ(short50.details["counted_amount"], "2450000.00");
    EXPECT_EQ(short50.message, QStringLiteral("Sanalgan summa qayd etilganidan farq qiladi (") +
                                   Fmt::som(Money::som(-50000), true) + QStringLiteral(") — pul yozilmadi"));
    // Both the cashbox and the count are wrong here, and the cashbox error is the one answered:
    // the count is compared only after a cashbox has been accepted.
    EXPECT_EQ(
        fieldErrors(refusal(api.acceptHandover(7007, 3, Money::som(1), testWriteKey(QStringLiteral("k")))),
                    QStringLiteral("cashbox_id")),
        QStringList{QStringLiteral("Kassani tanlang")});

    EXPECT_EQ(box1(), before1);
    EXPECT_EQ(box2(), before2);
    // The handover must still be pending and no event written, so that a refusal leaves nothing
    // for later steps to trip over.
    EXPECT_TRUE(frame().pack.handovers.raw(orv::test::raw())[0].pending());
    EXPECT_TRUE(frame().pack.events.empty());
    // A refused key runs again once corrected.
    EXPECT_EQ(accept(7007, Money::som(2500000), QStringLiteral("same-key")).status, u"accepted");
}

TEST_F(DemoHandovers, NobodyAcceptsCashTheyRecordedThemselves)
{
    // Makes the signed-in cashier the holder of NT-00102. Amount and cashbox are in order, so only
    // the rule about one's own cash can refuse it.
    frame().pack.handovers.raw(orv::test::raw())[1].holder = Ref{508, QStringLiteral("Kassir")};
    frame().currentUserId = 508;
    EXPECT_EQ(
        refusal(api.acceptHandover(7008, 1, Money::som(800000), testWriteKey(QStringLiteral("k")))).code,
        u"SELF_ACCEPT_FORBIDDEN");
}

TEST_F(DemoHandovers, RejectKeepsBothCashboxes)
{
    const Money before1 = box1();
    const Money before2 = box2();
    // The reason is measured after trimming: " yoʻq " has six characters, but the four that remain
    // are too few.
    const ApiError shortReason =
        refusal(api.rejectHandover(7008, testWriteKey(QStringLiteral("k")), QStringLiteral(" yoʻq ")));
    EXPECT_EQ(shortReason.code, u"REASON_REQUIRED");
    // The reason has an upper limit too, and 501 characters exceed it. Too long is a validation
    // error, while too short counts as no reason given.
    EXPECT_EQ(refusal(api.rejectHandover(7008, testWriteKey(QStringLiteral("k")), QString(501, u'x'))).code,
              u"VALIDATION_FAILED");
    EXPECT_EQ(refusal(api.rejectHandover(7010, testWriteKey(QStringLiteral("k")), QStringLiteral("x"))).code,
              u"HANDOVER_NOT_PENDING")
        << "the status is looked at before the reason";
    EXPECT_EQ(
        refusal(api.rejectHandover(1, testWriteKey(QStringLiteral("k")), QStringLiteral("Pul kelmadi"))).code,
        u"NOT_FOUND");

    // The key was used in the refused attempts above and still works, because they stored nothing.
    const CashHandover h = awaitTask(
        api.rejectHandover(7008, testWriteKey(QStringLiteral("k")), QStringLiteral("  Pul kelmadi ")));
    EXPECT_EQ(h.status, u"rejected");
    // The reason is stored without the surrounding spaces.
    EXPECT_EQ(h.rejectReason, u"Pul kelmadi");
    // A rejected handover leaves the customer's debt as it was and names no cashbox, since no
    // money came in.
    EXPECT_FALSE(h.debtReduced);
    EXPECT_FALSE(h.cashbox);
    EXPECT_EQ(box1(), before1);
    EXPECT_EQ(box2(), before2);
    EXPECT_TRUE(booksBalance(ledger()));
    // The single event belongs to the rejection that went through; the refused attempts wrote
    // none.
    EXPECT_EQ(frame().pack.events, std::vector<QString>{QStringLiteral("handover.reject:7008")});
    // Rejection is final: even a correct count under a new key cannot accept the handover
    // afterwards.
    EXPECT_EQ(
        refusal(api.acceptHandover(7008, 1, Money::som(800000), testWriteKey(QStringLiteral("k2")))).code,
        u"HANDOVER_NOT_PENDING");
}

TEST_F(DemoHandovers, TheCashierRecordsAndTheAccountantAccepts)
{
    HandoverDraft draft;
    draft.customerId = 100;
    draft.amount = Money::som(1000);
    draft.receivedAt = clock.now();
    // Only a cashier records one: the director, the accountant and a user without roles may not.
    for (const qint64 user : {1, 501, 502}) {
        frame().currentUserId = user;
        // Each user gets a key of their own, so no answer here can be a replay of another user's.
        EXPECT_EQ(
            refusal(api.createHandover(draft, testWriteKey(QStringLiteral("c") + QString::number(user))))
                .code,
            u"FORBIDDEN")
            << user;
    }
    // The four seeded handovers are still the only ones, so the refusals stored no row.
    EXPECT_EQ(frame().pack.handovers.raw(orv::test::raw()).size(), 4u);

    frame().currentUserId = 508;
    const CashHandover h = awaitTask(api.createHandover(draft, testWriteKey(QStringLiteral("c508"))));
    EXPECT_EQ(h.number, u"NT-00105");
    EXPECT_EQ(h.status, u"pending");
    ASSERT_TRUE(h.holder);
    // The draft names no holder. It is taken from the signed-in user, and the refusal of the
    // cashier's own acceptance below depends on it.
    EXPECT_EQ(h.holder->id, 508);
    EXPECT_EQ(refusal(api.acceptHandover(h.id, 1, draft.amount, testWriteKey(QStringLiteral("self")))).code,
              u"SELF_ACCEPT_FORBIDDEN");

    // User 501 may not record a handover but may accept one, so taking the cash and confirming it
    // stay with two people.
    frame().currentUserId = 501;
    const Money before = box1();
    const CashHandover accepted = accept(h.id, draft.amount, QStringLiteral("a501"));
    EXPECT_EQ(accepted.status, u"accepted");
    EXPECT_EQ(box1(), before + draft.amount);
    EXPECT_TRUE(booksBalance(ledger()));
}

// How long cash waited counts whole days from the moment it was taken to the time of asking: a handover
// received early today has waited none, one received early yesterday one day, one of three days ago
// three; a decided one none.
TEST_F(DemoHandovers, DaysWaitingCountTheFirmsDaysAtTheAnswer)
{
    // The day is taken on the firm's clock, because the offsets below must count from the firm's
    // date and not the machine's.
    const QDateTime now = firmClock(clock.now());
    frame().currentUserId = 508;
    const struct
    {
        qint64 daysAgo;
        qint64 waited;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}};
    for (const auto &c : cases) {
        HandoverDraft draft;
        draft.customerId = 100;
        // The amounts 1000, 1001 and 1003 differ on purpose: they are how each handover is found
        // again in the list.
        draft.amount = Money::som(1000 + c.daysAgo);
        // Early in that day on the firm's clock: the machine's zone must not move it into another day.
        draft.receivedAt = QDateTime(now.date().addDays(-c.daysAgo), QTime(0, 30), now.timeZone());
        awaitTask(api.createHandover(draft, testWriteKey(QStringLiteral("age") + QString::number(c.daysAgo))));
    }
    frame().currentUserId = 501;
    for (const auto &c : cases) {
        const Paged<CashHandover> page = list(QString(), QString());
        const auto it = std::find_if(page.rows.begin(), page.rows.end(), [&](const CashHandover &h) {
            return h.amount == Money::som(1000 + c.daysAgo);
        });
        // Stops the test before the iterator is used when the handover is missing from the page.
        ASSERT_NE(it, page.rows.end()) << c.daysAgo;
        EXPECT_EQ(it->ageDays, c.waited) << c.daysAgo;
    }
    // Decided, it waits no longer.
    accept(7007, Money::som(2500000), QStringLiteral("age-accept"));
    for (const CashHandover &h : list().rows) {
        if (h.id == 7007) {
            EXPECT_EQ(h.ageDays, 0);
        }
    }
}

// What the demo writes into an entry is kept as a key and its parameters: booked on an Uzbek screen, the
// entry reads in Russian on a Russian one.
TEST_F(DemoHandovers, TheEntryOfAnAcceptanceReadsInTheReadersLanguage)
{
    {
        // The guard lives in its own block, so Uzbek applies only while the entry is booked and
        // has ended before Russian is set.
        LangGuard uz(AppLang::Uz);
        accept(7007, Money::som(2500000), QStringLiteral("lang-1"));
    }
    const MoneyRecord &r = ledger().records(orv::test::raw()).back();
    // Checked first because a finished sentence stored in the entry could not change its language
    // later.
    ASSERT_TRUE(isCodedText(r.comment)) << r.comment.toStdString();
    LangGuard ru(AppLang::Ru);
    EXPECT_EQ(readableText(r.comment), QStringLiteral("Сдача наличных NT-00101"));
    EXPECT_EQ(readableText(r.operationLabel), QStringLiteral("Поступление от клиента"));
    ASSERT_FALSE(r.audit.empty());
    EXPECT_EQ(readableText(r.audit.front().action), QStringLiteral("Проведено"));
}

// Builds its own api instead of using the fixture, whose SetUp would already have seeded the pack.
TEST(DemoHandoversUnseeded, DecisionsBeforeAnySeedFindNothing)
{
    FakeClock clock(demoMorning());
    FakeOrvApi api(instantOptions(&clock));
    api.frame().currentUserId = 1;
    EXPECT_EQ(
        refusal(api.acceptHandover(7007, 1, Money::som(2500000), testWriteKey(QStringLiteral("k")))).code,
        u"NOT_FOUND");
    EXPECT_EQ(
        refusal(api.rejectHandover(7007, testWriteKey(QStringLiteral("k")), QStringLiteral("Pul kelmadi")))
            .code,
        u"NOT_FOUND");
    // Finding nothing must also not seed as a side effect; handover 7007 exists only after
    // seeding.
    EXPECT_FALSE(api.frame().pack.seeded);
}

} // namespace handovers_test
