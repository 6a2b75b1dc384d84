/*
 * Lets the user pick both ends of a period on two calendars and wraps the dialog in a coroutine
 * that yields the result. A selected day goes through pickFrom or pickTo, which check and store
 * it, and sync then writes both dates back to the captions and calendars. m_from and m_to are the
 * state that counts, with earliest() <= m_from <= m_to kept at each change.
 */
#include "widgets/period/range_dialog.h"

#include "l10n/l10n.h"
#include "money/format.h"
#include "theme/metrics.h"
#include "theme/orv_calendar.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/text_line.h"

#include <QCalendarWidget>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

QCalendarWidget *calendar(QWidget *parent)
{
    // The look's calendar (today ringed); its typed-date box would show the system's short format.
    auto *c = new OrvCalendar(parent);
    c->setDateEditEnabled(false);
    c->setLocale(L10n::locale());
    // Set after the locale, because a locale change resets the first day of the week to that
    // locale's own.
    c->setFirstDayOfWeek(Qt::Monday);
    c->setGridVisible(false);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    return c;
}

} // namespace

RangeDialog::RangeDialog(QWidget *context, const Period &current, const QDate &reference, RangeDialogArgs args)
    : OrvDialog(context, args.title.isEmpty() ? orv::tr("period.pick") : args.title)
    , m_earliest(args.earliest)
    , m_reference(reference)
{
    setObjectName(QStringLiteral("range-dialog"));
    // A period without dates starts as the reference month so far: for 14.03.2025 that is
    // 01.03.2025 to 14.03.2025.
    m_from = current.from.value_or(QDate(reference.year(), reference.month(), 1));
    m_to = current.to.value_or(reference);
    // A period from outside the allowed days is pulled in, so the calendars can show it.
    m_from = std::clamp(m_from, earliest(), std::max(earliest(), reference));
    // std::clamp needs its lower bound not to exceed the upper one, hence the max. With a
    // reference day before the earliest day, both ends become the earliest day. m_from must be
    // settled first, as it is the lower bound here.
    m_to = std::clamp(m_to, m_from, std::max(m_from, reference));

    auto *row = new QHBoxLayout;
    row->setSpacing(Space::kXxl);
    // Takes the member pointers by reference and fills them, so both calls must come before the
    // connections and sync.
    const auto column = [&](TextLine *&caption, QCalendarWidget *&cal, const char *key) {
        auto *col = new QVBoxLayout;
        col->setSpacing(Space::kM);
        caption = new TextLine({}, Tx::tnum(Tx::fieldLabel()), this);
        caption->setObjectName(QString::fromLatin1(key));
        cal = calendar(this);
        cal->setObjectName(QString::fromLatin1(key) + QStringLiteral("-calendar"));
        col->addWidget(caption);
        col->addWidget(cal);
        row->addLayout(col);
    };
    column(m_fromCaption, m_fromCalendar, "range-from");
    column(m_toCaption, m_toCalendar, "range-to");
    content()->addLayout(row);

    connect(m_fromCalendar, &QCalendarWidget::selectionChanged, this,
            [this] { pickFrom(m_fromCalendar->selectedDate()); });
    connect(m_toCalendar, &QCalendarWidget::selectionChanged, this,
            [this] { pickTo(m_toCalendar->selectedDate()); });
    addAction(Btn::secondary(orv::tr("btn.cancel"),
                             {.key = QStringLiteral("dialog-cancel"), .onPressed = [this] { reject(); }}));
    addAction(Btn::primary(args.confirm.isEmpty() ? orv::tr("btn.confirm") : args.confirm,
                           {.key = QStringLiteral("dialog-confirm"), .onPressed = [this] { accept(); }}));
    sync();
}

void RangeDialog::pickFrom(const QDate &day)
{
    if (!day.isValid() || day < earliest() || day > m_reference)
        return;
    m_from = day;
    // A start moved past the end takes the end along: with 3 to 10 March, picking 12 gives 12 to
    // 12 March.
    if (m_to < m_from)
        m_to = m_from;
    sync();
}

void RangeDialog::pickTo(const QDate &day)
{
    // Unlike pickFrom, a day on the wrong side of the other end is ignored and does not move that
    // end.
    if (!day.isValid() || day < m_from || day > m_reference)
        return;
    m_to = day;
    sync();
}

void RangeDialog::sync()
{
    m_fromCaption->setText(orv::tr("period.from") + QStringLiteral(": ") + Fmt::date(m_from));
    m_toCaption->setText(orv::tr("period.to") + QStringLiteral(": ") + Fmt::date(m_to));
    // Setting a range or a date can emit selectionChanged, which would call pickFrom or pickTo
    // again in the middle of the update.
    const QSignalBlocker a(m_fromCalendar);
    const QSignalBlocker b(m_toCalendar);
    // The range comes before the selection, because the calendar bounds a selected date to the
    // range it has at that moment.
    m_fromCalendar->setDateRange(earliest(), std::max(earliest(), m_reference));
    m_fromCalendar->setSelectedDate(m_from);
    m_fromCalendar->setCurrentPage(m_from.year(), m_from.month());
    m_toCalendar->setDateRange(m_from, std::max(m_from, m_reference));
    m_toCalendar->setSelectedDate(m_to);
    m_toCalendar->setCurrentPage(m_to.year(), m_to.month());
}

QCoro::Task<std::optional<Period>> pickRange(QWidget *context, Period current, QDate reference,
                                             RangeDialogArgs args)
{
    // The coroutine owns the dialog across the wait, so its dates can still be read after it has
    // finished. Any result but Accepted counts as cancelled.
    const auto dialog = std::make_unique<RangeDialog>(context, current, reference, std::move(args));
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return Period::custom(dialog->from(), dialog->to());
}

} // namespace orv
