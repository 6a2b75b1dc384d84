/*
 * Parses JSON text in one forward pass over a pair of pointers, and gives the whole text to
 * nlohmann's parser when that pass fails. parseJson() makes a fresh Reader, whose read()
 * alternates between starting a value and attaching finished values to the innermost open
 * container. Waiting members and elements of all open containers share two scratch stacks, and
 * each frame remembers where its own part begins. A failure ends the pass where it stands, leaving
 * position and stacks half used, so a Reader serves for one text only; the caller's output is
 * written only on success.
 */
#include "api/json_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace orv {

// A growing std::vector moves its elements only when the move cannot throw and copies them
// otherwise, so a throwing move here would make growth copy whole subtrees.
static_assert(std::is_nothrow_move_constructible_v<Json::object_t::value_type>,
              "object members must move without copying");
static_assert(std::is_nothrow_move_constructible_v<Json>);

namespace {

// kPlain must stay zero: the table below is zero-filled, and bytes it does not mention count as
// plain.
enum : std::uint8_t { kPlain, kQuote, kBackslash, kControl, kMultiByte };

// Classifies each byte inside a string, so that the string loops need one lookup per byte. 0x7F
// stays plain, since JSON bans only the controls below 0x20; bytes from 0x80 on are merely marked
// here and checked by skipMultiByte().
constexpr std::array<std::uint8_t, 256> kStringBytes = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = kControl;
    for (int c = 0x80; c < 0x100; ++c)
        t[c] = kMultiByte;
    t['"'] = kQuote;
    t['\\'] = kBackslash;
    return t;
}();

