#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/paged.h"
#include "api/refs.h"
#include "api/write_key.h"
#include "money/money.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

enum class FileReaders;

struct Account;
struct CashbookRow;
struct Category;
struct Counterparty;
struct DraftInfo;
struct Expense;
struct ExpenseDraft;
struct MoneyDraft;
struct MoneyRecord;
struct OwnerMoneyDraft;
struct PayDraft;
struct RefundDraft;
struct Shift;
struct TransferDraft;

// The members of a category to change; only those given are sent:
// CategoryUpdate().setIsActive(false) archives a category and changes nothing else.
struct CategoryUpdate
{
    std::optional<QString> name;
    std::optional<QString> group;
    std::optional<bool> isActive;
    std::optional<bool> requiresComment;

    CategoryUpdate &setName(QString v)
    {
        name = std::move(v);
        return *this;
    }
    CategoryUpdate &setGroup(QString v)
    {
        group = std::move(v);
        return *this;
    }
    CategoryUpdate &setIsActive(bool v)
    {
        isActive = v;
        return *this;
    }
    CategoryUpdate &setRequiresComment(bool v)
    {
        requiresComment = v;
        return *this;
    }
};

// The cash book on the server: the money journal and its entries, money writes, form drafts, cash
// shift differences, the account book, categories, counterparties, the expenses register and the
// accounts money is kept in.
//
// Money writes take the caller's idempotency key, made once when the form or dialog opened and
// reused for every retry of the same command, so a write that was carried out is never carried out
// twice. They may end in PendingApproval or PendingPhoneConfirm instead of a result.
class OrvMoneyApi
{
public:
    virtual ~OrvMoneyApi() = default;

    // The money journal. A category filter also filters by expense category, unless that one is set.
    virtual QCoro::Task<Paged<MoneyRecord>> money(ListQuery query) = 0;
    virtual QCoro::Task<MoneyRecord> moneyDetail(qint64 id) = 0;
    virtual QCoro::Task<MoneyRecord> createMoney(MoneyDraft draft, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<MoneyRecord> ownerMoney(OwnerMoneyDraft draft, WriteKey idempotencyKey) = 0;
    // Whatever the server answers, a transfer gives nothing back.
    virtual QCoro::Task<void> transfer(TransferDraft draft, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<MoneyRecord> refund(RefundDraft draft, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<MoneyRecord> storno(qint64 id, WriteKey idempotencyKey, QString reason) = 0;
    virtual QCoro::Task<MoneyRecord> setMethod(qint64 id, PayMethod method) = 0;
    virtual QCoro::Task<QByteArray> receiptPdf(qint64 id) = 0;
    // The same file written to filePath whole or not at all, readable by `readers` (an order of a bank
    // entry or of pay is the owner's alone); its size (see file_save.cpp).
    virtual QCoro::Task<qint64> saveReceiptPdf(qint64 id, QString filePath, FileReaders readers);

    // Change requests on posted entries, as the server sends them; all when status is none.
    virtual QCoro::Task<std::vector<Json>> entryChanges(std::optional<QString> status) = 0;
    // Entries are the only entity changes are asked for: the request always names "payments".
    virtual QCoro::Task<Json> requestEntryChange(QString action, qint64 entryId, QString entityType,
                                                 std::optional<Json> payload, QString reason) = 0;

    // Drafts of the money form. Their idempotency key travels in the body, not as a header. The list
    // is always the first 50 money drafts, whatever kind and limit say.
    virtual QCoro::Task<Paged<DraftInfo>> drafts(QString kind, int limit) = 0;
    virtual QCoro::Task<DraftInfo> draft(QString id) = 0;
    virtual QCoro::Task<DraftInfo> createDraft(std::optional<Money> amount, WriteKey idempotencyKey,
                                               QString kind, Json payload, QString title) = 0;
    virtual QCoro::Task<DraftInfo> updateDraft(QString id, std::optional<Money> amount,
                                               WriteKey idempotencyKey, Json payload, QString title,
                                               qint64 version) = 0;
    virtual QCoro::Task<void> deleteDraft(QString id, std::optional<qint64> version = std::nullopt) = 0;

    // Accepts the difference a closed cash shift left; a blank comment is not sent.
    virtual QCoro::Task<Shift> approveShiftDiff(qint64 shiftId, std::optional<QString> comment,
                                                WriteKey idempotencyKey) = 0;
    // The shifts of one cashbox, newest first.
    virtual QCoro::Task<Paged<Shift>> cashShifts(qint64 cashboxId, ListQuery query) = 0;
    // Opens a shift on the cashbox with the cash the cashier counted in it: the server refuses a count
    // that differs from the system balance (OPENING_COUNT_MISMATCH) and a second open shift
    // (SHIFT_ALREADY_OPEN).
    virtual QCoro::Task<Shift> openShift(qint64 cashboxId, Money counted, WriteKey idempotencyKey) = 0;
    // Closes the shift with the counted cash; a count that differs from the expected balance needs its
    // reason (DIFF_REASON_REQUIRED) and leaves a difference to be approved. A blank reason is not sent.
    virtual QCoro::Task<Shift> closeShift(qint64 shiftId, Money counted, std::optional<QString> reason,
                                          WriteKey idempotencyKey) = 0;
    // The account book of one account; the query's date range picks the days.
    virtual QCoro::Task<Paged<CashbookRow>> cashbook(AccountRef account, ListQuery query) = 0;

    virtual QCoro::Task<std::vector<Category>> categories(std::optional<Direction> direction = std::nullopt,
                                                          bool includeArchived = false) = 0;
    virtual QCoro::Task<Category> createCategory(Direction direction, QString group, QString name,
                                                 bool requiresComment) = 0;
    virtual QCoro::Task<Category> updateCategory(qint64 id, CategoryUpdate changes) = 0;
    // Parties of the given kinds (any kind when the list is empty); "other" is never searched for.
    virtual QCoro::Task<std::vector<Counterparty>> counterparties(std::vector<CounterpartyType> types,
                                                                  QString search, int limit = 20) = 0;

    virtual QCoro::Task<Paged<Expense>> expenses(ListQuery query) = 0;
    virtual QCoro::Task<Expense> createExpense(ExpenseDraft draft, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<MoneyRecord> payExpense(qint64 id, PayDraft draft, WriteKey idempotencyKey) = 0;
    virtual QCoro::Task<std::vector<Account>> cashboxes() = 0;
    virtual QCoro::Task<std::vector<Account>> bankAccounts() = 0;
};

} // namespace orv
