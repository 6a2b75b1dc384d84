// The demo server's bank statement imports: upload, column mapping, commit in chunks, cancel, and
// the reads of imports, their rows and their files.

#include "api/demo/demo_bank_api.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_statements.h"
#include "api/demo/demo_texts.h"
#include "api/enum_codes.h"
#include "api/json_rules.h"
#include "api/models/bank_import.h"
#include "api/write_key_wire.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <QCryptographicHash>

#include <algorithm>

namespace orv {

namespace {

// What one commit call makes at most once an import is too large to commit at once.
constexpr int kImportChunk = 200;
// Up to this many valid rows are booked by the first commit call. With 501 valid rows that call
// books none and leaves the import "committing"; three more calls then book 200, 200 and 101.
constexpr int kImportAtOnce = 500;
// The upload limit the client announces; larger files are refused before anything is read.
constexpr qsizetype kImportMaxBytes = 20 * 1024 * 1024;

Json importText(const QString &text)
{
    return Json(text.toStdString());
}

// An absent text becomes JSON null, so a reader can tell it from an empty text.
Json importTextOrNull(const std::optional<QString> &text)
{
    return text ? importText(*text) : Json();
}

// Null stands for a moment that has not come yet, such as committed_at before the commit ends.
Json importDateTime(const std::optional<QDateTime> &time)
{
    return time ? importText(time->toString(Qt::ISODate)) : Json();
}

Json importTextMap(const std::map<QString, QString> &map)
{
    Json out = Json::object();
    for (const auto &[key, value] : map)
        out[key.toStdString()] = value.toStdString();
    return out;
}

// Hands out the stored import itself, not a copy: the mapping, commit and cancel calls write
// through this reference. An unknown id ends the call with a 404.
DemoImport &importOrThrow(DemoFrame &d, qint64 id)
{
    if (DemoImport *found = d.closing.import(id))
        return *found;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Import topilmadi"), 404);
}

QString importStatusMessage(const QString &status)
{
    return QStringLiteral("Import ") + status + QStringLiteral(" holatida — commit qilinmaydi");
}

// Row counts by status. A row with some other status counts in the total alone, so the three parts
// may add up to less than it.
struct ImportCounts
{
    qint64 total = 0;
    qint64 valid = 0;
    qint64 rejected = 0;
    qint64 duplicate = 0;

