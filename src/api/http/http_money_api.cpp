/*
 * Turns cash book operations into HTTP calls under /v1/accounting and decodes the JSON answers
 * into model objects. Control runs from a method, through the path and query builders at the top,
 * to the frame returned by http(), which is awaited for a page, an object, an array, raw bytes or
 * a file. The answer then goes to the model's decoder, except for entry changes, which are
 * returned as raw JSON. Methods that take a WriteKey attach it to the ApiCall, but the two draft
 * writes put it in the body instead. No state is kept here between calls.
 */
#include "api/http/http_money_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "api/models/accounts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/session.h"
#include "api/write_key_wire.h"
#include "l10n/text_rules.h"
#include "money/format.h"

#include <QStringList>

#include <algorithm>

namespace orv {

namespace {

// Ends without a slash because callers append their own suffix, such as /storno, /method or
// /receipt.pdf.
QString moneyPath(qint64 id)
{
    return QStringLiteral("/v1/accounting/money/") + pathSegment(id);
}

// Draft ids are text, unlike the numeric ids of money records, so this takes a QString. Reading,
// updating and deleting a draft share the path and differ only in the verb and what they send.
QString draftPath(const QString &id)
{
    return QStringLiteral("/v1/accounting/drafts/") + pathSegment(id);
}

using jr::text;

// Sends an enum as its text code, never as its number. The explicit std::string gives the JSON
// value a string of its own, built from the view that codeView returns.
template<class E> Json moneyWireCode(E value)
{
    return Json(std::string(codeView(value)));
}

// Yields one element per row, in the order of the rows, so an empty array gives an empty vector.
// If decode throws on one row, the exception leaves this function and the rows already decoded are
// dropped with it.
template<class T, class F> std::vector<T> decodeEach(const std::vector<Json> &rows, F decode)
{
    std::vector<T> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(decode(row));
    return out;
}

// A journal filtered by category is filtered by expense category too, unless the caller chose one.
ListQuery moneyQuery(ListQuery query)
{
    const std::optional<QString> category = query.f(QStringLiteral("category_id"));
    // With category_id 7 alone, the result filters on category_id 7 and expense_category_id 7.
    // With category_id 7 and expense_category_id 9, the query comes back unchanged, as it does
    // when there is no category_id.
    if (!category || query.f(QStringLiteral("expense_category_id")))
        return query;
    OrderedMap<QString> filters = query.filters;
    filters.insert(QStringLiteral("expense_category_id"), *category);
    return query.copyWith(ListQuery::Changes().setFilters(std::move(filters)));
}

// The account book takes its account and its days as plain parameters, not as the date filter.
ListQuery cashbookQuery(const AccountRef &account, const ListQuery &query)
{
    OrderedMap<QString> params = query.params;
    params.insert(QStringLiteral("account"), account.key());
    // The two bounds are independent: with from set and to unset, only from is added and the range
    // has no end parameter.
    if (query.from)
        params.insert(QStringLiteral("from"), Fmt::iso(*query.from));
    if (query.to)
        params.insert(QStringLiteral("to"), Fmt::iso(*query.to));
    // The dates now sit in the parameters, so they are cleared from the query itself; otherwise
    // the same range would be carried twice, once in each form.
    return query.copyWith(ListQuery::Changes().setParams(std::move(params)).setClearDates());
}

// None when kinds were asked for and none of them can be searched ("other" never can).
std::optional<QueryMap> counterpartyQuery(const std::vector<CounterpartyType> &types, const QString &search,
                                          int limit)
{
    // Other is skipped while collecting, so a request for Other together with one searchable kind
    // still searches that kind.
    QStringList codes;
    for (CounterpartyType type : types)
        if (type != CounterpartyType::Other)
            codes << code(type);
    // An empty types list means no restriction and must not be confused with a list that lost all
    // its kinds. Asking for {Other} leaves no codes and returns nullopt, whereas {} goes on and
    // builds a query without a type parameter.
    if (!types.empty() && codes.isEmpty())
        return std::nullopt;

    QueryMap query;
    if (!codes.isEmpty())
        query.insert(QStringLiteral("type"), codes.join(u','));
    // Blank search text counts as no search: a string of spaces leaves q out, while " rent " is
    // sent as "rent".
    const QString q = ecmaTrimmed(search).toString();
    if (!q.isEmpty())
        query.insert(QStringLiteral("q"), q);
    // Keeps the limit within 1 to 50 whatever the caller asks: 0 becomes 1, 20 stays 20 and 200
    // becomes 50.
    query.insert(QStringLiteral("limit"), QString::number(std::clamp(limit, 1, 50)));
    query.insert(QStringLiteral("include_inactive"), QStringLiteral("0"));
    return query;
}

// Shared by receiptPdf and saveReceiptPdf, so the in-memory and on-disk variants fetch the same
// document.
QString receiptPdfPath(qint64 id)
{
    return moneyPath(id) + QStringLiteral("/receipt.pdf");
}

} // namespace

QCoro::Task<Paged<MoneyRecord>> HttpMoneyApi::money(ListQuery query)
{
    // The filters pass through moneyQuery first, so a category chosen in the journal also reaches
    // the expense category filter.
    co_return co_await http().page(QStringLiteral("/v1/accounting/money"), moneyQuery(std::move(query)),
                                   &MoneyRecord::fromJson);
}

QCoro::Task<MoneyRecord> HttpMoneyApi::moneyDetail(qint64 id)
{
    co_return MoneyRecord::fromJson(co_await http().obj(kGet, moneyPath(id)));
}

QCoro::Task<MoneyRecord> HttpMoneyApi::createMoney(MoneyDraft draft, WriteKey idempotencyKey)
{
    // The key is attached to the call rather than to the draft's JSON, so a caller repeating the
    // same operation must pass the same key again for the two requests to match.
    co_return MoneyRecord::fromJson(
        co_await http().obj(kPost, QStringLiteral("/v1/accounting/money"),
                            ApiCall().withBody(draft.toJson()).withKey(idempotencyKey)));
}

QCoro::Task<MoneyRecord> HttpMoneyApi::ownerMoney(OwnerMoneyDraft draft, WriteKey idempotencyKey)
{
    co_return MoneyRecord::fromJson(
        co_await http().obj(kPost, QStringLiteral("/v1/accounting/owner-money"),
                            ApiCall().withBody(draft.toJson()).withKey(idempotencyKey)));
}

QCoro::Task<void> HttpMoneyApi::transfer(TransferDraft draft, WriteKey idempotencyKey)
{
    // There is no record to decode, so the envelope is awaited and dropped. The await still
    // matters: it makes the task finish after the request and lets a failure reach the caller.
    co_await http().envelope(kPost, QStringLiteral("/v1/accounting/transfers"),
                             ApiCall().withBody(draft.toJson()).withKey(idempotencyKey));
}

QCoro::Task<MoneyRecord> HttpMoneyApi::refund(RefundDraft draft, WriteKey idempotencyKey)
{
    co_return MoneyRecord::fromJson(
        co_await http().obj(kPost, QStringLiteral("/v1/accounting/refunds"),
                            ApiCall().withBody(draft.toJson()).withKey(idempotencyKey)));
}

QCoro::Task<MoneyRecord> HttpMoneyApi::storno(qint64 id, WriteKey idempotencyKey, QString reason)
{
    // The reason member is set even when the reason is empty, unlike the shift methods below,
    // which leave a blank comment or reason out.
    Json body = Json::object();
    body["reason"] = text(reason);
    co_return MoneyRecord::fromJson(
        co_await http().obj(kPost, moneyPath(id) + QStringLiteral("/storno"),
                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey)));
}

