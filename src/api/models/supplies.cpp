/*
 * Decodes supply documents and their lines, encodes pricing lines, and computes the VAT, gross
 * cost and sale figure of a line. Prices and amounts are read through an exact decimal, while
 * quantities and percentages are read as doubles and become decimals for the calculation. Amounts
 * are rounded to whole tiyin by roundSupplyCents, both on reading and in SupplyLineCalc::of. There
 * each step builds on the rounded result of the one before: VAT on the cost, the sale figure on
 * the gross total.
 */
#include "api/models/supplies.h"

#include "api/json_rules.h"
#include "api/json_write.h"
#include "l10n/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace orv {

namespace {

// This file's real rule reads a comma as the decimal point ("12,5" is 12.5).
double real(const Json &v, double fallback = 0.0)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_null())
        return fallback;
    QString t = jr::textForm(v);
    // A comma is never a thousands separator here: "1,250" reads as 1.25.
    t.replace(u',', u'.');
    return parseReal(t).value_or(fallback);
}

// The exact value of a real member: a number as written, or a text read by the decimal grammar
// ("," or "." as the point); anything else is zero.
DecimalNumber exact(const Json &v)
{
    // Whole numbers bypass double, which holds them exactly only up to 2^53. The unsigned case is
    // split off so that a value above the qint64 range does not wrap to a negative one.
    if (v.is_number_integer())
        return v.is_number_unsigned() ? DecimalNumber(BigInt(v.get<quint64>()), 0)
                                      : DecimalNumber(BigInt(v.get<qint64>()), 0);
    if (v.is_number())
        return DecimalNumber::of(v.get<double>());
    if (v.is_null())
        return {};
    QString t = removeEcmaSpaces(jr::textForm(v));
    t.replace(u',', u'.');
    if (std::optional<DecimalNumber> d = DecimalNumber::parse(t))
        return *d;
    // Exponent forms and the like: the real rule, then the number as written.
    return DecimalNumber::of(parseReal(t).value_or(0.0));
}

Money amount(const Json &v)
{
    // Unit prices must not pass through here: rounding would turn 10.005 into 10.01.
    // SupplyItem::fromJson reads them with exact() instead.
    return roundSupplyCents(exact(v));
}

} // namespace

SupplyMaterial SupplyMaterial::fromJson(const Json &)
{
    // "id", "code", "name" and "unit" arrive too; nothing of them is used.
    return {};
}

SupplyConfig SupplyConfig::fromJson(const Json &json)
{
    SupplyConfig c;
    c.canPrice = jr::b(jr::at(json, "can_price"));
    c.markupPercent = real(jr::at(json, "markup_percent"), 10.0);
    // An entry may be an object with a "name" or the name itself.
    if (const Json &firms = jr::at(json, "firms"); firms.is_array())
        for (const Json &firm : firms)
            c.firms.append(jr::s(firm.is_object() ? jr::at(firm, "name") : firm));
    // Each record is empty, so the length of the list is all it tells.
    for (const Json &m : jr::list(jr::at(json, "materials")))
        c.materials.append(SupplyMaterial::fromJson(m));
    return c;
}

SupplyItem SupplyItem::fromJson(const Json &json)
{
    SupplyItem it;
    it.id = jr::i(jr::at(json, "id"));
    // Null has to stay "no material"; a plain jr::i result could not express that.
    if (const Json &material = jr::at(json, "material_id"); !material.is_null())
        it.materialId = jr::i(material);
    it.code = jr::s(jr::at(json, "code"));
    it.name = jr::s(jr::at(json, "name"));
    it.unit = jr::s(jr::at(json, "unit"));
    it.stockUnit = jr::s(jr::at(json, "stock_unit"));
    it.quantity = real(jr::at(json, "quantity"));
    it.price = exact(jr::at(json, "price"));
    it.freight = amount(jr::at(json, "freight"));
    it.vatAmount = amount(jr::at(json, "vat_amount"));
    it.costTotal = amount(jr::at(json, "cost_total"));
    it.saleTotal = amount(jr::at(json, "sale_total"));
    it.stockQty = real(jr::at(json, "stock_qty"));
    return it;
}

Json SupplyItem::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    // An absent material is written as null, which fromJson reads back as absent.
    j["material_id"] = materialId ? Json(*materialId) : Json();
    j["code"] = code.toStdString();
    j["name"] = name.toStdString();
    j["unit"] = unit.toStdString();
    j["stock_unit"] = stockUnit.toStdString();
    j["quantity"] = quantity;
    j["price"] = supplyDecimalToJson(price);
    j["freight"] = supplyDecimalToJson(freight);
    j["vat_amount"] = supplyDecimalToJson(vatAmount);
    j["cost_total"] = supplyDecimalToJson(costTotal);
    j["sale_total"] = supplyDecimalToJson(saleTotal);
    j["stock_qty"] = stockQty;
    return j;
}

