// Match suggestions for a bank line on the demo server: how money records are scored, the bank-fee
// and customer proposals, and the order of the answer.
#include "bank_line_fixture.h"
#include "money/format.h"
#include "write_keys.h"

namespace bank_suggest_test {

using namespace orv;
using namespace orv::test;

// Each test adds its own lines and records to the demo's books, asks for suggestions through the
// api and checks type, id, score and reasons. Expected scores are sums of parts: the exact amount
// gives 0.35 and the same day 0.1.
class DemoBankSuggest : public BankLineTest
{
protected:
    std::vector<MatchSuggestion> suggest(qint64 lineId) { return awaitTask(api.bankLineSuggestions(lineId)); }

    // The reasons as an Uzbek reader sees them: the demo writes them coded, worded at display.
    static QStringList said(const QStringList &why, AppLang lang = AppLang::Uz)
    {
        QStringList out;
        for (const QString &w : why)
            out << readableTextIn(lang, w);
        return out;
    }

    // A customer no seeded name shares a word with, and its orders as (total, paid) pairs.
    qint64 addCustomer(const QString &name, const std::vector<std::pair<Money, Money>> &orders)
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        // The id grows with the list, so each customer added in one test gets a new one. Order ids
        // below work the same way from 870000.
        c.id = 990 + qint64(books().customers.size());
        c.name = name;
        books().customers.push_back(c);
        // The total comes first and the paid part second: {som(200), som(50)} is an order with 150
        // still open.
        for (const auto &[total, paid] : orders) {
            FakeOrder o;
            o.id = 870000 + qint64(books().orders.size());
            o.number = QStringLiteral("Z-") + QString::number(o.id);
            o.custId = c.id;
            o.total = total;
            o.paid = paid;
            books().orders.push_back(o);
        }
        return c.id;
    }

    // Keeps the order of the books, so element i belongs to the i-th pair given to addCustomer.
    std::vector<qint64> orderIdsOf(qint64 customerId)
    {
        std::vector<qint64> out;
        for (const FakeOrder &o : books().orders)
            if (o.custId == customerId)
                out.push_back(o.id);
        return out;
    }

    // Reduces the answer to type and id in its given order, so one comparison checks the ranking
    // and also that nothing extra was proposed.
    static std::vector<std::pair<QString, qint64>> kinds(const std::vector<MatchSuggestion> &list)
    {
        std::vector<std::pair<QString, qint64>> out;
        for (const MatchSuggestion &s : list)
            out.emplace_back(s.type, s.id);
        return out;
    }
};

