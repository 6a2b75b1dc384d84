#pragma once

#include "platform/win32/dpi.h"

#include <QWidget>

namespace orv {

// The program's one top-level window: the title "Orvanta", the application icon, 1366 × 800 logical
// pixels at (10, 10) scaled to the monitor's DPI, kept inside the screen's free area, and on Windows a title
// bar that follows the system's dark or light app setting. The root view fills it. Closing it ends the
// program.
class HostWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 720;
    static constexpr int kMinHeight = 540;

    explicit HostWindow(QWidget *root, QWidget *parent = nullptr);

    // Shows the window once its content is laid out, so the first frame already holds the screen.
    void showWhenReady();

    // The icon drawn from the application's mark in the sizes Windows asks for.
    static QIcon appIcon();
    // Where the window first opens: its place and size fitted inside the primary screen's free area.
    static win32::WindowRect firstPlace();

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
};

} // namespace orv
