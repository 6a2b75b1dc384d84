/*
 * Decodes expenses, their short form in supplier debts, categories and counterparties from the
 * server's JSON, and derives the few texts shown for them. Each fromJson stands alone and fills in
 * defaults for absent fields, so callers get a complete struct. Counterparty is then turned into a
 * reference for money entries by ref() and into a picker line by note(). The note is translated
 * when it is called, so it must be asked for again after a change of language.
 */
#include "api/models/expenses.h"

#include "api/json_rules.h"
#include "l10n/tr.h"
#include "platform/clock.h"

namespace orv {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

QString tinText(const QString &inn)
{
    return tr("c.model.tin", {{QStringLiteral("inn"), inn}});
}

} // namespace

Expense Expense::fromJson(const Json &json)
{
    Expense e;
    e.id = jr::i(jr::at(json, "id"));
    e.category = Ref::maybe(jr::at(json, "category")).value_or(Ref{});
    e.amount = jr::m(jr::at(json, "amount"));
    e.paid = jr::m(jr::at(json, "paid"));
    e.remaining = jr::m(jr::at(json, "remaining"));
    e.paymentStatus = parse<SettleStatus>(jr::at(json, "payment_status"));
    // The fallback reads the clock, so decoding the same undated JSON twice can give two different
    // dates.
    auto date = jr::dt(jr::at(json, "date"));
    e.date = date ? *date : Clock::current().now();
    e.dueDate = jr::dt(jr::at(json, "due_date"));
    e.supplier = Ref::maybe(jr::at(json, "supplier"));
    e.description = jr::s(jr::at(json, "description"));
    // The remaining amount and the status must be read before "payable" is settled below, because
    // its fallback tests both. With 500 remaining, an empty status or "approved" gives true and
    // another status gives false; with nothing remaining it is false.
    e.status = jr::s(jr::at(json, "status"));
    // The payments are not kept, but a payment with a broken amount makes the expense untrustworthy.
    const Json &payments = jr::at(json, "payments");
    // Only the amounts of object entries are checked; a "payments" that is not an array, or an
    // entry that is not an object, is passed over.
    if (payments.is_array())
        for (const Json &p : payments)
            if (p.is_object())
                jr::m(jr::at(p, "amount"));
    // A "payable" the server sends decides, even as null; otherwise an approved (or unreviewed)
    // expense with something left is payable.
    if (jr::has(json, "payable"))
        e.payable = jr::b(jr::at(json, "payable"));
    else
        e.payable = e.remaining.isPositive() && (e.status.isEmpty() || e.status == u"approved");
    return e;
}

QString Expense::number() const
{
    return QStringLiteral("XAR-") + QString::number(id);
}

SupplierExpense SupplierExpense::fromJson(const Json &json)
{
    SupplierExpense e;
    e.id = jr::i(jr::at(json, "id"));
    e.amount = jr::m(jr::at(json, "amount"));
    e.paid = jr::m(jr::at(json, "paid"));
    e.remaining = jr::m(jr::at(json, "remaining"));
    e.dueDate = jr::dt(jr::at(json, "due_date"));
    e.description = jr::s(jr::at(json, "description"));
    return e;
}

Category Category::fromJson(const Json &json)
{
    Category c;
    c.id = jr::i(jr::at(json, "id"));
    c.code = jr::s(jr::at(json, "code"));
    c.name = jr::s(jr::at(json, "name"));
    c.direction = parse<Direction>(jr::at(json, "direction"));
    c.group = jr::s(jr::at(json, "group"), QStringLiteral("other"));
    c.requiresComment = jr::b(jr::at(json, "requires_comment"));
    // A category counts as active when the key is missing or null, so only a value that reads as
    // false switches it off.
    const Json &active = jr::at(json, "is_active");
    c.isActive = active.is_null() || jr::b(active);
    c.usedCount = jr::i(jr::at(json, "used_count"));
    return c;
}

Counterparty Counterparty::fromJson(const Json &json)
{
    Counterparty c;
    c.type = parse<CounterpartyType>(jr::at(json, "type"));
    c.id = jr::i(jr::at(json, "id"));
    c.name = jr::s(jr::firstOf(json, {"name", "full_name", "company_name"}));
    c.phone = jr::s(jr::at(json, "phone"));
    c.inn = jr::s(jr::at(json, "inn"));
    c.kind = jr::s(jr::at(json, "kind"));
    c.isBlocked = jr::b(jr::at(json, "is_blocked"));
    // Debt, advance and payment terms stay optional, which keeps "not sent" apart from a real
    // zero.
    c.debt = jr::mn(jr::at(json, "debt"));
    c.advance = jr::mn(jr::at(json, "advance"));
    c.paymentTermsDays = jr::in(jr::at(json, "payment_terms_days"));
    c.position = jr::s(jr::at(json, "position"));
    c.department = jr::s(jr::at(json, "department"));
    c.status = jr::s(jr::at(json, "status"));
    c.percent = jr::sn(jr::at(json, "percent"));
    return c;
}

// Only identity and phone go into the reference; debt, advance, blocking and the note's details
// stay behind with the Counterparty.
CounterpartyRef Counterparty::ref() const
{
    CounterpartyRef r;
    r.type = type;
    r.id = id;
    r.name = name;
    if (!phone.isEmpty())
        r.phone = phone;
    return r;
}

// Picks the details by type: position and department for an employee, the share for an owner, the
// tax number and payment terms for a supplier, and the tax number alone for the rest. Empty
// details are left out.
QString Counterparty::note() const
{
    QStringList parts;
    switch (type) {
    case CounterpartyType::Employee:
        if (!position.isEmpty())
            parts.append(position);
        if (!department.isEmpty())
            parts.append(department);
        break;
    case CounterpartyType::Owner:
        // An owner's note is a single value, so it returns at once without the joining step;
        // without a percent it is empty.
        return percent ? *percent + u'%' : QString();
    case CounterpartyType::Supplier:
        if (!inn.isEmpty())
            parts.append(tinText(inn));
        // Terms of zero or fewer days are not worth a line and are left out like missing ones.
        if (paymentTermsDays && *paymentTermsDays > 0)
            parts.append(tr("c.model.termDays", {{QStringLiteral("days"), *paymentTermsDays}}));
        break;
    default:
        if (!inn.isEmpty())
            parts.append(tinText(inn));
        break;
    }
    // The separator goes only between parts, so one part stands bare and an empty list gives an
    // empty string.
    return parts.join(kSeparator);
}

} // namespace orv
