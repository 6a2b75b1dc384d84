// The demo's contracts: one per customer order of the seed (most of them), their list and PDF, and
// the recognition of contract numbers written in bank payment purposes.

#include "api/demo/demo_contracts.h"

#include "api/demo/demo_close_state.h"
#include "api/demo/demo_firm.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_referral_api.h"
#include "api/demo/demo_texts.h"
#include "api/demo/demo_words.h"
#include "api/enum_codes.h"
#include "api/models/bank_lines.h"
#include "api/models/contracts.h"
#include "l10n/l10n.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "l10n/coded_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>

namespace orv {

namespace {

// Only the start of a purpose is searched: bank purposes are a few hundred characters, and a bound
// keeps the patterns' backtracking cheap on any text.
constexpr qsizetype kContractScanLimit = 4096;

// White space as ECMAScript's \s knows it, written out: PCRE's own \s misses the no-break and other
// Unicode spaces. Digits are ASCII only.
const QString &contractSpace()
{
    // A complete bracketed character class, so the patterns can put a quantifier straight after
    // it.
    static const QString space = QStringLiteral(
        "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
        "\\x{3000}\\x{FEFF}]");
    return space;
}

const QString &contractNonSpace()
{
    // Putting a caret after the opening bracket negates the class, so the two sets always
    // complement each other.
    static const QString nonSpace = QString(contractSpace()).insert(1, u'^');
    return nonSpace;
}

// Case is ignored for Cyrillic letters too, so the patterns list each word in one spelling only.
// Optimizing up front pays off because each pattern is kept in a static and matched many times.
QRegularExpression contractPattern(const QString &pattern)
{
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    re.optimize();
    return re;
}

// Possessive runs of white space keep the same matches (the next token is never white space) and
// stop the backtracking between two neighbouring runs.
const QRegularExpression &strictContractPattern()
{
    // Captures the year and the sequence without its leading zeros: "SH-2024-00012" and "sh
    // 2024/12" both give 2024 and 12. The lookbehind keeps the SH inside a word such as "CASH"
    // from matching, and the final lookahead refuses a number of more than seven digits instead of
    // taking its first seven.
    static const QRegularExpression re = [] {
        const QString s = contractSpace();
        return contractPattern(QStringLiteral("(?<![A-Za-z0-9])SH") + s + QStringLiteral("*+(?:-") + s +
                               QStringLiteral("*+)?((?:19|20)[0-9]{2})") + s + QStringLiteral("*+[-/]") + s +
                               QStringLiteral("*+0*([0-9]{1,7})(?![0-9])"));
    }();
    return re;
}

const QRegularExpression &looseNumberedPattern()
{
    // Finds a number standing before the word, as in "15-sonli shartnoma", which gives 15. The
    // lookbehind refuses a number that is the tail of something longer: in "12/15-sonli shartnoma"
    // the 15 follows a slash, and the 5 follows a digit, so nothing matches.
    static const QRegularExpression re = [] {
        const QString s = contractSpace();
        return contractPattern(QStringLiteral("(?<![0-9.,/-])([0-9]{1,6})") + s + QStringLiteral("*+(?:-") + s +
                               QStringLiteral("*+)?(?:sonli|сонли)") + s +
                               QStringLiteral("++(?:shartnoma|шартнома)"));
    }();
    return re;
}

const QRegularExpression &looseSignedPattern()
{
    // Finds a number standing after the word and a number sign, as in "shartnomasi № 15". The run
    // of non-space characters lets the word carry any ending. The last lookahead refuses
    // percentages: in "shartnoma N 30%" the 30 is followed by a percent sign and the 3 alone by a
    // digit, so neither is taken.
    static const QRegularExpression re = [] {
        const QString s = contractSpace();
        const QString ns = contractNonSpace();
        return contractPattern(QStringLiteral("(?:shartnoma") + ns + QStringLiteral("*|шартнома") + ns +
                               QStringLiteral("*|договор") + ns + QStringLiteral("*|dogovor") + ns +
                               QStringLiteral("*)") + s + QStringLiteral("*+(?:№|N|No\\.?)") + s +
                               QStringLiteral("*+([0-9]{1,6})(?![0-9%])"));
    }();
    return re;
}

QString contractScanText(const QString &text)
{
    if (text.size() <= kContractScanLimit)
        return text;
    qsizetype cut = kContractScanLimit;
    // When the limit falls inside a surrogate pair, the cut moves back by one, so the text handed
    // to the pattern does not end in half a character.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

// The one place that writes a contract number, used both to number the contracts and to look them
// up. The sequence is padded to at least five digits and not cut: 2024 and 12 give
// "SH-2024-00012", while 123456 stays six digits long.
QString contractNumberText(int year, qint64 sequence)
{
    return QStringLiteral("SH-") + QString::number(year) + u'-' +
           QStringLiteral("%1").arg(sequence, 5, 10, QLatin1Char('0'));
}

// Compares written numbers, so a reference typed with or without leading zeros finds the same
// contract. The pointer leads into the kept list of demoContracts, and it is null when no contract
// has the number.
const DemoContract *contractByNumber(const DemoFrame &d, int year, qint64 sequence)
{
    const QString number = contractNumberText(year, sequence);
    for (const DemoContract &c : demoContracts(d))
        if (c.number == number)
            return &c;
    return nullptr;
}

// Null when the ledger has no such order; callers must check before using it.
const FakeOrder *contractOrder(const DemoFrame &d, qint64 orderId)
{
    for (const FakeOrder &o : d.ledger.orders)
        if (o.id == orderId)
            return &o;
    return nullptr;
}

OrderedMap<Money> contractTotals(const std::vector<ContractRow> &rows)
{
    Money amount;
    Money paid;
    Money debt;
    for (const ContractRow &r : rows) {
        amount += r.amount;
        paid += r.paid;
        debt += r.debt;
    }
    return OrderedMap<Money>{{QStringLiteral("amount"), amount},
                             {QStringLiteral("paid"), paid},
                             {QStringLiteral("debt"), debt}};
}

// A filter that is set refuses a row without a value, such as a contract with no known manager.
// The comparison is by text, so "7" matches id 7 but "07" does not.
bool contractFilterPasses(const std::optional<QString> &filter, std::optional<qint64> value)
{
    if (!filter)
        return true;
    return value && *filter == QString::number(*value);
}

} // namespace

std::optional<DemoContractRef> demoContractRef(const QString &text)
{
    const QRegularExpressionMatch m = strictContractPattern().match(contractScanText(text));
    if (!m.hasMatch())
        return std::nullopt;
    // At most seven digits were captured, so the conversion cannot overflow. Sequences are counted
    // from 1, so a reference such as "SH-2024-00000" is treated as no reference at all.
    const qint64 sequence = m.capturedView(2).toLongLong();
    if (sequence <= 0)
        return std::nullopt;
    return DemoContractRef{m.capturedView(1).toInt(), sequence};
}

// Tries the number before the word first, and the number after it only when that fails. The result
// has no year, which the caller must supply, and it keeps the matched words so that a suggestion
// can quote them.
std::optional<DemoLooseContractRef> demoLooseContractRef(const QString &text)
{
    const QString scanned = contractScanText(text);
    for (const QRegularExpression *re : {&looseNumberedPattern(), &looseSignedPattern()}) {
        const QRegularExpressionMatch m = re->match(scanned);
        if (m.hasMatch())
            return DemoLooseContractRef{m.capturedView(1).toLongLong(), ecmaTrimmed(m.capturedView(0)).toString()};
    }
    return std::nullopt;
}

const std::vector<DemoContract> &demoContracts(const DemoFrame &d)
{
    // Built once and then reused. Numbers depend on the position of an order among the others, so
    // building the list again from a changed ledger could renumber contracts already shown.
    if (d.closing.contracts)
        return *d.closing.contracts;
    std::vector<const FakeOrder *> orders;
    orders.reserve(d.ledger.orders.size());
    for (const FakeOrder &o : d.ledger.orders)
        orders.push_back(&o);
    // Sequence numbers follow the order date; the stable sort keeps orders of the same day in
    // ledger order, which makes the numbering repeatable. Pointers are sorted, so the ledger
    // itself stays as it is.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const FakeOrder *a, const FakeOrder *b) { return a->date < b->date; });
    std::vector<DemoContract> contracts;
    std::map<int, qint64> perYear;
    for (const FakeOrder *o : orders) {
        // Every fourth order id gets no contract. The skip comes before the counter moves, so the
        // numbers of a year still run without gaps.
        if (o->id % 4 == 0)
            continue;
        DemoContract c;
        c.orderId = o->id;
        // Each year has its own counter, which starts at zero on first use, so the first contract
        // of a year is number 1.
        const qint64 sequence = ++perYear[o->date.year()];
        // Ids divisible by three have two versions, and the second is the one shown unless the id
        // is also divisible by 17. Order 6 shows version 2 of 2, order 51 shows version 1 of 2,
        // and order 5 shows version 1 of 1.
        c.versionsCount = o->id % 3 == 0 ? 2 : 1;
        c.version = (o->id % 3 == 0 && o->id % 17 == 0) ? 1 : c.versionsCount;
        c.firstDate = DemoFrame::midnight(o->date);
        // A revision is signed two days after the order, and never after the day it is read: a
        // contract is not dated in the future (nor after the payments made under it today).
        const QDate revised = std::min(o->date.addDays(2), std::max(o->date, d.today()));
        // Only a shown second version carries the revised date. For an order made yesterday the
        // revision falls on today, since two days later would still be ahead; for an order made a
        // week ago it falls two days after the order.
        c.date = (c.versionsCount == 2 && c.version == 2) ? DemoFrame::midnight(revised) : c.firstDate;
        c.pdfStatus = o->id % 29 == 0 ? QStringLiteral("failed") : QStringLiteral("ready");
        c.cancelled = o->id % 23 == 0;
        // The factor of ten leaves room for the version digit, so ids of different orders cannot
        // collide: order 51 in version 1 gives 90511, and order 6 in version 2 gives 90062.
        c.id = 90000 + 10 * o->id + c.version;
        c.number = contractNumberText(o->date.year(), sequence);
        contracts.push_back(std::move(c));
    }
    // The vector is const from here on, so the references and pointers handed out stay valid for
    // as long as the state keeps it. The member is mutable, which lets a read through a const
    // frame fill it.
    d.closing.contracts = std::make_shared<const std::vector<DemoContract>>(std::move(contracts));
    return *d.closing.contracts;
}

// Joins a contract with its order, customer and manager as the ledger holds them now, so paid and
// debt follow the books although the contract list is kept. A missing order gives zero amounts and
// a placeholder customer name instead of a failure.
ContractRow demoContractRow(const DemoFrame &d, const DemoContract &contract)
{
    const FakeOrder *order = contractOrder(d, contract.orderId);
    const qint64 customerId = order ? order->custId : 0;
    const Counterparty *customer = order ? d.ledger.customer(customerId) : nullptr;
    const auto manager = d.ledger.customerManager.find(customerId);
    const QString managerName = manager != d.ledger.customerManager.end() ? manager->second : QString();
    const Money total = order ? order->total : Money();
    const Money paid = order ? order->paid : Money();

    ContractRow row;
    row.id = contract.id;
    row.number = contract.number;
    row.version = contract.version;
    row.versionsCount = contract.versionsCount;
    row.status = contract.pdfStatus;
    row.statusLabel = contract.pdfStatus == u"ready" ? QStringLiteral("Tayyor") : QStringLiteral("Xato");
    // A customer who is not found counts as a company, but the row then has no tax number either.
    // For an individual the number is left empty on purpose of display and matching alike, so
    // demoContractSuggestions cannot match one by it.
    const bool individual = customer && customer->kind == u"individual";
    row.templateName = individual ? QStringLiteral("individual") : QStringLiteral("company");
    row.date = contract.date;
    row.firstDate = contract.firstDate;
    row.customerId = customerId;
    row.customerName = customer ? customer->name : QStringLiteral("#") + QString::number(customerId);
    row.customerInn = (customer && !individual) ? customer->inn : QString();
    row.orderId = contract.orderId;
    row.orderNumber = order ? order->number : QString();
    // Cancellation is tested first, so a cancelled contract stays cancelled even when its order is
    // fully paid. The payment state below follows the same order of tests.
    row.orderStatus = contract.cancelled ? QStringLiteral("cancelled")
                      : paid >= total    ? QStringLiteral("completed")
                                         : QStringLiteral("in_production");
    if (order && order->due)
        row.dueDate = DemoFrame::midnight(*order->due);
    row.amount = total;
    row.paid = paid;
    // Never negative: 120 paid on a total of 100 leaves a debt of zero, and a cancelled contract
    // owes nothing.
    row.debt = (contract.cancelled || !(total - paid).isPositive()) ? Money() : total - paid;
    row.contractAmount = total;
    row.paymentState = contract.cancelled ? ContractPaymentState::Cancelled
                       : paid >= total    ? ContractPaymentState::Paid
                       : paid.isPositive() ? ContractPaymentState::Partial
                                           : ContractPaymentState::Unpaid;
    row.paymentStateLabel = builtInLabel(row.paymentState);
    // A path is given only when the document can be fetched; contractPdf refuses the other states
    // with a 409.
    if (contract.pdfStatus == u"ready")
        row.pdfPath = QStringLiteral("/v1/contracts/") + QString::number(contract.id) + QStringLiteral("/pdf");
    if (!managerName.isEmpty()) {
        // The manager's id is the position in the ledger's list plus one, so the first manager is
        // 1. A name that is not on the list leaves the id unset, and a manager filter then passes
        // the row over.
        const qsizetype at = d.ledger.managers.indexOf(managerName);
        if (at >= 0)
            row.managerId = at + 1;
    }
    row.managerName = managerName;
    return row;
}

// Empty for an order that has no contract, which is the case for each id divisible by four.
std::optional<QString> demoContractNumberOf(const DemoFrame &d, qint64 orderId)
{
    for (const DemoContract &c : demoContracts(d))
        if (c.orderId == orderId)
            return c.number;
    return std::nullopt;
}

// Turns a contract number found in a payment's purpose into at most one suggestion to post the
// payment to that contract's order. The number finds the contract, and the tax number and the
// amount only raise the score; they do not find a contract by themselves.
std::vector<MatchSuggestion> demoContractSuggestions(const DemoFrame &d, const QString &purpose, const QDate &date,
                                                     const Money &amount, const QString &inn)
{
    // The full form with a year wins; the loose form is tried only when there is none, so at most
    // one of the two is set.
    const std::optional<DemoContractRef> ref = demoContractRef(purpose);
    const std::optional<DemoLooseContractRef> loose =
        ref ? std::nullopt : demoLooseContractRef(purpose);
    const DemoContract *contract = nullptr;
    // A loose number carries no year, so the year of the payment's date is assumed: "15-sonli
    // shartnoma" in a 2024 payment looks for SH-2024-00015.
    if (ref)
        contract = contractByNumber(d, ref->year, ref->sequence);
    else if (loose)
        contract = contractByNumber(d, date.year(), loose->number);
    if (!contract || contract->cancelled)
        return {};
    const ContractRow row = demoContractRow(d, *contract);
    // A contract already paid in full has nothing left to post against, so it is not suggested.
    if (!row.debt.isPositive())
        return {};

    // The check for an empty number keeps a payment without a tax number from matching a customer
    // who has none.
    const bool innMatch = !inn.isEmpty() && inn == row.customerInn;
    const bool exact = row.debt == amount;
    QStringList why;
    // Coded, so each reader reads the reasons in their own language.
    if (ref)
        why.append(codedText("demo.suggest.contractRef", {{QStringLiteral("number"), row.number}}));
    if (loose) {
        why.append(codedText("demo.suggest.contractLoose",
                             {{QStringLiteral("text"), loose->text}, {QStringLiteral("number"), row.number}}));
        // Tells the reader that the number alone supports this suggestion, since neither the payer
        // nor the amount confirms it.
        if (!innMatch && !exact)
            why.append(codedText("demo.suggest.contractNumberOnly"));
    }
    if (innMatch)
        why.append(codedText("demo.suggest.customerInn"));
    if (exact)
        why.append(codedText("demo.suggest.debtExact"));

    // A full reference starts at 60 and reaches 95 with both confirmations. A loose one alone
    // stays at 25; with any confirmation it starts at 45, so a matching tax number gives 60, an
    // exact amount 65 and both 80.
    int score = ref ? 60 : ((innMatch || exact) ? 45 : 25);
    if (innMatch)
        score += 15;
    if (exact)
        score += 20;
    score = std::min(score, 100);

    MatchSuggestion s;
    s.kind = QStringLiteral("post");
    Json target = Json::object();
    target["type"] = "order";
    target["id"] = row.orderId;
    target["label"] = row.orderNumber.toStdString();
    target["customer_id"] = row.customerId;
    target["operation_type"] = "customer_in";
    target["contract_number"] = row.number.toStdString();
    s.target = std::move(target);
    s.type = QStringLiteral("order");
    s.id = row.orderId;
    s.label = row.orderNumber;
    // Neither more than is owed nor more than was paid: a payment of 500 against a debt of 300
    // suggests 300.
    s.amount = std::min(row.debt, amount);
    // The score is counted in whole points and handed out as a fraction, so 95 becomes 0.95.
    s.score = score / 100.0;
    s.why = why;
    return {s};
}

// Filters in two stages: date, status, ids and search give the base set, from which the state
// counts are taken, and only then does the payment filter choose the rows to list. Sorting comes
// before paging, so the pages cut one consistent order.
QCoro::Task<Paged<ContractRow>> DemoReferralApi::contracts(ListQuery query)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.waitFor(QStringLiteral("contracts"));
    if (!d.can(QStringLiteral("customers.customer.finance")))
        throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Shartnomalarni koʻrishga ruxsatingiz yoʻq"),
                       403);
    const std::vector<QString> payments = DemoFrame::csv(query.f(QStringLiteral("payment")));
    const std::vector<QString> statuses = DemoFrame::csv(query.f(QStringLiteral("status")));
    const std::optional<QString> customerFilter = query.f(QStringLiteral("customer_id"));
    const std::optional<QString> orderFilter = query.f(QStringLiteral("order_id"));
    const std::optional<QString> managerFilter = query.f(QStringLiteral("manager_id"));
    // A contract number typed into the search in another form is rewritten to the stored one, so
    // "sh 2024/12" finds SH-2024-00012 although the text itself does not occur in the row.
    const std::optional<DemoContractRef> reference = demoContractRef(query.search);
    const QString referenced = reference ? contractNumberText(reference->year, reference->sequence) : QString();

