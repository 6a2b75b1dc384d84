/*
 * Stacks a page's parts in one column and decides whether its back row shows. The constructor
 * builds the row hidden, because the page may not be on a stack yet; each show event then looks up
 * the stack and sets the row's visibility. The body alone stretches, so the parts above it do not
 * take the spare height.
 */
#include "screens/pack/pack_page.h"

#include "shell/page_stack.h"
#include "theme/metrics.h"
#include "widgets/back_row.h"
#include "widgets/layout_kit.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/status_pill.h"

#include <QVBoxLayout>

#include <utility>

namespace orv {

PackPage::PackPage(PackPageArgs args, QWidget *parent) : QWidget(parent), m_back(args.back)
{
    setObjectName(QStringLiteral("f2g-page"));
    auto *outer = lay::column(this, 0);

    auto *inner = new QWidget;
    auto *column = lay::column(inner, 0);
    if (m_back) {
        // The row and its gap come and go together.
        m_backBox = new QWidget;
        auto *line = new QVBoxLayout(m_backBox);
        line->setContentsMargins(0, 0, 0, Space::kM);
        m_backRow = new BackRow;
        m_backRow->setObjectName(QStringLiteral("f2g-back"));
        line->addWidget(m_backRow, 0, Qt::AlignLeft);
        m_backBox->hide();
        column->addWidget(m_backBox);
    }
    m_header = new PageHeader(args.title, args.subtitle, std::move(args.actions), args.pill);
    column->addWidget(m_header);
    column->addSpacing(14);
    if (args.top) {
        m_top = args.top;
        column->addWidget(args.top);
        column->addSpacing(12);
    }
    // An empty body still takes the spare height, which keeps the header at the top.
    if (!args.body)
        args.body = new QWidget;
    m_body = args.body;
    column->addWidget(args.body, 1);
    outer->addWidget(new PageBody(inner, false));
}

bool PackPage::showsBackRow() const
{
    // isHidden reads the row's own flag, so the answer does not depend on whether the page itself
    // is on screen.
    return m_backBox && !m_backBox->isHidden();
}

void PackPage::placeBackRow()
{
    if (!m_backBox)
        return;
    // The first page of a section has nowhere to go back to.
    PageStack *stack = PageStack::of(this);
    QWidget *root = stack ? stack->root() : nullptr;
    // The page also counts as root when it is nested inside the root widget.
    const bool isRoot = root && (root == this || root->isAncestorOf(this));
    m_backBox->setVisible(stack && stack->canPop() && !isRoot);
}

void PackPage::showEvent(QShowEvent *event)
{
    placeBackRow();
    QWidget::showEvent(event);
}

} // namespace orv
