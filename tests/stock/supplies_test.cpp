/*
 * Checks how supplies are priced, from the bare number helpers up to the screen run against demo
 * data. The first tests call the formatting, parsing and pricing code directly, with no window.
 * Those on the SuppliesOnDemo fixture open the screen, click a row to open its panel, type, press
 * save, then compare the widgets and toast with the supplies held in the demo frame. The fixture's
 * lossy object stands between the two: it can hold a price request at a gate, refuse one, and
 * count those sent, which lets a test act while a save is still running.
 */
#include "api/demo/demo_frame.h"
#include "api/demo/demo_feature_state.h"
#include "screens/stock/supplies_screen.h"
#include "screens/stock/supply_price_panel.h"
#include "screens/stock/supply_rules.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "stock_fixture.h"
#include "widgets/info_banner.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QScrollArea>

namespace supplies_test {

using namespace orv;
using namespace orv::test;

// The text with its blanks as the no-break spaces of the grouping.
QString nb(const char *text)
{
    // fmtNum groups digits with U+00A0, which looks like a blank but compares unequal to one, so
    // an expected text typed with plain spaces would fail.
    return QString::fromUtf8(text).replace(u' ', QChar(0x00A0));
}

TEST(SupplyNumbers, FormatAndParseAsTyped)
{
    // Trailing zeros are dropped, so 12.5 gives 12,5 and not 12,50. The minus is the typographic
    // one, and a value that rounds to zero loses it: −0.001 gives 0. Halves go away from zero, and
    // a carry can add a digit group: 999.995 becomes 1 000.
    const struct
    {
        double x;
        int maxFrac;
        QString want;
    } formats[] = {
        {0.999, 2, QStringLiteral("1")},         {12.5, 2, QStringLiteral("12,5")},
        {1234567, 2, nb("1 234 567")}, {-3, 2, QStringLiteral("−3")},
        {0.1234, 3, QStringLiteral("0,123")},    {15709.04, 2, nb("15 709,04")},
        {1481.4, 2, nb("1 481,4")},      {-0.001, 2, QStringLiteral("0")},
        // Halves of the number as written, not of its binary value (1.00499…, 2.67499…).
        {1.005, 2, QStringLiteral("1,01")},      {2.675, 2, QStringLiteral("2,68")},
        {-2.675, 2, QStringLiteral("−2,68")},    {0.0005, 3, QStringLiteral("0,001")},
        {999.995, 2, QStringLiteral("1 000").replace(u' ', QChar(0x00A0))},
    };
    for (const auto &f : formats)
        EXPECT_EQ(fmtNum(f.x, f.maxFrac), f.want) << f.x;

    // Empty or blank text is a valid zero, while unreadable text is nullopt, and callers must keep
    // the two apart. A comma or a point may mark the decimals but not both in one number, and
    // infinity and hex are refused. A minus does parse; it is saveError() that turns a negative
    // price down.
    const struct
    {
        QString text;
        std::optional<double> want;
    } parses[] = {
        {nb("1 234,5"), 1234.5}, {QString(), 0.0},        {QStringLiteral("  "), 0.0},
        {QStringLiteral("1.2.3"), std::nullopt}, {QStringLiteral("1,234.5"), std::nullopt},
        {QStringLiteral("1..2"), std::nullopt},  {QStringLiteral("12 000"), 12000.0},
        {QStringLiteral("-5"), -5.0},           {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("inf"), std::nullopt},  {QStringLiteral("0x10"), std::nullopt},
    };
    for (const auto &p : parses)
        EXPECT_EQ(parseNum(p.text), p.want) << p.text.toStdString();
    // Typed amounts round to whole tiyin as written.
    EXPECT_EQ(parseAmount(QStringLiteral("1,005"))->toStdString(), "1.01");
    // The third decimal is an exact half here, so 2675.125 goes up to 2675.13.
    EXPECT_EQ(parseAmount(nb("2 675,125"))->toStdString(), "2675.13");
    EXPECT_FALSE(parseAmount(QStringLiteral("1..2")));
    // The blank inside the number is a no-break one, the one before the currency a plain space.
    EXPECT_EQ(fmtSom(Money::parse(u"2675.5")), nb("2 675,5") + u' ' + Fmt::currency());
    // The filter only drops characters, here the letters and the minus. It keeps digits, blanks
    // and both decimal marks, so its result can still be unreadable to parseNum.
    EXPECT_EQ(numInputFilter(QStringLiteral("1a2-3,4 .5e")), QStringLiteral("123,4 .5"));
}

TEST(SupplyNumbers, ThePanelTakesItsShareOfTheRow)
{
    // The expected widths fit 46% of the row held between 380 and 560: 1200 gives 552 and 1000
    // gives 460, while 1280 would give 588 and is cut to 560, and 700 would give 322 and is raised
    // to 380.
    for (const auto &[available, want] : std::vector<std::pair<int, int>>{{1400, 560}, {1280, 560}, {1200, 552},
                                                                          {1000, 460}, {700, 380}})
        EXPECT_EQ(supplyPanelWidth(available), want) << available;
}

// An unpriced supply of two lines, quantities 10 and 4, with 12% VAT and 10% markup. The amounts
// expected in the pricing tests follow from these numbers.
Supply twoLineSupply()
{
    Supply s;
    s.id = 7;
    s.number = QStringLiteral("NK-7");
    s.vatPercent = 12;
    s.markupPercent = 10;
    s.canPrice = true;
    SupplyItem a;
    a.id = 1;
    a.quantity = 10;
    SupplyItem b;
    b.id = 2;
    b.quantity = 4;
    s.items = {a, b};
    return s;
}

TEST(SupplyPricing, LinesAndTotalsFollowTheTyping)
{
    SupplyPricing p(twoLineSupply());
    p.lines[0].price = QStringLiteral("1234,5");
    p.lines[0].freight = QStringLiteral("500");
    p.lines[1].freight = QStringLiteral("500");
    const SupplyLineCalc first = p.calc(0);
    // 10 × 1234.5 = 12 345 net, and 12% of it is 1481.40, together 13 826.40. The markup makes
    // that 15 209.04, and the freight of 500 is added after it, unmarked, for 15 709.04.
    EXPECT_EQ(first.vat.toStdString(), "1481.40");
    EXPECT_EQ(first.total.toStdString(), "13826.40");
    EXPECT_EQ(first.sale.toStdString(), "15709.04");
    const SupplyLineCalc freightOnly = p.calc(1);
    EXPECT_FALSE(freightOnly.valid);
    EXPECT_EQ(freightOnly.sale.toStdString(), "500.00") << "a line without price or total sells at its freight";
    const SupplyPricing::Totals t = p.totals();
    EXPECT_EQ(t.freight.toStdString(), "1000.00");
    // The total takes in the line that isn't valid too: 15 709.04 + 500.
    EXPECT_EQ(t.sale.toStdString(), "16209.04");

    // The price is cleared first so that the line is computed from its total. A typed total
    // already holds the VAT, which is taken out of it: 11 200 × 12 ÷ 112 = 1200. The sale is the
    // total with the markup, 12 320.
    p.lines[0].price.clear();
    p.lines[0].total = QStringLiteral("11 200");
    p.lines[0].freight.clear();
    EXPECT_EQ(p.calc(0).vat.toStdString(), "1200.00");
    EXPECT_EQ(p.calc(0).sale.toStdString(), "12320.00");

    p.vat = QStringLiteral("1..2");
    EXPECT_DOUBLE_EQ(p.vatValue(), 12) << "an unreadable VAT computes with the supply's own";
}

TEST(SupplyPricing, TheSaveChecksRunInOrder)
{
    // VAT is checked first, then unreadable or negative amounts, then whether any line has an
    // amount at all. 100 is the highest VAT taken, and an empty one passes. An unreadable price
    // shares the error of a negative one, and a zero counts as no amount.
    const struct
    {
        const char *vat, *price, *total;
        std::optional<QString> want;
    } cases[] = {
        {"100", "5", "", std::nullopt},
        {"100,5", "5", "", QStringLiteral("sup.err.vat")},
        {"", "5", "", std::nullopt},
        {"1..2", "5", "", QStringLiteral("sup.err.vat")},
        {"12", "1..2", "", QStringLiteral("sup.err.negative")},
        {"12", "-1", "", QStringLiteral("sup.err.negative")},
        {"12", "", "", QStringLiteral("sup.err.rows")},
        {"12", "0", "0", QStringLiteral("sup.err.rows")},
        {"12", "", "300", std::nullopt},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh supply whose second line stays empty, so the passing cases
        // also show that one priced line is enough to save.
        SupplyPricing p(twoLineSupply());
        p.vat = QString::fromUtf8(c.vat);
        p.lines[0].price = QString::fromUtf8(c.price);
        p.lines[0].total = QString::fromUtf8(c.total);
        EXPECT_EQ(p.saveError(), c.want) << c.vat << " " << c.price << " " << c.total;
    }
}

// Opens the supplies screen on the demo data and brings it to the state a test starts from.
class SuppliesOnDemo : public StockDemoTest
{
protected:
    SuppliesScreen *open()
    {
        auto *screen = new SuppliesScreen(services);
        showRoot(screen);
        // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns
        // a value.
        EXPECT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("sup-row-3001")) != nullptr; }));
        settle();
        return screen;
    }

    static void clickRow(QWidget *root, const QString &key)
    {
        auto *row = root->findChild<QWidget *>(key);
        // A fatal failure here leaves only this helper and the calling test runs on, so tests
        // check panel() for themselves before using it.
        ASSERT_NE(row, nullptr) << key.toStdString();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        settle();
    }

    // The screen with supply 3002's panel open and a price typed in, ready to save.
    SuppliesScreen *openWithPriceTyped()
    {
        SuppliesScreen *screen = open();
        clickRow(screen, QStringLiteral("sup-row-3002"));
        // Without a panel the typing is skipped and the screen still returned; callers assert the
        // panel before going on.
        if (screen->panel())
            type(screen->panel(), QStringLiteral("sup-price-3"), QStringLiteral("45000"));
        return screen;
    }
};

