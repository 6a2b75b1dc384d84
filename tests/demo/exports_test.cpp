// The PDF writer, cash orders, server-side exports and the global search.
#include "api/demo/demo_pdf.h"
#include "demo_raw_key.h"
#include "api/labels.h"
#include "api/models/money_drafts.h"
#include "api/models/search_export.h"
#include "demo_fixture.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "pdf_tools.h"
#include "write_keys.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

namespace exports_test {

using namespace orv;
using namespace orv::test;

// Checks what a reader needs to open the document: the header, every cross-reference entry pointing
// at its object, startxref pointing at the table, the stream length and the trailer.
::testing::AssertionResult wellFormedPdf(const QByteArray &pdf)
{
    // Readers recognise a PDF by its first bytes, so the header has to stand at offset 0. The
    // checks go from here to the table, the objects, the trailer and the streams, and the first
    // failure is the one reported.
    if (!pdf.startsWith("%PDF-1.4\n"))
        return ::testing::AssertionFailure() << "no header";
    if (!pdf.endsWith("%%EOF\n"))
        return ::testing::AssertionFailure() << "no end marker";
    // Where char is signed, a byte from 0x80 up is negative and falls under the first bound; where
    // it is unsigned, the second bound catches it. Compressed or binary data must therefore be
    // written in a text encoding.
    for (const char c : pdf)
        if (c != '\n' && (c < 0x20 || c > 0x7E))
            return ::testing::AssertionFailure() << "byte " << int(c) << " outside printable ASCII";
    // The keyword and its line break take 10 bytes, so the offset's digits start at +10 and run to
    // the next line break. Text that is not a number parses as 0, and the bytes at 0 are the
    // header, so the next check fails.
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    const qsizetype tableAt =
        pdf.mid(startxref + 10, pdf.indexOf('\n', startxref + 10) - startxref - 10).toLongLong();
    // These 7 bytes also say that the table is one section numbered from object 0, which the entry
    // arithmetic below relies on.
    if (pdf.mid(tableAt, 7) != "xref\n0 ")
        return ::testing::AssertionFailure() << "startxref " << tableAt << " does not point at the table";
    const qsizetype countEnd = pdf.indexOf('\n', tableAt + 7);
    const int size = pdf.mid(tableAt + 7, countEnd - tableAt - 7).toInt();
    // The count includes the free entry 0, so 6 means at least five real objects. A count that
    // does not parse comes out as 0 and is refused here too.
    if (size < 6)
        return ::testing::AssertionFailure() << "only " << size << " objects";
    const qsizetype entries = countEnd + 1;
    // Entry 0 is never an object; it heads the list of free entries with generation 65535.
    if (pdf.mid(entries, 20) != "0000000000 65535 f \n")
        return ::testing::AssertionFailure() << "free entry";
    for (int n = 1; n < size; ++n) {
        // An entry is 10 digits, a space, 5 digits, a space, a letter, a space and a line break:
        // 20 bytes. That fixed width is what lets entry n be found at entries + 20 * n, as a
        // reader does.
        const QByteArray entry = pdf.mid(entries + 20 * n, 20);
        if (!entry.endsWith(" 00000 n \n"))
            return ::testing::AssertionFailure()
                   << "entry " << n << " is not 20 bytes: " << entry.constData();
        // The first ten digits are a byte offset from the start of the file. For object 12 the
        // bytes there must be "12 0 obj" and a line break, so an offset that is off by one byte
        // fails.
        const qsizetype offset = entry.left(10).toLongLong();
        const QByteArray head = QByteArray::number(n) + " 0 obj\n";
        if (pdf.mid(offset, head.size()) != head)
            return ::testing::AssertionFailure() << "object " << n << " is not at " << offset;
    }
    // The catalog must be object 1 and the document information the last object: with a size of 12
    // the trailer reads /Size 12 /Root 1 0 R /Info 11 0 R.
    if (!pdf.contains("trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R /Info " +
                      QByteArray::number(size - 1) + " 0 R >>\nstartxref\n"))
        return ::testing::AssertionFailure() << "trailer";
    // Every stream (the page, the font program, the font's character map) is as long as it says.
    for (qsizetype length = pdf.indexOf("<< /Length "); length >= 0; length = pdf.indexOf("<< /Length ", length + 1)) {
        // "<< /Length " is 11 bytes long and the number ends at the next space, so the length must
        // be the first key of the dictionary and be written directly, with a space after it.
        const qsizetype streamLength =
            pdf.mid(length + 11, pdf.indexOf(' ', length + 11) - length - 11).toLongLong();
        const qsizetype begin = pdf.indexOf("stream\n", length) + 7;
        const qsizetype end = pdf.indexOf("endstream", begin);
        // The count runs up to the word endstream itself, so a line break written before that word
        // has to be included in /Length.
        if (end - begin != streamLength)
            return ::testing::AssertionFailure()
                   << "/Length " << streamLength << " but the stream has " << end - begin;
    }
    return ::testing::AssertionSuccess();
}

// The text as pdftotext lays it out (a label and its value on one line); nothing without the tool.
std::optional<QString> layoutText(const QByteArray &pdf)
{
    // The last "-" makes pdftotext write to standard output instead of a file.
    std::optional<QString> text =
        runOnPdf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("%in"), QStringLiteral("-")}, pdf);
    // No-break and narrow no-break spaces become plain ones, so the expected texts can be written
    // with ordinary spaces.
    if (text)
        text->replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    return text;
}

