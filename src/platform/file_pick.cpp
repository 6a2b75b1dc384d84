#include "platform/file_pick.h"

#include "platform/upload_file.h"

#include <QFileInfo>

#include <algorithm>

#include <stdexcept>

namespace orv {

PickedFile FilePick::fromPath(const QString &path, qint64 limit)
{
    const QString trimmed = path.trimmed();
    const QFileInfo info(trimmed);
    // Devices, pipes and folders are refused before anything is opened: reading them can block or
    // never end.
    if (trimmed.isEmpty() || !info.exists() || !info.isFile())
        throw std::runtime_error("not a regular file: " + trimmed.toStdString());
    const UploadFile read = readUploadFile(trimmed, limit);
    PickedFile out;
    const QString segment = info.fileName();
    out.name = segment.isEmpty() ? path : segment;
    out.size = read.tooLarge ? std::max(read.size, limit + 1) : qint64(read.bytes.size());
    out.tooLarge = read.tooLarge;
    if (!read.tooLarge)
        out.bytes = read.bytes;
    return out;
}

} // namespace orv
