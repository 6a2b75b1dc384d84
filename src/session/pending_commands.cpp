/*
 * Keeps unanswered money commands as one JSON array in the secure store and rebuilds a call to the
 * server from a stored command. load reads the text and split sorts its elements into commands and
 * foreign entries; add and remove change that list under m_writes and save writes it back whole,
 * foreign entries included. A text that is not one complete array makes load throw, so add and
 * remove stop before they could overwrite it. rebuild reads all arguments of a command into a
 * draft first and returns a function that sends it once it is given a write key.
 */
#include "session/pending_commands.h"

#include "api/json_rules.h"
#include "api/json_scan.h"
#include "api/models/accounts.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/payroll.h"
#include "api/models/referral.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"
#include "session/secure_store.h"

#include <stdexcept>

namespace orv {

namespace {

// No stored command nests this deep or grows this large; an entry that does is foreign or corrupt,
// and parsing or copying it could exhaust the stack or the memory.
constexpr int kMaxEntryDepth = 64;
// 1,048,576 bytes, measured on the element's range in the text, blanks around it included.
constexpr qsizetype kMaxEntryBytes = 1 << 20;

// One array element: begin is its first byte, end the byte after its last, depth the deepest
// bracket level inside it. A number has depth 0, {"a":[1]} has depth 2.
struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0;
    int depth = 0;
};

// The four characters JSON allows between tokens; the check does not depend on the locale.
bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The elements of a JSON array text as byte ranges, found without parsing them, so that one broken
// element costs only itself. A text cut short still gives its complete elements; a text that is not
// an array gives none. `whole` tells whether the text is one array closed and followed by nothing.
std::optional<std::vector<Span>> arrayElements(const QByteArray &b, bool *whole = nullptr)
{
    // Set at the start, so each early return and a text cut short report false.
    if (whole)
        *whole = false;
    qsizetype i = 0;
    while (i < b.size() && (b[i] == ' ' || b[i] == '\n' || b[i] == '\r' || b[i] == '\t'))
        ++i;
    if (i >= b.size() || b[i] != '[')
        return std::nullopt;
    std::vector<Span> out;
    // A braced list is evaluated left to right, so begin and end both get the position just after
    // the opening bracket.
    Span current{++i, i, 0};
    // Depth 0 is inside the outer array; its closing bracket takes the scan below 0.
    JsonScan scan;
    // Ends the current element before the byte at end and starts the next one after it. An element
    // of blanks only is dropped, which is why [] and [ ] give an empty list and not one empty
    // element.
    auto close = [&](qsizetype end) {
        current.end = end;
        bool blank = true;
        for (qsizetype k = current.begin; k < end && blank; ++k)
            blank = b[k] == ' ' || b[k] == '\n' || b[k] == '\r' || b[k] == '\t';
        if (!blank)
            out.push_back(current);
        current = Span{end + 1, end + 1, 0};
    };
    for (; i < b.size(); ++i) {
        const char c = scan.step(b[i]);
        if (c == '[' || c == '{') {
            current.depth = std::max(current.depth, scan.depth());
        } else if (c == ']' || c == '}') {
            // The outer array is closed here. For [1,2] x both elements are returned but whole
            // stays false, because text follows the bracket.
            if (scan.depth() < 0) {
                close(i);
                if (whole) {
                    qsizetype rest = i + 1;
                    while (rest < b.size() && isBlank(b[rest]))
                        ++rest;
                    *whole = rest == b.size();
                }
                return out;
            }
        } else if (c == ',' && scan.depth() == 0) {
            // Only a comma directly in the outer array parts two elements; those inside a nested
            // object or list belong to the element.
            close(i);
        }
    }
    // Cut short: the last element is incomplete and is left out.
    return out;
}

// Marked noreturn because requiredId dereferences its optional right after the check that calls
// this.
[[noreturn]] void badArgs(const QString &op)
{
    throw PendingCommandError(PendingCommandError::Kind::Format,
                              orv::tr("c.pending.notResendable", {{QStringLiteral("op"), op}}));
}

// Readers of the stored arguments; each throws PendingCommandError (or MoneyFormatError for amounts)
// before anything is sent.
struct Args
{
    // Both members are references into the stored command, so an Args must not outlive it. The
    // functions rebuild returns therefore capture finished drafts and never an Args.
    const Json &args;
    const QString &op;

    const Json &at(const char *key) const { return jr::at(args, key); }
    // A key stored with null counts as absent, the same as a key that is not there.
    bool has(const char *key) const { return !at(key).is_null(); }

