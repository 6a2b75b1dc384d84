#pragma once

#include "platform/file_pick.h"

#include <QString>
#include <QStringList>

class QFileDialog;

namespace orv {

// Sets the labels of a Qt file dialog (folder, name, type, open, cancel) from the text tables.
void applyFileDialogTexts(QFileDialog &dialog);

// What one kind of pick offers: the dialog's title and filter label (text keys), the extensions it lists
// and the most bytes a chosen file may hold.
struct FilePickSpec
{
    const char *titleKey = "imp.file.pick";
    const char *filterKey = nullptr;
    QStringList extensions;
    qint64 limit = 0;

    // "Label (*.a *.b)", or the bare patterns without a label key.
    QString nameFilter() const;
};

// Bank statements: csv, txt or xlsx up to 20 MiB.
FilePickSpec statementFilePick();
// Attachments: documents and images (pdf, jpg, jpeg, png, webp) up to the server's attachment limit.
FilePickSpec attachmentFilePick();

// The system's open-file dialog, shown without a nested event loop: one file of the spec's kinds, read
// through the bounded reader of FilePick::fromPath, so a folder, a device or a pipe is refused before it
// is opened and never more than the limit + 1 bytes are read.
class SystemFilePick final : public FilePick
{
public:
    explicit SystemFilePick(FilePickSpec spec = statementFilePick());
    QCoro::Task<std::optional<PickedFile>> pick() override;

private:
    FilePickSpec m_spec;
};

} // namespace orv
