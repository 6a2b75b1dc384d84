// The demo's attachments on seeded money records and expenses: versions in a series, soft
// deletion, types told from the bytes, the exact size limit, owners that must exist, file names
// without folders, and the bank evidence of a money record.
#include "api/demo/demo_pack_state.h"
#include "demo_raw_key.h"
#include "api/models/accountable_advances.h"
#include "api/models/attachments.h"
#include "demo_fixture.h"
#include "lang_guard.h"
#include "write_keys.h"

#include <QCryptographicHash>

#include <map>

namespace attachments_test {

using namespace orv;
using namespace orv::test;

// The samples carry just enough leading bytes for their type to be recognised; what follows is
// filler. This one holds no zero byte, so its length can be taken from the literal.
const QByteArray kPdf("%PDF-1.4\n%demo\n");
const QByteArray kJpeg("\xFF\xD8\xFF\xE0jpegdata", 12);
const QByteArray kPng("\x89PNG\r\n\x1A\npngdata", 15);
// The length is passed because the literal has zero bytes inside: without it the array would stop
// after RIFF and \x10, five bytes in. The 16 are RIFF, four size bytes, WEBP and "VP8 " with its
// trailing space.
const QByteArray kWebp("RIFF\x10\0\0\0WEBPVP8 ", 16);

// Shared helpers for the tests below. GoogleTest builds a new fixture object for each test, and
// the idempotency keys are short literals that need to differ only within one test.
class DemoAttachments : public DemoTest
{
protected:
    const QDate today{2026, 3, 18};

