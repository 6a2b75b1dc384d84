/*
 * Holds the rules of the bank section that need no widgets: which tabs a user gets, which accounts
 * count, how status codes and ages become labels and tones, how open items are signed and summed,
 * and how loosely typed JSON values become text. The functions keep no state between calls and
 * work from their arguments, apart from the language and currency word they take from the
 * localisation helpers. Unknown codes and malformed values end in a fallback, not in an error.
 */
#include "screens/bank/bank_rules.h"

#include "api/enum_codes.h"
#include "api/json_rules.h"
#include "api/models/accounts.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/bank_recon.h"
#include "api/models/capabilities.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <QRegularExpression>

#include <cmath>

#include <array>

namespace orv {

// import is read first because its value is the fallback for match and reconcile. With import on
// and the other three not given, match and reconcile are on too, while transit stays off.
BankFlags bankFlags(const Capabilities &caps)
{
    const QString bank = QStringLiteral("bank");
    BankFlags f;
    f.import = caps.flag(bank, QStringLiteral("import"), false);
    f.match = caps.flag(bank, QStringLiteral("match"), f.import);
    f.reconcile = caps.flag(bank, QStringLiteral("reconcile"), f.import);
    f.transit = caps.flag(bank, QStringLiteral("transit"), false);
    return f;
}

bool isBankTab(const QString &tab)
{
    for (const char *t : kBankTabs)
        if (tab == QLatin1String(t))
            return true;
    return false;
}

// Without import the list is empty, not reduced to one tab. Otherwise the order of these calls is
// the order of the tabs, with match and recon present only under their own flags.
std::vector<std::pair<QString, QString>> bankTabItems(const BankFlags &flags)
{
    std::vector<std::pair<QString, QString>> out;
    if (!flags.import)
        return out;
    out.emplace_back(QStringLiteral("movements"), orv::tr("bank.tab.movements"));
    out.emplace_back(QStringLiteral("imports"), orv::tr("bank.tab.imports"));
    if (flags.match)
        out.emplace_back(QStringLiteral("match"), orv::tr("bank.tab.match"));
    if (flags.reconcile)
        out.emplace_back(QStringLiteral("recon"), orv::tr("bank.tab.recon"));
    out.emplace_back(QStringLiteral("firms"), firmsTabLabel(L10n::lang()));
    return out;
}

// An unknown tab name and a missing import flag both lead to "movements", so the result is a
// usable tab even for a stale choice.
QString shownBankTab(const BankFlags &flags, const QString &chosen)
{
    return flags.import && isBankTab(chosen) ? chosen : QStringLiteral("movements");
}

// Tab and account are treated differently when the filter lacks them: the tab stays as it was, but
// the account is cleared. An empty filter thus keeps the tab and drops the account. A request for
// "firms" or for an unknown tab is ignored.
BankShellState applyBankFilter(const BankShellState &now, const OrderedMap<QString> &filter, bool importFlag)
{
    if (!importFlag)
        return now;
    BankShellState next = now;
    if (const QString *tab = filter.find(QStringLiteral("tab")); tab && *tab != u"firms" && isBankTab(*tab))
        next.tab = *tab;
    if (const QString *account = filter.find(QStringLiteral("account")))
        next.account = *account;
    else
        next.account.reset();
    return next;
}

std::vector<Account> sectionBankAccounts(const std::vector<Account> &all)
{
    std::vector<Account> out;
    for (const Account &a : all)
        if (a.isUzs() && !a.isTransit())
            out.push_back(a);
    return out;
}

// Transit accounts count here, although sectionBankAccounts leaves them out. UZS accounts of 100
// and 50, the second in transit, beside a foreign one of 7 give a sum of 150 and a count of 2;
// adding the 7 would mix currencies.
BankTotal bankTotal(const std::vector<Account> &all)
{
    BankTotal t;
    for (const Account &a : all) {
        if (!a.isUzs())
            continue;
        t.sum += a.balance;
        ++t.count;
    }
    return t;
}

LabelTone importStatus(BankImportStatus status)
{
    // The starting tone covers a value outside the listed cases. The switch has no default, so a
    // compiler can warn when a new status is not handled.
    Tone tone = Tone::Danger;
    switch (status) {
    case BankImportStatus::NeedsMapping: tone = Tone::Warning; break;
    case BankImportStatus::Parsed:
    case BankImportStatus::Committing: tone = Tone::Info; break;
    case BankImportStatus::Committed: tone = Tone::Success; break;
    case BankImportStatus::Cancelled: tone = Tone::Neutral; break;
    case BankImportStatus::Failed: tone = Tone::Danger; break;
    }
    return {orv::tr((QStringLiteral("imp.st.") + code(status)).toStdString()), tone};
}

LabelTone lineStatus(BankLineStatus status)
{
    switch (status) {
    case BankLineStatus::Matched: return {orv::tr("line.st.matched"), Tone::Success};
    case BankLineStatus::Partial: return {orv::tr("line.st.partial"), Tone::Info};
    case BankLineStatus::Unmatched: break;
    }
    return {orv::tr("line.st.unmatched"), Tone::Warning};
}

// A code not known here reads as unreconciled, so a new status cannot pass for a good one.
LabelTone reconStatus(const QString &status)
{
    if (status == u"reconciled")
        return {orv::tr("recon.st.reconciled"), Tone::Success};
    if (status == u"statement_balance_unconfirmed")
        return {orv::tr("recon.st.unconfirmed"), Tone::Warning};
    return {orv::tr("recon.st.unreconciled"), Tone::Danger};
}

// Exact equality with zero: a rest of the smallest unit, or a negative one, is not settled.
bool unmatchedIsSettled(const Money &unmatched)
{
    return unmatched == Money();
}

// 0 to 2 days are neutral, 3 to 7 amber, 8 and more red.
Tone reconUnmatchedAgeTone(qint64 days)
{
    if (days >= 8)
        return Tone::Danger;
    return days >= 3 ? Tone::Warning : Tone::Neutral;
}

// Has no amber step: 7 days are still neutral, 8 are red.
Tone reconOutstandingAgeTone(qint64 days)
{
    return days >= 8 ? Tone::Danger : Tone::Neutral;
}

namespace {

// The open rest takes precedence over the full amount, even when it is zero. An outflow of 100
// with 40 unmatched gives -40; without a rest it gives -100.
Money reconSignedOf(const std::optional<Money> &unmatched, const Money &amount, Direction direction)
{
    const Money base = unmatched.value_or(amount);
    return direction == Direction::Outflow ? -base : base;
}

} // namespace

Money reconSigned(const ReconUnmatched &item)
{
    return reconSignedOf(item.unmatched, item.amount, item.direction);
}

Money reconSigned(const ReconOutstanding &item)
{
    return reconSignedOf(item.unmatched, item.amount, item.direction);
}

// Inflows and outflows offset each other: 100 in and 30 out give 70. An empty list gives zero.
Money reconUnmatchedSum(const std::vector<ReconUnmatched> &items)
{
    Money sum;
    for (const ReconUnmatched &i : items)
        sum += reconSigned(i);
    return sum;
}

Money reconOutstandingSum(const std::vector<ReconOutstanding> &items)
{
    Money sum;
    for (const ReconOutstanding &i : items)
        sum += reconSigned(i);
    return sum;
}

// "fee" shares the text of "fee_unposted". Other unknown categories are shown as they came, so
// they stay visible.
QString reconCategoryText(const QString &category)
{
    if (category == u"unmatched" || category == u"partial" || category == u"fee_unposted")
        return orv::tr((QStringLiteral("recon.cat.") + category).toStdString());
    if (category == u"fee")
        return orv::tr("recon.cat.fee_unposted");
    return category;
}

QString alertAccountText(const QString &account, const QString &firm)
{
    QStringList parts;
    if (!account.isEmpty())
        parts << account;
    if (!firm.isEmpty())
        parts << firm;
    return parts.join(QStringLiteral(" · "));
}

// Counts what is left after the first three: 5 active give 2, while 3 or fewer give 0.
int alertMoreCount(int active)
{
    return active > 3 ? active - 3 : 0;
}

// Reduces the value to digits and a sign, then groups the digits and adds the currency word. The
// text "-1234.56" becomes 1234 with a minus in front; "abc" or null becomes 0. Integers go through
// their JSON text, so large ones lose no digits in a double.
QString firmAmountText(const Json &value)
{
    QString text;
    if (value.is_string())
        text = QString::fromStdString(value.get<std::string>()).trimmed();
    else if (value.is_number_integer())
        text = QString::fromStdString(value.dump());
    else if (value.is_number_float()) {
        // The whole part of a real, written without an exponent; huge or odd values read as 0.
        const double d = value.get<double>();
        if (std::isfinite(d) && std::abs(d) < 1e18)
            text = QString::number(std::trunc(d), 'f', 0);
    }
    // Cuts at the decimal point without rounding, so 9.99 gives 9.
    text = text.section(u'.', 0, 0);
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text.remove(0, 1);
    }
    // The pattern is anchored, so BigInt receives nothing but digits; text such as "1e5" leaves
    // the amount at 0.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    BigInt whole = 0;
    if (digits.match(text).hasMatch())
        whole = BigInt(text.toStdString());
    QString out = Fmt::group(whole);
    // The zero test keeps "-0.75" from being shown as minus zero.
    if (negative && whole != 0)
        out.prepend(u'-');
    return out + u' ' + Fmt::currency();
}