    // Null is handed to parseKey as empty text, so a missing account and a malformed one are
    // judged in the same place.
    AccountRef account(const Json &v) const
    {
        const std::optional<AccountRef> ref = AccountRef::parseKey(v.is_null() ? QString() : jr::textForm(v));
        if (!ref)
            throw PendingCommandError(PendingCommandError::Kind::Format, orv::tr("c.pending.badAccount"));
        return *ref;
    }
    // Only the calendar date is kept; a time of day in the stored value is dropped.
    QDate date(const Json &v) const
    {
        const std::optional<QDateTime> d = jr::dt(v);
        if (!d || !d->date().isValid())
            throw PendingCommandError(PendingCommandError::Kind::Format, orv::tr("c.pending.badDate"));
        return d->date();
    }
    static Money amount(const Json &v) { return Money::parse(v.is_null() ? QString() : jr::textForm(v)); }
    // Takes 7 and "7" as 7. A real number or other text gives none without an error; where the id
    // is a must, use requiredId, which turns none into a Format error.
    static std::optional<qint64> optionalId(const Json &v)
    {
        if (v.is_null())
            return std::nullopt;
        if (v.is_number_integer())
            return jr::in(v);
        if (v.is_string()) {
            bool ok = false;
            const qint64 n = QString::fromStdString(v.get<std::string>()).toLongLong(&ok);
            if (ok)
                return n;
        }
        return std::nullopt;
    }
    qint64 requiredId(const Json &v) const
    {
        const std::optional<qint64> id = optionalId(v);
        if (!id)
            badArgs(op);
        return *id;
    }
    static std::optional<PayMethod> method(const Json &v)
    {
        if (v.is_null())
            return std::nullopt;
        return parse<PayMethod>(v);
    }
    static QString text(const Json &v) { return v.is_null() ? QString() : jr::textForm(v); }
    static std::optional<QString> optionalText(const Json &v)
    {
        if (v.is_null())
            return std::nullopt;
        return jr::textForm(v);
    }

    PayDraft pay(const Json &v) const
    {
        // Anything but an object is read as an empty one, so its fields go through the same checks
        // as null. The copy lives until the end of the method, which the references from jr::at
        // need.
        const Json p = v.is_object() ? v : Json::object();
        PayDraft d;
        d.account = account(jr::at(p, "account"));
        d.amount = amount(jr::at(p, "amount"));
        d.date = date(jr::at(p, "date"));
        d.comment = text(jr::at(p, "comment"));
        d.method = method(jr::at(p, "method"));
        return d;
    }
};

// Reads the draft of money.create. The readers for account and date throw on bad input, so no
// half-filled draft leaves this function through them, while ids and texts that are absent stay
// unset or empty.
MoneyDraft moneyDraft(const Args &a)
{
    MoneyDraft d;
    d.operationType = parse<OperationType>(a.at("operation_type"));
    d.account = a.account(a.at("account"));
    d.amount = Args::amount(a.at("amount"));
    d.date = a.date(a.at("date"));
    d.method = parse<PayMethod>(a.at("method"));
    d.customerId = Args::optionalId(a.at("customer_id"));
    d.supplierId = Args::optionalId(a.at("supplier_id"));
    d.purchaseOrderId = Args::optionalId(a.at("purchase_order_id"));
    d.expenseCategoryId = Args::optionalId(a.at("expense_category_id"));
    d.expenseId = Args::optionalId(a.at("expense_id"));
    d.counterpartyName = Args::optionalText(a.at("counterparty_name"));
    d.docNumber = Args::optionalText(a.at("doc_number"));
    d.comment = Args::text(a.at("comment"));
    const Json &allocations = a.at("allocations");
    // Allocations are optional: a value that is not an array leaves the draft without them.
    if (allocations.is_array()) {
        for (const Json &e : allocations) {
            if (!e.is_object())
                continue;
            Allocation alloc;
            alloc.orderId = jr::i(jr::at(e, "order_id"));
            alloc.orderNumber = jr::s(jr::at(e, "order_number"));
            alloc.amount = moneyFromJson(jr::at(e, "amount"));
            d.allocations.push_back(std::move(alloc));
        }
    }
    return d;
}

} // namespace

PendingCommands::PendingCommands(SecureStore &store) : m_store(store) {}

