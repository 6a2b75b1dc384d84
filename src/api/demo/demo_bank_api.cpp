#include "api/demo/demo_bank_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"

namespace orv {

QCoro::Task<Paged<BankImport>> DemoBankApi::bankImports(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankImport> DemoBankApi::bankImport(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankImport> DemoBankApi::createBankImport(qint64 bankAccountId, QByteArray bytes,
                                                      QString fileName, QString format,
                                                      QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankImport> DemoBankApi::updateBankImportMapping(qint64 id, OrderedMap<QString> columns,
                                                             QString idempotencyKey, Json mapping)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankImport> DemoBankApi::commitBankImport(qint64 id, bool acceptPartial, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<BankImport> DemoBankApi::cancelBankImport(qint64 id, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<BankImportRow>> DemoBankApi::bankImportRows(qint64 id, ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QByteArray> DemoBankApi::bankImportFile(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
