#pragma once

#include "api/models/alerts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace orv {

class AlertClock;
class AlertSound;
class AlertsApi;
class ModalPlace;

// What the watcher gives one alert-call dialog, fixed for its life.
struct AlertDialogInputs
{
    AlertCall call;
    // How long it rings before it counts as missed (10 … 180).
    qint64 ringSeconds = 45;
    std::shared_ptr<AlertSound> sound;
    // Sends an acknowledgement of this call ("answered", "dismissed", "missed").
    std::function<QCoro::Task<>(QString action)> ack;
    // Downloads the call's audio: a local file path, or none.
    std::function<QCoro::Task<std::optional<QString>>()> fetchAudio;
    // Further unhandled calls waiting in the inbox.
    int waiting = 0;
};

// Asks the server's alert inbox at the server-given period while the session is unlocked and presents
// one alert-call dialog at a time on the window's modal place. It never acknowledges a call itself:
// a call leaves the inbox through its dialog's acknowledgement, and until then (while its id is not
// among the handled ones) it rings again.
class AlertCallWatcher final : public QObject
{
    Q_OBJECT
public:
    // Finds the window's modal place now (the window may have been rebuilt since start).
    using PlaceSource = std::function<ModalPlace *()>;
    // Makes the ringing card of one call (screens/alerts/alert_call_dialog.h, which the composition
    // root hands in): a page of the modal place that ends when the call is handled.
    using DialogMaker = std::function<QWidget *(AlertDialogInputs inputs, AlertClock &clock)>;

    static constexpr qint64 kDefaultPollSeconds = 8;
    static constexpr qint64 kDefaultRingSeconds = 45;
    static constexpr qint64 kRetickMs = 400;
    static constexpr int kHandledLimit = 200;

    AlertCallWatcher(std::shared_ptr<AlertsApi> api, std::shared_ptr<AlertSound> sound, AlertClock &clock,
                     DialogMaker makeDialog, QObject *parent = nullptr);
    ~AlertCallWatcher() override;

    // Always takes the new place source; when not running, starts polling and completes after one
    // poll. When already running it does nothing more.
    QCoro::Task<> start(PlaceSource places);
    // Stops polling, forgets the handled calls and silences the sound; a dialog that is open stays
    // open (the root view closes it with every modal page).
    void stop();
    // One poll of the inbox; skipped while stopped, while a poll is in flight and while a dialog is open.
    QCoro::Task<> tick();

    bool running() const { return m_running; }
    bool busy() const { return m_busy; }
    bool showing() const { return m_showing; }
    qint64 pollSeconds() const { return m_pollSeconds; }
    qint64 ringSeconds() const { return m_ringSeconds; }
    bool handled(qint64 deliveryId) const;
    int handledCount() const { return int(m_handled.size()); }
    // The dialog open now, if any.
    QWidget *dialog() const;
    const std::shared_ptr<AlertSound> &sound() const { return m_sound; }

Q_SIGNALS:
    // A dialog was put on the modal place.
    void presented(QWidget *dialog);

private:
    void schedule();
    QCoro::Task<> present(AlertCall call, int waiting);

    std::shared_ptr<AlertsApi> m_api;
    std::shared_ptr<AlertSound> m_sound;
    AlertClock &m_clock;
    DialogMaker m_makeDialog;
    quint64 m_pollTimer = 0;
    quint64 m_retickTimer = 0;
    qint64 m_pollSeconds = kDefaultPollSeconds;
    qint64 m_ringSeconds = kDefaultRingSeconds;
    bool m_running = false;
    bool m_busy = false;
    bool m_showing = false;
    PlaceSource m_places;
    std::deque<qint64> m_handled;
    QPointer<QWidget> m_dialog;
};

} // namespace orv
