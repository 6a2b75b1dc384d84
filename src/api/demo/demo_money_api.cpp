#include "api/demo/demo_money_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/accounts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/session.h"

#include <algorithm>
#include <map>

namespace orv {

namespace {

// A category needs a name; the demo's catalogs also take none longer than their limit.
void checkCategoryName(const QString &name)
{
    if (name.trimmed().isEmpty())
        throw ApiError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Nomini kiriting"), 422, Json(),
                       FieldErrors{{QStringLiteral("name"), {QStringLiteral("Nomi majburiy")}}});
    DemoFrame::checkNameLength(name);
}

} // namespace

QCoro::Task<std::vector<Account>> DemoMoneyApi::cashboxes()
{
    co_await demo().wait();
    DemoFrame &d = demo();
    d.ledger.refreshAccounts();
    const bool restricted = d.restricted();
    const std::set<qint64> mine = d.myCashboxes();
    std::vector<Account> out;
    for (const AccountRef &ref : d.ledger.cashboxRefs) {
        const auto it = d.ledger.cashboxes.find(ref.id);
        if (it != d.ledger.cashboxes.end() && (!restricted || mine.count(ref.id)))
            out.push_back(it->second);
    }
    co_return out;
}

QCoro::Task<std::vector<Account>> DemoMoneyApi::bankAccounts()
{
    co_await demo().wait();
    DemoFrame &d = demo();
    d.ledger.refreshAccounts();
    const bool restricted = d.restricted();
    std::vector<Account> out;
    for (const auto &[id, account] : d.ledger.banks) {
        if (!restricted) {
            out.push_back(account);
            continue;
        }
        // A cashier may take money in but sees no balance and cannot pay from a bank account.
        Account masked;
        masked.ref = account.ref;
        masked.currency = account.currency;
        masked.isActive = account.isActive;
        masked.bankName = account.bankName;
        masked.accountMasked = account.accountMasked;
        masked.mfo = account.mfo;
        masked.balance = Money();
        masked.balanceHidden = true;
        masked.canUse = true;
        masked.canReceive = true;
        masked.canPay = false;
        masked.kind = QStringLiteral("bank");
        out.push_back(std::move(masked));
    }
    co_return out;
}

