/*
 * Runs a media room in a web engine page that has no view and drives it from C++ coroutines.
 * Requests leave through call() as a numbered method name with JSON arguments, and onReply() wakes
 * the coroutine waiting under that number; events and video frames come back over the same bridge.
 * Device events start tasks that move tracks and sound to the chosen devices. The room can be
 * deleted while a coroutine waits, so those that use members afterwards hold a QPointer and test
 * it first. After dispose() the room cannot be used again.
 */
#include "web_room_client.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOpenGLContext>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <QCoro/QCoroSignal>

#include "platform/spawn.h"

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Qt's own hooks (exported by Qt GUI) for the context every GL context shares with; the web engine
// reads it when it starts.
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace orv {

namespace {

// Limits the wait for the page only; the answer has its own limit below. A call made before the
// page is up can therefore take up to 90 seconds to fail.
constexpr std::chrono::seconds kPageLoadLimit{30};
constexpr std::chrono::seconds kCallLimit{60};

const QUrl kRoomPage(QStringLiteral("qrc:/orv_webroom/room.html"));

// The page's own origin may use the camera, the microphone and the screen; nothing else may.
class WebRoomPage final : public QWebEnginePage
{
public:
    explicit WebRoomPage(QObject *parent)
        : QWebEnginePage(parent)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, Feature feature) {
                    // Both tests must hold: the room page asking for its location is denied, and
                    // so is a web origin asking for the camera. Every request gets an answer here,
                    // so none stays open waiting for a prompt that has no window to appear in.
                    const bool ours = origin.scheme() == kRoomPage.scheme();
                    const bool media = feature == MediaAudioCapture || feature == MediaVideoCapture ||
                                       feature == MediaAudioVideoCapture || feature == DesktopVideoCapture ||
                                       feature == DesktopAudioVideoCapture;
                    setFeaturePermission(origin, feature,
                                         ours && media ? PermissionGrantedByUser : PermissionDeniedByUser);
                });
        // The engine shows the labels of its devices (the outputs' with the microphone's) only to a page
        // that holds the capture permission. Granted from the start, the room finds the chosen devices by
        // label without opening any, so the chosen output is found where no microphone can be opened.
        connect(this, &QWebEnginePage::loadStarted, this, [this] {
            const QUrl origin(kRoomPage.scheme() + u':');
            setFeaturePermission(origin, MediaAudioCapture, PermissionGrantedByUser);
            setFeaturePermission(origin, MediaVideoCapture, PermissionGrantedByUser);
        });
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        // Errors are logged in any case, other levels just when the variable exists; setting it to
        // an empty value is enough.
        if (level == ErrorMessageLevel || qEnvironmentVariableIsSet("ORV_WEBROOM_CONSOLE"))
            qWarning("web room: %s (%s:%d)", qUtf8Printable(message), qUtf8Printable(source), line);
    }
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // The room page never leaves its own document.
        return !isMainFrame || url == kRoomPage;
    }
};

// Reads one participant from the page's state. A missing or wrongly typed text field becomes the
// empty string and a missing flag false, so an incomplete object still gives a participant. A
// video entry whose source is neither "camera" nor "screen" is dropped.
MediaParticipant participantFromJson(const QJsonObject &o)
{
    MediaParticipant p;
    p.identity = o.value(u"identity").toString();
    p.name = o.value(u"name").toString();
    p.sid = o.value(u"sid").toString();
    p.speaking = o.value(u"speaking").toBool();
    p.quality = mediaQualityFromCode(o.value(u"quality").toString());
    p.micOn = o.value(u"micOn").toBool();
    p.cameraOn = o.value(u"cameraOn").toBool();
    p.sharing = o.value(u"sharing").toBool();
    const QJsonArray video = o.value(u"video").toArray();
    for (const QJsonValue &v : video) {
        const QJsonObject pub = v.toObject();
        const QString source = pub.value(u"source").toString();
        if (source != u"camera" && source != u"screen")
            continue;
        p.video.append({pub.value(u"trackSid").toString(),
                        source == u"screen" ? VideoSource::ScreenShare : VideoSource::Camera,
                        pub.value(u"subscribed").toBool(), pub.value(u"muted").toBool()});
    }
    return p;
}