// The last page's content stream's text lines, in order (the page contents follow the font).
QList<QByteArray> streamLines(const QByteArray &pdf)
{
    // The word endstream itself contains "stream" and a line break. Searching backwards from where
    // the last endstream begins passes over that match and finds the opening keyword of the same
    // stream.
    const qsizetype begin = pdf.lastIndexOf("stream\n", pdf.lastIndexOf("endstream")) + 7;
    const qsizetype end = pdf.indexOf("endstream", begin);
    QList<QByteArray> lines = pdf.mid(begin, end - begin).split('\n');
    // The content ends with a line break, so the split leaves one empty piece at the end, which is
    // not a line of text.
    lines.removeLast();
    return lines;
}

TEST(DemoPdf, WritesAWellFormedDocument)
{
    // With no body lines only the fixed parts of a page remain: the title, the footer text and the
    // page number, in that order.
    const QByteArray empty = fakePdf(QStringLiteral("Sarlavha"), {});
    EXPECT_TRUE(wellFormedPdf(empty));
    const QList<QByteArray> title = streamLines(empty);
    ASSERT_EQ(title.size(), 3) << "the title and the footer's two parts";
    EXPECT_TRUE(title[0].endsWith(pdfText(QStringLiteral("Sarlavha")) + " Tj ET"));
    EXPECT_TRUE(title[1].endsWith(pdfText(orv::tr("demo.doc.footer")) + " Tj ET"));
    EXPECT_TRUE(title[2].endsWith(pdfText(orv::tr("demo.doc.page", {{"n", 1}, {"m", 1}})) + " Tj ET"));
    // Two bytes per character, each a glyph of the face: letters of all three languages have one.
    EXPECT_EQ(pdfText(QStringLiteral("Sarlavha")).size(), 2 + 4 * 8);
    // Glyph 0 is the missing-glyph box, so a character that encodes to <0000> has no shape in the
    // face.
    for (const QChar c : QStringLiteral("Oʻzbek gʻ — «Жук» ёЁ № −"))
        EXPECT_NE(pdfText(QString(c)), "<0000>") << int(c.unicode());
    // What the face lacks prints as a space, never as a missing-glyph box.
    EXPECT_EQ(pdfText(QString(QChar(0x4E2D))), pdfText(QStringLiteral(" ")));

    // Parentheses and the backslash are special in a PDF literal string, so they show whether the
    // encoding carries them through. The last line is empty on purpose.
    const QStringList lines{QStringLiteral("a (b) \\ c"),
                            QStringLiteral("Oʻzbek — Toshkent’s `x` −1\u00A0000 Жук"), QString()};
    const QByteArray pdf = fakePdf(QStringLiteral("T"), lines);
    EXPECT_TRUE(wellFormedPdf(pdf));
    const QList<QByteArray> content = streamLines(pdf);
    // The title, two body lines and the two footer parts make 5; the third body line adds none.
    ASSERT_EQ(content.size(), 5) << "an empty line is a gap, not a text";
    EXPECT_TRUE(content[1].endsWith(pdfText(lines[0]) + " Tj ET"));
    EXPECT_TRUE(content[2].endsWith(pdfText(lines[1]) + " Tj ET"));
    // 595 by 842 points is an A4 page, upright.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595 842]"));
    EXPECT_TRUE(pdf.contains("/Count 1 >>"));
    // The face is embedded (a subset, its name tagged) as a CID font with a map back to the text.
    EXPECT_TRUE(pdf.contains("/Subtype /Type0"));
    EXPECT_TRUE(pdf.contains("/Encoding /Identity-H"));
    EXPECT_TRUE(pdf.contains("/Subtype /CIDFontType0C"));
    // This pins the object's number as well as its presence, so adding or reordering objects in
    // the writer changes what is expected here.
    EXPECT_TRUE(pdf.contains("/ToUnicode 7 0 R"));
    // A subset font is named with six capital letters and a plus sign before the face's own name.
    // The letters are matched by pattern, not by value.
    EXPECT_TRUE(QString::fromLatin1(pdf).contains(QRegularExpression(QStringLiteral("/BaseFont /[A-Z]{6}\\+Inter-Regular "))));
    EXPECT_FALSE(pdf.contains("Helvetica"));
    // The same page gives the same bytes; a subset holds only what the page uses.
    EXPECT_EQ(fakePdf(QStringLiteral("T"), lines), pdf);
    EXPECT_LT(empty.size(), 200 * 1024);

    // Lines that do not fit go on to further pages; the one font serves them all.
    QStringList many;
    // Sixty lines are more than one page holds and fit on two; the page count below depends on
    // this number.
    for (int i = 0; i < 60; ++i)
        many.append(QStringLiteral("qator ") + QString::number(i));
    const QByteArray long_ = fakePdf(QStringLiteral("Uzun"), many);
    EXPECT_TRUE(wellFormedPdf(long_));
    EXPECT_TRUE(long_.contains("/Count 2 >>"));
    // The /Parent key right after the type keeps the page tree node, whose type is /Pages, out of
    // the count.
    EXPECT_EQ(long_.count("/Type /Page /Parent 2 0 R"), 2);
    EXPECT_EQ(long_.count("/Subtype /Type0"), 1);
}

