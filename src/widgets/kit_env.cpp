#include "widgets/kit_env.h"

#include "platform/clock.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace orv {

namespace {
std::atomic<const KitEnv *> g_env{nullptr};
}

QDate KitEnv::todayDate() const
{
    if (today) {
        const QDate d = today();
        if (d.isValid())
            return d;
    }
    return Clock::current().now().date();
}

int KitEnv::rowHeightPx() const
{
    const double h = rowHeight ? rowHeight() : 40.0;
    // A stored preference out of all reason must not make rows vanish or fill the screen.
    if (!std::isfinite(h))
        return 40;
    return int(std::lround(std::clamp(h, 24.0, 96.0)));
}

const KitEnv &KitEnv::current()
{
    static const KitEnv defaults;
    const KitEnv *env = g_env.load(std::memory_order_acquire);
    return env ? *env : defaults;
}

void KitEnv::install(const KitEnv *env)
{
    g_env.store(env, std::memory_order_release);
}

} // namespace orv
