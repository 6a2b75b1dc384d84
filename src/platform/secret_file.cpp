/*
 * Passes secret bytes to the replacing write, asking for owner-only rights.
 */
#include "platform/secret_file.h"

#include "platform/replace_file.h"

namespace orv {

void writeSecretFile(const QString &path, const QByteArray &bytes)
{
    writeReplacingName(path, bytes, FileReaders::OwnerOnly);
}

} // namespace orv
