#include "widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWheelEvent>

namespace orv {

namespace {

// The input a wheel event over `target` would change: the drop-down or number box itself, or the one
// whose inner line edit is under the pointer.
QWidget *wheelTurnedInput(QObject *target)
{
    auto *widget = qobject_cast<QWidget *>(target);
    for (int depth = 0; widget && depth < 2; ++depth, widget = widget->parentWidget())
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget))
            return widget;
    return nullptr;
}

class WheelGuard final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            // Qt would give such an input the focus as soon as the wheel touches it, before any
            // filter sees the turn: the wheel takes no focus here, a click or Tab does.
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->focusPolicy() == Qt::WheelFocus &&
                (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)))
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() != QEvent::Wheel)
            return false;
        QWidget *input = wheelTurnedInput(watched);
        if (!input || input->hasFocus() || input->isAncestorOf(QApplication::focusWidget()))
            return false;
        // Handed to the scroll area that holds the input: Qt passes on to the parents only the wheel
        // events that come from the machine, never one sent from here.
        for (QWidget *w = input->parentWidget(); w; w = w->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(w);
            if (!area)
                continue;
            auto *wheel = static_cast<QWheelEvent *>(event);
            QWidget *viewport = area->viewport();
            QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                               wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(viewport, &passed);
            event->setAccepted(passed.isAccepted());
            break;
        }
        return true;
    }
};

} // namespace

void installWheelGuard()
{
    static QPointer<WheelGuard> installed;
    if (installed || !qApp)
        return;
    installed = new WheelGuard(qApp);
    qApp->installEventFilter(installed);
}

} // namespace orv
