/*
 * Takes one bank statement through a wizard: choose account and file, map the columns, check the
 * rows, then commit and follow the result. The page keeps its state in members, and rebuild()
 * draws the step that step() derives from them, so a handler changes state first and rebuilds
 * afterwards. Records reach m_import from an upload, an action, a load or a poll, and
 * m_importGeneration lets a load or poll that was overtaken drop its answer. Writes go through
 * KeyedWrite objects, and isBusy() keeps a second one from starting. The page reports to its
 * opener, through leave(), whether anything changed.
 */
#include "screens/bank/import/bank_import_screen.h"

#include "api/api_error.h"
#include "api/models/accounts.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/orv_api.h"
#include "api/paged.h"
#include "api/safe_file_name.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/file_pick.h"
#include "platform/file_saving.h"
#include "platform/spawn.h"
#include "platform/file_pick_widget.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/select_field.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/error_text.h"
#include "widgets/layout_kit.h"
#include "widgets/list/col.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/state_box.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"
#include "widgets/tone.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

// Lays widgets in one row, with the stretch in front for right alignment or behind for left. Null
// entries are skipped, so a caller can pass a button that exists only in some states, as
// mappingStep() does with its back button.
QWidget *impRow(std::initializer_list<QWidget *> widgets, bool rightAligned, int spacing = 8)
{
    auto *w = new QWidget;
    auto *row = lay::row(w, spacing);
    if (rightAligned)
        row->addStretch(1);
    for (QWidget *child : widgets)
        if (child)
            row->addWidget(child);
    if (!rightAligned)
        row->addStretch(1);
    return w;
}

// Builds a label that wraps by default; a caller that needs one line has to switch wrapping off
// again, as fileStep() does for the file name. The key becomes the object name only when it is not
// empty.
PlainLabel *impLabel(const QString &text, const TextStyle &style = Tx::body(), const QString &key = {})
{
    auto *l = new PlainLabel(text, style);
    l->setWordWrap(true);
    if (!key.isEmpty())
        l->setObjectName(key);
    return l;
}

// Codes other than the three named ones, "auto" among them, get the translated automatic label.
QString impFormatLabel(const QString &format)
{
    if (format == u"csv")
        return QStringLiteral("CSV");
    if (format == u"1c")
        return QStringLiteral("1C (txt)");
    if (format == u"xlsx")
        return QStringLiteral("XLSX");
    return orv::tr("imp.format.auto");
}

} // namespace

// Sets up what lives as long as the page: the timer, the upload write, the path field and the
// column that holds the current content. m_column has to exist before rebuild(), which adds the
// content to it. Without a given file picker the system one is used.
BankImportScreen::BankImportScreen(Services &services, std::optional<qint64> importId,
                                   std::shared_ptr<FilePick> pick, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_pick(pick ? std::move(pick) : std::make_shared<SystemFilePick>())
    , m_accounts(std::make_unique<std::vector<Account>>())
    , m_import(std::make_unique<std::optional<BankImport>>())
    , m_autoMatch(std::make_unique<std::optional<AutoMatchResult>>())
    , m_uploadWrite(new KeyedWrite(services, this))
    , m_poll(new QTimer(this))
    , m_pathEdit(new QLineEdit)
{
    // The path field is created once, without a parent, and moves into each new content that shows
    // it. That way the typed text survives a rebuild.
    setObjectName(QStringLiteral("bank-import"));
    // The timer is only configured here; setImport() starts it when a record is being committed.
    m_poll->setInterval(1500);
    connect(m_poll, &QTimer::timeout, this, [this] {
        // One request at a time: a tick while the last one is open waits for the next tick.
        if (!m_pollInFlight)
            spawn(pollOnce(), "import poll");
    });
    m_pathEdit->setObjectName(QStringLiteral("imp-path"));
    m_pathEdit->setPlaceholderText(orv::tr("imp.file.path"));
    auto *body = new QWidget;
    m_column = lay::column(body, Space::kXl);
    auto *outer = lay::column(this);
    outer->addWidget(new PageBody(body, true));
    rebuild();
    // Loading starts from the event loop, after the constructor has returned. The first rebuild()
    // above therefore shows the file step with no accounts yet, and init() redraws it when they
    // arrive.
    QTimer::singleShot(0, this, [this, importId] { spawn(init(importId), "import wizard start"); });
}

// The path field and the rows list can be without a parent at this moment, so no widget would
// delete them. If they do stand in the content, deleting them here first takes them out of their
// parent, so they are not deleted twice. Deleting a null list does nothing.
BankImportScreen::~BankImportScreen()
{
    m_poll->stop();
    delete m_pathEdit;
    delete m_rowsList.data();
}

// Pushes the page and waits until it is closed. A page that closes without a result counts as
// false, meaning that the opener has nothing to reload.
QCoro::Task<bool> BankImportScreen::open(QWidget *context, Services &services, std::optional<qint64> importId,
                                         std::shared_ptr<FilePick> pick)
{
    auto *page = new BankImportScreen(services, importId, std::move(pick));
    const QVariant result = co_await pushPageRaw(context, orv::tr("imp.title"), page);
    co_return result.isValid() && result.toBool();
}

// Redraws the check step when the width crosses the limit, since the panel's columns are arranged
// only while it is built. The redraw is queued so that the content is not replaced in the middle
// of a resize.
void BankImportScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The check step's panel puts its columns side by side from 900 px.
    if (step() == 3 && (width() >= 900) != m_wideChecks)
        QTimer::singleShot(0, this, [this] {
            // Checked again because several resizes can queue several calls. Going from 890 to 910
            // and 930 px queues two; the first rebuild sets m_wideChecks to true, and the second
            // call then finds nothing to do.
            if (step() == 3 && (width() >= 900) != m_wideChecks)
                rebuild();
        });
}

// Refuses the plain pop in every case and queues leave() instead, because only leave() hands
// m_changed to the opener. Returning true here would close the page without that result.
bool BankImportScreen::mayPop()
{
    QTimer::singleShot(0, this, [this] { leave(m_changed); });
    return false;
}

// Closes the page with the given result. m_leaving stops a second call while the pop is under way,
// and is cleared again if there is no page stack or the stack refuses, so that a later attempt can
// go through.
void BankImportScreen::leave(bool result)
{
    if (m_leaving)
        return;
    m_leaving = true;
    m_poll->stop();
    if (PageStack *stack = PageStack::of(this); stack && stack->popPage(this, QVariant(result)))
        return;
    m_leaving = false;
}

// Empty until a record is installed. The reference points at the page's own storage, so its
// content changes with the next upload, action, load or poll.
const std::optional<BankImport> &BankImportScreen::currentImport() const
{
    return *m_import;
}

// The step is derived, not stored: it follows from the record, null when there is none, and from
// the flag that the mapping is being edited. Changing either one and calling rebuild() is how the
// page moves between steps.
int BankImportScreen::step() const
{
    return importStep(m_import->has_value() ? &**m_import : nullptr, m_mappingEdit);
}

bool BankImportScreen::isPolling() const
{
    return m_poll->isActive();
}

void BankImportScreen::setPollInterval(std::chrono::milliseconds interval)
{
    m_poll->setInterval(int(interval.count()));
}

