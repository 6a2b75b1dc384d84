// Every document and export opened by readers that did not write it (Python's csv module, openpyxl,
// qpdf, pdfinfo, pdftotext), its figures checked against sums the test makes itself from the raw
// books, in three languages: the journal over a year, customers' debts, the monthly report, both cash
// orders, the reconciliation act with a netting and a ten-digit amount, the contract and the payslip,
// an employee's year, the management report, the payment calendar, the orders awaiting release and
// the stock's value; and every report a screen offers, each made in every format.
#include "api/demo/demo_contracts.h"
#include "api/demo/demo_export_reports.h"
#include "api/demo/demo_firm.h"
#include "api/labels.h"
#include "api/models/calendar.h"
#include "api/models/cash_reports.h"
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/expense_analysis.h"
#include "api/models/finance_release.h"
#include "api/models/nettings.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "demo_fixture.h"
#include "demo_raw_key.h"
#include "export_readers.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "offered_exports.h"
#include "write_keys.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <map>
#include <set>

namespace export_readers_test {

using namespace orv;
using namespace orv::test;

// Makes exports and printed documents through the demo, hands the bytes to independent readers and
// compares what those saw with figures taken from the ledger or the screen's own reads. A test
// usually goes over the languages twice. The first pass creates the files under a LangGuard and
// registers them with one ExportReaders; then read runs once, and the test is skipped when it
// gives nothing. The second pass sets the file's language again, so that headings looked up with
// orv::tr match, and finds tables by heading text. Small helpers turn CSV and sheet rows into
// tables and amounts.
constexpr AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

// Goes with markOf: where the decimal mark is a comma the cells are split by a semicolon, so 12,50
// stays one cell; English has a point in its numbers and can split by commas. The tests pass it to
// the csv reader, which has to split at the same character the file was written with.
QChar separatorOf(AppLang lang)
{
    return lang == AppLang::En ? u',' : u';';
}

// The mark is passed to plainNumber and plainMeasure, which refuse the other one. Change it
// together with separatorOf, as the two must differ.
QChar markOf(AppLang lang)
{
    return lang == AppLang::En ? u'.' : u',';
}

// A CSV amount as a spreadsheet of the language reads a number: digits, an ASCII minus, the language's
// decimal mark with two decimals; nothing else (no grouping, no other minus). None for anything else.
std::optional<Money> plainNumber(const QString &cell, QChar mark)
{
    // Anchored, so the whole cell has to be the number, and decimals come in twos or not at all:
    // -1234,50 and 1234 pass, 1234,5 and 1 234,50 do not. Built once, as this runs for a great
    // many cells.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(?:[.,][0-9]{2})?")));
    if (!number.match(cell).hasMatch())
        return std::nullopt;
    QString text = cell;
    // The pattern takes either mark, so the wrong one is turned away here: with a comma expected,
    // 12.50 gives no number. Without this step a file in the wrong notation would still compare
    // equal.
    if (text.contains(mark == u',' ? u'.' : u','))
        return std::nullopt;
    // Parsed with a point whatever the language. Callers that compare the optional with a Money
    // directly also require the cell to hold a number, while value_or(Money()) lets a blank count
    // as zero.
    text.replace(mark, u'.');
    return Money::tryParse(text);
}

// A workbook number as openpyxl gives it ("1837037036.70").
Money sheetNumber(const Json &cell)
{
    // The amount arrives as text and is parsed as such, so no double can round its tiyin. A cell
    // without a v counts as 0; an empty cell is not an object at all, and the loops over columns
    // that may be blank test for that first.
    return Money::parse(QString::fromStdString(cell.value("v", std::string("0"))));
}

// The data rows of a CSV table: after its heading row, up to the blank line (or the end).
QList<QStringList> tableAfter(const QList<QStringList> &rows, qsizetype heading)
{
    QList<QStringList> out;
    // Ends at a row with no cells or one empty cell; value(0) gives an empty text for a row
    // without cells, so both count as blank. A total row directly below the data is part of the
    // result, which is why many callers loop to i + 1 < size and then look at back(). The heading
    // must have been found: -1 would start at the first row.
    for (qsizetype i = heading + 1; i < rows.size() && !(rows[i].size() <= 1 && rows[i].value(0).isEmpty()); ++i)
        out << rows[i];
    return out;
}

// A sheet's rows, from the reader's JSON.
std::vector<Json> sheetRows(const Json &read)
{
    // A reader's answer without rows gives an empty list, so a later search returns -1 and the
    // test stops at its own check.
    std::vector<Json> out;
    for (const Json &row : read.value("rows", Json::array()))
        out.push_back(row);
    return out;
}

qsizetype sheetRowStarting(const std::vector<Json> &rows, const QString &first)
{
    // The index counts from 0 while the sheet's own rows count from 1; add one to name a row in a
    // cell address. Empty first cells are passed over because they hold no object to read v from.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty() && rows[i][0].is_object() && jsonText(rows[i][0]["v"]) == first)
            return qsizetype(i);
    return -1;
}

// Creates a report, checks its job and fetches its bytes for the tests below. The steps are
// createExport, exportStatus and exportDownload, tied by the job's id. The language in force at
// the call decides the file's words and number marks, so callers hold a LangGuard around file;
// allFormats holds its own.
class ReadExports : public DemoTest
{
protected:
    // Enough for the ordinary reports. Tests of the management, calendar, release and stock
    // reports switch to direktor with unlockAs before their first call.
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    // A new key for each call, because the same report with the same parameters is asked for once
    // per language and must be made anew, not replayed from the first.
    ExportJob make(const QString &report, const QString &format, const Json &params)
    {
        return awaitTask(api.createExport(report, format, params, testWriteKey(QUuid::createUuid().toString())));
    }

    QByteArray file(const QString &report, const QString &format, const Json &params, ExportJob *job = nullptr)
    {
        // Checked straight after creation, so the demo has to be done with a job by the time its
        // status is first asked for. The job is handed out when the caller wants its row count or
        // file name.
        const ExportJob made = make(report, format, params);
        EXPECT_EQ(awaitTask(api.exportStatus(made.id)).status, ExportStatus::Done);
        if (job)
            *job = made;
        return awaitTask(api.exportDownload(made.id));
    }

    // A report made in the three formats in one language and handed to the readers under `stem`; the
    // PDF read with pdftotext's layout. The CSV's job is kept in `job`.
    struct Formats
    {
        // The loops unpack this by position as lang, csvPath, xlsxPath, pdfPath, so a field moved
        // or added here changes what those names mean.
        AppLang lang;
        QString csv, xlsx, pdf;
    };
    Formats allFormats(ExportReaders &readers, const QString &stem, const QString &report, const Json &params,
                       AppLang lang, ExportJob *job = nullptr)
    {
        // Covers all three file calls below: a guard that ended earlier would give the remaining
        // formats the previous language.
        LangGuard guard(lang);
        // The language is part of the name since the readers keep their files in one folder, and a
        // second file of the same name would replace the first.
        const QString named = stem + u'-' + code(lang);
        Formats out{lang, {}, {}, {}};
        // The job goes to the CSV call alone, so its rows and file name are the CSV's.
        out.csv =
            readers.add(named + QStringLiteral(".csv"), file(report, QStringLiteral("csv"), params, job),
                        QStringLiteral("csv"), separatorOf(lang));
        out.xlsx = readers.add(named + QStringLiteral(".xlsx"), file(report, QStringLiteral("xlsx"), params),
                               QStringLiteral("xlsx"));
        // The separator is spelled out to reach the last argument, which asks for pdftotext's text
        // with the layout kept.
        out.pdf = readers.add(named + QStringLiteral(".pdf"), file(report, QStringLiteral("pdf"), params),
                              QStringLiteral("pdf"), u';', {QStringLiteral("text")});
        return out;
    }
    // How many rows a list's screen reads for a query: the list's own count of what the query leaves.
    template<class T, class Api>
    std::function<qint64()> rowsRead(QCoro::Task<Paged<T>> (Api::*read)(ListQuery), ListQuery query)
    {
        // Nothing is read until the returned function is called, so the count is that of the
        // moment. The query is copied in; the fixture is held by its pointer, so the function must
        // be called within the test that made it. The total is taken, not the size of the page,
        // which would stop at the page's limit.
        return [this, read, query] { return awaitTask((api.*read)(query)).total; };
    }

    std::vector<Formats> inEveryLanguage(ExportReaders &readers, const QString &stem, const QString &report,
                                         const Json &params)
    {
        std::vector<Formats> out;
        // Languages come in the order of kLangs, and all nine files are registered before the
        // caller runs the readers.
        for (const AppLang lang : kLangs)
            out.push_back(allFormats(readers, stem, report, params, lang));
        return out;
    }
};

// The journal over a year: every entry of the books in the period once, each value in its own cell,
// amounts a spreadsheet sums to the file's own total, dates a spreadsheet reads as dates, and a PDF
// where no amount breaks.
TEST_F(ReadExports, TheJournalOverAYear)
{
    const QDate to = clock.now().date();
    // A year with both ends counted: for 18 March 2026 it starts on 19 March 2025, so no day of
    // the year appears twice.
    const QDate from = to.addYears(-1).addDays(1);
    // The raw books: what the journal must hold for the year.
    Money rawIn;
    Money rawOut;
    // The expected rows by entry number. The pointers lead into the ledger's own entries, so
    // nothing may post to it while the test runs.
    std::map<QString, const MoneyRecord *> byNumber;
    bool anyNegative = false;
    for (const MoneyRecord &r : ledger().records(orv::test::raw())) {
        if (r.date.date() < from || r.date.date() > to)
            continue;
        (r.direction == Direction::Inflow ? rawIn : rawOut) += r.amount;
        byNumber[r.number] = &r;
        // Amounts are summed with their sign, so a negative one lowers its side. That one was met
        // is remembered, to ask for a minus in the file.
        anyNegative = anyNegative || r.amount.isNegative();
    }
    ASSERT_GT(byNumber.size(), 200u) << "a year of books";
    // The page holds 25 rows while the year has over 200 entries, so a file that kept to the page
    // would fail the row count.
    ListQuery q(1, 25);
    q.from = from;
    q.to = to;
    const Json params = q.toExportParams();

    ExportReaders readers;
    struct Made
    {
        AppLang lang;
        QString csv, xlsx, pdf;
        QString fileName;
    };
    std::vector<Made> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        Made m{lang, {}, {}, {}, {}};
        ExportJob job;
        m.csv = readers.add(QStringLiteral("journal-%1.csv").arg(code(lang)),
                            file(QStringLiteral("money"), QStringLiteral("csv"), params, &job), QStringLiteral("csv"),
                            separatorOf(lang));
        // The job's count and the map agree only if the numbers in the books are unique and the
        // file leaves out no entry.
        EXPECT_EQ(job.rows, qint64(byNumber.size()));
        m.fileName = job.fileName;
        m.xlsx = readers.add(QStringLiteral("journal-%1.xlsx").arg(code(lang)),
                             file(QStringLiteral("money"), QStringLiteral("xlsx"), params), QStringLiteral("xlsx"));
        m.pdf = readers.add(QStringLiteral("journal-%1.pdf").arg(code(lang)),
                            file(QStringLiteral("money"), QStringLiteral("pdf"), params), QStringLiteral("pdf"), u';', {QStringLiteral("info"), QStringLiteral("text")});
        made.push_back(m);
    }
    EXPECT_NE(made[0].fileName, made[1].fileName) << "each language names its own file";
    EXPECT_NE(made[1].fileName, made[2].fileName);
    // The files of all languages are read in this one call. Row counts and file names are already
    // checked by now, so those are tested even where the readers are missing.
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";

