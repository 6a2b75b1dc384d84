// Every file a screen offers holds the screen's values, cell by cell: the program walked on the demo in
// each language, every list page and report view that has export buttons read as a person reads it
// (each cell's texts, a figure's whole amount where the cell shows it compact), the CSV its buttons ask
// for read back by Python's csv module, and each text held to the file's cell. A list's cell is
// looked for in the file's columns headed with its column's title (a column the file adds, as a
// comment, may hold it too); a report's row is the file's row of the same label, every figure of it
// there, and a row the screen shows that the file lacks is a fault. The reconciliation act's lines
// are held to its PDF the same way. Numbers are compared as numbers (groups, decimal mark and sign
// aside) and days as days.
#ifdef ORV_WITH_DEMO

#include "../demo/export_readers.h"
#include "demo_rig.h"

#include "api/demo/fake_orv_api.h"
#include "api/models/nettings.h"
#include "api/models/search_export.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money.h"
#include "screens/operations/recon_act_screen.h"
#include "screens/reports/report_cell.h"
#include "shell/nav.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "widgets/export/export_buttons.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "write_keys.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace exports_cells_test {

using namespace orv;
using test::awaitTask;
using test::waitUntil;

// One text a person reads in a cell, and the whole figure behind it when the cell shows it short.
struct Shown
{
    QString text;
    QString tip;
};

// A text as a value: numbers without their groups, decimal mark or unit, a minus kept (a figure the
// file writes negative where the screen shows it positive is not the screen's); a day of the screen
// ("18.12.2026") as the file's ("2026-12-18"); any kind of space as one; case aside.
QString value(const QString &raw)
{
    QString t = test::flat(raw);
    t.replace(QChar(0x2212), u'-');
    // A pill's sign before its word ("+ Money in") is its decoration; the file writes the word.
    static const QRegularExpression signedWord(QStringLiteral("^[+-] (?=[^\\W\\d_])"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    t.remove(signedWord);
    static const QRegularExpression day(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{2})\\.(\\d{2})\\.(\\d{4})")));
    if (const QRegularExpressionMatch m = day.match(t); m.hasMatch())
        return m.captured(3) + u'-' + m.captured(2) + u'-' + m.captured(1);
    // A figure, with a sign before it and a unit or a percent sign after it.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(
        QStringLiteral("([+-]?) ?([0-9][0-9 ]*(?:[.,][0-9]+)?) ?(?:%|[^\\W\\d_][^\\W\\d_ʻʼ'’.]*\\.?)?")),
        QRegularExpression::UseUnicodePropertiesOption);
    if (const QRegularExpressionMatch m = number.match(t); m.hasMatch()) {
        QString n = m.captured(2);
        n.remove(u' ');
        n.replace(u',', u'.');
        if (n.contains(u'.')) {
            while (n.endsWith(u'0'))
                n.chop(1);
            if (n.endsWith(u'.'))
                n.chop(1);
        }
        return u'#' + (m.captured(1) == u"-" ? QStringLiteral("-") : QString()) + n;
    }
    return t.toCaseFolded();
}

// A text that stands for no value: a dash for none, an empty cell.
bool blank(const QString &text)
{
    const QString t = test::flat(text);
    return t.isEmpty() || t == u"\u2014" || t == u"-" || t == u"\u2013";
}

// What a person reads in a widget and those inside it, left to right.
QList<Shown> shownIn(QWidget *root)
{
    QList<QPair<int, Shown>> found;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : all) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        const int x = w->mapTo(root->window(), QPoint(0, 0)).x();
        // A text of several things ("Cashier · Finance") is each of them; a text of no letter or
        // digit (an arrow, a lone sign) is a mark, no value.
        const auto add = [&](const QString &text) {
            static const QRegularExpression anyValue(QStringLiteral("[^\\W_]"),
                                                     QRegularExpression::UseUnicodePropertiesOption);
            const QStringList pieces = text.split(QStringLiteral(" \u00B7 "));
            for (const QString &piece : pieces)
                if (!blank(piece) && piece.contains(anyValue))
                    found.append({x, Shown{piece, pieces.size() == 1 ? w->toolTip() : QString()}});
        };
        if (auto *line = qobject_cast<TextLine *>(w))
            add(line->text());
        else if (auto *two = qobject_cast<TwoLine *>(w)) {
            add(two->primary());
            add(two->secondary());
        } else if (auto *pill = qobject_cast<StatusPill *>(w))
            add(pill->label());
        else if (auto *money = qobject_cast<MoneyText *>(w))
            add(money->amountText());
        else if (auto *cell = qobject_cast<ReportCell *>(w))
            add(cell->text());
        else if (auto *label = qobject_cast<QLabel *>(w))
            add(label->text());
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Shown> out;
    for (const auto &[x, s] : found)
        out << s;
    return out;
}

