/*
 * Lists the machine's cameras, microphones and outputs, opens a preview of an input and turns
 * sound levels into meter bars. Raw device lists pass through deviceOptions, and both pickDevice
 * and deviceChoice look ids up in its result. Camera frames arrive as a stored picture followed by
 * a signal, microphone samples as short lists of levels in the range micMeterBars expects. The Qt
 * Multimedia classes stay behind the PrejoinDevices interface, which makeQtPrejoinDevices hands
 * out.
 */
#include "screens/meetings/room/prejoin_devices.h"

#include "l10n/tr.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orv {

QList<DeviceOption> deviceOptions(const QList<MediaDeviceInfo> &devices, const QString &kind)
{
    // Any kind other than the two inputs falls through to the speaker text.
    const char *numbered = kind == u"videoinput"   ? "meet.dev.cameraN"
                           : kind == u"audioinput" ? "meet.dev.micN"
                                                   : "meet.dev.speakerN";
    QList<DeviceOption> options;
    for (const MediaDeviceInfo &d : devices) {
        if (d.kind != kind)
            continue;
        const QString label = d.label.trimmed();
        // The number is the position among the options of this kind, labelled ones included: an
        // unlabelled device after two labelled ones gets number 3. A label of spaces alone counts
        // as missing, because it was trimmed first.
        if (label.isEmpty())
            options.append({d.id, orv::tr(numbered, {{"n", QString::number(options.size() + 1)}}), true});
        else
            options.append({d.id, label, false});
    }
    return options;
}

std::optional<QString> pickDevice(const QList<DeviceOption> &options, const std::optional<QString> &wanted)
{
    if (options.isEmpty())
        return std::nullopt;
    if (wanted &&
        std::any_of(options.begin(), options.end(), [&](const DeviceOption &o) { return o.id == *wanted; }))
        return wanted;
    return options.first().id;
}

std::optional<DeviceChoice> deviceChoice(const QList<DeviceOption> &options, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    const auto chosen =
        std::find_if(options.begin(), options.end(), [&](const DeviceOption &o) { return o.id == *id; });
    // A device without a label of its own cannot be told apart in the room's engine.
    if (chosen == options.end() || chosen->numbered)
        return std::nullopt;
    // Counts the earlier options with the same label, so label and index together name one device:
    // with labels A, B, A the third option gives A and 1. Numbered options are left out, since
    // their text was made up here and could equal a real label.
    const auto sameLabel = std::count_if(options.begin(), chosen, [&](const DeviceOption &o) {
        return !o.numbered && o.label == chosen->label;
    });
    return DeviceChoice{chosen->label, int(sameLabel)};
}

std::vector<MeterBar> micMeterBars(const QList<double> &levels)
{
    constexpr int kBars = 18;
    const qsizetype n = levels.size();
    double peak = 0;
    for (double v : levels)
        peak = std::max(peak, v);
    std::vector<MeterBar> bars(kBars);
    for (int i = 0; i < kBars; ++i) {
        MeterBar &bar = bars[size_t(i)];
        // Integer division spreads the levels over the bars: with 8 levels, bar 0 takes level 0,
        // bar 9 level 4 and bar 17 level 7. Without levels the value stays 0.
        if (n > 0)
            bar.value = levels[std::clamp<qsizetype>(qsizetype(i) * n / kBars, 0, n - 1)];
        // Lighting follows the loudest level, not the bar's own value: a peak of 0.5 lights bars 0
        // to 9, since 9/18 is 0.5. Bar 0 is lit even by silent levels, and above 0.85 the lit bars
        // change colour together.
        bar.lit = n > 0 && peak >= double(i) / kBars;
        bar.color = !bar.lit      ? QColor(0xE2, 0xE8, 0xF0)
                    : peak > 0.85 ? QColor(0xD9, 0x80, 0x14)
                                  : QColor(0x1F, 0x9D, 0x64);
    }
    return bars;
}

namespace {

class QtPreviewTrack final : public PreviewTrack
{
public:
    explicit QtPreviewTrack(const QCameraDevice &device)
    {
        m_camera = std::make_unique<QCamera>(device);
        m_session.setCamera(m_camera.get());
        m_session.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // The picture is stored before the signal goes out, so a listener that calls picture()
            // gets the new frame.
            m_picture = frame.toImage();
            Q_EMIT pictureChanged();
        });
        // The camera starts last, when the sink and its handler are already in place to receive
        // the first frame.
        m_camera->start();
    }
    ~QtPreviewTrack() override { stop(); }
    void stop() override
    {
        if (m_camera)
            m_camera->stop();
    }
    QImage picture() const override { return m_picture; }
    bool failed() const { return m_camera->error() != QCamera::NoError; }

private:
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    std::unique_ptr<QCamera> m_camera;
    QImage m_picture;
};

