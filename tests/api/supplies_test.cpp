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

TEST(SupplyLineCalc, ComputesOneLine)
{
    const double nan = std::nan("");
    const struct
    {
        double freight, markup, price, quantity, total, vatPercent;
        double wantVat, wantTotal, wantSale;
        bool valid;
    } cases[] = {
        {5, 10, 0, 1, 112.00, 12, 12.00, 112.00, 128.20, true},
        {0, 0, 10.005, 3, 0, 12, 3.60, 33.62, 33.62, true}, // cost 30.015 rounds to 30.02
        {0, 0, 10, 2, 500, 12, 2.40, 22.40, 22.40, true},   // the price wins over the entered total
        {7.5, 25, 0, 4, 0, 12, 0, 0, 7.50, false},
        {0.005, 0, 0, 0, 0, 12, 0, 0, 0.01, false},
        {0, 10, nan, 1, 112, 12, 0, 0, 0, false}, // a price that is not a number blocks the gross path
        {0, 10, -5, 1, 112, 12, 12.00, 112.00, 123.20, true},
        {0, 10, 0, 1, nan, 12, 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        const SupplyLineCalc r =
            SupplyLineCalc::of(c.freight, c.markup, c.price, c.quantity, c.total, c.vatPercent);
        EXPECT_DOUBLE_EQ(r.vat, c.wantVat) << c.price << " " << c.total;
        EXPECT_DOUBLE_EQ(r.total, c.wantTotal) << c.price << " " << c.total;
        EXPECT_DOUBLE_EQ(r.sale, c.wantSale) << c.price << " " << c.total;
        EXPECT_EQ(r.valid, c.valid) << c.price << " " << c.total;
    }
}

TEST(Supply, DefaultsAndEditable)
{
    const Supply s = Supply::fromJson(Json::object());
    EXPECT_EQ(s.status, "received");
    EXPECT_EQ(s.department, "ofset");
    EXPECT_EQ(s.vatPercent, 12.0);
    EXPECT_EQ(s.markupPercent, 10.0);
    EXPECT_FALSE(s.editable());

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
    const Supply s = Supply::fromJson(parse(R"({"items": [{"id": 3, "material_id": "11", "code": "P-1",
        "name": "Qogʻoz", "unit": "kg", "quantity": "2,5", "price": 1000}, 5, {"id": 4, "material_id": null}]})"));
    ASSERT_EQ(s.items.size(), 2);
    EXPECT_EQ(s.items[0].materialId, 11);
    EXPECT_EQ(s.items[0].quantity, 2.5);
    EXPECT_FALSE(s.items[1].materialId);
    EXPECT_EQ(
        s.items[0].toJson().dump(),
        R"({"id":3,"material_id":11,"code":"P-1","name":"Qogʻoz","unit":"kg","stock_unit":"",)"
        R"("quantity":2.5,"price":1000.0,"freight":0.0,"vat_amount":0.0,"cost_total":0.0,"sale_total":0.0,)"
        R"("stock_qty":0.0})");
    EXPECT_EQ(s.items[1].toJson()["material_id"].dump(), "null");
    EXPECT_EQ(SupplyItem::fromJson(parse(R"({"material_id": "x"})")).materialId, 0);
}

TEST(SupplyPriceLine, WireForm)
{
    EXPECT_EQ((SupplyPriceLine{7, 10.5, 0, 3}).toJson().dump(),
              R"({"id":7,"price":10.5,"total":0.0,"freight":3.0})");
}

TEST(SupplyConfig, FirmsAndMaterials)
{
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
