// The live client is one OrvApi: every family's operations are reached through the contract and
// run on the same request frame (one transport, one session).
#include "api/api_error.h"
#include "api/file_save.h"
#include "api/models/accounts.h"
#include "api/models/approvals.h"
#include "api/models/capabilities.h"
#include "api/models/security_records.h"
#include "api/models/meetings.h"
#include "api/models/payroll.h"
#include "api/orv_api.h"
#include "fake_transport.h"
#include "frame_harness.h"
#include "tiny_pdf.h"
#include "umask_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace contract_test {

using namespace orv;
using namespace orv::test;

namespace {

class ContractTest : public ::testing::Test
{
protected:
    std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
    FrameHarness client{fake, QUrl(QStringLiteral("https://api.test")), fastTimings()};
    OrvApi &api = client;

    QString lastCall() const
    {
        const HttpRequest &r = fake->request(fake->count() - 1);
        return QString::fromLatin1(r.method) + u' ' + r.url.path();
    }
};

} // namespace

TEST_F(ContractTest, EachFamilyRunsOnTheOneFrame)
{
    fake->handler = [](const HttpRequest &) { return FakeReply::json(200, Json::parse(R"({"data":[]})")); };
    client.setToken(QStringLiteral("tok"));

    awaitTask(finished(api.logout()));
    EXPECT_EQ(lastCall(), u"POST /v1/auth/logout");
    awaitTask(api.cashboxes());
    EXPECT_EQ(lastCall(), u"GET /v1/accounting/cashboxes");
    awaitTask(api.payrollMonths(2025));
    EXPECT_TRUE(lastCall().startsWith(u"GET /v1/accounting/payroll"));
    awaitTask(api.meetingsMine());
    EXPECT_TRUE(lastCall().startsWith(u"GET /v1/"));
    awaitTask(api.approvalsSummary());
    EXPECT_TRUE(lastCall().contains(u"approvals"));
    awaitTask(api.totpStatus());
    EXPECT_TRUE(lastCall().contains(u"2fa") || lastCall().contains(u"totp"));

    // One session: every request carried the bearer token set once on the client.
    for (std::size_t i = 0; i < fake->count(); ++i)
        EXPECT_EQ(FakeTransport::header(fake->request(i), "Authorization"), "Bearer tok");
}

// The rights a file was given and whether the path is a plain file (not a link).
struct SavedMode
{
    bool plainFile = false;
    QFileDevice::Permissions rights;
};

SavedMode savedMode(const QString &path)
{
    const QFileInfo info(path);
    return {info.isFile() && !info.isSymLink(), QFile::permissions(path)};
}

constexpr QFileDevice::Permissions kOwnerRw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
constexpr QFileDevice::Permissions kUsualRw = kOwnerRw | QFileDevice::ReadGroup | QFileDevice::ReadOther;


