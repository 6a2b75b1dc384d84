/*
 * Turns text into a QR symbol of version 1 to 10 at error-correction level M, using byte mode. The
 * UTF-8 bytes pick the smallest version that holds them, and become interleaved data and
 * error-correction codewords, while a base matrix receives the fixed patterns. Cells still Unset
 * in that matrix are the ones build fills with data, so a pattern or reserved area must be marked
 * before build runs. Encoding builds all eight masks from the same codewords and base, and keeps
 * the one with the lowest penalty.
 */
#include "security/qr_code.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace orv {

namespace {

// Level M rows of the error-correction characteristics table, versions 1 to 10.
constexpr std::array<qr::BlockLayout, 10> kQrBlocks{{
    {10, 1, 16, 0, 0},
    {16, 1, 28, 0, 0},
    {26, 1, 44, 0, 0},
    {18, 2, 32, 0, 0},
    {24, 2, 43, 0, 0},
    {16, 4, 27, 0, 0},
    {18, 4, 31, 0, 0},
    {22, 2, 38, 2, 39},
    {22, 3, 36, 2, 37},
    {26, 4, 43, 1, 44},
}};

// Centre coordinates of the alignment patterns, used for rows and columns alike; version 1 has
// none.
const std::array<std::vector<int>, 10> kQrAlignment{{
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
}};

// GF(256) over x^8 + x^4 + x^3 + x^2 + 1; the exponent table is doubled so that a sum of two
// logarithms needs no modulo.
struct GaloisTables {
    // The largest index asked for is 254 + 254 = 508. The entry log[0] stays 0 but has no meaning,
    // since zero has no logarithm.
    std::array<std::uint8_t, 512> exp{};
    std::array<std::uint8_t, 256> log{};
    GaloisTables()
    {
        int a = 1;
        for (int i = 0; i < 255; ++i) {
            exp[size_t(i)] = std::uint8_t(a);
            log[size_t(a)] = std::uint8_t(i);
            // Doubling is multiplying by x; a result beyond 8 bits is reduced by the field
            // polynomial, so 128 becomes 256 and then 29.
            a <<= 1;
            if (a > 0xFF)
                a ^= 0x11D;
        }
        for (int i = 255; i < 512; ++i)
            exp[size_t(i)] = exp[size_t(i - 255)];
    }
};

const GaloisTables& gf()
{
    static const GaloisTables tables;
    return tables;
}

int qrSide(int version)
{
    return 4 * version + 17;
}

} // namespace

