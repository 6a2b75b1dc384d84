#pragma once

#include <QColor>

namespace orv {

// The colour roles of the one light look. Screens and kit views name a role, never a number, so that a
// change of the look is a change of this table only.
class Pal
{
public:
    Pal() = delete;

    static QColor ink();            // main text, toast and tooltip backgrounds
    static QColor muted();          // secondary text, icons of icon buttons, dialog hints
    static QColor faint();          // placeholders, chart axis labels, a missing amount
    static QColor accent();         // primary buttons, focus rings, links, money in on charts
    static QColor accentSoft();     // selected and focused backgrounds, progress tracks
    static QColor accentDisabled(); // background of a disabled filled button
    static QColor line();           // borders of cards, fields, menus; dividers
    static QColor lightLine();      // row separators, chart grid
    static QColor track();          // tab tracks, bars, placeholder rows
    static QColor raised();         // table heads and totals rows, quiet boxes inside cards
    static QColor page();           // the background behind pages
    static QColor hover();          // hovered rows and items
    static QColor danger();         // error borders, destructive buttons
    static QColor dangerSoft();     // error containers
    static QColor negativeText();   // negative amounts, outflow signs, error texts under fields
    static QColor positiveText();   // positive signed amounts, inflow signs
    static QColor amber();          // money out on charts, the warning tone
    static QColor white();          // cards, dialogs, fields, menus
    static QColor menuShadow();     // the shadow under menus and toasts
};

} // namespace orv