bool holds(const QStringList &whole, const Shown &s)
{
    // A file's cell of several things ("Kapitalbank · main") is each of them too.
    QStringList cells = whole;
    for (const QString &c : whole)
        if (c.contains(QStringLiteral(" \u00B7 ")))
            cells << c.split(QStringLiteral(" \u00B7 "));
    // A span of days ("14–16.03.2025") is its first and last day.
    static const QRegularExpression span(QRegularExpression::anchoredPattern(
        QStringLiteral("(\\d{1,2})\\D{1,3}(\\d{1,2})\\.(\\d{2})\\.(\\d{4})")));
    if (const QRegularExpressionMatch m = span.match(test::flat(s.text)); m.hasMatch()) {
        const auto day = [&m](int n) {
            return m.captured(4) + u'-' + m.captured(3) + u'-' + m.captured(n).rightJustified(2, u'0');
        };
        return holds(cells, Shown{day(1), {}}) && holds(cells, Shown{day(2), {}});
    }
    const QString text = value(s.text);
    const QString tip = s.tip.isEmpty() ? QString() : value(s.tip);
    for (const QString &c : cells) {
        const QString v = value(c);
        if (v == text || (!tip.isEmpty() && v == tip))
            return true;
    }
    // A figure the screen shows whole or short ("13,7 mln"): the file's number written as the screen
    // writes it.
    const QString shownFlat = test::flat(s.text);
    for (const QString &c : cells) {
        QString plain = test::flat(c);
        plain.replace(u',', u'.');
        if (const std::optional<Money> m = Money::tryParse(plain);
            m && (test::flat(Fmt::compact(*m)) == shownFlat || test::flat(Fmt::amount(*m)) == shownFlat))
            return true;
    }
    // A value the screen words round ("for March 2025", "4 orders"): the file's value, whole, in it.
    const QString words = test::flat(s.text).toCaseFolded();
    for (const QString &c : cells) {
        const QString v = test::flat(c).toCaseFolded();
        if (blank(v))
            continue;
        const QRegularExpression whole(QStringLiteral("(^|[\\s(])") + QRegularExpression::escape(v) +
                                           QStringLiteral("($|[\\s),:])"),
                                       QRegularExpression::UseUnicodePropertiesOption);
        if (words.contains(whole))
            return true;
    }
    return false;
}

// A figure of money as a screen shows it: grouped, with tiyin, or short ("13,7 mln"). A word after
// a number is a figure's only when it is the language's word for thousands, millions or billions; a
// count's word ("4 ta", "4 шт.") is no money.
bool amountLike(const QString &text)
{
    static const QRegularExpression amount(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?[0-9]{1,3}(?: [0-9]{3})+(?:[.,][0-9]+)?|[+-]?[0-9]+[.,][0-9]{2}|[+-]?[0-9]+(?:[.,][0-9])? ?([^\\W\\d_]{1,5}\\.?)")),
        QRegularExpression::UseUnicodePropertiesOption);
    QString t = test::flat(text);
    t.replace(QChar(0x2212), u'-');
    const QRegularExpressionMatch m = amount.match(t);
    if (!m.hasMatch())
        return false;
    const QString word = m.captured(1);
    if (word.isEmpty())
        return true;
    for (const char *whole : {"1000", "1000000", "1000000000"})
        if (const std::optional<Money> scale = Money::tryParse(QString::fromLatin1(whole));
            scale && test::flat(Fmt::compact(*scale)).section(u' ', -1) == word)
            return true;
    return false;
}

