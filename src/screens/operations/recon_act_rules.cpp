/*
 * Rules behind the reconciliation act page: the wording and moves of statuses, who owes whom,
 * requisite labels, the scope of a save and the PDF's name. They keep no state and ask no server;
 * the results follow from the arguments and, for texts, the interface language. The page finds its
 * kept keys and lost-answer notices by the string of `saveScope`, so equal arguments must give
 * equal strings.
 */
#include "screens/operations/recon_act_rules.h"

#include "api/enum_codes.h"
#include "api/labels.h"
#include "api/models/nettings.h"
#include "api/safe_file_name.h"
#include "l10n/tr.h"
#include "money/format.h"

namespace orv::recon_act {

QString statusLabel(ReconStatus status)
{
    return orv::label(status);
}

Tone statusTone(ReconStatus status)
{
    switch (status) {
    case ReconStatus::Sent:
        return Tone::Info;
    case ReconStatus::Confirmed:
        return Tone::Success;
    case ReconStatus::Disputed:
        return Tone::Danger;
    case ReconStatus::Preview:
    case ReconStatus::Draft:
        break;
    }
    return Tone::Neutral;
}

std::vector<ReconStatus> nextStatuses(ReconStatus current)
{
    switch (current) {
    case ReconStatus::Draft:
    case ReconStatus::Disputed:
        // A disputed act may be disputed again, which lets the counterparty's closing or the
        // comment be corrected.
        return {ReconStatus::Sent, ReconStatus::Confirmed, ReconStatus::Disputed};
    case ReconStatus::Sent:
        return {ReconStatus::Confirmed, ReconStatus::Disputed};
    case ReconStatus::Confirmed:
    case ReconStatus::Preview:
        break;
    }
    return {};
}

QString closingSide(const ReconAct &act)
{
    // The act's own side wins over the sign: "settled" with a closing of 500 stays settled.
    if (!act.closingSide.isEmpty())
        return act.closingSide;
    if (act.closing.isPositive())
        return QStringLiteral("counterparty_owes");
    if (act.closing.isNegative())
        return QStringLiteral("we_owe");
    return QStringLiteral("settled");
}

QString closingSideText(const ReconAct &act, bool supplier)
{
    const QString side = closingSide(act);
    if (side == u"counterparty_owes")
        return orv::tr(supplier ? "f2g.act.side.supplierOwes" : "f2g.act.side.customerOwes");
    if (side == u"we_owe")
        return orv::tr("f2g.act.side.weOwe");
    // Any side text other than the two above ends here as well.
    return orv::tr("f2g.act.side.settled");
}

QString requisiteLabel(const QString &key)
{
    static const std::pair<const char16_t *, const char *> table[] = {
        {u"inn", "f2g.req.tin"},          {u"tin", "f2g.req.tin"},         {u"address", "f2g.req.address"},
        {u"bank", "f2g.req.bank"},        {u"bank_name", "f2g.req.bank"},  {u"account", "f2g.req.account"},
        {u"bank_account", "f2g.req.account"}, {u"mfo", "f2g.req.mfo"},     {u"oked", "f2g.req.oked"},
        {u"director", "f2g.req.director"}, {u"phone", "f2g.req.phone"},    {u"vat", "f2g.req.vat"}};
    // The match is exact and case-sensitive: "inn" finds its label, "INN" comes back unchanged.
    for (const auto &[code, textKey] : table) {
        if (key == QStringView(code))
            return orv::tr(textKey);
    }
    return key;
}

QString saveScope(const QString &type, qint64 id, const QDate &from, const QDate &to)
{
    const QDate fallback(2000, 1, 1);
    return QStringLiteral("recon_act.create:") + type + u':' + QString::number(id) + u':' +
           Fmt::iso(from.isValid() ? from : fallback) + u':' + Fmt::iso(to.isValid() ? to : fallback);
}

QString pdfFileName(const ReconAct &act)
{
    const QString fallback = orv::tr("recon.act.pdf.fileStem") + u'-' + QString::number(act.id.value_or(0));
    // Act numbers such as "AS-2026/0012" are not paths: their slashes stay in the name as "_" instead of
    // cutting it down to its last part. Everything else is the shared file-name rule.
    QString number = act.number.trimmed();
    // "AS-2026/0012" becomes "AS-2026_0012" here, before the word for the act is put in front.
    number.replace(u'/', u'_').replace(u'\\', u'_');
    // The word for the act is the interface language's, so the same act saved in two languages gets
    // two names.
    return safeFileName(number.isEmpty() ? fallback : orv::tr("recon.act.pdf.fileStem") + u'-' + number,
                        QStringLiteral("pdf"), fallback);
}

} // namespace orv::recon_act
