#include "api/http/qt_transport.h"

#include "api/http/http_exchange.h"
#include "api/latch.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>

#include <QCoro/QCoroSignal>

#include <deque>
#include <map>
#include <vector>

namespace orv {

// The turns on the wire and the kept connections, per origin.
class ConnectionPool final : public std::enable_shared_from_this<ConnectionPool>
{
public:
    static constexpr int kPerOrigin = 6;
    // Servers close idle connections after a while; one older than this is not trusted.
    static constexpr std::chrono::seconds kIdleLimit{30};

    // Never runs inside a signal of an idle socket: forget() takes that one out first.
    ~ConnectionPool()
    {
        for (auto &[origin, o] : m_origins) {
            for (const Idle &idle : o.idle) {
                idle.socket->disconnect(idle.socket);
                idle.socket->abort();
                delete idle.socket;
            }
        }
    }

    // A turn at once when fewer than six are out; otherwise null, and queue() gives the latch
    // that is released when a turn passes to the caller.
    bool tryEnter(const QString &origin)
    {
        Origin &o = m_origins[origin];
        if (o.active >= kPerOrigin)
            return false;
        ++o.active;
        return true;
    }

    std::shared_ptr<Latch> queue(const QString &origin)
    {
        auto latch = std::make_shared<Latch>();
        m_origins[origin].waiting.push_back(latch);
        return latch;
    }

    void leave(const QString &origin)
    {
        Origin &o = m_origins[origin];
        while (!o.waiting.empty()) {
            std::shared_ptr<Latch> next = std::move(o.waiting.front());
            o.waiting.pop_front();
            // Someone still waits on it: the turn passes, on the next turn of the event loop.
            if (next.use_count() > 1) {
                Latch *latch = next.get();
                QMetaObject::invokeMethod(
                    latch, [next] { next->release(); }, Qt::QueuedConnection);
                return;
            }
        }
        --o.active;
    }

    void keep(const QString &origin, std::unique_ptr<QTcpSocket> socket)
    {
        QTcpSocket *s = socket.release();
        std::vector<Idle> &idle = m_origins[origin].idle;
        if (int(idle.size()) >= kPerOrigin) {
            drop(s);
            return;
        }
        idle.push_back({s, QDeadlineTimer(kIdleLimit)});
        // An idle connection that closes, fails or speaks is given up.
        const std::weak_ptr<ConnectionPool> weak = weak_from_this();
        const auto forget = [weak, origin, s] {
            if (const auto pool = weak.lock())
                pool->forget(origin, s);
        };
        QObject::connect(s, &QAbstractSocket::disconnected, s, forget);
        QObject::connect(s, &QAbstractSocket::errorOccurred, s, forget);
        QObject::connect(s, &QIODevice::readyRead, s, forget);
    }

    std::unique_ptr<QTcpSocket> takeIdle(const QString &origin)
    {
        std::vector<Idle> &idle = m_origins[origin].idle;
        while (!idle.empty()) {
            const Idle i = idle.back();
            idle.pop_back();
            i.socket->disconnect(i.socket);
            if (!i.until.hasExpired() && i.socket->state() == QAbstractSocket::ConnectedState &&
                i.socket->bytesAvailable() == 0)
                return std::unique_ptr<QTcpSocket>(i.socket);
            drop(i.socket);
        }
        return nullptr;
    }

private:
    struct Idle
    {
        QTcpSocket *socket = nullptr;
        QDeadlineTimer until;
    };
    struct Origin
    {
        int active = 0;
        std::deque<std::shared_ptr<Latch>> waiting;
        std::vector<Idle> idle;
    };

    void forget(const QString &origin, QTcpSocket *socket)
    {
        std::vector<Idle> &idle = m_origins[origin].idle;
        const auto it =
            std::find_if(idle.begin(), idle.end(), [socket](const Idle &i) { return i.socket == socket; });
        if (it == idle.end())
            return;
        idle.erase(it);
        drop(socket);
    }

    static void drop(QTcpSocket *socket)
    {
        socket->disconnect(socket);
        socket->abort();
        socket->deleteLater();
    }

    std::map<QString, Origin> m_origins;
};

namespace {

QString originOf(const QUrl &url)
{
    const bool tls = url.scheme() == QLatin1String("https");
    return url.scheme() + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(tls ? 443 : 80));
}

// A turn on the wire, given back however the request ends.
class Turn
{
public:
    Turn(std::shared_ptr<ConnectionPool> pool, QString origin)
        : m_pool(std::move(pool))
        , m_origin(std::move(origin))
    {}
    ~Turn() { m_pool->leave(m_origin); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

private:
    std::shared_ptr<ConnectionPool> m_pool;
    QString m_origin;
};

} // namespace

QtTransport::QtTransport()
    : m_pool(std::make_shared<ConnectionPool>())
{}

QtTransport::~QtTransport() = default;

QCoro::Task<HttpResponse> QtTransport::send(HttpRequest request)
{
    // The pool outlives this transport while a request of it is still out.
    const std::shared_ptr<ConnectionPool> pool = m_pool;
    const QString origin = originOf(request.url);
    RequestWire wire = encodeRequest(request);
    if (!pool->tryEnter(origin)) {
        const std::shared_ptr<Latch> turn = pool->queue(origin);
        if (!turn->isReleased())
            co_await qCoro(turn.get(), &Latch::released);
    }
    const Turn turn(pool, origin);

    const auto exchange =
        std::make_unique<HttpExchange>(std::move(request), std::move(wire), pool->takeIdle(origin));
    exchange->start();
    if (!exchange->isDone())
        co_await qCoro(exchange.get(), &HttpExchange::done);
    HttpResponse response = exchange->result();
    if (auto connection = exchange->takeConnection())
        pool->keep(origin, std::move(connection));
    co_return response;
}

} // namespace orv
