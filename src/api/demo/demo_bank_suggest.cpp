/*
 * Ranks what a bank statement line could be booked against. Payments already in the books, a bank
 * fee category, a customer's open orders and contracts named in the purpose each add scored
 * entries to one list, which is then sorted by points and stripped down to the plain suggestions.
 * All the amounts are weighed against the part of the line that is still unmatched, taken once at
 * the start. Nothing here changes the books: the helpers take the frame as const and only build
 * the answer.
 */
#include "api/demo/demo_bank_api.h"
#include "api/demo/demo_bank_lines.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/models/bank_lines.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "l10n/coded_text.h"
#include "l10n/text_rules.h"
#include "money/format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orv {

namespace {

// Scores are kept in thousandths while they are summed, compared and sorted, so 0.35 + 0.1 ties
// with 0.45 exactly as the rules add them; the real number is made only for the answer.
using SuggestPoints = qint64;
// The points that stand for a score of 1.0, and the upper limit of any suggestion's points.
constexpr SuggestPoints kSuggestFull = 1000;

// Pairs a suggestion with its whole-number points, so that sorting never compares the rounded real
// score.
struct LineScoredSuggestion
{
    MatchSuggestion suggestion;
    SuggestPoints points = 0;
};

// Builds a scored suggestion and derives its real score from the clamped points, so the two agree.
LineScoredSuggestion lineSuggestionOf(QString kind, QString type, qint64 id, QString label,
                                      const Money &amount, SuggestPoints points, QStringList why,
                                      Json target = Json::object())
{
    LineScoredSuggestion s;
    // The payment rules can add up to 500 + 350 + 100 + 100 = 1050, which is cut to 1000 and gives
    // a score of exactly 1.0.
    s.points = std::clamp<SuggestPoints>(points, 0, kSuggestFull);
    s.suggestion.kind = std::move(kind);
    s.suggestion.type = std::move(type);
    s.suggestion.id = id;
    s.suggestion.label = std::move(label);
    s.suggestion.amount = amount;
    s.suggestion.score = double(s.points) / double(kSuggestFull);
    s.suggestion.why = std::move(why);
    s.suggestion.target = std::move(target);
    return s;
}

// The first word of a counterparty text, lower-cased; empty when the text starts with a space, and an
// empty word matches nothing.
QString suggestFirstWord(const QString &counterparty)
{
    return searchFolded(counterparty).split(u' ').value(0);
}

// Scores each candidate payment by document number, amount, date and counterparty, and records a
// reason for every rule that applied. An entry needs 300 points to be kept.
std::vector<LineScoredSuggestion> linePaymentSuggestions(const DemoFrame &d, const DemoBankLine &line,
                                                         const Money &unmatched)
{
    std::vector<LineScoredSuggestion> out;
    const QString word = suggestFirstWord(line.counterparty);
    for (const MoneyRecord *r : demoPaymentCandidates(d, line)) {
        const Money capacity = demoCapacity(d, r->id);
        SuggestPoints points = 0;
        QStringList why;
        // An empty document number must be ruled out first, because contains() is true for an
        // empty string and every payment would earn the points.
        if (!line.docNumber.isEmpty() &&
            (r->comment.contains(line.docNumber) || r->number.contains(line.docNumber))) {
            why << codedText("demo.suggest.docNumber", {{QStringLiteral("number"), line.docNumber}});
            points = 500;
        }
        // Compares with what the payment can still take, not with its full amount, so a partly
        // matched payment can fit exactly too.
        if (unmatched == capacity) {
            why << codedText("demo.suggest.exactAmount", {{QStringLiteral("amount"), somCoded(capacity)}});
            points += 350;
        }
        const qint64 days = std::abs(demoDaysBetween(line.date, r->date.date()));
        why << (days == 0 ? codedText("demo.suggest.sameDate")
                           : codedText("demo.suggest.dateDiff", {{QStringLiteral("days"), QString::number(days)}}));
        // The date always adds something, 100 on the same day and 30 otherwise, but it can't carry
        // a suggestion alone.
        points += days == 0 ? 100 : 30;
        const QString name = r->counterparty ? r->counterparty->name : QString();
        if (!name.isEmpty() && !line.counterparty.isEmpty() && !word.isEmpty() &&
            searchHas(name, word)) {
            why << codedText("demo.suggest.counterparty", {{QStringLiteral("name"), name}});
            points += 100;
        }
        // Same day and same name give only 200 and are dropped. An exact amount on another day
        // gives 350 + 30 = 380 and stays.
        if (points < 300)
            continue;
        const QString label = r->number + QStringLiteral(" · ") + (name.isEmpty() ? FakeData::recordLabel(*r) : name);
        // The smaller of the two sums is offered: with 300 left on the line and 500 on the
        // payment, it is 300.
        out.push_back(lineSuggestionOf(QStringLiteral("match"), QStringLiteral("payment"), r->id, label,
                                       std::min(capacity, unmatched), points, why));
    }
    return out;
}

// Proposes posting the line to a customer recognised by the first word of the counterparty text.
// Only the first customer that fits is taken, even if others share the word.
std::vector<LineScoredSuggestion> lineCustomerSuggestions(const DemoFrame &d, const DemoBankLine &line,
                                                          const Money &unmatched)
{
    const QString word = suggestFirstWord(line.counterparty);
    if (word.isEmpty())
        return {};
    const auto customer =
        std::find_if(d.ledger.customers.begin(), d.ledger.customers.end(),
                     [&word](const Counterparty &c) { return searchHas(c.name, word); });
    if (customer == d.ledger.customers.end())
        return {};
    std::vector<LineScoredSuggestion> out;
    const QString byName = codedText("demo.suggest.counterpartyName", {{QStringLiteral("name"), customer->name}});
    for (const FakeOrder &o : d.ledger.orders) {
        // At most three orders, in ledger order, not by size or age of the debt.
        if (out.size() == 3)
            break;
        if (o.custId != customer->id || !o.open().isPositive())
            continue;
        const QString label = o.number + QStringLiteral(" · ") + customer->name;
        Json target = Json::object();
        target["type"] = "order";
        target["id"] = o.id;
        target["label"] = utf8(label);
        target["number"] = utf8(o.number);
        target["customer_id"] = customer->id;
        target["customer_name"] = utf8(customer->name);
        out.push_back(lineSuggestionOf(
            QStringLiteral("post"), QStringLiteral("order"), o.id, label, std::min(o.open(), unmatched), 450,
            {byName, codedText("demo.suggest.openDebt", {{QStringLiteral("amount"), somCoded(o.open())}})}, std::move(target)));
    }
    // A customer without open orders still gets one entry, for the whole unmatched sum. Its 400
    // points keep it below the 450 of an order.
    if (out.empty())
        out.push_back(lineSuggestionOf(QStringLiteral("post"), QStringLiteral("customer"), customer->id,
                                       customer->name, unmatched, 400,
                                       {byName, codedText("demo.suggest.noDebtAdvance")}));
    return out;
}

std::vector<MatchSuggestion> lineSuggestionsFor(const DemoFrame &d, const DemoBankLine &line)
{
    const Money unmatched = line.unmatched();
    const bool inflow = line.direction == Direction::Inflow;
    std::vector<LineScoredSuggestion> all = linePaymentSuggestions(d, line, unmatched);

    // The fee entry needs both the word in the purpose and the category in the books. Its 600
    // points equal a payment with the same document number and day (500 + 100); the payment was
    // added earlier and so stays ahead.
    if (!inflow && line.purpose.toLower().contains(QStringLiteral("komissiya")))
        if (const Category *fee = d.ledger.catByCode(QStringLiteral("c16")))
            all.push_back(lineSuggestionOf(QStringLiteral("post"), QStringLiteral("expense_category"),
                                           fee->id, codedText("op.bank_fee_out"), unmatched,
                                           600, {codedText("demo.suggest.feeWord")}));

    if (inflow && !line.counterparty.isEmpty())
        for (LineScoredSuggestion &s : lineCustomerSuggestions(d, line, unmatched))
            all.push_back(std::move(s));

    if (inflow) {
        const std::vector<MatchSuggestion> contracts =
            demoContractSuggestions(d, line.purpose, line.date, unmatched, line.inn);
        // An order that a contract suggestion also names is dropped here, so it isn't offered
        // twice. The type is checked as well, because a payment may carry the same id number as an
        // order.
        std::erase_if(all, [&contracts](const LineScoredSuggestion &s) {
            return s.suggestion.type == u"order" &&
                   std::any_of(contracts.begin(), contracts.end(),
                               [&s](const MatchSuggestion &c) { return c.id == s.suggestion.id; });
        });
        for (const MatchSuggestion &c : contracts) {
            LineScoredSuggestion s;
            s.suggestion = c;
            // Contract scores arrive as real numbers and are brought to the same scale: 0.45
            // becomes 450. Non-finite values count as 0, and clamping comes before llround, whose
            // result is unspecified for values out of range.
            const double scaled = std::isfinite(c.score) ? c.score * double(kSuggestFull) : 0.0;
            s.points = SuggestPoints(std::llround(std::clamp(scaled, 0.0, double(kSuggestFull))));
            all.push_back(std::move(s));
        }
    }

    // The stable sort keeps entries with equal points in the order they were added: payments, fee,
    // customer entries, contracts.
    std::stable_sort(
        all.begin(), all.end(),
        [](const LineScoredSuggestion &a, const LineScoredSuggestion &b) { return a.points > b.points; });
    std::vector<MatchSuggestion> out;
    out.reserve(all.size());
    for (LineScoredSuggestion &s : all)
        out.push_back(std::move(s.suggestion));
    return out;
}

} // namespace

// Waits for entry before touching the line. After that the list is built in one ordinary call with
// no further suspension, and the visit object lives until the answer is returned.
QCoro::Task<std::vector<MatchSuggestion>> DemoBankApi::bankLineSuggestions(qint64 id)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.suggest:") + QString::number(id));
    co_return lineSuggestionsFor(d, demoLineFind(d, id));
}

} // namespace orv
