#pragma once

#include "api/http/transport.h"

#include <memory>

namespace orv {

class ConnectionPool;

// The transport over Qt's TCP and TLS sockets, speaking HTTP/1.1 itself. It sends every request
// exactly once (Qt's own HTTP stack resends a request on its own when a connection closes early,
// and can finish an answer that was cut short; neither may happen below the request frame). An
// answer is handed over only when its framing says it is whole, and within the request's deadline
// for the whole answer however steadily its bytes come; bodies are read under their limit or
// streamed into the request's sink. A connection that ends says whether any of the request had
// left this machine (ConnectionLost) or not (ConnectionError). Redirects are answers like any other (the token cannot
// travel to another origin); no cookies, no cache, no content codings. At most six requests per
// origin are on the wire at once (the others wait, their clocks not yet started); a connection
// whose answer was whole is kept for the next request to the same origin.
class QtTransport final : public Transport
{
public:
    QtTransport();
    ~QtTransport() override;
    QtTransport(const QtTransport &) = delete;
    QtTransport &operator=(const QtTransport &) = delete;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

private:
    std::shared_ptr<ConnectionPool> m_pool;
};

} // namespace orv
