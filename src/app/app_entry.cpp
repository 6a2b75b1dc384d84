#include "app/app_entry.h"
#include "app/meeting_room_binding.h"

#include "api/models/face.h"
#include "api/models/security_records.h"
#include "api/models/session.h"
#include "api/orv_api.h"
#include "api/session_callbacks.h"
#include "app/kit_env_binding.h"
#include "app/orv_app.h"
#include "app/qt_translations.h"
#include "app/totp_screen.h"
#include "l10n/l10n.h"
#include "platform/clock.h"
#include "platform/file_saving.h"
#include "platform/platform.h"
#include "platform/spawn.h"
#include "screens/alerts/alert_call_dialog.h"
#include "screens/security/face_gate.h"
#include "screens/security/recovery_login_dialog.h"
#include "screens/security/totp_setup_required.h"
#include "services/alerts/alert_call_watcher.h"
#include "services/alerts/alert_clock.h"
#include "services/alerts/alert_sound.h"
#include "services/alerts/alerts_api.h"
#include "services/alerts/qt_alert_sound_device.h"
#include "services/meetings/meetings_api.h"
#include "services/meetings/meetings_hub.h"
#include "session/app_prefs.h"
#include "session/callback_binding.h"
#include "session/secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "widgets/export/save_place.h"
#include "widgets/kit_env.h"
#include "widgets/wheel_guard.h"

#include <QPointer>

namespace orv {

bool AppEntry::isDemoValue(const QByteArray &value)
{
    return value == "1";
}

bool AppEntry::demoRequested()
{
    return isDemoValue(qgetenv("ORV_DEMO"));
}

AppEntry::AppEntry(Parts parts)
    : m_parts(std::move(parts))
    , m_services(std::make_unique<Services>())
{
    if (!m_parts.prefs)
        m_parts.prefs = std::make_unique<AppPrefs>();
    installWheelGuard();
    AppPrefs *prefs = m_parts.prefs.get();
    L10n::setLang(appLangFromCode(prefs->lang().value_or(QStringLiteral("uz"))));
    m_langWriter = std::make_unique<QObject>();
    QObject::connect(&L10n::notifier(), &L10n::changed, m_langWriter.get(),
                     [prefs](AppLang lang) { prefs->setLang(code(lang)); });
    m_qtTranslations = std::make_unique<QtTranslations>();

    OrvApi &api = *m_parts.api;
    m_session = std::make_unique<SessionController>(api, *m_parts.store);
    SessionController *session = m_session.get();
    Services *services = m_services.get();
    m_update = std::make_unique<UpdateService>(
        api, !m_parts.demo,
        // A money command in flight, an open guarded form dialog or a call in progress: the installer
        // must wait.
        [session, services] { return session->isBusy() || meetingCallInProgress(*services); },
        m_parts.updateSeams);
    UpdateService *update = m_update.get();

    // A face check the server demands (a refused request, an unlock) runs through the face gate, whose
    // dialog stands over the window's modal place whatever screen the stage shows. It films with the
    // services' camera as they are when the check comes.
    OrvApi *apiPtr = &api;
    OrvApi::FaceRequiredHandler facePrompt = [apiPtr, services](FaceRequirement requirement) {
        return FaceGate::prompt(*apiPtr, faceCameraSourceOf(*services), std::move(requirement));
    };
    if (auto *live = dynamic_cast<SessionCallbacks *>(&api); live && !m_parts.demo)
        bindHttpCallbacks(*live, *session, [update] { spawn(update->check(true), "update check"); });
    bindFaceCallbacks(api, *session, facePrompt);

    // The two-factor screens' pieces of the security screens: the recovery-code sign-in and the
    // enrolment the server may demand right after sign-in. The root view hands them to the stage
    // screens it builds.
    StageHooks stages;
    stages.recoveryLogin = [apiPtr, session](QWidget *context) {
        return showRecoveryLoginDialog(context, *apiPtr, session->challenge().value_or(QString()));
    };
    stages.enrolment =
        [apiPtr, session](QWidget *parent, std::function<void(std::optional<LoginResult>)> finished,
                          std::function<void()> leave) -> QWidget * {
            const QString name = session->user() ? session->user()->fullName : QString();
            return new TotpSetupRequiredScreen(
                *apiPtr, [finished](const TotpConfirmResult &result) { finished(result.login()); }, std::move(leave),
                name, defaultCodesSaver(), parent);
        };

    Services &s = *m_services;
    // Downloads, else Documents, else wherever the user chooses in the save dialog.
    s.saveToDownloads = askingSaver();
    s.openPath = platformOpener();
    s.api = &api;
    s.session = session;
    s.prefs = prefs;
    s.update = update;
    s.clock = [] { return Clock::current().now(); };
    // The face check reads it too: only the demo, which analyses no image, may film a drawn picture in
    // place of a missing camera. The face camera itself is left empty: Qt Multimedia's.
    s.demo = m_parts.demo;
    // Made on first use (the first unlock); the demo server's inbox never holds a call.
    // In demo mode no message audio is ever fetched: the demo never reaches a network server.
    const bool demo = m_parts.demo;
    s.alerts.setFactory([apiPtr, demo] {
        AlertClock &clock = AlertClock::system();
        const QString folder = alertAudioFolder();
        auto sound = std::make_shared<SystemAlertSound>(std::make_unique<QtAlertSoundDevice>(), folder, clock);
        std::unique_ptr<AudioFetch> fetch;
        if (demo)
            fetch = std::make_unique<OfflineAudioFetch>();
        else
            fetch = std::make_unique<QtAudioFetch>();
        return std::make_shared<AlertCallWatcher>(std::make_shared<OrvAlertsAdapter>(*apiPtr, folder, std::move(fetch)),
                                                  std::move(sound), clock, alertCallDialogMaker());
    });
    // The meetings services are made on their first read, over whichever client the session uses.
    s.meetings.setFactory(meetingsHubFactory(apiPtr, prefs, meetingRoomPages(s)));

    // What the kit's list pages, toolbars and export buttons read of the services; the screens take it
    // from the services and hand it to the kit.
    m_kitEnv = std::make_unique<KitEnv>(kitEnvFromServices(s));
    s.kitEnv = m_kitEnv.get();

    m_root = new OrvApp(s, std::move(stages));
}

AppEntry::~AppEntry()
{
    delete m_root;
}

OrvApp *AppEntry::root() const
{
    return m_root.data();
}

QCoro::Task<void> AppEntry::start()
{
    co_await m_session->start();
    m_update->start();
}

} // namespace orv
