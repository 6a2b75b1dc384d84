/*
 * Works out rail row heights and top bar contents from plain sizes, without state.
 */
#include "shell/shell_layout.h"

#include <algorithm>
#include <cmath>

namespace orv::ShellLayout {

bool railHeadings(bool wide, int listHeight, int rows, int groupCount)
{
    return wide && listHeight >= 41 * rows + 30 * groupCount + 16;
}

int railRowHeight(bool headings, int listHeight, int rows)
{
    if (headings || rows <= 0)
        return 40;
    // With a height of 800 and 20 rows this is floor(757 / 20 − 1) = 36. A result of 39 is held to
    // 38, while 40 or more gives 40.
    const double f = std::floor(double(listHeight - 27 - 16) / rows - 1);
    if (f >= 40)
        return 40;
    return int(std::clamp(f, 34.0, 38.0));
}

TopBarLayout topBar(int w)
{
    TopBarLayout l{};
    l.breadcrumbMax = w >= 1500 ? 420 : w >= 1300 ? 340 : 260;
    l.demoKey = w >= 1500 ? "app.demo" : "c.shell.demoShort";
    l.searchWidth = w >= 1500 ? 340 : 260;
    l.branchChip = w >= 1180;
    l.profileName = w >= 1280;
    return l;
}

} // namespace orv::ShellLayout
