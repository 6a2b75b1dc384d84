#pragma once

#include <QCalendarWidget>

namespace orv {

// The date picker of the look: the standard calendar (its colours come from the theme's style
// sheet) with today ringed in the accent. Today is the Clock's. Date boxes open this one rather than
// a bare QCalendarWidget, whose cells cannot be told apart from outside.
class OrvCalendar final : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit OrvCalendar(QWidget *parent = nullptr);

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;
};

} // namespace orv
