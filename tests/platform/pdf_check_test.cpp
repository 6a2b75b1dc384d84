/*
 * Checks that isPdfDocument accepts bytes only when header, startxref offset and end marker agree.
 * Most failing inputs are one valid document with a single part broken, so a failing row points at
 * one rule. The offsets are searched for in the built bytes, which ties the edits to the layout
 * tinyPdf writes.
 */
#include "platform/pdf_check.h"
#include "tiny_pdf.h"

#include <gtest/gtest.h>

namespace pdf_check_test {

using namespace orv;
using namespace orv::test;

// A document is taken as a PDF only with its whole frame: the header, a startxref that points at a
// cross-reference inside it, and the end-of-file marker.
TEST(PdfCheck, OnlyAWholeDocumentPasses)
{
    const QByteArray good = tinyPdf("act");
    // The "0 3" after the line break finds the table itself, not the tail of the word startxref,
    // which is followed by an offset.
    const qsizetype xref = good.indexOf("xref\n0 3");
    QByteArray streamXref = good;
    // A cross-reference stream: startxref points at an object.
    streamXref.replace("startxref\n" + QByteArray::number(xref), "startxref\n" + QByteArray::number(good.indexOf("2 0 obj")));
    QByteArray outside = good;
    outside.replace("startxref\n" + QByteArray::number(xref), "startxref\n999999");
    // Two bytes further on is the "ef" of xref: inside the document, but not where a
    // cross-reference starts.
    QByteArray atNothing = good;
    atNothing.replace("startxref\n" + QByteArray::number(xref), "startxref\n" + QByteArray::number(xref + 2));
    // With "\r\n" line ends every line before the table grows by a byte, so the unchanged
    // startxref number falls short of it.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool pdf;
    } cases[] = {
        {"a whole document", good, true},
        {"line ends changed after the offsets were taken", QByteArray(good).replace('\n', "\r\n") + "\r\n  ", false},
        {"with blanks after the marker", good + "\n\n ", true},
        {"a cross-reference stream", streamXref, true},
        {"empty", QByteArray(), false},
        {"only the header", QByteArray("%PDF-1.7"), false},
        {"an HTML error page", QByteArray("<!DOCTYPE html><html><body>502 Bad Gateway</body></html>"), false},
        {"an HTML page that begins like a PDF", QByteArray("%PDF-1.7\n<html>") + QByteArray(100, 'x'), false},
        {"cut short", good.left(good.size() - 20), false},
        {"cut before the marker", good.left(good.lastIndexOf("%%EOF")), false},
        {"garbage after the marker", good + "<html>", false},
        {"startxref past the document", outside, false},
        {"startxref at no cross-reference", atNothing, false},
        {"no header", good.mid(9), false},
        {"a wrong header", QByteArray(good).replace(0, 8, "%PDF-x.y"), false},
        {"random bytes", QByteArray(4096, '\x9c'), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPdfDocument(c.bytes), c.pdf) << c.name;
}

} // namespace pdf_check_test