// A count with its word ("5 days", "2 ta"): what the screen derives (from a due day, from the rows)
// rather than a value the file must repeat.
bool countOf(const QString &text)
{
    static const QRegularExpression count(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+ [^\\W\\d_]+\\.?")),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return count.match(test::flat(text)).hasMatch();
}

// A list page as it stands: its columns' titles and each row's cells.
struct ListSeen
{
    QString section;
    QString report;
    Json params;
    QStringList titles;
    QList<QList<QList<Shown>>> rows;
};

// A report view: its rows, each the texts read along one line of one table, and its file's parameters.
struct ViewSeen
{
    QString section;
    QString report;
    Json params;
    QList<QList<Shown>> rows;
};

// The lines of a view: the texts of widgets that share a parent and stand at one height, left to
// right (a table row of its own widget, or a row of a grid).
QList<QList<Shown>> linesOf(QWidget *view)
{
    struct Leaf
    {
        QWidget *parent;
        int y;
        int x;
        QList<Shown> shown;
        // The year table keeps its row labels in a column of their own beside the scrolling months:
        // a label and its row's cells are one line by the row's key.
        QString yearRow;
    };
    std::vector<Leaf> leaves;
    for (QWidget *w : view->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (!qobject_cast<TextLine *>(w) && !qobject_cast<TwoLine *>(w) && !qobject_cast<StatusPill *>(w) &&
            !qobject_cast<MoneyText *>(w) && !qobject_cast<ReportCell *>(w))
            continue;
        // A text inside another text widget is read with it.
        bool inner = false;
        for (QWidget *p = w->parentWidget(); p && p != view; p = p->parentWidget())
            inner = inner || qobject_cast<TwoLine *>(p) || qobject_cast<MoneyText *>(p) || qobject_cast<StatusPill *>(p);
        if (inner)
            continue;
        const QList<Shown> shown = shownIn(w);
        if (shown.isEmpty())
            continue;
        // A cell wrapped in a box of its own (a pill in a row) counts in the row of its box.
        QWidget *parent = w->parentWidget();
        while (parent && parent != view && parent->parentWidget() && parent->children().size() <= 3 &&
               parent->findChildren<QWidget *>().size() <= 3)
            parent = parent->parentWidget();
        const QPoint at = w->mapTo(view, QPoint(0, w->height() / 2));
        QString yearRow;
        for (QWidget *p = w; p && p != view && yearRow.isEmpty(); p = p->parentWidget())
            for (const QString &prefix : {QStringLiteral("year-label-"), QStringLiteral("year-row-")})
                if (p->objectName().startsWith(prefix))
                    yearRow = p->objectName().mid(prefix.size());
        leaves.push_back({parent, at.y(), at.x(), shown, yearRow});
    }
    std::vector<std::vector<const Leaf *>> grouped;
    std::vector<const Leaf *> lone;
    std::vector<bool> taken(leaves.size(), false);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (taken[i])
            continue;
        std::vector<const Leaf *> line{&leaves[i]};
        taken[i] = true;
        for (std::size_t j = i + 1; j < leaves.size(); ++j)
            if (!taken[j] && ((!leaves[i].yearRow.isEmpty() && leaves[j].yearRow == leaves[i].yearRow) ||
                              (leaves[i].yearRow.isEmpty() && leaves[j].yearRow.isEmpty() &&
                               leaves[j].parent == leaves[i].parent && std::abs(leaves[j].y - leaves[i].y) <= 6))) {
                line.push_back(&leaves[j]);
                taken[j] = true;
            }
        std::stable_sort(line.begin(), line.end(), [](const Leaf *a, const Leaf *b) { return a->x < b->x; });
        if (line.size() < 2)
            lone.push_back(line.front());
        else
            grouped.push_back(std::move(line));
    }
    // A table may keep its labels in a column of their own that stays while its figures scroll: a line
    // of figures alone takes the nearest lone text standing at its height left of it as its label.
    std::vector<bool> lent(lone.size(), false);
    for (std::vector<const Leaf *> &line : grouped) {
        if (!amountLike(line.front()->shown.front().text))
            continue;
        std::optional<std::size_t> label;
        for (std::size_t k = 0; k < lone.size(); ++k)
            if (!lent[k] && std::abs(lone[k]->y - line.front()->y) <= 6 && lone[k]->x < line.front()->x &&
                !amountLike(lone[k]->shown.front().text) && (!label || lone[k]->x > lone[*label]->x))
                label = k;
        if (label) {
            lent[*label] = true;
            line.insert(line.begin(), lone[*label]);
        }
    }
    // A label may stand in a box of its own with a mark beside it (an account and its shift's pill):
    // a line of words alone, level with a line of figures and left of it, is that line's label.
    std::vector<bool> merged(grouped.size(), false);
    const auto wordsOnly = [](const std::vector<const Leaf *> &line) {
        return std::none_of(line.begin(), line.end(),
                            [](const Leaf *l) { return amountLike(l->shown.front().text); });
    };
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        std::vector<const Leaf *> &line = grouped[i];
        if (!amountLike(line.front()->shown.front().text))
            continue;
        std::optional<std::size_t> label;
        for (std::size_t k = 0; k < grouped.size(); ++k)
            if (k != i && !merged[k] && wordsOnly(grouped[k]) &&
                std::abs(grouped[k].front()->y - line.front()->y) <= 6 && grouped[k].back()->x < line.front()->x &&
                (!label || grouped[k].front()->x > grouped[*label].front()->x))
                label = k;
        if (label) {
            merged[*label] = true;
            line.insert(line.begin(), grouped[*label].begin(), grouped[*label].end());
        }
    }
    QList<QList<Shown>> lines;
    for (std::size_t i = 0; i < grouped.size(); ++i) {
        if (merged[i])
            continue;
        const std::vector<const Leaf *> &line = grouped[i];
        QList<Shown> texts;
        for (const Leaf *l : line)
            texts << l->shown;
        lines << texts;
    }
    return lines;
}

// The widget a report view's export buttons belong to: the largest of their ancestors that holds
// no second set of export buttons.
QWidget *viewOf(ExportButtons *buttons)
{
    QWidget *view = buttons;
    for (QWidget *p = buttons->parentWidget(); p && !qobject_cast<ShellScreen *>(p); p = p->parentWidget()) {
        const QList<ExportButtons *> all = p->findChildren<ExportButtons *>();
        if (std::count_if(all.begin(), all.end(), [](ExportButtons *b) { return b->isVisible(); }) > 1)
            break;
        view = p;
    }
    return view;
}

DataListPageBase *listOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *page = qobject_cast<DataListPageBase *>(p))
            return page;
    return nullptr;
}

class ExportsCellByCell : public ::testing::TestWithParam<AppLang>
{
};