// A reader of the machine, when one is installed, must open the documents too.
TEST(DemoPdf, OpensInAnInstalledReader)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // findExecutable gives an empty string for a program that is not found. One of the two tools
    // is enough to go on, and each is run only if present.
    if (qpdf.isEmpty() && pdfinfo.isEmpty()) {
        // scripts/deps.sh installs qpdf: on CI a missing reader is a broken set-up, not a pass.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "no PDF reader (qpdf or pdfinfo) on CI: run scripts/deps.sh";
        GTEST_SKIP() << "neither qpdf nor pdfinfo is installed";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        fakePdf(QStringLiteral("KASSA (PKO)"),
                {QStringLiteral("Hujjat: 1"), QStringLiteral("\\ ( )"), QStringLiteral("Summa: −1 000 soʻm — Gʻofur")}));
    // The file must be closed before another process reads it, as buffered bytes might not be on
    // disk yet.
    file.close();
    // The path is put last, after the options. Both output channels are joined so that a failed
    // check prints whatever the tool complained about.
    const auto run = [&path](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args + QStringList{path});
        p.waitForFinished(20000);
        return std::make_pair(p.exitCode(),
                              QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    if (!qpdf.isEmpty()) {
        // qpdf exits with 0 only when it finds neither errors nor warnings, so a document it
        // merely warns about fails too.
        const auto [code, out] = run(qpdf, {QStringLiteral("--check")});
        EXPECT_EQ(code, 0) << out.toStdString();
    }
    if (!pdfinfo.isEmpty()) {
        const auto [code, out] = run(pdfinfo, {});
        EXPECT_EQ(code, 0) << out.toStdString();
        // The column of the value differs between versions of the tool.
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("^Pages:\\s+1$"), QRegularExpression::MultilineOption)))
            << out.toStdString();
    }
    // What a reader shows: the currency with its letter, the minus sign and the dash kept.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // This call does not go through run, because the "-" for standard output has to follow the
    // path and run puts the path last.
    if (!pdftotext.isEmpty()) {
        QProcess p;
        p.start(pdftotext, {path, QStringLiteral("-")});
        p.waitForFinished(20000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // The escapes spell out the minus sign, the turned comma and the dash, so a reader that
        // turned them into an ASCII hyphen or apostrophe would fail.
        EXPECT_TRUE(text.contains(QStringLiteral("Summa: \u22121 000 so\u02BBm \u2014 G\u02BBofur"))) << text.toStdString();
    }
}