QCoro::Task<MoneyRecord> HttpMoneyApi::setMethod(qint64 id, PayMethod method)
{
    // This change carries no write key, in contrast to the calls that create or reverse money. The
    // body holds the new method and nothing else, so the PATCH names no other property of the
    // record.
    Json body = Json::object();
    body["method"] = moneyWireCode(method);
    co_return MoneyRecord::fromJson(co_await http().obj(kPatch, moneyPath(id) + QStringLiteral("/method"),
                                                        ApiCall().withBody(std::move(body))));
}

QCoro::Task<QByteArray> HttpMoneyApi::receiptPdf(qint64 id)
{
    co_return co_await http().bytes(receiptPdfPath(id));
}

// Hands the path and the target file to the frame's download instead of returning the bytes, so
// the caller does not have to hold the document in memory. The readers choice is passed on
// untouched.
QCoro::Task<qint64> HttpMoneyApi::saveReceiptPdf(qint64 id, QString filePath, FileReaders readers)
{
    co_return co_await http().download(receiptPdfPath(id), std::move(filePath), readers);
}

QCoro::Task<std::vector<Json>> HttpMoneyApi::entryChanges(std::optional<QString> status)
{
    QueryMap query;
    // Without a status the parameter is missing altogether, not sent empty. The page size is fixed
    // at 100 in either case.
    if (status)
        query.insert(QStringLiteral("status"), *status);
    query.insert(QStringLiteral("per_page"), QStringLiteral("100"));
    co_return co_await http().arr(QStringLiteral("/v1/accounting/entry-changes"), std::move(query));
}