// Built outside the coroutines: GCC 12 cannot compile brace-initialised JSON inside one.
QJsonArray roomOptionsJson(const MediaRoomOptions &m)
{
    QJsonObject o;
    o.insert(QStringLiteral("cameraWidth"), m.cameraSize.width());
    o.insert(QStringLiteral("cameraHeight"), m.cameraSize.height());
    o.insert(QStringLiteral("cameraFps"), m.cameraFps);
    o.insert(QStringLiteral("cameraMaxBitrate"), m.cameraMaxBitrate);
    o.insert(QStringLiteral("shareMaxBitrate"), m.shareMaxBitrate);
    o.insert(QStringLiteral("shareFps"), m.shareFps);
    return QJsonArray{o};
}

// Gives the positional arguments [on, options]. The options object is sent when sharing is
// switched off too, then filled from whatever the caller passed or from defaults.
QJsonArray shareArgsJson(bool on, const ScreenShareOptions &s)
{
    QJsonObject o;
    o.insert(QStringLiteral("sourceId"), s.sourceId);
    o.insert(QStringLiteral("width"), s.size.width());
    o.insert(QStringLiteral("height"), s.size.height());
    o.insert(QStringLiteral("fps"), s.fps);
    o.insert(QStringLiteral("maxFps"), s.maxFps);
    o.insert(QStringLiteral("maxBitrate"), s.maxBitrate);
    return QJsonArray{on, o};
}

QJsonArray oneArg(const QJsonValue &v)
{
    QJsonArray a;
    a.append(v);
    return a;
}

QJsonArray twoArgs(const QJsonValue &a, const QJsonValue &b)
{
    QJsonArray args;
    args.append(a);
    args.append(b);
    return args;
}

// Gives [on, id], with an explicit JSON null when no device was picked: [true, null] opens the
// default device, [true, "abc"] the device with that id. The second place is filled in either
// case, so the argument count does not change.
QJsonArray switchArgs(bool on, const std::optional<QString> &engineId)
{
    QJsonArray a;
    a.append(on);
    a.append(engineId ? QJsonValue(*engineId) : QJsonValue(QJsonValue::Null));
    return a;
}

// The names are the device kinds of the web's media device list. Speaker leaves the switch and
// takes the last return, which also gives the function a result for any value outside the
// enumeration.
QString engineKind(MediaDeviceKind kind)
{
    switch (kind) {
    case MediaDeviceKind::Camera:
        return QStringLiteral("videoinput");
    case MediaDeviceKind::Microphone:
        return QStringLiteral("audioinput");
    case MediaDeviceKind::Speaker:
        break;
    }
    return QStringLiteral("audiooutput");
}

// Text that is not a JSON array gives an empty list, not an error.
QList<EngineDevice> engineDevicesFromJson(const QString &json)
{
    QList<EngineDevice> devices;
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        devices.append({o.value(u"id").toString(), o.value(u"label").toString()});
    }
    return devices;
}

QJsonArray watchArgs(const QString &track)
{
    QJsonArray a;
    a.append(track);
    a.append(640); // frame width
    a.append(12);  // frames a second
    return a;
}

// Has to run before the first page is created, since the engine reads the environment and the
// shared context when it starts. The work is done once per process, and variables that already
// have a value are left as they are.
void prepareEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
#ifdef Q_OS_UNIX
    // Chromium refuses its sandbox to root (containers, CI); everywhere else the sandbox stays on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    if (QGuiApplication::platformName() == u"offscreen" &&
        qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The engine wants a shared GL context. Setting Qt::AA_ShareOpenGLContexts before the application
    // starts would make one at every start (about 65 MB and the GL drivers on X11), so the room makes
    // it now, the first time a room opens.
    if (!qt_gl_global_share_context()) {
        // Owned by the application object and not by the room: later rooms share it, so it must
        // outlive the first one.
        auto *shared = new QOpenGLContext(QCoreApplication::instance());
        shared->create();
        qt_gl_set_global_share_context(shared);
    }
}

} // namespace

