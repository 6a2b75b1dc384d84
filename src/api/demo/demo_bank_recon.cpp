/*
 * Compares a bank account's statement with the books over a period and records the approval of a
 * period that agrees. reconJson works out the whole report from the imports, the bank lines and
 * the journal; reading returns that report, while approving runs the same computation again and
 * goes by its status. The two sides are bridged by what is still unmatched on each of them.
 * Approvals are kept in the shared closing state, where the next report for the same account and
 * dates finds them.
 */
#include "api/demo/demo_bank_lines.h"
#include "api/demo/demo_close_api.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/bank_recon.h"
#include "api/models/money_record.h"
#include "api/write_key_wire.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"

namespace orv {

namespace {

// The book balance at the end of a day: the balance at the start of the next one.
Money reconBookAtDayEnd(const DemoFrame &d, const AccountRef &account, const QDate &day)
{
    // For a period ending on the 31st this asks for the balance at the start of the 1st, so the
    // movements of the 31st are counted in.
    return d.balanceAt(account, day.addDays(1));
}

bool reconLooksLikeFee(const DemoBankLine &line)
{
    // A guess from the wording, in upper or lower case: an outgoing line with the purpose
    // "Komissiya 0.5%" counts as a fee, while the same words on an incoming line do not.
    return line.direction == Direction::Outflow &&
           line.purpose.toLower().contains(QStringLiteral("komissiya"));
}

std::optional<QDate> reconMetaDay(const std::map<QString, QString> &meta, const char *key)
{
    const auto it = meta.find(QString::fromLatin1(key));
    // A missing key gives no day. That compares unequal to a real date, so an import without the
    // bound in its meta supplies no balance.
    return it == meta.end() ? std::nullopt : demoParseDay(it->second);
}

Json reconMoneyOrNull(const std::optional<Money> &m)
{
    // A missing amount goes out as null, so the reader can tell an unknown balance from a zero
    // one.
    return m ? moneyToJson(*m) : Json();
}

Json reconUnmatchedRow(const DemoFrame &d, const DemoBankLine &line)
{
    const QString status = line.status();
    Json j = Json::object();
    j["line_id"] = line.id;
    j["date"] = utf8(Fmt::iso(line.date));
    j["doc_number"] = utf8(line.docNumber);
    j["counterparty"] = utf8(line.counterparty);
    j["direction"] = utf8(code(line.direction));
    j["amount"] = moneyToJson(line.amount);
    j["unmatched"] = moneyToJson(line.unmatched());
    // The fee test comes before the status, so a partly matched fee line is filed under fees while
    // its reason still says that it is partly matched.
    j["category"] = reconLooksLikeFee(line) ? "fee_unposted" : status == u"partial" ? "partial" : "unmatched";
    j["reason"] = status == u"partial" ? utf8(QStringLiteral("Qisman moslangan"))
                                       : utf8(QStringLiteral("Bankda bor, dasturda hali yoʻq"));
    j["owner"] = "Zevardor";
    j["age_days"] = demoDaysBetween(line.date, demoLineToday(d));
    return j;
}

// The amount is that of the whole record and the unmatched figure the part no bank line has taken;
// for a record of 100 with 60 linked the row shows 100 and 40.
Json reconOutstandingRow(const DemoFrame &d, const MoneyRecord &r, const Money &capacity)
{
    Json j = Json::object();
    j["payment_id"] = r.id;
    j["number"] = utf8(r.number);
    j["date"] = utf8(Fmt::iso(r.date));
    j["operation_type"] = utf8(code(r.operationType));
    j["direction"] = utf8(code(r.direction));
    j["amount"] = moneyToJson(r.amount);
    j["unmatched"] = moneyToJson(capacity);
    j["reason"] = utf8(QStringLiteral("Dasturda bor, bank koʻchirmasida koʻrinmadi"));
    j["owner"] = utf8(r.createdBy);
    j["age_days"] = demoDaysBetween(r.date.date(), demoLineToday(d));
    return j;
}

// The reconciliation of a bank account the books hold; anything else is refused as unknown.
Json reconJson(const DemoFrame &d, const AccountRef &account, const QDate &from, const QDate &to)
{
    if (account.type != AccountType::Bank || !d.bank(account.id))
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Hisob topilmadi"), 404);
    const AccountRef books{AccountType::Bank, account.id, account.name};
    const QString key = books.key();

    // Both end days belong to the period.
    std::vector<const DemoBankLine *> lines;
    for (const DemoBankLine &line : d.closing.lines)
        if (line.accountId == account.id && line.date >= from && line.date <= to)
            lines.push_back(&line);

    // The two balances may come from different imports: for a month uploaded in two halves, the
    // first gives the opening and the second the closing. If several imports fit, the last in the
    // list wins.
    std::optional<Money> opening;
    std::optional<Money> closing;
    for (const DemoImport &import : d.closing.imports) {
        if (import.accountId != account.id || import.status != u"committed")
            continue;
        // The balances as the upload read them.
        if (import.opening.present && reconMetaDay(import.meta, "from") == from)
            opening = import.opening.value;
        if (import.closing.present && reconMetaDay(import.meta, "to") == to)
            closing = import.closing.value;
    }

    Money statementIn;
    Money statementOut;
    Money unmatchedAmount;
    // The signed remainder of the lines, where unmatchedAmount adds up sizes: 200 in and 50 out
    // give 150 here and 250 there.
    Money n1;
    Money fees;
    Json unmatched = Json::array();
    // Turnover takes in the matched lines too, so it is added before they are skipped. The check
    // of the statement's own sums would fail without them.
    for (const DemoBankLine *line : lines) {
        (line->direction == Direction::Inflow ? statementIn : statementOut) += line->amount;
        if (line->status() == u"matched")
            continue;
        const Money rest = line->unmatched();
        unmatchedAmount += rest;
        n1 += line->direction == Direction::Inflow ? rest : -rest;
        if (reconLooksLikeFee(*line))
            fees += rest;
        unmatched.push_back(reconUnmatchedRow(d, *line));
    }

    // The counterpart of n1 on the books' side: posted records of this account and period with an
    // amount still free, signed by direction.
    Money n2;
    Json outstanding = Json::array();
    for (const MoneyRecord *each : d.journal()) {
        const MoneyRecord &r = *each;
        if (r.status != MoneyStatus::Posted || !(r.account == books) || r.date.date() < from ||
            r.date.date() > to)
            continue;
        const Money capacity = demoCapacity(d, r.id);
        if (!capacity.isPositive())
            continue;
        n2 += r.direction == Direction::Inflow ? capacity : -capacity;
        outstanding.push_back(reconOutstandingRow(d, r, capacity));
    }

    const Money bookOpening = d.balanceAt(books, from);
    const Money bookClosing = reconBookAtDayEnd(d, books, to);
    const bool known = opening && closing;
    // Tests the statement against itself, without the books: 500 at the opening, 300 in and 100
    // out must close at 700. A mismatch means that the lines held here do not account for the
    // bank's own balances.
    const QString check = !known                                              ? QStringLiteral("unconfirmed")
                          : *opening + statementIn - statementOut == *closing ? QStringLiteral("ok")
                                                                              : QStringLiteral("mismatch");
    // Moves the book balance to where the bank should stand, by adding lines the books lack and
    // taking out records the bank has not shown. Books at 1000, an unbooked inflow of 200 and an
    // unseen outflow of 50 (n2 is -50) lead to 1250, so a statement closing at 1250 leaves no
    // difference.
    std::optional<Money> difference;
    if (closing)
        difference = *closing - (bookClosing + n1 - n2);
    // The difference can be read here because known implies a closing balance. Both tests are
    // needed: a zero difference does not help a statement whose own sums fail.
    const QString status = !known ? QStringLiteral("statement_balance_unconfirmed")
                           : difference->isZero() && check == u"ok" ? QStringLiteral("reconciled")
                                                                    : QStringLiteral("unreconciled");

    // Stays null unless an approval carries exactly this account and these two dates; one for an
    // overlapping period does not count. Dates are compared as ISO text, the form in which
    // approvals store them.
    Json approved;
    const std::string fromIso = utf8(Fmt::iso(from));
    const std::string toIso = utf8(Fmt::iso(to));
    for (const Json &entry : d.closing.reconApprovals) {
        if (jr::s(jr::at(entry, "account")) != key ||
            jr::s(jr::at(entry, "from")) != QString::fromStdString(fromIso) ||
            jr::s(jr::at(entry, "to")) != QString::fromStdString(toIso))
            continue;
        approved = Json::object();
        approved["id"] = jr::at(entry, "id");
        approved["by"] = jr::at(entry, "by");
        approved["at"] = jr::at(entry, "at");
        break;
    }

    Json j = Json::object();
    Json acc = Json::object();
    acc["ref"] = utf8(key);
    acc["id"] = account.id;
    acc["name"] = utf8(account.name);
    j["account"] = std::move(acc);
    j["from"] = fromIso;
    j["to"] = toIso;
    j["statement_opening"] = reconMoneyOrNull(opening);
    j["statement_closing"] = reconMoneyOrNull(closing);
    j["statement_in"] = moneyToJson(statementIn);
    j["statement_out"] = moneyToJson(statementOut);
    j["statement_lines"] = qint64(lines.size());
    j["statement_check"] = utf8(check);
    j["book_opening"] = moneyToJson(bookOpening);
    j["book_closing"] = moneyToJson(bookClosing);
    j["observed_vs_book"] = Json();
    // The counts are read before the arrays are moved into the report, since a moved-from array
    // can no longer be relied on for its size.
    Json unmatchedTotal = Json::object();
    unmatchedTotal["count"] = qint64(unmatched.size());
    unmatchedTotal["amount"] = moneyToJson(unmatchedAmount);
    unmatchedTotal["net"] = moneyToJson(n1);
    j["unmatched"] = std::move(unmatched);
    j["unmatched_total"] = std::move(unmatchedTotal);
    Json outstandingTotal = Json::object();
    outstandingTotal["count"] = qint64(outstanding.size());
    outstandingTotal["net"] = moneyToJson(n2);
    j["outstanding"] = std::move(outstanding);
    j["outstanding_total"] = std::move(outstandingTotal);
    // A constant, as the demo has no transit account; settleBankLine refuses for the same reason.
    j["in_transit"] = "0.00";
    j["fees_unposted"] = moneyToJson(fees);
    j["difference"] = reconMoneyOrNull(difference);
    j["status"] = utf8(status);
    j["formula"] = utf8(orv::tr("demo.recon.formula"));
    j["approved"] = std::move(approved);
    j["generated_at"] = utf8(demoLineNow(d).toString(Qt::ISODate));
    return j;
}

bool reconApproveNow(DemoFrame &d, const AccountRef &account, const QString &comment, const QDate &from,
                     const QDate &to)
{
    // Worked out at the moment of approval, so a line matched or undone since the client last
    // looked is taken into account.
    const Json recon = reconJson(d, account, from, to);
    // Comes first, so a period approved earlier is reported as such even if later changes made the
    // two sides disagree.
    if (!jr::at(recon, "approved").is_null())
        throw demoError(QStringLiteral("ALREADY_RECONCILED"),
                       QStringLiteral("Bu davr allaqachon solishtirilgan"), 409);
    const QString status = jr::s(jr::at(recon, "status"));
    if (status == u"statement_balance_unconfirmed")
        throw demoError(QStringLiteral("STATEMENT_BALANCE_UNCONFIRMED"),
                       QStringLiteral("Bank saldosi tasdiqlanmagan — solishtirishni tasdiqlab boʻlmaydi"),
                       409);
    if (status != u"reconciled") {
        const QString difference = jr::s(jr::at(recon, "difference"));
        Json details = Json::object();
        details["difference"] = utf8(difference);
        // Sent along because the difference can be zero while the statement's own sums fail, and
        // the refusal would then look groundless.
        details["statement_check"] = jr::at(recon, "statement_check");
        throw demoError(QStringLiteral("RECONCILIATION_DIFFERENCE"),
                       QStringLiteral("Farq ") + difference +
                           QStringLiteral(" — solishtirishni tasdiqlab boʻlmaydi"),
                       409, std::move(details));
    }
    Json entry = Json::object();
    // Numbered from 1 by the length of the list, which gives unique ids as long as entries are
    // only appended.
    entry["id"] = qint64(d.closing.reconApprovals.size()) + 1;
    // This has to equal the key reconJson builds for the same id, or the approval would not be
    // found again. The name is empty here and filled there, so the key must not depend on it.
    entry["account"] = utf8(AccountRef{AccountType::Bank, account.id, {}}.key());
    entry["from"] = utf8(Fmt::iso(from));
    entry["to"] = utf8(Fmt::iso(to));
    entry["comment"] = utf8(comment);
    entry["by"] = utf8(d.me().name);
    entry["at"] = utf8(demoLineNow(d).toString(Qt::ISODate));
    d.closing.reconApprovals.push_back(std::move(entry));
    // The trail names the account and the period reconciled.
    const AccountRef known = d.knownAccount(AccountRef{AccountType::Bank, account.id, {}});
    d.names(DemoAuditObject{QStringLiteral("bank_account"), known.id, Json{{"name", known.name.toStdString()}}},
            Json{{"from", Fmt::iso(from).toStdString()}, {"to", Fmt::iso(to).toStdString()}});
    // The value only gives the idempotent call a result; refusals leave by exception, and the
    // public call drops it.
    return true;
}

} // namespace

QCoro::Task<BankReconciliation> DemoCloseApi::bankReconciliation(AccountRef account, QDate from, QDate to)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.recon"));
    demoCloseSeed(d);
    co_return BankReconciliation::fromJson(reconJson(d, account, from, to));
}

QCoro::Task<void> DemoCloseApi::approveBankReconciliation(AccountRef account, QString comment, QDate from,
                                                          WriteKey writeKey, QDate to)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.recon.approve"));
    const Json request = demoRequest(account, comment, from, to);
    // The references in the worker point to parameters held by the coroutine, which are still
    // alive after the await.
    d.idempotent<bool>(idempotencyKey, request, [&d, &account, &comment, &from, &to] {
        return reconApproveNow(d, account, comment, from, to);
    });
}

} // namespace orv