    // Returns the first posted record of the given account type on the wanted side of today; a
    // record dated today counts as not before it. With no match it marks the test failed but still
    // returns the first record, since a reference has to refer to something, so the ledger must
    // not be empty.
    const MoneyRecord &recordOn(AccountType type, bool beforeToday)
    {
        for (const MoneyRecord &r : ledger().records(orv::test::raw()))
            if (r.account.type == type && r.status == MoneyStatus::Posted && (r.date.date() < today) == beforeToday)
                return r;
        ADD_FAILURE() << "no such record in the seed";
        return ledger().records(orv::test::raw()).front();
    }
    // Searches the ledger again on every call, so two calls name the same owner as long as the
    // first matching record stays the same. The replay of key o-1 further down relies on that.
    AttachmentOwner money() { return AttachmentOwner{QStringLiteral("money"), recordOn(AccountType::Bank, true).id}; }
    // Passes a write straight to the API. A repeated key means a replay, so a test that wants a
    // second file needs a new key. An empty kind is sent as it is, and the first test expects it
    // to come back as "receipt".
    QCoro::Task<Attachment> upload(const AttachmentOwner &owner, const QByteArray &bytes, const QString &name,
                                   const QString &key, std::optional<qint64> replaces = std::nullopt,
                                   const QString &kind = QString())
    {
        return api.uploadAttachment(owner, bytes, QString(), name, testWriteKey(key), kind, QString(),
                                    replaces);
    }
    // Counts the pack's whole attachment store rather than one owner's list, so a file saved under
    // the wrong owner would show up too.
    std::size_t stored()
    {
        return frame().pack.attachments.raw(orv::test::raw()).size();
    }
};

TEST_F(DemoAttachments, ReplacementsFormASeriesAndDeletionOnlyMarks)
{
    const AttachmentOwner owner = money();
    // The name brings a relative path and an upper-case extension: the folders must go, while
    // "PDF" keeps its case.
    const Attachment v1 = awaitTask(upload(owner, kPdf, QStringLiteral("../../tmp/scan.PDF"), QStringLiteral("a-1")));
    EXPECT_EQ(v1.fileName, QStringLiteral("scan.PDF"));
    EXPECT_EQ(v1.version, 1);
    EXPECT_TRUE(v1.isLatest);
    EXPECT_EQ(v1.mime, QStringLiteral("application/pdf"));
    // The checksum is expected as lower-case hex, which is what toHex produces.
    EXPECT_EQ(v1.sha256, QString::fromLatin1(QCryptographicHash::hash(kPdf, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(v1.kind, QStringLiteral("receipt"));
    EXPECT_EQ(v1.kindLabel, QStringLiteral("Chek"));

    // The replacement is a PNG for a PDF: a series is tied together by seriesId, not by file type.
    // The list then gives the older version first.
    const Attachment v2 = awaitTask(upload(owner, kPng, QStringLiteral("scan.png"), QStringLiteral("a-2"), v1.id));
    EXPECT_EQ(v2.version, 2);
    EXPECT_EQ(v2.seriesId, v1.seriesId);
    AttachmentList list = awaitTask(api.attachments(owner, false));
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_FALSE(list.items[0].isLatest);
    EXPECT_TRUE(list.items[1].isLatest);

    awaitTask(finished(
        api.deleteAttachment(v2.id, testWriteKey(QStringLiteral("d-1")), QStringLiteral("Notoʻgʻri fayl"))));
    // The same key again is a replay, not a second deletion.
    awaitTask(finished(
        api.deleteAttachment(v2.id, testWriteKey(QStringLiteral("d-1")), QStringLiteral("Notoʻgʻri fayl"))));
    // With v2 deleted, the normal list drops it and v1 becomes the latest again. Passing true
    // brings the deleted row back with its reason, but never as the latest.
    list = awaitTask(api.attachments(owner, false));
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].id, v1.id);
    EXPECT_TRUE(list.items[0].isLatest);
    list = awaitTask(api.attachments(owner, true));
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_TRUE(list.items[1].deletedAt);
    EXPECT_FALSE(list.items[1].isLatest);
    EXPECT_EQ(list.items[1].deleteReason, QStringLiteral("Notoʻgʻri fayl"));

    // v3 replaces v1, yet its number is 3, not 2: a deleted version keeps its number and the
    // series counts on past it.
    const Attachment v3 = awaitTask(upload(owner, kJpeg, QStringLiteral("scan.jpg"), QStringLiteral("a-3"), v1.id));
    EXPECT_EQ(v3.version, 3);
    // A deleted file answers 410, while an id that was never issued answers 404 below.
    EXPECT_EQ(refusal(api.attachmentDownload(v2.id)).status, 410);
    // A new key makes this a real second deletion, which is refused; the repeated d-1 above was
    // answered as a replay.
    EXPECT_EQ(refusalOf(api.deleteAttachment(v2.id, testWriteKey(QStringLiteral("d-2")), QString())).code,
              QStringLiteral("ATTACHMENT_ALREADY_DELETED"));
    // Downloading twice gives the whole file both times.
    EXPECT_EQ(awaitTask(api.attachmentDownload(v1.id)), kPdf);
    EXPECT_EQ(awaitTask(api.attachmentDownload(v1.id)), kPdf);
    EXPECT_EQ(refusal(api.attachmentDownload(999999)).status, 404);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoAttachments, TypesComeFromTheBytesAndMustMatchTheName)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *code; // empty: accepted
        const char *detected;
    };
    // A known type under the wrong extension, or with no extension, is a mismatch; bytes of no
    // accepted type are not allowed whatever the name says. The WAVE row starts with the same RIFF
    // bytes as WebP, so the check has to read as far as the format tag at offset 8.
    const Case cases[] = {
        {"scan.PDF", kPdf, "", ""},
        {"scan.jpg", kPdf, "ATTACHMENT_TYPE_MISMATCH", ""},
        {"scan", kPdf, "ATTACHMENT_TYPE_MISMATCH", ""},
        {"photo.jpeg", kPng, "ATTACHMENT_TYPE_MISMATCH", ""},
        {"photo.jpeg", kJpeg, "", ""},
        {"photo.jpg", kJpeg, "", ""},
        {"pic.webp", kWebp, "", ""},
        {"notes.txt", QByteArray("hello"), "ATTACHMENT_TYPE_NOT_ALLOWED", "unknown"},
        {"pic.webp", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), "ATTACHMENT_TYPE_NOT_ALLOWED", "unknown"},
        {"empty.pdf", QByteArray(), "ATTACHMENT_EMPTY", ""},
    };
    // Numbers the keys k-1, k-2 and so on, so that no case is answered as a replay of an earlier
    // one.
    int n = 0;
    for (const Case &c : cases) {
        const QString key = QStringLiteral("k-") + QString::number(++n);
        if (!*c.code) {
            EXPECT_FALSE(errorOf(upload(money(), c.bytes, QLatin1String(c.name), key))) << c.name;
            continue;
        }
        // Taken anew for each refused case, because the accepted ones add to the store.
        const std::size_t before = stored();
        const ApiError e = refusal(upload(money(), c.bytes, QLatin1String(c.name), key));
        EXPECT_EQ(e.code, QLatin1String(c.code)) << c.name;
        EXPECT_EQ(e.status, 422) << c.name;
        EXPECT_FALSE(fieldErrors(e, QStringLiteral("file")).isEmpty()) << c.name;
        // An empty value means the detail is not checked for this case, not that it must be
        // absent.
        if (*c.detected) {
            EXPECT_EQ(e.details.value("detected", ""), c.detected) << c.name;
        }
        EXPECT_EQ(stored(), before) << c.name;
    }
}