namespace qr {

// The version must be 1 to 10; at() throws std::out_of_range for anything else, including 0, which
// wraps to a huge index.
BlockLayout blockLayout(int version)
{
    return kQrBlocks.at(size_t(version - 1));
}

std::vector<int> alignmentCentres(int version)
{
    return kQrAlignment.at(size_t(version - 1));
}

// Data codewords without error correction: version 8 holds 2 * 38 + 2 * 39 = 154.
int dataCapacity(int version)
{
    const BlockLayout b = blockLayout(version);
    return b.blocks1 * b.data1 + b.blocks2 * b.data2;
}

std::optional<int> versionFor(int byteCount)
{
    for (int v = 1; v <= 10; ++v) {
        // The length field grows to 16 bits from version 10, and codewords must write the same
        // width. With the 4 mode bits, 14 bytes need 124 of version 1's 128 bits, while 15 need
        // 132 and move to version 2. The limit is 213 bytes in version 10.
        const long long countBits = v <= 9 ? 8 : 16;
        if (dataCapacity(v) * 8LL >= 8LL * byteCount + 4 + countBits)
            return v;
    }
    return std::nullopt;
}

// Expects a version that holds the bytes, as versionFor returns. The result is the data codewords
// of all blocks interleaved, followed by their error-correction codewords.
std::vector<std::uint8_t> codewords(const QByteArray& bytes, int version)
{
    const int capacity = dataCapacity(version);
    const size_t capacityBits = size_t(capacity) * 8;
    std::vector<bool> bits;
    auto put = [&bits](unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits.push_back(((value >> i) & 1U) != 0);
    };
    put(0b0100, 4);
    put(unsigned(bytes.size()), version <= 9 ? 8 : 16);
    for (char c : bytes)
        put(static_cast<unsigned char>(c), 8);
    // The terminator. The header and the bytes leave 4 bits over, so its four zeros complete the
    // last byte: 14 bytes in version 1 make 124 + 4 = 128 bits.
    for (int i = 0; i < 4 && bits.size() < capacityBits; ++i)
        bits.push_back(false);
    while (bits.size() % 8 != 0)
        bits.push_back(false);

    std::vector<std::uint8_t> data;
    for (size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t b = 0;
        for (size_t k = 0; k < 8; ++k)
            b = std::uint8_t((b << 1) | (bits[i + k] ? 1 : 0));
        data.push_back(b);
    }
    // The two pad bytes alternate, beginning with 0xEC, until the capacity is full: two bytes of
    // text in version 1 take 4 codewords and get 12 pads.
    for (bool high = true; data.size() < size_t(capacity); high = !high)
        data.push_back(high ? 0xEC : 0x11);

    const BlockLayout layout = blockLayout(version);
    std::vector<std::vector<std::uint8_t>> dataBlocks, ecBlocks;
    size_t at = 0;
    // The shorter blocks come first. In version 8 the four blocks start at 0, 38, 76 and 115, and
    // each gets its own error correction.
    for (int g = 0; g < 2; ++g) {
        const int count = g == 0 ? layout.blocks1 : layout.blocks2;
        const int len = g == 0 ? layout.data1 : layout.data2;
        for (int b = 0; b < count; ++b) {
            dataBlocks.emplace_back(data.begin() + long(at), data.begin() + long(at + size_t(len)));
            at += size_t(len);
            ecBlocks.push_back(reedSolomon(dataBlocks.back(), layout.ecPerBlock));
        }
    }
    std::vector<std::uint8_t> out;
    // Takes one codeword from each block in turn, so local damage is spread over several blocks.
    // Short blocks run out first: in version 8 the last round takes from the two 39-codeword
    // blocks alone.
    const size_t longest = size_t(std::max(layout.data1, layout.data2));
    for (size_t j = 0; j < longest; ++j)
        for (const auto& block : dataBlocks)
            if (j < block.size())
                out.push_back(block[j]);
    for (size_t k = 0; k < size_t(layout.ecPerBlock); ++k)
        for (const auto& block : ecBlocks)
            out.push_back(block[k]);
    return out;
}

std::uint8_t gfMul(std::uint8_t a, std::uint8_t b)
{
    if (a == 0 || b == 0)
        return 0;
    const GaloisTables& t = gf();
    return t.exp[size_t(t.log[a]) + size_t(t.log[b])];
}

// Returns the remainder of the data polynomial, shifted by ecCount, divided by the generator.
// ecCount must be at least 1, because the register's front is read.
std::vector<std::uint8_t> reedSolomon(const std::vector<std::uint8_t>& data, int ecCount)
{
    const GaloisTables& t = gf();
    // Multiplies the factors (x + 2^i) together, highest power first. For ecCount 2 the generator
    // goes from {1} to {1, 1} to {1, 3, 2}.
    std::vector<std::uint8_t> g{1};
    for (int i = 0; i < ecCount; ++i) {
        std::vector<std::uint8_t> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] ^= g[j];
            next[j + 1] ^= gfMul(g[j], t.exp[size_t(i)]);
        }
        g = std::move(next);
    }
    std::vector<std::uint8_t> reg(size_t(ecCount), 0);
    for (std::uint8_t d : data) {
        // One step of long division, done in a shift register. The generator's leading 1 cancels
        // the outgoing term, hence g[j + 1] below. With that generator, the single data byte 1
        // leaves {3, 2}.
        const std::uint8_t factor = d ^ reg.front();
        reg.erase(reg.begin());
        reg.push_back(0);
        for (size_t j = 0; j < reg.size(); ++j)
            reg[j] ^= gfMul(g[j + 1], factor);
    }
    return reg;
}

// Remainder of value shifted by degree, divided by poly with XOR for subtraction; poly's highest
// bit must be bit degree. For mask 1 with 0x537 and degree 10, 0x400 becomes 0x137, already below
// bit 10. A value of 0 returns 0.
int bch(int value, int poly, int degree)
{
    int r = value << degree;
    auto highest = [](int x) {
        int p = -1;
        for (; x != 0; x >>= 1)
            ++p;
        return p;
    };
    for (int h = highest(r); h >= degree; h = highest(r))
        r ^= poly << (h - degree);
    return r;
}

