/*
 * Names the three known systems at compile time and asks Qt at run time for the full name, the
 * architecture and the host name; computerLabel() joins host and system into one line.
 */
#include "platform/system_info.h"

#include <QSysInfo>

namespace orv::SystemInfo {

QString platformCode()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::kernelType();
#endif
}

QString systemFamily()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::productType();
#endif
}

QString systemName()
{
    const QString pretty = QSysInfo::prettyProductName().trimmed();
    return pretty.isEmpty() ? systemFamily() : pretty;
}

QString architecture()
{
    const QString cpu = QSysInfo::currentCpuArchitecture();
    // Only these two names are shortened; others, such as "arm64", pass through as Qt gives them.
    if (cpu == u"x86_64")
        return QStringLiteral("x64");
    if (cpu == u"i386")
        return QStringLiteral("x86");
    return cpu;
}

QString hostName()
{
    return QSysInfo::machineHostName().trimmed();
}

QString computerLabel()
{
    const QString host = hostName();
    // A host name of nothing but spaces was trimmed to empty, so it gets the fallback too.
    return (host.isEmpty() ? QStringLiteral("ORV-PC") : host) + QStringLiteral(" · ") + systemName();
}

} // namespace orv::SystemInfo
