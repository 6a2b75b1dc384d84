/*
 * Draws a push button in four kinds and runs a stored action when it is clicked. The setters store
 * their value and call refresh(), which derives the enabled state, font, spinner and geometry from
 * the fields. Painting takes its measures from sizeOf() and its colours from look(), and the size
 * hints use the same measures, so the space asked for fits what is drawn. The spinner's animation
 * feeds an angle into the paint and runs only while the button is busy and shown.
 */
#include "widgets/btn.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/spinner.h"
#include "widgets/tone.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace orv {

namespace {

// Measures in pixels, apart from the font size; the pad applies to each side and the gap separates
// icon and label.
struct Size
{
    int height;
    int pad;
    int icon;
    int gap;
    qreal font;
};

// Dense buttons differ only between ghost and the rest: ghost is 30 high with a pad of 8, the
// others have a pad of 12.
Size sizeOf(BtnKind kind, bool dense)
{
    if (dense)
        return {kind == BtnKind::Ghost ? 30 : ControlHeight::kDenseButton, kind == BtnKind::Ghost ? 8 : 12,
                16, 6, 12.5};
    switch (kind) {
    case BtnKind::Primary:
    case BtnKind::Danger:
        return {ControlHeight::kButton, 16, 18, 8, 13.5};
    case BtnKind::Secondary:
        return {ControlHeight::kButton, 14, 18, 8, 13.5};
    case BtnKind::Ghost:
        return {ControlHeight::kTextButton, 10, 18, 8, 13.5};
    }
    return {ControlHeight::kButton, 16, 18, 8, 13.5};
}

// Moves each colour channel the given part of the way towards the tint and keeps the base's alpha.
// A channel of 0.2 with a tint of 1.0 and an amount of 0.55 becomes 0.2 + 0.8 * 0.55 = 0.64.
QColor over(const QColor &base, const QColor &tint, qreal amount)
{
    return QColor::fromRgbF(base.redF() + (tint.redF() - base.redF()) * amount,
                            base.greenF() + (tint.greenF() - base.greenF()) * amount,
                            base.blueF() + (tint.blueF() - base.blueF()) * amount, base.alphaF());
}

} // namespace

struct Btn::Look
{
    QColor fill;
    QColor border;
    QColor text;
};

Btn::Btn(const QString &label, BtnKind kind, BtnArgs args, QWidget *parent)
    : KitButton(parent)
    , m_kind(kind)
    , m_busy(args.busy)
    , m_dense(args.dense)
    , m_icon(args.icon)
    , m_onPressed(std::move(args.onPressed))
    , m_turn(makeSpinnerTurn(this))
{
    setLabel(label);
    if (!args.key.isEmpty())
        setObjectName(args.key);
    // The text is also remembered, so syncTip() can tell a tooltip given here from one it set
    // itself.
    if (!args.tooltip.isEmpty())
        setToolTip(m_ownTip = args.tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &Btn::press);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
    refresh();
}

Btn::~Btn() = default;

Btn *Btn::primary(const QString &label, BtnArgs args, QWidget *parent)
{
    return new Btn(label, BtnKind::Primary, std::move(args), parent);
}

Btn *Btn::danger(const QString &label, BtnArgs args, QWidget *parent)
{
    return new Btn(label, BtnKind::Danger, std::move(args), parent);
}

Btn *Btn::secondary(const QString &label, BtnArgs args, QWidget *parent)
{
    return new Btn(label, BtnKind::Secondary, std::move(args), parent);
}

Btn *Btn::ghost(const QString &label, BtnArgs args, QWidget *parent)
{
    return new Btn(label, BtnKind::Ghost, std::move(args), parent);
}

void Btn::setKind(BtnKind kind)
{
    m_kind = kind;
    refresh();
}

void Btn::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void Btn::setDense(bool dense)
{
    m_dense = dense;
    refresh();
}

void Btn::setGlyph(std::optional<Glyph> icon)
{
    m_icon = icon;
    refresh();
}

void Btn::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refresh();
}

bool Btn::showsSpinner() const
{
    return m_busy && m_turn->state() == QAbstractAnimation::Running;
}

// A button is enabled only with an action and while not busy. A busy button that is still hidden
// does not start its spinner here; showEvent() does that.
void Btn::refresh()
{
    setEnabled(m_onPressed && !m_busy);
    setFont(Tx::button().withSize(sizeOf(m_kind, m_dense).font).font());
    if (m_busy && isVisible())
        m_turn->start();
    else if (!m_busy)
        m_turn->stop();
    updateGeometry();
    update();
}

void Btn::press()
{
    // The state is checked again here, so the rule holds however the click was raised.
    if (!m_onPressed || m_busy)
        return;
    // The action may close the surface that owns this button: call a copy.
    const std::function<void()> action = m_onPressed;
    action();
}

