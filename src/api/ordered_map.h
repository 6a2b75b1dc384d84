#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

// A small map that keeps the order in which entries arrived (the source order of a JSON object).
// Lookups are linear: these maps hold a handful of totals or counts.
template<class V>
class OrderedMap
{
public:
    using Entry = std::pair<QString, V>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) : m_entries(entries) {}

    // Replaces the value of an existing key in place, otherwise appends.
    void insert(const QString &key, V value)
    {
        for (auto &e : m_entries) {
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        }
        m_entries.emplace_back(key, std::move(value));
    }

    const V *find(const QString &key) const
    {
        for (const auto &e : m_entries)
            if (e.first == key)
                return &e.second;
        return nullptr;
    }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    std::optional<V> value(const QString &key) const
    {
        const V *v = find(key);
        return v ? std::optional<V>(*v) : std::nullopt;
    }
    V valueOr(const QString &key, V fallback) const
    {
        const V *v = find(key);
        return v ? *v : fallback;
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    const std::vector<Entry> &entries() const { return m_entries; }

    friend bool operator==(const OrderedMap &, const OrderedMap &) = default;

private:
    std::vector<Entry> m_entries;
};

} // namespace orv
