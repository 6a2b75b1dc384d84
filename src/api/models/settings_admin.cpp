/*
 * Decodes the settings and user-list answers into plain value records and encodes a form's edits
 * into a PATCH body. AccountingSettings::fromJson reads member by member through the jr helpers
 * and hands nested objects to PayWindow and ClickSettings. The way out is separate:
 * SettingsPatch::toJson nests the Click patch and leaves out what was not set, while the copyWith
 * methods build a changed local copy and leave the original alone. Role labels and descriptions
 * are looked up through tr when asked for, so a stored result keeps the language it was made in.
 */
#include "api/models/settings_admin.h"

#include "api/json_rules.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <QHashFunctions>

namespace orv {

namespace {

using jr::text;

// The text form of every item of a list; anything else is an empty list.
using jr::textList;

// An empty view marks a code without a built-in text, and description() tests for it.
// descriptions() passes the result straight to tr, so each code it lists needs a branch here. The
// match is exact: "Director" finds nothing.
std::string_view roleDescriptionKey(const QString &code)
{
    if (code == u"director")
        return "c.roleDesc.director";
    if (code == u"accountant")
        return "c.roleDesc.accountant";
    if (code == u"cashier")
        return "c.roleDesc.cashier";
    return {};
}

} // namespace

std::optional<PayWindow> PayWindow::fromJson(const Json &value)
{
    const auto from = jr::in(jr::at(value, "from_day"));
    const auto to = jr::in(jr::at(value, "to_day"));
    // One unreadable day drops the whole window. AccountingSettings then falls back to 14–16 for
    // salaries and to no window for advances.
    if (!from || !to)
        return std::nullopt;
    return PayWindow{*from, *to, jr::b(jr::at(value, "enforced"))};
}

Json PayWindow::toJson() const
{
    Json out = Json::object();
    out["from_day"] = from;
    out["to_day"] = to;
    out["enforced"] = enforced;
    return out;
}

PayWindow PayWindow::copyWith(const Changes &changes) const
{
    // Each field falls back on its own: changing just "to" to 18 on a 14–16 window gives 14–18.
    // The order of the two days is the caller's to keep.
    return PayWindow{changes.from.value_or(from), changes.to.value_or(to),
                     changes.enforced.value_or(enforced)};
}

QString PayWindow::label() const
{
    if (from == to)
        return tr("c.payWindow.day", {{QStringLiteral("day"), from}});
    return tr("c.payWindow.range", {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}});
}

std::size_t qHash(const PayWindow &w, std::size_t seed) noexcept
{
    // The defaulted operator== compares these same three fields, so equal windows hash alike, as
    // QHash and QSet require.
    return qHashMulti(seed, w.from, w.to, w.enforced);
}

ClickSettings ClickSettings::fromJson(const Json &json)
{
    ClickSettings c;
    c.enabled = jr::b(jr::at(json, "enabled"));
    c.serviceId = jr::s(jr::at(json, "service_id"));
    c.merchantId = jr::s(jr::at(json, "merchant_id"));
    c.merchantUserId = jr::s(jr::at(json, "merchant_user_id"));
    c.returnUrl = jr::s(jr::at(json, "return_url"));
    c.secretKeySet = jr::b(jr::at(json, "secret_key_set"));
    c.bankAccountId = jr::in(jr::at(json, "bank_account_id"));
    const Json &hooks = jr::at(json, "webhook_urls");
    c.prepareUrl = jr::s(jr::at(hooks, "prepare"));
    c.completeUrl = jr::s(jr::at(hooks, "complete"));
    return c;
}

AccountingSettings AccountingSettings::fromJson(const Json &json)
{
    AccountingSettings s;
    s.startDate = jr::dt(jr::firstOf(json, {"start_date", "go_live_date"}));
    s.startDateLocked = jr::b(jr::firstOf(json, {"start_date_locked", "go_live_approved"}));
    // Only a number counts: a text here is an older server's mistake, not a number of days.
    const Json &backdate = jr::at(json, "backdate_days");
    // The quoted text "30" therefore gives 365, which is also the field's own default.
    s.backdateDays = backdate.is_number() ? jr::i(backdate, 365) : 365;
    // The salary window is not optional, so an unreadable one becomes the non-binding 14–16 of the
    // field's default. The advance window stays empty instead, which means there is none.
    s.payWindow = PayWindow::fromJson(jr::at(json, "pay_window")).value_or(PayWindow{14, 16, false});
    s.advanceWindow = PayWindow::fromJson(jr::at(json, "advance_window"));
    s.webEntryBlockedRoles = textList(jr::at(json, "web_entry_blocked_roles"));
    s.webEntryRolesAvailable = textList(jr::at(json, "web_entry_roles_available"));
    s.click = ClickSettings::fromJson(jr::at(json, "click"));
    s.bankAccounts = jr::listOf(jr::at(json, "bank_accounts"), [](const Json &item) {
        return SettingsBankAccount{jr::i(jr::at(item, "id")), jr::s(jr::at(item, "name")),
                                   jr::s(jr::at(item, "bank_name"))};
    });
    const Json &policy = jr::at(json, "due_policy");
    // Member keys exist on objects alone, hence the test; any other form leaves duePolicy empty.
    // Values are kept in their text form, whatever their JSON type.
    if (policy.is_object())
        for (auto it = policy.begin(); it != policy.end(); ++it)
            s.duePolicy.insert(QString::fromStdString(it.key()), jr::textForm(it.value()));
    return s;
}