TEST_F(DemoAttachments, TheSizeLimitIsExact)
{
    QByteArray bytes = kPdf;
    // 10485760 is 10 * 1024 * 1024. Resizing keeps the PDF header in front and pads with x, so the
    // type check still passes and only the size decides. One more byte gives 10485761 and is
    // refused.
    bytes.resize(10485760, 'x');
    EXPECT_EQ(awaitTask(upload(money(), bytes, QStringLiteral("big.pdf"), QStringLiteral("s-1"))).size, 10485760);
    bytes.append('x');
    const ApiError e = refusal(upload(money(), bytes, QStringLiteral("big.pdf"), QStringLiteral("s-2")));
    EXPECT_EQ(e.code, QStringLiteral("ATTACHMENT_TOO_LARGE"));
    EXPECT_TRUE(e.message.endsWith(QStringLiteral("(10,0 MB)"))) << e.message.toStdString();
    // The default of 0 makes a missing detail fail the comparison, and its type makes the value
    // read as 64 bits.
    EXPECT_EQ(e.details.value("size", qint64(0)), 10485761);
    EXPECT_EQ(e.details.value("max_bytes", qint64(0)), 10485760);
}

TEST_F(DemoAttachments, OwnersAndReplacedFilesMustExist)
{
    const std::size_t before = stored();
    const qint64 seq = frame().pack.idSeq;
    // Three known kinds with an id that does not exist, then an unknown kind with the id of a real
    // record, so the last refusal can only come from the kind.
    for (const AttachmentOwner &owner : {AttachmentOwner{QStringLiteral("money"), 999999},
                                         AttachmentOwner{QStringLiteral("expense"), 999999},
                                         AttachmentOwner{QStringLiteral("accountable"), 999999},
                                         AttachmentOwner{QStringLiteral("bogus"), ledger().records(orv::test::raw()).front().id}})
        EXPECT_EQ(refusal(upload(owner, kPdf, QStringLiteral("a.pdf"), QStringLiteral("o"))).status, 404)
            << owner.kind.toStdString();
    EXPECT_EQ(stored(), before);

    const Attachment onMoney = awaitTask(upload(money(), kPdf, QStringLiteral("a.pdf"), QStringLiteral("o-1")));
    const AttachmentOwner expense{QStringLiteral("expense"), ledger().expenses.front().id};
    const qint64 afterUpload = frame().pack.idSeq;
    // The replaced file exists but belongs to the money record, so for the expense it counts as
    // not found.
    const ApiError e = refusal(upload(expense, kPdf, QStringLiteral("b.pdf"), QStringLiteral("o-2"), onMoney.id));
    EXPECT_EQ(e.message, QStringLiteral("Almashtiriladigan fayl topilmadi"));
    EXPECT_FALSE(fieldErrors(e, QStringLiteral("replaces_id")).isEmpty());
    // A refused upload must not use up an id. The next check shows that the counter does move on a
    // successful upload, without which this equality would prove nothing.
    EXPECT_EQ(frame().pack.idSeq, afterUpload);
    EXPECT_GT(afterUpload, seq);

    // The same key stores one file and answers the same record.
    const Attachment again = awaitTask(upload(money(), kPdf, QStringLiteral("a.pdf"), QStringLiteral("o-1")));
    EXPECT_EQ(again.id, onMoney.id);
    // One file more than at the start: the four unknown owners, the refused replacement and the
    // replay added none.
    EXPECT_EQ(stored(), before + 1);

    const Attachment message = awaitTask(
        upload(expense, kJpeg, QStringLiteral("chat.jpg"), QStringLiteral("o-3"), std::nullopt, QStringLiteral("customer_message")));
    EXPECT_TRUE(message.unconfirmed);
    EXPECT_EQ(message.kindLabel, QStringLiteral("Mijoz xabari (tasdiqlanmagan)"));
}

