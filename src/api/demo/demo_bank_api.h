/*
 * Declares the bank part of the demo server as overrides of OrvBankApi: statement imports, the
 * bank lines booked from them, and the matching, posting and settling of those lines. The calls
 * are coroutines, and the ones that write take a WriteKey along with their arguments. The class
 * holds no data of its own; its import methods reach the shared state through demo().
 */
#pragma once

#include "api/orv_bank_api.h"

namespace orv {

class DemoFrame;

// Bank statements and line matching of the demo server: not in the demo yet.
class DemoBankApi : public virtual OrvBankApi
{
public:
    QCoro::Task<Paged<BankImport>> bankImports(ListQuery query) override;
    QCoro::Task<BankImport> bankImport(qint64 id) override;
    QCoro::Task<BankImport> createBankImport(qint64 bankAccountId, QByteArray bytes, QString fileName,
                                             QString format, WriteKey idempotencyKey) override;
    QCoro::Task<BankImport> updateBankImportMapping(qint64 id, OrderedMap<QString> columns,
                                                    WriteKey idempotencyKey, Json mapping) override;
    // One call may not finish a large import: while the returned status is "committing", the
    // caller calls again to book the next part.
    QCoro::Task<BankImport> commitBankImport(qint64 id, bool acceptPartial, WriteKey idempotencyKey) override;
    QCoro::Task<BankImport> cancelBankImport(qint64 id, WriteKey idempotencyKey) override;
    QCoro::Task<AutoMatchResult> autoMatchBankImport(qint64 id, WriteKey idempotencyKey) override;
    QCoro::Task<Paged<BankImportRow>> bankImportRows(qint64 id, ListQuery query) override;
    QCoro::Task<QByteArray> bankImportFile(qint64 id) override;
    QCoro::Task<Paged<BankLine>> bankLines(ListQuery query) override;
    QCoro::Task<BankLine> bankLine(qint64 id) override;
    QCoro::Task<std::vector<MatchSuggestion>> bankLineSuggestions(qint64 id) override;
    QCoro::Task<BankLine> matchBankLine(qint64 id, std::vector<MatchPart> parts, WriteKey idempotencyKey,
                                        std::optional<qint64> version = std::nullopt) override;
    QCoro::Task<UnmatchResult> unmatchBankLine(qint64 id, WriteKey idempotencyKey, QString reason,
                                               std::optional<qint64> version = std::nullopt) override;
    QCoro::Task<BankLine> postBankLine(qint64 id, BankPostDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<BankLine> settleBankLine(qint64 id, Money feeAmount, Money grossAmount,
                                         WriteKey idempotencyKey, qint64 transitAccountId) override;
    QCoro::Task<BankLine> reclassifyBankLine(qint64 id, qint64 paymentId, BankPostDraft draft,
                                             WriteKey idempotencyKey) override;
    // demo_bank_summary.cpp
    QCoro::Task<Json> bankFirmSummary(std::optional<QDate> from, std::optional<QDate> to) override;

protected:
    // Gives the import methods the frame they read and change. They keep the reference across a
    // co_await, so the frame must outlive the calls still running.
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
