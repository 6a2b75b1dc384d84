// The demo's reconciliation acts: the balance with one customer or supplier over a period, computed
// from the seeded books, saved as numbered drafts and moved through their statuses.
//
// The act reads the partner's whole account: its orders, or its goods and bills; its payments and
// refunds; and the nettings that moved it. Only posted money records count: a cancelled payment and its
// reversal record cancel each other out, so neither appears in an act. A supplier's refund to the firm
// lowers what the firm has paid it; it is never counted as the firm's payment. Up to today the act
// closes at what the debt lists show: the debt less the advance.

#include "api/demo/demo_firm.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_receivables_api.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/demo/demo_words.h"
#include "api/models/nettings.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

// A method's name as a coded text: a saved act is read later, in the reader's language.
QString actMethodCoded(PayMethod method)
{
    switch (method) {
    case PayMethod::Cash:
        return codedText("demo.method.cash");
    case PayMethod::Card:
        return codedText("demo.method.card");
    case PayMethod::Bank:
        return codedText("demo.method.bank");
    case PayMethod::Offset:
        return codedText("demo.method.offset");
    case PayMethod::Click:
    case PayMethod::Unset:
        break;
    }
    return demoMethodLabel(method);
}

struct ReconActEvent
{
    QDate date;
    QString doc;
    QString description;
    Money debit;
    Money credit;
};

OrderedMap<QString> actCompany()
{
    const DemoFirm &firm = demoFirm();
    const DemoFirmAccount &account = firm.mainAccount();
    return OrderedMap<QString>{{QStringLiteral("name"), firm.name},
                               {QStringLiteral("inn"), firm.inn},
                               {QStringLiteral("address"), firm.address},
                               {QStringLiteral("bank"), account.bank},
                               {QStringLiteral("account"), demoGroupedAccount(account.number)},
                               {QStringLiteral("mfo"), account.mfo}};
}

// The other party as the books hold it: its name, tax number and phone; nothing is made up.
PackParty actParty(const Counterparty &partner)
{
    return demoPackParty(partner);
}

// The numbers of the payments a supplier's refund gives back, in the order it took them.
QString refundedPayments(const DemoFrame &d, const MoneyRecord &refund)
{
    QStringList numbers;
    const Json tie = refund.links.value("refund_of", Json::array());
    for (const Json &e : tie) {
        if (!e.is_object())
            continue;
        const MoneyRecord *payment = d.record(e.value("payment", qint64(0)));
        if (payment && !numbers.contains(payment->number))
            numbers.append(payment->number);
    }
    return numbers.join(QStringLiteral(", "));
}

