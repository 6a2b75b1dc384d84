/*
 * Holds the decisions behind the netting form and list as plain functions and one small state
 * class, with no widgets and no requests. NettingPairDebts remembers the chosen pair and the debts
 * that arrived for it, and its maximum() is the limit validateNetting takes. nettingPairAccepted
 * answers a separate question, whether the two parties may be netted at all. Debts have to come
 * back with the key they were asked under, or the setters refuse them.
 */
#include "screens/operations/nettings_rules.h"

#include "api/api_error.h"
#include "api/models/expenses.h"
#include "api/models/nettings.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"

namespace orv {

std::pair<QString, Tone> nettingStatus(const Netting &n)
{
    if (n.isReversal())
        return {orv::tr("f2g.net.reversal"), Tone::Violet};
    if (n.status == u"posted")
        return {orv::tr("f2g.net.posted"), Tone::Success};
    if (n.status == u"reversed")
        return {orv::tr("status.reversed"), Tone::Neutral};
    if (n.status == u"pending_approval" || n.status == u"pending")
        return {orv::tr("f2g.pending.short"), Tone::Info};
    // A status not listed above shows as its raw text in a neutral tone.
    return {n.status, Tone::Neutral};
}

QString NettingPairDebts::pairKey(std::optional<qint64> customerId, std::optional<qint64> supplierId)
{
    const auto side = [](std::optional<qint64> id) { return id ? QString::number(*id) : QStringLiteral("null"); };
    return side(customerId) + u'-' + side(supplierId);
}

bool NettingPairDebts::choose(std::optional<qint64> customerId, std::optional<qint64> supplierId)
{
    // Both comparisons need the previous ids, so they run before the members are overwritten.
    // Going from pair 12-34 to 12-56 drops only the supplier's debt and returns true.
    if (customerId != m_customer)
        m_customerDebt.reset();
    if (supplierId != m_supplier)
        m_supplierDebt.reset();
    m_customer = customerId;
    m_supplier = supplierId;
    const QString key = pairKey(customerId, supplierId);
    if (key == m_key)
        return false;
    m_key = key;
    return true;
}

void NettingPairDebts::chooseKnown(qint64 customerId, qint64 supplierId, const Money &customerDebt,
                                   const Money &supplierDebt)
{
    m_customer = customerId;
    m_supplier = supplierId;
    m_customerDebt = customerDebt;
    m_supplierDebt = supplierDebt;
    // With the key stored too, a later choose() of the same pair returns false, so the known debts
    // are not asked for again.
    m_key = pairKey(customerId, supplierId);
}

bool NettingPairDebts::setCustomerDebt(const QString &key, const Money &debt)
{
    if (key != m_key || !m_customer)
        return false;
    m_customerDebt = debt;
    return true;
}

bool NettingPairDebts::setSupplierDebt(const QString &key, const Money &debt)
{
    if (key != m_key || !m_supplier)
        return false;
    m_supplierDebt = debt;
    return true;
}

std::optional<Money> NettingPairDebts::maximum() const
{
    // One unknown debt means no limit, not a limit of zero. Debts of 500 and 300 give 300.
    if (!m_customerDebt || !m_supplierDebt)
        return std::nullopt;
    return *m_customerDebt < *m_supplierDebt ? *m_customerDebt : *m_supplierDebt;
}

std::optional<QString> validateNetting(bool hasCustomer, bool hasSupplier, const QString &amountText,
                                       const std::optional<Money> &maximum, const QString &reason)
{
    if (!hasCustomer)
        return ApiError::known(QStringLiteral("CUSTOMER_REQUIRED")).value_or(QString());
    if (!hasSupplier)
        return ApiError::known(QStringLiteral("SUPPLIER_REQUIRED")).value_or(QString());
    const std::optional<Money> amount = MoneyInputFormatter::parse(amountText);
    if (!amount || !amount->isPositive())
        return orv::tr("form.amount.positive");
    // An unknown maximum skips this check, and an amount equal to the maximum passes.
    if (maximum && *amount > *maximum)
        return orv::tr("f2g.net.exceeds", {{"max", Fmt::som(*maximum)}});
    // Outer spaces do not count: " abcd " leaves four characters and is refused.
    if (reason.trimmed().size() < 5)
        return ApiError::known(QStringLiteral("REASON_REQUIRED")).value_or(QString());
    return std::nullopt;
}

bool nettingPairAccepted(const Counterparty &customer, const Counterparty &supplier,
                         const std::optional<std::vector<NettingCandidate>> &suggested)
{
    // Suggestions match by id alone, which also covers parties that carry no tax number.
    if (suggested)
        for (const NettingCandidate &c : *suggested)
            if (c.customer.id == customer.id && c.supplier.id == supplier.id)
                return true;
    const QString inn = customer.inn.trimmed();
    return !inn.isEmpty() && inn == supplier.inn.trimmed();
}

std::vector<Counterparty> nettingSameOrganisation(std::vector<Counterparty> found,
                                                  const std::optional<Counterparty> &other, bool otherTaxUnknown)
{
    if (!other || otherTaxUnknown)
        return found;
    const QString inn = other->inn.trimmed();
    std::erase_if(found, [&inn](const Counterparty &c) { return inn.isEmpty() || c.inn.trimmed() != inn; });
    return found;
}

} // namespace orv
