#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace orv {

// Right-aligned, vertically centred: the alignment of amount columns.
inline constexpr Qt::Alignment kAlignNumeric = Qt::AlignRight | Qt::AlignVCenter;

// The untyped part of a column: what the table needs to lay it out.
struct ColumnInfo
{
    QString title;
    int flex = 1;
    std::optional<int> width;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QString tooltip;
    // The column that names the row (a person, a counterparty, an account).
    bool names = false;
    // The narrowest this column may become; the table measures it: the title on two lines, and for
    // a numeric column its widest figure (a cut amount is a wrong amount).
    int minWidth = 0;
    // The width that shows every cell whole (up to a cap); the table measures it. The row's spare
    // width goes to these first (the naming column before the others), the flex shares come after.
    int natural = 0;

    bool numeric() const { return (align & Qt::AlignHorizontal_Mask) == Qt::AlignRight; }
};

// One column of an OrvTable over rows of T; a plain value. Field order follows the designated
// initialisers screens write: {.title = …, .cell = …, .width = 140, .align = kAlignNumeric, .total = …}.
template<class T>
struct Col
{
    // The header text, already translated; may be empty (a column of buttons).
    QString title;
    // Builds the cell of one row; the table takes ownership of the widget.
    std::function<QWidget *(const T &row)> cell;
    // Share of the free width when there is no fixed width.
    int flex = 1;
    // Fixed width in logical pixels, cell padding included.
    std::optional<int> width{};
    // Alignment of the header text, of each cell and of the totals cell.
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    // The content of this column in the totals rows (grand false: this page, true: all pages); null
    // or none leaves the cell to the label rule. Usually totalCell.
    std::function<QWidget *(bool grand)> total{};
    // Shown over the header text.
    QString tooltip{};
    // This column names the row (a person, a counterparty, an account): it shows its longest text
    // (up to a cap) when the row has room, and it is the one that gives way when the amounts need it.
    bool names = false;

    bool numeric() const { return info().numeric(); }
    ColumnInfo info() const { return {title, flex, width, align, tooltip, names}; }
};

} // namespace orv
