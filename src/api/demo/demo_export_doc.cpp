#include "api/demo/demo_export_doc.h"

#include "api/demo/demo_pdf.h"
#include "api/demo/demo_xlsx.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "money/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orv {

qint64 ExportDoc::rows() const
{
    qint64 n = 0;
    for (const ExportSection &s : sections)
        n += qint64(s.rows.size());
    return n;
}

QChar exportCsvSeparator()
{
    return L10n::lang() == AppLang::En ? u',' : u';';
}

QChar exportDecimalMark()
{
    return L10n::lang() == AppLang::En ? u'.' : u',';
}

QString exportPlainAmount(const Money &amount, QChar decimalMark)
{
    QString out = amount.abs().toDecimalString();
    if (out.endsWith(QStringLiteral(".00")))
        out.chop(3);
    out.replace(u'.', decimalMark);
    return amount.isNegative() ? u'-' + out : out;
}

int exportMeasureDecimals(double value, int decimals)
{
    if (decimals >= 0)
        return decimals;
    return value == std::floor(value) ? 0 : 2;
}

namespace {

// A measure's digits with `decimals` after the point, halves away from zero, the sign apart: "-",
// "1234", "5" for -1234.5 with one decimal. Not a number or an endless one gives none.
struct MeasureDigits
{
    bool negative = false;
    QString whole;
    QString fraction;
};

std::optional<MeasureDigits> measureDigits(double value, int decimals)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return std::nullopt;
    const QString text = QString::number(std::fabs(value), 'f', decimals);
    MeasureDigits out;
    out.whole = text.section(u'.', 0, 0);
    out.fraction = text.section(u'.', 1, 1);
    // A value that rounds to nothing carries no minus.
    out.negative = value < 0 && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return out;
}

// A measure as a CSV holds it: no grouping, an ASCII minus, the language's decimal mark.
QString exportPlainMeasure(double value, int decimals, QChar mark)
{
    const std::optional<MeasureDigits> d = measureDigits(value, exportMeasureDecimals(value, decimals));
    if (!d)
        return QString();
    return (d->negative ? QStringLiteral("-") : QString()) + d->whole +
           (d->fraction.isEmpty() ? QString() : mark + d->fraction);
}

// A measure as the screen shows it: grouped with no-break spaces, a comma before the decimals.
QString exportShownMeasure(double value, int decimals)
{
    const std::optional<MeasureDigits> d = measureDigits(value, exportMeasureDecimals(value, decimals));
    if (!d)
        return QStringLiteral("\u2014");
    return (d->negative ? QStringLiteral("-") : QString()) + Fmt::group(BigInt(d->whole.toStdString())) +
           (d->fraction.isEmpty() ? QString() : u',' + d->fraction);
}

} // namespace

bool exportRunsAsFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first == u'=' || first == u'@' || first == u'\t' || first == u'\r')
        return true;
    if (first != u'+' && first != u'-')
        return false;
    // After a sign, a number or a phone ("+998 90 123 45 67", "-5", "-12,5") is only itself; anything
    // else (a letter, an operator, a bracket, a reference) could make a formula.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!(c >= u'0' && c <= u'9') && c != u' ' && c != u'.' && c != u',' && c != QChar(0x00A0))
            return true;
    }
    return false;
}

