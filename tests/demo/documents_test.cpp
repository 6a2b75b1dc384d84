// The demo's printed documents read back as a reader shows them: the paginated table of the writer,
// the reconciliation act a bookkeeper signs, the one record of the firm's details, the contract, the
// payslip and the export of the expense analysis, in three languages.
#include "money/firm_clock.h"
#include "api/demo/demo_contracts.h"
#include "api/demo/demo_export_doc.h"
#include "api/demo/demo_firm.h"
#include "api/demo/demo_payroll_rules.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_words.h"
#include "api/demo/demo_xlsx.h"
#include "api/models/contracts.h"
#include "api/models/expense_analysis.h"
#include "api/models/nettings.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "demo_fixture.h"
#include "demo_raw_key.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "pdf_tools.h"
#include "write_keys.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

namespace documents_test {

using namespace orv;
using namespace orv::test;

// The text as pdftotext lays it out, a line of the page per line of text; nothing without the tool.
std::optional<QString> layoutText(const QByteArray &pdf)
{
    // The -layout switch keeps a table row's cells on one line with runs of spaces between them,
    // which the patterns of label, spaces and amount rely on. The final dash sends the text to
    // standard output rather than to a file.
    std::optional<QString> text =
        runOnPdf(QStringLiteral("pdftotext"),
                 {QStringLiteral("-layout"), QStringLiteral("%in"), QStringLiteral("-")}, pdf);
    // Amounts are grouped with no-break spaces, U+00A0 or the narrow U+202F. Turning both into
    // plain spaces lets the text match wanted strings that went through plainSpaces; without it an
    // amount of four or more digits could be on the page and still not be found.
    if (text)
        text->replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    return text;
}

// Each page's content stream.
QList<QByteArray> pageStreams(const QByteArray &pdf)
{
    QList<QByteArray> out;
    // The page contents are the streams without a /Subtype or /Filter, after the font's two streams.
    for (qsizetype at = pdf.indexOf("<< /Length "); at >= 0; at = pdf.indexOf("<< /Length ", at + 1)) {
        // The dictionary runs from its opening up to the two closing brackets that stand right
        // before the stream keyword, so a nested dictionary inside it does not end it early.
        const qsizetype dictEnd = pdf.indexOf(">>\nstream\n", at);
        const QByteArray dict = pdf.mid(at, dictEnd - at);
        // The marker searched for above is 10 bytes long: two brackets, a line feed, the six
        // letters of "stream" and another line feed. A change to that marker must change this
        // number too, or the body starts at the wrong byte.
        const qsizetype begin = dictEnd + 10;
        const QByteArray body = pdf.mid(begin, pdf.indexOf("endstream", begin) - begin);
        // Td is the PDF operator that moves to a text position, so a stream without one holds no
        // placed text and is not taken for a page. The streams keep their order in the file, which
        // is what footerClear numbers the pages by.
        if (!dict.contains("/Subtype") && body.contains(" Td "))
            out.append(body);
    }
    return out;
}

// Nothing is drawn over anything else: every text of a page but the footer's two stands above the
// lowest line of the text area, and the footer stands below it.
::testing::AssertionResult footerClear(const QByteArray &pdf)
{
    // The captures are the font size, x and y of one text. The pattern follows the exact order in
    // which the writer emits font, size and position, so a change to that order in the writer has
    // to be made here as well.
    static const QRegularExpression text(QStringLiteral("/F1 ([0-9.]+) Tf ([0-9.]+) (-?[0-9.]+) Td"));
    int page = 0;
    for (const QByteArray &stream : pageStreams(pdf)) {
        ++page;
        int footer = 0;
        for (auto it = text.globalMatch(QString::fromLatin1(stream)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const double size = m.captured(1).toDouble();
            const double y = m.captured(3).toDouble();
            // PDF coordinates grow upwards from the bottom of the page. A text counts as footer
            // when even its top, base line plus size, is under the limit. For size 10 that means a
            // base line lower than kBottom - 14; a body text needs kBottom - 1.5 or higher, and
            // anything between the two fails the check.
            if (y + size < PdfDocument::kBottom - 4) {
                ++footer;
                continue;
            }
            // A descender reaches about a quarter of the size below the base line.
            if (y - size * 0.25 < PdfDocument::kBottom - 4)
                return ::testing::AssertionFailure()
                       << "page " << page << ": a text at y " << y << " runs into the footer";
        }
        // Exactly two, so a page that lost its footer fails just like one whose body text slid
        // wholly down into the footer's area and was counted there.
        if (footer != 2)
            return ::testing::AssertionFailure()
                   << "page " << page << " has " << footer << " texts in the footer";
    }
    // Without this a file in which no page stream was found would pass, since the loop above would
    // have had nothing to object to.
    return page > 0 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no pages";
}

int pageCount(const QByteArray &pdf)
{
    // The number is taken from the page tree's own /Count, independently of the writer's
    // pageCount(). When the pattern is not found the capture is empty and the result is 0, which
    // fails the callers' lower bounds.
    static const QRegularExpression count(QStringLiteral("/Type /Pages /Kids \\[[^\\]]*\\] /Count (\\d+)"));
    return count.match(QString::fromLatin1(pdf)).captured(1).toInt();
}

// The documents as files to look at, only when ORV_SNAP_DIR is set.
void keep(const QString &name, const QByteArray &pdf)
{
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    if (dir.isEmpty())
        return;
    // The directory is made with its missing parents. A file of the same name from an earlier run
    // is overwritten, and one that cannot be opened is passed over without failing the test.
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

// The checks on the bytes themselves come first, so they still run on a machine without pdftotext;
// the test is skipped only from the point where the text is needed.
TEST(DemoPdfPages, ALongTableRunsOverPagesUnderItsHeadingRow)
{
    LangGuard lang(AppLang::En);
    PdfDocument doc(QStringLiteral("Ledger"));
    doc.text(QStringLiteral(
        "Opening words that wrap over more than one line, because a paragraph longer than the page "
        "is wide must break between its words and never run off the right edge of the page."));
    // The labels are padded to three digits, "row 001" to "row 150", so none is the beginning of
    // another and a match for row 1 cannot be satisfied by row 10 or row 100.
    std::vector<PdfRow> rows;
    for (int i = 1; i <= 150; ++i)
        rows.push_back(PdfRow{
            {QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0')), Fmt::amount(Money::som(i * 1000))}});
    doc.table({{QStringLiteral("Item"), 2}, {QStringLiteral("Amount"), 1, true}}, rows);
    doc.signatures({QStringLiteral("Seller"), QStringLiteral("Buyer")}, true);
    const QByteArray pdf = doc.bytes();

    // The count is read back from the file and then compared with what the document object
    // reports. The later checks on "Page 1 of N" and on the heading rows use the same number.
    const int pages = pageCount(pdf);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(pages, doc.pageCount());
    EXPECT_TRUE(footerClear(pdf));
    EXPECT_TRUE(qpdfAccepts(pdf));
    // The same document gives the same bytes.
    EXPECT_EQ(doc.bytes(), pdf);
    keep(QStringLiteral("table.pdf"), pdf);
    const std::optional<QString> text = layoutText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // The label, the spaces and the amount must stand on one line, and the amount must end it. A
    // row split over a page turn or an amount printed beside the wrong label therefore fails, with
    // the row's number in the message.
    for (int i = 1; i <= 150; ++i)
        EXPECT_TRUE(text->contains(QRegularExpression(
            QStringLiteral("row %1 +%2\n")
                .arg(i, 3, 10, QLatin1Char('0'))
                .arg(QRegularExpression::escape(plainSpaces(Fmt::amount(Money::som(i * 1000))))))))
            << i;
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(text->contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages))) << p;
    // The heading row stands at the top of every page's part of the table.
    EXPECT_EQ(text->count(QRegularExpression(QStringLiteral("Item +Amount"))), pages);
    EXPECT_TRUE(text->contains(QStringLiteral("never run off the right edge")));
    // One line for each of the two parties given to signatures() above.
    EXPECT_EQ(text->count(QStringLiteral("(signature, full name)")), 2);
}

TEST(DemoWords, AmountsInWordsInEachLanguage)
{
    // Amounts are given in tiyin, 100 to the som: 200100005 is 2 001 000 som and 05 tiyin. The
    // whole part is spelled out, the tiyin stay as two digits, zero is written as a word, and the
    // minus of -1411500 is dropped, leaving 14 115 som. The Russian cases cover the endings that
    // depend on the number: 1 and 21 take one form, 22 another, and 11, although it ends in 1,
    // goes with the many.
    const struct
    {
        qint64 tiyin;
        AppLang lang;
        const char16_t *words;
    } cases[] = {
        {5130000000, AppLang::Uz, u"ellik bir million uch yuz ming soʻm 00 tiyin"},
        {5130000000, AppLang::Ru, u"пятьдесят один миллион триста тысяч сумов 00 тийинов"},
        {5130000000, AppLang::En, u"fifty-one million three hundred thousand sum 00 tiyin"},
        {200100005, AppLang::Ru, u"два миллиона одна тысяча сумов 05 тийинов"},
        {2200, AppLang::Ru, u"двадцать два сума 00 тийинов"},
        {1100, AppLang::Ru, u"одиннадцать сумов 00 тийинов"},
        {121, AppLang::Ru, u"один сум 21 тийин"},
        {0, AppLang::Uz, u"nol soʻm 00 tiyin"},
        {-1411500, AppLang::En, u"fourteen thousand one hundred fifteen sum 00 tiyin"},
        {9900, AppLang::Uz, u"toʻqson toʻqqiz soʻm 00 tiyin"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(demoAmountInWords(Money::fromMinor(c.tiyin), c.lang), QString::fromUtf16(c.words))
            << c.tiyin;
}

// Shared ground for the document tests: a signed-in user, a fixed period and a customer whose
// operations are known in advance. Tests that need the long act call busyCustomer() before they
// ask the api for it.
class DemoDocuments : public DemoTest
{
protected:
    // The orders, the payments and the requested act all refer to the customer by this id. The
    // count of 200 operations holds only while nothing else is booked under it.
    static constexpr qint64 kCustomer = 980;
    const QDate from{2026, 1, 1};
    const QDate to{2026, 3, 10};

    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    // A customer with 100 orders and 100 payments inside the period: 200 operations.
    void busyCustomer()
    {
        // The orders come to 74 950 000 som (100 times 700 000, plus 1 000 for each step from 0 to
        // 99) and the payments to 50 000 000. The customer thus ends the period owing 24 950 000,
        // the positive closing balance that the act's wording depends on.
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = kCustomer;
        c.name = QStringLiteral("Koʻp Amal MChJ");
        c.inn = QStringLiteral("309876543");
        frame().ledger.customers.push_back(c);
        for (int i = 0; i < 100; ++i) {
            // Integer division spreads the 100 steps over the period: step 0 falls on 1 January,
            // and step 99 gives 6732 / 100 = 67 days, which is 9 March. All the days stay inside
            // from and to, so none of the operations slips into the opening balance or out of the
            // act.
            const QDate day = from.addDays(i * 68 / 100);
            FakeOrder o;
            o.id = 98000 + i;
            o.number = QStringLiteral("K-%1").arg(98000 + i);
            o.custId = kCustomer;
            o.item = QStringLiteral("Stol");
            o.date = day;
            o.total = Money::som(700000 + i * 1000);
            frame().ledger.orders.push_back(o);
            // The payment is tied to the customer through this reference. Without it the record
            // would be money received in the bank with no partner named, and the act would have no
            // payment to set against the orders.
            PostingExtras x;
            CounterpartyRef ref;
            ref.type = CounterpartyType::Customer;
            ref.id = kCustomer;
            x.counterparty = ref;
            frame().ledger.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(500000), QStringLiteral("t"), day,
                                     OperationType::CustomerIn, x);
        }
    }
};

TEST_F(DemoDocuments, AnActOfTwoHundredOperationsKeepsEveryRow)
{
    busyCustomer();
    LangGuard lang(AppLang::En);
    const ReconAct act = awaitTask(api.createReconAct(from, kCustomer, testWriteKey(QStringLiteral("big-1")),
                                                      to, QStringLiteral("customer")));
    // Fatal checks, because the id is dereferenced for the PDF and the loop over the lines would
    // prove little if rows were already missing from the act itself.
    ASSERT_TRUE(act.id);
    ASSERT_EQ(act.lines.size(), 200u);
    const QByteArray pdf = awaitTask(api.reconActPdf(*act.id));
    keep(QStringLiteral("act-200.pdf"), pdf);
    EXPECT_TRUE(qpdfAccepts(pdf));
    EXPECT_TRUE(footerClear(pdf));
    const int pages = pageCount(pdf);
    EXPECT_GE(pages, 4);
    const std::optional<QString> text = layoutText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // Every operation stands on both sides of its row: ours, and the partner's mirrored.
    for (const ReconLine &line : act.lines)
        EXPECT_EQ(text->count(QRegularExpression(QRegularExpression::escape(line.doc) + QStringLiteral("(?![0-9])"))), 2)
            << line.doc.toStdString();
    // The act writes its kopecks always, as both sides compare them.
    const auto actShown = [](const Money &m) {
        // A whole amount comes out of Fmt::amount without a fraction, so the zeros are added here:
        // 24 950 000 becomes 24 950 000,00. An amount with tiyin already shows them and is left as
        // it is. The comma is the act's own mark, in English too.
        const QString amount = plainSpaces(Fmt::amount(m));
        return m.tiyinAbs() ? amount : amount + QStringLiteral(",00");
    };
    // The act prints the balance without a sign; which side owes is told by the sentence checked
    // further down.
    const QString closing = actShown(act.closing.abs());
    const DemoFirm &firm = demoFirm();
    for (const QString &want :
         {QStringLiteral("Reconciliation act ") + act.number,
          QStringLiteral("of mutual settlements between ") + firm.name +
              QStringLiteral(" and Koʻp Amal MChJ"),
          QStringLiteral("01.01.2026 – 10.03.2026"), QStringLiteral("TIN: ") + firm.inn,
          QStringLiteral("TIN: 309876543"), QStringLiteral("Bank: Kapitalbank, MFO 01158"),
          QStringLiteral("Account: 2020 8000 9001 1580 4417"), QStringLiteral("As booked by ") + firm.name,
          QStringLiteral("As booked by Koʻp Amal MChJ"), QStringLiteral("Opening balance"),
          QStringLiteral("Turnover for the period"),
          QStringLiteral("Closing balance: ") + closing + QStringLiteral(" UZS"),
          demoAmountInWords(act.closing, AppLang::En), QStringLiteral("Seal")})
        EXPECT_TRUE(text->contains(want)) << want.toStdString();
    // The closing balance stands twice in the act: in the sentence with a colon, checked above,
    // and as a row of the table, where only spaces part the label from the figure.
    EXPECT_TRUE(text->contains(
        QRegularExpression(QStringLiteral("Closing balance +") + QRegularExpression::escape(closing))));
    // The sentence below names the partner as the one who owes, which is right only for a positive
    // balance. This check shows that the data really leads to that wording.
    EXPECT_TRUE(act.closing.isPositive());
    // The sentence may wrap on the page, so line breaks and runs of spaces are folded into single
    // spaces before the comparison.
    EXPECT_TRUE(text->simplified().contains(QStringLiteral("As of 10.03.2026, Koʻp Amal MChJ owes ") + firm.name + u' ' +
                                            closing + QStringLiteral(" UZS")));
    EXPECT_EQ(text->count(QStringLiteral("(signature, full name)")), 4)
        << "director and accountant of both sides";
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(text->contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages)));
    // The four headings appear twice in one line, once for our side and once for the partner's
    // mirrored side.
    const qsizetype headings =
        text->count(QRegularExpression(QStringLiteral("Date +Document +Debit +Credit +Date +Document +Debit +Credit")));
    // One page fewer is allowed because the last page may hold nothing but the closing text and
    // the signatures, with no part of the table on it.
    EXPECT_GE(headings, pages - 1) << "the heading row on every page the table runs over";
    EXPECT_LE(headings, pages);
}

// The act in Russian and Uzbek: the words of the language, the currency word and the sum in words.
TEST_F(DemoDocuments, TheActSpeaksTheRequestsLanguage)
{
    busyCustomer();
    const ReconAct act = awaitTask(api.createReconAct(from, kCustomer, testWriteKey(QStringLiteral("lang-1")),
                                                      to, QStringLiteral("customer")));
    ASSERT_TRUE(act.id);
    // Besides the wanted phrases each case has a word of another language that must not appear: an
    // Uzbek one in the Russian act and an English one in the Uzbek act. It catches a label left
    // untranslated, which the wanted phrases alone would miss.
    const struct
    {
        AppLang lang;
        QStringList want;
        const char *foreign;
    } cases[] = {
        {AppLang::Ru,
         {QStringLiteral("Акт сверки"), QStringLiteral("Сальдо конечное"), QStringLiteral("ИНН: 309876543"),
          QStringLiteral("М.П."), demoAmountInWords(act.closing, AppLang::Ru)},
         "qoldiq"},
        {AppLang::Uz,
         {QStringLiteral("Solishtirish dalolatnomasi"), QStringLiteral("Yakuniy qoldiq"),
          QStringLiteral("STIR: 309876543"), QStringLiteral("M.Oʻ."),
          demoAmountInWords(act.closing, AppLang::Uz)},
         "Closing"},
    };
    for (const auto &c : cases) {
        // The act was created once, before the loop, and only its PDF is made under each language.
        // The guard has to be in place before reconActPdf is called and stay until the text is
        // checked.
        LangGuard lang(c.lang);
        const QByteArray pdf = awaitTask(api.reconActPdf(*act.id));
        keep(QStringLiteral("act-%1.pdf").arg(code(c.lang)), pdf);
        const std::optional<QString> text = pdfToText(pdf);
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        // Sentences wrap: compare with every run of white space as one space.
        const QString flat = text->simplified();
        for (const QString &want : c.want)
            EXPECT_TRUE(flat.contains(want)) << want.toStdString();
        EXPECT_FALSE(text->contains(QLatin1String(c.foreign)));
    }
}

// The firm's details are one record: the act prints what Settings lists and the header names.
TEST_F(DemoDocuments, TheFirmIsOneRecordEverywhere)
{
    const std::vector<Account> banks = awaitTask(api.bankAccounts());
    ASSERT_FALSE(banks.empty());
    const DemoFirm &firm = demoFirm();
    for (const Account &bank : banks) {
        const DemoFirmAccount &details = firm.account(bank.ref.id);
        EXPECT_EQ(details.accountId, bank.ref.id);
        EXPECT_EQ(bank.bankName, details.bank);
        EXPECT_EQ(bank.mfo, details.mfo);
        // The screen gets only the last four digits: a number ending in 4417 is listed as four
        // dots, a space and 4417. The full number is printed in the documents.
        EXPECT_EQ(bank.accountMasked, QStringLiteral("•••• ") + details.number.right(4));
    }
    EXPECT_EQ(firm.shortName, orv::tr("app.brand")) << "the header names the firm by its short name";
    EXPECT_TRUE(firm.name.contains(firm.shortName));

    const ReconAct act = awaitTask(api.reconActPreview(QDate(2026, 3, 1), ledger().customers.front().id,
                                                       QDate(2026, 3, 18), QStringLiteral("customer")));
    // The first account in the list is the one whose bank, MFO and number the act gives as the
    // firm's details, so a change to the order of the list changes the printed documents.
    const Account &main = banks.front();
    EXPECT_EQ(act.company.value(QStringLiteral("name")), firm.name);
    EXPECT_EQ(act.company.value(QStringLiteral("inn")), firm.inn);
    EXPECT_EQ(act.company.value(QStringLiteral("bank")), main.bankName);
    EXPECT_EQ(act.company.value(QStringLiteral("mfo")), main.mfo);
    // The ending is compared because the listed account is masked. An act without an account gives
    // an empty string here, which cannot end in four digits and so fails.
    EXPECT_TRUE(act.company.value(QStringLiteral("account"))
                    .value_or(QString())
                    .endsWith(main.accountMasked.right(4)));

    const Json summary = awaitTask(api.bankFirmSummary(QDate(2026, 1, 1), QDate(2026, 3, 18)));
    for (const Json &f : summary.value("firms", Json::array()))
        EXPECT_EQ(QString::fromStdString(f.value("firm_name", "")), firm.name);
}

TEST_F(DemoDocuments, AContractHasItsPartiesAmountsScheduleAndSignatures)
{
    // The test takes the first contract whose PDF status is ready, and stops at once if the demo
    // data has none, since the iterator is dereferenced right after.
    const std::vector<DemoContract> &contracts = demoContracts(frame());
    const auto ready = std::find_if(contracts.begin(), contracts.end(),
                                    [](const DemoContract &c) { return c.pdfStatus == u"ready"; });
    ASSERT_NE(ready, contracts.end());
    const ContractRow row = demoContractRow(frame(), *ready);
    // The pointer goes into the ledger's own list of orders, so it holds only while nothing is
    // added to that list. It is needed at the end of the test for the due date.
    const FakeOrder *order = nullptr;
    for (const FakeOrder &o : ledger().orders)
        if (o.id == row.orderId)
            order = &o;
    ASSERT_NE(order, nullptr);
    const DemoFirm &firm = demoFirm();
    const struct
    {
        AppLang lang;
        QStringList want;
    } cases[] = {
        {AppLang::En,
         {QStringLiteral("CONTRACT ") + row.number, QStringLiteral("Seller: ") + firm.name,
          QStringLiteral("Buyer: ") + row.customerName, QStringLiteral("1. Subject of the contract"),
          QStringLiteral("under order ") + row.orderNumber, QStringLiteral("2. Contract amount"),
          demoAmountInWords(row.amount, AppLang::En),
          QStringLiteral("3. Payment schedule"), QStringLiteral("4. Signatures of the parties"),
          QStringLiteral("(signature, full name)"), QStringLiteral("Account: 2020 8000 9001 1580 4417")}},
        {AppLang::Uz,
         {QStringLiteral("SHARTNOMA ") + row.number, QStringLiteral("Sotuvchi: ") + firm.name,
          QStringLiteral("3. Toʻlov jadvali"), QStringLiteral("M.Oʻ.")}},
    };
    for (const auto &c : cases) {
        LangGuard lang(c.lang);
        const QByteArray pdf = awaitTask(api.contractPdf(row.id));
        keep(QStringLiteral("contract-%1.pdf").arg(code(c.lang)), pdf);
        EXPECT_TRUE(qpdfAccepts(pdf));
        EXPECT_TRUE(footerClear(pdf));
        const std::optional<QString> text = pdfToText(pdf);
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        // Wanted phrases are searched in the flattened text because a long name or sentence may
        // wrap; the raw text is shown only in the failure message.
        const QString flat = text->simplified();
        for (const QString &want : c.want)
            EXPECT_TRUE(flat.contains(want)) << want.toStdString() << "\n in: " << text->toStdString();
        // The amount with the currency word of the document's language.
        EXPECT_TRUE(flat.contains(plainSpaces(Fmt::som(row.amount))));
        // The schedule is the order's: its due date, or none promised.
        if (order->due) {
            EXPECT_TRUE(text->contains(Fmt::date(*order->due)));
        }
    }
}

// An installment plan on the order is the contract's payment schedule, part by part (nothing was paid
// before it, so it sets out the whole amount).
TEST_F(DemoDocuments, AContractPrintsTheOrdersInstallments)
{
    const std::vector<DemoContract> &contracts = demoContracts(frame());
    const auto ready = std::find_if(contracts.begin(), contracts.end(),
                                    [](const DemoContract &c) { return c.pdfStatus == u"ready"; });
    ASSERT_NE(ready, contracts.end());
    // Three parts due on 15 May, 15 June and 15 July 2026, of 111 000, 222 000 and 333 000 som.
    // Different dates and amounts make a swapped or repeated part show up.
    InstallmentVersion v;
    v.status = QStringLiteral("active");
    for (int i = 1; i <= 3; ++i) {
        InstallmentItem item;
        item.seq = i;
        item.dueDate = firmMoment(QDate(2026, 4 + i, 15), QTime(0, 0));
        item.amount = Money::som(111000 * i);
        v.items.push_back(item);
    }
    // The plan is stored under the order's id, not the contract's, and replaces whatever plans the
    // order had. It must be in place before contractPdf is called, as the document is read from
    // this data.
    frame().pack.installments[ready->orderId] = {v};
    LangGuard lang(AppLang::En);
    const std::optional<QString> text = layoutText(awaitTask(api.contractPdf(ready->id)));
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    // For the first part the row reads 1, Instalment 1, 15.05.2026 and the amount with its
    // currency. The number is used twice in the pattern, and 4 + i gives the single month digit
    // after the zero, 5 to 7.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(text->contains(QRegularExpression(
            QStringLiteral("%1 +Instalment %1 +15.0%2.2026 +%3")
                .arg(i)
                .arg(4 + i)
                .arg(QRegularExpression::escape(plainSpaces(Fmt::som(Money::som(111000 * i))))))))
            << i;
}