TEST_F(DemoBankSuggest, PaymentScoresAddUpAndWeakOrFarRecordsDropOut)
{
    const QDate day(2026, 3, 10);
    // This is 1 234 567.89 soʻm, an uneven figure, so an exact-amount reason points to the records
    // added below and hardly to a seeded one.
    const Money rest = tiyin(123456789);
    const qint64 id = addLine({.amount = rest,
                               .date = day,
                               .counterparty = QStringLiteral("Kamalak Poligraf"),
                               .docNumber = QStringLiteral("PP-5521")});
    // Meets every condition at once: number in the purpose, amount, day and counterparty. The
    // names share just the first word, in different letter case.
    const MoneyRecord full = addRecord(FakeData::bank3(), rest, day, OperationType::OtherIn,
                                       QStringLiteral("KAMALAK MChJ"), QStringLiteral("toʻlov PP-5521"));
    // Same day and number, but a smaller amount. It scores 0.6, which with 0.1 for the day leaves
    // 0.5 for the document number.
    const MoneyRecord smaller = addRecord(FakeData::bank3(), som(300), day, OperationType::OtherIn, {},
                                          QStringLiteral("PP-5521 boʻyicha"));
    const MoneyRecord exactLater = addRecord(FakeData::bank3(), rest, day.addDays(2));
    // Shares just the day and the counterparty's first word with the line, which is too little to
    // be proposed.
    addRecord(FakeData::bank3(), tiyin(111), day, OperationType::OtherIn, QStringLiteral("Kamalak"));
    // Exact amount and matching number, yet six days away: distance in days drops a record
    // whatever else agrees. The two records below also have the amount and number, and fall out
    // for their direction and their account.
    addRecord(FakeData::bank3(), rest, day.addDays(-6), OperationType::OtherIn, {},
              QStringLiteral("PP-5521"));
    addRecord(FakeData::bank3(), rest, day, OperationType::OtherOut, {}, QStringLiteral("PP-5521"));
    addRecord(FakeData::bank4(), rest, day, OperationType::OtherIn, {}, QStringLiteral("PP-5521"));

    const std::vector<MatchSuggestion> list = suggest(id);
    // Highest score first: 1.0, 0.6, 0.38. It is an ASSERT because the checks below index the
    // three entries.
    ASSERT_EQ(kinds(list),
              (std::vector<std::pair<QString, qint64>>{{QStringLiteral("payment"), full.id},
                                                       {QStringLiteral("payment"), smaller.id},
                                                       {QStringLiteral("payment"), exactLater.id}}));

    // Number 0.5, amount 0.35 and day 0.1 make 0.95, and the counterparty brings the score to 1.0.
    EXPECT_DOUBLE_EQ(list[0].score, 1.0);
    EXPECT_EQ(said(list[0].why),
              (QStringList{QStringLiteral("Hujjat raqami mos (PP-5521)"),
                           QStringLiteral("Aniq summa: ") + Fmt::som(rest), QStringLiteral("Sana bir xil"),
                           QStringLiteral("Kontragent mos: KAMALAK MChJ")}));
    // A Russian reader reads every reason in Russian, not in the words of the screen that asked.
    EXPECT_EQ(said(list[0].why, AppLang::Ru),
              (QStringList{QStringLiteral("Совпадает номер документа (PP-5521)"),
                           QStringLiteral("Точная сумма: ") + Fmt::amount(rest) + QChar(Fmt::kNbsp) + QStringLiteral("сум"), QStringLiteral("Та же дата"),
                           QStringLiteral("Совпадает контрагент: KAMALAK MChJ")}));
    EXPECT_EQ(list[0].label, full.number + QStringLiteral(" · KAMALAK MChJ"));
    EXPECT_EQ(list[0].kind, QStringLiteral("match"));
    EXPECT_EQ(list[0].amount, rest);

    // A record smaller than the line proposes what it holds and is no exact amount.
    EXPECT_DOUBLE_EQ(list[1].score, 0.6);
    // The proposed amount is the smaller of the two sides: the record holds 300 while the line has
    // over a million.
    EXPECT_EQ(list[1].amount, som(300));
    EXPECT_EQ(said(list[1].why),
              (QStringList{QStringLiteral("Hujjat raqami mos (PP-5521)"), QStringLiteral("Sana bir xil")}));
    // Without a counterparty the label falls back to the record's operation name.
    EXPECT_EQ(list[1].label, smaller.number + QStringLiteral(" · ") + uz(smaller.operationLabel));

    // 0.35 for the exact amount leaves 0.03 for a date two days off, against 0.1 for the same day.
    EXPECT_DOUBLE_EQ(list[2].score, 0.38);
    EXPECT_EQ(said(list[2].why), (QStringList{QStringLiteral("Aniq summa: ") + Fmt::som(rest),
                                        QStringLiteral("Sana farqi (kun): 2")}));
}

TEST_F(DemoBankSuggest, EqualScoresKeepPaymentsAheadOfOrders)
{
    const QDate day(2026, 3, 10);
    // The open parts are 0, 700, 150, 90 and 40. The paid order is not proposed, and the one with
    // 40 open is missing too, as the answer holds three orders.
    const qint64 customer = addCustomer(QStringLiteral("Kamalak Poligraf"), {{som(100), som(100)},
                                                                             {som(700), Money()},
                                                                             {som(200), som(50)},
                                                                             {som(90), Money()},
                                                                             {som(40), Money()}});
    const std::vector<qint64> orders = orderIdsOf(customer);
    const qint64 id =
        addLine({.amount = som(500), .date = day, .counterparty = QStringLiteral("kamalak poligraf mchj")});
    // Exact amount on the same day: 0.35 + 0.1, the same score as an order proposal.
    const MoneyRecord exact = addRecord(FakeData::bank3(), som(500), day);

    const std::vector<MatchSuggestion> list = suggest(id);
    // All four entries score 0.45, so the score alone cannot order them; the payment must still
    // come first and the orders follow by open amount.
    ASSERT_EQ(kinds(list), (std::vector<std::pair<QString, qint64>>{{QStringLiteral("payment"), exact.id},
                                                                    {QStringLiteral("order"), orders[1]},
                                                                    {QStringLiteral("order"), orders[2]},
                                                                    {QStringLiteral("order"), orders[3]}}));
    for (const MatchSuggestion &s : list)
        EXPECT_DOUBLE_EQ(s.score, 0.45);
    // The order has 700 open but the line brings 500, so 500 is proposed. The next has 200 − 50 =
    // 150 open, less than the line, and is proposed in full.
    EXPECT_EQ(list[1].amount, som(500));
    EXPECT_EQ(list[2].amount, som(150));
    EXPECT_EQ(said(list[2].why), (QStringList{QStringLiteral("Kontragent nomi mos: Kamalak Poligraf"),
                                        QStringLiteral("Ochiq qarz: ") + Fmt::som(som(150))}));
    EXPECT_EQ(jr::i(jr::at(list[2].target, "customer_id")), customer);
    EXPECT_EQ(jr::s(jr::at(list[2].target, "number")), QStringLiteral("Z-") + QString::number(orders[2]));
}

