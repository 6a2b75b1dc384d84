#include "platform/replace_file.h"

#include "platform/pdf_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orv {

namespace {

bool isPdfTarget(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

// A name holds at most 255 bytes (UTF-8, on Linux and macOS) or 255 UTF-16 units (Windows).
constexpr qsizetype kMaxNameUnits = 255;

// ".name.1a2b3c4d.part" beside the name: hidden, and never a name anything else would choose. What the
// temporary name adds to the file's name is taken off the name's end when the whole would pass the
// limit, so any name the system takes can be saved (a name cut to 255 bytes included).
QString replacingTempName(const QFileInfo &target)
{
    const quint32 tail = QRandomGenerator::system()->generate();
    const QString marker =
        u'.' + QStringLiteral("%1").arg(tail, 8, 16, QLatin1Char('0')) + QStringLiteral(".part");
    const QString name = target.fileName();
    const qsizetype room = kMaxNameUnits - 1 - marker.size();
    qsizetype keep = 0;
    qsizetype bytes = 0;
    while (keep < name.size()) {
        // A pair of surrogates is one character: it stays whole or goes whole.
        const qsizetype units = name.at(keep).isHighSurrogate() && keep + 1 < name.size() ? 2 : 1;
        const qsizetype width = QStringView(name).mid(keep, units).toUtf8().size();
        if (bytes + width > room || keep + units > room)
            break;
        bytes += width;
        keep += units;
    }
    return QDir(target.absolutePath()).filePath(u'.' + name.left(keep) + marker);
}

// The written file is read back from the disk for the check, so what is checked is what takes the name.
bool writtenFileIsPdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return false;
    if (uchar *mapped = file.map(0, size)) {
        const bool ok = isPdfDocument(QByteArrayView(reinterpret_cast<const char *>(mapped), size));
        file.unmap(mapped);
        return ok;
    }
    return isPdfDocument(file.readAll());
}

[[noreturn]] void failWith(const QString &reason)
{
    throw std::runtime_error(reason.toStdString());
}

constexpr int kTempTries = 64;

} // namespace

#ifdef Q_OS_UNIX

struct ReplacingWrite::Handle
{
    int fd = -1;
    QString temp;
};

namespace {

[[noreturn]] void failWithErrno()
{
    throw std::runtime_error(std::strerror(errno));
}

} // namespace

ReplacingWrite::ReplacingWrite(const QString &path, FileReaders readers)
    : m_target(QFileInfo(path).absoluteFilePath())
    , m_handle(std::make_unique<Handle>())
{
    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        failWith(QStringLiteral("no file name"));
    // The kernel applies the umask to these rights; the program never widens them afterwards.
    const mode_t mode = readers == FileReaders::OwnerOnly ? 0600 : 0666;
    for (int i = 0; i < kTempTries && m_handle->fd < 0; ++i) {
        const QString temp = replacingTempName(target);
        const QByteArray name = QFile::encodeName(temp);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_handle->fd = fd;
            m_handle->temp = temp;
        } else if (errno != EEXIST) {
            failWithErrno();
        }
    }
    if (m_handle->fd < 0)
        failWith(QStringLiteral("no free temporary name beside ") + path);
}

ReplacingWrite::~ReplacingWrite()
{
    abandon();
}

void ReplacingWrite::abandon()
{
    if (m_handle->fd >= 0)
        ::close(m_handle->fd);
    m_handle->fd = -1;
    if (!m_done && !m_handle->temp.isEmpty())
        ::unlink(QFile::encodeName(m_handle->temp).constData());
    m_handle->temp.clear();
}