Supply Supply::fromJson(const Json &json)
{
    Supply s;
    s.id = jr::i(jr::at(json, "id"));
    s.number = jr::s(jr::at(json, "number"));
    s.docDate = jr::dt(jr::at(json, "doc_date"));
    s.supplier = jr::s(jr::at(json, "supplier"));
    s.specNumber = jr::s(jr::at(json, "spec_number"));
    s.vatPercent = real(jr::at(json, "vat_percent"), 12.0);
    s.markupPercent = real(jr::at(json, "markup_percent"), 10.0);
    s.costTotal = amount(jr::at(json, "cost_total"));
    s.vatTotal = amount(jr::at(json, "vat_total"));
    s.saleTotal = amount(jr::at(json, "sale_total"));
    s.freightTotal = amount(jr::at(json, "freight_total"));
    s.status = jr::s(jr::at(json, "status"), QStringLiteral("received"));
    s.department = jr::s(jr::at(json, "department"), QStringLiteral("ofset"));
    s.source = jr::s(jr::at(json, "source"));
    s.pricedAt = jr::dt(jr::at(json, "priced_at"));
    s.canPrice = jr::b(jr::at(json, "can_price"));
    s.createdBy = jr::s(jr::at(json, "created_by"));
    s.note = jr::s(jr::at(json, "note"));
    for (const Json &item : jr::list(jr::at(json, "items")))
        s.items.append(SupplyItem::fromJson(item));
    return s;
}

bool Supply::isPriced() const
{
    return status == u"priced";
}

bool Supply::editable() const
{
    // The right tested is the document's own can_price, not the one in SupplyConfig. A supply with
    // an empty source counts as not imported.
    return canPrice && !isPriced() && source != u"import";
}

Json SupplyPriceLine::toJson() const
{
    // The server reads the figures of a priced line as numbers: each goes with its exact digits.
    Json j = Json::object();
    j["id"] = id;
    j["price"] = exactNumber(price);
    j["total"] = exactNumber(total);
    j["freight"] = exactNumber(freight);
    return j;
}

SupplyLineCalc SupplyLineCalc::of(const Money &freight, double markupPercent, const DecimalNumber &price,
                                  double quantity, const Money &total, double vatPercent)
{
    // Example with price 10.005, quantity 10, VAT 12 %, markup 10 % and freight 5: cost 100.05,
    // VAT 12.006 rounded to 12.01, total 112.06, and sale (110 × 112.06 + 500) ÷ 100 = 128.266,
    // rounded to 128.27. With neither a price nor a total above 0, valid stays false and the sale
    // figure is just the freight, so callers must check valid first.
    const DecimalNumber vatRate = DecimalNumber::of(vatPercent);
    SupplyLineCalc c;
    if (total.isPositive() && !price.isPositive()) {
        // The entered total already contains the VAT, so the tax is taken out of it: 112 at 12 %
        // gives 112 × 12 ÷ 112 = 12. The total itself is kept as typed.
        c.vat = roundSupplyCents(DecimalNumber::of(total) * vatRate, vatRate + 100);
        c.total = total;
        c.valid = true;
    } else if (price.isPositive()) {
        // The cost is rounded before VAT is taken from it, so that cost and VAT, both in whole
        // tiyin, add up exactly to the total.
        const Money cost = roundSupplyCents(DecimalNumber::of(quantity) * price);
        c.vat = roundSupplyCents(vatRate * DecimalNumber::of(cost), 100);
        c.total = cost + c.vat;
        c.valid = true;
    }
    // (1 + markup ÷ 100) × total + freight, as one fraction over 100.
    c.sale = roundSupplyCents((DecimalNumber::of(markupPercent) + 100) * DecimalNumber::of(c.total) +
                                  DecimalNumber::of(freight) * 100,
                              100);
    return c;
}

Json supplyDecimalToJson(const DecimalNumber &x)
{
    return Json(x.toString().toStdString());
}

Json supplyDecimalToJson(const Money &m)
{
    return moneyToJson(m);
}

Money roundSupplyCents(const DecimalNumber &x)
{
    // Relies on toMoney rounding halves away from zero; the fraction form below must keep the same
    // rule, since one line's figures use both.
    return x.toMoney();
}

Money roundSupplyCents(const DecimalNumber &numerator, const DecimalNumber &denominator)
{
    // Reached with a VAT rate of −100, where the divisor vatRate + 100 is zero.
    if (denominator.sign() == 0)
        return {};
    // numerator ÷ denominator × 100 as a fraction of whole numbers over one scale.
    const int s = std::max(numerator.scale(), denominator.scale());
    // One common scale cancels out of the division. At scale 1, 12826.6 ÷ 100 becomes 128266 over
    // 1000; times 100 that is 12826.6 tiyin, which rounds to 12827.
    BigInt num = numerator.digitsAt(s) * 100;
    BigInt den = denominator.digitsAt(s);
    // The rounding below needs a positive divisor, so its sign moves to the numerator.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    // Integer division cuts toward zero, so the half is added to a magnitude and the sign put back
    // at the end.
    if (negative)
        num = -num;
    // Half away from zero: add half the divisor to the magnitude, then cut.
    BigInt tiyin = (num * 2 + den) / (den * 2);
    // Doubling both sides avoids halving an odd divisor: 7 over 3 gives (14 + 3) ÷ 6 = 2, and 5
    // over 2 gives (10 + 2) ÷ 4 = 3. With the sign restored, −5 over 2 gives −3.
    return Money::fromMinor(negative ? BigInt(-tiyin) : tiyin);
}

} // namespace orv
