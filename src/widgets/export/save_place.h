#pragma once

#include "platform/file_saving.h"

#include <QCoroTask>

#include <optional>

namespace orv {

// Asks the user where to save `fileName`: Qt's save dialog with the program's labels, shown without a
// nested event loop, starting in the home folder with the name filled in. Qt's own overwrite question
// is switched off (it runs a nested loop and speaks English); the caller asks instead. The chosen path,
// or nothing when the user cancelled.
QCoro::Task<std::optional<QString>> askSavePath(QString fileName);

// The application's saver: Downloads (else Documents) as platformSaver() does; when the machine has
// neither, the save dialog above. A chosen file that exists is replaced only after the user says so
// (else the dialog comes again); a cancelled dialog fails with FileSaveError "nothing was saved".
SaveToDownloads askingSaver();

} // namespace orv
