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

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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

// Every file the server keeps can be fetched as bytes or streamed to disk; both ask for the same
// path, and the save goes through the streaming path (the body never comes back in the answer).
TEST_F(ContractTest, EveryFileCanBeSavedStraightToDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fake->handler = [](const HttpRequest &) {
        FakeReply r;
        r.body = "%PDF-1.7";
        return r;
    };
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<QByteArray>()> bytes;
        std::function<QCoro::Task<qint64>(QString)> save;
    };
    const Case cases[] = {
        {"receipt", [&] { return api.receiptPdf(5); }, [&](QString f) { return api.saveReceiptPdf(5, f); }},
        {"payslip", [&] { return api.payslipPdf(6); }, [&](QString f) { return api.savePayslipPdf(6, f); }},
        {"export", [&] { return api.exportDownload(QStringLiteral("e-7")); },
         [&](QString f) { return api.saveExportDownload(QStringLiteral("e-7"), f); }},
        {"statement", [&] { return api.bankImportFile(8); },
         [&](QString f) { return api.saveBankImportFile(8, f); }},
        {"act", [&] { return api.reconActPdf(9); }, [&](QString f) { return api.saveReconActPdf(9, f); }},
        {"contract", [&] { return api.contractPdf(10); },
         [&](QString f) { return api.saveContractPdf(10, f); }},
        {"attachment", [&] { return api.attachmentDownload(11); },
         [&](QString f) { return api.saveAttachment(11, f); }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(awaitTask(c.bytes()), "%PDF-1.7") << c.name;
        const QString asked = lastCall();
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(awaitTask(c.save(file)), 8) << c.name;
        EXPECT_EQ(lastCall(), asked) << c.name;
        EXPECT_TRUE(fake->request(fake->count() - 1).sink) << c.name << ": streamed";
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(saved.readAll(), "%PDF-1.7") << c.name;
    }
}

TEST(SaveFileWhole, ReplacesOrLeavesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.pdf"));
    EXPECT_EQ(saveFileWhole(path, "first"), 5);
    EXPECT_EQ(saveFileWhole(path, "second"), 6);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    try {
        saveFileWhole(dir.filePath(QStringLiteral("missing/a.pdf")), "x");
        ADD_FAILURE() << "saved into a folder that does not exist";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.code, "FILE_WRITE_FAILED");
    }
}

} // namespace contract_test
