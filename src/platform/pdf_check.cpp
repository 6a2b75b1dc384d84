#include "platform/pdf_check.h"

#include <algorithm>

namespace orv {

namespace {

bool isPdfSpace(char c)
{
    // PDF white space: NUL, tab, line feed, form feed, carriage return, space.
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isPdfDigit(char c)
{
    return c >= '0' && c <= '9';
}

qsizetype skipPdfSpace(QByteArrayView b, qsizetype at)
{
    while (at < b.size() && isPdfSpace(b[at]))
        ++at;
    return at;
}

// Reads a run of digits at `at` into `value`; returns the position after it, or -1 when there is none
// or it is too long to be an offset.
qsizetype readPdfNumber(QByteArrayView b, qsizetype at, qint64 &value)
{
    const qsizetype start = at;
    value = 0;
    while (at < b.size() && isPdfDigit(b[at])) {
        if (at - start >= 15)
            return -1;
        value = value * 10 + (b[at] - '0');
        ++at;
    }
    return at == start ? -1 : at;
}

// At `at`: "xref" (a classic table) or "n g obj" (a cross-reference stream).
bool pdfCrossReferenceAt(QByteArrayView b, qsizetype at)
{
    at = skipPdfSpace(b, at);
    if (b.sliced(at).startsWith(QByteArrayView("xref")))
        return true;
    qint64 number = 0;
    qint64 generation = 0;
    qsizetype next = readPdfNumber(b, at, number);
    if (next < 0 || next >= b.size() || !isPdfSpace(b[next]))
        return false;
    next = readPdfNumber(b, skipPdfSpace(b, next), generation);
    if (next < 0 || next >= b.size() || !isPdfSpace(b[next]))
        return false;
    return b.sliced(skipPdfSpace(b, next)).startsWith(QByteArrayView("obj"));
}

} // namespace

bool isPdfDocument(QByteArrayView b)
{
    constexpr QByteArrayView kHeader("%PDF-");
    constexpr QByteArrayView kEof("%%EOF");
    constexpr QByteArrayView kStartXref("startxref");
    if (b.size() < 32 || !b.startsWith(kHeader) || !isPdfDigit(b[5]) || b[6] != '.' || !isPdfDigit(b[7]))
        return false;
    // The end-of-file marker closes the document; only white space may follow it.
    qsizetype end = b.size();
    while (end > 0 && isPdfSpace(b[end - 1]))
        --end;
    if (end < kEof.size() || b.sliced(end - kEof.size(), kEof.size()) != kEof)
        return false;
    const qsizetype eof = end - kEof.size();
    // "startxref", the offset of the cross-reference, then the marker.
    const qsizetype from = std::max<qsizetype>(0, eof - 1024);
    const qsizetype mark = b.sliced(from, eof - from).lastIndexOf(kStartXref);
    if (mark < 0)
        return false;
    const qsizetype startxref = from + mark;
    qint64 offset = 0;
    const qsizetype afterNumber = readPdfNumber(b, skipPdfSpace(b, startxref + kStartXref.size()), offset);
    if (afterNumber < 0 || skipPdfSpace(b, afterNumber) != eof)
        return false;
    if (offset < kHeader.size() || offset >= startxref)
        return false;
    return pdfCrossReferenceAt(b, qsizetype(offset));
}

} // namespace orv
