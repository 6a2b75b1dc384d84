/*
 * Lays out and paints the surface that the stage screens share. StageScreen holds a row with a
 * scroll area, in which the card sits between stretches; an optional side panel goes in front of
 * it in the same row. The language picker is in no layout, so each resize first works out whether
 * the screen is wide and then places the picker by hand. Subclasses fill the card through column()
 * and follow width changes through wideChanged().
 */
#include "app/auth_frame.h"

#include "l10n/lang_picker.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

AuthCard::AuthCard(int width, QWidget *parent)
    : QFrame(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("auth-card"));
    setFixedWidth(width);
    // The card's background and border come from paintEvent, not from a style sheet.
    setAttribute(Qt::WA_StyledBackground, false);
    m_column->setContentsMargins(32, 32, 32, 24);
    m_column->setSpacing(Space::kL);
    // The widget owns its graphics effect and can hold just one, so setting another would delete
    // this shadow.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(15, 30, 60, 30));
    setGraphicsEffect(shadow);
}

void AuthCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Pal::line(), 1));
    p.setBrush(Pal::white());
    // The inset of half a pixel puts the 1-pixel pen on pixel centres; without it half of the
    // outline would fall outside the widget and be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

namespace {

class AuthErrorIcon final : public QWidget
{
public:
    explicit AuthErrorIcon(QWidget *parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintGlyph(p, Glyph::ErrorCircle, rect(), Pal::danger());
    }
};

} // namespace

ErrorLine::ErrorLine(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(new PlainLabel(text, Tx::bodyStrong().withColor(Pal::negativeText()).withSize(13)))
{
    setObjectName(QStringLiteral("auth-error"));
    auto *row = lay::row(this, Space::kM);
    auto *icon = new AuthErrorIcon(this);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("auth-error-text"));
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
}

QString ErrorLine::text() const
{
    return m_text->text();
}

void ErrorLine::setText(const QString &text)
{
    m_text->setText(text);
}

QWidget *makeVersionFooter(QWidget *parent)
{
    auto *footer = new PlainLabel(QString::fromUtf8(kVersionFooterText), Tx::tnum(Tx::caption()).withColor(Pal::faint()),
                                  parent);
    footer->setObjectName(QStringLiteral("version-footer"));
    footer->setAlignment(Qt::AlignHCenter);
    return footer;
}

void focusAfterFrame(QWidget *field)
{
    // A zero timer fires once control is back in the event loop. With the field as context the
    // call is dropped if the field is deleted first.
    QTimer::singleShot(0, field, [field] {
        if (!field->hasFocus())
            field->setFocus(Qt::OtherFocusReason);
    });
}

StageScreen::StageScreen(Services &services, int cardWidth, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_row(new QHBoxLayout(this))
    , m_scroll(new QScrollArea(this))
    , m_card(new AuthCard(cardWidth))
    , m_picker(new LangPicker(this))
{
    setAutoFillBackground(false);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    m_scroll->setObjectName(QStringLiteral("auth-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content grows with the viewport, which gives the stretches room to centre the card. Once
    // the viewport is lower than the content's minimum height, the content scrolls instead.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    auto *centre = new QWidget;
    centre->setObjectName(QStringLiteral("auth-centre"));
    centre->setAutoFillBackground(false);
    // The backdrop shows through the scrolling area.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#auth-scroll, QWidget#qt_scrollarea_viewport, QWidget#auth-centre "
                                           "{ background: transparent; }"));
    auto *grid = new QVBoxLayout(centre);
    // The card is centred between stretches; the top keeps room for the language picker only. A larger
    // fixed top made the lock card (the tallest) scroll in a 1366 × 800 window.
    grid->setContentsMargins(Space::kPage, 2 * Space::kXl, Space::kPage, Space::kPage);
    // Centred between stretches rather than by alignment: the card's wrapped texts are then measured
    // at the card's own width (an aligned item is asked at the full width and its texts are cut).
    auto *middle = new QHBoxLayout;
    middle->addStretch(1);
    middle->addWidget(m_card);
    middle->addStretch(1);
    grid->addStretch(1);
    // Adding the inner layout also makes the card, created without a parent, a child of `centre`,
    // which the scroll area then owns.
    grid->addLayout(middle);
    grid->addStretch(1);
    m_scroll->setWidget(centre);
    m_row->addWidget(m_scroll, 10);
    m_picker->raise();
}

StageScreen::~StageScreen() = default;

QVBoxLayout *StageScreen::column() const
{
    return m_card->column();
}

void StageScreen::setSidePanel(QWidget *panel)
{
    m_side = panel;
    // Index 0 puts the panel left of the scroll area. By the shares 11 and 10, a screen 1050 wide
    // gives 550 to the panel and 500 to the card's side, if neither has a larger minimum.
    m_row->insertWidget(0, panel, 11);
    m_picker->raise();
    // No resize need follow the insertion, so the panel is shown or hidden here from the present
    // width.
    applyWidth();
}

// Empty, so that a screen without width-dependent content need not override it.
void StageScreen::wideChanged(bool) {}

void StageScreen::applyWidth()
{
    // A width of 980 is wide, 979 is not. The panel's visibility is set on every call, because a
    // panel can arrive when m_wide is already right. wideChanged() runs only when the state flips,
    // and m_wide is stored first so that isWide() agrees inside it. As m_wide starts false, a
    // screen that opens narrow gets no call.
    const bool wide = width() >= kWideBreakpoint;
    if (m_side)
        m_side->setVisible(wide);
    if (wide != m_wide) {
        m_wide = wide;
        wideChanged(wide);
    }
}

void StageScreen::placePicker()
{
    const QSize hint = m_picker->sizeHint();
    // The size hint gives the size, and the right edge stays Space::kPage away from the screen's
    // right edge at every width.
    m_picker->setGeometry(width() - hint.width() - Space::kPage, Space::kXl, hint.width(), hint.height());
    m_picker->raise();
}

void StageScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
    placePicker();
}

void StageScreen::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void StageScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Pal::page());
    // Two soft circles of the accent colour behind the card: light decoration, no information.
    QColor soft = Pal::accent();
    soft.setAlpha(18);
    p.setPen(Qt::NoPen);
    p.setBrush(soft);
    // The centres follow both sides but the radii follow the height alone, which keeps the circles
    // round. At a height of 800 the first has radius 304 and its centre 64 below the top, so it
    // runs over the edge and is clipped.
    const qreal w = width();
    const qreal h = height();
    p.drawEllipse(QPointF(w * 0.92, h * 0.08), h * 0.38, h * 0.38);
    soft.setAlpha(12);
    p.setBrush(soft);
    p.drawEllipse(QPointF(w * 0.06, h * 0.95), h * 0.30, h * 0.30);
}

} // namespace orv
