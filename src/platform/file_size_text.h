#pragma once

#include <QString>

namespace orv {

// A file's size as people read it, counted in binary units (1 KB = 1024 bytes) as file managers count:
// bytes below a kilobyte ("318 B"), whole kilobytes rounded to the nearest below a megabyte (1 043
// bytes are "1 KB", 1 536 bytes "2 KB"), else megabytes to one decimal rounded to the nearest, with a
// decimal comma ("1,5 MB"). A negative size counts as none.
QString fileSizeText(qint64 bytes);

} // namespace orv
