#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace orv::test {

// The role a copy of this test program plays when a test starts it as a child process, or "".
QString childRole();
// Starts this test program again as a child in the given role; the environment is this process's
// plus `env`.
void startChild(QProcess &process, const QString &role, const QStringList &env = {});
// Runs the event loop until the condition holds or the time is up; whether it holds.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit);

} // namespace orv::test
