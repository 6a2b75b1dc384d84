#pragma once

class QWidget;

namespace orv {

// The application window a widget belongs to: its own window, climbing out of dialogs and other
// surfaces through their parent or their transient parent. Null for a null widget.
QWidget *rootWindow(QWidget *widget);

} // namespace orv