TEST_F(DemoDocuments, APayslipShowsEveryFigureOfThePayrollModel)
{
    const FakePayroll &salary = ledger().payroll.front();
    // The payroll is asked for through the api, as the screen does, and the row is found by the
    // salary's id rather than by its place, so the order of the rows does not matter.
    const Paged<PayrollRow> month = awaitTask(api.payrollMonth(salary.year, salary.month, ListQuery(1, 100)));
    const auto found = std::find_if(month.rows.begin(), month.rows.end(),
                                    [&salary](const PayrollRow &r) { return r.salaryId == salary.id; });
    ASSERT_NE(found, month.rows.end());
    const PayrollRow row = *found;
    // A figure the row does not have counts as zero, so the payslip is expected to print a zero
    // amount on that line and not to leave it out.
    const Money accrued = row.accrued.value_or(Money());
    const Money withheld = payslipWithheld(row).value_or(Money());
    const struct
    {
        AppLang lang;
        const char16_t *title;
        const char16_t *currency;
        const char16_t *accrued;
        const char16_t *toPay;
        const char16_t *paid;
    } cases[] = {
        {AppLang::Uz, u"HISOB-KITOB VARAQASI", u"soʻm", u"Hisoblangan", u"Toʻlanadigan qoldiq", u"Toʻlangan"},
        {AppLang::Ru, u"РАСЧЁТНЫЙ ЛИСТОК", u"сум", u"Начислено", u"Остаток к выплате", u"Выплачено"},
        {AppLang::En, u"PAYSLIP", u"UZS", u"Accrued", u"Left to pay", u"Paid"},
    };
    for (const auto &c : cases) {
        LangGuard lang(c.lang);
        const QByteArray pdf = awaitTask(api.payslipPdf(row.salaryId));
        keep(QStringLiteral("payslip-%1.pdf").arg(code(c.lang)), pdf);
        EXPECT_TRUE(qpdfAccepts(pdf));
        const std::optional<QString> text = layoutText(pdf);
        if (!text)
            GTEST_SKIP() << "pdftotext is not installed";
        // The figure must follow its own label and end the line. Looking for the amount alone
        // would not do, since several lines of a payslip can carry the same sum.
        const auto line = [&text](const QString &label, const Money &amount) {
            return text->contains(
                QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(" +") +
                                   QRegularExpression::escape(plainSpaces(Fmt::som(amount))) + u'\n'));
        };
        EXPECT_TRUE(text->contains(QString::fromUtf16(c.title)));
        EXPECT_TRUE(text->contains(row.employee.name));
        EXPECT_TRUE(text->contains(demoFirm().name));
        EXPECT_TRUE(line(QString::fromUtf16(c.accrued), accrued));
        EXPECT_TRUE(line(orv::tr("demo.doc.payslip.deductions"), withheld));
        // The net figure is worked out here from the two lines above it, so the three printed
        // amounts must agree with each other: accrued less withheld.
        EXPECT_TRUE(line(orv::tr("demo.doc.payslip.net"), accrued - withheld));
        EXPECT_TRUE(line(orv::tr("demo.doc.payslip.advance"), row.advanceApplied.value_or(Money())));
        EXPECT_TRUE(line(QString::fromUtf16(c.paid), row.paid.value_or(Money())));
        // What is left to pay comes from the payroll row as it stands. It is not worked out again
        // from the other lines, so the payslip has to agree with the model.
        EXPECT_TRUE(line(QString::fromUtf16(c.toPay), row.remaining.value_or(Money())))
            << text->toStdString();
        EXPECT_TRUE(text->contains(u' ' + QString::fromUtf16(c.currency) + u'\n'));
        EXPECT_FALSE(text->contains(u'\'')) << "the turned comma, never a straight apostrophe";
        EXPECT_TRUE(text->contains(orv::tr("demo.doc.role.employee")));
    }
}

