/*
 * Feeds JSON decoders damaged and extreme documents and collects the exceptions their callers do
 * not allow. expectRobust first decodes a case's sample as it stands, then gives it to
 * fuzzDecoder, which draws seeded random inputs, and to sweepDecoder, which damages the sample
 * node by node. Both pass their inputs to record, which sorts each result into decoded, refused or
 * failed. Random draws are made in sequence, so adding or reordering one changes the later inputs
 * that a given seed yields.
 */
#include "api/json_rules.h"
#include "json_fuzz.h"

#include "money/money.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <set>

namespace orv::test {

// The result depends on m_state alone, so the same starting state repeats the same sequence.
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
    // One time in five the text is up to 23 arbitrary bytes, often not valid UTF-8, so whatever
    // prints a generated document has to cope with that.
    if (below(5) == 0) {
        std::string s;
        const auto len = below(24);
        for (std::uint64_t i = 0; i < len; ++i)
            s += char(below(256));
        return s;
    }
    return samples[below(n)];
}

// Joins up to seven parts: about half from the list, a quarter any UTF-16 unit and a quarter
// ASCII.
QString JsonFuzzer::utf16Text(int maxLength)
{
    static const char16_t *const pieces[] = {
        u"/", u"\\", u":", u"..", u".", u" ", u"\u00A0", u"\t", u"\n", u"CON", u"nul", u"Com1", u"LPT9",
        u"AUX", u"CLOCK$", u"COM\u00B9", u"con.pdf", u"a", u"Z", u"7", u"-", u"_", u"\u202E", u"\u2066",
        u"\uFEFF", u"\uFDD0", u"\uFFFE", u"\uFFFF", u"*", u"?", u"\"", u"<", u">", u"|", u".pdf", u".PDF",
        u".exe", u".tar.gz", u"\u0441\u0443\u043C", u"so\u02BBm", u"\U0001F4B0", u"\u2212", u"%2F", u"~",
        u"C:", u"\\\\server\\share",
    };
    constexpr std::size_t n = sizeof pieces / sizeof *pieces;
    QString out;
    const auto parts = below(8);
    for (std::uint64_t k = 0; k < parts && out.size() < maxLength; ++k) {
        switch (below(4)) {
        case 0:
            out.append(QChar(char16_t(below(0x10000)))); // any unit, lone surrogates included
            break;
        case 1:
            out.append(QChar(char16_t(below(0x80))));
            break;
        default:
            out.append(QString::fromUtf16(pieces[below(n)]));
            break;
        }
    }
    // The last part may overshoot maxLength, and the cut can split a surrogate pair: with
    // maxLength 1, a first piece of U+1F4B0 leaves only its high surrogate.
    return out.left(maxLength);
}

// Three of the twelve draws fall to the default, so a quarter of the scalars are texts.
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
        // The 6 is the length of the list above and has to change with it, as does the 15 for the
        // reals below.
        return edges[below(6)];
    }
    case 4:
        // The top three unsigned values do not fit a signed 64-bit integer, so a decoder that
        // reads one as signed meets an overflow.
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
        // Gives hundredths from -10000.00 to 9999.99: a draw of 1015050 becomes 15050 / 100 =
        // 150.5.
        return double(std::int64_t(below(2000000)) - 1000000) / 100.0;
    default:
        return text();
    }
}

// Seven picks in ten give a scalar, one an array and two an object. At depth 0 only the scalar
// picks remain, which is what ends the recursion.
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
        // Three names in four come from the known keys, when there are some, so that a decoder
        // finds fields it looks for. A name drawn twice overwrites its earlier value, so the
        // object may have fewer than n members.
        const std::string key = (!keys.empty() && below(4) != 0) ? keys[below(keys.size())] : text();
        obj[key] = value(keys, depth - 1);
    }
    return obj;
}

