#pragma once

#include "api/models/alerts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace orv {

class AlertCallDialog;
class AlertClock;
class AlertSound;
class AlertsApi;
class ModalPlace;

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

    static constexpr qint64 kDefaultPollSeconds = 8;
    static constexpr qint64 kDefaultRingSeconds = 45;
    static constexpr qint64 kRetickMs = 400;
    static constexpr int kHandledLimit = 200;

    AlertCallWatcher(std::shared_ptr<AlertsApi> api, std::shared_ptr<AlertSound> sound, AlertClock &clock,
                     QObject *parent = nullptr);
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
    AlertCallDialog *dialog() const;
    const std::shared_ptr<AlertSound> &sound() const { return m_sound; }

Q_SIGNALS:
    // A dialog was put on the modal place.
    void presented(AlertCallDialog *dialog);

private:
    void schedule();
    QCoro::Task<> present(AlertCall call, int waiting);

    std::shared_ptr<AlertsApi> m_api;
    std::shared_ptr<AlertSound> m_sound;
    AlertClock &m_clock;
    quint64 m_pollTimer = 0;
    quint64 m_retickTimer = 0;
    qint64 m_pollSeconds = kDefaultPollSeconds;
    qint64 m_ringSeconds = kDefaultRingSeconds;
    bool m_running = false;
    bool m_busy = false;
    bool m_showing = false;
    PlaceSource m_places;
    std::deque<qint64> m_handled;
    QPointer<AlertCallDialog> m_dialog;
};

} // namespace orv
