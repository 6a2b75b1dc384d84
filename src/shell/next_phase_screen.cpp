/*
 * Builds two static widgets that stand in for content of a later phase: a full page with a header
 * and a centred card, and a small card to embed in another screen. Both assemble their whole
 * layout in the constructor and keep no member fields, so a changed text or phase needs a new
 * widget. Data runs one way, from the constructor arguments into labels. The one action is the
 * page's button, which asks the shell controller to open the dashboard.
 */
#include "shell/next_phase_screen.h"

#include "l10n/tr.h"
#include "shell/shell_controller.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/phase_tag.h"
#include "widgets/plain_label.h"
#include "widgets/tone.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

namespace {

// Works with the 1:100:1 stretches of the centring row: at 1020 px the panel's share would be
// 1000, so it stops at 760 and the 260 left over is split into about 130 on each side.
constexpr int kCardMax = 760;

class PointIcon final : public QWidget
{
public:
    explicit PointIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintGlyph(p, Glyph::CheckCircle, rect(), toneStrong(Tone::Success));
    }
};

} // namespace

// Cuts before the first spaced dash, so "Cards — limits — new" becomes "Cards". A title without
// that separator is returned whole; one that starts with it gives an empty string.
QString NextPhaseScreen::shortTitle(const QString &title)
{
    const qsizetype cut = title.indexOf(QStringLiteral(" — "));
    return cut < 0 ? title : title.left(cut);
}

NextPhaseScreen::NextPhaseScreen(ShellGlyph icon, const QString &title, const QString &text,
                                 const QStringList &points, ShellController *shell, int phase,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("next-phase"));
    auto *column = new QWidget;
    auto *layout = lay::column(column, Space::kPage);

    auto *tag = new PhaseTag(orv::tr("next.badge", {{QStringLiteral("phase"), phase}}), true);
    layout->addWidget(new PageHeader(shortTitle(title), {}, {}, tag));

    auto *card = new QWidget;
    auto *body = new QVBoxLayout(card);
    body->setContentsMargins(28, 28, 28, 28);
    body->setSpacing(Space::kXl);

    // The widgets put in this row have no parent yet; adding the row to the card's own layout
    // makes the card their owner. The button row at the end relies on the same step.
    auto *head = new QHBoxLayout;
    head->setSpacing(Space::kXl);
    head->addWidget(new ShellGlyphView(icon, toneStrong(Tone::Info), 56, toneSoft(Tone::Info)), 0,
                    Qt::AlignTop);
    auto *titleLabel = new PlainLabel(title, Tx::dialogTitle().withSize(20));
    titleLabel->setObjectName(QStringLiteral("next-title"));
    head->addWidget(titleLabel, 1, Qt::AlignVCenter);
    body->addLayout(head);

    if (!text.isEmpty())
        body->addWidget(new PlainLabel(text, Tx::body().withColor(Pal::muted())));
    for (const QString &point : points) {
        auto *row = new QHBoxLayout;
        row->setSpacing(Space::kM + 2);
        row->addWidget(new PointIcon(card), 0, Qt::AlignTop);
        row->addWidget(new PlainLabel(point, Tx::body()), 1);
        body->addLayout(row);
    }
    body->addWidget(new InfoBanner(orv::tr("next.when"), Tone::Info, Glyph::History));

    // The button holds a weak pointer, so a click after the controller is destroyed, or when null
    // was passed in, does nothing.
    const QPointer<ShellController> controller(shell);
    auto *back = Btn::secondary(
        orv::tr("btn.toDashboard"),
        {.icon = Glyph::Dashboard, .key = QStringLiteral("next-to-dashboard"), .onPressed = [controller] {
             if (controller)
                 controller->open(QStringLiteral("dashboard"));
         }});
    auto *actions = new QHBoxLayout;
    actions->addWidget(back);
    actions->addStretch(1);
    body->addLayout(actions);

    auto *panel = new Panel(card);
    panel->setMaximumWidth(kCardMax);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(panel, 100);
    centre->addStretch(1);
    layout->addLayout(centre);

    auto *outer = lay::column(this);
    outer->addWidget(new PageBody(column, true));
}

NextPhaseCard::NextPhaseCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("next-phase-card"));
    auto *card = new QWidget;
    auto *body = new QHBoxLayout(card);
    body->setContentsMargins(Space::kXl, Space::kXl, Space::kXl, Space::kXl);
    body->setSpacing(Space::kL);
    body->addWidget(
        new ShellGlyphView(ShellGlyph::EventAvailable, toneStrong(Tone::Info), 40, toneSoft(Tone::Info)), 0,
        Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Space::kXs);
    // The phase is fixed at 2 here, while the page takes it as an argument.
    texts->addWidget(new PhaseTag(orv::tr("next.badge", {{QStringLiteral("phase"), 2}}), true, true), 0,
                     Qt::AlignLeft);
    texts->addWidget(new PlainLabel(orv::tr("next.when"), Tx::body().withColor(Pal::muted())));
    body->addLayout(texts, 1);
    auto *outer = lay::column(this);
    outer->addWidget(new Panel(card));
}

} // namespace orv
