/*
 * Lays out a panel's heading in one row of badge, texts and trailing view, and paints the line
 * that parts it from the content below.
 */
#include "widgets/panel_header.h"

#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/icon_badge.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

PanelHeader::PanelHeader(const QString &title, const QString &subtitle, QWidget *trailing, IconBadge *badge,
                         QWidget *parent)
    : QWidget(parent)
    , m_title(new TextLine(title, Tx::panelTitle(), this))
    , m_trailing(trailing)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(defaultPadding());
    row->setSpacing(Space::kL);
    if (badge)
        row->addWidget(badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_title);
    // Without a subtitle no label is made, and subtitle() answers with an empty string.
    if (!subtitle.isEmpty()) {
        m_subtitle = new TextLine(subtitle, Tx::caption(), this);
        texts->addWidget(m_subtitle);
    }
    // The texts take all spare width, which pushes the trailing view to the right edge.
    row->addLayout(texts, 1);
    if (m_trailing)
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString PanelHeader::title() const
{
    return m_title->text();
}

QString PanelHeader::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

void PanelHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The last pixel row lies within the 14-pixel bottom padding, clear of the row's widgets.
    p.fillRect(QRect(0, height() - 1, width(), 1), Pal::lightLine());
}

} // namespace orv
