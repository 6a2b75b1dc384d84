/*
 * Checks the QR encoder for level M, byte mode and versions 1 to 10: against symbols of another
 * encoder, against worked codewords and penalties, and by reading symbols back. maskOf recovers
 * the mask from a symbol's format bits, and readBack uses it to undo the placement, rebuild the
 * blocks and parse the text. readBack borrows the base matrix, mask rule, block layout and
 * Reed-Solomon code from the encoder itself, so a mistake shared by both directions would not show
 * there. The fixed symbols and the zbarimg round trip do not lean on those functions; the latter
 * is skipped where the tool is not installed.
 */
#include "security/qr_code.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qr_code_test {

using namespace orv;

// Symbols made by an independent encoder (libqrencode's command-line tool: level M, 8-bit mode), one
// string a row, '#' dark. Our encoder must give the same modules under the same mask.
const char* const kHelloV1[] = {
    "#######.#..##.#######",
    "#.....#.#..##.#.....#",
    "#.###.#..#....#.###.#",
    "#.###.#.#.###.#.###.#",
    "#.###.#....#..#.###.#",
    "#.....#..#.##.#.....#",
    "#######.#.#.#.#######",
    "........#..##........",
    "#.##.###.####.#..#.##",
    "#.#..#.#..#.#...###..",
    "#...###.#.##...#...##",
    "##..#....#.#...#.#.#.",
    "#...#.#####.###.#.#.#",
    "........#######.#.#.#",
    "#######.#.##.####....",
    "#.....#.###.##.#.###.",
    "#.###.#..##......#.#.",
    "#.###.#.#..###...###.",
    "#.###.#.##.###.#..#..",
    "#.....#..########...#",
    "#######.#.######.....",
};

// 49 rows of 49 modules, which is version 8: (49 - 17) / 4 = 8. Unlike the version 1 symbol it has
// version blocks, so the comparison covers those as well.
const char* const kOtpauthV8[] = {
    "#######.#.##.#..##...#.##...#.#..#.##...#.#######",
    "#.....#...#.#.#..###.###.####......#..###.#.....#",
    "#.###.#..###.##...#..###.....#..#...#..##.#.###.#",
    "#.###.#.#.....#..##..##.#..##..#.....#.#..#.###.#",
    "#.###.#.#...##.##.#...######..#..#........#.###.#",
    "#.....#.#.##...#.###.##...####..####..#...#.....#",
    "#######.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#######",
    "........#...#..#.######...#.##.#.##..............",
    "#...#.###.##.##..##...######..#.#..###.#######..#",
    ".###.#..#.#.#....#..#.....#####..#..#.#..##.#.##.",
    ".##..##..###...#####..#.#.###....##..#.##.##.##..",
    "#...##.###........#.###.##.##.#.#.##.##.#..##.#.#",
    "#..##.#########..##.#.#.#..#.#..#..##.###.#.##.#.",
    "##...#...####.####.##..##.#.######.#..#..##..###.",
    "..#...##...#..#.#..#..##.#.#..##.#..#..#.##...#..",
    ".#..##....#.####.#...##..####.#.###.#####...###.#",
    "..#...##.####....#.#.#.##.#..##.#.#.#.#..##.####.",
    "#..#.#....##..###.#.#...#.#.#.##.#..####.###.#.#.",
    ".#.####....#..#.#######..#..#.#....#####..#..###.",
    ".#..##.....##....###..###..#.##.######.#.#.##.#.#",
    "...#.#######.##.#.....###.##....#.#####.##..###.#",
    "...###.#.#..#......###.####..#####.##.#..##.#..##",
    "###.######.#.##.##.#########.####..#..#.#####....",
    "#.###...###...##....#.#...#.#####.##....#...#.##.",
    "##.##.#.#....####.#...#.#.##..####.##..##.#.#.#.#",
    "#.#.#...#..#....#.#.###...#.###..#.#..###...#..#.",
    "###.######.####..##.#########...####.#.#########.",
    ".#..#..###.##..#########.#...#.########...##.####",
    "#..#.##.#.#.#..#...######.##....##..#...#.##..#..",
    "##......###..######.....#.##.###....#.###...##...",
    "##.##.#......##...#.#....#.#.#####.#.##......#...",
    "..#..#...#....#...###.##.##..#.##.#.#....##..##..",
    "#..#.###...###.###.#.##.##......##.##...#.....##.",
    "##..#..#.#..#...##..##.##.#.#.#..#...##.#.#.#..#.",
    ".#.#..###....##..#.#.#.#...##.###....#####.#.##..",
    ".#..##.##.#.#.#..#..#.######.#..#.######..#.#.##.",
    "###.############.####.#.####.##.#.###...###...###",
    "##.##..#..#..##.#...#..##....##.##....#.#.#.##.##",
    ".#...##..#.#.###........##..#.#..#...##.##.##.#..",
    ".###....#.#.##.#..#...##...###...#..##..#.#...#.#",
    "###...##.###..#..#.#..######..#.#...#...#####.#.#",
    "........#.#.#.#...###.#...#.######.##.#.#...##.#.",
    "#######.#.###..#...#.##.#.##.#....####..#.#.##...",
    "#.....#..###.#.#####.##...##.##.#.#.#..##...#.#..",
    "#.###.#.#...##..#...########.##.#.####.######.###",
    "#.###.#...#.##.#...###......###.##..#.#.###..#..#",
    "#.###.#...#.#..##.##..#...##..#..#...##.#..#.#.##",
    "#.....#...####..###..###.##..#..##.##...#..#..##.",
    "#######.#...#.#..#.#.#...##...#.#...###.#..######",
};

