#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

// One drop-down filter of a list toolbar. Field order follows designated initialisers:
// {.key = "status", .label = tr("list.status"), .options = {...}, .allLabel = tr("list.allStatuses")}.
struct ListFilter
{
    // The key in the query ("status", "account", "sort", ...).
    QString key;
    // The filter's name; the label of the first choice when there is no allLabel.
    QString label;
    // The choices after the first one, as (value, label). A value may list several values joined by ","
    // ("unpaid,partial"); it travels as that one text.
    std::vector<std::pair<QString, QString>> options{};
    // The label of the first choice, whose value is empty.
    std::optional<QString> allLabel{};
    // True: the value travels as a plain query parameter; false: as filter[key].
    bool param = false;
    // The width the toolbar reserves for the button (the screens use 120 to 220).
    int width = 160;
};

struct FilterChoice
{
    QString value;
    QString label;

    friend bool operator==(const FilterChoice &, const FilterChoice &) = default;
};

// The menu of a filter for its current value: the empty first choice, the options, and, when the
// current value is none of them (set from outside), a last choice naming it by its parts' labels.
std::vector<FilterChoice> filterChoices(const ListFilter &filter, const QString &current);
// The index of the choice shown as selected: the first with the current value, else 0.
int selectedChoice(const std::vector<FilterChoice> &choices, const QString &current);

} // namespace orv