TEST_F(SuppliesOnDemo, PricingASupplyClosesThePanelWithTheToastAndReloads)
{
    SuppliesScreen *screen = openWithPriceTyped();
    ASSERT_NE(screen->panel(), nullptr);
    settle();
    auto *sale = screen->panel()->findChild<PlainLabel *>(QStringLiteral("sup-sale-3"));
    ASSERT_NE(sale, nullptr);
    // 20 kg × 45 000 = 900 000 net, 108 000 VAT, 1 008 000 cost, 1 108 800 with the markup.
    EXPECT_EQ(sale->text(), nb("1 108 800"));
    click(screen->panel(), QStringLiteral("sup-save"));
    ASSERT_TRUE(waitUntil([&] { return screen->panel() == nullptr; }));
    EXPECT_EQ(toastText(), orv::tr("sup.saved.priced"));
    // Index 1 is supply 3002, the one priced. It is read from the demo frame and not from the
    // screen, so this shows that the price reached the data.
    const Supply &priced = lossy.frame().features->supplies.at(1);
    EXPECT_EQ(priced.status, QStringLiteral("priced"));
    EXPECT_EQ(priced.saleTotal.toStdString(), "1108800.00");
}

TEST_F(SuppliesOnDemo, ASecondPressWhileTheSaveIsOnItsWaySendsNothing)
{
    SuppliesScreen *screen = openWithPriceTyped();
    ASSERT_NE(screen->panel(), nullptr);
    // Set before the click, so that the request stops at the gate and the save is still running
    // for the second press.
    lossy.holdPrices = true;
    click(screen->panel(), QStringLiteral("sup-save"));
    ASSERT_TRUE(screen->panel()->isSaving());
    // Calls save() directly instead of clicking, so the second press reaches save() whatever state
    // the button is in.
    spawn(screen->panel()->save(), "press the save again");
    lossy.priceGate.open();
    ASSERT_TRUE(waitUntil([&] { return screen->panel() == nullptr; }));
    EXPECT_EQ(lossy.pricesSent, 1);
    EXPECT_EQ(toastText(), orv::tr("sup.saved.priced"));
}

