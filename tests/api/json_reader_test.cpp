// The fast JSON reader must give what nlohmann's parser gives, to the type of every number and the
// place of every key, and refuse what it refuses; the object type must keep source order.
#include "api/json_reader.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace json_reader_test {

using namespace orv;
using namespace orv::test;

namespace {

// Standard vectors move their elements when they grow only if the move cannot throw, and copy them
// otherwise. For a JSON member such a copy would take the whole subtree with it, so losing this
// property would cost speed without any visible error.
static_assert(std::is_nothrow_move_constructible_v<Json::object_t::value_type>);
static_assert(std::is_nothrow_move_assignable_v<Json::object_t::value_type>);

// Equal values of equal types in equal order: `==` would take 1 (unsigned) for 1 (signed) and
// 0.0 for -0.0.
bool same(const Json &a, const Json &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size())
            return false;
        // Members are compared in step, so the same keys in another order count as different. The
        // size check above keeps y from running past its end.
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !same(x.value(), y.value()))
                return false;
        return true;
    }
    case Json::value_t::array:
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!same(a[k], b[k]))
                return false;
        return true;
    case Json::value_t::number_float: {
        // Comparing the bytes tells -0.0 from 0.0, which == on doubles would not.
        const double x = a.get<double>(), y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    // What remains are values without children, such as texts, integers and booleans. Their types
    // are already known to be equal, so == cannot mix signed with unsigned here.
    default:
        return a == b;
    }
}

// Cuts the text to 300 bytes and writes controls and non-ASCII bytes as \xNN. The loop variable is
// unsigned because a negative char would be widened and printed as FFFFFFC3 instead of C3.
std::string shown(const std::string &text)
{
    std::string out;
    for (unsigned char c : text.substr(0, 300)) {
        if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// The outcome of both readers on one text, compared; an empty string when they agree.
std::string disagreement(const std::string &text)
{
    // With false as the last argument a refusal comes back as a discarded value, not as an
    // exception, so both outcomes can be compared before any contents are.
    const Json ours = parseJson(text, false);
    const Json theirs = Json::parse(text, nullptr, false);
    if (ours.is_discarded() != theirs.is_discarded())
        return "one refused, the other read: " + shown(text);
    if (!ours.is_discarded() && !same(ours, theirs))
        return "different values for " + shown(text);
    // Both refused, so both read again in the throwing form, and the messages have to match word
    // for word. nlohmann's message names the place of the error, so the place is compared as well.
    if (theirs.is_discarded()) {
        std::string ourError, theirError;
        try {
            [[maybe_unused]] const Json parsed = parseJson(text);
        } catch (const Json::exception &e) {
            ourError = e.what();
        }
        try {
            [[maybe_unused]] const Json parsed = Json::parse(text);
        } catch (const Json::exception &e) {
            theirError = e.what();
        }
        // The empty check matters when a reader refuses quietly above but throws nothing here: two
        // empty messages would otherwise pass as equal.
        if (ourError.empty() || ourError != theirError)
            return "different errors for " + shown(text) + ": " + ourError + " / " + theirError;
    }
    return {};
}

TEST(JsonReader, ReadsEveryCaseAsNlohmannDoes)
{
    // The integer edges come in pairs: 18446744073709551615 still fits an unsigned 64-bit integer,
    // the next number does not and has to become a real. Texts with a zero byte inside are built
    // with an explicit length, since a plain literal would end at that byte.
    const std::vector<std::string> cases = {
        // Plain values and blanks.
        "null", "true", "false", " \t\r\n{ } ", "[]", "[ ]", "\"\"", "{\"a\":[1,{\"b\":[]},\"c\"],\"d\":{}}",
        // Numbers: signed apart from unsigned, integers apart from reals, the 64-bit edges.
        "0", "-0", "-0.0", "0.0", "1.0", "5", "-5", "1e2", "1E+2", "1e-2", "-1.5e-3", "123456789.123456789",
        "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "18446744073709551616", "99999999999999999999999", "1e308", "1e309",
        "-1e309", "1e-400", "4.9e-324", "2.2250738585072014e-308", "0.30000000000000004",
        // Not numbers.
        "01", "-", "+1", ".5", "1.", "1e", "1e+", "-01", "0x10", "NaN", "Infinity", "1.5x",
        // Texts: escapes, surrogates, UTF-8 by the rules, controls.
        R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0041\u00e9\u20AC\uD83D\uDCB0")", R"("\u0000")", R"("\uD800")",
        R"("\uD800\u0041")", R"("\uDC00")", R"("\uD83D\uDCB")", R"("\x")", R"("\u12G4")",
        "\"so\xCA\xBBm \xD1\x81\xD1\x83\xD0\xBC \xF0\x9F\x92\xB0\"", "\"\xC0\xAF\"", "\"\xC2\"",
        "\"\xE0\x80\x80\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xFF\"",
        "\"\x01\"", "\"a\tb\"", std::string("\"a\0b\"", 5), "\"open",
        // Keys: order, repeats (first place, last value), nested repeats.
        R"({"b":1,"a":2,"c":3})", R"({"a":1,"b":2,"a":3})", R"({"a":{"x":1},"a":[2],"b":0,"a":null})",
        R"({"k":1,"k":2,"k":3,"k":4})", R"({"":1,"":2})", R"({"ab":1,"ba":2,"ab":3})",
        // Structure errors.
        "", " ", "{", "}", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "{\"a\":1}x", "[1][2]",
        "tru", "nul", "falsey", "[1 2]", "{\"a\":1 \"b\":2}", "\xEF\xBB\xBF{\"a\":1}", "\xEF\xBB{}",
        "// comment\n1", "[\x0c]", std::string("1\0", 2),
    };
    for (const std::string &text : cases)
        EXPECT_EQ(disagreement(text), "");
}

TEST(JsonReader, KeepsSourceOrderAndTypes)
{
    const Json j = parseJson(R"({"z":1,"a":-1,"m":1.0,"a":2,"s":"x"})");
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "s"}));
    EXPECT_TRUE(j["z"].is_number_unsigned());
    // The repeated key keeps the place of its first use but takes the last value, type included:
    // -1 was signed, and 2 is unsigned.
    EXPECT_TRUE(j["a"].is_number_unsigned());
    EXPECT_EQ(j["a"].get<int>(), 2);
    EXPECT_TRUE(j["m"].is_number_float());
    EXPECT_EQ(j.dump(), R"({"z":1,"a":2,"m":1.0,"s":"x"})");
}