    for (const Made &m : made) {
        // Set again for the second pass: orv::tr and Fmt below must speak the language the file
        // was made in, or the headings would not be found.
        LangGuard guard(m.lang);
        SCOPED_TRACE(code(m.lang).toStdString());
        const QString title = orv::tr("nav.money");
        const QString period = orv::tr("demo.export.period", {{"from", Fmt::date(from)}, {"to", Fmt::date(to)}});

        // CSV, read by the csv module with the language's separator.
        const QList<QStringList> rows = csvRows((*read)[m.csv.toStdString()]);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.front(), QStringList{title});
        EXPECT_NE(rowStarting(rows, period), -1) << "the period it covers";
        const qsizetype head = rowStarting(rows, orv::tr("money.col.date"));
        ASSERT_NE(head, -1);
        const QStringList heading = rows[head];
        // Columns are found by their heading, so their order may change. indexOf gives -1 for a
        // missing one and the date stands at 0, so each of these has to be above 0.
        const qsizetype inAt = heading.indexOf(orv::tr("money.col.in"));
        const qsizetype outAt = heading.indexOf(orv::tr("money.col.out"));
        // The number is the document of the screen's "Counterparty / document" column.
        const qsizetype numberAt =
            heading.indexOf(Fmt::cap(orv::tr("money.col.doc").section(QStringLiteral(" / "), 1, 1)));
        const qsizetype timeAt = heading.indexOf(orv::tr("demo.export.col.time"));
        ASSERT_TRUE(inAt > 0 && outAt > 0 && numberAt > 0 && timeAt > 0) << heading.join(u'|').toStdString();
        const QList<QStringList> table = tableAfter(rows, head);
        ASSERT_EQ(table.size(), qsizetype(byNumber.size()) + 1) << "every entry once, and the total";
        Money sumIn;
        Money sumOut;
        std::set<QString> numbers;
        bool sawMinus = false;
        for (qsizetype i = 0; i + 1 < table.size(); ++i) {
            const QStringList &row = table[i];
            ASSERT_EQ(row.size(), heading.size());
            EXPECT_TRUE(QDate::fromString(row[0], Qt::ISODate).isValid()) << row[0].toStdString();
            EXPECT_TRUE(row[timeAt].isEmpty() || QTime::fromString(row[timeAt], QStringLiteral("HH:mm")).isValid());
            numbers.insert(row[numberAt]);
            // Each row is held against its own entry and not just against the sums, so two errors
            // that cancel out still show.
            const auto found = byNumber.find(row[numberAt]);
            ASSERT_NE(found, byNumber.end()) << row[numberAt].toStdString();
            const MoneyRecord &r = *found->second;
            EXPECT_EQ(QDate::fromString(row[0], Qt::ISODate), r.date.date());
            // The direction picks the column that holds the amount, and the opposite cell must be
            // blank, not a zero.
            const QString cell = row[r.direction == Direction::Inflow ? inAt : outAt];
            const std::optional<Money> amount = plainNumber(cell, markOf(m.lang));
            ASSERT_TRUE(amount) << "a number a spreadsheet sums: " << cell.toStdString();
            EXPECT_EQ(*amount, r.amount);
            EXPECT_TRUE(row[r.direction == Direction::Inflow ? outAt : inAt].isEmpty());
            sawMinus = sawMinus || cell.startsWith(u'-');
            (r.direction == Direction::Inflow ? sumIn : sumOut) += *amount;
            // A line break, the typographic minus or a no-break space would make a cell something
            // other than the plain value a spreadsheet expects.
            for (const QString &c : row)
                EXPECT_FALSE(c.contains(u'\n') || c.contains(QChar(0x2212)) || c.contains(QChar(0x00A0)))
                    << "one plain value per cell: " << c.toStdString();
        }
        // The table has as many rows as the map plus the total, each number is in the map, and now
        // the numbers are all different: together that means each entry stands there exactly once.
        EXPECT_EQ(numbers.size(), byNumber.size());
        EXPECT_EQ(sawMinus, anyNegative) << "reversals carry an ASCII minus";
        EXPECT_EQ(sumIn, rawIn);
        EXPECT_EQ(sumOut, rawOut);
        const QStringList &total = table.back();
        EXPECT_EQ(total.front(), orv::tr("rep.exp.total"));
        EXPECT_EQ(plainNumber(total[inAt], markOf(m.lang)), rawIn) << "the column sums to the file's own total";
        EXPECT_EQ(plainNumber(total[outAt], markOf(m.lang)), rawOut);

        // The workbook, read by openpyxl.
        const Json &book = (*read)[m.xlsx.toStdString()];
        ASSERT_FALSE(book.contains("error")) << book.dump();
        EXPECT_EQ(jsonText(book["title"]), title);
        EXPECT_EQ(jsonText(book["creator"]), demoFirm().name);
        const std::vector<Json> sheet = sheetRows(book);
        const qsizetype sheetHead = sheetRowStarting(sheet, orv::tr("money.col.date"));
        ASSERT_NE(sheetHead, -1);
        // With the heading at index 4 it is sheet row 5, so the frozen part ends above A6 and the
        // filter starts at A5.
        EXPECT_EQ(jsonText(book["freeze"]), QStringLiteral("A%1").arg(sheetHead + 2)) << "the heading row stays in view";
        EXPECT_TRUE(jsonText(book["filter"]).startsWith(QStringLiteral("A%1:").arg(sheetHead + 1)));
        Money bookIn;
        for (std::size_t i = std::size_t(sheetHead) + 1; i + 1 < sheet.size(); ++i) {
            const Json &row = sheet[i];
            ASSERT_TRUE(row[0].is_object());
            EXPECT_EQ(jsonText(row[0]["t"]), u"d") << "a date cell";
            // The column position found in the CSV is used for the sheet too, so both files must
            // share one column order. An entry of money out has no cell on this side and is
            // skipped.
            const Json &cell = row[std::size_t(inAt)];
            if (!cell.is_object())
                continue;
            EXPECT_EQ(jsonText(cell["t"]), u"n");
            const Money v = sheetNumber(cell);
            // A whole amount has no decimals in its format and one with tiyin has two, so 1500 and
            // 1500,50 each look as they do on screen.
            EXPECT_EQ(jsonText(cell["fmt"]), v.tiyinAbs() ? u"#,##0.00" : u"#,##0") << "the screen's precision";
            bookIn += v;
        }
        EXPECT_EQ(bookIn, rawIn);
        const Json &bookTotal = sheet.back()[std::size_t(inAt)];
        EXPECT_EQ(sheetNumber(bookTotal), rawIn);
        EXPECT_TRUE(bookTotal["bold"].get<bool>());

        // The PDF: a reader opens it, it says what it is, and no amount breaks across lines.
        const Json &pdf = (*read)[m.pdf.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>()) << jsonText(pdf["checkOutput"]).toStdString();
        EXPECT_EQ(jsonText(pdf["info"]["Title"]), title);
        EXPECT_EQ(jsonText(pdf["info"]["Author"]), demoFirm().name);
        EXPECT_TRUE(jsonText(pdf["info"]["Producer"]).startsWith(QStringLiteral("Orvanta")));
        EXPECT_TRUE(jsonText(pdf["info"]["CreationDate"]).startsWith(clock.now().date().toString(Qt::ISODate)));
        // Here just the no-break spaces are made plain. The text is not run through flat, because
        // joining its lines would hide an amount split across two of them.
        const QString layout = jsonText(pdf["text"]).replace(QChar(0x00A0), u' ');
        EXPECT_TRUE(flat(layout).contains(flat(period)));
        for (const auto &[number, r] : byNumber) {
            EXPECT_TRUE(layout.contains(number)) << number.toStdString();
            EXPECT_TRUE(layout.contains(Fmt::amount(r->amount).replace(QChar(0x00A0), u' ')))
                << "whole on its line: " << Fmt::amount(r->amount).toStdString();
        }
    }
}

// Customers' debts: each customer's debt, overdue part and advance as the orders make them, the column
// summing to the file's own total.
TEST_F(ReadExports, CustomersDebts)
{
    const QDate today = clock.now().date();
    struct Owed
    {
        Money debt, overdue, advance;
    };
    // Keyed by name, as that is what the file's first column shows.
    std::map<QString, Owed> raw;
    Money rawDebt;
    for (const Counterparty &c : ledger().customers) {
        Owed o;
        for (const FakeOrder &order : ledger().orders) {
            if (order.custId != c.id)
                continue;
            // Orders are taken one by one and not set off against each other. Paid 130 of 100 adds
            // 30 to the advance; paid 40 of 100 adds 60 to the debt, and to the overdue part as
            // well when the due date has passed. A customer can so have a debt and an advance at
            // once.
            if (order.paid > order.total)
                o.advance += order.paid - order.total;
            if (order.total > order.paid) {
                o.debt += order.total - order.paid;
                // An order due today is not overdue yet, and one without a due date does not
                // become so.
                if (order.due && *order.due < today)
                    o.overdue += order.total - order.paid;
            }
        }
        // A customer who owes nothing and has nothing paid ahead is not in the report, so the row
        // count below leaves it out.
        if (!o.debt.isZero() || !o.advance.isZero()) {
            raw[c.name] = o;
            rawDebt += o.debt;
        }
    }
    ASSERT_GT(raw.size(), 5u);
    Json params = ListQuery(1, 25).toExportParams();
    // The date goes in as a parameter of its own and must be the day the overdue parts were
    // measured against above. The file prints it as its as-of line.
    params["as_of"] = today.toString(Qt::ISODate).toStdString();

    ExportReaders readers;
    const std::vector<Formats> made =
        inEveryLanguage(readers, QStringLiteral("debts"), QStringLiteral("customer_debts"), params);
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const auto &[lang, csvPath, xlsxPath, pdfPath] : made) {
        LangGuard guard(lang);
        SCOPED_TRACE(code(lang).toStdString());
        const QList<QStringList> rows = csvRows((*read)[csvPath.toStdString()]);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.front(), QStringList{orv::tr("nav.customers")});
        EXPECT_NE(rowStarting(rows, orv::tr("demo.export.asOf", {{"date", Fmt::date(today)}})), -1);
        const qsizetype head = rowStarting(rows, orv::tr("cust.col.customer"));
        ASSERT_NE(head, -1);
        const QStringList heading = rows[head];
        const qsizetype debtAt = heading.indexOf(orv::tr("cust.col.debt"));
        const qsizetype overdueAt = heading.indexOf(orv::tr("cust.col.overdue"));
        const qsizetype advanceAt = heading.indexOf(orv::tr("cust.col.advance"));
        const QList<QStringList> table = tableAfter(rows, head);
        ASSERT_EQ(table.size(), qsizetype(raw.size()) + 1);
        Money sum;
        for (qsizetype i = 0; i + 1 < table.size(); ++i) {
            const QStringList &row = table[i];
            // Rows are matched by name, so the file's order is free.
            const auto found = raw.find(row.front());
            ASSERT_NE(found, raw.end()) << row.front().toStdString();
            EXPECT_EQ(plainNumber(row[debtAt], markOf(lang)), found->second.debt) << row.front().toStdString();
            // Compared as an optional: a customer with nothing overdue must have a written zero
            // here, since a blank cell would give no number and fail.
            EXPECT_EQ(plainNumber(row[overdueAt], markOf(lang)), found->second.overdue);
            EXPECT_EQ(plainNumber(row[advanceAt], markOf(lang)), found->second.advance);
            sum += plainNumber(row[debtAt], markOf(lang)).value_or(Money());
        }
        EXPECT_EQ(sum, rawDebt);
        EXPECT_EQ(plainNumber(table.back()[debtAt], markOf(lang)), rawDebt);

        const std::vector<Json> sheet = sheetRows((*read)[xlsxPath.toStdString()]);
        const qsizetype sheetHead = sheetRowStarting(sheet, orv::tr("cust.col.customer"));
        ASSERT_NE(sheetHead, -1);
        Money bookSum;
        // Leaves out the last row, whose total would double the sum. Each customer has a cell in
        // this column, even one with an advance and no debt.
        for (std::size_t i = std::size_t(sheetHead) + 1; i + 1 < sheet.size(); ++i)
            bookSum += sheetNumber(sheet[i][std::size_t(debtAt)]);
        EXPECT_EQ(bookSum, rawDebt);
        // A zero overdue shows a dash and stays the number 0.
        EXPECT_TRUE(jsonText(sheet[std::size_t(sheetHead) + 1][std::size_t(overdueAt)]["fmt"]).contains(QChar(0x2014)));

        const Json &pdf = (*read)[pdfPath.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        // Line breaks are kept, so an amount has to stand whole on one line to be found.
        const QString text = jsonText(pdf["text"]).replace(QChar(0x00A0), u' ');
        for (const auto &[name, owed] : raw) {
            EXPECT_TRUE(text.contains(name)) << name.toStdString();
            EXPECT_TRUE(text.contains(Fmt::amount(owed.debt).replace(QChar(0x00A0), u' ')));
        }
        EXPECT_TRUE(text.contains(Fmt::amount(rawDebt).replace(QChar(0x00A0), u' ')));
    }
}

