// Every document and export opened by readers that did not write it (Python's csv module, openpyxl,
// qpdf, pdfinfo, pdftotext), its figures checked against sums the test makes itself from the raw
// books, in three languages: the journal over a year, customers' debts, the monthly report, both cash
// orders, the reconciliation act with a netting and a ten-digit amount, the contract and the payslip.
#include "demo_raw_key.h"
#include "api/demo/demo_contracts.h"
#include "api/demo/demo_firm.h"
#include "api/labels.h"
#include "api/models/contracts.h"
#include "api/models/nettings.h"
#include "api/models/payroll.h"
#include "api/models/search_export.h"
#include "demo_fixture.h"
#include "export_readers.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "money/format.h"
#include "write_keys.h"

#include <QRegularExpression>
#include <QUuid>

#include <map>

namespace export_readers_test {

using namespace orv;
using namespace orv::test;

constexpr AppLang kLangs[] = {AppLang::Uz, AppLang::Ru, AppLang::En};

QChar separatorOf(AppLang lang)
{
    return lang == AppLang::En ? u',' : u';';
}

QChar markOf(AppLang lang)
{
    return lang == AppLang::En ? u'.' : u',';
}

// A CSV amount as a spreadsheet of the language reads a number: digits, an ASCII minus, the language's
// decimal mark with two decimals; nothing else (no grouping, no other minus). None for anything else.
std::optional<Money> plainNumber(const QString &cell, QChar mark)
{
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(?:[.,][0-9]{2})?")));
    if (!number.match(cell).hasMatch())
        return std::nullopt;
    QString text = cell;
    if (text.contains(mark == u',' ? u'.' : u','))
        return std::nullopt;
    text.replace(mark, u'.');
    return Money::tryParse(text);
}

// A workbook number as openpyxl gives it ("1837037036.70").
Money sheetNumber(const Json &cell)
{
    return Money::parse(QString::fromStdString(cell.value("v", std::string("0"))));
}

QString jsonText(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The CSV rows as the csv module read them.
QList<QStringList> csvRows(const Json &read)
{
    QList<QStringList> out;
    for (const Json &row : read.value("rows", Json::array())) {
        QStringList cells;
        for (const Json &cell : row)
            cells << jsonText(cell);
        out << cells;
    }
    return out;
}

qsizetype rowStarting(const QList<QStringList> &rows, const QString &first, qsizetype from = 0)
{
    for (qsizetype i = from; i < rows.size(); ++i)
        if (!rows[i].isEmpty() && rows[i].front() == first)
            return i;
    return -1;
}

// The data rows of a CSV table: after its heading row, up to the blank line (or the end).
QList<QStringList> tableAfter(const QList<QStringList> &rows, qsizetype heading)
{
    QList<QStringList> out;
    for (qsizetype i = heading + 1; i < rows.size() && !(rows[i].size() <= 1 && rows[i].value(0).isEmpty()); ++i)
        out << rows[i];
    return out;
}

// A sheet's rows, from the reader's JSON.
std::vector<Json> sheetRows(const Json &read)
{
    std::vector<Json> out;
    for (const Json &row : read.value("rows", Json::array()))
        out.push_back(row);
    return out;
}

qsizetype sheetRowStarting(const std::vector<Json> &rows, const QString &first)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].empty() && rows[i][0].is_object() && jsonText(rows[i][0]["v"]) == first)
            return qsizetype(i);
    return -1;
}

QString flat(const QString &text)
{
    return QString(text).replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ').simplified();
}

class ReadExports : public DemoTest
{
protected:
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    ExportJob make(const QString &report, const QString &format, const Json &params)
    {
        return awaitTask(api.createExport(report, format, params, testWriteKey(QUuid::createUuid().toString())));
    }

    QByteArray file(const QString &report, const QString &format, const Json &params, ExportJob *job = nullptr)
    {
        const ExportJob made = make(report, format, params);
        EXPECT_EQ(awaitTask(api.exportStatus(made.id)).status, ExportStatus::Done);
        if (job)
            *job = made;
        return awaitTask(api.exportDownload(made.id));
    }
};

