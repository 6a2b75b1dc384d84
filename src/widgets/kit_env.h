#pragma once

#include "widgets/export/export_runner.h"

#include <QDate>

#include <functional>

namespace orv {

// What the kit's list pages and toolbars need of the application's services, installed once by the
// application (kitEnvFromServices in app/) and by tests: exports, today's date, the table row height
// preference, and the news that the server answered. Defaults: no exports, the system date, 40 pixels.
struct KitEnv
{
    ExportEnv exports{};
    // Today's local date.
    std::function<QDate()> today{};
    // The user's table row height preference, read at every build.
    std::function<double()> rowHeight{};
    // Called after every successful list load (the server answered).
    std::function<void()> reachable{};

    QDate todayDate() const;
    int rowHeightPx() const;

    // The one environment left process-wide on purpose: the list pages, toolbars and date defaults of
    // some thirty screens and the kit's own list page read it deep inside widgets that are built with
    // no environment of their own; handing it down would change every one of those constructors.
    static const KitEnv &current();
    // Installs another environment for the whole process; nullptr restores the defaults. The caller
    // keeps it alive while installed.
    static void install(const KitEnv *env);
};

} // namespace orv
