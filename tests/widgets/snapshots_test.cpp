// Writes a picture of every kit element to the folder named by ORV_SNAP_DIR, for a person to look at;
// without the variable the tests are skipped. The pictures are drawn with the application's theme.
#include "api/api_error.h"
#include "l10n/l10n.h"
#include "theme/orv_theme.h"
#include "theme/palette.h"
#include "widgets/aging_segments.h"
#include "widgets/aging_strip.h"
#include "widgets/async_view.h"
#include "widgets/back_row.h"
#include "widgets/btn.h"
#include "widgets/coming_soon_state.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/error_state.h"
#include "widgets/flow_chart.h"
#include "widgets/icon_badge.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/key_value.h"
#include "widgets/kpi_card.h"
#include "widgets/loading_box.h"
#include "widgets/money_text.h"
#include "widgets/month_bars.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/phase_tag.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/segment_tabs.h"
#include "widgets/share_bar.h"
#include "widgets/skeleton_rows.h"
#include "widgets/sparkline.h"
#include "widgets/stale_banner.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

namespace snapshots_test {

using namespace orv;

namespace {

// Read from the environment on each call. An empty result, for a variable that is unset or empty,
// is what SetUp and TearDown take as the sign to do nothing.
QString snapDir()
{
    return qEnvironmentVariable("ORV_SNAP_DIR");
}

// A page-coloured sheet to lay elements out on.
class Sheet
{
public:
    // Constructing the layout with root installs it there, so whatever is added later becomes a
    // child of root. Only the width is fixed here; the height follows from the content when save()
    // adjusts the size.
    explicit Sheet(int width, bool white = false)
        : root(new QWidget)
        , column(new QVBoxLayout(root.get()))
    {
        root->setAutoFillBackground(true);
        QPalette p = root->palette();
        p.setColor(QPalette::Window, white ? Pal::white() : Pal::page());
        root->setPalette(p);
        root->setFixedWidth(width);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
    }

    // Returns the same pointer with its own type, so a test can go on using the element. The
    // layout gives the widget to root, which deletes it, so callers must not.
    template<class W> W *add(W *w)
    {
        column->addWidget(w);
        return w;
    }

    // The new row belongs to the column layout. It is empty when returned, and most callers end it
    // with a stretch so that the elements stay at the left at their natural width.
    QHBoxLayout *row()
    {
        auto *r = new QHBoxLayout;
        r->setSpacing(12);
        column->addLayout(r);
        return r;
    }

    // The size is adjusted and the sheet shown, with pending events processed, before the grab, so
    // that layouts and delayed updates have taken effect. The name comes without its extension,
    // and an existing picture of that name is overwritten.
    void save(const QString &name)
    {
        root->adjustSize();
        root->show();
        QCoreApplication::processEvents();
        root->grab().save(QDir(snapDir()).filePath(name + QStringLiteral(".png")));
    }

    // Owns every widget and layout of the sheet; column is a plain pointer into it. The order of
    // the two members matters, because the initializer of column already uses root.
    std::unique_ptr<QWidget> root;
    QVBoxLayout *column;
};

// Makes a repeatable series from 1 March 2025: the remainders scatter the amounts without a random
// source, so the picture stays the same between runs. Day 0 gives 1 200 000 and 600 000; on day 1
// the remainders are 2 and 9, which gives 2 020 000 and 4 020 000. A count of zero gives an empty
// series.
std::vector<FlowPoint> march(int days, bool negative = false)
{
    std::vector<FlowPoint> out;
    for (int i = 0; i < days; ++i) {
        const qint64 in = 1'200'000 + ((i * 7919) % 13) * 410'000;
        qint64 out_ = 600'000 + ((i * 104729) % 11) * 380'000;
        // Puts a negative second amount on every ninth day, starting with index 4. In a series of
        // 14 days these are indexes 4 and 13.
        if (negative && i % 9 == 4)
            out_ = -900'000;
        out.push_back({QDate(2025, 3, 1).addDays(i), Money::som(in), Money::som(out_)});
    }
    return out;
}

// Style sheet, palette, font and language belong to the whole application, so the fixture stores
// them before it applies the theme and puts them back afterwards. Without that, later tests in the
// same process would run with the look and language of the pictures.
class Snapshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here also keeps the test body from running, so the bodies can rely on a folder
        // name being set.
        if (snapDir().isEmpty())
            GTEST_SKIP() << "ORV_SNAP_DIR is not set";
        QDir().mkpath(snapDir());
        // The four values must be read before setLang and apply below replace them.
        m_sheet = qApp->styleSheet();
        m_palette = QApplication::palette();
        m_font = QApplication::font();
        m_lang = L10n::lang();
        L10n::setLang(AppLang::En);
        OrvTheme::light().apply(*qApp);
    }

