// Where a document goes when the machine has no Downloads or Documents folder: the save dialog.
#include "fake_platform.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "tiny_pdf.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/export/export_runner.h"
#include "widgets/export/save_place.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace save_place_test {

using namespace orv;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a comparison
// with the expected bytes also covers a file that was not written.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that: a failed assertion leaves only this helper, and the
// calling test goes on. The file is closed when f goes out of scope, so the bytes can be read back
// as soon as the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The tests start a save as a coroutine, find its dialogs among the application's top-level
// windows while the event loop runs, answer them, and only then wait for the task. Waiting for the
// task first would block, with nobody left to answer the dialog.
class SavePlaceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(chosen.isValid()); }

    // The machine this test is about: neither Downloads nor Documents.
    void noFolders()
    {
        // Must run before askingSaver() is called in a test. gtest builds a new fixture for each
        // test, so the folders are taken from this test's own platform object.
        platform.removeDownloads();
        platform.removeDocuments();
    }

    // Objects given to deleteLater() are destroyed here rather than during the next test, where
    // the searches through the top-level windows could still meet them.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Finds the dialog by type, visibility and object name, as the saver hands out only a task and
    // no pointer to its window. Returns null when there is none, which the first test uses to show
    // that nothing was asked.
    static QFileDialog *saveDialog()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible() && d->objectName() == u"save-file-dialog")
                return d;
        return nullptr;
    }

    // The predicate stores what it finds in d, so the pointer is set once the wait succeeds.
    // qWaitFor runs the event loop meanwhile. On a timeout the failure is recorded and null is
    // returned, so callers must check the result.
    static QFileDialog *waitForSaveDialog()
    {
        QFileDialog *d = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (d = saveDialog()) != nullptr; }));
        return d;
    }

    // Works like waitForSaveDialog, but the loop does not stop at the first match: with several
    // visible questions the last one in the list is returned. Null after a timeout.
    static ConfirmDialog *waitForQuestion()
    {
        ConfirmDialog *q = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *c = qobject_cast<ConfirmDialog *>(w); c && c->isVisible())
                    q = c;
            return q != nullptr;
        }));
        return q;
    }

    static void choose(QFileDialog *dialog, const QString &path)
    {
        ASSERT_NE(dialog, nullptr);
        // selectFile also moves the dialog to the folder of the path, so the bare file name typed
        // below is resolved there.
        dialog->selectFile(path);
        // selectFile leaves a focused name field as it is: type the name as the user would.
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(path).fileName());
        // What the Save button does (QFileDialog::accept is not public).
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    }

    // The button is looked up only to prove that the dialog offers it; the answer itself is given
    // through accept() or reject(). Any existing button other than "dialog-confirm" counts as a
    // refusal.
    static void answer(ConfirmDialog *question, const char *button)
    {
        ASSERT_NE(question, nullptr);
        ASSERT_NE(question->findChild<Btn *>(QString::fromLatin1(button)), nullptr);
        // What the button does; the painted button needs a laid-out window to take a click.
        if (QLatin1String(button) == QLatin1String("dialog-confirm"))
            question->accept();
        else
            question->reject();
    }

    // Only builds the path; nothing is created.
    QString target(const QString &name) const { return QDir(chosen.path()).filePath(name); }

    test::FakePlatform platform;
    // The folder is deleted with its contents when the fixture is destroyed, so each test starts
    // with an empty one.
    QTemporaryDir chosen;
};

} // namespace

TEST_F(SavePlaceTest, WithAFolderNoDialogIsShown)
{
    QCoro::Task<QString> task = askingSaver()(QStringLiteral("act.pdf"), test::tinyPdf(), FileReaders::Usual);
    // The task is checked before any event loop runs: if the saver had stopped to wait for a
    // dialog, it could not be ready yet.
    ASSERT_TRUE(task.isReady()) << "saved at once, nothing asked";
    const QString path = QCoro::waitFor(std::move(task));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(platform.downloadsFolder()).absoluteFilePath());
    EXPECT_EQ(saveDialog(), nullptr);
}

TEST_F(SavePlaceTest, WithoutAFolderTheDialogAsksInTheProgramsWords)
{
    noFolders();
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        // Set before the save starts, so the dialog is built in this language and the orv::tr()
        // calls below look up the same one.
        test::LangGuard guard(lang);
        QCoro::Task<QString> task = askingSaver()(QStringLiteral("akt.pdf"), test::tinyPdf("act"), FileReaders::Usual);
        QFileDialog *dialog = waitForSaveDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->windowTitle(), orv::tr("export.saveWhere"));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), orv::tr("file.dialog.save"));
        EXPECT_EQ(dialog->labelText(QFileDialog::Reject), orv::tr("file.dialog.cancel"));
        EXPECT_EQ(dialog->labelText(QFileDialog::FileName), orv::tr("file.dialog.fileName"));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite)) << "Qt's own question is English and modal";
        // A picture to look at, only when ORV_SNAP_DIR is set.
        if (const QString dir = qEnvironmentVariable("ORV_SNAP_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            // The number of the language is part of the name, so the three pictures do not
            // overwrite each other.
            dialog->grab().save(QDir(dir).filePath(QStringLiteral("save-dialog-%1.png").arg(int(lang))));
        }
        // Each language saves under its own name. The folder is shared by all three rounds, so a
        // repeated name would meet the file of the round before and raise the replace question,
        // which this test does not answer.
        const QString name = lang == AppLang::Ru   ? QStringLiteral("акт.pdf")
                             : lang == AppLang::En ? QStringLiteral("act.pdf")
                                                   : QStringLiteral("akt.pdf");
        choose(dialog, target(name));
        const QString path = QCoro::waitFor(std::move(task));
        EXPECT_EQ(QFileInfo(path).absoluteFilePath(), QFileInfo(target(name)).absoluteFilePath());
        EXPECT_EQ(readAll(target(name)), test::tinyPdf("act"));
    }
}

