#pragma once

#include <QString>
#include <QWidget>

#include <functional>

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

// The one place that maps a section id to its screen. Sections whose screens come in a later
// delivery show the next-phase placeholder until their row in section_registry.cpp names the screen.
// `parent` is the section's page stack: a screen built with it as parent finds its SectionActions
// (SectionActionsScope::maybeOf) in its constructor. An id outside the table gives the dashboard's.
QWidget *buildSection(const SectionEnv &env, const QString &id, QWidget *parent);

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