CellMatrix baseMatrix(int version)
{
    const int s = qrSide(version);
    CellMatrix m(size_t(s), std::vector<Cell>(size_t(s), Cell::Unset));
    auto set = [&m](int r, int c, bool dark) { m[size_t(r)][size_t(c)] = dark ? Cell::Dark : Cell::Light; };
    const int corners[3][2] = {{0, 0}, {0, s - 7}, {s - 7, 0}};
    for (const auto& corner : corners) {
        // Runs one cell beyond the 7 x 7 finder on each side to draw its light separator; the
        // parts outside the symbol are dropped.
        for (int i = -1; i <= 7; ++i)
            for (int j = -1; j <= 7; ++j) {
                const int r = corner[0] + i, c = corner[1] + j;
                if (r < 0 || c < 0 || r >= s || c >= s)
                    continue;
                const bool inI = i >= 0 && i <= 6, inJ = j >= 0 && j <= 6;
                const bool ring = inI && inJ && (i == 0 || i == 6 || j == 0 || j == 6);
                const bool core = i >= 2 && i <= 4 && j >= 2 && j <= 4;
                set(r, c, ring || core);
            }
    }
    // Timing lines between the finders, dark on even coordinates.
    for (int k = 8; k <= s - 9; ++k) {
        set(6, k, k % 2 == 0);
        set(k, 6, k % 2 == 0);
    }
    const std::vector<int> centres = alignmentCentres(version);
    for (size_t a = 0; a < centres.size(); ++a)
        for (size_t b = 0; b < centres.size(); ++b) {
            // These three positions would fall on the finders. Version 2 keeps one pattern, at
            // (18, 18), and version 7 keeps six of nine. Patterns centred on row or column 6 agree
            // with the timing line, as the centres are even.
            const size_t last = centres.size() - 1;
            if ((a == 0 && b == 0) || (a == 0 && b == last) || (a == last && b == 0))
                continue;
            for (int di = -2; di <= 2; ++di)
                for (int dj = -2; dj <= 2; ++dj)
                    set(centres[a] + di, centres[b] + dj,
                        std::max(std::abs(di), std::abs(dj)) != 1);
        }
    // Reserves the format cells so that data flows around them. Just unset cells are touched,
    // because row 8 and column 8 cross the timing lines at (8, 6) and (6, 8), which must stay
    // dark.
    auto lightIfUnset = [&m](int r, int c) {
        if (m[size_t(r)][size_t(c)] == Cell::Unset)
            m[size_t(r)][size_t(c)] = Cell::Light;
    };
    for (int k = 0; k <= 8; ++k) {
        lightIfUnset(8, k);
        lightIfUnset(k, 8);
    }
    for (int k = s - 8; k < s; ++k) {
        lightIfUnset(8, k);
        lightIfUnset(k, 8);
    }
    set(s - 8, 8, true);
    // From version 7 on, two 6 x 3 areas are reserved for the version word that build writes.
    if (version >= 7)
        for (int i = 0; i <= 5; ++i)
            for (int j = s - 11; j <= s - 9; ++j) {
                set(i, j, false);
                set(j, i, false);
            }
    return m;
}

// Whether the mask flips the data cell at row i, column j. A reader undoes the same formula from
// the mask number in the format word, so the two must agree.
bool maskInverts(int mask, int i, int j)
{
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default: return false;
    }
}

QrMatrix build(const CellMatrix& base, const std::vector<std::uint8_t>& cw, int version, int mask)
{
    const int s = qrSide(version);
    CellMatrix m = base;
    auto set = [&m](int r, int c, bool dark) { m[size_t(r)][size_t(c)] = dark ? Cell::Dark : Cell::Light; };
    size_t k = 0;
    bool upwards = true;
    // Data runs in two-column strips from the right edge, alternately up and down. Stepping from 6
    // to 5 leaves out the vertical timing column; version 1 uses x = 20, 18 and so on to 8, then
    // 5, 3 and 1.
    for (int x = s - 1; x > 0; x -= 2) {
        if (x == 6)
            x = 5;
        for (int step = 0; step < s; ++step) {
            const int row = upwards ? s - 1 - step : step;
            for (int col : {x, x - 1}) {
                // Tests base, not m, so cells filled during this walk are not mistaken for
                // patterns.
                if (base[size_t(row)][size_t(col)] != Cell::Unset)
                    continue;
                const size_t byte = k / 8;
                // Bits go out highest first. Cells left after the last codeword count as 0 but are
                // still masked; version 2 has 359 data cells for 352 bits.
                const bool bit = byte < cw.size() && ((cw[byte] >> (7 - k % 8)) & 1) != 0;
                set(row, col, bit != maskInverts(mask, row, col));
                ++k;
            }
        }
        upwards = !upwards;
    }

    // Level M has the level bits 00, so just the mask number is shifted in. Mask 0 gives 0x5412
    // itself.
    const int format = ((mask << 10) | bch(mask, 0x537, 10)) ^ 0x5412;
    // Writes the format word twice: around the top-left finder, stepping over the timing lines,
    // and split between the other two finders.
    for (int b = 0; b < 15; ++b) {
        const bool bit = ((format >> b) & 1) != 0;
        if (b <= 5)
            set(b, 8, bit);
        else if (b == 6)
            set(7, 8, bit);
        else if (b == 7)
            set(8, 8, bit);
        else if (b == 8)
            set(8, 7, bit);
        else
            set(8, 14 - b, bit);
        if (b <= 7)
            set(8, s - 1 - b, bit);
        else
            set(s - 15 + b, 8, bit);
    }
    set(s - 8, 8, true);

    if (version >= 7) {
        // Six version bits and twelve check bits: version 7 gives 0x7C94. It is placed once on the
        // right and once transposed at the bottom.
        const int word = (version << 12) | bch(version, 0x1F25, 12);
        for (int b = 0; b < 18; ++b) {
            const bool bit = ((word >> b) & 1) != 0;
            const int a = s - 11 + b % 3, c = b / 3;
            set(c, a, bit);
            set(a, c, bit);
        }
    }

    QrMatrix out(size_t(s), std::vector<bool>(size_t(s), false));
    for (int r = 0; r < s; ++r)
        for (int c = 0; c < s; ++c)
            out[size_t(r)][size_t(c)] = m[size_t(r)][size_t(c)] == Cell::Dark;
    return out;
}