TEST_F(SuppliesOnDemo, ARefusedSaveShowsTheServersTextAndFreesTheSave)
{
    SuppliesScreen *screen = openWithPriceTyped();
    ASSERT_NE(screen->panel(), nullptr);
    // Not an ApiError's own message only: a refusal without one shows its code's text.
    lossy.priceRefusal = ApiError(QStringLiteral("FORBIDDEN"), QString(), 403);
    click(screen->panel(), QStringLiteral("sup-save"));
    // The panel stays open after a refusal, so the end of the save is read from isSaving() and not
    // from the panel going away.
    ASSERT_TRUE(waitUntil([&] { return !screen->panel()->isSaving(); }));
    settle();
    auto *banner = screen->panel()->findChild<InfoBanner *>(QStringLiteral("sup-panel-error"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), orv::tr("c.err.FORBIDDEN"));
    EXPECT_EQ(lossy.frame().features->supplies.at(1).status, QStringLiteral("received"));
    // The refusal is used up by the first request, so the same panel can save again with the price
    // still typed in. The count of 2 below includes the refused request.
    click(screen->panel(), QStringLiteral("sup-save"));
    ASSERT_TRUE(waitUntil([&] { return screen->panel() == nullptr; }));
    EXPECT_EQ(lossy.pricesSent, 2);
    EXPECT_EQ(lossy.frame().features->supplies.at(1).status, QStringLiteral("priced"));
}

