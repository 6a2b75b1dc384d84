#pragma once

#include <QString>
#include <QUrl>

namespace orv {

// The machine as the application sees it: the well-known folders and the system's opener for files and
// web addresses. Tests install a fake through setCurrent.
class Platform
{
public:
    virtual ~Platform() = default;

    // The user's folders; empty when the machine has none.
    virtual QString downloadsFolder() const;
    virtual QString documentsFolder() const;
    virtual QString tempFolder() const;
    // Where copies made only for the system's viewer go: a folder of this user's own, never one that
    // other users share (see view_copy.h).
    virtual QString viewCopyFolder() const;

    // Hands a path to the system's file opener (the file explorer on Windows), started directly, never
    // through a command shell. False when the opener could not be started.
    virtual bool openPath(const QString &path);
    // Opens an https address in the browser; any other scheme is refused (false).
    virtual bool openUrl(const QUrl &url);

    static Platform &system();
    static Platform &current();
    // Installs another platform for the whole process; nullptr restores the real one.
    static void setCurrent(Platform *platform);

protected:
    // Starts a program with its arguments and does not wait for it; false when it could not start.
    virtual bool startDetached(const QString &program, const QStringList &arguments);
};

} // namespace orv
