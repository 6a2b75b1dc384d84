/*
 * Shows an amount, or a dash when there is none, with an optional currency suffix in smaller type.
 * runs() builds the text pieces with their fonts and colours, and both the size hint and the
 * painting use it, so what is measured is what is drawn. setMoney replaces the value and refreshes
 * name, layout and picture; the arguments stay as given at construction. Two helpers build a
 * signed flow row and an operation's label.
 */
#include "widgets/money_text.h"

#include "api/labels.h"
#include "api/models/money_record.h"
#include "l10n/coded_text.h"
#include "money/format.h"
#include "theme/palette.h"
#include "widgets/layout_kit.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace orv {

MoneyText::MoneyText(std::optional<Money> money, MoneyTextArgs args, QWidget *parent)
    : QWidget(parent)
    , m_money(std::move(money))
    , m_args(std::move(args))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(amountText());
}

void MoneyText::setMoney(std::optional<Money> money)
{
    if (money == m_money)
        return;
    m_money = std::move(money);
    setAccessibleName(amountText());
    // A new amount can have another width, so the layout is told as well as the painter.
    updateGeometry();
    update();
}

QString MoneyText::amountText() const
{
    if (!m_money)
        return QStringLiteral("\u2014");
    return Fmt::amount(*m_money, m_args.isSigned);
}

QColor MoneyText::amountColor() const
{
    if (!m_money)
        return Pal::faint();
    // Later choices win: with colorize on, a negative amount takes the negative colour even when
    // muted. A positive one is coloured only if it is also shown signed, and zero keeps the base
    // colour.
    QColor c = m_args.muted ? Pal::muted() : m_args.style.colorOr(Pal::ink());
    if (m_args.colorize && m_money->isNegative())
        c = Pal::negativeText();
    else if (m_args.colorize && m_args.isSigned && m_money->isPositive())
        c = Pal::positiveText();
    return c;
}

QString MoneyText::currencyText() const
{
    return m_money && m_args.currency ? Fmt::currency() : QString();
}

qreal MoneyText::currencySizeFor(qreal styleSize)
{
    // Size 16 gives 9.92, which is under 11, so the suffix gets 11; size 40 gives 24.8, so it gets
    // 0.55 of 40, which is 22.
    return 0.62 * styleSize < 11 ? 11 : 0.55 * styleSize;
}

std::vector<TextRun> MoneyText::runs() const
{
    std::vector<TextRun> r{{amountText(), m_args.style.font(), amountColor()}};
    const QString cur = currencyText();
    if (!cur.isEmpty()) {
        TextStyle small =
            Tx::currencySuffix().withSize(m_args.currencySize.value_or(currencySizeFor(m_args.style.size)));
        // The space belongs to the suffix run, so its width follows the small font.
        r.push_back({QStringLiteral(" ") + cur, small.font(), Pal::muted()});
    }
    return r;
}

QRect MoneyText::drawnRect() const
{
    // Never wider than the widget. With width 200 and a text of 80, x is 120 for right, 60 for
    // centre and 0 for other alignments.
    const int w = std::min(width(), sizeHint().width());
    const Qt::Alignment h = m_args.align & Qt::AlignHorizontal_Mask;
    const int x = h == Qt::AlignRight ? width() - w : h == Qt::AlignHCenter ? (width() - w) / 2 : 0;
    return {x, 0, w, height()};
}

QSize MoneyText::sizeHint() const
{
    const QSizeF s = runsSize(runs());
    return {int(std::ceil(s.width())), int(std::ceil(std::max(s.height(), m_args.style.lineHeight)))};
}

QSize MoneyText::minimumSizeHint() const
{
    // A cut amount is a wrong amount: a layout gives the figure its whole width, and what stands beside
    // it gives way. Only a key figure that scales down to fit may be narrower.
    if (m_args.overflow == Overflow::ScaleDown)
        return {std::min(24, sizeHint().width()), sizeHint().height()};
    return sizeHint();
}

void MoneyText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintRuns(p, rect(), runs(), m_args.align, m_args.overflow);
}

QWidget *signedFlow(const Money &money, bool inflow, QWidget *parent)
{
    auto *row = new QWidget(parent);
    // Sign and colour come from inflow alone; whether money itself is negative is not looked at
    // here.
    const QColor color = inflow ? Pal::positiveText() : Pal::negativeText();
    const TextStyle style = Tx::money().withColor(color);
    auto *layout = lay::row(row, 0);
    auto *sign = new TextLine(inflow ? QStringLiteral("+") : QStringLiteral("\u2212"), style, row);
    sign->setObjectName(QStringLiteral("flow-sign"));
    MoneyTextArgs args;
    args.style = style;
    auto *amount = new MoneyText(money, args, row);
    amount->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sign->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(sign, 0, Qt::AlignVCenter);
    layout->addWidget(amount, 0, Qt::AlignVCenter);
    // Maximum stops the row from growing past its content, which would pull the sign and the
    // amount apart.
    row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return row;
}

QString opLabel(const MoneyRecord &record)
{
    // The label carried by the record wins; the operation type is only the fallback when that
    // label is empty.
    if (!record.operationLabel.isEmpty())
        return readableText(record.operationLabel);
    return label(record.operationType);
}

} // namespace orv
