/*
 * Drives the kit's widgets with synthetic mouse, key and hover events and compares what their
 * accessors report with the palette, tone and formatting functions. Expected colours and amounts
 * come mostly from those same functions, so a new theme or number format leaves the cases
 * standing, while a change in which rule applies does not. A QApplication must exist before the
 * tests run, since Qt widgets cannot be constructed without one. Widgets that are clicked are
 * shown first.
 */
#include "api/labels.h"
#include "api/models/money_record.h"
#include "money/format.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/key_value.h"
#include "widgets/kpi_card.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"
#include "widgets/sparkline.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kit_widgets_test {

using namespace orv;

TEST(Btn, PressRunsTheActionOnce)
{
    int pressed = 0;
    Btn b(QStringLiteral("Save"), BtnKind::Primary,
          {.key = QStringLiteral("save"), .onPressed = [&] { ++pressed; }});
    b.show();
    EXPECT_EQ(b.objectName(), u"save");
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    b.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&b, Qt::Key_Space);
    EXPECT_EQ(pressed, 2);
}

// Qt reads a single "&" in a button's text as an Alt shortcut on the next character, so "&Save"
// would answer Alt+S and "Tom & Jerry" Alt+Space. Hence label() is checked for the given text and
// text() for having no mnemonic.
TEST(Btn, AnAmpersandIsPlainTextAndNoShortcut)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *b = new Btn(QStringLiteral("Tom & Jerry"), BtnKind::Secondary, {.onPressed = [] {}});
    auto *save = Btn::primary(QStringLiteral("&Save"), {.onPressed = [] {}});
    // The control: Qt's own button with a mnemonic, to show that the keys below reach shortcuts.
    auto *control = new QPushButton(QStringLiteral("&Keep"));
    layout->addWidget(b);
    layout->addWidget(save);
    layout->addWidget(control);
    // A shortcut presses its button at once (and clicks it a moment later).
    int kitDowns = 0;
    int controlDowns = 0;
    for (QAbstractButton *kit : {static_cast<QAbstractButton *>(b), static_cast<QAbstractButton *>(save)})
        QObject::connect(kit, &QAbstractButton::pressed, [&] { ++kitDowns; });
    QObject::connect(control, &QAbstractButton::pressed, [&] { ++controlDowns; });
    window.show();
    window.activateWindow();
    // Qt matches these shortcuts only in the active window; in an inactive one the zero count at
    // the end would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_EQ(b->label(), u"Tom & Jerry");
    EXPECT_EQ(save->label(), u"&Save");
    EXPECT_TRUE(QKeySequence::mnemonic(b->text()).isEmpty());
    EXPECT_TRUE(QKeySequence::mnemonic(save->text()).isEmpty());
    QAccessibleInterface *named = QAccessible::queryAccessibleInterface(b);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), u"Tom & Jerry");
    // The "&" takes its room when drawn.
    EXPECT_GT(b->sizeHint().width(), Btn(QStringLiteral("Tom  Jerry"), BtnKind::Secondary).sizeHint().width());

    // A count of 1 proves that keys sent to the window do arrive as shortcuts, which gives the
    // later 0 its meaning.
    QTest::keyClick(&window, Qt::Key_K, Qt::AltModifier);
    ASSERT_EQ(controlDowns, 1);
    for (Qt::Key key : {Qt::Key_S, Qt::Key_J, Qt::Key_Space})
        QTest::keyClick(&window, key, Qt::AltModifier);
    b->setLabel(QStringLiteral("A&B"));
    EXPECT_EQ(b->label(), u"A&B");
    QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(kitDowns, 0);
}

// Busy wins over a given action. The first click is dropped and not kept for later, so the count
// after the second is 1, not 2.
TEST(Btn, BusyCannotBePressedAndShowsASpinnerInsteadOfItsIcon)
{
    int pressed = 0;
    auto *b = Btn::primary(QStringLiteral("Save"),
                           {.busy = true, .icon = Glyph::Check, .onPressed = [&] { ++pressed; }});
    b->show();
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(b->showsSpinner());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(pressed, 0);

    b->setBusy(false);
    EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(b->showsSpinner());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    delete b;
}

// Being enabled follows from having an action, and an empty lambda counts as one.
TEST(Btn, WithoutAnActionItIsDisabled)
{
    auto *b = Btn::danger(QStringLiteral("Delete"));
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->kind(), BtnKind::Danger);
    b->setOnPressed([] {});
    EXPECT_TRUE(b->isEnabled());
    delete b;
}

