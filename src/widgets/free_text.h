#pragma once

#include <QStringList>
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

// A two-line cell's muted second line is a note and gives way first; where it holds a fact instead (the
// date a purchase order was received, a device's version, who holds the open shift) it is marked so, and
// its table gives it its whole width as it does the first line.
inline constexpr char kWholeSecondLineProperty[] = "orvWholeSecondLine";

template<class W>
W *wholeSecondLine(W *twoLine)
{
    twoLine->setProperty(kWholeSecondLineProperty, true);
    return twoLine;
}

inline bool hasWholeSecondLine(const QWidget *w)
{
    return w && w->property(kWholeSecondLineProperty).toBool();
}

// Free text that carries facts among its words (an audit entry's amount, the name and the day it names
// beside the comment typed with it): the facts it holds, each shown whole wherever the text gives way.
inline constexpr char kWholePartsProperty[] = "orvWholeParts";

template<class W>
W *wholeParts(W *text, const QStringList &parts)
{
    text->setProperty(kWholePartsProperty, parts);
    return text;
}

inline QStringList wholePartsOf(const QWidget *w)
{
    return w ? w->property(kWholePartsProperty).toStringList() : QStringList();
}

} // namespace orv
