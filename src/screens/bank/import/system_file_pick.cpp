#include "screens/bank/import/system_file_pick.h"

#include "l10n/tr.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>

#include <memory>

namespace orv {

void applyFileDialogTexts(QFileDialog &dialog)
{
    // Qt's own dialog speaks English unless told otherwise: every label comes from the text tables.
    dialog.setLabelText(QFileDialog::LookIn, orv::tr("file.dialog.lookIn"));
    dialog.setLabelText(QFileDialog::FileName, orv::tr("file.dialog.fileName"));
    dialog.setLabelText(QFileDialog::FileType, orv::tr("file.dialog.fileType"));
    dialog.setLabelText(QFileDialog::Accept, orv::tr("file.dialog.open"));
    dialog.setLabelText(QFileDialog::Reject, orv::tr("file.dialog.cancel"));
}

QCoro::Task<std::optional<PickedFile>> SystemFilePick::pick()
{
    // The dialog belongs to this frame, so the awaited signal cannot outlive its sender.
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow(), orv::tr("imp.file.pick"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    applyFileDialogTexts(*dialog);
    dialog->setNameFilter(QStringLiteral("*.csv *.txt *.xlsx"));
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.size() != 1)
        co_return std::nullopt;
    co_return FilePick::fromPath(files.front(), 20 * 1024 * 1024);
}

} // namespace orv
