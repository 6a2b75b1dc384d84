#pragma once

#include "api/json.h"
#include "api/ordered_map.h"
#include "money/decimal_number.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct AccountRef;
struct Ref;

// The one failure of amount decoding: an amount that is present but cannot be read.
class BadAmountException : public std::exception
{
public:
    explicit BadAmountException(Json value);

    const QString &message() const { return m_message; }
    const Json &value() const { return m_value; }
    // The text shown to users: the offending value, cut to 40 characters, inside the localized message.
    QString userMessage() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    Json m_value;
    std::string m_what;
};

// The JSON forms of an amount. Reading: integer = whole soʻm, real = soʻm rounded to tiyin, text =
// Money::tryParse, null = zero; anything unreadable throws BadAmountException.
Money moneyFromJson(const Json &value);
// Writing: the plain decimal text ("-1234.50"), the wire form.
inline Json moneyToJson(const Money &m)
{
    return Json(m.toStdString());
}
// An object of named amounts; keeps numbers and plain decimal texts, in source order.
OrderedMap<Money> moneyMap(const Json &json);

struct YearMonth
{
    int year = 0;
    int month = 0;
    friend bool operator==(const YearMonth &, const YearMonth &) = default;
};

// The value rules every record decoder is built from. Decoding is tolerant: a missing, null or
// ill-typed value gives the rule's default; only the amount rules throw (BadAmountException).
// Every function accepts any JSON value; a record's fromJson reads members through at(), which
// gives null for an absent key or a non-object, so an ill-typed nested object decodes as empty.
namespace jr {

const Json &null();
// The member `key` of an object, or null when absent or when `obj` is no object.
const Json &at(const Json &obj, std::string_view key);

// Told of every member a decoder asks for (through at(), firstOf() and has()), present or not. The
// wire contract tests hold what the client reads against the server's documented answers; the
// program sets none. One watch at a time; null removes it.
using MemberWatch = void (*)(void *context, const Json &obj, std::string_view key);
void setMemberWatch(MemberWatch watch, void *context);
// Alternatives: the first of the keys whose value is not null (a present empty text counts).
const Json &firstOf(const Json &obj, std::initializer_list<std::string_view> keys);

// The text form: a text as is, an integer in digits, a real shortest round-trip (5.0 stays 5.0),
// true/false, null as "null", arrays and objects as their JSON text.
QString textForm(const Json &v);

QString s(const Json &v, const QString &fallback = {});       // text rule
std::optional<QString> sn(const Json &v);                     // optional text rule
std::optional<QString> str(const Json &v);                    // trimmed text rule
qint64 i(const Json &v, qint64 fallback = 0);                 // integer rule (reals truncate)
qint64 intRounded(const Json &v, qint64 fallback = 0);        // rounding integer rule
std::optional<qint64> in(const Json &v);                      // optional integer rule
bool b(const Json &v);                                        // flag rule
bool bLenient(const Json &v, bool fallback = false);          // lenient flag rule
double d(const Json &v, double fallback = 0.0);               // real rule
std::optional<double> dn(const Json &v);                      // optional real rule
Money m(const Json &v);                                       // amount rule (throws)
std::optional<Money> mn(const Json &v);                       // optional amount rule (throws)
std::optional<Money> moneyOrNull(const Json &v);              // amount-or-nothing rule
Money mLenient(const Json &v);                                // lenient amount rule (never throws)
// Optional lenient amount rule: none for null, a flag or anything that reads as no amount.
std::optional<Money> mnLenient(const Json &v);
// Optional exact real rule: a number as written (1.005 stays 1.005), or a text that reads as one
// (blanks around it, "," or "." as the point); none for null and for anything else.
std::optional<DecimalNumber> decimalOrNull(const Json &v);
std::optional<QDateTime> dt(const Json &v);                   // date rule (Fmt::parseDate of the text form)
Json map(const Json &v);                                      // map rule: an object or {}
std::vector<Json> list(const Json &v);                        // list rule: objects only
std::vector<Json> paddedList(const Json &v);                  // padded list rule: non-objects → {}
QString name(const Json &v);                                  // name rule: full_name, else name
AccountRef bankRef(const Json &v);                            // bank reference rule
// Reference rule: an object, a number, or the separate id and name values.
std::optional<Ref> ref(const Json &value, const Json &id = null(), const Json &name = null());
// "yyyy-mm" at the start of the text, unchecked; otherwise the current local month (Clock).
YearMonth parseMonth(const Json &v);

// Converts each object element of an array, in order (the list rule without copies).
template<class F>
auto listOf(const Json &v, F convert) -> std::vector<decltype(convert(v))>
{
    std::vector<decltype(convert(v))> out;
    if (!v.is_array())
        return out;
    out.reserve(v.size());
    for (const Json &e : v)
        if (e.is_object())
            out.push_back(convert(e));
    return out;
}

// Amounts and counts of a totals object: texts that are amounts go to amounts, numbers (truncated)
// to counts, everything else is dropped.
struct SplitTotals
{
    OrderedMap<Money> amounts;
    OrderedMap<qint64> counts;
};
SplitTotals splitTotals(const Json &v);

// Encoding helpers for request bodies: an empty text travels as null; a day as yyyy-mm-dd or null.
Json textOrNull(const QString &s);
Json isoDateOrNull(const std::optional<QDateTime> &d);
// A text as a JSON string (empty stays empty).
Json text(const QString &s);
// Sets the member to the trimmed text, unless that is blank.
void putTrimmed(Json &j, const char *key, const QString &text);

// Whether the value is an object with the member `key` (null members included).
bool has(const Json &obj, const char *key);
// The text forms of an array's elements; anything else gives an empty list.
QStringList textList(const Json &v);
// The date rule, or now (Clock) when the value is no date.
QDateTime dateOrNow(const Json &v);

} // namespace jr
} // namespace orv