QCoro::Task<Json> HttpMoneyApi::requestEntryChange(QString action, qint64 entryId, QString entityType,
                                                   std::optional<Json> payload, QString reason)
{
    Q_UNUSED(entityType)
    Json body = Json::object();
    // The request names payments as the entity type whatever the caller passes, so entryId has to
    // be the id of a payment.
    body["entity_type"] = "payments";
    body["entity_id"] = entryId;
    body["action"] = text(action);
    body["reason"] = text(reason);
    // The payload member exists only when the caller gave one; an absent payload is not written as
    // null.
    if (payload)
        body["payload"] = std::move(*payload);
    co_return co_await http().obj(kPost, QStringLiteral("/v1/accounting/entry-changes"),
                                  ApiCall().withBody(std::move(body)));
}

QCoro::Task<Paged<DraftInfo>> HttpMoneyApi::drafts(QString kind, int limit)
{
    Q_UNUSED(kind)
    Q_UNUSED(limit)
    ListQuery query(1, 50);
    // The query is built from fixed values, so the caller's kind and limit do not change which
    // drafts are requested.
    query.params.insert(QStringLiteral("kind"), QStringLiteral("money"));
    co_return co_await http().page(QStringLiteral("/v1/accounting/drafts"), std::move(query),
                                   &DraftInfo::fromJson, true);
}

QCoro::Task<DraftInfo> HttpMoneyApi::draft(QString id)
{
    co_return DraftInfo::fromJson(co_await http().obj(kGet, draftPath(id)));
}

QCoro::Task<DraftInfo> HttpMoneyApi::createDraft(std::optional<Money> amount, WriteKey idempotencyKey,
                                                 QString kind, Json payload, QString title)
{
    Q_UNUSED(kind)
    Json body = Json::object();
    body["kind"] = "money";
    body["title"] = text(title);
    // A draft may have no amount yet. In that case the member is left out, which keeps an unknown
    // amount distinct from an amount of zero.
    if (amount)
        body["amount"] = moneyToJson(*amount);
    body["payload"] = std::move(payload);
    // For drafts the key travels inside the JSON as idempotency_key, so withKey is not used on
    // this call. updateDraft follows the same rule, and the two should stay alike.
    body["idempotency_key"] = text(wireText(idempotencyKey));
    co_return DraftInfo::fromJson(co_await http().obj(kPost, QStringLiteral("/v1/accounting/drafts"),
                                                      ApiCall().withBody(std::move(body))));
}

QCoro::Task<DraftInfo> HttpMoneyApi::updateDraft(QString id, std::optional<Money> amount,
                                                 WriteKey idempotencyKey, Json payload, QString title,
                                                 qint64 version)
{
    Json body = Json::object();
    // The caller supplies the version of the draft it is editing, and it goes in the body.
    // deleteDraft sends its version in the query string instead.
    body["version"] = version;
    body["title"] = text(title);
    // Leaving the amount out of an update is not the same as sending zero: with nullopt the body
    // has no amount member at all.
    if (amount)
        body["amount"] = moneyToJson(*amount);
    body["payload"] = std::move(payload);
    body["idempotency_key"] = text(wireText(idempotencyKey));
    co_return DraftInfo::fromJson(
        co_await http().obj(kPut, draftPath(id), ApiCall().withBody(std::move(body))));
}