// A real is cut to its whole part, 12.9 giving "12", and a string must consist of digits alone. A
// negative or fractional string, like other kinds of value, gives "0".
QString firmCountText(const Json &value)
{
    if (value.is_number_integer())
        return QString::fromStdString(value.dump());
    if (value.is_number_float() && std::isfinite(value.get<double>()) && std::abs(value.get<double>()) < 1e15)
        return QString::number(std::trunc(value.get<double>()), 'f', 0);
    if (value.is_string()) {
        const QString s = QString::fromStdString(value.get<std::string>()).trimmed();
        static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
        if (digits.match(s).hasMatch())
            return s;
    }
    return QStringLiteral("0");
}

namespace {

struct FirmsRow
{
    const char *key;
    const char16_t *uz;
    const char16_t *ru;
    const char16_t *en;
};

// The size is fixed by hand and has to follow the rows: one too many does not compile, one too few
// leaves a row of null pointers.
constexpr std::array<FirmsRow, 16> kFirmsTexts{{
    {"hint", u"Koʻchirma qatorlari: qaysi firmaga qancha tushgani va qanchasi zakazga biriktirilib tasdiqlangani",
     u"Строки выписки: сколько поступило на каждую фирму и сколько привязано к заказам и подтверждено",
     u"Statement lines: how much arrived at each firm and how much is matched to orders and confirmed"},
    {"today", u"Bugun", u"Сегодня", u"Today"},
    {"month", u"Shu oy", u"Этот месяц", u"This month"},
    {"year", u"Shu yil", u"Этот год", u"This year"},
    {"from", u"Dan", u"С", u"From"},
    {"to", u"Gacha", u"По", u"To"},
    {"in", u"Tushum", u"Поступило", u"Received"},
    {"matched", u"Tasdiqlangan", u"Подтверждено", u"Confirmed"},
    {"open", u"Tasdiqlanmagan", u"Не подтверждено", u"Unconfirmed"},
    {"out", u"Chiqim", u"Списано", u"Paid out"},
    {"lines", u"tushum qatori", u"строк прихода", u"income lines"},
    {"openLines", u"tasdiqlanmagan qator", u"неподтверждённых строк", u"unconfirmed lines"},
    {"go", u"Moslashtirishga oʻtish", u"К сопоставлению", u"Go to matching"},
    {"none", u"Bu davrda koʻchirma qatori yoʻq", u"За период строк выписки нет", u"No statement lines in this period"},
    {"err", u"Yuklanmadi", u"Не загружено", u"Not loaded"},
    {"accounts", u"Hisoblar", u"Счета", u"Accounts"},
}};

} // namespace