    Json toJson() const
    {
        Json j = Json::object();
        j["total"] = total;
        j["valid"] = valid;
        j["rejected"] = rejected;
        j["duplicate"] = duplicate;
        return j;
    }
};

// Counted afresh on each call, because a commit can turn valid rows into duplicates. It goes by
// status alone and does not ask for a date, unlike the valid figure in importJson.
ImportCounts importCounts(const DemoImport &imp)
{
    ImportCounts c;
    c.total = qint64(imp.rows.size());
    for (const DemoImportRow &row : imp.rows) {
        if (row.status == u"valid")
            ++c.valid;
        else if (row.status == u"rejected")
            ++c.rejected;
        else if (row.status == u"duplicate")
            ++c.duplicate;
    }
    return c;
}

// Nothing comes back when the key is missing from the file's meta. A key stored with an empty
// value still counts as present, which matters for the account and currency checks.
std::optional<QString> importMeta(const DemoImport &imp, const char *key)
{
    const auto it = imp.meta.find(QString::fromLatin1(key));
    return it == imp.meta.end() ? std::nullopt : std::optional<QString>(it->second);
}

Json importAccountJson(const DemoFrame &d, qint64 accountId)
{
    // Account 3 has its own reference and other ids take that of account 4, so the id has to be
    // checked beforehand, as createBankImport does.
    const AccountRef ref = accountId == 3 ? FakeData::bank3() : FakeData::bank4();
    const Account *bank = d.bank(ref.id);
    Json j = Json::object();
    j["id"] = accountId;
    j["ref"] = (QStringLiteral("bank:") + QString::number(accountId)).toStdString();
    j["name"] = ref.name.toStdString();
    j["bank_name"] = bank ? bank->bankName.toStdString() : std::string();
    j["account_masked"] = demoMaskAccount(demoBankAccountNumber(accountId)).toStdString();
    j["currency"] = "UZS";
    j["kind"] = "bank";
    return j;
}

Json importIssue(const char *code, const char *level, const QString &message)
{
    Json j = Json::object();
    j["code"] = code;
    j["level"] = level;
    j["message"] = message.toStdString();
    return j;
}

// Works out the findings from the import's rows and meta each time it is viewed, so they follow a
// new mapping or a row turned duplicate. commitBankImport reads the account match and the balance
// check back from this result, so changing either value here changes what may be committed.
Json importValidationJson(const DemoImport &imp)
{
    const bool needsMapping = imp.status == u"needs_mapping";
    const ImportCounts counts = importCounts(imp);
    const std::optional<QString> fileAccount = importMeta(imp, "account");
    const std::optional<QString> currency = importMeta(imp, "currency");
    const std::optional<Money> opening = imp.opening.value;
    const std::optional<Money> closing = imp.closing.value;
    const QString accountNumber = demoBankAccountNumber(imp.accountId);

    Money in;
    Money out;
    std::optional<QDate> earliest;
    std::optional<QDate> latest;
    qint64 validRows = 0;
    // Sums the movements and finds the first and last day over valid, dated rows; rejected and
    // duplicate rows add nothing to either.
    for (const DemoImportRow &row : imp.rows) {
        if (row.status != u"valid" || !row.date)
            continue;
        ++validRows;
        (row.direction == Direction::Inflow ? in : out) += row.amount;
        if (!earliest || *row.date < *earliest)
            earliest = row.date;
        if (!latest || *row.date > *latest)
            latest = row.date;
    }
    // The balance can be judged only when both ends are known. An opening of 1000 with 500 in and
    // 200 out needs a closing of 1300 for "ok"; another closing is a "mismatch", and a missing end
    // leaves it "unconfirmed".
    QString balance = QStringLiteral("unconfirmed");
    if (opening && closing)
        balance = (*opening + in - out == *closing) ? QStringLiteral("ok") : QStringLiteral("mismatch");

    Json v = Json::object();
    // Null, not false, when the file names no account. The commit refuses on false alone, so such
    // a file passes with a warning.
    v["account_match"] = fileAccount ? Json(*fileAccount == accountNumber) : Json();
    v["file_account_masked"] = fileAccount ? importText(demoMaskAccount(*fileAccount)) : Json();
    v["currency_ok"] = currency ? Json(currency->toUpper() == u"UZS") : Json();
    Json period = Json::object();
    const std::optional<QString> from = importMeta(imp, "from");
    const std::optional<QString> to = importMeta(imp, "to");
    // The date the file states wins; without one the earliest valid row's date stands in, and null
    // remains if there is no such row. The end date works the same way with the latest row.
    period["from"] = from ? importText(*from) : earliest ? importText(Fmt::iso(*earliest)) : Json();
    period["to"] = to ? importText(*to) : latest ? importText(Fmt::iso(*latest)) : Json();
    period["declared"] = from.has_value();
    v["period"] = std::move(period);
    v["opening"] = opening ? importText(opening->toDecimalString()) : Json();
    v["closing"] = closing ? importText(closing->toDecimalString()) : Json();
    v["movements_in"] = in.toDecimalString().toStdString();
    v["movements_out"] = out.toDecimalString().toStdString();
    v["balance_check"] = balance.toStdString();
    v["bank_signature"] = "not_present";
    Json scan = Json::object();
    scan["status"] = "skipped";
    scan["engine"] = Json();
    v["scan"] = std::move(scan);

    // The levels here inform the reader; commitBankImport does not look at this list but makes its
    // own checks. Rejected rows and a balance mismatch are blockers in the list, yet the commit
    // lets them through once a partial import is accepted.
    Json issues = Json::array();
    if (needsMapping)
        issues.push_back(importIssue("MAPPING_REQUIRED", "blocker", orv::tr("demo.imp.i.mapping")));
    if (fileAccount && *fileAccount != accountNumber)
        issues.push_back(
            importIssue("ACCOUNT_MISMATCH", "blocker",
                        orv::tr("demo.imp.i.otherAccount", {{"account", demoMaskAccount(*fileAccount)}})));
    if (!fileAccount)
        issues.push_back(importIssue("ACCOUNT_UNVERIFIED", "warning", orv::tr("demo.imp.i.noAccount")));
    if (currency && currency->toUpper() != u"UZS")
        issues.push_back(importIssue("CURRENCY_MISMATCH", "warning",
                                     orv::tr("demo.imp.i.currency", {{"currency", *currency}})));
    if (counts.rejected > 0)
        issues.push_back(importIssue("REJECTED_ROWS", "blocker",
                                     orv::tr("demo.imp.i.rejected", {{"n", counts.rejected}})));
    if (counts.duplicate > 0)
        issues.push_back(importIssue("DUPLICATE_ROWS", "info",
                                     orv::tr("demo.imp.i.duplicates", {{"n", counts.duplicate}})));
    // Held back while a mapping is needed: until the columns are known, a lack of valid rows says
    // nothing about the file, and MAPPING_REQUIRED already stands in the list.
    if (!needsMapping && validRows == 0)
        issues.push_back(importIssue("NO_VALID_ROWS", "blocker", orv::tr("demo.imp.i.noRows")));
    if (balance == u"mismatch")
        issues.push_back(importIssue("BALANCE_MISMATCH", "blocker", orv::tr("demo.imp.i.balance")));
    if (balance == u"unconfirmed" && !needsMapping)
        issues.push_back(importIssue("BALANCE_UNCONFIRMED", "warning", orv::tr("demo.imp.i.noBalance")));
    v["issues"] = std::move(issues);
    return v;
}

// The row's cell under header k: the column the read found for that header's name.
std::string importCell(const DemoImport &imp, const DemoImportRow &row, qsizetype k)
{
    // When the read left no column for this header, the last header of the same name decides. With
    // headers A, B, A the first A then gives column 2. k must be an index into the headers.
    const qsizetype column = std::size_t(k) < imp.headerColumns.size()
                                 ? imp.headerColumns[std::size_t(k)]
                                 : imp.headers.lastIndexOf(imp.headers.at(k));
    return row.cell(column).toString().toStdString();
}

// The rows' cell texts in header order (a header named twice shows the later column's text twice).
Json importCellsInOrder(const DemoImport &imp, const DemoImportRow &row)
{
    Json cells = Json::array();
    for (qsizetype k = 0; k < imp.headers.size(); ++k)
        cells.push_back(importCell(imp, row, k));
    return cells;
}

// Builds the import as the JSON answer that BankImport::fromJson parses, so a key renamed here is
// lost to the model. The figures are taken from the rows at the time of the call.
Json importJson(const DemoFrame &d, const DemoImport &imp)
{
    const bool needsMapping = imp.status == u"needs_mapping";
    const bool committing = imp.status == u"committing";
    const bool committed = imp.status == u"committed";
    const ImportCounts counts = importCounts(imp);
    qint64 validRows = 0;
    for (const DemoImportRow &row : imp.rows)
        if (row.status == u"valid" && row.date)
            ++validRows;

    Json j = Json::object();
    j["id"] = imp.id;
    j["account"] = importAccountJson(d, imp.accountId);
    j["status"] = imp.status.toStdString();
    j["format"] = imp.format.toStdString();
    j["parser_version"] = "fake-1";
    j["file_name"] = imp.fileName.toStdString();
    j["mime"] = "text/csv";
    j["sha256"] = imp.sha256.toStdString();
    j["size"] = qint64(imp.bytes.size());
    j["encoding"] = "UTF-8";
    Json rows = Json::object();
    rows["total"] = counts.total;
    // Reported as zero until the columns are mapped, whatever status the rows carry by then.
    rows["valid"] = needsMapping ? 0 : validRows;
    rows["rejected"] = counts.rejected;
    rows["duplicate"] = counts.duplicate;
    rows["committed"] = imp.committed;
    j["rows"] = std::move(rows);
    Json progress = Json::object();
    progress["stage"] = imp.stage.toStdString();
    // During a chunked commit, progress counts booked rows against the rows to book: 550 valid
    // rows out of 600 show 200 of 550 after the first chunk. Before a commit both figures are the
    // number of rows read.
    progress["done"] = (committing || committed) ? qint64(imp.committed) : counts.total;
    progress["total"] = committing ? qint64(imp.toCommit) : counts.total;
    j["progress"] = std::move(progress);
    j["validation"] = importValidationJson(imp);
    // A statement exists once the commit is complete and bears the import's own id; until then
    // this is null.
    j["statement_id"] = committed ? Json(imp.id) : Json();
    j["partial_accepted"] = imp.partialAccepted;
    j["error"] = importTextOrNull(imp.error);
    Json by = Json::object();
    by["id"] = 0;
    by["full_name"] = imp.createdBy.toStdString();
    j["created_by"] = std::move(by);
    j["created_at"] = importDateTime(imp.createdAt);
    j["committed_at"] = importDateTime(imp.committedAt);
    Json headers = Json::array();
    for (const QString &h : imp.headers)
        headers.push_back(h.toStdString());
    j["headers"] = std::move(headers);
    // The options hold no columns of their own, since the mapping call strips them, so the columns
    // are put back here from the one place that keeps them.
    Json mapping = imp.options.is_object() ? imp.options : Json::object();
    mapping["columns"] = importTextMap(imp.columns);
    j["mapping"] = std::move(mapping);
    Json suggested = Json::object();
    suggested["columns"] = importTextMap(imp.suggested);
    j["suggested_mapping"] = std::move(suggested);
    Json fields = Json::array();
    for (const QString &f : demoMappingFields())
        fields.push_back(f.toStdString());
    j["fields"] = std::move(fields);
    // The first 15 rows are sent while someone still has to choose the columns; in other states
    // the sample is null. The cells follow the order of the headers, so a client can lay them out
    // beneath them.
    if (needsMapping) {
        Json sample = Json::array();
        for (std::size_t i = 0; i < imp.rows.size() && i < 15; ++i) {
            Json row = Json::object();
            row["row_no"] = imp.rows[i].rowNo;
            row["cells"] = importCellsInOrder(imp, imp.rows[i]);
            sample.push_back(std::move(row));
        }
        j["sample"] = std::move(sample);
    } else {
        j["sample"] = Json();
    }
    return j;
}

// Goes through the JSON form rather than filling the model directly, so reads and writes answer in
// one shape. It walks the import's rows several times, which costs time for long lists of large
// imports.
BankImport importModel(const DemoFrame &d, const DemoImport &imp)
{
    return BankImport::fromJson(importJson(d, imp));
}

// Takes the next line number from the shared sequence, so call it only for a row that will be
// booked. It neither stores the line nor marks the row; importCommitStep does both.
DemoBankLine importLineOf(DemoFrame &d, const DemoImport &imp, const DemoImportRow &row)
{
    DemoBankLine line;
    line.id = ++d.closing.lineSeq;
    line.accountId = imp.accountId;
    line.importId = imp.id;
    line.date = row.date.value_or(QDate());
    line.direction = row.direction;
    line.amount = row.amount;
    line.rowNo = row.rowNo;
    line.docNumber = row.docNumber;
    line.counterparty = row.counterparty;
    line.purpose = row.purpose;
    line.dedupeKey = row.dedupeKey;
    line.externalId = row.externalId;
    line.cpAccount = row.cpAccount;
    line.inn = row.inn;
    return line;
}

// Books up to `chunk` valid rows as lines. A row whose key another import committed since this one
// was read (two overlapping statements read before either committed) becomes a duplicate instead.
void importCommitStep(DemoFrame &d, DemoImport &imp, int chunk)
{
    // Read again from the booked lines at each step, so what another import committed between two
    // chunks is seen here.
    DemoLineKeys keys = demoLineKeys(d.closing.lines);
    int made = 0;
    for (DemoImportRow &row : imp.rows) {
        // Only rows that became lines count towards the chunk. Rows found to be duplicates use up
        // none of it, and the walk goes on past them.
        if (made >= chunk)
            break;
        // A booked row stays "valid" and is known by its line id. That is how the next chunk,
        // starting again from the first row, skips what is done and books nothing twice.
        if (row.status != u"valid" || row.lineId)
            continue;
        // The row can no longer be booked, so the target shrinks with it and progress can still
        // reach its end: 550 rows with 3 such duplicates end at 547 of 547. The floor keeps the
        // target from going below zero.
        if (demoMarkCommittedDuplicate(row, keys)) {
            imp.toCommit = std::max(0, imp.toCommit - 1);
            continue;
        }
        // The row's line id and the key set are filled from the line before it is moved into the
        // list; after the move its fields may no longer be read.
        DemoBankLine line = importLineOf(d, imp, row);
        row.lineId = line.id;
        keys.insert(line.dedupeKey, {line.importId, line.rowNo});
        d.closing.lines.push_back(std::move(line));
        ++imp.committed;
        ++made;
    }
    imp.stage = QStringLiteral("commit");
    // Looks for unbooked rows instead of comparing counts, so the call that books the last row
    // also completes the import. With 600 valid rows the third chunk of 200 ends it, and no empty
    // fourth call is needed.
    const bool left = std::any_of(imp.rows.begin(), imp.rows.end(), [](const DemoImportRow &row) {
        return row.status == u"valid" && !row.lineId;
    });
    if (!left) {
        imp.status = QStringLiteral("committed");
        imp.stage = QStringLiteral("committed");
        imp.committedAt = d.now();
    }
}

// A format the caller names is kept as it is; only "auto" goes by the file name, which must
// already be in lower case. "may.xlsx" gives xlsx and "may.txt" gives 1c. Other endings fall to
// csv, so "may.pdf" is turned away later by the name check in createBankImport, not here.
QString importFormatOf(const QString &format, const QString &lowerName)
{
    if (format != u"auto")
        return format;
    if (lowerName.endsWith(u".xlsx"))
        return QStringLiteral("xlsx");
    if (lowerName.endsWith(u".txt"))
        return QStringLiteral("1c");
    return QStringLiteral("csv");
}

Json importRowJson(const DemoImport &imp, const DemoImportRow &row)
{
    Json raw = Json::object();
    // Keyed by header text, so headers of the same name share one entry and the last one written
    // stays.
    for (qsizetype k = 0; k < imp.headers.size(); ++k)
        raw[imp.headers.at(k).toStdString()] = importCell(imp, row, k);
    Json normalized = Json::object();
    // A row without a date leaves the normalized part empty, including its amount and direction,
    // so a reader must not expect those keys.
    if (row.date) {
        normalized["date"] = Fmt::iso(*row.date).toStdString();
        normalized["amount"] = row.amount.toDecimalString().toStdString();
        normalized["direction"] = codeView(row.direction);
        normalized["counterparty"] = row.counterparty.toStdString();
        normalized["purpose"] = row.purpose.toStdString();
        normalized["doc_number"] = row.docNumber.toStdString();
    }
    Json j = Json::object();
    j["row_no"] = row.rowNo;
    j["reason"] = importTextOrNull(row.reason);
    j["raw"] = std::move(raw);
    j["normalized"] = std::move(normalized);
    return j;
}

} // namespace

QCoro::Task<BankImport> DemoBankApi::createBankImport(qint64 bankAccountId, QByteArray bytes,
                                                      QString fileName, QString format, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const QString key = QStringLiteral("bank.import");
    // Logged before the wait, so a call that is refused or fails later still appears in the log.
    d.closing.callLog.push_back(key);
    const DemoVisit visit = co_await d.waitFor(key);
    d.require(QStringLiteral("payments.payment.view"));
    // The request holds the arguments without the key. It goes to d.idempotent together with the
    // key, and the checks and changes sit inside the lambda, so they belong to that one write.
    const Json request = demoRequest(bankAccountId, bytes, fileName, format);
    co_return d.idempotent<BankImport>(idempotencyKey, request, [&] {
        // Seeding comes first because the duplicate check, the numbering and the final append all
        // work on the shared closing state.
        demoCloseSeed(d);
        if (bankAccountId != 3 && bankAccountId != 4)
            throw demoError(QStringLiteral("ACCOUNT_NOT_FOUND"), QStringLiteral("Bank hisobi topilmadi"), 422);
        if (bytes.isEmpty())
            throw demoError(QStringLiteral("FILE_EMPTY"), QStringLiteral("Fayl boʻsh"), 422);
        // Exactly 20971520 bytes still pass; one byte more is refused. This stands before the hash
        // and the parsing, which both go through the whole file.
        if (bytes.size() > kImportMaxBytes)
            throw demoError(QStringLiteral("FILE_TOO_LARGE"), QStringLiteral("Fayl juda katta (koʻpi bilan 20 MB)."),
                           413);
        const QString lowerName = fileName.toLower();
        const QString fmt = importFormatOf(format, lowerName);
        // The format and the file name are checked separately and both must pass. A file "a.pdf"
        // sent as csv is refused for its name, while "a.txt" sent as csv is taken and read as CSV.
        const bool knownFormat = fmt == u"csv" || fmt == u"1c" || fmt == u"xlsx";
        const bool knownName =
            lowerName.endsWith(u".csv") || lowerName.endsWith(u".txt") || lowerName.endsWith(u".xlsx");
        if (!knownFormat || !knownName)
            throw demoError(QStringLiteral("IMPORT_FORMAT_UNSUPPORTED"),
                           QStringLiteral("Fayl formati qoʻllanmaydi — CSV, 1C (txt) yoki XLSX"), 422, Json(),
                           FieldErrors{{QStringLiteral("file"), {QStringLiteral("Faqat CSV, 1C yoki XLSX")}}});
        // The hash covers the contents alone, so a renamed copy is still recognised as the same
        // file.
        const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        for (const DemoImport &other : d.closing.imports) {
            // The same file may go to the other account, or be uploaded again after its earlier
            // import was cancelled or failed. Without these exceptions a cancelled upload could
            // not be repeated.
            if (other.accountId != bankAccountId || other.sha256 != sha || other.status == u"cancelled" ||
                other.status == u"failed")
                continue;
            Json details = Json::object();
            details["import_id"] = other.id;
            details["status"] = other.status.toStdString();
            throw demoError(QStringLiteral("DUPLICATE_FILE"),
                           QStringLiteral("Bu fayl allaqachon yuklangan (import #") + QString::number(other.id) +
                               QStringLiteral("). Ikki marta yuklab boʻlmaydi."),
                           409, std::move(details));
        }

        DemoImport imp;
        // Numbered after the checks above, so an upload they refuse uses up no import number.
        imp.id = ++d.closing.importSeq;
        imp.accountId = bankAccountId;
        imp.fileName = fileName;
        imp.bytes = bytes;
        imp.sha256 = sha;
        imp.format = fmt;
        imp.createdBy = d.me().name;
        imp.createdAt = d.now();
        if (fmt == u"csv") {
            // Counted before anything is kept for the rows: a file of millions of short lines is
            // refused at the cost of reading it once.
            if (demoStatementTooLong(imp.bytes))
                throw ApiError(QStringLiteral("IMPORT_TOO_MANY_ROWS"),
                               QStringLiteral("Faylda qatorlar juda koʻp (100 000 dan ortiq)."), 413);
            demoParseImport(d, imp);
        } else {
            // An accepted format that is not CSV is kept as a failed import with a message instead
            // of raising an error. It shows in the list, and its status lets the same file be
            // uploaded again.
            imp.status = QStringLiteral("failed");
            imp.error = QStringLiteral("Namuna rejimida faqat CSV oʻqiladi (1C/XLSX — haqiqiy serverda)");
        }
        // The import is moved into the list, so the answer is built from the stored one; the local
        // is no longer usable.
        d.closing.imports.push_back(std::move(imp));
        return importModel(d, d.closing.imports.back());
    });
}

QCoro::Task<BankImport> DemoBankApi::updateBankImportMapping(qint64 id, OrderedMap<QString> columns,
                                                             WriteKey writeKey, Json mapping)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const QString key = QStringLiteral("bank.mapping:") + QString::number(id);
    d.closing.callLog.push_back(key);
    const DemoVisit visit = co_await d.waitFor(key);
    const Json request = demoRequest(id, columns, mapping);
    co_return d.idempotent<BankImport>(idempotencyKey, request, [&] {
        DemoImport &imp = importOrThrow(d, id);
        // A parsed import may be mapped again, since none of its rows has become a line yet. Once
        // a commit has begun, or the import was cancelled or failed, the columns are fixed.
        if (imp.status != u"needs_mapping" && imp.status != u"parsed")
            throw demoError(QStringLiteral("IMPORT_NOT_EDITABLE"),
                           QStringLiteral("Import commit qilingan yoki bekor qilingan"), 409);
        // The new columns are gathered apart from the import, so an unknown field or an incomplete
        // mapping is refused with the old mapping still in place.
        std::map<QString, QString> kept;
        for (const auto &[field, column] : columns) {
            if (!demoMappingFields().contains(field))
                throw demoError(QStringLiteral("MAPPING_INVALID"), QStringLiteral("Nomaʼlum maydon: ") + field, 422);
            // An empty column name means the field is not mapped. It is dropped here, so it cannot
            // satisfy the check for required fields below.
            if (!column.isEmpty())
                kept[field] = column;
        }
        if (!demoMappingReady(kept))
            throw demoError(QStringLiteral("MAPPING_INVALID"),
                           QStringLiteral("Sana va summa (yoki kirim/chiqim) ustunlari majburiy"), 422);
        // Columns and options must be set before the file is parsed again, as they are what the
        // new reading is to follow. The columns key is removed from the options so that
        // imp.columns stays the single source that importJson reports.
        imp.columns = std::move(kept);
        imp.options = mapping.is_object() ? mapping : Json::object();
        imp.options.erase("columns");
        demoParseImport(d, imp);
        return importModel(d, imp);
    });
}

