/*
 * Serves the money requests of the demo server from the frame's ledger: cashboxes, bank accounts,
 * parties, categories, the cashbook, the journal and new entries. A request first awaits its visit
 * and then works on the frame that demo() returns. A new entry passes the idempotency wrapper, the
 * date rules and the approval gate before demoBookMoney calls createMoneyNow, which finishes its
 * own checks before it raises the paid sums of orders and bills and hands the record to the frame.
 * Refusals leave as thrown errors. The journal and the detail page show reworded copies, so stored
 * entries keep their own text.
 */
#include "api/demo/demo_money_api.h"

#include "api/demo/demo_approvals.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_storno_rule.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/accounts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/session.h"
#include "api/write_key_wire.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "l10n/text_rules.h"

#include <algorithm>
#include <map>

namespace orv {

namespace {

// A category needs a name; the demo's catalogs also take none longer than their limit.
void checkCategoryName(const QString &name)
{
    // Trimming serves the test only: a name of nothing but spaces is refused, while " Rent "
    // passes and is stored by the callers with its spaces.
    if (name.trimmed().isEmpty())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Nomini kiriting"), 422, Json(),
                       FieldErrors{{QStringLiteral("name"), {QStringLiteral("Nomi majburiy")}}});
    // The untrimmed name is measured, because that is the text the callers store.
    DemoFrame::checkNameLength(name);
}

// The operation types a plain posting may carry, and which of them take money out.
bool postableType(OperationType type)
{
    // Types that are not listed, such as TransferOut or AdvanceOut, fall to the default and are
    // refused, so a new operation type stays closed to plain postings until it is added here.
    switch (type) {
    case OperationType::CustomerIn:
    case OperationType::SupplierOut:
    case OperationType::SupplierRefundIn:
    case OperationType::ExpenseOut:
    case OperationType::BankFeeOut:
    case OperationType::OtherIn:
    case OperationType::OtherOut:
        return true;
    default:
        return false;
    }
}

// Sets the direction used by the bank, cash and category checks and by the approval gate. An
// outgoing type added to postableType must be added here too, or it would be handled as money
// coming in and its cash balance would not be checked.
bool postsOutflow(OperationType type)
{
    return type == OperationType::SupplierOut || type == OperationType::ExpenseOut ||
           type == OperationType::BankFeeOut || type == OperationType::OtherOut;
}

// The text appears only under the named field; the general message stays empty and the code
// carries the meaning. Without a field the text is not used at all.
ApiError postingRefusal(const char *code, int status, const char *field = nullptr, const QString &text = {})
{
    // Left unset when no field is given, so the refusal carries no field errors rather than an
    // empty set of them.
    std::optional<FieldErrors> fields;
    if (field)
        fields = FieldErrors{{QString::fromLatin1(field), {text}}};
    return demoError(QString::fromLatin1(code), QString(), status, Json(), std::move(fields));
}

// A draft naming a party or document the books do not hold is refused before anything moves.
ApiError postingUnknown(const char *field, const QString &message)
{
    // The same message goes out twice, as the general text and under the field, so a form can show
    // it next to the input that named the unknown id.
    return demoError(QStringLiteral("NOT_FOUND"), message, 404, Json(),
                    FieldErrors{{QString::fromLatin1(field), {message}}});
}

// Tells the client how much the document could still take. The caller picks the key that holds the
// document's id, such as "order_id" or "purchase_order_id".
Json openDetails(const char *key, qint64 id, const Money &open)
{
    Json details = Json::object();
    details[key] = id;
    // Sent as text, like the other sums placed in JSON here, so the amount does not pass through a
    // floating-point number.
    details["open"] = open.toStdString();
    return details;
}

// The posting proper, after the date rules and the approval gate: every check first, then the
// documents it settles and the record.
MoneyRecord createMoneyNow(DemoFrame &d, const MoneyDraft &draft)
{
    // A reference, so the paid sums changed further down change the ledger at once. Nothing here
    // rolls them back, which is why a new check belongs above the first of those changes.
    FakeData &books = d.ledger;
    const OperationType type = draft.operationType;
    // False for types that cannot be posted as well, TransferOut for one, so the type test just
    // below has to run before this value steers other checks.
    const bool out = postsOutflow(type);
    if (!postableType(type))
        throw postingRefusal("OPERATION_TYPE_NOT_ALLOWED", 422);
    // A cashier reads no supplier and no bank: their payments and the bank's fee are not the cash
    // desk's to post.
    if (d.restricted() && (type == OperationType::SupplierOut || type == OperationType::SupplierRefundIn ||
                           type == OperationType::BankFeeOut))
        throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Kassir bu turdagi yozuvni kirita olmaydi"), 403);
    // Zero and negative sums are both refused. The direction comes from the operation type, so a
    // minus sign is no way to write an outflow.
    if (!draft.amount.isPositive())
        throw postingRefusal("INVALID_AMOUNT", 422, "amount", QStringLiteral("Summa musbat boʻlsin"));
    // The ledger's own reference goes into the record, while the checks below can keep using the
    // draft's reference for the same account.
    const AccountRef account = d.knownAccount(draft.account);
    DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
    // Measured even when a customer or supplier is named too, although the record then shows that
    // party and not this text.
    if (draft.counterpartyName)
        DemoFrame::checkTextLength(*draft.counterpartyName, QStringLiteral("counterparty_name"),
                                   DemoFrame::kMaxName);
    // Run again although createMoney has already done it: a posting held for approval is written
    // later, and the month may have been locked in the meantime.
    d.dateChecks(draft.date);
    d.bankCheck(draft.account, out);
    // The amount is passed only for money going out. A box holding 100 can therefore take in 500
    // but cannot pay out 500, while the shift and date rules apply both ways.
    d.cashChecks(draft.account, out ? std::optional<Money>(draft.amount) : std::nullopt, draft.date);
    if (type == OperationType::CustomerIn && !draft.customerId)
        throw postingRefusal("CUSTOMER_REQUIRED", 422, "customer_id", QStringLiteral("Mijozni tanlang"));
    if ((type == OperationType::SupplierOut || type == OperationType::SupplierRefundIn) && !draft.supplierId)
        throw postingRefusal("SUPPLIER_REQUIRED", 422, "supplier_id",
                             QStringLiteral("Taʼminotchini tanlang"));
    // Null means that the draft names no customer. An id that is given must exist whatever the
    // operation type, so an expense with an unknown customer id is refused too.
    const Counterparty *customer = nullptr;
    if (draft.customerId && !(customer = books.customer(*draft.customerId)))
        throw postingUnknown("customer_id", QStringLiteral("Mijoz topilmadi"));
    const Counterparty *supplier = nullptr;
    if (draft.supplierId && !(supplier = books.supplier(*draft.supplierId)))
        throw postingUnknown("supplier_id", QStringLiteral("Taʼminotchi topilmadi"));

    // Stays null for customer and supplier money and for bank fees, so a category sent with one of
    // those is neither checked nor recorded.
    const Category *category = nullptr;
    if (type == OperationType::ExpenseOut || type == OperationType::OtherIn ||
        type == OperationType::OtherOut) {
        // These three types have no required party to explain them, so the category is compulsory.
        if (!draft.expenseCategoryId)
            throw postingRefusal("CATEGORY_REQUIRED", 422, "expense_category_id",
                                 QStringLiteral("Moddani tanlang"));
        category = books.category(*draft.expenseCategoryId);
        if (!category)
            throw postingUnknown("expense_category_id", QStringLiteral("Modda topilmadi"));
        // Archived categories can still be found in the ledger, so they need a refusal of their
        // own with a code different from an unknown one.
        if (!category->isActive)
            throw postingRefusal("CATEGORY_ARCHIVED", 422);
        // Keeps an income category off an expense and the reverse: OtherIn needs an inflow
        // category, ExpenseOut and OtherOut an outflow one.
        DemoFrame::checkCategoryDirection(*category, out ? Direction::Outflow : Direction::Inflow,
                                          QStringLiteral("expense_category_id"));
        // A comment made only of spaces counts as missing.
        if (category->requiresComment && draft.comment.trimmed().isEmpty())
            throw postingRefusal("COMMENT_REQUIRED", 422, "comment", QStringLiteral("Izoh majburiy"));
    }

    Money allocated;
    // Collected separately and applied only after the checks, so a refusal at a later share leaves
    // the earlier orders untouched.
    std::vector<Allocation> allocations;
    for (std::size_t i = 0; i < draft.allocations.size(); ++i) {
        const Allocation &a = draft.allocations[i];
        const auto order = std::find_if(books.orders.begin(), books.orders.end(),
                                        [&a](const FakeOrder &o) { return o.id == a.orderId; });
        // An unknown order, another customer's order and a draft without a customer get the same
        // answer, so the reply does not reveal that a foreign order exists.
        if (order == books.orders.end() || !draft.customerId || order->custId != *draft.customerId)
            throw postingRefusal("ALLOCATION_FOREIGN_ORDER", 422);
        // A share of nothing or less would take money off the order it names.
        if (!a.amount.isPositive())
            throw demoError(
                QStringLiteral("INVALID_AMOUNT"), QString(), 422, Json(),
                FieldErrors{{QStringLiteral("allocations.") + QString::number(i) + QStringLiteral(".amount"),
                             {QStringLiteral("Summa musbat boʻlsin")}}});
        // Paying an order off exactly is allowed: with 300 open, a share of 300 passes and one of
        // 301 is refused with the open sum in the details.
        if (a.amount > order->open())
            throw demoError(QStringLiteral("ALLOCATION_EXCEEDS_OPEN"), QString(), 409,
                           openDetails("order_id", order->id, order->open()));
        allocated += a.amount;
        // The number is taken from the order found in the ledger, not from the draft, so the
        // record cannot show a wrong one.
        allocations.push_back(Allocation{order->id, order->number, a.amount});
    }
    // The shares may come to less than the payment but not to more: 600 and 300 fit a payment of
    // 1000, 600 and 500 do not.
    if (allocated > draft.amount)
        throw postingRefusal("ALLOCATION_EXCEEDS_PAYMENT", 409);

    // A supplier's money names the document it pays or takes back, or settles the supplier's documents
    // by itself (the ledger books that); a bill is paid by its own money out too.
    const bool refund = type == OperationType::SupplierRefundIn;
    // Only supplier money, paid or returned, may name a purchase order; an ordinary expense naming
    // one is refused.
    if (draft.purchaseOrderId && type != OperationType::SupplierOut && !refund)
        throw postingRefusal("PO_SUPPLIER_MISMATCH", 422);
    // Unlike a purchase order, a bill may also be paid by an ordinary expense.
    if (draft.expenseId && type != OperationType::SupplierOut && type != OperationType::ExpenseOut && !refund)
        throw postingUnknown("expense_id", QStringLiteral("Xarajat topilmadi"));
    // Points into the ledger's own list, so raising its paid sum later updates the stored order.
    // It stays null when the draft names none, and the branches below rely on that.
    FakePo *po = nullptr;
    if (draft.purchaseOrderId) {
        const auto it = std::find_if(books.pos.begin(), books.pos.end(),
                                     [&draft](const FakePo &p) { return p.id == *draft.purchaseOrderId; });
        // The supplier must be named and must be the order's own. The check also guards the lines
        // below, which read through the iterator.
        if (it == books.pos.end() || !draft.supplierId || it->suppId != *draft.supplierId)
            throw postingRefusal("PO_SUPPLIER_MISMATCH", 422);
        // Given back: no more than the payments made for it paid on it.
        const Money room = refund ? books.planSupplierTakeBack(it->suppId, std::nullopt,
                                                                std::pair{QStringLiteral("po"), it->id})
                                        .taken()
                                  : it->debt();
        // The whole room may be used: an order with a debt of 400 takes 400 and refuses 401.
        if (draft.amount > room)
            throw demoError(QStringLiteral("ALLOCATION_EXCEEDS_OPEN"), QString(), 409,
                           openDetails("purchase_order_id", it->id, room));
        po = &*it;
    }
    // The record links the bill it pays, and a reversal gives the payment back to that bill; so the
    // bill must exist and take the payment now.
    FakeExpense *bill = nullptr;
    if (draft.expenseId) {
        // A cancelled bill is answered like an unknown one, so no payment can be linked to it.
        FakeExpense *found = books.expense(*draft.expenseId);
        if (!found || found->cancelled())
            throw postingUnknown("expense_id", QStringLiteral("Xarajat topilmadi"));
        // Supplier money must match the bill's supplier, and a bill without one (suppId 0) cannot
        // take it. An ordinary expense may pay such a bill, or pay a supplier's bill without
        // naming the supplier.
        const bool supplierMoney = refund || type == OperationType::SupplierOut;
        if (supplierMoney && (found->suppId == 0 || !draft.supplierId || found->suppId != *draft.supplierId))
            throw postingRefusal("PO_SUPPLIER_MISMATCH", 422);
        const Money room = refund ? books.planSupplierTakeBack(found->suppId, std::nullopt,
                                                                std::pair{QStringLiteral("expense"), found->id})
                                        .taken()
                                  : found->remaining();
        // Reported against the amount field, as the sum is what the user has to lower; this
        // refusal carries no open sum in its details.
        if (draft.amount > room)
            throw demoError(
                QStringLiteral("EXPENSE_OVERPAYMENT"), QString(), 409, Json(),
                FieldErrors{{QStringLiteral("amount"), {QStringLiteral("Summa qoldiqdan oshmasin")}}});
        bill = found;
    }
    // Money a supplier gives back that names no document takes back what was paid to it: no more.
    if (refund && !po && !bill && supplier) {
        // Planned without an amount and without a document, so the result is the most that can be
        // taken back from this supplier. Giving back exactly that much passes.
        const Money refundable = books.planSupplierTakeBack(supplier->id, std::nullopt).taken();
        if (draft.amount > refundable) {
            Json details = Json::object();
            details["refundable"] = refundable.toStdString();
            throw demoError(QStringLiteral("REFUND_EXCEEDS_PAYMENT"), QString(), 409, std::move(details));
        }
    }

    // Money given back for one document takes back what the payments made for it paid on it, and names
    // those payments.
    std::optional<SupplierTakeBack> takenBack;
    // Planned a second time, now with the real amount, to learn which payments this sum takes
    // back. A refund does not lower the document's paid sum here; the plan travels in the record's
    // links instead.
    if (refund && po)
        takenBack = books.planSupplierTakeBack(po->suppId, draft.amount, std::pair{QStringLiteral("po"), po->id});
    else if (refund && bill)
        takenBack =
            books.planSupplierTakeBack(bill->suppId, draft.amount, std::pair{QStringLiteral("expense"), bill->id});
    else if (po)
        po->paid += draft.amount;
    else if (bill)
        bill->paid += draft.amount;
    // Must run before the shares are moved into the record's extras, as the list is empty
    // afterwards. When the demoBooksMutant switch is on, the orders keep their paid sums while the
    // record still carries its shares.
    for (const Allocation &a : allocations)
        for (FakeOrder &o : books.orders)
            if (o.id == a.orderId && !demoBooksMutant("customer_in.orders"))
                o.paid += a.amount;

    PostingExtras extras;
    extras.method = draft.method;
    // Money paying a bill is the bill's supplier's (or nobody's): the supplier's account shows it.
    const Counterparty *billSupplier = bill && !refund && bill->suppId != 0 ? books.supplier(bill->suppId) : nullptr;
    // Replaces whatever supplier the draft named. For an expense paying a bill without a supplier
    // this becomes null, and the party then comes from the customer or the typed name.
    if (bill && !refund)
        supplier = billSupplier;
    // One party is recorded, in a fixed order: supplier, then customer, then the typed name. With
    // none of them the record has no party.
    if (supplier)
        extras.counterparty = supplier->ref();
    else if (customer)
        extras.counterparty = customer->ref();
    else if (draft.counterpartyName && !draft.counterpartyName->isEmpty())
        extras.counterparty =
            CounterpartyRef{CounterpartyType::Other, std::nullopt, *draft.counterpartyName, std::nullopt};
    if (category)
        extras.category = Ref{category->id, category->name};
    // The last use of the local list, so it can be moved.
    extras.allocations = std::move(allocations);
    // Only customer payments carry this figure: 1000 received with shares of 600 and 300 leaves
    // 100 unallocated. With no shares the whole payment is unallocated.
    if (type == OperationType::CustomerIn)
        extras.unallocated = draft.amount - allocated;
    // A refund for one document is linked through its plan, so the plain document links of the
    // following branches are not written for it.
    if (takenBack) {
        extras.links["supplier_docs"] = FakeData::sharesJson(takenBack->docs);
        extras.links["refund_of"] = takenBack->tie;
    }
    else if (draft.purchaseOrderId)
        extras.links["purchase_order_id"] = *draft.purchaseOrderId;
    else if (draft.expenseId)
        extras.links["expense_id"] = *draft.expenseId;
    // Ties cash to the shift open at the moment of writing. Where shifts are switched off there
    // may be none, and the field then stays unset; where they are on, cashChecks has already
    // refused a closed box.
    if (account.type == AccountType::Cashbox)
        if (const FakeShift *shift = d.openShift(account.id))
            extras.cashShiftId = shift->id;
    extras.createdBy = d.me().name;
    return d.post(account, draft.amount, draft.comment, draft.date, type, std::move(extras));
}

// An entry as the request's language shows it, whenever and in whichever language it was made: its
// type, the steps of its history and the owner's "(egasi)" mark are kept in the demo's own words.
MoneyRecord moneyShown(const MoneyRecord &r)
{
    // Works on a copy, so the stored entry keeps its original wording and can be shown in another
    // language next time.
    MoneyRecord shown = r;
    shown.operationLabel = FakeData::recordLabel(r);
    // The reversal's number stands between this prefix and the closing bracket, so the text cannot
    // be looked up as a fixed phrase. From a text ending in "57)", removing the prefix leaves
    // "57)" and dropping one character leaves "57". A change to the stored wording must be made
    // here as well.
    static const QString cancelled = QStringLiteral("Bekor qilindi (teskari yozuv ");
    for (AuditEvent &event : shown.audit) {
        if (event.action.startsWith(cancelled) && event.action.endsWith(u')'))
            event.action =
                orv::tr("demo.audit.cancelled", {{"number", event.action.mid(cancelled.size()).chopped(1)}});
        else
            event.action = demoSays(event.action);
    }
    if (shown.counterparty)
        shown.counterparty->name = demoNameShown(shown.counterparty->name);
    return shown;
}

} // namespace

