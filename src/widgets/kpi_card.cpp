#include "widgets/kpi_card.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/icon_badge.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/sparkline.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orv {

namespace {

QColor kpiMix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// The figure and its trend line. The figure keeps its whole size: the trend line stands beside it when
// both fit, else on a line of its own under it. Only a card narrower than the figure itself scales the
// figure down.
class KpiValueRow final : public QWidget
{
public:
    KpiValueRow(MoneyText *value, Sparkline *trend, QWidget *parent)
        : QWidget(parent)
        , m_value(value)
        , m_trend(trend)
    {
        setObjectName(QStringLiteral("kpi-value-row"));
        m_value->setParent(this);
        if (m_trend)
            m_trend->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }

    // The height the row needs at a width: one line, or two when the trend line goes under the figure.
    int heightAt(int width) const
    {
        const QSize v = m_value->sizeHint();
        if (!m_trend)
            return v.height();
        const QSize t = m_trend->minimumSize();
        return beside(width) ? std::max(v.height(), t.height()) : v.height() + kGap + t.height();
    }
    QSize sizeHint() const override
    {
        const QSize v = m_value->sizeHint();
        if (!m_trend)
            return v;
        const QSize t = m_trend->minimumSize();
        return {v.width() + kGap + t.width(), std::max(v.height(), t.height())};
    }
    QSize minimumSizeHint() const override
    {
        const QSize v = m_value->minimumSizeHint();
        return {m_trend ? std::max(v.width(), m_trend->minimumSize().width()) : v.width(), sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The card's layout gives the row its minimum height: the second line asks for its room here,
        // once the width is known.
        if (const int need = heightAt(width()); minimumHeight() != need)
            setMinimumHeight(need);
        const QSize v = m_value->sizeHint();
        if (!m_trend) {
            m_value->setGeometry(0, height() - v.height(), width(), v.height());
            return;
        }
        const QSize t = m_trend->minimumSize();
        if (beside(width())) {
            const int line = std::max(v.height(), t.height());
            const int top = height() - line;
            m_value->setGeometry(0, top + line - v.height(), width() - kGap - t.width(), v.height());
            m_trend->setGeometry(width() - t.width(), top + line - t.height(), t.width(), t.height());
        } else {
            m_value->setGeometry(0, 0, width(), v.height());
            m_trend->setGeometry(0, v.height() + kGap, t.width(), t.height());
        }
    }

private:
    static constexpr int kGap = Space::kL;

    bool beside(int width) const
    {
        return m_value->sizeHint().width() + kGap + m_trend->minimumSize().width() <= width;
    }

    MoneyText *m_value;
    Sparkline *m_trend;
};

} // namespace

KpiCard::KpiCard(const QString &title, std::optional<Money> value, Glyph icon, Tone tone, KpiCardArgs args,
                 QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(args.onTap))
    , m_fade(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_fade->setDuration(140);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_glow = v.toReal();
        update();
    });

    const bool compact = args.compact;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(compact ? QMargins(16, 12, 16, 12) : QMargins(18, 16, 18, 16));
    column->setSpacing(compact ? 4 : 8);

    auto *head = new QHBoxLayout;
    head->setSpacing(Space::kL);
    // The title wraps rather than being cut: "Salary left to pay · November" is wider than a card in
    // Russian, and the month is the part that matters.
    auto *titleLine = new PlainLabel(title, Tx::caption().withSize(13), this);
    titleLine->setObjectName(QStringLiteral("kpi-title"));
    head->addWidget(titleLine, 1, Qt::AlignTop);
    head->addWidget(new IconBadge(icon, tone, compact ? 30 : 36, this), 0, Qt::AlignTop);
    column->addLayout(head);

    MoneyTextArgs moneyArgs;
    moneyArgs.style = compact ? Tx::keyFigure() : Tx::largeKeyFigure();
    moneyArgs.currency = true;
    moneyArgs.align = Qt::AlignLeft | Qt::AlignBottom;
    moneyArgs.overflow = Overflow::ScaleDown;
    m_value = new MoneyText(std::move(value), moneyArgs, this);
    m_value->setObjectName(QStringLiteral("kpi-value"));
    if (args.trend.size() > 1)
        m_trend =
            new Sparkline(std::move(args.trend), args.trendColor.value_or(toneStrong(tone)), 92, 30, this);
    column->addWidget(new KpiValueRow(m_value, m_trend, this));

    if (!args.delta.isEmpty()) {
        TextStyle style =
            args.deltaTone ? Tx::captionStrong().withColor(toneText(*args.deltaTone)) : Tx::caption();
        // The line under the figure wraps: a pay window with its due state is longer than a card is
        // wide in some languages, and cutting it hides the part that matters.
        m_delta = new PlainLabel(args.delta, style, this);
        m_delta->setObjectName(QStringLiteral("kpi-delta"));
        column->addWidget(m_delta);
    }
    if (args.footer) {
        args.footer->setParent(this);
        column->addWidget(args.footer);
    }
    // A card stretched by a taller neighbour keeps its figure on the neighbour's line: the extra
    // height goes under the content, never between the title and the figure.
    column->addStretch(1);
}

void KpiCard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_fade->stop();
    m_fade->setStartValue(m_glow);
    m_fade->setEndValue(hovered ? 1.0 : 0.0);
    m_fade->start();
}

void KpiCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void KpiCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void KpiCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        const std::function<void()> tap = m_onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void KpiCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -2.5);
    if (m_glow > 0) {
        QColor shadow = Pal::accent();
        shadow.setAlphaF(0.10 * m_glow);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawRoundedRect(box.adjusted(-1.5, -0.5, 1.5, 2.5), Radius::kCard + 1, Radius::kCard + 1);
    }
    p.setPen(QPen(kpiMix(Pal::line(), Pal::accent(), m_glow), 1));
    p.setBrush(Pal::white());
    p.drawRoundedRect(box, Radius::kCard, Radius::kCard);
}

} // namespace orv
