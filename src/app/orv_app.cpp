#include "app/orv_app.h"

#include "api/app_version.h"
#include "app/account_blocked_screen.h"
#include "app/lock_screen.h"
#include "app/login_screen.h"
#include "app/pending_dialog.h"
#include "app/pin_setup_screen.h"
#include "app/section_table.h"
#include "app/splash_screen.h"
#include "app/storage_missing_screen.h"
#include "app/totp_screen.h"
#include "app/update_overlay.h"
#include "app/update_required_screen.h"
#include "app/zarvi_setup_screen.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "services/alerts/alert_call_watcher.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_hub.h"
#include "session/app_prefs.h"
#include "session/idle_watcher.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "update/update_service.h"
#include "widgets/guard/guarded_dialog.h"
#include "widgets/guard/kept_form.h"
#include "widgets/layout_kit.h"
#include "widgets/modal_place.h"
#include "widgets/root_window.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace orv {

namespace {

const QString kShellKey = QStringLiteral("shell");
const QString kUpdateRequiredKey = QStringLiteral("update-required");

// A resume sooner than this after the last one is not checked again: on a desktop the application
// turns inactive and active whenever the user switches windows.
constexpr qint64 kResumeGapSecs = 60;

} // namespace

OrvApp::OrvApp(Services &services, StageHooks stages, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_stages(std::move(stages))
    , m_fill(new QVBoxLayout(this))
    , m_modal(new ModalPlace(this))
    , m_capsTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("orv-app"));
    ServicesScope::attach(this, &services);
    m_fill->setContentsMargins(0, 0, 0, 0);
    m_fill->setSpacing(0);

    m_capsTimer->setInterval(kCapabilitiesInterval);
    SessionController *session = services.session;
    connect(m_capsTimer, &QTimer::timeout, this, [session] { spawn(session->refreshCapabilities(), "capabilities refresh"); });

    connect(session, &SessionController::changed, this, &OrvApp::onSession);
    if (services.update)
        connect(services.update, &UpdateService::changed, this, [this] { syncScreen(false); });
    connect(&L10n::notifier(), &L10n::changed, this, &OrvApp::onLang);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            onResumed();
    });
    // The shell's menu width is remembered when the user asks for it.
    AppPrefs *prefs = services.prefs;
    connect(&shell(), &ShellController::changed, this, [this, prefs] {
        if (prefs && prefs->rememberWideMenu())
            prefs->setWideMenu(m_shell->wide());
    });
    syncScreen(true);
    onSession();
}

