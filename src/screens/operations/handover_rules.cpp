/*
 * Turns handover data and form input into what the list and the record and accept forms show or
 * refuse, without building any widget. The functions keep no state and read their arguments, apart
 * from the firm's clock and the translated texts. HandoverOrderLookup is the exception: it
 * remembers the chosen customer, so that choose() comes before a lookup and answer() or fail() can
 * recognise a result that arrives too late. The problem checks return the first failure as a
 * server field key with its message, and none when the input passes.
 */
#include "screens/operations/handover_rules.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"

#include <QTime>

#include <algorithm>

namespace orv {

namespace {

// Falls back to the bare code when no text is known for it, so a refusal never comes without a
// message.
QString handoverKnownMessage(const QString &code)
{
    return ApiError::known(code).value_or(code);
}

} // namespace

HandoverStatusLook handoverStatus(const QString &status)
{
    if (status == u"accepted")
        return {orv::tr("f2g.ho.accepted"), Tone::Success};
    if (status == u"rejected")
        return {orv::tr("f2g.ho.rejected"), Tone::Danger};
    return {orv::tr("f2g.ho.pending"), Tone::Warning};
}

QString handoverPolicyText(const QString &policy)
{
    return orv::tr(policy == u"on_record" ? "f2g.ho.policy.on_record" : "f2g.ho.policy.on_accept");
}

std::vector<PendingHolder> pendingByEmployee(const std::vector<CashHandover> &handovers)
{
    std::vector<PendingHolder> groups;
    for (const CashHandover &h : handovers) {
        if (!h.pending())
            continue;
        // The name is the group key, not the holder's id: two employees with the same name share
        // one group, and all handovers without a name fall under the dash.
        const QString name = h.holder && !h.holder->name.isEmpty() ? h.holder->name : QStringLiteral("—");
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&name](const PendingHolder &g) { return g.name == name; });
        if (group == groups.end()) {
            groups.push_back({name, Money(), 0});
            // push_back may move the elements and invalidate iterators, so the iterator is taken
            // again before it is used.
            group = groups.end() - 1;
        }
        group->total += h.amount;
        ++group->count;
    }
    // Amounts of 100 for Ann, 300 for Bob and 200 for Ann give Ann 300 (2) and Bob 300 (1). The
    // totals tie, and the stable sort leaves Ann first.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PendingHolder &a, const PendingHolder &b) { return a.total > b.total; });
    return groups;
}

HandoverListMeta handoverListMeta(const Json &meta)
{
    HandoverListMeta out;
    const Json &policy = jr::at(meta, "policy");
    if (policy.is_string() && !policy.get_ref<const std::string &>().empty())
        out.policy = QString::fromStdString(policy.get<std::string>());
    const Json &canAccept = jr::at(meta, "can_accept");
    // The type is tested before get<bool>(), which throws on another type. A field of the wrong
    // type leaves its optional empty, so the caller keeps its own value.
    if (canAccept.is_boolean())
        out.canAccept = canAccept.get<bool>();
    const Json &summary = jr::at(meta, "summary");
    const Json &amount = jr::at(summary, "pending_amount");
    if (amount.is_string())
        out.pendingAmount = Money::tryParse(QString::fromStdString(amount.get<std::string>()));
    const Json &count = jr::at(summary, "pending_count");
    if (!count.is_null())
        out.pendingCount = jr::textForm(count);
    return out;
}

std::vector<HandoverOrderChoice> handoverOrderChoices(const CustomerDebtDetail &debt)
{
    std::vector<HandoverOrderChoice> out;
    for (const DebtOrder &o : debt.orders)
        if (o.debt.isPositive())
            out.emplace_back(o.orderId, o.number + QStringLiteral(" · ") + Fmt::amount(o.debt) + u' ' +
                                            Fmt::currency());
    return out;
}

bool HandoverOrderLookup::choose(std::optional<qint64> customerId)
{
    // The same choice again (the list offers the chosen customer too) keeps its orders.
    if (customerId == m_customer)
        return false;
    m_customer = customerId;
    m_order.reset();
    m_choices.clear();
    // Clearing the customer also changes the state but returns false, since there is nobody to ask
    // orders for.
    return customerId.has_value();
}

