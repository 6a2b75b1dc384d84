#include "api/demo/demo_bank_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"

namespace orv {

QCoro::Task<AutoMatchResult> DemoBankApi::autoMatchBankImport(qint64 id, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<BankLine>> DemoBankApi::bankLines(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankLine> DemoBankApi::bankLine(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<std::vector<MatchSuggestion>> DemoBankApi::bankLineSuggestions(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankLine> DemoBankApi::matchBankLine(qint64 id, std::vector<MatchPart> parts,
                                                 QString idempotencyKey, std::optional<qint64> version)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<UnmatchResult> DemoBankApi::unmatchBankLine(qint64 id, QString idempotencyKey, QString reason,
                                                        std::optional<qint64> version)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankLine> DemoBankApi::postBankLine(qint64 id, BankPostDraft draft, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankLine> DemoBankApi::settleBankLine(qint64 id, Money feeAmount, Money grossAmount,
                                                  QString idempotencyKey, qint64 transitAccountId)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankLine> DemoBankApi::reclassifyBankLine(qint64 id, qint64 paymentId, BankPostDraft draft,
                                                      QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
