#pragma once

#include "update/update_service.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>

class QWidget;

namespace orv {

class AppPrefs;
struct KitEnv;
class OrvApi;
class OrvApp;
class QtTranslations;
class SecureStore;
class SessionController;
struct Services;

// The application's start, in its fixed order: preferences and language, the API object (live or
// demo), the secure store, the session, the update service, the callback binding, the services record
// and the root view. The program's main picks the API object and the store (the demo server lives in
// its own library); everything else is the same for the program and the end-to-end tests.
class AppEntry final
{
public:
    struct Parts
    {
        bool demo = false;
        std::unique_ptr<AppPrefs> prefs;
        std::unique_ptr<OrvApi> api;
        std::unique_ptr<SecureStore> store;
        // The update service's machine seams (the real ones when empty).
        UpdateService::Seams updateSeams{};
    };

    // Demo mode is chosen by ORV_DEMO having exactly the value "1"; anything else is the live client.
    static bool demoRequested();
    static bool isDemoValue(const QByteArray &value);

    // Sets the interface language from the preferences (and keeps writing it back), then builds the
    // services and the root view. Nothing runs on the network until start().
    explicit AppEntry(Parts parts);
    ~AppEntry();
    AppEntry(const AppEntry &) = delete;
    AppEntry &operator=(const AppEntry &) = delete;

    Services &services() const { return *m_services; }
    SessionController &session() const { return *m_session; }
    UpdateService &update() const { return *m_update; }
    OrvApi &api() const { return *m_parts.api; }
    AppPrefs &prefs() const { return *m_parts.prefs; }
    // The root view; owned by the window once placed in one.
    OrvApp *root() const;

    // The session's start, then the update checks.
    QCoro::Task<void> start();

private:
    Parts m_parts;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<SessionController> m_session;
    std::unique_ptr<UpdateService> m_update;
    QPointer<OrvApp> m_root;
    std::unique_ptr<QObject> m_langWriter;
    std::unique_ptr<QtTranslations> m_qtTranslations;
    std::unique_ptr<KitEnv> m_kitEnv;
};

} // namespace orv
