#pragma once

#include "api/json.h"
#include "api/ordered_map.h"
#include "screens/bank/bank_rules.h"
#include "widgets/tone.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

struct BankImport;
struct ImportProgress;
enum class BankImportStatus;

// The label of a commit progress stage code: known codes by their text, other codes as they stand,
// "—" for none.
QString importStageLabel(const QString &code);

// "n KB" (rounded up) below 1 MiB, "n.n MB" from there on.
QString importSizeText(qint64 bytes);

// The wizard's step (1 file, 2 mapping, 3 check, 4 result) for the import it shows.
int importStep(const BankImport *import, bool mappingEdit);

// The statement fields a mapping can assign, in the order the mapping step shows them.
const QStringList &importFieldKeys();
// The fields the step shows: the import's own list kept to the known keys, else all of them.
QStringList importShownFields(const BankImport &import);
// The column choices (value, label): the headers, else "1".."N" over the widest sample row.
std::vector<std::pair<QString, QString>> importColumnChoices(const BankImport &import);

// A date and at least one of amount, debit and credit are mapped.
bool bankMappingReady(const OrderedMap<QString> &mapping);
// The mapped entries (non-empty column text), in the mapping's order.
OrderedMap<QString> importMappedColumns(const OrderedMap<QString> &mapping);
// The options sent back with the columns: the import's own, with "debit_is" made present ("out"
// unless the import names another) when debit or credit is mapped.
Json importMappingOptions(const OrderedMap<QString> &columns, const Json &storedOptions);

// The id of an earlier import a refusal's details name ("import_id"): a number's integer part or an
// integer text; nothing otherwise.
std::optional<qint64> earlierImportId(const Json &details);

// The bar's share of a commit's progress (0..1), or none for an indeterminate bar.
std::optional<double> importProgressShare(const ImportProgress &progress);

// A digest cut to its first 12 characters and "…".
QString importShortDigest(const QString &digest);

// The check step's commit button: the account is not refused, a valid row exists, and any consent
// the import needs was given.
bool importCommitAllowed(const BankImport &import, bool acceptPartial);

} // namespace orv
