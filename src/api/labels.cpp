/*
 * Turns wire codes into display words, mostly by looking up a translation key through tr. Codes
 * are compared exactly, including case, and the dash and the brand names are fixed texts that
 * bypass translation.
 */
#include "api/labels.h"

namespace orv {

QString salaryStatusLabel(const QString &status)
{
    return tr((QStringLiteral("salary.") + status).toStdString());
}

QString sourceLabel(const QString &source)
{
    if (source == u"web")
        return tr("c.source.web");
    if (source == u"telvari")
        return QStringLiteral("TELVARI");
    if (source == u"desktop")
        return QStringLiteral("Orvanta");
    if (source == u"click")
        return tr("c.source.click");
    // An entry posted from a statement line comes from the bank statement, whatever the server calls it.
    if (source == u"bank" || source == u"bank_import")
        return tr("c.source.bank");
    if (source == u"system")
        return tr("c.source.system");
    if (source.isEmpty())
        return QStringLiteral("—");
    // An unknown code is shown as it came, so a new source stays visible instead of turning blank.
    return source;
}

QString moneyStatusWord(MoneyStatus status, Direction direction)
{
    // Only Posted depends on the direction; for other statuses the direction is ignored.
    if (status == MoneyStatus::Posted)
        return direction == Direction::Inflow ? QStringLiteral("+ ") + tr("dir.in")
                                              : QStringLiteral("\u2212 ") + tr("dir.out");
    return label(status);
}

} // namespace orv
