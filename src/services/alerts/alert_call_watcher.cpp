/*
 * Polls the alert inbox on a timer that renews itself and shows unhandled calls one at a time. The
 * timer starts tick(), which fetches the inbox and hands the first unhandled call to present();
 * that runs the dialog, records the call's id and books a short extra poll. m_busy and m_showing
 * keep polls and dialogs from overlapping, and m_running decides whether an answer that arrives
 * late still counts. Both coroutines can outlive the watcher, so they check a QPointer after
 * waiting, before touching members.
 */
#include "services/alerts/alert_call_watcher.h"

#include "platform/spawn.h"
#include "services/alerts/alert_clock.h"
#include "services/alerts/alert_sound.h"
#include "services/alerts/alerts_api.h"
#include "widgets/modal_place.h"

#include <QFile>

#include <algorithm>

namespace orv {

namespace {

// Takes its arguments by value, so a download that outlasts the dialog or the watcher keeps what
// it needs in its own frame. A failed download yields no path instead of an exception.
QCoro::Task<std::optional<QString>> fetchAndKeep(std::shared_ptr<AlertsApi> api, AlertCall call,
                                                 std::shared_ptr<std::optional<QString>> kept)
{
    std::optional<QString> path;
    try {
        QCoro::Task<std::optional<QString>> download = api->downloadAudio(call);
        path = co_await std::move(download);
    } catch (...) {
        path.reset();
    }
    // Each fetch replaces what the watcher deletes after the dialog; an earlier file of the same
    // event has the same name.
    if (*kept && *kept != path)
        QFile::remove(**kept);
    *kept = path;
    co_return path;
}

} // namespace

AlertCallWatcher::AlertCallWatcher(std::shared_ptr<AlertsApi> api, std::shared_ptr<AlertSound> sound,
                                   AlertClock &clock, DialogMaker makeDialog, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_sound(std::move(sound))
    , m_clock(clock)
    , m_makeDialog(std::move(makeDialog))
{}

AlertCallWatcher::~AlertCallWatcher()
{
    m_running = false;
    m_clock.cancel(m_pollTimer);
    m_clock.cancel(m_retickTimer);
}

QCoro::Task<> AlertCallWatcher::start(PlaceSource places)
{
    m_places = std::move(places);
    if (m_running)
        co_return;
    m_running = true;
    // Armed before the first poll, so a slow inbox answer does not delay the period.
    schedule();
    co_await tick();
}

void AlertCallWatcher::stop()
{
    m_running = false;
    m_clock.cancel(m_pollTimer);
    m_pollTimer = 0;
    m_clock.cancel(m_retickTimer);
    m_retickTimer = 0;
    // With the ids forgotten, calls still in the inbox ring again after a restart. m_busy and
    // m_showing are left alone: the poll or dialog in progress clears them itself.
    m_handled.clear();
    if (m_sound)
        spawn(m_sound->stop(), "alert sound stop");
}

QWidget *AlertCallWatcher::dialog() const
{
    return m_dialog.data();
}

bool AlertCallWatcher::handled(qint64 deliveryId) const
{
    return std::find(m_handled.begin(), m_handled.end(), deliveryId) != m_handled.end();
}

void AlertCallWatcher::schedule()
{
    m_clock.cancel(m_pollTimer);
    m_pollTimer = 0;
    if (!m_running)
        return;
    m_pollTimer = m_clock.after(m_pollSeconds * 1000, [this] {
        m_pollTimer = 0;
        // Re-armed before polling, so the period does not depend on how long the poll takes or how
        // it ends.
        schedule();
        spawn(tick(), "alert poll");
    });
}

QCoro::Task<> AlertCallWatcher::tick()
{
    if (!m_running || m_busy || m_showing)
        co_return;
    m_busy = true;
    QPointer<AlertCallWatcher> self(this);
    const std::shared_ptr<AlertsApi> api = m_api;
    try {
        QCoro::Task<AlertInbox> asking = api->inbox();
        const AlertInbox inbox = co_await std::move(asking);
        if (!self)
            co_return;
        // A stop() during the request voids its answer.
        if (m_running) {
            m_ringSeconds = inbox.ringSeconds;
            if (inbox.pollSeconds != m_pollSeconds) {
                m_pollSeconds = inbox.pollSeconds;
                schedule();
            }
            QList<AlertCall> fresh;
            for (const AlertCall &call : inbox.calls)
                if (!handled(call.deliveryId))
                    fresh.push_back(call);
            // With three fresh calls, the first is shown and its dialog learns that 2 more wait.
            if (!fresh.isEmpty())
                spawn(present(fresh.first(), int(fresh.size() - 1)), "alert call");
        }
    } catch (...) {
        // Silent: the next poll asks again at the same period. The inbox goes with the quiet-lock
        // rule, so an expired unlock does not lock the window from here.
        if (!self)
            co_return;
    }
    m_busy = false;
}

QCoro::Task<> AlertCallWatcher::present(AlertCall call, int waiting)
{
    ModalPlace *place = m_places ? m_places() : nullptr;
    // Leaving here does not record the id, so a later poll can offer the same call again.
    if (!place || !place->anchor() || m_showing || !m_makeDialog)
        co_return;
    m_showing = true;
    QPointer<AlertCallWatcher> self(this);
    auto kept = std::make_shared<std::optional<QString>>();
    const std::shared_ptr<AlertsApi> api = m_api;
    const qint64 deliveryId = call.deliveryId;

    AlertDialogInputs inputs;
    inputs.call = call;
    inputs.ringSeconds = m_ringSeconds;
    inputs.sound = m_sound;
    inputs.ack = [api, deliveryId](QString action) { return api->ack(deliveryId, std::move(action)); };
    inputs.fetchAudio = [api, call, kept] { return fetchAndKeep(api, call, kept); };
    inputs.waiting = waiting;
    QWidget *dialog = m_makeDialog(std::move(inputs), m_clock);
    m_dialog = dialog;
    try {
        QCoro::Task<QVariant> shown = place->runPage(dialog);
        Q_EMIT presented(dialog);
        co_await std::move(shown);
    } catch (...) {
        // The steps after the dialog run however it ended.
    }
    // Done before the check on the watcher, so the kept audio file is removed even if the watcher
    // died while the dialog was open.
    if (*kept)
        QFile::remove(**kept);
    if (!self)
        co_return;
    m_dialog = nullptr;
    if (m_running) {
        m_handled.push_back(deliveryId);
        // The oldest id goes first: the 201st pushes out the 1st.
        while (int(m_handled.size()) > kHandledLimit)
            m_handled.pop_front();
    }
    m_showing = false;
    if (m_running) {
        m_clock.cancel(m_retickTimer);
        // A further waiting call thus comes up after about 400 ms instead of at the next regular
        // poll.
        m_retickTimer = m_clock.after(kRetickMs, [this] {
            m_retickTimer = 0;
            spawn(tick(), "alert poll");
        });
    }
}

} // namespace orv
