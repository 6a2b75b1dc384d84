// The demo server's reader of uploaded CSV statements: text, metadata, headers, the proposed column
// mapping and the checked rows.

#include "api/demo/demo_close_state.h"
#include "api/demo/demo_firm.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_statements.h"
#include "api/enum_codes.h"
#include "api/json_rules.h"
#include "l10n/coded_text.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <QStringDecoder>

#include <array>

namespace orv {

namespace {

// Turns the bytes of an uploaded CSV statement into checked rows held on the import.
// demoParseImport drives the read: it decodes the text, takes the leading "#" lines as metadata,
// splits the header and the rows, and settles the column mapping. With a usable mapping, each row
// goes through stmtCheckRow, is then compared with the committed lines and last with the earlier
// rows of the same file. A row carries its own outcome as a status with a reason, so one bad row
// does not stop the others. demoStatementTooLong walks the lines with the same helper, so its
// count agrees with the rows a read would make.
struct StmtSynonyms
{
    const char *field;
    // Lower-case words, since they are sought in lower-cased headers. A shorter list leaves null
    // pointers at its end, which demoSuggestMapping has to skip.
    std::array<const char16_t *, 5> words;
};

// In the order the proposal assigns the fields; a header matches when its lower-case text holds a word.
const std::array<StmtSynonyms, 11> kStmtSynonyms{{
    {"date", {u"sana", u"date", u"дата"}},
    {"value_date", {u"valyutalash", u"value date", u"дата валют"}},
    {"doc_number", {u"hujjat", u"№", u"doc", u"номер"}},
    {"external_id", {u"referens", u"ref", u"operatsiya id"}},
    {"credit", {u"kirim", u"credit", u"кредит", u"поступ"}},
    {"debit", {u"chiqim", u"debit", u"дебет", u"списан"}},
    {"amount", {u"summa", u"amount", u"сумма"}},
    {"counterparty", {u"kontragent", u"counterparty", u"nomi", u"контрагент", u"плательщик"}},
    {"inn", {u"inn", u"stir", u"инн"}},
    {"counterparty_account", {u"hisob raqam", u"счет", u"счёт"}},
    {"purpose", {u"maqsad", u"izoh", u"purpose", u"назначение"}},
}};

QString stmtTrim(QStringView text)
{
    return ecmaTrimmed(text).toString();
}

// An empty line counts as blank too, as the loop then finds nothing to object to.
bool stmtBlank(QStringView line)
{
    for (QChar c : line)
        if (!isEcmaSpace(c.unicode()))
            return false;
    return true;
}

// Strict UTF-8; a file that is not valid UTF-8 is read as Latin-1, one character per byte.
QString stmtDecode(const QByteArray &bytes)
{
    // Stateless makes a multi-byte sequence cut off at the end of the file an error instead of
    // input still to be continued, so such a file also falls back to Latin-1.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoding runs on conversion to QString; with `auto` here, hasError() below would be
    // asked before anything was decoded.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // Removes the first U+FEFF wherever it stands; any later one stays as text.
    const qsizetype bom = text.indexOf(QChar(0xFEFF));
    if (bom >= 0)
        text.remove(bom, 1);
    return text;
}

// Calls `visit` with every non-blank line, split at CR LF, LF or CR, until it answers false.
template<class Visit> void stmtEachLine(QStringView all, Visit visit)
{
    // Quotes are not looked at here, so a line break inside a quoted field ends the line, and each
    // half is then split on its own.
    const qsizetype n = all.size();
    qsizetype start = 0;
    // Runs one step past the last character, so a final line without a line break is visited as
    // well.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && all[i] != u'\n' && all[i] != u'\r')
            continue;
        const QStringView line = all.mid(start, i - start);
        if (!stmtBlank(line) && !visit(line))
            return;
        if (i < n && all[i] == u'\r' && i + 1 < n && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

// The non-blank lines.
std::vector<QStringView> stmtLines(const QString &text)
{
    // The views point into `text`, which must outlive them: never pass a temporary.
    std::vector<QStringView> lines;
    stmtEachLine(text, [&lines](QStringView line) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

// Judged from the header alone and then used for all rows. One semicolon outside quotes is enough:
// "a,b;c" is split at the semicolon. A doubled quote flips the flag twice and so changes nothing.
QChar stmtSeparator(QStringView header)
{
    bool quoted = false;
    for (QChar c : header) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u';' && !quoted)
            return u';';
    }
    return u',';
}

// The fields a row's checks read, and where each one's cell lies in a row.
enum class StmtField {
    // The values index kStmtFieldNames and the arrays of StmtColumns, so a field added or moved
    // here must be added or moved there as well.
    Date,
    DocNumber,
    ExternalId,
    Counterparty,
    Inn,
    CpAccount,
    Purpose,
    Amount,
    Debit,
    Credit
};
// In the order of StmtField; two names out of place would read one column as another. The
// mapping's other fields (value_date, direction, currency) play no part in the row checks.
constexpr std::array<const char *, 10> kStmtFieldNames{
    "date",    "doc_number", "external_id", "counterparty", "inn", "counterparty_account",
    "purpose", "amount",     "debit",       "credit"};

// Found once per read: the rows then reach their cells by position, whatever the header's width.
struct StmtColumns
{
    // The column of each field; -1 when the field is not mapped or its header is not in the file.
    std::array<qsizetype, kStmtFieldNames.size()> at{};
    // Whether the mapping names a column for the field (even one the file lacks).
    std::array<bool, kStmtFieldNames.size()> named{};

    // Matches the mapped header by its exact text. When two columns share a header, the rightmost
    // is read, the same choice demoParseImport records in headerColumns.
    explicit StmtColumns(const DemoImport &import)
    {
        for (std::size_t f = 0; f < kStmtFieldNames.size(); ++f) {
            at[f] = -1;
            const auto column = import.columns.find(QString::fromLatin1(kStmtFieldNames[f]));
            // An empty column name counts as not mapped, as in demoMappingReady.
            named[f] = column != import.columns.end() && !column->second.isEmpty();
            if (named[f])
                at[f] = import.headers.lastIndexOf(column->second);
        }
    }
    QString value(const DemoImportRow &row, StmtField field) const
    {
        return row.cell(at[std::size_t(field)]).toString();
    }
    bool names(StmtField field) const { return named[std::size_t(field)]; }
};

// Sets only the outcome; the caller must return afterwards, or a later check would overwrite the
// reason.
void stmtReject(DemoImportRow &row, const char *code, QString message)
{
    row.status = QStringLiteral("rejected");
    row.reasonCode = QString::fromLatin1(code);
    row.reason = std::move(message);
}

QString stmtDateMessage(const QString &text)
{
    return codedText("demo.imp.r.date", {{QStringLiteral("text"), text}});
}

// Validates one row in place; the caller has reset it to its initial values.
void stmtCheckRow(const DemoImport &import, const StmtColumns &columns, DemoImportRow &row, bool wellFormed,
                  const QDate &today)
{
    // Filled before the first check, so a rejected row, even a malformed one, still carries these
    // texts.
    row.docNumber = columns.value(row, StmtField::DocNumber);
    row.externalId = columns.value(row, StmtField::ExternalId);
    row.counterparty = columns.value(row, StmtField::Counterparty);
    row.inn = columns.value(row, StmtField::Inn);
    row.cpAccount = columns.value(row, StmtField::CpAccount);
    row.purpose = columns.value(row, StmtField::Purpose);

    // A row whose cells do not line up with the header would put one column's text under another
    // (a purpose's comma making its tail the amount): it is reported, never read.
    if (!wellFormed) {
        stmtReject(row, "ROW_MALFORMED", codedText("demo.imp.r.malformed", {{QStringLiteral("row"), row.rowNo}}));
        return;
    }

    // Read here but judged after the debit and credit columns: a row with both amounts filled and
    // a bad date is reported for the amounts.
    const QString dateText = columns.value(row, StmtField::Date);
    row.date = demoStatementDay(dateText);

    std::optional<Money> amount;
    QString amountText;
    // A mapped debit or credit column takes precedence, and a mapped amount column is then
    // ignored, even when the file lacks the debit or credit header.
    if (columns.names(StmtField::Debit) || columns.names(StmtField::Credit)) {
        const Json *debitIs = nullptr;
        if (import.options.is_object()) {
            const auto it = import.options.find("debit_is");
            if (it != import.options.end())
                debitIs = &*it;
        }
        // The option "debit_is" set to "in" swaps both columns: a debit of 500 is an outflow by
        // default and an inflow with it, and a credit turns the other way. Any other value, or
        // none, keeps the default.
        const bool debitIn = debitIs && jr::textForm(*debitIs) == u"in";
        const Direction debitDirection = debitIn ? Direction::Inflow : Direction::Outflow;
        const QString debitText = columns.value(row, StmtField::Debit);
        const QString creditText = columns.value(row, StmtField::Credit);
        const std::optional<Money> debit = demoStatementAmount(debitText);
        const std::optional<Money> credit = demoStatementAmount(creditText);
        // Two positive amounts leave the direction undecided. A zero beside an amount is fine:
        // debit "0" with credit "500" is a credit of 500.
        if (debit && credit && debit->isPositive() && credit->isPositive()) {
            stmtReject(row, "DEBIT_CREDIT_BOTH", codedText("demo.imp.r.bothColumns", {{QStringLiteral("row"), row.rowNo}}));
            return;
        }
        // A zero or negative figure in these columns is no amount. If neither is positive,
        // `amount` stays empty and the row is rejected below as AMOUNT_INVALID.
        if (debit && debit->isPositive()) {
            amount = debit;
            row.direction = debitDirection;
        } else if (credit && credit->isPositive()) {
            amount = credit;
            row.direction = debitIn ? Direction::Outflow : Direction::Inflow;
        }
        // The reason names what the row holds, not an empty column joined to a full one ("/abc").
        QStringList held;
        for (const QString &text : {debitText.trimmed(), creditText.trimmed()})
            if (!text.isEmpty())
                held << text;
        amountText = held.join(QStringLiteral(" / "));
    } else {
        amountText = columns.value(row, StmtField::Amount);
        // In a single amount column the sign carries the direction: -1500 becomes an outflow of
        // 1500. Zero leaves `amount` empty and so ends as AMOUNT_INVALID.
        if (const std::optional<Money> signedAmount = demoStatementAmount(amountText);
            signedAmount && !signedAmount->isZero()) {
            amount = signedAmount->abs();
            row.direction = signedAmount->isNegative() ? Direction::Outflow : Direction::Inflow;
        }
    }

    if (!row.date) {
        stmtReject(row, dateText.isEmpty() ? "DATE_MISSING" : "DATE_INVALID", stmtDateMessage(dateText));
        return;
    }
    // Today itself is accepted.
    if (*row.date > today) {
        stmtReject(row, "DATE_IN_FUTURE", codedText("demo.imp.r.future", {{QStringLiteral("date"), Fmt::date(*row.date)}}));
        return;
    }
    if (!amount) {
        stmtReject(row, "AMOUNT_INVALID",
                   amountText.trimmed().isEmpty()
                       ? codedText("sys.imp.noAmount")
                       : codedText("demo.imp.r.amount", {{QStringLiteral("text"), amountText}}));
        return;
    }

    // Reached only by a row that passed every check; a rejected one keeps its initial amount and
    // gets no key.
    row.amount = *amount;
    const QString account = QString::number(import.accountId);
    // With an external id, the account and that id alone identify the line, so two rows with the
    // same id are duplicates even if their dates or amounts differ.
    if (!row.externalId.isEmpty()) {
        row.dedupeKey = QStringLiteral("ext:") + account + u':' + row.externalId;
    } else {
        // Without an id the contents form the key. The inn and the counterparty's account are left
        // out, so rows differing only in those are duplicates. These keys are compared with the
        // ones committed lines carry: a change of order or format here would stop them matching.
        row.dedupeKey = QStringLiteral("v1:") + account + u'|' + Fmt::iso(*row.date) + u'|' +
                        code(row.direction) + QStringLiteral("|UZS|") +
                        row.amount.toDecimalString() + u'|' + row.docNumber + u'|' + row.counterparty + u'|' +
                        row.purpose;
    }
}

QString stmtDuplicateMessage(qint64 importId, int rowNo)
{
    return codedText("demo.imp.r.imported", {{QStringLiteral("id"), importId}, {QStringLiteral("row"), rowNo}});
}

} // namespace

// Wider than kStmtSynonyms: direction and currency may be mapped, but demoSuggestMapping has no
// words for them and never proposes them.
const QStringList &demoMappingFields()
{
    static const QStringList fields{
        QStringLiteral("date"),        QStringLiteral("value_date"),  QStringLiteral("doc_number"),
        QStringLiteral("counterparty"), QStringLiteral("inn"),         QStringLiteral("counterparty_account"),
        QStringLiteral("amount"),      QStringLiteral("debit"),       QStringLiteral("credit"),
        QStringLiteral("direction"),   QStringLiteral("purpose"),     QStringLiteral("external_id"),
        QStringLiteral("currency")};
    return fields;
}

std::optional<QDate> demoStatementDay(QStringView text)
{
    const QStringView t = ecmaTrimmed(text);
    // Reads a run of ASCII digits from `at`, between `min` and `max` long.
    auto digits = [&t](qsizetype &at, int min, int max) -> std::optional<int> {
        int value = 0;
        int count = 0;
        // Stops at `max` digits, which also keeps the value small. A longer run leaves its next
        // digit unread, and the separator or end check after the call then refuses the text.
        while (at < t.size() && count < max && isAsciiDigit(t[at].unicode())) {
            value = value * 10 + (t[at].unicode() - u'0');
            ++at;
            ++count;
        }
        if (count < min)
            return std::nullopt;
        return value;
    };
    auto day = [](int year, int month, int dayOfMonth) -> std::optional<QDate> {
        if (month < 1 || month > 12 || dayOfMonth < 1)
            return std::nullopt;
        // QDate refuses a day the month lacks, such as 31.02.
        const QDate date(year, month, dayOfMonth);
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    };

    qsizetype at = 0;
    const std::optional<int> first = digits(at, 1, 4);
    if (!first || at >= t.size())
        return std::nullopt;
    // The length of the first number picks the format: "5.3.2024" starts with one digit and a
    // point, so 5 is the day; "2024-03-05" starts with four and a hyphen, so 2024 is the year.
    const qsizetype firstLength = at;
    if (t[at] == u'.' && firstLength <= 2) {
        ++at;
        const std::optional<int> month = digits(at, 1, 2);
        if (!month || at >= t.size() || t[at] != u'.')
            return std::nullopt;
        ++at;
        const qsizetype yearStart = at;
        const std::optional<int> year = digits(at, 4, 4);
        // Nothing may follow the year: "05.03.2024 10:15" is no day, and neither is "5.3.24",
        // whose year is too short.
        if (!year || at != t.size() || at - yearStart != 4)
            return std::nullopt;
        return day(*year, *month, *first);
    }
    if (t[at] == u'-' && firstLength == 4) {
        ++at;
        qsizetype start = at;
        const std::optional<int> month = digits(at, 2, 2);
        if (!month || at - start != 2 || at >= t.size() || t[at] != u'-')
            return std::nullopt;
        ++at;
        start = at;
        const std::optional<int> dayOfMonth = digits(at, 2, 2);
        if (!dayOfMonth || at != t.size())
            return std::nullopt;
        return day(*first, *month, *dayOfMonth);
    }
    return std::nullopt;
}

bool demoAmountBeyondCap(QStringView text)
{
    // The decimal mark as the shared reading takes it: the point, else a lone comma.
    const bool hasPoint = text.contains(u'.');
    // Counts from the first non-zero digit and passes over spaces, signs and grouping commas:
    // "001,234.50" counts 4, as the point makes the comma mere grouping. The sixteenth digit
    // answers true at once.
    qsizetype significant = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'.' || (!hasPoint && u == u','))
            break;
        if (!isAsciiDigit(u) || (significant == 0 && u == u'0'))
            continue;
        if (++significant > kDemoAmountMaxDigits)
            return true;
    }
    return false;
}

std::optional<Money> demoStatementAmount(QStringView text)
{
    // Checked before the reading, which builds the number digit by digit.
    if (demoAmountBeyondCap(text))
        return std::nullopt;
    const std::optional<Money> amount = Money::tryParse(text);
    if (!amount)
        return std::nullopt;
    // The shared reading keeps one decimal mark at most: the point, or a lone comma.
    const QString compact = removeEcmaSpaces(text);
    // Finds the mark on the text without its spaces, so a space among the decimals cannot hide
    // one. "1,500" has three digits after its lone comma and is refused; "1,234.50" is measured
    // from the point and passes this check.
    qsizetype mark = compact.indexOf(u'.');
    if (mark < 0)
        mark = compact.indexOf(u',');
    if (mark >= 0) {
        int decimals = 0;
        for (qsizetype i = mark + 1; i < compact.size() && isAsciiDigit(compact[i].unicode()); ++i)
            ++decimals;
        if (decimals > 2)
            return std::nullopt;
    }
    return amount;
}

// Unlike demoStatementAmount, it does not refuse a text for having more than two decimals.
std::optional<Money> demoStatementBalance(QStringView text)
{
    if (demoAmountBeyondCap(text))
        return std::nullopt;
    return Money::tryParse(text);
}

DemoCsvLine demoSplitCsvLine(QStringView line, QChar separator, qsizetype maxParts)
{
    DemoCsvLine out;
    const qsizetype n = line.size();
    qsizetype i = 0;
    // Each pass takes one field. A separator at the very end adds an empty last field ("a;" gives
    // "a" and ""), and an empty line gives one empty field.
    while (true) {
        // Reached only when a separator followed the last allowed part. With two parts at most,
        // "a;b" leaves `rest` unset, while "a;b;" sets it to an empty view, so test whether it is
        // set, not whether it has text.
        if (maxParts > 0 && out.parts.size() >= maxParts) {
            out.rest = line.mid(i);
            break;
        }
        qsizetype j = i;
        // White space before an opening quote does not stop the field from being a quoted one.
        while (j < n && line[j] != separator && isEcmaSpace(line[j].unicode()))
            ++j;
        if (j < n && line[j] == u'"') {
            QString field;
            qsizetype k = j + 1;
            bool closed = false;
            while (k < n) {
                if (line[k] == u'"') {
                    if (k + 1 < n && line[k + 1] == u'"') {
                        field.append(u'"');
                        k += 2;
                        continue;
                    }
                    ++k;
                    closed = true;
                    break;
                }
                field.append(line[k]);
                ++k;
            }
            // A quote left open has taken the rest of the line, separators included, into this
            // field.
            if (!closed)
                out.wellFormed = false;
            qsizetype end = k;
            while (end < n && line[end] != separator)
                ++end;
            // Text after the closing quote is kept, but the line is marked: "ab"c gives abc and is
            // not well formed. White space there is dropped without a mark.
            if (!ecmaTrimmed(line.mid(k, end - k)).isEmpty()) {
                out.wellFormed = false;
                field.append(line.mid(k, end - k));
            }
            out.parts.append(field);
            if (end >= n)
                break;
            i = end + 1;
            continue;
        }
        qsizetype end = i;
        while (end < n && line[end] != separator)
            ++end;
        // An unquoted field keeps its outer white space, which demoParseImport trims. A quote
        // further inside is plain text.
        out.parts.append(line.mid(i, end - i).toString());
        if (end >= n)
            break;
        i = end + 1;
    }
    return out;
}

// Lines without a key are left out, and for a repeated key the first line stays, so a duplicate's
// message names the earliest one in the list.
DemoLineKeys demoLineKeys(const std::vector<DemoBankLine> &lines)
{
    DemoLineKeys keys;
    keys.reserve(qsizetype(lines.size()));
    for (const DemoBankLine &line : lines)
        if (!line.dedupeKey.isEmpty() && !keys.contains(line.dedupeKey))
            keys.insert(line.dedupeKey, {line.importId, line.rowNo});
    return keys;
}

// Needs the key stmtCheckRow builds, so call it for accepted rows. Without a match the row is left
// as it was.
bool demoMarkCommittedDuplicate(DemoImportRow &row, const DemoLineKeys &keys)
{
    const auto it = keys.constFind(row.dedupeKey);
    if (it == keys.constEnd())
        return false;
    row.status = QStringLiteral("duplicate");
    // Follows the choice of key in stmtCheckRow: a row with an external id was matched by that id,
    // any other by its contents.
    row.reasonCode = row.externalId.isEmpty() ? QStringLiteral("DUPLICATE_IN_DB")
                                              : QStringLiteral("DUPLICATE_EXTERNAL_ID");
    row.reason = stmtDuplicateMessage(it->first, it->second);
    return true;
}

// Clears both balances first, so a new read keeps nothing of the old one. The flag tells a balance
// that was declared but unreadable (true, no amount) from one not declared at all.
void demoReadDeclaredBalances(DemoImport &import)
{
    import.opening = {};
    import.closing = {};
    if (const auto it = import.meta.find(QStringLiteral("opening")); it != import.meta.end())
        import.opening = {true, demoStatementBalance(it->second)};
    if (const auto it = import.meta.find(QStringLiteral("closing")); it != import.meta.end())
        import.closing = {true, demoStatementBalance(it->second)};
}

bool demoStatementTooLong(const QByteArray &bytes)
{
    const QString text = stmtDecode(bytes);
    bool header = false;
    qsizetype rows = 0;
    stmtEachLine(text, [&header, &rows](QStringView line) {
        if (!header) {
            // The metadata lines before the header are no rows; the header is none either.
            header = !line.startsWith(u'#');
            return true;
        }
        // Row 100000 still passes; row 100001 ends the walk with the count one above the cap,
        // which is what the answer below tests. After the header, a line starting with "#" counts
        // as a row, as in demoParseImport.
        return ++rows <= kDemoStatementMaxRows;
    });
    return rows > kDemoStatementMaxRows;
}

QString demoBankAccountNumber(qint64 accountId)
{
    return demoFirm().account(accountId == 3 ? 3 : 4).number;
}

// Can be run again on the same import: whatever was read from the file is rebuilt, but `columns`
// is kept, so a mapping already chosen is applied to the new rows.
void demoParseImport(const DemoFrame &d, DemoImport &import)
{
    // Must live to the end of the read, as `lines` holds views into it.
    const QString text = stmtDecode(import.bytes);
    const std::vector<QStringView> lines = stmtLines(text);

    import.meta.clear();
    import.headers.clear();
    import.headerColumns.clear();
    import.suggested.clear();
    import.rows.clear();

    std::size_t at = 0;
    for (; at < lines.size() && lines[at].startsWith(u'#'); ++at) {
        const QStringView body = lines[at].mid(1);
        const qsizetype eq = body.indexOf(u'=');
        if (eq < 0)
            continue;
        // Keys are lower-cased, so "#Opening = 100" is found as "opening"; of a repeated key the
        // last value stays. A "#" line without "=" is skipped.
        const QString key = stmtTrim(body.left(eq)).toLower();
        import.meta[key] = stmtTrim(body.mid(eq + 1));
    }
    demoReadDeclaredBalances(import);
    // The file has no header, being empty or metadata alone, so there is nothing to map.
    if (at >= lines.size()) {
        import.status = QStringLiteral("needs_mapping");
        return;
    }

    const QChar separator = stmtSeparator(lines[at]);
    for (const QString &part : demoSplitCsvLine(lines[at], separator, kDemoStatementMaxColumns).parts)
        import.headers.append(stmtTrim(part));
    // For a repeated header, each of its columns points to the last one: headers a, b, a give 2,
    // 1, 2.
    for (const QString &header : std::as_const(import.headers))
        import.headerColumns.push_back(import.headers.lastIndexOf(header));
    import.suggested = demoSuggestMapping(import.headers);
    // The proposal fills in only while no mapping is set; it never overrides one.
    if (import.columns.empty())
        import.columns = import.suggested;

    // Runs parallel to import.rows, one flag for each row at the same index; both must grow
    // together.
    std::vector<bool> wellFormed;
    import.rows.reserve(lines.size() - at - 1);
    wellFormed.reserve(lines.size() - at - 1);
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        const DemoCsvLine split = demoSplitCsvLine(lines[i], separator, import.headers.size());
        DemoImportRow row;
        // The first row after the header is 1. Blank lines were dropped before, so this is not the
        // line number in the file.
        row.rowNo = int(i - at);
        row.cellEnds.reserve(std::size_t(import.headers.size()));
        // Gives every header a cell, empty where the row is too short, so a malformed row can
        // still be read by position.
        for (qsizetype k = 0; k < import.headers.size(); ++k)
            row.appendCell(k < split.parts.size() ? ecmaTrimmed(split.parts.at(k)) : QStringView());
        row.cellText.squeeze();
        // A row lines up only with sound quotes, as many parts as headers and nothing left over.
        wellFormed.push_back(split.wellFormed && split.parts.size() == import.headers.size() && !split.rest);
        import.rows.push_back(std::move(row));
    }

