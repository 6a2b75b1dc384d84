#pragma once

#include "api/http/transport.h"

#include <memory>

class QNetworkAccessManager;

namespace orv {

// The transport over Qt Network. Redirects are never followed (a 3xx is an answer like any other),
// so the bearer token and the unlock ticket cannot travel to another origin; no cookies, no cache;
// HTTP/1.1 only, so the phases of a request can be told apart for the time-outs.
class QtTransport final : public Transport
{
public:
    QtTransport();
    ~QtTransport() override;
    QtTransport(const QtTransport &) = delete;
    QtTransport &operator=(const QtTransport &) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace orv
