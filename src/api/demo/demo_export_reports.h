#pragma once

#include "api/demo/demo_export_doc.h"
#include "api/json.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

namespace orv {

class DemoFrame;

// A report of the demo as its screen shows it, ready to be written out: the screen's rows read through
// the same operations the screen reads them with (all pages of its filtered, sorted list), with the
// screen's title, what the export covers and the screen's columns, one value per column. None for a
// report id no screen exports; the operations' own refusals (rights, bad dates) come through as they
// are.
QCoro::Task<std::optional<ExportDoc>> demoExportDoc(DemoFrame *d, QString report, Json params);

// A report's title as a coded text (words in whoever reads it); an unknown report id as it came.
QString demoExportTitle(const QString &report);

// The ids of every report the demo makes a file of, in the order it lists them.
QStringList demoExportReports();

} // namespace orv