// Adds the two steps of an export to the document fixture: make() creates the job and waits for
// it, and download() fetches the bytes of that job by its id.
class DemoExportFiles : public DemoDocuments
{
protected:
    ExportJob make(const QString &report, const QString &format, Json params)
    {
        // A new random key for each call makes each export a request of its own, even when report,
        // format and parameters are the same as in the call before.
        return awaitTask(api.createExport(report, format, std::move(params),
                                          testWriteKey(QUuid::createUuid().toString())));
    }
    QByteArray download(const ExportJob &job) { return awaitTask(api.exportDownload(job.id)); }
};

// The expense analysis export is the report the screen shows for the same months, in the measure it
// shows, and the spreadsheet and unzip tools read the workbook.
TEST_F(DemoExportFiles, TheExpenseAnalysisExportIsTheScreensReport)
{
    // The report is fetched once and serves as the measure for the files of all three languages;
    // only the names, the headings and the number marks differ between them.
    const ExpenseAnalysis report = awaitTask(api.expenseAnalysis(2026, 1, 2026, 3));
    ASSERT_FALSE(report.rows.empty());
    Json params{{"from", "2026-01"}, {"to", "2026-03"}, {"measure", "paid"}};
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        LangGuard guard(lang);
        // The English file parts its fields with commas and writes decimals with a point; the
        // Uzbek and Russian ones use semicolons and a decimal comma. The two marks differ in each
        // language, so a decimal never splits a field.
        const QChar sep = lang == AppLang::En ? u',' : u';';
        const QChar mark = lang == AppLang::En ? u'.' : u',';
        // Builds the figure as the file writes it, without grouping: 1250000.00 becomes 1250000,
        // while 12.50 keeps its fraction and becomes 12,50 outside English.
        const auto plain = [mark](const Money &m) {
            QString out = m.toDecimalString();
            if (out.endsWith(QStringLiteral(".00")))
                out.chop(3);
            return out.replace(u'.', mark);
        };
        const ExportJob job = make(QStringLiteral("expense_analysis"), QStringLiteral("csv"), params);
        EXPECT_EQ(job.rows, qint64(report.rows.size()));
        const QByteArray csv = download(job);
        // The file opens with the three bytes of the UTF-8 byte order mark, by which spreadsheets
        // recognise the encoding. They are cut off before the text is split, or the title in the
        // first line would not compare equal.
        ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
        ASSERT_TRUE(lines.last().isEmpty()) << "every line ends";
        lines.removeLast();
        qsizetype head = -1;
        for (qsizetype i = 0; i < lines.size() && head < 0; ++i)
            if (lines[i].startsWith(orv::tr("rep.exp.category") + sep))
                head = i;
        ASSERT_GT(head, 0);
        EXPECT_EQ(lines.front(), orv::tr("rep.tab.expenses"));
        // The lines before the heading, the heading, one line per category and the total, with
        // nothing after it. With the heading at index 3 and 10 categories that makes 15 lines.
        ASSERT_EQ(lines.size(), head + 1 + qsizetype(report.rows.size()) + 1);
        // A separator on both sides shows that February is a whole cell between two others.
        EXPECT_TRUE(lines[head].contains(sep + Fmt::monthYear(2026, 2) + sep));
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            const ExpenseAnalysisRow &r = report.rows[i];
            const QString &line = lines[head + 1 + qsizetype(i)];
            // The file is in the language of the one who asked for it, the seeded names too.
            const QString name = readableTextIn(lang, r.categoryName);
            // The name may come quoted, as CSV requires when a value holds the separator, so both
            // forms are accepted.
            EXPECT_TRUE(line.startsWith(name + sep) || line.startsWith(u'"' + name + u'"'))
                << line.toStdString();
            // Each month in the measure the screen shows, a plain number (0 where the screen shows a dash).
            EXPECT_EQ(line.section(sep, 2, 2), plain(r.month(QStringLiteral("2026-02")).paid)) << line.toStdString();
        }
        // The total line closes with accrued, paid and unpaid in that order, all three of them
        // whichever measure the months are shown in.
        EXPECT_TRUE(lines.back().endsWith(sep + plain(report.total.accrued) + sep + plain(report.total.paid) + sep +
                                          plain(report.total.unpaid)))
            << lines.back().toStdString();
        const QByteArray pdf =
            download(make(QStringLiteral("expense_analysis"), QStringLiteral("pdf"), params));
        keep(QStringLiteral("expenses-%1.pdf").arg(code(lang)), pdf);
        EXPECT_TRUE(qpdfAccepts(pdf));
        EXPECT_TRUE(footerClear(pdf));
        // A condition rather than a skip: without pdftotext the loop must still go on to the other
        // languages and then to the workbook.
        if (const std::optional<QString> read = layoutText(pdf)) {
            EXPECT_TRUE(read->contains(orv::tr("rep.tab.expenses")));
            EXPECT_TRUE(read->contains(plainSpaces(Fmt::amount(report.total.accrued))));
            // Every month's heading whole: the type gets smaller, or the page turns, before a word breaks.
            for (int month = 1; month <= 3; ++month)
                EXPECT_TRUE(read->contains(Fmt::monthYear(2026, month).section(u' ', 0, 0)))
                    << Fmt::monthYear(2026, month).toStdString();
        }
    }
    const QByteArray xlsx =
        download(make(QStringLiteral("expense_analysis"), QStringLiteral("xlsx"), params));
    // A workbook is a ZIP archive, so unzip -t can test its entries and their checksums. The
    // helper made for PDF tools serves here with other bytes, and gives nothing when the tool is
    // absent.
    const std::optional<QString> listing =
        runOnPdf(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("%in")}, xlsx);
    if (listing) {
        EXPECT_TRUE(listing->contains(QStringLiteral("No errors detected"))) << listing->toStdString();
    }
}