// Fetches the accounts first and the requested import second, so that the file step is usable even
// when the import then fails to load. An ApiError from either request ends as the page's error
// banner.
QCoro::Task<> BankImportScreen::init(std::optional<qint64> importId)
{
    // The page can be deleted while a request is open. Each coroutine that touches members after a
    // wait checks a QPointer like this one first; without it, the code would resume on a dead
    // object.
    QPointer self(this);
    OrvApi *api = m_services.api;
    try {
        std::vector<Account> all = co_await api->bankAccounts();
        if (!self)
            co_return;
        m_accounts->clear();
        // A statement can be loaded only into an active soʻm account that is not a transit
        // account, so the others never enter the choice.
        for (Account &a : all)
            if (a.isActive && a.isUzs() && !a.isTransit())
                m_accounts->push_back(std::move(a));
        // The first account is a default only: a choice that is already there stays. With no
        // suitable account m_accountId stays empty, and that keeps the upload disabled.
        if (!m_accountId && !m_accounts->empty())
            m_accountId = m_accounts->front().ref.id;
        rebuild();
        if (importId)
            co_await loadImport(*importId);
    } catch (const ApiError &e) {
        if (self) {
            m_error = errorDisplayText(e);
            rebuild();
        }
    }
}

// Loads a record and installs it unless a newer one came in between. Errors are not caught here;
// init() and reopen() both turn an ApiError into the banner.
QCoro::Task<> BankImportScreen::loadImport(qint64 id)
{
    QPointer self(this);
    // Example: the generation is 4 when the request starts, and an upload finishes meanwhile and
    // makes it 5. The answer then finds 4 against 5 and is dropped, so it can't cover the uploaded
    // record.
    const quint64 generation = m_importGeneration;
    BankImport loaded = co_await m_services.api->bankImport(id);
    // A record installed meanwhile (an upload, an action) is newer than this answer.
    if (self && generation == m_importGeneration)
        setImport(loaded);
}

// Installs a record and derives from it what the page shows: the mapping, whether it is being
// edited, the row view and the polling. Uploads, actions and loads come through here; pollOnce()
// replaces the record on its own and leaves the mapping and the row view alone.
void BankImportScreen::setImport(const BankImport &import)
{
    // Raised before anything else, so that loads and polls already under way see that their answer
    // is outdated. The number is also part of the rows list's key, so a new record gets a fresh
    // list.
    ++m_importGeneration;
    *m_import = import;
    // A saved mapping wins; the suggested one is only the starting point while none is saved.
    m_mapping = import.mapping.isEmpty() ? import.suggestedMapping : import.mapping;
    m_mappingEdit = import.status == BankImportStatus::NeedsMapping;
    // The check step opens on the rejected rows if there are any, otherwise on the valid ones. For
    // example, 40 valid and 2 rejected opens "rejected". In any other status the chosen view stays
    // as it was.
    if (import.status == BankImportStatus::Parsed)
        m_rowView = import.rows.rejected > 0 ? QStringLiteral("rejected") : QStringLiteral("valid");
    // Stopped first for every status, then started only for Committing. A record that is finished
    // or waits for the user is not polled.
    m_poll->stop();
    if (import.status == BankImportStatus::Committing)
        m_poll->start();
    rebuild();
}

// Asks once for the record being committed and redraws only if something visible changed. The
// timer calls it and skips its tick while m_pollInFlight is set, so each path that leaves a living
// page has to clear that flag.
QCoro::Task<> BankImportScreen::pollOnce()
{
    if (!m_import->has_value())
        co_return;
    QPointer self(this);
    // Id and generation are taken before the wait and compared after it. Both are needed because
    // the page may have moved on to another record while the request was open.
    const qint64 id = (*m_import)->id;
    const quint64 generation = m_importGeneration;
    m_pollInFlight = true;
    ++m_pollRequests;
    try {
        BankImport fresh = co_await m_services.api->bankImport(id);
        if (!self)
            co_return;
        // Cleared before the checks below, because they can return early; a flag left set would
        // silence all later ticks.
        m_pollInFlight = false;
        // Dropped when another record was installed since this poll started.
        if (generation != m_importGeneration || !m_import->has_value() || (*m_import)->id != id)
            co_return;
        // The first answer with another status ends the polling. That answer also differs from the
        // shown status, so it gets past the comparison below and is drawn.
        if (fresh.status != BankImportStatus::Committing)
            m_poll->stop();
        const BankImport &shown = **m_import;
        // An answer that shows nothing new leaves the page as it is (no redraw under the pointer).
        const bool same = fresh.status == shown.status && fresh.progress.stage == shown.progress.stage &&
                          fresh.progress.done == shown.progress.done &&
                          fresh.progress.total == shown.progress.total &&
                          fresh.rows.committed == shown.rows.committed && fresh.error == shown.error;
        if (same)
            co_return;
        // Counts as a newly installed record too, so a slower loadImport() started earlier can't
        // put an older state back.
        ++m_importGeneration;
        *m_import = std::move(fresh);
        rebuild();
    } catch (...) {
        // A failed poll changes nothing; the next tick asks again.
        if (self)
            m_pollInFlight = false;
    }
}

// True while the upload or one of the actions is being sent. The actions have separate writes, so
// this loop is what keeps the page to one write at a time.
bool BankImportScreen::isBusy() const
{
    if (m_uploadWrite->isBusy())
        return true;
    for (const auto &[action, write] : m_writes)
        if (write->isBusy())
            return true;
    return false;
}

const KeyedWrite &BankImportScreen::uploadWrite() const
{
    return *m_uploadWrite;
}

// Gives each action its own KeyedWrite, created at its first use and owned by the page. The
// reference into the map matters: assigning through it stores the new object, so the next call for
// that action finds it, and no null entry is left for isBusy() to trip over.
KeyedWrite *BankImportScreen::writeFor(Action action)
{
    KeyedWrite *&write = m_writes[int(action)];
    if (!write)
        write = new KeyedWrite(m_services, this);
    return write;
}

// Takes over a chosen file unless an upload has locked the inputs. A file over the limit is kept
// as well, so its name and size stay visible beside the error, while fileStep() and upload() both
// refuse to send it.
void BankImportScreen::setFile(const PickedFile &file)
{
    if (m_uploadWrite->inputsLocked())
        return;
    m_file = std::make_unique<PickedFile>(file);
    if (file.tooLarge || file.size > kMaxFileBytes)
        m_error = ApiError::knownMessages().valueOr(QStringLiteral("FILE_TOO_LARGE"),
                                                    orv::tr("c.err.FILE_TOO_LARGE"));
    else
        m_error.reset();
    // The link to an earlier import belongs to the file that was refused before, so it goes when
    // another file is chosen.
    m_earlierId.reset();
    rebuild();
}

// Opens the file dialog and passes the choice to setFile(). Closing the dialog without a file
// changes nothing. If picking fails, the page offers a field for typing the path instead.
QCoro::Task<> BankImportScreen::pickFile()
{
    QPointer self(this);
    // A copy of the shared pointer keeps the picker alive during the dialog, even if the page that
    // owns it is closed.
    std::shared_ptr<FilePick> pick = m_pick;
    try {
        std::optional<PickedFile> file = co_await pick->pick();
        if (!self || !file)
            co_return;
        setFile(*file);
    } catch (...) {
        if (self) {
            m_manualPath = true;
            rebuild();
        }
    }
}

// Reads the file at a typed path, with the same size limit as a picked one. Nothing is awaited, so
// no check for a deleted page is needed; the co_return at the end is what makes the function a
// coroutine that spawn() can take.
QCoro::Task<> BankImportScreen::loadPath(QString path)
{
    try {
        setFile(FilePick::fromPath(path, kMaxFileBytes));
    } catch (...) {
        m_error = orv::tr("imp.file.pathError");
        rebuild();
    }
    co_return;
}

