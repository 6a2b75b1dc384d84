/*
 * Builds the menu entries of a list filter from its options and the query's current value, then
 * finds which entry to mark as selected.
 */
#include "widgets/list/list_filter.h"

#include <QStringList>

namespace orv {

std::vector<FilterChoice> filterChoices(const ListFilter &filter, const QString &current)
{
    std::vector<FilterChoice> out;
    out.push_back({QString(), filter.allLabel.value_or(filter.label)});
    for (const auto &[value, label] : filter.options)
        out.push_back({value, label});
    if (current.isEmpty())
        return out;
    for (const FilterChoice &c : out) {
        if (c.value == current)
            return out;
    }
    // The value itself stays whole and only its label is split: with the option ("unpaid",
    // "Unpaid"), "unpaid,x" reads "Unpaid, x", because a part without an option keeps its raw
    // text.
    QStringList parts;
    for (const QString &part : current.split(u',')) {
        QString label = part;
        for (const auto &[value, optionLabel] : filter.options) {
            if (value == part) {
                label = optionLabel;
                break;
            }
        }
        parts << label;
    }
    out.push_back({current, parts.join(QStringLiteral(", "))});
    return out;
}

int selectedChoice(const std::vector<FilterChoice> &choices, const QString &current)
{
    for (int i = 0; i < int(choices.size()); ++i) {
        if (choices[i].value == current)
            return i;
    }
    return 0;
}

} // namespace orv