// What a line never breaks inside: a number with its groups, a phone, a code, a sign before a number;
// a word beside them is a word of its own.
TEST(DemoPdfRuns, NumbersPhonesAndCodesStayWhole)
{
    // Spaces inside a phone, between the groups of 5 000, between a date and its time or after the
    // № sign do not part a run, while the space before an ordinary word does. The apostrophe in
    // the last case belongs to its word.
    const struct
    {
        const char *paragraph;
        QStringList runs;
    } cases[] = {
        {"Vizitka 5 000 dona", {QStringLiteral("Vizitka"), QStringLiteral("5 000"), QStringLiteral("dona")}},
        {"Tel: +998 98 878 63 73", {QStringLiteral("Tel:"), QStringLiteral("+998 98 878 63 73")}},
        {"Shartnoma № 12 bo'yicha",
         {QStringLiteral("Shartnoma"), QStringLiteral("№ 12"), QStringLiteral("bo'yicha")}},
        {"KO-2026/00123 va 12.12.2026 14:30",
         {QStringLiteral("KO-2026/00123"), QStringLiteral("va"), QStringLiteral("12.12.2026 14:30")}},
        {"to'langan", {QStringLiteral("to'langan")}},
    };
    for (const auto &c : cases) {
        QStringList runs;
        for (const PdfRun &run : pdfRuns(QString::fromUtf8(c.paragraph)))
            runs << run.text;
        EXPECT_EQ(runs, c.runs) << c.paragraph;
    }
    // An amount grouped with no-break spaces is one word already.
    const QList<PdfRun> amount = pdfRuns(Fmt::amount(Money::parse(QStringLiteral("1234567890123.45"))));
    // Fatal, since front() needs an element. The single run must also be known as a number, not
    // merely be unbroken.
    ASSERT_EQ(amount.size(), 1);
    EXPECT_TRUE(amount.front().number);
}

