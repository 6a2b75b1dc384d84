#pragma once

#include "theme/glyphs.h"
#include "widgets/tone.h"

#include <QFrame>

namespace orv {

class PlainLabel;

// A box on a tone's soft colour with a faint border in its strong colour: an icon, a wrapping text and,
// when given, an action at the right end (usually a dense Btn, which the banner then owns).
class InfoBanner : public QFrame
{
    Q_OBJECT
public:
    InfoBanner(const QString &text, Tone tone, Glyph icon, QWidget *action = nullptr,
               QWidget *parent = nullptr);
    // With an icon of the caller's own (20 × 20, owned by the banner) instead of a kit glyph.
    InfoBanner(const QString &text, Tone tone, QWidget *icon, QWidget *action = nullptr,
               QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    Tone tone() const { return m_tone; }
    QWidget *action() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone m_tone;
    PlainLabel *m_text;
    QWidget *m_action;
};

} // namespace orv
