#include "widgets/kit_env.h"

#include "money/firm_clock.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace orv {

QDate KitEnv::todayDate() const
{
    if (today) {
        const QDate d = today();
        if (d.isValid())
            return d;
    }
    return firmToday();
}

int KitEnv::rowHeightPx() const
{
    const double h = rowHeight ? rowHeight() : 40.0;
    // A stored preference out of all reason must not make rows vanish or fill the screen.
    if (!std::isfinite(h))
        return 40;
    return int(std::lround(std::clamp(h, 24.0, 96.0)));
}

} // namespace orv
