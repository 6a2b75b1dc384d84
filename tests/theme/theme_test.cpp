#include "theme/fonts.h"
#include "theme/glyphs.h"
#include "theme/orv_theme.h"
#include "theme/orv_tokens.h"
#include "theme/palette.h"
#include "theme/text_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include <gtest/gtest.h>

using namespace orv;

namespace {

class OtherExtension final : public ThemeExtension
{
};

} // namespace

TEST(OrvTokens, LerpBlendsTowardsOtherTokensOnly)
{
    const OrvTokens a(40);
    const OrvTokens b(60);
    EXPECT_DOUBLE_EQ(a.lerp(&b, 0.5).value(), 50);
    EXPECT_DOUBLE_EQ(a.lerp(&b, 0).value(), 40);
    EXPECT_DOUBLE_EQ(a.lerp(&b, 1).value(), 60);

    const OtherExtension other;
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
    EXPECT_NE(f.pointSizeF(), pointSizeForPixels(12));
    EXPECT_NE(f.pointSizeF(), pointSizeForPixels(13));
}

TEST(TextStyles, TitlesAskForManropeThenInter)
{
    EXPECT_EQ(Tx::pageTitle().font().families(),
              (QStringList{QStringLiteral("Manrope"), QStringLiteral("Inter")}));
    EXPECT_EQ(Tx::body().font().families(), QStringList{QStringLiteral("Inter")});
    EXPECT_FALSE(Tx::button().color.has_value());
}

TEST(Fonts, BundledFacesRegisterAndFiguresAreTabular)
{
    ASSERT_GE(Fonts::registerBundled(), 8);
    EXPECT_EQ(Fonts::registerBundled(), Fonts::registerBundled());
    const QStringList families = QFontDatabase::families();
    ASSERT_TRUE(families.contains(Fonts::ui()));
    ASSERT_TRUE(families.contains(Fonts::figures()));

    // The figures face sets every digit, and the separators of amounts, on one width; Inter's own
    // default digits are proportional, which is why the figures face exists.
    QFont figures = Tx::money().font();
    QFont inter = Tx::money().font();
    inter.setFamilies({Fonts::ui()});
    const QFontMetricsF tab(figures);
    const QFontMetricsF prop(inter);
    const qreal zero = tab.horizontalAdvance(QStringLiteral("0"));
    for (QChar d : QStringLiteral("123456789"))
        EXPECT_NEAR(tab.horizontalAdvance(d), zero, 0.05) << QString(d).toStdString();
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
    qApp->setStyleSheet(sheetBefore);
    QApplication::setPalette(paletteBefore);
}

TEST(Glyphs, EveryGlyphDrawsInsideItsBox)
{
    for (int g = 0; g <= int(Glyph::Dashboard); ++g) {
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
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
                if (x < 6 || x > 33 || y < 6 || y > 33)
                    ++outside;
            }
        }
        EXPECT_GT(inked, 20) << "glyph " << g;
        EXPECT_EQ(outside, 0) << "glyph " << g;
    }
}
