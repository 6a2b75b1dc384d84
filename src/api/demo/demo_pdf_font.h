#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <set>

namespace orv {

// The type face the demo's PDF documents are set in: an OpenType font with CFF outlines (the program's
// own Inter), read just far enough to embed it — the character map, the advance widths, the metrics of
// the font descriptor and the CFF program, of which a subset is written per document.
class PdfFont
{
public:
    // Reads an OpenType/CFF font; a font that is not one, is CID-keyed or forbids embedding (OS/2
    // fsType "restricted") yields a font that is not ok().
    static PdfFont fromOpenType(const QByteArray &otf);
    // Inter Regular from the program's resources, read once.
    static const PdfFont &document();

    bool ok() const { return m_ok; }
    // The glyph of a character; 0 (.notdef) when the font has none.
    quint16 glyph(char32_t c) const;
    // The advance width of a glyph in thousandths of the text size.
    int width(quint16 glyph) const;
    const QString &postScriptName() const { return m_name; }
    // FontBBox, Ascent, Descent and CapHeight in thousandths of the text size.
    QList<int> bbox() const { return m_bbox; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int capHeight() const { return m_capHeight; }

    // The CFF program with only the outlines of `glyphs` (and .notdef): every other glyph keeps its
    // place but draws nothing, so glyph numbers stay the ones glyph() gives. Deterministic.
    QByteArray cffSubset(const std::set<quint16> &glyphs) const;

private:
    // The glyph of a character by the cmap subtable itself.
    quint16 glyphFromTable(char32_t c) const;

    bool m_ok = false;
    QString m_name;
    QByteArray m_cmap;       // the Unicode subtable (format 4 or 12)
    // The glyph of every character of the Basic Multilingual Plane, read from m_cmap once: a page's
    // every character and width is looked up, and the subtable is a list to walk.
    QList<quint16> m_bmp;
    QList<quint16> m_advances; // font units, one per horizontal metric
    int m_unitsPerEm = 1000;
    QList<int> m_bbox;
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    QByteArray m_cff;
};

} // namespace orv
