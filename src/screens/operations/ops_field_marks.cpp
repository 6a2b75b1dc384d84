#include "screens/operations/ops_field_marks.h"

#include "widgets/fields/field_box.h"

namespace orv {

void OpsFieldMarks::add(const QString &name, FieldBox *box)
{
    m_boxes.emplace_back(box, name);
}

std::optional<QString> OpsFieldMarks::take(const std::optional<std::pair<QString, QString>> &problem)
{
    m_problem = problem;
    if (!problem)
        return std::nullopt;
    return problem->second;
}

void OpsFieldMarks::apply(const QMap<QString, QString> &serverErrors) const
{
    for (const auto &[box, name] : m_boxes) {
        if (!box)
            continue;
        if (m_problem && m_problem->first == name)
            box->setError(m_problem->second);
        else if (const auto it = serverErrors.constFind(name); it != serverErrors.constEnd())
            box->setError(*it);
        else
            box->setError(std::nullopt);
    }
}

} // namespace orv
