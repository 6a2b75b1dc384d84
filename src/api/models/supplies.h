#pragma once

#include "api/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// Amounts in the supply records are plain reals in soʻm, not Money: the warehouse prices them with
// fractional quantities and rounds each result to 0.01 itself.

// One material the user may price; the client keeps nothing of it but its presence.
struct SupplyMaterial
{
    static SupplyMaterial fromJson(const Json &json);
};

// The user's pricing right and defaults.
struct SupplyConfig
{
    bool canPrice = false;
    double markupPercent = 10.0;
    QStringList firms;
    QList<SupplyMaterial> materials;

    static SupplyConfig fromJson(const Json &json);
};

// One line of a supply.
struct SupplyItem
{
    qint64 id = 0;
    std::optional<qint64> materialId;
    QString code;
    QString name;
    QString unit;
    QString stockUnit;
    double quantity = 0;
    double price = 0; // per unit, without VAT
    double freight = 0;
    double vatAmount = 0;
    double costTotal = 0; // with VAT
    double saleTotal = 0;
    double stockQty = 0; // the quantity in the stock unit

    static SupplyItem fromJson(const Json &json);
    Json toJson() const;
};

// A goods-received document from a supplier.
struct Supply
{
    qint64 id = 0;
    QString number;
    std::optional<QDateTime> docDate;
    QString supplier;
    QString specNumber;
    double vatPercent = 12.0;
    double markupPercent = 10.0;
    double costTotal = 0;
    double vatTotal = 0;
    double saleTotal = 0;
    double freightTotal = 0;
    QString status = QStringLiteral("received");
    QString department = QStringLiteral("ofset");
    QString source;
    std::optional<QDateTime> pricedAt;
    bool canPrice = false;
    QString createdBy;
    QString note;
    QList<SupplyItem> items;

    static Supply fromJson(const Json &json);

    bool isPriced() const;
    // Priceable by this user: allowed, not yet priced and not imported from a spreadsheet.
    bool editable() const;
};

// Rounds to 0.01, halves away from zero, on the number as written: 1.005 gives 1.01 (where
// std::round(x * 100) / 100 sees the binary 1.00499… and gives 1.00), 2.675 gives 2.68.
double roundSupplyCents(double x);

// One line of a pricing request, built from what the user typed.
struct SupplyPriceLine
{
    qint64 id = 0;
    double price = 0; // per unit, without VAT
    double total = 0; // gross, with VAT
    double freight = 0;

    Json toJson() const;
};

// The computed values of one pricing line.
struct SupplyLineCalc
{
    double vat = 0;
    double total = 0; // gross cost with VAT
    double sale = 0;
    bool valid = false;

    // A price above 0 wins over an entered gross total; NaN stands for a value not entered and
    // compares false. Every result is rounded by roundSupplyCents, the one rule of the preview and
    // of the demo's books.
    static SupplyLineCalc of(double freight, double markupPercent, double price, double quantity,
                             double total, double vatPercent);
};

} // namespace orv