// Each test starts signed in as one user and signs in as another midway when it checks what that
// user may see. The helpers wait for the request to finish and return its plain result.
class DemoExports : public DemoTest
{
protected:
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    // Expected file names and receipt texts hold this day written out, as 2026-03-18 and
    // 18.03.2026, so they have to change together with it.
    const QDate today{2026, 3, 18};

    // Every call gets a fresh write key, so two equal drafts count as two requests and not as a
    // repeat of one.
    MoneyRecord post(MoneyDraft d)
    {
        return awaitTask(api.createMoney(std::move(d), testWriteKey(QUuid::createUuid().toString())));
    }

    // Builds the smallest draft the tests need, with no counterparty or comment. Tests of outgoing
    // money start from it and replace the operation type and the category.
    MoneyDraft otherIn(const AccountRef &account, const Money &amount)
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = account;
        // The method follows the account: a cashbox takes cash, any other account goes by bank.
        // The receipt test relies on this to get an entry that has no cash order.
        d.method = account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
        d.amount = amount;
        d.date = today;
        // The category is looked up by name because its id belongs to the ledger's data. The name
        // has to exist there, as the result is dereferenced at once.
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        return d;
    }

    // The default key is evaluated anew at each call, so a plain call makes a new job. Passing the
    // same key twice is how a test repeats a request.
    ExportJob make(const QString &report, const QString &format, Json params = Json::object(),
                   const QString &key = QUuid::createUuid().toString())
    {
        return awaitTask(api.createExport(report, format, std::move(params), testWriteKey(key)));
    }

    // A CSV file's text after its byte order mark.
    QString download(const QString &id)
    {
        // Only for CSV jobs: the mark is the three bytes EF BB BF, which are checked and then cut
        // off, and the rest is read as UTF-8.
        const QByteArray bytes = awaitTask(api.exportDownload(id));
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        return QString::fromUtf8(bytes.mid(3));
    }

    // Gives one type per group, in the order the groups came, taken from the group's first hit.
    std::vector<QString> hitTypes(const QString &text)
    {
        std::vector<QString> out;
        for (const SearchGroup &g : awaitTask(api.search(text)).groups) {
            EXPECT_FALSE(g.items.empty());
            out.push_back(g.items.front().type);
        }
        return out;
    }
};

