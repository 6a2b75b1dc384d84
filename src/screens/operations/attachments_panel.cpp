/*
 * Shows the files attached to one owner record and lets a permitted user add, replace, delete,
 * view and save them. The free functions check, order, name and describe attachments; the panel
 * calls them from its coroutines and from rebuild(), which makes the whole card anew from the
 * member state. The first show event starts load(), and a finished upload or deletion ends in
 * load() again, so the rows come from the server and not from local edits. The coroutines hold a
 * QPointer to the panel and test it after waiting, before they touch members, because the panel
 * can be destroyed while a request or a dialog is open.
 */
#include "screens/operations/attachments_panel.h"

#include "api/labels.h"
#include "api/orv_api.h"
#include "api/safe_file_name.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/file_pick.h"
#include "platform/file_pick_widget.h"
#include "platform/file_saving.h"
#include "platform/platform.h"
#include "platform/spawn.h"
#include "platform/upload_file.h"
#include "platform/view_copy.h"
#include "screens/pack/pack_errors.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/error_state.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/select_field.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/open_saved.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orv {

namespace {

// The system's file dialog for documents and images, read through the bounded reader: a file above
// the upload limit is never read whole.
class AttachmentFilePick final : public FilePick
{
public:
    // open() returns at once and the coroutine resumes on finished, so no nested event loop runs.
    // The unique_ptr in the coroutine frame owns the dialog and keeps it alive until the selection
    // has been read.
    QCoro::Task<std::optional<PickedFile>> pick() override
    {
        auto dialog =
            std::make_unique<QFileDialog>(QApplication::activeWindow(), orv::tr("f2g.att.pickTitle"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        applyFileDialogTexts(*dialog);
        dialog->setNameFilter(orv::tr("f2g.att.fileFilter") +
                              QStringLiteral(" (*.pdf *.jpg *.jpeg *.png *.webp)"));
        dialog->open();
        const int result = co_await qCoro(dialog.get(), &QDialog::finished);
        const QStringList files = dialog->selectedFiles();
        // A cancelled dialog gives nullopt, which upload() takes as a quiet stop and not as an
        // error.
        if (result != QDialog::Accepted || files.size() != 1)
            co_return std::nullopt;
        co_return FilePick::fromPath(files.front(), kMaxAttachmentBytes);
    }
};

// An empty result means a type outside these four; attachmentExtension() relies on that to move on
// to the file name.
QString extensionOfMime(const QString &mime)
{
    if (mime == QLatin1String("application/pdf"))
        return QStringLiteral("pdf");
    if (mime == QLatin1String("image/jpeg"))
        return QStringLiteral("jpg");
    if (mime == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (mime == QLatin1String("image/webp"))
        return QStringLiteral("webp");
    return QString();
}

// The extension a saved copy gets: the content's own when it is one we take, else the name's.
QString attachmentExtension(const Attachment &a, const QByteArray &bytes)
{
    // Content comes first: bytes recognised as a PDF are saved as pdf even when the name ends in
    // .png.
    if (const std::optional<QString> sniffed = Attachment::sniffMime(bytes))
        return extensionOfMime(*sniffed);
    // Bytes that are not recognised still get the extension of the recorded type before the name
    // is asked. After that a name such as Scan.TIFF gives tiff, and a name without a suffix gives
    // bin.
    const QString byMime = extensionOfMime(a.mime);
    if (!byMime.isEmpty())
        return byMime;
    const QString suffix = QFileInfo(a.fileName).suffix().toLower();
    return suffix.isEmpty() ? QStringLiteral("bin") : suffix;
}

// Twelve digits are enough to compare by eye; the row's tooltip carries the full digest. The
// ellipsis is added whatever the length, so attachmentDetailLine() calls this only for a digest of
// at least twelve characters.
QString shortDigest(const QString &digest)
{
    return QStringLiteral("SHA-256 ") + digest.left(12) + QStringLiteral("…");
}

// Empty parts are dropped before joining, so callers can add optional fields without testing them:
// "a.pdf", "" and "2" give "a.pdf · 2", with no doubled separator.
QString joinParts(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QStringLiteral(" · "));
}

// A copy only for the system's viewer: private to the user (an owner-only folder of its own per copy),
// named by the kind of its content, whatever the attachment's name says, and removed by a later view
// once it is an hour old.
QString writeViewCopy(const Attachment &attachment, const QByteArray &bytes)
{
    const QString root = Platform::current().viewCopyFolder();
    try {
        return view_copy::write(root, QStringLiteral("ilova.") + attachmentExtension(attachment, bytes), bytes);
    } catch (const std::runtime_error &) {
        // The writer's runtime_error becomes a FileSaveError with a translated text that names the
        // folder, and view() passes it on to packFail().
        throw FileSaveError(
            orv::tr("export.writeFailed", {{"path", QDir::toNativeSeparators(root)}}).toStdString());
    }
}

} // namespace

// What the upload form's fields hold; kept by the form and its submit (a named type: a coroutine
// frame holds it).
struct AttachmentUploadState
{
    // Starts as attachmentDefaultKind() and follows the select field; the submit callback reads it
    // when it runs.
    QString kind;
    // The widgets belong to the form, while this state is shared with the submit callback and may
    // outlive them, hence the weak pointers.
    QPointer<PackTextField> comment;
    QPointer<InfoBanner> customerNote;
};

// Returns the text of the refusal, or nullopt when the size is accepted. The limit is inclusive: a
// file of exactly kMaxAttachmentBytes passes, one byte more does not.
std::optional<QString> validateAttachmentSize(qint64 size)
{
    if (size <= 0)
        return orv::tr("f2g.att.empty");
    if (size > kMaxAttachmentBytes)
        return orv::tr("f2g.att.tooLarge", {{"size", Attachment::sizeLabel(size)}});
    return std::nullopt;
}

// Size is checked before type, so an empty file is reported as empty and not as a wrong type.
std::optional<QString> validateAttachment(const QByteArray &bytes)
{
    if (const std::optional<QString> size = validateAttachmentSize(bytes.size()))
        return size;
    if (!Attachment::sniffMime(bytes))
        return orv::tr("f2g.att.badType");
    return std::nullopt;
}

// A translation equal to its own key counts as missing, and the bare code is shown instead of the
// key.
QString attachmentKindLabel(const QString &code)
{
    const std::string key = "f2g.att.kind." + code.toStdString();
    const QString text = orv::tr(key);
    return text == QString::fromStdString(key) ? code : text;
}

// The order here is the order in the upload form's select field. The list is built once and lives
// until the program ends, so the returned reference stays valid.
const QStringList &attachmentKinds()
{
    static const QStringList kinds{QStringLiteral("receipt"), QStringLiteral("payment_order"),
                                   QStringLiteral("supporting"), QStringLiteral("customer_message"),
                                   QStringLiteral("other")};
    return kinds;
}

// The first pass finds each series' earliest upload and lowest id; the sort then compares those
// group keys before the versions. With series A uploaded on day 1 (v1) and day 5 (v2) and series B
// on day 3, the result is A v2, A v1, B, although B was uploaded before A v2.
std::vector<Attachment> attachmentDisplayOrder(std::vector<Attachment> items)
{
    // The versions of a series stand together, newest first, where the series began (its earliest
    // upload): ordering each file by its own time as well would not be one consistent order once a
    // later version of one series falls between the files of another.
    struct Group
    {
        std::optional<QDateTime> began;
        qint64 firstId = 0;
    };
    QHash<QString, Group> series;
    for (const Attachment &a : items) {
        // A file without a series gets no entry here; groupOf() makes it a group of its own from
        // its own time and id.
        if (a.seriesId.isEmpty())
            continue;
        auto it = series.find(a.seriesId);
        if (it == series.end()) {
            series.insert(a.seriesId, Group{a.uploadedAt, a.id});
            continue;
        }
        // One version without a time makes the whole series undated, and it stays so: once began
        // is empty, a later dated file fails the second test and cannot set it again.
        if (!a.uploadedAt || (it->began && *a.uploadedAt < *it->began))
            it->began = a.uploadedAt;
        it->firstId = std::min(it->firstId, a.id);
    }
    const auto groupOf = [&series](const Attachment &a) {
        return a.seriesId.isEmpty() ? Group{a.uploadedAt, a.id} : series.value(a.seriesId);
    };
    std::stable_sort(items.begin(), items.end(), [&](const Attachment &a, const Attachment &b) {
        const Group ga = groupOf(a);
        const Group gb = groupOf(b);
        if (ga.began != gb.began) {
            // The two values differ here, so exactly one is missing, and the undated group goes
            // first. The comparison must stay a strict ordering, since std::stable_sort requires
            // one.
            if (!ga.began || !gb.began)
                return !ga.began;
            return *ga.began < *gb.began;
        }
        // Two series that began at the same moment are kept apart by their lowest id; without this
        // step the version test below would mix their files.
        if (ga.firstId != gb.firstId)
            return ga.firstId < gb.firstId;
        return a.version > b.version;
    });
    return items;
}

// Gives later versions a name of their own, so that saved copies can be told apart: act.pdf in
// version 3 becomes act-v3.pdf, while version 1 keeps its name.
QString attachmentSaveName(const Attachment &attachment)
{
    if (attachment.version <= 1)
        return attachment.fileName;
    const QString tag = QStringLiteral("-v") + QString::number(attachment.version);
    const qsizetype dot = attachment.fileName.lastIndexOf(u'.');
    // Only the last dot counts, so a.tar.gz in version 2 becomes a.tar-v2.gz. With no dot (-1) or
    // only a leading one (0) there is no stem to split, and the tag goes at the end.
    if (dot <= 0)
        return attachment.fileName + tag;
    return attachment.fileName.left(dot) + tag + attachment.fileName.mid(dot);
}

// Uploader and comment are added without a test because joinParts() drops empty ones. The deletion
// part, with who, when and any reason, appears only when a deletion time is set.
QString attachmentDetailLine(const Attachment &a)
{
    QStringList parts{Attachment::sizeLabel(a.size)};
    if (a.uploadedAt)
        parts << Fmt::dateTime(*a.uploadedAt);
    parts << a.uploadedBy;
    if (!a.source.isEmpty())
        parts << sourceLabel(a.source);
    if (a.sha256.size() >= 12)
        parts << shortDigest(a.sha256);
    parts << readableText(a.comment);
    if (a.deletedAt) {
        QString deleted =
            orv::tr("f2g.att.deletedBy", {{"who", a.deletedBy}, {"at", Fmt::dateTime(*a.deletedAt)}});
        if (!a.deleteReason.isEmpty())
            deleted += QStringLiteral(" — ") + a.deleteReason;
        parts << deleted;
    }
    return joinParts(parts);
}

// A new version starts with the kind of the file it replaces. Otherwise an owner of kind money
// starts with payment_order and any other owner with receipt; the user can still change it in the
// form.
QString attachmentDefaultKind(const AttachmentOwner &owner, const std::optional<Attachment> &replaced)
{
    if (replaced && !replaced->kind.isEmpty())
        return replaced->kind;
    return owner.kind == QLatin1String("money") ? QStringLiteral("payment_order") : QStringLiteral("receipt");
}

// m_column must exist before rebuild(), which adds the card to it. No list is loaded at this
// point, so the first card shows the loading box.
AttachmentsPanel::AttachmentsPanel(Services &services, AttachmentOwner owner, bool readOnly, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_owner(std::move(owner))
    , m_readOnly(readOnly)
    , m_picker(std::make_shared<AttachmentFilePick>())
{
    setObjectName(QStringLiteral("f2g-attachments"));
    m_column = lay::column(this);
    rebuild();
}

AttachmentsPanel::~AttachmentsPanel() = default;

// A null picker is ignored, so upload() can use m_picker without a test. A pick already under way
// holds its own shared reference and is not disturbed by the change.
void AttachmentsPanel::setPicker(std::shared_ptr<FilePick> picker)
{
    if (picker)
        m_picker = std::move(picker);
}

// Asked while drawing, to decide which buttons exist, and again when upload() and remove() start,
// so rights that changed since the last rebuild still count. Without a session no changes are
// allowed.
bool AttachmentsPanel::changesAllowed() const
{
    return !m_readOnly && m_services.session && PackCaps::attachmentsUpload(m_services.session->caps());
}

void AttachmentsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The request waits until the panel is first shown, and m_started keeps later show events from
    // sending it again.
    if (!m_started) {
        m_started = true;
        spawn(load(), "load the attachments");
    }
}

QCoro::Task<> AttachmentsPanel::load()
{
    QPointer<AttachmentsPanel> self(this);
    OrvApi *api = m_services.api;
    if (!api)
        co_return;
    // The owner and the flag are copied before the wait, so the request is made from values held
    // in this coroutine's frame.
    const AttachmentOwner owner = m_owner;
    const bool deleted = m_showDeleted;
    try {
        auto loading = api->attachments(owner, deleted);
        AttachmentList list = co_await std::move(loading);
        if (!self)
            co_return;
        m_list = std::move(list);
        m_loadError = nullptr;
    } catch (...) {
        if (!self)
            co_return;
        // m_list is left as it was. rebuild() shows the error only when there is no list at all,
        // so after a failed reload the earlier rows stay on screen.
        m_loadError = std::current_exception();
    }
    // Counts finished loads, failed ones included.
    ++m_loads;
    rebuild();
}

void AttachmentsPanel::toggleDeleted()
{
    m_showDeleted = !m_showDeleted;
    // Drawn before the request is sent, so the button's label changes at once and the rows follow
    // when load() ends.
    rebuild();
    spawn(load(), "load the attachments");
}

// The message stays through later rebuilds and reloads; upload() clears it once a picked file has
// passed the checks.
void AttachmentsPanel::setError(const QString &text)
{
    m_error = text;
    rebuild();
}

// Runs in order: pick, check, form, send, reload. With a value in replaced the file is sent as a
// new version of that attachment, otherwise as a new one.
QCoro::Task<> AttachmentsPanel::upload(std::optional<Attachment> replaced)
{
    if (!changesAllowed() || m_uploading)
        co_return;
    QPointer<AttachmentsPanel> self(this);
    std::shared_ptr<FilePick> picker = m_picker;
    std::optional<PickedFile> picked;
    try {
        auto picking = picker->pick();
        picked = co_await std::move(picking);
    } catch (const std::exception &e) {
        if (self)
            setError(orv::tr("f2g.att.readError", {{"error", QString::fromUtf8(e.what())}}));
        co_return;
    }
    if (!self || !picked)
        co_return;
    // An oversized file is judged by its size alone. Raising the size to at least one byte over
    // the limit makes sure the check refuses it as too large: a reported size of 0 would otherwise
    // give the text for an empty file.
    const std::optional<QString> refused =
        picked->tooLarge ? validateAttachmentSize(std::max<qint64>(picked->size, kMaxAttachmentBytes + 1))
                         : validateAttachment(picked->bytes);
    if (refused) {
        setError(*refused);
        co_return;
    }
    const QByteArray bytes = picked->bytes;
    // The check above has already refused unrecognised content, so a type is found here, and the
    // name below gets the extension of the content.
    const QString mime = Attachment::sniffMime(bytes).value_or(QString());
    const QString digest = Attachment::sha256Of(bytes);
    const QString fileName = safeFileName(picked->name, extensionOfMime(mime), QStringLiteral("attachment"));
    const std::optional<qint64> replacesId = replaced ? std::optional<qint64>(replaced->id) : std::nullopt;

    // Shared by the body callback, which fills it, and the submit callback, which reads it; both
    // hold a reference, so it lives as long as either.
    auto state = std::make_shared<AttachmentUploadState>();
    state->kind = attachmentDefaultKind(m_owner, replaced);
    PackFormArgs<Attachment> args;
    args.title =
        replaced ? orv::tr("f2g.att.newVersionOf", {{"name", replaced->fileName}}) : orv::tr("f2g.att.add");
    args.hint = joinParts({picked->name, Attachment::sizeLabel(bytes.size()), shortDigest(digest)});
    args.submitLabel = orv::tr("f2g.att.upload");
    args.submitKey = QStringLiteral("att-upload-submit");
    args.width = 460;
    args.dialogName = QStringLiteral("attachment.upload");
    args.body = [state](PackForm &form) {
        SelectField<QString>::Options options;
        for (const QString &k : attachmentKinds())
            options.emplace_back(k, attachmentKindLabel(k));
        QPointer<PackForm> formRef(&form);
        // The choice is stored inside the form's update(), and the onRebuild handler below reads
        // it to set the select field and the customer note. The weak reference covers a change
        // that arrives after the form has gone.
        auto *kind =
            new SelectField<QString>(state->kind, std::move(options), [state, formRef](const QString &k) {
                if (formRef)
                    formRef->update([state, k] { state->kind = k; });
            });
        kind->setObjectName(QStringLiteral("att-kind"));
        form.field(orv::tr("f2g.att.kind"), kind, QStringLiteral("kind"), true);
        auto *note =
            new InfoBanner(orv::tr("f2g.att.customerMessageNote"), Tone::Warning, Glyph::WarningTriangle);
        note->setObjectName(QStringLiteral("att-customer-note"));
        state->customerNote = note;
        form.fields()->addWidget(note);
        auto *comment = packText({.hint = orv::tr("f2g.att.commentHint"),
                                 .key = QStringLiteral("att-comment"),
                                 .lines = 2,
                                 .maxLength = 500});
        state->comment = comment;
        // The field keeps at most 500 characters; the count under it says so while typing, so a longer
        // text is never cut without a word.
        const auto count = [](qsizetype n) {
            return orv::tr(n >= 500 ? "f2g.att.commentFull" : "f2g.att.commentCount", {{"n", QString::number(n)}});
        };
        FieldBox *commentBox = form.field(orv::tr("f2g.comment"), comment, QStringLiteral("comment"), false, count(0));
        commentBox->setObjectName(QStringLiteral("att-comment-box"));
        QObject::connect(comment, &PackTextField::edited, commentBox,
                         [commentBox, count](const QString &text) { commentBox->setHint(count(text.size())); });
        // Brings what depends on the state back in line: the character count, the chosen kind, and
        // the note, which is visible only for customer_message.
        form.onRebuild([state, kind, commentBox, count](const PackFieldErrors &) {
            if (state->comment)
                commentBox->setHint(count(state->comment->text().size()));
            kind->setValue(state->kind);
            if (state->customerNote)
                state->customerNote->setVisible(state->kind == QLatin1String("customer_message"));
        });
    };
    OrvApi *api = m_services.api;
    const AttachmentOwner owner = m_owner;
    // Captures values and not the panel, so sending does not depend on the panel's life. Comment
    // and kind are read when the user submits, not when this callback is made.
    args.submit = [api, owner, bytes, fileName, mime, replacesId, state](WriteKey key) {
        const QString comment = state->comment ? state->comment->text() : QString();
        return api->uploadAttachment(owner, bytes, comment, fileName, std::move(key), state->kind, mime, replacesId);
    };
    m_error.clear();
    // Set before the rebuild so that the add button is drawn busy while the form is open; the test
    // at the top of upload() turns away another start in that time.
    m_uploading = true;
    rebuild();
    std::optional<PackResult<Attachment>> result;
    // An exception must not skip the reset of m_uploading below, or the button would stay busy. It
    // leaves result empty, and the test after the reset ends the upload.
    try {
        auto showing = showPackForm<Attachment>(this, std::move(args), m_services.session);
        result = co_await std::move(showing);
    } catch (...) {
    }
    if (!self)
        co_return;
    m_uploading = false;
    rebuild();
    // Without a stored attachment there is nothing to compare or announce, so neither toast nor
    // reload follows.
    if (!result || !result->value)
        co_return;
    const Attachment &stored = *result->value;
    // A digest the server computed otherwise means the stored file is not the one that was sent.
    const bool disagree = !stored.sha256.isEmpty() && stored.sha256 != digest;
    if (disagree)
        Toast::show(this, orv::tr("f2g.att.hashMismatch"), Tone::Warning);
    else
        Toast::show(
            this,
            orv::tr("f2g.att.uploaded", {{"name", stored.fileName}, {"v", QString::number(stored.version)}}),
            Tone::Success);
    auto reloading = load();
    co_await std::move(reloading);
}

QCoro::Task<> AttachmentsPanel::remove(Attachment attachment)
{
    if (!changesAllowed())
        co_return;
    QPointer<AttachmentsPanel> self(this);
    // The field is created later, when the form runs its body, so both callbacks share this
    // holder. If the field has gone by the time of sending, an empty reason is sent.
    auto reason = std::make_shared<QPointer<PackTextField>>();
    PackFormArgs<void> args;
    args.title = orv::tr("f2g.att.deleteTitle", {{"name", attachment.fileName}});
    args.hint = orv::tr("f2g.att.deleteText");
    args.submitLabel = orv::tr("f2g.att.delete");
    args.submitKey = QStringLiteral("att-delete-confirm");
    args.width = 440;
    args.danger = true;
    args.dialogName = QStringLiteral("attachment.delete");
    args.body = [reason](PackForm &form) {
        auto *field = packText({.hint = orv::tr("f2g.att.deleteReasonHint"),
                               .key = QStringLiteral("att-delete-reason"),
                               .maxLength = 500});
        *reason = field;
        form.field(orv::tr("f2g.col.reason"), field, QStringLiteral("reason"));
    };
    OrvApi *api = m_services.api;
    const qint64 id = attachment.id;
    args.submit = [api, id, reason](WriteKey key) {
        const QString text = *reason ? (*reason)->text() : QString();
        return api->deleteAttachment(id, std::move(key), text);
    };
    std::optional<PackResult<void>> result;
    try {
        auto showing = showPackForm<void>(this, std::move(args), m_services.session);
        result = co_await std::move(showing);
    } catch (...) {
    }
    // This result carries no value to look at, so isPending() is asked instead: a pending deletion
    // gets neither the success toast nor a reload.
    if (!self || !result || result->isPending())
        co_return;
    Toast::show(this, orv::tr("f2g.att.deleted"), Tone::Success);
    auto reloading = load();
    co_await std::move(reloading);
}

// Fetches the bytes on each call, writes a view copy and hands its path to the opener. If the
// panel goes away during the fetch, nothing is written. A failed fetch or write is reported
// through packFail().
QCoro::Task<> AttachmentsPanel::view(Attachment attachment)
{
    QPointer<AttachmentsPanel> self(this);
    OrvApi *api = m_services.api;
    const auto open = m_services.openPath;
    try {
        auto fetching = api->attachmentDownload(attachment.id);
        const QByteArray bytes = co_await std::move(fetching);
        if (!self)
            co_return;
        const QString path = writeViewCopy(attachment, bytes);
        openSavedOrSay(this, open, path);
    } catch (...) {
        if (self)
            packFail(this, std::current_exception());
    }
}

// Unlike view(), this carries on when the panel goes away during the fetch: the file is still
// saved and only the messages are left out. Returns the saved path, or nullopt after a failure.
QCoro::Task<std::optional<QString>> AttachmentsPanel::download(Attachment attachment)
{
    QPointer<AttachmentsPanel> self(this);
    OrvApi *api = m_services.api;
    const auto open = m_services.openPath;
    // A saver supplied by the services takes precedence over the platform's own. It is copied
    // before the first wait because m_services must not be reached through a panel that may be
    // gone.
    const SaveToDownloads save = m_services.saveToDownloads ? m_services.saveToDownloads : platformSaver();
    std::optional<QString> saved;
    try {
        auto fetching = api->attachmentDownload(attachment.id);
        const QByteArray bytes = co_await std::move(fetching);
        // Checked against the server's digest before anything is written: a file that is not the one
        // uploaded never lands in Downloads.
        if (!attachment.sha256.isEmpty() &&
            Attachment::sha256Of(bytes).compare(attachment.sha256, Qt::CaseInsensitive) != 0)
            throw ApiError(QStringLiteral("ATTACHMENT_INTEGRITY_FAILED"), QString(), 0);
        const QString name =
            safeFileName(attachmentSaveName(attachment), attachmentExtension(attachment, bytes),
                         QStringLiteral("attachment"));
        // The one save path: Downloads, never over an existing file; payment orders and bank evidence
        // are the owner's alone.
        auto saving = save(name, bytes, FileReaders::OwnerOnly);
        const QString path = co_await std::move(saving);
        saved = path;
        if (self) {
            // The button can be pressed up to eight seconds later, so its callback holds a weak
            // pointer to the panel and its own copies of the opener and the path.
            Toast::show(this, orv::tr("export.done", {{"path", path}}), Tone::Success,
                        std::chrono::milliseconds(8000), orv::tr("export.openFile"),
                        [open, path, where = QPointer<AttachmentsPanel>(this)] {
                            openSavedOrSay(where, open, path);
                        });
        }
    } catch (...) {
        if (self)
            packFail(this, std::current_exception());
    }
    co_return saved;
}

void AttachmentsPanel::rebuild()
{
    // The old card may hold the very button whose click led here, as with toggleDeleted(), so it
    // is deleted later from the event loop and not during its own signal. Hiding it first keeps
    // the two cards from showing together.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    auto *card = new QWidget;
    auto *column = lay::column(card, 0);

    auto *actions = new QWidget;
    auto *actionRow = lay::row(actions, Space::kM);
    // Counts within the list now held, so it is 0 until one has arrived; only the label for hiding
    // deleted files shows it.
    qsizetype deletedCount = 0;
    if (m_list)
        deletedCount = std::count_if(m_list->items.begin(), m_list->items.end(),
                                     [](const Attachment &a) { return a.deletedAt.has_value(); });
    auto *toggle =
        Btn::ghost(m_showDeleted ? orv::tr("f2g.att.hideDeleted", {{"n", QString::number(deletedCount)}})
                                 : orv::tr("f2g.att.showDeletedShort"),
                   {.dense = true, .key = QStringLiteral("att-toggle-deleted"), .onPressed = [this] {
                        toggleDeleted();
                    }});
    actionRow->addWidget(toggle);
    if (changesAllowed()) {
        auto *add = Btn::secondary(orv::tr("f2g.att.add"),
                                   {.busy = m_uploading,
                                    .dense = true,
                                    .icon = Glyph::Plus,
                                    .key = QStringLiteral("att-add"),
                                    .onPressed = [this] { spawn(upload(), "attach a file"); }});
        actionRow->addWidget(add);
    }
    column->addWidget(new PanelHeader(orv::tr("f2g.att.title"), orv::tr("f2g.att.subtitle"), actions));

    auto *body = new QWidget;
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(20, 4, 16, 14);
    inner->setSpacing(Space::kM);
    // Three states: no value shows no banner, true lists the bank lines, and false shows the
    // neutral note.
    if (m_list && m_list->bankConfirmed) {
        if (*m_list->bankConfirmed) {
            QStringList lines;
            for (const AttachmentBankLine &l : m_list->bankLines)
                lines << joinParts({l.doc, packDate(l.date), Fmt::som(l.amount)});
            auto *b = new InfoBanner(
                orv::tr("f2g.att.bankConfirmed", {{"lines", lines.join(QStringLiteral("; "))}}),
                Tone::Success, Glyph::CheckCircle);
            b->setObjectName(QStringLiteral("att-bank-confirmed"));
            inner->addWidget(b);
        } else {
            auto *b = new InfoBanner(orv::tr("f2g.att.bankNotConfirmed"), Tone::Neutral, Glyph::InfoCircle);
            b->setObjectName(QStringLiteral("att-bank-unconfirmed"));
            inner->addWidget(b);
        }
    }
    if (!m_error.isEmpty()) {
        auto *b = new InfoBanner(m_error, Tone::Danger, Glyph::ErrorCircle);
        b->setObjectName(QStringLiteral("att-error"));
        inner->addWidget(b);
    }
    // The order of the tests matters: a load error is shown only while there is no list, and the
    // loading box only when there is neither list nor error.
    if (!m_list && m_loadError) {
        inner->addWidget(new ErrorState(
            m_loadError, [this] { spawn(load(), "load the attachments"); }, true));
    } else if (!m_list) {
        inner->addWidget(new LoadingBox(90));
    } else if (m_list->items.empty()) {
        auto *none = new PlainLabel(orv::tr("f2g.att.none"), Tx::bodyMuted());
        none->setObjectName(QStringLiteral("att-none"));
        inner->addWidget(none);
    } else {
        for (const Attachment &a : attachmentDisplayOrder(m_list->items))
            inner->addWidget(row(a));
    }
    column->addWidget(body);
    m_content = new Panel(card);
    m_column->addWidget(m_content);
    // Sent last, when the new card is in place. Widgets of the earlier card are on their way to
    // deletion, so pointers to them must not be kept past this signal.
    Q_EMIT rebuilt();
}

// Builds one line from icon, texts and actions. The id in the object names tells apart rows whose
// files share a name. A deleted file is muted, struck through and has no actions.
QWidget *AttachmentsPanel::row(const Attachment &a)
{
    const bool deleted = a.deletedAt.has_value();
    const QString id = QString::number(a.id);
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("att-") + id);
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, Space::kS, 0, Space::kS);
    h->setSpacing(10);
    auto *icon = new IconBtn(a.isPdf() ? Glyph::PdfDocument : Glyph::Inbox, a.fileName,
                             {.color = deleted ? Pal::muted() : Pal::accent(), .size = 22});
    // The icon has no action of its own, so it is kept out of the tab order.
    icon->setFocusPolicy(Qt::NoFocus);
    h->addWidget(icon, 0, Qt::AlignTop);

