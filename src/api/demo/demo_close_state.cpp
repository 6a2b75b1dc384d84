/*
 * Derives what the close state does not store: how far a bank line is linked, the text of a
 * statement cell, and records by id. The status of a line rests on its matched sum, and a cell
 * lookup by header ends in the row's own lookup by column.
 */
#include "api/demo/demo_close_state.h"

#include <algorithm>

namespace orv {

// Links that were undone stay in the list with unmatchedAt set and are left out of the sum.
Money DemoBankLine::matched() const
{
    Money sum;
    for (const DemoLineMatch &m : matches)
        if (!m.unmatchedAt)
            sum = sum + m.amount;
    return sum;
}

QString DemoBankLine::status() const
{
    const Money linked = matched();
    if (linked.isZero())
        return QStringLiteral("unmatched");
    if (linked >= amount)
        return QStringLiteral("matched");
    return QStringLiteral("partial");
}

QStringView DemoImportRow::cell(qsizetype k) const
{
    if (k < 0 || std::size_t(k) >= cellEnds.size())
        return {};
    // Cell k runs from the end of cell k-1 to its own end: with ends 3, 3, 8, cell 1 is empty and
    // cell 2 covers positions 3 to 8.
    const qsizetype start = k == 0 ? 0 : cellEnds[std::size_t(k) - 1];
    return QStringView(cellText).mid(start, cellEnds[std::size_t(k)] - start);
}

void DemoImportRow::appendCell(QStringView text)
{
    cellText.append(text);
    cellEnds.push_back(qint32(cellText.size()));
}

QStringView DemoImport::cell(const DemoImportRow &row, const QString &header) const
{
    // Searched from the back, so of two equal headers the later column wins.
    for (qsizetype k = headers.size() - 1; k >= 0; --k)
        if (headers.at(k) == header)
            return row.cell(k);
    return {};
}

namespace {
// The pointer leads into the vector itself, so adding or removing rows can leave it dangling.
template<class T> T *demoCloseFind(std::vector<T> &rows, qint64 id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [id](const T &row) { return row.id == id; });
    return it == rows.end() ? nullptr : &*it;
}
} // namespace

DemoApproval *DemoCloseState::approval(qint64 id) { return demoCloseFind(approvals, id); }
DemoImport *DemoCloseState::import(qint64 id) { return demoCloseFind(imports, id); }
DemoBankLine *DemoCloseState::line(qint64 id) { return demoCloseFind(lines, id); }

} // namespace orv