QCoro::Task<void> HttpMoneyApi::deleteDraft(QString id, std::optional<qint64> version)
{
    // Stays nullopt when no version is given, so the call then has no query rather than a version
    // parameter with an empty value.
    std::optional<QueryMap> query;
    if (version)
        query = QueryMap{{QStringLiteral("version"), QString::number(*version)}};
    co_await http().envelope(kDelete, draftPath(id), ApiCall().withQuery(std::move(query)));
}

QCoro::Task<Shift> HttpMoneyApi::approveShiftDiff(qint64 shiftId, std::optional<QString> comment,
                                                  WriteKey idempotencyKey)
{
    Json body = Json::object();
    // An absent comment and one made only of white space both end as an empty string, and neither
    // adds a member. The body is then an empty object, and " ok " is sent as "ok".
    const QString trimmed = comment ? ecmaTrimmed(*comment).toString() : QString();
    if (!trimmed.isEmpty())
        body["comment"] = text(trimmed);
    const Json answer = co_await http().obj(kPost,
                                            QStringLiteral("/v1/accounting/cash-shifts/") +
                                                pathSegment(shiftId) + QStringLiteral("/diff-approve"),
                                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    const Json shift = jr::at(answer, "shift");
    // Accepts two answer shapes: {"shift": {...}} is unwrapped, and an answer without an object
    // under shift is decoded as the shift itself. openShift and closeShift read their answers the
    // same way.
    co_return Shift::fromJson(shift.is_object() ? shift : answer);
}

QCoro::Task<Paged<Shift>> HttpMoneyApi::cashShifts(qint64 cashboxId, ListQuery query)
{
    // The query is this coroutine's own copy, so adding the cash box here does not touch the
    // caller's object.
    query.params.insert(QStringLiteral("cashbox_id"), QString::number(cashboxId));
    co_return co_await http().page(QStringLiteral("/v1/accounting/cash-shifts"), query, &Shift::fromJson);
}

QCoro::Task<Shift> HttpMoneyApi::openShift(qint64 cashboxId, Money counted, WriteKey idempotencyKey)
{
    Json body = Json::object();
    body["cashbox_id"] = cashboxId;
    // The opening count is required by the signature, so a count of zero is still written to the
    // body and the drawer is reported as empty, not as uncounted.
    body["opening_count"] = moneyToJson(counted);
    const Json answer = co_await http().obj(kPost, QStringLiteral("/v1/accounting/cash-shifts"),
                                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    const Json shift = jr::at(answer, "shift");
    co_return Shift::fromJson(shift.is_object() ? shift : answer);
}

QCoro::Task<Shift> HttpMoneyApi::closeShift(qint64 shiftId, Money counted, std::optional<QString> reason,
                                            WriteKey idempotencyKey)
{
    Json body = Json::object();
    body["counted_amount"] = moneyToJson(counted);
    // Applies the same blank rule as approveShiftDiff, but stores the text under diff_reason. No
    // check is made here that a difference has a reason; the counted amount is sent either way.
    const QString trimmed = reason ? ecmaTrimmed(*reason).toString() : QString();
    if (!trimmed.isEmpty())
        body["diff_reason"] = text(trimmed);
    const Json answer = co_await http().obj(kPost,
                                            QStringLiteral("/v1/accounting/cash-shifts/") + pathSegment(shiftId) +
                                                QStringLiteral("/close"),
                                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    const Json shift = jr::at(answer, "shift");
    co_return Shift::fromJson(shift.is_object() ? shift : answer);
}

QCoro::Task<Paged<CashbookRow>> HttpMoneyApi::cashbook(AccountRef account, ListQuery query)
{
    // cashbookQuery moves the account and the days into plain parameters before the page call, so
    // callers can fill in the dates as they do for other lists.
    co_return co_await http().page(QStringLiteral("/v1/accounting/reports/cashbook"),
                                   cashbookQuery(account, query), &CashbookRow::fromJson);
}

QCoro::Task<std::vector<Category>> HttpMoneyApi::categories(std::optional<Direction> direction,
                                                            bool includeArchived)
{
    QueryMap query;
    // A missing direction asks for both by leaving the parameter out, while include_archived is
    // sent in both cases, as 1 or 0.
    if (direction)
        query.insert(QStringLiteral("direction"), code(*direction));
    query.insert(QStringLiteral("include_archived"),
                 includeArchived ? QStringLiteral("1") : QStringLiteral("0"));
    const std::vector<Json> rows =
        co_await http().arr(QStringLiteral("/v1/accounting/categories"), std::move(query));
    co_return decodeEach<Category>(rows, &Category::fromJson);
}

QCoro::Task<Category> HttpMoneyApi::createCategory(Direction direction, QString group, QString name,
                                                   bool requiresComment)
{
    Json body = Json::object();
    body["name"] = text(name);
    body["direction"] = moneyWireCode(direction);
    body["group"] = text(group);
    body["requires_comment"] = requiresComment;
    co_return Category::fromJson(co_await http().obj(kPost, QStringLiteral("/v1/accounting/categories"),
                                                     ApiCall().withBody(std::move(body))));
}

QCoro::Task<Category> HttpMoneyApi::updateCategory(qint64 id, CategoryUpdate changes)
{
    // Builds a partial update in which a member appears only if its optional is set. The tests
    // look at presence, not value, so isActive holding false still sends {"is_active": false}.
    // With nothing set, an empty object is sent.
    Json body = Json::object();
    if (changes.name)
        body["name"] = text(*changes.name);
    if (changes.group)
        body["group"] = text(*changes.group);
    if (changes.isActive)
        body["is_active"] = *changes.isActive;
    if (changes.requiresComment)
        body["requires_comment"] = *changes.requiresComment;
    co_return Category::fromJson(
        co_await http().obj(kPatch, QStringLiteral("/v1/accounting/categories/") + pathSegment(id),
                            ApiCall().withBody(std::move(body))));
}

QCoro::Task<std::vector<Counterparty>> HttpMoneyApi::counterparties(std::vector<CounterpartyType> types,
                                                                    QString search, int limit)
{
    std::optional<QueryMap> query = counterpartyQuery(types, search, limit);
    // The kinds asked for cannot be searched, so the answer is an empty list without a request.
    // Going on would drop the type restriction and return counterparties of other kinds.
    if (!query)
        co_return std::vector<Counterparty>{};
    const std::vector<Json> rows =
        co_await http().arr(QStringLiteral("/v1/accounting/counterparties"), std::move(query), true);
    co_return decodeEach<Counterparty>(rows, &Counterparty::fromJson);
}

QCoro::Task<Paged<Expense>> HttpMoneyApi::expenses(ListQuery query)
{
    // Filters go out as the caller set them; the category doubling done by moneyQuery applies to
    // the journal only.
    co_return co_await http().page(QStringLiteral("/v1/accounting/expenses"), std::move(query),
                                   &Expense::fromJson);
}

QCoro::Task<Expense> HttpMoneyApi::createExpense(ExpenseDraft draft, WriteKey idempotencyKey)
{
    co_return Expense::fromJson(
        co_await http().obj(kPost, QStringLiteral("/v1/accounting/expenses"),
                            ApiCall().withBody(draft.toJson()).withKey(idempotencyKey)));
}

QCoro::Task<MoneyRecord> HttpMoneyApi::payExpense(qint64 id, PayDraft draft, WriteKey idempotencyKey)
{
    // Paying answers with the money record of the payment, not with the expense, so a caller that
    // shows the expense has to load it again to see its new state.
    co_return MoneyRecord::fromJson(co_await http().obj(
        kPost, QStringLiteral("/v1/accounting/expenses/") + pathSegment(id) + QStringLiteral("/pay"),
        ApiCall().withBody(draft.toJson()).withKey(idempotencyKey)));
}

QCoro::Task<std::vector<Account>> HttpMoneyApi::cashboxes()
{
    const std::vector<Json> rows = co_await http().arr(QStringLiteral("/v1/accounting/cashboxes"));
    // Cash boxes and bank accounts come from separate endpoints but end up as the same Account
    // type. The choice of fromCashbox here and fromBank below tells the two row formats apart, so
    // they must not be swapped.
    co_return decodeEach<Account>(rows, &Account::fromCashbox);
}

QCoro::Task<std::vector<Account>> HttpMoneyApi::bankAccounts()
{
    const std::vector<Json> rows = co_await http().arr(QStringLiteral("/v1/accounting/bank-accounts"));
    co_return decodeEach<Account>(rows, &Account::fromBank);
}

} // namespace orv
