/*
 * Matches brace pairs in a template with a regular expression and looks each inner name up in one
 * fixed list, collecting those not found.
 */
#include "api/notification_placeholders.h"

#include <QRegularExpression>

namespace orv {

const QStringList &notificationPlaceholders()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList names{
        QStringLiteral("company"), QStringLiteral("name"),   QStringLiteral("number"),  QStringLiteral("amount"),
        QStringLiteral("debt"),    QStringLiteral("due"),    QStringLiteral("as_of"),   QStringLiteral("payment"),
        QStringLiteral("details"), QStringLiteral("advance"), QStringLiteral("reason"), QStringLiteral("schedule")};
    return names;
}

QStringList unknownNotificationPlaceholders(const QString &text)
{
    // No braces or whitespace inside: "{{foo}}" yields "{foo}", while "{foo bar}" is no match.
    static const QRegularExpression placeholder(QStringLiteral("\\{([^{}\\s]+)\\}"));
    QStringList out;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        const QString whole = m.captured(0);
        // Case matters: "{Name}" is reported though "name" is listed.
        if (!notificationPlaceholders().contains(name) && !out.contains(whole))
            out << whole;
    }
    return out;
}

} // namespace orv
