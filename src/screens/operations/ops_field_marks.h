#pragma once

#include <QMap>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

class F2gForm;
class FieldBox;

// The form's own check as a message under the field it is about, beside the server's field messages:
// the failing check of the last submit marks its field, and the next submit clears it. The form's
// banner carries the same message.
class OpsFieldMarks
{
public:
    // A field box of the form under the server's name of its field.
    void add(const QString &name, FieldBox *box);
    // Takes the check's outcome (server name and message, or none) and gives the banner's message.
    std::optional<QString> take(const std::optional<std::pair<QString, QString>> &problem);
    // Puts the check's message under its field; the server's messages stay on the other fields.
    void apply(const QMap<QString, QString> &serverErrors) const;
    // The field the last check marked, or empty.
    QString marked() const { return m_problem ? m_problem->first : QString(); }

private:
    std::vector<std::pair<QPointer<FieldBox>, QString>> m_boxes;
    std::optional<std::pair<QString, QString>> m_problem;
};

} // namespace orv
