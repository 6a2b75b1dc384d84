/*
 * Tries the given opener on a saved file and falls back to a warning toast.
 */
#include "widgets/open_saved.h"

#include "l10n/tr.h"
#include "widgets/toast.h"

#include <QDir>

#include <chrono>

namespace orv {

bool openSavedOrSay(QWidget *context, const OpenPath &open, const QString &path)
{
    // An unset `open` counts as a failed one.
    if (open && open(path))
        return true;
    if (context)
        Toast::show(context, orv::tr("export.noViewer", {{"path", QDir::toNativeSeparators(path)}}),
                    Tone::Warning, std::chrono::milliseconds(12000));
    return false;
}

} // namespace orv
