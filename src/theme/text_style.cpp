/*
 * Builds the kit's text styles as plain values and turns them into Qt fonts and palette colours.
 * The Tx functions fill a style through text() or title(), and the with methods return changed
 * copies, so restyling one widget leaves the others alone. The size stays in pixels until font()
 * converts it to points. font() does not use lineHeight; code that spaces lines must read it from
 * the style.
 */
#include "theme/text_style.h"

#include "theme/fonts.h"
#include "theme/palette.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace orv {

qreal pointSizeForPixels(qreal px)
{
    // The conversion the toolkit itself uses for point sizes, so the result is exactly px on screen.
    qreal dpi = 96;
    // With no screen, as before the application object exists, 96 stands and 12.5 pixels become
    // 9.375 points. A font keeps the size computed at that moment, even if the screen's DPI
    // changes later.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    return px * 72.0 / dpi;
}

QFont TextStyle::font() const
{
    QFont f;
    // Tabular wins over the face: a Title style passed through tnum() gets the figure families.
    if (tabular)
        f.setFamilies(Fonts::figureFamilies());
    else if (face == Face::Title)
        f.setFamilies(Fonts::titleFamilies());
    else
        f.setFamilies(Fonts::uiFamilies());
    f.setPointSizeF(pointSizeForPixels(size));
    f.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(qreal px) const
{
    TextStyle s = *this;
    s.size = px;
    return s;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

void TextStyle::applyTo(QWidget *widget) const
{
    widget->setFont(font());
    // A style without a colour leaves the palette alone, so a colour from an earlier applyTo()
    // stays.
    if (color) {
        // Starting from the widget's own palette keeps its other roles. setColor without a group
        // covers the disabled state too, so disabled text takes this colour as well.
        QPalette p = widget->palette();
        p.setColor(QPalette::WindowText, *color);
        p.setColor(QPalette::Text, *color);
        widget->setPalette(p);
    }
}

namespace {

TextStyle text(qreal size, qreal line, int weight, const QColor &color, qreal spacing = 0)
{
    TextStyle s;
    s.size = size;
    s.lineHeight = line;
    s.weight = weight;
    s.color = color;
    s.letterSpacing = spacing;
    return s;
}

TextStyle title(qreal size, qreal line, qreal spacing)
{
    TextStyle s = text(size, line, 800, Pal::ink(), spacing);
    s.face = TextStyle::Face::Title;
    return s;
}

} // namespace

TextStyle Tx::pageTitle()
{
    return title(26, 32, -0.6);
}
TextStyle Tx::dialogTitle()
{
    return title(18, 24, -0.3);
}
TextStyle Tx::panelTitle()
{
    return text(15, 22, 700, Pal::ink());
}
TextStyle Tx::body()
{
    return text(14, 22, 400, Pal::ink());
}
TextStyle Tx::bodyStrong()
{
    return text(14, 22, 600, Pal::ink());
}
TextStyle Tx::bodyMuted()
{
    return text(14, 22, 400, Pal::muted());
}
TextStyle Tx::cell()
{
    return text(13, 18, 400, Pal::ink());
}
TextStyle Tx::cellMuted()
{
    return text(13, 18, 400, Pal::muted());
}
TextStyle Tx::money()
{
    return tnum(text(13, 18, 600, Pal::ink()));
}
TextStyle Tx::moneyStrong()
{
    return tnum(text(14, 22, 600, Pal::ink()));
}
TextStyle Tx::keyFigure()
{
    return tnum(text(21, 28, 700, Pal::ink(), -0.5));
}
TextStyle Tx::largeKeyFigure()
{
    return tnum(text(27, 34, 700, Pal::ink(), -0.8));
}
TextStyle Tx::caption()
{
    return text(12.5, 18, 400, Pal::muted());
}
TextStyle Tx::captionStrong()
{
    return text(12.5, 18, 600, Pal::ink());
}
TextStyle Tx::fieldLabel()
{
    return text(12.5, 16, 600, Pal::muted());
}
TextStyle Tx::columnHead()
{
    return text(11.5, 16, 600, Pal::muted(), 0.1);
}
TextStyle Tx::currencySuffix()
{
    return text(11.5, 16, 500, Pal::muted(), 0.2);
}

// text() always sets a colour, so it is cleared again here; colorOr() then returns the caller's
// fallback.
TextStyle Tx::button()
{
    TextStyle s = text(13.5, 18, 600, Pal::ink());
    s.color.reset();
    return s;
}

TextStyle Tx::tnum(TextStyle style)
{
    style.tabular = true;
    return style;
}

} // namespace orv
