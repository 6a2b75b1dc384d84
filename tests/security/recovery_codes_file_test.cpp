// Saving the recovery codes through the save button and the system's save dialog: the file is for its
// owner's eyes only, and a link at the chosen name is replaced by the file, never written through.
#include "l10n/tr.h"
#include "screens/security/recovery_codes_view.h"
#include "wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace recovery_codes_file_test {

using namespace orv;
using namespace orv::test;

namespace {

QFileDialog *openSaveDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
}

// Presses "save", waits for the dialog, chooses `path` in it as the user would (having agreed to
// replace what is there) and waits until the file is written.
void saveThroughTheDialog(RecoveryCodesView &view, const QString &path)
{
    auto *save = view.findChild<QWidget *>(QStringLiteral("codes-save"));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openSaveDialog()) != nullptr; }, 10000));
    dialog->selectFile(path);
    ASSERT_EQ(dialog->selectedFiles().value(0), path);
    static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    ASSERT_TRUE(waitUntil([&] { return openSaveDialog() == nullptr; }, 10000));
}

} // namespace

TEST(RecoveryCodesFile, IsOwnerOnlyAndReplacesALinkInsteadOfWritingThroughIt)
{
    const QStringList codes{QStringLiteral("AAAAA-BBBBB"), QStringLiteral("CCCCC-DDDDD")};
    const QByteArray want = recoveryCodesText(codes).toUtf8();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other = dir.filePath(QStringLiteral("someone-elses.txt"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not yours");
    }
    QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther);
    const struct
    {
        const char *name;
        QString path;
        std::function<void(const QString &)> before;
    } cases[] = {
        {"a new file", dir.filePath(QStringLiteral("codes.txt")), nullptr},
        {"over a readable file", dir.filePath(QStringLiteral("old.txt")),
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("old");
             f.close();
             QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
         }},
        {"over a link to another file", dir.filePath(QStringLiteral("link.txt")),
         [&other](const QString &p) { ASSERT_TRUE(QFile::link(other, p)); }},
        {"over a link to nowhere", dir.filePath(QStringLiteral("dangling.txt")),
         [&dir](const QString &p) { ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.txt")), p)); }},
    };
    for (const auto &c : cases) {
        if (c.before)
            c.before(c.path);
        RecoveryCodesView view(codes, false, nullptr, nullptr, {});
        view.show();
        saveThroughTheDialog(view, c.path);
        ASSERT_TRUE(waitUntil([&] { return readAll(c.path) == want; }, 10000)) << c.name;
        const QFileInfo info(c.path);
        EXPECT_FALSE(info.isSymLink()) << c.name;
        EXPECT_TRUE(info.isFile()) << c.name;
        EXPECT_EQ(modeOf(c.path), mode_t(0600)) << c.name;
    }
    EXPECT_EQ(readAll(other), QByteArray("not yours")) << "the link's target is untouched";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone.txt"))));
    // Nothing but the chosen files (and the other file) is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 5);
}

} // namespace recovery_codes_file_test
