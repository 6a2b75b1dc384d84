/*
 * Carries bank statement imports and their lines over HTTP: an upload creates an import, its
 * column mapping can be changed, and it is then committed or cancelled, while lines are matched,
 * posted or settled one at a time. Each method builds a path and a body, awaits the frame behind
 * http() and parses the answer into a model. Each write passes on the caller's WriteKey, under
 * which the attempt loop may probe and resend it after a lost answer. Answers about a single line
 * go through line(), which accepts two shapes.
 */
#include "api/http/http_bank_api.h"

#include "api/api_error.h"
#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/json_rules.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/paged.h"
#include "l10n/text_rules.h"
#include "money/format.h"

namespace orv {

namespace {

const QString kImports = QStringLiteral("/v1/accounting/bank-imports");
const QString kLines = QStringLiteral("/v1/accounting/bank-lines");

// The tail is appended as it stands, so it must bring its own leading slash: importPath(7,
// "/rows") gives /v1/accounting/bank-imports/7/rows.
QString importPath(qint64 id, const char *tail = nullptr)
{
    QString path = kImports + u'/' + pathSegment(id);
    if (tail)
        path += QLatin1String(tail);
    return path;
}

QString linePath(qint64 id, const char *tail = nullptr)
{
    QString path = kLines + u'/' + pathSegment(id);
    if (tail)
        path += QLatin1String(tail);
    return path;
}

// Shared by the in-memory fetch and the save to disk, so both read the same file.
QString bankImportFilePath(qint64 id)
{
    return importPath(id, "/file");
}

} // namespace

// Accepts a line wrapped under "line" as well as a bare one: {"line":{"id":5}} gives the inner
// object, {"id":5} gives itself. The result is a reference into the argument, so callers keep the
// answer in a named local until the model is parsed.
const Json &HttpBankApi::line(const Json &answer)
{
    const Json &inner = jr::at(answer, "line");
    return inner.is_object() ? inner : answer;
}

// Replaces "columns" as a whole and keeps the other keys of the mapping. Fields with an empty
// column are dropped, which is how a choice is cleared: columns {date: "A", amount: ""} over
// {"x":1,"columns":{"date":"B","amount":"C"}} give {"x":1,"columns":{"date":"A"}}. A mapping that
// is not an object counts as an empty one.
Json HttpBankApi::mappingBody(const OrderedMap<QString> &columns, const Json &mapping)
{
    Json chosen = Json::object();
    for (const auto &[field, column] : columns)
        if (!column.isEmpty())
            chosen[utf8(field)] = utf8(column);
    Json out = mapping.is_object() ? mapping : Json::object();
    // Assigning to an existing key keeps its place in an ordered object.
    out["columns"] = std::move(chosen);
    return out;
}

QCoro::Task<Paged<BankImport>> HttpBankApi::bankImports(ListQuery query)
{
    co_return co_await http().page(kImports, std::move(query), &BankImport::fromJson);
}

QCoro::Task<BankImport> HttpBankApi::bankImport(qint64 id)
{
    co_return BankImport::fromJson(co_await http().obj(QStringLiteral("GET"), importPath(id)));
}

QCoro::Task<BankImport> HttpBankApi::createBankImport(qint64 bankAccountId, QByteArray bytes,
                                                      QString fileName, QString format,
                                                      WriteKey idempotencyKey)
{
    // Checked here too, so no caller can start an upload the server would refuse after the transfer.
    if (bytes.size() > kMaxStatementFileBytes) {
        // A file of exactly kMaxStatementFileBytes passes; one byte more ends here, before any
        // request, with both sizes in the details.
        Json details = Json::object();
        details["max_bytes"] = kMaxStatementFileBytes;
        details["size"] = qint64(bytes.size());
        throw ApiError(QStringLiteral("FILE_TOO_LARGE"), QString(), 0, std::move(details));
    }
    // A description of the form: the transport builds a fresh body from it for every attempt.
    MultipartForm form{
        FormPart{QStringLiteral("bank_account_id"), QByteArray::number(bankAccountId), {}, {}},
        FormPart{QStringLiteral("format"), format.toUtf8(), {}, {}},
        FormPart{QStringLiteral("file"), std::move(bytes), std::move(fileName), {}},
    };
    // The form is built as a local above because braced lists must stay out of a co_await
    // expression. Its bytes were moved into it, so the size check has to come before.
    co_return BankImport::fromJson(co_await http().obj(
        QStringLiteral("POST"), kImports, ApiCall().withMultipart(std::move(form)).withKey(idempotencyKey)));
}

QCoro::Task<BankImport> HttpBankApi::updateBankImportMapping(qint64 id, OrderedMap<QString> columns,
                                                             WriteKey idempotencyKey, Json mapping)
{
    // Keys other than "columns" reach the server only when the caller passes them in `mapping`;
    // with the columns alone, nothing else is sent.
    Json body = Json::object();
    body["mapping"] = mappingBody(columns, mapping);
    co_return BankImport::fromJson(
        co_await http().obj(QStringLiteral("PATCH"), importPath(id),
                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey)));
}

