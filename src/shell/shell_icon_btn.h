#pragma once

#include "shell/shell_glyphs.h"
#include "widgets/kit_button.h"

#include <functional>

namespace orv {

// An icon-only button with a shell glyph (the frame's menu toggle and lock), drawn as the kit's icon
// buttons: muted icon, a hover box, a focus ring after keyboard focus; its tooltip is its name.
class ShellIconBtn final : public KitButton
{
    Q_OBJECT
public:
    ShellIconBtn(ShellGlyph icon, const QString &tooltip, const QString &key, std::function<void()> onPressed,
                 QWidget *parent = nullptr);

    ShellGlyph glyph() const { return m_icon; }
    void setGlyph(ShellGlyph icon);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShellGlyph m_icon;
    std::function<void()> m_onPressed;
};

} // namespace orv
