#pragma once

#include <QPointer>

#include <functional>

class QObject;
class QWidget;

namespace orv {

class PendingApproval;
class ShellController;

// One shortcut answer of a section screen. The callback runs only while the object that set it lives:
// a screen that is replaced (a capability gate switching to the real screen, a section hidden by the
// capabilities) can never be called after it is gone.
class SectionAction
{
public:
    void set(QObject *owner, std::function<void()> callback);
    void clear();
    bool isSet() const { return m_callback && m_owner; }
    // Runs the callback; false when none is set.
    bool operator()() const;

private:
    QPointer<QObject> m_owner;
    std::function<void()> m_callback;
};

// How a section screen answers the shell's keyboard shortcuts: Ctrl+N (and plain N outside text
// fields) calls onNew, F5 onRefresh, Ctrl+F onSearch. One record per section host; screens fill it
// when they are placed (see SectionActionsScope) and later assignments overwrite earlier ones.
struct SectionActions
{
    SectionAction onNew;
    SectionAction onRefresh;
    SectionAction onSearch;
};

// The shell controller of the nearest enclosing shell screen. Found by walking up the widget parents;
// no subscription is made: callers listen to the controller themselves.
class ShellScope
{
public:
    ShellScope() = delete;
    // Marks `host` (the shell screen) as carrying `controller`.
    static void install(QWidget *host, ShellController *controller);
    static ShellController *maybeOf(const QWidget *context);
};

// The SectionActions of the section a widget lives in, or null outside any section. A screen calls it
// once it is placed in its section (its constructor when it was given its section host as parent,
// else its first show) and assigns the callbacks it supports.
class SectionActionsScope
{
public:
    SectionActionsScope() = delete;
    static void install(QWidget *host, SectionActions *actions);
    static SectionActions *maybeOf(const QWidget *context);
};

// The one way a screen reports that its write went to a second person's approval: the shell's banner
// when the screen is inside the shell, else an information toast "appr.sent.toast" for 6 seconds.
void showApprovalSent(QWidget *context, const PendingApproval &pending);

} // namespace orv