// The monthly report: the days' money in and out as the books hold them, the month's totals, and the
// key figures that add up: opening + in − out = closing.
TEST_F(ReadExports, TheMonthlyReport)
{
    const QDate first(2026, 2, 1);
    // One month on and one day back gives the last day for any month: 1 March less a day is 28
    // February.
    const QDate last = first.addMonths(1).addDays(-1);
    std::map<QDate, std::pair<Money, Money>> rawDays;
    Money rawIn;
    Money rawOut;
    for (const MoneyRecord &r : ledger().records(orv::test::raw())) {
        const QDate day = r.date.date();
        // Transfers between the firm's own accounts are neither income nor spending, so the report
        // has them on neither side; counting them would raise in and out alike.
        if (day < first || day > last || r.operationType == OperationType::TransferIn ||
            r.operationType == OperationType::TransferOut)
            continue;
        // Creates the day with two zero sums on first use. Days without an entry stay out of the
        // map and are handled where the file is read.
        auto &[in, out] = rawDays[day];
        (r.direction == Direction::Inflow ? in : out) += r.amount;
        (r.direction == Direction::Inflow ? rawIn : rawOut) += r.amount;
    }
    // An empty month would make the sums below agree at zero and prove nothing.
    ASSERT_FALSE(rawIn.isZero());
    const Json params{{"month", "2026-02"}};
    ExportReaders readers;
    std::vector<std::tuple<AppLang, QString, QString, QString>> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        // The three calls may run in any order, as C++ leaves that open for arguments. It makes no
        // difference: each file has its own name and the guard covers them all.
        made.emplace_back(lang,
                          readers.add(QStringLiteral("month-%1.csv").arg(code(lang)),
                                      file(QStringLiteral("report_monthly"), QStringLiteral("csv"), params),
                                      QStringLiteral("csv"), separatorOf(lang)),
                          readers.add(QStringLiteral("month-%1.xlsx").arg(code(lang)),
                                      file(QStringLiteral("report_monthly"), QStringLiteral("xlsx"), params),
                                      QStringLiteral("xlsx")),
                          readers.add(QStringLiteral("month-%1.pdf").arg(code(lang)),
                                      file(QStringLiteral("report_monthly"), QStringLiteral("pdf"), params),
                                      QStringLiteral("pdf"), u';', {QStringLiteral("text")}));
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const auto &[lang, csvPath, xlsxPath, pdfPath] : made) {
        LangGuard guard(lang);
        SCOPED_TRACE(code(lang).toStdString());
        const QChar mark = markOf(lang);
        const QList<QStringList> rows = csvRows((*read)[csvPath.toStdString()]);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_TRUE(rows.front().value(0).startsWith(orv::tr("demo.export.title.monthly")));
        EXPECT_TRUE(rows.front().value(0).contains(Fmt::monthYear(2026, 2)));

        // The days: every day of the month, its money as the books hold it.
        const qsizetype daysHead = rowStarting(rows, orv::tr("rep.cashflow"));
        ASSERT_NE(daysHead, -1);
        // The section's title comes first and its column heads one row below, so the data starts
        // after daysHead + 1. February 2026 gives 28 days and the total, 29 rows.
        const QList<QStringList> days = tableAfter(rows, daysHead + 1);
        ASSERT_EQ(days.size(), first.daysInMonth() + 1);
        Money sumIn;
        for (qsizetype i = 0; i + 1 < days.size(); ++i) {
            const QDate day = QDate::fromString(days[i][0], Qt::ISODate);
            // Row i has to be day i, which leaves no gap for a day without entries: such a day is
            // listed with a zero on both sides, the pair's default.
            EXPECT_EQ(day, first.addDays(i));
            const auto [in, out] = rawDays.count(day) ? rawDays.at(day) : std::pair<Money, Money>{};
            EXPECT_EQ(plainNumber(days[i][1], mark), in) << days[i][0].toStdString();
            EXPECT_EQ(plainNumber(days[i][2], mark), out) << days[i][0].toStdString();
            sumIn += plainNumber(days[i][1], mark).value_or(Money());
        }
        EXPECT_EQ(sumIn, rawIn);
        EXPECT_EQ(plainNumber(days.back()[1], mark), rawIn);
        EXPECT_EQ(plainNumber(days.back()[2], mark), rawOut);

        // The key figures add up, in the file itself.
        const qsizetype figuresHead = rowStarting(rows, orv::tr("demo.export.keyFigures"));
        ASSERT_NE(figuresHead, -1);
        const QList<QStringList> figures = tableAfter(rows, figuresHead + 1);
        // Reads a key figure by its label from the fourth column. A missing row gives no number,
        // and so does a row that is too short, since value(3) is then an empty text.
        const auto figure = [&](const char *key) {
            const qsizetype at = rowStarting(figures, orv::tr(key));
            return at < 0 ? std::optional<Money>() : plainNumber(figures[at].value(3), mark);
        };
        EXPECT_EQ(figure("rep.totalIn"), rawIn);
        EXPECT_EQ(figure("rep.totalOut"), rawOut);
        ASSERT_TRUE(figure("rep.opening") && figure("rep.closing"));
        // The opening balance is not worked out from the books here; what is checked is that
        // opening and closing differ by exactly the month's in less out.
        EXPECT_EQ(*figure("rep.opening") + rawIn - rawOut, *figure("rep.closing"));
        EXPECT_EQ(figure("b.rep.net"), rawIn - rawOut);

        // The money in by type sums to the month's money in.
        const qsizetype byType = rowStarting(rows, orv::tr("rep.byCategoryIn"));
        ASSERT_NE(byType, -1);
        const QList<QStringList> types = tableAfter(rows, byType + 1);
        // Adds the types without their total row. An entry the report put under no type would
        // leave this short of the month's sum.
        Money typesIn;
        for (qsizetype i = 0; i + 1 < types.size(); ++i)
            typesIn += plainNumber(types[i][1], mark).value_or(Money());
        EXPECT_EQ(typesIn, rawIn);

        const std::vector<Json> sheet = sheetRows((*read)[xlsxPath.toStdString()]);
        const qsizetype sheetDays = sheetRowStarting(sheet, orv::tr("rep.cashflow"));
        ASSERT_NE(sheetDays, -1);
        Money bookIn;
        for (int i = 0; i < first.daysInMonth(); ++i) {
            // Two rows below the section's title: one for the column heads, then the first day.
            // The loop runs over the month's days, so it stops before the total row.
            const Json &row = sheet[std::size_t(sheetDays) + 2 + std::size_t(i)];
            EXPECT_EQ(jsonText(row[0]["t"]), u"d");
            // The first ten characters are the date, in case the reader gives a time with it.
            EXPECT_EQ(jsonText(row[0]["v"]).left(10), first.addDays(i).toString(Qt::ISODate));
            bookIn += sheetNumber(row[1]);
        }
        EXPECT_EQ(bookIn, rawIn);

        const Json &pdf = (*read)[pdfPath.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        const QString text = jsonText(pdf["text"]).replace(QChar(0x00A0), u' ');
        EXPECT_TRUE(text.contains(Fmt::amount(rawIn).replace(QChar(0x00A0), u' ')));
        EXPECT_TRUE(text.contains(orv::tr("demo.export.keyFigures")));
        EXPECT_TRUE(text.contains(orv::tr("rep.byCategoryOut")));
    }
}

