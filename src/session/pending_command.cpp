/*
 * Turns a stored money command into JSON and back, and tells by its operation name whether it can
 * be sent again. Reading insists on the key and the operation and is lenient about the rest: an
 * amount, user or time that does not read is left unset and the command is still kept. toJson
 * writes the field names fromJson looks for, so a name must change in both or stored commands lose
 * that field.
 */
#include "session/pending_command.h"

#include "api/json_rules.h"
#include "money/firm_clock.h"

#include <array>
#include <limits>

namespace orv {

namespace {

// An integer as the stored JSON holds it: an integer number, or a text of digits. Reals are not ids.
std::optional<qint64> strictInt(const Json &v)
{
    // Tested before is_number_integer, which is also true for unsigned numbers;
    // 9223372036854775808 would otherwise wrap to a negative id.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

QString textOf(const Json &v)
{
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// Each name here has a branch in PendingCommands::rebuild. One added here alone would be offered
// for resending and then end in a State error.
constexpr std::array<const char *, 11> kResendable = {
    "money.create", "owner_money",    "transfer",       "expense.create",    "expense.pay",
    "salary.pay",   "advance.give",   "advance.return", "payroll.pay_batch", "shift.diff_approve",
    "referral.settle",
};

} // namespace

std::optional<PendingCommand> PendingCommand::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    PendingCommand c;
    // textOf gives empty text for anything but a string, so a numeric key is refused just like a
    // missing one.
    c.key = textOf(jr::at(json, "key"));
    c.op = textOf(jr::at(json, "op"));
    if (c.key.isEmpty() || c.op.isEmpty())
        return std::nullopt;
    c.title = textOf(jr::at(json, "title"));
    const Json &amount = jr::at(json, "amount");
    if (!amount.is_null())
        c.amount = Money::tryParse(jr::textForm(amount));
    c.userId = strictInt(jr::at(json, "user_id"));
    const Json &created = jr::at(json, "created_at");
    if (created.is_string())
        c.createdAt = jr::dt(created);
    const Json &args = jr::at(json, "args");
    if (args.is_object())
        c.args = args;
    return c;
}

Json PendingCommand::toJson() const
{
    Json out = Json::object();
    out["key"] = key.toStdString();
    out["op"] = op.toStdString();
    out["title"] = title.toStdString();
    // Unset optional fields are left out, not written as null.
    if (amount)
        out["amount"] = amount->toDecimalString().toStdString();
    if (userId)
        out["user_id"] = *userId;
    // Written as firm clock time to the millisecond, with no zone in the text.
    if (createdAt)
        out["created_at"] = firmClock(*createdAt).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
    out["args"] = args.is_object() ? args : Json::object();
    return out;
}

// Key, operation and arguments stay the same, so a resend of the copy still carries the original
// idempotency key.
PendingCommand PendingCommand::copyWith(QDateTime createdAt_, std::optional<qint64> userId_) const
{
    PendingCommand c = *this;
    c.createdAt = std::move(createdAt_);
    if (userId_)
        c.userId = userId_;
    return c;
}

bool PendingCommand::resendable() const
{
    const QByteArray name = op.toUtf8();
    for (const char *r : kResendable)
        if (name == r)
            return true;
    return false;
}

const char *pendingStateKey(PendingState state)
{
    switch (state) {
    case PendingState::Done:
        return "pending.done";
    case PendingState::NotDone:
        return "pending.notDone";
    case PendingState::Unknown:
        return "pending.unknown";
    case PendingState::Approval:
        return "pending.approval";
    case PendingState::Processing:
        return "pending.processing";
    }
    // Reached only by a value outside the enumerators; it reads as an unknown state.
    return "pending.unknown";
}

PendingCommandError::PendingCommandError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
{
}

} // namespace orv
