#pragma once

// The widgets a walk looks at: the visible ones under a root. The program keeps every section it has
// opened and every page of it, hidden: a window holds some thirty times more widgets than it shows,
// and a walk that asks each of them whether it is visible spends its time on what nobody sees.

#include <QApplication>
#include <QList>
#include <QSet>
#include <QWidget>

namespace orv::test::walk {

// The visible widgets under `root` (`root` itself left out), in the order `root->findChildren<QWidget
// *>()` gives them, a widget's own widgets after it: that list less its hidden widgets. A widget that is
// not a window is visible only while its parent is, so the walk goes down into visible widgets only,
// and into the hidden ones that hold a visible window of their own somewhere under them (a dialog still
// open over a page that went). `tops` are the program's windows (QApplication::topLevelWidgets()),
// passed in by a caller that looks under several roots at once.
inline QList<QWidget *> visibleWidgets(const QWidget *root, const QWidgetList &tops = QApplication::topLevelWidgets())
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
