#pragma once

#include "app/stage_hooks.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace orv {

class IdleWatcher;
class ModalPlace;
class ShellController;
class UpdateOverlay;
struct Services;
enum class SessionStage;

// The root view: holds the services record for the whole tree and shows exactly one screen for the
// session's stage — a stage screen, the update-required screen, or the shell — under the update card.
// It owns what exists only while the window is unlocked (the capabilities timer and the idle watcher),
// closes every open dialog and popup when the window leaves the unlocked stage, checks the stored
// money commands after an unlock, and builds everything anew in the new language.
//
// Screens are replaced, never deleted in place: a stage change may start inside one of the old
// screen's own handlers (a lock shortcut, the language menu).
class OrvApp final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCapabilitiesInterval{30000};

    // `stages` are the security screens' pieces the two-factor stage screens place.
    explicit OrvApp(Services &services, StageHooks stages = {}, QWidget *parent = nullptr);
    ~OrvApp() override;

    Services &services() const { return m_services; }
    ShellController &shell();
    // The screen shown now, and its key ("auth-" + stage, "update-required", "shell").
    QWidget *screen() const { return m_screen; }
    const QString &screenKey() const { return m_screenKey; }
    UpdateOverlay *overlay() const { return m_overlay; }
    // The window's place for modal pages and for dialogs of callers without a screen of their own.
    ModalPlace *modalPlace() const { return m_modal; }
    IdleWatcher *idleWatcher() const { return m_idle; }
    bool capabilitiesTimerRunning() const;
    bool checkingPending() const { return m_checkingPending; }

    void setCapabilitiesInterval(std::chrono::milliseconds interval);
    // A new screen fades in over 220 ms (not the first one); off for pictures and tests that read pixels.
    static constexpr std::chrono::milliseconds kFadeDuration{220};
    void setFadeScreens(bool fade) { m_fade = fade; }
    // The application came back to the foreground: the session checks itself with the server.
    void onResumed();
    // Hides the toast and closes every dialog and popup over the window; their waiters resume with no
    // value.
    void closeSensitiveSurfaces();

Q_SIGNALS:
    // A new screen is shown.
    void screenChanged();

private:
    void onSession();
    void onLang();
    void syncScreen(bool force);
    QString wantedKey() const;
    QWidget *buildScreen(const QString &key);
    QCoro::Task<> checkPending();
    void fadeIn(QWidget *screen);
    void closeDialogs(bool keepDirtyGuarded);
    // Before the window closes them: the input of every open form with changes (a page of the screen
    // shown and the dialogs asked from it, and with `dialogs` every dialog over the window) is kept for
    // the user the window was open for.
    void keepOpenForms(bool dialogs);
    // Hands the session to the meetings hub and keeps the rail's live mark in step with its watcher.
    void syncMeetings();

    Services &m_services;
    StageHooks m_stages;
    std::unique_ptr<ShellController> m_shell;
    QVBoxLayout *m_fill;
    UpdateOverlay *m_overlay = nullptr;
    QWidget *m_host = nullptr;
    QPointer<QWidget> m_screen;
    QString m_screenKey;
    IdleWatcher *m_idle = nullptr;
    ModalPlace *m_modal;
    QTimer *m_capsTimer;
    std::optional<SessionStage> m_lastStage;
    // The user the window was last unlocked for: what the forms held is kept for them, also when the
    // session ended before the window learnt of it.
    std::optional<qint64> m_windowUser;
    bool m_checkingPending = false;
    bool m_langPending = false;
    bool m_fade = true;
    bool m_shownOnce = false;
    bool m_meetingsBound = false;
    std::optional<QDateTime> m_lastResume;
};

} // namespace orv
