#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "money/money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orv {

// What an opening balance line is about.
enum class OpeningKind { Cashbox, Bank, Customer, Supplier, Employee };
template<>
struct EnumCodes<OpeningKind>
{
    static constexpr std::array<std::pair<OpeningKind, std::string_view>, 5> table{
        {{OpeningKind::Cashbox, "cashbox"},
         {OpeningKind::Bank, "bank"},
         {OpeningKind::Customer, "customer"},
         {OpeningKind::Supplier, "supplier"},
         {OpeningKind::Employee, "employee"}}};
    static constexpr OpeningKind fallback = OpeningKind::Cashbox;
};

// One balance of the opening document: what the books show and what was entered as actual.
struct OpeningLine
{
    OpeningKind kind = OpeningKind::Cashbox;
    QString refType;
    qint64 refId = 0;
    QString name;
    Money systemAmount;
    std::optional<Money> actualAmount;
    QString reason;

    // Throws BadAmountException when an amount (also the dropped "difference") is unreadable.
    static OpeningLine fromJson(const Json &json);

    // "bank:4": identifies the line within its document.
    QString key() const;
};

// The opening balances of a firm as of its start date: a proposal, a saved draft or approved.
struct OpeningDoc
{
    std::optional<qint64> id;
    QDateTime asOf;
    QString status = QStringLiteral("proposal");
    QList<OpeningLine> lines;
    QString preparedBy;
    std::optional<qint64> preparedById;
    QString approvedBy;
    std::optional<QDateTime> approvedAt;
    QString note;

    // A missing or unreadable "as_of" gives the current time (Clock).
    static OpeningDoc fromJson(const Json &json);

    bool isDraft() const;
    bool approved() const;
};

// One line of the save request.
struct OpeningLineInput
{
    OpeningKind kind = OpeningKind::Cashbox;
    qint64 refId = 0;
    Money actualAmount;
    QString reason;

    // {"kind", "ref_id", "actual_amount", and "reason" only when not empty}.
    Json toJson() const;
};

// The save request's body: {"as_of", "note" only when not empty, "lines"}.
Json openingBalanceSaveBody(const QDate &asOf, const QString &note, const QList<OpeningLineInput> &lines);

} // namespace orv
