#pragma once

#include "shell/shell_glyphs.h"

#include <QLatin1String>
#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orv {

struct Capabilities;

// One row of the navigation table: a section of the application.
struct NavSection
{
    // Used by ShellController::section, open, the filters and the element keys ("nav-" + id).
    QLatin1String id;
    ShellGlyph icon;
    // The icon when selected; none means `icon`, drawn filled.
    std::optional<ShellGlyph> activeIcon;
    std::string_view labelKey;
    // The key of the feature in the capabilities' feature map.
    QLatin1String feature;
    QLatin1String group;
    // 1 delivered; 2 next phase (tagged "nav.phase2" while the server's map lacks the feature).
    int phase;
    // Shown even when the server's feature map does not mention the feature.
    bool optional;

    QString label() const;
    QString idText() const { return QString(id); }
};

// A rail group and its heading key ("" for none).
struct NavGroup
{
    QLatin1String id;
    std::string_view headingKey;
};

namespace Nav {

// The 24 sections, in the order of the rail and of the shell's section stack.
std::span<const NavSection> all();
// The first row with the id; the dashboard row when none has it.
const NavSection &byId(QStringView id);
// Whether the table holds the id.
bool has(QStringView id);
// The rows to show for these capabilities and the session's supply-pricing flag, in table order:
// "supplies" exactly when supplyPricing; every other row while the feature map is empty (not loaded
// yet); else a feature the map enables shows, one it disables hides, and one it omits shows only for
// phase 2 or later and optional rows.
std::vector<const NavSection *> visible(const Capabilities &caps, bool supplyPricing);
// Phase 2 or later and the server's feature map has no entry for the feature.
bool isNextPhase(const NavSection &row, const Capabilities &caps);

// The group headings, in order (9 entries; the rail uses the count in its height test).
std::span<const NavGroup> groups();
QString headingKey(QLatin1String group);
// Groups that get a thin divider when their heading is not shown: debts, next, settings.
bool hasDivider(QLatin1String group);

} // namespace Nav

// The section that shows a server task or link of the given kind; "dashboard" for none or unknown.
QString sectionOf(const QString &kind);

} // namespace orv
