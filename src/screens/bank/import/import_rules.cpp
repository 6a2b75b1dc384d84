/*
 * Turns an import record, and the mapping the user edits, into decisions about what to show and
 * what to permit. The functions hold no changing state, so the same arguments lead to the same
 * decision and there is no required call order. Column mapping runs through several of them: one
 * picks the fields to offer, another the columns to choose from, then the filled-in pairs are
 * tested, stripped of blanks and completed with options. Missing or odd server data mostly leads
 * to a fallback or an empty optional, not an error.
 */
#include "screens/bank/import/import_rules.h"

#include "api/json_rules.h"
#include "api/models/bank_import.h"
#include "l10n/tr.h"
#include "platform/file_size_text.h"

#include <algorithm>
#include <cmath>

namespace orv {

// An unknown code is returned unchanged, so a new server stage still shows as its raw code instead
// of a blank.
QString importStageLabel(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("—");
    if (code == u"upload")
        return tr("imp.stage.upload");
    if (code == u"parse" || code == u"parsing")
        return tr("imp.stage.parse");
    if (code == u"validate" || code == u"validated")
        return tr("imp.stage.validate");
    if (code == u"commit" || code == u"committing")
        return tr("imp.stage.commit");
    if (code == u"match" || code == u"matching")
        return tr("imp.stage.match");
    if (code == u"committed")
        return tr("imp.stage.done");
    return code;
}

QString importSizeText(qint64 bytes)
{
    return fileSizeText(bytes);
}

// The order of the tests matters: mappingEdit wins over the status, so a Parsed import being
// remapped gives 2, not 3. Any status not named here falls through to 4.
int importStep(const BankImport *import, bool mappingEdit)
{
    if (!import)
        return 1;
    if (mappingEdit || import->status == BankImportStatus::NeedsMapping)
        return 2;
    if (import->status == BankImportStatus::Parsed)
        return 3;
    return 4;
}

const QStringList &importFieldKeys()
{
    static const QStringList keys{
        QStringLiteral("date"),         QStringLiteral("value_date"), QStringLiteral("doc_number"),
        QStringLiteral("counterparty"), QStringLiteral("inn"),        QStringLiteral("counterparty_account"),
        QStringLiteral("amount"),       QStringLiteral("debit"),      QStringLiteral("credit"),
        QStringLiteral("direction"),    QStringLiteral("purpose"),    QStringLiteral("external_id"),
        QStringLiteral("currency")};
    return keys;
}

// Keeps the order of the import's own list while dropping unknown and repeated keys. If nothing
// survives, the full key list is offered so the mapping is never left without fields.
QStringList importShownFields(const BankImport &import)
{
    QStringList out;
    for (const QString &f : import.fields)
        if (importFieldKeys().contains(f) && !out.contains(f))
            out << f;
    return out.isEmpty() ? importFieldKeys() : out;
}

std::vector<std::pair<QString, QString>> importColumnChoices(const BankImport &import)
{
    std::vector<std::pair<QString, QString>> out;
    if (!import.headers.isEmpty()) {
        for (const QString &h : import.headers)
            out.emplace_back(h, h);
        return out;
    }
    // Without headers, columns are identified by 1-based position, up to the longest sample row:
    // rows of 3 and 5 cells give "1" to "5".
    qsizetype widest = 0;
    for (const ImportSampleRow &row : import.sample)
        widest = std::max(widest, row.cells.size());
    for (qsizetype n = 1; n <= widest; ++n)
        out.emplace_back(QString::number(n), tr("imp.map.col", {{QStringLiteral("n"), qint64(n)}}));
    return out;
}

namespace {

// An absent field and one with an empty column both count as unmapped.
bool importMapped(const OrderedMap<QString> &mapping, const char *field)
{
    return !mapping.valueOr(QString::fromLatin1(field), QString()).isEmpty();
}

} // namespace

// A date plus any one of the three sum columns is enough; debit without credit passes.
bool bankMappingReady(const OrderedMap<QString> &mapping)
{
    return importMapped(mapping, "date") &&
           (importMapped(mapping, "amount") || importMapped(mapping, "debit") ||
            importMapped(mapping, "credit"));
}

OrderedMap<QString> importMappedColumns(const OrderedMap<QString> &mapping)
{
    OrderedMap<QString> out;
    for (const auto &[field, column] : mapping)
        if (!column.isEmpty())
            out.insert(field, column);
    return out;
}

Json importMappingOptions(const OrderedMap<QString> &columns, const Json &storedOptions)
{
    // Other stored options are carried over. Anything but an object is replaced, because the
    // assignment by key below needs one.
    Json options = storedOptions.is_object() ? storedOptions : Json::object();
    if (importMapped(columns, "debit") || importMapped(columns, "credit")) {
        const QString stored = jr::s(jr::at(options, "debit_is"));
        options["debit_is"] = stored.isEmpty() ? std::string("out") : stored.toStdString();
    }
    return options;
}

// Accepts an integer, a float or numeric text: 12.9 gives 12 and " 42 " gives 42, while "42a"
// gives nothing.
std::optional<qint64> earlierImportId(const Json &details)
{
    const Json &v = jr::at(details, "import_id");
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Casting a value outside the integer range is undefined: such an id names nothing.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (v.is_string()) {
        bool ok = false;
        const qint64 id = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

// An unknown or zero total gives no share, which also avoids dividing by zero. Otherwise 50 of 200
// gives 0.25, and 250 of 200 is capped at 1.
std::optional<double> importProgressShare(const ImportProgress &progress)
{
    if (!progress.total || *progress.total == 0)
        return std::nullopt;
    return std::clamp(double(progress.done) / double(*progress.total), 0.0, 1.0);
}

QString importShortDigest(const QString &digest)
{
    return digest.size() > 12 ? digest.left(12) + QStringLiteral("…") : digest;
}

bool importCommitAllowed(const BankImport &import, bool acceptPartial)
{
    // Checked before consent, so acceptPartial cannot override an account mismatch or a lack of
    // valid rows.
    if (import.validation.accountMatch == false || import.rows.valid <= 0)
        return false;
    return !import.validation.needsConsent(import.rows) || acceptPartial;
}

} // namespace orv
