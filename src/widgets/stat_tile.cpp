/*
 * Lays out a key-figure tile and paints its card, blending between a plain and a tinted look
 * through m_tint. A click only runs the callback; the look changes when setSelected is called,
 * which fades m_tint to 0 or 1 and repaints at each step. The constructor decides once which kind
 * of value is shown.
 */
#include "widgets/stat_tile.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/icon_badge.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orv {

namespace {

// Blends each channel linearly: t = 0 gives a, 1 gives b, and 0.25 takes a quarter of the way. The
// alpha of both inputs is ignored.
QColor mixOpaque(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

TextStyle valueStyle()
{
    return Tx::tnum(Tx::body().withSize(19).withWeight(700)).withColor(Pal::ink());
}

} // namespace

StatTile::StatTile(const QString &label, Tone tone, StatTileArgs args, QWidget *parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_selected(args.selected)
    , m_tint(args.selected ? 1 : 0)
    , m_onTap(std::move(args.onTap))
    , m_fade(new QVariantAnimation(this))
{
    // Tests the member, since args.onTap has already been moved from.
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    m_fade->setDuration(200);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_tint = v.toReal();
        update();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(Space::kL);
    if (args.icon)
        row->addWidget(new IconBadge(*args.icon, tone, 34, this), 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *labelLine = new TextLine(label, Tx::caption(), this);
    labelLine->setObjectName(QStringLiteral("stat-label"));
    column->addWidget(labelLine);
    column->addSpacing(2);
    // A text wins over an amount when both are given. Exactly one of m_valueLine and m_amount is
    // set by this chain, and the code below relies on that.
    if (args.text) {
        m_valueLine = new TextLine(*args.text, valueStyle(), this);
        m_valueLine->setOverflow(Overflow::ScaleDown);
    } else if (args.amount) {
        MoneyTextArgs moneyArgs;
        // Only a positive amount on a danger tile takes the negative colour; zero or less keeps
        // the normal ink.
        const bool owed = tone == Tone::Danger && args.amount->isPositive();
        moneyArgs.style = valueStyle().withColor(owed ? Pal::negativeText() : Pal::ink());
        moneyArgs.currency = true;
        moneyArgs.currencySize = 11.5;
        moneyArgs.align = Qt::AlignLeft | Qt::AlignVCenter;
        moneyArgs.overflow = Overflow::ScaleDown;
        m_amount = new MoneyText(args.amount, moneyArgs, this);
        m_amount->setObjectName(QStringLiteral("stat-value"));
    } else {
        m_valueLine =
            new TextLine(QStringLiteral("\u2014"), Tx::body().withSize(18).withColor(Pal::faint()), this);
    }
    if (m_valueLine) {
        m_valueLine->setObjectName(QStringLiteral("stat-value"));
        column->addWidget(m_valueLine);
    } else {
        column->addWidget(m_amount);
    }
    if (!args.caption.isEmpty()) {
        // A caption wraps rather than being cut: tiles stand five in a row at 1366 pixels and some
        // captions ("Аванс сверх зарплаты переходит на следующий месяц") are longer than a tile.
        auto *caption = new PlainLabel(args.caption, Tx::caption().withSize(11.5), this);
        caption->setWordWrap(true);
        caption->setObjectName(QStringLiteral("stat-caption"));
        column->addWidget(caption);
    }
    // The stretch gives the column all the width that the badge leaves.
    row->addLayout(column, 1);
}

void StatTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_fade->stop();
    // Starts from the current tint, so switching back in mid-fade, say at 0.4, runs from 0.4 to 0
    // without a jump.
    m_fade->setStartValue(m_tint);
    m_fade->setEndValue(selected ? 1.0 : 0.0);
    m_fade->start();
}

void StatTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only inside the tile, so dragging off before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        // The callback may destroy this tile, and m_onTap with it. The local copy keeps the
        // running function alive, and no member is touched after the call.
        const std::function<void()> tap = m_onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StatTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(mixOpaque(Pal::line(), toneStrong(m_tone), m_tint), 1));
    p.setBrush(mixOpaque(Pal::white(), toneSoft(m_tone), m_tint));
    // The half-pixel inset centres the one-pixel border on whole pixels: at width 200 it runs from
    // 0.5 to 199.5 and stays sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kCard, Radius::kCard);
}

} // namespace orv
