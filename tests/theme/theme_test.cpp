/*
 * Checks the look of the application by painting it and reading pixels, and the values behind it
 * by comparing tokens, text styles, fonts and palette roles. Tests on the ThemeApplied fixture run
 * with the light theme on the shared qApp and paint single style primitives into small images; the
 * plain tests need no applied look or set and restore it themselves. Pixel checks rely on exact
 * geometry, so a changed border width, radius or padding shows up here first.
 */
#include "fake_clock.h"
#include "theme/fonts.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/orv_calendar.h"
#include "theme/orv_theme.h"
#include "theme/orv_tokens.h"
#include "theme/palette.h"
#include "theme/text_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>

#include <gtest/gtest.h>

namespace theme_test {

using namespace orv;

namespace {

// An extension of another type than OrvTokens, for the case where lerp is given something it
// cannot blend with.
class OtherExtension final : public ThemeExtension
{
};

// The look applied to the application for one test; the style sheet and palette are put back after.
class ThemeApplied : public ::testing::Test
{
protected:
    // The old sheet and palette are saved before apply(), which overwrites both.
    void SetUp() override
    {
        m_sheet = qApp->styleSheet();
        m_palette = QApplication::palette();
        OrvTheme::light().apply(*qApp);
    }
    // GoogleTest runs this after a failed ASSERT too, so a test that stops early doesn't leave its
    // look to the next one.
    void TearDown() override
    {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
    }

    // One primitive of the applied style, painted on white.
    static QImage painted(QStyle::PrimitiveElement element, const QStyleOption &option,
                          const QWidget *widget = nullptr)
    {
        // The image takes only the size of option.rect and the painter is not shifted, so the rect
        // has to start at 0,0.
        QImage img(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from transparent lets a test tell a pixel the style never touched, such as one
        // outside a rounded corner, by its alpha of 0.
        img.fill(Qt::transparent);
        QPainter p(&img);
        qApp->style()->drawPrimitive(element, &option, &p, widget);
        return img;
    }

private:
    QString m_sheet;
    QPalette m_palette;
};

QRgb rgb(const QColor &c)
{
    return c.rgba();
}

// A pixel partly covered by a line of `line` over `fill`: neither colour.
bool blended(QRgb pixel, const QColor &line, const QColor &fill)
{
    // Full alpha is required as well, so a half-transparent pixel at the outer edge doesn't pass
    // for a blend of the two colours.
    return pixel != rgb(line) && pixel != rgb(fill) && qAlpha(pixel) == 255;
}

// Counts pixels close to a colour, since smoothed edges rarely hit it exactly. The three channel
// differences must add up to less than 40: 13 in each gives 39 and counts, 14 in each gives 42 and
// doesn't. Alpha is not looked at.
int pixelsOf(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 40;
        }
    return n;
}

} // namespace

TEST_F(ThemeApplied, CheckBoxesHaveCornersOfFourAndABorderOfOneAndAHalfPixels)
{
    QStyleOptionButton off;
    off.rect = QRect(0, 0, 16, 16);
    off.state = QStyle::State_Enabled | QStyle::State_Off;
    const QImage img = painted(QStyle::PE_IndicatorCheckBox, off);
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << "a rounded corner";
    // Row 8 is halfway down the box, clear of the rounded corners. A border of 1.5 pixels covers
    // column 0 fully and column 1 by half, and leaves column 2 to the fill.
    EXPECT_EQ(img.pixel(0, 8), rgb(Pal::line()));
    EXPECT_TRUE(blended(img.pixel(1, 8), Pal::line(), Pal::white())) << "half a pixel of border";
    EXPECT_EQ(img.pixel(2, 8), rgb(Pal::white()));
    EXPECT_EQ(img.pixel(15, 8), rgb(Pal::line()));

    QStyleOptionButton on = off;
    on.state = QStyle::State_Enabled | QStyle::State_On;
    const QImage checked = painted(QStyle::PE_IndicatorCheckBox, on);
    EXPECT_EQ(checked.pixel(2, 3), rgb(Pal::accent()));
    // The tick is a thin smoothed shape, so its white pixels are counted instead of being expected
    // at fixed places.
    EXPECT_GT(pixelsOf(checked, Pal::white()), 5) << "the tick";
}

TEST_F(ThemeApplied, FieldBorderIsOnePixelAndOnePointSixWhenFocused)
{
    QLineEdit field;
    field.resize(120, 46);
    // The field is never shown, so polishing is forced before its palette and font are copied into
    // the option.
    field.ensurePolished();
    QStyleOptionFrame o;
    o.initFrom(&field);
    o.rect = field.rect();
    // Replaces the state initFrom() copied, so the first picture is of an enabled field without
    // focus.
    o.state = QStyle::State_Enabled;
    const int mid = 23;

    const QImage idle = painted(QStyle::PE_PanelLineEdit, o, &field);
    EXPECT_EQ(idle.pixel(0, mid), rgb(Pal::line()));
    EXPECT_EQ(idle.pixel(1, mid), rgb(Pal::white()));

    o.state |= QStyle::State_HasFocus;
    const QImage focused = painted(QStyle::PE_PanelLineEdit, o, &field);
    // A border of 1.6 pixels fills column 0, covers 0.6 of column 1 and stops before column 2.
    EXPECT_EQ(focused.pixel(0, mid), rgb(Pal::accent()));
    EXPECT_TRUE(blended(focused.pixel(1, mid), Pal::accent(), Pal::white())) << "0.6 of a pixel more";
    EXPECT_EQ(focused.pixel(2, mid), rgb(Pal::white()));
    EXPECT_EQ(qAlpha(focused.pixel(0, 0)), 0) << "rounded corners";

    // Focus is still set here, so this shows that the error colour wins over the accent. The style
    // can see the property only because the widget is passed along with the option.
    field.setProperty("error", true);
    EXPECT_EQ(painted(QStyle::PE_PanelLineEdit, o, &field).pixel(0, mid), rgb(Pal::danger()));
    o.state &= ~QStyle::State_HasFocus;
    const QImage error = painted(QStyle::PE_PanelLineEdit, o, &field);
    EXPECT_EQ(error.pixel(0, mid), rgb(Pal::danger()));
    EXPECT_EQ(error.pixel(1, mid), rgb(Pal::white()));
}

TEST_F(ThemeApplied, TextFieldsKeepTwelvePixelsToTheirTextOnEverySide)
{
    QLineEdit line;
    line.resize(200, 60);
    line.ensurePolished();
    QStyleOptionFrame o;
    o.initFrom(&line);
    o.rect = line.rect();
    // initFrom() doesn't fill in the line width, so it is taken from the style as the field itself
    // would take it.
    o.lineWidth = line.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, &line);
    // With a padding of 12, a field of 200 by 60 leaves 176 by 36 for its contents.
    EXPECT_EQ(line.style()->subElementRect(QStyle::SE_LineEditContents, &o, &line),
              line.rect().adjusted(kFieldPadding, kFieldPadding, -kFieldPadding, -kFieldPadding));