// A sheet's name is cut between words, loses what the cut leaves hanging and is unlike every other
// name of its workbook, whatever the case.
TEST(DemoXlsxNames, CutAtAWordAndUnique)
{
    // A name has 31 characters at most. The first title has 34, so its last word goes and 29
    // remain. In the Russian one the cut falls inside the month, and the dash left at the end goes
    // too. A number for a taken name counts towards the 31: " (2)" leaves 27, which no longer
    // holds the month. A title with no space is cut mid-word, characters a sheet name may not have
    // are removed or become spaces, and a title with nothing left becomes "Sheet".
    const struct
    {
        const char16_t *title;
        QStringList taken;
        const char16_t *name;
    } cases[] = {
        {u"Oylik kassa hisoboti — Noyabr 2026", {}, u"Oylik kassa hisoboti — Noyabr"},
        {u"Pul kirim/chiqim: mart", {}, u"Pul kirim chiqim mart"},
        {u"Ежемесячный кассовый отчёт — Ноябрь 2026", {}, u"Ежемесячный кассовый отчёт"},
        {u"Qarzdorlar", {QStringLiteral("qarzdorlar")}, u"Qarzdorlar (2)"},
        {u"Qarzdorlar", {QStringLiteral("Qarzdorlar"), QStringLiteral("Qarzdorlar (2)")}, u"Qarzdorlar (3)"},
        {u"Oylik kassa hisoboti — Noyabr 2026",
         {QStringLiteral("Oylik kassa hisoboti — Noyabr")},
         u"Oylik kassa hisoboti (2)"},
        {u"Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", {}, u"Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {u"'Quoted'", {}, u"Quoted"},
        {u"[]", {}, u"Sheet"},
    };
    for (const auto &c : cases) {
        const QString name = xlsxSheetName(QString::fromUtf16(c.title), c.taken);
        EXPECT_EQ(name, QString::fromUtf16(c.name)) << QString::fromUtf16(c.title).toStdString();
        // Spreadsheets refuse longer sheet names, so the limit is checked on each result, the
        // numbered ones included.
        EXPECT_LE(name.size(), 31);
    }
}

// Only a value a spreadsheet could run as a formula is marked; a phone number or a figure is not.
TEST(DemoCsvFormulas, OnlyWhatASpreadsheetCouldRunIsMarked)
{
    // The first character alone does not decide. A leading plus or minus is fine before a plain
    // figure or a phone grouped with spaces, but +998-90-123 reads as a subtraction and is marked.
    // A leading equals sign, at sign or tab is marked, and an empty value is not.
    const std::pair<const char *, bool> cases[] = {
        {"+998 98 878 63 73", false},
        {"-1250000", false},
        {"-12,50", false},
        {"Karimov", false},
        {"", false},
        {"=SUM(A1:A9)", true},
        {"@cmd", true},
        {"+1+1", true},
        {"-2+3+cmd|' /C calc'!A0", true},
        {"+998-90-123", true},
        {"\tx", true},
    };
    for (const auto &[text, formula] : cases)
        EXPECT_EQ(exportRunsAsFormula(QString::fromUtf8(text)), formula) << text;
}

} // namespace documents_test
