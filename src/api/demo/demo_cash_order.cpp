// The demo's cash orders: the printed order of one cash entry, a money-in order for cash that came in
// and a money-out order for cash that left, as a cash desk keeps them.

#include "api/demo/demo_firm.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_money_api.h"
#include "api/demo/demo_pdf.h"
#include "api/demo/demo_texts.h"
#include "api/demo/demo_words.h"
#include "api/labels.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"

namespace orv {

namespace {

// The other party as the books hold it: the name with its tax number and phone when they are known,
// "not stated" when the entry names nobody.
QString cashOrderParty(const DemoFrame &d, const MoneyRecord &r)
{
    if (!r.counterparty || r.counterparty->name.trimmed().isEmpty())
        return orv::tr("demo.doc.order.none");
    const CounterpartyRef &ref = *r.counterparty;
    const Counterparty *known = nullptr;
    if (ref.id && ref.type == CounterpartyType::Customer)
        known = d.ledger.customer(*ref.id);
    else if (ref.id && ref.type == CounterpartyType::Supplier)
        known = d.ledger.supplier(*ref.id);
    QStringList parts{demoNameShown(ref.name)};
    if (known && !known->inn.isEmpty())
        parts << orv::tr("demo.doc.party.inn", {{"inn", known->inn}});
    const QString phone = known && !known->phone.isEmpty() ? known->phone : ref.phone.value_or(QString());
    if (!phone.isEmpty())
        parts << orv::tr("demo.doc.party.phone", {{"phone", phone}});
    return parts.join(QStringLiteral(", "));
}

// The basis: what the entry was, then its comment when the comment says something the label does not
// (a comment the demo wrote may read just as the label does in one language and not in another).
QString cashOrderBasis(const MoneyRecord &r)
{
    const QString label = FakeData::recordLabel(r);
    // A comment the demo wrote is kept coded: the order prints it in its own language.
    const QString comment = readableText(r.comment).trimmed();
    if (comment.isEmpty() || comment.compare(label, Qt::CaseInsensitive) == 0)
        return label;
    return label + QStringLiteral(" — ") + comment;
}

QByteArray cashOrderDocument(const DemoFrame &d, const MoneyRecord &r, CashOrderKind kind)
{
    // The order is the one of the way the cash moved: a reversal of money in is money out, written
    // for the amount that left, in figures and in words alike.
    const bool in = kind == CashOrderKind::MoneyIn;
    const Money amount = r.amount.abs();
    const DemoFirm &firm = demoFirm();
    PdfDocument doc(orv::tr(in ? "demo.doc.order.in.title" : "demo.doc.order.out.title", {{"number", r.number}}));
    doc.setInfo({firm.name, d.now()});
    const QString via =
        r.source == QLatin1String("click") ? orv::tr("a.money.clickAuto") : label(r.method);
    doc.fields({
        {orv::tr("demo.doc.order.firm"),
         firm.name + QStringLiteral(", ") + orv::tr("demo.doc.party.inn", {{"inn", firm.inn}})},
        {orv::tr("demo.doc.order.date"), Fmt::date(r.date)},
        {orv::tr(in ? "demo.doc.order.from" : "demo.doc.order.to"), cashOrderParty(d, r)},
        {orv::tr("demo.doc.order.basis"), cashOrderBasis(r)},
        {orv::tr("demo.doc.order.account"), r.account.name},
        {orv::tr("demo.doc.order.method"), via},
        {orv::tr("demo.doc.order.amount"), Fmt::som(amount)},
        {orv::tr("demo.doc.order.words"), demoAmountInWords(amount, L10n::lang())},
    });
    doc.space(14);
    // A money-in order is signed by the chief accountant and the cashier who took the money; a
    // money-out order by the head, the chief accountant, the cashier who paid and whoever received it.
    if (in)
        doc.signatureLines({orv::tr("demo.doc.role.accountant"), orv::tr("demo.doc.role.cashierIn")});
    else
        doc.signatureLines({orv::tr("demo.doc.role.director"), orv::tr("demo.doc.role.accountant"),
                            orv::tr("demo.doc.role.cashierOut"), orv::tr("demo.doc.role.recipient")});
    return doc.bytes();
}

} // namespace

QCoro::Task<QByteArray> DemoMoneyApi::receiptPdf(qint64 id)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    const MoneyRecord *r = d.record(id);
    if (!r)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Yozuv topilmadi"), 404);
    d.requireCashbox(r->account);
    // Only cash that came into or left a cash desk has an order: a bank account's money has its bank
    // statement, a card payment its slip.
    const std::optional<CashOrderKind> kind = cashOrderKind(*r);
    if (!kind)
        throw demoError(QStringLiteral("NOT_A_CASH_ENTRY"), orv::tr("demo.doc.order.notCash"), 409);
    // The order leaves the books as a file: the trail names the entry it prints.
    demo().names(demoAuditObject(*r));
    // The order speaks the request's language; names the firm typed stay as typed.
    co_return cashOrderDocument(d, *r, *kind);
}

} // namespace orv
