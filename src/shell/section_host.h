#pragma once

#include "shell/shell_scope.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace orv {

class PageStack;
class ShellController;
struct NavSection;

// One visited section of the shell: its page stack with the section's own screen at the root, its
// SectionActions, and the trail observer that reports the stacked pages' titles to the controller.
class SectionHost final : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(QWidget *host, const QString &id)>;

    SectionHost(const NavSection &row, ShellController *shell, const Builder &builder,
                QWidget *parent = nullptr);
    ~SectionHost() override;

    const NavSection &row() const { return m_row; }
    QString id() const;
    PageStack *stack() const { return m_stack; }
    SectionActions &actions() { return m_actions; }
    // The section's own screen (the root page).
    QWidget *screen() const;

private:
    void scheduleTrail();

    const NavSection &m_row;
    QPointer<ShellController> m_shell;
    SectionActions m_actions;
    PageStack *m_stack;
    bool m_trailPending = false;
};

} // namespace orv
