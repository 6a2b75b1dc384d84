#include "platform/file_pick.h"

#include "platform/upload_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orv {

namespace {

[[noreturn]] void notAFile(const QString &path)
{
    throw std::runtime_error("not a regular file: " + path.toStdString());
}

#ifdef Q_OS_UNIX
// Opens the path first and looks at what was opened, not at the name: a name checked and then opened
// can meanwhile become a pipe, whose opening or reading never ends. The opening does not wait (a pipe
// without a writer, a device), and reads stay non-blocking, so a regular-looking file whose read would
// wait (/proc/kmsg) fails instead of hanging the picker.
UploadFile readRegular(const QString &path, qint64 limit)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::runtime_error(std::strerror(errno));
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        notAFile(path);
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw std::runtime_error(file.errorString().toStdString());
    }
    return readUploadFile(file, limit);
}
#else
UploadFile readRegular(const QString &path, qint64 limit)
{
    if (!QFileInfo(path).isFile())
        notAFile(path);
    return readUploadFile(path, limit);
}
#endif

} // namespace

PickedFile FilePick::fromPath(const QString &path, qint64 limit)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        notAFile(trimmed);
    // Devices, pipes and folders are refused: reading them can block or never end.
    const UploadFile read = readRegular(trimmed, limit);
    PickedFile out;
    const QString segment = QFileInfo(trimmed).fileName();
    out.name = segment.isEmpty() ? path : segment;
    out.size = read.tooLarge ? std::max(read.size, limit + 1) : qint64(read.bytes.size());
    out.tooLarge = read.tooLarge;
    if (!read.tooLarge)
        out.bytes = read.bytes;
    return out;
}

} // namespace orv
