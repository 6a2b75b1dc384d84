#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace orv::test {

// The process in another time zone for the life of the guard (the C library and Qt follow at once):
// tables of cases run each case with the computer a day ahead of the firm, a day behind, and so on.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// A computer a day ahead of the firm (UTC+14), a day behind (UTC−12), on UTC, and in Tashkent itself.
inline constexpr const char *kZonesAroundTheFirm[] = {"Asia/Tashkent", "Pacific/Kiritimati", "Etc/GMT+12", "UTC"};

} // namespace orv::test
