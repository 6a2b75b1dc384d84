// Supplies: the seeded documents, their list and the pricing that computes their totals.
#include "api/models/supplies.h"
#include "demo_fixture.h"

#include <limits>

namespace supplies_test {

using namespace orv;
using namespace orv::test;

namespace {

// A zero price or total means "not given". Total and freight are rounded to cents here, but the
// price is passed on unrounded, which the tests on half a cent depend on.
SupplyPriceLine priceLine(qint64 id, double price, double total = 0, double freight = 0)
{
    SupplyPriceLine l;
    l.id = id;
    l.price = DecimalNumber::of(price);
    l.total = roundSupplyCents(DecimalNumber::of(total));
    l.freight = roundSupplyCents(DecimalNumber::of(freight));
    return l;
}

// Tests price a supply through the API and then read it back from the list, so they check what was
// stored and not just the answer.
class DemoSupplies : public DemoTest
{
protected:
    Supply supply(qint64 id)
    {
        // The list is fetched anew on each call and a copy is returned, so a supply read before a
        // pricing can be compared with one read after it.
        for (const Supply &s : awaitTask(api.supplies(ListQuery())).rows)
            if (s.id == id)
                return s;
        // Throwing fails the test at once, where an empty supply would lead to misleading
        // mismatches.
        throw std::runtime_error("no such supply");
    }
    QString price(qint64 id, QList<SupplyPriceLine> lines, double vat = 12)
    {
        // The answer is the supply's status after the pricing: "received" while an item still
        // lacks a price, otherwise "priced".
        return awaitTask(api.priceSupply(id, std::move(lines), vat));
    }
};

TEST_F(DemoSupplies, TheSeedIsListedNewestFirstAndFiltered)
{
    const Paged<Supply> all = awaitTask(api.supplies(ListQuery()));
    ASSERT_EQ(all.total, 3);
    EXPECT_EQ(all.rows[0].id, 3001);
    EXPECT_EQ(all.rows[2].id, 3003);
    EXPECT_TRUE(all.rows[0].canPrice) << "the accountant may price";
    EXPECT_EQ(all.rows[2].saleTotal.toStdString(), "18630000.00");

    ListQuery priced;
    priced.filters.insert(QStringLiteral("status"), QStringLiteral("priced"));
    const Paged<Supply> onlyPriced = awaitTask(api.supplies(priced));
    ASSERT_EQ(onlyPriced.total, 1);
    EXPECT_EQ(onlyPriced.rows[0].id, 3003);

    ListQuery spec;
    // The blanks around the search text must be ignored for this to find the supply.
    spec.search = QStringLiteral(" sp-118 ");
    EXPECT_EQ(awaitTask(api.supplies(spec)).rows.at(0).id, 3001);

    const QDate docDay = QDate(2026, 3, 15); // 3002: three days before the 18th
    // The two queries pin the boundary from both sides: "to" on the document day keeps 3002, and
    // "from" on the next day drops it.
    ListQuery to;
    to.to = docDay;
    QList<qint64> ids;
    for (const Supply &s : awaitTask(api.supplies(to)).rows)
        ids.append(s.id);
    EXPECT_EQ(ids, QList<qint64>({3002, 3003})) << "a to date on the document day keeps it";
    ListQuery from;
    from.from = docDay.addDays(1);
    ids.clear();
    for (const Supply &s : awaitTask(api.supplies(from)).rows)
        ids.append(s.id);
    EXPECT_EQ(ids, QList<qint64>({3001}));

    // Supplies are the firm's books: a cashier reads none of them.
    signIn(QStringLiteral("kassir"));
    // The sign-in stays in force for the rest of the test, so this check comes last.
    EXPECT_EQ(refusal(api.supplies(ListQuery())).status, 403);
    EXPECT_EQ(refusal(api.supplyConfig()).status, 403);
}

// Every supplier a supply names, and every firm the pricing offers, is one of the firm's suppliers:
// a name of its own would point at a party no supplier screen, debt or act knows.
TEST_F(DemoSupplies, EveryNamedSupplierIsAmongTheSuppliers)
{
    QStringList suppliers;
    for (const Counterparty &s : ledger().suppliers)
        suppliers << s.name;
    QStringList named;
    for (const Supply &s : awaitTask(api.supplies(ListQuery())).rows)
        named << s.supplier;
    for (const QString &firm : awaitTask(api.supplyConfig()).firms)
        named << firm;
    // With no names at all the loop below would pass without checking anything.
    ASSERT_FALSE(named.isEmpty());
    for (const QString &name : named)
        EXPECT_TRUE(suppliers.contains(name)) << name.toStdString() << " is no supplier of the firm";
}

TEST_F(DemoSupplies, PricingComputesLinesAndTotals)
{
    // Just one of the two items gets a price, so the supply stays received and has no pricing
    // time.
    EXPECT_EQ(price(3001, {priceLine(1, 12000)}), u"received")
        << "the second item has neither price nor cost";
    EXPECT_FALSE(supply(3001).pricedAt);

    // The clock moves so that the pricing time can be told from the moment of the first call.
    clock.advanceMs(60'000);
    EXPECT_EQ(price(3001, {priceLine(1, 12000, 0, 50000), priceLine(2, 0, 11200), priceLine(99, 5)}),
              u"priced");
    const Supply s = supply(3001);
    EXPECT_EQ(s.pricedAt, clock.now());
    ASSERT_EQ(s.items.size(), 2);
    // 1250 kg × 12 000 = 15 000 000 net, VAT 1 800 000, cost 16 800 000, sale 1.1 × cost + freight.
    EXPECT_EQ(s.items[0].vatAmount.toStdString(), "1800000.00");
    EXPECT_EQ(s.items[0].costTotal.toStdString(), "16800000.00");
    EXPECT_EQ(s.items[0].saleTotal.toStdString(), "18530000.00");
    // A gross total of 11 200 at 12 % holds 1 200 of VAT.
    EXPECT_EQ(s.items[1].vatAmount.toStdString(), "1200.00");
    EXPECT_EQ(s.items[1].costTotal.toStdString(), "11200.00");
    EXPECT_EQ(s.items[1].saleTotal.toStdString(), "12320.00");
    // The totals add up the items: 16 800 000 + 11 200. The freight of 50 000 is missing from the
    // cost and the VAT, and appears in the sale total and in its own sum.
    EXPECT_EQ(s.costTotal.toStdString(), "16811200.00");
    EXPECT_EQ(s.vatTotal.toStdString(), "1801200.00");
    EXPECT_EQ(s.saleTotal.toStdString(), "18542320.00");
    EXPECT_EQ(s.freightTotal.toStdString(), "50000.00");
    EXPECT_EQ(s.items[0].stockQty, 7500.0) << "the item keeps its own fields";

    // 20 kg × 1 000 is 20 000 net, and 12 % VAT makes 22 400; the total of 999 999 given beside
    // the price is ignored.
    EXPECT_EQ(price(3002, {priceLine(3, 1000, 999999)}), u"priced");
    EXPECT_EQ(supply(3002).items[0].costTotal.toStdString(), "22400.00") << "a price wins over a total";
    EXPECT_EQ(supply(3002).status, u"priced") << "the answer leaves the stored status in place";
}

TEST_F(DemoSupplies, RepricingWithoutLinesKeepsTheTotals)
{
    const Supply before = supply(3003);
    clock.advanceMs(1000);
    // An empty list leaves the stored item prices as they are, so just the pricing time moves.
    EXPECT_EQ(price(3003, {}), u"priced");
    const Supply after = supply(3003);
    EXPECT_EQ(after.costTotal, before.costTotal);
    EXPECT_EQ(after.saleTotal, before.saleTotal);
    EXPECT_EQ(after.vatTotal, before.vatTotal);
    EXPECT_EQ(after.pricedAt, clock.now());
}

TEST_F(DemoSupplies, HalfACentRoundsAwayFromZero)
{
    // 20 kg × 0.10025 is 2.005 as written, but its binary value lies just below, where rounding
    // the product × 100 would give 2.00.
    EXPECT_EQ(price(3002, {priceLine(3, 0.10025)}, 0), u"priced");
    // VAT is 0 here, so the cost total is the rounded product itself.
    EXPECT_EQ(supply(3002).items[0].costTotal.toStdString(), "2.01");
    // 20 × 0.05125 is 1.025, exactly half a cent. Rounding halves to the even digit would give
    // 1.02.
    EXPECT_EQ(price(3002, {priceLine(3, 0.05125)}, 0), u"priced");
    EXPECT_EQ(supply(3002).items[0].costTotal.toStdString(), "1.03");
}

TEST_F(DemoSupplies, RefusalsChangeNothing)
{
    signIn(QStringLiteral("kassir"));
    // The unknown supply gets the same refusal as the existing one, so the role is checked before
    // the lookup and a cashier cannot learn which numbers exist.
    for (const qint64 id : {3001, 4242}) {
        const ApiError e = refusal(api.priceSupply(id, {priceLine(1, 100)}, 12));
        EXPECT_EQ(e.code, u"FORBIDDEN") << id;
        EXPECT_EQ(e.status, 403);
    }
    signIn(QStringLiteral("zevardor"));
    // Signed in with the right to price, the same unknown number is now reported as not found.
    const ApiError missing = refusal(api.priceSupply(4242, {}, 12));
    EXPECT_EQ(missing.code, u"NOT_FOUND");
    EXPECT_EQ(missing.message, u"Naqladnoy topilmadi");
    // Negative amounts are refused down to a single cent of freight. At -100 % VAT the factor 1 +
    // vat / 100 is 0, so no net amount could be taken out of a gross total. Write the rates as
    // doubles: the pairs must share one type for the list to compile.
    for (const auto &[lines, vat] :
         {std::pair{QList<SupplyPriceLine>{priceLine(1, 0, -1)}, 12.0},
          std::pair{QList<SupplyPriceLine>{priceLine(1, -5)}, 12.0},
          std::pair{QList<SupplyPriceLine>{priceLine(1, 5, 0, -0.01)}, 12.0},
          std::pair{QList<SupplyPriceLine>{}, std::numeric_limits<double>::infinity()},
          std::pair{QList<SupplyPriceLine>{}, -100.0}})
        EXPECT_EQ(refusal(api.priceSupply(3001, lines, vat)).code, u"VALIDATION_FAILED");
    // After all the refusals the supply still has the status and the VAT rate of the seed.
    EXPECT_EQ(supply(3001).status, u"received");
    EXPECT_EQ(supply(3001).vatPercent, 12.0);
}

} // namespace

} // namespace supplies_test
