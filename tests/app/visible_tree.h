#pragma once

// The widgets a walk looks at: the visible ones under a root. The program keeps every section it has
// opened and every page of it, hidden: a window holds some thirty times more widgets than it shows,
// and a walk that asks each of them whether it is visible spends its time on what nobody sees.

#include <QApplication>
#include <QList>
#include <QSet>
#include <QWidget>
#include <QWindow>

namespace orv::test::walk {

// The program's visible windows: those of QApplication::topLevelWidgets() that are visible, in no
// particular order. Each was made a window of the platform when it was first shown; the few such windows
// are looked up instead of every widget of the program (topLevelWidgets() asks each whether it is a
// window).
inline QWidgetList shownWindows()
{
    QWidgetList out;
    for (const QWindow *platform : QGuiApplication::allWindows()) {
        // Only a window made already has an id; asking another for one would make it.
        if (!platform->handle())
            continue;
        QWidget *w = QWidget::find(platform->winId());
        if (w && w->isWindow() && w->windowType() != Qt::Desktop && w->isVisible() && !out.contains(w))
            out << w;
    }
    return out;
}

// The visible widgets under `root` (`root` itself left out), in the order `root->findChildren<QWidget
// *>()` gives them, a widget's own widgets after it: that list less its hidden widgets. A widget that is
// not a window is visible only while its parent is, so the walk goes down into visible widgets only,
// and into the hidden ones that hold a visible window of their own somewhere under them (a dialog still
// open over a page that went). `tops` are the program's visible windows (shownWindows()), passed in by
// a caller that looks under several roots at once.
inline QList<QWidget *> visibleWidgets(const QWidget *root, const QWidgetList &tops = shownWindows())
{
    QList<QWidget *> out;
    if (!root)
        return out;
    // The hidden ancestors of the visible windows: the way down to each.
    QSet<const QObject *> toWindows;
    for (const QWidget *top : tops)
        if (top != root && top->isVisible())
            for (const QWidget *p = top->parentWidget(); p && p != root && !toWindows.contains(p); p = p->parentWidget())
                toWindows.insert(p);
    const auto down = [&out, &toWindows](const auto &self, const QObject *parent) -> void {
        for (QObject *child : parent->children()) {
            // A widget's parent is always a widget: no widget lies under any other object.
            if (!child->isWidgetType())
                continue;
            auto *w = static_cast<QWidget *>(child);
            if (w->isVisible()) {
                out << w;
                self(self, w);
            } else if (toWindows.contains(w)) {
                self(self, w);
            }
        }
    };
    down(down, root);
    return out;
}

// The visible widgets of type T under `root`, in the order `root->findChildren<T *>()` gives them.
template<class T>
QList<T *> visibleOf(const QWidget *root)
{
    QList<T *> out;
    for (QWidget *w : visibleWidgets(root))
        if (auto *t = qobject_cast<T *>(w))
            out << t;
    return out;
}

} // namespace orv::test::walk