    // Without a usable mapping the rows keep their cells but stay unchecked until a read with one.
    if (!demoMappingReady(import.columns)) {
        import.status = QStringLiteral("needs_mapping");
        return;
    }

    const QDate today = d.today();
    const StmtColumns columns(import);
    const DemoLineKeys committed = demoLineKeys(d.closing.lines);
    QHash<QString, int> seen;
    seen.reserve(qsizetype(import.rows.size()));
    for (std::size_t i = 0; i < import.rows.size(); ++i) {
        DemoImportRow &row = import.rows[i];
        stmtCheckRow(import, columns, row, wellFormed[i], today);
        // stmtCheckRow leaves the status of an accepted row alone, so anything else here means it
        // was rejected. Rejected rows and duplicates of committed lines never enter `seen`, so no
        // later row is called a repeat of them.
        if (row.status != u"valid" || demoMarkCommittedDuplicate(row, committed))
            continue;
        const auto first = seen.constFind(row.dedupeKey);
        // The first row with a key stays valid, and each later one names that row's number.
        if (first != seen.constEnd()) {
            row.status = QStringLiteral("duplicate");
            row.reasonCode = QStringLiteral("DUPLICATE_IN_FILE");
            row.reason = codedText("demo.imp.r.twice", {{QStringLiteral("row"), *first}});
            continue;
        }
        seen.insert(row.dedupeKey, row.rowNo);
    }
    import.status = QStringLiteral("parsed");
    import.stage = QStringLiteral("validated");
}

