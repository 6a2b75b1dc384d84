/*
 * Reads a bank line's status from its matches instead of storing it, and finds approvals, imports
 * and lines by id, giving null for an unknown id.
 */
#include "api/demo/demo_f2f.h"

#include <algorithm>

namespace orv {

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
    // For an amount of 100, links of 40 give partial, and 100 or 120 give matched.
    if (linked >= amount)
        return QStringLiteral("matched");
    return QStringLiteral("partial");
}

namespace {
// The pointer aims into the vector, so adding or erasing rows can invalidate it.
template<class T> T *demoF2fFind(std::vector<T> &rows, qint64 id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [id](const T &row) { return row.id == id; });
    return it == rows.end() ? nullptr : &*it;
}
} // namespace

DemoApproval *DemoF2f::approval(qint64 id) { return demoF2fFind(approvals, id); }
DemoImport *DemoF2f::import(qint64 id) { return demoF2fFind(imports, id); }
DemoBankLine *DemoF2f::line(qint64 id) { return demoF2fFind(lines, id); }

} // namespace orv
