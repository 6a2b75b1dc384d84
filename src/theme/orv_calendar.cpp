#include "theme/orv_calendar.h"

#include "platform/clock.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QPainter>

#include <algorithm>

namespace orv {

OrvCalendar::OrvCalendar(QWidget *parent)
    : QCalendarWidget(parent)
{
}

void OrvCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
    // Today is the firm's (Tashkent, UTC+5 without summer time), as every screen's today: the machine's
    // zone decides nothing. The look sits below the money layer that names that clock.
    constexpr int kFirmOffsetSecs = 5 * 3600;
    if (date != Clock::current().now().toOffsetFromUtc(kFirmOffsetSecs).date())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Pal::accent(), Stroke::kTodayRing));
    painter->setBrush(Qt::NoBrush);
    const qreal side = std::max(0, std::min(rect.width(), rect.height()) - 4);
    QRectF ring(0, 0, side, side);
    ring.moveCenter(QRectF(rect).center());
    painter->drawEllipse(ring);
    painter->restore();
}

} // namespace orv
