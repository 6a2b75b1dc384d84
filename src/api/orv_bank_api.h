#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/ordered_map.h"
#include "api/write_key.h"
#include "money/money.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

template<class T> struct Paged;
struct AutoMatchResult;
struct BankImport;
struct BankImportRow;
struct BankLine;
struct BankPostDraft;
struct MatchPart;
struct MatchSuggestion;
struct UnmatchResult;

// The largest statement file the server takes: 20 MiB, a file of exactly this size included.
inline constexpr qint64 kMaxStatementFileBytes = 20 * 1024 * 1024;

// Reads a file the user chose for upload without ever holding more than maxBytes + 1 bytes of it: a
// file that is larger (or grows, or never ends, such as a device) is refused with the ApiError
// "FILE_TOO_LARGE" (details {"max_bytes", "size"}; "size" only when the file reports one). A path
// that cannot be opened as a regular readable file gives "FILE_UNREADABLE". Never sends anything.
QByteArray readStatementFile(const QString &path, qint64 maxBytes = kMaxStatementFileBytes);

// Bank statements on the server: imports (upload, column mapping, commit, cancel, automatic
// matching, rows, stored file) and bank lines with their matching, posting, settling, reclassifying
// and unmatching. Writes take the idempotency key their form or dialog made when it opened.
class OrvBankApi
{
public:
    virtual ~OrvBankApi() = default;

    virtual QCoro::Task<Paged<BankImport>> bankImports(ListQuery query) = 0;
    virtual QCoro::Task<BankImport> bankImport(qint64 id) = 0;
    // Refuses bytes above kMaxStatementFileBytes with "FILE_TOO_LARGE" before anything is sent.
    virtual QCoro::Task<BankImport> createBankImport(qint64 bankAccountId, QByteArray bytes, QString fileName,
                                                     QString format, WriteKey idempotencyKey) = 0;
    // columns: statement field → chosen file column (empty: not mapped); mapping: the import's
    // mapping settings, sent back with the chosen columns.
    virtual QCoro::Task<BankImport> updateBankImportMapping(qint64 id, OrderedMap<QString> columns,
                                                            WriteKey idempotencyKey, Json mapping) = 0;
    virtual QCoro::Task<BankImport> commitBankImport(qint64 id, bool acceptPartial,
                                                     WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<BankImport> cancelBankImport(qint64 id, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<AutoMatchResult> autoMatchBankImport(qint64 id, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<Paged<BankImportRow>> bankImportRows(qint64 id, ListQuery query) = 0;
    // The statement file as it was uploaded.
    virtual QCoro::Task<QByteArray> bankImportFile(qint64 id) = 0;
    // The same file written to filePath whole or not at all; its size (see file_save.cpp).
    virtual QCoro::Task<qint64> saveBankImportFile(qint64 id, QString filePath);

    virtual QCoro::Task<Paged<BankLine>> bankLines(ListQuery query) = 0;
    virtual QCoro::Task<BankLine> bankLine(qint64 id) = 0;
    virtual QCoro::Task<std::vector<MatchSuggestion>> bankLineSuggestions(qint64 id) = 0;
    // version: the line's revision as the caller holds it, when it has one.
    virtual QCoro::Task<BankLine> matchBankLine(qint64 id, std::vector<MatchPart> parts,
                                                WriteKey idempotencyKey,
                                                std::optional<qint64> version = std::nullopt) = 0;
    virtual QCoro::Task<UnmatchResult> unmatchBankLine(qint64 id, WriteKey idempotencyKey, QString reason,
                                                       std::optional<qint64> version = std::nullopt) = 0;
    virtual QCoro::Task<BankLine> postBankLine(qint64 id, BankPostDraft draft, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<BankLine> settleBankLine(qint64 id, Money feeAmount, Money grossAmount,
                                                 WriteKey idempotencyKey, qint64 transitAccountId) = 0;
    virtual QCoro::Task<BankLine> reclassifyBankLine(qint64 id, qint64 paymentId, BankPostDraft draft,
                                                     WriteKey idempotencyKey) = 0;

    // The statement lines' money per firm and bank account for a period (GET
    // /v1/accounting/bank-firm-summary): the answer's "data" member as it came, null when the answer
    // has none. It spans every firm, so it carries no firm; an absent end leaves the server's default.
    virtual QCoro::Task<Json> bankFirmSummary(std::optional<QDate> from, std::optional<QDate> to) = 0;
};

} // namespace orv
