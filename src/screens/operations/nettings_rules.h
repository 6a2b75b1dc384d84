#pragma once

#include "money/money.h"
#include "widgets/tone.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

struct Counterparty;
struct Netting;
struct NettingCandidate;

// Label and tone of a netting's status: a reversal document first, then its status.
std::pair<QString, Tone> nettingStatus(const Netting &n);

// The debts of the pair the netting form shows, and so its maximum. Every answer carries the key of
// the pair it was asked for; an answer for any other pair than the one now chosen is dropped, so a slow
// answer about an earlier customer or supplier never sets the maximum of the current pair.
class NettingPairDebts
{
public:
    // "customer id-supplier id", a missing side written "null".
    static QString pairKey(std::optional<qint64> customerId, std::optional<qint64> supplierId);

    // Chooses a pair. Returns true when it differs from the pair last asked for: the caller then asks
    // for its debts (a side whose id did not change keeps its debt).
    bool choose(std::optional<qint64> customerId, std::optional<qint64> supplierId);
    // Sets both debts at once (a suggested pair carries them): nothing is asked.
    void chooseKnown(qint64 customerId, qint64 supplierId, const Money &customerDebt, const Money &supplierDebt);

    // An answer for `key`; false (and nothing changes) when the pair moved on meanwhile.
    bool setCustomerDebt(const QString &key, const Money &debt);
    bool setSupplierDebt(const QString &key, const Money &debt);

    const QString &key() const { return m_key; }
    std::optional<qint64> customerId() const { return m_customer; }
    std::optional<qint64> supplierId() const { return m_supplier; }
    const std::optional<Money> &customerDebt() const { return m_customerDebt; }
    const std::optional<Money> &supplierDebt() const { return m_supplierDebt; }
    // The smaller of the two debts while both are known.
    std::optional<Money> maximum() const;

private:
    std::optional<qint64> m_customer;
    std::optional<qint64> m_supplier;
    std::optional<Money> m_customerDebt;
    std::optional<Money> m_supplierDebt;
    QString m_key;
};

// What the netting form checks before it sends, in order; the first message, or none.
std::optional<QString> validateNetting(bool hasCustomer, bool hasSupplier, const QString &amountText,
                                       const std::optional<Money> &maximum, const QString &reason);

// Whether the form may send the pair: a netting joins a customer and a supplier that are one organisation,
// so the pair is one the server suggested, or the two carry the same (non-empty) tax number. Anything
// else the server refuses.
bool nettingPairAccepted(const Counterparty &customer, const Counterparty &supplier,
                         const std::optional<std::vector<NettingCandidate>> &suggested);

// The matches a side's search offers while the other side is chosen: only the parties with its tax
// number (none when it has none). With the other side not chosen, or chosen without a tax number the
// form holds (from a suggested pair), every match.
std::vector<Counterparty> nettingSameOrganisation(std::vector<Counterparty> found,
                                                  const std::optional<Counterparty> &other, bool otherTaxUnknown);

} // namespace orv