TEST_P(ExportsCellByCell, EveryCellOfAScreenIsItsFilesCell)
{
    // The app takes its stored language as it is built: the walk's language is set after it.
    test::DemoAppRig rig;
    L10n::setLang(GetParam());
    ASSERT_EQ(L10n::lang(), GetParam());
    rig.window->resize(1366, 800);
    rig.start();
    ASSERT_EQ(L10n::lang(), GetParam()) << "the walk runs in another language than it names";
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor")));
    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);

    std::map<QString, ListSeen> lists;
    std::map<QString, ViewSeen> views;
    const auto readList = [&](const QString &section, DataListPageBase *page) {
        const std::optional<QString> report = page->options().exportReport;
        if (!report || !page->isVisible() || lists.count(*report))
            return;
        if (!waitUntil([page] { return page->hasPage() || page->error(); }) || !page->hasPage())
            return;
        test::drain();
        ListSeen seen{section, *report, page->exportParams(), {}, {}};
        OrvTableBase *table = page->table();
        const std::vector<ColumnInfo> columns = table->columnInfos();
        for (const ColumnInfo &c : columns)
            seen.titles << c.title;
        for (int r = 0; r < std::min(table->rowCount(), 12); ++r) {
            table->scrollToRow(r);
            test::drain();
            if (!table->builtRow(r))
                break;
            QList<QList<Shown>> cells;
            for (int c = 0; c < int(columns.size()); ++c) {
                QWidget *cell = table->cellWidget(r, c);
                cells << (cell ? shownIn(cell) : QList<Shown>());
            }
            seen.rows << cells;
        }
        lists.emplace(*report, std::move(seen));
    };
    const auto collect = [&](const QString &section) {
        for (DataListPageBase *page : rig.window->findChildren<DataListPageBase *>())
            readList(section, page);
        for (ExportButtons *buttons : rig.window->findChildren<ExportButtons *>()) {
            const QString report = buttons->args().report;
            if (!buttons->isVisible() || listOf(buttons) || views.count(report) || !buttons->args().params)
                continue;
            // The view's body loads after its buttons stand.
            QPointer<ExportButtons> held(buttons);
            QList<QList<Shown>> lines;
            waitUntil([&] {
                test::drain();
                if (held)
                    lines = linesOf(viewOf(held));
                return !held || lines.size() > 2;
            });
            if (held)
                views.emplace(report, ViewSeen{section, report, held->args().params(), lines});
        }
    };
    for (const NavSection &row : Nav::all()) {
        const QString id = row.idText();
        rig.root().shell().open(id);
        test::drain();
        if (rig.root().shell().section() != id)
            continue;
        collect(id);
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
                // An employee's year: the first employee the history tab lists.
                if (QWidget *picker = rig.window->findChild<QWidget *>(QStringLiteral("emp-picker"));
                    picker && picker->isVisible()) {
                    waitUntil([picker] {
                        for (QWidget *w : picker->findChildren<QWidget *>())
                            if (w->objectName().startsWith(u"emp-") && w->objectName().size() > 4 &&
                                w->objectName().at(4).isDigit())
                                return true;
                        return false;
                    });
                    for (QWidget *w : picker->findChildren<QWidget *>())
                        if (w->objectName().startsWith(u"emp-") && w->objectName().size() > 4 &&
                            w->objectName().at(4).isDigit()) {
                            QTest::mouseClick(w, Qt::LeftButton);
                            break;
                        }
                    waitUntil([&] { return rig.window->findChild<QWidget *>(QStringLiteral("hist-months")) != nullptr; });
                    test::drain();
                }
                collect(id);
            }
    }
    QStringList met;
    for (const auto &[report, s] : lists)
        met << s.section + u':' + report;
    for (const auto &[report, s] : views)
        met << s.section + u':' + report;
    for (const char *expected : {"money", "customer_debts", "supplier_debts", "expenses", "payroll_month", "advances",
                                 "report_daily", "report_monthly", "report_yearly", "payroll_history"})
        EXPECT_TRUE(lists.count(QString::fromLatin1(expected)) || views.count(QString::fromLatin1(expected)))
            << expected << " not met; the walk met: " << met.join(u' ').toStdString();

    test::ExportReaders readers;
    std::map<QString, QString> files;
    // An English file is comma-separated, its decimal mark a point, as English spreadsheets read it;
    // an Uzbek or Russian file is separated with semicolons, its decimal mark a comma.
    const QChar separator = GetParam() == AppLang::En ? u',' : u';';
    const auto fileOf = [&](const QString &report, const Json &params) {
        const ExportJob job = awaitTask(rig.demo->createExport(report, QStringLiteral("csv"), params,
                                                               testWriteKey(QStringLiteral("cells-") + report)));
        const QByteArray csv = awaitTask(rig.demo->exportDownload(job.id));
        files[report] = readers.add(report + QStringLiteral(".csv"), csv, QStringLiteral("csv"), separator);
    };
    for (const auto &[report, s] : lists)
        fileOf(report, s.params);
    // A report a list offers is compared as that list (the dashboard's money export is the money list's).
    for (auto it = views.begin(); it != views.end();)
        it = lists.count(it->first) ? views.erase(it) : std::next(it);
    for (const auto &[report, s] : views)
        fileOf(report, s.params);
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";

    static const QRegularExpression parts(QStringLiteral(" / | \u00B7 "));
    for (const auto &[report, s] : lists) {
        SCOPED_TRACE((s.section + QStringLiteral(": ") + report).toStdString());
        const QList<QStringList> rows = test::csvRows((*read)[files.at(report).toStdString()]);
        // The heading row names the screen's first titled column.
        qsizetype head = -1;
        QString first;
        for (const QString &t : s.titles)
            if (!t.isEmpty() && first.isEmpty())
                first = t.section(parts, 0, 0);
        for (qsizetype i = 0; i < rows.size() && head < 0; ++i)
            if (rows[i].contains(first, Qt::CaseInsensitive))
                head = i;
        ASSERT_GE(head, 0) << "no heading row with " << first.toStdString();
        const QStringList heading = rows[head];
        // Each titled column's file columns: those headed with its title or a part of it.
        std::vector<QList<qsizetype>> mapped(std::size_t(s.titles.size()));
        std::vector<bool> used(std::size_t(heading.size()), false);
        for (qsizetype c = 0; c < s.titles.size(); ++c) {
            if (s.titles[c].isEmpty())
                continue;
            for (const QString &raw : s.titles[c].split(parts)) {
                const QString part = raw.trimmed();
                qsizetype found = -1;
                for (qsizetype i = 0; i < heading.size() && found < 0; ++i) {
                    const QString &h = heading[i];
                    if (!used[std::size_t(i)] &&
                        (h.compare(part, Qt::CaseInsensitive) == 0 ||
                         (h.startsWith(part, Qt::CaseInsensitive) && h.size() > part.size() &&
                          (h.at(part.size()) == u' ' || h.at(part.size()) == u','))))
                        found = i;
                }
                EXPECT_GE(found, 0) << "the screen's column \"" << part.toStdString() << "\" is not in the file: "
                                    << heading.join(u'|').toStdString();
                if (found >= 0) {
                    mapped[std::size_t(c)] << found;
                    used[std::size_t(found)] = true;
                }
            }
        }
        int faults = 0;
        for (qsizetype r = 0; r < s.rows.size(); ++r) {
            const qsizetype at = head + 1 + r;
            ASSERT_LT(at, rows.size()) << "the file holds fewer rows than the screen shows";
            const QStringList &line = rows[at];
            QStringList extra;
            for (qsizetype i = 0; i < line.size(); ++i)
                if (i >= qsizetype(used.size()) || !used[std::size_t(i)])
                    extra << line[i];
            for (qsizetype c = 0; c < s.rows[r].size() && c < s.titles.size(); ++c) {
                if (s.titles[c].isEmpty())
                    continue;
                QStringList own;
                for (const qsizetype i : mapped[std::size_t(c)])
                    own << line.value(i);
                for (qsizetype k = 0; k < s.rows[r][c].size(); ++k) {
                    const Shown &shown = s.rows[r][c][k];
                    // A cell's first text is its value; a line under it (a contact, a count of
                    // days, a unit) is a note the file may word otherwise, unless it is a figure.
                    if (k > 0 && !amountLike(shown.text))
                        continue;
                    if (holds(own, shown) || holds(own + extra, shown) || countOf(shown.text))
                        continue;
                    if (++faults <= 6)
                        ADD_FAILURE() << "row " << r + 1 << ", column \"" << s.titles[c].toStdString() << "\": the screen shows \""
                                      << shown.text.toStdString() << "\", the file's row reads "
                                      << line.join(u'|').toStdString();
                }
            }
        }
        EXPECT_EQ(faults, 0) << "cells the file does not hold as the screen shows them";
        EXPECT_FALSE(s.rows.isEmpty()) << "the screen showed no row to compare";
    }

    for (const auto &[report, s] : views) {
        SCOPED_TRACE((s.section + QStringLiteral(": ") + report).toStdString());
        const QList<QStringList> rows = test::csvRows((*read)[files.at(report).toStdString()]);
        int matched = 0;
        int faults = 0;
        QStringList everyCell;
        for (const QStringList &fileRow : rows)
            everyCell << fileRow;
        for (const QList<Shown> &all : s.rows) {
            // A report's row is held by its label and its figures of money; counts and notes beside
            // them are the screen's own. Every such row of the screen is a row of the file.
            QList<Shown> line{all.front()};
            for (qsizetype i = 1; i < all.size(); ++i)
                if (amountLike(all[i].text))
                    line << all[i];
            if (line.size() < 2)
                continue;
            // A ranked line ("1. Anvar MChJ") is its name; its place is its row's place in the file.
            static const QRegularExpression rank(QStringLiteral("^[0-9]+\\. "));
            const QString label = value(test::flat(line.front().text).remove(rank));
            // The file's rows of the same label; the one that holds the most of the line is its row.
            const QStringList *best = nullptr;
            qsizetype bestMissing = 0;
            for (const QStringList &fileRow : rows) {
                // A name of several things ("Kapitalbank · asosiy") reads on the screen as its parts,
                // the first of them the row's label.
                if (fileRow.isEmpty() || (value(fileRow.front()) != label &&
                                          value(fileRow.front().section(QStringLiteral(" \u00B7 "), 0, 0)) != label))
                    continue;
                // The figures stand in the file's row in the screen's order (a paid under "Remaining" is
                // not the screen's row): each is sought after the cell that held the one before it.
                qsizetype missing = 0;
                qsizetype from = 1;
                for (qsizetype i = 1; i < line.size(); ++i) {
                    qsizetype at = from;
                    while (at < fileRow.size() && !holds(QStringList{fileRow[at]}, line[i]))
                        ++at;
                    if (at < fileRow.size())
                        from = at + 1;
                    else
                        ++missing;
                }
                if (!best || missing < bestMissing) {
                    best = &fileRow;
                    bestMissing = missing;
                }
            }
            if (!best) {
                // A row the screen shows is a row of its file.
                QStringList shown;
                for (const Shown &t : line)
                    shown << t.text;
                if (++faults <= 6)
                    ADD_FAILURE() << "the screen's row " << shown.join(u'|').toStdString() << " is not in the file";
                continue;
            }
            ++matched;
            // A heading's sum stands on the file's total line of its table.
            if (bestMissing == 0 || (line.size() == 2 && holds(everyCell, line[1])))
                continue;
            QStringList shown;
            for (const Shown &t : line)
                shown << t.text;
            if (++faults <= 6)
                ADD_FAILURE() << "the screen's row " << shown.join(u'|').toStdString()
                              << " is not the file's row " << best->join(u'|').toStdString();
        }
        EXPECT_EQ(faults, 0) << "rows the file does not hold as the screen shows them";
        QStringList some;
        for (qsizetype i = 0; i < s.rows.size() && i < 8; ++i) {
            QStringList texts;
            for (const Shown &t : s.rows[i])
                texts << t.text;
            some << texts.join(u'|');
        }
        EXPECT_GT(matched, 0) << "no row of the screen is a row of the file; the screen's rows: "
                              << some.join(QStringLiteral(" // ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Lang, ExportsCellByCell, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

// The reconciliation act: each line the screen shows is a line of its PDF, read back by pdftotext as
// a person reads the printed act. On our side of the document the line has the screen's date, its
// document and its words, and its debit and credit in the columns so headed; the screen's running
// balance is the file's opening moved by the file's own debits and credits up to that line; the
// turnovers and the closing balance are the file's. A customer's act and a supplier's, in each
// language.
class ExportsCellByCellAct : public ::testing::TestWithParam<AppLang>
{
};

// An amount of the printed act ("1 837 037 036,70") and where it ends on its line.
struct PrintedAmount
{
    Money value;
    qsizetype end = 0;
};

QList<PrintedAmount> printedAmounts(const QString &line)
{
    static const QRegularExpression amount(QStringLiteral("(?<![0-9])([0-9]{1,3}(?: [0-9]{3})*),([0-9]{2})(?![0-9])"));
    QList<PrintedAmount> out;
    for (QRegularExpressionMatchIterator it = amount.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<Money> value =
            Money::tryParse(m.captured(1).remove(u' ') + u'.' + m.captured(2));
        if (value)
            out.append({*value, m.capturedEnd(0)});
    }
    return out;
}

TEST_P(ExportsCellByCellAct, EveryLineOfTheActIsItsFilesLine)
{
    test::DemoAppRig rig;
    L10n::setLang(GetParam());
    rig.window->resize(1366, 800);
    rig.start();
    ASSERT_EQ(L10n::lang(), GetParam());
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor")));
    const DemoFrame &books = rig.demo->frame();
    // The customer with the most orders and the supplier with the most goods: acts of many lines.
    std::map<qint64, int> orders, goods;
    for (const FakeOrder &o : books.ledger.orders)
        ++orders[o.custId];
    for (const FakePo &p : books.ledger.pos)
        ++goods[p.suppId];
    const auto most = [](const std::map<qint64, int> &counts) {
        return std::max_element(counts.begin(), counts.end(),
                                [](const auto &a, const auto &b) { return a.second < b.second; })
            ->first;
    };
    ASSERT_FALSE(orders.empty());
    ASSERT_FALSE(goods.empty());
    const qint64 customerId = most(orders);
    const qint64 supplierId = most(goods);

    struct Seen
    {
        QString type;
        struct Line
        {
            QString date, doc, words;
            Money debit, credit, balance;
        };
        std::vector<Line> lines;
        Money debit, credit, closing;
        QString path;
    };
    std::vector<Seen> seen;
    test::ExportReaders readers;
    for (const auto &[type, id] : {std::pair<QString, qint64>{QStringLiteral("customer"), customerId},
                                   std::pair<QString, qint64>{QStringLiteral("supplier"), supplierId}}) {
        SCOPED_TRACE(type.toStdString());
        const Counterparty *partner =
            type == u"customer" ? books.ledger.customer(id) : books.ledger.supplier(id);
        ASSERT_NE(partner, nullptr);
        QWidget host;
        host.resize(1366, 800);
        auto *column = new QVBoxLayout(&host);
        auto *screen = new ReconActScreen(rig.root().services(), type, id, partner->name);
        column->addWidget(screen);
        host.show();
        ASSERT_TRUE(waitUntil([&] { return screen->act().has_value() && !screen->isPreviewing(); }));
        test::drain();
        auto *table = screen->findChild<OrvTableBase *>(QStringLiteral("act-lines"));
        ASSERT_NE(table, nullptr);
        Seen s{type, {}, {}, {}, {}, {}};
        const auto figure = [](QWidget *cell) {
            const QList<Shown> shown = cell ? shownIn(cell) : QList<Shown>();
            if (shown.isEmpty() || blank(shown.front().text))
                return Money();
            // The value of a figure is "#" and the number with its sign.
            return Money::parse(value(shown.front().text).mid(1));
        };
        const auto text = [](QWidget *cell) {
            const QList<Shown> shown = cell ? shownIn(cell) : QList<Shown>();
            return shown.isEmpty() ? QString() : test::flat(shown.front().text);
        };
        for (int r = 0; r < table->rowCount(); ++r) {
            table->scrollToRow(r);
            test::drain();
            ASSERT_TRUE(table->builtRow(r));
            s.lines.push_back({text(table->cellWidget(r, 0)), text(table->cellWidget(r, 1)),
                               text(table->cellWidget(r, 2)), figure(table->cellWidget(r, 3)),
                               figure(table->cellWidget(r, 4)), figure(table->cellWidget(r, 5))});
        }
        ASSERT_GE(s.lines.size(), 3u) << "an act of a few lines to compare";
        // The turnovers and the closing as the lines panel shows them: the closing row, and the line of
        // turnovers just above it (its debit, then its credit).
        auto *closingRow = screen->findChild<QWidget *>(QStringLiteral("act-closing-row"));
        ASSERT_NE(closingRow, nullptr);
        QLayout *panel = closingRow->parentWidget() ? closingRow->parentWidget()->layout() : nullptr;
        ASSERT_NE(panel, nullptr);
        const int closingAt = panel->indexOf(closingRow);
        ASSERT_GT(closingAt, 0);
        QWidget *turnovers = panel->itemAt(closingAt - 1)->widget();
        ASSERT_NE(turnovers, nullptr);
        const QList<MoneyText *> sums = turnovers->findChildren<MoneyText *>();
        ASSERT_EQ(sums.size(), 2) << "the turnovers' line holds a debit and a credit";
        s.debit = figure(sums[0]);
        s.credit = figure(sums[1]);
        const QList<MoneyText *> closingShown = closingRow->findChildren<MoneyText *>();
        ASSERT_EQ(closingShown.size(), 1);
        s.closing = figure(closingShown.front());
        // The act the screen shows, saved, and its document.
        const ReconAct act = awaitTask(rig.demo->createReconAct(screen->period().from.value_or(QDate()), id,
                                                                 testWriteKey(QStringLiteral("cells-act-") + type),
                                                                 screen->period().to.value_or(QDate()), type));
        ASSERT_TRUE(act.id);
        s.path = readers.add(QStringLiteral("act-%1.pdf").arg(type), awaitTask(rig.demo->reconActPdf(*act.id)),
                             QStringLiteral("pdf"), u';', {QStringLiteral("text")});
        seen.push_back(std::move(s));
    }
    const std::optional<Json> read = readers.read();
    if (!read)
        GTEST_SKIP() << "the readers are not installed";
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.type.toStdString());
        const QStringList lines = test::jsonText((*read)[s.path.toStdString()]["text"]).split(u'\n');
        // The heading rows of the operations (one on each page): where our debit and credit columns
        // end, and where the partner's side begins, as the page lays them out.
        const QString debitHead = L10n::t("demo.doc.col.debit");
        const QString creditHead = L10n::t("demo.doc.col.credit");
        struct Columns
        {
            qsizetype debitEnd = 0, creditEnd = 0, partnerFrom = 0;
        };
        std::vector<std::pair<qsizetype, Columns>> heads;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(debitHead) && lines[i].contains(creditHead)) {
                Columns c{lines[i].indexOf(debitHead) + debitHead.size(),
                          lines[i].indexOf(creditHead) + creditHead.size(), 0};
                c.partnerFrom = lines[i].indexOf(L10n::t("demo.doc.col.date"), c.creditEnd);
                ASSERT_GT(c.partnerFrom, c.creditEnd);
                heads.emplace_back(i, c);
            }
        ASSERT_FALSE(heads.empty()) << "no heading row of the operations";
        const qsizetype head = heads.front().first;
        const auto columnsAt = [&heads](qsizetype line) {
            Columns c = heads.front().second;
            for (const auto &[at, columns] : heads)
                if (at <= line)
                    c = columns;
            return c;
        };
        // Our side of a printed line is its left part: the partner's side repeats it (the same date,
        // label or words) from where its columns begin, which the layout may shift a little from
        // the heading's.
        const auto left = [&](qsizetype i) {
            const QString &line = lines[i];
            const qsizetype start = line.indexOf(QRegularExpression(QStringLiteral("\\S")));
            if (start < 0)
                return QString();
            const qsizetype space = line.indexOf(u' ', start);
            const QString first = line.mid(start, space < 0 ? -1 : space - start);
            const qsizetype again = line.indexOf(first, start + first.size());
            return line.left(again > 0 ? again : columnsAt(i).partnerFrom);
        };
        const auto ours = [&](qsizetype i) {
            const Columns c = columnsAt(i);
            Money debit, credit;
            for (const PrintedAmount &a : printedAmounts(left(i)))
                (std::abs(a.end - c.debitEnd) <= std::abs(a.end - c.creditEnd) ? debit : credit) += a.value;
            return std::pair<Money, Money>{debit, credit};
        };
        const auto rowOf = [&](const QString &label, qsizetype from) {
            for (qsizetype i = from; i < lines.size(); ++i)
                if (test::flat(left(i)).startsWith(test::flat(label)))
                    return i;
            return qsizetype(-1);
        };
        const qsizetype openingAt = rowOf(L10n::t("demo.doc.act.openingRow"), head + 1);
        ASSERT_GE(openingAt, 0);
        const auto [openDebit, openCredit] = ours(openingAt);
        Money balance = openDebit - openCredit;
        int faults = 0;
        qsizetype at = openingAt + 1;
        for (const Seen::Line &l : s.lines) {
            // The line that holds the screen's document, at or after the last one read.
            qsizetype found = -1;
            for (qsizetype i = at; i < lines.size() && found < 0; ++i)
                if (left(i).contains(l.doc))
                    found = i;
            if (found < 0) {
                if (++faults <= 6)
                    ADD_FAILURE() << "the screen's line " << l.doc.toStdString() << " is not in the file";
                continue;
            }
            at = found + 1;
            // A line's figures stand level with its document; its words under it, up to the next line.
            const auto [debit, credit] = ours(found);
            QString words;
            for (qsizetype i = found; i < lines.size() && i < found + 8; ++i) {
                if (i > found && !printedAmounts(left(i)).isEmpty())
                    break;
                words += u' ' + left(i);
            }
            words = test::flat(words);
            balance += debit - credit;
            const bool same = words.contains(l.date) && debit == l.debit && credit == l.credit &&
                              words.contains(test::flat(l.words)) && balance == l.balance;
            if (!same && ++faults <= 6)
                ADD_FAILURE() << "the screen's line " << l.date.toStdString() << " | " << l.doc.toStdString() << " | "
                              << l.words.toStdString() << " | " << l.debit.toDecimalString().toStdString() << " | "
                              << l.credit.toDecimalString().toStdString() << " | balance "
                              << l.balance.toDecimalString().toStdString() << " is not the file's: "
                              << words.toStdString() << " | " << debit.toDecimalString().toStdString() << " | "
                              << credit.toDecimalString().toStdString() << " | balance "
                              << balance.toDecimalString().toStdString();
        }
        EXPECT_EQ(faults, 0) << "lines the file does not hold as the screen shows them";
        const qsizetype turnoverAt = rowOf(L10n::t("demo.doc.act.turnover"), at);
        ASSERT_GE(turnoverAt, 0);
        EXPECT_EQ(ours(turnoverAt), (std::pair<Money, Money>{s.debit, s.credit})) << "the turnovers";
        const qsizetype closingAt = rowOf(L10n::t("demo.doc.act.closingRow"), turnoverAt);
        ASSERT_GE(closingAt, 0);
        const auto [closeDebit, closeCredit] = ours(closingAt);
        EXPECT_EQ(closeDebit - closeCredit, s.closing) << "the closing balance";
        EXPECT_EQ(balance, s.closing) << "the file's lines move its opening to its closing";
    }
}

INSTANTIATE_TEST_SUITE_P(Lang, ExportsCellByCellAct, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

// The cash desk's money list offers its file as CSV too, as every other list does.
TEST(ExportsCellByCellCashier, TheCashiersMoneyListOffersCsv)
{
    test::DemoAppRig rig;
    rig.window->resize(1366, 800);
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("kassir")));
    rig.root().shell().open(QStringLiteral("money"));
    test::drain();
    ExportButtons *buttons = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ExportButtons *b : rig.window->findChildren<ExportButtons *>())
            if (b->isVisible() && b->args().report == u"money")
                buttons = b;
        return buttons != nullptr;
    })) << "the cashier's money list offers no file";
    QStringList keys;
    for (QAbstractButton *b : buttons->buttons())
        keys << b->objectName();
    EXPECT_TRUE(keys.contains(QStringLiteral("export-csv"))) << keys.join(u' ').toStdString();
}

} // namespace exports_cells_test

#endif
