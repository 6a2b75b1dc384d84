// Every list a screen offers as a file is the screen's own: the program walked on the demo, each list
// page read as it stands (its columns and how many rows its query holds), then the file the page's
// export button asks for read back by Python's csv module and held to the page.
#ifdef ORV_WITH_DEMO

#include "../demo/export_readers.h"
#include "demo_rig.h"

#include "api/demo/fake_orv_api.h"
#include "api/models/search_export.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "shell/nav.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/orv_table.h"
#include "widgets/segment_tabs.h"
#include "write_keys.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace exports_match_screens_test {

using namespace orv;
using test::awaitTask;
using test::waitUntil;

constexpr const char *kPassword = "lark";
constexpr const char *kPin = "582014";

struct Rig : test::DemoAppRig
{
    void signInAs(const QString &login)
    {
        start();
        type(QStringLiteral("login-login"), login);
        type(QStringLiteral("login-password"), QString::fromLatin1(kPassword));
        click(QStringLiteral("login-submit"));
        ASSERT_TRUE(waitUntil([&] { return key() == u"auth-pinSetup"; }));
        type(QStringLiteral("pin-new"), QString::fromLatin1(kPin));
        type(QStringLiteral("pin-repeat"), QString::fromLatin1(kPin));
        click(QStringLiteral("pin-submit"));
        ASSERT_TRUE(waitUntil([&] { return key() == u"shell"; }));
    }
};

// What a list page shows: its report, its columns' titles, how many rows its query holds, and the
// parameters its export button sends.
struct Shown
{
    QString section;
    QString report;
    QStringList titles;
    qint64 rows = 0;
    Json params;
};

TEST(ExportsMatchScreens, EveryListsFileHasItsScreensColumnsAndRows)
{
    Rig rig;
    rig.window->resize(1366, 800);
    rig.signInAs(QStringLiteral("zevardor"));
    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);

    std::map<QString, Shown> shown; // by report: each list once, where it is first met
    const auto collect = [&](const QString &id) {
        for (DataListPageBase *page : rig.window->findChildren<DataListPageBase *>()) {
            const std::optional<QString> report = page->options().exportReport;
            if (!report || !page->isVisible() || shown.count(*report))
                continue;
            if (!waitUntil([page] { return page->hasPage() || page->error(); }) || !page->hasPage())
                continue;
            Shown s{id, *report, {}, page->pageInfo().total, page->exportParams()};
            for (const ColumnInfo &c : page->table()->columnInfos())
                if (!c.title.isEmpty())
                    s.titles << c.title;
            shown.emplace(*report, std::move(s));
        }
    };
    for (const NavSection &row : Nav::all()) {
        const QString id = row.idText();
        rig.root().shell().open(id);
        test::drain();
        if (rig.root().shell().section() != id)
            continue;
        collect(id);
        // A list behind a tab of the section counts as much as the first one shown. The settings' tabs
        // switch the language and the row height, not lists: pressing them would change the files.
        if (id == u"settings")
            continue;
        QList<QPointer<SegmentTabsBase>> tabs;
        for (SegmentTabsBase *t : rig.window->findChildren<SegmentTabsBase *>())
            if (t->isVisible())
                tabs << t;
        for (const QPointer<SegmentTabsBase> &t : tabs)
            for (int i = 0; t && i < t->count(); ++i) {
                if (!t->isVisible() || !t->segment(i))
                    continue;
                t->segment(i)->click();
                test::drain();
                collect(id);
            }
    }
    QStringList met;
    for (const auto &[report, s] : shown)
        met << s.section + u':' + report;
    // The lists an accountant reaches from the menu and the sections' tabs; each one's file is read
    // below.
    for (const char *expected : {"money", "calendar", "customers", "customer_debts", "supplier_debts",
                                 "expenses", "payroll_month", "advances", "stock_value", "aging"})
        EXPECT_TRUE(shown.count(QString::fromLatin1(expected)))
            << expected << " not met; the walk met: " << met.join(u' ').toStdString();

    test::ExportReaders readers;
    std::map<QString, std::pair<QString, qint64>> files; // by report: the CSV's path and its job's rows
    for (const auto &[report, s] : shown) {
        const ExportJob job = awaitTask(rig.demo->createExport(
            report, QStringLiteral("csv"), s.params, testWriteKey(QStringLiteral("x-") + report)));
        const QByteArray csv = awaitTask(rig.demo->exportDownload(job.id));
        files[report] = {readers.add(report + QStringLiteral(".csv"), csv, QStringLiteral("csv"), u';'),
                         job.rows.value_or(-1)};
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const auto &[report, s] : shown) {
        SCOPED_TRACE((s.section + QStringLiteral(": ") + report).toStdString());
        const auto &[path, rows] = files.at(report);
        EXPECT_EQ(rows, s.rows) << "the file holds the rows the screen's query holds";
        // The heading row: the first that names the screen's first column.
        QStringList heading;
        for (const Json &line : (*read)[path.toStdString()].value("rows", Json::array())) {
            QStringList cells;
            for (const Json &cell : line)
                cells << (cell.is_string() ? QString::fromStdString(cell.get<std::string>()) : QString());
            if (!s.titles.isEmpty() &&
                cells.contains(
                    s.titles.front().section(QRegularExpression(QStringLiteral(" / | \u00B7 ")), 0, 0),
                    Qt::CaseInsensitive)) {
                heading = cells;
                break;
            }
        }
        if (heading.isEmpty()) {
            QFile file(path);
            const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(600) : QByteArray();
            FAIL() << "no heading row with " << s.titles.join(u'|').toStdString() << " in\n" << head.toStdString();
        }
        // Each of the screen's columns is a column of the file, in the screen's order; a column that
        // shows two things ("Action / object", "Due · kind") is two columns of the file, each headed
        // with its part of the title (a unit may follow it: "Opening, quantity").
        const auto heads = [&heading](const QString &part, qsizetype from) {
            for (qsizetype i = from; i < heading.size(); ++i) {
                const QString h = heading[i];
                if (h.compare(part, Qt::CaseInsensitive) == 0 ||
                    (h.startsWith(part, Qt::CaseInsensitive) && h.size() > part.size() &&
                     (h.at(part.size()) == u' ' || h.at(part.size()) == u',')))
                    return i;
            }
            return qsizetype(-1);
        };
        static const QRegularExpression parts(QStringLiteral(" / | \u00B7 "));
        qsizetype at = -1;
        for (const QString &title : s.titles)
            for (const QString &part : title.split(parts)) {
                const qsizetype found = heads(part.trimmed(), at + 1);
                EXPECT_GT(found, at) << "the screen's column " << part.toStdString() << " in "
                                     << heading.join(u'|').toStdString();
                if (found > at)
                    at = found;
            }
    }
}

} // namespace exports_match_screens_test

#endif
