#pragma once

#include "api/book_changes.h"
#include "widgets/export/export_runner.h"

#include <QDate>
#include <QPointer>

#include <functional>

namespace orv {

// What the kit's list pages and toolbars need of the application's services: exports, today's date, the
// table row height preference, and the news that the server answered. It is handed down, never looked
// up: the application fills one from its services (kitEnvFromServices in app/) and keeps it in them,
// screens give it to the list pages they build, and a list page keeps its own copy, so two roots or two
// tests side by side each read their own. Defaults (a value-initialised one): no exports, the system
// date, 40 pixels.
struct KitEnv
{
    ExportEnv exports{};
    // Today's local date.
    std::function<QDate()> today{};
    // The user's table row height preference, read at every build.
    std::function<double()> rowHeight{};
    // Called after every successful list load (the server answered).
    std::function<void()> reachable{};
    // The notice of confirmed writes, which the views of the books follow (followBooks); none: they
    // read again only when asked.
    QPointer<BookChanges> books{};

    QDate todayDate() const;
    int rowHeightPx() const;
};

} // namespace orv