// The cash orders: a money-in order and a money-out order, each with the firm, the other party as the
// books hold it, the amount in figures and in words, and its own signature roles on drawn lines.
TEST_F(ReadExports, BothCashOrders)
{
    const QDate today = clock.now().date();
    // The order is to print the other party's tax number, so the customer has to be one who has
    // it.
    const auto withInn = std::find_if(ledger().customers.begin(), ledger().customers.end(),
                                      [](const Counterparty &c) { return !c.inn.isEmpty(); });
    ASSERT_NE(withInn, ledger().customers.end());
    const Counterparty customer = *withInn;
    PostingExtras x;
    CounterpartyRef ref;
    ref.type = CounterpartyType::Customer;
    ref.id = customer.id;
    ref.name = customer.name;
    x.counterparty = ref;
    // In tiyin, a hundred to the sum: 5130000000 is 51300000.00, the fifty-one million three
    // hundred thousand spelled out below, with 00 tiyin.
    const Money amount = Money::fromMinor(5130000000);
    const MoneyRecord in =
        frame().ledger.addRecord(orv::test::raw(), FakeData::cashbox1(), amount, QStringLiteral("mart"),
                                 today, OperationType::CustomerIn, x);
    // Posted with empty extras, so it names no other party and its order has to say so in words.
    const MoneyRecord out =
        frame().ledger.addRecord(orv::test::raw(), FakeData::cashbox1(), amount, QString(), today,
                                 OperationType::OtherOut, PostingExtras{});
    // The amount in words, as each language writes it.
    const std::map<AppLang, QString> words{
        {AppLang::Uz, QStringLiteral("ellik bir million uch yuz ming soʻm 00 tiyin")},
        {AppLang::Ru, QStringLiteral("пятьдесят один миллион триста тысяч сумов 00 тийинов")},
        {AppLang::En, QStringLiteral("fifty-one million three hundred thousand sum 00 tiyin")},
    };
    ExportReaders readers;
    struct Made
    {
        AppLang lang;
        bool in;
        QString path;
        QByteArray bytes;
    };
    std::vector<Made> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        for (const MoneyRecord *r : {&in, &out}) {
            // The entries are the same for all languages; the words of the order are chosen when
            // it is printed, under the guard.
            const QByteArray pdf = awaitTask(api.receiptPdf(r->id));
            // The address tells the two entries apart, which works because the loop runs over
            // pointers to them. The bytes are kept beside the path for the count of drawn lines.
            made.push_back({lang, r == &in,
                            readers.add(QStringLiteral("order-%1-%2.pdf").arg(code(lang)).arg(r->id), pdf,
                                        QStringLiteral("pdf"), u';', {QStringLiteral("info"), QStringLiteral("plain")}),
                            pdf});
        }
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    const DemoFirm &firm = demoFirm();
    for (const Made &m : made) {
        LangGuard guard(m.lang);
        SCOPED_TRACE(code(m.lang).toStdString() + (m.in ? " money in" : " money out"));
        const MoneyRecord &r = m.in ? in : out;
        const Json &pdf = (*read)[m.path.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        const QString title =
            orv::tr(m.in ? "demo.doc.order.in.title" : "demo.doc.order.out.title", {{"number", r.number}});
        EXPECT_EQ(jsonText(pdf["info"]["Title"]), title);
        EXPECT_EQ(jsonText(pdf["info"]["Author"]), firm.name);
        // Flattened because a long text such as the amount in words may wrap; the wanted texts go
        // through flat as well so that their spaces match.
        const QString text = flat(jsonText(pdf["plain"]));
        for (const QString &want :
             {title, firm.name, orv::tr("demo.doc.party.inn", {{"inn", firm.inn}}), flat(Fmt::som(amount)),
              words.at(m.lang), Fmt::date(today)})
            EXPECT_TRUE(text.contains(flat(want))) << want.toStdString() << "\n in: " << text.toStdString();
        if (m.in) {
            EXPECT_TRUE(text.contains(customer.name));
            EXPECT_TRUE(text.contains(orv::tr("demo.doc.party.inn", {{"inn", customer.inn}})));
        } else {
            EXPECT_TRUE(text.contains(orv::tr("demo.doc.order.none"))) << "an entry that names nobody says so";
        }
        // Its own roles: a money-in order is signed by the chief accountant and the cashier who took
        // the money; a money-out order by the head, the chief accountant, the cashier who paid and the
        // one who received it.
        const QStringList roles = m.in ? QStringList{orv::tr("demo.doc.role.accountant"), orv::tr("demo.doc.role.cashierIn")}
                                       : QStringList{orv::tr("demo.doc.role.director"), orv::tr("demo.doc.role.accountant"),
                                                     orv::tr("demo.doc.role.cashierOut"), orv::tr("demo.doc.role.recipient")};
        for (const QString &role : roles)
            EXPECT_TRUE(text.contains(role)) << role.toStdString();
        // The other order's own roles must be missing. The accountant signs both, so that role is
        // in neither list.
        const std::vector<const char *> others = m.in ? std::vector<const char *>{"demo.doc.role.cashierOut",
                                                                                   "demo.doc.role.recipient",
                                                                                   "demo.doc.role.director"}
                                                      : std::vector<const char *>{"demo.doc.role.cashierIn"};
        for (const char *other : others)
            EXPECT_FALSE(text.contains(orv::tr(other))) << other;
        // Lines drawn to sign on, one per role, and no typed underscores.
        EXPECT_EQ(m.bytes.count(" l S\n"), roles.size());
        EXPECT_FALSE(text.contains(QStringLiteral("___")));
    }
}

// The reconciliation act of a customer with a ten-digit sale, a payment and a netting: every amount
// whole on its line with its kopecks, the opening balance 0,00, the netting among the lines, the other
// party's details as the books hold them, and a reprint in Russian in Russian words.
TEST_F(ReadExports, TheActWithANettingAndATenDigitAmount)
{
    // A customer made for this test, so the act holds nothing but the sale, the payment and the
    // netting given here.
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = 991;
    c.name = QStringLiteral("Oʻn Raqam MChJ");
    c.inn = QStringLiteral("301234567");
    c.phone = QStringLiteral("+998 90 123 45 67");
    frame().ledger.customers.push_back(c);
    FakeOrder o;
    o.id = 99101;
    o.number = QStringLiteral("K-99101");
    o.custId = c.id;
    o.item = QStringLiteral("Mebel");
    // The dates matter: the sale on 10 February, the payment on the 20th and the netting on 1
    // March all fall inside the act's range of 1 February to 10 March, and nothing comes before
    // it, so the opening balance is zero.
    o.date = QDate(2026, 2, 10);
    o.total = Money::parse(QStringLiteral("1837037036.70"));
    frame().ledger.orders.push_back(o);
    PostingExtras x;
    CounterpartyRef ref;
    ref.type = CounterpartyType::Customer;
    ref.id = c.id;
    ref.name = c.name;
    x.counterparty = ref;
    const Money paid = Money::som(500000000);
    const MoneyRecord payment = frame().ledger.addRecord(orv::test::raw(), FakeData::bank3(), paid, QString(),
                                                         QDate(2026, 2, 20), OperationType::CustomerIn, x);
    ReconAct act;
    {
        // Made in Uzbek and printed later in three languages, so a line that had kept its Uzbek
        // words would show up in the other prints.
        LangGuard uz(AppLang::Uz);
        act = awaitTask(api.createReconAct(QDate(2026, 2, 1), c.id, testWriteKey(QStringLiteral("act-10")),
                                           QDate(2026, 3, 10), QStringLiteral("customer")));
    }
    ASSERT_TRUE(act.id);
    // A netting with one of the firm's suppliers lowers what the customer owes: a line of the act.
    const Money netted = Money::som(2400000);
    Netting n;
    n.id = 99107;
    n.number = QStringLiteral("NT-99107");
    n.customer.id = c.id;
    n.customer.name = c.name;
    n.supplier.id = ledger().suppliers.front().id;
    n.supplier.name = ledger().suppliers.front().name;
    n.amount = netted;
    n.date = DemoFrame::midnight(QDate(2026, 3, 1));
    frame().pack.nettings.push_back(n);
    // The act just made is the last one stored, which the next check confirms. This is a
    // reference, so the changes below reach the act that gets printed.
    ReconAct &saved = frame().pack.reconActs.back();
    ASSERT_EQ(saved.id, act.id);
    // The act was made before the netting existed, so its line is added by hand. Credit goes up
    // and closing goes down by the same 2400000, which keeps the act's own sums in step. An act
    // that has the line already is left alone, or the netting would count twice.
    if (std::none_of(saved.lines.begin(), saved.lines.end(), [&n](const ReconLine &l) { return l.doc == n.number; })) {
        ReconLine line;
        line.date = n.date;
        line.doc = n.number;
        line.description = QStringLiteral("Oʻzaro hisob");
        line.credit = netted;
        // Worked out before closing is lowered further down, as the balance after this line is the
        // old closing less the netting.
        line.balance = saved.closing - netted;
        saved.lines.push_back(line);
        saved.credit += netted;
        saved.closing -= netted;
    }
    // 1837037036.70 less 500000000 less 2400000 is 1334637036.70, again ten digits.
    const Money closing = o.total - paid - netted;
    EXPECT_EQ(saved.closing, closing) << "the act's closing is the sale less the payment and the netting";
    EXPECT_TRUE(saved.opening.isZero());

    ExportReaders readers;
    std::vector<std::pair<AppLang, QString>> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        made.emplace_back(lang, readers.add(QStringLiteral("act-%1.pdf").arg(code(lang)),
                                            awaitTask(api.reconActPdf(*act.id)), QStringLiteral("pdf"), u';',
                                                        {QStringLiteral("info"), QStringLiteral("text"), QStringLiteral("plain")}));
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    // Two decimals always, as both sides compare them.
    const auto shown = [](const Money &m) {
        // Fmt::amount drops the decimals of a whole amount, and the act does not: 500 000 000 is
        // looked for as 500 000 000,00. The comma is used in all three languages.
        const QString amount = Fmt::amount(m).replace(QChar(0x00A0), u' ');
        return m.tiyinAbs() ? amount : amount + QStringLiteral(",00");
    };
    for (const auto &[lang, path] : made) {
        LangGuard guard(lang);
        SCOPED_TRACE(code(lang).toStdString());
        const Json &pdf = (*read)[path.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        EXPECT_EQ(jsonText(pdf["info"]["Title"]), orv::tr("demo.doc.act.title", {{"number", act.number}}));
        const QString layout = jsonText(pdf["text"]).replace(QChar(0x00A0), u' ');
        for (const QString &amount : {shown(o.total), shown(paid), shown(netted), shown(closing)})
            EXPECT_TRUE(layout.contains(amount)) << "whole on its line: " << amount.toStdString() << "\n"
                                                 << layout.toStdString();
        // The opening balance is a balance of nought, written as one.
        static const QRegularExpression opening(QStringLiteral("^ *(.+?) {2,}0,00"), QRegularExpression::MultilineOption);
        // Takes the first line where a label is followed by two or more spaces and then 0,00; the
        // multiline option lets ^ match at each line. The captured label has to be the opening
        // row's, so a zero standing higher up would fail it.
        const QRegularExpressionMatch m = opening.match(layout);
        EXPECT_TRUE(m.hasMatch() && m.captured(1).trimmed() == orv::tr("demo.doc.act.openingRow")) << layout.toStdString();
        // Each line's words in the language it is printed in, the netting among them.
        const QString plain = flat(jsonText(pdf["plain"]));
        EXPECT_TRUE(plain.contains(n.number));
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.doc.act.netting", {{"party", n.supplier.name}}))));
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.act.sale", {{"item", o.item}}))));
        EXPECT_TRUE(plain.contains(payment.number));
        // Looks for the sale in the other two languages' words. The inner guard switches orv::tr
        // for one step and gives the file's language back at its end.
        for (const AppLang other : kLangs) {
            if (other == lang)
                continue;
            LangGuard foreign(other);
            EXPECT_FALSE(plain.contains(flat(orv::tr("demo.act.sale", {{"item", o.item}}))))
                << "no line in " << code(other).toStdString();
        }
        // The customer as the books hold it: its tax number and phone, and no made-up address or bank.
        EXPECT_TRUE(plain.contains(orv::tr("demo.doc.party.inn", {{"inn", c.inn}})));
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.doc.party.phone", {{"phone", c.phone}}))));
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.doc.party.noRequisites"))));
        EXPECT_FALSE(plain.contains(QStringLiteral("Ipoteka")));
        EXPECT_FALSE(plain.contains(QStringLiteral("00873")));
    }
}

// The contract names the buyer as the customer's record does, prints only what the books hold of it,
// and both signatures carry a role.
TEST_F(ReadExports, TheContractsParties)
{
    const std::vector<DemoContract> &contracts = demoContracts(frame());
    ExportReaders readers;
    struct Made
    {
        AppLang lang;
        const Counterparty *buyer;
        QString path;
    };
    std::vector<Made> made;
    // A company and a person as buyers, when the books have both.
    std::set<QString> kinds;
    for (const DemoContract &contract : contracts) {
        // A contract whose PDF is not ready has nothing to print.
        if (contract.pdfStatus != u"ready")
            continue;
        const ContractRow row = demoContractRow(frame(), contract);
        const Counterparty *buyer = ledger().customer(row.customerId);
        // One contract for each kind of buyer is enough: the first ready one with a known buyer is
        // taken and later ones of that kind are passed over. The buyer's pointer leads into the
        // ledger's customers, so none may be added before the checks.
        if (!buyer || kinds.count(buyer->kind))
            continue;
        kinds.insert(buyer->kind);
        for (const AppLang lang : kLangs) {
            LangGuard guard(lang);
            made.push_back({lang, buyer,
                            readers.add(QStringLiteral("contract-%1-%2.pdf").arg(code(lang)).arg(contract.id),
                                        awaitTask(api.contractPdf(contract.id)), QStringLiteral("pdf"), u';', {QStringLiteral("plain")})});
        }
    }
    // If no contract was ready, the loop below would check nothing.
    ASSERT_FALSE(made.empty());
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const Made &m : made) {
        LangGuard guard(m.lang);
        SCOPED_TRACE(code(m.lang).toStdString() + " " + m.buyer->kind.toStdString());
        const Json &pdf = (*read)[m.path.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        const QString plain = flat(jsonText(pdf["plain"]));
        EXPECT_TRUE(plain.contains(orv::tr("demo.doc.contract.buyer") + QStringLiteral(": ") + m.buyer->name));
        if (!m.buyer->inn.isEmpty()) {
            EXPECT_TRUE(plain.contains(orv::tr("demo.doc.party.inn", {{"inn", m.buyer->inn}})));
        }
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.doc.party.noRequisites"))));
        EXPECT_FALSE(plain.contains(QStringLiteral("Ipoteka")));
        // A company signs through its head, as the firm does, so the role appears twice; a person
        // signs as the buyer and leaves one. Both kinds have two signature lines with the hint.
        const bool person = m.buyer->kind == u"individual";
        EXPECT_EQ(plain.count(orv::tr("demo.doc.role.director")), person ? 1 : 2) << plain.toStdString();
        EXPECT_EQ(plain.contains(orv::tr("demo.doc.role.buyerPerson")), person);
        EXPECT_EQ(plain.count(orv::tr("demo.doc.sign.hint")), 2);
    }
}

// Every printed document says in its properties what it is, who issued it, what made it and when.
TEST_F(ReadExports, EveryDocumentSaysWhatItIs)
{
    const FakePayroll &salary = ledger().payroll.front();
    // The list is asked for once for each end of the search and again for the check, so
    // demoContracts must hand back the same list each time for these iterators to be comparable.
    const auto ready = std::find_if(demoContracts(frame()).begin(), demoContracts(frame()).end(),
                                    [](const DemoContract &c) { return c.pdfStatus == u"ready"; });
    ASSERT_NE(ready, demoContracts(frame()).end());
    const ReconAct act = awaitTask(api.createReconAct(QDate(2026, 1, 1), ledger().customers.front().id,
                                                      testWriteKey(QStringLiteral("info-act")), QDate(2026, 3, 1),
                                                      QStringLiteral("customer")));
    ASSERT_TRUE(act.id);
    ExportReaders readers;
    // The expected title is built beside the file while its language is in force, and stored. That
    // is why the second loop needs no guard.
    std::vector<std::tuple<AppLang, QString, QString>> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        const ContractRow row = demoContractRow(frame(), *ready);
        // A payslip is listed by whose it is and for which month.
        const EmployeeRef *employee = ledger().employee(salary.empId);
        made.emplace_back(lang,
                          orv::tr("demo.doc.payslip.title") + QStringLiteral(" — ") +
                              (employee ? employee->name : QString()) + QStringLiteral(", ") +
                              Fmt::monthYear(salary.year, salary.month),
                          readers.add(QStringLiteral("payslip-%1.pdf").arg(code(lang)),
                                      awaitTask(api.payslipPdf(salary.id)), QStringLiteral("pdf"), u';',
                                      {QStringLiteral("info"), QStringLiteral("plain")}));
        made.emplace_back(lang, orv::tr("demo.doc.contract.title", {{"number", row.number}}),
                          readers.add(QStringLiteral("contract-%1.pdf").arg(code(lang)),
                                      awaitTask(api.contractPdf(ready->id)), QStringLiteral("pdf"), u';', {QStringLiteral("info"), QStringLiteral("plain")}));
        made.emplace_back(lang, orv::tr("demo.doc.act.title", {{"number", act.number}}),
                          readers.add(QStringLiteral("act-%1.pdf").arg(code(lang)),
                                      awaitTask(api.reconActPdf(*act.id)), QStringLiteral("pdf"), u';', {QStringLiteral("info"), QStringLiteral("plain")}));
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const auto &[lang, title, path] : made) {
        SCOPED_TRACE(path.toStdString());
        const Json &pdf = (*read)[path.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        EXPECT_EQ(jsonText(pdf["info"]["Title"]), title);
        EXPECT_EQ(jsonText(pdf["info"]["Author"]), demoFirm().name);
        EXPECT_TRUE(jsonText(pdf["info"]["Producer"]).startsWith(QStringLiteral("Orvanta")));
        EXPECT_TRUE(jsonText(pdf["info"]["CreationDate"]).startsWith(clock.now().date().toString(Qt::ISODate)));
        // The page's heading is the title, or its first part for a payslip.
        EXPECT_TRUE(flat(jsonText(pdf["plain"])).contains(flat(title.section(QStringLiteral(" — "), 0, 0))));
    }
}

// Every report a screen offers as a file (read from the client's own code) is one the demo makes, and
// the demo makes no other; each is made from its rows in each format and language, under a name of its
// own in each language (so an export in another language never asks to replace one), and the workbook
// holds as many rows as the job reported.
TEST_F(ReadExports, EveryScreensReportExportsUnderItsOwnName)
{
    const OfferedExports offered = offeredExports();
    // Guards the scan itself: with the sources unread, the set of offered reports would say
    // nothing about the screens.
    ASSERT_GT(offered.files, 100) << "the client's sources are read";
    EXPECT_EQ(offered.passedOn.join(u'\n').toStdString(), knownExportForwarders().join(u'\n').toStdString())
        << "a report id passed on from elsewhere";
    const QStringList built = demoExportReports();
    // Compared as whole sets, so a report offered but not built fails, and so does one built that
    // no screen offers.
    EXPECT_EQ(std::set<QString>(built.begin(), built.end()), offered.reports)
        << "offered: "
        << QStringList(offered.reports.begin(), offered.reports.end()).join(u' ').toStdString();

    ListQuery month(1, 25);
    month.from = QDate(2026, 3, 1);
    month.to = QDate(2026, 3, 18);
    const Json listed = month.toExportParams();
    // As-of reports take one day in place of a range; the day is the last of the range used for
    // the others.
    ListQuery asOfQuery(1, 25);
    asOfQuery.params.insert(QStringLiteral("as_of"), QStringLiteral("2026-03-18"));
    const Json asOf = asOfQuery.toExportParams();
    ListQuery stockQuery(1, 25);
    stockQuery.params.insert(QStringLiteral("month"), QStringLiteral("2026-03"));
    // The cashbook takes the list's parameters plus an account; its range is written out under
    // from and to.
    Json book = listed;
    book["account"] = FakeData::bank3().key().toStdString();
    book["from"] = "2026-03-01";
    book["to"] = "2026-03-18";
    // What a screen sends with a report, where the report's own defaults are not what it shows.
    const std::map<QString, Json> paramsOf{
        {QStringLiteral("money"), listed},
        {QStringLiteral("cashbook"), book},
        {QStringLiteral("customer_debts"), asOf},
        {QStringLiteral("supplier_debts"), asOf},
        {QStringLiteral("expenses"), listed},
        {QStringLiteral("advances"), listed},
        {QStringLiteral("payroll_month"), Json{{"month", "2026-02"}}},
        {QStringLiteral("payroll_history"),
         Json{{"employee_id", ledger().employees.front().id}, {"year", 2026}}},
        {QStringLiteral("aging"), asOf},
        {QStringLiteral("report_daily"), Json{{"date", "2026-03-17"}}},
        {QStringLiteral("report_monthly"), Json{{"month", "2026-03"}}},
        {QStringLiteral("report_yearly"), Json{{"year", 2026}}},
        {QStringLiteral("payroll_fund"), Json{{"year", 2026}}},
        {QStringLiteral("expense_analysis"), Json{{"from", "2025-04"}, {"to", "2026-03"}}},
        {QStringLiteral("management"), Json{{"from", "2026-03-01"}, {"to", "2026-03-18"}}},
        {QStringLiteral("nettings"), listed},
        {QStringLiteral("cash_handovers"), listed},
        {QStringLiteral("accountable_advances"), listed},
        {QStringLiteral("contracts"), listed},
        {QStringLiteral("customers"), asOf},
        {QStringLiteral("stock_value"), stockQuery.toExportParams()},
    };
    // The lists whose screen reads one operation with the query: the file holds as many rows as that
    // read counts.
    const ListQuery plain(1, 25);
    // Where a report has parameters above, its entry here uses the query they were built from;
    // with two different queries the counts would have no reason to agree. The templates,
    // collections, approvals and admin lists go unfiltered, as paramsOf has no entry for them.
    const std::map<QString, std::function<qint64()>> screenRows{
        {QStringLiteral("money"), rowsRead(&OrvApi::money, month)},
        {QStringLiteral("customer_debts"), rowsRead(&OrvApi::customerDebts, asOfQuery)},
        {QStringLiteral("supplier_debts"), rowsRead(&OrvApi::supplierDebts, asOfQuery)},
        {QStringLiteral("expenses"), rowsRead(&OrvApi::expenses, month)},
        {QStringLiteral("advances"), rowsRead(&OrvApi::advances, month)},
        {QStringLiteral("nettings"), rowsRead(&OrvApi::nettings, month)},
        {QStringLiteral("cash_handovers"), rowsRead(&OrvApi::cashHandovers, month)},
        {QStringLiteral("accountable_advances"), rowsRead(&OrvApi::accountableAdvances, month)},
        {QStringLiteral("contracts"), rowsRead(&OrvApi::contracts, month)},
        {QStringLiteral("customers"), rowsRead(&OrvApi::clients, asOfQuery)},
        {QStringLiteral("expense_templates"), rowsRead(&OrvApi::expenseTemplates, plain)},
        {QStringLiteral("collections"), rowsRead(&OrvApi::collections, plain)},
        {QStringLiteral("finance_approvals"), rowsRead(&OrvApi::financeApprovals, plain)},
        {QStringLiteral("stock_value"), rowsRead(&OrvApi::stockValue, stockQuery)},
        {QStringLiteral("admin_users"), rowsRead(&OrvApi::accountingUsers, plain)},
        {QStringLiteral("admin_devices"), rowsRead(&OrvApi::adminDevices, plain)},
        {QStringLiteral("admin_audit"), rowsRead(&OrvApi::auditLog, plain)},
    };
    // Made in the second round, after direktor is unlocked. A report missing here is made as the
    // user SetUp signed in.
    const std::set<QString> administrator{QStringLiteral("admin_users"),
                                          QStringLiteral("admin_cashboxes"),
                                          QStringLiteral("admin_devices"),
                                          QStringLiteral("admin_audit"),
                                          QStringLiteral("audit"),
                                          QStringLiteral("management"),
                                          QStringLiteral("finance_approvals"),
                                          QStringLiteral("calendar"),
                                          QStringLiteral("stock_value")};
    // A report without an entry is asked for with no parameters, so it is made from its own
    // defaults.
    const auto paramsFor = [&paramsOf](const QString &report) {
        const auto found = paramsOf.find(report);
        return found == paramsOf.end() ? Json::object() : found->second;
    };
    ExportReaders readers;
    std::vector<std::tuple<QString, AppLang, QString>> made; // report, language, the CSV's path
    std::map<QString, std::pair<qint64, QString>> workbooks; // report: its job's rows, the workbook's path
    // The ordinary reports go first because the switch to direktor is not undone.
    for (const bool admin : {false, true}) {
        if (admin)
            unlockAs(QStringLiteral("direktor"));
        for (const QString &report : offered.reports) {
            // For a set, count is 0 or 1, so it is compared with the round: the first takes the
            // reports outside the set, the second those in it, and each report is made in exactly
            // one round.
            if (administrator.count(report) != std::size_t(admin))
                continue;
            const Json params = paramsFor(report);
            SCOPED_TRACE(report.toStdString());
            std::set<QString> names;
            for (const AppLang lang : kLangs) {
                LangGuard guard(lang);
                ExportJob job;
                // Counted before the file is made: making it is itself written in the audit log.
                const auto counted = screenRows.find(report);
                // Counted in Uzbek alone, the first of the languages, before the first file of
                // this report exists. The CSV is made right after, so nothing else in the test can
                // change the rows in between.
                const std::optional<qint64> shownRows = counted != screenRows.end() && lang == AppLang::Uz
                                                            ? std::optional<qint64>(counted->second())
                                                            : std::nullopt;
                const QByteArray csv = file(report, QStringLiteral("csv"), params, &job);
                if (shownRows) {
                    EXPECT_EQ(job.rows, *shownRows) << "the rows of the screen's own read";
                }
                // Drops the last part after a point, so debts.uz.csv would count as debts.uz; what
                // is compared is the name without its extension.
                names.insert(job.fileName.section(u'.', 0, -2));
                EXPECT_TRUE(job.fileName.endsWith(u".csv"));
                // The name the program saves under is the server's whole: no separator cuts it down.
                EXPECT_EQ(job.saveName(report, QStringLiteral("csv")).toStdString(), job.fileName.toStdString());
                made.emplace_back(report, lang,
                                  readers.add(QStringLiteral("%1-%2.csv").arg(report, code(lang)), csv,
                                              QStringLiteral("csv"), separatorOf(lang)));
                // The same rows as a workbook and a PDF, as their readers open them.
                if (lang == AppLang::Ru) {
                    // The PDF and the workbook are made in Russian alone, which keeps this at five
                    // files a report: three CSVs and one of each.
                    const QByteArray pdf = file(report, QStringLiteral("pdf"), params);
                    readers.add(QStringLiteral("%1.pdf").arg(report), pdf, QStringLiteral("pdf"));
                    ExportJob sheetJob;
                    const QByteArray xlsx = file(report, QStringLiteral("xlsx"), params, &sheetJob);
                    // A job that gives no count is stored as -1, which the count of rows can't
                    // equal.
                    workbooks[report] = {
                        sheetJob.rows.value_or(-1),
                        readers.add(QStringLiteral("%1.xlsx").arg(report), xlsx, QStringLiteral("xlsx"))};
                }
            }
            EXPECT_EQ(names.size(), 3u) << "a name of its own in each language";
        }
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    // Goes over the readers' answers by path. The keys check and sheet tell what kind of answer it
    // is, so each is tested for what it has.
    for (auto it = read->begin(); it != read->end(); ++it) {
        SCOPED_TRACE(it.key());
        EXPECT_FALSE(it.value().contains("error")) << it.value().dump();
        if (it.value().contains("check")) {
            EXPECT_TRUE(it.value()["check"].get<bool>());
        }
        if (it.value().contains("sheet")) {
            EXPECT_FALSE(jsonText(it.value()["title"]).isEmpty());
        }
    }
    // A workbook's data rows are its plain rows under the first blank one (the title and what the file
    // covers stand above it; headings and totals are bold).
    for (const auto &[report, sheet] : workbooks) {
        SCOPED_TRACE(report.toStdString());
        // The flag below turns true at the first blank row and stays so. Title, period, blank,
        // bold heading, three plain rows, bold total counts 3. Later blank rows between tables
        // change nothing.
        qint64 plain = 0;
        bool below = false;
        for (const Json &row : sheetRows((*read)[sheet.second.toStdString()])) {
            // The first filled cell speaks for the row, as the first column may be empty.
            const auto first =
                std::find_if(row.begin(), row.end(), [](const Json &cell) { return cell.is_object(); });
            if (first == row.end()) {
                below = true;
                continue;
            }
            if (below && !(*first)["bold"].get<bool>())
                ++plain;
        }
        EXPECT_EQ(plain, sheet.first) << "the rows the job reported";
    }
    for (const auto &[report, lang, path] : made) {
        SCOPED_TRACE(report.toStdString() + " " + code(lang).toStdString());
        const QList<QStringList> rows = csvRows((*read)[path.toStdString()]);
        ASSERT_GE(rows.size(), 4);
        // A title, what it covers, who made it, then the tables.
        EXPECT_EQ(rows[0].size(), 1);
        EXPECT_FALSE(rows[0].value(0).isEmpty());
        // The title and the line after it. In Russian and English they must be free of the two
        // apostrophe letters of Uzbek, and in English of Cyrillic as well; either would mean a
        // word left untranslated.
        const QString words = rows[0].value(0) + rows[1].value(0);
        if (lang != AppLang::Uz) {
            EXPECT_FALSE(words.contains(QChar(0x02BB)) || words.contains(QChar(0x02BC))) << words.toStdString();
        }
        if (lang == AppLang::En) {
            EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")))) << words.toStdString();
        }
    }
}

// A measure of a CSV as a spreadsheet of the language reads it: digits, an ASCII minus, the language's
// decimal mark; none for anything else.
std::optional<double> plainMeasure(const QString &cell, QChar mark)
{
    // Takes any number of decimals, where plainNumber wants two or none, as quantities and
    // percentages are not money: 33,3 is a measure and no amount.
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(?:[.,][0-9]+)?")));
    if (!number.match(cell).hasMatch() || cell.contains(mark == u',' ? u'.' : u','))
        return std::nullopt;
    return QString(cell).replace(mark, u'.').toDouble();
}

// The table under a section's heading line: its column heads, then its rows up to the blank line.
struct CsvTable
{
    // Column names, whose positions the lookup below gives for use on the rows.
    QStringList head;
    QList<QStringList> rows;

    // Translates the key with the language in force, so it works under the guard the file was made
    // with. A missing column gives -1, which must not be used as an index.
    qsizetype at(const char *key) const { return head.indexOf(orv::tr(key)); }
};

CsvTable tableUnder(const QList<QStringList> &rows, const QString &heading)
{
    const qsizetype at = rowStarting(rows, heading);
    // A heading not found, or standing in the last row, gives an empty table; the caller's size
    // check then reports it.
    if (at < 0 || at + 1 >= rows.size())
        return {};
    return {rows[at + 1], tableAfter(rows, at + 1)};
}

// The rows of a sheet under the row whose first cell is `heading`, up to the next empty row.
std::vector<Json> sheetTableAfter(const std::vector<Json> &sheet, qsizetype head)
{
    // Blank means that no cell holds an object, whatever the row's length. A total row directly
    // below the data is part of the result, so callers with one expect a row more than the data
    // and stop their loops before it. The head must be a found row, not -1.
    std::vector<Json> out;
    for (std::size_t i = std::size_t(head) + 1; i < sheet.size(); ++i) {
        bool any = false;
        for (const Json &cell : sheet[i])
            any = any || cell.is_object();
        if (!any)
            break;
        out.push_back(sheet[i]);
    }
    return out;
}

// One employee's year as the history tab shows it: every month with its figures and state, the year's
// total as the test adds up the books' salaries, and every payment and advance of the year, in three
// languages, each format opened by its own reader.
TEST_F(ReadExports, AnEmployeesYear)
{
    const int year = clock.now().date().year();
    // An employee with salaries and money paid this year, from the raw books.
    qint64 employeeId = 0;
    // Takes the first employee with at least two salaries this year and at least one entry of
    // money, so that both tables of the file have something in them and the months' sum is of more
    // than one row.
    for (const EmployeeRef &e : ledger().employees) {
        int months = 0;
        for (const FakePayroll &p : ledger().payroll)
            months += p.empId == e.id && p.year == year ? 1 : 0;
        int paid = 0;
        for (const MoneyRecord &r : ledger().records(orv::test::raw()))
            paid += r.counterparty && r.counterparty->type == CounterpartyType::Employee &&
                            r.counterparty->id == e.id && r.date.date().year() == year
                        ? 1
                        : 0;
        if (months >= 2 && paid >= 1) {
            employeeId = e.id;
            break;
        }
    }
    ASSERT_NE(employeeId, 0) << "an employee with a year of pay";
    Money rawAccrued;
    int rawMonths = 0;
    for (const FakePayroll &p : ledger().payroll)
        if (p.empId == employeeId && p.year == year) {
            rawAccrued += p.accrued;
            ++rawMonths;
        }
    Money rawPaidSum;
    int rawEvents = 0;
    // The same test as in the search above: entries to an employee dated this year, whatever their
    // type, so salaries and advances both count.
    for (const MoneyRecord &r : ledger().records(orv::test::raw()))
        if (r.counterparty && r.counterparty->type == CounterpartyType::Employee &&
            r.counterparty->id == employeeId && r.date.date().year() == year) {
            rawPaidSum += r.amount;
            ++rawEvents;
        }
    // The screen's own read, for the figures the books derive (what advances were netted, the state).
    const EmployeeHistory shown = awaitTask(api.employeeHistory(employeeId, year));
    // The screen must list as many months as the books have salaries, or the row-by-row comparison
    // further down would run on different lists.
    ASSERT_EQ(int(shown.months.size()), rawMonths);
    const Json params{{"employee_id", employeeId}, {"year", year}};

    ExportReaders readers;
    std::vector<Formats> made;
    for (const AppLang lang : kLangs) {
        // No guard here: allFormats sets the language, and what is compared is a number and the
        // employee's name, which do not depend on it.
        ExportJob job;
        made.push_back(allFormats(readers, QStringLiteral("history"), QStringLiteral("payroll_history"),
                                  params, lang, &job));
        // Both tables count as rows, the months and the events; their heading and total rows do
        // not.
        EXPECT_EQ(job.rows, qint64(rawMonths + rawEvents));
        // Named after whose year it is, so two employees' files never share a name.
        EXPECT_TRUE(job.fileName.contains(shown.employee.name.section(u' ', 0, 0).replace(u' ', u'_')))
            << job.fileName.toStdString();
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const auto &[lang, csvPath, xlsxPath, pdfPath] : made) {
        LangGuard guard(lang);
        SCOPED_TRACE(code(lang).toStdString());
        const QChar mark = markOf(lang);
        const QList<QStringList> rows = csvRows((*read)[csvPath.toStdString()]);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.front().value(0), orv::tr("payroll.tab.history") + QStringLiteral(" \u2014 ") +
                                             shown.employee.name + QStringLiteral(" \u2014 ") +
                                             QString::number(year));
        EXPECT_NE(rowStarting(rows, orv::tr("demo.export.year", {{"year", QString::number(year)}})), -1);

        const qsizetype head = rowStarting(rows, orv::tr("b.pay.col.month"));
        ASSERT_NE(head, -1);
        const QStringList heading = rows[head];
        const QList<QStringList> table = tableAfter(rows, head);
        ASSERT_EQ(table.size(), qsizetype(rawMonths) + 1) << "every month once, and the year's total";
        const qsizetype accruedAt = heading.indexOf(orv::tr("payroll.accrued"));
        const qsizetype paidAt = heading.indexOf(orv::tr("payroll.paid"));
        const qsizetype statusAt = heading.indexOf(orv::tr("list.status"));
        ASSERT_TRUE(accruedAt > 0 && paidAt > 0 && statusAt > 0);
        Money accrued;
        Money paid;
        // Matched by position, so the file must keep the screen's order of months.
        for (std::size_t i = 0; i < shown.months.size(); ++i) {
            const PayrollRow &m = shown.months[i];
            const QStringList &row = table[qsizetype(i)];
            EXPECT_EQ(row[0], Fmt::monthYear(m.year, m.month));
            EXPECT_EQ(plainNumber(row[accruedAt], mark), m.accrued.value_or(Money()));
            // Blank and zero are taken as equal for the paid sum, on both sides; the accrued sum
            // above has to be a written number.
            EXPECT_EQ(plainNumber(row[paidAt], mark).value_or(Money()), m.paid.value_or(Money()));
            // The state as the screen's pill says it: a draft is a draft, else the payment state.
            EXPECT_EQ(row[statusAt],
                      m.salaryStatus == u"draft" ? orv::tr("salary.draft") : label(m.paymentStatus));
            accrued += plainNumber(row[accruedAt], mark).value_or(Money());
            paid += plainNumber(row[paidAt], mark).value_or(Money());
        }
        EXPECT_EQ(accrued, rawAccrued);
        EXPECT_EQ(table.back().value(0), orv::tr("rep.year.total"));
        EXPECT_EQ(plainNumber(table.back()[accruedAt], mark), rawAccrued)
            << "the column sums to its own total";
        // The paid total is held against the column's own sum, because payments are not added up
        // from the books by month here.
        EXPECT_EQ(plainNumber(table.back()[paidAt], mark).value_or(Money()), paid);

        // The second table is found by its section title, with the column heads one row down, and
        // has no total row, so its size is the number of entries itself.
        const CsvTable events = tableUnder(rows, orv::tr("b.pay.events"));
        ASSERT_EQ(events.rows.size(), qsizetype(rawEvents)) << "every payment and advance of the year";
        Money eventSum;
        for (const QStringList &row : events.rows) {
            EXPECT_TRUE(QDate::fromString(row[0], Qt::ISODate).isValid()) << row[0].toStdString();
            EXPECT_EQ(QDate::fromString(row[0], Qt::ISODate).year(), year);
            eventSum += plainNumber(row[events.at("money.detail.amount")], mark).value_or(Money());
        }
        EXPECT_EQ(eventSum, rawPaidSum);

        const std::vector<Json> sheet = sheetRows((*read)[xlsxPath.toStdString()]);
        const qsizetype sheetHead = sheetRowStarting(sheet, orv::tr("b.pay.col.month"));
        ASSERT_NE(sheetHead, -1);
        // The months with their total, cut off at the blank row before the events. The column
        // position comes from the CSV.
        const std::vector<Json> sheetMonths = sheetTableAfter(sheet, sheetHead);
        ASSERT_EQ(sheetMonths.size(), std::size_t(rawMonths) + 1);
        Money bookAccrued;
        for (std::size_t i = 0; i + 1 < sheetMonths.size(); ++i)
            bookAccrued += sheetNumber(sheetMonths[i][std::size_t(accruedAt)]);
        EXPECT_EQ(bookAccrued, rawAccrued);
        // The events table is the one whose heading row starts with the date; the months' heading
        // starts with the month, so the search passes it by.
        const qsizetype sheetEvents = sheetRowStarting(sheet, orv::tr("money.col.date"));
        ASSERT_NE(sheetEvents, -1);
        for (const Json &row : sheetTableAfter(sheet, sheetEvents))
            EXPECT_EQ(jsonText(row[0]["t"]), u"d") << "a date cell";

        const Json &pdf = (*read)[pdfPath.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        const QString text = flat(jsonText(pdf["text"]));
        EXPECT_TRUE(text.contains(flat(shown.employee.name)));
        EXPECT_TRUE(text.contains(flat(Fmt::amount(rawAccrued)))) << "the year's total whole on its line";
    }
}

// The management report of a month: each manager, customer and payment method as the report reads
// them, the line of all customers, and each method's share as the test works it out in tenths of a
// percent, half up; the shares are numbers a spreadsheet sums.
TEST_F(ReadExports, TheManagementReport)
{
    unlockAs(QStringLiteral("direktor"));
    const QDate to = clock.now().date();
    const QDate from(to.year(), to.month(), 1);
    const ManagementReport shown = awaitTask(api.managementReport(from, to));
    ASSERT_FALSE(shown.byMethod.empty());
    ASSERT_FALSE(shown.byCustomer.empty());
    // This sum is the divisor of the shares below, so it has to be above zero.
    Money receipts;
    for (const MethodReceiptRow &m : shown.byMethod)
        receipts += m.amount;
    // The report may leave the figure out; the sum of the methods is used from here on either way.
    if (shown.receipts) {
        EXPECT_EQ(*shown.receipts, receipts) << "the methods add up to the receipts";
    }
    const Json params{{"from", from.toString(Qt::ISODate).toStdString()},
                      {"to", to.toString(Qt::ISODate).toStdString()}};

    ExportReaders readers;
    const std::vector<Formats> made =
        inEveryLanguage(readers, QStringLiteral("mgr"), QStringLiteral("management"), params);
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const auto &[lang, csvPath, xlsxPath, pdfPath] : made) {
        LangGuard guard(lang);
        SCOPED_TRACE(code(lang).toStdString());
        const QChar mark = markOf(lang);
        const QList<QStringList> rows = csvRows((*read)[csvPath.toStdString()]);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.front().value(0), orv::tr("f2g.mgr.title"));
        EXPECT_NE(rowStarting(rows, orv::tr("demo.export.period",
                                            {{"from", Fmt::date(from)}, {"to", Fmt::date(to)}})),
                  -1);

        const CsvTable managers = tableUnder(rows, orv::tr("f2g.mgr.byManager"));
        // There is no total row here, so the size is that of the managers, and rows are matched by
        // position in the report's order.
        ASSERT_EQ(managers.rows.size(), qsizetype(shown.byManager.size()));
        for (std::size_t i = 0; i < shown.byManager.size(); ++i) {
            const ManagerFinanceRow &m = shown.byManager[i];
            const QStringList &row = managers.rows[qsizetype(i)];
            EXPECT_EQ(row[managers.at("f2g.mgr.orders")], QString::number(m.orders));
            EXPECT_EQ(plainNumber(row[managers.at("f2g.mgr.sales")], mark), m.sales);
            EXPECT_EQ(plainNumber(row[managers.at("f2g.mgr.receipts")], mark), m.receipts);
        }

        CsvTable customers;
        // Matched by how the line starts, because this heading may go on after the words. The row
        // below holds the column heads; value gives an empty row if there is none.
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].value(0).startsWith(orv::tr("f2g.mgr.byCustomer")))
                customers = {rows.value(i + 1), tableAfter(rows, i + 1)};
        // The line for all customers is there as soon as the report knows one of the three
        // figures, which makes the table one row longer.
        const bool allLine = shown.receipts || shown.debtStart || shown.debtEnd;
        ASSERT_EQ(customers.rows.size(), qsizetype(shown.byCustomer.size()) + (allLine ? 1 : 0));
        for (std::size_t i = 0; i < shown.byCustomer.size(); ++i) {
            const CustomerDynamicsRow &c = shown.byCustomer[i];
            const QStringList &row = customers.rows[qsizetype(i)];
            EXPECT_EQ(row[0], c.customer.name);
            const Money start = plainNumber(row[customers.at("f2g.mgr.debtStart")], mark).value_or(Money());
            const Money end = plainNumber(row[customers.at("f2g.mgr.debtEnd")], mark).value_or(Money());
            EXPECT_EQ(start, c.debtStart);
            EXPECT_EQ(end, c.debtEnd);
            // When the report gives no change of its own, the file has to work it out: a debt
            // going from 500 to 320 shows -180.
            if (!c.debtChange) {
                EXPECT_EQ(plainNumber(row[customers.at("f2g.mgr.change")], mark), end - start);
            }
        }
        if (allLine) {
            const QStringList &all = customers.rows.back();
            EXPECT_EQ(all[0], orv::tr("f2g.mgr.allCustomers"));
            if (shown.debtStart && shown.debtEnd) {
                EXPECT_EQ(plainNumber(all[customers.at("f2g.mgr.change")], mark),
                          *shown.debtEnd - *shown.debtStart);
            }
        }

        const CsvTable methods = tableUnder(rows, orv::tr("f2g.mgr.byMethod"));
        ASSERT_EQ(methods.rows.size(), qsizetype(shown.byMethod.size()));
        // The share's column is headed by a bare percent sign in all languages, so it is looked up
        // as is and not through a translation key.
        const qsizetype shareAt = methods.head.indexOf(QStringLiteral("%"));
        ASSERT_GT(shareAt, 0);
        Money methodSum;
        for (std::size_t i = 0; i < shown.byMethod.size(); ++i) {
            const MethodReceiptRow &m = shown.byMethod[i];
            const QStringList &row = methods.rows[qsizetype(i)];
            const Money amount = plainNumber(row[methods.at("f2g.col.amount")], mark).value_or(Money());
            EXPECT_EQ(amount, m.amount);
            methodSum += amount;
            // Tenths of a percent, half up, from whole tiyin.
            const BigInt tenths = (m.amount.minor() * 1000 + receipts.minor() / 2) / receipts.minor();
            const QString expected = QString::fromStdString(BigInt(tenths / 10).str()) + mark +
                                     QString::fromStdString(BigInt(tenths % 10).str());
            EXPECT_EQ(row[shareAt], expected) << m.method.toStdString();
            EXPECT_TRUE(plainMeasure(row[shareAt], mark)) << "a number a spreadsheet reads";
        }
        EXPECT_EQ(methodSum, receipts);

        const std::vector<Json> sheet = sheetRows((*read)[xlsxPath.toStdString()]);
        const qsizetype methodHead = sheetRowStarting(sheet, orv::tr("f2g.mgr.method"));
        ASSERT_NE(methodHead, -1);
        // Every row up to the blank one has to hold a share, with one decimal in its format, so 50
        // shows as 50.0.
        for (const Json &row : sheetTableAfter(sheet, methodHead)) {
            const Json &share = row[std::size_t(shareAt)];
            ASSERT_TRUE(share.is_object());
            EXPECT_EQ(jsonText(share["t"]), u"n") << "the share is a number cell";
            EXPECT_EQ(jsonText(share["fmt"]), u"#,##0.0");
        }

        const Json &pdf = (*read)[pdfPath.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        const QString text = flat(jsonText(pdf["text"]));
        for (const CustomerDynamicsRow &c : shown.byCustomer)
            EXPECT_TRUE(text.contains(flat(c.customer.name))) << c.customer.name.toStdString();
        EXPECT_TRUE(text.contains(flat(Fmt::amount(receipts))));
    }
}

