/*
 * Turns a section id into a widget, and swaps a feature's screen as the session's capabilities
 * change. buildSection searches the factory table first, then falls back to comingLater or to the
 * first row's screen. CapsGate runs sync once while it is constructed and again on each
 * SessionController::changed.
 */
#include "shell/section_registry.h"

#include "session/session_controller.h"
#include "shell/nav.h"
#include "shell/next_phase_screen.h"
#include "shell/shell_controller.h"
#include "widgets/layout_kit.h"

#include <QVBoxLayout>

namespace orv {

QWidget *comingLater(ShellController *shell, const QString &id, QWidget *parent)
{
    const NavSection &row = Nav::byId(id);
    return new NextPhaseScreen(row.icon, row.label(), {}, {}, shell, 2, parent);
}

QWidget *buildSection(const SectionFactories &table, const SectionEnv &env, const QString &id, QWidget *parent)
{
    // A row with an empty build function is passed over as if it were absent.
    for (const SectionFactory &row : table)
        if (row.id == id && row.build)
            return row.build(env, parent);
    // The emptiness test must stay before front(), which is undefined on an empty vector.
    if (Nav::has(id) || table.empty() || !table.front().build)
        return comingLater(&env.shell, id, parent);
    return table.front().build(env, parent);
}

CapsGate::CapsGate(SessionController &session, const QString &feature, Builder real, Builder placeholder,
                   QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_feature(feature)
    , m_realBuilder(std::move(real))
    , m_placeholderBuilder(std::move(placeholder))
{
    setObjectName(QStringLiteral("gate-") + feature);
    lay::column(this);
    connect(&session, &SessionController::changed, this, &CapsGate::sync);
    sync();
}

void CapsGate::sync()
{
    const bool real = m_session.caps().enabled(m_feature);
    // m_real starts as false, so without m_built a gate that begins with the feature off would
    // return here and stay empty.
    if (m_built && real == m_real)
        return;
    m_built = true;
    m_real = real;
    QWidget *next = nullptr;
    if (real) {
        // A box of its own carries the identity key, so the screen keeps its own name.
        next = new QWidget(this);
        next->setObjectName(QStringLiteral("real-") + m_feature);
        auto *box = lay::column(next);
        box->addWidget(m_realBuilder(next));
    } else {
        next = m_placeholderBuilder(this);
    }
    // The old screen is hidden at once but deleted later, as its own code may still be running
    // when the session signals.
    if (m_current) {
        layout()->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
    layout()->addWidget(next);
    next->show();
}

} // namespace orv