TEST_F(DemoExports, ReceiptOfACashEntry)
{
    // The amount is also checked in words below: 150000 reads "bir yuz ellik ming", with the tiyin
    // as two digits.
    MoneyDraft d = otherIn(FakeData::cashbox1(), Money::som(150000));
    d.counterpartyName = QStringLiteral("Gʻofur (aka)");
    d.comment = QStringLiteral("Ijara — mart");
    const MoneyRecord r = post(d);
    const QByteArray pdf = awaitTask(api.receiptPdf(r.id));
    EXPECT_TRUE(wellFormedPdf(pdf));
    EXPECT_TRUE(qpdfAccepts(pdf));
    // Without pdftotext there is no text to compare, and only the structure of the document is
    // checked.
    if (const std::optional<QString> text = layoutText(pdf)) {
        // The layout pads the columns with runs of spaces. Collapsing them leaves a label and its
        // value one space apart, as in "Sana 18.03.2026".
        const QString flat = text->simplified();
        for (const QString &want :
             {QStringLiteral("KASSA KIRIM ORDERI № ") + r.number, QStringLiteral("Sana 18.03.2026"),
              QStringLiteral("Kimdan qabul qilindi Gʻofur (aka)"), QStringLiteral("Asos Boshqa kirim — Ijara — mart"),
              QStringLiteral("Summa ") + plainSpaces(Fmt::som(r.amount)),
              QStringLiteral("Soʻz bilan bir yuz ellik ming soʻm 00 tiyin")})
            EXPECT_TRUE(flat.contains(want)) << want.toStdString() << "\n in: " << text->toStdString();
    }

    MoneyDraft out = otherIn(FakeData::cashbox1(), Money::som(10));
    out.operationType = OperationType::OtherOut;
    out.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijara"))->id;
    const MoneyRecord paid = post(out);
    // The title is searched for in its encoded form in the raw bytes, so this check needs no
    // installed tool. It works as long as the title is drawn as a single string.
    EXPECT_TRUE(awaitTask(api.receiptPdf(paid.id)).contains(pdfText(QStringLiteral("KASSA CHIQIM ORDERI № ") + paid.number)));
    // A bank's money has no cash order.
    MoneyDraft wired = otherIn(FakeData::bank3(), Money::som(10));
    wired.operationType = OperationType::OtherOut;
    wired.expenseCategoryId = out.expenseCategoryId;
    // The entry really exists, so the refusal is about its kind; the next line covers an id that
    // no entry has.
    EXPECT_EQ(refusal(api.receiptPdf(post(wired).id)).code, u"NOT_A_CASH_ENTRY");
    EXPECT_EQ(refusal(api.receiptPdf(777777)).message, u"Yozuv topilmadi");

    // Asked in Russian, the order reads in Russian; the names the firm typed stay as typed.
    {
        // The guard lives until the end of the block, so it covers just the requests made inside
        // it.
        LangGuard ru(AppLang::Ru);
        const QByteArray russian = awaitTask(api.receiptPdf(r.id));
        EXPECT_TRUE(wellFormedPdf(russian));
        EXPECT_TRUE(qpdfAccepts(russian));
        if (const std::optional<QString> text = layoutText(russian)) {
            const QString flat = text->simplified();
            for (const QString &want :
                 {QStringLiteral("ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР № ") + r.number, QStringLiteral("Принято от Gʻofur (aka)"),
                  QStringLiteral("Сумма ") + plainSpaces(Fmt::som(r.amount)), QStringLiteral("Главный бухгалтер"),
                  QStringLiteral("Кассир (деньги принял)")})
                EXPECT_TRUE(flat.contains(want)) << want.toStdString() << "\n in: " << text->toStdString();
        }
    }

    // The entry is put straight into the ledger, not posted through the API, and belongs to a
    // cashbox other than the one used above.
    const qint64 foreign = frame()
                               .ledger
                               .addRecord(raw(), FakeData::cashbox2(), Money::som(3), QStringLiteral("x"), today,
                                          OperationType::OtherIn)
                               .id;
    signIn(QStringLiteral("kassir"));
    // Another cashbox's entry does not exist for a cashier.
    EXPECT_EQ(refusal(api.receiptPdf(foreign)).code, u"NOT_FOUND");
}

