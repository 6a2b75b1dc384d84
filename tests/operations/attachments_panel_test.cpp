/*
 * Checks the attachment rules on plain values, then drives the attachments panel over the demo
 * server, from picking a file to opening its copy. The panel tests share a fixture that swaps the
 * file dialog for a queue of prepared files, the machine for a fake one and the system's viewer
 * for a list of opened paths. A test queues a file before it starts an upload, submits the form
 * that appears and then reads the panel's list, its buttons or the files written to disk. Uploads,
 * downloads, removals and views run as tasks, so their results are read after the task is ready.
 */
#include "screens/period_demo_fixture.h"
#include "demo_raw_key.h"

#include "api/models/attachments.h"
#include "fake_platform.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/file_pick.h"
#include "platform/platform.h"
#include "platform/upload_file.h"
#include "screens/operations/attachments_panel.h"
#include "screens/operations/entry_points.h"
#include "screens/pack/pack_form.h"
#include "session/pack_caps.h"
#include "tiny_pdf.h"
#include "umask_guard.h"
#include "widgets/fields/field_box.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <sys/stat.h>
#include <utime.h>
#include <memory>
#include <vector>

namespace attachments_panel_test {

using namespace orv;
using namespace orv::test;

// A whole PDF document of exactly `size` bytes (its comment line padded), so that it is saved and
// viewed as one; below the smallest document, only the header and padding.
QByteArray pdfOf(int size)
{
    const qsizetype smallest = tinyPdf().size();
    // The padding starts at the plain difference in size and shrinks until the length matches, so
    // a document that grows by more than its padding still ends at the exact size. Falling below
    // the size ends the search, as less padding would not help. A size under the smallest document
    // skips the loop.
    for (qsizetype pad = size - smallest; pad >= 0; --pad) {
        const QByteArray whole = tinyPdf(QByteArray(pad, 'x'));
        if (whole.size() == size)
            return whole;
        if (whole.size() < size)
            break;
    }
    // The header takes 9 bytes and the rest is filled with x. The final cut matters for sizes
    // below 9: a size of 5 gives just "%PDF-".
    QByteArray b("%PDF-1.4\n");
    b.append(QByteArray(std::max<qsizetype>(0, size - b.size()), 'x'));
    return b.left(size);
}

// Hands out the files a test lines up, one per pick; an empty queue is a cancelled pick.
class ScriptedPick final : public FilePick
{
public:
    // Taken from the front, so files come out in the order they were lined up. A test must add its
    // file before it calls upload.
    std::deque<PickedFile> files;
    int picks = 0;
    QCoro::Task<std::optional<PickedFile>> pick() override
    {
        ++picks;
        if (files.empty())
            co_return std::nullopt;
        // Copied before pop_front, which destroys the element that front refers to.
        PickedFile f = files.front();
        files.pop_front();
        co_return f;
    }
};

// A file whose stated size agrees with its contents. The oversized case builds its PickedFile by
// hand, because there the two differ.
PickedFile picked(const QString &name, const QByteArray &bytes)
{
    return PickedFile{name, bytes, bytes.size(), false};
}

TEST(AttachmentRules, TheFileCheck)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        QString expected;
    };
    // The length is given because the text holds zero bytes, which would otherwise end it after
    // "RIFF" and one more byte. Four bytes of RIFF, four of size and four of WEBP make the 12.
    const QByteArray webp12 = QByteArray("RIFF\x04\x00\x00\x00WEBP", 12);
    // The limit itself is accepted and one byte more is refused. The type is read from the leading
    // bytes: WebP needs all 12, so cutting the last letter of WEBP makes the same data an unknown
    // type.
    const std::vector<Row> rows{
        {"empty", QByteArray(), tr("f2g.att.empty")},
        {"exactly the limit", pdfOf(int(kMaxAttachmentBytes)), QString()},
        {"one byte over", pdfOf(int(kMaxAttachmentBytes) + 1),
         tr("f2g.att.tooLarge", {{"size", Attachment::sizeLabel(kMaxAttachmentBytes + 1)}})},
        {"webp of 12 bytes", webp12, QString()},
        {"webp cut to 11 bytes", webp12.left(11), tr("f2g.att.badType")},
        {"gif", QByteArray("GIF89a\x01\x00\x01\x00", 10), tr("f2g.att.badType")},
        {"text", QByteArray("hello, world"), tr("f2g.att.badType")},
        {"jpeg", QByteArray("\xFF\xD8\xFF\xE0rest", 8), QString()},
        {"png", QByteArray("\x89PNG\r\n\x1A\n....", 12), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // An accepted file gives no message, which value_or turns into the empty text that the
        // good rows expect.
        EXPECT_EQ(validateAttachment(row.bytes).value_or(QString()), row.expected);
    }
}

