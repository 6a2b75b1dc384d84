#pragma once

#include "api/demo/demo_export_doc.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// How a cell of a sheet looks: plain, strong (headings, totals), the sheet's title, a muted note
// under it, or a section heading.
enum class XlsxLook { Plain, Strong, Title, Note, Section };

// A cell of a sheet: its value (a text, a date cell, a time cell, an amount shown with the screen's
// precision, a count, a measure) and its look. An amount with `dashZero` shows a dash for zero and stays the
// number 0.
struct XlsxCell
{
    ExportValue value;
    XlsxLook look = XlsxLook::Plain;
    bool dashZero = false;
    // A measure's decimals (see ExportColumn).
    int decimals = -1;
};

// One sheet and what the workbook says about itself.
struct XlsxSheet
{
    QString name;
    std::vector<std::vector<XlsxCell>> rows;
    // Column widths in characters.
    std::vector<double> widths;
    // The rows that stay in view when scrolling (the title and the heading row of the table).
    int frozenRows = 0;
    // The filter's range: the heading row and the last row (1-based), over all columns.
    std::optional<std::pair<int, int>> filter;
    QString title;
    QString author;
    QDateTime created;
};

// A sheet's name from a title: at most 31 characters, cut between words (what the cut leaves hanging at
// its end, a dash or a comma, goes), none of the characters a sheet name cannot hold, and unlike every
// name already `taken` in the workbook, whatever the case (" (2)", " (3)" … after a name that is).
QString xlsxSheetName(const QString &title, const QStringList &taken);

// A workbook of one sheet, as a spreadsheet program opens it: the office XML parts in a zip archive
// (stored, not compressed), a default style, the document's properties (title, author, dates), text
// with line breaks wrapped.
QByteArray demoXlsx(const XlsxSheet &sheet);

} // namespace orv