    void TearDown() override
    {
        // TearDown runs even after a skip in SetUp. The members were then never filled, and
        // restoring them would overwrite the application's real style, font and language with
        // defaults.
        if (snapDir().isEmpty())
            return;
        Toast::hide();
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
        L10n::setLang(m_lang);
    }

    QString m_sheet;
    QPalette m_palette;
    QFont m_font;
    AppLang m_lang = AppLang::Uz;
};

} // namespace

TEST_F(Snapshots, Typography)
{
    Sheet s(720, true);
    // The size and weight in each label are typed by hand, not read from the style, so they have
    // to be changed together with the style they describe.
    const std::pair<const char *, TextStyle> styles[] = {
        {"Page title 26/800", Tx::pageTitle()},
        {"Dialog title 18/800", Tx::dialogTitle()},
        {"Panel title 15/700", Tx::panelTitle()},
        {"Body 14/400", Tx::body()},
        {"Body strong 14/600", Tx::bodyStrong()},
        {"Body muted 14/400", Tx::bodyMuted()},
        {"Cell 13/400", Tx::cell()},
        {"Caption 12.5/400", Tx::caption()},
        {"Field label 12.5/600", Tx::fieldLabel()},
        {"COLUMN HEAD 11.5/600", Tx::columnHead()},
    };
    for (const auto &[text, style] : styles)
        s.add(new TextLine(QString::fromUtf8(text), style));
    // This line and the next hold the same two numbers, one made of ones and one of eights. In
    // proportional figures the ones usually take less room, while tabular figures give every digit
    // the same width, which shows when the two lines are compared.
    s.add(new TextLine(QStringLiteral("Proportional 1 111 111,11 / 8 888 888,88"),
                       Tx::bodyStrong().withSize(20)));
    s.add(new TextLine(QStringLiteral("Tabular      1 111 111,11 / 8 888 888,88"),
                       Tx::tnum(Tx::bodyStrong().withSize(20))));
    s.add(new MoneyText(
        Money::som(1'234'567),
        {.style = Tx::largeKeyFigure(), .currency = true, .align = Qt::AlignLeft | Qt::AlignVCenter}));
    s.save(QStringLiteral("typography"));
}

TEST_F(Snapshots, Buttons)
{
    Sheet s(760);
    // Does nothing when called, but gives a button a handler. The buttons labelled "Disabled" and
    // the "Close" icon button differ from the others by having none.
    const auto act = [] {};
    auto *r1 = s.row();
    r1->addWidget(Btn::primary(QStringLiteral("Save payment"), {.icon = Glyph::Check, .onPressed = act}));
    r1->addWidget(Btn::secondary(QStringLiteral("Export"), {.icon = Glyph::Download, .onPressed = act}));
    r1->addWidget(Btn::ghost(QStringLiteral("Details"), {.onPressed = act}));
    r1->addWidget(Btn::danger(QStringLiteral("Reverse"), {.onPressed = act}));
    r1->addStretch(1);
    auto *r2 = s.row();
    // Has a handler as well as the busy flag, so the picture shows the busy look and not that of a
    // button without a handler.
    r2->addWidget(Btn::primary(QStringLiteral("Saving"), {.busy = true, .onPressed = act}));
    r2->addWidget(Btn::primary(QStringLiteral("Disabled")));
    r2->addWidget(Btn::secondary(QStringLiteral("Disabled")));
    r2->addWidget(Btn::danger(QStringLiteral("Disabled")));
    r2->addStretch(1);
    auto *r3 = s.row();
    r3->addWidget(
        Btn::primary(QStringLiteral("Dense"), {.dense = true, .icon = Glyph::Plus, .onPressed = act}));
    r3->addWidget(
        Btn::secondary(QStringLiteral("Retry"), {.dense = true, .icon = Glyph::Refresh, .onPressed = act}));
    r3->addWidget(Btn::secondary(QStringLiteral("Busy"), {.busy = true, .dense = true, .onPressed = act}));
    auto *cut = Btn::secondary(QStringLiteral("A very long label that is cut"), {.onPressed = act});
    // Narrower than the label needs, to show how a text that does not fit is drawn.
    cut->setFixedWidth(150);
    r3->addWidget(cut);
    // The same button twice with badges 3 and 120, to compare a one-digit count with one of three
    // digits.
    r3->addWidget(new IconBtn(Glyph::Bell, QStringLiteral("Alerts"), {.badge = 3, .onPressed = act}));
    r3->addWidget(new IconBtn(Glyph::Bell, QStringLiteral("Alerts"), {.badge = 120, .onPressed = act}));
    r3->addWidget(new IconBtn(Glyph::Search, QStringLiteral("Search"), {.outlined = true, .onPressed = act}));
    r3->addWidget(new IconBtn(Glyph::Close, QStringLiteral("Close")));
    r3->addStretch(1);
    s.add(new BackRow);
    s.save(QStringLiteral("buttons"));
}

