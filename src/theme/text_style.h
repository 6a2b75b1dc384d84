#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

#include <optional>

class QWidget;

namespace orv {

// One text style of the look: family, size and line height in logical pixels, weight, colour, letter
// spacing and whether digits are tabular. Widgets take a style and turn it into a font and a colour.
struct TextStyle
{
    enum class Face { Text, Title };

    Face face = Face::Text;
    qreal size = 14;
    qreal lineHeight = 22;
    int weight = 400;
    // None for the button style: the button decides.
    std::optional<QColor> color;
    qreal letterSpacing = 0;
    bool tabular = false;

    QFont font() const;
    QColor colorOr(const QColor &fallback) const { return color.value_or(fallback); }

    TextStyle withColor(const QColor &c) const;
    TextStyle withSize(qreal px) const;
    TextStyle withWeight(int w) const;

    // Sets the widget's font and its text colour (palette WindowText and Text).
    void applyTo(QWidget *widget) const;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

// The fixed set of text styles of the kit.
class Tx
{
public:
    Tx() = delete;

    static TextStyle pageTitle();
    static TextStyle dialogTitle();
    static TextStyle panelTitle();
    static TextStyle body();
    static TextStyle bodyStrong();
    static TextStyle bodyMuted();
    static TextStyle cell();
    static TextStyle cellMuted();
    static TextStyle money();
    static TextStyle moneyStrong();
    static TextStyle keyFigure();
    static TextStyle largeKeyFigure();
    static TextStyle caption();
    static TextStyle captionStrong();
    static TextStyle fieldLabel();
    static TextStyle columnHead();
    static TextStyle currencySuffix();
    static TextStyle button();

    // A copy with tabular figures and nothing else changed.
    static TextStyle tnum(TextStyle style);
};

// Logical pixels as a font size: QFont keeps whole pixel sizes only, the styles need halves (12.5).
qreal pointSizeForPixels(qreal px);

} // namespace orv
