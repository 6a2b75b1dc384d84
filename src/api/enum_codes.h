#pragma once

#include "api/json.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace orv {

// Each wire enumeration specialises EnumCodes with one constant table of (value, code) rows and a
// fallback. The first row of a value gives its code; further rows for the same value are codes that
// also parse to it (aliases). parse() compares exactly (case-sensitive, no trimming).
template<class E>
struct EnumCodes;

template<class E>
QString code(E value)
{
    for (const auto &[v, c] : EnumCodes<E>::table)
        if (v == value)
            return QString::fromUtf8(c.data(), qsizetype(c.size()));
    return {};
}

template<class E>
std::string_view codeView(E value)
{
    for (const auto &[v, c] : EnumCodes<E>::table)
        if (v == value)
            return c;
    return {};
}

template<class E>
E parse(std::string_view text)
{
    for (const auto &[v, c] : EnumCodes<E>::table)
        if (c == text)
            return v;
    return EnumCodes<E>::fallback;
}

template<class E>
E parse(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return parse<E>(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// A JSON value parses through its text only when it is a string; anything else gives the fallback
// (no code is numeric, so this is the same as parsing its text form).
template<class E>
E parse(const Json &value)
{
    if (!value.is_string())
        return EnumCodes<E>::fallback;
    return parse<E>(std::string_view(value.get_ref<const std::string &>()));
}

// Values in declaration order (the first row of each value).
template<class E>
auto enumValues()
{
    std::vector<E> out;
    for (const auto &[v, c] : EnumCodes<E>::table) {
        bool seen = false;
        for (E e : out)
            seen = seen || e == v;
        if (!seen)
            out.push_back(v);
    }
    return out;
}

} // namespace orv