    auto *text = new QWidget;
    auto *v = lay::column(text, Space::kXxs);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(Space::kS);
    auto *name = new PlainLabel(a.fileName, deleted ? Tx::bodyMuted() : Tx::bodyStrong());
    name->setObjectName(QStringLiteral("att-name-") + id);
    name->setWordWrap(false);
    name->setMinimumWidth(40);
    // Ignoring the width hint lets a long name give way to the pills instead of widening the row;
    // the tooltip holds the full name.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (deleted) {
        QFont f = name->font();
        f.setStrikeOut(true);
        name->setFont(f);
    }
    name->setToolTip(a.fileName);
    titleRow->addWidget(name, 1);
    titleRow->addWidget(new StatusPill(QStringLiteral("v") + QString::number(a.version),
                                       a.isLatest ? Tone::Info : Tone::Neutral, false, true));
    titleRow->addWidget(new StatusPill(a.kindLabel.isEmpty() ? attachmentKindLabel(a.kind) : a.kindLabel,
                                       a.unconfirmed ? Tone::Warning : Tone::Neutral, false, true));
    if (a.unconfirmed) {
        auto *pill = new StatusPill(orv::tr("f2g.att.unconfirmed"), Tone::Warning, false, true);
        pill->setObjectName(QStringLiteral("att-unconfirmed-") + id);
        titleRow->addWidget(pill);
    }
    if (deleted)
        titleRow->addWidget(new StatusPill(orv::tr("f2g.att.deletedPill"), Tone::Neutral, false, true));
    v->addLayout(titleRow);
    auto *detail = new TextLine(attachmentDetailLine(a), Tx::caption().withColor(Pal::muted()));
    detail->setObjectName(QStringLiteral("att-detail-") + id);
    if (!a.sha256.isEmpty())
        detail->setToolTip(QStringLiteral("SHA-256: ") + a.sha256);
    v->addWidget(detail);
    h->addWidget(text, 1);

    // The actions stand in a box of a fixed width, so the pills of every row line up.
    auto *actionBox = new QWidget;
    auto *actionRow = lay::row(actionBox, Space::kXxs);
    actionRow->addStretch(1);
    if (!deleted) {
        // The callbacks hold a weak pointer and a copy of the attachment. A reference would
        // dangle, because rebuild() passes rows from a temporary sorted list that is gone after
        // its loop.
        QPointer<AttachmentsPanel> self(this);
        actionRow->addWidget(new IconBtn(Glyph::Search, orv::tr("f2g.att.view"),
                                         {.key = QStringLiteral("att-view-") + id, .onPressed = [self, a] {
                                              if (self)
                                                  spawn(self->view(a), "view an attachment");
                                          }}));
        actionRow->addWidget(
            new IconBtn(Glyph::Download, orv::tr("f2g.att.download"),
                        {.key = QStringLiteral("att-download-") + id, .onPressed = [self, a] {
                             if (self)
                                 spawn(self->download(a), "save an attachment");
                         }}));
        // Only the latest version of a file can be replaced, while deletion below is offered for
        // each version not yet deleted.
        if (changesAllowed() && a.isLatest) {
            actionRow->addWidget(
                new IconBtn(Glyph::Refresh, orv::tr("f2g.att.newVersion"),
                            {.key = QStringLiteral("att-version-") + id, .onPressed = [self, a] {
                                 if (self)
                                     spawn(self->upload(a), "attach a new version");
                             }}));
        }
        if (changesAllowed()) {
            actionRow->addWidget(
                new IconBtn(Glyph::Close, orv::tr("f2g.att.delete"),
                            {.key = QStringLiteral("att-delete-") + id, .onPressed = [self, a] {
                                 if (self)
                                     spawn(self->remove(a), "delete an attachment");
                             }}));
        }
    }
    // Room is kept for the full set of buttons even where a row has fewer; the stretch pushes
    // those to the right. If a button were 28 wide and the spacing 2, four slots would take 4 * 28
    // + 3 * 2 = 118.
    const int slots = changesAllowed() ? 4 : 2;
    // A temporary button is made just to measure the width, so the box follows the real size of
    // IconBtn.
    const int slot = IconBtn(Glyph::Search, QString()).sizeHint().width();
    actionBox->setFixedWidth(slots * slot + (slots - 1) * actionRow->spacing());
    h->addWidget(actionBox);
    return line;
}

} // namespace orv
