#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace orv {

class SessionController;
class ShellController;
struct Services;

// What a section screen may be built with.
struct SectionEnv
{
    ShellController &shell;
    Services &services;
};

// One row of the factory table the shell is given: a section id and how to build its screen.
// `parent` is the section's page stack: a screen built with it as parent finds its SectionActions
// (SectionActionsScope::maybeOf) in its constructor.
struct SectionFactory
{
    QString id;
    std::function<QWidget *(const SectionEnv &env, QWidget *parent)> build;
};
using SectionFactories = std::vector<SectionFactory>;

// The shell knows sections only by id: the screens are wired into the table by the composition root
// (app/section_table.cpp). A navigation section without a row shows the next-phase placeholder; an id
// outside the navigation table gives the first row's screen (the dashboard's).
QWidget *buildSection(const SectionFactories &table, const SectionEnv &env, const QString &id, QWidget *parent);

// The next-phase page of a section whose screen arrives in a later delivery, under the section's own
// icon and label.
QWidget *comingLater(ShellController *shell, const QString &id, QWidget *parent);

// Shows the real screen while the session's capabilities enable `feature`, else the placeholder.
// The real screen is made afresh ("real-" + feature) every time the feature switches on; nothing is
// rebuilt while the state stays the same.
class CapsGate final : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(QWidget *parent)>;

    CapsGate(SessionController &session, const QString &feature, Builder real, Builder placeholder,
             QWidget *parent = nullptr);

    bool showsReal() const { return m_real; }
    QWidget *current() const { return m_current; }

private:
    void sync();

    SessionController &m_session;
    QString m_feature;
    Builder m_realBuilder;
    Builder m_placeholderBuilder;
    QWidget *m_current = nullptr;
    bool m_real = false;
    bool m_built = false;
};

} // namespace orv