// Builds the page and the bridge, connects every handler and only then loads the page, so an early
// signal finds its receiver. Loading goes on after the constructor returns; call() waits for it,
// so callers can use the room at once.
WebMediaRoom::WebMediaRoom(const MediaRoomOptions &options, const QString &testScript)
    : m_options(options)
{
    prepareEngine();
    m_page = new WebRoomPage(this);
    // The page comes from the program's resources but has to reach a media server, which local
    // content may not do by default. Playback without a gesture is needed because nobody can click
    // in a page without a view.
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    m_page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    m_page->settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    if (!testScript.isEmpty()) {
        QWebEngineScript script;
        script.setName(QStringLiteral("scripted-room"));
        script.setSourceCode(testScript);
        // Runs before the page's own scripts and in their JavaScript world, so the page sees what
        // the script defines.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        m_page->scripts().insert(script);
    }
    m_bridge = new WebRoomBridge(this);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
    m_page->setWebChannel(m_channel);
    // Connected before any whenReady() can wait on the same signal. Slots run in connection order,
    // so m_ready is already set when a waiting coroutine goes on.
    connect(m_bridge, &WebRoomBridge::readied, this, [this](bool loaded) { m_ready = loaded; });
    connect(m_bridge, &WebRoomBridge::replied, this, &WebMediaRoom::onReply);
    connect(m_bridge, &WebRoomBridge::evented, this, &WebMediaRoom::onEvent);
    connect(m_bridge, &WebRoomBridge::framed, this, [this](const QString &track, const QString &dataUrl) {
        // The picture follows the comma of a data URL as base64 text. A frame without a comma, or
        // one that does not decode as JPEG, is dropped, and the views keep their last picture.
        const qsizetype comma = dataUrl.indexOf(u',');
        if (comma < 0)
            return;
        QImage image;
        if (image.loadFromData(QByteArray::fromBase64(dataUrl.mid(comma + 1).toLatin1()), "JPEG"))
            Q_EMIT frameArrived(track, image);
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A page that failed to load cannot report through the bridge, so the signal is raised on
        // its behalf; otherwise the waiting calls would sit out the whole load limit. Success
        // needs nothing here, as the page announces itself.
        if (!ok) {
            m_ready = false;
            Q_EMIT m_bridge->readied(false);
        }
    });
    // The page has no view of its own; as a hidden page its timers and video would be throttled.
    m_page->setVisible(true);
    m_page->load(kRoomPage);
}

WebMediaRoom::~WebMediaRoom()
{
    failAll(QStringLiteral("room disposed"));
}

// Ends every waiting call with the given error. The map is copied and emptied first, because a
// woken coroutine may change m_pending while the loop runs. The QPointers skip a call that has
// gone away in the meantime.
void WebMediaRoom::failAll(const QString &error)
{
    const auto pending = m_pending;
    m_pending.clear();
    for (const QPointer<WebRoomPendingCall> &p : pending) {
        if (!p)
            continue;
        p->ok = false;
        p->error = error;
        Q_EMIT p->settled();
    }
}

// m_ready has three states: unset while loading, then true or false. Once it is set the answer
// comes without waiting, so a failed load fails later calls at once. If the limit passes while it
// is still unset, the result is false, yet a later call waits again and may succeed.
QCoro::Task<bool> WebMediaRoom::whenReady()
{
    if (!m_ready) {
        QPointer self(this);
        WebRoomBridge *bridge = m_bridge;
        co_await qCoro(bridge, &WebRoomBridge::readied, kPageLoadLimit);
        if (!self)
            co_return false;
    }
    co_return m_ready.value_or(false);
}

