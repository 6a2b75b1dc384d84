#pragma once

#include "api/models/alerts.h"
#include "services/alerts/alert_call_watcher.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace orv {

class AlertClock;
class AlertSound;
class Btn;
class PlainLabel;

// The ringing card of one alert call, a page of the window's modal place over a dark scrim. It rings
// for the server-given time, lets the user answer or dismiss, acknowledges the outcome once, and for
// an answered call plays the recorded message with its progress, or shows the message for reading.
// Only its own buttons and timers close it (and the root view, which closes every modal page when the
// session leaves the unlocked stage; that close sends no acknowledgement). It closes with true when
// the ring timed out, else false.
class AlertCallDialog final : public QWidget
{
    Q_OBJECT
public:
    enum class Phase { Ringing, Loading, Playing, Reading };

    static constexpr qint64 kProgressEveryMs = 150;
    static constexpr qint64 kCloseAfterPlayMs = 1200;
    static constexpr qint64 kCloseAfterReadMs = 30000;
    static constexpr qint64 kDefaultLengthMs = 8000;

    AlertCallDialog(AlertDialogInputs inputs, AlertClock &clock, QWidget *parent = nullptr);
    ~AlertCallDialog() override;

    Phase phase() const { return m_phase; }
    bool failed() const { return m_failed; }
    double progress() const { return m_progress; }
    bool isClosed() const { return m_closed; }
    const AlertCall &call() const { return m_in.call; }
    // The tone colour: red for a critical call, amber for a warning.
    QColor tone() const;
    // Holds the bell's pulse still (pictures).
    void freezePulse(double value);

    // The user's actions, as the buttons run them.
    void answer();
    void dismiss();
    void replay();
    void understood();

Q_SIGNALS:
    // The phase, the failed flag or the progress changed.
    void changed();
    // The dialog closed itself with this result.
    void finished(bool missed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Bell;
    QCoro::Task<> answerTask();
    QCoro::Task<> play();
    void read(bool failed);
    void close(bool missed);
    void sendAck(const QString &action);
    void teardown();
    void render();
    void cancelTimer(quint64 &id);

    AlertDialogInputs m_in;
    AlertClock &m_clock;
    Phase m_phase = Phase::Ringing;
    bool m_failed = false;
    double m_progress = 0;
    quint64 m_ringTimer = 0;
    quint64 m_closeTimer = 0;
    quint64 m_progressTimer = 0;
    std::optional<QString> m_audioPath;
    bool m_closed = false;
    bool m_answering = false;
    bool m_tornDown = false;
    int m_run = 0;
    qint64 m_playStart = 0;
    qint64 m_playLength = 0;

    QWidget *m_card = nullptr;
    Bell *m_bell = nullptr;
    QVariantAnimation *m_pulse = nullptr;
    QWidget *m_detailRow = nullptr;
    PlainLabel *m_detail = nullptr;
    QWidget *m_progressBar = nullptr;
    PlainLabel *m_progressText = nullptr;
    PlainLabel *m_readText = nullptr;
    QWidget *m_ringActions = nullptr;
    QWidget *m_afterActions = nullptr;
    Btn *m_replay = nullptr;
};

// The alert watcher's dialog maker: one AlertCallDialog per call.
AlertCallWatcher::DialogMaker alertCallDialogMaker();

} // namespace orv
