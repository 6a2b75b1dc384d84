/*
 * Reads and writes the register row of a contract and answers a few questions about it: the name
 * for its PDF, whether that PDF exists and whether its amount differs from the contract's own.
 * Reading flattens the "customer", "order" and "manager" objects into one ContractRow, and writing
 * nests them again. Where the server gave no payment label, writing fills in a fixed Uzbek one
 * chosen by the payment state.
 */
#include "api/models/contracts.h"

#include "api/json_rules.h"
#include "api/safe_file_name.h"
#include "l10n/tr.h"

namespace orv {

namespace {



} // namespace

QString builtInLabel(ContractPaymentState state)
{
    // There is no default branch, so a compiler with switch warnings on can point out a newly
    // added state. The empty text after the switch is reached only by a value outside the enum.
    switch (state) {
    case ContractPaymentState::Paid:
        return QStringLiteral("Toʻlangan");
    case ContractPaymentState::Partial:
        return QStringLiteral("Qisman toʻlangan");
    case ContractPaymentState::Unpaid:
        return QStringLiteral("Toʻlanmagan");
    case ContractPaymentState::Cancelled:
        return QStringLiteral("Bekor qilingan");
    }
    return {};
}

ContractRow ContractRow::fromJson(const Json &json)
{
    const Json customer = jr::map(jr::at(json, "customer"));
    const Json order = jr::map(jr::at(json, "order"));
    ContractRow r;
    r.id = jr::i(jr::at(json, "id"));
    r.number = jr::s(jr::at(json, "number"));
    // Missing version numbers read as 1, the same as the field defaults, so the PDF name then ends
    // in "-v1".
    r.version = jr::i(jr::at(json, "version"), 1);
    r.versionsCount = jr::i(jr::at(json, "versions_count"), 1);
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("ready"));
    r.statusLabel = jr::s(jr::at(json, "status_label"));
    r.templateName = jr::s(jr::at(json, "template"));
    // The generation time stands in for a missing date. Writing uses "date" alone, so a row read
    // back finds its value under the first key.
    r.date = jr::dt(jr::firstOf(json, {"date", "generated_at"}));
    r.firstDate = jr::dt(jr::at(json, "first_date"));
    r.customerId = jr::i(jr::at(customer, "id"));
    r.customerName = jr::s(jr::at(customer, "name"));
    r.customerInn = jr::s(jr::at(customer, "inn"));
    r.orderId = jr::i(jr::at(order, "id"));
    r.orderNumber = jr::s(jr::at(order, "number"));
    r.orderStatus = jr::s(jr::at(order, "status"));
    r.dueDate = jr::dt(jr::at(order, "due_date"));
    r.amount = jr::m(jr::at(json, "amount"));
    r.paid = jr::m(jr::at(json, "paid"));
    r.debt = jr::m(jr::at(json, "debt"));
    // Kept apart from amount and left unset when the server sends none; amountDiffers() relies on
    // that.
    r.contractAmount = jr::mn(jr::at(json, "contract_amount"));
    r.paymentState = parse<ContractPaymentState>(jr::at(json, "payment_state"));
    r.paymentStateLabel = jr::s(jr::at(json, "payment_state_label"));
    // Optional on purpose: a missing path and an empty one stay distinct here, though pdfReady()
    // treats both as no PDF.
    r.pdfPath = jr::sn(jr::at(json, "pdf_path"));
    if (const Json &manager = jr::at(json, "manager"); manager.is_object()) {
        r.managerId = jr::i(jr::at(manager, "id"));
        r.managerName = jr::s(jr::firstOf(manager, {"full_name", "name"}));
    }
    return r;
}

Json ContractRow::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["number"] = number.toStdString();
    j["version"] = version;
    j["versions_count"] = versionsCount;
    j["status"] = status.toStdString();
    j["status_label"] = statusLabel.toStdString();
    j["template"] = templateName.toStdString();
    // Only the calendar day is written, so a row that is written and read again loses the time of
    // day.
    j["date"] = jr::isoDateOrNull(date);
    j["first_date"] = jr::isoDateOrNull(firstDate);

    Json c = Json::object();
    c["id"] = customerId;
    c["name"] = customerName.toStdString();
    c["inn"] = jr::textOrNull(customerInn);
    j["customer"] = std::move(c);

    Json o = Json::object();
    o["id"] = orderId;
    o["number"] = orderNumber.toStdString();
    o["status"] = orderStatus.toStdString();
    o["due_date"] = jr::isoDateOrNull(dueDate);
    j["order"] = std::move(o);

    j["amount"] = moneyToJson(amount);
    j["paid"] = moneyToJson(paid);
    j["debt"] = moneyToJson(debt);
    j["contract_amount"] = contractAmount ? moneyToJson(*contractAmount) : Json();
    j["payment_state"] = std::string(codeView(paymentState));
    // A row written without a server label comes back with the built-in one in paymentStateLabel,
    // so after a round trip the field no longer shows whether the server sent it.
    j["payment_state_label"] =
        (paymentStateLabel.isEmpty() ? builtInLabel(paymentState) : paymentStateLabel).toStdString();
    j["pdf_path"] = pdfPath ? Json(pdfPath->toStdString()) : Json();
    // A manager name without an id is dropped, since the id decides whether the object is written.
    if (managerId) {
        Json m = Json::object();
        m["id"] = *managerId;
        m["full_name"] = managerName.toStdString();
        j["manager"] = std::move(m);
    } else {
        j["manager"] = nullptr;
    }
    return j;
}

QString ContractRow::pdfFileName() const
{
    // The number sits in the middle of the name, so its separators are neutralised before the
    // whole name is checked: otherwise only the part after the last separator would survive.
    QString safeNumber = number;
    // Each separator becomes an underscore: number "12/45" in version 2 gives
    // "shartnoma-12_45-v2.pdf" when the interface is Uzbek.
    for (QChar &c : safeNumber)
        if (c == u'/' || c == u'\\' || c == u':')
            c = u'_';
    // The word for "contract" is the interface language's, like every name a saved file gets.
    const QString stem = orv::tr("contracts.pdf.fileStem");
    const QString name = stem + u'-' + safeNumber + QStringLiteral("-v") + QString::number(version) +
                         QStringLiteral(".pdf");
    return safeFileName(name, QStringLiteral("pdf"), stem);
}

bool ContractRow::pdfReady() const
{
    return pdfPath && !pdfPath->isEmpty();
}

bool ContractRow::amountDiffers() const
{
    // Without a contract amount there is nothing to compare, so the answer is false. A contract
    // amount of 900 against an amount of 1000 gives true.
    return contractAmount && *contractAmount != amount;
}

} // namespace orv