TEST(AttachmentRules, NamesKindsAndOrder)
{
    struct NameRow
    {
        const char *name;
        qint64 version;
        const char *expected;
    };
    // The version goes before the last dot, so "a.b.png" in version 2 becomes "a.b-v2.png"; a name
    // without a dot gets it at the end. Version 1 keeps the name as it is.
    for (const NameRow &r : std::vector<NameRow>{{"akt.pdf", 3, "akt-v3.pdf"},
                                                 {"scan", 2, "scan-v2"},
                                                 {"akt.pdf", 1, "akt.pdf"},
                                                 {"a.b.png", 2, "a.b-v2.png"}}) {
        Attachment a;
        a.fileName = QString::fromLatin1(r.name);
        a.version = r.version;
        EXPECT_EQ(attachmentSaveName(a), QString::fromLatin1(r.expected)) << r.name;
    }
    EXPECT_EQ(attachmentKindLabel(QStringLiteral("receipt")), tr("f2g.att.kind.receipt"));
    // A kind the program has no label for is shown as it came, rather than as an empty text.
    EXPECT_EQ(attachmentKindLabel(QStringLiteral("telegram")), QStringLiteral("telegram"));

    Attachment old;
    old.kind = QStringLiteral("supporting");
    const AttachmentOwner money{QStringLiteral("money"), 1};
    const AttachmentOwner expense{QStringLiteral("expense"), 1};
    const AttachmentOwner advance{QStringLiteral("accountable"), 1};
    // Without a replaced file the owner decides the kind. A new version takes the kind of the file
    // it replaces, so an expense's "supporting" file does not turn into a receipt.
    EXPECT_EQ(attachmentDefaultKind(money, std::nullopt), QStringLiteral("payment_order"));
    EXPECT_EQ(attachmentDefaultKind(expense, std::nullopt), QStringLiteral("receipt"));
    EXPECT_EQ(attachmentDefaultKind(advance, std::nullopt), QStringLiteral("receipt"));
    EXPECT_EQ(attachmentDefaultKind(expense, old), QStringLiteral("supporting"));

    // Builds a file with just the fields the order depends on. An empty series id marks a file
    // that belongs to no series.
    auto at = [](qint64 id, const char *series, qint64 version, std::optional<QDateTime> when) {
        Attachment a;
        a.id = id;
        a.seriesId = QString::fromLatin1(series);
        a.version = version;
        a.uploadedAt = when;
        return a;
    };
    const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0));
    // File 4 has no date and leads, file 2 is three days older than the series s1, and within s1
    // version 2 (id 3) comes before version 1 (id 1).
    const std::vector<Attachment> order = attachmentDisplayOrder(
        {at(1, "s1", 1, t0), at(2, "", 1, t0.addDays(-3)), at(3, "s1", 2, t0.addDays(2)), at(4, "", 1, std::nullopt)});
    std::vector<qint64> ids;
    for (const Attachment &a : order)
        ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<qint64>{4, 2, 3, 1})) << "undated first, then by time; a series newest first";

    // A later version of one series, uploaded after a file of another, stays with its series; files
    // uploaded at one moment keep one consistent order.
    const std::vector<Attachment> mixed = attachmentDisplayOrder(
        {at(10, "a", 1, t0), at(11, "", 1, t0.addSecs(60)), at(12, "a", 2, t0.addSecs(120)), at(13, "b", 1, t0),
         at(14, "", 1, t0)});
    ids.clear();
    for (const Attachment &a : mixed)
        ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<qint64>{12, 10, 13, 14, 11}));

    Attachment gone = at(9, "", 1, t0);
    gone.size = 2048;
    gone.uploadedBy = QStringLiteral("Ali");
    gone.sha256 = QStringLiteral("0123456789abcdef0123");
    gone.deletedAt = t0.addDays(1);
    gone.deletedBy = QStringLiteral("Vali");
    gone.deleteReason = QStringLiteral("dublikat");
    const QString line = attachmentDetailLine(gone);
    // The digest is shortened to its first 12 characters and an ellipsis.
    EXPECT_TRUE(line.contains(QStringLiteral("SHA-256 0123456789ab…")));
    EXPECT_TRUE(line.contains(QStringLiteral("Vali")));
    EXPECT_TRUE(line.endsWith(QStringLiteral(" — dublikat")));
}

