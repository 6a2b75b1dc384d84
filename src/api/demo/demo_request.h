#pragma once

// The whole request of a keyed write as the demo keeps it under its key: a server compares a
// repeated key's request with the first one and answers another request under a used key with
// IDEMPOTENCY_PAYLOAD_MISMATCH, never with the first one's result.
#include "api/enum_codes.h"
#include "api/json.h"
#include "api/ordered_map.h"
#include "money/money.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QList>
#include <QString>

#include <concepts>
#include <optional>
#include <type_traits>
#include <vector>

namespace orv {

namespace demo_request {

template<class T>
concept HasBody = requires(const T &t) {
    { t.toJson() } -> std::convertible_to<Json>;
};
template<class T>
concept HasKey = requires(const T &t) {
    { t.key() } -> std::convertible_to<QString>;
};
template<class T>
concept WireEnum = std::is_enum_v<T> && requires(T t) { code(t); };

inline Json part(const Json &j)
{
    return j;
}
inline Json part(const QString &s)
{
    return s.toStdString();
}
inline Json part(const char *s)
{
    return s;
}
inline Json part(bool b)
{
    return b;
}
template<std::integral I>
    requires(!std::same_as<I, bool>)
Json part(I i)
{
    return qint64(i);
}
inline Json part(const Money &m)
{
    return m.toDecimalString().toStdString();
}
inline Json part(const QDate &d)
{
    return d.toString(Qt::ISODate).toStdString();
}
// A file by its digest: the same bytes are the same request.
inline Json part(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}
template<WireEnum E> Json part(E e)
{
    return code(e).toStdString();
}
template<HasBody T> Json part(const T &t)
{
    return t.toJson();
}
template<HasKey T>
    requires(!HasBody<T>)
Json part(const T &t)
{
    return t.key().toStdString();
}
template<class T> Json part(const std::optional<T> &o);
template<class T> Json part(const std::vector<T> &v);
template<class T> Json part(const QList<T> &v);
template<class V> Json part(const OrderedMap<V> &m);

template<class T> Json part(const std::optional<T> &o)
{
    return o ? part(*o) : Json();
}
template<class T> Json part(const std::vector<T> &v)
{
    Json out = Json::array();
    for (const T &item : v)
        out.push_back(part(item));
    return out;
}
template<class T> Json part(const QList<T> &v)
{
    Json out = Json::array();
    for (const T &item : v)
        out.push_back(part(item));
    return out;
}
template<class V> Json part(const OrderedMap<V> &m)
{
    Json out = Json::array();
    for (const auto &[key, value] : m)
        out.push_back(Json::array({part(key), part(value)}));
    return out;
}

} // namespace demo_request

// The request of a keyed write from the arguments the operation received (its key left out), in
// their order: drafts by their bodies, records by their keys, files by their digests.
template<class... A> Json demoRequest(const A &...args)
{
    Json out = Json::array();
    (out.push_back(demo_request::part(args)), ...);
    return out;
}

} // namespace orv
