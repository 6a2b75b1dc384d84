// The money journal, entries and their corrections, change requests, drafts, cash shifts, the account
// book, categories, counterparties, expenses and the account lists as the server's wire documents them.
#include "wire_ops.h"

#include "api/file_save.h"
#include "api/models/accounts.h"
#include "api/models/cash_reports.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/session.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Pairs each money operation with a client call that triggers it, so that what is sent and read
// can be held against a written shape. The records name answer shapes, and moneyOps registers them
// before it returns rows whose answer strings point at them as @Name. A row holds a name, then the
// method, path, query, body, a flag and the answer, and last the call, which runs with full on or
// off. The builders supply the drafts for those calls. They keep no state, so a draft depends on
// nothing but full.
const Record kMoneyRecords[] = {
    {"CashbookRow", ORV_WIRE_MONEY_RECORD " balance_after?:m"},
    {"EntryChange",
     "id:i status action entity_type entity_id:i "
     "entity?:{number? amount? comment? material_code? material_name? quantity? material_unit?} reason? "
     "payload?:* creator_name? created_at?:t decided_at?:t decided_by_name? decided_note?"},
    {"DraftInfo",
     "id kind title amount?:m version?:i idempotency_key? created_at?:t updated_at?:t payload?:*"},
    {"Category", "id:i code? name direction? group? requires_comment?:b is_active?:b used_count?:i sort?:i"},
    {"ExpensePayment", "id?:i number? amount:m date?:d status?"},
    {"Expense",
     "id:i category?:@Ref amount:m paid?:m remaining?:m payment_status? date?:d due_date?:d supplier?:@Ref "
     "description? status? payable?:b order_id?:i payments?:[@ExpensePayment]"},
};

// Gives the drafts here one shared bank account, number 3, with the last member of AccountRef left
// empty. The transfer row uses it as the source and cashbox 1 as the target, so the two sides
// differ in type and in number, and a swap of from and to would show.
AccountRef bank3()
{
    return AccountRef{AccountType::Bank, 3, {}};
}

// Builds the body for createMoney. With full off it has the operation, account, amount, date and
// method. With full on it also fills customer, supplier, purchase order, category and expense
// together, which is not one sensible payment but gives each key in the body string a value.
MoneyDraft moneyDraft(bool full)
{
    MoneyDraft d;
    d.operationType = OperationType::CustomerIn;
    d.account = bank3();
    d.amount = Money::som(150000);
    // A fixed day, not today's date, keeps the body the same on every run. The other drafts in
    // this group use the same day.
    d.date = QDate(2025, 3, 5);
    d.method = PayMethod::Bank;
    if (full) {
        // The ids run 7, 8, 9, 10, 11 and then 12 for the allocated order. No two are alike, so an
        // id written under the wrong key shows up as a wrong number.
        d.customerId = 7;
        d.supplierId = 8;
        d.purchaseOrderId = 9;
        d.expenseCategoryId = 10;
        d.expenseId = 11;
        d.counterpartyName = QStringLiteral("Ali");
        d.docNumber = QStringLiteral("PP-1");
        // Allocates 100000 of the 150000, which leaves 50000 unassigned and keeps the two amounts
        // distinct. The body string gives an allocation just order_id and amount, so the text
        // ZK-12 has no key of its own there.
        d.allocations.push_back(Allocation{12, QStringLiteral("ZK-12"), Money::som(100000)});
    }
    // Assigned in both cases: with full off this is a null QString. The createMoney body string
    // lists comment without a question mark, unlike the one for payExpense, which has comment?.
    d.comment = full ? QStringLiteral("izoh") : QString();
    return d;
}

// Builds the draft for payExpense. The two fields that full adds, method and comment, are the two
// keys that its body string marks with a question mark, so full off stands for a payment where
// both may be missing.
PayDraft payFrom(bool full)
{
    PayDraft d;
    d.account = bank3();
    d.amount = Money::som(5000);
    d.date = QDate(2025, 3, 5);
    if (full) {
        // With full off, method keeps the value a new PayDraft starts with. Moving this line out
        // of the block would lose the case of a payment with no method chosen.
        d.method = PayMethod::Bank;
        // The letter ʻ lies outside ASCII, so this text also takes a non-ASCII character into the
        // request body.
        d.comment = QStringLiteral("toʻlov");
    }
    return d;
}