// Every file the server keeps can be fetched as bytes or streamed to disk; both ask for the same
// path, and the save goes through the streaming path (the body never comes back in the answer). The
// streamed file takes its name through the one save path: a link standing at the name is replaced, its
// target untouched; the rights are the umask's, owner-only for pay and bank files whatever the umask.
TEST_F(ContractTest, EveryFileCanBeSavedStraightToDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray pdf = test::tinyPdf();
    fake->handler = [&pdf](const HttpRequest &) {
        FakeReply r;
        r.body = pdf;
        return r;
    };
    struct Case
    {
        const char *name;
        bool ownerOnly;
        std::function<QCoro::Task<QByteArray>()> bytes;
        std::function<QCoro::Task<qint64>(QString)> save;
    };
    const Case cases[] = {
        {"receipt.pdf", false, [&] { return api.receiptPdf(5); },
         [&](QString f) { return api.saveReceiptPdf(5, f, FileReaders::Usual); }},
        // A bank entry's or a salary's order: its caller asks for the owner alone.
        {"pay-receipt.pdf", true, [&] { return api.receiptPdf(5); },
         [&](QString f) { return api.saveReceiptPdf(5, f, FileReaders::OwnerOnly); }},
        {"payslip.pdf", true, [&] { return api.payslipPdf(6); },
         [&](QString f) { return api.savePayslipPdf(6, f); }},
        {"export.pdf", false, [&] { return api.exportDownload(QStringLiteral("e-7")); },
         [&](QString f) { return api.saveExportDownload(QStringLiteral("e-7"), f, FileReaders::Usual); }},
        {"payroll-export.pdf", true, [&] { return api.exportDownload(QStringLiteral("e-7")); },
         [&](QString f) { return api.saveExportDownload(QStringLiteral("e-7"), f, FileReaders::OwnerOnly); }},
        {"statement.txt", true, [&] { return api.bankImportFile(8); },
         [&](QString f) { return api.saveBankImportFile(8, f); }},
        {"act.pdf", false, [&] { return api.reconActPdf(9); },
         [&](QString f) { return api.saveReconActPdf(9, f); }},
        {"contract.pdf", false, [&] { return api.contractPdf(10); },
         [&](QString f) { return api.saveContractPdf(10, f); }},
        {"attachment.pdf", true, [&] { return api.attachmentDownload(11); },
         [&](QString f) { return api.saveAttachment(11, f); }},
    };
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        UmaskGuard umask(mask);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mask == 022 ? " under umask 022" : " under umask 077"));
            EXPECT_EQ(awaitTask(c.bytes()), pdf);
            const QString asked = lastCall();
            const QString file = dir.filePath(QString::fromLatin1(c.name));
            QFile::remove(file);
            {
                QFile target(outside);
                ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
                target.write("theirs");
            }
            ASSERT_TRUE(QFile::link(outside, file));
            EXPECT_EQ(awaitTask(c.save(file)), pdf.size());
            EXPECT_EQ(lastCall(), asked);
            EXPECT_TRUE(fake->request(fake->count() - 1).sink) << "streamed";
            QFile saved(file);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), pdf);
            const SavedMode mode = savedMode(file);
            EXPECT_TRUE(mode.plainFile) << "the link is replaced by the file";
            EXPECT_EQ(mode.rights, (c.ownerOnly || mask == 077) ? kOwnerRw : kUsualRw);
            QFile theirs(outside);
            ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
            EXPECT_EQ(theirs.readAll(), "theirs") << "the link's target is left alone";
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")), QStringList());
}

TEST(SaveFileWhole, ReplacesOrLeavesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    EXPECT_EQ(saveFileWhole(path, "first", FileReaders::Usual), 5);
    EXPECT_EQ(saveFileWhole(path, "second", FileReaders::Usual), 6);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    const auto codeOf = [](const std::function<void()> &save) {
        try {
            save();
        } catch (const ApiError &e) {
            return e.code;
        }
        return QString();
    };
    EXPECT_EQ(codeOf([&] { saveFileWhole(dir.filePath(QStringLiteral("missing/a.pdf")), test::tinyPdf(), FileReaders::Usual); }),
              u"FILE_WRITE_FAILED");
    // A ".pdf" name takes only a PDF document; what stood there stays.
    const QString pdfPath = dir.filePath(QStringLiteral("b.pdf"));
    EXPECT_EQ(saveFileWhole(pdfPath, test::tinyPdf("one"), FileReaders::Usual), test::tinyPdf("one").size());
    EXPECT_EQ(codeOf([&] { saveFileWhole(pdfPath, "<html>error</html>", FileReaders::Usual); }), u"NOT_A_PDF");
    QFile kept(pdfPath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), test::tinyPdf("one"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";

    // The fetched-whole path of the contract's saves (the demo server's) takes the same one write: a
    // link at the name is replaced, the rights are the umask's or the owner's alone.
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    {
        QFile theirs(outside);
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.write("theirs");
    }
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        UmaskGuard umask(mask);
        for (const FileReaders readers : {FileReaders::Usual, FileReaders::OwnerOnly}) {
            const QString linked = dir.filePath(QStringLiteral("linked-%1-%2.pdf").arg(int(mask)).arg(int(readers)));
            ASSERT_TRUE(QFile::link(outside, linked));
            saveFileWhole(linked, test::tinyPdf("mine"), readers);
            const SavedMode mode = savedMode(linked);
            EXPECT_TRUE(mode.plainFile);
            EXPECT_EQ(mode.rights, (readers == FileReaders::OwnerOnly || mask == 077) ? kOwnerRw : kUsualRw);
        }
    }
    QFile theirs(outside);
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");
}

} // namespace contract_test
