#pragma once

#include "api/models/settings_admin.h"
#include "money/money.h"
#include "shell/shell_glyphs.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

struct Capabilities;

// The gates of the sections the security work adds to the menu, read from the capabilities by the
// functions the composition root hands in.
struct SettingsGates
{
    bool securityOn = false;
    bool auditView = false;
};

// The text of a key made at run time.
QString trKey(const QString &key);

// The administrator test of the settings: the settings feature's admin flag, or the permission to
// manage the accounting administration.
bool settingsAdmin(const Capabilities &caps);
// The settings feature's manage flag; true when the server sent no features at all.
bool settingsManage(const Capabilities &caps);
// The settings feature's opening-approve flag.
bool settingsOpeningApprove(const Capabilities &caps);

struct SettingsItem
{
    QString id;
    ShellGlyph icon;
    const char *labelKey;
};

// The menu in its fixed order, only the items these capabilities and gates show.
std::vector<SettingsItem> visibleSettingsItems(const Capabilities &caps, const SettingsGates &gates);
// The id to show: the wanted one when a visible item has it, else "general".
QString shownSettingsSection(const QString &wanted, const std::vector<SettingsItem> &items);

// The name of a role code: a server label wins in Uzbek, and in every language for a code of our own
// table's six it does not know; else the table's text, else the code itself.
QString settingsRoleLabel(const QString &code, const QString &serverLabel = {});

// The eleven expense category groups in their order, and the label of a group code (other codes as
// they are).
const QStringList &categoryGroups();
QString categoryGroupLabel(const QString &code);

// A device uid longer than 12 characters as its first 8, "…" and its last 4.
QString shortDeviceUid(const QString &uid);

// Start-date choices: the first of each month from 12 months before today's month to 6 after, plus
// the stored date, without repeats, ascending.
std::vector<QDate> startDateChoices(const QDate &today, const QDate &stored);
// "October 2026" as the start-date choice labels show it, in the active language.
QString startDateLabel(const QDate &date);
// The start date when the server sent none.
QDate defaultStartDate();

// Pay windows: choosing a first day keeps the last day when it is not before it.
PayWindow withFirstDay(const PayWindow &window, qint64 day);
PayWindow withLastDay(const PayWindow &window, qint64 day);

// One opening line as typed: the magnitude text and its sign. A line keeps the sign of its amount
// (what the firm owes is negative on the books), so the difference and the saved amount compare like
// with like.
struct OpeningEntry
{
    QString text;
    bool negative = false;

    static OpeningEntry of(const Money &amount);
    // The signed amount, or none when the text is blank or unreadable.
    std::optional<Money> amount() const;
    // The signed amount less the system amount; blank or unreadable text counts as zero.
    Money diff(const Money &system) const;
};

// The web-entry card: the working set and whether it differs from the stored one (same codes in any
// order count as equal).
bool webEntryDirty(const QStringList &working, const QStringList &stored);
// The offered roles: the server's, or the five defaults.
QStringList webEntryOffered(const AccountingSettings &settings);

} // namespace orv
