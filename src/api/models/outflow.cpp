/*
 * Decodes the state of an outflow confirmation and the tax-number registry's answer, and builds
 * the bodies that create a customer or a supplier. The readers keep an absent value apart from an
 * empty or zero one where the model has an optional. The writers leave blank members out of the
 * body.
 */
#include "api/models/outflow.h"

#include "api/json_rules.h"
#include "l10n/text_rules.h"

namespace orv {

namespace {

// An absent value and an empty one end the same way, with no key in the body. Only truly empty
// text is dropped here; unlike CustomerDraft, nothing is trimmed, so " " is sent.
void putIfNotEmpty(Json &body, const char *key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        body[key] = utf8(*value);
}

} // namespace

OutflowConfirmation OutflowConfirmation::fromJson(const Json &json)
{
    OutflowConfirmation r;
    r.opLabel = jr::s(jr::at(json, "op_label"));
    r.status = jr::s(jr::at(json, "status"), QStringLiteral("pending"));
    const Json &amount = jr::at(json, "amount");
    // Checked before jr::m so that an answer without an amount stays empty and cannot be taken for
    // a zero amount.
    if (!amount.is_null())
        r.amount = jr::m(amount);
    const Json &account = jr::at(json, "account");
    if (account.is_object())
        r.account = AccountRef::fromJson(account);
    r.subject = jr::s(jr::at(json, "subject"));
    r.secondsLeft = jr::i(jr::at(json, "seconds_left"));
    const Json &errorCode = jr::at(json, "error_code");
    if (!errorCode.is_null())
        r.errorCode = jr::s(errorCode);
    const Json &note = jr::at(json, "note");
    if (!note.is_null())
        r.note = jr::s(note);
    return r;
}

Json CustomerDraft::toJson() const
{
    Json body = Json::object();
    body["type"] = utf8(type);
    // Runs after "type" is set and writes into the same object, so the field keys must not repeat
    // "type". A value of " 123 " is sent as "123", and one of only spaces is left out.
    for (const auto &[key, value] : fields) {
        const QStringView trimmed = ecmaTrimmed(value);
        if (!trimmed.isEmpty())
            body[utf8(key)] = utf8(trimmed.toString());
    }
    if (innVerified)
        body["inn_verified"] = true;
    return body;
}

Json SupplierDraft::toJson() const
{
    Json body = Json::object();
    body["name"] = utf8(name);
    putIfNotEmpty(body, "inn", inn);
    if (innVerified)
        body["inn_verified"] = true;
    putIfNotEmpty(body, "director", director);
    putIfNotEmpty(body, "phone", phone);
    putIfNotEmpty(body, "address", address);
    putIfNotEmpty(body, "bank", bank);
    putIfNotEmpty(body, "account", account);
    putIfNotEmpty(body, "mfo", mfo);
    putIfNotEmpty(body, "oked", oked);
    putIfNotEmpty(body, "vat_code", vatCode);
    return body;
}

InnInfo InnInfo::fromJson(const Json &json)
{
    InnInfo r;
    if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            // Numbers, nulls and nested values are skipped, which also keeps the "locked" array
            // out of values.
            if (!it.value().is_string())
                continue;
            const QString text = jr::textForm(it.value());
            if (!text.isEmpty())
                r.values.insert(QString::fromStdString(it.key()), text);
        }
    }
    const Json &locked = jr::at(json, "locked");
    // Entries are not matched against values, so a locked field may have no value there.
    if (locked.is_array())
        for (const Json &item : locked)
            r.locked.append(jr::textForm(item));
    return r;
}

} // namespace orv
