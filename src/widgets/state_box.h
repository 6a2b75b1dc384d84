#pragma once

#include "theme/glyphs.h"
#include "widgets/tone.h"

#include <QWidget>

namespace orv {

class Btn;
class PlainLabel;

// The centred box that every empty, failed or not-yet-offered state uses: an icon badge in the tone, a
// bold title, an optional muted text and an optional action (owned by the box). At most 420 pixels
// wide, smaller when compact.
class StateBox : public QWidget
{
    Q_OBJECT
public:
    StateBox(Glyph icon, const QString &title, const QString &text, Btn *action, Tone tone,
             bool compact = false, QWidget *parent = nullptr);

    Glyph glyph() const { return m_icon; }
    Tone tone() const { return m_tone; }
    QString title() const;
    QString text() const;
    Btn *action() const { return m_action; }
    bool isCompact() const { return m_compact; }

private:
    Glyph m_icon;
    Tone m_tone;
    bool m_compact;
    PlainLabel *m_title;
    PlainLabel *m_text = nullptr;
    Btn *m_action;
};

} // namespace orv