// A key not in the table comes back unchanged. A null Russian or English text falls back to the
// Uzbek one, so uz must be set in each row.
QString firmsText(const QString &key, AppLang lang)
{
    for (const FirmsRow &row : kFirmsTexts) {
        if (key != QLatin1String(row.key))
            continue;
        const char16_t *text = lang == AppLang::Ru ? row.ru : lang == AppLang::En ? row.en : row.uz;
        return QString::fromUtf16(text ? text : row.uz);
    }
    return key;
}

QString firmsTabLabel(AppLang lang)
{
    switch (lang) {
    case AppLang::Ru: return QStringLiteral("По фирмам");
    case AppLang::En: return QStringLiteral("By firm");
    case AppLang::Uz: break;
    }
    return QStringLiteral("Firmalar bo'yicha");
}

// The ranges end today, not at the end of the month or year. On 17 May "month" gives 1 to 17 May
// and "year" 1 January to 17 May; an unknown code gives no range.
std::optional<std::pair<QDate, QDate>> firmsPreset(const QString &code, const QDate &today)
{
    if (code == u"today")
        return std::pair(today, today);
    if (code == u"month")
        return std::pair(QDate(today.year(), today.month(), 1), today);
    if (code == u"year")
        return std::pair(QDate(today.year(), 1, 1), today);
    return std::nullopt;
}

} // namespace orv