QCoro::Task<BankImport> HttpBankApi::commitBankImport(qint64 id, bool acceptPartial, WriteKey idempotencyKey)
{
    // The flag is sent when false too, so the choice is explicit in each commit.
    Json body = Json::object();
    body["accept_partial"] = acceptPartial;
    co_return BankImport::fromJson(
        co_await http().obj(QStringLiteral("POST"), importPath(id, "/commit"),
                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey)));
}

QCoro::Task<BankImport> HttpBankApi::cancelBankImport(qint64 id, WriteKey idempotencyKey)
{
    co_return BankImport::fromJson(
        co_await http().obj(QStringLiteral("POST"), importPath(id, "/cancel"),
                            ApiCall().withBody(Json::object()).withKey(idempotencyKey)));
}

QCoro::Task<AutoMatchResult> HttpBankApi::autoMatchBankImport(qint64 id, WriteKey idempotencyKey)
{
    co_return AutoMatchResult::fromJson(
        co_await http().obj(QStringLiteral("POST"), importPath(id, "/auto-match"),
                            ApiCall().withBody(Json::object()).withKey(idempotencyKey)));
}

QCoro::Task<Paged<BankImportRow>> HttpBankApi::bankImportRows(qint64 id, ListQuery query)
{
    co_return co_await http().page(importPath(id, "/rows"), std::move(query), &BankImportRow::fromJson);
}

QCoro::Task<QByteArray> HttpBankApi::bankImportFile(qint64 id)
{
    co_return co_await http().bytes(bankImportFilePath(id));
}

// Streams the answer to disk instead of holding it whole in memory as bankImportFile() does. The
// readers are fixed to OwnerOnly, as in the default save, because the file is a bank statement.
QCoro::Task<qint64> HttpBankApi::saveBankImportFile(qint64 id, QString filePath)
{
    co_return co_await http().download(bankImportFilePath(id), std::move(filePath), FileReaders::OwnerOnly);
}

QCoro::Task<Paged<BankLine>> HttpBankApi::bankLines(ListQuery query)
{
    // This list names its date range filter[date][from|to], not the usual gte/lte.
    QueryMap params = query.copyWith(ListQuery::Changes().setClearDates()).toQuery();
    // The dates were cleared only in the copy, so `query` still holds them here, and toQuery() has
    // not added them under the usual names. With only `from` set, just filter[date][from] is sent.
    if (query.from)
        params.insert(QStringLiteral("filter[date][from]"), Fmt::iso(*query.from));
    if (query.to)
        params.insert(QStringLiteral("filter[date][to]"), Fmt::iso(*query.to));
    // The parameters are already a QueryMap and no longer a ListQuery, so the page is built here
    // from the whole envelope.
    const Json answer =
        co_await http().envelope(QStringLiteral("GET"), kLines, ApiCall().withQuery(std::move(params)));
    co_return Paged<BankLine>::fromEnvelope(answer, &BankLine::fromJson);
}

QCoro::Task<BankLine> HttpBankApi::bankLine(qint64 id)
{
    const Json answer = co_await http().obj(QStringLiteral("GET"), linePath(id));
    co_return BankLine::fromJson(line(answer));
}

QCoro::Task<std::vector<MatchSuggestion>> HttpBankApi::bankLineSuggestions(qint64 id)
{
    const std::vector<Json> items = co_await http().arr(linePath(id, "/suggestions"));
    std::vector<MatchSuggestion> out;
    out.reserve(items.size());
    for (const Json &item : items)
        out.push_back(MatchSuggestion::fromJson(item));
    co_return out;
}

