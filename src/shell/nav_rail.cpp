/*
 * Builds and paints the side navigation: a header, a scrolling list of section rows and a footer
 * with the lock action and the version. New rows, a new width state or a list height that changes
 * the row size lead to rebuildList, which replaces the row widgets; the shell's signals only
 * update the selection and the approvals badge on the existing ones. A click goes out through the
 * callback, and the selection comes back from the shell. Each row keeps its own state and brings
 * its text, tooltip and overlays in line with it in one refresh step.
 */
#include "shell/nav_rail.h"

#include "api/app_version.h"
#include "l10n/tr.h"
#include "shell/shell_controller.h"
#include "shell/shell_layout.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/icon_btn.h"
#include "widgets/orv_logo.h"
#include "widgets/phase_tag.h"
#include "widgets/text_line.h"
#include "widgets/tone.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orv {

namespace {

constexpr int kRailIcon = 21;
constexpr int kRadius = 10;
constexpr int kLockHeight = 42;

// "1.4.32" and 45 from the client's version "1.4.32+45".
QString versionText()
{
    return QString::fromLatin1(kAppVersion).section(QLatin1Char('+'), 0, 0);
}
QString buildText()
{
    // A version without a '+' has no second part, so this is then empty.
    return QString::fromLatin1(kAppVersion).section(QLatin1Char('+'), 1, 1);
}
QString fullVersion()
{
    return QStringLiteral("Orvanta v%1 · build %2").arg(versionText(), buildText());
}

// The number pill laid over a row's icon. It lets mouse events through, so a click on the pill
// still reaches the row beneath it.
class RailBadge final : public QWidget
{
public:
    RailBadge(const QString &key, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(key);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Sets the font before measuring, since the width comes from the text in that font. The pill
    // is 16 px high and at least as wide, so a short text gives a circle; a text 14 px wide gives
    // 14 + 8 = 22 px.
    void setNumber(int n)
    {
        m_text = IconBtn::badgeText(n);
        setFont(Tx::captionStrong().withSize(10).withWeight(700).font());
        const QFontMetricsF fm(font());
        setFixedSize(int(std::max(16.0, fm.horizontalAdvance(m_text) + 8)), 16);
        update();
    }
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the 1.5 px pen, which keeps the whole outline inside the widget.
        const QRectF pill = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(Pal::white(), 1.5));
        p.setBrush(toneStrong(Tone::Danger));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(font());
        p.setPen(Pal::white());
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

class RailDot final : public QWidget
{
public:
    RailDot(const QString &key, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(key);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(13, 13);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Pal::white(), 2));
        p.setBrush(toneStrong(Tone::Success));
        // The 2 px pen reaches 1 px beyond this 11 px circle on each side, which fills the 13 px
        // widget exactly.
        p.drawEllipse(QRectF(1, 1, 11, 11));
    }
};

// The lock action at the foot of the rail.
class RailLock final : public KitButton
{
public:
    RailLock(std::function<void()> onLock, QWidget *parent)
        : KitButton(parent)
        , m_onLock(std::move(onLock))
    {
        setObjectName(QStringLiteral("rail-lock"));
        setFixedHeight(kLockHeight);
        setFocusPolicy(Qt::TabFocus);
        setFont(Tx::body().withWeight(500).font());
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_onLock)
                m_onLock();
        });
    }
    // The narrow form paints only the icon, so the tooltip carries the name and the shortcut
    // there. The text is set in both forms, because the wide form paints it from text().
    void setWide(bool wide)
    {
        m_wide = wide;
        setText(orv::tr("nav.lock"));
        setAccessibleName(orv::tr("nav.lock"));
        setToolTip(wide ? QString() : orv::tr("nav.lock") + QStringLiteral(" (Ctrl+L)"));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(isDown() ? Pal::track() : Pal::hover());
            p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
        }
        const qreal iconX = m_wide ? 14 : (width() - kRailIcon) / 2.0;
        paintShellGlyph(p, ShellGlyph::Lock, QRectF(iconX, (height() - kRailIcon) / 2.0, kRailIcon, kRailIcon),
                        Pal::muted());
        if (m_wide) {
            p.setFont(font());
            p.setPen(Pal::ink());
            // The text starts 12 px after the icon and ends 8 px before the right edge, which
            // makes up the 20. In a 200 px wide button it runs from 47 to 192.
            const QRectF textBox(iconX + kRailIcon + 12, 0, width() - iconX - kRailIcon - 20, height());
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textBox.width()));
        }
        if (showsFocusRing()) {
            p.setPen(QPen(Pal::accent(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
        }
    }

private:
    std::function<void()> m_onLock;
    bool m_wide = false;
};

} // namespace

