/*
 * Lays out an icon, a text and an optional action in one row over a painted, tone-coloured box.
 * Both constructors end in the one that takes an icon widget, so the layout is built in one place.
 * The tone is fixed at construction, while the text can be replaced later.
 */
#include "widgets/info_banner.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orv {

namespace {

// Draws one glyph in a fixed 20-pixel square, for banners given a glyph instead of a widget.
class BannerIcon final : public QWidget
{
public:
    BannerIcon(Glyph icon, const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintGlyph(p, m_icon, rect(), m_color);
    }

private:
    Glyph m_icon;
    QColor m_color;
};

} // namespace

// The icon is created without a parent; the constructor called here adopts it.
InfoBanner::InfoBanner(const QString &text, Tone tone, Glyph icon, QWidget *action, QWidget *parent)
    : InfoBanner(text, tone, new BannerIcon(icon, toneStrong(tone), nullptr), action, parent)
{}

InfoBanner::InfoBanner(const QString &text, Tone tone, QWidget *icon, QWidget *action, QWidget *parent)
    : QFrame(parent)
    , m_tone(tone)
    , m_text(new PlainLabel(text, Tx::body().withSize(13.5).withColor(Pal::ink()), this))
    , m_action(action)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Space::kL + 2, Space::kM + 2, Space::kL, Space::kM + 2);
    row->setSpacing(Space::kL);
    // The icon must not be null, unlike the action, which is checked below.
    icon->setParent(this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the text all spare width and so pushes the action to the right end.
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    if (m_action)
        row->addWidget(m_action, 0, Qt::AlignVCenter);
    // The height may grow but not shrink below the size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QString InfoBanner::text() const
{
    return m_text->text();
}

void InfoBanner::setText(const QString &text)
{
    m_text->setText(text);
}

void InfoBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = toneStrong(m_tone);
    border.setAlphaF(0.35);
    p.setPen(QPen(border, 1));
    p.setBrush(toneSoft(m_tone));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kMenu, Radius::kMenu);
}

} // namespace orv