ReconAct buildReconAct(const DemoFrame &d, const QString &type, qint64 partnerId, const QDate &from, const QDate &to)
{
    if (!demoDayInRange(from))
        throw demoPackInvalid(QStringLiteral("from"), QStringLiteral("Davr boshini tanlang"));
    if (!demoDayInRange(to))
        throw demoPackInvalid(QStringLiteral("to"), QStringLiteral("Davr oxirini tanlang"));
    if (to < from)
        throw demoPackInvalid(QStringLiteral("to"), QStringLiteral("Davr oxiri boshidan oldin boʻlmasin"));

    Money opening;
    std::vector<ReconActEvent> events;
    const Counterparty *partner = nullptr;
    const auto place = [&](const QDate &date, const Money &openingDelta, ReconActEvent event) {
        if (date < from)
            opening += openingDelta;
        else if (date <= to) {
            event.date = date;
            events.push_back(std::move(event));
        }
    };

    // A netting moves both parties' accounts: the customer owes the firm less, the firm owes the supplier
    // less. Only a standing netting counts; a reversed one and its reversal cancel each other out.
    const auto nettings = [&](bool customerSide) {
        for (const Netting &n : d.pack.nettings) {
            if (n.isReversal() || n.status != u"posted" ||
                (customerSide ? n.customer.id : n.supplier.id) != partnerId)
                continue;
            const QDate day = n.date ? n.date->date() : demoPackToday(d);
            const QString other = customerSide ? n.supplier.name : n.customer.name;
            ReconActEvent e{{}, n.number, codedText("demo.act.netting", {{"party", other}}), Money(), Money()};
            (customerSide ? e.credit : e.debit) = n.amount;
            place(day, customerSide ? -n.amount : n.amount, std::move(e));
        }
    };

    if (type != u"supplier") {
        partner = d.ledger.customer(partnerId);
        if (!partner)
            throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Mijoz topilmadi"), 404);
        for (const FakeOrder &o : d.ledger.orders)
            if (o.custId == partnerId)
                place(o.date, o.total,
                      ReconActEvent{
                          {}, o.number, codedText("demo.act.sale", {{"item", o.item}}), o.total, Money()});
        for (const MoneyRecord *each : d.journal()) {
            const MoneyRecord &r = *each;
            if (r.status != MoneyStatus::Posted || !r.counterparty ||
                r.counterparty->type != CounterpartyType::Customer || r.counterparty->id != partnerId ||
                (r.operationType != OperationType::CustomerIn && r.operationType != OperationType::CustomerRefund))
                continue;
            const bool refund = r.direction == Direction::Outflow;
            ReconActEvent e{{}, r.number, {}, Money(), Money()};
            if (refund) {
                e.description = codedText("demo.act.refund");
                e.debit = r.amount;
            } else {
                e.description = codedText("demo.act.payment", {{"method", actMethodCoded(r.method)}});
                e.credit = r.amount;
            }
            place(r.date.date(), refund ? r.amount : -r.amount, std::move(e));
        }
        nettings(true);
    } else {
        partner = d.ledger.supplier(partnerId);
        if (!partner)
            throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Taʼminotchi topilmadi"), 404);
        for (const FakePo &p : d.ledger.pos)
            if (p.suppId == partnerId)
                place(p.date, -p.total,
                      ReconActEvent{
                          {}, p.number, codedText("demo.act.goods", {{"item", p.item}}), Money(), p.total});
        // Its bills are supplies as its goods are (a template's months too, prepaid or not: the
        // prepayment is the payment that settles them).
        for (const FakeExpense &e : d.ledger.expenses) {
            if (e.suppId != partnerId || e.cancelled())
                continue;
            const QString number = QStringLiteral("XAR-") + QString::number(e.id);
            place(e.date, -e.total,
                  ReconActEvent{{}, number, codedText("demo.act.bill", {{"item", e.text}}), Money(), e.total});
        }
        for (const MoneyRecord *each : d.journal()) {
            const MoneyRecord &r = *each;
            if (r.status != MoneyStatus::Posted || !r.counterparty ||
                r.counterparty->type != CounterpartyType::Supplier || r.counterparty->id != partnerId ||
                (r.operationType != OperationType::SupplierOut && r.operationType != OperationType::SupplierRefundIn &&
                 r.operationType != OperationType::ExpenseOut))
                continue;
            const bool refund = r.direction == Direction::Inflow;
            ReconActEvent e{{}, r.number, {}, Money(), Money()};
            if (refund) {
                // Money back names the payments it returns.
                const QString returned = refundedPayments(d, r);
                e.description = returned.isEmpty()
                                    ? codedText("demo.act.refundVia", {{"account", r.account.name}})
                                    : codedText("demo.act.refundOf", {{"payments", returned}, {"account", r.account.name}});
                e.credit = r.amount;
            } else {
                e.description = codedText("demo.act.payment", {{"method", r.account.name}});
                e.debit = r.amount;
            }
            place(r.date.date(), refund ? -r.amount : r.amount, std::move(e));
        }
        nettings(false);
    }

    std::stable_sort(events.begin(), events.end(),
                     [](const ReconActEvent &a, const ReconActEvent &b) { return a.date < b.date; });
    ReconAct act;
    act.type = type;
    act.counterparty = actParty(*partner);
    act.company = actCompany();
    act.from = DemoFrame::midnight(from);
    act.to = DemoFrame::midnight(to);
    act.opening = opening;
    Money balance = opening;
    for (const ReconActEvent &e : events) {
        balance += e.debit - e.credit;
        ReconLine line;
        line.date = DemoFrame::midnight(e.date);
        line.doc = e.doc;
        line.description = e.description;
        line.debit = e.debit;
        line.credit = e.credit;
        line.balance = balance;
        act.lines.push_back(line);
        act.debit += e.debit;
        act.credit += e.credit;
    }
    act.closing = balance;
    act.closingSide = demoClosingSide(balance);
    act.status = ReconStatus::Preview;
    act.signNote = codedText("demo.act.signNote");
    return act;
}

ReconAct &savedReconAct(DemoFrame &d, qint64 id)
{
    for (ReconAct &a : d.pack.reconActs)
        if (a.id == id)
            return a;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Akt topilmadi"), 404);
}

ReconEvent reconActEventNow(const DemoFrame &d)
{
    ReconEvent e;
    e.at = d.now();
    return e;
}

