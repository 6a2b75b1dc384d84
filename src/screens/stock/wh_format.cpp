/*
 * Turns numbers, money, periods and JSON rows into the strings, queries and table shapes of the
 * warehouse screens. The rows of a report table are keyed objects, and movementRows() builds the
 * same kind from the movement journal; columns() decides which keys show and in what order, head()
 * names a column and cell() writes a value. columns() and cell() both ask moneyCell() what counts
 * as money, so the side a column stands on agrees with how its cells are written. Period gives one
 * choice of year and month as dates, instants and query text, which reportQuery() puts into a
 * request.
 */
#include "screens/stock/wh_format.h"

#include "api/json_rules.h"
#include "api/models/supplies.h"
#include "l10n/l10n.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/stock/stock_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orv::wh {

// Rounding works on the absolute value and the sign comes back from v at the end, so 2.5 gives 3
// and -2.5 gives −3. With dec 0, 1234567.5 becomes 1234568, and a space goes in wherever the count
// of digits left divides by three: "1 234 568". NaN and infinity are written as zero.
QString n(double v, int dec)
{
    if (!std::isfinite(v))
        v = 0;
    const double scale = std::pow(10.0, dec);
    const double rounded = std::round(std::fabs(v) * scale) / scale;
    // Leaving here keeps the minus off a value that rounds away: -0.004 with two decimals is
    // "0,00".
    if (rounded == 0)
        return dec > 0 ? QStringLiteral("0,") + QString(dec, u'0') : QStringLiteral("0");
    QString digits = QString::number(rounded, 'f', dec);
    QString whole = digits.section(u'.', 0, 0);
    const QString frac = dec > 0 ? digits.section(u'.', 1, 1) : QString();
    QString grouped;
    for (int i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u' ';
        grouped += whole.at(i);
    }
    // A decimal comma, as every number on the screens is written.
    return (v < 0 ? QString(QChar(0x2212)) : QString()) + grouped + (dec > 0 ? u',' + frac : QString());
}

namespace {

// Digits of a whole number grouped by three with plain spaces.
QString grouped(const BigInt &whole)
{
    const QString digits = QString::fromStdString(whole.str());
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u' ';
        out += digits.at(i);
    }
    return out;
}

QString minusIf(bool negative)
{
    return negative ? QString(QChar(0x2212)) : QString();
}

} // namespace

QString n(const Money &v)
{
    const BigInt whole = v.roundedSomAbs();
    if (whole.is_zero())
        return QStringLiteral("0");
    return minusIf(v.isNegative()) + grouped(whole);
}

// The whole part is cut here and not rounded: 1234.56 gives "1 234,56", where a rounded part would
// read 1 235. Tiyin are padded to two digits, so 5 is written ",05".
QString sum(const Money &v)
{
    if (v.tiyinAbs() == 0)
        return n(v);
    return minusIf(v.isNegative()) + grouped(v.wholeSomAbs()) + u',' +
           QStringLiteral("%1").arg(v.tiyinAbs(), 2, 10, QChar(u'0'));
}

// The value is tried with no decimals, then with one: 3 gives "3", 2.5 gives "2,5" and 2.25 falls
// through to "2,25".
QString q(double a)
{
    if (a == std::round(a))
        return n(a, 0);
    if (a * 10 == std::round(a * 10))
        return n(a, 1);
    return n(a, 2);
}

namespace {

QString text(const Json &v)
{
    return v.is_null() ? QString() : jr::textForm(v);
}

} // namespace

Period::Period(int year, std::optional<int> month)
    : year(year)
    , month(month)
{
}

QDate Period::from() const
{
    return QDate(year, month.value_or(1), 1);
}

// A month forward and a day back lets the calendar find the length: February 2024 goes to 1 March
// and back to 29 February.
QDate Period::to() const
{
    if (!month)
        return QDate(year, 12, 31);
    return QDate(year, *month, 1).addMonths(1).addDays(-1);
}

QString Period::ledgerMonth(const QDate &today) const
{
    return QStringLiteral("%1-%2").arg(year, 4, 10, QChar(u'0')).arg(month.value_or(today.month()), 2, 10, QChar(u'0'));
}

QString Period::report() const
{
    if (!month)
        return QString::number(year);
    return QStringLiteral("%1-%2").arg(year, 4, 10, QChar(u'0')).arg(*month, 2, 10, QChar(u'0'));
}

// For December 2024 the next period starts on 1 January 2025, so the end is 23:59:59 on 31
// December.
std::pair<QDateTime, QDateTime> Period::range() const
{
    const QDate first = from();
    const QDate next = month ? first.addMonths(1) : QDate(year + 1, 1, 1);
    return {QDateTime(first, QTime(0, 0)), QDateTime(next, QTime(0, 0)).addSecs(-1)};
}

