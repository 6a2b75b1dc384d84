/*
 * Carries payroll, report, supply, outflow, counterparty and tax number calls over the frame from
 * http(). Some lists are fetched as whole row sets and then searched, decoded and paged here by
 * searchAndPage(), while supplies() leaves all of that to the server. The keyed and unkeyed salary
 * writes share one private method each, which differs only in whether a key is attached. Checks on
 * amounts, tax numbers and free paths run before the request is made, and because the methods are
 * coroutines their ApiError reaches the caller when the task is awaited.
 */
#include "api/http/http_extras_api.h"

#include "api/api_error.h"
#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "api/models/accountant.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/models/supplies.h"
#include "l10n/text_rules.h"
#include "money/format.h"
#include "money/firm_clock.h"
#include "money/money.h"

#include <cmath>
#include <string_view>

namespace orv {

namespace {

using Keys = std::vector<std::string_view>;
// The members searchAndPage() looks through, by their JSON names. The views point at string
// literals, which live as long as the program, so they cannot dangle.
const Keys kSalaryChangeKeys{"employee", "position"};
const Keys kManagerIncomeKeys{"manager"};
const Keys kEmployeePayKeys{"full_name"};

// The id of a created record or change request: a number loses its fraction, anything else is read
// as an integer text; 0 when there is none.
qint64 answerId(const Json &object)
{
    return jr::i(jr::at(object, "id"), 0);
}

// A member as searched text: its text form, a missing or null member as the empty text.
QString fieldText(const Json &row, std::string_view key)
{
    const Json &v = jr::at(row, key);
    return v.is_null() ? QString() : jr::textForm(v);
}

// Keeps the rows one of whose fields holds the query's search (trimmed, any case), decodes them and
// cuts the query's page out of them.
template<class T>
Paged<T> searchAndPage(const std::vector<Json> &rows, const ListQuery &query, const Keys &keys,
                       T (*decode)(const Json &))
{
    // The search is trimmed and folded once, before the loop. A search of only spaces leaves an
    // empty needle, which keeps every row.
    const QString needle = searchFolded(ecmaTrimmed(query.search));
    std::vector<T> kept;
    for (const Json &row : rows) {
        bool keep = needle.isEmpty();
        // Stops at the first field that matches, so a row that matches in both employee and
        // position is still kept once.
        for (std::size_t k = 0; !keep && k < keys.size(); ++k)
            keep = searchHas(fieldText(row, keys[k]), needle);
        // Matching works on the raw JSON, so only kept rows are decoded.
        if (keep)
            kept.push_back(decode(row));
    }
    // Paging has to come after the filter: if 12 of 45 rows match, the pages are cut from those
    // 12, not from the 45.
    return pageLocally(kept, query);
}

// The query's "year" filter when it reads as an integer, else the current year.
qint64 reportYear(const ListQuery &query)
{
    // A filter of "2023" gives 2023; a missing one, or a text such as "abc", falls through to the
    // year of the firm's clock. An unreadable filter is therefore no error.
    if (const auto text = query.f(QStringLiteral("year")))
        if (const auto year = parseInteger(*text))
            return *year;
    return firmToday().year();
}

// A non-finite number would go out as JSON null and be read as "no amount": refuse it here.
void requireFinite(double value)
{
    if (!std::isfinite(value))
        throw ApiError(QStringLiteral("INVALID_AMOUNT"), QString());
}

Counterparty newCounterparty(CounterpartyType type, const Json &o, const QString &fallbackName)
{
    // The fallback name is for an answer without a usable name. The supplier calls pass the name
    // from the draft, the customer call passes an empty one.
    Counterparty c;
    c.type = type;
    c.id = answerId(o);
    c.name = jr::s(jr::at(o, "name"), fallbackName);
    c.phone = jr::s(jr::at(o, "phone"));
    c.inn = jr::s(jr::at(o, "inn"));
    return c;
}

bool isSegmentChar(QChar c)
{
    // ASCII letters only, where QChar::isLetter() would also take other alphabets. Dots, percent
    // signs, question marks and slashes are left out, so a segment cannot be "..", hold an escape
    // or begin a query.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || isAsciiDigit(u) || u == '-' || u == '_';
}

} // namespace

// The gate for extrasGet(): the path must belong to a listed family, consist of plain segments and
// also pass isSafePath().
bool HttpExtrasApi::isExtrasPath(const QString &path)
{
    static const QStringList families{QStringLiteral("/v1/debtors"), QStringLiteral("/v1/bonuses"),
                                      QStringLiteral("/v1/finance/stakeholders")};
    bool inFamily = false;
    // The slash is part of the prefix test so that only whole segments match: "/v1/debtors/5" is
    // in the family, "/v1/debtorsold" is not.
    for (const QString &family : families)
        inFamily = inFamily || path == family || path.startsWith(family + u'/');
    if (!inFamily)
        return false;
    // mid(1) drops the leading slash, which would otherwise yield an empty first segment and
    // refuse every path. An empty segment found after that means a doubled or trailing slash, so
    // "/v1/debtors/" is refused.
    const QStringList segments = path.mid(1).split(u'/');
    for (const QString &segment : segments) {
        if (segment.isEmpty())
            return false;
        for (const QChar c : segment)
            if (!isSegmentChar(c))
                return false;
    }
    return isSafePath(path);
}

// Accepts one or more ASCII digits. The length is not checked, so a true result says only that the
// text can stand in a path, not that the number exists.
bool HttpExtrasApi::isInnText(const QString &inn)
{
    if (inn.isEmpty())
        return false;
    for (const QChar c : inn)
        if (!isAsciiDigit(c.unicode()))
            return false;
    return true;
}

QCoro::Task<SalarySettings> HttpExtrasApi::salarySettings(qint64 employeeId)
{
    const Json o = co_await http().obj(kGet, QStringLiteral("/v1/accounting/payroll/employees/") +
                                                 pathSegment(employeeId) + QStringLiteral("/settings"));
    co_return SalarySettings::fromJson(o);
}

QCoro::Task<qint64> HttpExtrasApi::requestSalarySettings(qint64 employeeId, SalaryType salaryType,
                                                         DecimalNumber value)
{
    // No key is passed on this route; sendSalarySettingsRequest() makes the same request with one.
    co_return co_await postSalarySettings(employeeId, salaryType, std::move(value), std::nullopt);
}

QCoro::Task<qint64> HttpExtrasApi::sendSalarySettingsRequest(qint64 employeeId, SalaryType salaryType,
                                                             DecimalNumber value, WriteKey idempotencyKey)
{
    co_return co_await postSalarySettings(employeeId, salaryType, std::move(value), std::move(idempotencyKey));
}

QCoro::Task<qint64> HttpExtrasApi::postSalarySettings(qint64 employeeId, SalaryType salaryType,
                                                      DecimalNumber value,
                                                      std::optional<WriteKey> idempotencyKey)
{
    Json body = Json::object();
    body["salary_type"] = std::string(codeView(salaryType));
    // Both the member's name and the form of its value depend on the salary type, so they must be
    // derived from the same one. The body holds salary_type and this single amount.
    body[std::string(salaryAmountKey(salaryType))] = salaryValueToJson(salaryType, value);
    ApiCall call;
    call.withBody(std::move(body));
    // An absent optional sends the request without a key; it is not replaced by a generated one.
    if (idempotencyKey)
        call.withKey(*idempotencyKey);
    const Json o = co_await http().obj(kPost,
                                       QStringLiteral("/v1/accounting/payroll/employees/") +
                                           pathSegment(employeeId) + QStringLiteral("/settings"),
                                       std::move(call));
    // The result is the id read from the answer, or 0 when it holds none, so callers must not take
    // 0 for a real id.
    co_return answerId(o);
}

QCoro::Task<qint64> HttpExtrasApi::requestSalaryBonus(qint64 payrollId, std::optional<Money> bonus,
                                                      std::optional<Money> penalty)
{
    // As with the settings, the unkeyed and keyed calls meet in one method, so a change to the
    // body affects both.
    co_return co_await postSalaryBonus(payrollId, std::move(bonus), std::move(penalty), std::nullopt);
}

QCoro::Task<qint64> HttpExtrasApi::sendSalaryBonusRequest(qint64 payrollId, std::optional<Money> bonus,
                                                          std::optional<Money> penalty,
                                                          WriteKey idempotencyKey)
{
    co_return co_await postSalaryBonus(payrollId, std::move(bonus), std::move(penalty), std::move(idempotencyKey));
}

QCoro::Task<qint64> HttpExtrasApi::postSalaryBonus(qint64 payrollId, std::optional<Money> bonus,
                                                   std::optional<Money> penalty,
                                                   std::optional<WriteKey> idempotencyKey)
{
    Json body = Json::object();
    // Absent and zero differ: an empty optional leaves the member out, while a bonus of zero is
    // sent as an amount. With neither given, the body is an empty object.
    if (bonus)
        body["bonus"] = moneyToJson(*bonus);
    if (penalty)
        body["penalty"] = moneyToJson(*penalty);
    ApiCall call;
    call.withBody(std::move(body));
    if (idempotencyKey)
        call.withKey(*idempotencyKey);
    const Json o = co_await http().obj(
        kPost, QStringLiteral("/v1/accounting/payroll/") + pathSegment(payrollId) + QStringLiteral("/bonus"),
        std::move(call));
    co_return answerId(o);
}

QCoro::Task<Paged<SalaryChange>> HttpExtrasApi::salaryChanges(ListQuery query)
{
    QueryMap params;
    // Only the status filter goes to the server. The search text and the page numbers are applied
    // afterwards to the rows that come back, so they are not sent.
    if (const auto status = query.f(QStringLiteral("status")))
        params.insert(QStringLiteral("status"), *status);
    const std::vector<Json> rows =
        co_await http().arr(QStringLiteral("/v1/accounting/salary-changes"), std::move(params));
    co_return searchAndPage<SalaryChange>(rows, query, kSalaryChangeKeys, &SalaryChange::fromJson);
}

QCoro::Task<Paged<ManagerIncomeRow>> HttpExtrasApi::managerIncome(ListQuery query)
{
    QueryMap params;
    // The year is always sent, with the current one as default, while the month goes only when the
    // filter has it, and then unchanged.
    params.insert(QStringLiteral("year"), QString::number(reportYear(query)));
    if (const auto month = query.f(QStringLiteral("month")))
        params.insert(QStringLiteral("month"), *month);
    const Json o = co_await http().obj(kGet, QStringLiteral("/v1/accounting/reports/manager-income"),
                                       ApiCall().withQuery(std::move(params)));
    // The rows sit inside the answer object, unlike salaryChanges(), where the frame returns them
    // directly.
    co_return searchAndPage<ManagerIncomeRow>(jr::list(jr::at(o, "rows")), query, kManagerIncomeKeys,
                                              &ManagerIncomeRow::fromJson);
}

QCoro::Task<Paged<EmployeePayRow>> HttpExtrasApi::employeePay(ListQuery query)
{
    // The year is the only filter sent here; a month in the query has no effect on this report.
    QueryMap params;
    params.insert(QStringLiteral("year"), QString::number(reportYear(query)));
    const Json o = co_await http().obj(kGet, QStringLiteral("/v1/accounting/reports/employee-pay"),
                                       ApiCall().withQuery(std::move(params)));
    co_return searchAndPage<EmployeePayRow>(jr::list(jr::at(o, "rows")), query, kEmployeePayKeys,
                                            &EmployeePayRow::fromJson);
}

QCoro::Task<std::vector<BankAlert>> HttpExtrasApi::bankAlerts()
{
    // Declared outside the try so that it is still there, and empty, when the coming-soon error is
    // swallowed. The caller then gets an empty list; other errors are rethrown unchanged.
    std::vector<Json> rows;
    try {
        rows = co_await http().arr(QStringLiteral("/v1/accounting/bank-alerts"), std::nullopt, true);
    } catch (const ApiError &e) {
        if (!e.isComingSoon())
            throw;
    }
    std::vector<BankAlert> out;
    out.reserve(rows.size());
    for (const Json &row : rows)
        out.push_back(BankAlert::fromJson(row));
    co_return out;
}

QCoro::Task<SupplyConfig> HttpExtrasApi::supplyConfig()
{
    // Starts as JSON null and stays null when the error below is swallowed. The is_object() test
    // at the end then picks a default SupplyConfig, as it also does for an answer that is not an
    // object.
    Json o;
    try {
        o = co_await http().obj(kGet, QStringLiteral("/v1/material-docs/config"), ApiCall().withSoon());
    } catch (const ApiError &e) {
        // Without the endpoint, or without the right to it, the user simply cannot price.
        if (!e.isComingSoon() && e.status != 403)
            throw;
    }
    co_return o.is_object() ? SupplyConfig::fromJson(o) : SupplyConfig();
}

QCoro::Task<Paged<Supply>> HttpExtrasApi::supplies(ListQuery query)
{
    QueryMap params;
    // Page, size, search and dates are all sent, so the rows must not go through searchAndPage()
    // as well: cutting page 2 out of a page the server has already cut would lose rows.
    params.insert(QStringLiteral("page"), QString::number(query.page));
    params.insert(QStringLiteral("per_page"), QString::number(query.perPage));
    if (const auto status = query.f(QStringLiteral("status")))
        params.insert(QStringLiteral("status"), *status);
    const QString search = ecmaTrimmed(query.search).toString();
    if (!search.isEmpty())
        params.insert(QStringLiteral("search"), search);
    if (query.from)
        params.insert(QStringLiteral("from"), Fmt::iso(*query.from));
    if (query.to)
        params.insert(QStringLiteral("to"), Fmt::iso(*query.to));
    // The whole envelope is requested, not just its data, because fromEnvelope() builds the page
    // from it.
    const Json answer = co_await http().envelope(kGet, QStringLiteral("/v1/material-docs/supplies"),
                                                 ApiCall().withQuery(std::move(params)));
    co_return Paged<Supply>::fromEnvelope(answer, &Supply::fromJson);
}

QCoro::Task<QString> HttpExtrasApi::priceSupply(qint64 supplyId, QList<SupplyPriceLine> lines,
                                                double vatPercent)
{
    // Runs first, so a NaN or infinite percentage ends the call before anything is built or sent.
    requireFinite(vatPercent);
    Json items = Json::array();
    // The figures of a line are exact decimal texts, so no size of them needs a check here.
    for (const SupplyPriceLine &line : lines)
        items.push_back(line.toJson());
    Json body = Json::object();
    body["vat_percent"] = vatPercent;
    body["items"] = std::move(items);
    const Json o = co_await http().obj(kPost,
                                       QStringLiteral("/v1/material-docs/supplies/") + pathSegment(supplyId) +
                                           QStringLiteral("/price"),
                                       ApiCall().withBody(std::move(body)));
    // Only the status text of the answer is returned; a caller that needs the priced supply has to
    // load it again.
    co_return jr::s(jr::at(o, "status"));
}

QCoro::Task<OutflowConfirmation> HttpExtrasApi::outflowConfirmation(qint64 id)
{
    const Json o =
        co_await http().obj(kGet, QStringLiteral("/v1/accounting/outflow-confirmations/") + pathSegment(id));
    co_return OutflowConfirmation::fromJson(o);
}

QCoro::Task<OutflowConfirmation> HttpExtrasApi::cancelOutflowConfirmation(qint64 id)
{
    // The id goes into the path and the request has no body. The answer is decoded into the same
    // type outflowConfirmation() returns.
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/accounting/outflow-confirmations/") +
                                                  pathSegment(id) + QStringLiteral("/cancel"));
    co_return OutflowConfirmation::fromJson(o);
}