TEST_F(DemoExports, JobsReplayAndCount)
{
    // The fixed key is what makes the later call with "x1" a repeat that returns the same job id.
    const ExportJob first =
        make(QStringLiteral("money"), QStringLiteral("pdf"), Json::object(), QStringLiteral("x1"));
    // The demo's file is ready at once: a short export is handed over done, with its rows.
    EXPECT_EQ(first.status, ExportStatus::Done);
    // Empty parameters mean no filter, so the export covers every record of the ledger.
    EXPECT_EQ(first.rows, qint64(ledger().records(orv::test::raw()).size()));
    EXPECT_EQ(make(QStringLiteral("money"), QStringLiteral("pdf"), Json::object(), QStringLiteral("x1")).id,
              first.id);
    EXPECT_NE(make(QStringLiteral("money"), QStringLiteral("csv")).id, first.id);

    const ExportJob done = awaitTask(api.exportStatus(first.id));
    EXPECT_EQ(done.status, ExportStatus::Done);
    // Named in the request's language after what it is and the day it covers.
    EXPECT_EQ(done.fileName, QStringLiteral("Kirim-chiqim_2026-03-18.pdf"));
    EXPECT_EQ(done.rows, qint64(ledger().records(orv::test::raw()).size()));
    EXPECT_EQ(awaitTask(api.exportStatus(first.id)).fileName, done.fileName)
        << "reading a job leaves it stored";
    // A format that is not known does not fail the request: "odt" comes back as an xlsx file.
    EXPECT_EQ(awaitTask(api.exportStatus(make(QStringLiteral("money"), QStringLiteral("odt")).id)).fileName,
              QStringLiteral("Kirim-chiqim_2026-03-18.xlsx"));
    {
        LangGuard ru(AppLang::Ru);
        EXPECT_EQ(awaitTask(api.exportStatus(make(QStringLiteral("money"), QStringLiteral("csv")).id)).fileName,
                  QStringLiteral("Приход-расход_2026-03-18.csv"));
    }

    // A report no screen exports is refused, never answered with something else.
    const std::size_t before = frame().exports.size();
    // The last name shows that the admin_ prefix alone is not enough to be accepted.
    for (const QString &report : {QStringLiteral("x"), QStringLiteral("kassa_hisoboti"), QStringLiteral("admin_nothing")}) {
        const ApiError e = refusal(api.createExport(report, QStringLiteral("csv"), Json::object(),
                                                    testWriteKey(QUuid::createUuid().toString())));
        EXPECT_EQ(e.code, u"NOT_FOUND") << report.toStdString();
        EXPECT_TRUE(e.message.contains(report)) << e.message.toStdString();
    }
    // A refused request must leave no job behind.
    EXPECT_EQ(frame().exports.size(), before);
    const ExportJob expenses = make(QStringLiteral("expenses"), QStringLiteral("xlsx"));
    // The comparison is with the total, not with the rows received, because the query asks for one
    // page of 25.
    EXPECT_EQ(awaitTask(api.exportStatus(expenses.id)).rows, awaitTask(api.expenses(ListQuery(1, 25))).total);

    EXPECT_EQ(refusal(api.exportStatus(QStringLiteral("e99"))).code, u"NOT_FOUND");
    EXPECT_EQ(refusal(api.exportDownload(QStringLiteral("e99"))).code, u"NOT_FOUND");
}

