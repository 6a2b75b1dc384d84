/*
 * Checks attachments from several sides: decoding, the facts worked out from a name, size or
 * content, the identity and path of an owner, and the list with its bank evidence. Decoding tests
 * send literal text through parse to Attachment::fromJson or AttachmentList::fromEnvelope, while
 * the others build their values directly. In the envelope the attachments come from "data" and the
 * evidence from "meta", and each can be present without the other. Flags differ in how they treat
 * null and text, so the tables spell those cases out.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/attachments.h"
#include "lang_guard.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace attachments_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

Money som(const char *text)
{
    return Money::parse(QString::fromUtf8(text));
}

// Takes ints because values such as 0xFF would be a narrowing error in a braced list where char is
// signed. Each is cast to one byte, so values should stay within 0 to 255.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST(Attachment, DecodesWithDefaultsAndAlternatives)
{
    // The name member stands in for a missing file_name, the size comes as text, and version and
    // is_latest are left out to show their defaults.
    const Attachment a = Attachment::fromJson(parse(R"({
        "id": 5, "name": "receipt.jpg", "kind": "receipt", "mime": "image/jpeg", "size": "2048",
        "uploaded_by": {"id": 3, "full_name": "Aziza Karimova", "name": "aziza"}, "created_at": "2025-04-01",
        "replaces_id": 4, "scan_status": "clean"
    })"));
    EXPECT_EQ(a.fileName, QStringLiteral("receipt.jpg"));
    EXPECT_EQ(a.version, 1);
    EXPECT_TRUE(a.isLatest);
    EXPECT_FALSE(a.unconfirmed);
    EXPECT_EQ(a.size, 2048);
    EXPECT_EQ(a.uploadedBy, QStringLiteral("Aziza Karimova"));
    // A date without a time means midnight in firm time.
    EXPECT_EQ(a.uploadedAt, firmMoment(QDate(2025, 4, 1), QTime(0, 0)));
    EXPECT_EQ(a.replacesId, 4);
    EXPECT_EQ(a.deletedAt, std::nullopt);

    // The uploader may also be bare text, which is then the name itself.
    EXPECT_EQ(Attachment::fromJson(parse(R"({"uploaded_by": "Bek"})")).uploadedBy, QStringLiteral("Bek"));
    EXPECT_EQ(Attachment::fromJson(parse(R"({"file_name": "a.pdf", "name": "b.pdf"})")).fileName,
              QStringLiteral("a.pdf"));
}

TEST(Attachment, UnconfirmedAndLatestFlags)
{
    const struct
    {
        const char *json;
        // A customer_message is unconfirmed even when the answer says false. For other kinds the
        // flag decides, and "yes" does not count as true. The kind is matched with its case, so
        // "Customer_message" gets no special treatment.
        bool unconfirmed;
        // Missing means latest but null does not, unlike the account flags, where both mean yes.
        bool isLatest;
    } cases[] = {
        {R"({"kind": "customer_message", "unconfirmed": false})", true, true},
        {R"({"kind": "receipt", "unconfirmed": true, "is_latest": null})", true, false},
        {R"({"kind": "Customer_message", "unconfirmed": "yes", "is_latest": false})", false, false},
        {R"({"is_latest": 1})", false, true},
        {R"({"is_latest": "true"})", false, true},
    };
    for (const auto &c : cases) {
        const Attachment a = Attachment::fromJson(parse(c.json));
        EXPECT_EQ(a.unconfirmed, c.unconfirmed) << c.json;
        EXPECT_EQ(a.isLatest, c.isLatest) << c.json;
    }
}

TEST(Attachment, IsPdfByTypeOrName)
{
    const struct
    {
        // Either sign is enough: the exact type "application/pdf", or a name ending in .pdf in any
        // letter case. In the third row the type differs in case and the name ends in .jpg, so
        // both fail.
        const char *mime;
        const char *name;
        bool pdf;
    } cases[] = {
        {"image/jpeg", "SCAN.PDF", true},
        {"application/pdf", "scan", true},
        {"application/PDF", "scan.pdf.jpg", false},
        {"", "", false},
    };
    for (const auto &c : cases) {
        Attachment a;
        a.mime = QString::fromUtf8(c.mime);
        a.fileName = QString::fromUtf8(c.name);
        EXPECT_EQ(a.isPdf(), c.pdf) << c.mime << " " << c.name;
    }
}

// An attachment's size is the program's one file size text (its own cases are with it).
TEST(Attachment, SizeLabel)
{
    // Units step by 1024: 1043 bytes is just over one KB and shows no decimals, while 10485761 is
    // one byte more than 10 × 1048576 and shows "10,0" with a decimal comma.
    EXPECT_EQ(Attachment::sizeLabel(318), QStringLiteral("318 B"));
    EXPECT_EQ(Attachment::sizeLabel(1043), QStringLiteral("1 KB"));
    EXPECT_EQ(Attachment::sizeLabel(10485761), QStringLiteral("10,0 MB"));
    // Comes after the checks with Latin units because the label follows the current language. The
    // value is 1.5 × 1048576.
    test::LangGuard russian(AppLang::Ru);
    EXPECT_EQ(Attachment::sizeLabel(1572864), QStringLiteral("1,5 МБ"));
}

TEST(Attachment, Sha256OfBytes)
{
    // Empty content still has a hash, written like the other in lower-case hex.
    EXPECT_EQ(Attachment::sha256Of(QByteArray()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(Attachment::sha256Of(QByteArrayLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(Attachment, SniffMimeBySignature)
{
    const struct
    {
        // A signature has to be complete: three bytes of "%PDF", two of the JPEG mark or seven of
        // the eight PNG bytes give nothing. RIFF is shared by other formats, so "WEBP" must also
        // follow the four size bytes; "WAVE" in that place is refused.
        QByteArray data;
        std::optional<QString> mime;
    } cases[] = {
        {QByteArrayLiteral("%PDF-1.7\n"), QStringLiteral("application/pdf")},
        {QByteArrayLiteral("%PD"), std::nullopt},
        {bytes({0xFF, 0xD8, 0xFF, 0xE0}), QStringLiteral("image/jpeg")},
        {bytes({0xFF, 0xD8}), std::nullopt},
        {bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}), QStringLiteral("image/png")},
        {bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}), std::nullopt},
        {QByteArrayLiteral("RIFF\0\0\0\0WEB"), std::nullopt},
        {QByteArrayLiteral("RIFF\0\0\0\0WEBP"), QStringLiteral("image/webp")},
        {QByteArrayLiteral("RIFF\0\0\0\0WAVE"), std::nullopt},
        {QByteArrayLiteral("GIF89a"), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    // The message shows hex because the data holds zeros and unprintable bytes.
    for (const auto &c : cases)
        EXPECT_EQ(Attachment::sniffMime(c.data), c.mime) << c.data.toHex().toStdString();
}

TEST(AttachmentOwner, PathEqualityAndHash)
{
    // Two kinds have paths of their own, and others such as "contract" fall back to "money".
    // Different owners can therefore share a path, so a path does not identify an owner.
    EXPECT_EQ((AttachmentOwner{QStringLiteral("accountable"), 7}.path()),
              QStringLiteral("accountable-advances/7"));
    EXPECT_EQ((AttachmentOwner{QStringLiteral("expense"), 7}.path()), QStringLiteral("expenses/7"));
    EXPECT_EQ((AttachmentOwner{QStringLiteral("money"), 7}.path()), QStringLiteral("money/7"));
    EXPECT_EQ((AttachmentOwner{QStringLiteral("contract"), 7}.path()), QStringLiteral("money/7"));

    const AttachmentOwner money{QStringLiteral("money"), 7};
    const AttachmentOwner expense{QStringLiteral("expense"), 7};
    EXPECT_NE(money, expense);
    EXPECT_EQ(money, (AttachmentOwner{QStringLiteral("money"), 7}));
    // Three entries with one repeated must leave two, which works only if equal owners also hash
    // alike.
    const std::unordered_set<AttachmentOwner> set{money, expense,
                                                  AttachmentOwner{QStringLiteral("money"), 7}};
    EXPECT_EQ(set.size(), 2u);
    // Qt containers use qHash, which has to agree with equality in the same way.
    EXPECT_EQ(qHash(money), qHash(AttachmentOwner{QStringLiteral("money"), 7}));
}

TEST(AttachmentList, ItemsAndBankEvidence)
{
    const struct
    {
        const char *json;
        size_t items;
        // Three states: no evidence object means unknown, an evidence object without a literal
        // true means false, and the text "true" is not enough to confirm.
        std::optional<bool> confirmed;
        // Bank lines are read only from an array, and entries that are not objects are skipped, as
        // with the attachments in "data".
        size_t lines;
    } cases[] = {
        {R"({"data": [{"id": 1}, 2, {"id": 3}]})", 2, std::nullopt, 0},
        {R"({"data": {"id": 1}, "meta": {"total": 1}})", 0, std::nullopt, 0},
        {R"({"meta": {"evidence": "yes"}})", 0, std::nullopt, 0},
        {R"({"meta": {"evidence": {}}})", 0, false, 0},
        {R"({"meta": {"evidence": {"bank_confirmed": "true", "bank_lines": {"amount": 1}}}})", 0, false, 0},
        {R"({"meta": {"evidence": {"bank_confirmed": true, "bank_lines": [{"amount": 1}, 2]}}})", 0, true, 1},
    };
    for (const auto &c : cases) {
        const AttachmentList l = AttachmentList::fromEnvelope(parse(c.json));
        EXPECT_EQ(l.items.size(), c.items) << c.json;
        EXPECT_EQ(l.bankConfirmed, c.confirmed) << c.json;
        EXPECT_EQ(l.bankLines.size(), c.lines) << c.json;
    }

    // The first line has a numeric document number, which becomes text; the second has a null one
    // and no date, which give empty text and no date.
    const AttachmentList l = AttachmentList::fromEnvelope(parse(R"({"meta": {"evidence": {"bank_lines": [
        {"amount": "1500.00", "date": "2025-04-02", "doc_number": 812},
        {"amount": 20, "doc_number": null}
    ]}}})"));
    ASSERT_EQ(l.bankLines.size(), 2u);
    EXPECT_EQ(l.bankLines[0].amount, som("1500"));
    EXPECT_EQ(l.bankLines[0].date, firmMoment(QDate(2025, 4, 2), QTime(0, 0)));
    EXPECT_EQ(l.bankLines[0].doc, QStringLiteral("812"));
    EXPECT_EQ(l.bankLines[1].doc, QString());
    EXPECT_EQ(l.bankLines[1].date, std::nullopt);

    // One unreadable bank amount fails the whole list rather than dropping that line.
    EXPECT_THROW(
        AttachmentList::fromEnvelope(parse(R"({"meta": {"evidence": {"bank_lines": [{"amount": "?"}]}}})")),
        BadAmountException);
}

} // namespace attachments_test
