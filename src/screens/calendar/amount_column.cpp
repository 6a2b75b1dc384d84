#include "screens/calendar/amount_column.h"

#include "money/format.h"
#include "theme/text_style.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace orv {

int amountColumnWidth(const std::vector<Money> &amounts, int minimum, bool isSigned)
{
    const QFontMetricsF metrics(Tx::tnum(Tx::money()).withWeight(700).font());
    double widest = 0;
    for (const Money &m : amounts)
        widest = std::max(widest, metrics.horizontalAdvance(Fmt::amount(m, isSigned)));
    // The cell's padding on both sides and a little air.
    constexpr int kPadding = 2 * 12 + 6;
    return std::max(minimum, int(std::ceil(widest)) + kPadding);
}

} // namespace orv