// Starts from the frame's list, which settles which boxes the user sees, and adds the live figures
// to this reply's own copy.
QCoro::Task<std::vector<Account>> DemoMoneyApi::cashboxes()
{
    // Held in a named local so that it lives until the method ends; a temporary would be destroyed
    // at the end of this statement.
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    std::vector<Account> out = d.cashboxList();
    // The open shift's figures, as the cash desk shows them: its opening, in, out and expected; and the
    // differences that wait for approval, which the box holds and the books do not yet.
    for (Account &a : out) {
        a.pendingDiff = d.ledger.pendingDiffs(a.ref.id);
        // A box without an open shift keeps openShift unset, which tells it apart from a shift
        // whose figures are zero.
        if (const FakeShift *open = d.openShift(a.ref.id)) {
            const Shift shift = d.ledger.shiftModel(*open);
            a.openShift = OpenShift{shift.openedBy, shift.id, shift.openedAt, shift.openingBalance,
                                    shift.cashIn, shift.cashOut, shift.expectedBalance};
        }
    }
    co_return out;
}

QCoro::Task<std::vector<Account>> DemoMoneyApi::bankAccounts()
{
    const DemoVisit visit = co_await demo().wait();
    // A cashier reaches no bank account: the firm's accounts (names, bank codes, last digits) are the
    // bank section's, so the list holds none, as the cashboxes hold only their own.
    co_return demo().bankList();
}