TEST_F(SavePlaceTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    test::LangGuard guard(AppLang::En);
    noFolders();
    writeFile(target(QStringLiteral("act.pdf")), test::tinyPdf("old"));

    // Declined: the file stays and the dialog comes again; the next place is free.
    QCoro::Task<QString> task = askingSaver()(QStringLiteral("act.pdf"), test::tinyPdf("new"), FileReaders::Usual);
    // The file already exists, so accepting this path leads to the question and not straight to a
    // save.
    choose(waitForSaveDialog(), target(QStringLiteral("act.pdf")));
    ConfirmDialog *question = waitForQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), orv::tr("export.replace.title"));
    answer(question, "dialog-cancel");
    EXPECT_EQ(readAll(target(QStringLiteral("act.pdf"))), test::tinyPdf("old"));
    // Still the same task: after the refusal it shows a save dialog again, and this second choice
    // is the one that completes it.
    choose(waitForSaveDialog(), target(QStringLiteral("act-2.pdf")));
    EXPECT_EQ(QFileInfo(QCoro::waitFor(std::move(task))).fileName(), QStringLiteral("act-2.pdf"));
    EXPECT_EQ(readAll(target(QStringLiteral("act.pdf"))), test::tinyPdf("old"));
    EXPECT_EQ(readAll(target(QStringLiteral("act-2.pdf"))), test::tinyPdf("new"));

    // Confirmed: replaced whole.
    QCoro::Task<QString> again = askingSaver()(QStringLiteral("act.pdf"), test::tinyPdf("newest"), FileReaders::Usual);
    choose(waitForSaveDialog(), target(QStringLiteral("act.pdf")));
    answer(waitForQuestion(), "dialog-confirm");
    EXPECT_EQ(QFileInfo(QCoro::waitFor(std::move(again))).fileName(), QStringLiteral("act.pdf"));
    EXPECT_EQ(readAll(target(QStringLiteral("act.pdf"))), test::tinyPdf("newest"));
}

// The failure is caught inside a coroutine of the test's own: QCoro::waitFor does not end its loop
// when the awaited task fails.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<QString> task)
{
    // Only FileSaveError is turned into a value. An empty result means that the save succeeded;
    // any other exception leaves through this task as well.
    try {
        co_await std::move(task);
    } catch (const FileSaveError &e) {
        co_return QString::fromStdString(e.what());
    }
    co_return std::nullopt;
}

TEST_F(SavePlaceTest, CancellingSavesNothingAndSaysSo)
{
    test::LangGuard guard(AppLang::Ru);
    noFolders();
    QCoro::Task<std::optional<QString>> failed = failureOf(askingSaver()(QStringLiteral("act.pdf"), test::tinyPdf(), FileReaders::Usual));
    QFileDialog *dialog = waitForSaveDialog();
    ASSERT_NE(dialog, nullptr);
    // Queued, so the rejection is delivered once waitFor below runs the event loop and the task is
    // already being awaited.
    QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    const std::optional<QString> failure = QCoro::waitFor(std::move(failed));
    ASSERT_TRUE(failure.has_value()) << "a cancelled save must fail";
    EXPECT_EQ(*failure, orv::tr("export.saveCancelled"));
    EXPECT_TRUE(QDir(chosen.path()).entryList(QDir::Files).isEmpty());
}

// The question whether to replace a file is asked while the export's progress dialog is up: it
// stands over that dialog (its transient window), never behind it.
TEST_F(SavePlaceTest, TheReplaceQuestionStandsOverTheExportDialog)
{
    test::LangGuard guard(AppLang::Uz);
    noFolders();
    writeFile(target(QStringLiteral("act.pdf")), test::tinyPdf("old"));
    QWidget window;
    window.resize(800, 600);
    window.show();
    ExportDialog exporting(&window, QStringLiteral("PDF"));
    exporting.open();
    // The export dialog has to be on screen before the save starts, otherwise the question would
    // have no dialog to stand over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exporting.isVisible(); }));

    QCoro::Task<std::optional<QString>> failed =
        failureOf(askingSaver()(QStringLiteral("act.pdf"), test::tinyPdf("new"), FileReaders::Usual));
    choose(waitForSaveDialog(), target(QStringLiteral("act.pdf")));
    ConfirmDialog *question = waitForQuestion();
    ASSERT_NE(question, nullptr);
    // A widget has no window handle until its native window exists, so this is checked before the
    // handle is used.
    ASSERT_NE(question->windowHandle(), nullptr);
    EXPECT_EQ(question->windowHandle()->transientParent(), exporting.windowHandle())
        << "the question stands over the export's dialog";
    // Refusing brings the save dialog back. It has to be cancelled too, or the task would never
    // finish and waitFor would not return.
    answer(question, "dialog-cancel");
    QFileDialog *again = waitForSaveDialog();
    ASSERT_NE(again, nullptr);
    QMetaObject::invokeMethod(again, &QDialog::reject, Qt::QueuedConnection);
    EXPECT_TRUE(QCoro::waitFor(std::move(failed)).has_value());
    EXPECT_EQ(readAll(target(QStringLiteral("act.pdf"))), test::tinyPdf("old"));
}

} // namespace save_place_test
