#pragma once

#include "theme/glyphs.h"
#include "widgets/tone.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <functional>

class QPainter;

namespace orv {

// The icons of the stage screens, the pending-commands dialog and the update card that the kit's set
// lacks. Drawn like the kit's: a 24 × 24 grid with a round 2-unit stroke.
enum class AuthGlyph {
    Eye,
    EyeOff,
    Smartphone,
    KeyOff,
    PersonOff,
    SystemUpdate,
    Backspace,
    Login,
    Blocked,
    Checklist,
    Replay,
    Badge,
    Groups,
    CircleEmpty,
};

void paintAuthGlyph(QPainter &painter, AuthGlyph glyph, const QRectF &box, const QColor &color);
QIcon authGlyphIcon(AuthGlyph glyph, const QColor &color);

// Draws one icon of any of the sets into a box in a colour.
using GlyphPainter = std::function<void(QPainter &, const QRectF &, const QColor &)>;
GlyphPainter glyphPainter(Glyph glyph);
GlyphPainter glyphPainter(AuthGlyph glyph);

// A rounded square on a tone's soft colour with an icon at about half its size in the strong colour
// (the kit's icon badge, for icons of every set).
class GlyphBadge final : public QWidget
{
    Q_OBJECT
public:
    GlyphBadge(GlyphPainter glyph, Tone tone, int size = 40, QWidget *parent = nullptr);

    Tone tone() const { return m_tone; }
    void setTone(Tone tone);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GlyphPainter m_glyph;
    Tone m_tone;
};

// An icon alone, of a fixed size.
class GlyphView final : public QWidget
{
    Q_OBJECT
public:
    GlyphView(GlyphPainter glyph, const QColor &color, int size, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    void setGlyph(GlyphPainter glyph);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GlyphPainter m_glyph;
    QColor m_color;
};

} // namespace orv