bool HandoverOrderLookup::answer(qint64 customerId, std::vector<HandoverOrderChoice> choices)
{
    if (m_customer != customerId)
        return false;
    m_choices = std::move(choices);
    // A repeated answer for the same customer keeps the chosen order only while it is still among
    // the new choices.
    if (m_order && std::none_of(m_choices.begin(), m_choices.end(),
                                [this](const HandoverOrderChoice &c) { return c.first == *m_order; }))
        m_order.reset();
    return true;
}

void HandoverOrderLookup::fail(qint64 customerId)
{
    if (m_customer != customerId)
        return;
    m_choices.clear();
    m_order.reset();
}

void HandoverOrderLookup::chooseOrder(std::optional<qint64> orderId)
{
    // An id outside the current choices is ignored and the earlier order stays. None passes this
    // test and clears the order.
    if (orderId && std::none_of(m_choices.begin(), m_choices.end(),
                                [&orderId](const HandoverOrderChoice &c) { return c.first == *orderId; }))
        return;
    m_order = orderId;
}

std::optional<QString> opsTextTooLong(const QString &text)
{
    // Counts the trimmed text: 500 characters followed by spaces still pass, 501 do not.
    if (text.trimmed().size() <= kOpsTextMax)
        return std::nullopt;
    return orv::tr("f2g.ops.tooLong", {{"max", QString::number(kOpsTextMax)}});
}

std::optional<std::pair<QString, QString>> handoverRecordProblem(bool hasCustomer, const QString &amountText,
                                                                 const QString &comment)
{
    if (!hasCustomer)
        return std::make_pair(QStringLiteral("customer_id"), handoverKnownMessage(QStringLiteral("CUSTOMER_REQUIRED")));
    const std::optional<Money> amount = MoneyInputFormatter::parse(amountText);
    if (!amount || !amount->isPositive())
        return std::make_pair(QStringLiteral("amount"), orv::tr("form.amount.positive"));
    if (const std::optional<QString> tooLong = opsTextTooLong(comment))
        return std::make_pair(QStringLiteral("comment"), *tooLong);
    return std::nullopt;
}

QDateTime handoverReceivedAt(const QDate &day, const QDateTime &now)
{
    // The hour and minute come from the firm's clock, the date from the form. If that clock reads
    // 14:37:52, a receipt on 3 March gets 3 March 14:37:00.
    const QTime time = firmClock(now).time();
    return firmMoment(day, QTime(time.hour(), time.minute(), 0));
}

std::vector<Account> handoverAcceptCashboxes(std::vector<Account> cashboxes)
{
    std::vector<Account> out;
    for (Account &a : cashboxes)
        if (a.isActive && !a.shiftClosed())
            out.push_back(std::move(a));
    return out;
}

// Tests only the shift, so the caller must pass a list that holds active cashboxes.
std::optional<Account> handoverCashboxChoice(const std::vector<Account> &activeCashboxes)
{
    for (const Account &a : activeCashboxes)
        if (!a.shiftClosed())
            return a;
    return std::nullopt;
}

std::optional<Money> handoverDifference(const QString &countedText, const Money &recorded)
{
    const std::optional<Money> counted = MoneyInputFormatter::parse(countedText);
    if (!counted)
        return std::nullopt;
    // Negative when cash is short: 290 000 counted against 300 000 recorded gives −10 000.
    return *counted - recorded;
}

std::optional<std::pair<QString, QString>> handoverAcceptProblem(const std::optional<Account> &cashbox,
                                                                 const QString &countedText,
                                                                 const Money &recorded)
{
    if (!cashbox)
        return std::make_pair(QStringLiteral("cashbox_id"), handoverKnownMessage(QStringLiteral("CASHBOX_REQUIRED")));
    // Checked here as well as in the offered list, because this function accepts whatever cashbox
    // it is handed.
    if (cashbox->shiftClosed())
        return std::make_pair(QStringLiteral("cashbox_id"), handoverKnownMessage(QStringLiteral("SHIFT_REQUIRED")));
    const std::optional<Money> counted = MoneyInputFormatter::parse(countedText);
    // A count of nothing is no count: zero is refused with the negative amounts.
    if (!counted || !counted->isPositive())
        return std::make_pair(QStringLiteral("counted_amount"), orv::tr("form.amount.positive"));
    if (*counted != recorded)
        return std::make_pair(QStringLiteral("counted_amount"),
                              orv::tr("f2g.ho.mismatch", {{"diff", Fmt::som(*counted - recorded, true)}}));
    return std::nullopt;
}

} // namespace orv