// Runs the panel against the demo with all contact to the real machine replaced. Member objects
// are handed out by pointer or captured by the services, so the set-up and tear-down order
// matters.
class AttachmentsOnTheDemo : public PeriodDemoTest
{
protected:
    void SetUp() override
    {
        PeriodDemoTest::SetUp();
        Platform::setCurrent(&machine);
        // Records the path instead of starting a program. The return value tells the panel whether
        // something opened the file, and a test changes it through viewerPresent.
        services.openPath = [this](const QString &path) {
            opened << path;
            return viewerPresent;
        };
        signIn(QStringLiteral("zevardor"));
    }
    void TearDown() override
    {
        // The base tears down while the fake machine is still current. The pointer is cleared
        // afterwards, because machine is a member and dies with the fixture.
        PeriodDemoTest::TearDown();
        Platform::setCurrent(nullptr);
    }

    // Takes the first record of the demo ledger, which therefore must not be empty. The record may
    // already have files, so tests compare with a count taken beforehand.
    qint64 someMoneyRecord()
    {
        return frame().ledger.records(orv::test::raw()).front().id;
    }

    // The scripted picker is set before the panel is shown, so no real file dialog can open. The
    // wait lasts until the list has loaded, since the tests read it without checking.
    AttachmentsPanel *showPanel(AttachmentOwner owner, bool readOnly = false)
    {
        auto *panel = new AttachmentsPanel(services, std::move(owner), readOnly);
        panel->setPicker(pick);
        showRoot(panel);
        waitUntil([panel] { return panel->list().has_value(); });
        settle();
        return panel;
    }

    // Runs an upload through its form: the form opens, is submitted as it stands, and closes.
    void uploadThroughForm(AttachmentsPanel *panel, std::optional<Attachment> replaced = std::nullopt)
    {
        // The task is held in a variable while the form is open, because the upload goes on after
        // the submit. An ASSERT that fails here leaves this helper, not the calling test.
        auto task = panel->upload(std::move(replaced));
        PackForm *form = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (form = visibleDialog<PackForm>()) != nullptr; }));
        form->submit();
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
        settle();
    }

    // Filters the panel's own list, where deleted files stay with a deletion date. The list must
    // have loaded.
    static std::vector<Attachment> live(const AttachmentsPanel *panel)
    {
        std::vector<Attachment> out;
        for (const Attachment &a : panel->list()->items)
            if (!a.deletedAt)
                out.push_back(a);
        return out;
    }

    FakePlatform machine;
    QStringList opened;
    // Whether the machine has a program for the viewed file.
    bool viewerPresent = true;
    // Shared with each panel shown, so a file queued here reaches whichever panel uploads next.
    std::shared_ptr<ScriptedPick> pick = std::make_shared<ScriptedPick>();
};