void ReplacingWrite::write(QByteArrayView piece)
{
    if (m_handle->fd < 0)
        failWith(QStringLiteral("the write was given up"));
    const char *data = piece.data();
    qsizetype left = piece.size();
    while (left > 0) {
        const ssize_t n = ::write(m_handle->fd, data, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWithErrno();
        data += n;
        left -= n;
        m_size += n;
    }
}

void ReplacingWrite::restart()
{
    if (m_size == 0)
        return;
    if (::ftruncate(m_handle->fd, 0) != 0 || ::lseek(m_handle->fd, 0, SEEK_SET) != 0)
        failWithErrno();
    m_size = 0;
}

void ReplacingWrite::commit()
{
    if (m_handle->fd < 0)
        failWith(QStringLiteral("the write was given up"));
    if (::fsync(m_handle->fd) != 0)
        failWithErrno();
    const int fd = m_handle->fd;
    m_handle->fd = -1;
    if (::close(fd) != 0)
        failWithErrno();
    if (isPdfTarget(m_target) && !writtenFileIsPdf(m_handle->temp))
        throw NotPdfError("not a PDF document");
    // rename() replaces the name itself: a link there is swapped out, its target stays as it was.
    const QByteArray from = QFile::encodeName(m_handle->temp);
    const QByteArray to = QFile::encodeName(m_target);
    if (std::rename(from.constData(), to.constData()) != 0)
        failWithErrno();
    m_done = true;
    // The new name is on the disk too once the folder is.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

#else

struct ReplacingWrite::Handle
{
    QFile file;
};

ReplacingWrite::ReplacingWrite(const QString &path, FileReaders readers)
    : m_target(QFileInfo(path).absoluteFilePath())
    , m_handle(std::make_unique<Handle>())
{
    Q_UNUSED(readers); // the folder's own access rules decide on this system
    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        failWith(QStringLiteral("no file name"));
    for (int i = 0; i < kTempTries && !m_handle->file.isOpen(); ++i) {
        m_handle->file.setFileName(replacingTempName(target));
        if (!m_handle->file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !m_handle->file.exists())
            failWith(m_handle->file.errorString());
    }
    if (!m_handle->file.isOpen())
        failWith(QStringLiteral("no free temporary name beside ") + path);
}

ReplacingWrite::~ReplacingWrite()
{
    abandon();
}

void ReplacingWrite::abandon()
{
    const QString temp = m_handle->file.fileName();
    m_handle->file.close();
    if (!m_done && !temp.isEmpty())
        QFile::remove(temp);
    m_handle->file.setFileName(QString());
}

void ReplacingWrite::write(QByteArrayView piece)
{
    if (!m_handle->file.isOpen())
        failWith(QStringLiteral("the write was given up"));
    if (m_handle->file.write(piece.data(), piece.size()) != piece.size())
        failWith(m_handle->file.errorString());
    m_size += piece.size();
}

void ReplacingWrite::restart()
{
    if (m_size == 0)
        return;
    if (!m_handle->file.seek(0) || !m_handle->file.resize(0))
        failWith(m_handle->file.errorString());
    m_size = 0;
}

void ReplacingWrite::commit()
{
    if (!m_handle->file.isOpen())
        failWith(QStringLiteral("the write was given up"));
    if (!m_handle->file.flush())
        failWith(m_handle->file.errorString());
    m_handle->file.close();
    const QString temp = m_handle->file.fileName();
    if (isPdfTarget(m_target) && !writtenFileIsPdf(temp))
        throw NotPdfError("not a PDF document");
    // Removing a link removes the link, not its target; the new file then takes the free name.
    const QFileInfo target(m_target);
    if ((target.exists() || target.isSymLink()) && !QFile::remove(m_target))
        failWith(QStringLiteral("cannot replace ") + QDir::toNativeSeparators(m_target));
    if (!QFile::rename(temp, m_target))
        failWith(QStringLiteral("cannot rename to ") + QDir::toNativeSeparators(m_target));
    m_done = true;
}

#endif

void writeReplacingName(const QString &path, const QByteArray &bytes, FileReaders readers)
{
    ReplacingWrite file(path, readers);
    file.write(bytes);
    file.commit();
}

} // namespace orv
