#include "services/alerts/alerts_api.h"

#include "api/orv_api.h"
#include "platform/replace_file.h"
#include "services/alerts/alert_sound.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace orv {

namespace {

constexpr int kAudioConnectMs = 10000;
constexpr int kAudioReceiveMs = 30000;
// What Qt's network thread may hold ahead of us: without a bound it reads a fast answer into memory
// whatever its length, long before the cap below is looked at.
constexpr qint64 kAudioReadBuffer = 256 * 1024;

} // namespace

QCoro::Task<std::optional<QByteArray>> OfflineAudioFetch::get(QUrl, qint64)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> QtAudioFetch::get(QUrl url, qint64 cap)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kAudioReceiveMs);
    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(kAudioReadBuffer);
    QByteArray body;
    bool tooLarge = false;
    bool answered = false;
    QTimer connectLimit;
    connectLimit.setSingleShot(true);
    QObject::connect(&connectLimit, &QTimer::timeout, reply, [reply, &answered] {
        if (!answered)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, &answered, &tooLarge] {
        answered = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            tooLarge = true;
            reply->abort();
        }
    });
    // Never more than one byte past the cap is kept: that byte tells an answer that is too large.
    const auto take = [reply, cap, &body, &tooLarge] {
        if (tooLarge)
            return;
        body += reply->read(cap + 1 - body.size());
        if (body.size() > cap) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    connectLimit.start(kAudioConnectMs);
    co_await qCoro(reply).waitForFinished();
    connectLimit.stop();
    take();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (!ok || tooLarge || body.size() > cap)
        co_return std::nullopt;
    co_return body;
}

OrvAlertsAdapter::OrvAlertsAdapter(OrvApi &api, QString folder, std::unique_ptr<AudioFetch> fetch)
    : m_api(api)
    , m_folder(std::move(folder))
    , m_fetch(std::move(fetch))
{}

QCoro::Task<AlertInbox> OrvAlertsAdapter::inbox()
{
    AlertInbox inbox = co_await m_api.alertsInbox();
    co_return inbox;
}

QCoro::Task<> OrvAlertsAdapter::ack(qint64 deliveryId, QString action)
{
    co_await m_api.alertAck(deliveryId, action);
}

QCoro::Task<std::optional<QString>> OrvAlertsAdapter::downloadAudio(AlertCall call)
{
    if (!call.audioWavUrl)
        co_return std::nullopt;
    // The address goes out exactly as the server gave it, so it must be complete and encrypted: the
    // message is for this user's ears only.
    const QUrl url(*call.audioWavUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return std::nullopt;
    const QString folder = m_folder;
    if (folder.isEmpty() || !makePrivateFolder(folder))
        co_return std::nullopt;
    const QString path =
        QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("alert-%1.wav").arg(call.eventId)));
    std::optional<QByteArray> body;
    try {
        body = co_await m_fetch->get(url, kAudioCap);
    } catch (...) {
        body.reset();
    }
    if (!body || !looksLikeWav(*body))
        co_return std::nullopt;
    try {
        writeReplacingName(path, *body, FileReaders::OwnerOnly);
    } catch (const std::runtime_error &) {
        co_return std::nullopt;
    }
    co_return path;
}

} // namespace orv
