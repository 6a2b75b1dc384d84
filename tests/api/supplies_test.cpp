/*
 * Pins down the arithmetic and the wire form of supplies, where amounts must come out exact to the
 * hundredth. The decimal and rounding tests fix one rule, halves away from zero on the number as
 * written, and the line calculation and the decoding of amounts rest on it. The remaining tests
 * cover defaults, lenient reading, which supplies may be edited, and how items and price lines are
 * encoded. Expected amounts are compared as text, so no double takes part in the check.
 */
#include "api/json_write.h"
#include "api/models/supplies.h"

#include <gtest/gtest.h>

#include <cmath>

namespace supplies_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

// Turns a literal into an amount rounded to two decimals. The parse result is dereferenced
// unchecked, so the text must be a valid number.
Money amount(const char *text)
{
    return roundSupplyCents(*DecimalNumber::parse(QString::fromLatin1(text)));
}

// Runs both ways of pricing a line. With a price, cost is price × quantity and VAT is added on
// top; without one, the entered total already contains the VAT. The sale is the total plus markup,
// plus freight, which gets no markup: 112.00 × 1.10 + 5 = 128.20.
TEST(SupplyLineCalc, ComputesOneLine)
{
    // Amounts and prices as typed; every figure is exact tiyin.
    const struct
    {
        const char *freight;
        double markup;
        // Only a price above zero selects price mode; 0 and -5 both leave the line to its entered
        // total.
        const char *price;
        double quantity;
        const char *total;
        double vatPercent;
        const char *wantVat, *wantTotal, *wantSale;
        // False when there is neither a positive price nor a total. The sale then still shows the
        // freight alone, 7.50.
        bool valid;
    } cases[] = {
        {"5", 10, "0", 1, "112.00", 12, "12.00", "112.00", "128.20", true},
        {"0", 0, "10.005", 3, "0", 12, "3.60", "33.62", "33.62", true}, // cost 30.015 rounds to 30.02
        {"0", 0, "10", 2, "500", 12, "2.40", "22.40", "22.40", true},   // the price wins over the entered total
        {"7.5", 25, "0", 4, "0", 12, "0.00", "0.00", "7.50", false},
        {"0", 10, "-5", 1, "112", 12, "12.00", "112.00", "123.20", true},
        // Total mode: 0.70 × 12 ÷ 112 is 0.075 exactly, a half that rounds up (through a double it
        // is 0.07499… and gave 0.07).
        {"0", 0, "0", 1, "0.70", 12, "0.08", "0.70", "0.70", true},
        // 1.005 and 2.675 as net costs: halves of the number as written.
        {"0", 0, "1.005", 1, "0", 0, "0.00", "1.01", "1.01", true},
        {"0", 0, "2.675", 1, "0", 0, "0.00", "2.68", "2.68", true},
        {"0", 0, "0.10025", 20, "0", 0, "0.00", "2.01", "2.01", true},
        // A fractional quantity times a price, and a sale of 1.1 × 0.05 = 0.055.
        {"0", 10, "0.1", 0.5, "0", 0, "0.00", "0.05", "0.06", true},
        {"0", 12.5, "0", 1, "1000", 12.5, "111.11", "1000.00", "1125.00", true},
    };
    for (const auto &c : cases) {
        const SupplyLineCalc r = SupplyLineCalc::of(amount(c.freight), c.markup, *DecimalNumber::parse(QString::fromLatin1(c.price)),
                                                    c.quantity, amount(c.total), c.vatPercent);
        EXPECT_EQ(r.vat.toStdString(), c.wantVat) << c.price << " " << c.total;
        EXPECT_EQ(r.total.toStdString(), c.wantTotal) << c.price << " " << c.total;
        EXPECT_EQ(r.sale.toStdString(), c.wantSale) << c.price << " " << c.total;
        EXPECT_EQ(r.valid, c.valid) << c.price << " " << c.total;
    }
}

