#pragma once

#include <QString>
#include <QStringList>

namespace orv {

// The placeholders the server fills into a customer message template: company, name, number, amount,
// debt, due, as_of, payment, details, advance, reason and schedule.
const QStringList &notificationPlaceholders();
// The placeholders of a template the server does not know ("{foo}"), each once, in the order met; a
// brace that opens no placeholder (a lone "{" or "{}") is plain text.
QStringList unknownNotificationPlaceholders(const QString &text);

} // namespace orv
