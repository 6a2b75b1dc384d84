// The money rules of the demo server that every write moving money runs before its first change
// (month lock, dates, cash, bank outflows, methods, the approval gate) and the journal filter that the
// journal, its exports and the search share.

#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"

#include "api/enum_codes.h"
#include "api/models/money_record.h"
#include "api/models/session.h"
#include "api/write_key_wire.h"
#include "l10n/text_rules.h"
#include "money/format.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace orv {

namespace {

// An empty text counts as no filter, the same rule as in journalFilter below.
bool journalFilterSet(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// A missing key and an empty value both come back unset, so callers have one case to test and an
// empty field in a form does not hide the whole journal.
std::optional<QString> journalFilter(const ListQuery &query, const char *key)
{
    const QString *value = query.filters.find(QString::fromLatin1(key));
    if (!value || value->isEmpty())
        return std::nullopt;
    return *value;
}

// A wire code as a view of its constant text: comparing it allocates nothing.
template<class E> QLatin1String journalWire(E value)
{
    // Built from pointer and length, so the text needs no closing zero. The view owns nothing and
    // relies on the code's text staying in place.
    const std::string_view c = codeView(value);
    return QLatin1String(c.data(), qsizetype(c.size()));
}

// Compares whole codes exactly, so a misspelt code in the list simply matches no record.
bool journalListHas(const std::vector<QString> &list, QLatin1String wire)
{
    return std::find(list.begin(), list.end(), wire) != list.end();
}

// The "account" filter: a kind ("cashbox", "bank") or one account's key ("bank:3"), read once so
// that no record's key is built to compare it.
class JournalAccountFilter
{
public:
    // Sorts the value into three cases: no filter, a kind alone, or a kind with an id. Text that
    // fits none of them still counts as a filter and matches nothing, so a mistyped account does
    // not open the full journal.
    explicit JournalAccountFilter(const std::optional<QString> &value)
    {
        if (!journalFilterSet(value))
            return;
        m_set = true;
        if (*value == u"cashbox" || *value == u"bank") {
            m_kindOnly = true;
            m_kind = *value;
            return;
        }
        // Without a colon the kind stays empty, and the comparison of kinds then fails for each
        // record.
        const qsizetype colon = value->indexOf(u':');
        if (colon < 0)
            return;
        m_kind = value->left(colon);
        const QString idText = value->mid(colon + 1);
        bool ok = false;
        // For "bank:03" the number read is 3, whose own spelling "3" differs from "03", so the id
        // stays unset and nothing matches.
        const qint64 id = idText.toLongLong(&ok);
        // Only the key's own spelling of the id matches, as comparing keys would.
        if (ok && QString::number(id) == idText)
            m_id = id;
    }
    // With "bank:3" the kind is compared first and the id second, so cashbox 3 does not pass. With
    // "bank" alone the id is not looked at.
    bool operator()(const AccountRef &account) const
    {
        if (!m_set)
            return true;
        if (m_kind != journalWire(account.type))
            return false;
        return m_kindOnly || (m_id && *m_id == account.id);
    }

private:
    // True once a value that is not empty was given, even one that could not be read.
    bool m_set = false;
    // Tells a wanted missing id ("bank") from an unreadable one ("bank:x"): both leave m_id unset,
    // but only the first lets accounts through.
    bool m_kindOnly = false;
    QString m_kind;
    std::optional<qint64> m_id;
};

} // namespace

// The last locked day is itself closed: with a lock until 31 March, 31 March is refused and 1
// April passes. The text in what goes only into the details and does not affect the decision.
void DemoFrame::assertPeriodOpen(const QDate &date, const QString &what) const
{
    if (!closing.lockedUntil || date > *closing.lockedUntil)
        return;
    const QString until = closing.lockedUntil->toString(Qt::ISODate);
    Json details = Json::object();
    details["locked_until"] = until.toStdString();
    details["date"] = date.toString(Qt::ISODate).toStdString();
    details["what"] = what.toStdString();
    throw demoError(QStringLiteral("PERIOD_LOCKED"),
                   QStringLiteral("Davr ") + until +
                       QStringLiteral(" gacha yopilgan (oy qulfi) — bu sanaga yozib boʻlmaydi"),
                   409, std::move(details));
}

// Runs from the most basic rule to the most specific, and the first failure decides which code the
// user sees.
void DemoFrame::dateChecks(const QDate &date) const
{
    // Has to come first: Qt orders an invalid date before the valid ones, so with a lock set it
    // would otherwise be reported as a locked period.
    if (!date.isValid())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Sanani kiriting"), 422, Json(),
                       FieldErrors{{QStringLiteral("date"), {QStringLiteral("Sana majburiy")}}});
    assertPeriodOpen(date, QStringLiteral("payment"));
    if (date > today())
        throw demoError(QStringLiteral("DATE_IN_FUTURE"), QString(), 422, Json(),
                       FieldErrors{{QStringLiteral("date"), {QStringLiteral("Kelajakdagi sana")}}});
    // Applies only when the start date is both set and locked. The start day itself is allowed:
    // with a start on 5 January, the 4th is refused and the 5th passes.
    if (settings.startDateLocked && settings.startDate && date < settings.startDate->date())
        throw demoError(
            QStringLiteral("DATE_BEFORE_GO_LIVE"),
            QStringLiteral("Sana boshlangʻich qoldiq sanasidan (") + Fmt::date(*settings.startDate) +
                QStringLiteral(") oldin boʻlmaydi"),
            422, Json(),
            FieldErrors{{QStringLiteral("date"), {QStringLiteral("Boshlangʻich qoldiq sanasidan oldin")}}});
}