// The payment calendar as each tab and filter leaves its list: the items the calendar reads for the
// range, only the overdue ones (the latest first) on the overdue tab, one direction, a search; each
// row's amount on its side and the totals as the test adds them, in three languages.
TEST_F(ReadExports, ThePaymentCalendar)
{
    unlockAs(QStringLiteral("direktor"));
    const QDate today = clock.now().date();
    // The widest range used here, 730 days back and 365 ahead; the money-in and search cases use
    // it whole, the overdue tab its past part.
    const QDate longAgo = today.addDays(-730);
    const QDate ahead = today.addDays(365);
    // A word of a customer's name, as someone would search for it.
    QString word;
    // From a title such as ORD-12 — Big House this takes Big: the part after the dash, then its
    // first word. Each match replaces the last, so the final one is used.
    for (const CalendarItem &i : awaitTask(api.calendar(longAgo, ahead)).items)
        if (i.kind == u"customer_order" && i.title.contains(QStringLiteral(" \u2014 ")))
            word = i.title.section(QStringLiteral(" \u2014 "), 1).section(u' ', 0, 0);
    ASSERT_FALSE(word.isEmpty());
    struct Case
    {
        const char *name;
        QString tab;
        QDate from, to;
        QString direction, search;
    };
    // The results keep pointers into this array, so it has to outlive them.
    const Case cases[] = {
        {"the week", QStringLiteral("week"), today, today.addDays(6), {}, {}},
        {"the overdue tab", QStringLiteral("overdue"), longAgo, today.addDays(-1), {}, {}},
        {"money in", QStringLiteral("all"), longAgo, ahead, QStringLiteral("in"), {}},
        {"a search", QStringLiteral("all"), longAgo, ahead, {}, word},
    };
    ExportReaders readers;
    struct Made
    {
        const Case *c;
        AppLang lang;
        QString csv, xlsx, pdf;
        std::vector<CalendarItem> expected;
    };
    std::vector<Made> made;
    for (const Case &c : cases) {
        ListQuery q(1, 25);
        q.from = c.from;
        q.to = c.to;
        q.params.insert(QStringLiteral("tab"), c.tab);
        if (!c.direction.isEmpty())
            q.filters.insert(QStringLiteral("direction"), c.direction);
        q.search = c.search;
        Json params = q.toExportParams();
        // The range is set under from and to whatever the query wrote, so the file covers exactly
        // the days the list is read for.
        params["from"] = c.from.toString(Qt::ISODate).toStdString();
        params["to"] = c.to.toString(Qt::ISODate).toStdString();
        for (const AppLang lang : kLangs) {
            LangGuard guard(lang);
            // What the list shows: the calendar's items of the range (read in the file's language, as
            // the calendar words its salary lines for each request), filtered and ordered here.
            std::vector<CalendarItem> expected;
            // Filters the calendar's own answer without using the exporter: tab, direction and
            // search each drop what does not fit. A filter that is not set lets everything
            // through, so the week case keeps all items of its seven days.
            for (const CalendarItem &i : awaitTask(api.calendar(c.from, c.to)).items) {
                if (c.tab == u"overdue" && i.dueState != DueState::Overdue)
                    continue;
                // Drops an item when its being money in and the filter asking for money in
                // disagree.
                if (!c.direction.isEmpty() && (i.direction == Direction::Inflow) != (c.direction == u"in"))
                    continue;
                if (!c.search.isEmpty() && !i.title.toLower().contains(c.search.toLower()))
                    continue;
                expected.push_back(i);
            }
            // The calendar gives the earliest first, so turning the list round puts the latest
            // overdue item on top.
            if (c.tab == u"overdue")
                std::reverse(expected.begin(), expected.end());
            // Each case has to leave something, or the file's checks would run on nothing.
            ASSERT_FALSE(expected.empty()) << c.name;
            const QString stem =
                QStringLiteral("cal-%1-%2").arg(QString::fromLatin1(c.name).replace(u' ', u'-'), code(lang));
            ExportJob job;
            // The workbook and PDF paths stay empty here and are filled for Russian alone; the
            // second loop goes by the same condition before it reads them.
            Made m{&c,
                   lang,
                   readers.add(stem + QStringLiteral(".csv"),
                               file(QStringLiteral("calendar"), QStringLiteral("csv"), params, &job),
                               QStringLiteral("csv"), separatorOf(lang)),
                   {},
                   {},
                   expected};
            EXPECT_EQ(job.rows, qint64(expected.size())) << c.name;
            if (lang == AppLang::Ru) {
                m.xlsx = readers.add(stem + QStringLiteral(".xlsx"),
                                     file(QStringLiteral("calendar"), QStringLiteral("xlsx"), params),
                                     QStringLiteral("xlsx"));
                m.pdf = readers.add(stem + QStringLiteral(".pdf"),
                                    file(QStringLiteral("calendar"), QStringLiteral("pdf"), params),
                                    QStringLiteral("pdf"), u';', {QStringLiteral("text")});
            }
            made.push_back(std::move(m));
        }
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const Made &m : made) {
        LangGuard guard(m.lang);
        SCOPED_TRACE(std::string(m.c->name) + " " + code(m.lang).toStdString());
        const QChar mark = markOf(m.lang);
        const QList<QStringList> rows = csvRows((*read)[m.csv.toStdString()]);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.front().value(0), orv::tr("nav.calendar"));
        EXPECT_NE(rowStarting(rows, orv::tr("demo.export.period",
                                            {{"from", Fmt::date(m.c->from)}, {"to", Fmt::date(m.c->to)}})),
                  -1);
        const qsizetype head = rowStarting(rows, orv::tr("cal.col.due"));
        ASSERT_NE(head, -1);
        const QStringList heading = rows[head];
        const QList<QStringList> lines = tableAfter(rows, head);
        ASSERT_EQ(lines.size(), qsizetype(m.expected.size()) + 1) << "the list's items, and the total";
        const qsizetype inAt = heading.indexOf(orv::tr("dir.in"));
        const qsizetype outAt = heading.indexOf(orv::tr("dir.out"));
        const qsizetype basisAt = heading.indexOf(orv::tr("cal.col.basis"));
        const qsizetype numberAt = heading.indexOf(orv::tr("demo.export.col.number"));
        ASSERT_TRUE(inAt > 0 && outAt > 0 && basisAt > 0 && numberAt > 0);
        Money in;
        Money out;
        for (std::size_t i = 0; i < m.expected.size(); ++i) {
            const CalendarItem &item = m.expected[i];
            const QStringList &row = lines[qsizetype(i)];
            // An item without a date has an empty cell.
            EXPECT_EQ(row[0], item.date ? item.date->date().toString(Qt::ISODate) : QString());
            // "ORD-12 — Customer": the customer is the basis, the number stands apart.
            const QStringList parts = item.title.split(QStringLiteral(" \u2014 "));
            // Split only if the dash gives exactly two parts. A title with no dash, or with more
            // than one, stays whole as the basis and leaves the number empty.
            EXPECT_EQ(row[basisAt], parts.size() == 2 ? parts[1] : item.title);
            EXPECT_EQ(row[numberAt], parts.size() == 2 ? parts[0] : QString());
            const bool isIn = item.direction == Direction::Inflow;
            EXPECT_EQ(plainNumber(row[isIn ? inAt : outAt], mark), item.amount);
            EXPECT_TRUE(row[isIn ? outAt : inAt].isEmpty());
            (isIn ? in : out) += item.amount;
        }
        // A side without items may have a blank total, which counts as zero.
        EXPECT_EQ(plainNumber(lines.back()[inAt], mark).value_or(Money()), in);
        EXPECT_EQ(plainNumber(lines.back()[outAt], mark).value_or(Money()), out);
        if (m.lang != AppLang::Ru)
            continue;
        const std::vector<Json> sheet = sheetRows((*read)[m.xlsx.toStdString()]);
        const qsizetype sheetHead = sheetRowStarting(sheet, orv::tr("cal.col.due"));
        ASSERT_NE(sheetHead, -1);
        const std::vector<Json> sheetLines = sheetTableAfter(sheet, sheetHead);
        ASSERT_EQ(sheetLines.size(), m.expected.size() + 1);
        Money bookOut;
        // Money in leaves this column empty, so cells without an object are skipped; the last line
        // is the total and is left out.
        for (std::size_t i = 0; i + 1 < sheetLines.size(); ++i)
            if (sheetLines[i][std::size_t(outAt)].is_object())
                bookOut += sheetNumber(sheetLines[i][std::size_t(outAt)]);
        EXPECT_EQ(bookOut, out);
        const Json &pdf = (*read)[m.pdf.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
        // With the direction set to in there is no money out, so the total looked for is the other
        // side's.
        EXPECT_TRUE(flat(jsonText(pdf["text"])).contains(flat(Fmt::amount(out.isZero() ? in : out))));
    }
}

