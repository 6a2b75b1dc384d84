#pragma once

#include "widgets/export/export_runner.h"

#include <QDate>

#include <functional>

namespace orv {

struct Services;

// What the kit's list pages and toolbars need of the application's services, installed once by the
// application (from the services record) and by tests: exports, today's date, the table row height
// preference, and the news that the server answered. Defaults: no exports, the system date, 40 pixels.
struct KitEnv
{
    ExportEnv exports{};
    // Today's local date (Services::today).
    std::function<QDate()> today{};
    // The user's table row height (AppPrefs::rowHeight), read at every build.
    std::function<double()> rowHeight{};
    // Called after every successful list load (SessionController::setOnline(true)).
    std::function<void()> reachable{};

    QDate todayDate() const;
    int rowHeightPx() const;

    // The environment over the application's services: the API's exports, the file functions, the
    // demo flag, the capability flag "csv" of "reports", Services::today, AppPrefs::rowHeight and
    // SessionController::setOnline(true). The services must outlive it.
    static KitEnv fromServices(Services &services);

    static const KitEnv &current();
    // Installs another environment for the whole process; nullptr restores the defaults. The caller
    // keeps it alive while installed.
    static void install(const KitEnv *env);
};

} // namespace orv
