#pragma once

#include "update/download_transport.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace orv {

// A download that could not finish; what() is the text the update service shows.
class DownloadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Fetches one file into `target` through a partial file beside it (target + ".part"), so an
// interrupted download continues where it stopped: the next attempt asks for the missing bytes with a
// Range header and appends them when the server answers 206; any other success starts the file anew.
// Only a body whose length matches the announced size becomes the target.
class ResumableDownload
{
public:
    using Progress = std::function<void(qint64 received, qint64 total)>;
    using Sleep = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static constexpr int kAttempts = 6;
    // The pause after attempts 1 to 5.
    static constexpr std::array<std::chrono::seconds, 5> kWaits{std::chrono::seconds(2), std::chrono::seconds(4),
                                                                std::chrono::seconds(8), std::chrono::seconds(15),
                                                                std::chrono::seconds(25)};
    static constexpr std::chrono::seconds kReceiveTimeout{25};

    // Up to six attempts; the last failure is thrown (DownloadError, TransportError or a file error).
    // `sleep` makes the pauses between attempts (QCoro::sleepFor when empty).
    static QCoro::Task<void> run(std::shared_ptr<DownloadTransport> transport, QUrl url, QString target,
                                 Progress progress, Sleep sleep = {});

    // The file's full size from the answer headers: the number after the last "/" of Content-Range,
    // else `have` + Content-Length, else 0 (unknown).
    static qint64 totalSize(const HttpHeaders &headers, qint64 have);

    static QString partPath(const QString &target) { return target + QStringLiteral(".part"); }
};

} // namespace orv