// Settles which party types the user may see, prepares the search text once and then collects the
// matches type by type. The limit holds for each type separately: with 20 and four types the
// answer can reach 80 rows.
QCoro::Task<std::vector<Counterparty>> DemoMoneyApi::counterparties(std::vector<CounterpartyType> types,
                                                                    QString search, int limit)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    // No types asked for means all four, in this order, which is also the order of the rows in the
    // answer.
    const std::vector<CounterpartyType> requested =
        types.empty() ? std::vector<CounterpartyType>{CounterpartyType::Customer, CounterpartyType::Supplier,
                                                      CounterpartyType::Employee, CounterpartyType::Owner}
                      : types;
    std::vector<CounterpartyType> allowed;
    // Keeps the order asked for and drops repeats: Supplier, Customer, Supplier becomes Supplier,
    // Customer. Without this a repeated type would list its parties twice.
    for (CounterpartyType type : requested)
        if (d.canType(type) && std::find(allowed.begin(), allowed.end(), type) == allowed.end())
            allowed.push_back(type);
    // Asking by name for types that are all closed to the user is an error, while an open question
    // simply gets an empty list. If only some are closed, they are left out without a word.
    if (allowed.empty()) {
        if (!types.empty())
            throw demoError(QStringLiteral("FORBIDDEN"),
                           QStringLiteral("Bu turdagi kontragentlarni koʻrishga ruxsatingiz yoʻq"), 403);
        co_return std::vector<Counterparty>{};
    }

    const QString text = searchFolded(search.trimmed());
    // The digits of the search on their own, so that "+998 90" is compared with phones as "99890".
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    // Reduces a stored phone to its digits in the same way, so spaces and dashes do not matter:
    // "90 123-45-67" is found by "12345".
    const auto phoneDigits = [](const QString &phone) {
        QString out;
        for (const QChar c : phone)
            if (c >= u'0' && c <= u'9')
                out.append(c);
        return out;
    };

    // Unset means that the user may not see debts; an empty map means that they may and nobody has
    // any. The customer branch below depends on the difference.
    std::optional<std::map<qint64, CustomerDebt>> debts;
    if (d.can(QStringLiteral("customers.customer.finance")) && !d.restricted()) {
        debts.emplace();
        for (CustomerDebt &row : d.customerRows(d.today()))
            debts->emplace(row.customer.id, std::move(row));
    }
    // Brings the limit into 1 to 50, so 0 gives one row for each type and 500 gives fifty.
    const int count = std::clamp(limit, 1, 50);

    std::vector<Counterparty> out;
    for (CounterpartyType type : allowed) {
        std::vector<Counterparty> candidates;
        if (type == CounterpartyType::Customer) {
            // The list is copied, so the fields cleared below and the rows moved out do not touch
            // the ledger's customers.
            candidates = d.ledger.customers;
        } else if (type == CounterpartyType::Supplier) {
            candidates = d.ledger.suppliers;
        } else if (type == CounterpartyType::Employee) {
            // Employees are stored in another shape, so each is turned into a party first and then
            // goes through the same search and limit as the rest.
            for (const EmployeeRef &e : d.ledger.employees) {
                Counterparty c;
                c.type = CounterpartyType::Employee;
                c.id = e.id;
                c.name = e.name;
                c.position = e.position;
                c.department = e.department;
                c.status = e.status;
                candidates.push_back(std::move(c));
            }
        } else if (type == CounterpartyType::Owner) {
            // The ledger keeps only the owner's name; the party is built here as a single owner
            // with the fixed id 1 and the whole share.
            Counterparty owner;
            owner.type = CounterpartyType::Owner;
            owner.id = 1;
            owner.name = demoNameShown(d.ledger.ownerName());
            owner.percent = QStringLiteral("100");
            candidates.push_back(std::move(owner));
        }
        // Starts from zero for each type, so a long list of customers cannot crowd out the
        // suppliers.
        int taken = 0;
        for (Counterparty &c : candidates) {
            if (taken >= count)
                break;
            // A party without a status counts as active; only one with a different status is
            // skipped.
            if (!c.status.isEmpty() && c.status != u"active")
                continue;
            // Phones are searched only from four digits on, since one or two digits would match a
            // large share of them. A shorter number can still match a name or the tax number
            // field.
            const bool passes = text.isEmpty() || searchHas(c.name, text) || c.inn.contains(text) ||
                                (digits.size() >= 4 && phoneDigits(c.phone).contains(digits));
            if (!passes)
                continue;
            if (type == CounterpartyType::Customer) {
                c.isBlocked = false;
                c.paymentTermsDays.reset();
                c.position.clear();
                c.department.clear();
                c.status.clear();
                c.percent.reset();
                if (debts) {
                    const auto row = debts->find(c.id);
                    // A customer without a row in the debt list gets an explicit zero, so it does
                    // not look like a figure the user may not see.
                    c.debt = row != debts->end() ? row->second.debt : Money();
                    c.advance = row != debts->end() ? row->second.advance : Money();
                }
            }
            out.push_back(std::move(c));
            ++taken;
        }
    }
    co_return out;
}

