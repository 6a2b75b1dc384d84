#include "fake_platform.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "platform/file_saving.h"
#include "tiny_pdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace file_saving_test {

using namespace orv;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(FileSaving, SavesIntoDownloadsWithTheExactBytes)
{
    test::FakePlatform platform;
    static const char raw[] = "PK\x03\x04 workbook \0 with a zero byte";
    const QByteArray bytes(raw, sizeof raw - 1);
    const QString path = saveToDownloads(platform, QStringLiteral("money.xlsx"), bytes);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(platform.downloadsFolder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("money.xlsx"));
    EXPECT_EQ(readAll(path), bytes);
}

TEST(FileSaving, NeverReplacesAFileButNumbersTheName)
{
    test::FakePlatform platform;
    const QDir dir(platform.downloadsFolder());
    writeFile(dir.filePath(QStringLiteral("money.xlsx")), "old");
    writeFile(dir.filePath(QStringLiteral("money (2).xlsx")), "older");

    const QString path = saveToDownloads(platform, QStringLiteral("money.xlsx"), "new");
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("money (3).xlsx"));
    EXPECT_EQ(readAll(path), QByteArray("new"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("money.xlsx"))), QByteArray("old"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("money (2).xlsx"))), QByteArray("older"));

    const QString bare = saveToDownloads(platform, QStringLiteral("README"), "a");
    const QString bare2 = saveToDownloads(platform, QStringLiteral("README"), "b");
    EXPECT_EQ(QFileInfo(bare2).fileName(), QStringLiteral("README (2)"));
    EXPECT_EQ(readAll(bare), QByteArray("a"));
}

// Links in the folder are names that are taken: one whose target is gone, and one that points at a
// file elsewhere. The save takes the next free name and never writes through a link.
TEST(FileSaving, LinksTakeTheirNamesAndAreNeverWrittenThrough)
{
    test::FakePlatform platform;
    const QDir dir(platform.downloadsFolder());
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone-target")), dir.filePath(QStringLiteral("c.pdf"))));
    const QByteArray pdf = test::tinyPdf("new");
    const QString path = saveToDownloads(platform, QStringLiteral("c.pdf"), pdf);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("c (2).pdf"));
    EXPECT_EQ(readAll(path), pdf);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("c.pdf"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone-target"))));
    EXPECT_EQ(QFileInfo(freePathFor(dir.path(), QStringLiteral("c.pdf"))).fileName(), QStringLiteral("c (3).pdf"));

    const QString outside = QDir(platform.documentsFolder()).filePath(QStringLiteral("keep.txt"));
    writeFile(outside, "mine");
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("d.pdf"))));
    EXPECT_EQ(QFileInfo(saveToDownloads(platform, QStringLiteral("d.pdf"), pdf)).fileName(),
              QStringLiteral("d (2).pdf"));
    EXPECT_EQ(readAll(outside), QByteArray("mine"));
}

TEST(FileSaving, FallsBackToDocumentsAndFailsWithoutEither)
{
    test::FakePlatform platform;
    platform.removeDownloads();
    const QString path = saveToDownloads(platform, QStringLiteral("act.pdf"), test::tinyPdf());
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(platform.documentsFolder()).absoluteFilePath());
    platform.removeDocuments();
    EXPECT_THROW(saveToDownloads(platform, QStringLiteral("act.pdf"), test::tinyPdf()), FileSaveError);
    // The failure is shown in a toast: its text is the user's language, not the system's English.
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        test::LangGuard guard(lang);
        try {
            saveToDownloads(platform, QStringLiteral("act.pdf"), test::tinyPdf());
        } catch (const FileSaveError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), orv::tr("export.noFolder"));
        }
    }
}

TEST(FileSaving, RefusesNamesThatArePaths)
{
    test::FakePlatform platform;
    EXPECT_THROW(saveToDownloads(platform, QStringLiteral("../escape.pdf"), "x"), FileSaveError);
    EXPECT_THROW(saveToDownloads(platform, QStringLiteral("a\\b.pdf"), "x"), FileSaveError);
    EXPECT_THROW(saveToDownloads(platform, QString(), "x"), FileSaveError);
    EXPECT_TRUE(QDir(platform.downloadsFolder()).isEmpty());
}

// A folder that cannot be written: the failure names the path and leaves no half file behind.
TEST(FileSaving, AFolderThatCannotBeWrittenReportsThePath)
{
    test::FakePlatform platform;
    QFile::setPermissions(platform.downloadsFolder(), QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(platform.downloadsFolder()).isWritable())
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    try {
        saveToDownloads(platform, QStringLiteral("money.csv"), "a;b");
        ADD_FAILURE() << "no error";
    } catch (const FileSaveError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("money.csv")));
    }
    QFile::setPermissions(platform.downloadsFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QDir(platform.downloadsFolder()).isEmpty());
}