TEST(SupplyRounding, HalvesAwayFromZeroOnTheNumberAsWritten)
{
    const struct
    {
        // As a double 1.005 lies slightly below the half and would round to 1.00. The conversion
        // goes by its decimal digits, so it gives 1.01.
        double real;
        const char *want;
    } cases[] = {
        {1.005, "1.01"},     {2.675, "2.68"},   {-2.675, "-2.68"}, {0.075, "0.08"},  {0.0749, "0.07"},
        {1.0049999, "1.00"}, {0.004, "0.00"},   {-0.005, "-0.01"}, {30.015, "30.02"}, {1e-7, "0.00"},
        {123456789012.345, "123456789012.35"}, {1e21, "1000000000000000000000.00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(roundSupplyCents(DecimalNumber::of(c.real)).toStdString(), c.want) << c.real;
        // Both routes to an amount must agree, or the same number could differ by 0.01 depending
        // on the call.
        EXPECT_EQ(DecimalNumber::of(c.real).toMoney().toStdString(), c.want) << c.real << ": one rule";
    }
    // The two-argument form rounds a quotient: 7 ÷ 3 gives 2.33. A zero divisor yields 0.00
    // instead of failing.
    EXPECT_EQ(roundSupplyCents(7, 3).toStdString(), "2.33");
    EXPECT_EQ(roundSupplyCents(-1, 200).toStdString(), "-0.01") << "-0.005 is a half";
    EXPECT_EQ(roundSupplyCents(1, 0).toStdString(), "0.00");
}

// The exact decimal's text (the wire form of a price or a percent) and its order.
TEST(DecimalNumberText, PlainDigitsWithoutTrailingZerosAndExactOrder)
{
    const struct
    {
        const char *in;
        const char *text;
    } cases[] = {
        {"12.50", "12.5"}, {"-0.05", "-0.05"},  {"4000000", "4000000"}, {"4000000.000", "4000000"},
        {".5", "0.5"},     {"-.005", "-0.005"}, {"0.0", "0"},           {"10.005", "10.005"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecimalNumber::parse(QString::fromLatin1(c.in))->toString().toStdString(), c.text) << c.in;
    // The two differ only in the eighteenth decimal, which a double can't hold next to 100, so the
    // comparison must be exact.
    EXPECT_LT(DecimalNumber(100), *DecimalNumber::parse(u"100.000000000000000001"));
    // The second argument is the number of decimals: this is -1 at the thirtieth place, tiny but
    // still below zero.
    EXPECT_GT(DecimalNumber(0), DecimalNumber(-1, 30));
    // Equality goes by value, not by stored digits: 125 with one decimal equals 12.500. Scaled to
    // three decimals its digits are 12500.
    EXPECT_EQ(DecimalNumber(125, 1), *DecimalNumber::parse(u"12.500"));
    EXPECT_EQ(DecimalNumber(125, 1).digitsAt(3), BigInt(12500));
}

TEST(Supply, AmountsDecodeAsWritten)
{
    // Amounts come as numbers, as text and with a decimal comma; unreadable text becomes zero.
    const Supply s = Supply::fromJson(parse(R"({"cost_total": 1.005, "vat_total": "2,675", "sale_total": 10,
        "freight_total": "x", "items": [{"price": 10.005, "cost_total": "0.075", "freight": 2.675}]})"));
    EXPECT_EQ(s.costTotal.toStdString(), "1.01");
    EXPECT_EQ(s.vatTotal.toStdString(), "2.68");
    EXPECT_EQ(s.saleTotal.toStdString(), "10.00");
    EXPECT_TRUE(s.freightTotal.isZero()) << "decoding never fails";
    ASSERT_EQ(s.items.size(), 1);
    EXPECT_EQ(s.items[0].price, DecimalNumber(10005, 3)) << "a unit price keeps its third decimal";
    EXPECT_EQ(s.items[0].costTotal.toStdString(), "0.08");
    EXPECT_EQ(s.items[0].freight.toStdString(), "2.68");
    // Price and cost part ways here: the price keeps 10.005, while the cost of 0.075 was already
    // rounded to 0.08 on decoding.
    EXPECT_EQ(s.items[0].toJson()["price"].dump(), R"("10.005")") << "a price goes as its exact text";
    EXPECT_EQ(s.items[0].toJson()["cost_total"].dump(), R"("0.08")");
}

TEST(Supply, DefaultsAndEditable)
{
    const Supply s = Supply::fromJson(Json::object());
    EXPECT_EQ(s.status, "received");
    EXPECT_EQ(s.department, "ofset");
    EXPECT_EQ(s.vatPercent, 12.0);
    EXPECT_EQ(s.markupPercent, 10.0);
    // The default status alone is not enough; without can_price the supply stays closed.
    EXPECT_FALSE(s.editable());

    // Editing needs can_price to read as true, and a supply that is neither imported nor already
    // priced. 1, "1" and "true" count as true, "yes" does not.
    const struct
    {
        const char *json;
        bool editable;
    } cases[] = {
        {R"({"can_price": true})", true},
        {R"({"can_price": "1"})", true},
        {R"({"can_price": "true"})", true},
        {R"({"can_price": 1})", true},
        {R"({"can_price": "yes"})", false},
        {R"({"can_price": true, "source": "import"})", false},
        {R"({"can_price": true, "status": "priced"})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Supply::fromJson(parse(c.json)).editable(), c.editable) << c.json;
    EXPECT_TRUE(Supply::fromJson(parse(R"({"status": "priced"})")).isPriced());
}

TEST(Supply, RealsReadACommaAsThePoint)
{
    // The comma is read as the decimal point and outer spaces are ignored. "1,234.5" would then
    // have two points, so it falls back to the default 12, as do null and true.
    const struct
    {
        Json value;
        double want;
    } cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5},  {" 7 ", 7.0}, {15, 15.0},
        {"abc", 12.0},  {nullptr, 12.0}, {true, 12.0}, {"1,234.5", 12.0},
    };
    for (const auto &c : cases) {
        Json j = Json::object();
        j["vat_percent"] = c.value;
        EXPECT_EQ(Supply::fromJson(j).vatPercent, c.want) << c.value.dump();
    }
}

TEST(Supply, ItemsAndTheirWireForm)
{
    // The bare 5 is not an object and is skipped, which makes the item with id 4 the second one.
    const Supply s = Supply::fromJson(parse(R"({"items": [{"id": 3, "material_id": "11", "code": "P-1",
        "name": "Qogʻoz", "unit": "kg", "quantity": "2,5", "price": 1000}, 5, {"id": 4, "material_id": null}]})"));
    ASSERT_EQ(s.items.size(), 2);
    EXPECT_EQ(s.items[0].materialId, 11);
    EXPECT_EQ(s.items[0].quantity, 2.5);
    EXPECT_FALSE(s.items[1].materialId);
    // Fixes key order and types: quantities go as numbers, price and amounts as text. The price
    // keeps its own digits, "1000", while amounts have two decimals.
    EXPECT_EQ(
        s.items[0].toJson().dump(),
        R"({"id":3,"material_id":11,"code":"P-1","name":"Qogʻoz","unit":"kg","stock_unit":"",)"
        R"("quantity":2.5,"price":"1000","freight":"0.00","vat_amount":"0.00","cost_total":"0.00","sale_total":"0.00",)"
        R"("stock_qty":0.0})");
    EXPECT_EQ(s.items[1].toJson()["material_id"].dump(), "null");
    // Unreadable text gives 0, unlike null, which leaves the id unset.
    EXPECT_EQ(SupplyItem::fromJson(parse(R"({"material_id": "x"})")).materialId, 0);
}

