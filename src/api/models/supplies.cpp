#include "api/models/supplies.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"

#include <charconv>
#include <cmath>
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
    t.replace(u',', u'.');
    return parseReal(t).value_or(fallback);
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
    if (const Json &firms = jr::at(json, "firms"); firms.is_array())
        for (const Json &firm : firms)
            c.firms.append(jr::s(firm.is_object() ? jr::at(firm, "name") : firm));
    for (const Json &m : jr::list(jr::at(json, "materials")))
        c.materials.append(SupplyMaterial::fromJson(m));
    return c;
}

SupplyItem SupplyItem::fromJson(const Json &json)
{
    SupplyItem it;
    it.id = jr::i(jr::at(json, "id"));
    if (const Json &material = jr::at(json, "material_id"); !material.is_null())
        it.materialId = jr::i(material);
    it.code = jr::s(jr::at(json, "code"));
    it.name = jr::s(jr::at(json, "name"));
    it.unit = jr::s(jr::at(json, "unit"));
    it.stockUnit = jr::s(jr::at(json, "stock_unit"));
    it.quantity = real(jr::at(json, "quantity"));
    it.price = real(jr::at(json, "price"));
    it.freight = real(jr::at(json, "freight"));
    it.vatAmount = real(jr::at(json, "vat_amount"));
    it.costTotal = real(jr::at(json, "cost_total"));
    it.saleTotal = real(jr::at(json, "sale_total"));
    it.stockQty = real(jr::at(json, "stock_qty"));
    return it;
}

Json SupplyItem::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["material_id"] = materialId ? Json(*materialId) : Json();
    j["code"] = code.toStdString();
    j["name"] = name.toStdString();
    j["unit"] = unit.toStdString();
    j["stock_unit"] = stockUnit.toStdString();
    j["quantity"] = quantity;
    j["price"] = price;
    j["freight"] = freight;
    j["vat_amount"] = vatAmount;
    j["cost_total"] = costTotal;
    j["sale_total"] = saleTotal;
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
    s.costTotal = real(jr::at(json, "cost_total"));
    s.vatTotal = real(jr::at(json, "vat_total"));
    s.saleTotal = real(jr::at(json, "sale_total"));
    s.freightTotal = real(jr::at(json, "freight_total"));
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
    return canPrice && !isPriced() && source != u"import";
}

Json SupplyPriceLine::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["price"] = price;
    j["total"] = total;
    j["freight"] = freight;
    return j;
}

SupplyLineCalc SupplyLineCalc::of(double freight, double markupPercent, double price, double quantity,
                                  double total, double vatPercent)
{
    SupplyLineCalc c;
    if (total > 0 && !std::isnan(price) && !(price > 0)) {
        c.vat = roundSupplyCents(total * vatPercent / (vatPercent + 100));
        c.total = total;
        c.valid = true;
    } else if (price > 0) {
        const double cost = roundSupplyCents(quantity * price);
        c.vat = roundSupplyCents(vatPercent * cost / 100);
        c.total = roundSupplyCents(cost + c.vat);
        c.valid = true;
    }
    c.sale = roundSupplyCents((1 + markupPercent / 100) * c.total + freight);
    return c;
}

double roundSupplyCents(double x)
{
    if (!std::isfinite(x))
        return x;
    // The shortest text that reads back as x is the number as written: 1.005 stays "1.005" where
    // x * 100 is the binary 100.49999…, so the cents come from the digits, not from a product.
    char buffer[48];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::fixed);
    const std::string_view text(buffer, std::size_t(end - buffer));
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (error != std::errc() || whole.size() > 15)
        return std::round(x * 100) / 100;
    qint64 cents = 0;
    for (const char c : whole)
        cents = cents * 10 + (c - '0');
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    for (std::size_t i = 0; i < 2; ++i)
        cents = cents * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (fraction.size() > 2 && fraction[2] >= '5')
        ++cents;
    const double value = double(cents) / 100;
    return x < 0 ? -value : value;
}

} // namespace orv