AccountingSettings AccountingSettings::copyWith(const Changes &changes) const
{
    // Starting from a full copy carries over the fields Changes does not have, such as
    // backdateDays, bankAccounts and duePolicy. An absent start date means "keep", so this method
    // cannot clear one.
    AccountingSettings s = *this;
    if (changes.startDate)
        s.startDate = changes.startDate;
    if (changes.startDateLocked)
        s.startDateLocked = *changes.startDateLocked;
    if (changes.payWindow)
        s.payWindow = *changes.payWindow;
    if (changes.advanceWindow)
        s.advanceWindow = changes.advanceWindow;
    // Has to come after the assignment above, so that clearing wins when a new window is given as
    // well.
    if (changes.clearAdvance)
        s.advanceWindow.reset();
    if (changes.webEntryBlockedRoles)
        s.webEntryBlockedRoles = *changes.webEntryBlockedRoles;
    if (changes.click)
        s.click = *changes.click;
    return s;
}

Json ClickSettingsPatch::toJson() const
{
    Json out = Json::object();
    // These four texts go out even when empty, so the caller must fill the patch with the current
    // values and not just the edited ones.
    out["service_id"] = text(serviceId);
    out["merchant_id"] = text(merchantId);
    out["merchant_user_id"] = text(merchantUserId);
    out["return_url"] = text(returnUrl);
    // A single bullet (U+2022) anywhere is enough to hold the key back, so "••••1234" is not sent.
    // An empty key is left out too; removing the stored key goes through clearSecret.
    if (secretKey && !secretKey->isEmpty() && !secretKey->contains(QChar(0x2022)))
        out["secret_key"] = text(*secretKey);
    if (clearSecret)
        out["clear_secret"] = true;
    if (bankAccountId)
        out["bank_account_id"] = *bankAccountId;
    return out;
}

Json SettingsPatch::toJson() const
{
    Json out = Json::object();
    if (startDate)
        out["start_date"] = text(Fmt::iso(*startDate));
    if (payWindow)
        out["pay_window"] = payWindow->toJson();
    // An explicit null stands for removal, whereas a left-out member says nothing about the
    // window. A given advanceWindow is written after it and replaces the null, the reverse of the
    // precedence in AccountingSettings::copyWith.
    if (clearAdvance)
        out["advance_window"] = nullptr;
    if (advanceWindow)
        out["advance_window"] = advanceWindow->toJson();
    // A set but empty list still goes out, as [], which differs from leaving the member out.
    if (webEntryBlockedRoles) {
        Json roles = Json::array();
        for (const QString &r : *webEntryBlockedRoles)
            roles.push_back(text(r));
        out["web_entry_blocked_roles"] = std::move(roles);
    }
    if (click)
        out["click"] = click->toJson();
    return out;
}

AccountingRole AccountingRole::fromJson(const Json &json)
{
    AccountingRole r;
    r.code = jr::s(jr::at(json, "code"));
    // The code must be read first, because it is the label of a role that comes without one.
    r.label = jr::s(jr::firstOf(json, {"name", "label"}), r.code);
    r.users = jr::i(jr::at(json, "users"));
    return r;
}

QString AccountingRole::description() const
{
    const std::string_view key = roleDescriptionKey(code);
    return key.empty() ? QString() : tr(key);
}

OrderedMap<QString> AccountingRole::descriptions()
{
    OrderedMap<QString> out;
    for (const char *code : {"director", "accountant", "cashier"}) {
        const QString c = QString::fromLatin1(code);
        out.insert(c, tr(roleDescriptionKey(c)));
    }
    return out;
}

std::vector<AccountingRole> AccountingRole::defaults()
{
    std::vector<AccountingRole> out;
    // The label key is built from the code: "cashier" looks up "c.role.cashier". A code added here
    // needs that text, and a branch in roleDescriptionKey if it is to have a description. The user
    // count is 0 because no answer is read.
    for (const char *code : {"director", "accountant", "cashier"})
        out.push_back(AccountingRole{QString::fromLatin1(code), tr(std::string("c.role.") + code), 0});
    return out;
}

AccountingUser AccountingUser::fromJson(const Json &json)
{
    AccountingUser u;
    u.id = jr::i(jr::at(json, "id"));
    u.name = json.is_object() ? jr::name(json) : QString();
    u.username = jr::s(jr::at(json, "username"));
    u.phone = jr::s(jr::at(json, "phone"));
    u.position = jr::s(jr::at(json, "position"));
    // A row without a status counts as active.
    u.status = jr::s(jr::at(json, "status"), QStringLiteral("active"));
    u.roles = jr::listOf(jr::at(json, "roles"), [](const Json &item) {
        const QString code = jr::s(jr::at(item, "code"));
        return AccountingUserRole{code, jr::s(jr::at(item, "name"), code)};
    });
    u.accountingRoles = textList(jr::at(json, "accounting_roles"));
    u.cashboxes = jr::listOf(jr::at(json, "cashboxes"), [](const Json &item) {
        return Ref{jr::i(jr::at(item, "id")), jr::s(jr::at(item, "name"))};
    });
    return u;
}

RoleChange RoleChange::fromJson(const Json &)
{
    return {};
}

} // namespace orv
