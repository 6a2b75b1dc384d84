/*
 * Builds, sizes and paints a fixed-size button that shows one shell glyph and runs a stored
 * callback when clicked. The hover box is painted first, the glyph over it and the focus ring
 * last, and setGlyph swaps the glyph and asks for a repaint.
 */
#include "shell/shell_icon_btn.h"

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QPainter>

namespace orv {

namespace {

constexpr int kShellIcon = 20;

} // namespace

ShellIconBtn::ShellIconBtn(ShellGlyph icon, const QString &tooltip, const QString &key,
                           std::function<void()> onPressed, QWidget *parent)
    : KitButton(parent)
    , m_icon(icon)
    , m_onPressed(std::move(onPressed))
{
    setObjectName(key);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed) {
            // Runs a copy, so the function stays alive even if the action destroys this button;
            // nothing of the button is touched afterwards.
            const auto action = m_onPressed;
            action();
        }
    });
}

void ShellIconBtn::setGlyph(ShellGlyph icon)
{
    m_icon = icon;
    update();
}

QSize ShellIconBtn::sizeHint() const
{
    return {kShellIcon + 16, kShellIcon + 16};
}

void ShellIconBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset keeps the antialiased edge inside the widget, whose hint is 36 × 36.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? Pal::track() : Pal::hover());
        p.drawRoundedRect(box, Radius::kControl, Radius::kControl);
    }
    paintShellGlyph(p, m_icon, QRectF((width() - kShellIcon) / 2.0, (height() - kShellIcon) / 2.0, kShellIcon, kShellIcon),
                    Pal::muted());
    if (showsFocusRing()) {
        p.setPen(QPen(Pal::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::kControl, Radius::kControl);
    }
}

} // namespace orv