// Makes one edit somewhere in the tree. At a non-empty object it removes, replaces or deeply nests
// a random member, or goes down into it; at a non-empty array it replaces an element or goes down.
// The depth limit bounds the descent.
void JsonFuzzer::mutateInPlace(Json &node, const std::vector<std::string> &keys, int depth)
{
    if (node.is_object() && !node.empty()) {
        auto it = node.begin();
        std::advance(it, std::ptrdiff_t(below(node.size())));
        switch (below(5)) {
        case 0:
            // The erase invalidates the iterator, so nothing may use it afterwards.
            node.erase(it.key());
            return;
        case 1:
            it.value() = value(keys, 2);
            return;
        case 2: {
            // Deep nesting where a scalar or a shallow object was expected.
            Json deep = scalar();
            // Gives 20 to 219 wrappers, each an array or an object at random.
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
            it.value() = std::move(deep);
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
    // Reached for scalars and for empty containers, which have nothing inside to edit, so the node
    // itself is replaced.
    node = value(keys, 2);
}

// Applies one to four edits to the same copy, so a later edit can land on the result of an earlier
// one. From {"a":1}, the first may remove a, and the second then replaces the whole empty object.
Json JsonFuzzer::mutate(const Json &doc, const std::vector<std::string> &keys)
{
    Json copy = doc;
    const auto times = 1 + below(4);
    for (std::uint64_t i = 0; i < times; ++i)
        mutateInPlace(copy, keys, 0);
    return copy;
}

// Walks the document with its own stack rather than by recursion. The set drops repeated names and
// sorts the rest, so the same document gives the same list and a seeded index picks the same key.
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

namespace {

// Every node of `doc` as a JSON pointer, the root first.
void pointersOf(const Json &doc, const Json::json_pointer &at, std::vector<Json::json_pointer> &out)
{
    out.push_back(at);
    if (doc.is_object()) {
        for (auto it = doc.begin(); it != doc.end(); ++it)
            pointersOf(it.value(), at / it.key(), out);
    } else if (doc.is_array()) {
        for (std::size_t k = 0; k < doc.size(); ++k)
            pointersOf(doc[k], at / k, out);
    }
}

// Built once and shared by all sweeps; callers copy a value before placing it in a document.
const std::vector<Json> &hostileValues()
{
    static const std::vector<Json> values = [] {
        Json deep = "x";
        for (int k = 0; k < 200; ++k) {
            // Even steps wrap in an object and odd ones in an array, so the text ends up under 200
            // levels, with {"id":"x"} innermost and an array outermost.
            Json wrapper = (k % 2) ? Json::array() : Json::object();
            if (wrapper.is_array())
                wrapper.push_back(std::move(deep));
            else
                wrapper["id"] = std::move(deep);
            deep = std::move(wrapper);
        }
        return std::vector<Json>{
            nullptr,
            false,
            1,
            std::numeric_limits<std::int64_t>::min(),
            std::numeric_limits<std::int64_t>::max(),
            std::numeric_limits<std::uint64_t>::max(),
            -1e300,
            std::numeric_limits<double>::quiet_NaN(),
            "",
            "abc",
            "1e400",
            "\xC3\x28\xF0\x9F broken",
            Json::array(),
            Json::object(),
            std::move(deep),
        };
    }();
    return values;
}

void record(FuzzOutcome &out, const Json &input, const std::function<void(const Json &)> &decode,
            const std::function<bool(const std::exception &)> &allowed)
{
    try {
        decode(input);
        ++out.decoded;
    } catch (const std::exception &e) {
        if (allowed(e)) {
            ++out.refused;
        } else if (out.failures.size() < 5) {
            // Inputs may hold broken UTF-8, on which a strict dump would throw out of this
            // handler; replacing the bad bytes lets the failure be reported.
            out.failures.push_back(std::string(e.what()) + " on " +
                                   input.dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 400));
        }
    }
}

} // namespace

FuzzOutcome fuzzDecoder(const Json &sample, const std::function<void(const Json &)> &decode, int rounds,
                        std::uint64_t seed, const std::function<bool(const std::exception &)> &allowed)
{
    FuzzOutcome out;
    JsonFuzzer fz(seed);
    const auto keys = JsonFuzzer::keysOf(sample);
    // Every third round, starting with the first, builds a document from nothing and the others
    // damage the sample: 10 rounds give 4 built and 6 damaged.
    for (int r = 0; r < rounds; ++r)
        record(out, (r % 3 == 0) ? fz.value(keys, 4) : fz.mutate(sample, keys), decode, allowed);
    return out;
}

// Uses no randomness: each node in turn takes each hostile value, and each object member is also
// removed once. For {"a":1} that is two nodes times 15 values plus one removal, 31 inputs.
FuzzOutcome sweepDecoder(const Json &sample, const std::function<void(const Json &)> &decode,
                         const std::function<bool(const std::exception &)> &allowed)
{
    FuzzOutcome out;
    std::vector<Json::json_pointer> pointers;
    pointersOf(sample, Json::json_pointer(), pointers);
    for (const auto &p : pointers) {
        for (const Json &v : hostileValues()) {
            Json copy = sample;
            // The root's pointer is empty, so there the whole document is replaced.
            copy[p] = v;
            record(out, copy, decode, allowed);
        }
        // The root has no parent to be removed from, and array elements are not removed, only
        // replaced.
        if (!p.empty() && sample.at(p.parent_pointer()).is_object()) {
            Json copy = sample;
            copy.at(p.parent_pointer()).erase(p.back());
            record(out, copy, decode, allowed);
        }
    }
    return out;
}

int fuzzRounds(int fallback)
{
    if (const char *env = std::getenv("ORV_FUZZ_ROUNDS")) {
        const int n = std::atoi(env);
        // Text that is not a number reads as 0, so it falls back just as zero and negative counts
        // do.
        if (n > 0)
            return n;
    }
    return fallback;
}

// Hashing the name gives each case its own sequence, the same on each run unless the environment
// variable changes it. A value of 0 there leaves the hash as it is.
std::uint64_t fuzzSeed(std::string_view name)
{
    std::uint64_t h = 0xCBF29CE484222325ull; // FNV-1a
    for (unsigned char c : name)
        h = (h ^ c) * 0x100000001B3ull;
    if (const char *env = std::getenv("ORV_FUZZ_SEED"))
        h ^= std::strtoull(env, nullptr, 10) * 0x9E3779B97F4A7C15ull;
    return h;
}

// Takes the exception as a proper refusal only if the value it carries is itself refused when read
// again as money.
bool badAmountOnly(const std::exception &e)
{
    const auto *bad = dynamic_cast<const BadAmountException *>(&e);
    if (!bad)
        return false;
    try {
        (void)moneyFromJson(bad->value());
    } catch (const BadAmountException &) {
        return true;
    }
    return false; // the value it names reads as an amount: not the failure it claims
}

// For decoders that must accept any input: every standard exception then counts as a failure.
bool nothingAllowed(const std::exception &)
{
    return false;
}

void expectRobust(const std::vector<DecoderCase> &cases, int rounds)
{
    for (const DecoderCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Json sample = Json::parse(c.sample);
        try {
            c.decode(sample);
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.name << ": the sample itself fails: " << e.what();
            // With a sample that does not decode, the damaged inputs would prove nothing, so this
            // case is skipped and the next one runs.
            continue;
        }
        // Both runs finish before the first is checked. The rounds argument is only the default
        // that fuzzRounds may override.
        for (const FuzzOutcome &out :
             {fuzzDecoder(sample, c.decode, fuzzRounds(rounds), fuzzSeed(c.name), c.allowed),
              sweepDecoder(sample, c.decode, c.allowed)}) {
            std::string all;
            for (const std::string &f : out.failures)
                all += "\n  " + f;
            EXPECT_TRUE(out.failures.empty()) << c.name << ":" << all;
            // Without this, a decoder that refused every input with an allowed exception would
            // pass.
            EXPECT_GT(out.decoded, 0) << c.name << " never decoded anything";
        }
    }
}

} // namespace orv::test
