#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace orv {

// Writes `bytes` under `path` in one step: they go into a new file beside the name (created with
// `permissions`, never through an existing name), flushed to the disk, which then takes the name.
// Whatever stood there is replaced; a symbolic link there is replaced by the file, never followed into
// its target. On failure nothing is left beside the name and what stood there is unchanged. Throws
// std::runtime_error with the system's reason.
void writeReplacingName(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions);

} // namespace orv
