/*
 * Finds the user's folders and hands paths and https addresses to the desktop's opener, each
 * launch going through the virtual startDetached(), so a subclass can intercept it. Callers reach
 * the object through current(), which reads one process-wide atomic pointer and falls back to the
 * built-in instance while that is null.
 */
#include "platform/platform.h"

#include "platform/view_copy.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>

namespace orv {

namespace {

std::atomic<Platform *> g_currentPlatform{nullptr};

QString folder(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    // An empty path must be caught first: QDir takes it as the current directory, which would pass
    // as existing.
    if (path.isEmpty() || !QDir(path).exists())
        return {};
    return path;
}

} // namespace

QString Platform::downloadsFolder() const
{
    return folder(QStandardPaths::DownloadLocation);
}

QString Platform::documentsFolder() const
{
    return folder(QStandardPaths::DocumentsLocation);
}

QString Platform::tempFolder() const
{
    return QDir::tempPath();
}

QString Platform::viewCopyFolder() const
{
    return view_copy::defaultRoot();
}

bool Platform::openPath(const QString &path)
{
    if (path.isEmpty())
        return false;
#ifdef Q_OS_WIN
    return startDetached(QStringLiteral("explorer"), {QDir::toNativeSeparators(path)});
#elif defined(Q_OS_MACOS)
    return startDetached(QStringLiteral("open"), {path});
#else
    return startDetached(QStringLiteral("xdg-open"), {path});
#endif
}

bool Platform::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return false;
    const QString text = url.toString(QUrl::FullyEncoded);
#ifdef Q_OS_WIN
    return startDetached(QStringLiteral("explorer"), {text});
#elif defined(Q_OS_MACOS)
    return startDetached(QStringLiteral("open"), {text});
#else
    return startDetached(QStringLiteral("xdg-open"), {text});
#endif
}

bool Platform::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

Platform &Platform::system()
{
    static Platform platform;
    return platform;
}

Platform &Platform::current()
{
    Platform *p = g_currentPlatform.load(std::memory_order_acquire);
    return p ? *p : system();
}

// The pointer is not owned: the installed object must outlive its use through current().
void Platform::setCurrent(Platform *platform)
{
    g_currentPlatform.store(platform, std::memory_order_release);
}

} // namespace orv