// Builds the body for createExpense. With full off the due date, supplier, order and description
// stay at their defaults. The body string still lists those four without a question mark, so a
// field left unset here does not mean that its key may be dropped.
ExpenseDraft expenseDraft(bool full)
{
    ExpenseDraft d;
    d.expenseCategoryId = 4;
    d.amount = Money::som(90000);
    d.date = QDate(2025, 3, 5);
    if (full) {
        // Fifteen days after the expense date, so date and due_date can be told apart in the body.
        d.dueDate = QDate(2025, 3, 20);
        // Supplier 8, order 12 and category 4 all differ, so no two of these ids can be swapped
        // unseen.
        d.supplierId = 8;
        d.orderId = 12;
        d.description = QStringLiteral("ijara");
    }
    return d;
}

// Builds the body for ownerMoney. The direction is Outflow in both cases, so full changes the
// stakeholder and the comment but not which way the money goes; the other direction would need a
// draft of its own.
OwnerMoneyDraft ownerDraft(bool full)
{
    OwnerMoneyDraft d;
    d.kind = Direction::Outflow;
    d.account = bank3();
    d.amount = Money::som(70000);
    d.date = QDate(2025, 3, 5);
    if (full) {
        // Left at its default with full off, although stakeholder_id stands in the body string
        // without a question mark.
        d.stakeholderId = 2;
        d.comment = QStringLiteral("ulush");
    }
    return d;
}

// Takes no full switch, because the refund body string has no optional key: payment, amount,
// account, date and reason are filled each time. The refund row therefore sends the same body in
// both cases.
RefundDraft refundDraft()
{
    RefundDraft d;
    d.paymentId = 41;
    d.amount = Money::som(1000);
    d.account = bank3();
    d.date = QDate(2025, 3, 5);
    d.reason = QStringLiteral("qaytarish");
    return d;
}

// Gives drafts and change requests a small JSON object to carry. createDraft and updateDraft pass
// it in both cases, in line with the plain payload in their body strings. requestEntryChange
// passes std::nullopt when full is off, in line with its payload?.
Json payload()
{
    Json p = Json::object();
    // The amount is a string, not a number, so both decimals survive; a JSON number would not keep
    // the trailing zeros of 10.00.
    p["amount"] = "10.00";
    return p;
}

// The compiler joins the two literals into one, so the space before the first closing quote is
// what parts the two groups; without it the text would run on as }page_totals. Both groups carry
// count beside in, out and net, which the cashbook row's totals do not. A macro ignores the
// namespace around it, so its name must stay unique in this translation unit.
#define ORV_WIRE_MONEY_PAGE                                                                                   \
    "data:[@MoneyRecord] meta:{$page totals?:{in?:m out?:m net?:m count?:i} "                                     \
    "page_totals?:{in?:m out?:m net?:m count?:i}}"

} // namespace

