/*
 * Declares the cash book part of a client as overrides of an abstract interface, returning lazily
 * awaited results as QCoro tasks. Arguments are taken by value, so each coroutine frame owns its
 * copies and stays valid when the caller's variables go out of scope during a request. The class
 * stores no data; requests go through the frame that a derived class supplies.
 */
#pragma once

#include "api/orv_money_api.h"

namespace orv {

// A forward declaration is enough because the frame is only returned by reference here; the source
// file includes the full type.
class HttpFrame;

// The cash book operations of the live client, each one call of the request frame.
class HttpMoneyApi : public virtual OrvMoneyApi
{
public:
    QCoro::Task<Paged<MoneyRecord>> money(ListQuery query) override;
    QCoro::Task<MoneyRecord> moneyDetail(qint64 id) override;
    QCoro::Task<MoneyRecord> createMoney(MoneyDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<MoneyRecord> ownerMoney(OwnerMoneyDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<void> transfer(TransferDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<MoneyRecord> refund(RefundDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<MoneyRecord> storno(qint64 id, WriteKey idempotencyKey, QString reason) override;
    QCoro::Task<MoneyRecord> setMethod(qint64 id, PayMethod method) override;
    QCoro::Task<QByteArray> receiptPdf(qint64 id) override;
    // The caller decides who the readers of the saved file are, unlike saveAttachment in the
    // operations API, which fixes that choice.
    QCoro::Task<qint64> saveReceiptPdf(qint64 id, QString filePath, FileReaders readers) override;
    QCoro::Task<std::vector<Json>> entryChanges(std::optional<QString> status) override;
    QCoro::Task<Json> requestEntryChange(QString action, qint64 entryId, QString entityType,
                                         std::optional<Json> payload, QString reason) override;

    QCoro::Task<Paged<DraftInfo>> drafts(QString kind, int limit) override;
    QCoro::Task<DraftInfo> draft(QString id) override;
    QCoro::Task<DraftInfo> createDraft(std::optional<Money> amount, WriteKey idempotencyKey, QString kind,
                                       Json payload, QString title) override;
    // The order of arguments differs from createDraft: there is no kind, and the version comes
    // last.
    QCoro::Task<DraftInfo> updateDraft(QString id, std::optional<Money> amount, WriteKey idempotencyKey,
                                       Json payload, QString title, qint64 version) override;
    QCoro::Task<void> deleteDraft(QString id, std::optional<qint64> version = std::nullopt) override;

    QCoro::Task<Shift> approveShiftDiff(qint64 shiftId, std::optional<QString> comment,
                                        WriteKey idempotencyKey) override;
    QCoro::Task<Paged<Shift>> cashShifts(qint64 cashboxId, ListQuery query) override;
    QCoro::Task<Shift> openShift(qint64 cashboxId, Money counted, WriteKey idempotencyKey) override;
    QCoro::Task<Shift> closeShift(qint64 shiftId, Money counted, std::optional<QString> reason,
                                  WriteKey idempotencyKey) override;
    QCoro::Task<Paged<CashbookRow>> cashbook(AccountRef account, ListQuery query) override;

    // Default arguments follow the static type of the expression, so these apply to calls made
    // through this class. Calls through the base interface use the defaults declared there, and
    // the two sets should agree.
    QCoro::Task<std::vector<Category>> categories(std::optional<Direction> direction = std::nullopt,
                                                  bool includeArchived = false) override;
    QCoro::Task<Category> createCategory(Direction direction, QString group, QString name,
                                         bool requiresComment) override;
    QCoro::Task<Category> updateCategory(qint64 id, CategoryUpdate changes) override;
    QCoro::Task<std::vector<Counterparty>> counterparties(std::vector<CounterpartyType> types, QString search,
                                                          int limit = 20) override;

    QCoro::Task<Paged<Expense>> expenses(ListQuery query) override;
    QCoro::Task<Expense> createExpense(ExpenseDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<MoneyRecord> payExpense(qint64 id, PayDraft draft, WriteKey idempotencyKey) override;
    QCoro::Task<std::vector<Account>> cashboxes() override;
    QCoro::Task<std::vector<Account>> bankAccounts() override;

protected:
    // The derived class owns the choice of frame. Coroutines use the returned reference while a
    // request is pending, so both the frame and this object must live until the started tasks have
    // finished.
    virtual HttpFrame &http() = 0;
};

} // namespace orv
