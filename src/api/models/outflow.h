#pragma once

#include "api/json.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// An outflow waiting for confirmation on a phone; polled until it is final.
struct OutflowConfirmation
{
    QString opLabel;
    // "pending", then "approved", "rejected", "cancelled", "expired" or "failed".
    QString status = QStringLiteral("pending");
    std::optional<Money> amount;
    std::optional<AccountRef> account;
    QString subject;
    qint64 secondsLeft = 0;
    std::optional<QString> errorCode;
    std::optional<QString> note;

    // Throws BadAmountException for an unreadable amount.
    static OutflowConfirmation fromJson(const Json &json);

    bool isPending() const { return status == u"pending"; }
    bool isApproved() const { return status == u"approved"; }
    bool isFinal() const { return !isPending(); }
};

// The body that creates a customer.
struct CustomerDraft
{
    // "company" or "individual".
    QString type;
    // The requisites as entered, by field key, in the form's order.
    OrderedMap<QString> fields;
    // The requisites were filled from the tax-number registry.
    bool innVerified = false;

    // "type", the non-blank fields trimmed, then "inn_verified": true only when set.
    Json toJson() const;
};

// The body that creates a supplier.
struct SupplierDraft
{
    QString name;
    std::optional<QString> inn;
    bool innVerified = false;
    std::optional<QString> director;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> bank;
    std::optional<QString> account;
    std::optional<QString> mfo;
    std::optional<QString> oked;
    std::optional<QString> vatCode;

    // "name" always; every other member only when present and not empty.
    Json toJson() const;
};

// The tax-number registry's answer: the requisites it knows and the fields it vouches for.
struct InnInfo
{
    // Members whose value is a non-empty text, in the answer's order.
    OrderedMap<QString> values;
    QStringList locked;

    static InnInfo fromJson(const Json &json);

    std::optional<QString> operator[](const QString &key) const { return values.value(key); }
};

} // namespace orv
