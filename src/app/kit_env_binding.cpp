/*
 * Fills a KitEnv with pointers and functions that reach the application's services. The functions
 * capture raw pointers taken when the record is built, so a pointer replaced in Services later
 * does not reach them. An export runs through startExport, a coroutine that makes one keyed send
 * and turns an outcome without a job into an exception.
 */
#include "app/kit_env_binding.h"

#include "api/models/search_export.h"
#include "api/orv_api.h"
#include "screens/keyed_write.h"
#include "session/app_prefs.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/section_keys.h"

#include <stdexcept>

namespace orv {

namespace {

// One export job started as a keyed write: its own key, one send, the session's busy mark.
QCoro::Task<ExportJob> startExport(SessionController *session, OrvReportsApi *api, QString report,
                                   QString format, Json params)
{
    // Thrown inside a coroutine, this is kept in the task and reaches whoever awaits it.
    if (!session || !api)
        throw std::logic_error("exports are not set up");
    KeyedWrite write(*session, nullptr);
    // The separator character keeps the parts apart: report "ab" with format "c" and report "a"
    // with format "bc" give different payloads.
    QString payload = report + QChar(0x1F) + format + QChar(0x1F) + QString::fromStdString(params.dump());
    auto sending = write.send(std::move(payload), [api, report, format, params](WriteKey key) {
        return api->createExport(report, format, params, std::move(key));
    });
    const WriteAnswer<ExportJob> answer = co_await std::move(sending);
    // A stored failure is rethrown with its own type; an answer with neither value nor failure
    // becomes a logic_error.
    if (answer.value)
        co_return *answer.value;
    if (answer.failure)
        std::rethrow_exception(answer.failure);
    throw std::logic_error("the export was not sent");
}

} // namespace

KitEnv kitEnvFromServices(Services &services)
{
    KitEnv env;
    env.exports.api = services.api;
    // Assigned only when set, so an empty service function does not overwrite what KitEnv starts
    // with.
    if (services.saveToDownloads)
        env.exports.saveToDownloads = services.saveToDownloads;
    if (services.openPath)
        env.exports.openPath = services.openPath;
    env.exports.demo = services.demo;
    SessionController *session = services.session;
    OrvReportsApi *reports = services.api;
    env.exports.start = [session, reports](QString report, QString format, Json params) {
        return startExport(session, reports, std::move(report), std::move(format), std::move(params));
    };
    env.exports.csvAllowed = [session] {
        // Without a session, CSV is refused.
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