TEST_F(Snapshots, PillsTagsAndBadges)
{
    Sheet s(720, true);
    auto *r1 = s.row();
    // The list serves twice: for the pills right below and for the icon badges in the third row.
    const std::pair<const char *, Tone> tones[] = {{"Neutral", Tone::Neutral}, {"Info", Tone::Info},
                                                   {"Success", Tone::Success}, {"Warning", Tone::Warning},
                                                   {"Danger", Tone::Danger},   {"Violet", Tone::Violet}};
    for (const auto &[name, tone] : tones)
        r1->addWidget(new StatusPill(QString::fromLatin1(name), tone, true));
    r1->addStretch(1);
    auto *r2 = s.row();
    // The same status in both directions, so that the effect of the direction on the pill can be
    // seen side by side.
    r2->addWidget(moneyStatusPill(MoneyStatus::Posted, Direction::Inflow));
    r2->addWidget(moneyStatusPill(MoneyStatus::Posted, Direction::Outflow));
    r2->addWidget(moneyStatusPill(MoneyStatus::Reversed, Direction::Inflow));
    r2->addWidget(moneyStatusPill(MoneyStatus::Reversal, Direction::Inflow));
    r2->addWidget(new PhaseTag(QStringLiteral("Phase 2")));
    r2->addWidget(new PhaseTag(QStringLiteral("Next"), true));
    r2->addWidget(new PhaseTag(QStringLiteral("soon"), false, true));
    r2->addStretch(1);
    auto *r3 = s.row();
    const Glyph glyphs[] = {Glyph::Wallet,   Glyph::TrendUp, Glyph::TrendDown,
                            Glyph::Calendar, Glyph::Inbox,   Glyph::History};
    int i = 0;
    // Glyphs are matched to tones by position through i, so glyphs needs at least as many entries
    // as tones. A tone added above without a glyph would read past the end of the array.
    for (const auto &[name, tone] : tones)
        r3->addWidget(new IconBadge(glyphs[i++], tone, 40));
    r3->addStretch(1);
    s.save(QStringLiteral("pills_tags_badges"));
}

TEST_F(Snapshots, Banners)
{
    Sheet s(720);
    s.add(new InfoBanner(QStringLiteral("The March period is open. Entries can still be changed."),
                         Tone::Info, Glyph::InfoCircle));
    s.add(new InfoBanner(QStringLiteral("No connection to the server. Showing the last data received."),
                         Tone::Warning, Glyph::CloudOff,
                         Btn::secondary(QStringLiteral("Retry"),
                                        {.dense = true, .icon = Glyph::Refresh, .onPressed = [] {}})));
    // The tags in the text are deliberate: the picture shows whether the banner prints them as
    // typed or treats them as markup.
    s.add(new InfoBanner(QStringLiteral("Two payments could not be matched <b>and</b> need your decision."),
                         Tone::Danger, Glyph::ErrorCircle));
    // make_exception_ptr wraps the error without throwing it, which is enough for a widget that
    // takes an exception_ptr. The date is fixed so that the picture does not change from run to
    // run.
    s.add(new StaleBanner(
        std::make_exception_ptr(ApiError(QStringLiteral("NETWORK"), QStringLiteral("Server not reachable"))),
        QDateTime(QDate(2025, 3, 14), QTime(9, 41)), [] {}));
    s.save(QStringLiteral("banners"));
}

