#pragma once

#include <cstddef>

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Layouts the screens build again and again, with no margins of their own: the padding belongs to the
// page or the panel around them. Spacings are the theme's steps (`Space::`).
namespace orv::lay {

// Leaves the spacing to the style, as a layout that was never given one.
inline constexpr int kStyleSpacing = -1;

// A column or row on `owner`, without margins.
QVBoxLayout *column(QWidget *owner, int spacing = kStyleSpacing);
QHBoxLayout *row(QWidget *owner, int spacing = kStyleSpacing);
QGridLayout *grid(QWidget *owner, int spacing = kStyleSpacing);

// The same, added at once to the end of `parent`.
QVBoxLayout *column(QBoxLayout *parent, int spacing = kStyleSpacing);
QHBoxLayout *row(QBoxLayout *parent, int spacing = kStyleSpacing);
QGridLayout *grid(QBoxLayout *parent, int spacing = kStyleSpacing);

// The same, not yet placed: the caller adds it where it belongs.
QVBoxLayout *column(std::nullptr_t, int spacing = kStyleSpacing);
QHBoxLayout *row(std::nullptr_t, int spacing = kStyleSpacing);
QGridLayout *grid(std::nullptr_t, int spacing = kStyleSpacing);

enum class ScrollBars {
    Both,
    // The content takes the viewport's width; only the vertical bar may show.
    VerticalOnly,
};

// A frameless scroll area whose content follows the viewport's width; `content` may be set later.
QScrollArea *scrollArea(QWidget *content = nullptr, ScrollBars bars = ScrollBars::Both);

// A section's page: `screen`'s content in a vertical scroll area with the page's margins and
// spacing; the column to fill. The page takes the window's height and scrolls only when what it
// holds needs more, as a short window does: a list on such a page keeps room for its rows
// (`onScrollingPage`) instead of shrinking to a few.
QVBoxLayout *page(QWidget *screen);
// Whether `w` stands on a page made by `page`.
bool onScrollingPage(const QWidget *w);

// What becomes of the widgets a cleared layout held. By default they are hidden at once and deleted
// after the current event: one of them may be the button whose press started the rebuild.
struct Drop
{
    // False: each stays as it is until it goes, the keyboard focus included (hiding the focused one
    // hands the focus on to the next control).
    bool hide = true;
    // Taken off their parent at once, so a search of the parent no longer finds them.
    bool detach = false;
    // Deleted at once.
    bool now = false;
};

// Empties a layout that is rebuilt, nested layouts included.
void clear(QLayout *layout, Drop drop = {});

} // namespace orv::lay
