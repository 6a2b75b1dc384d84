/*
 * Holds the decisions behind the customer lists and cards that need no widget: tones, which orders
 * to list, how a link splits into search, customer and filters, and how texts and day limits are
 * read. The functions keep no state between calls and return new values, so they can be called in
 * any order. Texts that go through translation or labels also depend on the current language.
 */
#include "screens/customers/customers_rules.h"

#include "api/labels.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <array>

namespace orv {

Tone dueStateTone(DueState state)
{
    switch (state) {
    case DueState::NotDue:
        return Tone::Success;
    case DueState::DueToday:
        return Tone::Warning;
    case DueState::Overdue:
        return Tone::Danger;
    case DueState::Unknown:
        break;
    }
    // Unknown ends here. The switch has no default, so a compiler can warn when a new state is
    // left out.
    return Tone::Neutral;
}

Tone orderSettleTone(SettleStatus status)
{
    switch (status) {
    case SettleStatus::Unpaid:
        return Tone::Danger;
    case SettleStatus::Partial:
        return Tone::Warning;
    case SettleStatus::Paid:
        return Tone::Success;
    case SettleStatus::Overpaid:
        return Tone::Violet;
    }
    return Tone::Neutral;
}

Tone contractStateTone(ContractPaymentState state)
{
    switch (state) {
    case ContractPaymentState::Paid:
        return Tone::Success;
    case ContractPaymentState::Partial:
        return Tone::Warning;
    case ContractPaymentState::Unpaid:
        return Tone::Danger;
    case ContractPaymentState::Cancelled:
        break;
    }
    return Tone::Neutral;
}

std::vector<AgingSegment> positiveAgingSegments(const OrderedMap<Money> &buckets)
{
    std::vector<AgingSegment> out;
    // Zero and negative buckets both drop out, so the result can be empty.
    for (AgingSegment &s : agingSegments(buckets))
        if (s.amount.isPositive())
            out.push_back(std::move(s));
    return out;
}

QString customerCardSubtitle(const CustomerDebt &summary)
{
    QStringList parts;
    if (!summary.phone.isEmpty())
        parts << summary.phone;
    if (!summary.inn.isEmpty())
        parts << orv::tr("a.cust.inn", {{"inn", summary.inn}});
    if (!summary.manager.isEmpty())
        parts << orv::tr("a.cust.manager", {{"name", summary.manager}});
    return parts.join(QStringLiteral(" · "));
}

std::vector<DebtOrder> cardOrders(const std::vector<DebtOrder> &orders)
{
    std::vector<DebtOrder> open;
    for (const DebtOrder &o : orders)
        if (o.debt.isPositive())
            open.push_back(o);
    if (!open.empty())
        return open;
    // The minimum keeps the end iterator in range: seven settled orders give five, three give
    // three, none gives an empty list.
    const auto n = std::min<std::size_t>(orders.size(), 5);
    return {orders.begin(), orders.begin() + std::ptrdiff_t(n)};
}

// Uses the same test as cardOrders(), yet can be 0 while the card still lists settled orders.
qint64 openOrderCount(const std::vector<DebtOrder> &orders)
{
    return std::count_if(orders.begin(), orders.end(),
                         [](const DebtOrder &o) { return o.debt.isPositive(); });
}

std::optional<qint64> wholeNumber(const QString &text)
{
    // Eighteen digits always fit in a qint64, so a longer number is refused before conversion.
    // "+5", " 5" and an empty text give none as well.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]{1,18}")));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

namespace {

// q, open and name of a link; the other keys are the caller's.
CustomerLink customerLinkHead(const OrderedMap<QString> &filter)
{
    CustomerLink link;
    link.q = filter.value(QStringLiteral("q"));
    // Missing, unreadable and negative values all end as 0: " 42 " gives 42, while "-3" and "abc"
    // give 0.
    if (const std::optional<QString> open = filter.value(QStringLiteral("open")))
        link.open = std::max<qint64>(0, wholeNumber(open->trimmed()).value_or(0));
    link.name = filter.valueOr(QStringLiteral("name"), QString());
    return link;
}

} // namespace

CustomerLink debtsLink(const OrderedMap<QString> &filter)
{
    CustomerLink link = customerLinkHead(filter);
    for (const auto &[key, value] : filter)
        if (key != QLatin1String("q") && key != QLatin1String("open") && key != QLatin1String("name"))
            link.filters.insert(key, value);
    return link;
}

CustomerLink clientsLink(const OrderedMap<QString> &filter)
{
    const OrderedMap<QString> &rest = filter;
    CustomerLink link = customerLinkHead(filter);
    static const std::array<const char *, 5> kKeys{"type", "segment", "due_within", "manager_id", "sort"};
    // Walking the keys instead of the filter fixes the order and drops unknown keys. "all" is
    // stored as an empty string, so the key stays present, unlike one that was not given.
    for (const char *key : kKeys) {
        const QString k = QString::fromLatin1(key);
        if (const std::optional<QString> v = rest.value(k))
            link.filters.insert(k, *v == QLatin1String("all") ? QString() : *v);
    }
    return link;
}

// The explicit range leaves out digits of other scripts, which QChar::isDigit() would accept.
// "123-456 789" gives "123456789".
QString asciiDigits(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

QString plainTip(const QString &text)
{
    // Plain text must not be escaped, since a plain tooltip would show the entities literally.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// Both sources must lie between 1 and 99999, which also keeps the cast to int in range. A chosen 0
// with a server value of 14 gives 14.
int clientsDueWithin(std::optional<qint64> chosen, std::optional<qint64> server)
{
    if (chosen && *chosen > 0 && *chosen < 100000)
        return int(*chosen);
    if (server && *server > 0 && *server < 100000)
        return int(*server);
    return 7;
}

bool dueSoonHighlighted(const QDate &due, const QDate &today, int days)
{
    // With today on 10 May and 7 days, 17 May is highlighted and 18 May is not. The validity test
    // is needed because an invalid QDate sorts before valid ones.
    return due.isValid() && due <= today.addDays(days);
}

QString contractStateText(const ContractRow &row)
{
    if (L10n::lang() != AppLang::Uz)
        return label(row.paymentState);
    return row.paymentStateLabel.isEmpty() ? builtInLabel(row.paymentState) : row.paymentStateLabel;
}

QString contractStatusText(const ContractRow &row)
{
    return row.statusLabel.isEmpty() ? row.status : row.statusLabel;
}

} // namespace orv
