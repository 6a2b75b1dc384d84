/*
 * Stacks a label over either a caller's widget or a text, chosen once at construction.
 */
#include "widgets/key_value.h"

#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QVBoxLayout>

namespace orv {

KeyValue::KeyValue(const QString &label, const QString &text, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_label(new TextLine(label, Tx::fieldLabel(), this))
    , m_child(child)
{
    auto *column = lay::column(this, Space::kXs);
    column->addWidget(m_label);
    if (m_child) {
        // Left alignment keeps the child at its own width instead of stretching it across the
        // column.
        column->addWidget(m_child, 0, Qt::AlignLeft);
    } else {
        // Created only without a child, so m_text stays null otherwise and shownText() has to
        // check it.
        m_text = new PlainLabel(text.isEmpty() ? QStringLiteral("\u2014") : text, Tx::body(), this);
        column->addWidget(m_text);
    }
}

QString KeyValue::label() const
{
    return m_label->text();
}

QString KeyValue::shownText() const
{
    return m_text ? m_text->text() : QString();
}

} // namespace orv