QCoro::Task<std::vector<Counterparty>> DemoMoneyApi::counterparties(std::vector<CounterpartyType> types,
                                                                    QString search, int limit)
{
    co_await demo().wait();
    const DemoFrame &d = demo();
    const std::vector<CounterpartyType> requested =
        types.empty() ? std::vector<CounterpartyType>{CounterpartyType::Customer, CounterpartyType::Supplier,
                                                      CounterpartyType::Employee, CounterpartyType::Owner}
                      : types;
    std::vector<CounterpartyType> allowed;
    for (CounterpartyType type : requested)
        if (d.canType(type) && std::find(allowed.begin(), allowed.end(), type) == allowed.end())
            allowed.push_back(type);
    if (allowed.empty()) {
        if (!types.empty())
            throw ApiError(QStringLiteral("FORBIDDEN"),
                           QStringLiteral("Bu turdagi kontragentlarni koʻrishga ruxsatingiz yoʻq"), 403);
        co_return std::vector<Counterparty>{};
    }

    const QString text = search.trimmed().toLower();
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    const auto phoneDigits = [](const QString &phone) {
        QString out;
        for (const QChar c : phone)
            if (c >= u'0' && c <= u'9')
                out.append(c);
        return out;
    };

    std::optional<std::map<qint64, CustomerDebt>> debts;
    if (d.can(QStringLiteral("customers.customer.finance")) && !d.restricted()) {
        debts.emplace();
        for (CustomerDebt &row : d.customerRows(d.today()))
            debts->emplace(row.customer.id, std::move(row));
    }
    const int count = std::clamp(limit, 1, 50);

    std::vector<Counterparty> out;
    for (CounterpartyType type : allowed) {
        std::vector<Counterparty> candidates;
        if (type == CounterpartyType::Customer) {
            candidates = d.ledger.customers;
        } else if (type == CounterpartyType::Supplier) {
            candidates = d.ledger.suppliers;
        } else if (type == CounterpartyType::Employee) {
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
            Counterparty owner;
            owner.type = CounterpartyType::Owner;
            owner.id = 1;
            owner.name = d.ledger.ownerName();
            owner.percent = QStringLiteral("100");
            candidates.push_back(std::move(owner));
        }
        int taken = 0;
        for (Counterparty &c : candidates) {
            if (taken >= count)
                break;
            if (!c.status.isEmpty() && c.status != u"active")
                continue;
            const bool passes = text.isEmpty() || c.name.toLower().contains(text) || c.inn.contains(text) ||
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

QCoro::Task<Paged<CashbookRow>> DemoMoneyApi::cashbook(AccountRef account, ListQuery query)
{
    co_await demo().wait();
    const DemoFrame &d = demo();
    d.requireAccount(account);
    d.requireCashbox(account);
    const QDate from = query.from.value_or(d.today());
    const QDate to = query.to ? *query.to : query.from ? *query.from : d.today();
    const Money opening = d.ledger.accountOpeningAt(account, from);

    std::vector<const MoneyRecord *> inRange;
    for (const MoneyRecord &r : d.ledger.records())
        if (r.account == account && DemoFrame::inRange(r.date.date(), from, to))
            inRange.push_back(&r);
    std::stable_sort(inRange.begin(), inRange.end(), [](const MoneyRecord *a, const MoneyRecord *b) {
        return a->paidAt.value_or(a->date) < b->paidAt.value_or(b->date);
    });

    Money balance = opening;
    Money in;
    Money out;
    std::vector<CashbookRow> shown;
    for (const MoneyRecord *r : inRange) {
        if (r->direction == Direction::Inflow) {
            balance += r->amount;
            in += r->amount;
        } else {
            balance -= r->amount;
            out += r->amount;
        }
        const QStringList texts{r->number, r->counterparty ? r->counterparty->name : QString(), r->comment,
                                r->operationLabel};
        if (DemoFrame::match(query.search, texts, {r->amount}))
            shown.push_back(CashbookRow{*r, balance});
    }

    const auto pageTotals = [](const std::vector<CashbookRow> &rows) {
        Money pageIn;
        Money pageOut;
        for (const CashbookRow &row : rows)
            (row.record.direction == Direction::Inflow ? pageIn : pageOut) += row.record.amount;
        return OrderedMap<Money>{{QStringLiteral("in"), pageIn}, {QStringLiteral("out"), pageOut}};
    };
    Paged<CashbookRow> page = d.paginate(shown, query, {}, pageTotals);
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

QCoro::Task<std::vector<Category>> DemoMoneyApi::categories(std::optional<Direction> direction,
                                                            bool includeArchived)
{
    co_await demo().wait();
    std::vector<Category> out;
    for (const Category &c : demo().ledger.categories)
        if ((c.isActive || includeArchived) && (!direction || c.direction == *direction))
            out.push_back(c);
    co_return out;
}

QCoro::Task<Category> DemoMoneyApi::createCategory(Direction direction, QString group, QString name,
                                                   bool requiresComment)
{
    co_await demo().wait();
    checkCategoryName(name);
    DemoFrame::checkTextLength(group, QStringLiteral("group"), DemoFrame::kMaxName);
    std::vector<Category> &list = demo().ledger.categories;
    Category c;
    c.id = 100 + qint64(list.size());
    c.name = name;
    c.direction = direction;
    c.group = group;
    c.requiresComment = requiresComment;
    c.isActive = true;
    c.usedCount = 0;
    list.push_back(c);
    co_return c;
}

QCoro::Task<Category> DemoMoneyApi::updateCategory(qint64 id, CategoryUpdate changes)
{
    co_await demo().wait();
    if (changes.name)
        checkCategoryName(*changes.name);
    if (changes.group)
        DemoFrame::checkTextLength(*changes.group, QStringLiteral("group"), DemoFrame::kMaxName);
    for (Category &c : demo().ledger.categories) {
        if (c.id != id)
            continue;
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
        co_return updated;
    }
    throw ApiError(QStringLiteral("NOT_FOUND"), QStringLiteral("Modda topilmadi"), 404);
}

// Not in the demo yet.

QCoro::Task<Paged<MoneyRecord>> DemoMoneyApi::money(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MoneyRecord> DemoMoneyApi::moneyDetail(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MoneyRecord> DemoMoneyApi::createMoney(MoneyDraft draft, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MoneyRecord> DemoMoneyApi::ownerMoney(OwnerMoneyDraft draft, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoMoneyApi::transfer(TransferDraft draft, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MoneyRecord> DemoMoneyApi::refund(RefundDraft draft, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MoneyRecord> DemoMoneyApi::storno(qint64 id, QString idempotencyKey, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MoneyRecord> DemoMoneyApi::setMethod(qint64 id, PayMethod method)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<QByteArray> DemoMoneyApi::receiptPdf(qint64 id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<std::vector<Json>> DemoMoneyApi::entryChanges(std::optional<QString> status)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Json> DemoMoneyApi::requestEntryChange(QString action, qint64 entryId, QString entityType,
                                                   std::optional<Json> payload, QString reason)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<DraftInfo>> DemoMoneyApi::drafts(QString kind, int limit)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<DraftInfo> DemoMoneyApi::draft(QString id)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<DraftInfo> DemoMoneyApi::createDraft(std::optional<Money> amount, QString idempotencyKey,
                                                 QString kind, Json payload, QString title)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<DraftInfo> DemoMoneyApi::updateDraft(QString id, std::optional<Money> amount,
                                                 QString idempotencyKey, Json payload, QString title,
                                                 qint64 version)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<void> DemoMoneyApi::deleteDraft(QString id, std::optional<qint64> version)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Shift> DemoMoneyApi::approveShiftDiff(qint64 shiftId, std::optional<QString> comment,
                                                  QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Paged<Expense>> DemoMoneyApi::expenses(ListQuery query)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<Expense> DemoMoneyApi::createExpense(ExpenseDraft draft, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

QCoro::Task<MoneyRecord> DemoMoneyApi::payExpense(qint64 id, PayDraft draft, QString idempotencyKey)
{
    co_await demo().wait();
    throw DemoFrame::notInDemo();
}

} // namespace orv
