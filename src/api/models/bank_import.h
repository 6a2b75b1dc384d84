#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "api/models/period_close.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// The state of a statement import on the server. Only committing is busy; committed, cancelled and
// failed are final.
enum class BankImportStatus { NeedsMapping, Parsed, Committing, Committed, Cancelled, Failed };
template<> struct EnumCodes<BankImportStatus>
{
    static constexpr std::array<std::pair<BankImportStatus, std::string_view>, 6> table{
        {{BankImportStatus::NeedsMapping, "needs_mapping"},
         {BankImportStatus::Parsed, "parsed"},
         {BankImportStatus::Committing, "committing"},
         {BankImportStatus::Committed, "committed"},
         {BankImportStatus::Cancelled, "cancelled"},
         {BankImportStatus::Failed, "failed"}}};
    static constexpr BankImportStatus fallback = BankImportStatus::Failed;
};
template<> struct LabelPrefix<BankImportStatus>
{
    static constexpr std::string_view value = "imp.st.";
};

struct ImportRowCounts
{
    qint64 total = 0;
    qint64 valid = 0;
    qint64 rejected = 0;
    qint64 duplicate = 0;
    qint64 committed = 0;

    static ImportRowCounts fromJson(const Json &json);
};

struct ImportProgress
{
    QString stage;
    qint64 done = 0;
    // Null while the server gives no total.
    std::optional<qint64> total;

    static ImportProgress fromJson(const Json &json);
};

// One finding of the import's validation.
struct ImportIssue
{
    QString code;
    CheckLevel level = CheckLevel::Info;
    QString message;

    // Takes any value: a plain value becomes an info issue with that text as its message.
    static ImportIssue fromJson(const Json &value);
};

struct ImportValidation
{
    std::optional<QString> fileAccountMasked;
    QString bankSignature = QStringLiteral("not_present");
    std::optional<QString> scanStatus;
    // true: the file's account is the import's; false: another account (the import is blocked);
    // null: the file names none. currencyOk likewise for the currency.
    std::optional<bool> accountMatch;
    std::optional<bool> currencyOk;
    std::optional<QDateTime> periodFrom;
    std::optional<QDateTime> periodTo;
    std::optional<Money> opening;
    std::optional<Money> closing;
    std::optional<Money> movementsIn;
    std::optional<Money> movementsOut;
    // "ok", "mismatch", or anything else for a balance the bank did not confirm.
    QString balanceCheck = QStringLiteral("unconfirmed");
    std::vector<ImportIssue> issues;

    // A commit of these counts needs the user's consent to a partial import.
    bool needsConsent(const ImportRowCounts &counts) const;

    static ImportValidation fromJson(const Json &json);
};

// One row of the file sample shown next to the column mapping.
struct ImportSampleRow
{
    qint64 rowNo = 0;
    QStringList cells;

    friend bool operator==(const ImportSampleRow &, const ImportSampleRow &) = default;
};

// A statement import job as the server reports it.
struct BankImport
{
    qint64 id = 0;
    AccountRef account{AccountType::Bank, 0, {}};
    BankImportStatus status = BankImportStatus::Failed;
    QString format;
    QString fileName;
    QString sha256;
    ImportRowCounts rows;
    ImportProgress progress;
    ImportValidation validation;
    QStringList headers;
    // Statement field → file column.
    OrderedMap<QString> mapping;
    OrderedMap<QString> suggestedMapping;
    // The options beside a nested mapping ("debit_is", ...); empty for a flat mapping.
    Json mappingOptions = Json::object();
    QStringList fields;
    std::vector<ImportSampleRow> sample;
    bool partialAccepted = false;
    QString createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QString> error;

    static BankImport fromJson(const Json &json);
};

// One parsed row of an imported file. The getters read `normalized` on each call.
struct BankImportRow
{
    qint64 rowNo = 0;
    std::optional<QString> reason;
    Json raw = Json::object();
    Json normalized = Json::object();

    std::optional<QDateTime> date() const;
    // The tolerant parse of the normalized amount; null when it reads as no amount.
    std::optional<Money> amount() const;
    std::optional<Direction> direction() const;
    QString counterparty() const;
    QString purpose() const;
    // "key: value · key: value" over the raw cells, in file order.
    QString rawText() const;

    static BankImportRow fromJson(const Json &json);
};

} // namespace orv
