#pragma once

#include "platform/file_saving.h"

class QWidget;

namespace orv {

// Opens a file the program saved; when no program on this machine takes it, a toast over `context`
// says so and where the copy lies, so the user can open it some other way. False when it did not open.
bool openSavedOrSay(QWidget *context, const OpenPath &open, const QString &path);

} // namespace orv