// The orders waiting for release as the finance list shows them under each of its filters: what each
// order lacks of its agreed advance ("covered" when nothing), the customer's debt and limit, what holds
// it back, in the list's order.
TEST_F(ReadExports, TheOrdersAwaitingRelease)
{
    unlockAs(QStringLiteral("direktor"));
    const QDate today = clock.now().date();
    // Two orders of the newest books: one with its advance paid, one short of it.
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = 99501;
    c.name = QStringLiteral("Eksport Mijozi");
    frame().ledger.customers.push_back(c);
    // The first has 3000000 of 10000000 paid and the second nothing of 2550000; the flags at the
    // end need one covered order and one short one.
    for (const auto &[id, total, paid] : {std::tuple<qint64, qint64, qint64>{99511, 10000000, 3000000},
                                          std::tuple<qint64, qint64, qint64>{99512, 2550000, 0}}) {
        FakeOrder o;
        o.id = id;
        o.number = QStringLiteral("EX-") + QString::number(id);
        o.custId = c.id;
        o.date = today.addDays(1);
        o.total = Money::som(total);
        o.paid = Money::som(paid);
        o.due = today.addDays(20);
        frame().ledger.orders.push_back(o);
    }
    ExportReaders readers;
    struct Made
    {
        QString status;
        AppLang lang;
        QString csv, pdf;
        std::vector<FinanceApprovalRow> expected;
    };
    std::vector<Made> made;
    for (const QString &status : {QStringLiteral("pending"), QStringLiteral("all")}) {
        ListQuery q(1, 25);
        q.filters.insert(QStringLiteral("status"), status);
        std::vector<FinanceApprovalRow> expected;
        // Collects the rows of all pages, 25 at a time. An empty page ends the loop too, so a
        // total that is too high can't keep it going. Afterwards q still holds the last page's
        // number, and the file made from it must have the rows of all pages.
        for (q.page = 1;; ++q.page) {
            const Paged<FinanceApprovalRow> page = awaitTask(api.financeApprovals(q));
            expected.insert(expected.end(), page.rows.begin(), page.rows.end());
            if (page.rows.empty() || qint64(expected.size()) >= page.total)
                break;
        }
        ASSERT_GE(expected.size(), 2u) << status.toStdString();
        // The rows are read once, outside the guard, and compared with files in all three
        // languages: names and sums do not change with the language, and the rest is looked up
        // through orv::tr.
        for (const AppLang lang : kLangs) {
            LangGuard guard(lang);
            const QString stem = QStringLiteral("release-%1-%2").arg(status, code(lang));
            Made m{status,
                   lang,
                   readers.add(
                       stem + QStringLiteral(".csv"),
                       file(QStringLiteral("finance_approvals"), QStringLiteral("csv"), q.toExportParams()),
                       QStringLiteral("csv"), separatorOf(lang)),
                   {},
                   expected};
            // The PDF is made for English alone; for the others the path stays empty, which the
            // second loop takes as nothing to read.
            if (lang == AppLang::En)
                m.pdf = readers.add(
                    stem + QStringLiteral(".pdf"),
                    file(QStringLiteral("finance_approvals"), QStringLiteral("pdf"), q.toExportParams()),
                    QStringLiteral("pdf"), u';', {QStringLiteral("text")});
            made.push_back(std::move(m));
        }
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    // Set by any file of either filter; together they show that both branches of the shortfall
    // check were run.
    bool sawCovered = false;
    bool sawShort = false;
    for (const Made &m : made) {
        LangGuard guard(m.lang);
        SCOPED_TRACE(m.status.toStdString() + " " + code(m.lang).toStdString());
        const QChar mark = markOf(m.lang);
        const QList<QStringList> rows = csvRows((*read)[m.csv.toStdString()]);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.front().value(0), orv::tr("f2g.fin.title"));
        const qsizetype head = rowStarting(rows, orv::tr("f2g.col.order"));
        ASSERT_NE(head, -1);
        const CsvTable table{rows[head], tableAfter(rows, head)};
        ASSERT_EQ(table.rows.size(), qsizetype(m.expected.size()));
        for (std::size_t i = 0; i < m.expected.size(); ++i) {
            const FinanceApprovalRow &r = m.expected[i];
            const QStringList &row = table.rows[qsizetype(i)];
            EXPECT_EQ(row[0], r.order.name);
            EXPECT_EQ(row[table.at("f2g.col.customer")], r.customer.name);
            EXPECT_EQ(plainNumber(row[table.at("f2g.fin.paid")], mark), r.paid);
            EXPECT_EQ(plainNumber(row[table.at("f2g.fin.debt")], mark), r.customerDebt);
            // Holds a sum when something is missing and a word otherwise, so this column is not a
            // number in every row.
            const QString shortfall = row[table.at("f2g.fin.diff")];
            if (r.shortfall.isPositive()) {
                EXPECT_EQ(plainNumber(shortfall, mark), r.shortfall);
                sawShort = true;
            } else {
                EXPECT_EQ(shortfall, orv::tr("f2g.fin.coveredShort"));
                sawCovered = true;
            }
            const QString limit = row[table.at("f2g.fin.limit")];
            if (r.creditLimit && r.creditLimit->isPositive()) {
                EXPECT_EQ(plainNumber(limit, mark), *r.creditLimit);
            }
            // One cell for three states, in this order: a blocked order says so even when it has
            // checks, then no checks, then their number.
            const QString checks = row[table.at("f2g.fin.checks")];
            if (r.financeStatus == u"blocked") {
                EXPECT_EQ(checks, orv::tr("f2g.fin.blockedPill"));
            } else if (r.checks.empty()) {
                EXPECT_EQ(checks, orv::tr("f2g.fin.noChecks"));
            } else {
                EXPECT_EQ(checks, orv::tr("f2g.fin.checksCount", {{"n", QString::number(r.checks.size())}}));
            }
        }
        if (!m.pdf.isEmpty()) {
            const Json &pdf = (*read)[m.pdf.toStdString()];
            EXPECT_TRUE(pdf["check"].get<bool>());
            const QString text = flat(jsonText(pdf["text"]));
            for (const FinanceApprovalRow &r : m.expected)
                EXPECT_TRUE(text.contains(r.order.name)) << r.order.name.toStdString();
        }
    }
    EXPECT_TRUE(sawCovered && sawShort) << "both kinds of order are in the file";
}