// ---- item ----

RailItem::RailItem(const NavSection &row, QWidget *parent)
    : KitButton(parent)
    , m_row(row)
{
    setObjectName(QStringLiteral("nav-") + row.idText());
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setFont(Tx::body().withSize(14).withWeight(500).font());
    refresh();
}

void RailItem::setSelected(bool selected)
{
    // A click on a checkable button flips its checked state by itself. Comparing m_selected alone
    // would let a row that is already selected stay unchecked after a click, so the button's own
    // state is compared too.
    if (selected == m_selected && isChecked() == selected)
        return;
    m_selected = selected;
    refresh();
}

void RailItem::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    refresh();
}

void RailItem::setNextPhase(bool nextPhase)
{
    if (nextPhase == m_nextPhase)
        return;
    m_nextPhase = nextPhase;
    refresh();
}

void RailItem::setBadge(int badge)
{
    if (badge == m_badge)
        return;
    m_badge = badge;
    refresh();
}

void RailItem::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    refresh();
}

QString RailItem::tip() const
{
    const QString label = m_row.label();
    // The first state that applies wins: next phase, then live, then the badge number. The live
    // text replaces the label instead of following it.
    if (m_nextPhase)
        return label + QStringLiteral(" · ") + orv::tr("nav.phase2");
    if (m_live)
        return orv::tr("nav.meetings.live");
    if (m_badge > 0)
        return label + QStringLiteral(" · ") + orv::tr("nav.badge", {{QStringLiteral("n"), m_badge}});
    return label;
}

// Brings the button and its overlays in line with the stored state. The setters call it after
// changing a field, and it can run any number of times: an overlay is created when its state
// begins, and deleted, with its pointer reset to null, when the state ends.
void RailItem::refresh()
{
    setChecked(m_selected);
    const QString label = m_row.label();
    setText(label);
    setAccessibleName(label);
    setToolTip(m_wide ? QString() : tip());
    setFont(Tx::body().withSize(14).withWeight(m_selected ? 600 : 500).font());

    // The tag needs room beside the label, so a narrow row has none and names the phase in its
    // tooltip instead.
    const bool tag = m_wide && m_nextPhase;
    if (tag && !m_tag) {
        m_tag = new PhaseTag(orv::tr("nav.phase2"), true, true, this);
        m_tag->setObjectName(QStringLiteral("nav-phase-") + m_row.idText());
    } else if (!tag && m_tag) {
        delete m_tag;
        m_tag = nullptr;
    }
    if (m_badge > 0) {
        if (!m_badgeView)
            m_badgeView = new RailBadge(QStringLiteral("nav-badge-") + m_row.idText(), this);
        // The cast holds because the line above is where m_badgeView gets its widget, and that
        // widget is a RailBadge.
        static_cast<RailBadge *>(m_badgeView)->setNumber(m_badge);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_badgeView->show();
    } else if (m_badgeView) {
        delete m_badgeView;
        m_badgeView = nullptr;
    }
    if (m_live && !m_dot) {
        m_dot = new RailDot(QStringLiteral("nav-dot-") + m_row.idText(), this);
        m_dot->show();
    } else if (!m_live && m_dot) {
        delete m_dot;
        m_dot = nullptr;
    }
    if (m_tag)
        m_tag->show();
    // Places the overlays again, because their sizes or the icon position may have changed without
    // a real resize. The handler ignores its argument, so null is fine here.
    resizeEvent(nullptr);
    update();
}

// The one source for the icon position, used for painting and for placing the overlays. Wide rows
// put it 14 px from the left; narrow rows centre it.
QRectF RailItem::iconBox() const
{
    const qreal x = m_wide ? 14 : (width() - kRailIcon) / 2.0;
    return {x, (height() - kRailIcon) / 2.0, qreal(kRailIcon), qreal(kRailIcon)};
}

QSize RailItem::sizeHint() const
{
    // The 40 px height gives way to the fixed height that rebuildList sets on each row.
    return {m_wide ? ShellLayout::kRailWide - 16 : ShellLayout::kRailNarrow - 16, 40};
}

