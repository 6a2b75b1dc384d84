#pragma once

#include <QObject>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

namespace orv::test {

// Holds the coroutines that wait on it until the test opens it. Owned by the test, so it outlives
// every waiter.
class Gate final : public QObject
{
    Q_OBJECT

public:
    bool isOpen() const { return m_open; }
    int waiting() const { return m_waiting; }
    void open()
    {
        m_open = true;
        Q_EMIT opened();
    }
    void close() { m_open = false; }
    QCoro::Task<void> wait()
    {
        if (m_open)
            co_return;
        ++m_waiting;
        co_await qCoro(this, &Gate::opened);
        --m_waiting;
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
    int m_waiting = 0;
};

} // namespace orv::test
