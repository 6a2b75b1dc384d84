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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// The name is swapped between a file and a pipe while it is picked again and again: each pick either
// reads the file or refuses the pipe, and none waits on the pipe (which has no writer).
TEST(StatementFileRead, APipeSwappedInUnderTheNameNeverHangsThePick)
{
    QTemporaryDir dir;
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("swap.csv")));
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("next-file")));
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("next-pipe")));
    std::atomic<bool> stop{false};
    // Picks ended so far: each kind stays under the name until a pick has ended after it came, so
    // that on a busy machine the picker meets both kinds however the threads are scheduled; the
    // next swap then races the pick that follows.
    std::atomic<int> picked{0};
    const auto untilAPick = [&] {
        const int seen = picked.load();
        while (!stop && picked.load() == seen)
            std::this_thread::yield();
    };
    std::thread swapper([&] {
        while (!stop) {
            if (FILE *f = std::fopen(file.constData(), "wb")) {
                std::fputs("a;b\n", f);
                std::fclose(f);
                std::rename(file.constData(), target.constData());
                untilAPick();
            }
            if (::mkfifo(pipe.constData(), 0600) == 0) {
                std::rename(pipe.constData(), target.constData());
                untilAPick();
            }
        }
    });
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> done{false};
    int read = 0;
    int refused = 0;
    int picks = 0;
    std::thread picker([&] {
        for (; picks < 400 || ((read == 0 || refused == 0) && picks < 40000); ++picks) {
            try {
                const PickedFile f = FilePick::fromPath(QString::fromLocal8Bit(target), kLimit);
                EXPECT_EQ(f.bytes, QByteArray("a;b\n"));
                ++read;
            } catch (const std::runtime_error &) {
                ++refused;
            }
            ++picked;
        }
        const std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    const bool finished = cv.wait_for(lock, std::chrono::seconds(60), [&] { return done.load(); });
    lock.unlock();
    stop = true;
    swapper.join();
    if (!finished) {
        ADD_FAILURE() << "a pick hung on the pipe";
        // Give the stuck reader a writer, so the test can end.
        while (!done) {
            const int w = ::open(target.constData(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                ::close(w);
            std::this_thread::yield();
        }
    }
    picker.join();
    EXPECT_EQ(read + refused, picks);
    EXPECT_GT(read, 0);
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
