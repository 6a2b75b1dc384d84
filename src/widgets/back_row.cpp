/*
 * Draws a flat button with a back arrow and a label, and on a click climbs the chain of parent
 * widgets until it meets a PageStackHost, which it asks to close its top page. The size hint and
 * the painting use the same padding, icon and gap constants, so these must change together.
 */
#include "widgets/back_row.h"

#include "l10n/tr.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orv {

namespace {

constexpr int kBackIcon = 18;
constexpr int kPad = 8;
constexpr int kBackGap = 6;

} // namespace

BackRow::BackRow(QWidget *parent)
    : KitButton(parent)
{
    setObjectName(QStringLiteral("back-row"));
    setLabel(orv::tr("btn.backToList"));
    setFont(Tx::button().font());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &BackRow::goBack);
}

QSize BackRow::sizeHint() const
{
    // The fixed parts take 16 + 18 + 6 = 40 pixels. Rounding up keeps a fractional label width
    // from being cut.
    const qreal w = kPad * 2 + kBackIcon + kBackGap + QFontMetricsF(font()).horizontalAdvance(label());
    return {int(std::ceil(w)), ControlHeight::kTextButton};
}

void BackRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || showsFocusRing()) {
        p.setPen(showsFocusRing() ? QPen(Pal::accent(), 1.5) : Qt::NoPen);
        p.setBrush(isDown() ? Pal::track() : Pal::hover());
        // The inset is half the 1.5 pixel pen, so the focus outline stays inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), Radius::kControl,
                          Radius::kControl);
    }
    paintGlyph(p, Glyph::ArrowBack, QRectF(kPad, (height() - kBackIcon) / 2.0, kBackIcon, kBackIcon), Pal::muted());
    p.setFont(font());
    p.setPen(Pal::muted());
    p.drawText(QRectF(kPad + kBackIcon + kBackGap, 0, width() - kPad * 2 - kBackIcon - kBackGap, height()),
               Qt::AlignLeft | Qt::AlignVCenter, label());
}

// The search stops at the first host, so stacks further out are untouched; without a host the
// click does nothing.
void BackRow::goBack()
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *host = dynamic_cast<PageStackHost *>(w)) {
            host->closeTopPage();
            return;
        }
    }
}

} // namespace orv
