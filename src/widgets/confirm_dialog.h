#pragma once

#include "widgets/orv_dialog.h"

#include <QCoroTask>

namespace orv {

// The yes/no question: the text, "Cancel", and the confirm button (danger or primary).
class ConfirmDialog final : public OrvDialog
{
    Q_OBJECT
public:
    ConfirmDialog(QWidget *context, const QString &title, const QString &text, const QString &confirmLabel,
                  bool danger);
};

// Asks and waits; true only when the user pressed the confirm button (Cancel, Escape or the window
// going away give false).
QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString text, QString confirmLabel,
                                bool danger = false);

} // namespace orv
