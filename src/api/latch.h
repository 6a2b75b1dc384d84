#pragma once

#include <QObject>

namespace orv {

// A one-shot event several coroutines can wait on: released() fires once, synchronously, and a
// waiter that comes later sees isReleased(). Waiters share ownership of it (or of what holds it),
// so it cannot die while one of them is suspended on it.
class Latch final : public QObject
{
    Q_OBJECT
public:
    bool isReleased() const { return m_released; }
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        Q_EMIT released();
    }

Q_SIGNALS:
    void released();

private:
    bool m_released = false;
};

} // namespace orv
