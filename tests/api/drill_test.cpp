/*
 * Checks how a drill, the condition that opens the money journal from a report line, is read from
 * JSON and turned into journal filters. Drill::maybe reads one from a JSON value, forYearLine maps
 * a report key to one, and NameAmount either takes the drill it was sent or derives one from its
 * own fields. The rule behind many of the cases is that an unreadable condition gives no drill at
 * all, since an empty filter would open everything.
 */
#include "api/json_rules.h"
#include "api/models/drill.h"

#include <gtest/gtest.h>

namespace drill_test {

using namespace orv;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

// The filter map as "key=value;..." so a whole map, with its order, is one comparison.
std::string filtersOf(const Drill &d)
{
    std::string out;
    for (const auto &[k, v] : d.toMoneyFilters())
        out += k.toStdString() + "=" + v.toStdString() + ";";
    return out;
}

// "none" keeps an absent drill apart from a present one without filters, which would print as an
// empty string.
std::string filtersOf(const std::optional<Drill> &d)
{
    return d ? filtersOf(*d) : std::string("none");
}

} // namespace

TEST(Drill, MaybeAndFilters)
{
    // Output order is fixed as operation_type, category_id, account, internal, whatever the source
    // order. False excludes internal transfers, while true asks for the two transfer types, unless
    // an explicit operation_type is given, which then wins. The number 1 reads as true and the
    // text "yes" as false. A fractional id is cut, so 4.9 gives 4.
    const std::vector<std::pair<const char *, std::string>> cases = {
        {R"(5)", "none"},
        {R"(null)", "none"},
        {R"({})", "none"},
        {R"({"operation_type": ""})", "none"},
        {R"({"internal": null})", "none"},
        {R"({"internal": false})", "internal=exclude;"},
        {R"({"internal": true})", "operation_type=transfer_in,transfer_out;"},
        {R"({"internal": "yes"})", "internal=exclude;"},
        {R"({"internal": 1})", "operation_type=transfer_in,transfer_out;"},
        {R"({"category_id": "17"})", "category_id=17;"},
        {R"({"category_id": "abc"})", "none"},
        {R"({"category_id": 4.9})", "category_id=4;"},
        {R"({"account": "bank:3"})", "account=bank:3;"},
        {R"({"operation_type": "owner_in", "internal": false})", "operation_type=owner_in;internal=exclude;"},
        {R"({"operation_type": "owner_in", "internal": true})", "operation_type=owner_in;"},
        {R"({"internal": false, "account": "cashbox:1", "category_id": 2, "operation_type": "a,b"})",
         "operation_type=a,b;category_id=2;account=cashbox:1;internal=exclude;"},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(filtersOf(Drill::maybe(parsed(json))), expected) << json;
}

TEST(Drill, EmptyConstructedDrillHasNoFilters)
{
    // A drill built by hand may be empty, whereas maybe() returns nothing for an empty object.
    EXPECT_TRUE(Drill{}.toMoneyFilters().isEmpty());
}

TEST(Drill, YearLineKeys)
{
    // Some lines sum several operation types, so their filter must list them all: other_in also
    // covers supplier refunds. Computed lines such as net and closing open nothing, and keys match
    // by exact case.
    const std::vector<std::pair<QString, std::string>> cases = {
        {"customer_in", "operation_type=customer_in;"},
        {"other_in", "operation_type=other_in,supplier_refund_in;"},
        {"owner_in", "operation_type=owner_in;"},
        {"expense_out", "operation_type=expense_out,other_out,bank_fee_out;"},
        {"salary_out", "operation_type=salary_out,advance_out;"},
        {"supplier_out", "operation_type=supplier_out;"},
        {"owner_out", "operation_type=owner_out;"},
        {"internal_transfers", "operation_type=transfer_in,transfer_out;"},
        {"net", "none"},
        {"closing", "none"},
        {"", "none"},
        {"Customer_in", "none"},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(filtersOf(Drill::forYearLine(key)), expected) << key.toStdString();
    // Comparing the drills themselves shows that this line is built from the internal flag, which
    // the filter text alone would not reveal.
    EXPECT_EQ(Drill::forYearLine("internal_transfers"), Drill::ofInternal(true));
}

TEST(NameAmount, LabelWinsAndCategoryGivesDrill)
{
    // Without an operation type or a key of its own, the line uses its category id as the key, in
    // text form "4".
    const NameAmount a = NameAmount::fromJson(
        parsed(R"({"label": "Rent", "name": "Other", "amount": "10.00", "category_id": 4, "count": "3"})"));
    EXPECT_EQ(a.name, "Rent");
    EXPECT_EQ(a.amount, Money::som(10));
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.key, "4");
    EXPECT_EQ(a.direction, Direction::Inflow); // a key is present, "direction" missing: the fallback
    EXPECT_EQ(a.drill, Drill::ofCategory(4));

    // A drill sent with the line goes before the one its category would give.
    const NameAmount withDrill = NameAmount::fromJson(
        parsed(R"({"label": "Rent", "amount": 1, "category_id": 4, "drill": {"account": "bank:2"}})"));
    EXPECT_EQ(withDrill.drill, Drill::ofAccount("bank:2"));
}

TEST(NameAmount, KeysDirectionAndDerivedDrill)
{
    // Operation type goes before category for both the key and the drill, so category 9 plays no
    // part here.
    const NameAmount byType = NameAmount::fromJson(parsed(
        R"({"name": "Sales", "amount": 5, "operation_type": "customer_in", "category_id": 9, "direction": "out"})"));
    EXPECT_EQ(byType.key, "customer_in");
    EXPECT_EQ(byType.direction, Direction::Outflow);
    EXPECT_EQ(byType.drill, Drill::ofOperationType("customer_in"));

    // An explicit key identifies the line but is no filter, so no drill is derived from it.
    const NameAmount plain = NameAmount::fromJson(parsed(R"({"amount": 5, "direction": "out", "key": "x"})"));
    EXPECT_EQ(plain.name, "");
    EXPECT_EQ(plain.key, "x");
    EXPECT_FALSE(plain.drill);

    // Direction depends on the key: with none, even a readable "out" is dropped.
    const NameAmount noKey = NameAmount::fromJson(parsed(R"({"amount": 5, "direction": "out"})"));
    EXPECT_FALSE(noKey.key);
    EXPECT_FALSE(noKey.direction);

    // A line whose condition cannot be read does not open the whole journal.
    EXPECT_FALSE(NameAmount::fromJson(parsed(R"({"amount": 1, "category_id": "abc"})")).drill);
    EXPECT_FALSE(NameAmount::fromJson(parsed(R"({"amount": 1, "operation_type": ""})")).drill);
}

TEST(NameAmount, MissingAmountIsZeroButUnreadableFails)
{
    EXPECT_EQ(NameAmount::fromJson(parsed(R"({"name": "x"})")).amount, Money());
    // A value that is not an object decodes like an empty one and does not throw.
    EXPECT_EQ(NameAmount::fromJson(parsed(R"("not an object")")).amount, Money());
    EXPECT_THROW(NameAmount::fromJson(parsed(R"({"amount": "ten"})")), BadAmountException);
}

} // namespace drill_test
