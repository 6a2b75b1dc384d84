#include "host_window.h"

#include "platform/win32/dpi.h"
#include "platform/win32/title_bar.h"
#include "widgets/orv_logo.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace orv {

HostWindow::HostWindow(QWidget *root, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("host-window"));
    setWindowTitle(QStringLiteral("Orvanta"));
    setWindowIcon(appIcon());
    setMinimumSize(kMinWidth, kMinHeight);
    const win32::WindowRect r = firstPlace();
    setGeometry(r.x, r.y, r.width, r.height);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(root);
}

win32::WindowRect HostWindow::firstPlace()
{
    // 1366 × 800 at (10, 10) runs past the edge of a screen of that size (or of a laptop's 1366 × 768
    // less its task bar): the window opens inside the screen's free area.
    win32::WindowRect area;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        area = {free.x(), free.y(), free.width(), free.height()};
    }
    return win32::fitInside(win32::kMainWindowLogical, area);
}

QIcon HostWindow::appIcon()
{
    QIcon icon;
    OrvLogo logo(256);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        logo.setFixedSize(size, size);
        logo.render(&pm, QPoint(), QRegion(), QWidget::DrawChildren);
        icon.addPixmap(pm);
    }
    return icon;
}

void HostWindow::showWhenReady()
{
    ensurePolished();
    if (layout())
        layout()->activate();
#ifdef Q_OS_WIN
    // The native window exists hidden first: its title bar is themed and it is placed with the DPI of
    // its monitor before anything is drawn.
    const WId id = winId();
    win32::applyTitleBarTheme(reinterpret_cast<void *>(id));
    win32::placeWindow(reinterpret_cast<void *>(id), firstPlace());
#endif
    show();
}

bool HostWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
#ifdef Q_OS_WIN
    if (eventType == "windows_generic_MSG") {
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == win32::kDwmColorizationColorChanged)
            win32::applyTitleBarTheme(reinterpret_cast<void *>(winId()));
    }
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

} // namespace orv
