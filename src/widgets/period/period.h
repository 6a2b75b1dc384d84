#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// How a range of days was chosen, in menu order.
enum class PeriodPreset { Today, Yesterday, Week, Month, PrevMonth, Quarter, Year, All, Custom, PrevYear };

// A range of days, both ends inclusive, named by the preset that made it. Both ends are none only for
// All, which stands for "no date filter". Days are calendar days: a day before or after is counted on
// the calendar, never as 24 hours, so a change to or from summer time cannot shift a range.
struct Period
{
    PeriodPreset preset = PeriodPreset::All;
    std::optional<QDate> from;
    std::optional<QDate> to;

    // The period of a preset relative to the reference day (today): the current week, month, quarter and
    // year end on the reference day; All has no dates; Custom is the reference day alone.
    static Period of(PeriodPreset preset, const QDate &reference);
    // No date filter.
    static Period all() { return {}; }
    static Period custom(const QDate &from, const QDate &to) { return {PeriodPreset::Custom, from, to}; }

    // The presets of a period button: today … year, then All when offered.
    static std::vector<PeriodPreset> defaultPresets(bool offerAll);
    static QString presetLabel(PeriodPreset preset);

    // The preset's name ("This month"; Custom without its "…").
    QString presetLabel() const { return presetLabel(preset); }
    // "14.03.2025", "01.03.2025 – 14.03.2025", or the preset's name when a date is missing.
    QString rangeLabel() const;
    // The range alone for Custom and All; else the preset's name, " · " and the range.
    QString label() const;

    friend bool operator==(const Period &, const Period &) = default;
};

} // namespace orv
