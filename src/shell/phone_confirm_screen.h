#pragma once

#include "api/models/outflow.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace orv {

class OrvApi;
class PendingPhoneConfirm;

// The page that follows a money outflow waiting for a confirmation on a phone: it asks the server
// every 2 s, shows the state, lets the user withdraw the request while it waits and closes with true
// only on an approved confirmation.
//
// Polls may overlap (a tick does not wait for the previous answer), so every poll is numbered: an
// answer older than one already shown is dropped, and nothing changes the state once it is final. A
// late "pending" can therefore never turn an approved outflow back into a waiting one.
class PhoneConfirmScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{2000};
    // The wait between two polls of the pages awaitPhoneConfirm pushes without an interval of its own
    // (kPollInterval unless set; tests shorten it).
    static void setDefaultPollInterval(std::chrono::milliseconds interval);
    static std::chrono::milliseconds defaultPollInterval();

    PhoneConfirmScreen(OrvApi &api, qint64 confirmationId,
                       std::chrono::milliseconds pollInterval = kPollInterval, QWidget *parent = nullptr);
    ~PhoneConfirmScreen() override;

    // The status line: waiting, or the text of the final state.
    static QString statusText(const std::optional<OutflowConfirmation> &confirmation);
    // Minutes, a colon and two-digit seconds: 125 gives "2:05".
    static QString timeLeft(qint64 seconds);

    const std::optional<OutflowConfirmation> &confirmation() const { return m_confirmation; }
    const std::optional<QString> &error() const { return m_error; }
    bool isBusy() const { return m_busy; }
    bool isPolling() const;
    qint64 confirmationId() const { return m_id; }

    // The "acc.pc.cancel" button's action.
    void cancel();

Q_SIGNALS:
    // After every change of what is shown.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> poll();
    QCoro::Task<> runCancel();
    void apply(OutflowConfirmation confirmation);
    void render();
    void closeWithResult();

    OrvApi &m_api;
    qint64 m_id;
    QTimer *m_timer;
    QVBoxLayout *m_panelColumn = nullptr;
    QWidget *m_panelBody = nullptr;
    std::optional<OutflowConfirmation> m_confirmation;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_started = false;
    // Polls sent so far, and the number of the newest poll whose answer is shown.
    quint64 m_polls = 0;
    quint64 m_shownPoll = 0;
};

// Pushes the page on the current section's page stack under the title "acc.pc.title" and waits until
// it closes: true only when it was closed on an approved confirmation. Without an interval the page
// polls at PhoneConfirmScreen::defaultPollInterval().
QCoro::Task<bool> awaitPhoneConfirm(QWidget *context, OrvApi &api, PendingPhoneConfirm pending,
                                    std::optional<std::chrono::milliseconds> pollInterval = std::nullopt);
// The same on the API object of the services found above `context` (false at once without them).
QCoro::Task<bool> awaitPhoneConfirm(QWidget *context, PendingPhoneConfirm pending);

} // namespace orv
