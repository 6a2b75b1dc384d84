#include "platform/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#endif

namespace orv {

void writeReplacingName(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        throw std::runtime_error("no file name");
    // QTemporaryFile creates its file for the owner only and never through an existing name; the
    // rights asked for are set before a byte is written.
    QTemporaryFile file(QDir(target.absolutePath()).filePath(QStringLiteral(".") + target.fileName() +
                                                           QStringLiteral(".XXXXXX")));
    if (!file.open())
        throw std::runtime_error(file.errorString().toStdString());
    file.setPermissions(permissions);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(file.errorString().toStdString());
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0)
        throw std::runtime_error(std::strerror(errno));
    file.close();
    // rename() replaces the name itself: a link there is swapped out, its target stays as it was.
    const QByteArray from = QFile::encodeName(file.fileName());
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (std::rename(from.constData(), to.constData()) != 0)
        throw std::runtime_error(std::strerror(errno));
#else
    file.close();
    // Removing a link removes the link, not its target; the new file then takes the free name.
    if ((target.exists() || target.isSymLink()) && !QFile::remove(target.absoluteFilePath()))
        throw std::runtime_error("cannot replace " + QDir::toNativeSeparators(path).toStdString());
    if (!file.rename(target.absoluteFilePath()))
        throw std::runtime_error(file.errorString().toStdString());
#endif
    file.setAutoRemove(false);
}

} // namespace orv