TEST_F(DemoExports, MoneyExportIsTheFilteredJournalAsCsv)
{
    MoneyDraft d = otherIn(FakeData::bank3(), Money::parse(u"1234.50"));
    // The quotation marks are there to force quoting in the CSV file.
    d.counterpartyName = QStringLiteral("\"Oq\" MChJ");
    const MoneyRecord quoted = post(d);

    // One query drives both the screen and the export, so the two cannot drift apart in period,
    // filter or sort.
    ListQuery same(1, 100);
    // The period covers the 16th to the 18th, both included; the days just outside it, the 15th
    // and the 19th, are looked for at the end.
    same.from = QDate(2026, 3, 16);
    same.to = today;
    same.filters.insert(QStringLiteral("status"), QStringLiteral("posted"));
    same.sort = QStringLiteral("amount");
    const Paged<MoneyRecord> screen = awaitTask(api.money(same));
    const QString csv =
        download(make(QStringLiteral("money"), QStringLiteral("csv"), same.toExportParams()).id);
    // What the file is and what it covers, above the table.
    EXPECT_TRUE(csv.startsWith(QStringLiteral("Kirim-chiqim\r\nDavr: 16.03.2026 – 18.03.2026\r\nHolat: ") +
                               orv::tr("status.posted") + QStringLiteral("\r\n")))
        << csv.left(200).toStdString();
    // The screen's headings, the counterparty and the document each in a column of its own.
    EXPECT_TRUE(csv.contains(QStringLiteral("\r\nSana;Vaqt;Kontragent;Hujjat;"))) << csv.left(400).toStdString();
    // In the screen's order (its sort), each record once.
    qsizetype at = 0;
    for (const MoneyRecord &r : screen.rows) {
        // The separators on both sides make the number match a whole cell, not the beginning of a
        // longer number.
        const qsizetype found = csv.indexOf(u';' + r.number + u';', at);
        // The search starts at the previous record's position, so a record that is missing gives
        // -1 and one that stands earlier is not found either. Both stop the test here.
        ASSERT_GT(found, at) << r.number.toStdString();
        at = found;
    }
    // A quote inside a value is doubled; the amount is a plain number with the decimal comma.
    EXPECT_TRUE(csv.contains(QStringLiteral(";\"\"\"Oq\"\" MChJ\";") + quoted.number + u';'));
    EXPECT_TRUE(csv.contains(QStringLiteral(";1234,50;;")));
    // A row starts with its day in year-month-day form right after a line break, so the dotted
    // dates of the heading cannot match.
    for (const QString &day : {QStringLiteral("2026-03-15"), QStringLiteral("2026-03-19")})
        EXPECT_FALSE(csv.contains(QStringLiteral("\r\n") + day + u';')) << day.toStdString();
}

TEST_F(DemoExports, AdministrativeExportsNeedTheAdministrator)
{
    signIn(QStringLiteral("kassir"));
    const ApiError e = refusal(api.createExport(QStringLiteral("admin_users"), QStringLiteral("csv"),
                                                Json::object(), testWriteKey(QStringLiteral("a1"))));
    // Unlike a foreign cash entry, which is reported as not found, a report closed to the user is
    // openly refused.
    EXPECT_EQ(e.code, u"FORBIDDEN");
    EXPECT_EQ(e.status, 403);
    EXPECT_TRUE(frame().exports.raw(orv::test::raw()).empty());

    unlockAs(QStringLiteral("direktor"));
    // A job without a row count gives -1, which no expected count equals, so a missing count
    // cannot pass as zero rows.
    const auto count = [this](const char *report, Json params) {
        const ExportJob job = make(QString::fromLatin1(report), QStringLiteral("csv"), std::move(params));
        return awaitTask(api.exportStatus(job.id)).rows.value_or(-1);
    };
    EXPECT_EQ(count("admin_users", Json::object()), qint64(frame().users().size()));
    Json cashiers = Json::object();
    // The empty piece between the two commas must be ignored, neither matching everyone nor
    // failing the request.
    cashiers["role"] = "cashier,,director";
    EXPECT_EQ(count("admin_users", cashiers), 3);
    Json named = Json::object();
    // The spaces around the text and its capitals must not matter: it still finds exactly one
    // user.
    named["q"] = "  KASSIR2 ";
    EXPECT_EQ(count("admin_users", named), 1);
    Json sex = Json::object();
    sex["q"] = "sex";
    EXPECT_EQ(count("admin_cashboxes", sex), 1);
    Json revoked = Json::object();
    revoked["status"] = "revoked";
    EXPECT_EQ(count("admin_devices", revoked), 1);
    // The file holds the screen's rows under its title and the filter it was made with.
    const QString csv = download(make(QStringLiteral("admin_cashboxes"), QStringLiteral("csv"), sex).id);
    EXPECT_TRUE(csv.startsWith(orv::tr("b.adm.cb.title") + QStringLiteral("\r\n")));
    EXPECT_TRUE(csv.contains(QStringLiteral("«sex»")));
    // Made without a filter, so every cashbox of the ledger has to appear in the text below.
    const ExportJob job = make(QStringLiteral("admin_cashboxes"), QStringLiteral("pdf"));
    EXPECT_TRUE(job.fileName.endsWith(u".pdf"));
    const QByteArray pdf = awaitTask(api.exportDownload(job.id));
    EXPECT_TRUE(wellFormedPdf(pdf));
    if (const std::optional<QString> text = pdfToText(pdf)) {
        EXPECT_TRUE(text->contains(orv::tr("b.adm.cb.title")));
        for (const AccountRef &box : ledger().cashboxRefs(orv::test::raw()))
            EXPECT_TRUE(text->contains(box.name)) << box.name.toStdString();
    }
}