    std::vector<ContractRow> base;
    for (const DemoContract &c : demoContracts(d)) {
        ContractRow row = demoContractRow(d, c);
        if (!DemoFrame::inRange(row.date ? std::optional<QDate>(row.date->date()) : std::nullopt, query.from,
                                query.to))
            continue;
        if (!statuses.empty() && std::find(statuses.begin(), statuses.end(), row.status) == statuses.end())
            continue;
        if (!contractFilterPasses(customerFilter, row.customerId) ||
            !contractFilterPasses(orderFilter, row.orderId) || !contractFilterPasses(managerFilter, row.managerId))
            continue;
        // A recognised number replaces only the text search; the date, status and id filters above
        // have already been applied to the row.
        const bool byReference = reference && row.number == referenced;
        if (!byReference &&
            !DemoFrame::match(query.search, {row.number, row.orderNumber, row.customerName, row.customerInn},
                              {row.amount}))
            continue;
        base.push_back(std::move(row));
    }

    // One slot for each payment state, indexed by the enum's value. A state added to
    // ContractPaymentState needs a larger array here and its own line in the meta below.
    qint64 states[4] = {0, 0, 0, 0};
    std::vector<ContractRow> result;
    for (const ContractRow &row : base) {
        ++states[int(row.paymentState)];
        // Without a payment filter the cancelled contracts are hidden from the list, yet they are
        // still counted above. They are listed only when the filter names their state.
        const bool wanted = payments.empty()
                                ? row.paymentState != ContractPaymentState::Cancelled
                                : std::find(payments.begin(), payments.end(), code(row.paymentState)) != payments.end();
        if (wanted)
            result.push_back(row);
    }