// Sends the chosen file and, on success, moves on with the record that comes back. On failure it
// shows the answer's text and, if the error names an import made earlier, a button that opens it.
QCoro::Task<> BankImportScreen::upload()
{
    // The same conditions that enable the button, repeated here along with the busy check, because
    // a press can still arrive after the state has changed.
    if (!m_file || !m_accountId || m_file->tooLarge || m_file->size > kMaxFileBytes || isBusy())
        co_return;
    QPointer self(this);
    // Everything the request needs is copied before the wait, so later changes to the page's
    // choices don't reach a request that is already built.
    const qint64 account = *m_accountId;
    const QByteArray bytes = m_file->bytes;
    const QString name = m_file->name;
    const QString format = m_format;
    // Describes the upload in one string, such as "7|auto|may.csv|" followed by the digest in hex.
    // The digest stands for the content: a corrected file with the same name, account and format
    // gives a different payload.
    const QString payload = QString::number(account) + u'|' + format + u'|' + name + u'|' +
                            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    OrvApi *api = m_services.api;
    // Captures values and the api pointer but not the page, so the call does not depend on the
    // page still being there.
    auto call = [api, account, bytes, name, format](WriteKey key) {
        return api->createBankImport(account, bytes, name, format, std::move(key));
    };
    // The write is started before rebuild() and awaited after it. The redrawn step reads isBusy()
    // and inputsLocked(), so drawing it first would show the form as if nothing were being sent.
    auto uploading = m_uploadWrite->send(payload, std::move(call));
    m_error.reset();
    m_earlierId.reset();
    rebuild();
    const WriteAnswer<BankImport> answer = co_await std::move(uploading);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    // The server now holds an import that the opener doesn't know about, so the page reports a
    // change even if the user leaves before committing.
    if (answer.end == WriteEnd::Done) {
        m_changed = true;
        setImport(*answer.value);
        co_return;
    }
    m_error = answer.text();
    // Not every failed write carries an error object, and its details need not name an earlier
    // import; without one the banner appears with no button.
    if (answer.error)
        m_earlierId = earlierImportId(answer.error->details);
    rebuild();
}

// Runs one action on the current record: saving the mapping, commit, resume, cancel or auto-match.
// All but auto-match answer with a new record, which goes to setImport(); auto-match answers with
// counts, which are kept beside the record.
QCoro::Task<> BankImportScreen::act(Action action)
{
    if (!m_import->has_value() || isBusy())
        co_return;
    QPointer self(this);
    const BankImport import = **m_import;
    const qint64 id = import.id;
    // Resuming repeats the consent stored with the import. The checkbox counts for a first commit
    // only, since it may show something else by the time a commit is resumed.
    const bool acceptPartial = action == Action::Resume ? import.partialAccepted : m_acceptPartial;
    const OrderedMap<QString> columns = importMappedColumns(m_mapping);
    const Json options = importMappingOptions(columns, import.mappingOptions);
    // The payload contains what distinguishes one request from another. Committing import 42 gives
    // "42+partial" with consent and "42-partial" without; saving a mapping adds the options and
    // columns as JSON; cancel and auto-match need the id alone.
    QString payload = QString::number(id);
    if (action == Action::SaveMapping) {
        Json body = options;
        for (const auto &[field, column] : columns)
            body["columns"][field.toStdString()] = column.toStdString();
        payload += QString::fromStdString(body.dump());
    } else if (action == Action::Commit || action == Action::Resume) {
        payload += acceptPartial ? QStringLiteral("+partial") : QStringLiteral("-partial");
    }
    OrvApi *api = m_services.api;
    KeyedWrite *write = writeFor(action);
    std::optional<BankImport> record;
    std::optional<AutoMatchResult> matched;
    WriteReport end;
    // Auto-match has its own branch because its answer has another type. Both branches take the
    // value out first and then reduce the answer to a WriteReport, so the handling of the outcome
    // below is shared.
    if (action == Action::AutoMatch) {
        auto matching = write->send(payload, [api, id](WriteKey key) { return api->autoMatchBankImport(id, std::move(key)); });
        m_error.reset();
        rebuild();
        WriteAnswer<AutoMatchResult> answer = co_await std::move(matching);
        matched = std::move(answer.value);
        end = std::move(answer);
    } else {
        // One callable serves the four actions that answer with a record. The last return is
        // reached by Cancel alone, since the other three have returned before and AutoMatch never
        // gets into this branch.
        auto call = [api, id, acceptPartial, columns, options, action](WriteKey key) {
            if (action == Action::SaveMapping)
                return api->updateBankImportMapping(id, columns, std::move(key), options);
            // Resuming writes too, under its own std::move(key), like the commit.
            if (action == Action::Commit || action == Action::Resume)
                return api->commitBankImport(id, acceptPartial, std::move(key));
            return api->cancelBankImport(id, std::move(key));
        };
        // Started before the redraw, as in upload(), so that the buttons come up busy.
        auto acting = write->send(payload, std::move(call));
        m_error.reset();
        rebuild();
        WriteAnswer<BankImport> answer = co_await std::move(acting);
        record = std::move(answer.value);
        end = std::move(answer);
    }
    if (!self || end.end == WriteEnd::Skipped)
        co_return;
    // On failure the record stays as it was, so the user remains on the same step with the error
    // above it and can try again.
    if (end.end != WriteEnd::Done) {
        m_error = end.text();
        rebuild();
        co_return;
    }
    // A record means one of the four import actions succeeded. Commit and Cancel are marked as
    // changes for the opener; then the new status decides the step and whether polling begins.
    if (record) {
        if (action == Action::Commit || action == Action::Cancel)
            m_changed = true;
        setImport(*record);
    } else {
        *m_autoMatch = matched;
        rebuild();
    }
}

// Asks before cancelling. act() checks the record and the busy state again, which matters because
// both can change while the dialog is open.
QCoro::Task<> BankImportScreen::askCancel()
{
    if (!m_import->has_value() || isBusy())
        co_return;
    QPointer self(this);
    const bool ok = co_await confirmDialog(this, orv::tr("imp.cancel.title"), orv::tr("imp.cancel.text"),
                                           orv::tr("imp.cancel"), true);
    if (ok && self)
        co_await act(Action::Cancel);
}

// Fetches the statement as it was uploaded and saves it under a cleaned name, then shows the saved
// path. Id and name are read before the first wait, because the record can be replaced during the
// download.
QCoro::Task<> BankImportScreen::downloadFile()
{
    if (!m_import->has_value())
        co_return;
    QPointer self(this);
    const qint64 id = (*m_import)->id;
    const QString serverName = (*m_import)->fileName;
    // Only txt and xlsx are kept as extensions, compared in lower case; everything else becomes
    // csv. So "May.XLSX" is saved as xlsx, while "may.dat" or a name without an extension is saved
    // as csv.
    const QString suffix = QFileInfo(serverName).suffix().toLower();
    const QString ext = (suffix == u"txt" || suffix == u"xlsx") ? suffix : QStringLiteral("csv");
    const QString name = safeFileName(serverName, ext, QStringLiteral("statement"));
    // A saver supplied by the services takes precedence; the platform's own is used when none is
    // set.
    const SaveToDownloads save = m_services.saveToDownloads ? m_services.saveToDownloads : platformSaver();
    try {
        const QByteArray bytes = co_await m_services.api->bankImportFile(id);
        // A statement holds the firm's bank movements: for the owner's eyes only.
        const QString path = co_await save(name, bytes, FileReaders::OwnerOnly);
        if (self)
            Toast::show(this, QDir::toNativeSeparators(path), Tone::Success);
    } catch (const ApiError &e) {
        if (self)
            Toast::show(this, errorDisplayText(e), Tone::Danger);
    } catch (const std::exception &e) {
        if (self)
            Toast::show(this, QString::fromUtf8(e.what()), Tone::Danger);
    }
}