OrvApp::~OrvApp()
{
    disconnect(m_services.session, nullptr, this, nullptr);
    if (m_services.meetings.made())
        m_services.meetings.get().dispose();
    disconnect(&L10n::notifier(), nullptr, this, nullptr);
    if (m_idle)
        m_idle->stop();
    m_capsTimer->stop();
    if (m_services.alerts.made())
        m_services.alerts.get().stop();
    Toast::setMuted(false);
    // The screens go before the shell controller they read (members die before the base class
    // deletes its children).
    const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

ShellController &OrvApp::shell()
{
    if (!m_shell)
        m_shell = std::make_unique<ShellController>(m_services.prefs ? m_services.prefs->wideMenu() : false);
    return *m_shell;
}

bool OrvApp::capabilitiesTimerRunning() const
{
    return m_capsTimer->isActive();
}

void OrvApp::setCapabilitiesInterval(std::chrono::milliseconds interval)
{
    m_capsTimer->setInterval(interval);
}

void OrvApp::onSession()
{
    SessionController &session = *m_services.session;
    const std::optional<SessionStage> previous = m_lastStage;
    const SessionStage stage = session.stage();
    m_lastStage = stage;
    const bool unlocked = stage == SessionStage::Unlocked;
    const bool wasUnlocked = previous == SessionStage::Unlocked;
    // What the open forms hold is kept first, while every one of them is still there.
    if (wasUnlocked && !unlocked)
        keepOpenForms(true);
    if (unlocked)
        m_windowUser = session.user() ? std::optional<qint64>(session.user()->id) : std::nullopt;

    Toast::setMuted(!unlocked);

    if (!unlocked) {
        m_capsTimer->stop();
    } else if (!m_capsTimer->isActive()) {
        m_capsTimer->start();
    }
    if (unlocked && !wasUnlocked) {
        // After the shell's first frame, so the dialog appears over it.
        QTimer::singleShot(0, this, [this] { spawn(checkPending(), "pending-commands check"); });
    }

    if (!unlocked && m_idle) {
        m_idle->stop();
        m_idle->deleteLater();
        m_idle = nullptr;
    } else if (unlocked && !m_idle) {
        SessionController *s = &session;
        // A call in progress counts as activity: nobody types during a meeting.
        Services *services = &m_services;
        m_idle = new IdleWatcher([services] { return meetingCallInProgress(*services); },
                                 [s] { s->onUserActivity(); },
                                 [s] { s->lock(std::nullopt, QStringLiteral("lock.idle")); },
                                 IdleWatcher::limitFor(session.caps()), this);
        m_idle->start();
    }

    if (stage == SessionStage::LoggedOut || stage == SessionStage::Blocked)
        shell().open(QStringLiteral("dashboard"));

    // Alert calls ring only while the window is unlocked. The watcher stops before the lock closes a
    // ringing card, so that card counts as not handled and rings again after the unlock.
    if (unlocked && !wasUnlocked && m_services.alerts.available()) {
        QPointer<ModalPlace> place = m_modal;
        spawn(m_services.alerts.get().start([place] { return place.data(); }), "alert watcher start");
    } else if (!unlocked && m_services.alerts.made()) {
        m_services.alerts.get().stop();
    }

    if (wasUnlocked && !unlocked)
        closeSensitiveSurfaces();

    syncScreen(false);
    syncMeetings();
}

void OrvApp::syncMeetings()
{
    if (!m_services.meetings.hasFactory() || !m_services.session)
        return;
    MeetingsHub &hub = m_services.meetings.get();
    QPointer<OrvApp> self(this);
    hub.onSession(
        *m_services.session, [self]() -> ModalPlace * { return self ? self->m_modal : nullptr; },
        [self] {
            if (self)
                self->shell().open(QStringLiteral("meetings"));
        });
    if (!m_meetingsBound) {
        m_meetingsBound = true;
        connect(&hub.watcher(), &MeetingInviteWatcher::liveCountChanged, this, [this](int count) {
            if (auto *shellScreen = qobject_cast<ShellScreen *>(m_screen.data()))
                shellScreen->setMeetingsLive(count > 0);
        });
    }
    if (auto *shellScreen = qobject_cast<ShellScreen *>(m_screen.data()))
        shellScreen->setMeetingsLive(hub.watcher().liveCount() > 0);
}

QString OrvApp::wantedKey() const
{
    const SessionController &session = *m_services.session;
    if (session.stage() != SessionStage::Unlocked)
        return QStringLiteral("auth-") + stageCode(session.stage());
    if (session.caps().minClientBuild > kClientBuild)
        return kUpdateRequiredKey;
    if (m_services.update && m_services.update->offerRequiresUpdate())
        return kUpdateRequiredKey;
    return kShellKey;
}

QWidget *OrvApp::buildScreen(const QString &key)
{
    Services &s = m_services;
    if (key == kShellKey) {
        ShellController *controller = &shell();
        auto builder = [controller, &s](QWidget *host, const QString &id) {
            return buildAppSection(SectionEnv{*controller, s}, id, host);
        };
        return new ShellScreen(s, *controller, builder);
    }
    if (key == kUpdateRequiredKey)
        return new UpdateRequiredScreen(s);
    switch (s.session->stage()) {
    case SessionStage::Starting: return new SplashScreen(s);
    case SessionStage::StorageMissing: return new StorageMissingScreen(s);
    case SessionStage::LoggedOut: return new LoginScreen(s);
    case SessionStage::TwoFactor: return new TotpScreen(s, m_stages.recoveryLogin);
    case SessionStage::TotpSetup: return new TotpSetupStageScreen(s, m_stages.enrolment);
    case SessionStage::PinSetup: return new PinSetupScreen(s);
    case SessionStage::Locked: return new LockScreen(s);
    case SessionStage::Blocked: return new AccountBlockedScreen(s);
    case SessionStage::ZarviSetup: return new ZarviSetupScreen(s);
    case SessionStage::Unlocked: break;
    }
    return new SplashScreen(s);
}

void OrvApp::syncScreen(bool force)
{
    const QString key = wantedKey();
    if (!force && key == m_screenKey && m_screen)
        return;

    if (force || !m_host) {
        // A new frame: the host of the screens under a new update card (the card is built in the
        // active language).
        QWidget *oldFrame = m_overlay ? static_cast<QWidget *>(m_overlay) : m_host;
        m_host = new QWidget;
        m_host->setObjectName(QStringLiteral("screen-host"));
        lay::column(m_host);
        if (m_services.update) {
            m_overlay = new UpdateOverlay(*m_services.update, m_host, this);
            m_fill->addWidget(m_overlay);
        } else {
            m_host->setParent(this);
            m_fill->addWidget(m_host);
        }
        if (oldFrame) {
            // The old frame goes later; until then its screens must not take what the shell
            // controller keeps for the new ones (a resume filter after a change of language).
            if (m_shell) {
                const QList<QObject *> parts = oldFrame->findChildren<QObject *>();
                for (QObject *part : parts)
                    QObject::disconnect(m_shell.get(), nullptr, part, nullptr);
            }
            m_fill->removeWidget(oldFrame);
            oldFrame->hide();
            oldFrame->deleteLater();
        }
        m_screen = nullptr;
    }

    if (m_screen) {
        m_host->layout()->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screenKey = key;
    QWidget *screen = buildScreen(key);
    screen->setObjectName(screen->objectName().isEmpty() ? key : screen->objectName());
    screen->setProperty("screenKey", key);
    m_host->layout()->addWidget(screen);
    const bool first = !m_screen && !m_shownOnce;
    m_screen = screen;
    m_shownOnce = true;
    if (isVisible())
        screen->show();
    if (m_fade && !first)
        fadeIn(screen);
    Q_EMIT screenChanged();
}

void OrvApp::fadeIn(QWidget *screen)
{
    auto *effect = new QGraphicsOpacityEffect(screen);
    effect->setOpacity(0);
    screen->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", screen);
    fade->setDuration(int(kFadeDuration.count()));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // The effect goes once the screen is fully shown: it would slow every later paint.
    connect(fade, &QAbstractAnimation::finished, screen, [screen] { screen->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void OrvApp::closeDialogs(bool keepDirtyGuarded)
{
    QWidget *window = this->window();
    // Closing one dialog may open no other, but the list is taken again until nothing is left.
    for (int round = 0; round < 8; ++round) {
        bool closed = false;
        const QList<QWidget *> tops = QApplication::topLevelWidgets();
        for (QWidget *top : tops) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (!dialog || !dialog->isVisible() || rootWindow(dialog) != window || dialog == window)
                continue;
            if (keepDirtyGuarded)
                if (auto *guarded = qobject_cast<GuardedDialog *>(dialog); guarded && guarded->dirt().isDirty())
                    continue;
            dialog->done(QDialog::Rejected);
            closed = true;
        }
        if (!closed)
            break;
    }
}

void OrvApp::keepOpenForms(bool dialogs)
{
    if (!m_windowUser || !m_services.session)
        return;
    QList<QWidget *> forms;
    if (m_screen)
        forms = m_screen->findChildren<QWidget *>();
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (!qobject_cast<QDialog *>(top) || !top->isVisible() || top == window() ||
            rootWindow(top) != window() || forms.contains(top))
            continue;
        // Without the dialogs, those asked from the screen still go with it (they close when it goes).
        const auto *asked = qobject_cast<OrvDialog *>(top);
        QWidget *context = asked ? asked->opener() : nullptr;
        if (dialogs || (m_screen && context && (context == m_screen || m_screen->isAncestorOf(context))))
            forms.append(top);
    }
    for (QWidget *widget : forms) {
        const auto *form = dynamic_cast<const KeptForm *>(widget);
        if (!form)
            continue;
        if (std::optional<KeptForm::Input> input = form->keptInput())
            m_services.session->keepDraft(*m_windowUser, input->key, std::move(input->map));
    }
}

void OrvApp::closeSensitiveSurfaces()
{
    Toast::hide();
    while (QWidget *popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    closeDialogs(false);
    m_modal->closeAll();
}

void OrvApp::onLang()
{
    // Deferred: the change usually comes from the language menu of the screen about to be replaced.
    if (m_langPending)
        return;
    m_langPending = true;
    QTimer::singleShot(0, this, [this] {
        m_langPending = false;
        // A form dialog with typed input is kept (in the language it was opened in): a change of
        // language must not throw away what the user typed. Every other dialog closes.
        closeDialogs(true);
        // The pages of the shell go with it: what their forms hold is kept and offered again.
        if (m_services.session && m_services.session->stage() == SessionStage::Unlocked)
            keepOpenForms(false);
        // The shell is built again in the new language; its sections come back to what they showed
        // (the list's search, filters and period, the record open over it).
        std::map<QString, ShellFilter> resume;
        if (auto *shellScreen = qobject_cast<ShellScreen *>(m_screen.data()))
            resume = shellScreen->resumeFilters();
        syncScreen(true);
        for (auto &[id, filter] : resume)
            shell().keepFilter(id, std::move(filter));
    });
}

QCoro::Task<> OrvApp::checkPending()
{
    if (m_checkingPending)
        co_return;
    m_checkingPending = true;
    QPointer<OrvApp> self(this);
    SessionController &session = *m_services.session;
    try {
        std::vector<PendingOutcome> outcomes = co_await session.checkPending();
        if (self && !outcomes.empty() && session.stage() == SessionStage::Unlocked)
            co_await showPendingDialog(this, session, std::move(outcomes));
    } catch (const std::exception &) {
        // The stored commands did not read: the check is repeated after the next unlock, and the user
        // learns now that the earlier unclear operations are not checked yet.
        if (self && session.stage() == SessionStage::Unlocked)
            Toast::show(this, orv::tr("c.write.keptUnread"), Tone::Warning);
    }
    if (self)
        m_checkingPending = false;
}

void OrvApp::onResumed()
{
    const QDateTime now = Clock::current().now();
    if (m_lastResume && m_lastResume->secsTo(now) < kResumeGapSecs)
        return;
    m_lastResume = now;
    spawn(m_services.session->verifyWithServer(), "session check on resume");
}

} // namespace orv