TEST(FileSaving, OpensOnlyExistingFilesOfTheThreeKinds)
{
    test::FakePlatform platform;
    const QDir dir(platform.downloadsFolder());
    const struct
    {
        const char *name;
        bool create;
        bool opened;
    } cases[] = {
        {"report.pdf", true, true},  {"report.XLSX", true, true}, {"report.csv", true, true},
        {"report.exe", true, false}, {"report.bat", true, false}, {"report.pdf.lnk", true, false},
        {"missing.pdf", false, false},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (c.create)
            writeFile(path, QFileInfo(path).suffix() == u"pdf" ? test::tinyPdf() : QByteArray("x"));
        platform.opened.clear();
        EXPECT_EQ(openSavedFile(platform, path), c.opened) << c.name;
        EXPECT_EQ(platform.opened.size(), c.opened ? 1 : 0) << c.name;
    }
    EXPECT_FALSE(openSavedFile(platform, platform.downloadsFolder()));
}

// "Replace" at a path the user chose replaces the name: a link standing there goes, and whatever it
// pointed at (a file of someone else's, a folder) stays as it was.
TEST(FileSaving, ReplacingALinkReplacesTheNameNotItsTarget)
{
    QTemporaryDir place;
    QTemporaryDir elsewhere;
    const QDir dir(place.path());
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("precious.csv"));
    writeFile(target, "mine");
    const QString toFile = dir.filePath(QStringLiteral("export.csv"));
    const QString toFolder = dir.filePath(QStringLiteral("folder.csv"));
    const QString dangling = dir.filePath(QStringLiteral("gone.csv"));
    ASSERT_TRUE(QFile::link(target, toFile));
    ASSERT_TRUE(QFile::link(elsewhere.path(), toFolder));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing")), dangling));
    for (const QString &name : {toFile, toFolder, dangling}) {
        EXPECT_EQ(QDir::fromNativeSeparators(saveToPath(name, "a;b", true)), name);
        EXPECT_FALSE(QFileInfo(name).isSymLink()) << name.toStdString();
        EXPECT_EQ(readAll(name), QByteArray("a;b")) << name.toStdString();
    }
    EXPECT_EQ(readAll(target), QByteArray("mine"));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nothing"))));
    // Without leave to replace, a link is a taken name as anything else.
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("again.csv"))));
    EXPECT_THROW(saveToPath(dir.filePath(QStringLiteral("again.csv")), "x", false), FileSaveError);
    EXPECT_EQ(readAll(target), QByteArray("mine"));
    // Nothing of a write is left beside the names.
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

// A name that says PDF takes only a whole PDF document, wherever it is saved; and only a whole one is
// handed to a viewer.
TEST(FileSaving, APdfNameTakesOnlyAPdfDocument)
{
    test::FakePlatform platform;
    const QByteArray whole = test::tinyPdf("act");
    const QByteArray cases[] = {QByteArray(), QByteArray("<html>502 Bad Gateway</html>"), whole.left(whole.size() - 8),
                                QByteArray("%PDF-1.4 but nothing else")};
    QTemporaryDir chosen;
    for (const QByteArray &bytes : cases) {
        EXPECT_THROW(saveToDownloads(platform, QStringLiteral("act.pdf"), bytes), FileSaveError);
        EXPECT_THROW(saveToPath(QDir(chosen.path()).filePath(QStringLiteral("act.pdf")), bytes, true), FileSaveError);
        EXPECT_THROW(saveToPath(QDir(chosen.path()).filePath(QStringLiteral("ACT.PDF")), bytes, false), FileSaveError);
    }
    EXPECT_TRUE(QDir(platform.downloadsFolder()).isEmpty());
    EXPECT_TRUE(QDir(chosen.path()).isEmpty());
    const QString saved = saveToDownloads(platform, QStringLiteral("act.pdf"), whole);
    EXPECT_EQ(readAll(saved), whole);
    // The same bytes under another kind of name are no concern of the check.
    EXPECT_NO_THROW(saveToDownloads(platform, QStringLiteral("act.csv"), "a;b"));

    const QString fake = QDir(platform.downloadsFolder()).filePath(QStringLiteral("fake.pdf"));
    writeFile(fake, "MZ\x90 not a document");
    platform.opened.clear();
    EXPECT_FALSE(openSavedFile(platform, fake));
    EXPECT_TRUE(openSavedFile(platform, saved));
    EXPECT_EQ(platform.opened.size(), 1);
}