// Covers cashboxes only; other accounts return at once and are left to bankCheck. Callers leave
// out or date unset to skip the rule that needs it.
void DemoFrame::cashChecks(const AccountRef &account, const std::optional<Money> &out,
                           const std::optional<QDate> &date) const
{
    if (account.type != AccountType::Cashbox)
        return;
    requireCashbox(account);
    // An open shift is demanded only where the demo's options use shifts.
    if (options.shifts && !openShift(account.id))
        throw demoError(QStringLiteral("SHIFT_REQUIRED"), QStringLiteral("Kassada ochiq smena yoʻq"), 409);
    // Cash is written on the day it moves, so neither an earlier nor a later date passes when one
    // is given.
    if (date && *date != today())
        throw demoError(
            QStringLiteral("CASH_DATE_NOT_TODAY"), QString(), 422, Json(),
            FieldErrors{{QStringLiteral("date"), {QStringLiteral("Naqd yozuv faqat bugungi sana bilan")}}});
    if (out) {
        // The comparison uses the balance at this moment and allows emptying the box: with 500
        // held, 500 may go out and 501 may not. The details carry both sums.
        const Money held = balance(account);
        if (held < *out) {
            Json details = Json::object();
            details["balance"] = held.toStdString();
            details["requested"] = out->toStdString();
            throw demoError(
                QStringLiteral("INSUFFICIENT_FUNDS"),
                QStringLiteral("Kassada yetarli pul yoʻq: qoldiq ") + Fmt::amount(held) +
                    QStringLiteral(", soʻralgan ") + Fmt::amount(*out),
                409, std::move(details),
                FieldErrors{{QStringLiteral("amount"), {QStringLiteral("Kassada yetarli pul yoʻq")}}});
        }
    }
}

// The direction changes only the wording of the refusal; whether the user reaches the account
// decides the outcome.
void DemoFrame::bankCheck(const AccountRef &account, bool out) const
{
    // A cashier keeps to the cash desk: no bank account, neither money out of one nor money into one
    // (a customer's payment to the bank included).
    if (account.type == AccountType::Bank && !reaches(account))
        throw demoError(QStringLiteral("ACCOUNT_FORBIDDEN"),
                        out ? QStringLiteral("Kassir bank hisobidan chiqim qila olmaydi")
                            : QStringLiteral("Kassir bank hisobiga kirim qila olmaydi"),
                        403);
}

// Fills in or checks the way of payment. With none given, a cashbox gets Cash and other accounts
// get Bank.
PayMethod DemoFrame::methodFor(const AccountRef &account, std::optional<PayMethod> method)
{
    const bool cashbox = account.type == AccountType::Cashbox;
    if (!method)
        return cashbox ? PayMethod::Cash : PayMethod::Bank;
    // A cashbox takes only Cash, while the other accounts take Bank, Card or Click, so a card
    // payment into a cashbox is refused.
    const bool fits =
        cashbox ? *method == PayMethod::Cash
                : (*method == PayMethod::Bank || *method == PayMethod::Card || *method == PayMethod::Click);
    if (!fits)
        throw demoError(QStringLiteral("METHOD_ACCOUNT_MISMATCH"),
                       QStringLiteral("Bu hisob uchun toʻlov usuli mos emas"), 422, Json(),
                       FieldErrors{{QStringLiteral("method"), {QStringLiteral("Usul hisobga mos emas")}}});
    return *method;
}

// Lets a write that returns a record pass through demoGated, whose callback returns JSON.
MoneyRecord DemoFrame::gate(const DemoGateRequest &request, std::function<MoneyRecord()> write)
{
    // Run now, the record comes back through the slot; held, the approval runs the same write later and
    // its result names the entry booked.
    auto booked = std::make_shared<std::optional<MoneyRecord>>();
    // The callback shares ownership of the slot and owns the write, so both remain valid if it is
    // run after this call has ended.
    demoGated(*this, request, [write = std::move(write), booked] {
        *booked = write();
        Json ids = Json::array();
        ids.push_back((*booked)->id);
        Json out = Json::object();
        out["payment_ids"] = std::move(ids);
        return out;
    });
    // Reads the slot without a test, so demoGated may return normally only after running the
    // write; a request that is held has to leave by an exception.
    return std::move(**booked);
}

