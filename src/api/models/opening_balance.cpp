/*
 * Reads the opening balance document from the server's JSON and builds the body that saves one.
 * Reading runs from OpeningDoc::fromJson down to OpeningLine::fromJson for the entries of "lines";
 * writing runs from openingBalanceSaveBody down to OpeningLineInput::toJson. The two directions
 * use separate line types, so the name, "ref_type" and system amount that were read are not sent
 * back.
 */
#include "api/models/opening_balance.h"

#include "api/json_rules.h"
#include "money/format.h"
#include "platform/clock.h"

namespace orv {

namespace {

// The wire form of a calendar day, from the value's own fields.
std::string iso(const QDate &day)
{
    return Fmt::iso(day).toStdString();
}

} // namespace

OpeningLine OpeningLine::fromJson(const Json &json)
{
    OpeningLine l;
    l.kind = parse<OpeningKind>(jr::at(json, "kind"));
    l.refType = jr::s(jr::at(json, "ref_type"));
    l.refId = jr::i(jr::at(json, "ref_id"));
    l.name = jr::s(jr::at(json, "name"));
    l.systemAmount = jr::m(jr::at(json, "system_amount"));
    l.actualAmount = jr::mn(jr::at(json, "actual_amount"));
    // Not kept (it follows from the two amounts), but a garbled amount is still a garbled answer.
    (void)jr::mn(jr::at(json, "difference"));
    l.reason = jr::s(jr::at(json, "reason"));
    return l;
}

// The kind is part of the key because ids may repeat between kinds: customer 7 and supplier 7 give
// "customer:7" and "supplier:7". refType takes no part.
QString OpeningLine::key() const
{
    return code(kind) + u':' + QString::number(refId);
}

OpeningDoc OpeningDoc::fromJson(const Json &json)
{
    OpeningDoc d;
    d.id = jr::in(jr::at(json, "id"));
    d.asOf = jr::dt(jr::at(json, "as_of")).value_or(Clock::current().now());
    d.status = jr::s(jr::at(json, "status"), QStringLiteral("proposal"));
    for (const Json &line : jr::list(jr::at(json, "lines")))
        d.lines.append(OpeningLine::fromJson(line));
    const Json &preparedBy = jr::at(json, "prepared_by");
    d.preparedBy = jr::name(preparedBy);
    // A value that is no object leaves preparedById empty instead of giving a made-up id.
    if (preparedBy.is_object())
        d.preparedById = jr::in(jr::at(preparedBy, "id"));
    d.approvedBy = jr::name(jr::at(json, "approved_by"));
    d.approvedAt = jr::dt(jr::at(json, "approved_at"));
    d.note = jr::s(jr::at(json, "note"));
    return d;
}

// A "proposal" is neither draft nor approved, so !approved() does not imply isDraft().
bool OpeningDoc::isDraft() const
{
    return status == u"draft";
}

bool OpeningDoc::approved() const
{
    return status == u"approved";
}

Json OpeningLineInput::toJson() const
{
    Json j = Json::object();
    j["kind"] = std::string(codeView(kind));
    j["ref_id"] = refId;
    j["actual_amount"] = moneyToJson(actualAmount);
    if (!reason.isEmpty())
        j["reason"] = reason.toStdString();
    return j;
}

Json openingBalanceSaveBody(const QDate &asOf, const QString &note, const QList<OpeningLineInput> &lines)
{
    Json body = Json::object();
    body["as_of"] = iso(asOf);
    if (!note.isEmpty())
        body["note"] = note.toStdString();
    Json list = Json::array();
    for (const OpeningLineInput &line : lines)
        list.push_back(line.toJson());
    // An empty list still sends "lines", as an empty array.
    body["lines"] = std::move(list);
    return body;
}

} // namespace orv
