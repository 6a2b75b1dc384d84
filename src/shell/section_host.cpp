#include "shell/section_host.h"

#include "shell/nav.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "widgets/layout_kit.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orv {

SectionHost::SectionHost(const NavSection &row, ShellController *shell, const Builder &builder,
                         QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_shell(shell)
    , m_stack(new PageStack(this))
{
    setObjectName(QStringLiteral("section-") + row.idText());
    // Screens find their actions from their constructor on: the host is their parent when built.
    SectionActionsScope::install(this, &m_actions);
    auto *layout = lay::column(this);
    layout->addWidget(m_stack);
    connect(m_stack, &PageStack::stackChanged, this, &SectionHost::scheduleTrail);
    QWidget *screen = builder ? builder(m_stack, row.idText()) : nullptr;
    if (!screen)
        screen = new QWidget;
    m_stack->setRoot(screen);
}

SectionHost::~SectionHost()
{
    // Callbacks of this section's screens must never outlive them.
    m_actions.onNew.clear();
    m_actions.onRefresh.clear();
    m_actions.onSearch.clear();
}

QString SectionHost::id() const
{
    return m_row.idText();
}

QWidget *SectionHost::screen() const
{
    return m_stack->root();
}

void SectionHost::scheduleTrail()
{
    // The trail is computed once per frame, after the stack settled.
    if (m_trailPending)
        return;
    m_trailPending = true;
    QTimer::singleShot(0, this, [this] {
        m_trailPending = false;
        const QStringList trail = m_stack->trail();
        if (m_shell && m_shell->trail(id()) != trail)
            m_shell->setTrail(id(), trail);
    });
}

} // namespace orv