QCoro::Task<Counterparty> HttpExtrasApi::createCustomer(CustomerDraft draft)
{
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/accounting/customers"),
                                       ApiCall().withBody(draft.toJson()));
    const Json &customer = jr::at(o, "customer");
    // Takes both shapes of answer: {"customer": {"id": 5}} and {"id": 5} each give id 5. The
    // customer reference may point into the answer, which therefore has to live until the decoding
    // is done.
    co_return newCounterparty(CounterpartyType::Customer, customer.is_object() ? customer : o, QString());
}

QCoro::Task<Counterparty> HttpExtrasApi::createSupplier(SupplierDraft draft)
{
    const Json o = co_await http().obj(kPost, QStringLiteral("/v1/accounting/suppliers"),
                                       ApiCall().withBody(draft.toJson()));
    // The draft is still needed after the request for its name, so it is not moved into the body.
    co_return newCounterparty(CounterpartyType::Supplier, o, draft.name);
}

QCoro::Task<Counterparty> HttpExtrasApi::createSupplierKeyed(SupplierDraft draft, WriteKey idempotencyKey)
{
    ApiCall call;
    // Besides the key, this differs from createSupplier() in trimming the fallback name taken from
    // the draft.
    call.withBody(draft.toJson()).withKey(idempotencyKey);
    auto task = http().obj(kPost, ops::acc(QStringLiteral("/suppliers")), std::move(call));
    const Json o = co_await std::move(task);
    // The new supplier is the answer itself, as for the unkeyed create.
    co_return newCounterparty(CounterpartyType::Supplier, o, draft.name.trimmed());
}

QCoro::Task<InnInfo> HttpExtrasApi::lookupInn(QString inn)
{
    // The tax number goes into the path: nothing but digits may reach it.
    if (!isInnText(inn))
        throw ApiError(QStringLiteral("INVALID_INN"), QString());
    // The number is appended without pathSegment(), which is sound only because the check above
    // let nothing but digits through.
    const Json o = co_await http().obj(kGet, QStringLiteral("/v1/lookup/inn/") + inn);
    co_return InnInfo::fromJson(o);
}

QCoro::Task<Json> HttpExtrasApi::extrasGet(QString path, std::optional<QueryMap> query)
{
    // The path comes from the caller, so it is checked before use. Parameters have to come in the
    // query argument: a path with "?" in it fails the check.
    if (!isExtrasPath(path))
        throw ApiError(QStringLiteral("INVALID_PATH"), QString());
    // The envelope is returned undecoded, leaving its reading to the caller.
    co_return co_await http().envelope(kGet, std::move(path), ApiCall().withQuery(std::move(query)));
}

} // namespace orv