    const QString sort = query.sort.value_or(QString());
    // A three-way comparison by the requested column, with a leading minus for descending order.
    // An absent or unknown sort key falls through to the last line, newest date first; rows
    // without a date compare as a default date-time.
    auto compare = [&sort](const ContractRow &a, const ContractRow &b) -> int {
        auto cmp = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
        if (sort == u"date")
            return cmp(a.date.value_or(QDateTime()), b.date.value_or(QDateTime()));
        if (sort == u"number")
            return cmp(a.number, b.number);
        if (sort == u"-number")
            return -cmp(a.number, b.number);
        if (sort == u"amount")
            return cmp(a.amount, b.amount);
        if (sort == u"-amount")
            return -cmp(a.amount, b.amount);
        if (sort == u"debt")
            return cmp(a.debt, b.debt);
        if (sort == u"-debt")
            return -cmp(a.debt, b.debt);
        if (sort == u"customer")
            return cmp(a.customerName, b.customerName);
        return -cmp(a.date.value_or(QDateTime()), b.date.value_or(QDateTime()));
    };
    // Ties are settled by the higher id. Contract ids are unique, so the order is fully determined
    // and a row cannot change pages between two equal requests.
    std::sort(result.begin(), result.end(), [&compare](const ContractRow &a, const ContractRow &b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : a.id > b.id;
    });

