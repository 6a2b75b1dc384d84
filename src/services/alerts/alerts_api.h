#pragma once

#include "api/models/alerts.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace orv {

class OrvApi;

// What the alert-call watcher and its dialog ask of the server.
class AlertsApi
{
public:
    virtual ~AlertsApi() = default;
    // The calls waiting for this user; failures as the API object gives them.
    virtual QCoro::Task<AlertInbox> inbox() = 0;
    // Acknowledges one delivery: "answered", "dismissed" or "missed".
    virtual QCoro::Task<> ack(qint64 deliveryId, QString action) = 0;
    // The full path of a local WAV file holding the call's message, or none. Never fails.
    virtual QCoro::Task<std::optional<QString>> downloadAudio(AlertCall call) = 0;
};

// One plain GET of a message's audio: no base address, no header of ours (no token, no ticket).
class AudioFetch
{
public:
    virtual ~AudioFetch() = default;
    // The body of a successful answer of at most `cap` bytes, or none (refused, cut, too large, timed out).
    virtual QCoro::Task<std::optional<QByteArray>> get(QUrl url, qint64 cap) = 0;
};

// Qt Network, a new client per download: 10 s to connect and answer, 30 s of silence ends the body;
// redirects only to addresses as safe as the first.
class QtAudioFetch final : public AudioFetch
{
public:
    QCoro::Task<std::optional<QByteArray>> get(QUrl url, qint64 cap) override;
};

// The demo server's fetch: a demo never reaches a network server, so its messages have no audio and are
// read instead.
class OfflineAudioFetch final : public AudioFetch
{
public:
    QCoro::Task<std::optional<QByteArray>> get(QUrl url, qint64 cap) override;
};

// The alerts over the API object; the audio comes from the call's own address, downloaded apart.
class OrvAlertsAdapter final : public AlertsApi
{
public:
    // A message is a short voice recording: 32 MiB holds minutes of CD-quality sound.
    static constexpr qint64 kAudioCap = 32LL * 1024 * 1024;

    // `folder` is the per-user alert folder (alertAudioFolder() in the program).
    OrvAlertsAdapter(OrvApi &api, QString folder,
                 std::unique_ptr<AudioFetch> fetch = std::make_unique<QtAudioFetch>());

    QCoro::Task<AlertInbox> inbox() override;
    QCoro::Task<> ack(qint64 deliveryId, QString action) override;
    // Only an https address; only a RIFF WAVE body longer than its header and within kAudioCap; written
    // as "alert-<event id>.wav" in the private folder, readable by this user only.
    QCoro::Task<std::optional<QString>> downloadAudio(AlertCall call) override;

private:
    OrvApi &m_api;
    QString m_folder;
    std::unique_ptr<AudioFetch> m_fetch;
};

} // namespace orv