TEST_F(AttachmentsOnTheDemo, UploadVersionDownloadAndDelete)
{
    auto *panel = showPanel({QStringLiteral("money"), someMoneyRecord()});
    ASSERT_TRUE(panel->changesAllowed());
    const qsizetype before = live(panel).size();

    pick->files.push_back(picked(QStringLiteral("chek.pdf"), pdfOf(3000)));
    uploadThroughForm(panel);
    ASSERT_EQ(live(panel).size(), std::size_t(before + 1));
    // The display order runs from the oldest upload to the latest, so the file just added is the
    // last one.
    const Attachment v1 = attachmentDisplayOrder(live(panel)).back();
    EXPECT_EQ(v1.kind, QStringLiteral("payment_order")) << "a money record's file starts as a payment order";
    EXPECT_EQ(v1.sha256, Attachment::sha256Of(pdfOf(3000)));

    pick->files.push_back(picked(QStringLiteral("chek2.pdf"), pdfOf(4000)));
    // Passing the existing file makes the upload its next version: it keeps the series and gets
    // number 2, though the new file has another name.
    uploadThroughForm(panel, v1);
    const std::vector<Attachment> rows = attachmentDisplayOrder(live(panel));
    auto v2it = std::find_if(rows.begin(), rows.end(), [&](const Attachment &a) { return a.version == 2; });
    ASSERT_NE(v2it, rows.end());
    const Attachment v2 = *v2it;
    EXPECT_EQ(v2.seriesId, v1.seriesId);
    settle();
    const QString v1Id = QString::number(v1.id);
    const QString v2Id = QString::number(v2.id);
    EXPECT_NE(panel->findChild<IconBtn *>(QStringLiteral("att-version-") + v2Id), nullptr);
    EXPECT_EQ(panel->findChild<IconBtn *>(QStringLiteral("att-version-") + v1Id), nullptr)
        << "a new version only from the newest one";

    std::optional<QString> path;
    {
        // Under a umask that leaves a new file readable by others.
        UmaskGuard umask(022);
        auto saving = panel->download(v2);
        ASSERT_TRUE(waitUntil([&] { return saving.isReady(); }));
        path = awaitTask(std::move(saving));
    }
    ASSERT_TRUE(path.has_value());
    // The saved name follows the new version's own file name, with the version added. The ending
    // is left open by the check.
    EXPECT_TRUE(QFileInfo(*path).fileName().startsWith(QStringLiteral("chek2-v2")));
    QFile saved(*path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pdfOf(4000));
    EXPECT_EQ(fileRights(*path), mode_t(0600)) << "a payment order is the owner's alone";

    // A file whose digest is not the server's is not left in the downloads.
    Attachment tampered = v2;
    tampered.sha256 = QString(64, u'0');
    auto failing = panel->download(tampered);
    ASSERT_TRUE(waitUntil([&] { return failing.isReady(); }));
    EXPECT_FALSE(awaitTask(std::move(failing)).has_value());
    // The one file is the good download from before; the refused one added nothing.
    EXPECT_EQ(QDir(machine.downloadsFolder()).entryList(QDir::Files).size(), 1);

    auto removing = panel->remove(v1);
    PackForm *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = visibleDialog<PackForm>()) != nullptr; }));
    form->submit();
    ASSERT_TRUE(waitUntil([&] { return removing.isReady(); }));
    settle();
    // Two uploads and one removal: before + 2 - 1.
    EXPECT_EQ(live(panel).size(), std::size_t(before + 1));
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("att-") + v1Id), nullptr) << "deleted files are hidden";

    // Shows the deleted rows again, which also proves that the removal kept the record rather than
    // erasing it.
    panel->toggleDeleted();
    ASSERT_TRUE(waitUntil([&] { return panel->findChild<QWidget *>(QStringLiteral("att-") + v1Id) != nullptr; }));
    settle();
    QWidget *deletedRow = panel->findChild<QWidget *>(QStringLiteral("att-") + v1Id);
    EXPECT_TRUE(deletedRow->findChildren<IconBtn *>(QString(), Qt::FindChildrenRecursively).size() <= 1)
        << "a deleted file keeps only its icon";
    EXPECT_EQ(panel->findChild<IconBtn *>(QStringLiteral("att-view-") + v1Id), nullptr);
}

