/*
 * Holds a card that frames a heading and a content widget, and a switch that paints its own track,
 * knob and label. The card leaves the arrangement to a layout and paints only its background. The
 * switch reports a press through its callback and keeps painting the value it was built with.
 */
#include "widgets/titled_card.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/plain_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orv {

namespace {

// Shared by the size hint and the painting of the switch, which have to agree on where the label
// starts.
constexpr int kTrackW = 34;
constexpr int kTrackH = 18;
constexpr int kSwitchGap = 8;

} // namespace

TitledCard::TitledCard(const QString &title, QWidget *child, QWidget *parent)
    : QFrame(parent)
    , m_child(child)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Space::kXl, Space::kL, Space::kXl, Space::kXl);
    column->setSpacing(Space::kL);
    auto *heading = new PlainLabel(title, Tx::panelTitle());
    heading->setObjectName(QStringLiteral("ref-card-title"));
    // The layout hands the heading, and the child below, to the card as parent, so the card
    // deletes them. Without a child only the heading shows.
    column->addWidget(heading);
    if (child)
        column->addWidget(child);
    // Beside a taller card the content stays at the top.
    column->addStretch(1);
}

void TitledCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Pal::line(), 1));
    p.setBrush(Pal::white());
    // The half pixel inset puts the 1 pixel border on pixel centres and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kCard, Radius::kCard);
}

LabelledSwitch::LabelledSwitch(const QString &label, bool value, std::function<void(bool)> onChanged, bool enabled,
                     QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
    , m_value(value)
    , m_onChanged(enabled ? std::move(onChanged) : std::function<void(bool)>())
{
    setText(label);
    setCheckable(false);
    // The parameter has been moved from by now, so the member is tested. A switch asked to be
    // enabled but given an empty callback ends up disabled too.
    setEnabled(enabled && bool(m_onChanged));
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFont(Tx::body().font());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onChanged) {
            // The copy keeps the function alive if the call destroys this switch. It receives the
            // opposite of the shown value, and m_value stays as it is.
            const auto call = m_onChanged;
            call(!m_value);
        }
    });
}

QSize LabelledSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    const int text = m_label.isEmpty() ? 0 : kSwitchGap + fm.horizontalAdvance(m_label) + 2;
    // The 8 extra pixels leave room above and below the track for the focus ring, which reaches 2
    // pixels past it.
    return {kTrackW + text, std::max(kTrackH, fm.height()) + 8};
}

// The label may be elided away entirely; the track may not shrink.
QSize LabelledSwitch::minimumSizeHint() const
{
    return {kTrackW, sizeHint().height()};
}

void LabelledSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track(0.5, (height() - kTrackH) / 2.0, kTrackW, kTrackH);
    p.setPen(Qt::NoPen);
    p.setBrush(m_value ? Pal::accent() : Pal::track());
    p.drawRoundedRect(track, kTrackH / 2.0, kTrackH / 2.0);
    const qreal knob = kTrackH - 4;
    // The knob is 14 wide and keeps 2 pixels from the track's edge: x is 2.5 when off and 34.5 -
    // 14 - 2 = 18.5 when on.
    const qreal x = m_value ? track.right() - knob - 2 : track.left() + 2;
    p.setBrush(Pal::white());
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Pal::accent(), 1.2));
        // The radius grows by the same 2 pixels as the outline, so the ring runs parallel to the
        // track.
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), kTrackH / 2.0 + 2, kTrackH / 2.0 + 2);
    }
    if (m_label.isEmpty())
        return;
    p.setFont(font());
    p.setPen(Pal::ink());
    const QRect textBox(kTrackW + kSwitchGap, 0, width() - kTrackW - kSwitchGap, height());
    const QString shown = QFontMetrics(font()).elidedText(m_label, Qt::ElideRight, textBox.width());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace orv