// Clears everything tied to the current record, draws the empty page and then loads the other
// import.
void BankImportScreen::reopen(qint64 id)
{
    // The earlier import opens in this same page, so its result still reaches the opener.
    ++m_importGeneration;
    // Raising the generation and stopping the timer come before the load, so an answer still under
    // way for the old record is dropped, while loadImport() starts from the new number.
    m_poll->stop();
    m_import->reset();
    m_autoMatch->reset();
    m_error.reset();
    m_earlierId.reset();
    m_mappingEdit = false;
    m_mapping = {};
    m_rowView = QStringLiteral("valid");
    rebuild();
    QPointer self(this);
    // The lambda captures nothing and receives its values as parameters. A coroutine copies its
    // parameters into its own frame, while captures would stay in the lambda object, which is gone
    // after this statement.
    spawn(
        [](QPointer<BankImportScreen> screen, qint64 importId) -> QCoro::Task<> {
            if (!screen)
                co_return;
            try {
                co_await screen->loadImport(importId);
            } catch (const ApiError &e) {
                // The pointer is checked again after the wait, since the page may have closed
                // while the import was loading.
                if (screen) {
                    screen->m_error = errorDisplayText(e);
                    screen->rebuild();
                }
            }
        }(self, id),
        "reopen import");
}

// Replaces the whole content with a fresh one for the current step. It takes everything from the
// members, so it can be called after any change; what must survive, such as the typed path and the
// rows list, is moved out of the old content first.
void BankImportScreen::rebuild()
{
    if (m_content) {
        // Kept widgets outlive the content they stood in.
        m_pathEdit->setParent(nullptr);
        if (m_rowsList)
            m_rowsList->setParent(nullptr);
        // Out of the tree at once (lookups by name must not find the old page), deleted once the
        // handler that asked for the rebuild has returned.
        m_content->hide();
        // Taking the content out of the tree also removes it from m_column's layout, so the old
        // and the new content are never laid out together.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget;
    auto *col = lay::column(m_content, Space::kXl);

    const BankImport *imp = m_import->has_value() ? &**m_import : nullptr;
    QWidget *pill = nullptr;
    if (imp) {
        const auto [label, tone] = importStatus(imp->status);
        pill = new StatusPill(label, tone, true);
        pill->setObjectName(QStringLiteral("imp-status"));
    }
    const QString subtitle = imp ? orv::tr("imp.subtitle.job", {{QStringLiteral("id"), imp->id},
                                                                {QStringLiteral("file"), imp->fileName}})
                                 : orv::tr("imp.subtitle");
    col->addWidget(new PageHeader(orv::tr("imp.title"), subtitle, {}, pill));
    // Evaluated once and used for both the stepper and the switch, so the marked step and the body
    // shown always match.
    const int current = step();
    col->addWidget(stepper(current));
    if (m_error) {
        QWidget *action = nullptr;
        // The button for the earlier import appears only inside an error banner. The id is copied
        // into the handler because reopen() clears m_earlierId.
        if (m_earlierId) {
            const qint64 earlier = *m_earlierId;
            action =
                new Btn(orv::tr("imp.openPrev"), BtnKind::Secondary,
                        {.dense = true, .key = QStringLiteral("imp-open-prev"), .onPressed = [this, earlier] {
                             reopen(earlier);
                         }});
        }
        auto *banner = new InfoBanner(*m_error, Tone::Danger, Glyph::ErrorCircle, action);
        banner->setObjectName(QStringLiteral("imp-error"));
        col->addWidget(banner);
    }
    // The mapping, check and result steps read the record without testing for it, so they may be
    // reached only when m_import holds one. Only the file step works without it.
    switch (current) {
    case 1:
        col->addWidget(fileStep());
        break;
    case 2:
        col->addWidget(mappingStep());
        break;
    case 3:
        col->addWidget(previewStep());
        break;
    default:
        col->addWidget(resultStep());
        break;
    }
    col->addStretch(1);
    m_column->addWidget(m_content);
    // If the new step did not take the rows list in, it still has no parent and would stay behind
    // unseen. It is deleted and its key cleared, so the check step builds a new one next time.
    if (m_rowsList && !m_rowsList->parent()) {
        delete m_rowsList.data();
        m_rowsListKey.clear();
    }
    // Emitted last, when the new content is complete and in the layout, so a listener can look up
    // its widgets by name.
    Q_EMIT rebuilt();
}

// Draws four numbered chips with a connecting line before each except the first. With current = 3,
// chips 1 and 2 get a check mark, 3 the filled dot and 4 the empty one; the lines leading to 2 and
// 3 are strong and the one to 4 is pale.
QWidget *BankImportScreen::stepper(int current)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("imp-stepper"));
    auto *row = lay::row(w, Space::kM);
    const char *keys[] = {"imp.step.file", "imp.step.mapping", "imp.step.check", "imp.step.commit"};
    for (int i = 1; i <= 4; ++i) {
        if (i > 1) {
            auto *line = new QFrame;
            line->setFixedHeight(2);
            line->setMinimumWidth(24);
            // A plain frame does not paint its palette's window colour by itself; without this the
            // line would keep its parent's background.
            line->setAutoFillBackground(true);
            QPalette p = line->palette();
            p.setColor(QPalette::Window, i <= current ? toneStrong(Tone::Info) : toneSoft(Tone::Neutral));
            line->setPalette(p);
            row->addWidget(line, 1);
        }
        const QString mark =
            i < current ? QStringLiteral("✓ ") : (i == current ? QStringLiteral("● ") : QStringLiteral("○ "));
        const Tone tone = i <= current ? Tone::Info : Tone::Neutral;
        auto *chip =
            new StatusPill(mark + QString::number(i) + QStringLiteral(". ") + orv::tr(keys[i - 1]), tone);
        chip->setObjectName(QStringLiteral("imp-step-") + QString::number(i));
        row->addWidget(chip);
    }
    return w;
}

