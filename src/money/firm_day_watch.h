#pragma once

#include <QDate>
#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

namespace orv {

// Tells the open screens that the firm's day changed while they stood open (the firm's midnight, or a
// clock set forward). One per process, on the process clock: its timer aims at the firm's next midnight
// and looks at the clock at least every poll interval (a machine that slept, a clock that was set), and
// anyone who is about to decide by "today" (a reload, a save) may look at once with check().
class FirmDayWatch final : public QObject
{
    Q_OBJECT
public:
    // The watch of this process, made on first use as a child of the application object.
    static FirmDayWatch &instance();
    // Calls `then(newDay)` in `context` at every change of the firm's day, until `context` dies.
    static QMetaObject::Connection follow(QObject *context, std::function<void(const QDate &)> then);
    // How long the watch waits at most between two looks at the clock (a minute; tests shorten it).
    static void setPollInterval(std::chrono::milliseconds interval);

    // The firm's day as last seen.
    QDate day() const { return m_day; }
    // Looks at the clock now: dayChanged is emitted when the firm's day is no longer the one last seen.
    void check();

Q_SIGNALS:
    void dayChanged(const QDate &day);

private:
    explicit FirmDayWatch(QObject *parent);
    void arm();

    QTimer *m_timer;
    QDate m_day;
};

} // namespace orv
