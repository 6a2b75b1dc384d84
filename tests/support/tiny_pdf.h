#pragma once

#include <QByteArray>

namespace orv::test {

// The smallest document with the frame of a PDF (header, two objects, a cross-reference table, the
// trailer, startxref and the end-of-file marker); `note` goes into a comment line, so tests can tell
// documents apart.
inline QByteArray tinyPdf(const QByteArray &note = QByteArray())
{
    QByteArray pdf = "%PDF-1.4\n%" + note + "\n";
    const qsizetype first = pdf.size();
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const qsizetype second = pdf.size();
    pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    pdf += QByteArray::number(qlonglong(first)).rightJustified(10, '0') + " 00000 n \n";
    pdf += QByteArray::number(qlonglong(second)).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
    return pdf;
}

} // namespace orv::test