    OrderedMap<qint64> counts{{QStringLiteral("count"), qint64(result.size())}};
    Paged<ContractRow> page = d.paginate(result, query, std::move(counts), &contractTotals);
    // These counts ignore the payment filter, so the figure for each state stays visible while
    // only one of them is listed.
    Json stateCounts = Json::object();
    stateCounts["paid"] = states[int(ContractPaymentState::Paid)];
    stateCounts["partial"] = states[int(ContractPaymentState::Partial)];
    stateCounts["unpaid"] = states[int(ContractPaymentState::Unpaid)];
    stateCounts["cancelled"] = states[int(ContractPaymentState::Cancelled)];
    Json meta = Json::object();
    meta["states"] = std::move(stateCounts);
    meta["scope"] = "all";
    page.meta = std::move(meta);
    co_return page;
}

namespace {

// The payment schedule of the contract: the advance agreed before the order goes into production (the
// one the finance release checks), due when the contract is signed, then the rest on the order's due
// date or, when the debt was set out in an installment plan, what was paid before the plan and the
// plan's parts. The rows add up to the contract's amount, and a total row says so.
std::vector<PdfRow> contractSchedule(const DemoFrame &d, const FakeOrder &order, const QDate &signedOn)
{
    std::vector<PdfRow> rows;
    qint64 n = 0;
    Money sum;
    // Drops parts that are zero or negative, and numbers and sums only the rows really added, so
    // the printed numbering has no gaps and the total matches the rows above it.
    const auto add = [&rows, &n, &sum](const QString &what, const QString &due, const Money &amount) {
        if (!amount.isPositive())
            return;
        rows.push_back(PdfRow{{QString::number(++n), what, due, Fmt::som(amount)}});
        sum += amount;
    };
    // Capped at the order's total, so the balance after the advance cannot become negative.
    const Money advance = std::min(demoAgreedAdvance(order.total), order.total);
    const QString onSigning = signedOn.isValid() ? Fmt::date(signedOn) : QStringLiteral("—");
    // Stays null when the order has no plan or none of its versions is active. Should several be
    // active, the last in the list is taken.
    const InstallmentVersion *active = nullptr;
    if (const auto plan = d.pack.installments.find(order.id); plan != d.pack.installments.end())
        for (const InstallmentVersion &v : plan->second)
            if (v.status == u"active")
                active = &v;
    // Without a plan there are two parts: for a total of 1000 with an agreed advance of 300, the
    // rows are 300 on signing and 700 on the due date. An order without a due date says that the
    // rest is due on handover.
    if (!active) {
        add(orv::tr("demo.doc.contract.advance"), onSigning, advance);
        add(orv::tr("demo.doc.contract.balance"),
            order.due ? Fmt::date(*order.due) : orv::tr("demo.doc.contract.onHandover"),
            order.total - advance);
    } else {
        // The plan sets out what was open when it was made: what was paid before it stands first, the
        // agreed advance as much as it covers.
        const auto baseline = d.pack.planBaselines.find(order.id);
        const Money before = baseline != d.pack.planBaselines.end() ? baseline->second : Money();
        // Splits what was paid before the plan. With an advance of 300 and 500 paid, the rows are
        // 300 and 200; with only 100 paid, the advance row shows 100 and the second row drops out
        // because it is zero. The plan's own items follow.
        const Money advancePaid = std::min(advance, before);
        add(orv::tr("demo.doc.contract.advance"), onSigning, advancePaid);
        add(orv::tr("demo.doc.contract.paidBeforePlan"),
            active->createdAt ? Fmt::date(*active->createdAt) : QStringLiteral("—"), before - advancePaid);
        for (const InstallmentItem &item : active->items)
            add(orv::tr("demo.doc.contract.instalment", {{"n", item.seq}}),
                item.dueDate.isValid() ? Fmt::date(item.dueDate) : QStringLiteral("—"), item.amount);
    }
    // An empty schedule gets no total row, which lets contractDocument test for emptiness and
    // print a sentence instead of a table.
    if (!rows.empty())
        rows.push_back(
            PdfRow{{orv::tr("rep.exp.total"), QString(), QString(), Fmt::som(sum)}, true, {3, 1, 1, 1}});
    return rows;
}

// The contract as the parties sign it: who sells and who buys, what, for how much, when it is paid,
// and the places to sign.
QByteArray contractDocument(const DemoFrame &d, const DemoContract &contract)
{
    // The row supplies the amounts and the number exactly as the contract list shows them. The
    // order and the customer are looked up again for details the row lacks, such as the item and
    // the phone, and either of them can be null.
    const ContractRow row = demoContractRow(d, contract);
    const FakeOrder *order = contractOrder(d, contract.orderId);
    const Counterparty *customer = order ? d.ledger.customer(order->custId) : nullptr;
    const DemoFirm &firm = demoFirm();
    const DemoFirmAccount &account = firm.mainAccount();

    PdfDocument doc(orv::tr("demo.doc.contract.title", {{"number", row.number}}));
    doc.setInfo({firm.name, d.now()});
    doc.text(orv::tr("demo.doc.contract.place",
                     {{"date", row.date ? Fmt::date(*row.date) : QStringLiteral("—")}}));
    doc.note(orv::tr("demo.doc.contract.version", {{"v", QString::number(row.version)}}));
    doc.space(6);
    // The buyer is named as the customer's record names it, with what the books hold of it and
    // nothing more.
    const QString buyerName = customer ? customer->name : row.customerName;
    const bool person = customer && customer->kind == u"individual";
    doc.text(orv::tr("demo.doc.contract.parties", {{"seller", firm.name}, {"buyer", buyerName}}));
    doc.space(6);
    QStringList seller{orv::tr("demo.doc.contract.seller") + QStringLiteral(": ") + firm.name,
                       orv::tr("demo.doc.party.inn", {{"inn", firm.inn}}),
                       orv::tr("demo.doc.party.address", {{"address", firm.address}}),
                       orv::tr("demo.doc.party.bank", {{"bank", account.bank}, {"mfo", account.mfo}}),
                       orv::tr("demo.doc.party.account", {{"account", demoGroupedAccount(account.number)}})};
    QStringList buyer{orv::tr("demo.doc.contract.buyer") + QStringLiteral(": ") + buyerName};
    // Tax number and phone each get a line only when the customer's record holds them, so the
    // document shows no label without a value.
    if (customer && !customer->inn.isEmpty())
        buyer << orv::tr("demo.doc.party.inn", {{"inn", customer->inn}});
    if (customer && !customer->phone.isEmpty())
        buyer << orv::tr("demo.doc.party.phone", {{"phone", customer->phone}});
    buyer << orv::tr("demo.doc.party.noRequisites");
    doc.columns({seller, buyer});

    doc.heading(orv::tr("demo.doc.contract.subjectHead"));
    doc.text(orv::tr("demo.doc.contract.subject",
                     {{"order", row.orderNumber}, {"item", order ? order->item : QString()}}));

    doc.heading(orv::tr("demo.doc.contract.amountHead"));
    doc.fields({{orv::tr("demo.doc.contract.total"), Fmt::som(row.amount)},
                {orv::tr("demo.doc.contract.inWords"), demoAmountInWords(row.amount, L10n::lang())},
                {orv::tr("demo.doc.contract.paid"), Fmt::som(row.paid)},
                {orv::tr("demo.doc.contract.debt"), Fmt::som(row.debt)}});

    doc.heading(orv::tr("demo.doc.contract.scheduleHead"));
    // Uses the first signing date rather than that of the shown version, so a later revision does
    // not move the due date of the advance.
    const std::vector<PdfRow> schedule =
        order ? contractSchedule(d, *order, contract.firstDate.date()) : std::vector<PdfRow>{};
    // Reached when the order is not in the ledger or its total is not positive.
    if (schedule.empty())
        doc.text(orv::tr("demo.doc.contract.scheduleNone"));
    else
        doc.table({{orv::tr("demo.doc.contract.scheduleNo"), 0.3, true},
                   {orv::tr("demo.doc.contract.schedulePart"), 2.4},
                   {orv::tr("demo.doc.contract.scheduleDue"), 1, false, true},
                   {orv::tr("demo.doc.contract.scheduleAmount"), 1, true}},
                  schedule);

    // Both sides sign in a role: the seller's head, and the buyer's head or the buyer in person. The
    // places to sign stay with the schedule's last rows.
    doc.closing([&] {
        doc.heading(orv::tr("demo.doc.contract.signHead"));
        doc.signatures({orv::tr("demo.doc.contract.seller") + QStringLiteral(": ") + firm.name + u'\n' +
                            orv::tr("demo.doc.role.director"),
                        orv::tr("demo.doc.contract.buyer") + QStringLiteral(": ") + buyerName + u'\n' +
                            orv::tr(person ? "demo.doc.role.buyerPerson" : "demo.doc.role.director")},
                       true);
    });
    return doc.bytes();
}

} // namespace

