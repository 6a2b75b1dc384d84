#pragma once

#include "api/demo/demo_close_state.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

class DemoFrame;

// The statement reader's rules beside the shared ones of demo_close_state.h (demoParseImport and friends).

// The 13 statement fields a column mapping may name, in the order the import lists them.
const QStringList &demoMappingFields();

// A statement day: d.M.yyyy (one or two digits for day and month) or yyyy-MM-dd, ASCII digits only,
// surrounding white space ignored; the month 1 to 12 and the day within the month.
std::optional<QDate> demoStatementDay(QStringView text);

// The largest amount the program shows has 15 integer digits (and two decimals), as the amount field.
constexpr qsizetype kDemoAmountMaxDigits = 15;
// Whether the text, read as the shared amount reading reads it, has more integer digits than that
// (leading zeros not counted). One pass over the text, however long.
bool demoAmountBeyondCap(QStringView text);

// A statement amount: the shared amount reading, except that an amount with more than two decimals
// is no amount (a bank never writes tiyin fractions; "1,500" is not read as 1.50), and neither is
// one beyond the cap above.
std::optional<Money> demoStatementAmount(QStringView text);
// A declared balance ("#opening", "#closing"): the shared amount reading within the same cap.
std::optional<Money> demoStatementBalance(QStringView text);

// Reads the balances the metadata declares ("opening", "closing") into the import. The file's read
// calls it once; the reads of the import and the reconciliation take the balances as read.
void demoReadDeclaredBalances(DemoImport &import);

// The most data rows a statement may hold; a longer one is refused at upload (IMPORT_TOO_MANY_ROWS).
constexpr qsizetype kDemoStatementMaxRows = 100000;
// Whether the file holds more data rows (non-blank lines after the header) than that. Counts without
// keeping the lines, and stops at the first row beyond the cap.
bool demoStatementTooLong(const QByteArray &bytes);

// One line of a statement split at the separator. Quotes follow RFC 4180 within the line: a field
// that starts with a quote runs to its closing quote, "" inside it is one quote, and separators
// inside it are text. `wellFormed` is false for a quote left open or text after a closing quote.
// With `maxParts`, the line is split into that many parts at most: the rest of the line, unsplit,
// is `rest` (a line of millions of separators costs no more than its text).
struct DemoCsvLine
{
    QStringList parts;
    bool wellFormed = true;
    std::optional<QStringView> rest;
};
DemoCsvLine demoSplitCsvLine(QStringView line, QChar separator, qsizetype maxParts = 0);

// The widest header a statement may have; columns beyond it are not read.
constexpr qsizetype kDemoStatementMaxColumns = 200;

// The committed lines by deduplication key: the import id and row number of the first line of a key.
using DemoLineKeys = QHash<QString, std::pair<qint64, int>>;
DemoLineKeys demoLineKeys(const std::vector<DemoBankLine> &lines);
// Turns a row whose key a committed line already carries into a duplicate of that line.
bool demoMarkCommittedDuplicate(DemoImportRow &row, const DemoLineKeys &keys);

// The demo's two bank accounts: 3, and every other id stands for 4.
QString demoBankAccountNumber(qint64 accountId);

} // namespace orv
