/*
 * Provides boxed steppers for a month and a year: StepperBox lays out the buttons and the value,
 * and its subclasses decide what a step means. A press calls stepBack or stepForward, which work
 * out the neighbouring value and pass it to m_onChanged without storing it. The shown value moves
 * when the owner calls setMonth or setYear, whose refresh rewrites the text and the state of the
 * next button. Stepping back has no lower limit.
 */
#include "widgets/period/steppers.h"

#include "l10n/tr.h"
#include "money/format.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/icon_btn.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orv {

StepperBox::StepperBox(const QString &prevTip, const QString &nextTip, int valueWidth, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Space::kXxs, 0, Space::kXxs, 0);
    row->setSpacing(0);
    // The handlers call virtual methods, which is fine because they run on a press, after the
    // subclass has been constructed.
    m_prev = new IconBtn(Glyph::ChevronLeft, prevTip,
                         {.size = 18, .key = QStringLiteral("step-prev"), .onPressed = [this] { stepBack(); }}, this);
    m_next = new IconBtn(Glyph::ChevronRight, nextTip,
                         {.size = 18, .key = QStringLiteral("step-next"), .onPressed = [this] { stepForward(); }},
                         this);
    m_value = new TextLine({}, Tx::tnum(Tx::bodyStrong().withSize(13.5)), this);
    m_value->setObjectName(QStringLiteral("step-value"));
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setOverflow(Overflow::ScaleDown);
    // The fixed width keeps the arrows in place while the text changes; a longer text is scaled
    // down instead.
    m_value->setFixedWidth(valueWidth);
    row->addWidget(m_prev);
    row->addWidget(m_value);
    row->addWidget(m_next);
}

QString StepperBox::shownText() const
{
    return m_value->text();
}

void StepperBox::setShown(const QString &text, bool nextEnabled)
{
    m_value->setText(text);
    m_next->setEnabled(nextEnabled);
}

void StepperBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Pal::line(), 1));
    p.setBrush(Pal::white());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kControl, Radius::kControl);
}

MonthStepper::MonthStepper(int year, int month, std::function<void(int, int)> onChanged, QDate latest,
                           QWidget *parent)
    : StepperBox(orv::tr("c.period.prevMonth"), orv::tr("c.period.nextMonth"), 132, parent)
    , m_year(year)
    , m_month(month)
    , m_onChanged(std::move(onChanged))
    , m_latest(latest)
{
    setObjectName(QStringLiteral("month-stepper"));
    // The base constructor leaves the value empty, so the first text is set here, once the members
    // it needs are in place.
    refresh();
}

bool MonthStepper::canStepForward(int year, int month, const QDate &latest)
{
    // Both sides are first days of a month, so the day within the latest month does not matter.
    // With 14.03.2025 as the latest day, February gives 1 March < 1 April and may step; March
    // gives 1 April on both sides and may not.
    return QDate(year, month, 1).addMonths(1) < QDate(latest.year(), latest.month(), 1).addMonths(1);
}

void MonthStepper::setMonth(int year, int month)
{
    // Does not call m_onChanged, so the owner can call this from inside that callback without a
    // loop.
    m_year = year;
    m_month = month;
    refresh();
}

void MonthStepper::setLatest(const QDate &latest)
{
    // A month already past the new limit stays shown; just its next button is disabled.
    m_latest = latest;
    refresh();
}

void MonthStepper::refresh()
{
    setShown(Fmt::monthYear(m_year, m_month), canStepForward(m_year, m_month, m_latest));
}

void MonthStepper::stepBack()
{
    // Going through a date carries the year: January 2025 steps back to December 2024.
    const QDate d = QDate(m_year, m_month, 1).addMonths(-1);
    if (m_onChanged)
        m_onChanged(d.year(), d.month());
}

void MonthStepper::stepForward()
{
    // The disabled button already stops presses; this test holds the limit for a call that does
    // not come from the button.
    if (!canStepForward(m_year, m_month, m_latest))
        return;
    const QDate d = QDate(m_year, m_month, 1).addMonths(1);
    if (m_onChanged)
        m_onChanged(d.year(), d.month());
}

YearStepper::YearStepper(int year, std::function<void(int)> onChanged, int latestYear, QWidget *parent)
    : StepperBox(orv::tr("c.period.prevYear"), orv::tr("c.period.nextYear"), 64, parent)
    , m_year(year)
    , m_onChanged(std::move(onChanged))
    , m_latest(latestYear)
{
    setObjectName(QStringLiteral("year-stepper"));
    refresh();
}

void YearStepper::setYear(int year)
{
    m_year = year;
    refresh();
}

void YearStepper::setLatestYear(int latestYear)
{
    m_latest = latestYear;
    refresh();
}

void YearStepper::refresh()
{
    // With 2025 as the latest year, 2024 can step forward and 2025 cannot; a later year is still
    // shown as given.
    setShown(QString::number(m_year), m_year < m_latest);
}

void YearStepper::stepBack()
{
    if (m_onChanged)
        m_onChanged(m_year - 1);
}

void YearStepper::stepForward()
{
    if (m_year < m_latest && m_onChanged)
        m_onChanged(m_year + 1);
}

} // namespace orv
