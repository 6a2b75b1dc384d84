/*
 * Draws and drives a one-line date input that takes a day by typing or from a popup month
 * calendar. Keystrokes collect in a buffer that is parsed and range-checked on commit, while a
 * picked day is checked by the popup. Both paths end in the owner's onChanged, and the stored
 * value changes only through setValue. The popup is a child of the field and deletes itself on
 * closing; the field follows it through a guarded pointer, which also tells it that a picker is
 * open.
 */
#include "widgets/fields/date_field.h"

#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "theme/glyphs.h"
#include "theme/orv_calendar.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/text_runs.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace orv {

DatePopup::DatePopup(QDate start, QDate first, QDate last, std::function<void(const QDate &)> onPicked,
                     QWidget *anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint)
    , m_calendar(new OrvCalendar(this))
    , m_onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("date-popup"));
    // Once the deletion has run, the field's QPointer is null and the next openPicker builds a
    // fresh popup.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_NoMouseReplay);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(m_calendar);
    // Style sheets write the namespace separator as two dashes, so this selector means the class
    // orv::DatePopup.
    setStyleSheet(QStringLiteral("orv--DatePopup { background: white; border: 1px solid %1; }")
                      .arg(Pal::line().name()));
    m_calendar->setLocale(L10n::locale());
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // The calendar's own typed-date box shows the system's short format (12/12/26): dates are typed in
    // the field instead, as DD.MM.YYYY.
    m_calendar->setDateEditEnabled(false);
    // A last day that is invalid or before first collapses the range to first alone; the same
    // maximum keeps the bounds of the clamp below in order.
    m_calendar->setDateRange(first, std::max(first, last));
    markDaysOutOfRange(first, std::max(first, last));
    m_calendar->setSelectedDate(std::clamp(start, first, std::max(first, last)));
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePopup::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePopup::pick);
    // Key presses reach whichever inner widget has the focus, so the filter has to sit on the
    // calendar's children as well as on the calendar.
    m_calendar->installEventFilter(this);
    for (QWidget *inner : m_calendar->findChildren<QWidget *>())
        inner->installEventFilter(this);
}

bool DatePopup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (DateField::isDateKey(key->text())) {
            QPointer<DateField> field = qobject_cast<DateField *>(parentWidget());
            // The keystroke is rebuilt here and sent once the focus has moved, so the field's
            // keyPressEvent handles it as if it had been typed there.
            QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            close();
            if (field) {
                field->setFocus(Qt::OtherFocusReason);
                QCoreApplication::sendEvent(field, &typed);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DatePopup::markDaysOutOfRange(QDate first, QDate last)
{
    // Days that cannot be chosen look it, on every page the range lets the calendar show.
    QTextCharFormat off;
    off.setForeground(Pal::faint());
    off.setFontStrikeOut(false);
    // A month page shows six weeks, 42 days, so this reaches each outside day on the boundary
    // pages: with last at 10.03.2026 it greys 11.03 to 21.04.
    for (int i = 1; i <= 42; ++i) {
        m_calendar->setDateTextFormat(last.addDays(i), off);
        m_calendar->setDateTextFormat(first.addDays(-i), off);
    }
}

void DatePopup::pick(const QDate &day)
{
    if (!day.isValid() || day < m_calendar->minimumDate() || day > m_calendar->maximumDate())
        return;
    // The callback runs from a local copy after closing, because it may destroy the field and with
    // it this popup and its member.
    const auto report = m_onPicked;
    close();
    if (report)
        report(day);
}

DateField::DateField(DateFieldArgs args, QWidget *parent)
    : QWidget(parent)
    , m_args(std::move(args))
{
    setObjectName(QStringLiteral("date-field"));
    setFixedHeight(kFieldHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(m_args.enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_args.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFont(Tx::tnum(Tx::body().withSize(13.5)).font());
}

// Does not call onChanged, so an owner can call it from there without a loop. Text still being
// typed stays on show in front of the new value.
void DateField::setValue(const std::optional<QDate> &value)
{
    m_args.value = value;
    update();
}

void DateField::setFieldEnabled(bool enabled)
{
    m_args.enabled = enabled;
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

// The new limits count for the next picker and the next typed date; an open popup keeps its old
// range, and the stored value is not checked again.
void DateField::setRange(std::optional<QDate> first, QDate last)
{
    m_args.first = first;
    m_args.last = last;
    update();
}

void DateField::setError(bool error)
{
    // Kept as a dynamic property, which paintEvent reads back to choose the border colour.
    setProperty("error", error);
    update();
}

QString DateField::shownText() const
{
    // Typed text wins over the value, so after "20.1" the field shows just that until it is
    // committed or dropped.
    if (!m_typed.isEmpty())
        return m_typed;
    if (m_args.value && m_args.value->isValid())
        return Fmt::date(*m_args.value);
    if (m_args.placeholder)
        return *m_args.placeholder;
    return QStringLiteral("\u2014");
}

DatePopup *DateField::openPicker()
{
    if (!m_args.enabled)
        return nullptr;
    if (m_popup)
        return m_popup;
    const QDate first = m_args.first.value_or(defaultFirst());
    const QDate start = m_args.value && m_args.value->isValid() ? *m_args.value : m_args.last;
    // The pointer is set before the popup is shown and takes the focus, so focusOutEvent already
    // sees an open picker and discards half-typed text instead of committing it.
    m_popup = new DatePopup(start, first, m_args.last,
                            [self = QPointer(this)](const QDate &day) {
                                if (self && self->m_args.onChanged) {
                                    // Called through a copy, since the owner may delete the field,
                                    // and the stored function with it, while handling the change.
                                    const auto changed = self->m_args.onChanged;
                                    changed(day);
                                }
                            },
                            this);
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height() + 4)));
    m_popup->show();
    m_popup->calendar()->setFocus(Qt::PopupFocusReason);
    return m_popup;
}

QSize DateField::sizeHint() const
{
    return {180, kFieldHeight};
}

void DateField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openPicker();
}

// Shared by the field and the popup's filter, so both accept the same keys. Keys without text,
// such as Shift, fail the size test.
bool DateField::isDateKey(const QString &text)
{
    return text.size() == 1 &&
           ((text[0] >= u'0' && text[0] <= u'9') || text[0] == u'.' || text[0] == u'/' || text[0] == u'-');
}

// The pattern must match the whole trimmed text: "05032026" and "5/3/2026" both give 5 March 2026,
// while "5032026" (seven digits) and "5.3.26" give an invalid date.
QDate DateField::readTyped(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression digitsOnly(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8}")));
    static const QRegularExpression parts(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2})[./-]([0-9]{1,2})[./-]([0-9]{4})")));
    int day = 0;
    int month = 0;
    int year = 0;
    if (digitsOnly.match(t).hasMatch()) {
        day = t.first(2).toInt();
        month = t.sliced(2, 2).toInt();
        year = t.sliced(4).toInt();
    } else if (const QRegularExpressionMatch m = parts.match(t); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
    } else {
        return {};
    }
    // No roll-over: 31.02 is no date.
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate();
}