// For writes that already answer in JSON: the result passes straight through and no slot is
// needed.
Json DemoFrame::gateJson(const DemoGateRequest &request, std::function<Json()> write)
{
    return demoGated(*this, request, std::move(write));
}

// Removes the drafts an entry was posted from, found by the idempotency key they share with it.
// Drafts without a key are kept, and so are other users' drafts even when the key is the same.
void DemoFrame::retireDrafts(const QString &key)
{
    // A posting without a key belongs to no draft, so there is nothing to look for.
    if (key.isEmpty())
        return;
    // The user's own drafts only, whatever the running row reaches: a key is its sender's.
    std::erase_if(drafts.raw(DemoRawKey()), [this, &key](const DemoDraft &draft) {
        return draft.maker == currentUserId && draft.info.idempotencyKey &&
               wireText(*draft.info.idempotencyKey) == key;
    });
}

// Finds the entries that make up one document. An entry outside any transfer group is returned
// alone, whatever its status; within a group only posted entries are returned, so a reversed entry
// may be absent from its own result.
std::vector<const MoneyRecord *> DemoFrame::documentEntries(const MoneyRecord &record) const
{
    // Returns an empty text when the links are no object, have no group or hold something other
    // than a string, so damaged links are handled like an entry without a group.
    const auto groupOf = [](const MoneyRecord &r) {
        if (!r.links.is_object())
            return std::string();
        const auto it = r.links.find("transfer_group_id");
        return it != r.links.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string group = groupOf(record);
    if (group.empty())
        return {&record};
    std::vector<const MoneyRecord *> out;
    for (const MoneyRecord &r : ledger.records(DemoRawKey()))
        if (r.status == MoneyStatus::Posted && groupOf(r) == group)
            out.push_back(&r);
    return out;
}

Money DemoFrame::documentAmount(const MoneyRecord &record) const
{
    // A transfer's incoming leg only mirrors its outgoing one: what the transfer moved is the amount
    // sent plus the fee.
    const std::vector<const MoneyRecord *> entries = documentEntries(record);
    // Also covers a group with at most one posted entry left. A lone incoming leg then gives its
    // own amount, where the sum below would give zero.
    if (entries.size() < 2)
        return record.amount;
    // For a transfer of 1000 with a fee of 10 the entries are 1000 out, 1000 in and 10 fee;
    // leaving out the incoming leg gives 1010.
    Money whole;
    for (const MoneyRecord *entry : entries)
        if (entry->operationType != OperationType::TransferIn)
            whole += entry->amount;
    return whole;
}

// Swaps the caller's reference for the ledger's equal one, whose name the journal search reads
// from the record. If the ledger lists no equal one, the caller's reference is returned unchanged.
AccountRef DemoFrame::knownAccount(const AccountRef &account) const
{
    requireAccount(account);
    for (const AccountRef &ref : ledger.accountRefs(DemoRawKey()))
        if (ref == account)
            return ref;
    return account;
}

// The filters are read once and then tried on each record. A record must pass all that are set,
// while within a comma-separated list one matching code is enough.
std::vector<const MoneyRecord *> DemoFrame::moneyMatching(const ListQuery &query) const
{
    const std::optional<QString> direction = journalFilter(query, "direction");
    const std::vector<QString> statuses = csv(journalFilter(query, "status"));
    const std::optional<QString> account = journalFilter(query, "account");
    const std::vector<QString> types = csv(journalFilter(query, "operation_type"));
    // Only the exact word "exclude" has an effect; another value leaves transfers in the list.
    const bool noInternal = journalFilter(query, "internal") == QStringLiteral("exclude");
    const std::vector<QString> methods = csv(journalFilter(query, "method"));
    // Two keys are accepted for the category, and category_id wins when both are given.
    std::optional<QString> categoryId = journalFilter(query, "category_id");
    if (!categoryId)
        categoryId = journalFilter(query, "expense_category_id");
    const std::optional<QString> customerId = journalFilter(query, "customer_id");
    const std::optional<QString> orderId = journalFilter(query, "order_id");
    const std::optional<QString> supplierId = journalFilter(query, "supplier_id");
    const std::optional<QString> employeeId = journalFilter(query, "employee_id");

    // Ids are compared as text, so a filter of "07" or "abc" matches nobody and causes no error.
    // The type is compared too, as a customer and a supplier may share an id.
    const auto partyIs = [](const MoneyRecord &r, CounterpartyType type, const QString &id) {
        return r.counterparty && r.counterparty->type == type && r.counterparty->id &&
               QString::number(*r.counterparty->id) == id;
    };

    // Walked in the list's order from the ledger's indexes: nothing is sorted or copied here.
    const QString sort = query.sort.value_or(QString());
    using Order = FakeData::JournalOrder;
    // An unknown or missing sort falls back to the newest first.
    const Order order = sort == u"date"      ? Order::OldestFirst
                        : sort == u"amount"  ? Order::SmallestFirst
                        : sort == u"-amount" ? Order::LargestFirst
                                             : Order::NewestFirst;
    // A search of blanks only is treated as no search, which also saves building the texts for
    // each record.
    const bool searching = !ecmaTrimmed(query.search).isEmpty();
    const JournalAccountFilter accountIs(account);
    std::vector<const MoneyRecord *> out;
    const DemoRawKey key;
    for (const std::size_t position : ledger.positions(key, order)) {
        const MoneyRecord &r = ledger.atPosition(key, position);
        // The records the user reaches, whatever the filter asks: a cashier's journal is their own
        // cashboxes', no bank entry, not even one they booked themselves.
        if (!reaches(r))
            continue;
        // The day comes from the ledger's index at the same position as the record, so both must
        // be read with the same position.
        if (!inRange(ledger.dayAt(key, position), query.from, query.to))
            continue;
        if (direction && *direction != journalWire(r.direction))
            continue;
        if (!statuses.empty() && !journalListHas(statuses, journalWire(r.status)))
            continue;
        if (!accountIs(r.account))
            continue;
        if (!types.empty() && !journalListHas(types, journalWire(r.operationType)))
            continue;
        if (noInternal &&
            (r.operationType == OperationType::TransferIn || r.operationType == OperationType::TransferOut))
            continue;
        if (!methods.empty() && !journalListHas(methods, journalWire(r.method)))
            continue;
        // An entry without a category fails a category filter.
        if (categoryId && !(r.category && QString::number(r.category->id) == *categoryId))
            continue;
        if (customerId && !partyIs(r, CounterpartyType::Customer, *customerId))
            continue;
        // One share on the order is enough, even when the payment is spread over several orders.
        if (orderId &&
            std::none_of(r.allocations.begin(), r.allocations.end(),
                         [&orderId](const Allocation &a) { return QString::number(a.orderId) == *orderId; }))
            continue;
        if (supplierId && !partyIs(r, CounterpartyType::Supplier, *supplierId))
            continue;
        if (employeeId && !partyIs(r, CounterpartyType::Employee, *employeeId))
            continue;
        if (searching) {
            // Built last, and only for records that passed the cheaper tests. The label is the one
            // shown to the user, so a search finds what is on the screen.
            const QStringList texts{r.number,
                                    r.counterparty ? r.counterparty->name : QString(),
                                    r.category ? r.category->name : QString(),
                                    r.comment,
                                    r.account.name,
                                    FakeData::recordLabel(r)};
            if (!match(query.search, texts, {r.amount}))
                continue;
        }
        // Stored as a pointer into the ledger, so callers must use the result before the ledger
        // changes.
        out.push_back(&r);
    }
    return out;
}

// The copying form of moneyMatching, for callers whose list must outlive later changes to the
// ledger.
std::vector<MoneyRecord> DemoFrame::moneyFiltered(const ListQuery &query) const
{
    std::vector<MoneyRecord> out;
    for (const MoneyRecord *r : moneyMatching(query))
        out.push_back(*r);
    return out;
}

// Passed to the pagination of the journal, which needs sums without copying records. With 700 in
// and 200 out the net is 500; a net below zero means that more went out.
OrderedMap<Money> DemoFrame::moneyTotalsOf(const std::vector<const MoneyRecord *> &records)
{
    Money in;
    Money out;
    for (const MoneyRecord *r : records)
        (r->direction == Direction::Inflow ? in : out) += r->amount;
    return OrderedMap<Money>{
        {QStringLiteral("in"), in}, {QStringLiteral("out"), out}, {QStringLiteral("net"), in - out}};
}

// The same sums over copied records. Keys and order have to stay equal to those of moneyTotalsOf,
// so that both forms of the list show the same totals.
OrderedMap<Money> DemoFrame::moneyTotals(const std::vector<MoneyRecord> &records)
{
    Money in;
    Money out;
    for (const MoneyRecord &r : records)
        (r.direction == Direction::Inflow ? in : out) += r.amount;
    return OrderedMap<Money>{
        {QStringLiteral("in"), in}, {QStringLiteral("out"), out}, {QStringLiteral("net"), in - out}};
}

} // namespace orv