TEST_F(SuppliesOnDemo, PricedAfterTheUserWentOnToAnotherSupplyTheToastStillShows)
{
    SuppliesScreen *screen = openWithPriceTyped();
    ASSERT_NE(screen->panel(), nullptr);
    lossy.holdPrices = true;
    click(screen->panel(), QStringLiteral("sup-save"));
    ASSERT_TRUE(screen->panel()->isSaving());
    // Opens another supply while the first save is held at the gate, so its answer arrives when a
    // different panel is showing.
    clickRow(screen, QStringLiteral("sup-row-3001"));
    lossy.priceGate.open();
    ASSERT_TRUE(waitUntil([&] { return toastText() == orv::tr("sup.saved.priced"); })) << toastText().toStdString();
    EXPECT_EQ(lossy.frame().features->supplies.at(1).status, QStringLiteral("priced"));
    // Lets any late work of the answer run, so that the checks below would notice it closing or
    // replacing the panel.
    settle();
    // The answer of the first supply leaves the second one's panel and its edits alone.
    ASSERT_NE(screen->panel(), nullptr);
    EXPECT_EQ(screen->panel()->pricing().supply.id, 3001);
}

TEST_F(SuppliesOnDemo, ARefusalAfterThePanelClosedShowsAsTheScreensToast)
{
    SuppliesScreen *screen = openWithPriceTyped();
    ASSERT_NE(screen->panel(), nullptr);
    // This refusal brings a text of its own, and that text is shown as it is instead of the one
    // for its code.
    lossy.priceRefusal =
        ApiError(QStringLiteral("PRICE_FORBIDDEN"), QStringLiteral("Narxni faqat zevardor yoki rahbar qoʻyadi"), 409);
    lossy.holdPrices = true;
    click(screen->panel(), QStringLiteral("sup-save"));
    ASSERT_TRUE(screen->panel()->isSaving());
    // The header's close icon: the footer's close waits while the save runs.
    auto *close = screen->panel()->findChild<QWidget *>(QStringLiteral("sup-panel-close"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    // The panel has to be gone before the gate opens; otherwise the refusal could still land in
    // its banner and not in a toast.
    settle();
    lossy.priceGate.open();
    ASSERT_TRUE(waitUntil([&] { return toastText() == QStringLiteral("Narxni faqat zevardor yoki rahbar qoʻyadi"); }))
        << toastText().toStdString();
    EXPECT_EQ(screen->panel(), nullptr);
    EXPECT_EQ(lossy.frame().features->supplies.at(1).status, QStringLiteral("received"));
}

TEST_F(SuppliesOnDemo, ThePanelRoundsHalvesAsTyped)
{
    SuppliesScreen *screen = open();
    clickRow(screen, QStringLiteral("sup-row-3002"));
    ASSERT_NE(screen->panel(), nullptr);
    // Looks the label up on each call and gives (none) when it is missing, so a lost label fails
    // as a plain mismatch instead of a crash.
    const auto shown = [&](const char *key) {
        auto *label = screen->panel()->findChild<PlainLabel *>(QString::fromLatin1(key));
        return label ? label->text() : QStringLiteral("(none)");
    };
    // The line holds 20 kg. Each row: VAT %, price, total as typed; the line's VAT, cost and sale.
    const struct
    {
        // The sale is worked out from the cost already rounded: 2.675 is first 2.68, and 2.68 ×
        // 1.1 = 2.948 gives 2,95, where 2.675 × 1.1 = 2.9425 would give 2,94.
        const char *vat, *price, *total;
        QString wantVat, wantCost, wantSale, wantSumCost;
    } cases[] = {
        // 0.70 × 12 ÷ 112 is 0.075 exactly: a half, so 0.08 (a double gives 0.0749… and 0.07).
        {"12", "", "0,70", QStringLiteral("0,08"), QStringLiteral("0,7"), QStringLiteral("0,77"), QStringLiteral("0,7")},
        // 20 × 0.05025 = 1.005 and 20 × 0.13375 = 2.675 net, without VAT; sale 1.1 × cost.
        {"0", "0,05025", "", QStringLiteral("—"), QStringLiteral("1,01"), QStringLiteral("1,11"), QStringLiteral("1,01")},
        {"0", "0,13375", "", QStringLiteral("—"), QStringLiteral("2,68"), QStringLiteral("2,95"), QStringLiteral("2,68")},
        {"12", "0,13375", "", QStringLiteral("0,32"), QStringLiteral("3"), QStringLiteral("3,3"), QStringLiteral("3")},
    };
    for (const auto &c : cases) {
        type(screen->panel(), QStringLiteral("sup-vat"), QString::fromUtf8(c.vat));
        // All cases run in one panel and an empty field is left untouched, so the order of the
        // rows matters: the price typed in the second case has to win over the 0,70 total of the
        // first.
        if (*c.price)
            type(screen->panel(), QStringLiteral("sup-price-3"), QString::fromUtf8(c.price));
        if (*c.total)
            type(screen->panel(), QStringLiteral("sup-total-3"), QString::fromUtf8(c.total));
        settle();
        SCOPED_TRACE(std::string(c.price) + "|" + c.total);
        EXPECT_EQ(shown("sup-vat-3"), c.wantVat);
        EXPECT_EQ(shown("sup-cost-3"), c.wantCost);
        EXPECT_EQ(shown("sup-sale-3"), c.wantSale);
        // No other line adds to the sum here, so it must show the line's own rounded cost.
        EXPECT_EQ(shown("sup-sum-cost"), c.wantSumCost + u' ' + Fmt::currency());
    }
}

TEST_F(SuppliesOnDemo, BesideThePanelTheListFitsAtTheNarrowestPage)
{
    // 1366 px less the expanded rail, in Russian (the longest titles), with a priced supply open.
    L10n::setLang(AppLang::Ru);
    // Sized before open() creates the screen, leaving a page of 1126 px.
    window.resize(1366 - 240, 800);
    SuppliesScreen *screen = open();
    screen->setStatus(QStringLiteral("priced"));
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("sup-row-3003")) != nullptr; }));
    clickRow(screen, QStringLiteral("sup-row-3003"));
    ASSERT_NE(screen->panel(), nullptr);
    // The row is waited for again once the panel is open, and its pointer taken only after that,
    // so one from before the click is never used.
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("sup-row-3003")) != nullptr; }));
    settle();
    QWidget *row = screen->findChild<QWidget *>(QStringLiteral("sup-row-3003"));
    ASSERT_NE(row, nullptr);
    // The panel's left edge in the screen's coordinates. The cells below are mapped to the same
    // ones, since positions within different parents can't be compared.
    const int listRight = screen->panel()->mapTo(screen, QPoint(0, 0)).x();
    QStringList amounts;
    // Direct children are the cells as laid out in the row; the next loop searches all depths,
    // because a text may sit inside a cell.
    for (auto *cell : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect at(cell->mapTo(screen, QPoint(0, 0)), cell->size());
        EXPECT_LE(at.right(), listRight) << cell->metaObject()->className() << " runs under the panel";
    }
    for (auto *cell : row->findChildren<TextLine *>()) {
        // The no-break space of the grouping tells amounts from the row's other texts. Only
        // amounts must show in full, so a width below the size hint counts as cut.
        if (cell->text().contains(QChar(0x00A0))) {
            amounts << cell->text();
            EXPECT_GE(cell->width(), cell->sizeHint().width()) << cell->text().toStdString() << " is cut";
        }
    }
    // Also makes sure that the loop above did measure both amounts and didn't pass for having
    // found none.
    EXPECT_EQ(amounts, (QStringList{nb("16 800 000"), nb("18 630 000")}));
}

