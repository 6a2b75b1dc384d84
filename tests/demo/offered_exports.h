#pragma once

// The reports the program's screens offer as files, read from the client's own code: every report id
// given to an export button row or a list page's export (ExportButtons' `.report`, a list's
// `exportReport`, a report tab's ReportExport). A site whose id is not written where it is given (a
// variable passed on) must be one of the known forwarders below, so a new screen cannot offer a report
// this scan does not see.
#include "export_readers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <set>

namespace orv::test {

struct OfferedExports
{
    // Every report id offered, each once.
    std::set<QString> reports;
    // "file: expression" of each site whose id is not a literal.
    QStringList passedOn;
    // How many source files were read.
    int files = 0;
};

// The ids in one source text (comments dropped first, so a commented-out site offers nothing).
inline void scanOfferedExports(const QString &fileName, QString text, OfferedExports &out)
{
    static const QRegularExpression comments(QStringLiteral(R"re(//[^\n]*|/\*.*?\*/)re"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // Comments inside strings do not occur at these sites; a "//" in a string only shortens the line.
    text.replace(comments, QStringLiteral(" "));
    static const QRegularExpression site(
        QStringLiteral(R"re((?:\.report|\bexportReport)\s*=(?!=)\s*([^;,{}]*))re"));
    static const QRegularExpression tab(QStringLiteral(R"re((?<!struct )\bReportExport\s*\{\s*([^,}]*))re"));
    static const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\("([^"]+)"\))re"));
    for (const QRegularExpression *pattern : {&site, &tab}) {
        for (auto it = pattern->globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString expression = m.captured(1).simplified();
            bool any = false;
            for (auto lit = literal.globalMatch(expression); lit.hasNext();) {
                out.reports.insert(lit.next().captured(1));
                any = true;
            }
            if (!any)
                out.passedOn << fileName + QStringLiteral(": ") + expression;
        }
    }
}

// The client's code: everything under src/ but the API layer (records, the live client, the demo).
inline OfferedExports offeredExports()
{
    OfferedExports out;
    const QString src = testSourceRoot() + QStringLiteral("/src");
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(src.size() + 1);
        if (relative.startsWith(QStringLiteral("api/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++out.files;
        scanOfferedExports(QFileInfo(path).fileName(), QString::fromUtf8(file.readAll()), out);
    }
    out.passedOn.sort();
    return out;
}

// The sites that pass on an id given elsewhere: the report tabs' (ReportExport, scanned), a list
// page's toolbar (the page's exportReport, scanned) and the clients' list (its literal, scanned).
inline QStringList knownExportForwarders()
{
    return {QStringLiteral("clients_screen.cpp: exportReport"),
            QStringLiteral("list_toolbar.cpp: *opts.exportReport"),
            QStringLiteral("reports_screen.cpp: exp->kind")};
}

} // namespace orv::test
