#include "api/demo/demo_close_state.h"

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
    if (linked >= amount)
        return QStringLiteral("matched");
    return QStringLiteral("partial");
}

namespace {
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
