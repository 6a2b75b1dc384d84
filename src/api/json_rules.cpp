/*
 * Converts loosely typed wire JSON into text, numbers, flags, money, dates and references, and
 * turns a few values back into JSON. Lookups go through at(), which answers a shared null for
 * whatever is absent, so a missing member and a null one look alike to the converters. Text is
 * made by textForm(), integers by integerOf() and money by moneyFromJson(); the last refuses bad
 * amounts with BadAmountException, which the lenient money readers catch. A global watch, when
 * set, is told of the lookups made by at() and has().
 */
#include "api/json_rules.h"

#include "api/refs.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/firm_clock.h"
#include "platform/clock.h"

#include <cmath>
#include <limits>

namespace orv::jr {

namespace {

QString fromStd(const std::string &s)
{
    // The length is passed along, so a NUL inside the string does not cut it short.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A double truncated (or rounded) into 64 bits; out of range or NaN gives nothing.
std::optional<qint64> realToInt(double x, bool round)
{
    if (!std::isfinite(x))
        return std::nullopt;
    // Truncation goes towards zero, -2.7 to -2; std::round takes halves away from zero, 2.5 to 3
    // and -2.5 to -3.
    const double r = round ? std::round(x) : std::trunc(x);
    // The bounds are -2^63 and 2^63, both exact as doubles. The lower one fits qint64 and the
    // upper one does not, hence < and >=. Casting a value outside them would be undefined
    // behaviour.
    if (r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        return std::nullopt;
    return static_cast<qint64>(r);
}

std::optional<qint64> unsignedToInt(const Json &v)
{
    const quint64 u = v.get<quint64>();
    if (u > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(u);
}

// `round` matters only for reals; strings and other kinds are read by parseInteger() from their
// text form.
std::optional<qint64> integerOf(const Json &v, bool round)
{
    switch (v.type()) {
    // Answered here so that null does not reach the parser as the word "null".
    case Json::value_t::null:
        return std::nullopt;
    case Json::value_t::number_integer:
        return v.get<qint64>();
    case Json::value_t::number_unsigned:
        return unsignedToInt(v);
    case Json::value_t::number_float:
        return realToInt(v.get<double>(), round);
    default:
        return parseInteger(textForm(v));
    }
}

MemberWatch g_memberWatch = nullptr;
void *g_memberWatchContext = nullptr;

} // namespace

// The context is only stored and handed back to the watch, so it must stay valid while the watch
// is set. A null watch turns watching off.
void setMemberWatch(MemberWatch watch, void *context)
{
    g_memberWatch = watch;
    g_memberWatchContext = context;
}

// One object for the whole run, so that at() and firstOf() can return a reference even when
// nothing was found.
const Json &null()
{
    static const Json n;
    return n;
}

// The result points into `obj` or at the shared null: it holds only while `obj` lives unchanged.
// Because a non-object gives null, nested lookups can be chained without checks between them.
const Json &at(const Json &obj, std::string_view key)
{
    // Told before the type check, so the watch also learns of lookups that find nothing.
    if (g_memberWatch) [[unlikely]]
        g_memberWatch(g_memberWatchContext, obj, key);
    if (!obj.is_object())
        return null();
    auto it = obj.find(key);
    return it == obj.end() ? null() : *it;
}

// Only null and absent members are passed over; 0, false and an empty string count as found. With
// {"id":null,"bank_account_id":7} the keys of bankRef() give 7.
const Json &firstOf(const Json &obj, std::initializer_list<std::string_view> keys)
{
    for (std::string_view k : keys) {
        const Json &v = at(obj, k);
        if (!v.is_null())
            return v;
    }
    return null();
}

// Strings come without quote marks and null becomes the word "null", so callers that treat null as
// absent must test for it first.
QString textForm(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::string:
        return fromStd(v.get_ref<const std::string &>());
    case Json::value_t::boolean:
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(v.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(v.get<quint64>());
    case Json::value_t::number_float:
        return realText(v.get<double>());
    default:
        // Compact JSON for arrays and objects. The replace handler substitutes invalid UTF-8,
        // where the default one would throw.
        return fromStd(v.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

// The fallback stands in for null only; an empty string stays empty.
QString s(const Json &v, const QString &fallback)
{
    return v.is_null() ? fallback : textForm(v);
}

// Empty text counts as absent, but text of blanks is kept as it is; str() trims it and gives
// nothing.
std::optional<QString> sn(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    QString t = textForm(v);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QString> str(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    const QString t = textForm(v);
    // A view into `t`, which must live until toString() has made the copy.
    const QStringView trimmed = ecmaTrimmed(t);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed.toString();
}

// Cuts a fraction off, where intRounded() rounds it: 2.7 gives 2 here and 3 there. The fallback
// covers null, unreadable text and numbers beyond 64 signed bits alike; in() keeps those cases
// visible as nothing.
qint64 i(const Json &v, qint64 fallback)
{
    return integerOf(v, false).value_or(fallback);
}

qint64 intRounded(const Json &v, qint64 fallback)
{
    return integerOf(v, true).value_or(fallback);
}

std::optional<qint64> in(const Json &v)
{
    return integerOf(v, false);
}

// Strict: only true, the number 1 and the exact texts "1" and "true" count, so 2 and "TRUE" are
// false.
bool b(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::boolean:
        return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return v.get<qint64>() == 1;
    case Json::value_t::number_float:
        return v.get<double>() == 1.0;
    case Json::value_t::string: {
        const std::string &t = v.get_ref<const std::string &>();
        return t == "1" || t == "true";
    }
    default:
        return false;
    }
}

// Differs from b() in that any nonzero number is true and null takes the fallback. Unrecognised
// text is false, not the fallback.
bool bLenient(const Json &v, bool fallback)
{
    switch (v.type()) {
    case Json::value_t::null:
        return fallback;
    case Json::value_t::boolean:
        return v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return v.get<qint64>() != 0;
    case Json::value_t::number_float:
        return v.get<double>() != 0.0;
    default: {
        const QString t = textForm(v);
        return t == u"true" || t == u"1";
    }
    }
}

// Numbers are taken directly, other kinds through their text; the fallback applies when
// parseReal() finds no number.
double d(const Json &v, double fallback)
{
    if (v.is_number())
        return v.get<double>();
    return parseReal(v.is_null() ? QString() : textForm(v)).value_or(fallback);
}

std::optional<double> dn(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    if (v.is_number())
        return v.get<double>();
    return parseReal(textForm(v));
}

// Null counts as zero and a bad amount throws; mn() differs only in giving nothing for null.
Money m(const Json &v)
{
    return moneyFromJson(v);
}

std::optional<Money> mn(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    return moneyFromJson(v);
}

std::optional<Money> moneyOrNull(const Json &v)
{
    // moneyFromJson() would throw on a boolean, so it is taken out first and treated as no amount.
    if (v.is_boolean())
        return std::nullopt;
    return mn(v);
}

// Hides bad amounts as zero; mnLenient() gives nothing instead, which keeps them apart from a real
// zero.
Money mLenient(const Json &v)
{
    try {
        return moneyFromJson(v);
    } catch (const BadAmountException &) {
        return Money::zero();
    }
}

std::optional<Money> mnLenient(const Json &v)
{
    try {
        return moneyOrNull(v);
    } catch (const BadAmountException &) {
        return std::nullopt;
    }
}

// Integers are passed on as 64-bit values and not through a double, which holds whole numbers
// exactly only up to 2^53.
std::optional<DecimalNumber> decimalOrNull(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::number_unsigned:
        return DecimalNumber(BigInt(v.get<quint64>()), 0);
    case Json::value_t::number_integer:
        return DecimalNumber(BigInt(v.get<qint64>()), 0);
    case Json::value_t::number_float:
        if (!std::isfinite(v.get<double>()))
            return std::nullopt;
        return DecimalNumber::of(v.get<double>());
    case Json::value_t::string: {
        QString t = QString::fromStdString(v.get_ref<const std::string &>()).trimmed();
        // A comma is read as the decimal mark, never as a thousands separator: "12,5" becomes
        // "12.5" and "1,234" becomes "1.234".
        t.replace(u',', u'.');
        return DecimalNumber::parse(t);
    }
    default:
        return std::nullopt;
    }
}

// Numbers are turned into text and read by the same date parser; null, booleans, arrays and
// objects give nothing.
std::optional<QDateTime> dt(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::string:
        return Fmt::parseDateUtf8(v.get_ref<const std::string &>());
    case Json::value_t::number_float:
        return Fmt::parseDate(realText(v.get<double>()));
    case Json::value_t::number_unsigned:
        return Fmt::parseDate(QString::number(v.get<quint64>()));
    case Json::value_t::number_integer:
        return Fmt::parseDate(QString::number(v.get<qint64>()));
    default:
        return std::nullopt;
    }
}

Json map(const Json &v)
{
    return v.is_object() ? v : Json::object();
}

// Drops elements that are not objects, so positions can shift: [{"a":1},5,{"b":2}] gives two
// entries. paddedList() gives three, with an empty object in place of 5, for callers that match by
// index.
std::vector<Json> list(const Json &v)
{
    std::vector<Json> out;
    if (!v.is_array())
        return out;
    for (const Json &e : v)
        if (e.is_object())
            out.push_back(e);
    return out;
}

std::vector<Json> paddedList(const Json &v)
{
    std::vector<Json> out;
    if (!v.is_array())
        return out;
    out.reserve(v.size());
    for (const Json &e : v)
        out.push_back(e.is_object() ? e : Json::object());
    return out;
}

QString name(const Json &v)
{
    if (v.is_object()) {
        // A full_name that is present wins even when it is empty; only null falls through to
        // "name".
        const Json &full = at(v, "full_name");
        return s(full.is_null() ? at(v, "name") : full);
    }
    return s(v);
}

AccountRef bankRef(const Json &v)
{
    // Both arms are existing objects, so this binds without a copy and the references from at()
    // stay good.
    const Json &m = v.is_object() ? v : null();
    // A "ref" key that parseKey() refuses is not an error: the reference is then built as a bank
    // account from the id.
    if (const auto key = sn(at(m, "ref"))) {
        if (auto r = AccountRef::parseKey(*key, s(at(m, "name"))))
            return *r;
    }
    AccountRef r;
    r.type = AccountType::Bank;
    r.id = i(firstOf(m, {"id", "bank_account_id"}));
    r.name = s(at(m, "name"));
    return r;
}

// Tries three shapes in order: an embedded object with its own id and name, a bare number with the
// name given beside it, and last the separate id. A string in `value` is ignored in favour of
// `id`.
std::optional<Ref> ref(const Json &value, const Json &id, const Json &nameValue)
{
    if (value.is_object())
        return Ref{i(at(value, "id")), name(value)};
    if (value.is_number()) {
        // A number that does not fit 64 signed bits gives id 0, not an absent reference.
        const qint64 n = value.is_number_float() ? realToInt(value.get<double>(), false).value_or(0)
                                                 : integerOf(value, false).value_or(0);
        return Ref{n, s(nameValue)};
    }
    if (id.is_null())
        return std::nullopt;
    return Ref{i(id), s(nameValue)};
}

// Looks only at the first seven characters, so "2024-03-15" gives 2024 and 3. Any other form falls
// back to the current month by the firm's date.
YearMonth parseMonth(const Json &v)
{
    const QString t = s(v);
    if (t.size() >= 7 && t[4] == u'-') {
        bool digits = true;
        for (int k : {0, 1, 2, 3, 5, 6})
            digits = digits && isAsciiDigit(t[k].unicode());
        if (digits)
            return {QStringView(t).left(4).toInt(), QStringView(t).mid(5, 2).toInt()};
    }
    const QDate today = firmToday();
    return {today.year(), today.month()};
}

// The JSON type decides where a member goes: {"total":"12.50","count":3} puts total into the
// amounts and count into the counts. Unreadable amounts, counts out of range and members of other
// types are left out silently.
SplitTotals splitTotals(const Json &v)
{
    SplitTotals out;
    if (!v.is_object())
        return out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const QString key = fromStd(it.key());
        const Json &val = it.value();
        if (val.is_string()) {
            if (auto amount = Money::tryParse(fromStd(val.get_ref<const std::string &>())))
                out.amounts.insert(key, *amount);
        } else if (val.is_number()) {
            if (auto n = integerOf(val, false))
                out.counts.insert(key, *n);
        }
    }
    return out;
}

Json textOrNull(const QString &s)
{
    return s.isEmpty() ? Json() : Json(s.toStdString());
}

Json isoDateOrNull(const std::optional<QDateTime> &d)
{
    return d ? Json(Fmt::iso(*d).toStdString()) : Json();
}

// Keeps empty text as an empty string, where textOrNull() writes null.
Json text(const QString &s)
{
    return Json(s.toStdString());
}

// Blank text leaves `j` untouched, so a value already under the key stays. `j` must be an object
// or null; nlohmann turns null into an object on the first assignment.
void putTrimmed(Json &j, const char *key, const QString &text)
{
    const QStringView t = ecmaTrimmed(text);
    if (!t.isEmpty())
        j[key] = t.toString().toStdString();
}

// A member holding null counts as present here, a difference that at() does not show.
bool has(const Json &obj, const char *key)
{
    if (g_memberWatch) [[unlikely]]
        g_memberWatch(g_memberWatchContext, obj, key);
    return obj.is_object() && obj.contains(key);
}

// Keeps every element and its position: [1,null,"x"] gives "1", "null" and "x".
QStringList textList(const Json &v)
{
    QStringList out;
    if (!v.is_array())
        return out;
    out.reserve(qsizetype(v.size()));
    for (const Json &e : v)
        out.append(textForm(e));
    return out;
}

// For callers that need some date; dt() is the one to use where a missing date must be noticed.
QDateTime dateOrNow(const Json &v)
{
    if (auto d = dt(v))
        return *d;
    return Clock::current().now();
}

} // namespace orv::jr

namespace orv {

// m_what is built by userMessage(), which reads m_value, so m_value must be declared before m_what
// in the class: members are initialised in declaration order.
BadAmountException::BadAmountException(Json value)
    : m_message(tr("state.badAmount"))
    , m_value(std::move(value))
    , m_what(userMessage().toStdString())
{
}

QString BadAmountException::userMessage() const
{
    QString text = jr::textForm(m_value);
    // Bounds the quoted value to 40 UTF-16 units plus an ellipsis, since it may be a whole array
    // or object.
    if (text.size() > 40)
        text = text.left(40) + QChar(0x2026);
    return tr("c.money.badAmount", {{QStringLiteral("value"), text}});
}

// Null is zero; booleans, arrays, objects and unreadable text or reals end at the throw below.
Money moneyFromJson(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return Money::zero();
    case Json::value_t::string:
        if (auto m = Money::tryParse(QString::fromStdString(value.get_ref<const std::string &>())))
            return *m;
        break;
    case Json::value_t::number_integer:
        return Money::som(value.get<qint64>());
    case Json::value_t::number_unsigned:
        // An integer counts whole units of 100 minor ones: 250 becomes 25000. The product is
        // formed in BigInt because a value near 2^64 times 100 would overflow 64 bits.
        return Money::fromMinor(BigInt(value.get<quint64>()) * 100);
    case Json::value_t::number_float:
        if (auto m = Money::fromReal(value.get<double>()))
            return *m;
        break;
    default:
        break;
    }
    throw BadAmountException(value);
}

// Members that do not look like amounts are skipped, not refused. An exception from
// moneyFromJson() for one that was kept still reaches the caller.
OrderedMap<Money> moneyMap(const Json &json)
{
    OrderedMap<Money> out;
    if (!json.is_object())
        return out;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const Json &v = it.value();
        bool keep = v.is_number();
        if (v.is_string()) {
            // ^-?\d+(\.\d+)?$ in full: no blanks, commas, plus sign or currency word.
            const std::string &s = v.get_ref<const std::string &>();
            // Steps over one minus sign. For "-12.50" the whole part runs from 1 to 3 and the
            // fraction from 4 to 6, the end, so it is kept; "-", ".5", "12." and "12a" are not.
            std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
            const std::size_t wholeStart = i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                ++i;
            keep = i > wholeStart;
            if (keep && i < s.size()) {
                if (s[i] != '.') {
                    keep = false;
                } else {
                    const std::size_t fracStart = ++i;
                    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                        ++i;
                    keep = i > fracStart && i == s.size();
                }
            }
        }
        if (keep)
            out.insert(QString::fromStdString(it.key()), moneyFromJson(v));
    }
    return out;
}

} // namespace orv