    QPlainTextEdit text;
    text.resize(200, 100);
    // The viewport gets its place when the widget is laid out, so the widget is shown and the
    // events are run before measuring.
    text.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(text.viewport()->geometry(),
              text.rect().adjusted(kFieldPadding, kFieldPadding, -kFieldPadding, -kFieldPadding));
}

TEST_F(ThemeApplied, DatePickerRingsTodayInTheAccent)
{
    // The clock is set before the picker exists. Today, 14 March, lies in the month of the
    // selected 20 March, so its cell is in view and is not the selected one.
    orv::test::FakeClock clock(QDateTime(QDate(2024, 3, 14), QTime(10, 0)));
    OrvCalendar picker;
    picker.setSelectedDate(QDate(2024, 3, 20));
    picker.resize(320, 280);
    picker.show();
    // The name is the one Qt gives the day table inside QCalendarWidget; the assertion below stops
    // the test if it is not found.
    auto *days = picker.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    EXPECT_GT(pixelsOf(days->grab().toImage(), Pal::accent()), 30);

    clock.set(QDateTime(QDate(2024, 5, 2), QTime(10, 0))); // not in the month shown
    // grab() paints the view anew, so the new date needs no event loop turn. Zero also shows that
    // the selected day itself is not drawn in the accent.
    EXPECT_EQ(pixelsOf(days->grab().toImage(), Pal::accent()), 0);
}

TEST(OrvTokens, LerpBlendsTowardsOtherTokensOnly)
{
    const OrvTokens a(40);
    const OrvTokens b(60);
    // 40 + (60 - 40) * 0.5 = 50; the factors 0 and 1 must give the two ends.
    EXPECT_DOUBLE_EQ(a.lerp(&b, 0.5).value(), 50);
    EXPECT_DOUBLE_EQ(a.lerp(&b, 0).value(), 40);
    EXPECT_DOUBLE_EQ(a.lerp(&b, 1).value(), 60);

    const OtherExtension other;
    // With a foreign type or null there is nothing to blend towards, so the value stays at 40
    // whatever the factor.
    EXPECT_DOUBLE_EQ(a.lerp(&other, 0.5).value(), 40);
    EXPECT_DOUBLE_EQ(a.lerp(nullptr, 0.5).value(), 40);
}

TEST(TextStyles, TnumKeepsEverythingButTheFigures)
{
    for (const TextStyle &style : {Tx::body(), Tx::caption(), Tx::pageTitle(), Tx::button()}) {
        const TextStyle t = Tx::tnum(style);
        EXPECT_TRUE(t.tabular);
        EXPECT_EQ(t.color, style.color);
        EXPECT_EQ(t.size, style.size);
        EXPECT_EQ(t.weight, style.weight);
        EXPECT_EQ(t.lineHeight, style.lineHeight);
        EXPECT_EQ(t.letterSpacing, style.letterSpacing);
        EXPECT_EQ(t.font().families().value(0), Fonts::figures());
        EXPECT_EQ(t.font().weight(), style.font().weight());
    }
}