// Builds the form for account, format and file. The handlers test inputsLocked() themselves,
// because the format tabs and the pick button are not disabled while an upload holds the inputs.
QWidget *BankImportScreen::fileStep()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("imp-file-step"));
    auto *col = lay::column(w, Space::kL);
    col->addWidget(impLabel(orv::tr("imp.file.title"), Tx::panelTitle()));
    col->addWidget(impLabel(orv::tr("imp.file.text"), Tx::bodyMuted()));

    SelectField<qint64>::Options accounts;
    for (const Account &a : *m_accounts) {
        // The label joins the name and the masked number with a dot, and is the name alone when
        // the account has no number.
        QString label = a.ref.name;
        if (!a.accountMasked.isEmpty())
            label += QStringLiteral(" · ") + a.accountMasked;
        accounts.emplace_back(a.ref.id, label);
    }
    auto *account = new SelectField<qint64>(m_accountId, accounts, [this](const qint64 &id) {
        if (m_uploadWrite->inputsLocked())
            return;
        m_accountId = id;
        rebuild();
    });
    account->setObjectName(QStringLiteral("imp-account"));
    account->setEnabled(!m_uploadWrite->inputsLocked());
    SegmentTabs<QString>::Items formats;
    for (const char *f : {"auto", "csv", "1c", "xlsx"})
        formats.emplace_back(QString::fromLatin1(f), impFormatLabel(QString::fromLatin1(f)));
    auto *format = new SegmentTabs<QString>(formats, m_format, [this](const QString &f) {
        if (m_uploadWrite->inputsLocked())
            return;
        m_format = f;
        rebuild();
    });
    format->setObjectName(QStringLiteral("imp-format"));
    auto *choices = new QWidget;
    auto *choiceRow = lay::row(choices, Space::kXl);
    choiceRow->addWidget(new FieldBox(orv::tr("imp.account"), account, true), 1);
    choiceRow->addWidget(new FieldBox(orv::tr("imp.format"), format, false), 1);
    col->addWidget(choices);

    auto *pick = Btn::secondary(orv::tr("imp.file.pick"),
                                {.icon = Glyph::Plus, .key = QStringLiteral("imp-pick"), .onPressed = [this] {
                                     if (!m_uploadWrite->inputsLocked())
                                         spawn(pickFile(), "pick statement");
                                 }});
    PlainLabel *name = nullptr;
    if (m_file)
        name = impLabel(m_file->name + QStringLiteral(" · ") + importSizeText(m_file->size), Tx::body(),
                        QStringLiteral("imp-file-name"));
    else
        name = impLabel(orv::tr("imp.file.none"), Tx::bodyMuted(), QStringLiteral("imp-file-name"));
    // A file name can be long. Without wrapping and with its width hint ignored, the label takes
    // the space left beside the button instead of widening the page; the minimum keeps a part of
    // it visible.
    name->setWordWrap(false);
    name->setMinimumWidth(40);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *fileRow = new QWidget;
    auto *fr = lay::row(fileRow);
    fr->addWidget(pick);
    fr->addWidget(name, 1);
    col->addWidget(new FieldBox(orv::tr("imp.file"), fileRow, true));

    // Appears once picking a file has failed. m_manualPath is not reset, so the field stays
    // available for the rest of the page's life.
    if (m_manualPath) {
        auto *load = Btn::secondary(orv::tr("imp.file.load"),
                                    {.key = QStringLiteral("imp-path-load"), .onPressed = [this] {
                                         spawn(loadPath(m_pathEdit->text()), "load path");
                                     }});
        auto *pathRow = new QWidget;
        auto *pr = lay::row(pathRow);
        pr->addWidget(m_pathEdit, 1);
        pr->addWidget(load);
        col->addWidget(pathRow);
    }
    col->addWidget(new InfoBanner(orv::tr("imp.file.note"), Tone::Info, Glyph::Padlock));
    // Needs a file within the limit and an account. A running write is not part of this: it is
    // shown through the button's busy state and refused in upload().
    const bool canUpload = m_file && m_accountId && !m_file->tooLarge && m_file->size <= kMaxFileBytes;
    auto *up = Btn::primary(orv::tr("imp.upload"),
                            {.busy = isBusy(), .key = QStringLiteral("imp-upload"), .onPressed = [this] {
                                 spawn(upload(), "upload statement");
                             }});
    up->setEnabled(canUpload);
    col->addWidget(impRow({up}, true));
    return w;
}

// Lets the user say which file column holds which field. Each choice goes into m_mapping and stays
// local until SaveMapping sends it; the rebuild after a choice refreshes the hint and the apply
// button. Needs a record in m_import.
QWidget *BankImportScreen::mappingStep()
{
    const BankImport &imp = **m_import;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("imp-mapping"));
    auto *col = lay::column(w, Space::kL);
    col->addWidget(impLabel(orv::tr("imp.map.title"), Tx::panelTitle()));
    col->addWidget(impLabel(orv::tr("imp.map.text"), Tx::bodyMuted()));
    if (imp.headers.isEmpty())
        col->addWidget(new InfoBanner(orv::tr("imp.map.noHeaders"), Tone::Warning, Glyph::WarningTriangle));
    if (!imp.sample.empty()) {
        col->addWidget(impLabel(orv::tr("imp.map.sample"), Tx::fieldLabel()));
        auto *lines = new QWidget;
        auto *lc = new QVBoxLayout(lines);
        lc->setContentsMargins(Space::kM, Space::kS, Space::kM, Space::kS);
        lc->setSpacing(Space::kXxs);
        // Cells are joined in one line and numbered from 1, so a row with three cells reads "1: …
        // ·  2: …  ·  3: …". The file's own row number stands in front in a column of fixed width.
        for (const ImportSampleRow &row : imp.sample) {
            QStringList cells;
            for (qsizetype i = 0; i < row.cells.size(); ++i)
                cells << QString::number(i + 1) + QStringLiteral(": ") + row.cells.at(i);
            auto *no = new PlainLabel(QString::number(row.rowNo), Tx::cellMuted());
            no->setFixedWidth(36);
            auto *text = new PlainLabel(cells.join(QStringLiteral("  ·  ")), Tx::cell());
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto *sampleRow = new QWidget;
            auto *sr = lay::row(sampleRow);
            sr->addWidget(no);
            sr->addWidget(text, 1);
            lc->addWidget(sampleRow);
        }
        auto *box = new QScrollArea;
        box->setObjectName(QStringLiteral("imp-sample"));
        box->setWidgetResizable(true);
        box->setWidget(lines);
        lc->addStretch(1);
        // As tall as its lines, at most 180 px; more lines scroll.
        box->setFixedHeight(std::min(180, int(imp.sample.size()) * 24 + 16));
        box->setFrameShape(QFrame::StyledPanel);
        col->addWidget(box);
    }
    // The first choice has an empty value and means that the field has no column. Choosing it
    // stores an empty string under the field; the entry is not removed.
    SelectField<QString>::Options choices{{QString(), orv::tr("imp.map.none")}};
    for (const auto &c : importColumnChoices(imp))
        choices.push_back(c);
    auto *fieldsBox = new QWidget;
    auto *flow = new FlowLayout(fieldsBox, 12, 12);
    for (const QString &field : importShownFields(imp)) {
        auto *select = new SelectField<QString>(m_mapping.valueOr(field, QString()), choices,
                                                [this, field](const QString &column) {
                                                    m_mapping.insert(field, column);
                                                    rebuild();
                                                });
        select->setObjectName(QStringLiteral("imp-map-") + field);
        auto *box = new FieldBox(orv::tr(("imp.field." + field).toStdString()), select, field == u"date");
        box->setFixedWidth(280);
        flow->addWidget(box);
    }
    col->addWidget(fieldsBox);
    // Judged from the local choices, not from the saved record, so the hint disappears and the
    // button becomes active as soon as the choices suffice.
    const bool ready = bankMappingReady(m_mapping);
    if (!ready) {
        auto *b = new InfoBanner(orv::tr("imp.map.required"), Tone::Warning, Glyph::WarningTriangle);
        b->setObjectName(QStringLiteral("imp-map-required"));
        col->addWidget(b);
    }
    auto *cancel =
        Btn::secondary(orv::tr("imp.cancel"), {.key = QStringLiteral("imp-cancel"),
                                               .onPressed = [this] { spawn(askCancel(), "cancel import"); }});
    // Going back is possible only if the record has been parsed, that is, if the mapping was
    // opened from the check step. An import that still needs its mapping has no check step to
    // return to, so the button stays null and impRow() leaves it out.
    Btn *back = nullptr;
    if (imp.status == BankImportStatus::Parsed)
        back =
            Btn::secondary(orv::tr("btn.back"), {.key = QStringLiteral("imp-map-back"), .onPressed = [this] {
                                                     m_mappingEdit = false;
                                                     rebuild();
                                                 }});
    auto *apply = Btn::primary(orv::tr("imp.map.apply"),
                               {.busy = isBusy(), .key = QStringLiteral("imp-map-apply"), .onPressed = [this] {
                                    spawn(act(Action::SaveMapping), "save mapping");
                                }});
    apply->setEnabled(ready);
    col->addWidget(impRow({cancel, back, apply}, true));
    return w;
}