// The lenient reading: it takes what is intact, even from a text cut short, and passes over
// elements that are too deep, too large, broken or expired. From
// [{"key":"k","op":"transfer"},{"key": it returns the first command. The result says nothing of
// what was passed over, so it must not serve as the base for writing the list back.
std::vector<PendingCommand> PendingCommands::decode(const QString &text, const QDateTime &now)
{
    std::vector<PendingCommand> out;
    const QByteArray bytes = text.toUtf8();
    const std::optional<std::vector<Span>> spans = arrayElements(bytes);
    if (!spans)
        return out;
    const qint64 maxAgeMs = kMaxAgeDays * 24 * 3600 * 1000;
    for (const Span &s : *spans) {
        // Checked before Json::parse, since the limits are there to keep such an element from
        // being parsed at all.
        if (s.depth > kMaxEntryDepth || s.end - s.begin > kMaxEntryBytes)
            continue;
        // The last argument turns exceptions off; broken JSON comes back as a discarded value and
        // costs only this element.
        const Json entry = Json::parse(bytes.constData() + s.begin, bytes.constData() + s.end, nullptr, false);
        if (entry.is_discarded())
            continue;
        std::optional<PendingCommand> command = PendingCommand::fromJson(entry);
        if (!command)
            continue;
        // A command is dropped from the very millisecond its age reaches the limit. One without a
        // time never expires, and one stamped later than now has a negative age and stays.
        if (command->createdAt && command->createdAt->msecsTo(now) >= maxAgeMs)
            continue;
        out.push_back(std::move(*command));
    }
    return out;
}

// The strict reading behind load. Unlike decode it refuses a text that is cut short or followed by
// anything but blanks, because its result is written back and whatever it missed would be lost.
std::optional<PendingCommands::Kept> PendingCommands::split(const QString &text, const QDateTime &now)
{
    Kept kept;
    const QByteArray bytes = text.toUtf8();
    bool whole = false;
    const std::optional<std::vector<Span>> spans = arrayElements(bytes, &whole);
    if (!spans || !whole)
        return std::nullopt;
    const qint64 maxAgeMs = kMaxAgeDays * 24 * 3600 * 1000;
    for (const Span &s : *spans) {
        // Trimmed so that a foreign entry is written back without the blanks that stood around it.
        const QByteArray raw = bytes.mid(s.begin, s.end - s.begin).trimmed();
        std::optional<PendingCommand> command;
        if (s.depth <= kMaxEntryDepth && s.end - s.begin <= kMaxEntryBytes) {
            const Json entry = Json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
            if (!entry.is_discarded())
                command = PendingCommand::fromJson(entry);
        }
        // Entries that are oversized, broken or lack a key or an operation are carried along byte
        // for byte. An expired command matches neither branch and so disappears at the next save.
        if (!command)
            kept.foreign.push_back(raw);
        else if (!command->createdAt || command->createdAt->msecsTo(now) < maxAgeMs)
            kept.commands.push_back(std::move(*command));
    }
    return kept;
}

QCoro::Task<PendingCommands::Kept> PendingCommands::load()
{
    const QString key = QString::fromLatin1(kStoreKey);
    const std::optional<QString> text = co_await m_store.read(key);
    // Nothing stored and an empty text both mean an empty list; only a text that is there but does
    // not read is an error.
    if (!text || text->isEmpty())
        co_return Kept();
    std::optional<Kept> kept = split(*text, Clock::current().now());
    if (!kept)
        throw SecureStoreError(key, QStringLiteral("the kept commands do not parse"));
    co_return std::move(*kept);
}

// Takes no lock, as it changes nothing. Store and parse errors reach the caller; all() is the
// variant that hides them.
QCoro::Task<std::vector<PendingCommand>> PendingCommands::read()
{
    Kept kept = co_await load();
    co_return std::move(kept.commands);
}

QCoro::Task<std::vector<PendingCommand>> PendingCommands::all()
{
    std::vector<PendingCommand> commands;
    try {
        // A failure ends in an empty list, so an empty result here does not prove that nothing is
        // stored.
        commands = (co_await load()).commands;
    } catch (...) {
        commands.clear();
    }
    co_return commands;
}

QCoro::Task<void> PendingCommands::save(Kept kept)
{
    const QString key = QString::fromLatin1(kStoreKey);
    // With nothing left the key itself is removed, so no empty array stays in the store. Foreign
    // entries alone are enough to keep it.
    if (kept.commands.empty() && kept.foreign.empty()) {
        co_await m_store.remove(key);
        co_return;
    }
    QByteArrayList entries;
    for (const PendingCommand &c : kept.commands)
        entries << QByteArray::fromStdString(c.toJson().dump());
    // Foreign entries go after the commands whatever their place was before: commands c1 and c2
    // and a foreign f give [c1,c2,f].
    entries << kept.foreign;
    QByteArray text = entries.join(',');
    text.prepend('[');
    text.append(']');
    co_await m_store.write(key, QString::fromUtf8(text));
}

