#pragma once

#include <string_view>

namespace orv {

// The shell's layout arithmetic, kept apart from the widgets so that it can be checked as tables.
namespace ShellLayout {

inline constexpr int kRailNarrow = 68;
inline constexpr int kRailWide = 240;
// From this window width the expanded rail pushes the content aside instead of covering it.
inline constexpr int kWideLayout = 1200;
inline constexpr int kTopBarHeight = 56;
inline constexpr int kRailHeaderHeight = 56;
inline constexpr int kSlideMs = 170;

inline int railWidth(bool wide)
{
    return wide ? kRailWide : kRailNarrow;
}
inline bool isWideLayout(int windowWidth)
{
    return windowWidth >= kWideLayout;
}
// Where the content starts: beside the expanded rail only in a wide layout.
inline int contentStart(bool wideMenu, int windowWidth)
{
    return wideMenu && isWideLayout(windowWidth) ? kRailWide : kRailNarrow;
}
// The expanded rail covers the content (with a scrim) in windows narrower than the wide layout.
inline bool railOverlays(bool wideMenu, int windowWidth)
{
    return wideMenu && !isWideLayout(windowWidth);
}

// Group headings need room for every row at 41, every heading at 30, and 16 of padding.
bool railHeadings(bool wide, int listHeight, int rows, int groupCount = 9);
// 40 with headings; else 40 when floor((H − 43) / n − 1) reaches 40, otherwise that value held
// between 34 and 38.
int railRowHeight(bool headings, int listHeight, int rows);

// What the top bar shows at a window width.
struct TopBarLayout
{
    int breadcrumbMax;
    // "app.demo" on the widest windows, else "c.shell.demoShort".
    std::string_view demoKey;
    int searchWidth;
    bool branchChip;
    bool profileName;
};
TopBarLayout topBar(int windowWidth);

} // namespace ShellLayout

} // namespace orv
