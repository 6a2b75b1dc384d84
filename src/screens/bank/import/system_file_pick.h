#pragma once

#include "platform/file_pick.h"

class QFileDialog;

namespace orv {

// Sets the labels of a Qt file dialog (folder, name, type, open, cancel) from the text tables.
void applyFileDialogTexts(QFileDialog &dialog);

// The system's open-file dialog, shown without a nested event loop: one csv, txt or xlsx file, read
// through the bounded reader of FilePick::fromPath.
class SystemFilePick final : public FilePick
{
public:
    QCoro::Task<std::optional<PickedFile>> pick() override;
};

} // namespace orv
