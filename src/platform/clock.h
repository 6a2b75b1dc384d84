#pragma once

#include <QDateTime>

namespace orv {

// The one source of "now" for logic. Tests install a fake through setCurrent.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;

    static const Clock &system();
    static const Clock &current();
    // Installs another clock for the whole process; nullptr restores the system clock.
    static void setCurrent(const Clock *clock);
};

} // namespace orv