// The requisites of a side as the act prints them: the name, then the tax number, the phone, the
// address, the bank and the account when the books hold them; a side whose address and bank the books
// do not hold says so instead of a made-up one.
QStringList actPartyLines(const QString &name, const OrderedMap<QString> &requisites, const char *bankKey,
                          const char *accountKey)
{
    const auto value = [&requisites](const char *key) {
        return requisites.value(QString::fromLatin1(key)).value_or(QString());
    };
    QStringList lines{name};
    if (!value("inn").isEmpty())
        lines << orv::tr("demo.doc.party.inn", {{"inn", value("inn")}});
    if (!value("phone").isEmpty())
        lines << orv::tr("demo.doc.party.phone", {{"phone", value("phone")}});
    if (!value("address").isEmpty())
        lines << orv::tr("demo.doc.party.address", {{"address", value("address")}});
    if (!value(bankKey).isEmpty())
        lines << orv::tr("demo.doc.party.bank", {{"bank", value(bankKey)}, {"mfo", value("mfo")}});
    if (!value(accountKey).isEmpty())
        lines << orv::tr("demo.doc.party.account", {{"account", value(accountKey)}});
    if (value("address").isEmpty() && value(bankKey).isEmpty())
        lines << orv::tr("demo.doc.party.noRequisites");
    return lines;
}

// An amount of the act, kopecks always written, as both sides compare them: "1 837 037 036,70",
// "0,00".
QString actAmount(const Money &amount)
{
    const QString shown = Fmt::amount(amount);
    return amount.tiyinAbs() == 0 ? shown + QStringLiteral(",00") : shown;
}

QString actCell(const Money &amount)
{
    return amount.isZero() ? QString() : actAmount(amount);
}

// What a line of the act was, in the language the act is printed in: the words are made from the
// document the line names at print time, so a reprint reads in the reader's language. A line whose
// document the books no longer name keeps the words it was saved with.
QString actLineWords(const DemoFrame &d, const ReconAct &act, const ReconLine &line)
{
    const bool supplier = act.type == u"supplier";
    if (!supplier) {
        for (const FakeOrder &o : d.ledger.orders)
            if (o.number == line.doc && o.custId == act.counterparty.id)
                return orv::tr("demo.act.sale", {{"item", o.item}});
    } else {
        for (const FakePo &p : d.ledger.pos)
            if (p.number == line.doc && p.suppId == act.counterparty.id)
                return orv::tr("demo.act.goods", {{"item", p.item}});
    }
    for (const Netting &n : d.pack.nettings) {
        const qint64 party = supplier ? n.supplier.id : n.customer.id;
        if (n.number == line.doc && party == act.counterparty.id)
            return orv::tr(n.isReversal() ? "demo.doc.act.nettingReversal" : "demo.doc.act.netting",
                           {{"party", supplier ? n.customer.name : n.supplier.name}});
    }
    for (const MoneyRecord *record : d.journal()) {
        const MoneyRecord &r = *record;
        if (r.number != line.doc || !r.counterparty || r.counterparty->id != act.counterparty.id)
            continue;
        if (!supplier)
            return r.direction == Direction::Outflow
                       ? orv::tr("demo.act.refund")
                       : orv::tr("demo.act.payment", {{"method", demoMethodLabel(r.method)}});
        if (r.direction == Direction::Outflow)
            return orv::tr("demo.act.payment", {{"method", r.account.name}});
        const QString returned = refundedPayments(d, r);
        return returned.isEmpty()
                   ? orv::tr("demo.act.refundVia", {{"account", r.account.name}})
                   : orv::tr("demo.act.refundOf", {{"payments", returned}, {"account", r.account.name}});
    }
    return readableText(line.description);
}