// Walks all entries of the box in the period to build the running balance; the search only decides
// which rows are shown. A row's balance is therefore the box's real one, even when the rows before
// it are hidden.
QCoro::Task<Paged<CashbookRow>> DemoMoneyApi::cashbook(AccountRef account, ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    // Both checks run before any figure is read, so a refused user learns neither balance nor
    // entries.
    d.requireAccount(account);
    d.requireCashbox(account);
    // Without dates the book shows today, and with only a start it shows that single day: a start
    // of 3 May alone gives 3 May to 3 May.
    const QDate from = query.from.value_or(d.today());
    const QDate to = query.to ? *query.to : query.from ? *query.from : d.today();
    // Entries dated on the first day are added by the loop below, so the opening has to leave them
    // out or they would count twice.
    const Money opening = d.balanceAt(account, from);

    std::vector<const MoneyRecord *> inRange;
    for (const MoneyRecord *r : d.journal())
        if (r->account == account && DemoFrame::inRange(r->date.date(), from, to))
            inRange.push_back(r);
    // The order decides the running balances. Entries go by time of payment, or by their date when
    // that is unset, and the stable sort keeps the journal's order for equal times.
    std::stable_sort(inRange.begin(), inRange.end(), [](const MoneyRecord *a, const MoneyRecord *b) {
        return a->paidAt.value_or(a->date) < b->paidAt.value_or(b->date);
    });

    Money balance = opening;
    Money in;
    Money out;
    std::vector<CashbookRow> shown;
    // With an opening of 100, an inflow of 50 and an outflow of 30, the balances are 150 and 120.
    // A search that finds only the second entry still shows 120 beside it.
    for (const MoneyRecord *r : inRange) {
        if (r->direction == Direction::Inflow) {
            balance += r->amount;
            in += r->amount;
        } else {
            balance -= r->amount;
            out += r->amount;
        }
        const QStringList texts{r->number, r->counterparty ? r->counterparty->name : QString(), r->comment,
                                FakeData::recordLabel(*r)};
        if (DemoFrame::match(query.search, texts, {r->amount}))
            shown.push_back(CashbookRow{*r, balance});
    }

    // Sums only the rows of the page being shown, unlike the totals set below, which cover the
    // whole period.
    const auto pageTotals = [](const std::vector<CashbookRow> &rows) {
        Money pageIn;
        Money pageOut;
        for (const CashbookRow &row : rows)
            (row.record.direction == Direction::Inflow ? pageIn : pageOut) += row.record.amount;
        return OrderedMap<Money>{{QStringLiteral("in"), pageIn}, {QStringLiteral("out"), pageOut}};
    };
    Paged<CashbookRow> page = d.paginate(shown, query, {}, pageTotals);
    // Replaces the totals with those of the full period, search or no search, so that closing
    // always equals opening plus in minus out.
    page.totals = OrderedMap<Money>{{QStringLiteral("in"), in},
                                    {QStringLiteral("out"), out},
                                    {QStringLiteral("closing"), opening + in - out}};
    page.asOf.reset();
    page.meta = Json::object();
    page.meta["opening"] = opening.toStdString();
    page.meta["account"] = account.key().toStdString();
    page.meta["from"] = from.toString(Qt::ISODate).toStdString();
    page.meta["to"] = to.toString(Qt::ISODate).toStdString();
    co_return page;
}