TEST_F(SuppliesOnDemo, AnEmptySaveStaysInThePanelWithItsReason)
{
    SuppliesScreen *screen = open();
    clickRow(screen, QStringLiteral("sup-row-3001"));
    ASSERT_NE(screen->panel(), nullptr);
    // Nothing has been typed, so the save stops at the check for lines without an amount.
    click(screen->panel(), QStringLiteral("sup-save"));
    settle();
    auto *banner = screen->panel()->findChild<InfoBanner *>(QStringLiteral("sup-panel-error"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), orv::tr("sup.err.rows"));
    // It stands in view above the buttons, not after the last line of the scrolling body.
    for (QWidget *up = banner; up && up != screen->panel(); up = up->parentWidget())
        EXPECT_EQ(qobject_cast<QScrollArea *>(up), nullptr);
    // Mapped to the panel, the whole banner has to lie inside it; isVisible() alone would also
    // hold for one that is clipped.
    const QRect shown(banner->mapTo(screen->panel(), QPoint(0, 0)), banner->size());
    EXPECT_TRUE(screen->panel()->rect().contains(shown));
}

TEST_F(SuppliesOnDemo, AnotherTabClosesThePanelAndListsItsStatus)
{
    SuppliesScreen *screen = open();
    clickRow(screen, QStringLiteral("sup-row-3001"));
    ASSERT_NE(screen->panel(), nullptr);
    screen->setStatus(QStringLiteral("priced"));
    settle();
    EXPECT_EQ(screen->panel(), nullptr);
    // Rows of the new status are waited for first; before they arrive, a missing 3001 could just
    // mean a list that is still empty.
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget *>(QStringLiteral("sup-row-3003")) != nullptr; }));
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("sup-row-3001")), nullptr);
    clickRow(screen, QStringLiteral("sup-row-3003"));
    ASSERT_NE(screen->panel(), nullptr);
    EXPECT_EQ(screen->panel()->findChild<QWidget *>(QStringLiteral("sup-save")), nullptr) << "a priced supply is read-only";
    EXPECT_NE(screen->panel()->findChild<InfoBanner *>(QStringLiteral("sup-panel-banner")), nullptr);
}

} // namespace supplies_test
