/*
 * Lets a test run its own program again as a child in a named role and wait for events with a time
 * limit. The role travels in an environment variable, which startChild() sets and childRole()
 * reads in the child.
 */
#include "keyring_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QThread>

namespace orv::test {

QString childRole()
{
    return qEnvironmentVariable("ORV_KEYRING_CHILD_ROLE");
}

void startChild(QProcess &process, const QString &role, const QStringList &env)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORV_KEYRING_CHILD_ROLE"), role);
    // Only the first "=" splits name from value: "A=unix:path=/x" sets A to "unix:path=/x".
    for (const QString &pair : env)
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=DISABLED_KeyringChild.*")});
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    // The condition is tested before the deadline, so it is checked at least once even with a
    // limit of zero.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace orv::test