// "month" is the one group that is reworded, to year and month together; other names go on as they
// are. The review queue is sent without a group whatever is chosen.
WhReportQuery reportQuery(const QString &tab, const QString &group, const QString &search, int page,
                          const Period &period)
{
    WhReportQuery r;
    r.period = period.report();
    if (tab != QLatin1String("review-queue") && group != QLatin1String("none"))
        r.groupBy = group == QLatin1String("month") ? QStringLiteral("year,month") : group;
    r.search = search.trimmed();
    r.page = page;
    r.perPage = 100;
    return r;
}

std::vector<Json> movementRows(const std::vector<WhMovement> &moves)
{
    std::vector<Json> rows;
    for (const WhMovement &e : moves) {
        Json row = Json::object();
        row["moved_at"] = utf8(e.createdAt);
        row["material"] = utf8(e.materialCode + QStringLiteral(" · ") + e.materialName);
        const std::string key = "whr.dir." + e.direction.toStdString();
        row["direction"] = utf8(L10n::hasIn(AppLang::Uz, key) ? orv::tr(key) : e.direction);
        row["quantity"] = e.quantity;
        row["unit"] = utf8(unitWord(e.materialUnit));
        // Money goes as its exact decimal text: the price rounded to the tiyin as the supplies round
        // it (1,005 shows 1,01), never through a binary real.
        row["unit_price"] = moneyToJson(roundSupplyCents(e.unitPrice));
        row["amount"] = moneyToJson(e.amount());
        // The key is left out and not set to null, so columns() gives the journal a weight column
        // only when some movement has a weight.
        if (e.weightKg)
            row["weight_kg"] = *e.weightKg;
        row["reason"] = utf8(e.reason);
        row["created_by_name"] = utf8(e.createdByName);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Column> columns(const std::vector<Json> &rows)
{
    QStringList keys;
    bool rowsCount = false;
    for (const Json &row : rows)
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (key == QLatin1String("rows_count")) {
                rowsCount = true;
                continue;
            }
            if (key == QLatin1String("sort_key") || key == QLatin1String("month_num") || key.endsWith(QLatin1String("_id")))
                continue;
            if (!keys.contains(key))
                keys << key;
        }
    std::vector<Column> texts, numbers;
    for (const QString &key : keys) {
        const std::string k = key.toStdString();
        // The first value that is not null decides for the whole column, and a key that is null in
        // every row counts as numeric. A string such as "12.50" makes its column numeric through
        // moneyCell().
        std::optional<bool> numeric;
        for (const Json &row : rows) {
            const Json &v = jr::at(row, k);
            if (!v.is_null()) {
                numeric = v.is_number() || moneyCell(key, v).has_value();
                break;
            }
        }
        (numeric.value_or(true) ? numbers : texts).push_back({key, numeric.value_or(true)});
    }
    std::vector<Column> out = texts;
    out.insert(out.end(), numbers.begin(), numbers.end());
    if (rowsCount)
        out.push_back({QStringLiteral("rows_count"), true});
    return out;
}

QString head(const QString &key)
{
    const std::string k = "whr.col." + key.toStdString();
    if (L10n::hasIn(AppLang::Uz, k))
        return orv::tr(k);
    QString h = key;
    h.replace(u'_', u' ');
    if (!h.isEmpty())
        h[0] = h[0].toUpper();
    return h;
}

std::optional<Money> moneyCell(const QString &key, const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    // Under these two keys the text goes to the parser whatever its form; under another key a text
    // such as "1234" fails the pattern below and stays text.
    if (key == QLatin1String("unit_price") || key == QLatin1String("amount"))
        return Money::tryParse(text(value));
    // Under any other key, the wire form of an amount with tiyin: digits, a point, two decimals.
    static const QRegularExpression wire(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+\\.[0-9]{2}")));
    if (!wire.match(text(value)).hasMatch())
        return std::nullopt;
    return Money::tryParse(text(value));
}

QString cell(const QString &key, const Json &value)
{
    if (value.is_null())
        return QStringLiteral("—");
    if (const std::optional<Money> money = moneyCell(key, value))
        return sum(*money);
    if (value.is_number()) {
        const bool grams = key.endsWith(QLatin1String("_g"));
        double v = value.get<double>();
        if (grams)
            v /= 1000;
        // Grams get two decimals in every case, so 1500 under a key ending in _g is "1,50". Other
        // numbers get them only with a fraction: 12 is "12" and 12.5 is "12,50".
        const int dec = grams || v != std::floor(v) ? 2 : 0;
        return n(v, dec);
    }
    const QString s = text(value);
    if (key == QLatin1String("moved_at") || (s.size() > 19 && s.contains(u'T'))) {
        // A time the server wrote, on the firm's clock as every screen shows a date and time.
        if (const std::optional<QDateTime> t = Fmt::parseDate(s); t && t->isValid())
            return Fmt::dateTime(*t);
    }
    if (s.size() > 19 && s.contains(u'T')) {
        QString cut = s.left(16);
        const int t = int(cut.indexOf(u'T'));
        if (t >= 0)
            cut[t] = u' ';
        return cut;
    }
    return s;
}

} // namespace orv::wh
