#pragma once

#include <QByteArray>
#include <QString>

namespace orv {

class ApiError;

// Writes a file whole or not at all (an earlier file at the path stays until the new one is
// complete); its size. Throws ApiError FILE_WRITE_FAILED.
qint64 saveFileWhole(const QString &path, const QByteArray &bytes);

// The error of a file that could not be written. The system's reason goes to the log only.
ApiError fileWriteFailed(const QString &path, const QString &reason);

} // namespace orv
