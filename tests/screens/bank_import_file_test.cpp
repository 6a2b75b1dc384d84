// Reading a statement file the user chose: the size limit is exact, a larger file is never read whole,
// and devices, pipes and folders are refused before they are opened.
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "platform/file_pick.h"
#include "platform/file_pick_widget.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>

namespace bank_import_file_test {

using namespace orv;

constexpr qint64 kLimit = 20 * 1024 * 1024;

QString makeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // Sparse: a file of 20 MiB costs no disk.
    EXPECT_TRUE(f.resize(size));
    f.close();
    return path;
}

TEST(StatementFileRead, ExactlyTheLimitIsReadOneByteMoreIsRefusedUnread)
{
    QTemporaryDir dir;
    const PickedFile exact = FilePick::fromPath(makeFile(dir, QStringLiteral("exact.csv"), kLimit), kLimit);
    EXPECT_FALSE(exact.tooLarge);
    EXPECT_EQ(exact.size, kLimit);
    EXPECT_EQ(exact.bytes.size(), kLimit);

    const PickedFile over = FilePick::fromPath(makeFile(dir, QStringLiteral("over.csv"), kLimit + 1), kLimit);
    EXPECT_TRUE(over.tooLarge);
    EXPECT_EQ(over.size, kLimit + 1);
    EXPECT_TRUE(over.bytes.isEmpty());
}

TEST(StatementFileRead, TrimsThePathAndNamesByTheLastSegment)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("vipiska mart.csv"), 0);
    const PickedFile f = FilePick::fromPath(QStringLiteral("  ") + path + QStringLiteral(" \t"), kLimit);
    EXPECT_EQ(f.name, QStringLiteral("vipiska mart.csv"));
    EXPECT_EQ(f.size, 0);
    EXPECT_FALSE(f.tooLarge);
}

TEST(StatementFileRead, RefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A pipe with no writer would block an open for reading forever: it must be refused first.
    const QString paths[] = {dir.path(),
                             fifo,
                             QStringLiteral("/dev/zero"),
                             QStringLiteral("/dev/null"),
                             dir.filePath(QStringLiteral("missing.csv")),
                             QStringLiteral("   ")};
    for (const QString &p : paths)
        EXPECT_THROW(FilePick::fromPath(p, kLimit), std::runtime_error) << p.toStdString();
}

// Qt's file dialog speaks the user's language: every label it shows comes from the text tables.
TEST(SystemFileDialog, EveryLabelComesFromTheTextTables)
{
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        test::LangGuard guard(lang);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        applyFileDialogTexts(dialog);
        const std::pair<QFileDialog::DialogLabel, const char *> labels[] = {
            {QFileDialog::LookIn, "file.dialog.lookIn"},     {QFileDialog::FileName, "file.dialog.fileName"},
            {QFileDialog::FileType, "file.dialog.fileType"}, {QFileDialog::Accept, "file.dialog.open"},
            {QFileDialog::Reject, "file.dialog.cancel"}};
        for (const auto &[label, key] : labels)
            EXPECT_EQ(dialog.labelText(label), orv::tr(key)) << key;
    }
}

} // namespace bank_import_file_test
