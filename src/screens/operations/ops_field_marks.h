#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

class PackForm;
class FieldBox;

// The form's own check as messages under the fields they are about, beside the server's field
// messages: the failing checks of the last submit mark their fields, and the next submit clears them.
// A mark goes as soon as the user changes its field, since it spoke of the value that was there. The
// form's banner carries the first message.
class OpsFieldMarks
{
public:
    // A field box of the form under the server's name of its field. The marks must stay where they are
    // (held in the form's state) while the box lives.
    void add(const QString &name, FieldBox *box);
    // Takes the check's outcome (server name and message, or none) and gives the banner's message.
    std::optional<QString> take(const std::optional<std::pair<QString, QString>> &problem);
    // Takes every failing check at once, in the form's order, and gives the banner's message: the first.
    std::optional<QString> take(const std::vector<std::pair<QString, QString>> &problems);
    // Puts the check's messages under their fields; the server's messages stay on the other fields.
    void apply(const QMap<QString, QString> &serverErrors) const;
    // A server message under a field the user changed since the last submit is no longer shown.
    // The field the last check marked first, or empty.
    QString marked() const { return m_problems.empty() ? QString() : m_problems.front().first; }
    // Every field the last check marked and that still holds the value it was about.
    QStringList markedAll() const;

private:
    void edited(const QString &name);

    std::vector<std::pair<QPointer<FieldBox>, QString>> m_boxes;
    std::vector<std::pair<QString, QString>> m_problems;
    // Fields changed since the last submit: the server's messages about them are stale.
    QStringList m_changed;
};

} // namespace orv
