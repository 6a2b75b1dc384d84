// The walk's check of what is covered or cut finds each fault a person saw on the screens, on a small
// window built to show it, and finds nothing on the same window laid out soundly.
#ifdef ORV_WITH_DEMO

#include "layout_checks.h"
#include "walk_checks.h"

#include "api/models/finance_release.h"
#include "api/models/money_record.h"
#include "api/paged.h"
#include "l10n/l10n.h"
#include "screens/meetings/meeting_banners.h"
#include "screens/money/journal.h"
#include "screens/operations/management_report.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/choice_menu.h"
#include "widgets/clamped_text.h"
#include "widgets/toast.h"
#include "widgets/fields/select_field.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/modal_place.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace walk_checks_test {

using namespace orv;

namespace {

struct Case
{
    const char *fault;
    // Builds the window's content; `sound` lays it out without the fault.
    std::function<void(QWidget *window, bool sound)> build;
    // What the check says of it.
    const char *said;
};

MeetingAlert startedMeeting()
{
    MeetingInfo meeting;
    meeting.id = 7;
    meeting.rawTitle = QStringLiteral("Haftalik yigʻilish");
    meeting.status = MeetingStatus::Live;
    meeting.startsAt = QDateTime::currentDateTimeUtc();
    return MeetingAlert{MeetingAlertKind::Started, meeting, {}};
}

OrvTable<int> *monthsTable(QWidget *parent)
{
    std::vector<Col<int>> cols;
    for (int month = 1; month <= 12; ++month)
        cols.push_back({.title = QStringLiteral("M%1").arg(month),
                        .cell = [](const int &) { return new MoneyText(Money::som(1'250'000)); },
                        .width = 130,
                        .align = Qt::AlignRight | Qt::AlignVCenter});
    return new OrvTable<int>(std::move(cols), std::vector<int>{1, 2}, {.shrinkWrap = true}, parent);
}

const std::vector<Case> &cases()
{
    static const std::vector<Case> list{
        {"a text cut without an ellipsis",
         [](QWidget *w, bool sound) {
             auto *title = new QLabel(QStringLiteral("Asosiy kassa · Smena ochiq"), w);
             title->setGeometry(10, 10, sound ? 400 : 60, 24);
         },
         "text cut without an ellipsis"},
        {"a faded text",
         [](QWidget *w, bool sound) {
             auto *name = new TextLine(QStringLiteral("Toshkent Savdo Markazi MChJ"), Tx::body(), w);
             name->setOverflow(Overflow::Fade);
             name->setGeometry(10, 10, sound ? 400 : 50, 24);
         },
         "text cut without an ellipsis"},
        {"a status squeezed",
         [](QWidget *w, bool sound) {
             auto *pill = new StatusPill(QStringLiteral("Awaiting acceptance"), Tone::Warning, false, false, w);
             pill->setGeometry(10, 10, sound ? pill->sizeHint().width() : 40, pill->sizeHint().height());
         },
         "a status cut"},
        {"a figure narrower than itself",
         [](QWidget *w, bool sound) {
             auto *figure = new MoneyText(Money::som(16'656'000), {.currency = true}, w);
             figure->setGeometry(10, 10, sound ? figure->sizeHint().width() : 50, 30);
         },
         "a figure cut"},
        {"a table wider than its room with no scroll bar",
         [](QWidget *w, bool sound) {
             if (sound) {
                 auto *scroll = new QScrollArea(w);
                 scroll->setWidgetResizable(true);
                 scroll->setGeometry(0, 0, 600, 300);
                 auto *table = monthsTable(nullptr);
                 table->setMinimumWidth(12 * 130 + 2 * OrvTableBase::kRowInset);
                 scroll->setWidget(table);
             } else {
                 monthsTable(w)->setGeometry(0, 0, 600, 300);
             }
         },
         "columns out of view"},
        {"a meeting's card over a page title",
         [](QWidget *w, bool sound) {
             auto *title = new QLabel(QStringLiteral("Kassa"), w);
             title->setGeometry(sound ? 10 : 500, 10, 100, 24);
             auto *card = new MeetingBannerCard(startedMeeting(), [] {}, [] {}, [] {}, false, w);
             // The bar the card is in the strip, its texts whole at this width.
             card->setBar(true);
             card->setGeometry(300, 0, 580, 120);
         },
         "a meeting's card over"},
        // A name narrowed to a fixed width beside a comment: the name is cut with "…" though the
        // comment could give way. At its own width, the name stands whole and the comment gives way.
        {"a name column narrowed",
         [](QWidget *w, bool sound) {
             auto *row = new QHBoxLayout(w);
             auto *name = new TextLine(QStringLiteral("Transport xarajatlari"), Tx::cell());
             if (!sound)
                 name->setFixedWidth(70);
             row->addWidget(name);
             row->addWidget(new ClampedText(QStringLiteral("Yoqilgʻi va taksi, oy boʻyi"), Tx::cell(), 1), 1);
         },
         "cut with"},
        // A title cut by hand ("Reconciliation act with …") while the line has room for it.
        {"a title shortened by hand",
         [](QWidget *w, bool sound) {
             const QString whole = QStringLiteral("Solishtirish dalolatnomasi: Nur Print MChJ");
             auto *title = new QLabel(sound ? whole : QStringLiteral("Solishtirish dalolatnomasi: …"), w);
             title->setToolTip(sound ? QString() : whole);
             title->setGeometry(10, 10, 600, 24);
         },
         "cut with"},
        // The day a purchase order was received, under its number: a fact, not a note. Its table gives
        // it its width before the comment beside it; narrowed by hand, it is cut.
        {"a fact under a name cut",
         [](QWidget *w, bool sound) {
             const auto order = [] {
                 return wholeSecondLine(new TwoLine(QStringLiteral("PO-12"), QStringLiteral("Qabul qilingan: 05.12.2026")));
             };
             const auto comment = [] {
                 return freeText(new ClampedText(
                     QStringLiteral("Qogʻoz kech keldi, omborga ikki marta tashildi, haydovchi kutdi"), Tx::cell(), 1));
             };
             if (!sound) {
                 auto *row = new QHBoxLayout(w);
                 QWidget *narrowed = order();
                 narrowed->setFixedWidth(70);
                 row->addWidget(narrowed);
                 row->addWidget(comment(), 1);
                 return;
             }
             std::vector<Col<int>> cols;
             cols.push_back({.title = QStringLiteral("PO"), .cell = [order](const int &) { return order(); }, .flex = 1});
             cols.push_back({.title = QStringLiteral("Izoh"), .cell = [comment](const int &) { return comment(); }, .flex = 3});
             auto *table = new OrvTable<int>(std::move(cols), std::vector<int>{1, 2}, {.shrinkWrap = true}, w);
             table->setGeometry(0, 0, 420, 200);
         },
         "Qabul qilingan"},
        // The page's main list in a box of three rows over an empty page, against the list that takes
        // the page's free height.
        {"a list boxed",
         [](QWidget *w, bool sound) {
             auto *column = new QVBoxLayout(w);
             column->addWidget(new QLabel(QStringLiteral("Bank harakatlari")));
             std::vector<Col<int>> cols{{.title = QStringLiteral("Summa"),
                                         .cell = [](const int &) { return new MoneyText(Money::som(1'250'000)); },
                                         .align = kAlignNumeric}};
             auto *table = new OrvTable<int>(cols, std::vector<int>(30, 1), {});
             if (sound) {
                 column->addWidget(table, 1);
             } else {
                 table->setFixedHeight(3 * 44 + 40);
                 column->addWidget(table);
                 column->addStretch(1);
             }
         },
         "a list boxed"},
        // A settings page scrolls only up and down: a row wider than the page runs past its right edge,
        // its last heading and its status clipped mid-word though no scroll bar brings them into view.
        {"a row past the page's right edge",
         [](QWidget *w, bool sound) {
             auto *scroll = new QScrollArea(w);
             scroll->setWidgetResizable(true);
             scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             scroll->setGeometry(0, 0, 600, 300);
             auto *page = new QWidget;
             auto *row = new QHBoxLayout(page);
             auto *name = new TextLine(QStringLiteral("Asosiy kassa"), Tx::cell());
             name->setMinimumWidth(sound ? 120 : 500);
             row->addWidget(name);
             auto *reason = new TextLine(QStringLiteral("Reason for the difference"), Tx::columnHead());
             reason->setMinimumWidth(reason->sizeHint().width());
             row->addWidget(reason, 1);
             row->addWidget(new StatusPill(QStringLiteral("Not approved"), Tone::Neutral, true));
             scroll->setWidget(page);
         },
         "runs past the right edge"},
        // The strip a page gave up for a meeting's card, the card a 400 px box at its right end: the
        // page lost its rows to room that stands empty beside the card.
        {"a strip under the page left empty beside the card",
         [](QWidget *w, bool sound) {
             auto *room = new RoomBelow(w);
             RoomBelow::ask(w, 70);
             room->setGeometry(0, 330, 900, 70);
             auto *card = new MeetingBannerCard(startedMeeting(), [] {}, [] {}, [] {}, false, w);
             card->setBar(sound);
             card->setGeometry(sound ? QRect(24, 338, 852, 54) : QRect(476, 338, 400, 54));
         },
         "the strip under the page stands empty"},
    };
    return list;
}

class CoveredOrCut : public ::testing::TestWithParam<std::size_t>
{};

TEST_P(CoveredOrCut, FindsTheFaultAndNothingOnTheSoundLayout)
{
    const test::layout::ThemeApplied theme;
    const Case &c = cases()[GetParam()];
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(std::string(c.fault) + (sound ? ", laid out soundly" : ""));
        auto window = std::make_unique<QWidget>();
        window->resize(900, 400);
        c.build(window.get(), sound);
        window->show();
        test::layout::settle();
        const QStringList faults = test::walk::coveredOrCut(window.get());
        const bool said = std::any_of(faults.begin(), faults.end(),
                                      [&](const QString &f) { return f.contains(QString::fromUtf8(c.said)); });
        EXPECT_EQ(said, !sound) << faults.join(QStringLiteral("\n")).toStdString();
        if (sound) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Walk, CoveredOrCut, ::testing::Range<std::size_t>(0, cases().size()));

// The kit's button cut with "…" carries its whole label in its tooltip, and loses it when it has room.
TEST(CoveredOrCut, AKitButtonCutShowsItsWholeLabelInItsTooltip)
{
    const test::layout::ThemeApplied theme;
    auto window = std::make_unique<QWidget>();
    window->resize(600, 200);
    auto *chip = Btn::secondary(QStringLiteral("Transfer between accounts"), {.dense = true}, window.get());
    chip->setGeometry(10, 10, 60, chip->sizeHint().height());
    window->show();
    test::layout::settle();
    EXPECT_EQ(chip->toolTip(), chip->label());
    EXPECT_TRUE(test::walk::coveredOrCut(window.get()).isEmpty());
    chip->resize(chip->sizeHint().width(), chip->height());
    test::layout::settle();
    EXPECT_TRUE(chip->toolTip().isEmpty());
}

// A status never gives way: in a row too narrow for a record's title and its status, the title is cut
// with "…" (its whole text in its tooltip) and the status stands whole.
TEST(CoveredOrCut, AStatusStandsWholeBesideATitleThatGivesWay)
{
    const test::layout::ThemeApplied theme;
    auto window = std::make_unique<QWidget>();
    window->resize(260, 60);
    auto *row = new QHBoxLayout(window.get());
    auto *title = new TextLine(QStringLiteral("Dalolatnoma № 2026-0417 · Toshkent Savdo Markazi"), Tx::body());
    auto *pill = new StatusPill(QStringLiteral("Awaiting acceptance"), Tone::Warning, true);
    row->addWidget(title, 1);
    // A status given a share of the row, as a title's line gives it.
    row->addWidget(pill, 1);
    window->show();
    test::layout::settle();
    EXPECT_GE(pill->width(), pill->sizeHint().width()) << "the status is cut";
    EXPECT_TRUE(title->isCut());
    // The title cut is told as such (a title is shown whole where there is room); the status is not.
    const QStringList faults = test::walk::coveredOrCut(window.get());
    EXPECT_EQ(faults.size(), 1) << faults.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(faults.value(0).contains(QStringLiteral("Dalolatnoma"))) << faults.join(QStringLiteral("\n")).toStdString();
}

// A drop-down low on a form opens its list whole within the window: above the field when below has
// no room for it.
TEST(CoveredOrCut, ADropDownLowOnAFormOpensWhole)
{
    const test::layout::ThemeApplied theme;
    auto window = std::make_unique<QWidget>();
    window->resize(1366, 800);
    SelectField<int>::Options options;
    for (int i = 1; i <= 10; ++i)
        options.emplace_back(i, QStringLiteral("Xarajat toifasi %1").arg(i));
    auto *field = new SelectField<int>(std::nullopt, options, [](const int &) {}, QStringLiteral("Toifa"), false, true,
                                       window.get());
    field->setGeometry(300, 800 - 150, 400, field->height());
    window->show();
    test::layout::settle();
    field->showPopup();
    test::layout::settle();
    QWidget *popup = field->view()->window();
    ASSERT_TRUE(popup->isVisible());
    const QRect list(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    EXPECT_TRUE(area.contains(list)) << "the list runs past the window";
    EXPECT_FALSE(list.intersects(QRect(field->mapToGlobal(QPoint(0, 0)), field->size()))) << "the list hides its field";
    const QStringList faults = test::walk::coveredOrCut(window.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
    field->hidePopup();
}

// A toast finds a place clear of the top bar (the branch, the online state), its figures and controls:
// over a page whose foot is all buttons, it stands in the free strip between, not on the bar.
TEST(CoveredOrCut, AToastKeepsOffTheTopBarAndTheControls)
{
    const test::layout::ThemeApplied theme;
    auto window = std::make_unique<QWidget>();
    window->resize(900, 480);
    auto *bar = new QWidget(window.get());
    bar->setObjectName(QStringLiteral("top-bar"));
    bar->setProperty("orvToastKeepsClear", true);
    bar->setGeometry(0, 0, 900, 90);
    auto *online = new StatusPill(QStringLiteral("Onlayn"), Tone::Success, false, true, bar);
    online->setGeometry(560, 30, online->sizeHint().width(), online->sizeHint().height());
    auto *total = new MoneyText(Money::som(16'656'000), {.currency = true}, window.get());
    total->setGeometry(20, 100, 860, 60);
    // Buttons everywhere but a strip in the middle.
    for (int y = 160; y < 480; y += 40)
        for (int x = 0; x < 900; x += 100)
            if (y < 240 || y >= 320)
                (new QPushButton(QStringLiteral("Tugma"), window.get()))->setGeometry(x, y, 100, 40);
    window->show();
    test::layout::settle();
    Toast::show(window.get(), QStringLiteral("Smena yopildi"));
    test::layout::settle();
    ASSERT_NE(Toast::current(), nullptr);
    const QStringList faults = test::walk::coveredOrCut(window.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
    // Moved onto the top bar, over the online state, it is told.
    Toast::current()->move(online->mapToGlobal(QPoint(0, 0)));
    const QStringList moved = test::walk::coveredOrCut(window.get());
    Toast::hide();
    EXPECT_TRUE(std::any_of(moved.begin(), moved.end(), [](const QString &f) { return f.contains(QStringLiteral("top bar")); }))
        << moved.join(QStringLiteral("\n")).toStdString();
}

// A select list of six items opens whole, with no scroll arrow.
TEST(CoveredOrCut, ASelectListOfSixOpensWhole)
{
    const test::layout::ThemeApplied theme;
    auto window = std::make_unique<QWidget>();
    window->resize(1366, 800);
    SelectField<int>::Options options;
    for (int i = 1; i <= 6; ++i)
        options.emplace_back(i, QStringLiteral("Xarajat toifasi %1").arg(i));
    auto *field = new SelectField<int>(3, options, [](const int &) {}, QStringLiteral("Toifa"), false, true,
                                       window.get());
    field->setGeometry(300, 200, 400, field->height());
    window->show();
    test::layout::settle();
    field->showPopup();
    test::layout::settle();
    const QStringList faults = test::walk::coveredOrCut(window.get());
    field->hidePopup();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n")).toStdString();
}

// Ids, numbers and codes are no words: a device's id that happens to hold an Uzbek word ("deb") passes
// on every screen, while the same word standing alone, or beside a number, is still caught.
TEST(ForeignWords, IdsNumbersAndCodesAreNoWords)
{
    const QStringList none;
    struct Row
    {
        const char *text;
        bool foreign; // on an English screen
    };
    const Row rows[] = {
        {"ce62c034…0deb", false},
        {"Qurilma ID: ce62c034…0deb", true}, // the label's words are still read
        {"ce62c034-7a1f-4d2e-9b3c-a8e1f2d40deb", false},
        {"deadbeef…cafedeb", false},
        {"PAY-20250310-184 · QSM-2611-004217", false},
        {"deb", true},
        {"12-dekabr", true},
    };
    for (const Row &row : rows) {
        const QString text = QString::fromUtf8(row.text);
        SCOPED_TRACE(row.text);
        EXPECT_EQ(!test::walk::foreignWord(text, AppLang::En, none).isEmpty(), row.foreign)
            << test::walk::foreignWord(text, AppLang::En, none).toStdString();
        if (!row.foreign) {
            EXPECT_TRUE(test::walk::foreignWord(text, AppLang::Ru, none).isEmpty());
            EXPECT_TRUE(test::walk::foreignWord(text, AppLang::Uz, none).isEmpty());
        }
    }
}

// The footing check reads each table as its reader does. The money list's columns write a flow's sign
// before its amount: money in adds "+" and takes back "−", money out adds "−" and takes back "+" (an
// outflow undone). A list cut to its largest rows shows their own total above that of every row, and
// only the former is the sum of what is shown. Each table, footing, is passed; with a total that
// leaves a row out, it is caught.
MoneyRecord flow(qint64 id, Direction direction, qint64 som, MoneyStatus status = MoneyStatus::Posted)
{
    MoneyRecord r;
    r.id = id;
    r.direction = direction;
    r.amount = Money::som(som);
    r.status = status;
    r.date = QDateTime(QDate(2026, 3, 18), QTime(10, 0));
    r.number = QStringLiteral("K-%1").arg(id);
    return r;
}

QWidget *journalTable(qint64 in, qint64 out)
{
    auto page = std::make_shared<Paged<MoneyRecord>>();
    page->rows = {flow(1, Direction::Inflow, 1'000'000),
                  flow(2, Direction::Outflow, 500'000),
                  flow(3, Direction::Outflow, 300'000),
                  flow(4, Direction::Inflow, 400'000),
                  flow(5, Direction::Outflow, -200'000, MoneyStatus::Reversal),
                  flow(6, Direction::Inflow, -100'000, MoneyStatus::Reversal)};
    page->total = qint64(page->rows.size());
    page->totals =
        OrderedMap<Money>{{QStringLiteral("in"), Money::som(in)}, {QStringLiteral("out"), Money::som(out)}};
    page->pageTotals = page->totals;
    const DataListPage<MoneyRecord>::PageRef ref = page;
    auto *table = new OrvTable<MoneyRecord>(moneyJournalColumns(ref), page->rows,
                                            {.showTotals = true, .shrinkWrap = true});
    // One page holds every row: the grand totals alone, as the list shows them.
    table->setShowPageTotals(false);
    return table;
}

CustomerDynamicsRow customer(qint64 id, qint64 receipts, qint64 start, qint64 end)
{
    CustomerDynamicsRow c;
    c.customer.id = id;
    c.customer.name = QStringLiteral("Mijoz %1").arg(id);
    c.receipts = Money::som(receipts);
    c.debtStart = Money::som(start);
    c.debtEnd = Money::som(end);
    return c;
}

// Three customers of the report's `all`, whose totals are `receipts`, `start` and `end`.
QWidget *customersReport(qint64 all, qint64 receipts, qint64 start, qint64 end)
{
    ManagementReport r;
    r.byCustomer = {customer(1, 20'000, 100'000, 200'000), customer(2, 10'000, 50'000, 150'000),
                    customer(3, 5'000, 0, 30'000)};
    r.customersTotal = all;
    r.receipts = Money::som(receipts);
    r.debtStart = Money::som(start);
    r.debtEnd = Money::som(end);
    return ManagementReportView::buildBody(r);
}

// A book of three days: money in, money out and a third column, under totals of `in`, `out` and
// `third`. `balance` makes the third column the running balance from 100 000 (each row the one before
// it moved by its own in less its out); otherwise it holds amounts of its own, the last equal to
// their total's claim.
struct BookLine
{
    Money in, out, third;
};

QWidget *bookTable(bool balance, qint64 third)
{
    std::vector<BookLine> rows{{Money::som(50'000), Money(), Money::som(150'000)},
                               {Money(), Money::som(30'000), Money::som(120'000)},
                               {Money::som(70'000), Money(), Money::som(190'000)}};
    if (!balance) {
        rows[0].third = Money::som(40'000);
        rows[1].third = Money::som(25'000);
        rows[2].third = Money::som(190'000);
    }
    const auto figure = [](const Money &m) { return m.isZero() ? cellMoney(std::nullopt) : cellMoney(m); };
    std::vector<Col<BookLine>> cols;
    cols.push_back({.title = L10n::t("money.col.date"),
                    .cell = [](const BookLine &) { return cellMoney(std::nullopt); },
                    .flex = 2});
    cols.push_back({.title = L10n::t("money.col.in"),
                    .cell = [figure](const BookLine &l) { return figure(l.in); },
                    .align = kAlignNumeric,
                    .total = [](bool) { return cellMoney(Money::som(120'000)); }});
    cols.push_back({.title = L10n::t("money.col.out"),
                    .cell = [figure](const BookLine &l) { return figure(l.out); },
                    .align = kAlignNumeric,
                    .total = [](bool) { return cellMoney(Money::som(30'000)); }});
    cols.push_back({.title = L10n::t("cash.balance"),
                    .cell = [figure](const BookLine &l) { return figure(l.third); },
                    .align = kAlignNumeric,
                    .total = [third](bool) { return cellMoney(Money::som(third)); }});
    auto *table = new OrvTable<BookLine>(std::move(cols), rows, {.showTotals = true, .shrinkWrap = true});
    table->setShowPageTotals(false);
    return table;
}

struct FootCase
{
    const char *table;
    std::function<QWidget *()> build;
    // The titles of the columns the check must name; none: the table foots.
    std::vector<const char *> unfooted;
};

TEST(UnfootedTables, ReadsEachTotalAgainstTheRowsItCounts)
{
    const test::layout::ThemeApplied theme;
    const std::vector<FootCase> cases{
        {"the money list, an inflow and an outflow undone",
         [] { return journalTable(1'300'000, 600'000); },
         {}},
        {"the money list's money out leaving out the outflow undone",
         [] { return journalTable(1'300'000, 800'000); },
         {"money.col.out"}},
        {"the money list's money in leaving out the inflow undone",
         [] { return journalTable(1'400'000, 600'000); },
         {"money.col.in"}},
        {"the money list's money out counted as money in",
         [] { return journalTable(1'300'000, -600'000); },
         {"money.col.out"}},
        {"the managers' customers cut to three of five",
         [] { return customersReport(5, 70'000, 300'000, 520'000); },
         {}},
        {"the managers' customers whole, their totals as their rows",
         [] { return customersReport(3, 35'000, 150'000, 380'000); },
         {}},
        {"the managers' customers whole, a receipt left out of the total",
         [] { return customersReport(3, 25'000, 150'000, 380'000); },
         {"f2g.mgr.receipts"}},
        {"a running balance closing at its last row",
         [] { return bookTable(true, 190'000); },
         {}},
        {"a running balance closing at another figure",
         [] { return bookTable(true, 200'000); },
         {"cash.balance"}},
        {"a column of amounts whose total is only its last row",
         [] { return bookTable(false, 190'000); },
         {"cash.balance"}},
        {"a column of amounts whose total is their sum",
         [] { return bookTable(false, 255'000); },
         {}},
    };
    for (const AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        L10n::setLang(lang);
        for (const FootCase &c : cases) {
            SCOPED_TRACE(code(lang).toStdString() + ": " + c.table);
            auto window = std::make_unique<QWidget>();
            window->resize(1200, 700);
            auto *column = new QVBoxLayout(window.get());
            column->addWidget(c.build());
            window->show();
            test::layout::settle();
            const QStringList faults = test::walk::unfootedTables(window.get());
            EXPECT_EQ(faults.size(), qsizetype(c.unfooted.size())) << faults.join(u'\n').toStdString();
            for (const char *title : c.unfooted) {
                const QString named = QStringLiteral("\"%1\"").arg(L10n::t(title));
                EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                                        [&](const QString &f) { return f.contains(named); }))
                    << named.toStdString() << "\n"
                    << faults.join(u'\n').toStdString();
            }
        }
    }
    L10n::setLang(AppLang::Uz);
}

} // namespace
} // namespace walk_checks_test

#endif