// The act a bookkeeper signs: both parties' requisites, the operations as each side books them (the
// other side's debit is our credit), the balances and turnovers, the closing balance in words, who
// owes whom and the places to sign and stamp.
QByteArray reconActDocument(const DemoFrame &d, const ReconAct &act)
{
    const QString firm = act.company.value(QStringLiteral("name")).value_or(QString());
    const QString partner = act.counterparty.name;
    const QString from = Fmt::date(act.from);
    const QString to = Fmt::date(act.to);
    PdfDocument doc(orv::tr("demo.doc.act.title", {{"number", act.number}}));
    doc.setInfo({firm, d.now()});
    doc.text(
        orv::tr("demo.doc.act.heading", {{"from", from}, {"to", to}, {"firm", firm}, {"partner", partner}}));
    doc.space(8);
    doc.columns({actPartyLines(firm, act.company, "bank", "account"),
                 actPartyLines(partner, act.counterparty.requisites, "bank_name", "bank_account")});
    doc.space(10);
    doc.columns({{orv::tr("demo.doc.act.side", {{"name", firm}})},
                 {orv::tr("demo.doc.act.side", {{"name", partner}})}});
    doc.space(2);

    const QString date = orv::tr("demo.doc.col.date");
    const QString document = orv::tr("demo.doc.col.doc");
    const QString debit = orv::tr("demo.doc.col.debit");
    const QString credit = orv::tr("demo.doc.col.credit");
    const QList<PdfColumn> columns{{date, 0.95, false, true}, {document, 1.5}, {debit, 1.0, true}, {credit, 1.0, true},
                                   {date, 0.95, false, true}, {document, 1.5}, {debit, 1.0, true}, {credit, 1.0, true}};
    // A balance stands on the debit side of whoever is owed: ours when the partner owes us. A zero
    // balance is written as one, on our debit side and theirs.
    const auto balanceRow = [](const QString &label, const Money &balance) {
        const QString ours = actAmount(balance.abs());
        const bool zero = balance.isZero();
        return PdfRow{{label, QString(), balance.isPositive() || zero ? ours : QString(),
                       balance.isNegative() ? ours : QString(), label, QString(),
                       balance.isNegative() || zero ? ours : QString(), balance.isPositive() ? ours : QString()},
                      true,
                      {2, 1, 1, 1, 2}};
    };
    std::vector<PdfRow> rows;
    rows.push_back(balanceRow(orv::tr("demo.doc.act.openingRow"), act.opening));
    for (const ReconLine &line : act.lines) {
        const QString day = line.date ? Fmt::date(*line.date) : QStringLiteral("—");
        // The number on its own line, so it never breaks; what it was below it.
        const QString words = actLineWords(d, act, line);
        const QString doc = words.isEmpty() ? line.doc : line.doc + u'\n' + words;
        rows.push_back(PdfRow{{day, doc, actCell(line.debit), actCell(line.credit), day, doc,
                               actCell(line.credit), actCell(line.debit)}});
    }
    const QString turnover = orv::tr("demo.doc.act.turnover");
    rows.push_back(PdfRow{{turnover, QString(), actAmount(act.debit), actAmount(act.credit), turnover,
                           QString(), actAmount(act.credit), actAmount(act.debit)},
                          true,
                          {2, 1, 1, 1, 2}});
    rows.push_back(balanceRow(orv::tr("demo.doc.act.closingRow"), act.closing));
    doc.table(columns, rows);
    doc.space(8);

    // The closing balance in words, who owes whom and the places to sign stay on one page with the
    // act's last figures.
    doc.closing([&] {
        doc.text(orv::tr("demo.doc.act.closingWords",
                         {{"amount", actAmount(act.closing.abs()) + QChar(Fmt::kNbsp) + Fmt::currency()},
                          {"words", demoAmountInWords(act.closing, L10n::lang())}}));
        if (act.closing.isZero())
            doc.text(orv::tr("demo.doc.act.settled", {{"date", to}}));
        else
            doc.text(orv::tr("demo.doc.act.owes", {{"date", to},
                                                   {"debtor", act.closing.isPositive() ? partner : firm},
                                                   {"creditor", act.closing.isPositive() ? firm : partner},
                                                   {"amount", actAmount(act.closing.abs()) +
                                                                  QChar(Fmt::kNbsp) + Fmt::currency()}}));
        // The note the act carries, in the document's language rather than the one it was saved in.
        doc.note(orv::tr("demo.act.signNote"));
        doc.space(6);
        const QString director = orv::tr("demo.doc.role.director");
        const QString accountant = orv::tr("demo.doc.role.accountant");
        doc.signatures({firm + u'\n' + director, partner + u'\n' + director}, true);
        doc.signatures({accountant, accountant}, false);
    });
    return doc.bytes();
}

} // namespace

QCoro::Task<ReconAct> DemoReceivablesApi::reconActPreview(QDate from, qint64 counterpartyId, QDate to,
                                                          QString counterpartyType)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("accounting.receivables.view"));
    d.pack.event(QStringLiteral("act.preview:%1:%2").arg(counterpartyType).arg(counterpartyId));
    co_return buildReconAct(d, counterpartyType, counterpartyId, from, to);
}

