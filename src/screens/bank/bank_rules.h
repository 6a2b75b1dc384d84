#pragma once

#include "api/json.h"
#include "api/ordered_map.h"
#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

struct Account;
struct Capabilities;
struct ReconOutstanding;
struct ReconUnmatched;
enum class AppLang;
enum class BankImportStatus;
enum class BankLineStatus;

// What the server lets the bank section offer: statement import (with the tabs), line matching and
// reconciliation (both following the import flag unless the server names them), and settling through
// transit accounts (off unless named).
struct BankFlags
{
    bool import = false;
    bool match = false;
    bool reconcile = false;
    bool transit = false;

    friend bool operator==(const BankFlags &, const BankFlags &) = default;
};
BankFlags bankFlags(const Capabilities &caps);

// The tab values of the bank section.
inline constexpr const char *kBankTabs[] = {"movements", "imports", "match", "recon", "firms"};
bool isBankTab(const QString &tab);
// The tab row's entries (value, label) for these flags; empty without the import flag.
std::vector<std::pair<QString, QString>> bankTabItems(const BankFlags &flags);
// The tab whose body is shown: the chosen one with the import flag, else "movements".
QString shownBankTab(const BankFlags &flags, const QString &chosen);

// The section's state after a one-shot filter from the shell: with the import flag its "tab" is taken
// when it names a tab other than "firms", and its "account" replaces the shell account (none without
// one); without the flag the filter changes nothing.
struct BankShellState
{
    QString tab;
    std::optional<QString> account;

    friend bool operator==(const BankShellState &, const BankShellState &) = default;
};
BankShellState applyBankFilter(const BankShellState &now, const OrderedMap<QString> &filter, bool importFlag);

// The accounts the section works with: soʻm accounts that are not transit accounts, in order.
std::vector<Account> sectionBankAccounts(const std::vector<Account> &all);
// The total card: the sum and count of the soʻm accounts (transit ones included); other currencies
// count in neither.
struct BankTotal
{
    Money sum;
    int count = 0;
};
BankTotal bankTotal(const std::vector<Account> &all);

// A label and a tone.
struct LabelTone
{
    QString label;
    Tone tone = Tone::Neutral;
};
LabelTone importStatus(BankImportStatus status);
LabelTone lineStatus(BankLineStatus status);
LabelTone reconStatus(const QString &status);

// The tone of a statement line's remaining amount in the lines list: muted at zero, amber otherwise.
bool unmatchedIsSettled(const Money &unmatched);

// Age pills of the reconciliation: an unmatched statement line is neutral below 3 days, warning up to
// 7 and danger from 8; a book payment not yet on a statement is neutral below 8 days, danger from 8.
Tone reconUnmatchedAgeTone(qint64 days);
Tone reconOutstandingAgeTone(qint64 days);
// The signed amount of an item (its unmatched part when known, else its amount; negated when it goes
// out) and the sum of a list of them.
Money reconSigned(const ReconUnmatched &item);
Money reconSigned(const ReconOutstanding &item);
Money reconUnmatchedSum(const std::vector<ReconUnmatched> &items);
Money reconOutstandingSum(const std::vector<ReconOutstanding> &items);
// The text of an unmatched item's category ("fee" shares the unposted-fee text); an unknown category
// is shown as it came.
QString reconCategoryText(const QString &category);

// The headline and the lines of the bank alert banner, for the active alerts in the server's order.
QString alertAccountText(const QString &account, const QString &firm);
// The number of active alerts beyond the three detail lines (0 when there are at most three).
int alertMoreCount(int active);

// The amount text of the per-firm summary: the whole soʻm of a number or decimal text (the fraction cut
// off, never rounded), grouped by three, "-" for a negative, and " so'm" in every language; an absent
// or unreadable value is 0.
QString firmAmountText(const Json &value);
// The count text of the summary (a number or a digit text, else "0").
QString firmCountText(const Json &value);
// The summary's own text table and the firms tab label, in the given language (Uzbek when the key
// has no text in it; the key itself when there is none at all).
QString firmsText(const QString &key, AppLang lang);
QString firmsTabLabel(AppLang lang);
// The period of a summary preset: "today" is that day, "month" the 1st of its month to it, "year"
// 1 January to it; none for any other code.
std::optional<std::pair<QDate, QDate>> firmsPreset(const QString &code, const QDate &today);

} // namespace orv