// The journal over a year: every entry of the books in the period once, each value in its own cell,
// amounts a spreadsheet sums to the file's own total, dates a spreadsheet reads as dates, and a PDF
// where no amount breaks.
TEST_F(ReadExports, TheJournalOverAYear)
{
    const QDate to = clock.now().date();
    const QDate from = to.addYears(-1).addDays(1);
    // The raw books: what the journal must hold for the year.
    Money rawIn;
    Money rawOut;
    std::map<QString, const MoneyRecord *> byNumber;
    bool anyNegative = false;
    for (const MoneyRecord &r : ledger().records(orv::test::raw())) {
        if (r.date.date() < from || r.date.date() > to)
            continue;
        (r.direction == Direction::Inflow ? rawIn : rawOut) += r.amount;
        byNumber[r.number] = &r;
        anyNegative = anyNegative || r.amount.isNegative();
    }
    ASSERT_GT(byNumber.size(), 200u) << "a year of books";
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
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";

    for (const Made &m : made) {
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
        const qsizetype inAt = heading.indexOf(orv::tr("money.col.in"));
        const qsizetype outAt = heading.indexOf(orv::tr("money.col.out"));
        const qsizetype numberAt = heading.indexOf(orv::tr("demo.export.col.number"));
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
            const auto found = byNumber.find(row[numberAt]);
            ASSERT_NE(found, byNumber.end()) << row[numberAt].toStdString();
            const MoneyRecord &r = *found->second;
            EXPECT_EQ(QDate::fromString(row[0], Qt::ISODate), r.date.date());
            const QString cell = row[r.direction == Direction::Inflow ? inAt : outAt];
            const std::optional<Money> amount = plainNumber(cell, markOf(m.lang));
            ASSERT_TRUE(amount) << "a number a spreadsheet sums: " << cell.toStdString();
            EXPECT_EQ(*amount, r.amount);
            EXPECT_TRUE(row[r.direction == Direction::Inflow ? outAt : inAt].isEmpty());
            sawMinus = sawMinus || cell.startsWith(u'-');
            (r.direction == Direction::Inflow ? sumIn : sumOut) += *amount;
            for (const QString &c : row)
                EXPECT_FALSE(c.contains(u'\n') || c.contains(QChar(0x2212)) || c.contains(QChar(0x00A0)))
                    << "one plain value per cell: " << c.toStdString();
        }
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
        EXPECT_EQ(jsonText(book["freeze"]), QStringLiteral("A%1").arg(sheetHead + 2)) << "the heading row stays in view";
        EXPECT_TRUE(jsonText(book["filter"]).startsWith(QStringLiteral("A%1:").arg(sheetHead + 1)));
        Money bookIn;
        for (std::size_t i = std::size_t(sheetHead) + 1; i + 1 < sheet.size(); ++i) {
            const Json &row = sheet[i];
            ASSERT_TRUE(row[0].is_object());
            EXPECT_EQ(jsonText(row[0]["t"]), u"d") << "a date cell";
            const Json &cell = row[std::size_t(inAt)];
            if (!cell.is_object())
                continue;
            EXPECT_EQ(jsonText(cell["t"]), u"n");
            const Money v = sheetNumber(cell);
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
    std::map<QString, Owed> raw;
    Money rawDebt;
    for (const Counterparty &c : ledger().customers) {
        Owed o;
        for (const FakeOrder &order : ledger().orders) {
            if (order.custId != c.id)
                continue;
            if (order.paid > order.total)
                o.advance += order.paid - order.total;
            if (order.total > order.paid) {
                o.debt += order.total - order.paid;
                if (order.due && *order.due < today)
                    o.overdue += order.total - order.paid;
            }
        }
        if (!o.debt.isZero() || !o.advance.isZero()) {
            raw[c.name] = o;
            rawDebt += o.debt;
        }
    }
    ASSERT_GT(raw.size(), 5u);
    Json params = ListQuery(1, 25).toExportParams();
    params["as_of"] = today.toString(Qt::ISODate).toStdString();

    ExportReaders readers;
    std::vector<std::tuple<AppLang, QString, QString, QString>> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        made.emplace_back(lang,
                          readers.add(QStringLiteral("debts-%1.csv").arg(code(lang)),
                                      file(QStringLiteral("customer_debts"), QStringLiteral("csv"), params),
                                      QStringLiteral("csv"), separatorOf(lang)),
                          readers.add(QStringLiteral("debts-%1.xlsx").arg(code(lang)),
                                      file(QStringLiteral("customer_debts"), QStringLiteral("xlsx"), params),
                                      QStringLiteral("xlsx")),
                          readers.add(QStringLiteral("debts-%1.pdf").arg(code(lang)),
                                      file(QStringLiteral("customer_debts"), QStringLiteral("pdf"), params),
                                      QStringLiteral("pdf"), u';', {QStringLiteral("text")}));
    }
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
            const auto found = raw.find(row.front());
            ASSERT_NE(found, raw.end()) << row.front().toStdString();
            EXPECT_EQ(plainNumber(row[debtAt], markOf(lang)), found->second.debt) << row.front().toStdString();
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
        for (std::size_t i = std::size_t(sheetHead) + 1; i + 1 < sheet.size(); ++i)
            bookSum += sheetNumber(sheet[i][std::size_t(debtAt)]);
        EXPECT_EQ(bookSum, rawDebt);
        // A zero overdue shows a dash and stays the number 0.
        EXPECT_TRUE(jsonText(sheet[std::size_t(sheetHead) + 1][std::size_t(overdueAt)]["fmt"]).contains(QChar(0x2014)));

        const Json &pdf = (*read)[pdfPath.toStdString()];
        EXPECT_TRUE(pdf["check"].get<bool>());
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
    const QDate last = first.addMonths(1).addDays(-1);
    std::map<QDate, std::pair<Money, Money>> rawDays;
    Money rawIn;
    Money rawOut;
    for (const MoneyRecord &r : ledger().records(orv::test::raw())) {
        const QDate day = r.date.date();
        if (day < first || day > last || r.operationType == OperationType::TransferIn ||
            r.operationType == OperationType::TransferOut)
            continue;
        auto &[in, out] = rawDays[day];
        (r.direction == Direction::Inflow ? in : out) += r.amount;
        (r.direction == Direction::Inflow ? rawIn : rawOut) += r.amount;
    }
    ASSERT_FALSE(rawIn.isZero());
    const Json params{{"month", "2026-02"}};
    ExportReaders readers;
    std::vector<std::tuple<AppLang, QString, QString, QString>> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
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
        const QList<QStringList> days = tableAfter(rows, daysHead + 1);
        ASSERT_EQ(days.size(), first.daysInMonth() + 1);
        Money sumIn;
        for (qsizetype i = 0; i + 1 < days.size(); ++i) {
            const QDate day = QDate::fromString(days[i][0], Qt::ISODate);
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
        const auto figure = [&](const char *key) {
            const qsizetype at = rowStarting(figures, orv::tr(key));
            return at < 0 ? std::optional<Money>() : plainNumber(figures[at].value(3), mark);
        };
        EXPECT_EQ(figure("rep.totalIn"), rawIn);
        EXPECT_EQ(figure("rep.totalOut"), rawOut);
        ASSERT_TRUE(figure("rep.opening") && figure("rep.closing"));
        EXPECT_EQ(*figure("rep.opening") + rawIn - rawOut, *figure("rep.closing"));
        EXPECT_EQ(figure("b.rep.net"), rawIn - rawOut);

        // The money in by type sums to the month's money in.
        const qsizetype byType = rowStarting(rows, orv::tr("rep.byCategoryIn"));
        ASSERT_NE(byType, -1);
        const QList<QStringList> types = tableAfter(rows, byType + 1);
        Money typesIn;
        for (qsizetype i = 0; i + 1 < types.size(); ++i)
            typesIn += plainNumber(types[i][1], mark).value_or(Money());
        EXPECT_EQ(typesIn, rawIn);

        const std::vector<Json> sheet = sheetRows((*read)[xlsxPath.toStdString()]);
        const qsizetype sheetDays = sheetRowStarting(sheet, orv::tr("rep.cashflow"));
        ASSERT_NE(sheetDays, -1);
        Money bookIn;
        for (int i = 0; i < first.daysInMonth(); ++i) {
            const Json &row = sheet[std::size_t(sheetDays) + 2 + std::size_t(i)];
            EXPECT_EQ(jsonText(row[0]["t"]), u"d");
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
    const Money amount = Money::fromMinor(5130000000);
    const MoneyRecord in =
        frame().ledger.addRecord(orv::test::raw(), FakeData::cashbox1(), amount, QStringLiteral("mart"),
                                 today, OperationType::CustomerIn, x);
    const MoneyRecord out = frame().ledger.addRecord(orv::test::raw(), FakeData::bank3(), amount, QString(),
                                                     today, OperationType::OtherOut, PostingExtras{});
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
            const QByteArray pdf = awaitTask(api.receiptPdf(r->id));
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
    ReconAct &saved = frame().pack.reconActs.back();
    ASSERT_EQ(saved.id, act.id);
    if (std::none_of(saved.lines.begin(), saved.lines.end(), [&n](const ReconLine &l) { return l.doc == n.number; })) {
        ReconLine line;
        line.date = n.date;
        line.doc = n.number;
        line.description = QStringLiteral("Oʻzaro hisob");
        line.credit = netted;
        line.balance = saved.closing - netted;
        saved.lines.push_back(line);
        saved.credit += netted;
        saved.closing -= netted;
    }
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
        const QRegularExpressionMatch m = opening.match(layout);
        EXPECT_TRUE(m.hasMatch() && m.captured(1).trimmed() == orv::tr("demo.doc.act.openingRow")) << layout.toStdString();
        // Each line's words in the language it is printed in, the netting among them.
        const QString plain = flat(jsonText(pdf["plain"]));
        EXPECT_TRUE(plain.contains(n.number));
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.doc.act.netting", {{"party", n.supplier.name}}))));
        EXPECT_TRUE(plain.contains(flat(orv::tr("demo.act.sale", {{"item", o.item}}))));
        EXPECT_TRUE(plain.contains(payment.number));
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
        if (contract.pdfStatus != u"ready")
            continue;
        const ContractRow row = demoContractRow(frame(), contract);
        const Counterparty *buyer = ledger().customer(row.customerId);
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
    const auto ready = std::find_if(demoContracts(frame()).begin(), demoContracts(frame()).end(),
                                    [](const DemoContract &c) { return c.pdfStatus == u"ready"; });
    ASSERT_NE(ready, demoContracts(frame()).end());
    const ReconAct act = awaitTask(api.createReconAct(QDate(2026, 1, 1), ledger().customers.front().id,
                                                      testWriteKey(QStringLiteral("info-act")), QDate(2026, 3, 1),
                                                      QStringLiteral("customer")));
    ASSERT_TRUE(act.id);
    ExportReaders readers;
    std::vector<std::tuple<AppLang, QString, QString>> made;
    for (const AppLang lang : kLangs) {
        LangGuard guard(lang);
        const ContractRow row = demoContractRow(frame(), *ready);
        made.emplace_back(lang, orv::tr("demo.doc.payslip.title"),
                          readers.add(QStringLiteral("payslip-%1.pdf").arg(code(lang)),
                                      awaitTask(api.payslipPdf(salary.id)), QStringLiteral("pdf"), u';', {QStringLiteral("info"), QStringLiteral("plain")}));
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
        EXPECT_TRUE(flat(jsonText(pdf["plain"])).contains(flat(title)));
    }
}

// Every report a screen offers as a file is made from its rows in each format and language, under a
// name of its own in each language, so an export in another language never asks to replace one.
TEST_F(ReadExports, EveryScreensReportExportsUnderItsOwnName)
{
    ListQuery month(1, 25);
    month.from = QDate(2026, 3, 1);
    month.to = QDate(2026, 3, 18);
    const Json listed = month.toExportParams();
    Json asOf = ListQuery(1, 25).toExportParams();
    asOf["as_of"] = "2026-03-18";
    Json book = listed;
    book["account"] = FakeData::bank3().key().toStdString();
    book["from"] = "2026-03-01";
    book["to"] = "2026-03-18";
    const struct
    {
        const char *report;
        Json params;
        bool admin;
    } reports[] = {
        {"money", listed, false},
        {"cashbook", book, false},
        {"customer_debts", asOf, false},
        {"supplier_debts", asOf, false},
        {"expenses", listed, false},
        {"advances", listed, false},
        {"payroll_month", Json{{"month", "2026-02"}}, false},
        {"aging", asOf, false},
        {"report_daily", Json{{"date", "2026-03-17"}}, false},
        {"report_monthly", Json{{"month", "2026-03"}}, false},
        {"report_yearly", Json{{"year", 2026}}, false},
        {"payroll_fund", Json{{"year", 2026}}, false},
        {"expense_analysis", Json{{"from", "2025-04"}, {"to", "2026-03"}}, false},
        {"nettings", listed, false},
        {"cash_handovers", listed, false},
        {"accountable_advances", listed, false},
        {"expense_templates", Json::object(), false},
        {"collections", Json::object(), false},
        {"contracts", listed, false},
        {"customers", asOf, false},
        {"admin_users", Json::object(), true},
        {"admin_cashboxes", Json::object(), true},
        {"admin_devices", Json::object(), true},
        {"admin_audit", Json::object(), true},
    };
    ExportReaders readers;
    std::vector<std::tuple<QString, AppLang, QString>> made; // report, language, the CSV's path
    for (const bool admin : {false, true}) {
        if (admin)
            unlockAs(QStringLiteral("direktor"));
        for (const auto &r : reports) {
            if (r.admin != admin)
                continue;
            const QString report = QString::fromLatin1(r.report);
            SCOPED_TRACE(r.report);
            std::set<QString> names;
            for (const AppLang lang : kLangs) {
                LangGuard guard(lang);
                ExportJob job;
                const QByteArray csv = file(report, QStringLiteral("csv"), r.params, &job);
                names.insert(job.fileName.section(u'.', 0, -2));
                EXPECT_TRUE(job.fileName.endsWith(u".csv"));
                // The name the program saves under is the server's whole: no separator cuts it down.
                EXPECT_EQ(job.saveName(report, QStringLiteral("csv")).toStdString(), job.fileName.toStdString());
                made.emplace_back(report, lang,
                                  readers.add(QStringLiteral("%1-%2.csv").arg(report, code(lang)), csv,
                                              QStringLiteral("csv"), separatorOf(lang)));
                // The same rows as a workbook and a PDF, as their readers open them.
                if (lang == AppLang::Ru) {
                    const QByteArray pdf = file(report, QStringLiteral("pdf"), r.params);
                    readers.add(QStringLiteral("%1.pdf").arg(report), pdf, QStringLiteral("pdf"));
                    const QByteArray xlsx = file(report, QStringLiteral("xlsx"), r.params);
                    readers.add(QStringLiteral("%1.xlsx").arg(report), xlsx, QStringLiteral("xlsx"));
                }
            }
            EXPECT_EQ(names.size(), 3u) << "a name of its own in each language";
        }
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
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
    for (const auto &[report, lang, path] : made) {
        SCOPED_TRACE(report.toStdString() + " " + code(lang).toStdString());
        const QList<QStringList> rows = csvRows((*read)[path.toStdString()]);
        ASSERT_GE(rows.size(), 4);
        // A title, what it covers, who made it, then the tables.
        EXPECT_EQ(rows[0].size(), 1);
        EXPECT_FALSE(rows[0].value(0).isEmpty());
        const QString words = rows[0].value(0) + rows[1].value(0);
        if (lang != AppLang::Uz) {
            EXPECT_FALSE(words.contains(QChar(0x02BB)) || words.contains(QChar(0x02BC))) << words.toStdString();
        }
        if (lang == AppLang::En) {
            EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]")))) << words.toStdString();
        }
    }
}

} // namespace export_readers_test
