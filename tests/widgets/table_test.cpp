#include "money/money.h"
#include "widgets/clamped_text.h"
#include "widgets/list/cells.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/text_line.h"
#include "theme/text_style.h"
#include "widgets/text_runs.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace table_test {

using namespace orv;

namespace {

struct Row
{
    QString name;
    std::optional<Money> amount;
};

std::vector<Col<Row>> nameAndAmount(std::function<QWidget *(bool)> total = {})
{
    return {{.title = QStringLiteral("Name"), .cell = [](const Row &r) { return cellText(r.name); }},
            {.title = QStringLiteral("Amount"),
             .cell = [](const Row &r) { return cellMoney(r.amount); },
             .width = 160,
             .align = kAlignNumeric,
             .total = std::move(total)}};
}

std::vector<Row> rows(int n)
{
    std::vector<Row> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QStringLiteral("Row %1").arg(i), Money::som(1000 + i)});
    return out;
}

ColumnInfo col(bool numeric, std::optional<int> width = std::nullopt, int flex = 1)
{
    return {QString(), flex, width, numeric ? kAlignNumeric : Qt::AlignLeft | Qt::AlignVCenter, QString()};
}

} // namespace

TEST(OrvTableLayout, FixedWidthsThenFlexSharesFillTheRow)
{
    const struct
    {
        std::vector<ColumnInfo> columns;
        int width;
        std::vector<ColumnSpan> spans;
    } cases[] = {
        {{col(false), col(true, 160)}, 516, {{8, 340}, {348, 160}}},
        {{col(false, std::nullopt, 2), col(false), col(true, 100)}, 416, {{8, 200}, {208, 100}, {308, 100}}},
        // Three flex columns share 100 pixels without losing one to rounding.
        {{col(false), col(false), col(false)}, 116, {{8, 33}, {41, 33}, {74, 34}}},
        // Narrower than the fixed columns: flex columns get nothing, fixed ones keep their width.
        {{col(false), col(true, 200), col(true, 200)}, 300, {{8, 0}, {8, 200}, {208, 200}}},
        {{}, 500, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrvTableBase::spans(c.columns, c.width), c.spans);
}

TEST(OrvTableLayout, MinimumWidthsHoldAndTheRestIsShared)
{
    const auto named = [](int flex, int minWidth) {
        ColumnInfo c = col(false, std::nullopt, flex);
        c.minWidth = minWidth;
        return c;
    };
    // A column of a fixed width holding at least `least` (an amount's widest figure, a state's title).
    const auto fixed = [](bool numeric, int width, int least) {
        ColumnInfo c = col(numeric, width);
        c.minWidth = least;
        return c;
    };
    const auto naming = [](int minWidth, int natural) {
        ColumnInfo c = col(false);
        c.minWidth = minWidth;
        c.natural = natural;
        c.names = true;
        return c;
    };
    const struct
    {
        std::vector<ColumnInfo> columns;
        int width;
        std::vector<ColumnSpan> spans;
    } cases[] = {
        // The share (1/3 of 300) is below the naming column's 180: it keeps 180, the other gets the rest.
        {{named(1, 180), col(false, std::nullopt, 2)}, 316, {{8, 180}, {188, 120}}},
        // Shares above the minimum are untouched.
        {{named(1, 50), col(false)}, 316, {{8, 150}, {158, 150}}},
        // Fixed columns grow to their own minimum (a title that needs the room).
        {{col(false), fixed(true, 60, 90)}, 316, {{8, 210}, {218, 90}}},
        // No room left: the minimum still holds and the flex column next to it gets nothing.
        {{named(1, 250), col(false), col(true, 100)}, 316, {{8, 250}, {258, 0}, {258, 100}}},
        // A short row: fixed amount columns give back what they hold over their widest figure, in
        // proportion (80 and 40 over, 60 to give), so the columns end at the table's edge.
        {{named(1, 100), fixed(true, 200, 120), fixed(true, 160, 120)},
         416,
         {{8, 100}, {108, 160}, {268, 140}}},
        // The naming column's whole name counts too: the amounts give back what it misses.
        {{naming(100, 200), fixed(true, 200, 120), fixed(true, 160, 120)},
         516,
         {{8, 200}, {208, 160}, {368, 140}}},
        // Shorter still: never below the widest figure; what cannot be given back runs over.
        {{named(1, 100), fixed(true, 200, 120), fixed(true, 160, 120)},
         316,
         {{8, 100}, {108, 120}, {228, 120}}},
        // A text column of a fixed width (a state, a date) keeps it.
        {{named(1, 100), fixed(false, 200, 120), fixed(true, 160, 120)},
         416,
         {{8, 100}, {108, 200}, {308, 120}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrvTableBase::spans(c.columns, c.width), c.spans);
}

// The spare width of a row goes to the column that misses least first: a short account name shows
// whole, and the long free text beside it gives way.
TEST(OrvTableLayout, TheColumnThatMissesLeastShowsWholeFirst)
{
    const auto text = [](int flex, int natural) {
        ColumnInfo c = col(false, std::nullopt, flex);
        c.minWidth = 60;
        c.natural = natural;
        return c;
    };
    // A document (misses 140), a type with its long comment (540), an account (70), an amount.
    const std::vector<ColumnInfo> columns{text(5, 200), text(4, 600), text(3, 130), col(true, 200)};
    const auto spans = OrvTableBase::spans(columns, 616);
    ASSERT_EQ(spans.size(), 4U);
    EXPECT_GE(spans[2].width, 130) << "the account is cut while the free text takes the room";
    EXPECT_LT(spans[1].width, 600);
    EXPECT_GE(spans[0].width, 60);
    EXPECT_EQ(spans[3].x + spans[3].width, 616 - OrvTableBase::kRowInset);
}

TEST(OrvTableLayout, ColumnTitlesWrapOntoTwoLinesBeforeTheyAreCut)
{
    const QFont font = Tx::columnHead().font();
    const QString title = QStringLiteral("Зачтено авансом");
    const int whole = int(std::ceil(textAdvance(font, title)));
    EXPECT_EQ(OrvTableBase::titleLines(title, font, whole + 1), QStringList{title});
    const int twoLines = OrvTableBase::titleMinWidth(title, font);
    EXPECT_LT(twoLines, whole);
    EXPECT_EQ(OrvTableBase::titleLines(title, font, twoLines),
              (QStringList{QStringLiteral("Зачтено"), QStringLiteral("авансом")}));
    EXPECT_TRUE(OrvTableBase::titleFits(title, font, twoLines));
    EXPECT_FALSE(OrvTableBase::titleFits(title, font, twoLines - 8));
    // One word has nowhere to break.
    EXPECT_FALSE(OrvTableBase::titleFits(QStringLiteral("Ortiqcha"), font, 10));
}

TEST(OrvTableTest, TheNamingColumnIsAsWideAsItsLongestNameAndTitlesAreWhole)
{
    const QString longest = QStringLiteral("Abdurahmonova Dilnoza Baxtiyor qizi");
    std::vector<Col<Row>> cols{
        {.title = QStringLiteral("Employee"),
         .cell = [](const Row &r) { return new TwoLine(r.name, QStringLiteral("Sex"), Tx::cell(), true); },
         .names = true},
        {.title = QStringLiteral("Advance applied"),
         .cell = [](const Row &r) { return cellMoney(r.amount); },
         .width = 60,
         .align = kAlignNumeric}};
    for (int i = 0; i < 4; ++i)
        cols.push_back({.title = QStringLiteral("Paid"), .cell = [](const Row &r) { return cellMoney(r.amount); },
                        .width = 124, .align = kAlignNumeric});
    std::vector<Row> data = rows(40);
    // Far below the rows in view: every row is measured, not only the ones built first.
    data[37].name = longest;
    OrvTable<Row> table(cols, data);
    table.resize(900, 400);
    table.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(table.cutTitles().empty());
    const auto spans = OrvTableBase::spans(table.columnInfos(), table.header()->width());
    const int nameWidth = int(std::ceil(TwoLine(longest, QStringLiteral("Sex"), Tx::cell(), true).sizeHint().width()));
    EXPECT_GE(spans[0].width - 2 * OrvTableBase::kCellPad, nameWidth);
    table.scrollToRow(37);
    QCoreApplication::processEvents();
    QWidget *cell = table.cellWidget(37, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_GE(cell->width(), cell->sizeHint().width());
}

// A cut amount is a wrong amount: an amount column takes the width of its widest figure (cells and
// both totals), whatever width the screen fixed, and the naming column gives way for it; with room to
// spare, a narrow text column shows its texts whole before the flex columns share the rest.
TEST(OrvTableTest, AmountsAreNeverCutAndTheNamingColumnGivesWayFirst)
{
    const QString longest = QStringLiteral("Abdurahmonova Dilnoza Baxtiyor qizi");
    const Money big = Money::som(2'859'050'000);
    const Money grandTotal = Money::som(145'161'831'550);
    std::vector<Col<Row>> cols{
        {.title = QStringLiteral("Client"), .cell = [](const Row &r) { return cellText(r.name); }, .names = true},
        {.title = QStringLiteral("Category"),
         .cell = [](const Row &) { return cellText(QStringLiteral("Office supplies and stationery")); },
         .width = 90}};
    for (int i = 0; i < 4; ++i)
        cols.push_back({.title = QStringLiteral("Paid"),
                        .cell = [](const Row &r) { return cellMoney(r.amount, {.style = Tx::moneyStrong()}); },
                        .width = 80,
                        .align = kAlignNumeric,
                        .total = [grandTotal](bool grand) { return totalMoneyCell(grand ? grandTotal : Money::som(9), grand); }});
    std::vector<Row> data = rows(30);
    data[0].name = longest;
    data[25].amount = big;
    OrvTable<Row> table(cols, data,
                        {.totalsLabels = std::make_pair(QStringLiteral("Page"), QStringLiteral("All")), .showTotals = true});
    const auto moneyWhole = [&](int width) {
        table.resize(width, 400);
        table.show();
        QCoreApplication::processEvents();
        table.scrollToRow(25);
        QCoreApplication::processEvents();
        QStringList cut;
        QList<MoneyText *> figures = table.findChildren<MoneyText *>();
        for (MoneyText *m : figures)
            if (m->isVisible() && m->width() < m->sizeHint().width())
                cut << m->amountText();
        return cut;
    };
    // Wide: everything whole, the category column grown past its fixed 90 to show its text.
    EXPECT_TRUE(moneyWhole(1400).isEmpty()) << moneyWhole(1400).join(u", ").toStdString();
    auto spans = OrvTableBase::spans(table.columnInfos(), table.header()->width());
    EXPECT_GE(spans[0].width, table.columnInfos()[0].natural);
    EXPECT_GE(spans[1].width - 2 * OrvTableBase::kCellPad,
              int(std::ceil(textAdvance(Tx::cell().font(), QStringLiteral("Office supplies and stationery")))));
    // Narrow: the amounts keep their figures and the naming column is the one cut.
    for (const int width : {760}) {
        EXPECT_TRUE(moneyWhole(width).isEmpty()) << width << ": " << moneyWhole(width).join(u", ").toStdString();
        spans = OrvTableBase::spans(table.columnInfos(), table.header()->width());
        EXPECT_LT(spans[0].width, table.columnInfos()[0].natural) << width;
        const int grandWidth = MoneyText(grandTotal, {.style = Tx::tnum(Tx::money()).withWeight(700)}).sizeHint().width();
        EXPECT_GE(spans[2].width - 2 * OrvTableBase::kCellPad, grandWidth) << width;
        EXPECT_LE(spans.back().x + spans.back().width, table.header()->width() - OrvTableBase::kRowInset) << width;
    }
}

TEST(OrvTableTest, TheTotalsLabelNeverRunsUnderTheFirstFigure)
{
    std::vector<Col<Row>> cols{{.title = QStringLiteral("Name"), .cell = [](const Row &r) { return cellText(r.name); }},
                               {.title = QStringLiteral("Amount"),
                                .cell = [](const Row &r) { return cellMoney(r.amount); },
                                .width = 160,
                                .align = kAlignNumeric,
                                .total = [](bool) { return cellMoney(Money::som(82'820'000)); }}};
    OrvTable<Row> table(cols, rows(2),
                        {.totalsLabels = std::make_pair(QStringLiteral("Sahifa boʻyicha jami, barcha sahifalar"),
                                                        QStringLiteral("Umumiy jami")),
                         .showTotals = true});
    for (const int width : {260, 320, 600}) {
        table.resize(width, 300);
        table.show();
        QCoreApplication::processEvents();
        for (const bool grand : {false, true}) {
            QWidget *row = table.totalsRow(grand);
            ASSERT_NE(row, nullptr);
            const QRect label = row->findChild<TextLine *>(QStringLiteral("totals-label"))->geometry();
            const QRect figure = row->findChild<MoneyText *>()->geometry();
            EXPECT_FALSE(label.intersects(figure)) << width << (grand ? " grand" : " page");
        }
    }
}

TEST(OrvTableLayout, TotalsLabelGoesToTheFirstTextColumnWithoutATotal)
{
    // Numeric first column with a total: the label goes to the next non-numeric column without one.
    EXPECT_EQ(OrvTableBase::labelColumn({col(true), col(false), col(false)}, {true, false, false}), 1);
    EXPECT_EQ(OrvTableBase::labelColumn({col(false), col(true)}, {false, true}), 0);
    EXPECT_EQ(OrvTableBase::labelColumn({col(false), col(true)}, {true, true}), -1);
    EXPECT_EQ(OrvTableBase::labelColumn({col(true), col(true)}, {false, false}), -1);
    EXPECT_EQ(OrvTableBase::zebra(0), OrvTableBase::zebra(2));
    EXPECT_NE(OrvTableBase::zebra(0), OrvTableBase::zebra(1));
}

TEST(OrvTableTest, TotalsRowsPlaceAmountsUnderTheirColumns)
{
    // The closing balance gives a view only for the grand row: that cell of the page row stays empty.
    OrvTable<Row> table(nameAndAmount([](bool grand) { return grand ? cellMoney(Money::som(5)) : nullptr; }), rows(3),
                        {.totalsLabels = std::make_pair(QStringLiteral("Page"), QStringLiteral("All")),
                         .showTotals = true});
    table.resize(600, 400);
    table.show();
    QWidget *page = table.totalsRow(false);
    QWidget *grand = table.totalsRow(true);
    ASSERT_TRUE(page && grand);
    auto *pageLabel = page->findChild<TextLine *>(QStringLiteral("totals-label"));
    ASSERT_NE(pageLabel, nullptr);
    EXPECT_EQ(pageLabel->text(), u"Page");
    EXPECT_EQ(page->findChildren<MoneyText *>().size(), 0);
    ASSERT_EQ(grand->findChildren<MoneyText *>().size(), 1);
    // The amount stands right-aligned under its column.
    const auto spans = OrvTableBase::spans(table.columnInfos(), grand->width());
    const QRect amount = grand->findChildren<MoneyText *>()[0]->geometry();
    EXPECT_EQ(amount.right() + 1, spans[1].x + spans[1].width - OrvTableBase::kCellPad);

    // A placeholder replaces the rows and the totals.
    table.setPlaceholder(new QWidget);
    EXPECT_EQ(table.totalsRow(false), nullptr);
    EXPECT_EQ(table.builtRowCount(), 0);
    table.setPlaceholder(nullptr);
    EXPECT_NE(table.totalsRow(false), nullptr);
}

TEST(OrvTableTest, BuildsOnlyRowsInViewAndTapsReachTheRow)
{
    std::vector<QString> tapped;
    OrvTable<Row> table(nameAndAmount(), rows(100),
                        {.onTap = [&](const Row &r) { tapped.push_back(r.name); }, .rowHeight = 40,
                         .rowKey = [](const Row &r) { return QStringLiteral("row-") + r.name; }});
    table.resize(600, 40 + 400);
    table.show();
    QCoreApplication::processEvents();
    EXPECT_LE(table.builtRowCount(), 12);
    EXPECT_GE(table.builtRowCount(), 10);
    QWidget *second = table.builtRow(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), u"row-Row 1");
    EXPECT_EQ(second->height(), 40);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], u"Row 1");

    table.scrollBar()->setValue(table.scrollBar()->maximum());
    EXPECT_EQ(table.builtRow(0), nullptr);
    ASSERT_NE(table.builtRow(99), nullptr);
    EXPECT_EQ(table.builtRow(99)->geometry().bottom() + 1, table.scrollBar()->height());

    // Without onTap a row does not react.
    OrvTable<Row> plain(nameAndAmount(), rows(3));
    plain.resize(400, 300);
    plain.show();
    EXPECT_FALSE(plain.isTappable());
    EXPECT_FALSE(plain.builtRow(0)->testAttribute(Qt::WA_Hover));
}

// Absurd values stay plain text on one line inside their cell, and every row keeps its height.
TEST(OrvTableTest, BadInputKeepsTheLayout)
{
    const QString longName = QString(500, u'W');
    const std::vector<Row> bad = {
        {longName, std::nullopt},
        {QStringLiteral("<b>bold</b> <img src=x onerror=alert(1)>"), Money::som(-1)},
        {QStringLiteral("\u0634\u0631\u0643\u0629 \u05E9\u05DC\u05D5\u05DD RTL"), Money::fromMinor(BigInt("99999999999999999999999"))},
        {QStringLiteral("line one\nline two\tand\u2028more"), Money()},
        {QString(), std::nullopt},
    };
    OrvTable<Row> table(nameAndAmount(), bad, {.rowHeight = 40});
    table.resize(700, 400);
    table.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(table.builtRowCount(), int(bad.size()));
    for (int i = 0; i < int(bad.size()); ++i) {
        QWidget *row = table.builtRow(i);
        EXPECT_EQ(row->height(), 40) << i;
        EXPECT_TRUE(row->findChildren<QLabel *>().isEmpty()) << "a label could read markup";
        const auto spans = OrvTableBase::spans(table.columnInfos(), row->width());
        for (int c = 0; c < 2; ++c) {
            QWidget *cell = table.cellWidget(i, c);
            ASSERT_NE(cell, nullptr);
            EXPECT_GE(cell->geometry().left(), spans[c].x) << i << ":" << c;
            EXPECT_LE(cell->geometry().right(), spans[c].x + spans[c].width) << i << ":" << c;
            EXPECT_LE(cell->height(), 40);
        }
    }
    auto *name = qobject_cast<TextLine *>(table.cellWidget(3, 0));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->text().contains(u'\n'));
    EXPECT_FALSE(name->text().contains(u'\t'));
    EXPECT_TRUE(qobject_cast<TextLine *>(table.cellWidget(0, 0))->isCut());
    EXPECT_EQ(qobject_cast<MoneyText *>(table.cellWidget(0, 1))->amountText(), QStringLiteral("\u2014"));
}

TEST(OrvTableTest, ShrinkWrapHoldsEveryRowWithoutScrolling)
{
    OrvTable<Row> table(nameAndAmount(), rows(30), {.rowHeight = 44, .shrinkWrap = true});
    EXPECT_EQ(table.sizeHint().height(), 40 + 30 * 44);
    table.resize(500, table.sizeHint().height());
    table.show();
    EXPECT_EQ(table.builtRowCount(), 30);
    EXPECT_FALSE(table.scrollBar()->isVisible());
}

// A note that wraps stands on the lines it may take at its column's width: placed at the height of its
// one-line width it showed a single line, cut, where two fit.
TEST(OrvTableTest, AWrappingNoteTakesTheLinesItsWidthNeeds)
{
    // Shorter on one line than a note's widest hint, longer than its column.
    const QString note = QStringLiteral("Agreement on mutual debts with Nur Print MChJ");
    std::vector<Col<Row>> cols{
        {.title = QStringLiteral("Name"), .cell = [](const Row &r) { return cellText(r.name); }, .width = 120},
        {.title = QStringLiteral("Reason"),
         .cell = [note](const Row &) -> QWidget * { return new ClampedText(note, Tx::cell(), 2); },
         .width = 200}};
    OrvTable<Row> table(cols, rows(1), {.rowHeight = 48});
    table.resize(400, 200);
    table.show();
    QCoreApplication::processEvents();
    auto *cell = dynamic_cast<ClampedText *>(table.cellWidget(0, 1));
    ASSERT_NE(cell, nullptr);
    const QStringList lines = cell->shownText().split(u'\n');
    EXPECT_EQ(lines.size(), 2) << cell->shownText().toStdString();
    EXPECT_GE(cell->height(), cell->heightForWidth(cell->width()));
}

TEST(TwoLineTest, OneLineWhenTheSecondIsEmpty)
{
    TwoLine one(QStringLiteral("Main"), QString());
    TwoLine two(QStringLiteral("Main"), QStringLiteral("Second"), Tx::cell(), true);
    EXPECT_LT(one.sizeHint().height(), two.sizeHint().height());
    EXPECT_EQ(two.primaryStyle().weight, 600);
    EXPECT_EQ(TwoLine(QStringLiteral("a\nb"), QString()).primary(), u"a b");
}

TEST(TotalCellTest, ReadsPageOrGrandTotalsByKey)
{
    auto page = std::make_shared<Paged<Row>>();
    page->pageTotals.insert(QStringLiteral("in"), Money::som(100));
    page->totals.insert(QStringLiteral("in"), Money::som(9000));
    const std::shared_ptr<const Paged<Row>> ref = page;
    std::unique_ptr<QWidget> pageCell(totalCell(ref, QStringLiteral("in"), false));
    std::unique_ptr<QWidget> grandCell(totalCell(ref, QStringLiteral("in"), true, true));
    ASSERT_TRUE(pageCell && grandCell);
    EXPECT_EQ(qobject_cast<MoneyText *>(pageCell.get())->money(), Money::som(100));
    EXPECT_EQ(qobject_cast<MoneyText *>(grandCell.get())->money(), Money::som(9000));
    EXPECT_TRUE(qobject_cast<MoneyText *>(grandCell.get())->args().isSigned);
    EXPECT_EQ(qobject_cast<MoneyText *>(grandCell.get())->args().style.weight, 700);
    EXPECT_EQ(totalCell(ref, QStringLiteral("out"), false), nullptr);
    EXPECT_EQ(totalCell(std::shared_ptr<const Paged<Row>>(), QStringLiteral("in"), false), nullptr);
}

// Widths are cached by font and text; letter spacing and size are part of the font's identity.
TEST(TextAdvance, CachedWidthsFollowTheWholeFont)
{
    const QString text = QStringLiteral("1 234 567,89");
    const QFont plain = Tx::money().font();
    QFont spaced = plain;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    const qreal a = textAdvance(plain, text);
    EXPECT_DOUBLE_EQ(a, QFontMetricsF(plain).horizontalAdvance(text));
    EXPECT_DOUBLE_EQ(textAdvance(plain, text), a);
    EXPECT_GT(textAdvance(spaced, text), a + 10);
    EXPECT_GT(textAdvance(Tx::money().withSize(20).font(), text), a);
    EXPECT_EQ(textAdvance(plain, QString()), 0);
}

// A cached width is the width the font draws now: the program's own type faces registered after a text
// was measured with the face standing in for them change every width, and an amount measured before
// would be drawn wider than its place, into its currency word and out of its column.
TEST(TextAdvance, CachedWidthsFollowTheFontsRegistered)
{
    const QString text = QStringLiteral("95 215 095,06");
    const QFont figures = Tx::keyFigure().font();
    const QDir bundled(QStringLiteral(":/fonts"));
    const QStringList files = bundled.entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const auto registerAll = [&] {
        for (const QString &file : files)
            QFontDatabase::addApplicationFont(bundled.filePath(file));
    };
    QFontDatabase::removeAllApplicationFonts();
    const qreal standIn = textAdvance(figures, text);
    registerAll();
    const qreal own = QFontMetricsF(figures).horizontalAdvance(text);
    ASSERT_NE(standIn, own) << "the stand-in face measures the amount as the program's own does";
    EXPECT_DOUBLE_EQ(textAdvance(figures, text), own);
}

} // namespace table_test