QCoro::Task<BankImport> DemoBankApi::commitBankImport(qint64 id, bool acceptPartial, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const QString key = QStringLiteral("bank.commit:") + QString::number(id);
    d.closing.callLog.push_back(key);
    const DemoVisit visit = co_await d.waitFor(key);
    const Json request = demoRequest(id, acceptPartial);
    co_return d.idempotent<BankImport>(idempotencyKey, request, [&] {
        DemoImport &stored = importOrThrow(d, id);
        // Later calls for a large import land here and book one more chunk. The checks below
        // belong to the first call, and the acceptPartial of these calls changes nothing on the
        // import.
        if (stored.status == u"committing") {
            importCommitStep(d, stored, kImportChunk);
            return importModel(d, stored);
        }
        // A commit can start from "parsed" alone. The error code separates an import that is
        // already done from one that was never ready, and the details carry the status.
        if (stored.status != u"parsed") {
            Json details = Json::object();
            details["status"] = stored.status.toStdString();
            throw demoError(stored.status == u"committed" ? QStringLiteral("IMPORT_ALREADY_COMMITTED")
                                                          : QStringLiteral("IMPORT_NOT_COMMITTABLE"),
                           importStatusMessage(stored.status), 409, std::move(details));
        }

        // The checks run on a copy: a refused commit leaves the import as it was.
        DemoImport imp = stored;
        // Rows that other imports have booked since this file was read are marked before the
        // counting. The view, the counts and the number to commit all rest on this, so it has to
        // come first.
        const DemoLineKeys keys = demoLineKeys(d.closing.lines);
        for (DemoImportRow &row : imp.rows)
            if (row.status == u"valid")
                demoMarkCommittedDuplicate(row, keys);

        const BankImport view = importModel(d, imp);
        // Raised only when the file names another account; a file that names none gives null and
        // goes on. Accepting a partial import does not override this.
        if (view.validation.accountMatch == false)
            throw demoError(QStringLiteral("ACCOUNT_MISMATCH"),
                           QStringLiteral("Fayl boshqa bank hisobiga tegishli — bu hisobga yuklanmaydi"), 409);
        const ImportCounts counts = importCounts(imp);
        // Stands before the partial check, so a file with nothing but rejected or duplicate rows
        // gets this answer even when a partial import is accepted.
        if (counts.valid == 0) {
            Json details = Json::object();
            details["rows"] = counts.toJson();
            throw demoError(QStringLiteral("NOTHING_TO_COMMIT"),
                           QStringLiteral("Yuklanadigan yaroqli qator yoʻq — import muvaffaqiyatli emas"), 409,
                           std::move(details));
        }
        const bool balanceMismatch = view.validation.balanceCheck == u"mismatch";
        // One consent covers both rejected rows and balances that do not add up. With 98 valid and
        // 2 rejected rows the commit is refused until acceptPartial is true, and then the 98 are
        // booked.
        if ((counts.rejected > 0 || balanceMismatch) && !acceptPartial) {
            Json rejected = Json::array();
            for (const DemoImportRow &row : imp.rows) {
                if (row.status != u"rejected")
                    continue;
                // The list stops at the first 20 rejected rows to keep the error small; the counts
                // beside it still give the full number.
                if (rejected.size() >= 20)
                    break;
                Json r = Json::object();
                r["row_no"] = row.rowNo;
                r["reason_code"] = row.reasonCode.value_or(QString()).toStdString();
                r["reason"] = row.reason.value_or(QString()).toStdString();
                rejected.push_back(std::move(r));
            }
            Json details = Json::object();
            details["rows"] = counts.toJson();
            details["balance_check"] = view.validation.balanceCheck.toStdString();
            details["rejected_rows"] = std::move(rejected);
            throw demoError(QStringLiteral("PARTIAL_NOT_ACCEPTED"),
                            counts.rejected > 0 ? orv::tr("demo.imp.i.partial", {{"n", counts.rejected}})
                                                : QStringLiteral("Koʻchirma qoldiqlari harakatlarga mos emas "
                                                                 "— rozilik bering yoki faylni tekshiring"),
                            409, std::move(details));
        }
        // The days of the valid rows are checked before the first line is booked, while the stored
        // import is still untouched, so a commit is not stopped halfway by a date further down the
        // file.
        for (const DemoImportRow &row : imp.rows)
            if (row.status == u"valid" && row.date)
                d.assertPeriodOpen(*row.date, QStringLiteral("bank_import"));

        // The target and the status are set before the step, because importCommitStep lowers the
        // one and moves the other on to "committed". With 300 valid rows the import is committed
        // within this call; with 501 it stays "committing" and the following calls do the booking.
        imp.partialAccepted = acceptPartial;
        imp.toCommit = int(counts.valid);
        imp.status = QStringLiteral("committing");
        if (counts.valid <= kImportAtOnce)
            importCommitStep(d, imp, int(counts.valid));
        else
            imp.stage = QStringLiteral("commit");
        // The copy replaces the stored import only here. It carries the line ids of the booked
        // rows and the new status; without this the lines would exist while the import still read
        // "parsed".
        stored = std::move(imp);
        return importModel(d, stored);
    });
}

