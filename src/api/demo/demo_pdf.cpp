#include "api/demo/demo_pdf.h"

#include "api/demo/demo_pdf_font.h"
#include "l10n/tr.h"

#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

namespace orv {

namespace {

// The glyph a character is printed with: its own, a hyphen for a minus sign the face might lack, a
// space for anything the face has no glyph for.
quint16 pdfGlyphOf(const PdfFont &font, char32_t c)
{
    if (c < 0x20)
        c = u' ';
    if (const quint16 g = font.glyph(c))
        return g;
    if (c == 0x2212)
        return font.glyph(u'-');
    return font.glyph(u' ');
}

const PdfFont &pdfPageFont()
{
    const PdfFont &font = PdfFont::document();
    if (!font.ok())
        throw std::runtime_error("the document type face is not in the program's resources");
    return font;
}

QByteArray pdfHex16(quint32 v)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

// "ABCDEF+": the subset's tag, from the glyphs it holds, so the same page gives the same bytes.
QByteArray pdfSubsetTag(const std::set<quint16> &glyphs)
{
    quint32 h = 2166136261u;
    for (const quint16 g : glyphs) {
        h = (h ^ (g & 0xFF)) * 16777619u;
        h = (h ^ (g >> 8)) * 16777619u;
    }
    QByteArray tag;
    for (int i = 0; i < 6; ++i) {
        tag.append(char('A' + h % 26));
        h /= 26;
    }
    return tag + '+';
}

// The character each glyph reads back as: of several characters drawn alike (a space and a no-break
// space), the lowest.
QByteArray pdfToUnicode(const std::map<quint16, char32_t> &chars)
{
    QByteArray cmap("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    auto it = chars.begin();
    while (it != chars.end()) {
        QByteArray block;
        int n = 0;
        for (; it != chars.end() && n < 100; ++it, ++n) {
            const QString text = QString::fromUcs4(&it->second, 1);
            QByteArray utf16;
            for (const QChar unit : text)
                utf16 += pdfHex16(unit.unicode());
            block += '<' + pdfHex16(it->first) + "> <" + utf16 + ">\n";
        }
        cmap += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

QByteArray pdfHexLines(const QByteArray &bytes)
{
    const QByteArray hex = bytes.toHex().toUpper();
    QByteArray out;
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + '\n';
    return out + '>';
}

QByteArray pdfStreamObject(const QByteArray &dict, const QByteArray &data)
{
    return "<< /Length " + QByteArray::number(data.size()) + dict + " >>\nstream\n" + data + "endstream";
}

} // namespace

QByteArray pdfText(const QString &text)
{
    const PdfFont &font = pdfPageFont();
    QByteArray out("<");
    for (const char32_t c : text.toUcs4())
        out += pdfHex16(pdfGlyphOf(font, c));
    return out + '>';
}

QByteArray fakePdf(const QString &title, const QStringList &lines)
{
    const PdfFont &font = pdfPageFont();
    const QString footer = orv::tr("demo.doc.footer");

    QByteArray stream;
    stream += "BT /F1 16 Tf 56 780 Td " + pdfText(title) + " Tj ET\n";
    for (qsizetype i = 0; i < lines.size(); ++i)
        stream += "BT /F1 11 Tf 56 " + QByteArray::number(748 - 18 * i) + " Td " + pdfText(lines.at(i)) +
                  " Tj ET\n";
    stream += "BT /F1 8 Tf 56 40 Td " + pdfText(footer) + " Tj ET\n";

    std::set<quint16> glyphs{0};
    std::map<quint16, char32_t> chars;
    for (const QString &text : QStringList{title, footer} + lines) {
        for (const char32_t c : text.toUcs4()) {
            const quint16 g = pdfGlyphOf(font, c);
            glyphs.insert(g);
            const char32_t shown = font.glyph(c) == g ? c : char32_t(u' ');
            const auto [it, added] = chars.emplace(g, shown);
            if (!added && shown < it->second)
                it->second = shown;
        }
    }
    chars.erase(0);

    QByteArray widths("[");
    for (const quint16 g : glyphs)
        widths += ' ' + QByteArray::number(g) + " [" + QByteArray::number(font.width(g)) + ']';
    widths += " ]";
    const QList<int> box = font.bbox();
    const QByteArray name = pdfSubsetTag(glyphs) + font.postScriptName().toLatin1();
    const QByteArray program = qCompress(font.cffSubset(glyphs), 9).mid(4); // the zlib stream, without Qt's length

    const QByteArray objects[] = {
        QByteArray("<< /Type /Catalog /Pages 2 0 R >>"),
        QByteArray("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> "
                   ">> /Contents 4 0 R >>"),
        pdfStreamObject(QByteArray(), stream),
        "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
            " /Encoding /Identity-H /DescendantFonts [6 0 R] /ToUnicode 9 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R"
            " /DW 0 /W " + widths + " >>",
        "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [" + QByteArray::number(box.value(0)) +
            ' ' + QByteArray::number(box.value(1)) + ' ' + QByteArray::number(box.value(2)) + ' ' +
            QByteArray::number(box.value(3)) + "] /ItalicAngle 0 /Ascent " + QByteArray::number(font.ascent()) +
            " /Descent " + QByteArray::number(font.descent()) + " /CapHeight " +
            QByteArray::number(font.capHeight()) + " /StemV 80 /FontFile3 8 0 R >>",
        pdfStreamObject(" /Subtype /CIDFontType0C /Filter [/ASCIIHexDecode /FlateDecode]", pdfHexLines(program) + '\n'),
        pdfStreamObject(QByteArray(), pdfToUnicode(chars)),
    };
    constexpr int kObjects = int(std::size(objects));

    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (int n = 0; n < kObjects; ++n) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(kObjects + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(qlonglong(offset)).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(kObjects + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
    return pdf;
}

} // namespace orv
