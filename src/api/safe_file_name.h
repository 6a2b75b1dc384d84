#pragma once

#include <QString>

namespace orv {

// A file name from outside (the server, an upload) is never a path. Records keep the server's text;
// whoever saves a file turns it into a name with this: the base name only (no folders, no drive),
// control and reserved characters replaced, Windows device names (CON, NUL, COM1…) defused, trailing
// dots and blanks dropped, length bounded, and the expected extension enforced. An empty result
// falls back to `fallbackBase`.
QString safeFileName(const QString &serverName, const QString &expectedExtension, const QString &fallbackBase);

} // namespace orv
