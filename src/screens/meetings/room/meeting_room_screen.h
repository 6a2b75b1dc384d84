#pragma once

#include "api/models/meetings.h"
#include "screens/meetings/room/call_state.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace orv {

class MeetingRoomView;
class OrvMeetingsApi;

// The in-call rules (heartbeat, face presence) as the room sees them; the meetings service makes them.
class CallRules : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual bool recording() const = 0;
    virtual CallFaceStatus faceStatus() const = 0;
    // Sends a heartbeat now (after a switch of the microphone or the camera).
    virtual void heartbeatNow() = 0;

Q_SIGNALS:
    void changed(); // recording or face status
    void meetingEnded();
};

struct CallRulesInputs
{
    OrvMeetingsApi *api = nullptr;
    qint64 meetingId = 0;
    JoinInfo join;
    std::function<bool()> cameraOn;
    std::function<bool()> micOn;
    // The own camera picture checked for a face: true, false or no decision.
    std::function<QCoro::Task<std::optional<bool>>()> probeFace;
};

// What the room needs from the rest of the program; the composition root fills it.
struct RoomEnv
{
    // The media-server client, loaded on first use (the plugin is not mapped before a room opens).
    std::function<std::shared_ptr<MediaRoomClient>()> client;
    std::function<std::unique_ptr<CallRules>(CallRulesInputs)> makeRules;
    // The meeting whose room is open, for the update check, the idle watcher and the invitations.
    std::function<void(qint64)> setActiveMeeting;
    std::function<void(qint64)> clearActiveMeeting; // clears only when it still holds this id
    std::chrono::milliseconds leaveLimit{4000};
    bool desktop = true;
};

// The video room of one meeting: joins, connects the media room, keeps the call state and tears the
// call down once, whatever ends it.
class MeetingRoomScreen final : public QWidget
{
    Q_OBJECT
public:
    MeetingRoomScreen(OrvMeetingsApi &api, MeetingInfo meeting, CallStartOptions options, RoomEnv env,
                      QWidget *parent = nullptr);
    ~MeetingRoomScreen() override;

    const CallViewState &viewState() const { return m_view; }
    std::chrono::seconds elapsed() const { return m_elapsed; }
    MeetingRoomView *view() const { return m_viewWidget; }
    MediaRoom *mediaRoom() const { return m_room.get(); }
    // The rebuilds so far (a burst of room events gives one).
    int rebuilds() const { return m_rebuilds; }

    // The application is about to exit: leave (the server leave capped), without closing the page.
    QCoro::Task<void> leaveForExit();

    void rejoin();
    void toggleMic();
    void toggleCam();
    void toggleShare();
    void togglePeople();
    void toggleLayout();
    void confirmLeave();
    // Closes the page; refused while the call is not ended (that asks to leave instead).
    void requestClose();

Q_SIGNALS:
    void rebuilt();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> connectRoom();
    QCoro::Task<void> toggleMicTask();
    QCoro::Task<void> toggleCamTask();
    QCoro::Task<void> toggleShareTask();
    QCoro::Task<void> confirmLeaveTask();
    QCoro::Task<void> leave(bool pop);
    QCoro::Task<void> end(CallEndReason reason);
    QCoro::Task<void> teardown(bool leaveOnServer);
    void onDisconnected(const QString &reason);
    void setPhase(CallPhase phase);
    void refresh();
    void syncLocalFlags();
    void rebuild();
    CallViewState state() const;
    QCoro::Task<std::optional<bool>> probeFace();
    void snack(const QString &text);
    // A device notice: gathered while connecting and shown as one toast once connected (a toast replaces
    // the one shown), shown at once afterwards.
    void notice(const QString &text);
    void onDeviceMissing(MediaDeviceKind kind);
    void onDeviceBack(MediaDeviceKind kind);
    void onDeviceFailed(MediaDeviceKind kind);
    void pop();
    void tick();

    OrvMeetingsApi &m_api;
    MeetingInfo m_meeting;
    CallStartOptions m_options;
    RoomEnv m_env;

    CallPhase m_phase = CallPhase::Connecting;
    std::optional<CallEndReason> m_endReason;
    std::optional<QString> m_errorText;
    bool m_micOn = true;
    bool m_cameraOn = true;
    bool m_sharing = false;
    bool m_peopleOpen = false;
    bool m_speakerLayout = false;
    bool m_leaving = false;
    bool m_refreshQueued = false;
    bool m_closed = false;
    std::chrono::seconds m_elapsed{0};
    std::optional<QDateTime> m_connectedAt;
    QTimer *m_tick = nullptr;
    std::unique_ptr<CallRules> m_rules;
    std::optional<JoinInfo> m_join;
    std::unique_ptr<MediaRoom> m_room;
    std::shared_ptr<MediaRoomClient> m_client;
    QStringList m_notices;

    CallViewState m_view;
    MeetingRoomView *m_viewWidget = nullptr;
    int m_rebuilds = 0;
};

} // namespace orv