// Gives 0 to 15, or -1 for a character that is no hex digit: 'b' is 1 + 10 = 11.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Writes cp as UTF-8. The caller has already excluded surrogates and values above 0x10FFFF. For
// example 0x20AC takes the three-byte branch and becomes E2 82 AC.
void appendCodePoint(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A recursive-descent reader without recursion: open containers are frames on a stack, and their
// members wait in scratch stacks until the container closes and takes them in one allocation.
// Every method returns false where the text is malformed or holds something this reader leaves to
// nlohmann's parser; the caller then starts over there.
class Reader
{
public:
    // Keeps only pointers into the text, which must outlive the Reader.
    explicit Reader(std::string_view text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    // The outer loop starts values, the inner one finishes them. For {"a":[1,2]} the frames of the
    // object and the array are pushed, 1 and 2 land in m_elements, and "]" builds the array into
    // `value`; the inner loop then goes round again, stores it as the value of "a", and "}" closes
    // the object, leaving no frame open.
    bool read(Json &out)
    {
        skipBlanks();
        Json value;
        for (;;) {
            if (!readValueStart(value))
                return false;
            // A scalar was read or a container closed at once; close every container it completes.
            for (;;) {
                if (m_frames.empty()) {
                    // With no container open, only blanks may follow: "1 2" is refused here.
                    skipBlanks();
                    if (m_p != m_end)
                        return false;
                    out = std::move(value);
                    return true;
                }
                // This reference dies when close() pops the frame, so it is not used after that
                // call; the next round fetches the new top.
                Frame &top = m_frames.back();
                // The last waiting member is the one this value belongs to, because members of
                // nested objects were cut off the stack when those objects closed.
                if (top.object)
                    m_members.back().second = std::move(value);
                else
                    m_elements.push_back(std::move(value));
                skipBlanks();
                if (m_p == m_end)
                    return false;
                if (*m_p == ',') {
                    ++m_p;
                    // A trailing comma fails without a check of its own: in {"a":1,} readKey()
                    // finds no quote mark, and in [1,] the "]" cannot start a value.
                    skipBlanks();
                    if (top.object && !readKey())
                        return false;
                    break;
                }
                if (*m_p != (top.object ? '}' : ']'))
                    return false;
                ++m_p;
                // The container just built is now itself a finished value, and the next round
                // attaches it to its parent or returns it.
                close(value);
            }
        }
    }

private:
    struct Frame
    {
        bool object;
        // Index of the container's first entry in m_members or m_elements. An index stays right
        // when those stacks reallocate, which a pointer would not.
        std::size_t start;
    };

    void skipBlanks()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // Reads a scalar into `value`, or opens a container; an empty container is closed at once.
    // After an opened non-empty container the loop reads its first member: back to the start.
    bool readValueStart(Json &value)
    {
        for (;;) {
            if (m_p == m_end)
                return false;
            switch (*m_p) {
            case '{':
                ++m_p;
                skipBlanks();
                if (m_p != m_end && *m_p == '}') {
                    ++m_p;
                    value = Json::object();
                    return true;
                }
                // The start is taken before readKey() pushes the first member; the other way round
                // that member would fall outside the frame.
                m_frames.push_back({true, m_members.size()});
                if (!readKey())
                    return false;
                continue;
            case '[':
                ++m_p;
                skipBlanks();
                if (m_p != m_end && *m_p == ']') {
                    ++m_p;
                    value = Json::array();
                    return true;
                }
                m_frames.push_back({false, m_elements.size()});
                continue;
            case '"': {
                std::string s;
                if (!readString(s))
                    return false;
                value = std::move(s);
                return true;
            }
            case 't':
                // The comma expression sets `value` only after the word matched and then yields
                // true. What follows the word is judged by read(), so "truex" fails there.
                return literal("true", 4) && (value = true, true);
            case 'f':
                return literal("false", 5) && (value = false, true);
            case 'n':
                return literal("null", 4) && (value = nullptr, true);
            default:
                return readNumber(value);
            }
        }
    }

    // The length is compared first, so memcmp cannot run past the end of the text.
    bool literal(const char *word, std::size_t n)
    {
        if (std::size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    // A member's key and its colon; the member waits for its value on the scratch stack.
    bool readKey()
    {
        if (m_p == m_end || *m_p != '"')
            return false;
        std::string key;
        if (!readString(key))
            return false;
        skipBlanks();
        if (m_p == m_end || *m_p != ':')
            return false;
        ++m_p;
        skipBlanks();
        // The null is a placeholder that read() overwrites once the member's value is finished.
        m_members.emplace_back(std::move(key), Json());
        return true;
    }

    // Builds the container on top of the stack from its waiting members and pops it.
    void close(Json &value)
    {
        // A copy, since pop_back() destroys the frame on the stack.
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        if (!frame.object) {
            value = Json::array();
            auto &array = *value.get_ptr<Json::array_t *>();
            array.reserve(m_elements.size() - frame.start);
            for (std::size_t k = frame.start; k < m_elements.size(); ++k)
                array.push_back(std::move(m_elements[k]));
            // Cuts the moved-out elements off but keeps the capacity, so later arrays reuse the
            // memory.
            m_elements.resize(frame.start);
            return;
        }
        // A repeated key keeps its first place and takes the last value. A filter of 64 bits on
        // length and end letters spares the search for the usual object without repeats.
        const std::size_t n = m_members.size() - frame.start;
        // A clear bit proves that a key is new; a set bit only means it may be a repeat, and then
        // the earlier keys are compared in full. The key "a" gives 7 + 97 * 3 + 97 = 395, and 395
        // & 63 is bit 11. "cat" and "cut" share a bit, yet the search finds them different and
        // both stay.
        std::size_t kept = n;
        if (n > 1) {
            m_dropped.assign(n, false);
            std::uint64_t seen = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::string &key = m_members[frame.start + k].first;
                const std::size_t h =
                    key.size() * 7 + (key.empty() ? 0 : std::uint8_t(key.front()) * 3 + std::uint8_t(key.back()));
                const std::uint64_t bit = std::uint64_t(1) << (h & 63);
                if (seen & bit) {
                    for (std::size_t e = 0; e < k; ++e) {
                        auto &earlier = m_members[frame.start + e];
                        // Dropped entries are skipped because their value has moved on. For
                        // {"a":1,"a":2,"a":3} the first entry takes 2 and then 3, and one member
                        // is kept.
                        if (!m_dropped[e] && earlier.first == key) {
                            earlier.second = std::move(m_members[frame.start + k].second);
                            m_dropped[k] = true;
                            --kept;
                            break;
                        }
                    }
                }
                seen |= bit;
            }
        }
        value = Json::object();
        auto &object = *value.get_ptr<Json::object_t *>();
        object.reserve(kept);
        // The test of `kept` comes first because m_dropped is filled only for two members or more.
        // emplace_back is the vector's own and does no duplicate search, which the loop above has
        // made needless.
        for (std::size_t k = 0; k < n; ++k)
            if (kept == n || !m_dropped[k])
                object.emplace_back(std::move(m_members[frame.start + k]));
        m_members.resize(frame.start);
    }

    // A string after its opening quote mark: UTF-8 checked by the rules of nlohmann's parser.
    bool readString(std::string &out)
    {
        // Callers have checked that this byte is the quote mark. The scan copies nothing until the
        // string ends or a backslash appears, so a string without escapes costs a single
        // assignment.
        ++m_p;
        const char *start = m_p;
        for (;;) {
            if (m_p == m_end)
                return false;
            switch (kStringBytes[std::uint8_t(*m_p)]) {
            case kPlain:
                ++m_p;
                continue;
            case kQuote:
                out.assign(start, m_p);
                ++m_p;
                return true;
            case kBackslash:
                // Keeps the clean part read so far; the rest is appended piece by piece, with m_p
                // still on the backslash.
                out.assign(start, m_p);
                return readEscapedRest(out);
            case kMultiByte:
                if (!skipMultiByte())
                    return false;
                continue;
            default:
                return false;
            }
        }
    }

    bool readEscapedRest(std::string &out)
    {
        for (;;) {
            if (m_p == m_end)
                return false;
            const char c = *m_p;
            switch (kStringBytes[std::uint8_t(c)]) {
            case kPlain:
                out += c;
                ++m_p;
                continue;
            case kQuote:
                ++m_p;
                return true;
            case kMultiByte: {
                const char *from = m_p;
                if (!skipMultiByte())
                    return false;
                out.append(from, m_p);
                continue;
            }
            case kBackslash:
                if (!readEscape(out))
                    return false;
                continue;
            default:
                return false;
            }
        }
    }

    // Expects m_p on a backslash and moves past the whole escape, which for a surrogate pair is
    // twelve characters.
    bool readEscape(std::string &out)
    {
        if (m_end - m_p < 2)
            return false;
        const char c = m_p[1];
        m_p += 2;
        switch (c) {
        case '"':
            out += '"';
            return true;
        case '\\':
            out += '\\';
            return true;
        case '/':
            out += '/';
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        std::uint32_t cp = 0;
        if (!readHex4(cp))
            return false;
        // A low surrogate may only come second in a pair.
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                return false;
            m_p += 2;
            if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendCodePoint(out, cp);
        return true;
    }

    // Shifts four digits into cp, which must be zero on entry. m_p moves only when all four are
    // valid.
    bool readHex4(std::uint32_t &cp)
    {
        if (m_end - m_p < 4)
            return false;
        for (int k = 0; k < 4; ++k) {
            const int h = hexValue(m_p[k]);
            if (h < 0)
                return false;
            cp = cp * 16 + std::uint32_t(h);
        }
        m_p += 4;
        return true;
    }

    // One well-formed UTF-8 sequence of two to four bytes (no overlong forms, no surrogates, nothing
    // beyond U+10FFFF).
    bool skipMultiByte()
    {
        const auto b = [this](std::ptrdiff_t k) { return std::uint8_t(m_p[k]); };
        // Checks the bound before reading the byte; the && chains below ask for the bytes in
        // order, so a sequence cut off by the end of the text gives length 0.
        const auto cont = [&](std::ptrdiff_t k, std::uint8_t lo = 0x80, std::uint8_t hi = 0xBF) {
            return k < m_end - m_p && b(k) >= lo && b(k) <= hi;
        };
        // The narrower second-byte ranges do the exclusions: E0 and F0 need at least A0 and 90
        // against overlong forms, ED stops at 9F before the surrogates, and F4 stops at 8F after
        // U+10FFFF. Leads C0, C1, F5 and above, and stray continuation bytes match no branch.
        const std::uint8_t lead = b(0);
        int length = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = cont(1) ? 2 : 0;
        else if (lead == 0xE0)
            length = cont(1, 0xA0) && cont(2) ? 3 : 0;
        else if (lead == 0xED)
            length = cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        else if (lead >= 0xE1 && lead <= 0xEF)
            length = cont(1) && cont(2) ? 3 : 0;
        else if (lead == 0xF0)
            length = cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = cont(1) && cont(2) && cont(3) ? 4 : 0;
        else if (lead == 0xF4)
            length = cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        m_p += length;
        return length != 0;
    }

    // The JSON number grammar; integers within 64 bits, reals within a double's range.
    bool readNumber(Json &value)
    {
        // Reached for any character that starts no other value, so a stray letter is refused by
        // the first digit test.
        const char *start = m_p;
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        const auto digit = [this] { return m_p != m_end && *m_p >= '0' && *m_p <= '9'; };
        if (!digit())
            return false;
        const char *digits = m_p;
        // A leading zero stands alone: for "012" this reads 0, and read() then refuses the 1.
        if (*m_p == '0')
            ++m_p;
        else
            while (digit())
                ++m_p;
        const char *digitsEnd = m_p;
        bool real = false;
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (!digit())
                return false;
            while (digit())
                ++m_p;
            real = true;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!digit())
                return false;
            while (digit())
                ++m_p;
            real = true;
        }
        // A fraction or exponent makes the number real even when it is whole, as in 1.0 or 1e2.
        if (real) {
            double x = 0;
            const auto [end, ec] = std::from_chars(start, m_p, x);
            if (ec != std::errc() || end != m_p || !std::isfinite(x))
                return false;
            value = x;
            return true;
        }
        std::uint64_t magnitude = 0;
        for (const char *q = digits; q != digitsEnd; ++q) {
            const std::uint64_t d = std::uint64_t(*q - '0');
            // Tests for overflow before multiplying. With magnitude 1844674407370955161 a next
            // digit 5 still fits, giving 18446744073709551615, while 6 is refused.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
                return false;
            magnitude = magnitude * 10 + d;
        }
        if (!negative) {
            value = Json::number_unsigned_t(magnitude);
            return true;
        }
        // The magnitude of the lowest 64-bit integer is 2^63, one more than the highest. It has no
        // positive signed form to negate, so it is picked out separately below.
        constexpr std::uint64_t kMinMagnitude = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
        if (magnitude > kMinMagnitude)
            return false;
        value = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                           : -std::int64_t(magnitude);
        return true;
    }

    // The next unread byte; it equals m_end when the text is used up.
    const char *m_p;
    const char *m_end;
    std::vector<Frame> m_frames;
    // Members of all open objects, those of the innermost at the back; m_elements does the same
    // for arrays.
    std::vector<std::pair<std::string, Json>> m_members;
    std::vector<Json> m_elements;
    // Marks repeated members of the object being closed. It is a field only so that its memory is
    // reused from one object to the next.
    std::vector<bool> m_dropped;
};

} // namespace

Json parseJson(std::string_view text, bool allowExceptions)
{
    Json out;
    if (Reader(text).read(out))
        return out;
    // Starts again from the first byte, so nothing the fast pass read influences this result.
    return Json::parse(text.data(), text.data() + text.size(), nullptr, allowExceptions);
}

} // namespace orv