QCoro::Task<BankLine> HttpBankApi::matchBankLine(qint64 id, std::vector<MatchPart> parts,
                                                 WriteKey idempotencyKey, std::optional<qint64> version)
{
    // An array from the start, so that no parts are sent as [] and not as null. The version is
    // left out when the caller has none.
    Json payments = Json::array();
    for (const MatchPart &part : parts)
        payments.push_back(part.toJson());
    Json body = Json::object();
    body["payments"] = std::move(payments);
    if (version)
        body["version"] = *version;
    const Json answer = co_await http().obj(QStringLiteral("POST"), linePath(id, "/match"),
                                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    co_return BankLine::fromJson(line(answer));
}

QCoro::Task<UnmatchResult> HttpBankApi::unmatchBankLine(qint64 id, WriteKey idempotencyKey, QString reason,
                                                        std::optional<qint64> version)
{
    Json body = Json::object();
    // Outer white space is cut, so "  wrong payer " is sent as "wrong payer"; a reason of blanks
    // only is still sent, as an empty string.
    body["reason"] = utf8(ecmaTrimmed(reason).toString());
    if (version)
        body["version"] = *version;
    co_return UnmatchResult::fromJson(
        co_await http().obj(QStringLiteral("POST"), linePath(id, "/unmatch"),
                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey)));
}

QCoro::Task<BankLine> HttpBankApi::postBankLine(qint64 id, BankPostDraft draft, WriteKey idempotencyKey)
{
    const Json answer = co_await http().obj(QStringLiteral("POST"), linePath(id, "/post"),
                                            ApiCall().withBody(draft.toJson()).withKey(idempotencyKey));
    co_return BankLine::fromJson(line(answer));
}

// The fee comes before the gross amount and both are Money, so swapped arguments would still
// compile.
QCoro::Task<BankLine> HttpBankApi::settleBankLine(qint64 id, Money feeAmount, Money grossAmount,
                                                  WriteKey idempotencyKey, qint64 transitAccountId)
{
    Json body = Json::object();
    body["transit_account_id"] = transitAccountId;
    body["gross_amount"] = moneyToJson(grossAmount);
    body["fee_amount"] = moneyToJson(feeAmount);
    const Json answer = co_await http().obj(QStringLiteral("POST"), linePath(id, "/settle"),
                                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    co_return BankLine::fromJson(line(answer));
}

QCoro::Task<BankLine> HttpBankApi::reclassifyBankLine(qint64 id, qint64 paymentId, BankPostDraft draft,
                                                      WriteKey idempotencyKey)
{
    Json body = Json::object();
    body["payment_id"] = paymentId;
    // The draft's fields are laid beside payment_id at the top level, not nested: payment 9 with a
    // draft of {"a":1} gives {"payment_id":9,"a":1}. A draft key of the same name would overwrite
    // payment_id. The draft's JSON is kept in a local because both loop iterators must come from
    // one object.
    const Json rest = draft.toJson();
    for (auto it = rest.begin(); it != rest.end(); ++it)
        body[it.key()] = it.value();
    const Json answer = co_await http().obj(QStringLiteral("POST"), linePath(id, "/reclassify"),
                                            ApiCall().withBody(std::move(body)).withKey(idempotencyKey));
    co_return BankLine::fromJson(line(answer));
}

QCoro::Task<Json> HttpBankApi::bankFirmSummary(std::optional<QDate> from, std::optional<QDate> to)
{
    // An open end of the range is left out of the query; here the names are plain from and to,
    // unlike in bankLines().
    QueryMap params;
    if (from)
        params.insert(QStringLiteral("from"), Fmt::iso(*from));
    if (to)
        params.insert(QStringLiteral("to"), Fmt::iso(*to));
    // The summary covers every firm of the user, and an unlock prompt is not the place of a summary tab.
    const Json answer = co_await http().envelope(QStringLiteral("GET"),
                                                 QStringLiteral("/v1/accounting/bank-firm-summary"),
                                                 ApiCall().withQuery(std::move(params)).withoutFirm().withQuietLock());
    // Copied out, since jr::at() gives a reference and `answer` ends with this coroutine.
    co_return Json(jr::at(answer, "data"));
}

} // namespace orv
