#include "platform/spawn.h"

#include <QLoggingCategory>

#include <exception>

namespace orv {

namespace {

Q_LOGGING_CATEGORY(lcSpawn, "orv.spawn")

QCoro::Task<> runContained(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcSpawn, "%s failed: %s", what, e.what());
    } catch (...) {
        qCWarning(lcSpawn, "%s failed with an unknown exception", what);
    }
}

} // namespace

void spawn(QCoro::Task<> task, const char *what)
{
    // The wrapper's own task is dropped here: QCoro then frees its frame when it finishes.
    runContained(std::move(task), what);
}

} // namespace orv
