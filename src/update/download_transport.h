#pragma once

#include "api/http/transport.h"

#include <QByteArrayView>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace orv {

// The status line and headers of a download's answer.
struct DownloadHead
{
    int status = 0;
    HttpHeaders headers;
};

// Takes one answer of a download: the head first, then the body piece by piece in the order it
// arrives. Either call may throw; the exception ends the request and reaches the caller of get().
class DownloadReceiver
{
public:
    virtual ~DownloadReceiver() = default;
    // False: the body is not wanted (the request ends after the head).
    virtual bool head(const DownloadHead &head) = 0;
    virtual void piece(QByteArrayView bytes) = 0;
};

// The seam between the installer download and the network: one GET whose body is streamed to a
// receiver instead of being held in memory. Redirects are not followed (a 3xx is an answer).
class DownloadTransport
{
public:
    virtual ~DownloadTransport() = default;
    // Returns when the body has ended (or the receiver declined it). Throws TransportError when no
    // answer arrives, the connection breaks, or nothing is received for `idleTimeout`.
    virtual QCoro::Task<void> get(QUrl url, HttpHeaders headers, std::chrono::milliseconds idleTimeout,
                                  std::shared_ptr<DownloadReceiver> receiver) = 0;
};

// The transport over Qt Network: no redirects, no cookies, no cache; the answer is read as it arrives.
std::shared_ptr<DownloadTransport> makeQtDownloadTransport();

} // namespace orv