// 141 bytes. Version 7 has 124 data codewords and holds 122 bytes of text, version 8 has 154 and
// holds 152, so the text needs version 8; a change of its length can move it to another version
// and away from the table.
const char kOtpauthText[] = "otpauth://totp/Orvanta:aziz@example.uz?secret=JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI"
                            "&issuer=Orvanta&algorithm=SHA1&digits=6&period=30&x=Buxoro-2026";

// Builds one matrix row per string, true for '#' and false for any other character. Row lengths
// come from the strings themselves, so a short string gives a short row and not an error.
QrMatrix fromRows(const char* const* rows, size_t count)
{
    QrMatrix m;
    for (size_t r = 0; r < count; ++r) {
        std::vector<bool> row;
        for (const char* c = rows[r]; *c; ++c)
            row.push_back(*c == '#');
        m.push_back(row);
    }
    return m;
}

// The format word read from its first copy: bits 0 to 5 down column 8, then (7,8), (8,8), (8,7), and
// row 8 leftwards from column 5. Returned unmasked (XOR 0x5412 undone).
int formatWordFirst(const QrMatrix& m)
{
    auto at = [&m](int r, int c) { return m[size_t(r)][size_t(c)] ? 1 : 0; };
    int f = 0;
    for (int b = 0; b < 15; ++b) {
        // Bits 6 to 8 are picked singly because row 6 and column 6 belong to the timing patterns,
        // which the format word steps over. From bit 9 on, column 14 - b runs from 5 down to 0.
        int bit = 0;
        if (b <= 5)
            bit = at(b, 8);
        else if (b == 6)
            bit = at(7, 8);
        else if (b == 7)
            bit = at(8, 8);
        else if (b == 8)
            bit = at(8, 7);
        else
            bit = at(8, 14 - b);
        f |= bit << b;
    }
    return f ^ 0x5412;
}

// Reads the copy that is split between the top right and bottom left corners, so that it can be
// compared with the first one.
int formatWordSecond(const QrMatrix& m)
{
    const int s = int(m.size());
    int f = 0;
    for (int b = 0; b < 15; ++b) {
        // With s = 21, bits 0 to 7 lie in row 8 from column 20 back to 13, and bits 8 to 14 in
        // column 8 from row 14 down to 20. Row 13 of that column is left out: it holds the module
        // that is dark in every symbol.
        const bool bit = b <= 7 ? m[8][size_t(s - 1 - b)] : m[size_t(s - 15 + b)][8];
        f |= (bit ? 1 : 0) << b;
    }
    return f ^ 0x5412;
}

// The 15-bit format codes of level M (error-correction bits 00), from the standard's table of valid
// format information (data bits and check bits), before the XOR mask; index = mask number.
constexpr int kFormatLevelM[8] = {0x0000, 0x0537, 0x0A6E, 0x0F59, 0x11EB, 0x14DC, 0x1B85, 0x1EB2};

