#include "platform/upload_file.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace orv {

UploadFile readUploadFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    return readUploadFile(file, limit);
}

UploadFile readUploadFile(QFile &file, qint64 limit)
{
    limit = std::max<qint64>(limit, 0);
    UploadFile out;
    const qint64 reported = file.isSequential() ? 0 : file.size();
    if (reported > limit) {
        out.size = reported;
        out.tooLarge = true;
        return out;
    }
    // One byte more than allowed tells a file that is too large from one that fits exactly. Read in
    // chunks: a pipe hands its content over piece by piece.
    QByteArray bytes;
    while (bytes.size() <= limit) {
        const QByteArray chunk = file.read(std::min<qint64>(limit + 1 - bytes.size(), 1 << 20));
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw std::runtime_error(file.errorString().toStdString());
            break;
        }
        bytes.append(chunk);
    }
    if (bytes.size() > limit) {
        out.size = std::max<qint64>(reported, bytes.size());
        out.tooLarge = true;
        return out;
    }
    out.size = bytes.size();
    out.bytes = std::move(bytes);
    return out;
}

} // namespace orv
