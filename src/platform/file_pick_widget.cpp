#include "platform/file_pick_widget.h"

#include "l10n/tr.h"
#include "platform/upload_file.h"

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