// The comment keeps at most 500 characters: the count under it says so while typing, and a longer
// paste is cut with the limit in view, never without a word.
TEST_F(AttachmentsOnTheDemo, TheCommentShowsItsLimitWhileTyping)
{
    auto *panel = showPanel({QStringLiteral("money"), someMoneyRecord()});
    pick->files.push_back(picked(QStringLiteral("izoh.pdf"), pdfOf(1000)));
    // The task stays unfinished for as long as the form is open, which gives the test time to type
    // in it.
    auto task = panel->upload(std::nullopt);
    PackForm *form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = visibleDialog<PackForm>()) != nullptr; }));
    settle();
    auto *box = form->findChild<FieldBox *>(QStringLiteral("att-comment-box"));
    ASSERT_NE(box, nullptr);
    auto *edit = form->findChild<QPlainTextEdit *>(QStringLiteral("att-comment"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(box->shownLine(), orv::tr("f2g.att.commentCount", {{"n", QStringLiteral("0")}}));
    edit->setFocus();
    // Real key presses, so the count is checked along the path of typing; the 520 characters below
    // arrive in one go.
    QTest::keyClicks(edit, QStringLiteral("Chek"));
    settle();
    EXPECT_EQ(box->shownLine(), orv::tr("f2g.att.commentCount", {{"n", QStringLiteral("4")}}));
    edit->setPlainText(QString(520, u'x'));
    settle();
    // The text replaces "Chek", so 520 characters go in and the last 20 are cut. The line below
    // then changes from the plain count to the message for a full field.
    EXPECT_EQ(edit->toPlainText().size(), 500);
    EXPECT_EQ(box->shownLine(), orv::tr("f2g.att.commentFull", {{"n", QStringLiteral("500")}}));
    // Rejecting the form lets the waiting upload end, so no task is left running when the fixture
    // is torn down.
    form->done(QDialog::Rejected);
    ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
}

TEST_F(AttachmentsOnTheDemo, RefusedFilesNeverReachTheServer)
{
    auto *panel = showPanel({QStringLiteral("money"), someMoneyRecord()});
    const qsizetype before = panel->list()->items.size();
    struct Row
    {
        PickedFile file;
        QString error;
    };
    // The big file has no bytes, only a stated size one over the limit: it must be refused for its
    // size and not as empty. The last one is named .pdf but holds plain text, so the contents
    // decide and not the name.
    const std::vector<Row> rows{
        {picked(QStringLiteral("empty.pdf"), QByteArray()), tr("f2g.att.empty")},
        {PickedFile{QStringLiteral("big.pdf"), QByteArray(), kMaxAttachmentBytes + 1, true},
         tr("f2g.att.tooLarge", {{"size", Attachment::sizeLabel(kMaxAttachmentBytes + 1)}})},
        {picked(QStringLiteral("notes.pdf"), QByteArray("plain text")), tr("f2g.att.badType")},
    };
    for (const Row &row : rows) {
        pick->files.push_back(row.file);
        auto task = panel->upload();
        // The task ends by itself, without a form to submit, as the check comes before the form.
        ASSERT_TRUE(waitUntil([&] { return task.isReady(); }));
        settle();
        EXPECT_EQ(panel->errorText(), row.error);
        EXPECT_EQ(visibleDialog<PackForm>(), nullptr);
        auto *banner = panel->findChild<InfoBanner *>(QStringLiteral("att-error"));
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->text(), row.error);
    }
    // The list is loaded again, so the count compared is the server's and not what the panel
    // remembered.
    awaitTask(finished(panel->load()));
    EXPECT_EQ(panel->list()->items.size(), std::size_t(before));
}

