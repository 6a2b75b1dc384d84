#include "widgets/state_box.h"

#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/icon_badge.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

StateBox::StateBox(Glyph icon, const QString &title, const QString &text, Btn *action, Tone tone,
                   bool compact, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_tone(tone)
    , m_compact(compact)
    , m_action(action)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(compact ? QMargins(12, 12, 12, 12) : QMargins(24, 32, 24, 32));
    auto *box = new QWidget(this);
    box->setMaximumWidth(compact ? 320 : 420);
    // Takes the room it is given up to its width cap, so that texts wrap at the cap, not at a guess.
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = lay::column(box, compact ? 6 : 10);
    column->addWidget(new IconBadge(icon, tone, compact ? 40 : 52, box), 0, Qt::AlignHCenter);
    column->addSpacing(compact ? 2 : 4);

    m_title = new PlainLabel(title, compact ? Tx::bodyStrong() : Tx::panelTitle(), box);
    m_title->setObjectName(QStringLiteral("state-title"));
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    if (!text.isEmpty()) {
        m_text = new PlainLabel(text, compact ? Tx::caption() : Tx::bodyMuted(), box);
        m_text->setObjectName(QStringLiteral("state-text"));
        m_text->setAlignment(Qt::AlignHCenter);
        column->addWidget(m_text);
    }
    if (m_action) {
        column->addSpacing(compact ? 2 : 6);
        m_action->setParent(box);
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    // Centred by stretches on every side: the box takes the width it is given up to its cap.
    auto *row = new QHBoxLayout;
    row->addStretch(0);
    row->addWidget(box, 1);
    row->addStretch(0);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

QString StateBox::title() const
{
    return m_title->text();
}

QString StateBox::text() const
{
    return m_text ? m_text->text() : QString();
}

} // namespace orv