// Archived categories appear only on request, and without a direction both kinds are listed.
QCoro::Task<std::vector<Category>> DemoMoneyApi::categories(std::optional<Direction> direction,
                                                            bool includeArchived)
{
    const DemoVisit visit = co_await demo().wait();
    std::vector<Category> out;
    for (const Category &c : demo().ledger.categories)
        if ((c.isActive || includeArchived) && (!direction || c.direction == *direction))
            out.push_back(c);
    co_return out;
}

QCoro::Task<Category> DemoMoneyApi::createCategory(Direction direction, QString group, QString name,
                                                   bool requiresComment)
{
    const DemoVisit visit = co_await demo().wait();
    // Name and group are checked before the list is touched, so a refused category leaves nothing
    // behind.
    checkCategoryName(name);
    DemoFrame::checkTextLength(group, QStringLiteral("group"), DemoFrame::kMaxName);
    std::vector<Category> &list = demo().ledger.categories;
    Category c;
    // The number follows from the list's length: with 12 categories the next id is 112. Ids stay
    // distinct only while categories are archived by their flag and not removed from the list.
    c.id = 100 + qint64(list.size());
    c.name = name;
    c.direction = direction;
    c.group = group;
    c.requiresComment = requiresComment;
    c.isActive = true;
    c.usedCount = 0;
    list.push_back(c);
    demo().named(c);
    co_return c;
}

