#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv {

// The demo's one-page PDF document: the title and the lines in Helvetica (WinAnsiEncoding) on an A4
// page, with the demo footer. The Uzbek ʻ and ʼ, the quotes and dashes are written as octal escapes of
// the encoding, the minus sign as '-', anything else outside printable ASCII as a space, so the
// document is plain ASCII and its offsets are byte offsets. Nothing wraps or breaks to a second page.
QByteArray fakePdf(const QString &title, const QStringList &lines);

// A text as it goes into a string of the page's content: ASCII only, with \, ( and ) escaped and the
// letters of the encoding beyond ASCII as octal escapes.
QByteArray pdfText(const QString &text);

} // namespace orv
