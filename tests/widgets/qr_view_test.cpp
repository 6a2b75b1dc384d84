#include "security/qr_code.h"
#include "l10n/tr.h"
#include "widgets/qr_view.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qr_view_test {

using namespace orv;

std::shared_ptr<const QrCode> codeFor(const QString &text)
{
    return std::make_shared<const QrCode>(*QrCode::encode(text));
}

QImage render(QrView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image);
    return image;
}

TEST(QrViewTest, DrawsEveryModuleInsideAQuietZone)
{
    // 38 bytes give version 3 (29 modules); at 222 pixels each module is exactly 6 pixels wide.
    const auto code = codeFor(QString(38, QLatin1Char('q')));
    ASSERT_EQ(code->size(), 29);
    QrView view(code, 222);
    const QImage image = render(view);
    const int u = 6;
    for (int y = 0; y < 222; ++y)
        for (int x = 0; x < 222; ++x) {
            const int i = y / u - 4, j = x / u - 4;
            const bool inside = i >= 0 && j >= 0 && i < 29 && j < 29;
            const QRgb expected = inside && code->dark(i, j) ? QrView::kDark : qRgb(255, 255, 255);
            // The overlap of a fifth of a pixel never reaches the next module's pixel centre.
            if (x % u == 0 || y % u == 0)
                continue;
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
        }
}

TEST(QrViewTest, ModuleSizeFollowsTheVersion)
{
    // Version 5 (37 modules) at 196: a module is 196 / 45 pixels; the top-left finder starts 4 modules in.
    const auto code = codeFor(QString(70, QLatin1Char('v')));
    ASSERT_EQ(code->size(), 37);
    QrView view(code);
    EXPECT_EQ(view.size(), QSize(196, 196));
    const QImage image = render(view);
    const double u = 196.0 / 45;
    // Unsmoothed filling takes the pixels whose centres lie in a square.
    const int edge = int(std::ceil(4 * u - 0.5)); // first pixel of the finder
    EXPECT_EQ(image.pixel(edge - 1, edge + 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(edge, edge + 2), QrView::kDark);
    EXPECT_EQ(image.pixel(edge + 2, edge - 1), qRgb(255, 255, 255));
    const int far = int(std::ceil((4 + 37) * u + 0.2 - 0.5)); // just past the last module and its overlap
    EXPECT_EQ(image.pixel(far, far), qRgb(255, 255, 255));
}

TEST(QrViewTest, AnnouncedAsAnImageWithItsLabel)
{
    QrView view(codeFor(QStringLiteral("label")));
    EXPECT_EQ(view.accessibleName(), orv::tr("f2g.qr.label"));
    EXPECT_NE(view.accessibleName(), QStringLiteral("f2g.qr.label"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Graphic);
}

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(QrViewTest, RepaintsOnlyForAnotherCodeObject)
{
    const auto first = codeFor(QStringLiteral("first"));
    QrView view(first);
    PaintCounter counter;
    view.installEventFilter(&counter);
    view.show();
    QCoreApplication::processEvents();
    const int afterShow = counter.paints;
    view.setCode(first);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, afterShow);
    // An equal code in another object is a new code: drawn again.
    view.setCode(codeFor(QStringLiteral("first")));
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, afterShow);
}

TEST(QrViewTest, RenderedViewDecodesWithZbar)
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString texts[] = {
        QStringLiteral("otpauth://totp/Orvanta:aziz%40example.uz?secret=JBSWY3DPEHPK3PXP&issuer=Orvanta"),
        QStringLiteral("Салом"), QString(200, QLatin1Char('x'))};
    for (const QString &text : texts) {
        QrView view(codeFor(text), 400); // large enough that every module of version 10 spans 6 pixels
        const QString path = dir.filePath(QStringLiteral("view.png"));
        ASSERT_TRUE(render(view).save(path));
        QProcess p;
        p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), path});
        ASSERT_TRUE(p.waitForFinished(30000));
        QByteArray out = p.readAllStandardOutput();
        if (out.endsWith('\n'))
            out.chop(1);
        EXPECT_EQ(out, text.toUtf8());
    }
}

} // namespace qr_view_test
