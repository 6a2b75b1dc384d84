#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orv {

// The demo's one-page PDF document: the title and the lines in Helvetica on an A4 page, with the
// demo footer. Characters outside printable ASCII are replaced (Uzbek apostrophes by ', dashes by -,
// anything else by a space), so the document is plain ASCII and its offsets are byte offsets.
// Nothing wraps or breaks to a second page.
QByteArray fakePdf(const QString &title, const QStringList &lines);

// A text as it goes into a string of the page's content: ASCII only, with \, ( and ) escaped.
QByteArray pdfText(const QString &text);

} // namespace orv
