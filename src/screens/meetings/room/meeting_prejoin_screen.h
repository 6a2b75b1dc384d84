#pragma once

#include "api/models/meetings.h"
#include "screens/meetings/room/call_state.h"
#include "screens/meetings/room/prejoin_devices.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace orv {

class OrvMeetingsApi;

struct PrejoinEnv
{
    std::function<std::unique_ptr<PrejoinDevices>()> devices;
    // Replaces the check by the room (the routes' "room" page) with the chosen devices.
    std::function<void(QWidget *prejoin, const MeetingInfo &meeting, const CallStartOptions &options)>
        openRoom;
    // Leaves the page (the back button).
    std::function<void(QWidget *prejoin)> back;
    std::optional<QString> userName;
    std::chrono::milliseconds pollInterval{10000};
};

// The device check before a meeting: lists and previews the devices, states the meeting's rules, keeps
// its status fresh and opens the room with the chosen devices once it is live.
class MeetingPrejoinScreen final : public QWidget
{
    Q_OBJECT
public:
    MeetingPrejoinScreen(OrvMeetingsApi &api, MeetingInfo meeting, PrejoinEnv env, QWidget *parent = nullptr);
    ~MeetingPrejoinScreen() override;

    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<DeviceOption> &cameras() const { return m_cameras; }
    const QList<DeviceOption> &mics() const { return m_mics; }
    const QList<DeviceOption> &speakers() const { return m_speakers; }
    const std::optional<QString> &cameraId() const { return m_cameraId; }
    const std::optional<QString> &micId() const { return m_micId; }
    bool heard() const { return m_heard; }
    const QList<double> &levels() const { return m_levels; }
    bool previewRunning() const { return m_preview != nullptr; }
    bool micRunning() const { return m_mic != nullptr; }
    const MeetingInfo &meeting() const { return m_m; }
    // The start options the join would hand over now.
    CallStartOptions startOptions() const;

    void selectCamera(const QString &id);
    void selectMic(const QString &id);
    void selectSpeaker(const QString &id);
    void toggleCam();
    void toggleMic();
    void join();
    // The newest copy of the meeting (a watcher's list or a poll).
    void meetingsChanged(const std::vector<MeetingInfo> &mine);

Q_SIGNALS:
    void rebuilt();

protected:
    // The page covers the window over the modal veil: it paints its own background, and Esc goes back.
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> initDevices();
    QCoro::Task<void> refreshDevices();
    QCoro::Task<void> startPreview();
    QCoro::Task<void> startMic();
    QCoro::Task<void> pollStatus();
    void stopPreview();
    void stopMic();
    void render();
    bool camOn() const { return m_camOn && !m_cameras.isEmpty(); }
    bool micOn() const { return m_micOn && !m_mics.isEmpty(); }
    QWidget *previewColumn();
    QWidget *sidePanel();

    OrvMeetingsApi &m_api;
    MeetingInfo m_m;
    PrejoinEnv m_env;
    std::unique_ptr<PrejoinDevices> m_devices;
    QList<DeviceOption> m_cameras, m_mics, m_speakers;
    std::optional<QString> m_cameraId, m_micId, m_speakerId;
    bool m_camOn = true;
    bool m_micOn = true;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::unique_ptr<PreviewTrack> m_preview;
    std::unique_ptr<MicTrack> m_mic;
    QList<double> m_levels;
    bool m_heard = false;
    bool m_leaving = false;
    quint64 m_previewGen = 0;
    quint64 m_micGen = 0;
    QTimer *m_poll = nullptr;
    QTimer *m_tick = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace orv