// Builds a fresh vector on each call. A row's strings and its call must change together: a new
// argument may need a new key in the query or body string. The flag is true where the call passes
// a testWriteKey and the body string has no idempotency_key. createDraft and updateDraft pass a
// key as well, but name idempotency_key in the body, so their flag is false. Each key text, from
// k-money to k-payexp, belongs to one row, so a new write needs its own.
std::vector<Op> moneyOps()
{
    // Comes first because rows below use names from this table, such as @Expense and @DraftInfo.
    // It runs on every call of moneyOps, not just on the first.
    addRecords(kMoneyRecords);
    // A call that checks what was read returns answerView of it. transfer and deleteDraft have an
    // empty answer string, so they await finished(...) and return an empty Json; the two receipt
    // rows read bytes and return an empty Json too. Where an argument is optional, full picks
    // between a value and none: entryChanges asks for pending or gives std::nullopt, and transfer
    // has a fee of 5 or Money(). Drafts are addressed by id.text, as DraftInfo's id is not marked
    // :i, while journal entries use id.entry.
    return {
        {"money",
         {"GET", "/v1/accounting/money", "$list filter[category_id]? filter[expense_category_id]?", "", false,
          ORV_WIRE_MONEY_PAGE},
         ORV_WIRE_CALL(ListQuery q = listQuery(full);
                       if (full) q.filters.insert(QStringLiteral("category_id"), QStringLiteral("7"));
                       return answerView(awaitTask(a.money(q)));)},
        {"moneyDetail", {"GET", "/v1/accounting/money/{}", "", "", false, "data:@MoneyRecord"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.moneyDetail(id.entry)));)},
        {"createMoney",
         {"POST", "/v1/accounting/money", "",
          "operation_type account:ak method amount:m date:d customer_id:i allocations:[{order_id:i amount:m}] "
          "supplier_id:i purchase_order_id:i expense_category_id:i expense_id:i counterparty_name doc_number comment",
          true, "data:@MoneyRecord"},
         ORV_WIRE_CALL(return answerView(
                           awaitTask(a.createMoney(moneyDraft(full), testWriteKey(QStringLiteral("k-money")))));)},
        {"ownerMoney",
         {"POST", "/v1/accounting/owner-money", "", "kind stakeholder_id:i account:ak amount:m date:d comment", true,
          "data:@MoneyRecord"},
         ORV_WIRE_CALL(return answerView(
                           awaitTask(a.ownerMoney(ownerDraft(full), testWriteKey(QStringLiteral("k-owner")))));)},
        {"transfer", {"POST", "/v1/accounting/transfers", "", "from:ak to:ak amount:m fee:m date:d comment", true, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.transfer(
                           TransferDraft(bank3(), AccountRef{AccountType::Cashbox, 1, {}}, Money::som(500),
                                         QDate(2025, 3, 5), full ? QStringLiteral("naqd") : QString(),
                                         full ? Money::som(5) : Money()),
                           testWriteKey(QStringLiteral("k-transfer")))));
                       return Json();)},
        {"refund",
         {"POST", "/v1/accounting/refunds", "", "payment_id:i amount:m account:ak date:d reason", true, "data:@MoneyRecord"},
         ORV_WIRE_CALL(return answerView(
                           awaitTask(a.refund(refundDraft(), testWriteKey(QStringLiteral("k-refund")))));)},
        {"storno", {"POST", "/v1/accounting/money/{}/storno", "", "reason", true, "data:@MoneyRecord"},
         ORV_WIRE_CALL(return answerView(awaitTask(
                           a.storno(id.entry, testWriteKey(QStringLiteral("k-storno")), QStringLiteral("xato"))));)},
        {"setMethod", {"PATCH", "/v1/accounting/money/{}/method", "", "method", false, "data:@MoneyRecord"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.setMethod(id.entry, PayMethod::Card)));)},
        {"receiptPdf", {"GET", "/v1/accounting/money/{}/receipt.pdf", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.receiptPdf(id.entry)); return Json();)},
        {"saveReceiptPdf", {"GET", "/v1/accounting/money/{}/receipt.pdf", "", "", false, "bytes"},
         ORV_WIRE_CALL(awaitTask(a.saveReceiptPdf(id.entry, savePath("receipt.pdf"), FileReaders::Usual));
                       return Json();)},
        {"entryChanges", {"GET", "/v1/accounting/entry-changes", "status? per_page:i", "", false, "data:[@EntryChange]"},
         ORV_WIRE_CALL(return answerView(awaitTask(
                           a.entryChanges(full ? std::optional<QString>(QStringLiteral("pending")) : std::nullopt)));)},
        {"requestEntryChange",
         {"POST", "/v1/accounting/entry-changes", "", "entity_type:=payments entity_id action reason payload?:*",
          false, "data:@EntryChange"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.requestEntryChange(
                           QStringLiteral("edit"), id.entry, QStringLiteral("payments"),
                           full ? std::optional<Json>(payload()) : std::nullopt, QStringLiteral("xato"))));)},
        {"drafts", {"GET", "/v1/accounting/drafts", "page:i per_page:i kind:=money", "", false,
                    "data:[@DraftInfo] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.drafts(QStringLiteral("money"), 50)));)},
        {"draft", {"GET", "/v1/accounting/drafts/{}", "", "", false, "data:@DraftInfo"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.draft(id.text)));)},
        {"createDraft",
         {"POST", "/v1/accounting/drafts", "", "kind:=money title amount?:m payload:* idempotency_key", false,
          "data:@DraftInfo"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.createDraft(
                           full ? std::optional<Money>(Money::som(10)) : std::nullopt,
                           testWriteKey(QStringLiteral("k-draft")), QStringLiteral("money"), payload(),
                           QStringLiteral("Qoralama"))));)},
        {"updateDraft",
         {"PUT", "/v1/accounting/drafts/{}", "", "version:i title amount?:m payload:* idempotency_key", false,
          "data:@DraftInfo"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.updateDraft(
                           id.text, full ? std::optional<Money>(Money::som(10)) : std::nullopt,
                           testWriteKey(QStringLiteral("k-draft2")), payload(), QStringLiteral("Qoralama"), 3)));)},
        {"deleteDraft", {"DELETE", "/v1/accounting/drafts/{}", "version?:i", "", false, ""},
         ORV_WIRE_CALL(awaitTask(finished(
                           a.deleteDraft(id.text, full ? std::optional<qint64>(3) : std::nullopt)));
                       return Json();)},
        {"approveShiftDiff",
         {"POST", "/v1/accounting/cash-shifts/{}/diff-approve", "", "comment?", true, "data:{shift?:@Shift}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.approveShiftDiff(
                           id.other, full ? std::optional<QString>(QStringLiteral(" mayli ")) : std::nullopt,
                           testWriteKey(QStringLiteral("k-diff")))));)},
        {"cashShifts",
         {"GET", "/v1/accounting/cash-shifts", "$list cashbox_id:i", "", false, "data:[@Shift] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.cashShifts(1, listQuery(full))));)},
        {"openShift",
         {"POST", "/v1/accounting/cash-shifts", "", "cashbox_id:i opening_count:m", true, "data:{shift?:@Shift}"},
         ORV_WIRE_CALL(return answerView(
                           awaitTask(a.openShift(1, Money::som(100), testWriteKey(QStringLiteral("k-open")))));)},
        {"closeShift",
         {"POST", "/v1/accounting/cash-shifts/{}/close", "", "counted_amount:m diff_reason?", true,
          "data:{shift?:@Shift}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.closeShift(
                           id.other, Money::som(100), full ? std::optional<QString>(QStringLiteral("kam")) : std::nullopt,
                           testWriteKey(QStringLiteral("k-close")))));)},
        {"cashbook",
         {"GET", "/v1/accounting/reports/cashbook", "page:i per_page:i q? filter[status]? sort? account from? to?",
          "", false,
          "data:[@CashbookRow] meta:{$page totals?:{in?:m out?:m closing?:m} page_totals?:{in?:m out?:m} "
          "opening? account? from? to?}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.cashbook(bank3(), listQuery(full))));)},
        {"categories",
         {"GET", "/v1/accounting/categories", "direction? include_archived:i", "", false, "data:[@Category]"},
         ORV_WIRE_CALL(return answerView(awaitTask(
                           a.categories(full ? std::optional<Direction>(Direction::Outflow) : std::nullopt, full)));)},
        {"createCategory",
         {"POST", "/v1/accounting/categories", "", "name direction group requires_comment:b", false, "data:@Category"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.createCategory(Direction::Outflow, QStringLiteral("ofis"),
                                                                    QStringLiteral("Ijara"), true)));)},
        {"updateCategory",
         {"PATCH", "/v1/accounting/categories/{}", "", "name? group? is_active?:b requires_comment?:b", false,
          "data:@Category"},
         ORV_WIRE_CALL(CategoryUpdate u; u.isActive = false;
                       if (full) {
                           // isActive is set to false before this block in both cases, so with
                           // full off it is the one field the call assigns. The body string marks
                           // all four keys with a question mark, which is what allows so short a
                           // patch.
                           u.name = QStringLiteral("Ijara");
                           // createCategory sends the same two texts but takes the group before
                           // the name. Both are strings, so the compiler would not notice a
                           // mix-up; the different texts make it visible.
                           u.group = QStringLiteral("ofis");
                           // The opposite of isActive, so the two flags cannot trade places
                           // without a change in the body.
                           u.requiresComment = true;
                       } return answerView(awaitTask(a.updateCategory(id.other, u)));)},
        {"counterparties",
         {"GET", "/v1/accounting/counterparties", "type? q? limit:i include_inactive:i", "", false,
          "data:[@Counterparty]"},
         ORV_WIRE_CALL(std::vector<CounterpartyType> types;
                       if (full) types = {CounterpartyType::Customer, CounterpartyType::Supplier};
                       return answerView(awaitTask(a.counterparties(types, full ? QStringLiteral(" Ali ") : QString())));)},
        {"expenses",
         {"GET", "/v1/accounting/expenses", "$list", "", false,
          "data:[@Expense] meta:{$page totals?:{amount?:m paid?:m remaining?:m} "
          "page_totals?:{amount?:m paid?:m remaining?:m}}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.expenses(listQuery(full))));)},
        {"createExpense",
         {"POST", "/v1/accounting/expenses", "",
          "expense_category_id:i amount:m date:d due_date:d supplier_id:i order_id:i description", true, "data:@Expense"},
         ORV_WIRE_CALL(return answerView(
                           awaitTask(a.createExpense(expenseDraft(full), testWriteKey(QStringLiteral("k-exp")))));)},
        {"payExpense",
         {"POST", "/v1/accounting/expenses/{}/pay", "", "account:ak amount:m method? date:d comment?", true,
          "data:@MoneyRecord"},
         ORV_WIRE_CALL(return answerView(awaitTask(
                           a.payExpense(id.other, payFrom(full), testWriteKey(QStringLiteral("k-payexp")))));)},
        {"cashboxes", {"GET", "/v1/accounting/cashboxes", "", "", false, "data:[@Cashbox]"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.cashboxes()));)},
        {"bankAccounts", {"GET", "/v1/accounting/bank-accounts", "", "", false, "data:[@BankAccount]"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.bankAccounts()));)},
    };
}

} // namespace orv::test::wire
