/*
 * Decodes a bank statement import: its state, row counts, validation findings, column mapping and
 * sample rows, and the single rows of the file. BankImport::fromJson builds the whole record from
 * the smaller decoders here. BankImportRow works differently: it keeps the raw and normalized
 * JSON, and its accessors decode a field at each call. ImportValidation::needsConsent joins the
 * validation with the row counts, which the caller passes in because they are stored beside it.
 */
#include "api/models/bank_import.h"

#include "api/json_rules.h"

namespace orv {

namespace {

// The length is passed along with the pointer, so the key is converted whole even if it contains a
// zero byte.
QString keyText(const std::string &key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// Present and not null → the flag rule; otherwise unknown.
std::optional<bool> flagOrNull(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return jr::b(value);
}

// A mapping member → statement field to file column. The nested form keeps its assignments under
// "columns" beside the options; the flat form holds assignments only (options read as columns).
OrderedMap<QString> columns(const Json &value)
{
    const Json &outer = jr::map(value);
    const Json &nested = jr::at(outer, "columns");
    // A "columns" member that is not an object does not select the nested form; the outer map is
    // read instead, and the loop below then skips that member if it is a list or null.
    const Json &source = nested.is_object() ? nested : outer;
    OrderedMap<QString> out;
    for (auto it = source.begin(); it != source.end(); ++it) {
        const Json &v = it.value();
        // An assignment has to be a single value. From {"date": "A", "sum": null} only date to "A"
        // remains, so an unassigned field is missing from the map, not present with an empty
        // column.
        if (v.is_null() || v.is_object() || v.is_array())
            continue;
        const QString text = jr::textForm(v);
        if (!text.isEmpty())
            out.insert(keyText(it.key()), text);
    }
    return out;
}

ImportSampleRow sampleRow(const Json &json)
{
    ImportSampleRow row;
    row.rowNo = jr::i(jr::at(json, "row_no"));
    const Json &cells = jr::at(json, "cells");
    // A null cell is added as an empty text, not skipped, so later cells stay under their own
    // headers: three cells with a null in the middle still give three entries.
    if (cells.is_array())
        for (const Json &c : cells)
            row.cells.append(c.is_null() ? QString() : jr::textForm(c));
    return row;
}

} // namespace

ImportRowCounts ImportRowCounts::fromJson(const Json &json)
{
    ImportRowCounts c;
    c.total = jr::i(jr::at(json, "total"));
    c.valid = jr::i(jr::at(json, "valid"));
    c.rejected = jr::i(jr::at(json, "rejected"));
    c.duplicate = jr::i(jr::at(json, "duplicate"));
    c.committed = jr::i(jr::at(json, "committed"));
    return c;
}

ImportProgress ImportProgress::fromJson(const Json &json)
{
    ImportProgress p;
    p.stage = jr::s(jr::at(json, "stage"));
    p.done = jr::i(jr::at(json, "done"));
    p.total = jr::in(jr::at(json, "total"));
    return p;
}

ImportIssue ImportIssue::fromJson(const Json &value)
{
    ImportIssue issue;
    // An issue sent as a bare value becomes the message itself, and its code and level keep their
    // defaults.
    if (!value.is_object()) {
        issue.message = jr::textForm(value);
        return issue;
    }
    issue.code = jr::s(jr::at(value, "code"));
    issue.level = parse<CheckLevel>(jr::at(value, "level"));
    // Without a message the code is shown, so the issue still says something.
    issue.message = jr::s(jr::firstOf(value, {"message", "code"}));
    return issue;
}

// One rejected row is enough, whatever the balance says. With no rejected rows only "mismatch"
// asks for consent; "unconfirmed", the value used when the server sends no balance check, does
// not.
bool ImportValidation::needsConsent(const ImportRowCounts &counts) const
{
    return counts.rejected >= 1 || balanceCheck == u"mismatch";
}

ImportValidation ImportValidation::fromJson(const Json &json)
{
    ImportValidation v;
    v.fileAccountMasked = jr::sn(jr::at(json, "file_account_masked"));
    v.bankSignature = jr::s(jr::at(json, "bank_signature"), QStringLiteral("not_present"));
    const Json &scan = jr::at(json, "scan");
    if (scan.is_object())
        v.scanStatus = jr::sn(jr::at(scan, "status"));
    // Both flags have three states: an absent answer stays unknown and is not turned into a failed
    // check.
    v.accountMatch = flagOrNull(jr::at(json, "account_match"));
    v.currencyOk = flagOrNull(jr::at(json, "currency_ok"));
    const Json &period = jr::at(json, "period");
    v.periodFrom = jr::dt(jr::at(period, "from"));
    v.periodTo = jr::dt(jr::at(period, "to"));
    v.opening = jr::mn(jr::at(json, "opening"));
    v.closing = jr::mn(jr::at(json, "closing"));
    v.movementsIn = jr::mn(jr::at(json, "movements_in"));
    v.movementsOut = jr::mn(jr::at(json, "movements_out"));
    v.balanceCheck = jr::s(jr::at(json, "balance_check"), QStringLiteral("unconfirmed"));
    const Json &issues = jr::at(json, "issues");
    if (issues.is_array())
        for (const Json &e : issues)
            v.issues.push_back(ImportIssue::fromJson(e));
    return v;
}

BankImport BankImport::fromJson(const Json &json)
{
    BankImport b;
    b.id = jr::i(jr::at(json, "id"));
    const Json &account = jr::at(json, "account");
    // Without an account object the bare id is wrapped in one, so jr::bankRef gets an object in
    // this case too: bank_account_id 4 becomes {"id": 4}.
    if (account.is_null()) {
        Json byId = Json::object();
        byId["id"] = jr::at(json, "bank_account_id");
        b.account = jr::bankRef(byId);
    } else {
        b.account = jr::bankRef(account);
    }
    b.status = parse<BankImportStatus>(jr::at(json, "status"));
    b.format = jr::s(jr::at(json, "format"));
    b.fileName = jr::s(jr::at(json, "file_name"));
    b.sha256 = jr::s(jr::at(json, "sha256"));
    b.rows = ImportRowCounts::fromJson(jr::at(json, "rows"));
    b.progress = ImportProgress::fromJson(jr::at(json, "progress"));
    b.validation = ImportValidation::fromJson(jr::at(json, "validation"));
    b.headers = jr::textList(jr::at(json, "headers"));
    const Json &mapping = jr::at(json, "mapping");
    b.mapping = columns(mapping);
    b.suggestedMapping = columns(jr::at(json, "suggested_mapping"));
    // Options exist apart from the columns only in the nested form. They are copied whole and the
    // assignments removed from the copy, since b.mapping already holds them. For the flat form
    // mappingOptions keeps its default.
    if (jr::at(mapping, "columns").is_object()) {
        b.mappingOptions = mapping;
        b.mappingOptions.erase("columns");
    }
    b.fields = jr::textList(jr::at(json, "fields"));
    b.sample = jr::listOf(jr::at(json, "sample"), &sampleRow);
    b.partialAccepted = jr::b(jr::at(json, "partial_accepted"));
    b.createdBy = jr::name(jr::at(json, "created_by"));
    b.createdAt = jr::dt(jr::at(json, "created_at"));
    b.error = jr::sn(jr::at(json, "error"));
    return b;
}

std::optional<QDateTime> BankImportRow::date() const
{
    return jr::dt(jr::at(normalized, "date"));
}

std::optional<Money> BankImportRow::amount() const
{
    // An amount that cannot be parsed gives none, so one bad row does not stop the others from
    // being shown.
    return Money::tryParse(jr::s(jr::at(normalized, "amount")));
}

std::optional<Direction> BankImportRow::direction() const
{
    const Json &d = jr::at(normalized, "direction");
    // Tested before parsing, so that a row without a direction stays unknown instead of being
    // given one.
    if (d.is_null())
        return std::nullopt;
    return parse<Direction>(d);
}

QString BankImportRow::counterparty() const
{
    return jr::s(jr::at(normalized, "counterparty"));
}

QString BankImportRow::purpose() const
{
    return jr::s(jr::at(normalized, "purpose"));
}

QString BankImportRow::rawText() const
{
    QStringList parts;
    // Only an object has keys to print; anything else gives an empty text.
    if (!raw.is_object())
        return {};
    // Entries are not filtered: {"Date": "01.02", "Sum": "5"} reads "Date: 01.02 · Sum: 5", and a
    // key with an empty value still appears.
    for (auto it = raw.begin(); it != raw.end(); ++it)
        parts.append(keyText(it.key()) + QStringLiteral(": ") + jr::textForm(it.value()));
    return parts.join(QStringLiteral(" \u00B7 "));
}

BankImportRow BankImportRow::fromJson(const Json &json)
{
    BankImportRow r;
    r.rowNo = jr::i(jr::at(json, "row_no"));
    r.reason = jr::sn(jr::at(json, "reason"));
    // Both maps are stored undecoded: rawText prints the first, and the field accessors read the
    // second, so a bad date or amount does not show up while the row is being loaded.
    r.raw = jr::map(jr::at(json, "raw"));
    r.normalized = jr::map(jr::at(json, "normalized"));
    return r;
}

} // namespace orv
