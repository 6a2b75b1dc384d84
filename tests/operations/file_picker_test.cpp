/*
 * Checks how a chosen file is judged and read, and how the copies made for an outside viewer are
 * named, protected and removed. Each test works in its own temporary folder and writes real files,
 * because size limits, permissions, links and timestamps all come from the file system. A copy
 * goes through write(), which puts it in a folder of its own under a root, and later through one
 * of the sweeps, which return how many copies they removed. Age decides most removals, so the
 * tests either move the fake clock or backdate the folders.
 */
#include "lang_guard.h"
#include "platform/file_pick.h"
#include "platform/file_pick_widget.h"
#include "platform/file_saving.h"
#include "platform/upload_file.h"
#include "platform/view_copy.h"
#include "fake_clock.h"
#include "tiny_pdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace file_picker_test {

using namespace orv;

// Sets access and modification time together, in whole seconds. For a folder this must come after
// its files are made, since adding an entry renews the folder's modification time. A failed ASSERT
// leaves only this helper, not the calling test.
void age(const QString &path, const QDateTime &when)
{
    utimbuf times{};
    times.actime = times.modtime = when.toSecsSinceEpoch();
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// An existing file is truncated. The file is closed when f goes out of scope, so the bytes are on
// disk once the helper returns.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(AttachmentPick, OffersDocumentsAndImagesUpToTheAttachmentLimit)
{
    const FilePickSpec spec = attachmentFilePick();
    EXPECT_EQ(spec.limit, kMaxAttachmentBytes);
    EXPECT_TRUE(spec.nameFilter().endsWith(QStringLiteral("(*.pdf *.jpg *.jpeg *.png *.webp)")));
    EXPECT_EQ(statementFilePick().nameFilter(), QStringLiteral("*.csv *.txt *.xlsx"));
}

// A picked file is judged before it is read: one byte over the limit comes back without content.
TEST(AttachmentPick, AFileOverTheLimitIsNeverReadWhole)
{
    QTemporaryDir dir;
    const QString exact = dir.filePath(QStringLiteral("exact.pdf"));
    const QString over = dir.filePath(QStringLiteral("over.pdf"));
    touch(exact, QByteArray(1024, 'a'));
    touch(over, QByteArray(1025, 'a'));
    // The limit is inclusive: 1024 bytes fit in 1024. The spaces put around the path must be
    // dropped, both for the file to open and for the name to match.
    const PickedFile fits = FilePick::fromPath(QStringLiteral("  ") + exact + QStringLiteral(" "), 1024);
    EXPECT_FALSE(fits.tooLarge);
    EXPECT_EQ(fits.bytes.size(), 1024);
    EXPECT_EQ(fits.name, QStringLiteral("exact.pdf"));
    const PickedFile big = FilePick::fromPath(over, 1024);
    EXPECT_TRUE(big.tooLarge);
    EXPECT_TRUE(big.bytes.isEmpty());
    // What is not a regular file throws instead of coming back as tooLarge. /dev/zero reports no
    // size yet never ends, so a check of size alone would let the read run on.
    EXPECT_THROW(FilePick::fromPath(dir.path(), 1024), std::runtime_error);
    EXPECT_THROW(FilePick::fromPath(QStringLiteral("/dev/zero"), 1024), std::runtime_error);
}

TEST(ViewCopy, KeepsOnlyKnownExtensions)
{
    // Only the last suffix counts, in any letter case: "x.pdf.exe" ends in exe and becomes bin,
    // while "a.b.webp" stays webp. A name that is nothing but a suffix, ".png", still gives png.
    const std::pair<const char *, const char *> cases[] = {
        {"Akt.PDF", "pdf"}, {"scan.tiff", "bin"}, {"scan", "bin"}, {"photo.JPeG", "jpeg"},
        {"a.b.webp", "webp"}, {"x.pdf.exe", "bin"}, {".png", "png"}};
    for (const auto &[name, ext] : cases)
        EXPECT_EQ(view_copy::extensionFor(QString::fromLatin1(name)), QString::fromLatin1(ext)) << name;
}

TEST(ViewCopy, WritesAPrivateCopyThatOpensOnlyForKnownKinds)
{
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("copies"));
    const QByteArray pdf = test::tinyPdf("act");
    const QString path = view_copy::write(root, QStringLiteral("Akt 12.PDF"), pdf);
    const QFileInfo info(QDir::fromNativeSeparators(path));
    // The name given to write() supplies only the extension. The word before it is the Uzbek one,
    // so this test relies on that language being current.
    EXPECT_EQ(info.fileName(), QStringLiteral("ilova.pdf"));
    EXPECT_TRUE(info.dir().dirName().startsWith(QStringLiteral("orv-view-")));
    EXPECT_EQ(QDir(root).absolutePath(), QFileInfo(info.dir().absolutePath()).dir().absolutePath());
    QFile f(info.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pdf);
    // Only the user may look inside.
    EXPECT_EQ(QFile::permissions(root) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_EQ(QFile::permissions(info.dir().absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_TRUE(isOpenable(info.filePath()));
    // No such file is created here, so the answer has to come from the name alone.
    EXPECT_TRUE(isOpenable(QStringLiteral("x/ilova.webp")));
    EXPECT_FALSE(isOpenable(QStringLiteral("x/ilova.bin")));
    // Bytes that only say they are a PDF are kept as a kind no viewer is asked to open.
    const QString fake = view_copy::write(root, QStringLiteral("Akt 13.pdf"), QByteArray("<html>error</html>"));
    EXPECT_EQ(QFileInfo(QDir::fromNativeSeparators(fake)).fileName(), QStringLiteral("ilova.bin"));
}

// The last view's copy does not stay for good: the sweep at the end takes every copy, the one at start
// what an earlier run left, by the program's clock (not the wall clock).
TEST(ViewCopy, TheProgramSweepsItsCopiesAtStartAndAtExit)
{
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("copies"));
    const QDateTime wall = QDateTime::currentDateTimeUtc();
    // Starts at the wall time because the file system stamps folders by the real clock, and the
    // sweep compares those stamps with this one.
    test::FakeClock clock(wall);
    const QString first = QFileInfo(QDir::fromNativeSeparators(view_copy::write(root, QStringLiteral("a.png"), "x"))).absolutePath();
    EXPECT_EQ(view_copy::sweepAtStart(root), 0);
    EXPECT_TRUE(QFileInfo::exists(first));
    // Only the program's clock moves. The folder keeps its real timestamp and so looks two hours
    // old, which is enough for the start sweep to take it.
    clock.set(wall.addSecs(2 * 3600));
    EXPECT_EQ(view_copy::sweepAtStart(root), 1);
    EXPECT_FALSE(QFileInfo::exists(first));

    // Back to the wall time, so the second copy is fresh. The sweep at exit must take it all the
    // same, whatever its age.
    clock.set(wall);
    const QString last = QFileInfo(QDir::fromNativeSeparators(view_copy::write(root, QStringLiteral("b.png"), "y"))).absolutePath();
    EXPECT_TRUE(QFileInfo::exists(last));
    EXPECT_EQ(view_copy::sweepAtExit(root), 1);
    EXPECT_FALSE(QFileInfo::exists(last));
    EXPECT_TRUE(QDir(root).isEmpty());
}

// The copy's name is a word of the screen's language (the viewer shows it in its title), and a copy
// named in another language is still cleaned up.
TEST(ViewCopy, NamesTheCopyInTheScreensLanguageAndCleansUpEveryLanguagesCopies)
{
    QTemporaryDir base;
    const QString root = base.path();
    const std::pair<AppLang, const char *> names[] = {
        {AppLang::Uz, "ilova.pdf"}, {AppLang::Ru, "вложение.pdf"}, {AppLang::En, "attachment.pdf"}};
    QStringList made;
    for (const auto &[lang, name] : names) {
        test::LangGuard guard(lang);
        made << QDir::fromNativeSeparators(
            view_copy::write(root, QStringLiteral("Akt.pdf"), test::tinyPdf()));
        EXPECT_EQ(QFileInfo(made.last()).fileName(), QString::fromUtf8(name));
    }
    // Cleanup runs in English, so the Uzbek and Russian names have to be recognised while neither
    // is the current language.
    test::LangGuard english(AppLang::En);
    for (const QString &path : made)
        age(QFileInfo(path).absolutePath(), QDateTime::currentDateTimeUtc().addSecs(-2 * 3600));
    EXPECT_EQ(view_copy::cleanup(root, QDateTime::currentDateTimeUtc()), 3);
    for (const QString &path : made)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

TEST(ViewCopy, CleanupRemovesOnlyOldCopiesItMade)
{
    QTemporaryDir base;
    const QString root = base.path();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Builds a folder with one file and backdates it last, as writing the file would renew the
    // folder's time.
    const auto folder = [&](const char *name, int minutesAgo, const char *file = "ilova.pdf") {
        const QString dir = QDir(root).filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        touch(QDir(dir).filePath(QString::fromLatin1(file)));
        age(dir, now.addSecs(-60 * minutesAgo));
        return dir;
    };
    // The pair brackets the age limit, which lies between 59 and 61 minutes. The next two are old
    // enough but fail on another count: one on the folder's prefix, the other on the file inside.
    const QString fresh = folder("orv-view-fresh", 59);
    const QString old = folder("orv-view-old", 61);
    const QString other = folder("other-old", 120);
    const QString foreign = folder("orv-view-foreign", 120, "notes.txt");
    // A link that looks like a copy folder and points at data elsewhere must not be followed.
    QTemporaryDir outside;
    touch(QDir(outside.path()).filePath(QStringLiteral("ilova.pdf")));
    const QString link = QDir(root).filePath(QStringLiteral("orv-view-link"));
    ASSERT_TRUE(QFile::link(outside.path(), link));

    EXPECT_EQ(view_copy::cleanup(root, now), 1);
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(QDir(foreign).filePath(QStringLiteral("notes.txt"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("ilova.pdf"))));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // A root that does not exist counts as nothing to clean, not as an error.
    EXPECT_EQ(view_copy::cleanup(base.filePath(QStringLiteral("missing")), now), 0);
}

} // namespace file_picker_test