namespace {

// A text a spreadsheet would run as a formula is written with an apostrophe before it, so a name
// someone typed stays a name; ordinary values (a phone number, a negative figure) are written as they
// are, with no mark a reader would see. A month's name ("January 2026", "Январь 2026") is written as
// the screen shows it too: a CSV has no way to say "text" to a spreadsheet that guesses dates, and
// every way round it (a formula, a leading apostrophe, an invisible character) changes the value
// other readers get. The workbook, the file made for spreadsheets, keeps it a text cell.
QString exportCsvText(const QString &text)
{
    return exportRunsAsFormula(text) ? u'\'' + text : text;
}

QString exportCsvCell(const ExportValue &value, const ExportColumn &column, QChar separator, QChar mark)
{
    QString text;
    if (const auto *t = std::get_if<QString>(&value))
        text = exportCsvText(*t);
    else if (const auto *day = std::get_if<QDate>(&value))
        text = day->isValid() ? day->toString(Qt::ISODate) : QString();
    else if (const auto *time = std::get_if<QTime>(&value))
        text = time->isValid() ? time->toString(QStringLiteral("HH:mm")) : QString();
    else if (const auto *amount = std::get_if<Money>(&value))
        text = exportPlainAmount(*amount, mark);
    else if (const auto *count = std::get_if<qint64>(&value))
        text = QString::number(*count);
    else if (const auto *measure = std::get_if<ExportMeasure>(&value))
        text = exportPlainMeasure(measure->value, column.decimals, mark);
    if (text.contains(separator) || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r') ||
        text.startsWith(u' ') || text.endsWith(u' ')) {
        text.replace(u'"', QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

// A cell as the screen and the PDF show it.
QString exportShownCell(const ExportValue &value, const ExportColumn &column)
{
    if (const auto *t = std::get_if<QString>(&value))
        return *t;
    if (const auto *day = std::get_if<QDate>(&value))
        return day->isValid() ? Fmt::date(*day) : QString();
    if (const auto *time = std::get_if<QTime>(&value))
        return time->isValid() ? time->toString(QStringLiteral("HH:mm")) : QString();
    if (const auto *amount = std::get_if<Money>(&value))
        return column.dashZero && amount->isZero() ? QStringLiteral("\u2014") : Fmt::amount(*amount);
    if (const auto *count = std::get_if<qint64>(&value))
        return QString::number(*count);
    if (const auto *measure = std::get_if<ExportMeasure>(&value))
        return exportShownMeasure(measure->value, column.decimals);
    return {};
}

} // namespace

QByteArray exportDocCsv(const ExportDoc &doc)
{
    const QChar separator = exportCsvSeparator();
    const QChar mark = exportDecimalMark();
    QStringList lines;
    const auto line = [&](const std::vector<ExportValue> &cells, const QList<ExportColumn> &columns) {
        QStringList out;
        for (std::size_t c = 0; c < cells.size(); ++c)
            out.append(exportCsvCell(cells[c], columns.value(qsizetype(c)), separator, mark));
        lines.append(out.join(separator));
    };
    // What the file is and what it covers stand above the tables, one value a line.
    line({doc.title}, {});
    for (const QString &s : doc.scope)
        line({s}, {});
    for (const ExportSection &section : doc.sections) {
        lines.append(QString());
        if (!section.heading.isEmpty())
            line({section.heading}, {});
        std::vector<ExportValue> head;
        for (const ExportColumn &c : section.columns)
            head.emplace_back(c.heading);
        line(head, {});
        for (const auto &row : section.rows)
            line(row, section.columns);
        if (section.total)
            line(*section.total, section.columns);
    }
    // UTF-8 with a byte order mark: spreadsheet programs then read Cyrillic and oʻ.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QByteArray exportDocXlsx(const ExportDoc &doc)
{
    XlsxSheet sheet;
    sheet.name = doc.title;
    sheet.title = doc.title;
    sheet.author = doc.author;
    sheet.created = doc.created;
    sheet.rows.push_back({XlsxCell{doc.title, XlsxLook::Title}});
    for (const QString &s : doc.scope)
        sheet.rows.push_back({XlsxCell{s, XlsxLook::Note}});
    std::size_t columns = 0;
    for (const ExportSection &section : doc.sections)
        columns = std::max<std::size_t>(columns, std::size_t(section.columns.size()));
    // Widths in characters, from the widest value shown in each column.
    std::vector<double> widths(columns, 8);
    for (const ExportSection &section : doc.sections) {
        sheet.rows.emplace_back();
        if (!section.heading.isEmpty())
            sheet.rows.push_back({XlsxCell{section.heading, XlsxLook::Section}});
        std::vector<XlsxCell> head;
        for (qsizetype c = 0; c < section.columns.size(); ++c) {
            const QString &h = section.columns[c].heading;
            head.push_back({h, XlsxLook::Strong});
            for (const QString &word : h.split(u' '))
                widths[std::size_t(c)] = std::max(widths[std::size_t(c)], double(word.size()) + 2);
        }
        sheet.rows.push_back(std::move(head));
        // A single table keeps its heading row in view and can be filtered and sorted.
        if (doc.sections.size() == 1) {
            sheet.frozenRows = int(sheet.rows.size());
            sheet.filter = std::pair<int, int>{int(sheet.rows.size()), int(sheet.rows.size() + section.rows.size())};
        }
        const auto add = [&](const std::vector<ExportValue> &row, XlsxLook look) {
            std::vector<XlsxCell> cells;
            for (std::size_t c = 0; c < row.size(); ++c) {
                const ExportColumn column = section.columns.value(qsizetype(c));
                cells.push_back({row[c], look, column.dashZero, column.decimals});
                double shown = 0;
                for (const QString &part : exportShownCell(row[c], column).split(u'\n'))
                    shown = std::max(shown, double(part.size()));
                if (c < widths.size())
                    widths[c] = std::min(60.0, std::max(widths[c], shown + 2));
            }
            sheet.rows.push_back(std::move(cells));
        };
        for (const auto &row : section.rows)
            add(row, XlsxLook::Plain);
        if (section.total)
            add(*section.total, XlsxLook::Strong);
    }
    sheet.widths = std::move(widths);
    return demoXlsx(sheet);
}

namespace {

QList<PdfColumn> exportPdfColumns(const ExportSection &section)
{
    QList<PdfColumn> out;
    for (const ExportColumn &c : section.columns) {
        const bool number =
            c.kind == ExportKind::Amount || c.kind == ExportKind::Count || c.kind == ExportKind::Measure;
        out.append({c.heading, 1, number, c.kind != ExportKind::Text});
    }
    return out;
}

std::vector<PdfRow> exportPdfRows(const ExportSection &section)
{
    std::vector<PdfRow> rows;
    const auto add = [&](const std::vector<ExportValue> &row, bool strong) {
        PdfRow out{{}, strong};
        for (std::size_t c = 0; c < row.size(); ++c)
            out.cells.append(exportShownCell(row[c], section.columns.value(qsizetype(c))));
        rows.push_back(std::move(out));
    };
    for (const auto &row : section.rows)
        add(row, false);
    if (section.total)
        add(*section.total, true);
    return rows;
}

} // namespace

QByteArray exportDocPdf(const ExportDoc &doc)
{
    // Portrait while every table keeps readable type there and its texts whole; landscape before the
    // type gets small or names break over lines that a wider page keeps on one.
    PdfPaper paper = PdfPaper::Portrait;
    for (const ExportSection &section : doc.sections) {
        const QList<PdfColumn> columns = exportPdfColumns(section);
        const std::vector<PdfRow> rows = exportPdfRows(section);
        const std::optional<double> size =
            PdfDocument::tableTypeSize(columns, rows, PdfDocument::textWidthOf(PdfPaper::Portrait));
        const bool wrapsInPortrait = PdfDocument::tableNaturalWidth(columns, rows, 8) >
                                     PdfDocument::textWidthOf(PdfPaper::Portrait);
        const bool wholeInLandscape = PdfDocument::tableNaturalWidth(columns, rows, 8) <=
                                      PdfDocument::textWidthOf(PdfPaper::Landscape);
        if (!size || *size < 7 || (wrapsInPortrait && wholeInLandscape))
            paper = PdfPaper::Landscape;
    }
    PdfDocument pdf(doc.title, paper);
    pdf.setInfo({doc.author, doc.created});
    for (const QString &s : doc.scope)
        pdf.note(s);
    pdf.space(4);
    for (const ExportSection &section : doc.sections) {
        if (!section.heading.isEmpty())
            pdf.heading(section.heading);
        pdf.table(exportPdfColumns(section), exportPdfRows(section));
        pdf.space(6);
    }
    return pdf.bytes();
}

QByteArray exportDocFile(const ExportDoc &coded, const QString &format)
{
    // A file speaks the request's language: what the demo keeps coded (a seeded category, a comment
    // it wrote) is written out in words; what people typed stays as typed.
    ExportDoc doc = coded;
    for (ExportSection &section : doc.sections) {
        const auto words = [](std::vector<ExportValue> &row) {
            for (ExportValue &value : row)
                if (auto *text = std::get_if<QString>(&value))
                    *text = readableText(*text);
        };
        for (std::vector<ExportValue> &row : section.rows)
            words(row);
        if (section.total)
            words(*section.total);
    }
    if (format == u"pdf")
        return exportDocPdf(doc);
    if (format == u"csv")
        return exportDocCsv(doc);
    return exportDocXlsx(doc);
}

} // namespace orv