// Checks that the contract exists and that its document is ready before anything is recorded or
// drawn, so a refused request leaves no trail entry from this method.
QCoro::Task<QByteArray> DemoReferralApi::contractPdf(qint64 id)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const std::vector<DemoContract> &all = demoContracts(d);
    const auto it = std::find_if(all.begin(), all.end(), [id](const DemoContract &c) { return c.id == id; });
    if (it == all.end())
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Shartnoma topilmadi"), 404);
    if (it->pdfStatus != u"ready")
        throw demoError(QStringLiteral("CONTRACT_NOT_READY"), QStringLiteral("Shartnoma hali tayyor emas"), 409);
    // A contract leaves the books as a file: the trail names it by its number and its customer.
    QString customer;
    // When the order or its customer is not found the name stays empty, and the trail entry then
    // carries the contract number alone.
    for (const FakeOrder &o : d.ledger.orders)
        if (o.id == it->orderId)
            if (const Counterparty *c = d.ledger.customer(o.custId))
                customer = c->name;
    Json name{{"number", it->number.toStdString()}};
    if (!customer.isEmpty())
        name["name"] = customer.toStdString();
    d.names(DemoAuditObject{QStringLiteral("contract"), it->id, std::move(name)});
    // The document is drawn anew on each request, so its paid and debt figures are those of the
    // moment of download.
    co_return contractDocument(d, *it);
}

} // namespace orv