bool DateField::commitTyped()
{
    if (m_typed.isEmpty())
        return false;
    const QString typed = m_typed;
    // Emptied before any callback runs: if one moves the focus, focusOutEvent finds nothing left
    // to commit and the date is not reported twice.
    m_typed.clear();
    update();
    const QDate day = readTyped(typed);
    if (!day.isValid()) {
        refuse(orv::tr("date.typed.unreadable"));
        return false;
    }
    const QDate first = m_args.first.value_or(defaultFirst());
    const QDate last = std::max(first, m_args.last);
    // An invalid last sets no upper limit here. With first at 01.01.2020 and last at 10.03.2026,
    // "11.03.2026" is refused and the field shows its former value again.
    if (day < first || (m_args.last.isValid() && day > last)) {
        refuse(orv::tr("date.typed.range", {{QStringLiteral("first"), Fmt::date(first)},
                                            {QStringLiteral("last"), Fmt::date(last)}}));
        return false;
    }
    if (m_args.onChanged) {
        const auto changed = m_args.onChanged;
        changed(day);
    }
    return true;
}

void DateField::refuse(const QString &message)
{
    // The mark is set first because the owner's callback may delete the field. A given onInvalid
    // replaces the search for the nearest enclosing FieldBox; with neither, only the border shows
    // the refusal.
    setError(true);
    if (m_args.onInvalid) {
        const auto invalid = m_args.onInvalid;
        invalid(message);
        return;
    }
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *box = qobject_cast<FieldBox *>(w)) {
            box->setError(message);
            return;
        }
    }
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    if (!m_args.enabled) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const QString text = event->text();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!m_typed.isEmpty())
            commitTyped();
        else
            openPicker();
        return;
    }
    if (key == Qt::Key_Space || key == Qt::Key_F4) {
        openPicker();
        return;
    }
    // With nothing typed, Escape and Backspace fall through to QWidget, which ignores them, so a
    // parent such as a dialog can still react.
    if (key == Qt::Key_Escape && !m_typed.isEmpty()) {
        m_typed.clear();
        update();
        return;
    }
    if (key == Qt::Key_Backspace && !m_typed.isEmpty()) {
        m_typed.chop(1);
        update();
        return;
    }
    if (isDateKey(text)) {
        // Ten characters hold the longest readable form, "20.12.2026"; further date keys are
        // swallowed.
        if (m_typed.size() < 10)
            m_typed += text;
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    // Leaving the field takes what was typed, as Enter does; opening the picker does not, nor does the
    // field going away with its page (the owner may be half gone then).
    if (!m_popup && isVisible())
        commitTyped();
    else
        m_typed.clear();
    QWidget::focusOutEvent(event);
}

void DateField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool error = property("error").toBool();
    const bool focus = hasFocus();
    QColor border = error ? Pal::danger() : focus ? Pal::accent() : Pal::line();
    p.setPen(QPen(border, focus ? 2 : 1));
    p.setBrush(m_args.enabled ? Pal::white() : Pal::raised());
    // The pen is centred on the outline, so an inset of half its width keeps the whole stroke
    // inside the widget.
    const qreal inset = focus ? 1 : 0.5;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), Radius::kControl, Radius::kControl);
    const QColor text = m_args.enabled ? Pal::ink() : Pal::muted();
    constexpr int kIcon = 18;
    // At a width of 180 the icon starts at 150 and the text runs from 12 to 142, leaving a gap of
    // 8.
    const qreal iconX = width() - 12 - kIcon;
    paintGlyph(p, m_args.enabled ? Glyph::Calendar : Glyph::Padlock,
               QRectF(iconX, (height() - kIcon) / 2.0, kIcon, kIcon), Pal::muted());
    paintRuns(p, QRectF(12, 0, std::max(0.0, iconX - 20), height()), {{shownText(), font(), text}},
              Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
}

} // namespace orv
