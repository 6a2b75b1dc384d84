#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include "screens/meetings/room/device_choice.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QWidget;

namespace orv {

// The media server's connection quality of one participant, as the client reports it.
enum class MediaQuality { Excellent, Good, Poor, Lost, Unknown };
// "excellent", "good", "poor", "lost"; anything else is Unknown.
MediaQuality mediaQualityFromCode(const QString &code);

enum class VideoSource { Camera, ScreenShare };

enum class MediaDeviceKind { Camera, Microphone, Speaker };

// One video publication of a participant.
struct MediaVideoPublication
{
    QString trackSid;
    VideoSource source = VideoSource::Camera;
    bool subscribed = false; // a track is there to show
    bool muted = false;
};

// What the room reads of one participant (the local one included).
struct MediaParticipant
{
    QString identity;
    QString name;
    QString sid;
    bool speaking = false;
    MediaQuality quality = MediaQuality::Unknown;
    bool micOn = false; // a microphone publication exists and is not muted
    bool cameraOn = false;
    bool sharing = false;
    QList<MediaVideoPublication> video = {};
};

// The capture and publishing options given when a room is made.
struct MediaRoomOptions
{
    // The devices chosen before joining; none: the user-facing camera, the engine's default microphone
    // and output.
    std::optional<DeviceChoice> camera;
    std::optional<DeviceChoice> mic;
    std::optional<DeviceChoice> speaker;
    QSize cameraSize{1280, 720};
    int cameraFps = 30;
    int cameraMaxBitrate = 1'700'000;
    QSize shareSize{1920, 1080};
    int shareFps = 15;
    int shareMaxBitrate = 2'500'000;
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
    bool highPassFilter = false;
    bool typingNoiseDetection = true;
    QString videoCodec = QStringLiteral("vp8");
    bool simulcast = true;
    QString backupCodec = QStringLiteral("vp8");
    bool dtx = true;
    bool red = true;
    bool preConnectBuffer = false;
    bool adaptiveStream = true;
    bool dynacast = true;
};

struct ScreenShareOptions
{
    QString sourceId;
    QSize size{1920, 1080};
    int fps = 15;
    int maxBitrate = 2'500'000;
    int maxFps = 15;
};

// A whole screen or an open window the desktop capture offers.
struct CaptureSource
{
    QString id;
    QString name;
    bool isScreen = false;
    QByteArray thumbnail; // encoded image; empty when none
};

// One connection to the media server. Every operation may throw; the room page ignores or reports the
// failure as its rules say. Events arrive as signals on the UI thread; disconnecting from them is how
// the page drops its listener.
class MediaRoom : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaRoom() override = default;

    virtual QCoro::Task<void> connectTo(QString url, QString token) = 0;
    // Switching on opens the device chosen before joining and no other: when it is there but cannot be
    // opened the switch fails; when it is not connected, deviceMissing comes first and the default opens.
    virtual QCoro::Task<void> setMicrophoneEnabled(bool on) = 0;
    virtual QCoro::Task<void> setCameraEnabled(bool on) = 0;
    virtual QCoro::Task<void> setScreenShareEnabled(bool on, std::optional<ScreenShareOptions> options) = 0;
    // Leaves the media server; safe to call twice.
    virtual QCoro::Task<void> disconnectRoom() = 0;
    // Releases every track and the page behind the room; the object may be deleted afterwards.
    virtual QCoro::Task<void> dispose() = 0;

    virtual std::optional<MediaParticipant> localParticipant() const = 0;
    // In arrival order.
    virtual QList<MediaParticipant> remoteParticipants() const = 0;
    // A view of one video track: cover or contain, mirrored or not; null when the track is gone.
    virtual QWidget *createVideoView(const QString &trackSid, bool cover, bool mirror, QWidget *parent) = 0;

Q_SIGNALS:
    // Any change of the room (participants, tracks, speaking, quality).
    void roomEvent();
    void reconnecting();
    void attemptingReconnect();
    void reconnected();
    // The protocol's disconnect reason ("PARTICIPANT_REMOVED", "CLIENT_INITIATED", ...; empty when none).
    void disconnected(QString reason);
    // The device of this kind chosen before joining is not connected (at join, or unplugged during the
    // call): the engine's default is used. Said once until the device is back.
    void deviceMissing(orv::MediaDeviceKind kind);
    // The chosen device missing before is connected again: it is used from now on. Said once.
    void deviceBack(orv::MediaDeviceKind kind);
    // A device could not be set up when no switch of the user's asked for it (a device reopened after a
    // change of devices, the output of a track arriving later): the default or nothing is used.
    void deviceFailed(orv::MediaDeviceKind kind);
};

// The media-server client: makes rooms and lists the desktop capture sources.
class MediaRoomClient
{
public:
    virtual ~MediaRoomClient() = default;
    virtual std::unique_ptr<MediaRoom> createRoom(const MediaRoomOptions &options) = 0;
    virtual QCoro::Task<QList<CaptureSource>> captureSources(QSize thumbnail) = 0;
};

// The interface a client plugin exports (a QObject plugin with this id).
class MediaRoomClientPlugin
{
public:
    virtual ~MediaRoomClientPlugin() = default;
    // `pageScript` runs in each room's page before the client (tests put a scripted room class there);
    // empty in the program.
    virtual std::shared_ptr<MediaRoomClient> makeClient(const QString &pageScript) = 0;
};

} // namespace orv

#define OrvMediaRoomClientPlugin_iid "uz.orvanta.MediaRoomClientPlugin/1"
Q_DECLARE_INTERFACE(orv::MediaRoomClientPlugin, OrvMediaRoomClientPlugin_iid)