// A saved file gets the rights the user's umask gives any new file of theirs, or the owner's alone
// for pay and bank files, and nothing widens them afterwards; every way of saving writes beside the
// name and renames, so a link at the name is replaced and its target stays as it was.
TEST(FileSaving, RightsFollowTheUmaskOnEverySavePath)
{
    test::FakePlatform platform;
    QTemporaryDir chosen;
    const QDir dir(chosen.path());
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    writeFile(outside, "theirs");
    struct Path
    {
        const char *name;
        std::function<QString(const QString &name, FileReaders readers)> save;
    };
    const QByteArray bytes = test::tinyPdf("doc");
    const Path paths[] = {
        {"downloads", [&](const QString &name, FileReaders readers) {
             return saveToDownloads(platform, name, bytes, readers);
         }},
        {"chosen, new", [&](const QString &name, FileReaders readers) {
             return saveToPath(dir.filePath(QStringLiteral("new-") + name), bytes, false, readers);
         }},
        {"chosen, replacing a link", [&](const QString &name, FileReaders readers) {
             const QString path = dir.filePath(QStringLiteral("link-") + name);
             EXPECT_TRUE(QFile::link(outside, path));
             return saveToPath(path, bytes, true, readers);
         }},
        {"the one write", [&](const QString &name, FileReaders readers) {
             const QString path = dir.filePath(QStringLiteral("raw-") + name);
             EXPECT_TRUE(QFile::link(outside, path));
             writeReplacingName(path, bytes, readers);
             return path;
         }},
    };
    int n = 0;
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        const mode_t old = ::umask(mask);
        for (const FileReaders readers : {FileReaders::Usual, FileReaders::OwnerOnly}) {
            const mode_t expected = (readers == FileReaders::OwnerOnly ? 0600 : 0666) & ~mask;
            for (const Path &p : paths) {
                const QString name = QStringLiteral("f%1.pdf").arg(++n);
                const QString path = p.save(name, readers);
                struct stat st{};
                ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << p.name;
                EXPECT_TRUE(S_ISREG(st.st_mode)) << p.name;
                EXPECT_EQ(st.st_mode & 0777, expected) << p.name << " umask " << std::oct << mask;
                EXPECT_EQ(readAll(path), bytes) << p.name;
            }
        }
        ::umask(old);
    }
    EXPECT_EQ(readAll(outside), QByteArray("theirs"));
    const QStringList left = dir.entryList(QDir::Files | QDir::Hidden) + QDir(platform.downloadsFolder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.filter(QStringLiteral(".part")).isEmpty()) << left.join(u' ').toStdString();
}

// A document's name may be as long as the system takes: one of 300 three-byte signs ("№", "合") is cut
// to the limit, and every save path then saves it, in Downloads (a second copy under " (2)" too) and at
// a chosen path, new or replacing. What a save adds beside the name (its temporary file, the copy's
// number) must find room within the limit.
TEST(FileSaving, ANameCutToTheLimitIsSaved)
{
    struct Case
    {
        const char *name;
        QString base;
        const char *ext;
    };
    const Case cases[] = {
        {"numero signs", QString(300, QChar(0x2116)), "pdf"},
        {"CJK", QString(300, QChar(0x5408)), "csv"},
        {"ASCII", QString(300, u'a'), "xlsx"},
        {"Cyrillic", QString(300, QChar(0x0436)), "pdf"},
        {"a pair of surrogates", QString(300, QChar(0x2116)) + QString::fromUcs4(U"\U0001F600", 1), "csv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString ext = QString::fromLatin1(c.ext);
        // The longest name the system takes: 255 bytes, the cut between characters.
        QString name = c.base + u'.' + ext;
        while (name.toUtf8().size() > 255 || name.size() > 255) {
            const qsizetype last = name.size() - ext.size() - 2; // the base's last unit
            if (name.at(last).isLowSurrogate())
                name.remove(last - 1, 2);
            else
                name.remove(last, 1);
        }
        const QByteArray bytes = ext == u"pdf" ? test::tinyPdf("doc") : QByteArray("a;b");
        test::FakePlatform platform;
        QString first;
        EXPECT_NO_THROW(first = saveToDownloads(platform, name, bytes));
        EXPECT_EQ(QFileInfo(first).fileName(), name);
        EXPECT_EQ(readAll(first), bytes);
        QString second;
        EXPECT_NO_THROW(second = saveToDownloads(platform, name, bytes)) << "a second copy";
        EXPECT_TRUE(QFileInfo(second).fileName().endsWith(QStringLiteral(" (2).") + ext))
            << second.toStdString();
        EXPECT_LE(QFileInfo(second).fileName().toUtf8().size(), 255);
        EXPECT_EQ(readAll(second), bytes);

        QTemporaryDir chosen;
        const QString path = QDir(chosen.path()).filePath(name);
        EXPECT_NO_THROW(saveToPath(path, bytes, false));
        EXPECT_EQ(readAll(path), bytes);
        EXPECT_NO_THROW(saveToPath(path, bytes, true)) << "replacing it";
        EXPECT_EQ(QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "no temporary file left";
    }
}

TEST(PlatformSeam, OpensOnlyHttpsAddresses)
{
    test::FakePlatform fake;
    Platform &real = Platform::system();
    EXPECT_FALSE(real.openUrl(QUrl(QStringLiteral("http://example.com"))));
    EXPECT_FALSE(real.openUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(real.openUrl(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_EQ(&Platform::current(), &fake);
}

} // namespace file_saving_test
