#pragma once

#include "screens/meetings/room/media_room_client.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

class QWebChannel;
class QWebEnginePage;

namespace orv {

// The object the page's script talks to over the web channel.
class WebRoomBridge final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    void ready(bool clientLoaded) { Q_EMIT readied(clientLoaded); }
    void reply(int id, bool ok, const QString &error, const QString &resultJson)
    {
        Q_EMIT replied(id, ok, error, resultJson);
    }
    void event(const QString &kind, const QString &reason, const QString &stateJson)
    {
        Q_EMIT evented(kind, reason, stateJson);
    }
    void frame(const QString &trackSid, const QString &dataUrl) { Q_EMIT framed(trackSid, dataUrl); }

Q_SIGNALS:
    // To the page.
    void call(int id, const QString &method, const QString &argsJson);
    // From the page.
    void readied(bool clientLoaded);
    void replied(int id, bool ok, const QString &error, const QString &resultJson);
    void evented(const QString &kind, const QString &reason, const QString &stateJson);
    void framed(const QString &trackSid, const QString &dataUrl);
};

// The answer of one call, owned by the awaiting frame; the room settles it before it goes away.
class WebRoomPendingCall final : public QObject
{
    Q_OBJECT
public:
    bool ok = false;
    QString error;
    QString resultJson;
Q_SIGNALS:
    void settled();
};

// One media room: a web page running the media server's client, driven call by call.
class WebMediaRoom final : public MediaRoom
{
    Q_OBJECT
public:
    WebMediaRoom(const MediaRoomOptions &options, const QString &testScript);
    ~WebMediaRoom() override;

    QCoro::Task<void> connectTo(QString url, QString token) override;
    QCoro::Task<void> setMicrophoneEnabled(bool on) override;
    QCoro::Task<void> setCameraEnabled(bool on) override;
    QCoro::Task<void> setScreenShareEnabled(bool on, std::optional<ScreenShareOptions> options) override;
    QCoro::Task<void> disconnectRoom() override;
    QCoro::Task<void> dispose() override;
    std::optional<MediaParticipant> localParticipant() const override { return m_local; }
    QList<MediaParticipant> remoteParticipants() const override { return m_remotes; }
    QWidget *createVideoView(const QString &trackSid, bool cover, bool mirror, QWidget *parent) override;

    // Calls the page's method with JSON arguments; its plain JSON answer. Throws the page's error.
    QCoro::Task<QString> call(QString method, QJsonArray args);
    // True once the page has loaded and the client script is there.
    QCoro::Task<bool> whenReady();

Q_SIGNALS:
    void frameArrived(const QString &trackSid, const QImage &image);

private:
    // The device chosen before joining as the engine names it.
    struct EngineLookup
    {
        std::optional<QString> id; // none when nothing was chosen, nothing was listed or it is missing
        bool listed = false;       // the engine listed its devices of that kind
    };
    // Looks the chosen device up by its label among the devices the engine lists now. A chosen device
    // that went is said once (deviceMissing) and, when it is found again, said once more (deviceBack).
    QCoro::Task<EngineLookup> engineDevice(MediaDeviceKind kind);
    // Switches the camera or the microphone on with the chosen device, or the default one while the chosen
    // device is not connected; the page restarts a track that is on another device.
    QCoro::Task<void> switchOn(MediaDeviceKind kind, QString method);
    // Sends the sound of every remote track to `engineId` (empty: the default output); says a failure.
    QCoro::Task<void> setOutput(QString engineId);
    // After devices came or went, or a device of the call ended: each chosen device is looked for again,
    // and each switched-on camera or microphone is kept on the device found now.
    QCoro::Task<void> followDevices();
    QCoro::Task<void> outputFailed();
    void onEvent(const QString &kind, const QString &reason, const QString &stateJson);
    void onReply(int id, bool ok, const QString &error, const QString &resultJson);
    void failAll(const QString &error);

    MediaRoomOptions m_options;
    QWebEnginePage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    WebRoomBridge *m_bridge = nullptr;
    std::optional<bool> m_ready; // none while loading; false when the page or client failed
    bool m_created = false;
    bool m_disposed = false;
    int m_nextId = 0;
    QHash<int, QPointer<WebRoomPendingCall>> m_pending;
    QSet<int> m_missingSaid;         // kinds whose chosen device deviceMissing has told of, until it is back
    QSet<int> m_wantOn;              // the camera and the microphone as the user last switched them
    std::optional<QString> m_output; // the output the sound was last sent to ("": the default)
    bool m_outputFailSaid = false;   // deviceFailed(Speaker) was said since the output last worked
    bool m_following = false;        // followDevices runs
    bool m_followAgain = false;      // devices changed while it ran
    std::optional<MediaParticipant> m_local;
    QList<MediaParticipant> m_remotes;
};

// The latest frame of one track, scaled to cover or fit, mirrored for the own picture.
class WebVideoView final : public QWidget
{
    Q_OBJECT
public:
    WebVideoView(WebMediaRoom *room, const QString &trackSid, bool cover, bool mirror, QWidget *parent);
    ~WebVideoView() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<WebMediaRoom> m_room;
    QString m_track;
    bool m_cover;
    bool m_mirror;
    QImage m_image;
};

class WebRoomClient final : public MediaRoomClient
{
public:
    explicit WebRoomClient(QString testScript)
        : m_testScript(std::move(testScript))
    {}
    std::unique_ptr<MediaRoom> createRoom(const MediaRoomOptions &options) override;
    QCoro::Task<QList<CaptureSource>> captureSources(QSize thumbnail) override;

private:
    QString m_testScript;
};

class WebRoomPlugin final : public QObject, public MediaRoomClientPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID OrvMediaRoomClientPlugin_iid)
    Q_INTERFACES(orv::MediaRoomClientPlugin)
public:
    std::shared_ptr<MediaRoomClient> makeClient(const QString &pageScript) override;
};

} // namespace orv
