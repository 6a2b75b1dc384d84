#pragma once

#include <QByteArray>
#include <QString>

namespace orv {

// Writes a file that grants access (recovery codes, or any other secret the user saves) so that only
// its owner can read it, where the system allows that. The bytes go into a new owner-only file beside
// the chosen name, which then takes that name in one step: whatever was there is replaced, and a
// symbolic link there is replaced by the file, never followed into its target. Throws
// std::runtime_error with the system's reason when the file cannot be written.
void writeSecretFile(const QString &path, const QByteArray &bytes);

} // namespace orv