// Shows the outcome of parsing before anything is booked: row counts, the checks on the statement,
// the rows themselves and the reasons that hold back a commit. Needs a record in m_import.
QWidget *BankImportScreen::previewStep()
{
    const BankImport &imp = **m_import;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("imp-preview"));
    auto *col = lay::column(w, Space::kL);

    auto *tiles = new QWidget;
    auto *tr_ = lay::row(tiles, Space::kL);
    struct TileSpec
    {
        const char *label;
        qint64 value;
        Tone tone;
        const char *view;
        const char *key;
    };
    // The total has no view, so its tile can't be tapped or selected. The other three switch the
    // rows list to their status, and their view names are the values sent as its status filter.
    const TileSpec specs[] = {
        {"imp.rows.total", imp.rows.total, Tone::Info, nullptr, "imp-total"},
        {"imp.rows.valid", imp.rows.valid, Tone::Success, "valid", "imp-valid"},
        {"imp.rows.rejected", imp.rows.rejected, Tone::Danger, "rejected", "imp-rejected"},
        {"imp.rows.duplicate", imp.rows.duplicate, Tone::Warning, "duplicate", "imp-duplicate"}};
    for (const TileSpec &s : specs) {
        StatTileArgs args;
        args.text = QString::number(s.value);
        args.selected = s.view && m_rowView == QLatin1String(s.view);
        if (s.view) {
            const QString view = QString::fromLatin1(s.view);
            args.onTap = [this, view] {
                m_rowView = view;
                rebuild();
            };
        }
        auto *tile = new StatTile(orv::tr(s.label), s.tone, args);
        tile->setObjectName(QString::fromLatin1(s.key));
        tr_->addWidget(tile, 1);
    }
    col->addWidget(tiles);

    // The three groups should add up to the total. With 7 valid, 2 rejected and 1 duplicate, a
    // total of 10 gives the calm line; a total of 12 gives the red one that shows 12 against 10.
    const qint64 sum = imp.rows.valid + imp.rows.rejected + imp.rows.duplicate;
    PlainLabel *balance = nullptr;
    if (sum == imp.rows.total)
        balance = impLabel(orv::tr("imp.rows.balanced", {{QStringLiteral("total"), imp.rows.total},
                                                         {QStringLiteral("valid"), imp.rows.valid},
                                                         {QStringLiteral("rejected"), imp.rows.rejected},
                                                         {QStringLiteral("dup"), imp.rows.duplicate}}),
                           Tx::bodyMuted(), QStringLiteral("imp-balance-line"));
    else
        balance = impLabel(orv::tr("imp.rows.unbalanced",
                                   {{QStringLiteral("total"), imp.rows.total}, {QStringLiteral("sum"), sum}}),
                           Tx::body().withColor(toneText(Tone::Danger)), QStringLiteral("imp-balance-line"));
    col->addWidget(balance);
    col->addWidget(validationPanel(imp));
    col->addWidget(rowsList(imp));

    // The account match can be true, false or unknown, and only a definite false blocks. A file
    // that names no account passes here and is shown as neutral in the validation panel.
    const bool blocked = imp.validation.accountMatch == false;
    if (blocked) {
        auto *b = new InfoBanner(orv::tr("imp.blocked"), Tone::Danger, Glyph::Close);
        b->setObjectName(QStringLiteral("imp-blocked"));
        col->addWidget(b);
    }
    if (imp.rows.valid <= 0) {
        auto *b = new InfoBanner(orv::tr("imp.empty"), Tone::Danger, Glyph::Close);
        b->setObjectName(QStringLiteral("imp-empty"));
        col->addWidget(b);
    }
    // Consent is asked for only where it can help: a wrong account or a file without valid rows
    // can't be committed with it either. With no rejected rows the text speaks of the balance,
    // otherwise it names the number of rejected rows.
    if (imp.validation.needsConsent(imp.rows) && !blocked && imp.rows.valid > 0) {
        const QString text = imp.rows.rejected == 0
                                 ? orv::tr("imp.partial.balance")
                                 : orv::tr("imp.partial", {{QStringLiteral("n"), imp.rows.rejected}});
        auto *box = new QCheckBox(text);
        box->setObjectName(QStringLiteral("imp-partial"));
        // Set before the signal is connected. The other way round, restoring a checked box would
        // emit toggled and queue a rebuild, whose new box would queue the next one, without end.
        box->setChecked(m_acceptPartial);
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            m_acceptPartial = on;
            // Queued, because the checkbox is still handling its own click and the rebuild takes
            // it out of the page.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        col->addWidget(box);
    }
    auto *note = impLabel(orv::tr("imp.commit.note"), Tx::bodyMuted());
    auto *cancel =
        Btn::secondary(orv::tr("imp.cancel"), {.key = QStringLiteral("imp-cancel"),
                                               .onPressed = [this] { spawn(askCancel(), "cancel import"); }});
    // Without headers there are no named columns to map, so the button is left out. While a write
    // runs, its press does nothing, since the mapping step must not open under an action in
    // progress.
    Btn *edit = nullptr;
    if (!imp.headers.isEmpty())
        edit = Btn::secondary(orv::tr("imp.map.edit"),
                              {.key = QStringLiteral("imp-map-edit"), .onPressed = [this] {
                                   if (isBusy())
                                       return;
                                   m_mappingEdit = true;
                                   rebuild();
                               }});
    auto *commit = Btn::primary(orv::tr("imp.commit", {{QStringLiteral("n"), imp.rows.valid}}),
                                {.busy = isBusy(), .key = QStringLiteral("imp-commit"), .onPressed = [this] {
                                     spawn(act(Action::Commit), "commit import");
                                 }});
    // The consent is passed in along with the record, which is why toggling the checkbox has to
    // rebuild the page: this state is computed only here.
    commit->setEnabled(importCommitAllowed(imp, m_acceptPartial));
    auto *actions = new QWidget;
    auto *ar = lay::row(actions, Space::kM);
    ar->addWidget(note, 1);
    ar->addWidget(cancel);
    if (edit)
        ar->addWidget(edit);
    ar->addWidget(commit);
    col->addWidget(actions);
    return w;
}

