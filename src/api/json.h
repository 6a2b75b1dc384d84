#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

// The object type of wire JSON: members in insertion order, which for a parsed document is source
// order, found by a linear search (objects hold a few dozen members at most). Unlike nlohmann's
// ordered_map it keeps its members as pair<Key, T> with a non-const key: a pair with a const key
// cannot move without risking a throw, so every growing object and every array of objects would
// copy its members deep instead of moving them. A duplicate key keeps its first position and takes
// the last value, as in ordered_map.
template<class Key, class T, class IgnoredLess = std::less<Key>,
         class Allocator = std::allocator<std::pair<const Key, T>>>
struct JsonObjectMap
    : std::vector<std::pair<Key, T>,
                  typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>>
{
    using key_type = Key;
    using mapped_type = T;
    using Container =
        std::vector<std::pair<Key, T>,
                    typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<Key, T>>>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using value_type = typename Container::value_type;
    using key_compare = std::equal_to<>;

    // Decoders look every member up by a text key: the length and the first letter settle most
    // comparisons without a call to memcmp.
    template<class K>
    static bool same(const Key &a, const K &b)
    {
        if constexpr (std::is_convertible_v<const K &, std::string_view> &&
                      std::is_convertible_v<const Key &, std::string_view>) {
            const std::string_view x(a), y(b);
            return x.size() == y.size() && (y.empty() || (x[0] == y[0] && x.compare(y) == 0));
        } else {
            return a == b;
        }
    }

    template<class K>
    static constexpr bool kUsableKey =
        nlohmann::detail::is_usable_as_key_type<key_compare, key_type, K>::value;

    JsonObjectMap() noexcept(noexcept(Container())) = default;
    template<class It>
    JsonObjectMap(It first, It last) : Container(first, last)
    {
    }
    JsonObjectMap(std::initializer_list<value_type> init) : Container(init) {}

    template<class K>
    iterator find(const K &key)
    {
        auto it = this->begin();
        for (; it != this->end(); ++it)
            if (same(it->first, key))
                break;
        return it;
    }
    template<class K>
    const_iterator find(const K &key) const
    {
        auto it = this->begin();
        for (; it != this->end(); ++it)
            if (same(it->first, key))
                break;
        return it;
    }
    iterator find(const key_type &key) { return find<key_type>(key); }
    const_iterator find(const key_type &key) const { return find<key_type>(key); }

    template<class K>
    size_type count(const K &key) const
    {
        return find(key) == this->end() ? 0 : 1;
    }
    size_type count(const key_type &key) const { return count<key_type>(key); }

    std::pair<iterator, bool> emplace(const key_type &key, T &&t)
    {
        if (auto it = find(key); it != this->end())
            return {it, false};
        Container::emplace_back(key, std::move(t));
        return {std::prev(this->end()), true};
    }
    template<class K, std::enable_if_t<kUsableKey<K>, int> = 0>
    std::pair<iterator, bool> emplace(K &&key, T &&t)
    {
        if (auto it = find(key); it != this->end())
            return {it, false};
        Container::emplace_back(std::forward<K>(key), std::move(t));
        return {std::prev(this->end()), true};
    }

    T &operator[](const key_type &key) { return emplace(key, T{}).first->second; }
    template<class K, std::enable_if_t<kUsableKey<K>, int> = 0>
    T &operator[](K &&key)
    {
        return emplace(std::forward<K>(key), T{}).first->second;
    }
    const T &operator[](const key_type &key) const { return at(key); }
    template<class K, std::enable_if_t<kUsableKey<K>, int> = 0>
    const T &operator[](K &&key) const
    {
        return at(key);
    }

    template<class K>
    T &at(const K &key)
    {
        if (auto it = find(key); it != this->end())
            return it->second;
        throw std::out_of_range("key not found");
    }
    template<class K>
    const T &at(const K &key) const
    {
        if (auto it = find(key); it != this->end())
            return it->second;
        throw std::out_of_range("key not found");
    }
    T &at(const key_type &key) { return at<key_type>(key); }
    const T &at(const key_type &key) const { return at<key_type>(key); }

    template<class K>
    size_type erase(const K &key)
    {
        auto it = find(key);
        if (it == this->end())
            return 0;
        Container::erase(it);
        return 1;
    }
    size_type erase(const key_type &key) { return erase<key_type>(key); }
    iterator erase(iterator pos) { return Container::erase(pos); }
    iterator erase(iterator first, iterator last) { return Container::erase(first, last); }

    std::pair<iterator, bool> insert(value_type &&value) { return emplace(value.first, std::move(value.second)); }
    std::pair<iterator, bool> insert(const value_type &value)
    {
        if (auto it = find(value.first); it != this->end())
            return {it, false};
        Container::push_back(value);
        return {std::prev(this->end()), true};
    }
    template<class It,
             std::enable_if_t<std::is_convertible_v<typename std::iterator_traits<It>::iterator_category,
                                                    std::input_iterator_tag>,
                              int> = 0>
    void insert(It first, It last)
    {
        for (auto it = first; it != last; ++it)
            insert(*it);
    }
};

// Wire JSON keeps key order (bodies and maps are ordered) and tells integers from reals.
using Json = nlohmann::basic_json<JsonObjectMap>;

} // namespace orv
