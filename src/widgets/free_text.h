#pragma once

#include <QVariant>
#include <QWidget>

namespace orv {

// Free text (a comment, a purpose, a note the user typed) may be cut with "…" where its line has no
// room, the whole text in its tooltip; a name, an amount, a date or a title is shown whole. A text line
// that holds free text is marked so, for whoever checks what a screen cuts.
inline constexpr char kFreeTextProperty[] = "orvFreeText";

template<class W>
W *freeText(W *text)
{
    text->setProperty(kFreeTextProperty, true);
    return text;
}

inline bool isFreeText(const QWidget *w)
{
    return w && w->property(kFreeTextProperty).toBool();
}

} // namespace orv