// Changes only the fields that are set in the request; the others keep their values. Archiving and
// restoring go through here too, by way of isActive.
QCoro::Task<Category> DemoMoneyApi::updateCategory(qint64 id, CategoryUpdate changes)
{
    const DemoVisit visit = co_await demo().wait();
    // Checked before the lookup, so a blank name is refused even when the id is unknown.
    if (changes.name)
        checkCategoryName(*changes.name);
    if (changes.group)
        DemoFrame::checkTextLength(*changes.group, QStringLiteral("group"), DemoFrame::kMaxName);
    for (Category &c : demo().ledger.categories) {
        if (c.id != id)
            continue;
        // The changes are gathered on a copy and put back in one assignment, and the same copy is
        // returned.
        Category updated = c;
        if (changes.group)
            updated.group = *changes.group;
        if (changes.isActive)
            updated.isActive = *changes.isActive;
        if (changes.name)
            updated.name = *changes.name;
        if (changes.requiresComment)
            updated.requiresComment = *changes.requiresComment;
        c = updated;
        demo().named(updated);
        co_return updated;
    }
    // Reached only when no category has the id, since a match returns from inside the loop.
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Modda topilmadi"), 404);
}

QCoro::Task<Paged<MoneyRecord>> DemoMoneyApi::money(ListQuery query)
{
    const DemoVisit visit = co_await demo().waitFor(QStringLiteral("money"));
    const DemoFrame &d = demo();
    // These point into the ledger. No co_await stands between here and the copying below, so no
    // other request can change the entries in between.
    const std::vector<const MoneyRecord *> rows = d.moneyMatching(query);
    OrderedMap<qint64> counts{{QStringLiteral("count"), qint64(rows.size())}};
    // Only the page's records are copied; the totals are summed over the matching ones in place.
    Paged<const MoneyRecord *> page = d.paginate(rows, query, std::move(counts), &DemoFrame::moneyTotalsOf);
    // Built with an empty row list but the finished page numbers, as the rows change type from
    // pointers to shown copies; the remaining fields are then moved over one by one.
    Paged<MoneyRecord> out(std::vector<MoneyRecord>(), page.page, page.perPage, page.total);
    out.rows.reserve(page.rows.size());
    for (const MoneyRecord *r : page.rows) {
        out.rows.push_back(moneyShown(*r));
    }
    out.pageTotals = std::move(page.pageTotals);
    out.totals = std::move(page.totals);
    out.counts = std::move(page.counts);
    out.asOf = page.asOf;
    out.meta = std::move(page.meta);
    co_return out;
}

