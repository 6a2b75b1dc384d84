/*
 * Turns a preset and a reference day into a range of days, and writes presets and ranges as text.
 * Week, month, quarter and year run up to the reference day, not to their calendar end, while the
 * previous month and year are whole. Both ends of a range are inclusive.
 */
#include "widgets/period/period.h"

#include "l10n/tr.h"
#include "money/format.h"

namespace orv {

Period Period::of(PeriodPreset preset, const QDate &reference)
{
    const QDate day = reference;
    switch (preset) {
    case PeriodPreset::Today:
    // A custom period starts out as the single reference day.
    case PeriodPreset::Custom:
        return {preset, day, day};
    case PeriodPreset::Yesterday:
        return {preset, day.addDays(-1), day.addDays(-1)};
    case PeriodPreset::Week:
        // dayOfWeek() is 1 for Monday, so a Wednesday goes back 2 days and a Monday none.
        return {preset, day.addDays(-(day.dayOfWeek() - 1)), day};
    case PeriodPreset::Month:
        return {preset, QDate(day.year(), day.month(), 1), day};
    case PeriodPreset::PrevMonth: {
        // Going to the first day before stepping back also handles the turn of the year: 15
        // January gives 1 December, and 30 days later 31 December.
        const QDate first = QDate(day.year(), day.month(), 1).addMonths(-1);
        return {preset, first, first.addDays(first.daysInMonth() - 1)};
    }
    case PeriodPreset::Quarter:
        // Integer division finds the quarter's first month: August gives 7 / 3 * 3 + 1 = 7, July.
        return {preset, QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1), day};
    case PeriodPreset::Year:
        return {preset, QDate(day.year(), 1, 1), day};
    case PeriodPreset::PrevYear:
        return {preset, QDate(day.year() - 1, 1, 1), QDate(day.year() - 1, 12, 31)};
    case PeriodPreset::All:
        break;
    }
    return all();
}

std::vector<PeriodPreset> Period::defaultPresets(bool offerAll)
{
    std::vector<PeriodPreset> list = {PeriodPreset::Today,     PeriodPreset::Yesterday, PeriodPreset::Week,
                                      PeriodPreset::Month,     PeriodPreset::PrevMonth, PeriodPreset::Quarter,
                                      PeriodPreset::Year};
    if (offerAll)
        list.push_back(PeriodPreset::All);
    return list;
}

QString Period::presetLabel(PeriodPreset preset)
{
    switch (preset) {
    case PeriodPreset::Today:
        return tr("period.today");
    case PeriodPreset::Yesterday:
        return tr("period.yesterday");
    case PeriodPreset::Week:
        return tr("period.week");
    case PeriodPreset::Month:
        return tr("period.month");
    case PeriodPreset::PrevMonth:
        return tr("period.prevMonth");
    case PeriodPreset::Quarter:
        return tr("period.quarter");
    case PeriodPreset::Year:
        return tr("period.year");
    case PeriodPreset::PrevYear:
        return tr("period.prevYear");
    case PeriodPreset::All:
        return tr("period.all");
    case PeriodPreset::Custom:
        // Drops an ellipsis from the translated text, so the label reads as a plain name.
        return tr("period.custom").remove(QChar(0x2026)).trimmed();
    }
    return {};
}

QString Period::rangeLabel() const
{
    // A range missing either end has no dates to show and falls back to the preset's name.
    if (!from || !to)
        return presetLabel();
    if (*from == *to)
        return Fmt::date(*from);
    return Fmt::date(*from) + QStringLiteral(" \u2013 ") + Fmt::date(*to);
}

QString Period::label() const
{
    // For these two the range stands alone; a range without ends would otherwise show the preset's
    // name twice.
    if (preset == PeriodPreset::Custom || preset == PeriodPreset::All)
        return rangeLabel();
    return presetLabel() + QStringLiteral(" \u00B7 ") + rangeLabel();
}

} // namespace orv
