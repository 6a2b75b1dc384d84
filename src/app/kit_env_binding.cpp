#include "app/kit_env_binding.h"

#include "api/orv_api.h"
#include "session/app_prefs.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/section_keys.h"

namespace orv {

KitEnv kitEnvFromServices(Services &services)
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
    if (session)
        env.books = &session->books();
    env.bindKeys = [](DataListPageBase *page) { bindSectionKeys(page); };
    return env;
}

} // namespace orv
