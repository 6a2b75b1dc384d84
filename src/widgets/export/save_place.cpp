#include "widgets/export/save_place.h"

#include "l10n/tr.h"
#include "platform/file_pick_widget.h"
#include "platform/platform.h"
#include "widgets/confirm_dialog.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QSplitter>

#include <algorithm>

#include <memory>

namespace orv {

namespace {

// The save dialog's size where the screen has room for it, and the least margin it keeps to the
// screen's edges.
constexpr QSize kSaveDialogSize(900, 560);
constexpr int kSaveDialogMargin = 24;
// Room a place's row takes beside its icon and name: the row's margins, the gap and the scroll bar.
constexpr int kPlacesPadding = 40;

// Downloads or Documents when there is one; nothing when the machine has neither.
std::optional<QString> saveInUsualFolder(const QString &fileName, const QByteArray &bytes, FileReaders readers)
{
    try {
        return saveToDownloads(Platform::current(), fileName, bytes, readers);
    } catch (const NoSaveFolderError &) {
        return std::nullopt;
    }
}

QString replaceQuestion(const QString &name)
{
    return orv::tr("export.replace.text", {{"name", name}});
}

// The window a save's question stands over: whatever modal window is up (an export's progress), else
// the active window.
QWidget *questionContext()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}

QCoro::Task<QString> saveAsking(QString fileName, QByteArray bytes, FileReaders readers)
{
    if (std::optional<QString> saved = saveInUsualFolder(fileName, bytes, readers))
        co_return *saved;
    for (;;) {
        const std::optional<QString> path = co_await askSavePath(fileName);
        if (!path)
            throw FileSaveError(orv::tr("export.saveCancelled").toStdString());
        if (!pathTaken(*path))
            co_return saveToPath(*path, bytes, false, readers);
        // The texts are made before the wait: a braced list inside an awaited expression trips GCC.
        const QString title = orv::tr("export.replace.title");
        const QString text = replaceQuestion(QFileInfo(*path).fileName());
        const QString confirm = orv::tr("export.replace.confirm");
        // Asked over the export's own dialog, never behind it.
        QWidget *context = questionContext();
        const bool replace = co_await confirmDialog(context, title, text, confirm, true);
        if (replace)
            co_return saveToPath(*path, bytes, true, readers);
    }
}

} // namespace

QCoro::Task<std::optional<QString>> askSavePath(QString fileName)
{
    // Over whatever modal window is up (an export's progress), so that one does not block it. The
    // dialog belongs to this frame, so the awaited signal cannot outlive its sender.
    QWidget *over = questionContext();
    auto dialog = std::make_unique<QFileDialog>(over, orv::tr("export.saveWhere"));
    dialog->setObjectName(QStringLiteral("save-file-dialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    applyFileDialogTexts(*dialog);
    dialog->setLabelText(QFileDialog::Accept, orv::tr("file.dialog.save"));
    const QString suffix = QFileInfo(fileName).suffix();
    if (!suffix.isEmpty()) {
        dialog->setNameFilter(QStringLiteral("*.") + suffix);
        dialog->setDefaultSuffix(suffix);
    }
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(fileName);
    // Qt's own size shows the folder list's columns and the places beside it cut short: the dialog
    // takes the room that shows them whole, within the screen it stands on.
    QSize size = dialog->sizeHint().expandedTo(kSaveDialogSize);
    if (const QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(2 * kSaveDialogMargin, 2 * kSaveDialogMargin))
                   .expandedTo(dialog->minimumSizeHint());
    dialog->resize(size);
    // The places beside the folder (the home folder by the user's name) are read whole: their column
    // is as wide as its longest name, up to a third of the dialog.
    auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    auto *split = dialog->findChild<QSplitter *>(QStringLiteral("splitter"));
    if (places && split && split->count() == 2 && places->model()) {
        int widest = 0;
        for (int i = 0; i < places->model()->rowCount(); ++i)
            widest = std::max(widest, places->fontMetrics().horizontalAdvance(
                                          places->model()->index(i, 0).data().toString()));
        const int want = std::min(widest + places->iconSize().width() + kPlacesPadding, size.width() / 3);
        const int total = split->width() > 0 ? split->width() : size.width();
        if (want > split->sizes().value(0))
            split->setSizes({want, std::max(0, total - want)});
    }
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.size() != 1 || files.front().isEmpty())
        co_return std::nullopt;
    co_return files.front();
}

SaveToDownloads askingSaver()
{
    return [](QString fileName, QByteArray bytes, FileReaders readers) {
        return saveAsking(std::move(fileName), std::move(bytes), readers);
    };
}

} // namespace orv