// Lists what was found about the statement: account, currency, period, file and signature on one
// side, the balances on the other, and the single issues below. Values that are unknown get a
// neutral or warning text of their own and are not shown as passed or failed.
QWidget *BankImportScreen::validationPanel(const BankImport &imp)
{
    const ImportValidation &v = imp.validation;
    auto *w = new QFrame;
    w->setObjectName(QStringLiteral("imp-validation"));
    w->setFrameShape(QFrame::StyledPanel);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(Space::kXl, Space::kL, Space::kXl, Space::kL);
    col->setSpacing(Space::kM);
    col->addWidget(impLabel(orv::tr("imp.v.title"), Tx::panelTitle()));

    // Puts a label of fixed width before each value, so that the values of one column start at the
    // same place.
    auto line = [](const QString &label, QWidget *value, const QString &key = {}) {
        auto *l = new PlainLabel(label, Tx::bodyMuted());
        l->setFixedWidth(230);
        l->setWordWrap(true);
        auto *r = new QWidget;
        auto *row = lay::row(r, Space::kM);
        row->addWidget(l, 0, Qt::AlignTop);
        row->addWidget(value, 1, Qt::AlignLeft | Qt::AlignVCenter);
        if (!key.isEmpty())
            r->setObjectName(key);
        return r;
    };
    auto pill = [](const QString &text, Tone tone) { return new StatusPill(text, tone); };
    // A missing amount is shown as the given text and not as zero, since a statement without an
    // opening balance is not the same as one that opens at 0.
    auto moneyOr = [](const std::optional<Money> &m, bool green, const QString &none,
                      bool muted) -> QWidget * {
        if (!m)
            return new PlainLabel(none, muted ? Tx::bodyMuted() : Tx::body());
        MoneyTextArgs a;
        a.currency = true;
        a.align = Qt::AlignLeft | Qt::AlignVCenter;
        if (green)
            a.style = Tx::money().withColor(toneText(Tone::Success));
        return new MoneyText(*m, a);
    };

    auto *left = new QWidget;
    auto *lc = lay::column(left);
    {
        // Compared with true and false in turn because the value has a third state, not known,
        // which falls through to the neutral pill. The currency below works the same way.
        QWidget *acc = v.accountMatch == true    ? pill(orv::tr("imp.v.account.ok"), Tone::Success)
                       : v.accountMatch == false ? pill(orv::tr("imp.v.account.bad"), Tone::Danger)
                                                 : pill(orv::tr("imp.v.account.none"), Tone::Neutral);
        QWidget *value = acc;
        if (v.fileAccountMasked && !v.fileAccountMasked->isEmpty())
            value = impRow(
                {acc, new PlainLabel(orv::tr("imp.v.inFile") + QStringLiteral(": ") + *v.fileAccountMasked,
                                     Tx::bodyMuted())},
                false);
        lc->addWidget(line(orv::tr("imp.v.account"), value, QStringLiteral("imp-v-account")));
        QWidget *cur = v.currencyOk == true    ? pill(QStringLiteral("UZS"), Tone::Success)
                       : v.currencyOk == false ? pill(orv::tr("imp.v.currency.bad"), Tone::Danger)
                                               : pill(orv::tr("imp.v.currency.none"), Tone::Neutral);
        lc->addWidget(line(orv::tr("imp.v.currency"), cur));
        // The start decides: without it the period is a dash, and with a start but no end the
        // range is formatted with an open end.
        const QString period =
            v.periodFrom ? Fmt::dayRange(v.periodFrom->date(),
                                         v.periodTo ? std::optional<QDate>(v.periodTo->date()) : std::nullopt)
                         : QStringLiteral("—");
        lc->addWidget(line(orv::tr("imp.v.period"), new PlainLabel(period)));
        auto *file =
            new PlainLabel(imp.fileName + QStringLiteral(" · SHA-256 ") + importShortDigest(imp.sha256));
        file->setObjectName(QStringLiteral("imp-v-file"));
        file->setWordWrap(false);
        file->setMinimumWidth(120);
        file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lc->addWidget(line(orv::tr("imp.v.file"), file));
        // Only the code for a missing signature is translated; any other value is shown as it
        // came.
        const QString sig =
            v.bankSignature == u"not_present" ? orv::tr("imp.v.signature.none") : v.bankSignature;
        lc->addWidget(
            line(orv::tr("imp.v.signature"), new PlainLabel(sig), QStringLiteral("imp-v-signature")));
        if (v.scanStatus) {
            // The scan status comes as a code. If the texts have no entry for it, the code itself
            // is shown, so an unfamiliar status is still visible.
            const std::string key = ("imp.v.scan." + *v.scanStatus).toStdString();
            lc->addWidget(
                line(orv::tr("imp.v.scan"), new PlainLabel(L10n::has(key) ? orv::tr(key) : *v.scanStatus)));
        }
    }
    lc->addStretch(1);
    auto *right = new QWidget;
    auto *rc = lay::column(right);
    rc->addWidget(line(orv::tr("imp.v.opening"), moneyOr(v.opening, false, orv::tr("imp.v.none"), true)));
    rc->addWidget(line(orv::tr("imp.v.in"), moneyOr(v.movementsIn, true, QStringLiteral("—"), false)));
    rc->addWidget(line(orv::tr("imp.v.out"), moneyOr(v.movementsOut, false, QStringLiteral("—"), false)));
    rc->addWidget(line(orv::tr("imp.v.closing"), moneyOr(v.closing, false, orv::tr("imp.v.none"), true)));
    // Any value other than "ok" and "mismatch" counts as unconfirmed and gets the warning tone, so
    // an unfamiliar code never looks like a passed check.
    QWidget *bal = v.balanceCheck == u"ok" ? pill(orv::tr("imp.v.balance.ok"), Tone::Success)
                   : v.balanceCheck == u"mismatch"
                       ? pill(orv::tr("imp.v.balance.mismatch"), Tone::Danger)
                       : pill(orv::tr("imp.v.balance.unconfirmed"), Tone::Warning);
    rc->addWidget(line(orv::tr("imp.v.balance"), bal, QStringLiteral("imp-v-balance")));
    rc->addStretch(1);

    auto *columns = new QWidget;
    auto *grid = lay::grid(columns);
    grid->setHorizontalSpacing(Space::kPage);
    // Side by side from 900 px of panel width, else one under the other.
    m_wideChecks = width() >= 900;
    if (m_wideChecks) {
        grid->addWidget(left, 0, 0);
        grid->addWidget(right, 0, 1);
    } else {
        grid->addWidget(left, 0, 0);
        grid->addWidget(right, 1, 0);
    }
    col->addWidget(columns);
    for (const ImportIssue &issue : v.issues) {
        const Glyph g = issue.level == CheckLevel::Blocker   ? Glyph::Close
                        : issue.level == CheckLevel::Warning ? Glyph::WarningTriangle
                                                             : Glyph::InfoCircle;
        const Tone t = issue.level == CheckLevel::Blocker   ? Tone::Danger
                       : issue.level == CheckLevel::Warning ? Tone::Warning
                                                            : Tone::Neutral;
        auto *b = new InfoBanner(readableText(issue.message), t, g);
        b->setObjectName(QStringLiteral("imp-issue-") + issue.code);
        col->addWidget(b);
    }
    return w;
}