TEST_F(DemoExports, SearchGroupsByWhatTheUserMaySee)
{
    // The spaces are trimmed before the length is judged, so this counts as a single letter and
    // finds nothing.
    EXPECT_TRUE(awaitTask(api.search(QStringLiteral(" a "))).groups.empty()) << "one letter";
    EXPECT_EQ(hitTypes(QStringLiteral("5")), std::vector<QString>{QStringLiteral("money")})
        << "one digit is an amount";

    const FakeOrder order = ledger().orders.back();
    // The number is typed in lower case to show that case does not matter. The result is kept in a
    // variable because the hit below is a reference into it.
    const SearchResult byOrder = awaitTask(api.search(order.number.toLower()));
    ASSERT_FALSE(byOrder.groups.empty());
    const SearchHit &hit = byOrder.groups.back().items.front();
    EXPECT_EQ(hit.type, u"order");
    EXPECT_EQ(hit.id, order.id);
    EXPECT_EQ(hit.screen, u"debt_order");
    EXPECT_EQ(hit.customerId, order.custId);
    EXPECT_EQ(hit.amount, order.total);

    const Counterparty supplier = ledger().suppliers.front();
    const std::vector<QString> types = hitTypes(supplier.name);
    // Only the presence of the type is checked, as the same name may also find entries of other
    // kinds.
    EXPECT_NE(std::find(types.begin(), types.end(), QStringLiteral("supplier")), types.end());

    const MoneyRecord r = post(otherIn(FakeData::cashbox1(), Money::som(777)));
    const SearchResult money = awaitTask(api.search(r.number));
    ASSERT_FALSE(money.groups.empty());
    const SearchHit &m = money.groups.front().items.front();
    EXPECT_EQ(m.title, r.number + QStringLiteral(" — Boshqa kirim"));
    // The draft names no counterparty and has no comment, so nothing stands before the separator.
    EXPECT_EQ(m.subtitle, QStringLiteral(" · 18.03.2026")) << "dates as DD.MM.YYYY, as everywhere on screen";
    EXPECT_EQ(m.direction, Direction::Inflow);

    signIn(QStringLiteral("kassir"));
    // The order number and the supplier's name were found above by the first user. A text that
    // finds nothing for the cashier passes as well; what must not appear is a group of another
    // type.
    for (const QString &text : {order.number, supplier.name, QStringLiteral("mchj")})
        for (const QString &type : hitTypes(text))
            EXPECT_TRUE(type == u"money" || type == u"customer")
                << text.toStdString() << " " << type.toStdString();
}

} // namespace exports_test
