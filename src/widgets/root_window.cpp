#include "widgets/root_window.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace orv {

namespace {

QWidget *widgetOfWindow(const QWindow *window)
{
    if (!window)
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == window)
            return w;
    }
    return nullptr;
}

} // namespace

QWidget *rootWindow(QWidget *widget)
{
    QWidget *w = widget ? widget->window() : nullptr;
    // A dialog has a parent or, when it is owned by a coroutine, a transient parent window.
    for (int guard = 0; w && guard < 16; ++guard) {
        QWidget *up = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        if (!up && w->windowHandle())
            up = widgetOfWindow(w->windowHandle()->transientParent());
        if (!up || up == w)
            break;
        w = up;
    }
    return w;
}

} // namespace orv