QCoro::Task<ReconAct> DemoReceivablesApi::createReconAct(QDate from, qint64 counterpartyId, WriteKey writeKey,
                                                         QDate to, QString counterpartyType)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    const Json request = demoRequest(from, counterpartyId, to, counterpartyType);
    co_return d.idempotent<ReconAct>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("accounting.receivables.manage"));
        d.pack.event(QStringLiteral("act.create:%1:%2").arg(counterpartyType).arg(counterpartyId));
        ReconAct act = buildReconAct(d, counterpartyType, counterpartyId, from, to);
        act.id = d.pack.nextId();
        act.number = demoDocNumber(QStringLiteral("AS-"), demoPackToday(d).year(),
                                   qint64(d.pack.reconActs.size()) + 1);
        act.status = ReconStatus::Draft;
        act.createdBy = d.me().name;
        act.createdAt = d.now();
        act.events = {reconActEventNow(d)};
        d.pack.reconActs.push_back(act);
        return act;
    });
}

QCoro::Task<Paged<ReconAct>> DemoReceivablesApi::reconActs(ListQuery query)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const std::optional<QString> type = query.f(QStringLiteral("type"));
    std::optional<qint64> partner;
    if (const std::optional<QString> text = query.f(QStringLiteral("counterparty_id"))) {
        bool ok = false;
        const qint64 id = text->toLongLong(&ok);
        if (ok)
            partner = id;
    }
    std::vector<ReconAct> rows;
    for (auto it = d.pack.reconActs.rbegin(); it != d.pack.reconActs.rend(); ++it)
        if ((!type || it->type == *type) && (!partner || it->counterparty.id == *partner))
            rows.push_back(*it);
    query.page = std::max(query.page, 1);
    co_return d.paginate(rows, query);
}

QCoro::Task<ReconAct> DemoReceivablesApi::reconAct(qint64 id)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    // A copy: QCoro moves from a non-const lvalue given to co_return, which would empty the stored act.
    const ReconAct copy = savedReconAct(d, id);
    co_return copy;
}

QCoro::Task<ReconAct> DemoReceivablesApi::updateReconAct(qint64 id, QString comment,
                                                         std::optional<Money> counterpartyClosing,
                                                         WriteKey writeKey, ReconStatus status)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const Json request = demoRequest(id, comment, counterpartyClosing, status);
    co_return d.idempotent<ReconAct>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("accounting.receivables.manage"));
        ReconAct &act = savedReconAct(d, id);
        if (!demoActTransitionAllowed(act.status, status)) {
            const QString from = code(act.status);
            const QString to = code(status);
            Json details = Json::object();
            details["from"] = from.toStdString();
            details["to"] = to.toStdString();
            throw demoError(QStringLiteral("ACT_INVALID_TRANSITION"),
                           QStringLiteral("Akt holati «") + from + QStringLiteral("» dan «") + to +
                               QStringLiteral("» ga oʻtmaydi"),
                           409, std::move(details));
        }
        DemoFrame::checkTextLength(comment, QStringLiteral("comment"));
        if (status == ReconStatus::Disputed && (!counterpartyClosing || comment.trimmed().size() < 3))
            throw demoPackInvalid(counterpartyClosing ? QStringLiteral("comment") : QStringLiteral("counterparty_closing"),
                                 QStringLiteral("Farq boʻlsa — qarama-qarshi tomon qoldigʻi va izoh majburiy"));
        if (status == ReconStatus::Confirmed && counterpartyClosing && *counterpartyClosing != act.closing)
            throw demoError(QStringLiteral("ACT_CLOSING_MISMATCH"),
                           QStringLiteral("Tasdiqlangan qoldiq bizning qoldiqqa teng emas — «Farq bor» holatini "
                                          "tanlang"),
                           409);
        const std::optional<Money> closing = counterpartyClosing ? counterpartyClosing : act.counterpartyClosing;
        ReconAct next = act;
        next.status = status;
        next.counterpartyClosing = closing;
        next.difference = closing ? std::optional<Money>(act.closing - *closing) : std::nullopt;
        next.comment = comment;
        next.currency = QStringLiteral("UZS");
        next.checkOk = true;
        next.stale = false;
        next.snapshotOk = true;
        next.events.push_back(reconActEventNow(d));
        act = next;
        d.pack.event(QStringLiteral("act.status:%1:%2").arg(id).arg(code(status)));
        return next;
    });
}

QCoro::Task<QByteArray> DemoReceivablesApi::reconActPdf(qint64 id)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const ReconAct &act = savedReconAct(d, id);
    d.pack.event(QStringLiteral("act.pdf:%1").arg(id));
    d.names(demoAuditObject(act));
    co_return reconActDocument(d, act);
}

} // namespace orv
