#include "api/demo/demo_pdf.h"

#include <array>

namespace orv {

QByteArray pdfText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // The page's font is set in WinAnsiEncoding: the Uzbek letter ʻ (oʻ, gʻ, soʻm) is written with
        // its turned comma, the left single quote (octal 221), and the apostrophe ʼ with the right one.
        const char *escape = nullptr;
        if (c == 0x02BB || c == 0x2018)
            escape = "\\221";
        else if (c == 0x02BC || c == 0x2019)
            escape = "\\222";
        else if (c == 0x2014)
            escape = "\\227";
        else if (c == 0x2013)
            escape = "\\226";
        if (escape) {
            out.append(escape);
            continue;
        }
        char ascii = ' ';
        if (c == 0x0060)
            ascii = '\'';
        else if (c == 0x2212)
            ascii = '-'; // a minus sign never disappears from an amount
        else if (c >= 0x20 && c <= 0x7E)
            ascii = char(c);
        if (ascii == '\\' || ascii == '(' || ascii == ')')
            out.append('\\');
        out.append(ascii);
    }
    return out;
}

QByteArray fakePdf(const QString &title, const QStringList &lines)
{
    QByteArray stream;
    stream += "BT /F1 16 Tf 56 780 Td (" + pdfText(title) + ") Tj ET\n";
    for (qsizetype i = 0; i < lines.size(); ++i)
        stream += "BT /F1 11 Tf 56 " + QByteArray::number(748 - 18 * i) + " Td (" + pdfText(lines.at(i)) +
                  ") Tj ET\n";
    stream += "BT /F1 8 Tf 56 40 Td (Orvanta - namuna rejimi) Tj ET\n";

    const std::array<QByteArray, 5> objects{
        QByteArray("<< /Type /Catalog /Pages 2 0 R >>"),
        QByteArray("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> "
                   ">> /Contents 4 0 R >>"),
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream",
        QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"),
    };

    QByteArray pdf("%PDF-1.4\n");
    std::array<qsizetype, 5> offsets{};
    for (std::size_t n = 0; n < objects.size(); ++n) {
        offsets[n] = pdf.size();
        pdf += QByteArray::number(qulonglong(n + 1)) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(qlonglong(offset)).rightJustified(10, '0') + " 00000 n \n";
    pdf +=
        "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
    return pdf;
}

} // namespace orv