TEST_F(Snapshots, MoneyAndKeyValues)
{
    Sheet s(520, true);
    // Label and value both get stretch 1, so they share the width of the row and the values line
    // up from one row to the next.
    const auto line = [&](const QString &label, QWidget *value) {
        auto *r = s.row();
        r->addWidget(new TextLine(label, Tx::caption()), 1);
        r->addWidget(value, 1);
    };
    line(QStringLiteral("plain"), new MoneyText(Money::fromMinor(123456789)));
    line(QStringLiteral("signed, colorize"),
         new MoneyText(Money::som(25'000), {.isSigned = true, .colorize = true}));
    line(QStringLiteral("negative, colorize"), new MoneyText(Money::som(-8'400), {.colorize = true}));
    // Zero is neither income nor expense, so this row shows what the sign and colour options do
    // when neither side applies.
    line(QStringLiteral("zero, signed"), new MoneyText(Money(), {.isSigned = true, .colorize = true}));
    // No amount at all, which is a different case from the zero in the row above.
    line(QStringLiteral("none"), new MoneyText(std::nullopt));
    line(QStringLiteral("currency, strong"),
         new MoneyText(Money::som(1'500'000), {.style = Tx::moneyStrong(), .currency = true}));
    line(QStringLiteral("muted"), new MoneyText(Money::som(77), {.muted = true}));
    auto *narrow = new MoneyText(Money::som(9'876'543'210));
    // Far too narrow for a ten-digit amount, which forces the cut that the label speaks of.
    narrow->setFixedWidth(70);
    line(QStringLiteral("fades when cut"), narrow);
    line(QStringLiteral("signedFlow in"), signedFlow(Money::som(350'000), true));
    // The amount is positive here too; the direction comes from the flag alone.
    line(QStringLiteral("signedFlow out"), signedFlow(Money::som(120'500), false));
    auto *kv = s.row();
    kv->addWidget(new KeyValue(QStringLiteral("Counterparty"), QStringLiteral("Oʻzbekiston Temir Yoʻllari")));
    // An empty value, to show what stands in its place.
    kv->addWidget(new KeyValue(QStringLiteral("Phone"), QString()));
    // Here the value is a widget, so the text argument is left empty.
    kv->addWidget(new KeyValue(QStringLiteral("Status"), {},
                               new StatusPill(QStringLiteral("Paid"), Tone::Success, true, true)));
    s.save(QStringLiteral("money_and_key_values"));
}

TEST_F(Snapshots, PanelAndTabs)
{
    Sheet s(720);
    // An enum local to the test is enough, because SegmentTabs is a template over the type of its
    // values.
    enum class P { Day, Week, Month, Year };
    auto *tabs = new SegmentTabs<P>({{P::Day, QStringLiteral("Day")},
                                     {P::Week, QStringLiteral("Week")},
                                     {P::Month, QStringLiteral("Month")},
                                     {P::Year, QStringLiteral("Year")}},
                                    P::Month, [](const P &) {});
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(20, 16, 20, 20);
    auto *kvs = new QHBoxLayout;
    kvs->addWidget(new KeyValue(QStringLiteral("Opening"), QStringLiteral("12 400 000")));
    kvs->addWidget(new KeyValue(QStringLiteral("In"), QStringLiteral("3 100 000")));
    kvs->addWidget(new KeyValue(QStringLiteral("Out"), QStringLiteral("2 050 000")));
    bodyColumn->addLayout(kvs);
    auto *content = new QWidget;
    auto *panelColumn = new QVBoxLayout(content);
    // The outer column has no margins or spacing, so the header reaches the edges of the panel.
    // The body brings its own margins instead.
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    panelColumn->addWidget(new PanelHeader(QStringLiteral("Cash on hand"),
                                           QStringLiteral("Main cashbox · March 2025"), tabs,
                                           new IconBadge(Glyph::Wallet, Tone::Info, 36)));
    panelColumn->addWidget(body);
    s.add(new Panel(content));
    auto *compact = s.row();
    compact->addWidget(new SegmentTabs<int>(
        {{1, QStringLiteral("All")}, {2, QStringLiteral("Inflow")}, {3, QStringLiteral("Outflow")}}, 2,
        [](const int &) {}, true));
    // The selected value 9 matches neither 1 nor 2, which gives a row of tabs with nothing
    // selected.
    compact->addWidget(new SegmentTabs<int>(
        {{1, QStringLiteral("None selected")}, {2, QStringLiteral("Two")}}, 9, [](const int &) {}, true));
    compact->addStretch(1);
    s.save(QStringLiteral("panel_and_tabs"));
}

TEST_F(Snapshots, Charts)
{
    {
        // Each sheet lives in its own block, so the first one and its widgets are gone before the
        // second is built.
        Sheet s(760, true);
        auto *flow = s.add(new FlowChart(march(31), 196));
        // A single day is the edge case for a chart that spreads its points over the width: there
        // is no second point to measure a distance to.
        auto *single = s.add(new FlowChart(march(1), 120));
        auto *negative = s.add(new FlowChart(march(14, true), 196));
        Q_UNUSED(single);
        Q_UNUSED(negative);
        // The layout has to be settled before flow->frame() is asked for a position below, since
        // that depends on the final size of the chart. Doing this only in save() would be too
        // late.
        s.root->adjustSize();
        s.root->show();
        QCoreApplication::processEvents();
        // The 31 has to match the number of days given to the first chart above, or the pointer
        // would land beside the intended day.
        const QPointF at(flow->frame().xOf(12, 31), 80);
        QMouseEvent move(QEvent::MouseMove, at, flow->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // sendEvent delivers at once, so the chart has handled the move before the picture is
        // taken, and the event can live on the stack. The real mouse pointer is not involved.
        QApplication::sendEvent(flow, &move);
        s.save(QStringLiteral("flow_chart"));
    }
    {
        Sheet s(760, true);
        std::vector<Money> in;
        std::vector<Money> out;
        // The first series gets twelve months and the second only the first nine, so the chart is
        // drawn with series of different lengths, as in a year that is not over. The second
        // repeats every four months: 1 500 000, 2 400 000, 3 300 000, 4 200 000.
        for (int m = 0; m < 12; ++m) {
            in.push_back(Money::som(2'000'000 + m * 450'000));
            if (m < 9)
                out.push_back(Money::som(1'500'000 + (m % 4) * 900'000));
        }
        s.add(new MonthBars(in, out, 190));
        auto *r = s.row();
        r->addWidget(new Sparkline({3, 5, 4, 8, 7, 9, 12}, Pal::accent()));
        r->addWidget(new Sparkline({9, 7, 8, 4, 5, 2}, Pal::amber()));
        // All values are equal, so the difference between the largest and the smallest is zero, an
        // edge case for scaling the line to its height.
        r->addWidget(new Sparkline({5, 5, 5, 5}, toneStrong(Tone::Success)));
        auto *shares = new QVBoxLayout;
        // The first and the last share lie outside the range from 0 to 1 and show what the bar
        // does with too much and with less than nothing.
        for (double f : {1.4, 0.62, 0.18, -0.2}) {
            auto *bar = new ShareBar(f, Pal::accent());
            bar->setFixedWidth(200);
            shares->addWidget(bar);
        }
        r->addLayout(shares);
        r->addStretch(1);
        OrderedMap<Money> buckets;
        buckets.insert(QStringLiteral("not_due"), Money::som(12'000'000));
        buckets.insert(QStringLiteral("today"), Money::som(1'500'000));
        buckets.insert(QStringLiteral("d1_7"), Money::som(3'200'000));
        buckets.insert(QStringLiteral("d15_30"), Money::som(900'000));
        // Tiny on purpose: 2 400 out of 17 602 400 in total would be about a tenth of a pixel on
        // the 712 pixels between the sheet's margins, if drawn strictly to scale.
        buckets.insert(QStringLiteral("d61_plus"), Money::som(2'400));
        s.add(new AgingStrip(agingSegments(buckets)));
        // The same strip without any buckets, so there is no total to divide by.
        s.add(new AgingStrip(agingSegments({})));
        s.save(QStringLiteral("month_bars_sparklines_aging"));
    }
}

TEST_F(Snapshots, KeyFigures)
{
    Sheet s(980);
    auto *r1 = s.row();
    r1->addWidget(new KpiCard(QStringLiteral("Cash on hand"), Money::som(48'250'000), Glyph::Wallet,
                              Tone::Info,
                              {.delta = QStringLiteral("+4.2% vs yesterday"),
                               .deltaTone = Tone::Success,
                               .trend = {3, 4, 3.5, 5, 6, 5.5, 7},
                               .onTap = [] {}}));
    r1->addWidget(new KpiCard(QStringLiteral("Receivables overdue"), Money::som(7'300'000), Glyph::TrendDown,
                              Tone::Danger,
                              {.delta = QStringLiteral("12 customers"), .trend = {9, 8, 8.5, 7}}));
    // A card without an amount, a trend or a change, to compare with the two full ones.
    r1->addWidget(new KpiCard(QStringLiteral("Payroll fund"), std::nullopt, Glyph::Calendar, Tone::Violet,
                              {.compact = true}));
    auto *r2 = s.row();
    r2->addWidget(new StatTile(
        QStringLiteral("Total in"), Tone::Success,
        {.amount = Money::som(3'100'000), .icon = Glyph::TrendUp, .caption = QStringLiteral("42 entries")}));
    r2->addWidget(new StatTile(QStringLiteral("Owed to us"), Tone::Danger,
                               {.amount = Money::som(920'000), .icon = Glyph::TrendDown, .selected = true}));
    // Shows a ready-made text where the tiles before it have an amount; the next tile has neither.
    r2->addWidget(new StatTile(QStringLiteral("Matched"), Tone::Info,
                               {.text = QStringLiteral("87%"), .icon = Glyph::Check}));
    r2->addWidget(new StatTile(QStringLiteral("Not loaded"), Tone::Neutral));
    s.save(QStringLiteral("key_figures"));
}

TEST_F(Snapshots, PageHeaderAndStates)
{
    {
        Sheet s(980);
        s.add(new PageHeader(
            QStringLiteral("Cash book"), QStringLiteral("Main cashbox · 1–31 March 2025"),
            {Btn::secondary(QStringLiteral("Export"), {.icon = Glyph::Download, .onPressed = [] {}}),
             Btn::primary(QStringLiteral("New entry"), {.icon = Glyph::Plus, .onPressed = [] {}})},
            new StatusPill(QStringLiteral("Open"), Tone::Info, true)));
        s.save(QStringLiteral("page_header"));
    }
    {
        Sheet s(980, true);
        auto *grid = new QGridLayout;
        // The error states differ in what the exception carries: here a code and a message but no
        // HTTP status, next to it a 403 with an empty message, then a 409 with a message.
        grid->addWidget(
            new ErrorState(std::make_exception_ptr(ApiError(QStringLiteral("NETWORK"),
                                                            QStringLiteral("No connection to the server"))),
                           [] {}),
            0, 0);
        grid->addWidget(
            new ErrorState(std::make_exception_ptr(ApiError(QStringLiteral("FORBIDDEN"), {}, 403)), [] {}), 0,
            1);
        grid->addWidget(
            new ErrorState(std::make_exception_ptr(ApiError(QStringLiteral("PERIOD_LOCKED"),
                                                            QStringLiteral("March is closed"), 409)),
                           [] {}),
            0, 2);
        grid->addWidget(new EmptyState(), 1, 0);
        grid->addWidget(new EmptyState(true, {}, [] {}), 1, 1);
        grid->addWidget(new ComingSoonState(), 1, 2);
        // A plain runtime_error instead of an ApiError, so the widget has neither an error code
        // nor a status to go by.
        grid->addWidget(new ErrorState(
                            std::make_exception_ptr(std::runtime_error("disk full")), [] {}, true),
                        2, 0);
        grid->addWidget(new LoadingBox(120), 2, 1);
        // Sheet::add takes only widgets, so the grid goes straight into the column. From then on
        // its widgets belong to the sheet.
        s.column->addLayout(grid);
        auto *skeleton = new SkeletonRows(4, 44);
        // Four rows of 44 pixels make 176, the height given to the placeholder so that the layout
        // neither stretches nor squeezes it.
        skeleton->setFixedHeight(4 * 44);
        s.add(skeleton);
        s.save(QStringLiteral("states"));
    }
}

TEST_F(Snapshots, ToastAndDialogs)
{
    // The toast and the dialogs need a window to belong to. They are grabbed one by one, so no
    // Sheet is used here.
    QWidget window;
    window.resize(900, 500);
    window.show();
    Toast::show(&window, QStringLiteral("Payment of 1 250 000 so'm saved."), Tone::Success, Toast::kDuration,
                QStringLiteral("Undo"), [] {});
    // Checked before the pointer is used, so a toast that did not appear ends the test instead of
    // crashing it.
    ASSERT_TRUE(Toast::current());
    Toast::current()->grab().save(QDir(snapDir()).filePath(QStringLiteral("toast_success.png")));
    Toast::error(&window,
                 std::make_exception_ptr(ApiError(
                     QStringLiteral("NETWORK"),
                     QStringLiteral("No connection to the server. Check the network and try again."))));
    Toast::current()->grab().save(QDir(snapDir()).filePath(QStringLiteral("toast_warning.png")));
    // Removed before the dialogs open, so that the toast does not stay on the window behind them.
    Toast::hide();

    QCoro::Task<bool> confirm =
        confirmDialog(&window, QStringLiteral("Reverse this entry?"),
                      QStringLiteral("A reversal entry of the same amount will be posted today."),
                      QStringLiteral("Reverse"), true);
    // The call above has already run up to the point where the dialog is open, so the active modal
    // widget is that dialog. The returned task gives no access to it.
    QWidget *dialog = QApplication::activeModalWidget();
    ASSERT_TRUE(dialog);
    dialog->grab().save(QDir(snapDir()).filePath(QStringLiteral("confirm_dialog.png")));
    // Escape closes the dialog, which lets the task finish. It is awaited before the next dialog
    // opens, so that activeModalWidget() cannot find the old one.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoro::waitFor(confirm);

    QCoro::Task<std::optional<QString>> reason =
        reasonDialog(&window, QStringLiteral("Reverse payment"),
                     QStringLiteral("Tell why this payment is reversed."), QStringLiteral("Reverse"));
    auto *rd = qobject_cast<ReasonDialog *>(QApplication::activeModalWidget());
    ASSERT_TRUE(rd);
    rd->field()->setPlainText(QStringLiteral("typo"));
    // The code below needs the dialog to stay open after this click on its confirm button with
    // only "typo" as the reason: rd is still resized, grabbed and closed with Escape.
    QTest::mouseClick(rd->findChild<Btn *>(QStringLiteral("dialog-confirm")), Qt::LeftButton);
    // The click can change what the dialog shows, so the size is fitted again before the picture
    // is taken.
    rd->adjustSize();
    rd->grab().save(QDir(snapDir()).filePath(QStringLiteral("reason_dialog.png")));
    QTest::keyClick(rd, Qt::Key_Escape);
    QCoro::waitFor(reason);
}

TEST_F(Snapshots, AsyncViewWithStaleData)
{
    Sheet s(720);
    // Static, so the loader can count its calls without capturing anything. It is set to zero
    // again on the next line because a static keeps its value when the test is repeated in the
    // same process.
    static int load = 0;
    load = 0;
    auto *view = s.add(new AsyncView<QString>(
        []() -> QCoro::Task<QString> {
            // The first call sees 0 and returns the text; each later call throws. This gives the
            // state wanted for the picture: data that did arrive, followed by a refresh that
            // failed.
            if (load++ == 0)
                co_return QStringLiteral("Data loaded at 09:41");
            throw ApiError(QStringLiteral("NETWORK"), QStringLiteral("Server not reachable"));
        },
        [](const QString &text, std::function<void()>) -> QWidget * {
            return new Panel(new PlainLabel(text), QMargins(20, 20, 20, 20));
        }));
    s.root->show();
    QCoreApplication::processEvents();
    // The first load has to be through before this call, which is meant to be the failing one;
    // hence the show and the event processing above.
    QCoro::waitFor(view->reload());
    s.save(QStringLiteral("async_view_stale"));
}

} // namespace snapshots_test