TEST_F(DemoAttachments, BankEvidenceOfMoneyRecords)
{
    const MoneyRecord &bank = recordOn(AccountType::Bank, true);
    const AttachmentList confirmed = awaitTask(api.attachments(AttachmentOwner{QStringLiteral("money"), bank.id}, false));
    EXPECT_EQ(confirmed.bankConfirmed, true);
    ASSERT_EQ(confirmed.bankLines.size(), 1u);
    // The statement line is tied to its record by a document number built from the record's id,
    // and carries the same amount.
    EXPECT_EQ(confirmed.bankLines[0].doc, QStringLiteral("VP-") + QString::number(bank.id));
    EXPECT_EQ(confirmed.bankLines[0].amount, bank.amount);

    const MoneyRecord &cash = recordOn(AccountType::Cashbox, true);
    const AttachmentList inCash = awaitTask(api.attachments(AttachmentOwner{QStringLiteral("money"), cash.id}, false));
    EXPECT_EQ(inCash.bankConfirmed, false);
    EXPECT_TRUE(inCash.bankLines.empty());

    const AttachmentList expense =
        awaitTask(api.attachments(AttachmentOwner{QStringLiteral("expense"), ledger().expenses.front().id}, false));
    EXPECT_FALSE(expense.bankConfirmed);
}

// A file's kind is named in the language of whoever lists it, not of whoever uploaded it.
TEST_F(DemoAttachments, AKindIsNamedInTheListersLanguage)
{
    const AttachmentOwner owner = money();
    {
        // The guard lives only in this block, so the Russian setting covers the upload and not the
        // listings below.
        LangGuard russian(AppLang::Ru);
        awaitTask(upload(owner, kPdf, QStringLiteral("order.pdf"), QStringLiteral("k-ru"), std::nullopt,
                         QStringLiteral("payment_order")));
    }
    std::map<AppLang, QString> named;
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        const AttachmentList list = awaitTask(api.attachments(owner, false));
        ASSERT_EQ(list.items.size(), 1u);
        named[lang] = list.items[0].kindLabel;
    }
    EXPECT_EQ(named[AppLang::Uz], QStringLiteral("Toʻlov topshiriqnomasi"));
    // Had the label been fixed at upload, all three listings would give the Russian text and these
    // comparisons would fail.
    EXPECT_NE(named[AppLang::En], named[AppLang::Ru]);
    EXPECT_NE(named[AppLang::Uz], named[AppLang::Ru]);
}

// A cashier works the cash desk's entries only: the firm's accountable advances and expenses are not
// hers, so she can neither list nor attach files on them, and an existing document answers her as one
// that does not exist. The accountant, whose documents they are, still attaches to them.
TEST_F(DemoAttachments, ACashierAttachesNothingToTheFirmsDocuments)
{
    unlockAs(QStringLiteral("zevardor"));
    awaitTask(api.accountableAdvances(ListQuery()));
    // Stops the test here if there are no advances, since front() on an empty container is
    // undefined.
    ASSERT_FALSE(frame().pack.advances.empty());
    const AttachmentOwner advance{QStringLiteral("accountable"), frame().pack.advances.front().id};
    const AttachmentOwner expense{QStringLiteral("expense"), ledger().expenses.front().id};
    const std::size_t before = stored();

    unlockAs(QStringLiteral("kassir"));
    int n = 0;
    for (const AttachmentOwner &owner : {advance, expense}) {
        // The same kind with an unknown id is the yardstick: either 403 or 404 will do, but both
        // ids must give the same code, or the answer would reveal which documents exist.
        const AttachmentOwner missing{owner.kind, 999999};
        const std::string what = owner.kind.toStdString();
        const ApiError listed = refusal(api.attachments(owner, true));
        EXPECT_TRUE(listed.status == 403 || listed.status == 404) << what << ": " << listed.status;
        const ApiError listedMissing = refusal(api.attachments(missing, true));
        EXPECT_EQ(listed.code, listedMissing.code) << what << ": an existing document answers apart";
        const ApiError uploaded =
            refusal(upload(owner, kPdf, QStringLiteral("a.pdf"), QStringLiteral("k-") + QString::number(++n)));
        EXPECT_TRUE(uploaded.status == 403 || uploaded.status == 404) << what << ": " << uploaded.status;
        const ApiError uploadedMissing =
            refusal(upload(missing, kPdf, QStringLiteral("a.pdf"), QStringLiteral("k-") + QString::number(++n)));
        EXPECT_EQ(uploaded.code, uploadedMissing.code) << what << ": an existing document answers apart";
    }
    EXPECT_EQ(stored(), before) << "a cashier's file was stored on the firm's document";

    unlockAs(QStringLiteral("zevardor"));
    const Attachment own = awaitTask(upload(advance, kPdf, QStringLiteral("report.pdf"), QStringLiteral("acc-1")));
    // Exactly one file also shows that the cashier's refused uploads left nothing on this advance.
    EXPECT_EQ(awaitTask(api.attachments(advance, false)).items.size(), 1u);
    EXPECT_EQ(own.fileName, QStringLiteral("report.pdf"));
}

} // namespace attachments_test
