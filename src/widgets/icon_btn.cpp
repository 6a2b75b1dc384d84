/*
 * Paints an icon-only button in two forms, plain with an optional count or outlined in a fixed
 * box, and runs a stored callback on click. The callback also decides whether the button is
 * enabled, both at construction and in setOnPressed(). Setters change the stored arguments and ask
 * for a repaint; paintEvent() derives everything else from them and the current hover, press and
 * focus state.
 */
#include "widgets/icon_btn.h"

#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/tone.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orv {

namespace {

constexpr int kOutlinedBox = 36;
constexpr int kOutlinedIcon = 18;

} // namespace

IconBtn::IconBtn(Glyph icon, const QString &tooltip, IconBtnArgs args, QWidget *parent)
    : KitButton(parent)
    , m_icon(icon)
    , m_args(std::move(args))
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    if (!m_args.key.isEmpty())
        setObjectName(m_args.key);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setEnabled(bool(m_args.onPressed));
    connect(this, &QAbstractButton::clicked, this, &IconBtn::press);
}

// For example, 0 and -3 give an empty text, 99 gives "99" and 100 gives "99+".
QString IconBtn::badgeText(std::optional<int> badge)
{
    if (!badge || *badge <= 0)
        return {};
    return *badge >= 100 ? QStringLiteral("99+") : QString::number(*badge);
}

void IconBtn::setGlyph(Glyph icon)
{
    m_icon = icon;
    update();
}

void IconBtn::setBadge(std::optional<int> badge)
{
    m_args.badge = badge;
    update();
}

// The outlined form reports no badge, though badge() still returns the count that was set.
QString IconBtn::shownBadge() const
{
    return m_args.outlined ? QString() : badgeText(m_args.badge);
}

void IconBtn::setOnPressed(std::function<void()> onPressed)
{
    m_args.onPressed = std::move(onPressed);
    setEnabled(bool(m_args.onPressed));
}

void IconBtn::press()
{
    if (!m_args.onPressed)
        return;
    // The copy keeps the callable alive while it runs, even if the action calls setOnPressed() or
    // deletes this button. No member may be used after the call for the same reason.
    const std::function<void()> action = m_args.onPressed;
    action();
}

QSize IconBtn::sizeHint() const
{
    if (m_args.outlined)
        return {kOutlinedBox, kOutlinedBox};
    // Leaves 8 pixels on each side of the icon: size 20 gives 36, the same as the outlined box,
    // and size 16 gives 32.
    const int side = m_args.size + 16;
    return {side, side};
}

void IconBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps a 1-pixel border within the widget and on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hovered = isEnabled() && underMouse();

    if (m_args.outlined) {
        p.setPen(QPen(Pal::line(), 1));
        p.setBrush(isDown() ? Pal::track() : hovered ? Pal::hover() : Pal::white());
        p.drawRoundedRect(box, Radius::kControl, Radius::kControl);
        QColor c = Pal::muted();
        if (!isEnabled())
            c.setAlphaF(0.4);
        const QRectF iconBox(rect().center().x() - kOutlinedIcon / 2.0 + 0.5,
                             rect().center().y() - kOutlinedIcon / 2.0 + 0.5, kOutlinedIcon, kOutlinedIcon);
        paintGlyph(p, m_icon, iconBox, c);
    } else {
        if (hovered || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(isDown() ? Pal::track() : Pal::hover());
            p.drawRoundedRect(box, Radius::kControl, Radius::kControl);
        }
        QColor c = m_args.color;
        if (!isEnabled())
            c.setAlphaF(0.4);
        const qreal s = m_args.size;
        const QRectF iconBox((width() - s) / 2.0, (height() - s) / 2.0, s, s);
        paintGlyph(p, m_icon, iconBox, c);

        const QString badge = shownBadge();
        if (!badge.isEmpty()) {
            const QFont f = Tx::captionStrong().withSize(10).withWeight(700).font();
            const QFontMetricsF fm(f);
            const qreal h = 16;
            // The width never drops below the height, so a single digit sits in a circle.
            const qreal w = std::max(h, fm.horizontalAdvance(badge) + 8);
            // The pill hangs over the icon's right edge but is held inside the widget. With size
            // 20 in a 36-pixel button the icon ends at 28, so a 16-wide pill would start at 22 and
            // is pulled back to 20.
            const QRectF pill(std::min(iconBox.right() - w / 2 + 2, width() - w), 1, w, h);
            p.setPen(QPen(Pal::white(), 1.5));
            p.setBrush(toneStrong(Tone::Danger));
            p.drawRoundedRect(pill, h / 2, h / 2);
            p.setFont(f);
            p.setPen(Pal::white());
            p.drawText(pill, Qt::AlignCenter, badge);
        }
    }
    // Drawn last so that neither form's background covers it.
    if (showsFocusRing()) {
        p.setPen(QPen(Pal::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::kControl, Radius::kControl);
    }
}

} // namespace orv
