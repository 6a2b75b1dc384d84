/*
 * Builds a framed panel of period checks in one pass inside the constructor. It counts blockers
 * and warnings, sorts the list into m_shown, then lays out a header with two count pills, one row
 * per check, and a second block for the checks of a refusal when there are some. The open callback
 * is copied into the rows' buttons, so a press hands a copy of its check back to the owner.
 * Nothing is updated in place: new checks need a new panel.
 */
#include "screens/close/period_checks_panel.h"

#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "screens/close/close_rules.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/icon_badge.h"
#include "widgets/layout_kit.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orv {

namespace {

// The row is returned without a parent, so the caller has to put it in a layout, which gives it an
// owner.
QWidget *checkRow(const PeriodCheck &check, const std::function<void(const PeriodCheck &)> &onOpen)
{
    auto *row = new QWidget;
    row->setObjectName(checkRowKey(check));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(Space::kXxl, Space::kM, Space::kXl, Space::kM);
    line->setSpacing(10);
    const CheckStyle style = checkStyle(check.level);
    line->addWidget(new IconBadge(style.icon, style.tone, 28));
    line->addWidget(new StatusPill(orv::tr(style.label.toStdString()), style.tone, false, true));
    // A check without a message shows its raw code instead, so the row is not blank.
    auto *message = new PlainLabel(check.message.isEmpty() ? check.code : readableText(check.message));
    message->setTextStyle(Tx::body());
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("check-message"));
    line->addWidget(message, 1);
    // The count appears from 2 up: a check with count 1 or 0 shows its message alone.
    if (check.count > 1) {
        auto *count = new TextLine(orv::tr("check.n", {{"n", QString::number(check.count)}}), Tx::caption());
        count->setObjectName(QStringLiteral("check-count"));
        line->addWidget(count);
    }
    if (isLinkableCheck(check.code)) {
        line->addWidget(Btn::ghost(orv::tr("check.open"), {.dense = true,
                                                           .icon = Glyph::ArrowForward,
                                                           .key = QStringLiteral("check-open"),
                                                           .onPressed = [onOpen, check] {
                                                               // The button keeps its own copies of the callback
                                                               // and the check, because the references passed to
                                                               // checkRow may be gone by the time it is pressed. An
                                                               // empty callback makes the press do nothing.
                                                               if (onOpen)
                                                                   onOpen(check);
                                                           }}));
    }
    return row;
}

} // namespace

PeriodChecksPanel::PeriodChecksPanel(const QString &title, std::vector<PeriodCheck> checks,
                                     std::optional<std::vector<PeriodCheck>> refusal,
                                     std::function<void(const PeriodCheck &)> onOpen, QWidget *parent)
    : QFrame(parent)
{
    // Both counts are taken before the list is moved into sortedChecks; afterwards checks may no
    // longer hold the rows.
    const qint64 blockers = countLevel(checks, CheckLevel::Blocker);
    const qint64 warnings = countLevel(checks, CheckLevel::Warning);
    m_shown = sortedChecks(std::move(checks));

    auto *pills = new QWidget;
    auto *pillRow = lay::row(pills, Space::kS);
    auto *blockerPill = new StatusPill(orv::tr("check.count.blocker", {{"n", QString::number(blockers)}}),
                                       blockers >= 1 ? Tone::Danger : Tone::Success, false, true);
    blockerPill->setObjectName(QStringLiteral("checks-blockers"));
    auto *warningPill = new StatusPill(orv::tr("check.count.warning", {{"n", QString::number(warnings)}}),
                                       warnings >= 1 ? Tone::Warning : Tone::Success, false, true);
    warningPill->setObjectName(QStringLiteral("checks-warnings"));
    pillRow->addWidget(blockerPill);
    pillRow->addWidget(warningPill);

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, Space::kM);
    column->setSpacing(0);
    column->addWidget(new PanelHeader(title, {}, pills));
    if (m_shown.empty()) {
        auto *none = new QWidget;
        none->setObjectName(QStringLiteral("checks-none"));
        auto *line = new QHBoxLayout(none);
        line->setContentsMargins(Space::kXxl, Space::kL, Space::kXl, Space::kM);
        line->setSpacing(10);
        line->addWidget(new IconBadge(Glyph::CheckCircle, Tone::Success, 28));
        line->addWidget(new TextLine(orv::tr("check.none"), Tx::body()), 1);
        column->addWidget(none);
    }
    for (const PeriodCheck &c : m_shown)
        column->addWidget(checkRow(c, onOpen));
    // The refusal's checks keep the order they came in and are left out of m_shown and of the pill
    // counts. An absent or empty refusal adds no heading.
    if (refusal && !refusal->empty()) {
        auto *head = new TextLine(orv::tr("check.server"), Tx::captionStrong());
        head->setObjectName(QStringLiteral("checks-server"));
        head->setContentsMargins(20, 10, 16, 2);
        column->addWidget(head);
        for (const PeriodCheck &c : *refusal)
            column->addWidget(checkRow(c, onOpen));
    }
    auto *panel = new orv::Panel(inner);
    auto *outer = lay::column(this);
    outer->addWidget(panel);
}

} // namespace orv