class QtMicTrack final : public MicTrack
{
public:
    explicit QtMicTrack(const QAudioDevice &device)
    {
        // read() depends on this format: it walks the bytes as 16-bit values of a single channel,
        // so a change here needs one there.
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_source = std::make_unique<QAudioSource>(device, format);
        // The source owns the device that start() returns, so it is not deleted here. When start()
        // returns null nothing is connected, read() never runs and the track gives no levels.
        m_io = m_source->start();
        if (m_io)
            connect(m_io, &QIODevice::readyRead, this, [this] { read(); });
    }
    ~QtMicTrack() override { stop(); }
    void stop() override
    {
        if (m_source)
            m_source->stop();
    }

private:
    // Eight level values per read: the RMS of each slice of the samples.
    void read()
    {
        const QByteArray data = m_io->readAll();
        const auto *samples = reinterpret_cast<const qint16 *>(data.constData());
        const qsizetype count = data.size() / 2;
        if (count == 0)
            return;
        QList<double> values;
        constexpr int kSlices = 8;
        for (int s = 0; s < kSlices; ++s) {
            // Both ends are computed from the whole count, so the slices meet without gap or
            // overlap when it does not divide by 8. With 5 samples the first slice is empty and
            // gives 0 instead of dividing by zero.
            const qsizetype from = count * s / kSlices;
            const qsizetype to = count * (s + 1) / kSlices;
            double sum = 0;
            for (qsizetype i = from; i < to; ++i)
                sum += double(samples[i]) * samples[i];
            const double rms = to > from ? std::sqrt(sum / double(to - from)) / 32768.0 : 0;
            // The factor 4 raises soft sound: an RMS of 0.125 of full scale becomes 0.5, and
            // anything from 0.25 up is held at 1.
            values.append(std::clamp(rms * 4, 0.0, 1.0));
        }
        Q_EMIT levels(values);
    }

    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_io = nullptr;
};

class QtPrejoinDevices final : public PrejoinDevices
{
public:
    QtPrejoinDevices()
    {
        // Three signals become one that does not tell which kind changed, so a listener has to
        // enumerate again.
        connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &PrejoinDevices::devicesChanged);
        connect(&m_devices, &QMediaDevices::audioInputsChanged, this, &PrejoinDevices::devicesChanged);
        connect(&m_devices, &QMediaDevices::audioOutputsChanged, this, &PrejoinDevices::devicesChanged);
    }
    QCoro::Task<QList<MediaDeviceInfo>> enumerate() override
    {
        QList<MediaDeviceInfo> list;
        for (const QCameraDevice &d : QMediaDevices::videoInputs())
            list.append({QString::fromUtf8(d.id()), d.description(), QStringLiteral("videoinput")});
        for (const QAudioDevice &d : QMediaDevices::audioInputs())
            list.append({QString::fromUtf8(d.id()), d.description(), QStringLiteral("audioinput")});
        for (const QAudioDevice &d : QMediaDevices::audioOutputs())
            list.append({QString::fromUtf8(d.id()), d.description(), QStringLiteral("audiooutput")});
        co_return list;
    }
    std::optional<QString> selected(const QString &kind) const override
    {
        // Only the output can differ from the system default, through setAudioOutput; an empty id
        // there brings the default back.
        QByteArray id;
        if (kind == u"videoinput")
            id = QMediaDevices::defaultVideoInput().id();
        else if (kind == u"audioinput")
            id = QMediaDevices::defaultAudioInput().id();
        else
            id = m_output.isEmpty() ? QMediaDevices::defaultAudioOutput().id() : m_output.toUtf8();
        return id.isEmpty() ? std::nullopt : std::optional(QString::fromUtf8(id));
    }
    QCoro::Task<std::unique_ptr<PreviewTrack>> openCamera(std::optional<QString> id) override
    {
        // The default stays in use when no id is given or the id is no longer listed.
        QCameraDevice device = QMediaDevices::defaultVideoInput();
        for (const QCameraDevice &d : QMediaDevices::videoInputs())
            if (id && QString::fromUtf8(d.id()) == *id)
                device = d;
        if (device.isNull())
            throw std::runtime_error("no camera");
        auto track = std::make_unique<QtPreviewTrack>(device);
        // The constructor has already started the camera, so an error known by now ends the call
        // with an exception and the track is destroyed.
        if (track->failed())
            throw std::runtime_error("camera busy");
        co_return std::unique_ptr<PreviewTrack>(std::move(track));
    }
    QCoro::Task<std::unique_ptr<MicTrack>> openMic(std::optional<QString> id) override
    {
        QAudioDevice device = QMediaDevices::defaultAudioInput();
        for (const QAudioDevice &d : QMediaDevices::audioInputs())
            if (id && QString::fromUtf8(d.id()) == *id)
                device = d;
        if (device.isNull())
            throw std::runtime_error("no microphone");
        co_return std::unique_ptr<MicTrack>(std::make_unique<QtMicTrack>(device));
    }
    void setAudioOutput(const QString &id) override { m_output = id; }

private:
    QMediaDevices m_devices;
    QString m_output;
};

} // namespace

std::unique_ptr<PrejoinDevices> makeQtPrejoinDevices()
{
    return std::make_unique<QtPrejoinDevices>();
}

} // namespace orv
