#pragma once

#include "screens/settings/settings_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace orv {

struct Capabilities;
class ShellController;
struct Services;

// What the settings screen places but does not build: the security section, the audit log section
// and the face settings card come from the security work. The composition root fills them; an item
// whose section is not given stays out of the menu, and a missing face card is simply not placed.
// Their gates are the pack's capability switches (security on, audit view).
struct SettingsHooks
{
    std::function<QWidget *(QWidget *parent)> securitySection{};
    std::function<QWidget *(QWidget *parent)> auditSection{};
    std::function<QWidget *(QWidget *parent)> faceSettingsCard{};
};

// The settings section: a menu of the sections this user may see on the left, the chosen one on the
// right. A hidden or unknown choice falls back to the general section, also when the capabilities
// change while the screen is open.
class SettingsScreen final : public QWidget
{
    Q_OBJECT

public:
    SettingsScreen(Services &services, ShellController *shell, SettingsHooks hooks, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    const QString &current() const { return m_current; }
    // Makes the item current (when visible) and shows its section.
    void choose(const QString &id);
    std::vector<SettingsItem> items() const;
    QWidget *section() const { return m_section; }

private:
    void takeFilter();
    void rebuild();
    void rebuildMenu();
    QWidget *buildSection(const QString &id);

    Services &m_services;
    QPointer<ShellController> m_shell;
    SettingsHooks m_hooks;
    QString m_current = QStringLiteral("general");
    QString m_shownId;
    QVBoxLayout *m_menu;
    QVBoxLayout *m_area;
    QWidget *m_section = nullptr;
};

} // namespace orv
