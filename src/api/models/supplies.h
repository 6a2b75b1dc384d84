#pragma once

#include "api/json.h"
#include "money/money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// Amounts in the supply records are Money; quantities and percentages are reals. A unit price may
// carry more decimals than a tiyin (10.005 soʻm a sheet), so it is an exact DecimalNumber. Every
// figure of a line is computed exactly and rounded once, to whole tiyin. The wire keeps plain reals.

// An exact decimal number: digits × 10^−scale. A real enters through the shortest text that reads
// back as it, which is the number as written: 1.005 is 1005 × 10^−3, not the binary 1.00499…
class DecimalNumber
{
public:
    DecimalNumber() = default;
    DecimalNumber(BigInt digits, int scale);
    DecimalNumber(qint64 whole); // NOLINT(google-explicit-constructor): 12 is the number 12
    // Not finite → zero.
    static DecimalNumber of(double x);
    static DecimalNumber of(const Money &m);
    // [+-]? (digits [. digits*] | . digits), nothing else; none for any other text.
    static std::optional<DecimalNumber> parse(QStringView text);

    const BigInt &digits() const { return m_digits; }
    int scale() const { return m_scale; }
    int sign() const { return m_digits.sign(); }
    bool isPositive() const { return sign() > 0; }
    bool isNegative() const { return sign() < 0; }
    double toDouble() const;

    DecimalNumber operator+(const DecimalNumber &o) const;
    DecimalNumber operator-(const DecimalNumber &o) const;
    DecimalNumber operator*(const DecimalNumber &o) const;
    friend bool operator==(const DecimalNumber &a, const DecimalNumber &b) { return (a - b).sign() == 0; }

private:
    BigInt m_digits;
    int m_scale = 0;
};

// The wire form of a price or an amount in these records: a real number.
Json supplyRealToJson(const DecimalNumber &x);
Json supplyRealToJson(const Money &m);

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
