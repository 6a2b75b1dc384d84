// A key is spent once: the demo keeps a key's whole request and answers another request under a used
// key with IDEMPOTENCY_PAYLOAD_MISMATCH, as a server does, booking nothing and never handing over what
// the first request booked; and a money post under the key a draft was saved with consumes that draft
// in the step that books the entry.
#include "api/models/cashier.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/session.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <QUuid>

#include <functional>

namespace spent_keys_test {

using namespace orv;
using namespace orv::test;

class SpentKeys : public DemoTest
{
protected:
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    const QDate today{2026, 3, 18};

    static QString newKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    MoneyDraft income(const Money &amount) const
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = FakeData::cashbox1();
        d.method = PayMethod::Cash;
        d.amount = amount;
        d.date = today;
        d.expenseCategoryId = categoryNamed(api.frame().ledger, QStringLiteral("Ijaradan tushum"))->id;
        return d;
    }

    // What the demo booked: the journal, the expenses register and the cashier transfers it lists.
    std::size_t booked()
    {
        return ledger().records(raw()).size() + ledger().expenses.size() +
               awaitTask(api.cashierTransfers()).items.size();
    }

    std::vector<QString> draftIds()
    {
        std::vector<QString> out;
        for (const DraftInfo &d : awaitTask(api.drafts(QStringLiteral("money"), 50)).rows)
            out.push_back(d.id);
        return out;
    }
};

