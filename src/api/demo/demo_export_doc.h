#pragma once

#include "money/money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <variant>
#include <vector>

namespace orv {

// What a column holds. Each kind is written the way its reader needs it: a PDF prints it as the screen
// shows it; a CSV writes plain values (ISO dates, amounts without grouping, an ASCII minus, the decimal
// mark of the language); a workbook writes dates as date cells and amounts as numbers. A measure is a
// number that is not money (a quantity in stock, a share in percent).
enum class ExportKind { Text, Date, Time, Amount, Count, Measure };

// A measure's value.
struct ExportMeasure
{
    double value = 0;
};

// One value of a cell: nothing, a text, a day, a time of day, an amount, a count or a measure.
using ExportValue = std::variant<std::monostate, QString, QDate, QTime, Money, qint64, ExportMeasure>;

struct ExportColumn
{
    QString heading;
    ExportKind kind = ExportKind::Text;
    // The screen shows a dash for a zero amount here (the file still holds the number 0).
    bool dashZero = false;
    // A measure's decimals as the screen shows them: a fixed number, or (below 0) none for a whole
    // number and two for any other.
    int decimals = -1;
};

// A table of a report: an optional heading over it, its columns, its rows and an optional total line
// (its first cell the label).
struct ExportSection
{
    QString heading;
    QList<ExportColumn> columns;
    std::vector<std::vector<ExportValue>> rows;
    std::optional<std::vector<ExportValue>> total;
};

// A report as the screen shows it, ready to be written in any format: its title, what it covers (the
// period, the filters and the search, one line each) and its tables. `stem` names the file in the
// request's language; `rows` counts the data rows of all tables.
struct ExportDoc
{
    QString title;
    QStringList scope;
    std::vector<ExportSection> sections;
    QString stem;
    // Who made the file and when, for the PDF's information and the workbook's properties.
    QString author;
    QDateTime created;

    qint64 rows() const;
};

// The file of a report in a format: "csv", "pdf", anything else a workbook.
QByteArray exportDocFile(const ExportDoc &doc, const QString &format);

// The three writers, each over the same rows.
QByteArray exportDocCsv(const ExportDoc &doc);
QByteArray exportDocXlsx(const ExportDoc &doc);
QByteArray exportDocPdf(const ExportDoc &doc);

// The separator and the decimal mark a spreadsheet program of the request's language expects: ";" and
// "," in Uzbek and Russian, "," and "." in English.
QChar exportCsvSeparator();
QChar exportDecimalMark();

// Whether a spreadsheet opening a CSV could run a text as a formula: one that starts with "=", "@", a
// tab or a carriage return, or with "+" or "-" and more than a number after it. A phone number
// ("+998 90 123 45 67") or a negative figure cannot.
bool exportRunsAsFormula(const QString &text);

// An amount as a CSV holds it: no grouping, an ASCII minus, the decimals only when there are tiyin.
QString exportPlainAmount(const Money &amount, QChar decimalMark);

// The decimals a measure is written with in a column of `decimals` (see ExportColumn): 0 for a whole
// number and 2 for any other when the column fixes none.
int exportMeasureDecimals(double value, int decimals);

} // namespace orv