// Returns the list of rows for the chosen view, reusing the existing one while its key fits. That
// way, ticking the consent box or changing the layout redraws the page without fetching the rows
// again.
QWidget *BankImportScreen::rowsList(const BankImport &imp)
{
    // For example "42|valid|120|3": import, view, total and generation. Another view or a newly
    // installed record changes the key, and the list is built anew.
    const QString key = QString::number(imp.id) + u'|' + m_rowView + u'|' + QString::number(imp.rows.total) +
                        u'|' + QString::number(m_importGeneration);
    if (m_rowsList && key == m_rowsListKey)
        return m_rowsList;
    // The old list was taken out of the content by rebuild() and has no parent, so it must be
    // deleted here before the pointer is replaced.
    delete m_rowsList.data();
    m_rowsListKey = key;
    const qint64 id = imp.id;
    OrvApi *api = m_services.api;
    // The view is copied for the columns, which keep matching the filter this list was created
    // with even after m_rowView changes.
    const QString view = m_rowView;
    DataListArgs<BankImportRow> args;
    args.title = orv::tr(("imp.rows." + view).toStdString());
    args.initial.page = 1;
    args.initial.perPage = 25;
    args.initial.filters.insert(QStringLiteral("status"), view);
    args.emptyText = orv::tr("imp.rows.empty");
    args.key = QStringLiteral("imp-rows-") + view;
    args.rowKey = [](const BankImportRow &r) {
        return QStringLiteral("imp-row-") + QString::number(r.rowNo);
    };
    auto columns = [view](const DataListPage<BankImportRow>::PageRef &) {
        std::vector<Col<BankImportRow>> cols;
        cols.push_back({.title = orv::tr("imp.col.row"),
                        .cell = [](const BankImportRow &r) -> QWidget * {
                            return new PlainLabel(QString::number(r.rowNo), Tx::cell());
                        },
                        .width = 70});
        cols.push_back({.title = orv::tr("imp.col.date"),
                        .cell = [](const BankImportRow &r) -> QWidget * {
                            const auto d = r.date();
                            return new PlainLabel(d ? Fmt::date(*d) : QStringLiteral("—"), Tx::cell());
                        },
                        .width = 100});
        cols.push_back({.title = orv::tr("imp.col.amount"),
                        .cell = [](const BankImportRow &r) -> QWidget * {
                            const auto m = r.amount();
                            if (!m)
                                return new PlainLabel(QStringLiteral("—"), Tx::cell());
                            // The amount comes without a direction, so an outgoing one is negated
                            // for display: 1500 going out is shown as -1500. A row whose amount
                            // could not be read gets a dash instead.
                            const bool out = r.direction() == Direction::Outflow;
                            MoneyTextArgs a;
                            a.isSigned = true;
                            a.colorize = true;
                            a.style = Tx::tnum(Tx::money());
                            return new MoneyText(out ? -*m : *m, a);
                        },
                        .width = 150,
                        .align = kAlignNumeric});
        cols.push_back({.title = orv::tr("imp.col.counterparty"),
                        .cell = [](const BankImportRow &r) -> QWidget * {
                            const QString name =
                                r.counterparty().isEmpty() ? QStringLiteral("—") : r.counterparty();
                            return new TwoLine(name, readableText(r.purpose()));
                        },
                        .flex = 3,
                        .names = true});
        // Valid rows have nothing to explain. For the other views a column gives the reason, red
        // for rejected rows and in the warning tone for the rest, with the raw text of the line
        // below it.
        if (view != u"valid") {
            const Tone tone = view == u"rejected" ? Tone::Danger : Tone::Warning;
            cols.push_back({.title = orv::tr("imp.col.reason"),
                            .cell = [tone](const BankImportRow &r) -> QWidget * {
                                return new TwoLine(r.reason ? readableText(*r.reason) : QStringLiteral("—"), r.rawText(),
                                                   Tx::cell().withColor(toneText(tone)));
                            },
                            .flex = 4});
        }
        return cols;
    };
    // The fetch function holds the api and the import's id and not the page, so further pages of
    // the list are always asked for the import it was built for.
    auto *list = new DataListPage<BankImportRow>(
        kitEnvOf(m_services),
        [api, id](ListQuery q) { return api->bankImportRows(id, std::move(q)); }, columns, std::move(args));
    list->setObjectName(QStringLiteral("imp-rows"));
    list->setFixedHeight(420);
    m_rowsList = list;
    return list;
}

// Shows what became of the import according to its status: progress while committing, the
// follow-up actions once committed, or a notice that it was cancelled or failed. Needs a record in
// m_import.
QWidget *BankImportScreen::resultStep()
{
    const BankImport &imp = **m_import;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("imp-result"));
    auto *col = lay::column(w, Space::kL);
    switch (imp.status) {
    case BankImportStatus::Committing: {
        col->addWidget(impLabel(orv::tr("imp.progress.title"), Tx::panelTitle()));
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("imp-progress"));
        bar->setTextVisible(false);
        // The bar runs in thousandths, rounded: a share of 0.3337 gives 334.2 and is set to 334.
        // Without a known share the range 0 to 0 makes Qt show a moving bar with no value.
        if (const auto share = importProgressShare(imp.progress)) {
            bar->setRange(0, 1000);
            bar->setValue(int(*share * 1000 + 0.5));
        } else {
            bar->setRange(0, 0);
        }
        col->addWidget(bar);
        const QString stage = importStageLabel(imp.progress.stage);
        // The count is shown only if the total is known; otherwise the text names the stage alone.
        const QString text =
            imp.progress.total
                ? orv::tr("imp.progress.count", {{QStringLiteral("stage"), stage},
                                                 {QStringLiteral("done"), imp.progress.done},
                                                 {QStringLiteral("total"), *imp.progress.total}})
                : orv::tr("imp.progress.stage", {{QStringLiteral("stage"), stage}});
        col->addWidget(impLabel(text, Tx::body(), QStringLiteral("imp-progress-text")));
        col->addWidget(
            impLabel(orv::tr("imp.progress.resume", {{QStringLiteral("id"), imp.id}}), Tx::bodyMuted()));
        // Offered throughout the commit. It sends the commit again with the consent stored in the
        // record, see act().
        auto *resume = Btn::secondary(orv::tr("imp.resume"),
                                      {.busy = isBusy(),
                                       .icon = Glyph::ChevronRight,
                                       .key = QStringLiteral("imp-resume"),
                                       .onPressed = [this] { spawn(act(Action::Resume), "resume import"); }});
        col->addWidget(impRow({resume}, true));
        break;
    }
    case BankImportStatus::Committed: {
        auto *title = impLabel(
            QStringLiteral("✓ ") + orv::tr("imp.done.title", {{QStringLiteral("n"), imp.rows.committed}}),
            Tx::panelTitle().withColor(toneText(Tone::Success)), QStringLiteral("imp-done"));
        col->addWidget(title);
        col->addWidget(impLabel(orv::tr("imp.done.text"), Tx::bodyMuted()));
        // The result of auto-matching replaces its button: once there are counts, the banner
        // appears and the button below is left out. reopen() clears the counts, so another import
        // starts with the button again.
        if (m_autoMatch->has_value()) {
            const AutoMatchResult &r = **m_autoMatch;
            auto *b = new InfoBanner(orv::tr("imp.auto.result", {{QStringLiteral("matched"), r.matched},
                                                                 {QStringLiteral("suggested"), r.suggested},
                                                                 {QStringLiteral("skipped"), r.skipped}}),
                                     Tone::Info, Glyph::InfoCircle);
            b->setObjectName(QStringLiteral("imp-auto-result"));
            col->addWidget(b);
        }
        auto *buttons = new QWidget;
        auto *flow = new FlowLayout(buttons, 8, 8);
        flow->addWidget(Btn::secondary(
            orv::tr("imp.file.download"),
            {.icon = Glyph::Download, .key = QStringLiteral("imp-download"), .onPressed = [this] {
                 spawn(downloadFile(), "download statement");
             }}));
        if (!m_autoMatch->has_value())
            flow->addWidget(Btn::secondary(
                orv::tr("imp.auto"), {.busy = isBusy(), .key = QStringLiteral("imp-auto"), .onPressed = [this] {
                                          spawn(act(Action::AutoMatch), "auto-match");
                                      }}));
        // Leaves with true even if this page changed nothing itself, for example when it was
        // opened on an import that was already committed.
        flow->addWidget(Btn::primary(orv::tr("imp.toMatch"), {.icon = Glyph::ArrowForward,
                                                              .key = QStringLiteral("imp-to-match"),
                                                              .onPressed = [this] { leave(true); }}));
        auto *wrap = new QWidget;
        auto *wr = lay::row(wrap);
        wr->addStretch(1);
        wr->addWidget(buttons);
        col->addWidget(wrap);
        break;
    }
    case BankImportStatus::Cancelled:
        col->addWidget(new StateBox(Glyph::Close, orv::tr("imp.cancelled.title"),
                                    orv::tr("imp.cancelled.text"), nullptr, Tone::Neutral));
        break;
    // Any status without a case of its own ends here as a failure, with the import's own error
    // text if there is one and a general text otherwise.
    default:
        col->addWidget(
            new StateBox(Glyph::ErrorCircle, orv::tr("imp.failed.title"),
                         imp.error && !imp.error->isEmpty() ? *imp.error : orv::tr("imp.failed.text"),
                         nullptr, Tone::Danger));
        break;
    }
    return w;
}

} // namespace orv
