#pragma once

#include "platform/replace_file.h"

#include <QByteArray>
#include <QString>

namespace orv {

class ApiError;

// Writes a file whole or not at all through ReplacingWrite (an earlier file at the path stays until
// the new one is complete and checked; a link there is replaced, never written through); its size.
// Throws ApiError NOT_A_PDF when a ".pdf" name would take something else, FILE_WRITE_FAILED otherwise.
qint64 saveFileWhole(const QString &path, const QByteArray &bytes, FileReaders readers);

// The error of bytes that are not the PDF document their name says.
ApiError notAPdf();

// The error of a file that could not be written. The system's reason goes to the log only.
ApiError fileWriteFailed(const QString &path, const QString &reason);

} // namespace orv
