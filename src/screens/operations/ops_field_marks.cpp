/*
 * Decides for each field box which message it shows: the form's own check first, then the
 * server's, else none. A submit starts a new round through `take`, `apply` puts the messages on
 * the boxes, and a user's edit withdraws both kinds for that field. Names alone link boxes,
 * problems and server errors, so they must match exactly.
 */
#include "screens/operations/ops_field_marks.h"

#include "widgets/fields/edit_watch.h"
#include "widgets/fields/field_box.h"

#include <QStringList>

#include <algorithm>

namespace orv {

void OpsFieldMarks::add(const QString &name, FieldBox *box)
{
    m_boxes.emplace_back(box, name);
    if (box)
        onUserEdit(box->child(), box, [this, name] { edited(name); });
}

std::optional<QString> OpsFieldMarks::take(const std::optional<std::pair<QString, QString>> &problem)
{
    // Emptied even when the check passes: the server's next messages speak of the values just sent
    // and may show again.
    m_changed.clear();
    m_problems.clear();
    if (!problem)
        return std::nullopt;
    m_problems.push_back(*problem);
    return problem->second;
}

std::optional<QString> OpsFieldMarks::take(const std::vector<std::pair<QString, QString>> &problems)
{
    m_changed.clear();
    m_problems = problems;
    if (problems.empty())
        return std::nullopt;
    return problems.front().second;
}

void OpsFieldMarks::apply(const QMap<QString, QString> &serverErrors) const
{
    for (const auto &[box, name] : m_boxes) {
        if (!box)
            continue;
        // The first problem under a name wins if a field failed two checks.
        const auto mine = std::find_if(m_problems.begin(), m_problems.end(),
                                       [&name = name](const auto &p) { return p.first == name; });
        if (mine != m_problems.end())
            box->setError(mine->second);
        else if (const auto it = serverErrors.constFind(name); it != serverErrors.constEnd() && !m_changed.contains(name))
            box->setError(*it);
        else
            box->setError(std::nullopt);
    }
}

QStringList OpsFieldMarks::markedAll() const
{
    QStringList out;
    for (const auto &p : m_problems)
        out << p.first;
    return out;
}

void OpsFieldMarks::edited(const QString &name)
{
    if (!m_changed.contains(name))
        m_changed << name;
    // The loop does not stop at a match, so several boxes under one name are all cleared.
    for (const auto &[box, boxName] : m_boxes)
        if (box && boxName == name)
            box->setError(std::nullopt);
    const auto gone = std::remove_if(m_problems.begin(), m_problems.end(),
                                     [&name](const auto &p) { return p.first == name; });
    if (gone == m_problems.end())
        return;
    m_problems.erase(gone, m_problems.end());
}

} // namespace orv