// Returns the mask number, or -1 if the word is none of the eight level M codes. The match is
// exact, with no correction of wrong bits, so a result of 0 or more also proves the level.
int maskOf(const QrMatrix& m)
{
    const int f = formatWordFirst(m);
    for (int mask = 0; mask < 8; ++mask)
        if (kFormatLevelM[mask] == f)
            return mask;
    return -1;
}

// Reads a symbol back: unmasks the data modules in placement order, splits the codewords into blocks,
// checks every block's error-correction bytes and parses the byte-mode segment.
struct ReadBack {
    // The data bytes in block order, with interleaving undone and error-correction bytes left out.
    std::vector<std::uint8_t> dataCodewords;
    QByteArray text;
    // True only if every block's recomputed error-correction bytes equal those in the symbol.
    // Wrong bytes do not stop the reading, so callers have to check this flag themselves.
    bool ecOk = false;
};

// Gives no value if the format word, the byte mode marker or the terminator is not as expected. A
// symbol with too few codewords for its layout ends in an exception from at() instead.
std::optional<ReadBack> readBack(const QrMatrix& m)
{
    const int s = int(m.size());
    const int version = (s - 17) / 4;
    const int mask = maskOf(m);
    if (mask < 0)
        return std::nullopt;
    // Only cells still Unset in the base matrix carry data; finder, timing, format and other
    // function cells are passed over by this test.
    const qr::CellMatrix base = qr::baseMatrix(version);
    std::vector<bool> bits;
    bool up = true;
    for (int x = s - 1; x > 0; x -= 2) {
        // Column 6 is the vertical timing pattern and takes no part in the pairs. For s = 21 the
        // right-hand columns are 20, 18, ... 8, then 5, 3 and 1; without the shift the remaining
        // pairs would be off by one.
        if (x == 6)
            x = 5;
        for (int t = 0; t < s; ++t) {
            // The column pairs are read in a zigzag: the first from the bottom up, the next from
            // the top down, with the direction flipped after each pair.
            const int row = up ? s - 1 - t : t;
            for (int col : {x, x - 1})
                if (base[size_t(row)][size_t(col)] == qr::Cell::Unset)
                    bits.push_back(m[size_t(row)][size_t(col)] != qr::maskInverts(mask, row, col));
        }
        up = !up;
    }
    std::vector<std::uint8_t> all;
    // Bits that do not fill a last byte are dropped. Version 2, for instance, has 359 data cells:
    // 44 codewords and 7 bits left over.
    for (size_t i = 0; i + 8 <= bits.size(); i += 8) {
        std::uint8_t b = 0;
        for (size_t k = 0; k < 8; ++k)
            b = std::uint8_t((b << 1) | (bits[i + k] ? 1 : 0));
        all.push_back(b);
    }
    const qr::BlockLayout l = qr::blockLayout(version);
    std::vector<int> lengths;
    for (int b = 0; b < l.blocks1; ++b)
        lengths.push_back(l.data1);
    for (int b = 0; b < l.blocks2; ++b)
        lengths.push_back(l.data2);
    std::vector<std::vector<std::uint8_t>> data(lengths.size()), ec(lengths.size());
    size_t at = 0;
    // Data bytes are dealt out one per block in turn, and a shorter block sits out the last round.
    // In version 10, with four blocks of 43 and one of 44, round j = 43 gives a byte to the fifth
    // block only.
    for (int j = 0; j < std::max(l.data1, l.data2); ++j)
        for (size_t b = 0; b < lengths.size(); ++b)
            if (j < lengths[b])
                data[b].push_back(all.at(at++));
    // The error-correction bytes follow all the data and are dealt in the same way, but with an
    // equal number for each block, so no length check is needed.
    for (int k = 0; k < l.ecPerBlock; ++k)
        for (size_t b = 0; b < lengths.size(); ++b)
            ec[b].push_back(all.at(at++));
    ReadBack out;
    out.ecOk = true;
    for (size_t b = 0; b < lengths.size(); ++b) {
        out.ecOk = out.ecOk && qr::reedSolomon(data[b], l.ecPerBlock) == ec[b];
        out.dataCodewords.insert(out.dataCodewords.end(), data[b].begin(), data[b].end());
    }
    // Codewords are laid out again as bits, highest bit first, because the segment's fields do not
    // start on byte boundaries: after the 4-bit mode the text is shifted by half a byte.
    std::vector<bool> stream;
    for (std::uint8_t b : out.dataCodewords)
        for (int k = 7; k >= 0; --k)
            stream.push_back(((b >> k) & 1) != 0);
    size_t p = 0;
    // Takes the next n bits as a number, first bit highest, and moves p on. Running past the end
    // throws through at().
    auto take = [&stream, &p](int n) {
        int v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | (stream.at(p++) ? 1 : 0);
        return v;
    };
    if (take(4) != 0b0100)
        return std::nullopt;
    // The count field is 8 bits wide up to version 9 and 16 bits in version 10; the wrong width
    // would shift all the text after it.
    const int count = take(version <= 9 ? 8 : 16);
    for (int i = 0; i < count; ++i)
        out.text.append(char(take(8)));
    // Even a full symbol has room for the four zero bits: 14 bytes in version 1 take 4 + 8 + 112 +
    // 4 = 128 bits, exactly its 16 data codewords.
    if (take(4) != 0)
        return std::nullopt;
    return out;
}

