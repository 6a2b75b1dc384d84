/*
 * Gives painted buttons a hover state, a literal label and a record of how focus arrived.
 */
#include "widgets/kit_button.h"

#include <QFocusEvent>

namespace orv {

KitButton::KitButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void KitButton::setLabel(const QString &label)
{
    m_label = label;
    // "A & B" is stored as "A && B", while label() returns the original.
    setText(QString(label).replace(u'&', QStringLiteral("&&")));
}

void KitButton::focusInEvent(QFocusEvent *event)
{
    // Other reasons, such as a click or the window becoming active again, leave the ring off.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void KitButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace orv