// Each write kind, sent twice under one key: the same request again answers as the first did and books
// nothing more; a changed request (another amount) is refused as another request under a used key.
TEST_F(SpentKeys, AnotherRequestUnderAUsedKeyIsRefusedAndBooksNothing)
{
    struct Case
    {
        const char *name;
        // Sends the write of this amount under the key.
        std::function<void(FakeOrvApi &, const QString &key, qint64 som)> send;
        // Who sends it: the owner's money is the director's.
        const char *login = "zevardor";
    };
    const Case cases[] = {
        {"money entry",
         [this](FakeOrvApi &a, const QString &k, qint64 som) {
             awaitTask(a.createMoney(income(Money::som(som)), testWriteKey(k)));
         }},
        {"owner money",
         [this](FakeOrvApi &a, const QString &k, qint64 som) {
             OwnerMoneyDraft d;
             d.kind = Direction::Inflow;
             d.account = FakeData::cashbox1();
             d.amount = Money::som(som);
             d.date = today;
             awaitTask(a.ownerMoney(d, testWriteKey(k)));
         },
         "direktor"},
        {"transfer",
         [this](FakeOrvApi &a, const QString &k, qint64 som) {
             awaitTask(a.transfer(TransferDraft(FakeData::bank3(), FakeData::cashbox1(), Money::som(som), today, {}),
                                  testWriteKey(k)));
         }},
        {"expense",
         [this](FakeOrvApi &a, const QString &k, qint64 som) {
             ExpenseDraft d;
             d.expenseCategoryId = categoryNamed(api.frame().ledger, QStringLiteral("Elektr"))->id;
             d.amount = Money::som(som);
             d.date = today;
             d.description = QStringLiteral("svet");
             awaitTask(a.createExpense(d, testWriteKey(k)));
         }},
        {"cashier transfer",
         [](FakeOrvApi &a, const QString &k, qint64 som) {
             CashierTransferDraft d;
             d.from = QStringLiteral("bank:3");
             d.amount = som;
             awaitTask(a.sendCashierTransfer(d, testWriteKey(k)));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(QString::fromLatin1(c.login));
        const QString k = newKey();
        const std::size_t before = booked();
        c.send(api, k, 700);
        const std::size_t first = booked();
        EXPECT_GT(first, before) << "the first request booked";

        c.send(api, k, 700);
        EXPECT_EQ(booked(), first) << "the same request again books nothing more";

        try {
            c.send(api, k, 999000);
            ADD_FAILURE() << "another request under a used key answered as the first one";
        } catch (const ApiError &e) {
            EXPECT_EQ(e.code, u"IDEMPOTENCY_PAYLOAD_MISMATCH");
            EXPECT_EQ(e.status, 409);
        }
        EXPECT_EQ(booked(), first) << "the refused request booked nothing";
        c.send(api, k, 700);
        EXPECT_EQ(booked(), first) << "the key still answers its own request";
        EXPECT_TRUE(booksBalance(ledger()));
    }
}

// The key belongs to the request it first went with even while that one waits for a second person: a
// changed request under the key is refused, the same one is told it still waits.
TEST_F(SpentKeys, AKeyHeldForAnApprovalTakesNoOtherRequest)
{
    const QString k = newKey();
    int runs = 0;
    const auto held = [&](qint64 som) {
        return frame().idempotent<int>(k, demoRequest(Money::som(som)), [&]() -> int {
            ++runs;
            throw PendingApproval(Json::object(), 7, QStringLiteral("money"));
        });
    };
    EXPECT_THROW(held(500), PendingApproval);
    EXPECT_THROW(held(500), PendingApproval) << "the same request is told it still waits";
    try {
        held(999000);
        ADD_FAILURE() << "another request took the key of one waiting for an approval";
    } catch (const PendingApproval &) {
        ADD_FAILURE() << "another request was answered with the approval the key waits for";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.code, u"IDEMPOTENCY_PAYLOAD_MISMATCH");
    }
    EXPECT_EQ(runs, 2) << "the refused request ran nothing";
}

// A post under the key a draft was saved with consumes the draft in the step that books the entry: no
// deletion has to follow, and a lost one leaves nothing a later post could take the spent key from. A
// refused post leaves the draft, and a key is its sender's: another user's draft of the same key text
// stays.
TEST_F(SpentKeys, APostUnderADraftsKeyConsumesTheDraft)
{
    const QString k = newKey();
    const Json payload = Json{{"amount", "700"}, {"direction", "in"}};
    const DraftInfo mine =
        awaitTask(api.createDraft(Money::som(700), testWriteKey(k), QStringLiteral("money"), payload, QStringLiteral("Kirim")));
    const DraftInfo other =
        awaitTask(api.createDraft(Money::som(800), testWriteKey(newKey()), QStringLiteral("money"), payload, QStringLiteral("Kirim")));
    ASSERT_EQ(draftIds().size(), 2u);

    // Refused: a date in the future. Nothing booked, the draft stays.
    MoneyDraft later = income(Money::som(700));
    later.date = today.addDays(3);
    EXPECT_THROW(awaitTask(api.createMoney(later, testWriteKey(k))), ApiError);
    EXPECT_EQ(draftIds().size(), 2u) << "a refused post consumes nothing";

    const std::size_t before = ledger().records(raw()).size();
    awaitTask(api.createMoney(income(Money::som(700)), testWriteKey(k)));
    EXPECT_EQ(ledger().records(raw()).size(), before + 1);
    EXPECT_EQ(draftIds(), std::vector<QString>{other.id}) << "the posted draft is spent with its post";
    try {
        awaitTask(api.draft(mine.id));
        ADD_FAILURE() << "the posted draft can still be continued";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.code, u"NOT_FOUND");
    }

    // Another user's draft saved with the same key text is theirs: a post of this user consumes none of it.
    const QString shared = newKey();
    signIn(QStringLiteral("kassir"));
    awaitTask(api.createDraft(Money::som(100), testWriteKey(shared), QStringLiteral("money"), payload, QStringLiteral("Kirim")));
    const std::size_t directorDrafts = draftIds().size();
    signIn(QStringLiteral("zevardor"));
    awaitTask(api.createMoney(income(Money::som(100)), testWriteKey(shared)));
    signIn(QStringLiteral("kassir"));
    EXPECT_EQ(draftIds().size(), directorDrafts);
}

} // namespace spent_keys_test
