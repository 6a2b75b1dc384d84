/*
 * Carries exact decimals through a Json tree as tagged binary values and turns such a tree into
 * text. exactNumber stores the decimal's characters as bytes under a private subtype. writeTo
 * walks objects and arrays itself, finds those leaves through isExactNumber and copies their bytes
 * out unquoted, while other leaves go through dump. asWritten chains the writer with a parse,
 * which leaves ordinary numbers where the tagged values were.
 */
#include "api/json_write.h"

#include "money/decimal_number.h"
#include "money/money.h"

#include <cstdint>
#include <vector>

namespace orv {

namespace {

// The subtype that marks the bytes of a binary value as the digits of an exact number.
constexpr std::uint64_t kExactNumberSubtype = 0x6e756d; // "num"

Json exactDigits(const QString &digits)
{
    const QByteArray text = digits.toLatin1();
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return Json::binary(std::move(bytes), kExactNumberSubtype);
}

std::string leafText(const Json &value)
{
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default strict handler
    // would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void writeTo(std::string &out, const Json &value)
{
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            // Keys take the same path as string values, so quotes and control characters in them
            // are escaped.
            out += leafText(Json(it.key()));
            out += ':';
            writeTo(out, it.value());
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const Json &item : value) {
            if (!first)
                out += ',';
            first = false;
            writeTo(out, item);
        }
        out += ']';
    } else if (isExactNumber(value)) {
        // This branch must come before the leaf case: dump would write a binary value as an object
        // of bytes and subtype, not as a number.
        const Json::binary_t &digits = value.get_binary();
        out.append(digits.begin(), digits.end());
    } else {
        out += leafText(value);
    }
}

} // namespace

Json exactNumber(const DecimalNumber &value)
{
    // Plain digits with an optional sign and point ("-0.05", "12.5", "4000000"): a JSON number token.
    return exactDigits(value.toString());
}

Json exactNumber(const Money &amount)
{
    return exactDigits(amount.toDecimalString());
}

bool isExactNumber(const Json &value)
{
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == kExactNumberSubtype;
}

std::string writeJson(const Json &value)
{
    std::string out;
    writeTo(out, value);
    return out;
}

Json asWritten(const Json &value)
{
    // With exceptions turned off, text that does not parse yields a discarded value instead of a
    // throw.
    return Json::parse(writeJson(value), nullptr, false);
}

} // namespace orv
