#pragma once

#include "money/money.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// A cell of a sheet: an amount is written as a number shown with grouped thousands and two decimals,
// anything else as the text it is.
struct XlsxCell
{
    QString text;
    std::optional<Money> amount;
    bool strong = false;
};

// A workbook of one sheet, as a spreadsheet program opens it: the office XML parts in a zip archive
// (stored, not compressed). The first row is the heading row and stays frozen when scrolling.
QByteArray demoXlsx(const QString &sheetName, const QStringList &headings,
                    const std::vector<std::vector<XlsxCell>> &rows, const std::vector<double> &widths);

} // namespace orv