// The action destroys the holder, and with it the button that is still handling the mouse release,
// so the click path must not touch the button once the action has run. The QPointer turns null
// when the object dies, which lets the last check avoid the dead pointer.
TEST(Btn, AnActionMayDeleteItsOwnButton)
{
    auto *holder = new QWidget;
    auto *b =
        new Btn(QStringLiteral("Close"), BtnKind::Secondary, {.onPressed = [&] { delete holder; }}, holder);
    holder->show();
    QPointer<Btn> guard(b);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(guard.isNull());
}

// A missing, zero or negative count gives no badge text, and counts from 100 up are cut short: 99
// stays "99", while 100 and 12345 both become "99+".
TEST(IconBtn, BadgeText)
{
    const struct
    {
        std::optional<int> badge;
        const char *text;
    } cases[] = {{std::nullopt, ""}, {0, ""}, {-3, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {12345, "99+"}};
    for (const auto &c : cases)
        EXPECT_EQ(IconBtn::badgeText(c.badge), QString::fromLatin1(c.text));

    IconBtn outlined(Glyph::Bell, QStringLiteral("Alerts"), {.badge = 5, .outlined = true});
    EXPECT_EQ(outlined.shownBadge(), QString());
    IconBtn plain(Glyph::Bell, QStringLiteral("Alerts"), {.badge = 5});
    EXPECT_EQ(plain.shownBadge(), u"5");
    EXPECT_FALSE(plain.isEnabled());
    EXPECT_EQ(plain.toolTip(), u"Alerts");
}

TEST(MoneyText, SignsAndColours)
{
    const QColor start = Tx::money().color.value();
    // The rows fix which colour rule wins. A missing amount is a faint dash even when signed and
    // colorized. A negative amount takes the negative colour when colorized, signed or not, and
    // this beats muted. A positive one takes the positive colour only when both signed and
    // colorized. Zero keeps the style's own colour.
    const struct
    {
        std::optional<Money> money;
        bool isSigned;
        bool colorize;
        bool muted;
        QString text;
        QColor color;
    } cases[] = {
        {Money(), true, true, false, Fmt::amount(Money()), start},
        {std::nullopt, true, true, false, QStringLiteral("\u2014"), Pal::faint()},
        {Money::som(-5), false, true, false, Fmt::amount(Money::som(-5)), Pal::negativeText()},
        {Money::som(-5), false, false, false, Fmt::amount(Money::som(-5)), start},
        {Money::som(5), true, true, false, Fmt::amount(Money::som(5), true), Pal::positiveText()},
        {Money::som(5), false, true, false, Fmt::amount(Money::som(5)), start},
        {Money::som(5), true, false, true, Fmt::amount(Money::som(5), true), Pal::muted()},
        {Money::som(-5), false, true, true, Fmt::amount(Money::som(-5)), Pal::negativeText()},
    };
    for (const auto &c : cases) {
        MoneyTextArgs args;
        args.isSigned = c.isSigned;
        args.colorize = c.colorize;
        args.muted = c.muted;
        const MoneyText t(c.money, args);
        EXPECT_EQ(t.amountText(), c.text);
        EXPECT_EQ(t.amountColor(), c.color) << c.text.toStdString();
    }
    // The table compares zero with Fmt::amount and would follow it if that began to add a plus;
    // this looks for the character itself.
    EXPECT_FALSE(MoneyText(Money(), {.isSigned = true}).amountText().startsWith(u'+'));
}

TEST(MoneyText, CurrencyWordOnlyWithAnAmountAndSizedByTheStyle)
{
    EXPECT_EQ(MoneyText(Money::som(1), {.currency = true}).currencyText(), Fmt::currency());
    EXPECT_EQ(MoneyText(std::nullopt, {.currency = true}).currencyText(), QString());
    EXPECT_EQ(MoneyText(Money::som(1)).currencyText(), QString());
    // Taking 0.55 of 13 and 14 would give 7.15 and 7.7, yet 11 is expected for both; 27 does
    // follow the factor and gives 14.85.
    EXPECT_DOUBLE_EQ(MoneyText::currencySizeFor(13), 11);
    EXPECT_DOUBLE_EQ(MoneyText::currencySizeFor(14), 11);
    EXPECT_DOUBLE_EQ(MoneyText::currencySizeFor(27), 0.55 * 27);
}

// A flow has two parts, a sign in a TextLine named "flow-sign" and a MoneyText with the unsigned
// figure. The amount passed in is positive both times, so the second argument alone chooses the
// sign and the colour.
TEST(MoneyText, SignedFlowWritesTheDirectionSign)
{
    std::unique_ptr<QWidget> in(signedFlow(Money::som(12), true));
    std::unique_ptr<QWidget> out(signedFlow(Money::som(12), false));
    // The sign stands against the figure, as a signed amount is written everywhere ("+5 610 000").
    EXPECT_EQ(in->findChild<TextLine *>(QStringLiteral("flow-sign"))->text(), u"+");
    EXPECT_EQ(out->findChild<TextLine *>(QStringLiteral("flow-sign"))->text(), u"\u2212");
    EXPECT_EQ(in->findChild<TextLine *>(QStringLiteral("flow-sign"))->text() + Fmt::amount(Money::som(12)),
              Fmt::amount(Money::som(12), true));
    // The figure holds a positive 12, so its negative colour must come from the direction, not
    // from the value.
    const MoneyText *amount = out->findChild<MoneyText *>();
    EXPECT_EQ(amount->amountText(), Fmt::amount(Money::som(12)));
    EXPECT_EQ(amount->amountColor(), Pal::negativeText());
    EXPECT_EQ(in->findChild<MoneyText *>()->amountColor(), Pal::positiveText());
}

TEST(MoneyText, OpLabelPrefersTheRecordsOwnLabel)
{
    MoneyRecord r;
    r.operationType = OperationType::LegacyIn;
    EXPECT_EQ(opLabel(r), label(OperationType::LegacyIn));
    r.operationLabel = QStringLiteral("Customer payment");
    EXPECT_EQ(opLabel(r), u"Customer payment");
}

// For a posted record the direction sets both text and tone, and a space follows the sign, unlike
// in signedFlow. The other two statuses show their own label and tone: the reversed outflow is
// Neutral, not Danger.
TEST(StatusPill, MoneyStatusPills)
{
    const struct
    {
        MoneyStatus status;
        Direction direction;
        QString label;
        Tone tone;
    } cases[] = {
        {MoneyStatus::Posted, Direction::Inflow, QStringLiteral("+ ") + orv::tr("dir.in"), Tone::Success},
        {MoneyStatus::Posted, Direction::Outflow, QStringLiteral("\u2212 ") + orv::tr("dir.out"),
         Tone::Danger},
        {MoneyStatus::Reversed, Direction::Outflow, label(MoneyStatus::Reversed), Tone::Neutral},
        {MoneyStatus::Reversal, Direction::Inflow, label(MoneyStatus::Reversal), Tone::Violet},
    };
    for (const auto &c : cases) {
        std::unique_ptr<StatusPill> pill(moneyStatusPill(c.status, c.direction));
        EXPECT_EQ(pill->label(), c.label);
        EXPECT_EQ(pill->tone(), c.tone);
        EXPECT_TRUE(pill->hasDot());
        EXPECT_TRUE(pill->isDense());
    }
}

TEST(KeyValue, EmptyTextIsADash)
{
    EXPECT_EQ(KeyValue(QStringLiteral("Phone"), QString()).shownText(), u"\u2014");
    EXPECT_EQ(KeyValue(QStringLiteral("Phone"), QStringLiteral("+998 90")).shownText(), u"+998 90");
    // With a child widget given, an empty value no longer turns into a dash, and shownText() stays
    // empty.
    auto *child = new QWidget;
    const KeyValue withChild(QStringLiteral("Phone"), QString(), child);
    EXPECT_EQ(withChild.child(), child);
    EXPECT_EQ(withChild.shownText(), QString());
}

// The tabs do not select by themselves. A press only reports the segment's value, and the owner
// answers with setSelected(): starting from Week, pressing Month and then Week reports both and
// leaves the index at 1.
TEST(SegmentTabs, PressReportsTheValueAndTheOwnerSelects)
{
    enum class Period { Day, Week, Month };
    std::vector<Period> changes;
    SegmentTabs<Period> tabs({{Period::Day, QStringLiteral("Day")},
                              {Period::Week, QStringLiteral("Week")},
                              {Period::Month, QStringLiteral("Month")}},
                             Period::Week, [&](const Period &p) { changes.push_back(p); });
    tabs.show();
    EXPECT_EQ(tabs.selectedIndex(), 1);
    EXPECT_TRUE(tabs.segment(1)->isChecked());

    QTest::mouseClick(tabs.segment(2), Qt::LeftButton);
    QTest::mouseClick(tabs.segment(1), Qt::LeftButton); // the selected one reports too
    // The outer parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(changes, (std::vector<Period>{Period::Month, Period::Week}));
    EXPECT_EQ(tabs.selectedIndex(), 1); // the owner has not chosen yet
    // A checkable Qt button flips itself when clicked, so the tabs must keep the checked mark tied
    // to the selection.
    EXPECT_FALSE(tabs.segment(2)->isChecked());

    tabs.setSelected(Period::Month);
    EXPECT_EQ(tabs.selectedIndex(), 2);
    EXPECT_TRUE(tabs.segment(2)->isChecked());
    EXPECT_FALSE(tabs.segment(1)->isChecked());
}

// Neither an unknown value such as 7 nor an absent one falls back to the first item.
TEST(SegmentTabs, ASelectionThatMatchesNoItemSelectsNothing)
{
    SegmentTabs<int> tabs({{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}}, 7, {});
    EXPECT_EQ(tabs.selectedIndex(), -1);
    EXPECT_FALSE(tabs.segment(0)->isChecked());
    EXPECT_FALSE(tabs.segment(1)->isChecked());
    SegmentTabs<int> none({{1, QStringLiteral("One")}}, std::nullopt, {});
    EXPECT_EQ(none.selectedIndex(), -1);
}

// The negative colour takes both the Danger tone and an amount above zero: 10 gets it, while 0 and
// -10 stay in the ink colour, and so does 10 under Success.
TEST(StatTile, DangerAmountsOwedAreRed)
{
    const struct
    {
        Tone tone;
        Money amount;
        QColor color;
    } cases[] = {
        {Tone::Danger, Money::som(10), Pal::negativeText()},
        {Tone::Danger, Money(), Pal::ink()},
        {Tone::Danger, Money::som(-10), Pal::ink()},
        {Tone::Success, Money::som(10), Pal::ink()},
    };
    for (const auto &c : cases) {
        const StatTile tile(QStringLiteral("Owed"), c.tone, {.amount = c.amount});
        ASSERT_NE(tile.amountText(), nullptr);
        EXPECT_EQ(tile.amountText()->amountColor(), c.color);
        EXPECT_EQ(tile.amountText()->currencyText(), Fmt::currency());
    }
    // A given text wins over a given amount, so the 3 is not shown and there is no MoneyText to
    // return.
    const StatTile text(QStringLiteral("Count"), Tone::Info,
                        {.amount = Money::som(3), .text = QStringLiteral("12")});
    EXPECT_EQ(text.amountText(), nullptr);
    EXPECT_EQ(text.valueLine()->text(), u"12");
    const StatTile none(QStringLiteral("Nothing"), Tone::Info);
    EXPECT_EQ(none.valueLine()->text(), u"\u2014");
    EXPECT_EQ(none.valueLine()->color(), Pal::faint());
}

TEST(StatTile, ClickCallsOnTap)
{
    int taps = 0;
    StatTile tile(QStringLiteral("Filter"), Tone::Info, {.onTap = [&] { ++taps; }});
    tile.resize(200, 70);
    tile.show();
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// A single point makes no line, so trendLine() is null and callers have to check it; two points
// are the least that give one.
TEST(KpiCard, TrendNeedsTwoPointsAndAMissingValueIsAFaintDash)
{
    const KpiCard one(QStringLiteral("Cash"), std::nullopt, Glyph::Wallet, Tone::Info, {.trend = {5}});
    EXPECT_EQ(one.trendLine(), nullptr);
    EXPECT_EQ(one.valueText()->amountText(), u"\u2014");
    EXPECT_EQ(one.valueText()->amountColor(), Pal::faint());

    const KpiCard two(QStringLiteral("Cash"), Money::som(5), Glyph::Wallet, Tone::Success, {.trend = {5, 6}});
    ASSERT_NE(two.trendLine(), nullptr);
    EXPECT_EQ(two.trendLine()->color(), toneStrong(Tone::Success));
    EXPECT_EQ(two.valueText()->currencyText(), Fmt::currency());

    // Colours given by the caller win over the defaults: without them the trend line takes the
    // strong colour of the card's tone, and the delta text is muted.
    const KpiCard tinted(QStringLiteral("Cash"), Money::som(5), Glyph::Wallet, Tone::Success,
                         {.delta = QStringLiteral("+5%"),
                          .deltaTone = Tone::Danger,
                          .trend = {1, 2},
                          .trendColor = QColor(Qt::red)});
    EXPECT_EQ(tinted.trendLine()->color(), QColor(Qt::red));
    EXPECT_EQ(tinted.deltaLine()->palette().color(QPalette::WindowText), toneText(Tone::Danger));
    const KpiCard plain(QStringLiteral("Cash"), Money::som(5), Glyph::Wallet, Tone::Success,
                        {.delta = QStringLiteral("3 items")});
    EXPECT_EQ(plain.deltaLine()->palette().color(QPalette::WindowText), Pal::muted());
}

// The figure keeps its whole size: in a card too narrow for the figure and the trend line side by side,
// the trend line goes under the figure, above the delta line, and both stand whole inside the card.
TEST(KpiCard, TheTrendLineGivesWayToTheFigure)
{
    struct Case
    {
        // Width of the page, not of the card, which gets what the column's margins leave.
        int width;
        bool beside;
    };
    for (const Case &c : {Case{560, true}, Case{254, false}}) {
        SCOPED_TRACE(c.width);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *card = new KpiCard(QStringLiteral("Today in"), Money::som(34'390'000), Glyph::Wallet, Tone::Success,
                                 {.delta = QStringLiteral("Yesterday: 9 490 000"), .trend = {1, 4, 2, 8}});
        column->addWidget(card);
        column->addStretch(1);
        page.resize(c.width, 400);
        page.show();
        // One layout pass can change the arrangement and so post another request. Four rounds let
        // it settle without a wait that depends on time.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        MoneyText *figure = card->valueText();
        Sparkline *trend = card->trendLine();
        ASSERT_NE(trend, nullptr);
        EXPECT_GE(figure->width(), figure->sizeHint().width()) << "the figure is not scaled down";
        // The three widgets may have different parents, so their rectangles are compared in the
        // card's coordinates.
        const QRect f(figure->mapTo(card, QPoint(0, 0)), figure->size());
        const QRect t(trend->mapTo(card, QPoint(0, 0)), trend->size());
        const QRect d(card->deltaLine()->mapTo(card, QPoint(0, 0)), card->deltaLine()->size());
        EXPECT_FALSE(f.intersects(t));
        // As the two do not overlap, a trend line that starts above the figure's last pixel row
        // must be beside it. QRect::bottom() is top plus height minus 1: a figure at 40 with
        // height 30 ends at 69, so a trend line starting at 45 is beside it and one at 70 is under
        // it.
        EXPECT_EQ(t.top() < f.bottom(), c.beside);
        EXPECT_LE(t.bottom(), d.top()) << "the delta line stands under the trend line";
        // Each stands whole in the part of its parent on view.
        for (const QWidget *w : {static_cast<const QWidget *>(figure), static_cast<const QWidget *>(trend)})
            EXPECT_TRUE(QRect(QPoint(0, 0), w->parentWidget()->size()).contains(w->geometry()));
        EXPECT_TRUE(card->rect().contains(t));
    }
}

TEST(KpiCard, HoverAndClick)
{
    int taps = 0;
    KpiCard card(QStringLiteral("Cash"), Money::som(5), Glyph::Wallet, Tone::Info,
                 {.onTap = [&] { ++taps; }});
    card.resize(300, 140);
    card.show();
    EXPECT_EQ(card.cursor().shape(), Qt::PointingHandCursor);
    // The events are made by hand and sent straight to the card, so the result does not depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card.mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(card.isHovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.isHovered());
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// Server and user text is never read as markup: every label of the kit shows it as it stands.
TEST(PlainText, KitLabelsShowMarkupAsItStands)
{
    const QString markup = QStringLiteral("<b>bold</b> & <img src=x>");
    QWidget root;
    new PlainLabel(markup, Tx::body(), &root);
    new KeyValue(markup, markup, nullptr, &root);
    new InfoBanner(markup, Tone::Info, Glyph::InfoCircle, nullptr, &root);
    new PanelHeader(markup, markup, nullptr, nullptr, &root);
    new StatTile(markup, Tone::Info, {.text = markup, .caption = markup}, &root);
    new KpiCard(markup, Money::som(1), Glyph::Wallet, Tone::Info, {.delta = markup}, &root);
    new Panel(new PlainLabel(markup), {}, &root);

    // The search is recursive and also reaches labels inside the kit's widgets. Each must show
    // exactly the given string, so a label with a fixed text of its own would fail here.
    const auto labels = root.findChildren<QLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel *l : labels) {
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
        EXPECT_EQ(l->text(), markup);
    }
    // The card's title is a wrapping label now, checked with the labels above.
    const auto lines = root.findChildren<TextLine *>();
    ASSERT_GE(lines.size(), 5);
    for (const TextLine *t : lines)
        EXPECT_TRUE(t->text() == markup || !t->text().contains(u'<')) << t->text().toStdString();

    // A plain label really draws the angle brackets: it is as wide as the literal text, not the bold word.
    PlainLabel label(markup);
    // With wrapping on, the size hint may describe several short lines instead of the full width.
    // The literal text has 25 characters, well over three times the four of "bold"; read as
    // markup, its tags would take no room.
    label.setWordWrap(false);
    EXPECT_GT(label.sizeHint().width(),
              QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("bold")) * 3);
}

} // namespace kit_widgets_test