QCoro::Task<BankImport> DemoBankApi::cancelBankImport(qint64 id, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const QString key = QStringLiteral("bank.cancel:") + QString::number(id);
    d.closing.callLog.push_back(key);
    const DemoVisit visit = co_await d.waitFor(key);
    const Json request = demoRequest(id);
    co_return d.idempotent<BankImport>(idempotencyKey, request, [&] {
        DemoImport &imp = importOrThrow(d, id);
        // An import in the middle of its commit is refused as well, since some of its rows may
        // already be lines. Parsed, unmapped and failed imports can be cancelled.
        if (imp.status == u"committed" || imp.status == u"committing")
            throw demoError(QStringLiteral("IMPORT_ALREADY_COMMITTED"),
                           QStringLiteral("Hisobga olingan importni bekor qilib boʻlmaydi"), 409);
        if (imp.status == u"cancelled")
            throw demoError(QStringLiteral("IMPORT_ALREADY_CANCELLED"),
                           QStringLiteral("Import allaqachon bekor qilingan"), 409);
        // Just the status changes: the rows and the file stay readable, and createBankImport will
        // take the same file again.
        imp.status = QStringLiteral("cancelled");
        return importModel(d, imp);
    });
}

QCoro::Task<Paged<BankImport>> DemoBankApi::bankImports(ListQuery query)
{
    DemoFrame &d = demo();
    const QString key = QStringLiteral("bank.imports");
    d.closing.callLog.push_back(key);
    const DemoVisit visit = co_await d.waitFor(key);
    demoCloseSeed(d);
    const std::optional<QString> account = query.f(QStringLiteral("account"));
    const std::vector<QString> statuses = DemoFrame::csv(query.f(QStringLiteral("status")));
    std::vector<const DemoImport *> kept;
    // Imports are appended as they are created, so walking backwards lists the newest first.
    for (auto it = d.closing.imports.rbegin(); it != d.closing.imports.rend(); ++it) {
        const DemoImport &imp = *it;
        // The filter compares the whole reference, such as "bank:3", which is the form
        // importAccountJson puts in ref; a bare "3" matches nothing.
        if (account && *account != QStringLiteral("bank:") + QString::number(imp.accountId))
            continue;
        // Without a status filter all statuses pass. A filter that is given but names none of the
        // stored statuses leaves the list empty.
        if (query.f(QStringLiteral("status")) &&
            std::find(statuses.begin(), statuses.end(), imp.status) == statuses.end())
            continue;
        if (!DemoFrame::match(query.search, {imp.fileName, imp.createdBy}))
            continue;
        // Pointers into the stored list are enough here, because nothing is awaited between this
        // loop and the building of the page, so no other call can change the list meanwhile.
        kept.push_back(&imp);
    }
    // Only the page's imports become records: each sums its rows.
    Paged<const DemoImport *> page = d.paginate(kept, query);
    // The page numbers come from the paginated result, not from the query, so they describe the
    // page that was actually cut.
    Paged<BankImport> out(std::vector<BankImport>(), page.page, page.perPage, page.total);
    for (const DemoImport *imp : page.rows)
        out.rows.push_back(importModel(d, *imp));
    out.pageTotals = std::move(page.pageTotals);
    out.totals = std::move(page.totals);
    out.counts = std::move(page.counts);
    out.asOf = page.asOf;
    out.meta = std::move(page.meta);
    co_return out;
}

