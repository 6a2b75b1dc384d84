/*
 * Turns a request's status, expiry, hash and result into what the approval pages show, and checks
 * the form of a typed PIN. The functions share no state, and the current time comes in as an
 * argument. Result data of an unexpected form is skipped or shown as it came, not reported as an
 * error.
 */
#include "screens/approvals/approvals_rules.h"

#include "api/json_rules.h"
#include "money/format.h"
#include "api/models/approvals.h"
#include "l10n/tr.h"

#include <QRegularExpression>

#include <algorithm>

namespace orv {

ApprovalLook approvalStatus(ApprovalStatus status)
{
    switch (status) {
    case ApprovalStatus::Pending:
        return {tr("appr.st.pending"), Tone::Warning};
    case ApprovalStatus::Approved:
        return {tr("appr.st.approved"), Tone::Success};
    case ApprovalStatus::Rejected:
        return {tr("appr.st.rejected"), Tone::Danger};
    case ApprovalStatus::Cancelled:
        return {tr("appr.st.cancelled"), Tone::Neutral};
    case ApprovalStatus::Expired:
        return {tr("appr.st.expired"), Tone::Neutral};
    }
    // Reached only by a value outside the cases above, which then looks pending.
    return {tr("appr.st.pending"), Tone::Warning};
}

QString approvalExpiry(const Approval &approval, const QDateTime &now)
{
    if (!approval.expiresAt)
        return QStringLiteral("—");
    const qint64 ms = now.msecsTo(*approval.expiresAt);
    // Zero is not yet past: exactly at the expiry the request still shows 1 minute.
    if (ms < 0)
        return tr("appr.expired.short");
    const qint64 hours = ms / 3'600'000;
    if (hours >= 1)
        return tr("appr.left.hours", {{"n", QString::number(hours)}});
    // 40 seconds give 0 whole minutes and are raised to 1, while 90 minutes have already returned
    // above as 1 hour.
    const qint64 minutes = std::clamp<qint64>(ms / 60'000, 1, 59);
    return tr("appr.left.minutes", {{"n", QString::number(minutes)}});
}

QString shortHash(const QString &hash)
{
    if (hash.size() <= 16)
        return hash;
    return hash.left(16) + QChar(0x2026);
}

std::vector<qint64> resultPaymentIds(const Json &result)
{
    std::vector<qint64> out;
    const Json &ids = jr::at(result, "payment_ids");
    if (!ids.is_array())
        return out;
    static const QRegularExpression kInteger(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    for (const Json &v : ids) {
        if (v.is_number_integer()) {
            out.push_back(v.get<qint64>());
        } else if (v.is_string()) {
            const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
            bool ok = false;
            const qint64 id = text.toLongLong(&ok);
            // toLongLong alone would accept a sign, and the pattern alone a number too large for
            // qint64, so both must agree: " 42 " gives 42, "-5" is dropped.
            if (kInteger.match(text).hasMatch() && ok)
                out.push_back(id);
        }
    }
    return out;
}

QStringList resultReopenedMonths(const Json &result)
{
    QStringList out;
    const Json &months = jr::at(result, "reopened_months");
    if (!months.is_array())
        return out;
    // A month as the period screen names it ("November 2026"); a text of another form as it came.
    static const QRegularExpression kMonth(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})")));
    for (const Json &m : months) {
        if (!m.is_string())
            continue;
        const QString text = QString::fromStdString(m.get<std::string>());
        const QRegularExpressionMatch match = kMonth.match(text);
        const int month = match.hasMatch() ? match.captured(2).toInt() : 0;
        // "2026-11" is named, while "2026-13" fits the pattern but is no month and stays as text.
        out << (month >= 1 && month <= 12 ? Fmt::monthYear(match.captured(1).toInt(), month) : text);
    }
    return out;
}

bool isPinText(const QString &text, int length)
{
    if (text.size() != length)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace orv
