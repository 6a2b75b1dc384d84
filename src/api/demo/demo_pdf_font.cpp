/*
 * Reads an OpenType font with CFF outlines from a byte array and writes its CFF program reduced to
 * chosen glyphs. fromOpenType() cuts out the tables, scales the metrics, spreads the character map
 * into a flat array and sets m_ok as its last step, so a font refused halfway may hold data yet is
 * not ok(). glyph() and width() answer from those arrays. cffSubset() needs m_ok; it parses m_cff
 * again from the header on, blanks the outlines not asked for and lays the pieces out with new
 * offsets.
 */
#include "api/demo/demo_pdf_font.h"

#include <QFile>

#include <algorithm>
#include <optional>

namespace orv {

namespace {

// Big-endian reads that answer 0 past the end: a damaged font then reads as "no such table" or "no
// glyph" instead of reading out of bounds.
quint32 otfBe(const QByteArray &b, qsizetype at, int bytes)
{
    if (at < 0 || bytes <= 0 || at + bytes > b.size())
        return 0;
    // Four bytes are the most this can hold; a fifth would shift the first one out.
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

quint16 otfU16(const QByteArray &b, qsizetype at)
{
    return quint16(otfBe(b, at, 2));
}

// The cast reads the 16 bits as two's complement: 0xFF38 becomes -200.
qint16 otfS16(const QByteArray &b, qsizetype at)
{
    return qint16(otfU16(b, at));
}

quint32 otfU32(const QByteArray &b, qsizetype at)
{
    return otfBe(b, at, 4);
}

// Walks the table directory, which starts at byte 12 and has 16 bytes per record: tag, checksum,
// offset from the start of the file, length. The tag is compared as four bytes, so a three-letter
// name needs its trailing space. A missing table and one that runs past the end of the file both
// come back empty.
QByteArray otfTable(const QByteArray &otf, const char tag[5])
{
    const int count = otfU16(otf, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype rec = 12 + 16 * qsizetype(i);
        if (otf.mid(rec, 4) != QByteArray(tag, 4))
            continue;
        const qsizetype offset = otfU32(otf, rec + 8);
        const qsizetype length = otfU32(otf, rec + 12);
        if (offset + length > otf.size())
            return {};
        return otf.mid(offset, length);
    }
    return {};
}

// One INDEX of a CFF program: where it starts and ends and where each of its items lies.
struct OtfCffIndex
{
    qsizetype begin = 0;
    qsizetype end = 0;
    QList<std::pair<qsizetype, qsizetype>> items; // [from, to) in the program
};

// Reads the INDEX at an absolute position: a two-byte count, the offset size, count + 1 offsets,
// then the data. No value means it is damaged, while an INDEX without items is valid and two bytes
// long.
std::optional<OtfCffIndex> cffReadIndex(const QByteArray &cff, qsizetype at)
{
    OtfCffIndex index;
    index.begin = at;
    const int count = otfU16(cff, at);
    // A read past the end gives count 0, so this check is what tells a truncated program from an
    // empty INDEX.
    if (at + 2 > cff.size())
        return std::nullopt;
    if (count == 0) {
        index.end = at + 2;
        return index;
    }
    const int offSize = int(otfBe(cff, at + 2, 1));
    if (offSize < 1 || offSize > 4)
        return std::nullopt;
    const qsizetype offsets = at + 3;
    // Offsets count from the byte before the data, hence the -1. With at = 0, two items and
    // one-byte offsets, the offsets start at 3 and base is 3 + 3 - 1 = 5, so a first offset of 1
    // points to byte 6, right behind the offset array.
    const qsizetype base = offsets + qsizetype(count + 1) * offSize - 1;
    qsizetype previous = base + otfBe(cff, offsets, offSize);
    for (int i = 1; i <= count; ++i) {
        const qsizetype next = base + otfBe(cff, offsets + qsizetype(i) * offSize, offSize);
        // Offsets must not run backwards or leave the program, so no item gets a negative length.
        if (next < previous || next > cff.size())
            return std::nullopt;
        index.items.append({previous, next});
        previous = next;
    }
    // The next INDEX of the program begins here; callers chain their reads through this position.
    index.end = previous;
    return index;
}

// Writes four-byte offsets whatever the data size, so the length depends on just the number and
// sizes of the items: 3 + 4 * (n + 1) bytes plus the data. cffSubset() relies on that to measure
// the Top DICT INDEX before its contents are known.
QByteArray cffWriteIndex(const QList<QByteArray> &items)
{
    QByteArray out;
    const auto put = [&out](quint32 v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    put(quint32(items.size()), 2);
    if (items.isEmpty())
        return out;
    put(4, 1);
    // Offsets are 1-based and one more than the items: items of 3 and 1 bytes give 1, 4, 5.
    quint32 offset = 1;
    put(offset, 4);
    for (const QByteArray &item : items) {
        offset += quint32(item.size());
        put(offset, 4);
    }
    for (const QByteArray &item : items)
        out += item;
    return out;
}

// One operator of a DICT with its operands (integers only; a real counts as 0) and its raw bytes.
struct CffDictEntry
{
    int op = 0; // 12 xx is 1200 + xx
    QList<qint64> operands;
    QByteArray raw;
};

// Operands come before their operator, so they gather in `entry` until an operator byte closes it.
// Operands left at the end without an operator are dropped.
QList<CffDictEntry> cffReadDict(const QByteArray &b)
{
    QList<CffDictEntry> out;
    CffDictEntry entry;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < b.size()) {
        const int v = quint8(b.at(i));
        if (v <= 21) {
            if (v == 12) {
                // The escape byte 12 takes a second byte: 12 30 becomes 1230.
                entry.op = 1200 + int(otfBe(b, i + 1, 1));
                i += 2;
            } else {
                entry.op = v;
                i += 1;
            }
            entry.raw = b.mid(start, i - start);
            out.append(entry);
            entry = CffDictEntry();
            start = i;
        } else if (v == 28) {
            entry.operands.append(otfS16(b, i + 1));
            i += 3;
        } else if (v == 29) {
            entry.operands.append(qint32(otfU32(b, i + 1)));
            i += 5;
        } else if (v == 30) {
            ++i;
            while (i < b.size()) {
                // A real packs two digits per byte, and a nibble of F in either half ends it.
                const int nibbles = quint8(b.at(i++));
                if ((nibbles & 0x0F) == 0x0F || (nibbles >> 4) == 0x0F)
                    break;
            }
            entry.operands.append(0);
        } else if (v >= 32 && v <= 246) {
            // One-byte integers from -107 to 107: byte 139 is 0.
            entry.operands.append(v - 139);
            i += 1;
        } else if (v >= 247 && v <= 250) {
            // Two bytes cover 108 to 1131: 250 255 gives 3 * 256 + 255 + 108 = 1131. The next
            // branch mirrors this for -108 to -1131.
            entry.operands.append((v - 247) * 256 + int(otfBe(b, i + 1, 1)) + 108);
            i += 2;
        } else if (v >= 251 && v <= 254) {
            entry.operands.append(-(v - 251) * 256 - int(otfBe(b, i + 1, 1)) - 108);
            i += 2;
        } else {
            // Reserved bytes are stepped over one at a time, so the loop always moves forward.
            i += 1;
        }
    }
    return out;
}

// An integer operand of fixed size, so offsets can be written before the layout is final.
QByteArray cffInt32Operand(qint64 v)
{
    QByteArray out(1, char(29));
    for (int i = 3; i >= 0; --i)
        out.append(char((quint32(v) >> (8 * i)) & 0xFF));
    return out;
}

// The byte length of a custom charset (format 0, 1 or 2) for `glyphs` glyphs.
qsizetype cffCharsetLength(const QByteArray &cff, qsizetype at, int glyphs)
{
    const int format = int(otfBe(cff, at, 1));
    // Format 0 lists a two-byte name id per glyph and leaves out .notdef, hence glyphs - 1.
    if (format == 0)
        return 1 + 2 * qsizetype(glyphs - 1);
    if (format != 1 && format != 2)
        return -1;
    const int countBytes = format == 1 ? 1 : 2;
    qsizetype p = at + 1;
    int covered = 1;
    while (covered < glyphs) {
        if (p + 2 + countBytes > cff.size())
            return -1;
        // A range covers its first glyph and the count that follows. For 10 glyphs in format 1,
        // one range with count 8 takes covered from 1 to 10, and the length is 4 bytes.
        covered += int(otfBe(cff, p + 2, countBytes)) + 1;
        p += 2 + countBytes;
    }
    return p - at;
}

} // namespace

PdfFont PdfFont::fromOpenType(const QByteArray &otf)
{
    PdfFont font;
    const QByteArray head = otfTable(otf, "head");
    const QByteArray hhea = otfTable(otf, "hhea");
    const QByteArray hmtx = otfTable(otf, "hmtx");
    const QByteArray cmap = otfTable(otf, "cmap");
    const QByteArray os2 = otfTable(otf, "OS/2");
    font.m_cff = otfTable(otf, "CFF ");
    // The minimum sizes reach past the fixed fields read below, such as the bounding box in head
    // and the metric count at byte 34 of hhea.
    if (head.size() < 54 || hhea.size() < 36 || cmap.size() < 4 || os2.size() < 10 || font.m_cff.size() < 4)
        return font;
    // fsType 0x0002: the font's maker forbids embedding.
    if ((otfU16(os2, 8) & 0x000F) == 0x0002)
        return font;
    font.m_unitsPerEm = otfU16(head, 18);
    if (font.m_unitsPerEm <= 0)
        return font;
    // Integer division cuts towards zero: 1984 units at 2048 per em give 968.
    const auto scaled = [&font](int units) { return units * 1000 / font.m_unitsPerEm; };
    font.m_bbox = {scaled(otfS16(head, 36)), scaled(otfS16(head, 38)), scaled(otfS16(head, 40)), scaled(otfS16(head, 42))};
    font.m_ascent = scaled(otfS16(hhea, 4));
    font.m_descent = scaled(otfS16(hhea, 6));
    // The cap height exists from version 2 of OS/2 on; older or shorter tables fall back to the
    // ascent.
    font.m_capHeight = otfU16(os2, 0) >= 2 && os2.size() >= 90 ? scaled(otfS16(os2, 88)) : font.m_ascent;
    // Each record is an advance and a side bearing of two bytes each, hence the step of 4. Glyphs
    // beyond the last record share its advance, which width() takes care of.
    const int metrics = otfU16(hhea, 34);
    for (int i = 0; i < metrics; ++i)
        font.m_advances.append(otfU16(hmtx, 4 * qsizetype(i)));
    if (font.m_advances.isEmpty())
        return font;

    // The Unicode subtable: the full repertoire (3,10) before the basic plane (3,1).
    qsizetype best = -1;
    int bestRank = 0;
    for (int i = 0; i < otfU16(cmap, 2); ++i) {
        const qsizetype rec = 4 + 8 * qsizetype(i);
        const int platform = otfU16(cmap, rec);
        const int encoding = otfU16(cmap, rec + 2);
        const qsizetype at = otfU32(cmap, rec + 4);
        const int format = otfU16(cmap, at);
        int rank = 0;
        if (platform == 3 && encoding == 10 && format == 12)
            rank = 3;
        else if (platform == 3 && encoding == 1 && format == 4)
            rank = 2;
        else if (platform == 0 && (format == 4 || format == 12))
            rank = 1;
        // Strictly greater, so the first of several equally ranked subtables wins.
        if (rank > bestRank) {
            bestRank = rank;
            best = at;
        }
    }
    if (best < 0)
        return font;
    // Offsets inside a subtable count from its own start, so the copy begins there. It must be in
    // place before glyphFromTable() is called below.
    font.m_cmap = cmap.mid(best);
    {
        QList<quint16> bmp(0x10000, 0);
        const QByteArray &m = font.m_cmap;
        if (otfU16(m, 0) == 12) {
            const quint32 groups = otfU32(m, 12);
            for (quint32 g = 0; g < groups; ++g) {
                const qsizetype at = 16 + 12 * qsizetype(g);
                const quint32 first = otfU32(m, at);
                // The clamp keeps the index inside the array. A group that lies wholly above
                // 0xFFFF then has first > last and is skipped.
                const quint32 last = std::min<quint32>(otfU32(m, at + 4), 0xFFFF);
                for (quint32 c = first; c <= last; ++c)
                    bmp[qsizetype(c)] = quint16(otfU32(m, at + 8) + (c - first));
            }
        } else {
            const int segments = otfU16(m, 6) / 2;
            for (int seg = 0; seg < segments; ++seg) {
                const quint32 end = otfU16(m, 14 + 2 * seg);
                const quint32 start = otfU16(m, 14 + 2 * qsizetype(segments) + 2 + 2 * seg);
                // 0xFFFF itself is left at 0: format 4 uses it for the closing segment.
                for (quint32 c = start; c <= end && c < 0xFFFF; ++c)
                    bmp[qsizetype(c)] = font.glyphFromTable(c);
            }
        }
        font.m_bmp = std::move(bmp);
    }

    // The CFF program: one name-keyed font.
    const qsizetype headerSize = otfBe(font.m_cff, 2, 1);
    const auto names = cffReadIndex(font.m_cff, headerSize);
    const auto tops = names ? cffReadIndex(font.m_cff, names->end) : std::nullopt;
    if (!names || !tops || names->items.size() != 1 || tops->items.size() != 1)
        return font;
    const auto [nameFrom, nameTo] = names->items.front();
    font.m_name = QString::fromLatin1(font.m_cff.mid(nameFrom, nameTo - nameFrom));
    const auto [topFrom, topTo] = tops->items.front();
    for (const CffDictEntry &e : cffReadDict(font.m_cff.mid(topFrom, topTo - topFrom)))
        if (e.op == 1230) // ROS: a CID-keyed program, whose glyphs this writer does not number
            return font;
    font.m_ok = !font.m_name.isEmpty();
    return font;
}

const PdfFont &PdfFont::document()
{
    // Initialised once, on first use; if the resource cannot be opened, the empty font stays for
    // the life of the process.
    static const PdfFont font = [] {
        QFile file(QStringLiteral(":/fonts/Inter-Regular.otf"));
        return file.open(QIODevice::ReadOnly) ? fromOpenType(file.readAll()) : PdfFont();
    }();
    return font;
}

// Characters above the Basic Multilingual Plane walk the subtable on each call; without a loaded
// map the answer is 0.
quint16 PdfFont::glyph(char32_t c) const
{
    if (c < char32_t(m_bmp.size()))
        return m_bmp.at(qsizetype(c));
    return glyphFromTable(c);
}

quint16 PdfFont::glyphFromTable(char32_t c) const
{
    const QByteArray &m = m_cmap;
    if (m.isEmpty())
        return 0;
    if (otfU16(m, 0) == 12) {
        const quint32 groups = otfU32(m, 12);
        for (quint32 g = 0; g < groups; ++g) {
            const qsizetype at = 16 + 12 * qsizetype(g);
            const quint32 first = otfU32(m, at);
            const quint32 last = otfU32(m, at + 4);
            if (c >= first && c <= last)
                return quint16(otfU32(m, at + 8) + (c - first));
        }
        return 0;
    }
    if (c > 0xFFFF)
        return 0;
    const int segments = otfU16(m, 6) / 2;
    const qsizetype ends = 14;
    const qsizetype starts = ends + 2 * qsizetype(segments) + 2;
    const qsizetype deltas = starts + 2 * qsizetype(segments);
    const qsizetype ranges = deltas + 2 * qsizetype(segments);
    for (int s = 0; s < segments; ++s) {
        // Segments are sorted by their end, so the first one that ends at or after c decides; if
        // it starts after c, the character lies in a gap.
        if (c > otfU16(m, ends + 2 * s))
            continue;
        const quint16 start = otfU16(m, starts + 2 * s);
        if (c < start)
            return 0;
        const quint16 delta = otfU16(m, deltas + 2 * s);
        const quint16 range = otfU16(m, ranges + 2 * s);
        // The delta works modulo 65536: character 65 with delta 65508 gives glyph 37.
        if (range == 0)
            return quint16(c + delta);
        // The range offset counts from the position of its own entry, not from the start of the
        // subtable.
        const quint16 g = otfU16(m, ranges + 2 * s + range + 2 * qsizetype(c - start));
        return g == 0 ? 0 : quint16(g + delta);
    }
    return 0;
}

int PdfFont::width(quint16 glyph) const
{
    if (m_advances.isEmpty())
        return 0;
    const quint16 units = glyph < m_advances.size() ? m_advances.at(glyph) : m_advances.last();
    // Adding half an em rounds to nearest: 1300 units at 2048 per em give 635, not 634.
    return (int(units) * 1000 + m_unitsPerEm / 2) / m_unitsPerEm;
}

// Returns an empty array when the font is not ok or a part of the program cannot be read, so
// callers must check for that.
QByteArray PdfFont::cffSubset(const std::set<quint16> &glyphs) const
{
    if (!m_ok)
        return {};
    const QByteArray &cff = m_cff;
    const qsizetype headerSize = otfBe(cff, 2, 1);
    const auto names = cffReadIndex(cff, headerSize);
    const auto tops = names ? cffReadIndex(cff, names->end) : std::nullopt;
    const auto strings = tops ? cffReadIndex(cff, tops->end) : std::nullopt;
    const auto globals = strings ? cffReadIndex(cff, strings->end) : std::nullopt;
    if (!globals)
        return {};
    const auto [topFrom, topTo] = tops->items.front();
    const QList<CffDictEntry> top = cffReadDict(cff.mid(topFrom, topTo - topFrom));

    qint64 charset = 0;
    qint64 charStrings = -1;
    qint64 privateSize = 0;
    qint64 privateAt = -1;
    QByteArray kept; // the Top DICT's other entries, as they were
    for (const CffDictEntry &e : top) {
        if (e.op == 15 && e.operands.size() == 1)
            charset = e.operands.front();
        else if (e.op == 17 && e.operands.size() == 1)
            charStrings = e.operands.front();
        else if (e.op == 18 && e.operands.size() == 2) {
            privateSize = e.operands.at(0);
            privateAt = e.operands.at(1);
        } else if (e.op != 16) // the encoding: a CID font is addressed by glyph, never by code
            kept += e.raw;
    }
    const auto outlines = charStrings > 0 ? cffReadIndex(cff, charStrings) : std::nullopt;
    if (!outlines || privateAt <= 0 || privateAt + privateSize > cff.size())
        return {};
    const int glyphCount = int(outlines->items.size());

    // The local subroutines follow the Private DICT; both are copied as one block, so the DICT's
    // offset to them stays right.
    qsizetype privateEnd = privateAt + privateSize;
    for (const CffDictEntry &e : cffReadDict(cff.mid(privateAt, privateSize))) {
        if (e.op == 19 && e.operands.size() == 1) {
            // The offset of the local subroutines counts from the start of the Private DICT, not
            // of the program.
            const auto subrs = cffReadIndex(cff, privateAt + e.operands.front());
            if (!subrs || subrs->begin < privateEnd)
                return {};
            privateEnd = subrs->end;
        }
    }
    const QByteArray privateBlock = cff.mid(privateAt, privateEnd - privateAt);

    QByteArray charsetBlock;
    // Values 0 to 2 name predefined charsets and are written back as they are; anything larger is
    // an offset to a block that has to move along.
    if (charset > 2) {
        const qsizetype length = cffCharsetLength(cff, charset, glyphCount);
        if (length <= 0)
            return {};
        charsetBlock = cff.mid(charset, length);
    }

    QList<QByteArray> drawn;
    drawn.reserve(glyphCount);
    static const QByteArray endchar(1, char(14));
    for (int g = 0; g < glyphCount; ++g) {
        const auto [from, to] = outlines->items.at(g);
        // The list keeps its full length, so the charset still matches glyph by glyph. Subroutines
        // are copied whole, so the kept outlines can go on calling them by number.
        drawn.append(g == 0 || glyphs.count(quint16(g)) ? cff.mid(from, to - from) : endchar);
    }
    const QByteArray outlineIndex = cffWriteIndex(drawn);

    // Layout: header, names, Top DICT, strings, global subroutines, charset, outlines, Private DICT.
    const QByteArray start = cff.left(headerSize);
    const QByteArray nameIndex = cff.mid(names->begin, names->end - names->begin);
    const QByteArray stringIndex = cff.mid(strings->begin, strings->end - strings->begin);
    const QByteArray globalIndex = cff.mid(globals->begin, globals->end - globals->begin);
    // The three rewritten entries take 23 bytes: five per operand, one per operator. With 40 kept
    // bytes topSize is 63, and its INDEX is 11 + 63 = 74 bytes. An entry added to topDict must be
    // added here too, or the offsets below point to the wrong place.
    const qsizetype topSize = kept.size() + 5 + 1 + 5 + 1 + 5 + 5 + 1;
    const qsizetype topIndexSize = cffWriteIndex({QByteArray(topSize, '\0')}).size();
    const qsizetype charsetAt = start.size() + nameIndex.size() + topIndexSize + stringIndex.size() + globalIndex.size();
    const qsizetype outlinesAt = charsetAt + charsetBlock.size();
    const qsizetype newPrivateAt = outlinesAt + outlineIndex.size();

    QByteArray topDict = kept;
    topDict += cffInt32Operand(charset > 2 ? charsetAt : charset) + char(15);
    topDict += cffInt32Operand(outlinesAt) + char(17);
    topDict += cffInt32Operand(privateSize) + cffInt32Operand(newPrivateAt) + char(18);

    // The order must be the one the offsets above were summed in.
    return start + nameIndex + cffWriteIndex({topDict}) + stringIndex + globalIndex + charsetBlock + outlineIndex +
           privateBlock;
}

} // namespace orv