// Goes field by field in the order of kStmtSynonyms, giving each the first free header that holds
// one of its words. The order matters: "Kirim summasi" holds words of both credit and amount, and
// goes to credit because that is tried first.
std::map<QString, QString> demoSuggestMapping(const QStringList &headers)
{
    QStringList lower;
    lower.reserve(headers.size());
    for (const QString &h : headers)
        lower.append(h.toLower());
    std::vector<bool> used(std::size_t(headers.size()), false);
    std::map<QString, QString> proposal;
    for (const StmtSynonyms &entry : kStmtSynonyms) {
        for (qsizetype k = 0; k < headers.size(); ++k) {
            if (used[std::size_t(k)])
                continue;
            bool hit = false;
            for (const char16_t *word : entry.words)
                if (word && lower.at(k).contains(QStringView(word)))
                    hit = true;
            if (hit) {
                // Keeps the header as written, not lower-cased, because StmtColumns looks it up by
                // exact text.
                proposal[QString::fromLatin1(entry.field)] = headers.at(k);
                used[std::size_t(k)] = true;
                break;
            }
        }
    }
    return proposal;
}

// Asks for a date and one source of the amount. It looks at the mapping alone, not at whether the
// file has those headers.
bool demoMappingReady(const std::map<QString, QString> &columns)
{
    auto named = [&columns](const char *field) {
        const auto it = columns.find(QString::fromLatin1(field));
        return it != columns.end() && !it->second.isEmpty();
    };
    return named("date") && (named("amount") || named("debit") || named("credit"));
}

QString demoMaskAccount(const QString &text)
{
    // A text of four characters or fewer is returned whole; "12345678" becomes "•••• 5678".
    if (text.size() <= 4)
        return text;
    return QStringLiteral("•••• ") + text.right(4);
}

} // namespace orv
