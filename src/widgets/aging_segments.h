#pragma once

#include "api/ordered_map.h"
#include "money/money.h"

#include <QColor>
#include <QString>

#include <vector>

namespace orv {

// One bucket of open debt as the aging strip draws it.
struct AgingSegment
{
    QString label;
    Money amount;
    QColor color;

    friend bool operator==(const AgingSegment &, const AgingSegment &) = default;
};

// The colour of an aging bucket: blue while not due, through yellow and orange to ever darker reds as
// debt ages, grey without a due date (and for a key of neither scheme).
QColor agingColor(const QString &key);

// Every bucket of the scheme the map uses, in the scheme's order, with its label, its amount (zero when
// the map lacks it) and its colour. Keys of neither scheme are left out.
std::vector<AgingSegment> agingSegments(const OrderedMap<Money> &buckets);

} // namespace orv
