/*
 * Configures a QLabel for wrapped, non-interactive plain text and passes its style on to the
 * label.
 */
#include "widgets/plain_label.h"

namespace orv {

PlainLabel::PlainLabel(const QString &text, const TextStyle &style, QWidget *parent)
    : QLabel(parent)
{
    // QLabel otherwise detects rich text by itself.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextStyle(style);
    setText(text);
}

void PlainLabel::setTextStyle(const TextStyle &style)
{
    style.applyTo(this);
}

} // namespace orv
