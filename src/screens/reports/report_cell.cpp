#include "screens/reports/report_cell.h"

#include "theme/palette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace orv {

ReportCell::ReportCell(QString text, TextStyle style, Qt::Alignment align, std::function<void()> onTap,
                       QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_style(std::move(style))
    , m_font(m_style.font())
    , m_align(align)
    , m_onTap(std::move(onTap))
{
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    setToolTip(m_text);
}

QColor ReportCell::color() const
{
    return m_style.colorOr(Pal::ink());
}

void ReportCell::setItalic(bool italic)
{
    m_font.setItalic(italic);
    updateGeometry();
    update();
}

QSize ReportCell::sizeHint() const
{
    const QFontMetrics fm(m_font);
    return {fm.horizontalAdvance(m_text) + 6, fm.height() + 4};
}

QSize ReportCell::minimumSizeHint() const
{
    return {0, QFontMetrics(m_font).height() + 4};
}

void ReportCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(color());
    const QRect r = rect().adjusted(2, 0, -2, 0);
    p.drawText(r, m_align, QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, r.width()));
}

void ReportCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const auto tap = m_onTap;
        tap();
        return;
    }
    // A cell without a tap of its own passes the release on: the press went to the line it stands
    // on, and the release comes to the cell under the pointer, so a tappable line would never see it.
    QWidget::mouseReleaseEvent(event);
}

} // namespace orv
