#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv {

// The demo's one-page PDF document: the title and the lines on an A4 page, with the demo footer, set in
// the program's own type face (Inter), of which the glyphs the page uses are embedded as a CID font
// (Identity-H, with a ToUnicode map so a reader copies and finds the text). Any letter of Uzbek, Russian
// or English prints; a character the face lacks prints as a space. The document is plain ASCII (the font
// program is hex-coded), so its offsets are byte offsets. Nothing wraps or breaks to a second page.
QByteArray fakePdf(const QString &title, const QStringList &lines);

// A text as it goes into the page's content: a hex string of the face's glyph numbers, two bytes each.
QByteArray pdfText(const QString &text);

} // namespace orv
