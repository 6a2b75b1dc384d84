/*
 * Builds a rounded card from three layers: the panel paints the white shape, the child lies on it,
 * and the rim on top paints over the child's corners and draws the border. The rim is not in the
 * layout, so resizing sets its geometry by hand. It has to stay the topmost child, which is why
 * several places raise it.
 */
#include "widgets/panel.h"

#include "theme/metrics.h"
#include "theme/palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orv {

// Lies over the content and draws the border and the corners outside it. Mouse events pass through.
class Panel::Rim final : public QWidget
{
public:
    explicit Rim(QWidget *parent)
        : QWidget(parent)
        , m_backdrop(Pal::page())
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keeps the content visible wherever the rim paints nothing.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setBackdrop(const QColor &c)
    {
        m_backdrop = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the 1-pixel border on pixel centres, so it is sharp and not
        // cut at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath card;
        card.addRoundedRect(box, Radius::kCard, Radius::kCard);
        // The full rectangle minus the card leaves the corners and a thin outer edge.
        p.fillPath(outside.subtracted(card), m_backdrop);
        p.setPen(QPen(Pal::line(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, Radius::kCard, Radius::kCard);
    }

private:
    QColor m_backdrop;
};

Panel::Panel(QWidget *child, const QMargins &padding, QWidget *parent)
    : QFrame(parent)
{
    // Made before setChild() below, which raises it.
    m_rim = new Rim(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    setChild(child);
}

Panel::~Panel() = default;

void Panel::setChild(QWidget *child)
{
    // Without this test, setting the same child again would delete it and then add the dead
    // pointer.
    if (m_child == child)
        return;
    delete m_child;
    m_child = child;
    if (m_child)
        layout()->addWidget(m_child);
    m_rim->raise();
}

void Panel::setBackdrop(const QColor &color)
{
    m_rim->setBackdrop(color);
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pal::white());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kCard, Radius::kCard);
}

void Panel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    m_rim->setGeometry(rect());
    m_rim->raise();
}

// Creating the rim sends ChildAdded while m_rim is still null, hence the null test.
bool Panel::event(QEvent *event)
{
    // Children added later (by the child itself growing) must not cover the rim.
    if (m_rim && (event->type() == QEvent::ChildAdded || event->type() == QEvent::LayoutRequest))
        m_rim->raise();
    return QFrame::event(event);
}

} // namespace orv
