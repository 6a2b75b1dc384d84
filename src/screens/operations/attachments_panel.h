#pragma once

#include "api/models/attachments.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace orv {

class Btn;
class FilePick;
class InfoBanner;
struct Services;

// Why a file may not be uploaded, or none: empty, above 10 MiB (exactly 10 MiB passes) or not a PDF,
// JPEG, PNG or WebP by its first bytes (the name's extension plays no part).
std::optional<QString> validateAttachment(const QByteArray &bytes);
// The same for a picked file that was too large to be read whole (it carries only its size).
std::optional<QString> validateAttachmentSize(qint64 size);
// The text of an attachment kind; an unknown code stands as it is.
QString attachmentKindLabel(const QString &code);
// The kinds in the order the upload form offers them.
const QStringList &attachmentKinds();
// The order the panel lists attachments in: versions of one series newest first, everything else by
// upload time (undated first).
std::vector<Attachment> attachmentDisplayOrder(std::vector<Attachment> items);
// The name a download is saved under: versions from 2 on get "-v<version>" before the extension.
QString attachmentSaveName(const Attachment &attachment);
// The muted detail line of a row.
QString attachmentDetailLine(const Attachment &attachment);
// The kind an upload form starts with.
QString attachmentDefaultKind(const AttachmentOwner &owner, const std::optional<Attachment> &replaced);

// The card of the files attached to one money record, expense or accountable advance: the list with
// its versions and deleted files, the bank evidence of a money record, and the actions to attach a
// file or a new version, view, save and delete. Changing actions need the upload capability and a
// panel that is not read-only.
class AttachmentsPanel final : public QWidget
{
    Q_OBJECT
public:
    AttachmentsPanel(Services &services, AttachmentOwner owner, bool readOnly, QWidget *parent = nullptr);
    ~AttachmentsPanel() override;

    // The file chooser (the system's dialog unless replaced, as tests do).
    void setPicker(std::shared_ptr<FilePick> picker);

    const AttachmentOwner &owner() const { return m_owner; }
    const std::optional<AttachmentList> &list() const { return m_list; }
    QString errorText() const { return m_error; }
    bool isUploading() const { return m_uploading; }
    bool showsDeleted() const { return m_showDeleted; }
    bool changesAllowed() const;

    QCoro::Task<> load();
    void toggleDeleted();
    QCoro::Task<> upload(std::optional<Attachment> replaced = std::nullopt);
    QCoro::Task<> remove(Attachment attachment);
    QCoro::Task<> view(Attachment attachment);
    // Saves into the downloads folder; a file whose digest differs from the server's is removed again.
    // Gives the saved path, or none.
    QCoro::Task<std::optional<QString>> download(Attachment attachment);

Q_SIGNALS:
    // After every rebuild of the card.
    void rebuilt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *row(const Attachment &attachment);
    void setError(const QString &text);

    Services &m_services;
    AttachmentOwner m_owner;
    bool m_readOnly;
    std::shared_ptr<FilePick> m_picker;
    std::optional<AttachmentList> m_list;
    std::exception_ptr m_loadError;
    bool m_uploading = false;
    QString m_error;
    bool m_showDeleted = false;
    bool m_started = false;
    int m_loads = 0;

    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
};

} // namespace orv