TEST(QrReedSolomon, WorkedExampleOfVersionOneM)
{
    const std::vector<std::uint8_t> data{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                         0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    const std::vector<std::uint8_t> expected{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
    // 16 data bytes and 10 error-correction bytes make up the 26 codewords of a version 1 symbol
    // at level M.
    EXPECT_EQ(qr::reedSolomon(data, 10), expected);
}

TEST(QrReedSolomon, FieldMultiplication)
{
    // Zero has no logarithm in the field, so a product with it is a case apart from the others.
    EXPECT_EQ(qr::gfMul(0, 7), 0);
    EXPECT_EQ(qr::gfMul(1, 0x53), 0x53);
    // 0x80 doubled is 0x100, and XOR with the polynomial 0x11D leaves 0x1D.
    EXPECT_EQ(qr::gfMul(2, 0x80), 0x1D); // x * x^7 = x^8 reduced by the field polynomial
    EXPECT_EQ(qr::gfMul(0x53, 0xCA), qr::gfMul(0xCA, 0x53));
}

TEST(QrBch, FormatAndVersionWords)
{
    // Level M has level bits 00, so with mask 0 both data and check bits are zero and the masked
    // word is the XOR constant itself.
    EXPECT_EQ(((0 << 10) | qr::bch(0, 0x537, 10)) ^ 0x5412, 0x5412);
    for (int mask = 0; mask < 8; ++mask)
        EXPECT_EQ((mask << 10) | qr::bch(mask, 0x537, 10), kFormatLevelM[mask]) << mask;
    EXPECT_EQ((7 << 12) | qr::bch(7, 0x1F25, 12), 0x07C94);
    EXPECT_EQ((10 << 12) | qr::bch(10, 0x1F25, 12), 0x0A4D3);
}

TEST(QrVersion, SmallestVersionThatFits)
{
    struct Case {
        int bytes;
        std::optional<int> version;
    };
    // Each limit is tried with the length just past it. Mode and count take 12 bits up to version
    // 9, so 16 codewords hold 14 bytes; in version 10 they take 20 bits, and 1728 - 20 = 1708 bits
    // hold 213 bytes but not 214.
    const Case cases[] = {{1, 1}, {14, 1}, {15, 2}, {26, 2}, {27, 3}, {180, 9}, {181, 10}, {213, 10}, {214, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(qr::versionFor(c.bytes), c.version) << c.bytes;
    // These are data codewords, not text bytes: mode and count still have to come out of them.
    const int capacities[] = {16, 28, 44, 64, 86, 108, 124, 154, 182, 216};
    for (int v = 1; v <= 10; ++v)
        EXPECT_EQ(qr::dataCapacity(v), capacities[v - 1]) << v;
}

TEST(QrVersion, TextsCountByTheirUtf8Bytes)
{
    // The side length stands for the version, as 4 * version + 17: 21 is version 1, 25 version 2
    // and 57 version 10.
    EXPECT_EQ(QrCode::encode(QString(14, QLatin1Char('a')))->size(), 21);
    EXPECT_EQ(QrCode::encode(QString(15, QLatin1Char('a')))->size(), 25);
    EXPECT_EQ(QrCode::encode(QString(7, QChar(0x0436)))->size(), 21); // 7 Cyrillic letters = 14 bytes
    EXPECT_EQ(QrCode::encode(QString(8, QChar(0x0436)))->size(), 25);
    EXPECT_EQ(QrCode::encode(QString(213, QLatin1Char('z')))->size(), 57);
    EXPECT_FALSE(QrCode::encode(QString(214, QLatin1Char('z'))).has_value());
    EXPECT_FALSE(QrCode::encode(QString(107, QChar(0x0436))).has_value()); // 214 bytes
}

TEST(QrCodewords, TerminatorPaddingAndCountField)
{
    // "AB" in version 1: 0100 00000010 01000001 01000010 0000, then the pad bytes.
    const std::vector<std::uint8_t> v1 = qr::codewords("AB", 1);
    // 16 data and 10 error-correction codewords. The size has to be settled first, since the copy
    // below reads 16 elements without a check.
    ASSERT_EQ(v1.size(), 26u);
    const std::vector<std::uint8_t> head(v1.begin(), v1.begin() + 16);
    const std::vector<std::uint8_t> expected{0x40, 0x24, 0x14, 0x20, 0xEC, 0x11, 0xEC, 0x11,
                                             0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    EXPECT_EQ(head, expected);
    // Version 10 has a 16-bit count: 0100 then 0x00B5 for 181 bytes.
    const std::vector<std::uint8_t> v10 = qr::codewords(QByteArray(181, 'a'), 10);
    // 216 data codewords and 26 error-correction codewords for each of the five blocks, 346 in
    // all.
    ASSERT_EQ(v10.size(), size_t(216 + 5 * 26));
    // Interleaved over five blocks (4 of 43, 1 of 44): byte 0 of every block, then byte 1 of every block.
    EXPECT_EQ(v10[0], 0x40); // data byte 0: 0100 and the count's top nibble
    EXPECT_EQ(v10[1], 0x16); // data byte 43 (block 1): low nibble of 'a', high nibble of the next 'a'
    EXPECT_EQ(v10[5], 0x0B); // data byte 1: the rest of the count 0x00B5
}

TEST(QrMatrixTest, SameModulesAsAnIndependentEncoder)
{
    struct Case {
        const char* text;
        QrMatrix expected;
    };
    const Case cases[] = {
        {"HELLO orvanta", fromRows(kHelloV1, std::size(kHelloV1))},
        {kOtpauthText, fromRows(kOtpauthV8, std::size(kOtpauthV8))},
    };
    for (const Case& c : cases) {
        // The mask is taken from the expected symbol, so the test compares placement and codewords
        // without depending on which mask either encoder would choose.
        const int mask = maskOf(c.expected);
        ASSERT_GE(mask, 0) << c.text;
        const std::optional<QrMatrix> ours = qr::encodeWithMask(QByteArray(c.text), mask);
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(*ours, c.expected) << c.text << " mask " << mask;
    }
}

// Every version: function patterns where they belong, both format copies naming level M and the chosen
// mask, the version blocks from version 7 on, and the text read back through the error correction.
TEST(QrMatrixTest, StructureAndReadBackOverEveryVersion)
{
    // One length per version, each too long for the version before it: 20 bytes exceed the 14 of
    // version 1 and fit the 26 of version 2. The last one fills version 10 completely.
    const int lengths[] = {10, 20, 40, 60, 80, 100, 120, 150, 180, 213};
    for (int v = 1; v <= 10; ++v) {
        QByteArray text;
        // The characters run from '!' (33) to 'z' (122), all ASCII, so the UTF-8 bytes in the
        // symbol equal the Latin-1 bytes of the text compared at the end.
        for (int i = 0; i < lengths[v - 1]; ++i)
            text.append(char('!' + (i * 7 + v) % 90));
        const std::optional<QrCode> code = QrCode::encode(QString::fromLatin1(text));
        ASSERT_TRUE(code.has_value()) << v;
        ASSERT_EQ(code->version(), v);
        const QrMatrix& m = code->modules();
        const int s = code->size();
        ASSERT_EQ(s, 4 * v + 17);
        for (auto [r0, c0] : {std::pair{0, 0}, std::pair{0, s - 7}, std::pair{s - 7, 0}})
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 7; ++j) {
                    // A finder is a dark outer ring and a dark 3 x 3 core, with a light ring
                    // between them; the loop covers the three corners that have one.
                    const bool ring = i == 0 || i == 6 || j == 0 || j == 6;
                    const bool core = i >= 2 && i <= 4 && j >= 2 && j <= 4;
                    ASSERT_EQ(code->dark(r0 + i, c0 + j), ring || core) << v << " " << r0 << "," << c0;
                }
        // The timing patterns run between the finders and are dark at even positions. Alignment
        // patterns that cross them from version 7 on have the same alternation in their middle row
        // and column, so the check holds there too.
        for (int k = 8; k <= s - 9; ++k) {
            EXPECT_EQ(code->dark(6, k), k % 2 == 0);
            EXPECT_EQ(code->dark(k, 6), k % 2 == 0);
        }
        EXPECT_TRUE(code->dark(s - 8, 8)) << v;
        const int mask = maskOf(m);
        EXPECT_GE(mask, 0) << v;
        EXPECT_EQ(formatWordSecond(m), formatWordFirst(m)) << v;
        // Both 6 x 3 areas are read in every version, but below version 7 these cells do not hold
        // a version word, so the values are compared only from 7 on.
        int versionTop = 0, versionLeft = 0;
        for (int b = 0; b < 18; ++b) {
            versionTop |= (code->dark(b / 3, s - 11 + b % 3) ? 1 : 0) << b;
            versionLeft |= (code->dark(s - 11 + b % 3, b / 3) ? 1 : 0) << b;
        }
        if (v >= 7) {
            // The word is 18 bits: the version in the top 6 and 12 check bits below, so 0x07C94 >>
            // 12 gives 7.
            EXPECT_EQ(versionTop >> 12, v);
            EXPECT_EQ(versionTop, versionLeft);
        }
        const std::optional<ReadBack> back = readBack(m);
        ASSERT_TRUE(back.has_value()) << v;
        EXPECT_TRUE(back->ecOk) << v;
        EXPECT_EQ(back->text, text) << v;
    }
}

TEST(QrMatrixTest, FirstFormatCopyOfMaskZero)
{
    const std::optional<QrMatrix> m = qr::encodeWithMask("mask zero", 0);
    ASSERT_TRUE(m.has_value());
    // The low bits of the masked word 0x5412, lowest first: 0x12 is 010010 in its last six bits,
    // so rows 1 and 4 are dark. Bit 6 is 0 as well and sits in row 7.
    const bool expected[] = {false, true, false, false, true, false};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ((*m)[size_t(r)][8], expected[r]) << r;
    EXPECT_FALSE((*m)[7][8]);
}

TEST(QrMasks, ChosenMaskHasTheLowestPenaltyLowestNumberOnTies)
{
    for (const QString& text : {QStringLiteral("HELLO orvanta"), QString::fromLatin1(kOtpauthText),
                                QStringLiteral("Салом, дунё"), QString(60, QLatin1Char('0'))}) {
        const QrCode code = *QrCode::encode(text);
        int best = -1, bestScore = 1 << 30;
        for (int mask = 0; mask < 8; ++mask) {
            const int score = qr::penalty(*qr::encodeWithMask(text.toUtf8(), mask));
            EXPECT_LT(score, 1 << 30);
            // The strict comparison keeps the earlier mask when two scores are equal, which is the
            // tie rule under test; with <= the highest number would win.
            if (score < bestScore) {
                bestScore = score;
                best = mask;
            }
        }
        EXPECT_EQ(maskOf(code.modules()), best) << text.toStdString();
    }
}

TEST(QrMasks, PenaltyOfPlainPatterns)
{
    const int s = 21;
    // A run of 21 scores 3 for its first five modules and 1 for each of the other 16, which makes
    // 19.
    QrMatrix light(s, std::vector<bool>(s, false));
    // Runs: 42 lines of 21 give 19 each; blocks: 20 x 20 squares of 3; balance: 0 % dark gives 90.
    EXPECT_EQ(qr::penalty(light), 42 * 19 + 400 * 3 + 90);
    QrMatrix checker(s, std::vector<bool>(s, false));
    for (int i = 0; i < s; ++i)
        for (int j = 0; j < s; ++j)
            checker[size_t(i)][size_t(j)] = (i + j) % 2 == 0;
    EXPECT_EQ(qr::penalty(checker), 0); // 221 of 441 dark: 50 %
    // One finder-like run (dark, light, dark x3, light, dark, light x4) at the start of row 0 of a light matrix.
    QrMatrix finder = light;
    // The light modules follow the pattern and the symbol's edge lies before it, so it is matched
    // in one direction only and adds 40 once.
    const bool pattern[11] = {true, false, true, true, true, false, true, false, false, false, false};
    for (int j = 0; j < 11; ++j)
        finder[0][size_t(j)] = pattern[j];
    // Runs: row 0 ends in a light run of 14 (12), rows 1..20 give 19 each; the dark columns 0, 2, 3, 4
    // and 6 have a light run of 20 (18), the 16 others 19. Blocks: 380 below row 0 plus the 13 light
    // squares of row 0 (columns 7..20). One finder match. Balance: 5 dark of 441 -> q = 1 -> 90.
    EXPECT_EQ(qr::penalty(finder), 12 + 20 * 19 + 5 * 18 + 16 * 19 + 393 * 3 + 40 + 90);
}

// Gives an empty string when the tool is not on the path; the round trip test skips itself on
// that.
QString zbarimg()
{
    return QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
}

// A grey image of the symbol, 4 pixels a module and a quiet zone of 4 modules, as a binary PGM.
QByteArray pgm(const QrCode& code)
{
    const int scale = 4, quiet = 4;
    const int side = (code.size() + 2 * quiet) * scale;
    QByteArray out = QByteArray("P5\n") + QByteArray::number(side) + " " + QByteArray::number(side) + "\n255\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Image pixels are mapped back to modules, with negative numbers in the quiet zone:
            // pixel 15 gives 15 / 4 - 4 = -1 and pixel 16 gives module 0. The range check must
            // come before dark() is asked.
            const int r = y / scale - quiet, c = x / scale - quiet;
            const bool dark = r >= 0 && c >= 0 && r < code.size() && c < code.size() && code.dark(r, c);
            out.append(dark ? char(0) : char(255));
        }
    return out;
}

TEST(QrDecoder, RoundTripsThroughZbarOverEveryVersion)
{
    if (zbarimg().isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QString> texts{QStringLiteral("HELLO orvanta"), QString::fromLatin1(kOtpauthText),
                               QStringLiteral("Салом, дунё! Ўзбекча матн")};
    const int lengths[] = {10, 20, 40, 60, 80, 100, 120, 150, 180, 213};
    for (int v = 1; v <= 10; ++v) {
        QString t;
        // Lower-case letters only, one byte each, so the lengths select the versions 1 to 10 in
        // turn.
        for (int i = 0; i < lengths[v - 1]; ++i)
            t.append(QChar('a' + (i * 5 + v) % 26));
        texts.push_back(t);
    }
    // The version boundaries: 14 and 15 bytes (versions 1 and 2), 180 and 181 (9 and 10, where the
    // count field becomes 16 bits).
    for (int n : {14, 15, 180, 181})
        texts.push_back(QString(n, QLatin1Char('7')));
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::optional<QrCode> code = QrCode::encode(texts[i]);
        ASSERT_TRUE(code.has_value());
        const QString path = dir.filePath(QStringLiteral("qr%1.pgm").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pgm(*code));
        // Closing writes out what is still buffered; the other process must find the whole image
        // in the file.
        f.close();
        QProcess p;
        // --raw leaves out the symbol type before the data, -q the summary, and binary mode hands
        // the bytes over unconverted, so that Cyrillic text can be compared as UTF-8.
        p.start(zbarimg(), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), path});
        ASSERT_TRUE(p.waitForFinished(30000));
        QByteArray out = p.readAllStandardOutput();
        // At most one line end is removed, the one that may be added after the data; none of the
        // texts ends in one itself.
        if (out.endsWith('\n'))
            out.chop(1);
        EXPECT_EQ(p.exitCode(), 0) << "version " << code->version();
        EXPECT_EQ(out, texts[i].toUtf8()) << "version " << code->version();
    }
}

} // namespace qr_code_test
