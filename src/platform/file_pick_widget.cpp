#include "platform/file_pick_widget.h"

#include "l10n/tr.h"
#include "platform/file_size_text.h"
#include "platform/upload_file.h"

#include <QApplication>
#include <QCoroSignal>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

#include <memory>

namespace orv {

namespace {

// The file list as the program writes sizes and dates: "318 B", "1,5 MB", "16.12.2026 14:05", whatever
// language Qt's own list would use.
class FileListWords final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1:
            return files->isDir(source) ? QVariant(QString()) : QVariant(fileSizeText(files->size(source)));
        case 3:
            return files->lastModified(source).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

} // namespace

void applyFileDialogTexts(QFileDialog &dialog)
{
    // Qt's own dialog speaks English unless told otherwise: every label comes from the text tables, the
    // rest of its words from the program's Qt texts (QtTranslations), its sizes and dates from here.
    dialog.setLabelText(QFileDialog::LookIn, orv::tr("file.dialog.lookIn"));
    dialog.setLabelText(QFileDialog::FileName, orv::tr("file.dialog.fileName"));
    dialog.setLabelText(QFileDialog::FileType, orv::tr("file.dialog.fileType"));
    dialog.setLabelText(QFileDialog::Accept, orv::tr(dialog.acceptMode() == QFileDialog::AcceptSave
                                                         ? "file.dialog.save"
                                                         : "file.dialog.open"));
    dialog.setLabelText(QFileDialog::Reject, orv::tr("file.dialog.cancel"));
    if (!dialog.proxyModel())
        dialog.setProxyModel(new FileListWords(&dialog));
}

QString FilePickSpec::nameFilter() const
{
    QStringList patterns;
    for (const QString &ext : extensions)
        patterns << QStringLiteral("*.") + ext;
    const QString joined = patterns.join(u' ');
    if (!filterKey)
        return joined;
    // The label is ours, but a bracket in a translation would end Qt's pattern list early.
    QString label = orv::tr(filterKey);
    label.remove(u'(').remove(u')');
    return label + QStringLiteral(" (") + joined + u')';
}

FilePickSpec statementFilePick()
{
    return {"imp.file.pick", nullptr, {QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("xlsx")},
            20 * 1024 * 1024};
}

FilePickSpec attachmentFilePick()
{
    return {"f2g.att.pickTitle",
            "f2g.att.fileFilter",
            {QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
             QStringLiteral("webp")},
            kMaxAttachmentBytes};
}

SystemFilePick::SystemFilePick(FilePickSpec spec)
    : m_spec(std::move(spec))
{
}

QCoro::Task<std::optional<PickedFile>> SystemFilePick::pick()
{
    const FilePickSpec spec = m_spec;
    // The dialog belongs to this frame, so the awaited signal cannot outlive its sender.
    auto dialog = std::make_unique<QFileDialog>(QApplication::activeWindow(), orv::tr(spec.titleKey));
    dialog->setFileMode(QFileDialog::ExistingFile);
    applyFileDialogTexts(*dialog);
    dialog->setNameFilter(spec.nameFilter());
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.size() != 1)
        co_return std::nullopt;
    co_return FilePick::fromPath(files.front(), spec.limit);
}

} // namespace orv