TEST(TextStyles, HalfPixelSizesSurviveIntoTheFont)
{
    // QFont keeps whole pixel sizes only; the caption is 12.5 pixels.
    const QFont f = Tx::caption().font();
    EXPECT_NEAR(f.pointSizeF(), pointSizeForPixels(12.5), 1e-9);
    // Together with the next line this rules out rounding 12.5 in either direction.
    EXPECT_NE(f.pointSizeF(), pointSizeForPixels(12));
    EXPECT_NE(f.pointSizeF(), pointSizeForPixels(13));
}

TEST(TextStyles, TitlesAskForManropeThenInter)
{
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Tx::pageTitle().font().families(),
              (QStringList{QStringLiteral("Manrope"), QStringLiteral("Inter")}));
    EXPECT_EQ(Tx::body().font().families(), QStringList{QStringLiteral("Inter")});
    EXPECT_FALSE(Tx::button().color.has_value());
}

TEST(Fonts, BundledFacesRegisterAndFiguresAreTabular)
{
    ASSERT_GE(Fonts::registerBundled(), 8);
    // Registering again must report the same number, so repeated calls are allowed.
    EXPECT_EQ(Fonts::registerBundled(), Fonts::registerBundled());
    const QStringList families = QFontDatabase::families();
    // A missing family has to stop the test: QFont would quietly fall back to another face and the
    // widths below would be measured on that.
    ASSERT_TRUE(families.contains(Fonts::ui()));
    ASSERT_TRUE(families.contains(Fonts::figures()));

    // The figures face sets every digit, and the separators of amounts, on one width; Inter's own
    // default digits are proportional, which is why the figures face exists.
    QFont figures = Tx::money().font();
    QFont inter = Tx::money().font();
    // Only the family differs between the two fonts, so size and weight can't explain a difference
    // in width.
    inter.setFamilies({Fonts::ui()});
    const QFontMetricsF tab(figures);
    const QFontMetricsF prop(inter);
    const qreal zero = tab.horizontalAdvance(QStringLiteral("0"));
    for (QChar d : QStringLiteral("123456789"))
        EXPECT_NEAR(tab.horizontalAdvance(d), zero, 0.05) << QString(d).toStdString();
    // The separators are the same in both texts, so only their six digits could make the widths
    // differ.
    EXPECT_NEAR(tab.horizontalAdvance(QStringLiteral("1 111,11")),
                tab.horizontalAdvance(QStringLiteral("8 888,88")), 0.1);
    EXPECT_GT(
        std::abs(prop.horizontalAdvance(QStringLiteral("1")) - prop.horizontalAdvance(QStringLiteral("8"))),
        0.5);
}

TEST(OrvTheme, LightHasNoSideEffectsAndApplySetsTheLook)
{
    const QString sheetBefore = qApp->styleSheet();
    const QPalette paletteBefore = QApplication::palette();
    const OrvTheme theme = OrvTheme::light();
    EXPECT_EQ(qApp->styleSheet(), sheetBefore);
    EXPECT_EQ(QApplication::palette(), paletteBefore);

    EXPECT_EQ(theme.palette().color(QPalette::Window), Pal::page());
    EXPECT_EQ(theme.palette().color(QPalette::Base), Pal::white());
    EXPECT_EQ(theme.palette().color(QPalette::Text), Pal::ink());
    EXPECT_EQ(theme.palette().color(QPalette::ToolTipBase), Pal::ink());
    EXPECT_EQ(theme.toolTipDelayMs(), 350);
    EXPECT_DOUBLE_EQ(theme.tokens().value(), 40);
    EXPECT_EQ(theme.font().families().value(0), Fonts::ui());

    theme.apply(*qApp);
    EXPECT_EQ(qApp->styleSheet(), theme.styleSheet());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Pal::page());
    EXPECT_EQ(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 350);
    // This test doesn't use the fixture, so it puts the shared application back by hand.
    qApp->setStyleSheet(sheetBefore);
    QApplication::setPalette(paletteBefore);
}

TEST(Glyphs, EveryGlyphDrawsInsideItsBox)
{
    // Walks the enum by number up to Factory, so a glyph added after it is not covered until this
    // bound moves.
    for (int g = 0; g <= int(Glyph::Factory); ++g) {
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&img);
            paintGlyph(p, Glyph(g), QRectF(8, 8, 24, 24), Qt::black);
        }
        int inked = 0;
        int outside = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (qAlpha(img.pixel(x, y)) == 0)
                    continue;
                ++inked;
                // The box covers pixels 8 to 31; two more on each side, 6 to 33, are allowed for
                // stroke ends and smoothing.
                if (x < 6 || x > 33 || y < 6 || y > 33)
                    ++outside;
            }
        }
        // Catches a glyph that draws nothing or next to nothing, which the check for stray pixels
        // alone would let through.
        EXPECT_GT(inked, 20) << "glyph " << g;
        EXPECT_EQ(outside, 0) << "glyph " << g;
    }
}

} // namespace theme_test