QCoro::Task<void> PendingCommands::add(PendingCommand command)
{
    // Refused before the lock and before any access to the store, so a command without a user
    // leaves the list as it was.
    if (!command.userId)
        throw std::invalid_argument("a pending command needs the user who sent it");
    // Held from load to save. Two adds running between each other's steps would both start from
    // the same list, and the later save would drop the command of the earlier one.
    auto guard = co_await m_writes.lock();
    Kept kept = co_await load();
    // A command with the same key is replaced, so a key stands in the list at most once after an
    // add. This has to come before the push_back, which moves the command and its key away.
    std::erase_if(kept.commands, [&](const PendingCommand &c) { return c.key == command.key; });
    kept.commands.push_back(std::move(command));
    co_await save(std::move(kept));
}

QCoro::Task<void> PendingCommands::remove(QString key)
{
    auto guard = co_await m_writes.lock();
    Kept kept = co_await load();
    // An unknown key erases nothing and the list is simply written again, so removing twice does
    // no harm.
    std::erase_if(kept.commands, [&](const PendingCommand &c) { return c.key == key; });
    co_await save(std::move(kept));
}

namespace {

// Lets calls with different results share the one type rebuild returns. The result is dropped, but
// an exception still reaches whoever awaits. The task is taken by value so that it lives as long
// as this coroutine.
template<class T> QCoro::Task<void> withoutResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

// Picks the branch by operation name and returns a function that does the sending. That function
// holds its arguments by value, so the command may be gone by the time it runs, but it holds api
// as a plain pointer, so api must still exist then.
PendingCommands::Resend PendingCommands::rebuild(OrvApi &api, const PendingCommand &command)
{
    const QString &op = command.op;
    const Args a{command.args, op};
    // Every argument is read here, before anything is sent; the call only sends what was read.
    OrvApi *server = &api;
    try {
        if (op == QLatin1String("money.create")) {
            MoneyDraft draft = moneyDraft(a);
            // The write key comes in at the call and is not read from the stored arguments, so the
            // caller decides under which key the write goes out.
            return [server, draft](WriteKey key) {
                return withoutResult(server->createMoney(draft, std::move(key)));
            };
        }
        if (op == QLatin1String("owner_money")) {
            OwnerMoneyDraft draft;
            draft.kind = a.at("kind") == Json("out") ? Direction::Outflow : Direction::Inflow;
            draft.stakeholderId = Args::optionalId(a.at("stakeholder_id"));
            draft.account = a.account(a.at("account"));
            draft.amount = Args::amount(a.at("amount"));
            draft.date = a.date(a.at("date"));
            draft.comment = Args::text(a.at("comment"));
            return [server, draft](WriteKey key) {
                return withoutResult(server->ownerMoney(draft, std::move(key)));
            };
        }
        if (op == QLatin1String("transfer")) {
            TransferDraft draft;
            draft.from = a.account(a.at("from"));
            draft.to = a.account(a.at("to"));
            draft.amount = Args::amount(a.at("amount"));
            // An absent fee leaves the draft's own default in place; a fee that is stored but does
            // not read still stops the resend.
            if (a.has("fee"))
                draft.fee = Args::amount(a.at("fee"));
            draft.date = a.date(a.at("date"));
            draft.comment = Args::text(a.at("comment"));
            return [server, draft](WriteKey key) { return server->transfer(draft, std::move(key)); };
        }
        if (op == QLatin1String("expense.create")) {
            ExpenseDraft draft;
            draft.expenseCategoryId = a.requiredId(a.at("expense_category_id"));
            draft.amount = Args::amount(a.at("amount"));
            draft.date = a.date(a.at("date"));
            // Only an absent due date is skipped; one that is stored but invalid throws like the
            // main date.
            if (a.has("due_date"))
                draft.dueDate = a.date(a.at("due_date"));
            draft.supplierId = Args::optionalId(a.at("supplier_id"));
            draft.orderId = Args::optionalId(a.at("order_id"));
            draft.description = Args::text(a.at("description"));
            return [server, draft](WriteKey key) {
                return withoutResult(server->createExpense(draft, std::move(key)));
            };
        }
        if (op == QLatin1String("expense.pay")) {
            const qint64 id = a.requiredId(a.at("id"));
            // The payment is a nested object with its own account, amount and date, apart from the
            // id of what is paid. salary.pay and advance.return store theirs the same way.
            PayDraft pay = a.pay(a.at("pay"));
            return [server, id, pay](WriteKey key) {
                return withoutResult(server->payExpense(id, pay, std::move(key)));
            };
        }
        if (op == QLatin1String("salary.pay")) {
            const qint64 id = a.requiredId(a.at("id"));
            PayDraft pay = a.pay(a.at("pay"));
            return [server, id, pay](WriteKey key) {
                return withoutResult(server->paySalary(id, pay, std::move(key)));
            };
        }
        if (op == QLatin1String("advance.give")) {
            AdvanceDraft draft;
            draft.userId = a.requiredId(a.at("user_id"));
            draft.amount = Args::amount(a.at("amount"));
            draft.account = a.account(a.at("account"));
            draft.method = Args::method(a.at("method"));
            draft.date = a.date(a.at("date"));
            // The period is read from its own field and not derived from the payment date.
            const YearMonth month = jr::parseMonth(a.at("period_month"));
            draft.periodYear = month.year;
            draft.periodMonth = month.month;
            draft.comment = Args::text(a.at("comment"));
            return [server, draft](WriteKey key) {
                return withoutResult(server->giveAdvance(draft, std::move(key)));
            };
        }
        if (op == QLatin1String("advance.return")) {
            const qint64 id = a.requiredId(a.at("id"));
            PayDraft pay = a.pay(a.at("pay"));
            return [server, id, pay](WriteKey key) {
                return withoutResult(server->returnAdvance(id, pay, std::move(key)));
            };
        }
        if (op == QLatin1String("payroll.pay_batch")) {
            const YearMonth month = jr::parseMonth(a.at("month"));
            const AccountRef account = a.account(a.at("account"));
            const QDate date = a.date(a.at("date"));
            const std::optional<PayMethod> method = Args::method(a.at("method"));
            std::vector<PayBatchLine> items;
            const Json &list = a.at("items");
            if (list.is_array()) {
                for (const Json &e : list) {
                    if (!e.is_object())
                        continue;
                    PayBatchLine line;
                    // One line without a usable id throws and rejects the whole batch, so a batch
                    // is never sent with that line silently missing.
                    line.salaryId = a.requiredId(jr::at(e, "salary_id"));
                    const QString raw = Args::text(jr::at(e, "amount"));
                    const std::optional<Money> amount = Money::tryParse(raw);
                    // Parsed again only for the exception parse raises, which says what is wrong
                    // with the text and is turned into a Format error below.
                    if (!amount)
                        Money::parse(raw);
                    line.amount = amount.value_or(Money());
                    items.push_back(std::move(line));
                }
            }
            return [server, month, account, date, method, items](WriteKey key) {
                return withoutResult(server->payBatch(month.year, month.month, account, date, method, items,
                                                      false, std::move(key)));
            };
        }
        if (op == QLatin1String("shift.diff_approve")) {
            const qint64 id = a.requiredId(a.at("id"));
            // Kept optional here, so an absent comment stays distinct from an empty one; most
            // branches read both as empty text.
            const std::optional<QString> comment = Args::optionalText(a.at("comment"));
            return [server, id, comment](WriteKey key) {
                return withoutResult(server->approveShiftDiff(id, comment, std::move(key)));
            };
        }
        if (op == QLatin1String("referral.settle")) {
            const qint64 id = a.requiredId(a.at("id"));
            const AccountRef account = a.account(a.at("account"));
            const Money amount = Args::amount(a.at("amount"));
            const QString comment = Args::text(a.at("comment"));
            return [server, id, account, amount, comment](WriteKey key) {
                // This call takes the account and the amount as text, so the values are checked as
                // typed ones above and converted back only here.
                return withoutResult(server->settleReferralReward(id, account.key(), amount.toDecimalString(),
                                                                  comment, std::move(key)));
            };
        }
    } catch (const MoneyFormatError &e) {
        // Amount errors become PendingCommandError, so callers have one type to catch for
        // arguments that do not read. Those thrown as PendingCommandError by the Args readers pass
        // through unchanged.
        throw PendingCommandError(PendingCommandError::Kind::Format, e.message());
    } catch (const BadAmountException &e) {
        throw PendingCommandError(PendingCommandError::Kind::Format, e.userMessage());
    }
    // Reached when no branch matched the operation. The text is the one badArgs uses; the kind
    // State tells the two cases apart.
    throw PendingCommandError(PendingCommandError::Kind::State,
                              orv::tr("c.pending.notResendable", {{QStringLiteral("op"), op}}));
}

} // namespace orv