// Money keeps its two decimals even as a number, so an empty amount is written 0.00, while 105
// with one decimal is 10.5.
TEST(SupplyPriceLine, WireForm)
{
    // The server reads these members as numbers: they go as number tokens with the decimals' own digits.
    EXPECT_EQ(writeJson((SupplyPriceLine{7, DecimalNumber(105, 1), Money(), Money::som(3)}).toJson()),
              R"({"id":7,"price":10.5,"total":0.00,"freight":3.00})");
}

TEST(SupplyConfig, FirmsAndMaterials)
{
    // Each firm entry keeps its place: an object gives its name or an empty text, null gives an
    // empty text, and 7 becomes "7". Materials must be objects, so "y" is dropped and {} stays.
    const SupplyConfig c = SupplyConfig::fromJson(
        parse(R"({"can_price": 1, "firms": [{"id": 1}, null, 7, {"name": "Ofset"}, "Fleksa"],
        "materials": [{"id": 1, "code": "x"}, "y", {}], "markup_percent": "15,5"})"));
    EXPECT_TRUE(c.canPrice);
    EXPECT_EQ(c.firms, QStringList({"", "", "7", "Ofset", "Fleksa"}));
    EXPECT_EQ(c.materials.size(), 2);
    EXPECT_EQ(c.markupPercent, 15.5);
    const SupplyConfig empty = SupplyConfig::fromJson(parse(R"({"firms": "Ofset"})"));
    EXPECT_EQ(empty.markupPercent, 10.0);
    EXPECT_TRUE(empty.firms.isEmpty());
}

} // namespace supplies_test
