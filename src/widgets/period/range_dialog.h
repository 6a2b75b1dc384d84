#pragma once

#include "widgets/orv_dialog.h"
#include "widgets/period/period.h"

#include <QCoroTask>

#include <optional>

class QCalendarWidget;

namespace orv {

class TextLine;

// What a screen may change of the range dialog: the first day it offers, its title and its confirm
// button. Empty texts keep the kit's own.
struct RangeDialogArgs
{
    QDate earliest{2020, 1, 1};
    QString title{};
    QString confirm{};
};

// The free range: two month calendars side by side, "from" on the left and "to" on the right. No day
// before the first day offered (1 January 2020 unless a screen says otherwise) or after the reference day
// can be chosen, and "to" never lies before "from".
class RangeDialog final : public OrvDialog
{
    Q_OBJECT
public:
    RangeDialog(QWidget *context, const Period &current, const QDate &reference, RangeDialogArgs args = {});

    const QDate &earliest() const { return m_earliest; }

    const QDate &from() const { return m_from; }
    const QDate &to() const { return m_to; }
    // As a click on a day of the left or the right calendar.
    void pickFrom(const QDate &day);
    void pickTo(const QDate &day);

    QCalendarWidget *fromCalendar() const { return m_fromCalendar; }
    QCalendarWidget *toCalendar() const { return m_toCalendar; }
    TextLine *fromCaption() const { return m_fromCaption; }
    TextLine *toCaption() const { return m_toCaption; }

private:
    void sync();

    QDate m_earliest;
    QDate m_reference;
    QDate m_from;
    QDate m_to;
    QCalendarWidget *m_fromCalendar;
    QCalendarWidget *m_toCalendar;
    TextLine *m_fromCaption;
    TextLine *m_toCaption;
};

// Asks for a free range; a Custom period, or none when the user cancelled.
QCoro::Task<std::optional<Period>> pickRange(QWidget *context, Period current, QDate reference,
                                             RangeDialogArgs args = {});

} // namespace orv
