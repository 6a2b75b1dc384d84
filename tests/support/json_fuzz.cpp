#include "json_fuzz.h"

#include <limits>
#include <set>

namespace orv::test {

std::uint64_t JsonFuzzer::next()
{
    // splitmix64
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string JsonFuzzer::text()
{
    static const char *const samples[] = {
        "",
        " ",
        "0",
        "1",
        "-1",
        "true",
        "True",
        "null",
        "150.5",
        "1 000,50 soʻm",
        "12,345,678",
        "−1\u00A0250",
        "1e3",
        "0x1F",
        "2024-03-05",
        "2024-03-05T10:00:00Z",
        "31.02.2024",
        "2024-13-45T99:99",
        "cashbox:7",
        "bank:-1",
        "NaN",
        "Infinity",
        "99999999999999999999999999",
        "\u202Eevil\u202C",
        "\xF0\x9F\x92\xB0 emoji",
        "\xC3\x28 broken utf-8",
        "\x01\x02 control",
        "ʻʼ«»—…·→",
        "../../etc/passwd",
        "CON",
        "{n} {x}",
        "a very long text a very long text a very long text a very long text a very long text",
    };
    constexpr std::size_t n = sizeof samples / sizeof *samples;
    if (below(5) == 0) {
        std::string s;
        const auto len = below(24);
        for (std::uint64_t i = 0; i < len; ++i)
            s += char(below(256));
        return s;
    }
    return samples[below(n)];
}

Json JsonFuzzer::scalar()
{
    switch (below(12)) {
    case 0:
        return nullptr;
    case 1:
        return below(2) == 0;
    case 2:
        return std::int64_t(below(2001)) - 1000;
    case 3: {
        static const std::int64_t edges[] = {0, 1, -1, std::numeric_limits<std::int64_t>::max(),
                                             std::numeric_limits<std::int64_t>::min(), 2147483648LL};
        return edges[below(6)];
    }
    case 4:
        return std::numeric_limits<std::uint64_t>::max() - below(3);
    case 5: {
        static const double reals[] = {0.0, -0.0, 0.5, 2.5, -2.5, 0.125, 150.5, 1e21, -1e21, 1e300, -1e300,
                                       5e-324, 0.30000000000000004, 9.2233720368547758e18, 1.0};
        return reals[below(15)];
    }
    case 6:
        return std::numeric_limits<double>::quiet_NaN();
    case 7:
        return below(2) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    case 8:
        return double(std::int64_t(below(2000000)) - 1000000) / 100.0;
    default:
        return text();
    }
}

Json JsonFuzzer::value(const std::vector<std::string> &keys, int depth)
{
    const auto pick = below(depth > 0 ? 10 : 7);
    if (pick < 7)
        return scalar();
    if (pick == 7) {
        Json arr = Json::array();
        const auto n = below(5);
        for (std::uint64_t i = 0; i < n; ++i)
            arr.push_back(value(keys, depth - 1));
        return arr;
    }
    Json obj = Json::object();
    const auto n = below(6);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::string key = (!keys.empty() && below(4) != 0) ? keys[below(keys.size())] : text();
        obj[key] = value(keys, depth - 1);
    }
    return obj;
}

void JsonFuzzer::mutateInPlace(Json &node, const std::vector<std::string> &keys, int depth)
{
    if (node.is_object() && !node.empty()) {
        auto it = node.begin();
        std::advance(it, std::ptrdiff_t(below(node.size())));
        switch (below(5)) {
        case 0:
            node.erase(it.key());
            return;
        case 1:
            it.value() = value(keys, 2);
            return;
        case 2: {
            // Deep nesting where a scalar or a shallow object was expected.
            Json deep = scalar();
            const auto levels = 20 + below(200);
            for (std::uint64_t i = 0; i < levels; ++i) {
                // Wrap by moving: copying the inner value at every level would be quadratic.
                Json wrapper = below(2) ? Json::array() : Json::object();
                if (wrapper.is_array())
                    wrapper.push_back(std::move(deep));
                else
                    wrapper[keys.empty() ? std::string("k") : keys[below(keys.size())]] = std::move(deep);
                deep = std::move(wrapper);
            }
            it.value() = deep;
            return;
        }
        default:
            if (depth < 6)
                mutateInPlace(it.value(), keys, depth + 1);
            else
                it.value() = scalar();
            return;
        }
    }
    if (node.is_array() && !node.empty()) {
        auto &el = node[below(node.size())];
        if (below(3) == 0)
            el = value(keys, 2);
        else if (depth < 6)
            mutateInPlace(el, keys, depth + 1);
        return;
    }
    node = value(keys, 2);
}

Json JsonFuzzer::mutate(const Json &doc, const std::vector<std::string> &keys)
{
    Json copy = doc;
    const auto times = 1 + below(4);
    for (std::uint64_t i = 0; i < times; ++i)
        mutateInPlace(copy, keys, 0);
    return copy;
}

std::vector<std::string> JsonFuzzer::keysOf(const Json &doc)
{
    std::set<std::string> seen;
    std::vector<const Json *> stack{&doc};
    while (!stack.empty()) {
        const Json *j = stack.back();
        stack.pop_back();
        if (j->is_object()) {
            for (auto it = j->begin(); it != j->end(); ++it) {
                seen.insert(it.key());
                stack.push_back(&it.value());
            }
        } else if (j->is_array()) {
            for (const Json &e : *j)
                stack.push_back(&e);
        }
    }
    return {seen.begin(), seen.end()};
}

FuzzOutcome fuzzDecoder(const Json &sample, const std::function<void(const Json &)> &decode, int rounds,
                        std::uint64_t seed, const std::function<bool(const std::exception &)> &allowed)
{
    FuzzOutcome out;
    JsonFuzzer fz(seed);
    const auto keys = JsonFuzzer::keysOf(sample);
    for (int r = 0; r < rounds; ++r) {
        const Json input = (r % 3 == 0) ? fz.value(keys, 4) : fz.mutate(sample, keys);
        try {
            decode(input);
            ++out.decoded;
        } catch (const std::exception &e) {
            if (allowed(e)) {
                ++out.refused;
            } else if (out.failures.size() < 5) {
                out.failures.push_back(std::string(e.what()) + " on "
                                       + input.dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 400));
            }
        }
    }
    return out;
}

} // namespace orv::test