TEST_F(AttachmentsOnTheDemo, ReadOnlyPanelsKeepViewAndSaveOnly)
{
    const qint64 record = someMoneyRecord();
    // An ordinary panel puts a file on the record first, so the read-only one has a row whose
    // buttons can be checked.
    auto *writable = showPanel({QStringLiteral("money"), record});
    pick->files.push_back(picked(QStringLiteral("a.pdf"), tinyPdf("a")));
    uploadThroughForm(writable);
    const Attachment a = live(writable).back();
    const QString id = QString::number(a.id);

    // The same record with the read-only flag set: the missing buttons come from the flag, not
    // from the user's rights, as the first panel could upload.
    auto *panel = showPanel({QStringLiteral("money"), record}, true);
    EXPECT_FALSE(panel->changesAllowed());
    EXPECT_EQ(panel->findChild<QWidget *>(QStringLiteral("att-add")), nullptr);
    EXPECT_NE(panel->findChild<IconBtn *>(QStringLiteral("att-view-") + id), nullptr);
    EXPECT_NE(panel->findChild<IconBtn *>(QStringLiteral("att-download-") + id), nullptr);
    EXPECT_EQ(panel->findChild<IconBtn *>(QStringLiteral("att-version-") + id), nullptr);
    EXPECT_EQ(panel->findChild<IconBtn *>(QStringLiteral("att-delete-") + id), nullptr);

    auto viewing = panel->view(a);
    ASSERT_TRUE(waitUntil([&] { return viewing.isReady(); }));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().endsWith(QStringLiteral(".pdf")));
}

// A machine without a program for the file: viewing still writes the copy, and a toast says that
// nothing opens it and where the copy lies, in every language.
TEST_F(AttachmentsOnTheDemo, ViewWithoutAViewerSaysWhereTheCopyIs)
{
    auto *panel = showPanel({QStringLiteral("money"), someMoneyRecord()});
    pick->files.push_back(picked(QStringLiteral("chek.pdf"), pdfOf(500)));
    uploadThroughForm(panel);
    const Attachment a = live(panel).back();
    viewerPresent = false;
    for (const AppLang language : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        L10n::setLang(language);
        // Clears the toast of the round before, so the text read below belongs to this view.
        Toast::hide();
        opened.clear();
        auto viewing = panel->view(a);
        ASSERT_TRUE(waitUntil([&] { return viewing.isReady(); }));
        ASSERT_EQ(opened.size(), 1);
        // The message shows the path with the system's own separators, so the expected text is
        // converted the same way.
        const QString copy = QDir::toNativeSeparators(opened.front());
        EXPECT_TRUE(QFileInfo::exists(opened.front()));
        EXPECT_EQ(toastText(), orv::tr("export.noViewer", {{"path", copy}}));
        EXPECT_TRUE(toastText().contains(copy));
    }
    // Leaves the loop's last language, English, and repeats the view with a viewer present to show
    // the opposite result.
    L10n::setLang(AppLang::Uz);
    viewerPresent = true;
    Toast::hide();
    opened.clear();
    auto viewing = panel->view(a);
    ASSERT_TRUE(waitUntil([&] { return viewing.isReady(); }));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(toastText().isEmpty()) << "a file that opens needs no word";
}

// Uses lstat, so a symbolic link is judged itself and not by its target. The mask drops the file
// type and keeps the permission and special bits. On failure it returns 07777, which equals none
// of the expected modes, so a missing path fails the check.
mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
}