// Sends one request to the page and returns the result as JSON text. It throws when the room is
// disposed, the page did not load, no answer came in time, or the page reported an error. The
// parameters are taken by value because the coroutine outlives the caller's temporaries across its
// waits.
QCoro::Task<QString> WebMediaRoom::call(QString method, QJsonArray args)
{
    QPointer self(this);
    const bool ready = co_await whenReady();
    if (!self || m_disposed)
        throw std::runtime_error("room disposed");
    if (!ready)
        throw std::runtime_error("the media client did not load");
    // Owned by this coroutine; the map only refers to it. It is entered before the request goes
    // out so that onReply() can find it.
    auto pending = std::make_unique<WebRoomPendingCall>();
    const int id = ++m_nextId;
    m_pending.insert(id, pending.get());
    Q_EMIT m_bridge->call(id, method, QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    const auto settled = co_await qCoro(pending.get(), &WebRoomPendingCall::settled, kCallLimit);
    if (!settled) {
        // Forgotten here, so a reply that still arrives later finds no entry in onReply() and is
        // ignored.
        if (self)
            m_pending.remove(id);
        throw std::runtime_error("the media client did not answer");
    }
    if (!pending->ok)
        throw std::runtime_error(pending->error.toStdString());
    co_return QString(pending->resultJson);
}

// Taking the entry out of the map means a call is settled once at most: a second reply with the
// same number, or one that is unknown, gives a null pointer. The fields must be filled before the
// signal, which wakes call() to read them.
void WebMediaRoom::onReply(int id, bool ok, const QString &error, const QString &resultJson)
{
    const QPointer<WebRoomPendingCall> p = m_pending.take(id);
    if (!p)
        return;
    p->ok = ok;
    p->error = error;
    p->resultJson = resultJson;
    Q_EMIT p->settled();
}

// The state sent with an event replaces the old one entirely and does so before any signal, so
// receivers already see the new participants. A participant absent from the state is gone.
// roomEvent() follows every event, including kinds not named here.
void WebMediaRoom::onEvent(const QString &kind, const QString &reason, const QString &stateJson)
{
    const QJsonObject state = QJsonDocument::fromJson(stateJson.toUtf8()).object();
    const QJsonValue local = state.value(u"local");
    m_local = local.isObject() ? std::optional(participantFromJson(local.toObject())) : std::nullopt;
    m_remotes.clear();
    for (const QJsonValue &v : state.value(u"remotes").toArray())
        m_remotes.append(participantFromJson(v.toObject()));
    if (kind == u"reconnecting")
        Q_EMIT reconnecting();
    else if (kind == u"attemptingReconnect")
        Q_EMIT attemptingReconnect();
    else if (kind == u"reconnected")
        Q_EMIT reconnected();
    else if (kind == u"disconnected")
        Q_EMIT disconnected(reason);
    else if (kind == u"devices" || kind == u"deviceEnded")
        spawn(followDevices(), "web room devices");
    else if (kind == u"sinkFailed")
        spawn(outputFailed(), "web room output");
    Q_EMIT roomEvent();
}

// Finds the engine's id for the chosen device and tells three cases apart: an empty lookup (no
// choice made, or no list), a list without the device, and a list with it. Callers must test
// listed before they take a missing id to mean an unplugged device.
QCoro::Task<WebMediaRoom::EngineLookup> WebMediaRoom::engineDevice(MediaDeviceKind kind)
{
    const std::optional<DeviceChoice> choice = kind == MediaDeviceKind::Camera       ? m_options.camera
                                               : kind == MediaDeviceKind::Microphone ? m_options.mic
                                                                                     : m_options.speaker;
    if (!choice)
        co_return EngineLookup{};
    QPointer self(this);
    const QString engine = engineKind(kind);
    QString listed;
    try {
        listed = co_await call(QStringLiteral("devices"), oneArg(engine));
    } catch (...) {
        // Without the list nothing can be told: the switch itself reports what fails.
        co_return EngineLookup{};
    }
    if (!self)
        co_return EngineLookup{};
    const std::optional<QString> id = matchEngineDevice(engineDevicesFromJson(listed), engine, *choice);
    // m_missingSaid keeps each loss and each return to one signal. With a headset unplugged, three
    // lookups emit deviceMissing once; the first lookup that finds it again removes the mark and
    // emits deviceBack once.
    if (id && m_missingSaid.remove(int(kind))) {
        Q_EMIT deviceBack(kind);
    } else if (!id && !m_missingSaid.contains(int(kind))) {
        m_missingSaid.insert(int(kind));
        Q_EMIT deviceMissing(kind);
    }
    co_return EngineLookup{id, true};
}

// Switches a camera or microphone on, with one more try when the device changed meanwhile. If id
// "a" fails and the new lookup gives "b", "b" is tried; if the device is gone, null opens the
// default; if it is still "a", the first error is thrown. With no id to begin with there is a
// single try.
QCoro::Task<void> WebMediaRoom::switchOn(MediaDeviceKind kind, QString method)
{
    QPointer self(this);
    const EngineLookup first = co_await engineDevice(kind);
    if (!self)
        throw std::runtime_error("room disposed");
    if (!first.id) {
        co_await call(method, switchArgs(true, std::nullopt));
        co_return;
    }
    // Kept for later because a co_await is not allowed inside a catch block.
    std::exception_ptr failure;
    try {
        co_await call(method, switchArgs(true, first.id));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        std::rethrow_exception(failure);
    // The device found a moment ago may have been unplugged since: look again before calling it a failure.
    const EngineLookup again = co_await engineDevice(kind);
    if (!self || !again.listed || again.id == first.id)
        std::rethrow_exception(failure); // still there, or nothing to tell: the switch failed
    // Gone (deviceMissing has said so, and the default opens) or back under another id.
    co_await call(method, switchArgs(true, again.id));
}

// Sends the sound to one output; the empty id stands for the default. m_output changes only after
// the page accepted the switch, so it names the output in use. Success also clears
// m_outputFailSaid, so a later failure is reported again. Errors go to outputFailed() and not to
// the caller.
QCoro::Task<void> WebMediaRoom::setOutput(QString engineId)
{
    QPointer self(this);
    try {
        co_await call(QStringLiteral("speaker"), oneArg(engineId));
        if (self) {
            m_output = engineId;
            m_outputFailSaid = false;
        }
        co_return;
    } catch (...) {
    }
    if (self)
        co_await outputFailed();
}

QCoro::Task<void> WebMediaRoom::outputFailed()
{
    QPointer self(this);
    // Gone since it was found (deviceMissing says so, and the default plays), or there and refusing.
    const EngineLookup now = co_await engineDevice(MediaDeviceKind::Speaker);
    if (!self || m_disposed)
        co_return;
    if (now.listed && !now.id) {
        // An empty or unset m_output means the default is playing already. The page is called
        // directly and not through setOutput(), whose failure path leads back here and could go
        // round without end.
        if (m_output.value_or(QString()) != QString()) {
            try {
                co_await call(QStringLiteral("speaker"), oneArg(QString()));
                if (self)
                    m_output = QString();
            } catch (...) {
            }
        }
        co_return;
    }
    if (!m_outputFailSaid) {
        m_outputFailSaid = true;
        Q_EMIT deviceFailed(MediaDeviceKind::Speaker);
    }
}

// Brings camera, microphone and output in line with the devices now present. The first two are
// looked up even when they are off, so that their loss or return is still reported.
QCoro::Task<void> WebMediaRoom::followDevices()
{
    // One pass at a time; changes during a pass make one more pass.
    if (m_following) {
        m_followAgain = true;
        co_return;
    }
    QPointer self(this);
    m_following = true;
    do {
        m_followAgain = false;
        for (const MediaDeviceKind kind : {MediaDeviceKind::Camera, MediaDeviceKind::Microphone}) {
            const EngineLookup found = co_await engineDevice(kind);
            if (!self)
                co_return;
            // Leaves the inner loop only; the checks below then end the pass and m_following is
            // cleared as usual.
            if (m_disposed)
                break;
            if (!m_wantOn.contains(int(kind)))
                continue;
            // The page restarts the track only when it is on another device or its device ended.
            const QString method =
                kind == MediaDeviceKind::Camera ? QStringLiteral("camera") : QStringLiteral("microphone");
            bool failed = false;
            try {
                co_await call(method, switchArgs(true, found.id));
            } catch (...) {
                failed = true;
            }
            if (!self)
                co_return;
            // Switching the device off during the wait removes it from m_wantOn, and its failure
            // is then no longer worth reporting.
            if (failed && !m_disposed && m_wantOn.contains(int(kind)))
                Q_EMIT deviceFailed(kind);
        }
        if (m_options.speaker && !m_disposed) {
            const EngineLookup output = co_await engineDevice(MediaDeviceKind::Speaker);
            if (!self)
                co_return;
            // A chosen speaker "b" that is unplugged gives the empty id, which differs from
            // m_output "b", so the default is set; plugged in again, "b" differs from the empty id
            // and is set back. When both are equal the page is left alone.
            const QString wanted = output.id.value_or(QString());
            if (output.listed && !m_disposed && m_output != std::optional(wanted))
                co_await setOutput(wanted);
            if (!self)
                co_return;
        }
    } while (m_followAgain && !m_disposed);
    m_following = false;
}

// The page's room is created on the first connection and kept for later ones; m_created is set
// after success, so a failed creation is tried again. A failure to connect is thrown to the
// caller, whereas trouble with the output goes out as a signal and leaves the connection standing.
QCoro::Task<void> WebMediaRoom::connectTo(QString url, QString token)
{
    QPointer self(this);
    if (!m_created) {
        co_await call(QStringLiteral("create"), roomOptionsJson(m_options));
        if (!self)
            co_return;
        m_created = true;
    }
    co_await call(QStringLiteral("connect"), twoArgs(url, token));
    if (!self || !m_options.speaker)
        co_return;
    // The outputs come from the engine's own list, which needs no microphone.
    const EngineLookup output = co_await engineDevice(MediaDeviceKind::Speaker);
    if (!self || !output.id)
        co_return;
    co_await setOutput(*output.id);
}

QCoro::Task<void> WebMediaRoom::setMicrophoneEnabled(bool on)
{
    if (on) {
        // Noted before the switch and kept when it throws, so followDevices() tries again at the
        // next device change until the microphone is switched off.
        m_wantOn.insert(int(MediaDeviceKind::Microphone));
        co_await switchOn(MediaDeviceKind::Microphone, QStringLiteral("microphone"));
    } else {
        m_wantOn.remove(int(MediaDeviceKind::Microphone));
        co_await call(QStringLiteral("microphone"), switchArgs(false, std::nullopt));
    }
}

QCoro::Task<void> WebMediaRoom::setCameraEnabled(bool on)
{
    if (on) {
        m_wantOn.insert(int(MediaDeviceKind::Camera));
        co_await switchOn(MediaDeviceKind::Camera, QStringLiteral("camera"));
    } else {
        // Removed before the call, so a device pass running meanwhile does not start the camera
        // again.
        m_wantOn.remove(int(MediaDeviceKind::Camera));
        co_await call(QStringLiteral("camera"), switchArgs(false, std::nullopt));
    }
}

QCoro::Task<void> WebMediaRoom::setScreenShareEnabled(bool on, std::optional<ScreenShareOptions> options)
{
    co_await call(QStringLiteral("share"), shareArgsJson(on, options.value_or(ScreenShareOptions{})));
}

QCoro::Task<void> WebMediaRoom::disconnectRoom()
{
    if (!m_created || m_disposed)
        co_return;
    co_await call(QStringLiteral("disconnect"), QJsonArray{});
}

// Asks the page to close its room, then tears everything down even if that fails or times out.
// Calling it again afterwards does nothing.
QCoro::Task<void> WebMediaRoom::dispose()
{
    if (m_disposed)
        co_return;
    QPointer self(this);
    if (m_created) {
        try {
            co_await call(QStringLiteral("dispose"), QJsonArray{});
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    // Set after the request above, because call() refuses to send once the flag is up. Calls still
    // waiting are then failed before the page that would have answered them is deleted.
    m_disposed = true;
    failAll(QStringLiteral("room disposed"));
    // The page goes now: its tracks, devices and connection with it.
    delete m_page;
    m_page = nullptr;
}

QWidget *WebMediaRoom::createVideoView(const QString &trackSid, bool cover, bool mirror, QWidget *parent)
{
    if (m_disposed)
        return nullptr;
    return new WebVideoView(this, trackSid, cover, mirror, parent);
}

WebVideoView::WebVideoView(WebMediaRoom *room, const QString &trackSid, bool cover, bool mirror,
                           QWidget *parent)
    : QWidget(parent)
    , m_room(room)
    , m_track(trackSid)
    , m_cover(cover)
    , m_mirror(mirror)
{
    // paintEvent() fills the whole widget itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(room, &WebMediaRoom::frameArrived, this, [this](const QString &track, const QImage &image) {
        if (track != m_track)
            return;
        m_image = image;
        update();
    });
    // Takes its arguments by value and captures nothing: the lambda object is gone once the
    // constructor returns, while the coroutine may still be waiting and keeps just its own
    // parameters.
    auto start = [](QPointer<WebMediaRoom> r, QString track) -> QCoro::Task<void> {
        if (!r)
            co_return;
        try {
            co_await r->call(QStringLiteral("watch"), watchArgs(track));
        } catch (...) {
        }
    };
    auto task = start(m_room, m_track);
    QCoro::connect(std::move(task), this, [] {});
}

WebVideoView::~WebVideoView()
{
    if (!m_room)
        return;
    auto stop = [](QPointer<WebMediaRoom> r, QString track) -> QCoro::Task<void> {
        if (!r)
            co_return;
        try {
            co_await r->call(QStringLiteral("unwatch"), oneArg(track));
        } catch (...) {
        }
    };
    auto task = stop(m_room, m_track);
    // The room is the context here, since this view is about to disappear. If the room went first,
    // the check above has already returned.
    QCoro::connect(std::move(task), m_room.data(), [] {});
}

// A 640x360 frame in a 300x300 widget is drawn 300x168 between black bars, or with m_cover
// 533x300, where the widget's edges cut off the sides. Before the first frame the view is plain
// black.
void WebVideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    const QSize size =
        m_image.size().scaled(this->size(), m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    const QImage shown = m_mirror ? m_image.mirrored(true, false) : m_image;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, shown);
}

// The room comes back while its page is still loading, and the test script goes into the page as
// it is created.
std::unique_ptr<MediaRoom> WebRoomClient::createRoom(const MediaRoomOptions &options)
{
    return std::make_unique<WebMediaRoom>(options, m_testScript);
}

QCoro::Task<QList<CaptureSource>> WebRoomClient::captureSources(QSize thumbnail)
{
    // The web engine's desktop capture offers whole screens only (no window list in this Qt): one
    // source per screen, pictured by a grab of it.
    QList<CaptureSource> sources;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        CaptureSource s;
        // The id is the screen's position in Qt's list, "screen:0" for the first, so it holds only
        // while that list keeps its order.
        s.id = QStringLiteral("screen:%1").arg(i);
        s.name = screens[i]->name();
        s.isScreen = true;
        const QPixmap shot = screens[i]->grabWindow(0);
        // A screen that cannot be grabbed is still offered, with an empty thumbnail. The buffer
        // writes straight into s.thumbnail and is closed at the end of this block, before the
        // source is copied into the list.
        if (!shot.isNull()) {
            QBuffer buffer(&s.thumbnail);
            buffer.open(QIODevice::WriteOnly);
            shot.scaled(thumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
        }
        sources.append(s);
    }
    co_return sources;
}

std::shared_ptr<MediaRoomClient> WebRoomPlugin::makeClient(const QString &pageScript)
{
    return std::make_shared<WebRoomClient>(pageScript);
}

} // namespace orv
