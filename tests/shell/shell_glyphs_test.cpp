// The shell's icons stay inside their box in both forms and the selected form differs from the
// resting one where the icon has a closed shape.
#include "shell/nav.h"
#include "shell/shell_glyphs.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace shell_glyphs_test {

using namespace orv;

namespace {

QImage draw(ShellGlyph glyph, bool filled)
{
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintShellGlyph(p, glyph, QRectF(8, 8, 24, 24), Qt::black, filled);
    return img;
}

} // namespace

TEST(ShellGlyphs, EveryGlyphDrawsInsideItsBox)
{
    for (int g = 0; g <= int(ShellGlyph::DropDown); ++g) {
        for (bool filled : {false, true}) {
            const QImage img = draw(ShellGlyph(g), filled);
            int inked = 0;
            int outside = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(img.pixel(x, y)) != 0) {
                        ++inked;
                        if (x < 6 || x > 33 || y < 6 || y > 33)
                            ++outside;
                    }
            EXPECT_GT(inked, 15) << "glyph " << g;
            EXPECT_EQ(outside, 0) << "glyph " << g;
        }
    }
}

TEST(ShellGlyphs, SelectedSectionIconsAreFilled)
{
    for (const NavSection &row : Nav::all()) {
        if (row.id == QLatin1String("money"))
            continue; // arrows only: nothing to fill
        EXPECT_NE(draw(row.icon, false), draw(row.icon, true)) << row.idText().toStdString();
    }
}

} // namespace shell_glyphs_test