// The view button writes a copy only for the system's viewer: in a folder of the user's own that no
// one else may enter, one folder per view (two views never share or replace a copy), and a later view
// removes the copies that are more than an hour old.
TEST_F(AttachmentsOnTheDemo, ViewCopiesArePrivateUniqueAndCleanedUp)
{
    auto *panel = showPanel({QStringLiteral("money"), someMoneyRecord()});
    pick->files.push_back(picked(QStringLiteral("Akt mart.PDF"), pdfOf(2000)));
    uploadThroughForm(panel);
    const Attachment a = live(panel).back();
    // Presses the real button and waits for one more opened path. A missing button or a timeout
    // gives an empty string, which the caller asserts on, since ASSERT cannot be used in a lambda
    // that returns a value.
    const auto pressView = [&] {
        const qsizetype before = opened.size();
        auto *view = panel->findChild<IconBtn *>(QStringLiteral("att-view-") + QString::number(a.id));
        if (!view)
            return QString();
        QTest::mouseClick(view, Qt::LeftButton);
        if (!waitUntil([&] { return opened.size() > before; }))
            return QString();
        return opened.back();
    };

    const QString first = pressView();
    ASSERT_FALSE(first.isEmpty());
    const QString root = machine.viewCopyFolder();
    // The separator is part of the prefix, so a neighbouring folder whose name merely begins the
    // same way would not match.
    EXPECT_TRUE(first.startsWith(QDir::toNativeSeparators(root) + QDir::separator())) << first.toStdString();
    // The copy has a fixed base name and a lower-case ending, so nothing of the uploaded name "Akt
    // mart.PDF" shows in the path.
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("ilova.pdf"));
    // The root, the folder of the view and the file are checked one by one, as each has its own
    // rights.
    EXPECT_EQ(modeOf(root), mode_t(0700));
    EXPECT_EQ(modeOf(QFileInfo(first).absolutePath()), mode_t(0700));
    EXPECT_EQ(modeOf(first), mode_t(0600));
    QFile copy(first);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), pdfOf(2000));
    EXPECT_FALSE(QFileInfo::exists(QDir(machine.tempFolder()).filePath(QStringLiteral("orvanta-view"))))
        << "nothing goes to the shared temporary folder";

    const QString second = pressView();
    ASSERT_FALSE(second.isEmpty());
    // Both copies have the same file name, so separate folders are what keeps the second from
    // overwriting the first.
    EXPECT_NE(QFileInfo(second).absolutePath(), QFileInfo(first).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(first)) << "a copy the viewer may still show is left alone";

    // The first copy is now two hours old by the program's clock (the fixture's, not the wall's): the
    // next view removes it and keeps the recent one.
    utimbuf times{};
    // 7200 seconds is two hours, past the limit of one. The time is set on the copy's folder and
    // not on the file, so the folder's age is what the clean-up goes by.
    times.actime = times.modtime = clock.now().addSecs(-7200).toSecsSinceEpoch();
    ASSERT_EQ(::utime(QFile::encodeName(QFileInfo(first).absolutePath()).constData(), &times), 0);
    const QString third = pressView();
    ASSERT_FALSE(third.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(first).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo::exists(third));
    // Three views made three folders and the third view removed the first, which leaves two.
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

TEST_F(AttachmentsOnTheDemo, EntryPointsFollowTheAttachmentsGate)
{
    Expense expense;
    expense.id = frame().ledger.records(orv::test::raw()).front().id;
    expense.amount = Money::som(120000);
    expense.category.name = QStringLiteral("Ijara");
    EXPECT_EQ(ExpenseAttachmentsScreen::subtitleOf(expense), Fmt::som(expense.amount))
        << "no supplier and no description: the amount alone";
    EXPECT_EQ(ExpenseAttachmentsScreen::titleOf(expense), expense.number() + QStringLiteral(" · Ijara"));

    MoneyAttachments on(services, someMoneyRecord());
    EXPECT_NE(on.panel(), nullptr);

    // A click on an expense row opens its attachments page, titled with the expense's number.
    Expense seeded;
    seeded.id = frame().ledger.expenses.front().id;
    auto *root = new QWidget;
    showRoot(root);
    // The task lasts as long as the page it opened, so it is kept and awaited after the page is
    // popped.
    auto opening = openExpenseAttachments(root, seeded);
    settle();
    // The root and the attachments page on top of it make a depth of 2.
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->trail().last(), seeded.number());
    EXPECT_NE(stack->top()->findChild<AttachmentsPanel *>(), nullptr);
    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));

    switchUser(QStringLiteral("user502"));
    // The second half needs a user without attachments. If this one has them, there is nothing to
    // check and the test is skipped.
    if (PackCaps::attachmentsOn(session.caps()))
        GTEST_SKIP() << "every demo user sees attachments";
    MoneyAttachments off(services, someMoneyRecord());
    EXPECT_EQ(off.panel(), nullptr);
    // Without a panel the widget takes no room, so the page around it shows no gap.
    EXPECT_EQ(off.size(), QSize(0, 0));
    auto closed = openExpenseAttachments(root, seeded);
    settle();
    EXPECT_TRUE(closed.isReady()) << "without attachments a click opens nothing";
    // The depth stays at 1, which shows that no page was pushed; the finished task alone would not
    // prove it.
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace attachments_panel_test
