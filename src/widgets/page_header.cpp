#include "widgets/page_header.h"

#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/flow_layout.h"
#include "widgets/layout_kit.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

PageHeader::PageHeader(const QString &title, const QString &subtitle, std::vector<QWidget *> actions,
                       QWidget *badge, QWidget *parent)
    : QWidget(parent)
    , m_title(new TextLine(title, Tx::pageTitle(), this))
    , m_actions(std::move(actions))
{
    m_title->setObjectName(QStringLiteral("page-title"));
    auto *row = lay::row(this, Space::kXl);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Space::kXxs);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(m_title, 0);
    if (badge)
        titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    if (!subtitle.isEmpty()) {
        // A subtitle short of room goes on to a further line rather than losing its end.
        m_subtitle = new PlainLabel(subtitle, Tx::bodyMuted(), this);
        m_subtitle->setObjectName(QStringLiteral("page-subtitle"));
        texts->addWidget(m_subtitle);
    }
    // The title names the page (a customer, an act): it keeps its whole width, and the actions beside it
    // wrap onto further lines first.
    m_title->setMinimumWidth(m_title->sizeHint().width());
    row->addLayout(texts, 1);

    if (!m_actions.empty()) {
        auto *holder = new QWidget(this);
        auto *flow = new FlowLayout(holder, 8, 8, Qt::AlignRight);
        for (QWidget *a : m_actions)
            flow->addWidget(a);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        holder->setSizePolicy(policy);
        row->addWidget(holder, 0, Qt::AlignVCenter);
    }
}

QString PageHeader::title() const
{
    return m_title->text();
}

QString PageHeader::subtitle() const
{
    return m_subtitle ? m_subtitle->text() : QString();
}

void PageHeader::setSubtitle(const QString &subtitle)
{
    if (m_subtitle)
        m_subtitle->setText(subtitle);
}

} // namespace orv