TEST(JsonReader, GeneratedDocumentsReadAlike)
{
    JsonFuzzer fz(fuzzSeed("json reader documents"));
    const std::vector<std::string> keys = {"id", "amount", "name", "data", "meta", "a", "b"};
    const int rounds = fuzzRounds(3000);
    for (int r = 0; r < rounds; ++r) {
        const Json doc = fz.value(keys, 5);
        const int indent = fz.below(3) == 0 ? 2 : -1;
        const std::string text = doc.dump(indent, ' ', fz.below(2) == 0, Json::error_handler_t::replace);
        // The first disagreement ends the test, and its message carries the start of the text.
        ASSERT_EQ(disagreement(text), "");
    }
}

// Texts broken a little: a byte changed, dropped or doubled, a piece of JSON syntax put in.
TEST(JsonReader, DamagedTextsReadAlike)
{
    JsonFuzzer fz(fuzzSeed("json reader damaged texts"));
    const std::vector<std::string> keys = {"id", "amount", "k"};
    static const char *const pieces[] = {"{", "}", "[", "]", ",", ":", "\"", "\\", "\\u", "\\uD800", "\\uDC00",
                                         "e", "E", "-", "+", ".", "0", "9", "1e999", "18446744073709551616",
                                         "true", "nul", " ", "\n", "\x01", "\xC3", "\xED\xA0\x80", "\xF0\x9F",
                                         "\xEF\xBB\xBF", "//", "/*"};
    constexpr std::size_t kPieces = sizeof pieces / sizeof *pieces;
    const int rounds = fuzzRounds(5000);
    int read = 0;
    for (int r = 0; r < rounds; ++r) {
        std::string text =
            fz.value(keys, 4).dump(fz.below(2) ? -1 : 1, ' ', false, Json::error_handler_t::replace);
        // One to three edits, so many texts stay close to valid JSON and fail deep inside the
        // reader, not at the first byte.
        const auto edits = 1 + fz.below(3);
        for (std::uint64_t e = 0; e < edits; ++e) {
            // The position may equal the size, which is a valid place to insert at. The cases that
            // touch an existing byte check for it and then do nothing.
            const std::size_t at = text.empty() ? 0 : std::size_t(fz.below(text.size() + 1));
            switch (fz.below(4)) {
            case 0:
                if (at < text.size())
                    text[at] = char(fz.below(256));
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1 + fz.below(3));
                // Asks for one to three bytes; erase stops at the end of the text by itself when
                // fewer are left.
                break;
            case 2:
                if (at < text.size())
                    text.insert(at, 1, text[at]);
                break;
            default:
                text.insert(at, pieces[fz.below(kPieces)]);
                break;
            }
        }
        ASSERT_EQ(disagreement(text), "");
        // Counts the texts that still parse, by nlohmann's judgement; the two readers are known to
        // agree at this point.
        read += Json::parse(text, nullptr, false).is_discarded() ? 0 : 1;
    }
    // More than one text in twenty has to survive, which is over 250 of 5000 rounds. Otherwise the
    // test would compare little but refusals, and wrong values in damaged texts would go unseen.
    EXPECT_GT(read, rounds / 20) << "the damage should leave some texts readable";
}

TEST(JsonObject, KeepsInsertionOrderThroughEdits)
{
    Json j = Json::object();
    j["b"] = 1;
    j["a"] = 2;
    j["c"] = 3;
    j["a"] = 4; // an existing key keeps its place
    // Erasing the first member must close the gap without disturbing the order of the others; "d"
    // then goes to the end.
    j.erase("b");
    j["d"] = Json::array({1, 2});
    j.emplace("c", 9); // emplace of an existing key changes nothing
    EXPECT_EQ(j.dump(), R"({"a":4,"c":3,"d":[1,2]})");
    Json moved = std::move(j);
    EXPECT_EQ(moved.dump(), R"({"a":4,"c":3,"d":[1,2]})");
    // The copy is independent: changing its "a" must leave the source at 4.
    Json copy = moved;
    copy["a"] = 0;
    EXPECT_EQ(moved["a"], 4);
    EXPECT_EQ(Json::parse(moved.dump()).dump(), moved.dump());
}

} // namespace

} // namespace json_reader_test
