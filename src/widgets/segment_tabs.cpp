/*
 * Draws a segmented switch: checkable buttons in a row over a painted track, with a raised block
 * behind the selected one. A click goes from a segment to segmentPressed and changes nothing here;
 * the selection moves only through setSelectedIndex. That call sets the checked flags, then either
 * slides the block from where it stands or drops it on its target. After setLabels the new
 * segments are unchecked, so setSelectedIndex has to follow.
 */
#include "widgets/segment_tabs.h"

#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/kit_button.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace orv {

namespace {

// The gap between the track's edge and the segments. It is also taken off the track's radius when
// the block is painted, so both curves run parallel: 10 - 3 = 7, or 8 - 3 = 5 when compact.
constexpr int kInset = 3;

class Segment final : public KitButton
{
public:
    Segment(const QString &label, bool compact, QWidget *parent)
        : KitButton(parent)
        , m_compact(compact)
    {
        setLabel(label);
        setAccessibleName(label);
        setCheckable(true);
        // Qt refuses to uncheck the checked button of an auto-exclusive set, which would rule out
        // the state with no segment selected.
        setAutoExclusive(false);
        setFocusPolicy(Qt::StrongFocus);
        setFont(Tx::captionStrong().withSize(compact ? 12.5 : 13.5).font());
    }

    QSize sizeHint() const override
    {
        const int pad = m_compact ? 10 : 14;
        // Rounded up so that the label keeps its last fraction of a pixel: an advance of 41.3
        // gives 42 + 28 = 70, or 42 + 20 = 62 when compact.
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(label()))) + 2 * pad,
                m_compact ? 24 : 30};
    }

protected:
    // Checking is the owner's decision: a click only reports the press.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f = font();
        // The weight changes on a copy of the font. The size hint measures font() itself, so a
        // change of selection does not shift the segments.
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
        p.setFont(f);
        p.setPen(isChecked() ? Pal::ink() : Pal::muted());
        const QString shown = QFontMetricsF(f).elidedText(label(), Qt::ElideRight, width() - 8);
        p.drawText(rect(), Qt::AlignCenter, shown);
        if (showsFocusRing()) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Pal::accent(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        }
    }

private:
    bool m_compact;
};

} // namespace

SegmentTabsBase::SegmentTabsBase(bool compact, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_row(new QHBoxLayout(this))
    , m_slide(new QVariantAnimation(this))
{
    m_row->setContentsMargins(kInset, kInset, kInset, kInset);
    m_row->setSpacing(0);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_slide->setDuration(140);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_block = v.toRectF();
        update();
    });
}

SegmentTabsBase::~SegmentTabsBase() = default;

QAbstractButton *SegmentTabsBase::segment(int index) const
{
    return index >= 0 && index < count() ? m_segments[index] : nullptr;
}

void SegmentTabsBase::setLabels(const QStringList &labels)
{
    // The buttons are destroyed at once, which also takes them out of the row, so this must not
    // run from within one of their own signals. The pointers dangle until the clear below.
    for (QAbstractButton *b : m_segments)
        delete b;
    m_segments.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto *s = new Segment(labels[i], m_compact, this);
        s->setObjectName(QStringLiteral("segment-%1").arg(i));
        connect(s, &QAbstractButton::clicked, this, [this, i] { Q_EMIT segmentPressed(i); });
        m_row->addWidget(s);
        m_segments.push_back(s);
    }
}

void SegmentTabsBase::setSelectedIndex(int index)
{
    if (index < -1 || index >= count())
        index = -1;
    // Compared before m_selected is overwritten; targetBlock() below, in turn, needs the new
    // index.
    const bool moved = index != m_selected;
    m_selected = index;
    for (int i = 0; i < count(); ++i)
        m_segments[i]->setChecked(i == index);
    const QRectF target = targetBlock();
    // A slide needs a change, a visible widget and both end rectangles. Going from nothing to
    // segment 1, or from segment 1 to -1, therefore jumps. Setting the same index again during a
    // slide ends it at the target.
    if (moved && isVisible() && !m_block.isNull() && !target.isNull()) {
        m_slide->stop();
        // Starts from the block's present place, so a change in mid-slide carries on from there
        // instead of jumping back.
        m_slide->setStartValue(m_block);
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        m_slide->stop();
        m_block = target;
        update();
    }
}

QRectF SegmentTabsBase::targetBlock() const
{
    const QAbstractButton *s = segment(m_selected);
    return s ? QRectF(s->geometry()) : QRectF();
}

void SegmentTabsBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_compact ? 8 : 10;
    p.setPen(Qt::NoPen);
    p.setBrush(Pal::track());
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // At rest the segment's live geometry is used, not m_block, because the layout may have placed
    // the segments after the selection was set.
    const QRectF block = m_slide->state() == QAbstractAnimation::Running ? m_block : targetBlock();
    if (m_selected < 0 || block.isNull())
        return;
    // The raised segment: white with a soft shadow one pixel down.
    p.setBrush(Pal::menuShadow());
    p.drawRoundedRect(block.translated(0, 1), radius - kInset, radius - kInset);
    p.setBrush(Pal::white());
    p.drawRoundedRect(block, radius - kInset, radius - kInset);
}

void SegmentTabsBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A running slide aims at the geometry from before the resize, so it is dropped and the block
    // follows the segment directly.
    m_slide->stop();
    m_block = targetBlock();
}

} // namespace orv
