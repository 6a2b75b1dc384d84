#include "widgets/kit_env.h"

#include "api/orv_api.h"
#include "session/app_prefs.h"
#include "session/services.h"
#include "session/session_controller.h"

#include <QDateTime>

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
    return QDate::currentDate();
}

int KitEnv::rowHeightPx() const
{
    const double h = rowHeight ? rowHeight() : 40.0;
    // A stored preference out of all reason must not make rows vanish or fill the screen.
    if (!std::isfinite(h))
        return 40;
    return int(std::lround(std::clamp(h, 24.0, 96.0)));
}

KitEnv KitEnv::fromServices(Services &services)
{
    KitEnv env;
    env.exports.api = services.api;
    if (services.saveToDownloads)
        env.exports.saveToDownloads = services.saveToDownloads;
    if (services.openPath)
        env.exports.openPath = services.openPath;
    env.exports.demo = services.demo;
    SessionController *session = services.session;
    env.exports.csvAllowed = [session] {
        return session && session->caps().flag(QStringLiteral("reports"), QStringLiteral("csv"));
    };
    env.today = [] { return Services::today(); };
    AppPrefs *prefs = services.prefs;
    env.rowHeight = [prefs] { return prefs ? prefs->rowHeight() : AppPrefs::kDefaultRowHeight; };
    env.reachable = [session] {
        if (session)
            session->setOnline(true);
    };
    return env;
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