// The stock's value over a month as the stock list shows it, from the books' stock rows: each amount
// and its quantity in cells of their own, a quantity a spreadsheet reads as a number, the closing
// value the test works out, the columns summing to the file's own totals.
TEST_F(ReadExports, TheStockValueOfAMonth)
{
    unlockAs(QStringLiteral("direktor"));
    const QDate today = clock.now().date();
    const QString month = Fmt::isoMonth(today.year(), today.month());
    // The list leaves out idle items by default and shows them with the filter all set to 1, so
    // both lists are made and compared.
    for (const bool idle : {false, true}) {
        SCOPED_TRACE(idle ? "with idle items" : "only moving items");
        // The raw rows the list shows: the moving ones, or every one with the idle filter.
        std::vector<StockValueRow> expected;
        // An item is moving if it had stock at the start or any came in or went out. The
        // comparison with 0.0 is exact: it asks whether there is a quantity, not how large it is.
        for (const StockValueRow &r : ledger().stock)
            if (idle || r.openQty != 0.0 || r.inQty != 0.0 || r.outQty != 0.0)
                expected.push_back(r);
        ASSERT_FALSE(expected.empty());
        Money closing;
        // A closing sum given with the row wins; otherwise it is worked out as opening plus in
        // less out, so 500 + 200 - 300 gives 400.
        for (const StockValueRow &r : expected)
            closing += r.serverCloseSum ? *r.serverCloseSum : r.openSum + r.inSum - r.outSum;
        ListQuery q(1, 25);
        q.params.insert(QStringLiteral("month"), month);
        if (idle)
            q.filters.insert(QStringLiteral("all"), QStringLiteral("1"));
        // New for each round, with a folder of its own, as the file names are the same in both
        // rounds.
        ExportReaders readers;
        std::vector<std::tuple<AppLang, QString, QString>> made;
        for (const AppLang lang : kLangs) {
            LangGuard guard(lang);
            ExportJob job;
            made.emplace_back(
                lang,
                readers.add(
                    QStringLiteral("stock-%1.csv").arg(code(lang)),
                    file(QStringLiteral("stock_value"), QStringLiteral("csv"), q.toExportParams(), &job),
                    QStringLiteral("csv"), separatorOf(lang)),
                readers.add(QStringLiteral("stock-%1.xlsx").arg(code(lang)),
                            file(QStringLiteral("stock_value"), QStringLiteral("xlsx"), q.toExportParams()),
                            QStringLiteral("xlsx")));
            EXPECT_EQ(job.rows, qint64(expected.size()));
        }
        const std::optional<Json> read = readers.read();
        if (!read)
            GTEST_SKIP() << "the readers are not installed";
        for (const auto &[lang, csvPath, xlsxPath] : made) {
            LangGuard guard(lang);
            SCOPED_TRACE(code(lang).toStdString());
            const QChar mark = markOf(lang);
            const QList<QStringList> rows = csvRows((*read)[csvPath.toStdString()]);
            ASSERT_FALSE(rows.isEmpty());
            EXPECT_EQ(rows.front().value(0), orv::tr("nav.stock") + QStringLiteral(" \u2014 ") +
                                                 Fmt::monthYear(today.year(), today.month()));
            const qsizetype head = rowStarting(rows, orv::tr("stock.col.code"));
            ASSERT_NE(head, -1);
            const CsvTable table{rows[head], tableAfter(rows, head)};
            ASSERT_EQ(table.rows.size(), qsizetype(expected.size()) + 1);
            const qsizetype openQtyAt = table.at("demo.export.col.openQty");
            const qsizetype closeQtyAt = table.at("demo.export.col.closeQty");
            const qsizetype closeAt = table.at("stock.close");
            ASSERT_TRUE(openQtyAt > 0 && closeQtyAt > 0 && closeAt > 0);
            Money sum;
            for (const StockValueRow &r : expected) {
                // Found by code and not by position, so the order of the file's rows is free.
                const auto found = std::find_if(table.rows.begin(), table.rows.end(),
                                                [&r](const QStringList &row) { return row[0] == r.code; });
                ASSERT_NE(found, table.rows.end()) << r.code.toStdString();
                const std::optional<double> open = plainMeasure((*found)[openQtyAt], mark);
                ASSERT_TRUE(open) << "a quantity a spreadsheet reads: " << (*found)[openQtyAt].toStdString();
                // Leaves room for a quantity rounded to two decimals: the file may differ by half
                // of the last one.
                EXPECT_NEAR(*open, r.openQty, 0.005);
                const double close = r.closeQty.value_or(r.openQty + r.inQty - r.outQty);
                // A cell that is not a number becomes -1e18, far from any quantity, and fails the
                // comparison. The quantity follows the same rule as the sum: the given closing
                // one, else opening plus in less out.
                EXPECT_NEAR(plainMeasure((*found)[closeQtyAt], mark).value_or(-1e18), close, 0.005);
                const Money value = plainNumber((*found)[closeAt], mark).value_or(Money());
                EXPECT_EQ(value, r.serverCloseSum ? *r.serverCloseSum : r.openSum + r.inSum - r.outSum);
                sum += value;
            }
            EXPECT_EQ(sum, closing);
            EXPECT_EQ(table.rows.back().value(0), orv::tr("rep.exp.total"));
            EXPECT_EQ(plainNumber(table.rows.back()[closeAt], mark), closing)
                << "the column sums to its own total";

            const std::vector<Json> sheet = sheetRows((*read)[xlsxPath.toStdString()]);
            const qsizetype sheetHead = sheetRowStarting(sheet, orv::tr("stock.col.code"));
            ASSERT_NE(sheetHead, -1);
            const std::vector<Json> lines = sheetTableAfter(sheet, sheetHead);
            // One more than the items for the total, whose quantity cell is not checked, as the
            // loop stops before it.
            ASSERT_EQ(lines.size(), expected.size() + 1);
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                const Json &qty = lines[i][std::size_t(openQtyAt)];
                ASSERT_TRUE(qty.is_object());
                EXPECT_EQ(jsonText(qty["t"]), u"n") << "a quantity is a number cell";
            }
        }
    }
}

