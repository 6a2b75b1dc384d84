#pragma once

#include "theme/glyphs.h"
#include "widgets/tone.h"

#include <QWidget>

namespace orv {

// A rounded square on a tone's soft colour holding an icon at about half its size in the strong colour.
class IconBadge final : public QWidget
{
    Q_OBJECT
public:
    IconBadge(Glyph icon, Tone tone, int size = 40, QWidget *parent = nullptr);

    Glyph glyph() const { return m_icon; }
    Tone tone() const { return m_tone; }
    void setTone(Tone tone);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_icon;
    Tone m_tone;
};

} // namespace orv
