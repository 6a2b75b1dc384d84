/*
 * Holds the decisions behind the settings pages as functions without widgets: which menu items
 * show, how codes and dates read, and how edited values combine or compare. The menu starts from a
 * fixed table whose rows each name a rule; visibleSettingsItems tests the rules against the
 * capabilities and gates, and shownSettingsSection then picks an id from the result. Labels go
 * through trKey when their key is put together at run time. Nothing here keeps changing state, so
 * callers pass in what they have and get a new value back.
 */
#include "screens/settings/settings_rules.h"

#include "api/models/capabilities.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/money_input.h"

#include <algorithm>
#include <array>

namespace orv {

namespace {

// Each value stands for one test in the switch of visibleSettingsItems. A new value needs a case
// there, since an item without one stays shown.
enum class SettingsMenuRule { Always, Start, Categories, Admin, Audit, Security };

struct SettingsMenuRow
{
    const char *id;
    ShellGlyph icon;
    const char *labelKey;
    SettingsMenuRule rule;
};

// The row order is the menu order. Keep the array size equal to the number of rows: a larger size
// compiles, but adds rows with a null id whose rule is Always, and they would show as blank items.
const std::array<SettingsMenuRow, 13> kSettingsMenu{{
    {"general", ShellGlyph::Tune, "set.general", SettingsMenuRule::Always},
    {"start", ShellGlyph::EventAvailable, "set.start", SettingsMenuRule::Start},
    {"accounts", ShellGlyph::Wallet, "set.accounts", SettingsMenuRule::Always},
    {"categories", ShellGlyph::PieChart, "set.categories", SettingsMenuRule::Categories},
    {"paydays", ShellGlyph::CalendarMonth, "set.payDays", SettingsMenuRule::Always},
    {"click", ShellGlyph::Payments, "set.click", SettingsMenuRule::Admin},
    {"roles", ShellGlyph::Badge, "set.roles", SettingsMenuRule::Admin},
    {"devices", ShellGlyph::SendToMobile, "set.devices", SettingsMenuRule::Admin},
    {"audit", ShellGlyph::ReceiptLong, "set.audit", SettingsMenuRule::Audit},
    {"pin", ShellGlyph::Lock, "set.pin", SettingsMenuRule::Always},
    {"security", ShellGlyph::PersonCheck, "f2g.set.security", SettingsMenuRule::Security},
    {"sessions", ShellGlyph::People, "set.sessions", SettingsMenuRule::Always},
    {"about", ShellGlyph::Domain, "set.about", SettingsMenuRule::Always},
}};

// The codes that have a text of their own under "b.adm.role."; a code added here needs that text
// as well.
const QStringList kKnownRoles{QStringLiteral("director"),     QStringLiteral("accountant"),
                              QStringLiteral("cashier"),      QStringLiteral("head_manager"),
                              QStringLiteral("manager"),      QStringLiteral("super_admin")};

QDate firstOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

// The month tables are indexed from 0 for January and hold UTF-8, which startDateLabel decodes.
const char *const kMonthsUz[12] = {"yanvar", "fevral", "mart",    "aprel",   "may",    "iyun",
                                   "iyul",   "avgust", "sentabr", "oktabr",  "noyabr", "dekabr"};
const char *const kMonthsRu[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
const char *const kMonthsEn[12] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

} // namespace

QString trKey(const QString &key)
{
    // The string view only points into this array, so the array must be a named local that lives
    // until tr returns.
    const QByteArray utf8 = key.toUtf8();
    return orv::tr(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// Either source is enough: without the flag, the permission alone still makes an administrator.
bool settingsAdmin(const Capabilities &caps)
{
    return caps.flag(QStringLiteral("settings"), QStringLiteral("admin"), false) ||
           caps.can(QStringLiteral("accounting.admin.manage"));
}

bool settingsManage(const Capabilities &caps)
{
    // The fallback is true only for an empty feature set. When features were sent but this flag is
    // missing, the answer is false.
    return caps.flag(QStringLiteral("settings"), QStringLiteral("manage"), caps.features.isEmpty());
}

bool settingsOpeningApprove(const Capabilities &caps)
{
    return caps.flag(QStringLiteral("settings"), QStringLiteral("opening_approve"), false);
}

// Every row starts as shown and its rule can only take it away. For a user with no rights and both
// gates off, only the Always rows remain, unless the expenses feature is on or no features were
// sent.
std::vector<SettingsItem> visibleSettingsItems(const Capabilities &caps, const SettingsGates &gates)
{
    const bool admin = settingsAdmin(caps);
    std::vector<SettingsItem> out;
    for (const SettingsMenuRow &row : kSettingsMenu) {
        bool shown = true;
        switch (row.rule) {
        case SettingsMenuRule::Always:
            break;
        case SettingsMenuRule::Start:
            shown = settingsManage(caps) || settingsOpeningApprove(caps) || admin;
            break;
        case SettingsMenuRule::Categories:
            shown = settingsManage(caps) || caps.enabled(QStringLiteral("expenses"));
            break;
        case SettingsMenuRule::Admin:
            shown = admin;
            break;
        case SettingsMenuRule::Audit:
            shown = admin || gates.auditView;
            break;
        case SettingsMenuRule::Security:
            shown = gates.securityOn;
            break;
        }
        if (shown)
            out.push_back({QString::fromLatin1(row.id), row.icon, row.labelKey});
    }
    return out;
}

QString shownSettingsSection(const QString &wanted, const std::vector<SettingsItem> &items)
{
    const bool known = std::any_of(items.begin(), items.end(), [&](const SettingsItem &i) { return i.id == wanted; });
    // "general" is a safe fallback for a list from visibleSettingsItems because its rule is
    // Always. A remembered "audit", for instance, turns into "general" once the user may no longer
    // see it.
    return known ? wanted : QStringLiteral("general");
}

// For "cashier" with a server label, Uzbek shows that label while Russian and English show the
// table's text. An unknown code shows its server label in any language, or the bare code when the
// label is empty.
QString settingsRoleLabel(const QString &code, const QString &serverLabel)
{
    const bool known = kKnownRoles.contains(code);
    if (!serverLabel.isEmpty() && (L10n::lang() == AppLang::Uz || !known))
        return serverLabel;
    return known ? trKey(QStringLiteral("b.adm.role.") + code) : code;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// may be kept.
const QStringList &categoryGroups()
{
    static const QStringList groups{
        QStringLiteral("material"), QStringLiteral("prepress"),      QStringLiteral("utility"),
        QStringLiteral("transport"), QStringLiteral("rent"),         QStringLiteral("communication"),
        QStringLiteral("tax"),       QStringLiteral("bank"),         QStringLiteral("repair"),
        QStringLiteral("salary"),    QStringLiteral("other")};
    return groups;
}

QString categoryGroupLabel(const QString &code)
{
    return categoryGroups().contains(code) ? trKey(QStringLiteral("b.set.group.") + code) : code;
}

QString shortDeviceUid(const QString &uid)
{
    // Exactly 12 characters still pass unchanged. "ABCDEFGHIJKLMNOP", with 16, becomes
    // "ABCDEFGH…MNOP".
    if (uid.size() <= 12)
        return uid;
    return uid.left(8) + QChar(0x2026) + uid.right(4);
}

// For 17 March 2026 the loop gives 19 dates, from 1 March 2025 to 1 September 2026. A stored 15
// May 2024 is not among them, so it is appended and the sort moves it to the front; an invalid
// stored date is left out.
std::vector<QDate> startDateChoices(const QDate &today, const QDate &stored)
{
    std::vector<QDate> out;
    const QDate month = firstOfMonth(today);
    for (int k = -12; k <= 6; ++k)
        out.push_back(month.addMonths(k));
    if (stored.isValid() && std::find(out.begin(), out.end(), stored) == out.end())
        out.push_back(stored);
    std::sort(out.begin(), out.end());
    return out;
}

QString startDateLabel(const QDate &date)
{
    // October is month 10 and reads index 9. An invalid date reports month 0, which the clamp
    // raises to 1 so that the index can't fall below the array.
    const int m = std::clamp(date.month(), 1, 12) - 1;
    const char *name = L10n::lang() == AppLang::Ru ? kMonthsRu[m] : L10n::lang() == AppLang::En ? kMonthsEn[m] : kMonthsUz[m];
    return orv::tr("b.adm.start.item", {{"month", QString::fromUtf8(name)}, {"year", QString::number(date.year())}});
}

QDate defaultStartDate()
{
    return QDate(2026, 10, 1);
}

// With a window of 5 to 10, first day 7 gives 7 to 10, while first day 12 moves the last day along
// and gives 12 to 12.
PayWindow withFirstDay(const PayWindow &window, qint64 day)
{
    return PayWindow{day, std::max(day, window.to), window.enforced};
}

PayWindow withLastDay(const PayWindow &window, qint64 day)
{
    return PayWindow{window.from, day, window.enforced};
}

OpeningEntry OpeningEntry::of(const Money &amount)
{
    return OpeningEntry{MoneyInputFormatter::textOf(amount), amount.isNegative()};
}

std::optional<Money> OpeningEntry::amount() const
{
    std::optional<Money> m = MoneyInputFormatter::parse(text);
    if (!m)
        return std::nullopt;
    // The sign comes from the flag alone. Text that parses to -500 gives 500 when the flag is off
    // and -500 when it is on, so a sign in the text can't reverse it.
    const Money magnitude = m->abs();
    return negative ? Money() - magnitude : magnitude;
}

// A negative entry of 300 against a system amount of -500 gives -300 - (-500) = 200. Blank text
// gives 0 - (-500) = 500.
Money OpeningEntry::diff(const Money &system) const
{
    return amount().value_or(Money()) - system;
}

// Once the sizes match, looking up the stored codes in the working set is enough, provided neither
// list repeats a code. {a, b} against {b, a} is clean; {a, c} against {a, b} is dirty because b is
// missing.
bool webEntryDirty(const QStringList &working, const QStringList &stored)
{
    if (working.size() != stored.size())
        return true;
    return !std::all_of(stored.begin(), stored.end(), [&](const QString &c) { return working.contains(c); });
}

QStringList webEntryOffered(const AccountingSettings &settings)
{
    if (!settings.webEntryRolesAvailable.isEmpty())
        return settings.webEntryRolesAvailable;
    // The fallback is the known roles without "super_admin".
    return {QStringLiteral("accountant"), QStringLiteral("cashier"), QStringLiteral("director"),
            QStringLiteral("head_manager"), QStringLiteral("manager")};
}

} // namespace orv