// Adds to the copy what the page needs to offer its buttons. The marks are worked out anew on each
// reading and are not stored, so they follow the entry's present state.
QCoro::Task<MoneyRecord> DemoMoneyApi::moneyDetail(qint64 id)
{
    const DemoVisit visit = co_await demo().wait();
    if (const MoneyRecord *r = demo().record(id)) {
        MoneyRecord shown = moneyShown(*r);
        // The storno this entry's state makes the server refuse, by the storno's own rule: a posted entry
        // only (a reversed one or a reversal offers none anyway).
        if (r->status == MoneyStatus::Posted)
            if (const std::optional<ApiError> refusal = stornoRefusal(demo(), *r))
                shown.stornoBlocked = refusal->code;
        // The salary advance this entry paid out: what its void would meet now, by the void's own rule.
        if (r->status == MoneyStatus::Posted && r->operationType == OperationType::AdvanceOut)
            if (const std::optional<qint64> advance = r->link("salary_advance_id"))
                if (const std::optional<ApiError> refusal = advanceVoidRefusal(demo(), *advance))
                    shown.voidBlocked = refusal->code;
        // A request to change the entry that still waits: the page offers no second one, which the
        // server refuses (CHANGE_REQUEST_PENDING).
        if (!shown.changeRequest)
            for (const DemoEntryChange *known : demo().reach(demo().entryChanges))
                if (jr::s(jr::at(known->change, "entity_type")) == u"payments" &&
                    jr::i(jr::at(known->change, "entity_id")) == r->id &&
                    jr::s(jr::at(known->change, "status")) == u"pending") {
                    // The first waiting request found is enough; a request already held by the
                    // entry itself takes precedence and skips this search.
                    shown.changeRequest = known->change;
                    break;
                }
        co_return shown;
    }
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Yozuv topilmadi"), 404);
}