// Scores how hard a symbol is to scan, lower being better: long runs, finder lookalikes, uniform 2
// x 2 squares and an uneven share of dark cells.
int penalty(const QrMatrix& m)
{
    const int s = static_cast<int>(m.size());
    auto at = [&m](bool rows, int line, int k) { return rows ? m[size_t(line)][size_t(k)] : m[size_t(k)][size_t(line)]; };
    static constexpr bool kFinderA[11] = {true, false, true, true, true, false, true, false, false, false, false};
    static constexpr bool kFinderB[11] = {false, false, false, false, true, false, true, true, true, false, true};
    int score = 0;
    for (bool rows : {true, false})
        for (int line = 0; line < s; ++line) {
            int run = 1;
            // Goes one past the end to close the last run; the k < s test comes first so that
            // nothing is read there. A run of 5 costs 3, a run of 6 costs 4.
            for (int k = 1; k <= s; ++k) {
                if (k < s && at(rows, line, k) == at(rows, line, k - 1)) {
                    ++run;
                    continue;
                }
                if (run >= 5)
                    score += run - 2;
                run = 1;
            }
            for (int p = 0; p + 11 <= s; ++p) {
                bool a = true, b = true;
                for (int q = 0; q < 11 && (a || b); ++q) {
                    const bool v = at(rows, line, p + q);
                    a = a && v == kFinderA[q];
                    b = b && v == kFinderB[q];
                }
                score += (a ? 40 : 0) + (b ? 40 : 0);
            }
        }
    int darkCount = 0;
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j) {
            darkCount += m[size_t(i)][size_t(j)] ? 1 : 0;
            // Squares may overlap: a uniform 3 x 3 area holds four and costs 12.
            if (i < s - 1 && j < s - 1) {
                const bool v = m[size_t(i)][size_t(j)];
                if (m[size_t(i)][size_t(j + 1)] == v && m[size_t(i + 1)][size_t(j)] == v
                    && m[size_t(i + 1)][size_t(j + 1)] == v)
                    score += 3;
            }
        }
    // Whole percent, compared with the nearest multiples of 5 on both sides. 43 gives 40 and 45,
    // so 10 points; 45 to 54 cost nothing.
    const int q = darkCount * 100 / (s * s);
    const int lower = q - q % 5;
    const int upper = lower + 5;
    score += 10 * std::min(std::abs(lower - 50) / 5, std::abs(upper - 50) / 5);
    return score;
}

// Leaves out the mask choice. The mask must be 0 to 7, as the format word has three bits for it.
std::optional<QrMatrix> encodeWithMask(const QByteArray& bytes, int mask)
{
    const std::optional<int> version = versionFor(int(bytes.size()));
    if (!version)
        return std::nullopt;
    return build(baseMatrix(*version), codewords(bytes, *version), *version, mask);
}

} // namespace qr

// Returns nothing when the UTF-8 form is too long, which counts bytes, not characters. Empty text
// still gives a version 1 symbol.
std::optional<QrCode> QrCode::encode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const std::optional<int> version = qr::versionFor(int(bytes.size()));
    if (!version)
        return std::nullopt;
    const std::vector<std::uint8_t> cw = qr::codewords(bytes, *version);
    const qr::CellMatrix base = qr::baseMatrix(*version);
    QrMatrix best;
    int bestScore = 1 << 30;
    for (int mask = 0; mask < 8; ++mask) {
        QrMatrix candidate = qr::build(base, cw, *version, mask);
        const int score = qr::penalty(candidate);
        // Strictly less, so on equal scores the lower mask number wins and the result is
        // repeatable.
        if (score < bestScore) {
            bestScore = score;
            best = std::move(candidate);
        }
    }
    return QrCode(std::move(best));
}

} // namespace orv
