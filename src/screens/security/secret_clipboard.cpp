#include "screens/security/secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace orv {

namespace {

// The little-endian DWORD 0 that Windows reads as "no".
QByteArray windowsNo()
{
    return QByteArray(4, '\0');
}

} // namespace

void copySecretToClipboard(const QString &text, std::chrono::milliseconds keepFor)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto *mime = new QMimeData;
    mime->setText(text);
    // KDE's Klipper and other managers skip data with this hint.
    mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // Windows: no clipboard history, no cloud sync, no monitoring programs.
    mime->setData(QStringLiteral("application/x-qt-windows-mime;value=\"ExcludeClipboardContentFromMonitorProcessing\""),
                  windowsNo());
    mime->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""), windowsNo());
    mime->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\""), windowsNo());
    clipboard->setMimeData(mime);
    QTimer::singleShot(keepFor, qApp, [text] {
        QClipboard *board = QGuiApplication::clipboard();
        if (board && board->text() == text)
            board->clear();
    });
}

} // namespace orv
