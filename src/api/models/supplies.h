#pragma once

#include "api/json.h"
#include "money/decimal_number.h"
#include "money/money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// Amounts in the supply records are Money; quantities and percentages are reals. A unit price may
// carry more decimals than a tiyin (10.005 soʻm a sheet), so it is an exact DecimalNumber. Every
// figure of a line is computed exactly and rounded once, to whole tiyin. Prices and amounts travel as
// exact decimal texts, as every amount of the contract does; quantities and percentages as numbers.

// The wire form of a price ("10.005") or an amount ("1234.50") in these records.
Json supplyDecimalToJson(const DecimalNumber &x);
Json supplyDecimalToJson(const Money &m);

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
    DecimalNumber price; // per unit, without VAT
    Money freight;
    Money vatAmount;
    Money costTotal; // with VAT
    Money saleTotal;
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
    Money costTotal;
    Money vatTotal;
    Money saleTotal;
    Money freightTotal;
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

// The one rounding rule of supply figures, in the client and in the demo's books: the exact
// value to whole tiyin, halves away from zero. 1.005 gives 1.01 and 2.675 gives 2.68 (where
// std::round(x * 100) / 100 sees the binary 1.00499… and 2.67499… and rounds them down).
Money roundSupplyCents(const DecimalNumber &x);
// numerator ÷ denominator, rounded the same way; a zero denominator gives zero.
Money roundSupplyCents(const DecimalNumber &numerator, const DecimalNumber &denominator);

// One line of a pricing request, built from what the user typed.
struct SupplyPriceLine
{
    qint64 id = 0;
    DecimalNumber price; // per unit, without VAT
    Money total;         // gross, with VAT
    Money freight;

    Json toJson() const;
};

// The computed values of one pricing line.
struct SupplyLineCalc
{
    Money vat;
    Money total; // gross cost with VAT
    Money sale;
    bool valid = false;

    // A price above 0 wins over an entered gross total. Every result is computed exactly from the
    // numbers as written and rounded once by roundSupplyCents, the one rule of the preview and of
    // the demo's books.
    static SupplyLineCalc of(const Money &freight, double markupPercent, const DecimalNumber &price,
                             double quantity, const Money &total, double vatPercent);
};

} // namespace orv