// Overlays follow the icon's upper right corner. In a wide row 40 px high the icon spans 14 to 35
// across and starts at 9.5, so a 16 px badge lands at (29, 2) and the dot at (27, 5).
void RailItem::resizeEvent(QResizeEvent *)
{
    const QRectF icon = iconBox();
    if (m_badgeView)
        m_badgeView->move(int(icon.right() - m_badgeView->width() / 2.0 + 2), int(icon.top() - 7));
    if (m_dot)
        m_dot->move(int(icon.right() - 8), int(icon.top() - 4));
    if (m_tag) {
        const QSize s = m_tag->sizeHint();
        m_tag->setGeometry(width() - s.width() - 10, (height() - s.height()) / 2, s.width(), s.height());
    }
}

void RailItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::accentSoft());
        p.drawRoundedRect(box, kRadius, kRadius);
        // A 3 px accent bar at the left edge, 9 px short of the top and bottom; a 40 px row gives
        // it 22 px.
        p.setBrush(Pal::accent());
        p.drawRoundedRect(QRectF(0, 9, 3, height() - 18), 1.5, 1.5);
    } else if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? Pal::track() : Pal::hover());
        p.drawRoundedRect(box, kRadius, kRadius);
    }
    const QColor color = m_selected ? Pal::accent() : Pal::muted();
    const ShellGlyph glyph = m_selected ? m_row.activeIcon.value_or(m_row.icon) : m_row.icon;
    paintShellGlyph(p, glyph, iconBox(), color, m_selected);

    if (m_wide) {
        // The label ends 10 px before the edge, or 6 px before the tag, so it relies on
        // resizeEvent having placed the tag. The width is held at zero or more for rows too small
        // for any text.
        const qreal left = iconBox().right() + 12;
        qreal right = width() - 10;
        if (m_tag)
            right = m_tag->x() - 6;
        p.setFont(font());
        p.setPen(m_selected ? Pal::accent() : Pal::ink());
        const QRectF textBox(left, 0, std::max<qreal>(0, right - left), height());
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textBox.width()));
    }
    if (showsFocusRing()) {
        p.setPen(QPen(Pal::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
}

// ---- rail ----

NavRail::NavRail(ShellController *shell, SwitchFn onSwitch, std::function<void()> onLock, QWidget *parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_onSwitch(std::move(onSwitch))
    , m_onLock(std::move(onLock))
    , m_inner(new QWidget(this))
    , m_header(new QWidget(m_inner))
    , m_scroll(new QScrollArea(m_inner))
    , m_footer(new QWidget(m_inner))
{
    setObjectName(QStringLiteral("nav-rail"));
    // The shell may be null: the rail then starts narrow, selects no row and shows no badge. This
    // must be set before the header and footer are built, since both read it.
    m_wide = shell && shell->wide();
    auto *column = new QVBoxLayout(m_inner);
    // The 1 px on the right leaves room for the border line that paintEvent draws there.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    m_header->setFixedHeight(ShellLayout::kRailHeaderHeight);
    column->addWidget(m_header);
    m_scroll->setObjectName(QStringLiteral("nav-list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The layout sizes the scroll area separately from the rail, so its own resize events tell
    // when the list height has changed.
    m_scroll->installEventFilter(this);
    column->addWidget(m_scroll, 1);
    column->addWidget(m_footer);
    buildHeader();
    buildFooter();
    if (shell) {
        connect(shell, &ShellController::changed, this, &NavRail::syncSelection);
        connect(shell, &ShellController::approvalsUpdated, this, &NavRail::syncBadge);
    }
}

NavRail::~NavRail() = default;

// Can run again whenever the width state changes. The old layout must go first, because a widget
// accepts only one, and deleting it leaves the child widgets alive, so they are deleted
// separately. Only direct children are listed: each takes its own children with it, and a deep
// search would delete those twice.
void NavRail::buildHeader()
{
    delete m_header->layout();
    qDeleteAll(m_header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *row = new QHBoxLayout(m_header);
    if (m_wide) {
        row->setContentsMargins(Space::kXl, 0, Space::kL, 0);
        row->setSpacing(10);
        row->addWidget(new OrvLogo(34, m_header), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addStretch(1);
        texts->addWidget(
            new TextLine(orv::tr("app.brand"), Tx::bodyStrong().withSize(15).withWeight(800), m_header));
        texts->addWidget(
            new TextLine(orv::tr("app.brandSub"), Tx::caption().withColor(Pal::muted()), m_header));
        texts->addStretch(1);
        row->addLayout(texts, 1);
    } else {
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new OrvLogo(34, m_header), 0, Qt::AlignCenter);
    }
}

void NavRail::buildFooter()
{
    delete m_footer->layout();
    qDeleteAll(m_footer->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *column = new QVBoxLayout(m_footer);
    column->setContentsMargins(Space::kM, 0, Space::kM, Space::kM);
    column->setSpacing(Space::kXs);
    auto *divider = new QFrame(m_footer);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(Pal::line().name()));
    column->addWidget(divider);
    // The callback is copied, not moved, because the footer is built anew at each change of width
    // and needs it again.
    auto *lock = new RailLock(m_onLock, m_footer);
    lock->setWide(m_wide);
    column->addWidget(lock);
    auto *version = new TextLine(m_wide ? fullVersion() : QStringLiteral("v") + versionText(),
                                 Tx::tnum(Tx::caption().withSize(11).withColor(Pal::faint())), m_footer);
    version->setAlignment(m_wide ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    // The line keeps its own tooltip for a cut text; the box around it always tells the full version.
    QWidget *box = padded(version, QMargins(m_wide ? 6 : 0, 0, 0, 0));
    box->setObjectName(QStringLiteral("rail-version"));
    box->setToolTip(fullVersion());
    column->addWidget(box);
}

void NavRail::setRows(const std::vector<const NavSection *> &rows, const QStringList &nextPhaseIds)
{
    // Rows are compared by address, which works for pointers into the fixed section table. An
    // unchanged list keeps its widgets, and with them the scroll position and keyboard focus.
    if (rows == m_rows && nextPhaseIds == m_nextPhase)
        return;
    m_rows = rows;
    m_nextPhase = nextPhaseIds;
    rebuildList();
}

// The height is reset to -1 so that measure cannot stop at its same-height test, as headings also
// depend on the width state. The rebuild afterwards is still needed when measure finds the same
// row size, because the rows must switch between icon only and icon with label.
void NavRail::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    m_inner->setGeometry(0, 0, ShellLayout::railWidth(m_wide), height());
    buildHeader();
    buildFooter();
    m_listHeight = -1;
    measure();
    rebuildList();
}

void NavRail::setOverlay(bool overlay)
{
    if (overlay == m_overlay)
        return;
    m_overlay = overlay;
    update();
}

void NavRail::setMeetingsLive(bool live)
{
    // Stored even when the meetings row is not shown, so that a later rebuildList can pass it on
    // to the new row.
    m_live = live;
    if (RailItem *meetings = item(QStringLiteral("meetings")))
        meetings->setLive(live);
}

// Gives null when the section is not among the shown rows. The pointer is good only until the next
// rebuildList, which discards the rows.
RailItem *NavRail::item(const QString &id) const
{
    for (RailItem *i : m_items)
        if (i->row().id == id)
            return i;
    return nullptr;
}

std::vector<RailItem *> NavRail::items() const
{
    return m_items;
}

QStringList NavRail::headings() const
{
    QStringList out;
    if (!m_listBody)
        return out;
    const auto lines = m_listBody->findChildren<TextLine *>(QStringLiteral("nav-heading"));
    for (const TextLine *line : lines)
        out << line->text();
    return out;
}

int NavRail::dividerCount() const
{
    return m_listBody ? int(m_listBody->findChildren<QFrame *>(QStringLiteral("nav-divider")).size()) : 0;
}

// Chooses headings and row height from the list height and the number of rows. It stops early when
// the height is the same, and again when the outcome is the same, so dragging the window edge
// rebuilds the list only when its look really changes.
void NavRail::measure()
{
    const int h = m_scroll->height();
    if (h == m_listHeight)
        return;
    m_listHeight = h;
    const int rows = int(m_rows.size());
    const bool headings = ShellLayout::railHeadings(m_wide, h, rows, int(Nav::groups().size()));
    const int rowHeight = ShellLayout::railRowHeight(headings, h, rows);
    if (headings == m_headings && rowHeight == m_rowHeight)
        return;
    m_headings = headings;
    m_rowHeight = rowHeight;
    rebuildList();
}

// Builds a complete new body off screen and swaps it in at the end. The state of each row is set
// again from the rail and the shell, so nothing is carried over from the old widgets.
void NavRail::rebuildList()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("nav-list-body"));
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kListPad, kListPad, kListPad, kListPad);
    column->setSpacing(kItemGap);
    m_items.clear();
    QLatin1String previous;
    bool first = true;
    for (const NavSection *row : m_rows) {
        // The first row never gets a heading or divider. For dashboard, money, cash a heading
        // comes before money, where the group changes, and none before cash. Without headings, a
        // change to "debts" gives a divider and a change to "people" gives nothing.
        if (!first && row->group != previous) {
            const QString key = Nav::headingKey(row->group);
            if (m_headings && !key.isEmpty()) {
                auto *heading = new TextLine(orv::tr(key.toStdString()).toUpper(),
                                             Tx::columnHead().withSize(10.5).withColor(Pal::faint()), body);
                heading->setObjectName(QStringLiteral("nav-heading"));
                QWidget *box = padded(heading, QMargins(10, 10, 4, 2));
                // The layout adds kItemGap after the box, so heading and gap together take 30 px.
                box->setFixedHeight(30 - kItemGap);
                column->addWidget(box);
            } else if (Nav::hasDivider(row->group)) {
                auto *divider = new QFrame(body);
                divider->setObjectName(QStringLiteral("nav-divider"));
                divider->setFixedHeight(1);
                divider->setStyleSheet(
                    QStringLiteral("background: %1; margin: 0 8px;").arg(Pal::lightLine().name()));
                column->addWidget(divider);
            }
        }
        first = false;
        previous = row->group;

        auto *item = new RailItem(*row, body);
        item->setWide(m_wide);
        item->setFixedHeight(m_rowHeight);
        const QString id = row->idText();
        item->setNextPhase(m_nextPhase.contains(id));
        item->setSelected(m_shell && m_shell->section() == id);
        if (id == u"meetings")
            item->setLive(m_live);
        // The id is captured by value, so the handler does not depend on the row list that may be
        // replaced later.
        connect(item, &QAbstractButton::clicked, this, [this, id] {
            if (m_onSwitch)
                m_onSwitch(id);
        });
        m_items.push_back(item);
        column->addWidget(item);
    }
    // Takes up the spare height, so that a short list stays at the top.
    column->addStretch(1);
    // The old body is taken out first, because setWidget would delete it at once. Deferred
    // deletion keeps a row alive until its click handler has returned, even if that click led to
    // this rebuild.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_listBody = body;
    m_scroll->setWidget(body);
    // New rows start without a badge, so the number is applied once m_items is filled.
    syncBadge();
}

void NavRail::syncSelection()
{
    const QString section = m_shell ? m_shell->section() : QString();
    for (RailItem *i : m_items)
        i->setSelected(i->row().id == section);
}

// Someone who can decide sees the number waiting for them, others the number of their own pending
// requests: with 3 and 5 the badge shows 3 or 5. A next-phase row or a missing summary gives 0,
// which removes the pill.
void NavRail::syncBadge()
{
    RailItem *approvals = item(QStringLiteral("approvals"));
    if (!approvals)
        return;
    int badge = 0;
    if (!approvals->isNextPhase() && m_shell && m_shell->approvals()) {
        const ApprovalsSummary &s = *m_shell->approvals();
        badge = int(s.canDecide ? s.pendingToMe : s.minePending);
    }
    approvals->setBadge(badge);
}

void NavRail::resizeEvent(QResizeEvent *)
{
    // The content takes the width of its state, not the rail's current width, so it keeps its
    // layout if the two differ.
    m_inner->setGeometry(0, 0, ShellLayout::railWidth(m_wide), height());
}

bool NavRail::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area already has its new height when this event arrives. Returning false lets it
    // go on to handle the event itself.
    if (watched == m_scroll && event->type() == QEvent::Resize)
        measure();
    return false;
}

void NavRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Pal::white());
    p.fillRect(QRect(width() - 1, 0, 1, height()), Pal::line());
    // Lies in the last pixel row of the header's height and stops before the border line on the
    // right.
    p.fillRect(QRect(0, ShellLayout::kRailHeaderHeight - 1, width() - 1, 1), Pal::line());
}

} // namespace orv