// The only order is fully paid, so the customer is proposed for the line's whole amount. The last
// check shares the second word, Savdo, with this customer and still gets nothing: the first word
// decides.
TEST_F(DemoBankSuggest, CustomerWithoutOpenOrdersIsProposedForAnAdvance)
{
    const qint64 customer = addCustomer(QStringLiteral("Lolazor Savdo"), {{som(100), som(100)}});
    const qint64 id =
        addLine({.amount = tiyin(98765432), .counterparty = QStringLiteral("LOLAZOR SAVDO MCHJ")});
    const std::vector<MatchSuggestion> list = suggest(id);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, QStringLiteral("customer"));
    EXPECT_EQ(list[0].id, customer);
    EXPECT_DOUBLE_EQ(list[0].score, 0.4);
    EXPECT_EQ(list[0].amount, tiyin(98765432));
    // value(1) gives an empty string when there is no second reason, so a shorter list fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(said(list[0].why).value(1), QStringLiteral("Ochiq qarz yoʻq — avans"));

    // A first word no customer shares gives no customer proposal.
    EXPECT_TRUE(
        suggest(addLine({.amount = tiyin(98765432), .counterparty = QStringLiteral("Qwzx Savdo")})).empty());
}

TEST_F(DemoBankSuggest, FeeProposalOnlyForOutflowsThatSayKomissiya)
{
    const QDate day(2026, 3, 10);
    const Money rest = tiyin(4567891);
    // The word is in capitals and has an ending, so the fee is recognised by part of the purpose,
    // ignoring case.
    const qint64 out = addLine({.direction = Direction::Outflow,
                                .amount = rest,
                                .date = day,
                                .purpose = QStringLiteral("Bank KOMISSIYASI")});
    // Three days off with the exact amount: it is still proposed, but ranks below the fee's 0.6.
    const MoneyRecord later = addRecord(FakeData::bank3(), rest, day.addDays(3), OperationType::OtherOut);

    const std::vector<MatchSuggestion> list = suggest(out);
    ASSERT_EQ(kinds(list),
              (std::vector<std::pair<QString, qint64>>{
                  {QStringLiteral("expense_category"), categoryNamed(books(), QStringLiteral("Bank xizmati"))->id},
                  {QStringLiteral("payment"), later.id}}));
    EXPECT_DOUBLE_EQ(list[0].score, 0.6);
    EXPECT_EQ(readableTextIn(AppLang::Uz, list[0].label), QStringLiteral("Bank xizmati (komissiya)"));
    EXPECT_EQ(readableTextIn(AppLang::Ru, list[0].label), QStringLiteral("Услуги банка (комиссия)"));
    EXPECT_EQ(list[0].amount, rest);

    // The same word and amount on an incoming line give no fee proposal, and the outgoing record
    // added above is not offered to it either.
    const qint64 in =
        addLine({.amount = rest, .date = day, .purpose = QStringLiteral("komissiya qaytarildi")});
    EXPECT_TRUE(suggest(in).empty());
}

TEST_F(DemoBankSuggest, MatchedLineStillGetsProposalsOfNothing)
{
    const QDate day(2026, 3, 10);
    const qint64 id = addLine({.amount = som(100), .date = day, .docNumber = QStringLiteral("D-77")});
    const MoneyRecord used = addRecord(FakeData::bank3(), som(100), day);
    // Uses up the whole 100 of both the line and the record, so nothing is left on the line for
    // the next proposal.
    awaitTask(api.matchBankLine(id, {{used.id, som(100)}}, testWriteKey(key())));
    const MoneyRecord other =
        addRecord(FakeData::bank3(), som(100), day, OperationType::OtherIn, {}, QStringLiteral("D-77"));

    const std::vector<MatchSuggestion> list = suggest(id);
    // The matched record is gone from the answer, and the other one gets in by its document
    // number.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, other.id);
    // The amount is capped by what the line has left, which is zero. The exact-amount reason is
    // absent as well, although record and line are both 100, because the comparison uses the
    // remainder.
    EXPECT_EQ(list[0].amount, Money());
    EXPECT_FALSE(said(list[0].why).join(u'|').contains(QStringLiteral("Aniq summa")));

    // An unknown line is refused with a code, so a caller can tell it from a line that has no
    // suggestions, which answers with an empty list.
    EXPECT_EQ(refusal(api.bankLineSuggestions(99999)).code, QStringLiteral("NOT_FOUND"));
}

} // namespace bank_suggest_test