// A disabled button shows neither hover nor press, and a press wins over a hover.
Btn::Look Btn::look() const
{
    const bool enabled = isEnabled();
    const bool hovered = enabled && underMouse();
    const bool pressed = enabled && isDown();
    switch (m_kind) {
    case BtnKind::Primary: {
        QColor fill = enabled ? Pal::accent() : Pal::accentDisabled();
        if (pressed)
            fill = over(fill, Pal::ink(), 0.22);
        else if (hovered)
            fill = over(fill, Pal::ink(), 0.12);
        return {fill, Qt::transparent, Pal::white()};
    }
    case BtnKind::Danger: {
        QColor fill = toneStrong(Tone::Danger);
        if (!enabled)
            fill = over(fill, Pal::white(), 0.55);
        else if (pressed)
            fill = over(fill, Pal::ink(), 0.22);
        else if (hovered)
            fill = over(fill, Pal::ink(), 0.12);
        return {fill, Qt::transparent, Pal::white()};
    }
    case BtnKind::Secondary:
        return {pressed   ? Pal::track()
                : hovered ? Pal::hover()
                          : Pal::white(),
                enabled ? Pal::line() : Pal::lightLine(), enabled ? Pal::ink() : Pal::faint()};
    case BtnKind::Ghost:
        return {pressed   ? over(Pal::accentSoft(), Pal::accent(), 0.1)
                : hovered ? Pal::accentSoft()
                          : QColor(Qt::transparent),
                Qt::transparent, enabled ? Pal::accent() : Pal::faint()};
    }
    return {Pal::white(), Pal::line(), Pal::ink()};
}

// A 50.2 pixel label with an icon on a normal primary button gives 32 + 50.2 + 26 = 108.2, rounded
// up to 109. Icon and spinner share one slot, so going busy widens only a button without an icon.
QSize Btn::sizeHint() const
{
    const Size s = sizeOf(m_kind, m_dense);
    const QFontMetricsF fm(font());
    qreal w = 2 * s.pad + fm.horizontalAdvance(label());
    if (m_icon || m_busy)
        w += s.icon + (label().isEmpty() ? 0 : s.gap);
    return {int(std::ceil(w)), s.height};
}

// Leaves room for the ellipsis alone, so a layout may squeeze the label. The cap at the size hint
// matters for labels narrower than an ellipsis and for buttons with only an icon.
QSize Btn::minimumSizeHint() const
{
    const Size s = sizeOf(m_kind, m_dense);
    const QFontMetricsF fm(font());
    qreal w = 2 * s.pad + fm.horizontalAdvance(QStringLiteral("…"));
    if (m_icon || m_busy)
        w += s.icon + s.gap;
    return {std::min(int(std::ceil(w)), sizeHint().width()), s.height};
}

void Btn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Size s = sizeOf(m_kind, m_dense);
    const Look l = look();
    // The half pixel inset puts the one pixel border on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    if (l.fill.alpha() > 0 || l.border.alpha() > 0) {
        p.setPen(l.border.alpha() > 0 ? QPen(l.border, 1) : Qt::NoPen);
        p.setBrush(l.fill);
        p.drawRoundedRect(box, Radius::kControl, Radius::kControl);
    }
    if (showsFocusRing()) {
        p.setPen(QPen(Pal::accent(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::kControl, Radius::kControl);
    }

    const QFontMetricsF fm(font());
    const bool hasLead = m_icon.has_value() || m_busy;
    // At width 109, the icon button with a 50.2 pixel label has 109 - 32 - 26 = 51 pixels for
    // text, so nothing is cut. The clamp below keeps a very narrow button from passing a negative
    // width.
    const qreal avail = width() - 2 * s.pad - (hasLead ? s.icon + (label().isEmpty() ? 0 : s.gap) : 0);
    const QString shown = fm.elidedText(label(), Qt::ElideRight, std::max<qreal>(0, avail));
    syncTip(shown != label());
    const qreal contentW =
        (hasLead ? s.icon + (shown.isEmpty() ? 0 : s.gap) : 0) + fm.horizontalAdvance(shown);
    // Content is centred but never starts left of the pad. In the same example it is 76.2 wide and
    // starts at 16.4.
    qreal x = std::max<qreal>(s.pad, (width() - contentW) / 2);

    if (hasLead) {
        const QRectF iconBox(x, (height() - s.icon) / 2.0, s.icon, s.icon);
        // Busy must be tested first: a lead without busy means an icon is set, which makes the
        // dereference below valid.
        if (m_busy) {
            paintSpinner(p, iconBox.adjusted(1, 1, -1, -1), l.text, m_angle);
        } else {
            QColor c = l.text;
            if (!isEnabled())
                c.setAlphaF(0.6);
            paintGlyph(p, *m_icon, iconBox, c);
        }
        x += s.icon + s.gap;
    }
    p.setFont(font());
    p.setPen(l.text);
    const qreal baseline = (height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPointF(x, baseline), shown);
}

void Btn::resizeEvent(QResizeEvent *event)
{
    KitButton::resizeEvent(event);
    // Keeps the tooltip in step with the width before the next paint, which then decides by the
    // label as really cut.
    syncTip(width() < sizeHint().width());
}

// The tooltip is added only where there is none and removed only while it equals the label, so
// this can run on every paint and resize.
void Btn::syncTip(bool cut)
{
    if (!m_ownTip.isEmpty() || label().isEmpty())
        return;
    // A tooltip set on the button from outside stays.
    if (cut && toolTip().isEmpty())
        setToolTip(label());
    else if (!cut && toolTip() == label())
        setToolTip(QString());
}

void Btn::showEvent(QShowEvent *event)
{
    KitButton::showEvent(event);
    // Covers a button made busy while hidden and one shown again after hideEvent() stopped its
    // spinner.
    if (m_busy)
        m_turn->start();
}

void Btn::hideEvent(QHideEvent *event)
{
    KitButton::hideEvent(event);
    m_turn->stop();
}

} // namespace orv
