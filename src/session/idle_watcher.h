#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

namespace orv {

struct Capabilities;

// Locks the window after a period without user input. While started it counts every key, click,
// wheel turn and pointer movement of the whole application as activity (the events still reach their
// targets), and checks every few seconds whether the limit has passed. It fires once, then stays
// disarmed until started again. Time comes from Clock; the check interval is settable for tests.
class IdleWatcher final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCheckInterval{5000};
    static constexpr std::chrono::seconds kDefaultLimit{300};

    IdleWatcher(std::function<bool()> keepAlive, std::function<void()> onActivity,
                std::function<void()> onIdle, std::chrono::milliseconds limit, QObject *parent = nullptr);
    ~IdleWatcher() override;

    // The lock policy's idle time, or 300 s when it is not positive.
    static std::chrono::milliseconds limitFor(const Capabilities &caps);

    void start();
    void stop();
    // Input seen: remembers the time and tells the session.
    void touch();
    // The periodic check: keeps the user active while keepAlive holds, else fires onIdle once the limit
    // has passed since the last activity.
    void check();

    bool running() const { return m_running; }
    std::chrono::milliseconds limit() const { return m_limit; }
    QDateTime lastActivity() const { return m_lastActivity; }
    void setCheckInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds checkInterval() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool()> m_keepAlive;
    std::function<void()> m_onActivity;
    std::function<void()> m_onIdle;
    std::chrono::milliseconds m_limit;
    QDateTime m_lastActivity;
    QTimer *m_timer;
    bool m_running = false;
    bool m_filtering = false;
};

} // namespace orv