// The yearly report's workbook keeps the tiyin the screen shows: every figure of the cash flow is a
// number cell equal to the screen's figure, and one with tiyin carries a format of two decimals (the
// year's expenses, as 54 393 831,13). Month names ("January 2026", "Январь 2026") stay texts in every
// file: a text cell in the workbook, the screen's own words in the CSV (no mark added before or
// inside them), in the yearly report's headings and in the payroll fund's rows.
TEST_F(ReadExports, TheYearsFiguresKeepTiyinAndMonthNamesStayText)
{
    const Json year{{"year", 2026}};
    ExportReaders readers;
    struct Made
    {
        AppLang lang;
        YearlyReport report;
        PayrollFund fund;
        QString yearCsv, yearXlsx, fundCsv, fundXlsx;
    };
    std::vector<Made> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        // The report and the fund are read through the API under the same guard as the files, so
        // figures and labels can be compared with files made a moment later.
        Made m{lang, awaitTask(api.yearlyReport(2026)), awaitTask(api.payrollFund(2026)), {}, {}, {}, {}};
        const QString stem = QStringLiteral("-%1").arg(code(lang));
        m.yearCsv = readers.add(QStringLiteral("year") + stem + QStringLiteral(".csv"),
                                file(QStringLiteral("report_yearly"), QStringLiteral("csv"), year), QStringLiteral("csv"),
                                separatorOf(lang));
        m.yearXlsx = readers.add(QStringLiteral("year") + stem + QStringLiteral(".xlsx"),
                                 file(QStringLiteral("report_yearly"), QStringLiteral("xlsx"), year), QStringLiteral("xlsx"));
        m.fundCsv = readers.add(QStringLiteral("fund") + stem + QStringLiteral(".csv"),
                                file(QStringLiteral("payroll_fund"), QStringLiteral("csv"), year), QStringLiteral("csv"),
                                separatorOf(lang));
        m.fundXlsx = readers.add(QStringLiteral("fund") + stem + QStringLiteral(".xlsx"),
                                 file(QStringLiteral("payroll_fund"), QStringLiteral("xlsx"), year), QStringLiteral("xlsx"));
        made.push_back(std::move(m));
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const Made &m : made) {
        LangGuard guard(m.lang);
        SCOPED_TRACE(code(m.lang).toStdString());
        ASSERT_EQ(m.report.months.size(), 12);
        QStringList monthNames;
        for (const QString &key : m.report.months) {
            // A month's key such as 2026-01 becomes a full date, 2026-01-01, to be parsed.
            const QDate day = QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate);
            ASSERT_TRUE(day.isValid());
            monthNames << Fmt::monthYear(day.year(), day.month());
        }

        // The workbook: the month headings are texts, every figure a number equal to the screen's.
        const std::vector<Json> sheet = sheetRows((*read)[m.yearXlsx.toStdString()]);
        const qsizetype flowAt = sheetRowStarting(sheet, orv::tr("b.rep.year.flow"));
        ASSERT_NE(flowAt, -1);
        // The row below the section's title: the first cell belongs to the line labels and the
        // months fill cells 1 to 12.
        const Json &head = sheet[std::size_t(flowAt) + 1];
        for (int i = 0; i < 12; ++i) {
            const Json &cell = head[std::size_t(i) + 1];
            ASSERT_TRUE(cell.is_object()) << i;
            EXPECT_EQ(jsonText(cell["t"]), u"s") << "a month's name is a text cell: " << cell.dump();
            EXPECT_EQ(jsonText(cell["v"]), monthNames[i]);
        }
        int withTiyin = 0;
        for (const YearLine &line : m.report.lines) {
            // A masked line has no figures to compare.
            if (line.masked)
                continue;
            // The label is turned into readable words under the guard, as the sheet has the words
            // and not the stored form.
            const qsizetype at = sheetRowStarting(sheet, readableText(line.label));
            ASSERT_NE(at, -1) << line.label.toStdString();
            const Json &row = sheet[std::size_t(at)];
            std::vector<Money> figures = line.months;
            // With the year's total added last, figure i stands in cell i + 1: 0 to 11 are the
            // months and 12 the total.
            figures.push_back(line.yearTotal);
            for (std::size_t i = 0; i < figures.size(); ++i) {
                const Json &cell = row[i + 1];
                ASSERT_TRUE(cell.is_object()) << line.label.toStdString() << " " << i;
                EXPECT_EQ(jsonText(cell["t"]), u"n");
                EXPECT_EQ(sheetNumber(cell), figures[i]) << line.label.toStdString() << " " << i;
                // Counted so that the check after the loop can tell that the format was tested at
                // least once for an amount with tiyin.
                if (figures[i].tiyinAbs() != 0) {
                    ++withTiyin;
                    EXPECT_TRUE(jsonText(cell["fmt"]).contains(QStringLiteral("0.00")))
                        << Fmt::amount(figures[i]).toStdString() << " shown without its tiyin: "
                        << jsonText(cell["fmt"]).toStdString();
                }
            }
        }
        EXPECT_GT(withTiyin, 0) << "the year holds a figure with tiyin";
        const YearLine *expenses = m.report.line(QStringLiteral("expense_out"));
        ASSERT_NE(expenses, nullptr);
        // If this figure were whole, the case the workbook is tested for would not arise on this
        // line.
        EXPECT_NE(expenses->yearTotal.tiyinAbs(), 0) << "the year's expenses hold tiyin";

        // The CSV: the month headings are the screen's words, one plain value each.
        const QList<QStringList> rows = csvRows((*read)[m.yearCsv.toStdString()]);
        const qsizetype csvFlow = rowStarting(rows, orv::tr("b.rep.year.flow"));
        ASSERT_NE(csvFlow, -1);
        // Skips the label column and takes the twelve months, leaving out whatever follows them.
        EXPECT_EQ(rows[csvFlow + 1].mid(1, 12), monthNames);

        // The payroll fund's months, by name, in both files.
        ASSERT_FALSE(m.fund.months.empty());
        const std::vector<Json> fundSheet = sheetRows((*read)[m.fundXlsx.toStdString()]);
        const QList<QStringList> fundRows = csvRows((*read)[m.fundCsv.toStdString()]);
        for (const PayrollMonth &month : m.fund.months) {
            const QString name = Fmt::monthYear(month.year, month.month);
            // The name is found as the exact text of the first cell, so a mark added before it, or
            // a date in its place, gives -1.
            const qsizetype at = sheetRowStarting(fundSheet, name);
            ASSERT_NE(at, -1) << name.toStdString();
            EXPECT_EQ(jsonText(fundSheet[std::size_t(at)][0]["t"]), u"s") << name.toStdString();
            EXPECT_NE(rowStarting(fundRows, name), -1) << name.toStdString() << " is not the CSV's cell as it stands";
        }
    }
}

} // namespace export_readers_test