// Wraps the posting so that the key and the request go to the idempotency wrapper first, then
// builds the description that an approver would read and passes the real write to the gate as a
// callback.
QCoro::Task<MoneyRecord> DemoMoneyApi::createMoney(MoneyDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(draft);
    co_return d.idempotent<MoneyRecord>(idempotencyKey, request, [&d, &draft, &idempotencyKey] {
        demoHeldReplay(d, idempotencyKey);
        // Checked before the gate, so an entry with a bad date is refused at once instead of
        // waiting for an approval it could not use.
        d.dateChecks(draft.date);
        DemoGateRequest gate;
        gate.key = idempotencyKey;
        gate.kind = QStringLiteral("money.large_out");
        gate.operation = QStringLiteral("money.create");
        gate.title = FakeData::operationLabel(draft.operationType);
        // A type without a label shows its wire code, so the request does not appear without a
        // title.
        if (gate.title.isEmpty())
            gate.title = code(draft.operationType);
        // Only money going out is marked for the gate; a customer's payment is sent with this flag
        // off.
        gate.gated = postsOutflow(draft.operationType);
        gate.amount = draft.amount;
        gate.account = draft.account;
        gate.reason = draft.comment;
        gate.details = QStringList{orv::tr("demo.line.date", {{"date", Fmt::date(draft.date)}})};
        // Only a typed name is given to the gate here; customer and supplier ids are looked up
        // later, in createMoneyNow.
        if (draft.counterpartyName && !draft.counterpartyName->isEmpty())
            gate.counterparty =
                CounterpartyRef{CounterpartyType::Other, std::nullopt, *draft.counterpartyName, std::nullopt};
        DemoFrame *frame = &d;
        // A held write runs after this method has ended, so the draft and the key are captured by
        // value. The frame is captured as a pointer and must outlive the waiting request.
        return d.gate(gate, [frame, draft, idempotencyKey] { return demoBookMoney(*frame, draft, idempotencyKey); });
    });
}

// Used for a posting made at once and for one made on approval. The drafts are retired only after
// the posting succeeds; if createMoneyNow throws, the user's draft is still there.
MoneyRecord demoBookMoney(DemoFrame &d, const MoneyDraft &draft, const QString &key)
{
    const MoneyRecord posted = createMoneyNow(d, draft);
    // The draft this entry was posted from is spent with it.
    d.retireDrafts(key);
    return posted;
}

} // namespace orv
