#include "screens/bank/import/system_file_pick.h"

#include "l10n/tr.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>

#include <memory>

namespace orv {

QCoro::Task<std::optional<PickedFile>> SystemFilePick::pick()
{
    // The dialog belongs to this frame, so the awaited signal cannot outlive its sender.
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow(), tr("imp.file.pick"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("*.csv *.txt *.xlsx"));
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.size() != 1)
        co_return std::nullopt;
    co_return FilePick::fromPath(files.front(), 20 * 1024 * 1024);
}

} // namespace orv