QCoro::Task<BankImport> DemoBankApi::bankImport(qint64 id)
{
    DemoFrame &d = demo();
    const QString key = QStringLiteral("bank.import:") + QString::number(id);
    d.closing.callLog.push_back(key);
    const DemoVisit visit = co_await d.waitFor(key);
    // Reading shows how far a commit has come but does not move it on; that takes another
    // commitBankImport call.
    co_return importModel(d, importOrThrow(d, id));
}

QCoro::Task<Paged<BankImportRow>> DemoBankApi::bankImportRows(qint64 id, ListQuery query)
{
    DemoFrame &d = demo();
    const QString key = QStringLiteral("bank.rows:") + QString::number(id);
    d.closing.callLog.push_back(key);
    const DemoVisit visit = co_await d.waitFor(key);
    // Looked up after the wait, not before it, since other calls may add or change imports while
    // this one is suspended.
    const DemoImport &imp = importOrThrow(d, id);
    const std::optional<QString> filter = query.f(QStringLiteral("status"));
    const std::vector<QString> statuses = DemoFrame::csv(filter);
    std::vector<const DemoImportRow *> kept;
    // Filters by the row's own status. Booked rows keep "valid", so that filter returns them along
    // with the rows still waiting to be committed.
    for (const DemoImportRow &row : imp.rows)
        if (!filter || std::find(statuses.begin(), statuses.end(), row.status) != statuses.end())
            kept.push_back(&row);
    // Only the rows of the page become records: a statement may hold many thousands.
    const Paged<const DemoImportRow *> page = d.paginate(kept, query);
    Paged<BankImportRow> out(std::vector<BankImportRow>(), page.page, page.perPage, page.total);
    for (const DemoImportRow *row : page.rows)
        out.rows.push_back(BankImportRow::fromJson(importRowJson(imp, *row)));
    out.pageTotals = page.pageTotals;
    out.totals = page.totals;
    out.counts = page.counts;
    out.asOf = page.asOf;
    co_return out;
}

QCoro::Task<QByteArray> DemoBankApi::bankImportFile(qint64 id)
{
    DemoFrame &d = demo();
    const QString key = QStringLiteral("bank.file:") + QString::number(id);
    d.closing.callLog.push_back(key);
    const DemoVisit visit = co_await d.waitFor(key);
    // Returns the bytes as they were uploaded, whatever the mapping or status, so failed and
    // cancelled imports can be downloaded too. Qt shares the data between copies, so returning it
    // by value does not duplicate the file.
    co_return importOrThrow(d, id).bytes;
}

} // namespace orv
