#include "api/orv_bank_api.h"

#include "api/api_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace orv {

namespace {

ApiError unreadable()
{
    return ApiError(QStringLiteral("FILE_UNREADABLE"), QString());
}

ApiError tooLarge(qint64 maxBytes, std::optional<qint64> size)
{
    Json details = Json::object();
    details["max_bytes"] = maxBytes;
    if (size)
        details["size"] = *size;
    return ApiError(QStringLiteral("FILE_TOO_LARGE"), QString(), 0, std::move(details));
}

} // namespace

QByteArray readStatementFile(const QString &path, qint64 maxBytes)
{
    // The read below goes one byte past the limit, so the limit itself must leave room for it.
    maxBytes = std::clamp<qint64>(maxBytes, 0, std::numeric_limits<qint64>::max() - 1);
    // Only regular files: opening a named pipe would wait for a writer, and a device may never end.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw unreadable();
    if (info.size() > maxBytes)
        throw tooLarge(maxBytes, info.size());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    // One byte beyond the limit tells a file that grew since it was measured from one that fits.
    QByteArray bytes;
    bytes.reserve(std::min<qint64>(info.size(), maxBytes) + 1);
    char chunk[64 * 1024];
    while (bytes.size() <= maxBytes) {
        const qint64 want = std::min<qint64>(qint64(sizeof chunk), maxBytes + 1 - bytes.size());
        const qint64 got = file.read(chunk, want);
        if (got < 0)
            throw unreadable();
        if (got == 0)
            break;
        bytes.append(chunk, got);
    }
    if (bytes.size() > maxBytes)
        throw tooLarge(maxBytes, std::nullopt);
    return bytes;
}

} // namespace orv
