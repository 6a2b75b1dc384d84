/*
 * Draws the bar along the top of the shell and runs the menus that open from it. The setters store
 * what they are given (firms, user, tasks, online state, demo mode, window width) and push it into
 * the child widgets, while the section and its trail are read again from the ShellController each
 * time it signals a change. refresh() fills the widgets first and then calls fit(), which drops
 * the less important ones where room is short. The bell, firm and profile menus are built anew at
 * each opening and share one slot through popup(), so opening one closes another. A choice in a
 * menu closes it at once and does its work on a later turn of the event loop.
 */
#include "shell/top_bar.h"

#include "l10n/l10n.h"
#include "platform/spawn.h"
#include "shell/nav.h"
#include "shell/shell_controller.h"
#include "shell/shell_icon_btn.h"
#include "shell/shell_layout.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/confirm_dialog.h"
#include "widgets/icon_btn.h"
#include "widgets/text_line.h"
#include "widgets/text_runs.h"
#include "widgets/tone.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QWidgetAction>

#include <cmath>

namespace orv {

namespace {

// Shared by the chips and the online state, so they line up in the row.
constexpr int kChipHeight = 36;
// TaskRow works out its wrapping, and so its height, from this same width.
constexpr int kTaskWidth = 300;

// A bordered chip: icon, text and, when it opens a menu, a drop-down arrow.
class Chip final : public KitButton
{
public:
    Chip(ShellGlyph icon, const QString &key, QWidget *parent)
        : KitButton(parent)
        , m_icon(icon)
    {
        setObjectName(key);
        setFixedHeight(kChipHeight);
        setFont(Tx::body().withSize(13).withWeight(500).font());
        setFocusPolicy(Qt::TabFocus);
        // Fixed in both directions: the layout gives the chip exactly its sizeHint, so the chip's
        // width follows from the text and the arrow alone.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // A chip that is not interactive is disabled: it sends no clicks and shows no hover, but its
    // text keeps the same colour, so it reads as a label.
    void setContent(const QString &text, bool arrow, bool interactive)
    {
        setText(text);
        m_arrow = arrow;
        setEnabled(interactive);
        setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The size hint depends on the text and the arrow, and the layout keeps the old width
        // until it is told.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        // The label counts for at most 180 px and longer text is elided when painted. A 100 px
        // label with an arrow gives 12 + 18 + 8 + 100 + 22 + 12 = 172; a 300 px label without one
        // gives 12 + 18 + 8 + 180 + 12 = 230.
        const qreal label = std::min(180.0, QFontMetricsF(font()).horizontalAdvance(text()));
        return {int(std::ceil(12 + 18 + 8 + label + (m_arrow ? 22 : 0) + 12)), kChipHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Pal::line(), 1));
        p.setBrush(isEnabled() && (underMouse() || isDown()) ? Pal::hover() : Pal::white());
        // The half-pixel inset puts the 1 px pen on whole pixels, which keeps the border sharp and
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::kControl, Radius::kControl);
        paintShellGlyph(p, m_icon, QRectF(12, (height() - 18) / 2.0, 18, 18), Pal::muted());
        // These offsets mirror sizeHint and must change with it. At a width of 172 with an arrow,
        // the right edge is 138 and the box from 38 is 100 wide, just what the label was measured
        // at.
        const qreal right = width() - 12 - (m_arrow ? 22 : 0);
        p.setFont(font());
        p.setPen(Pal::ink());
        const QRectF box(38, 0, right - 38, height());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, box.width()));
        if (m_arrow)
            paintShellGlyph(p, ShellGlyph::DropDown, QRectF(width() - 30, (height() - 18) / 2.0, 18, 18),
                            Pal::muted());
        // Painted last, so the ring lies over the border and not under it.
        if (showsFocusRing()) {
            p.setPen(QPen(Pal::accent(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::kControl, Radius::kControl);
        }
    }

private:
    ShellGlyph m_icon;
    bool m_arrow = false;
};

// The connection state as a coloured dot and a word. It is a plain widget, not a button: it takes
// no clicks and explains itself through its tooltip.
class OnlineState final : public QWidget
{
public:
    explicit OnlineState(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("online-state"));
        setFont(Tx::caption().withWeight(500).font());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setOnline(bool online)
    {
        m_online = online;
        // Qualified, because inside a QObject class a bare tr would find QObject::tr instead.
        setToolTip(orv::tr(online ? "top.online.tip" : "top.offline.tip"));
        m_text = orv::tr(online ? "top.online" : "top.offline");
        // The word is also the accessible name, so the state does not depend on seeing the dot's
        // colour.
        setAccessibleName(m_text);
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }
    QSize sizeHint() const override
    {
        // The dot (8) and the gap (6) make the 14 at which paintEvent starts the text; the last 4
        // px are spare room on the right.
        return {int(std::ceil(8 + 6 + QFontMetricsF(font()).horizontalAdvance(m_text))) + 4, kChipHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_online ? toneStrong(Tone::Success) : toneStrong(Tone::Warning));
        p.drawEllipse(QRectF(0, height() / 2.0 - 4, 8, 8));
        p.setFont(font());
        p.setPen(Pal::muted());
        p.drawText(QRectF(14, 0, width() - 14, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    // Only a starting value: the text stays empty until setOnline is first called, which the
    // TopBar constructor does.
    bool m_online = true;
    QString m_text;
};

// The button that opens the profile menu. It has two shapes: the avatar circle alone in a 40 px
// square, or the circle with name, role and arrow beside it. TopBar::fit picks the shape through
// showName.
class ProfileAnchor final : public KitButton
{
public:
    explicit ProfileAnchor(QWidget *parent)
        : KitButton(parent)
    {
        setObjectName(QStringLiteral("profile-menu"));
        setFixedHeight(40);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setContent(const QString &initials, const QString &name, const QString &role, bool showName)
    {
        m_initials = initials;
        m_name = name;
        m_role = role;
        m_showName = showName;
        setAccessibleName(orv::tr("top.profile"));
        // With the name hidden, the tooltip is where it can still be read.
        setToolTip(showName ? QString() : name);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        if (!m_showName)
            return {40, 40};
        // Measured with the same fonts paintEvent draws with; a font changed in one place only
        // would elide text that has room, or leave a gap.
        const qreal name = QFontMetricsF(Tx::bodyStrong().withSize(13).font()).horizontalAdvance(m_name);
        const qreal role = QFontMetricsF(Tx::caption().font()).horizontalAdvance(m_role);
        // The wider of the two lines counts, up to 170 px. A name of 120 and a role of 90 give 4 +
        // 32 + 10 + 120 + 4 + 18 + 4 = 192.
        return {int(std::ceil(4 + 32 + 10 + std::min(170.0, std::max(name, role)) + 4 + 18 + 4)), 40};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Pal::hover());
            p.drawRoundedRect(QRectF(rect()), Radius::kControl, Radius::kControl);
        }
        const QRectF avatar(4, (height() - 32) / 2.0, 32, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(Pal::accentSoft());
        p.drawEllipse(avatar);
        p.setFont(Tx::captionStrong().withSize(12.5).withWeight(700).font());
        p.setPen(Pal::accent());
        p.drawText(avatar, Qt::AlignCenter, m_initials);
        if (m_showName) {
            const qreal left = avatar.right() + 10;
            // The reverse of the sum in sizeHint: at a width of 192 the text starts at 46 and gets
            // 192 - 46 - 26 = 120 px.
            const qreal textWidth = width() - left - 4 - 18 - 4;
            const QFont nameFont = Tx::bodyStrong().withSize(13).font();
            const QFont roleFont = Tx::caption().font();
            p.setFont(nameFont);
            p.setPen(Pal::ink());
            p.drawText(QRectF(left, 3, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(nameFont).elidedText(m_name, Qt::ElideRight, textWidth));
            p.setFont(roleFont);
            p.setPen(Pal::muted());
            p.drawText(QRectF(left, 20, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(roleFont).elidedText(m_role, Qt::ElideRight, textWidth));
            paintShellGlyph(p, ShellGlyph::DropDown, QRectF(width() - 22, (height() - 18) / 2.0, 18, 18),
                            Pal::muted());
        }
        if (showsFocusRing()) {
            p.setPen(QPen(Pal::accent(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::kControl, Radius::kControl);
        }
    }

private:
    QString m_initials;
    QString m_name;
    QString m_role;
    bool m_showName = false;
};

// A menu row of its own making (a task of the bell, the red exit): hover box, click runs the action.
class MenuRow : public QWidget
{
public:
    // The action is what a click or key triggers, so handlers connect to the action and need not
    // know about the row.
    MenuRow(QAction *action, QWidget *parent)
        : QWidget(parent)
        , m_action(action)
    {
        setMouseTracking(true);
        // Makes Qt repaint the row when the pointer enters or leaves; paintEvent only looks at
        // underMouse() and would otherwise keep a stale background.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!(underMouse() || hasFocus()))
            return;
        QPainter p(this);
        p.fillRect(rect(), Pal::accentSoft());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the row and released outside does nothing, as with a normal
        // button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action->trigger();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            m_action->trigger();
            return;
        }
        // Keys that do not trigger the row go to the base class, which leaves them unhandled so
        // that they can travel on to the parent.
        QWidget::keyPressEvent(event);
    }

    // Not owned. The rows here are default widgets of the QWidgetAction they point to, and that
    // action owns its default widget, so the pointer holds for the row's life.
    QAction *m_action;
};

// One task in the bell's menu: its count in a rounded badge, then its title on one or two lines.
class TaskRow final : public MenuRow
{
public:
    TaskRow(QAction *action, const DashTask &task, QWidget *parent)
        : MenuRow(action, parent)
        , m_count(QString::number(task.count))
        , m_title(task.title)
    {
        setFixedWidth(kTaskWidth);
        const QFontMetricsF fm(Tx::body().withSize(13).font());
        // Wraps the title in the width left beside the badge: 300 - 16 - 28 - 10 - 16 = 230 px.
        // The height of 1000 is only a generous limit for the measuring.
        const QRectF text =
            fm.boundingRect(QRectF(0, 0, kTaskWidth - 16 - 28 - 10 - 16, 1000), Qt::TextWordWrap, m_title);
        // Between one and two lines of text plus 8 px above and below. With a line spacing of 17,
        // a title that wraps to three lines measures about 51, is held to 34 and gives a row of
        // 50.
        setFixedHeight(int(std::clamp(text.height(), fm.height(), fm.lineSpacing() * 2) + 16));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        MenuRow::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont countFont = Tx::captionStrong().withSize(11).withWeight(700).font();
        // At least 24 px wide for a short count; a longer number widens the badge, with 5 px on
        // each side.
        const qreal w = std::max(24.0, QFontMetricsF(countFont).horizontalAdvance(m_count) + 10);
        const QRectF badge(16, (height() - 22) / 2.0, w, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(toneSoft(Tone::Info));
        p.drawRoundedRect(badge, 11, 11);
        p.setFont(countFont);
        p.setPen(toneText(Tone::Info));
        p.drawText(badge, Qt::AlignCenter, m_count);
        const QFont font = Tx::body().withSize(13).font();
        p.setFont(font);
        p.setPen(Pal::ink());
        const QRectF box(badge.right() + 10, 8, width() - badge.right() - 10 - 16, height() - 16);
        // At most two lines: the second is cut with an ellipsis.
        const QFontMetricsF fm(font);
        // The layout serves only to find where the first line breaks, so a single line is created
        // and nothing is drawn from it.
        QTextLayout layout(m_title, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(box.width());
        const QString first = m_title.mid(line.textStart(), line.textLength()).trimmed();
        layout.endLayout();
        // What follows the break, without the space it broke at. It is treated as one line and
        // elided, however many lines it would have needed.
        const QString rest = m_title.mid(line.textStart() + line.textLength()).trimmed();
        const QString second = rest.isEmpty() ? QString() : fm.elidedText(rest, Qt::ElideRight, box.width());
        // A title that fits on one line is centred in the row; two lines are stacked from the top
        // of the box.
        if (second.isEmpty()) {
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, first);
        } else {
            p.drawText(QRectF(box.left(), box.top(), box.width(), fm.lineSpacing()), Qt::AlignLeft, first);
            p.drawText(QRectF(box.left(), box.top() + fm.lineSpacing(), box.width(), fm.lineSpacing()),
                       Qt::AlignLeft, second);
        }
    }

private:
    QString m_count;
    QString m_title;
};

class DangerRow final : public MenuRow
{
public:
    DangerRow(QAction *action, const QString &text, QWidget *parent)
        : MenuRow(action, parent)
        , m_text(text)
    {
        // The action in openProfileMenu carries the same object name, so a search by name has to
        // ask for the wanted type as well.
        setObjectName(QStringLiteral("profile-exit"));
        setFont(Tx::body().withSize(14).font());
        setFixedHeight(36);
        // 37 is the left edge of the text in paintEvent. This is a minimum only: the menu can make
        // the row as wide as its other entries.
        setMinimumWidth(int(QFontMetricsF(font()).horizontalAdvance(text)) + 37 + 24);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        MenuRow::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Lined up with the menu's own entries: icon centred at 16, text from 37.
        paintShellGlyph(p, ShellGlyph::Power, QRectF(7, (height() - 18) / 2.0, 18, 18), Pal::danger());
        p.setFont(font());
        p.setPen(Pal::danger());
        p.drawText(QRectF(37, 0, width() - 37 - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

// One line: the root, the section and the trail, cut with an ellipsis at its maximum width.
class Breadcrumb final : public QWidget
{
public:
    explicit Breadcrumb(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("breadcrumb"));
        // The layout may squeeze the line below its size hint, down to minimumSizeHint, but does
        // not stretch it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setFixedHeight(24);
    }
    void setParts(const QStringList &given, int maxWidth)
    {
        // A page that opens another of the same title ("Details" from "Details") names it once.
        QStringList parts;
        // Only neighbours are compared: the parts X, A, A, B, A become X, A, B, A.
        for (const QString &part : given)
            if (parts.isEmpty() || parts.constLast() != part)
                parts << part;
        // Compared after the repeats are folded. TopBar::refresh comes here at each controller
        // change, and most often an equal trail needs no new layout or repaint.
        if (parts == m_parts && maxWidth == m_max)
            return;
        m_parts = parts;
        m_max = maxWidth;
        // The tooltip keeps the whole trail, including the pages that runs() folds away.
        setToolTip(text());
        updateGeometry();
        update();
    }
    QString text() const { return m_parts.join(QStringLiteral(" / ")); }
    // The line after runs() has folded it. The painter may still cut the end with an ellipsis, and
    // that cut does not appear here.
    QString shown() const
    {
        QString out;
        for (const TextRun &run : runs())
            out += run.text;
        return out;
    }
    QSize sizeHint() const override
    {
        // The 2 px are the same allowance that runs() makes in its fitting test, so a line that
        // passes the test also gets the width it needs.
        return {std::min(m_max, int(std::ceil(runsSize(runs()).width())) + 2), 24};
    }
    // Lets the layout squeeze a long line down to 80 px; a line shorter than that keeps its full
    // width.
    QSize minimumSizeHint() const override { return {std::min(sizeHint().width(), 80), 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintRuns(p, QRectF(rect()), runs(), Qt::AlignLeft | Qt::AlignVCenter, Overflow::Elide);
    }

private:
    std::vector<TextRun> runsOf(const QStringList &parts) const
    {
        std::vector<TextRun> out;
        const QFont grey = Tx::body().withSize(14).font();
        const QFont strong = Tx::bodyStrong().withSize(14).font();
        for (int i = 0; i < parts.size(); ++i) {
            // The first part carries its own separator, so the second gets none and later ones are
            // preceded by one: X, A, B becomes "X / ", "A", " / ", "B". When runs() has dropped
            // the root, the section comes first and takes this grey style.
            if (i == 0) {
                out.push_back({parts[i] + QStringLiteral(" / "), grey, Pal::muted()});
                continue;
            }
            if (i > 1)
                out.push_back({QStringLiteral(" / "), grey, Pal::muted()});
            out.push_back({parts[i], strong, Pal::ink()});
        }
        return out;
    }
    // Where the line is too long, the pages between the section and the page shown give way first
    // (one "…" stands for them), so the page's own name stays whole; the end is cut only after that.
    std::vector<TextRun> runs() const
    {
        QStringList parts = m_parts;
        const auto fits = [this](const QStringList &p) { return runsSize(runsOf(p)).width() + 2 <= m_max; };
        // X, S, A, B, C that is too long becomes X, S, …, B, C and then X, S, …, C. The first pass
        // swaps a page for the mark and keeps the length; each later pass shortens the list, so
        // the loop ends.
        while (!fits(parts)) {
            const bool folded = parts.size() > 2 && parts[2] == QStringLiteral("…");
            const qsizetype first = folded ? 3 : 2;
            // The last part is the page shown and is not folded. With X, S, A the index 2 is
            // already the last, so there is nothing to give way.
            if (first >= parts.size() - 1)
                break;
            parts.removeAt(first);
            if (!folded)
                parts.insert(2, QStringLiteral("…"));
        }
        // Still too long: the root goes before the section and the page.
        if (!fits(parts) && parts.size() > 2)
            parts.removeFirst();
        return runsOf(parts);
    }

    QStringList m_parts;
    int m_max = 260;
};

// The controller may be null: the menu button then does nothing and the breadcrumb stays empty.
// The callbacks in actions are optional too and are tested when they are called. The child widgets
// belong to the bar through Qt's parent link.
TopBar::TopBar(ShellController *shell, GlobalSearch::SearchFn search, GlobalSearch::OpenFn onHit,
               TopBarActions actions, QWidget *parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_actions(std::move(actions))
    , m_menuToggle(new ShellIconBtn(
          ShellGlyph::Menu, QString(), QStringLiteral("menu-toggle"),
          [this] {
              if (m_shell)
                  m_shell->toggleMenu();
          },
          this))
    , m_breadcrumb(new Breadcrumb(this))
    , m_demoBadge(
          new TextLine(QString(), Tx::captionStrong().withSize(11).withColor(toneText(Tone::Warning)), this))
    , m_search(new GlobalSearch(std::move(search), std::move(onHit), 260, this))
    , m_branch(new Chip(ShellGlyph::Domain, QStringLiteral("branch-chip"), this))
    , m_onlineState(new OnlineState(this))
    , m_bell(new IconBtn(Glyph::Bell, orv::tr("top.notifications"),
                         {.key = QStringLiteral("bell"), .onPressed = [this] { openBell(); }}, this))
    , m_lock(new ShellIconBtn(
          ShellGlyph::Lock, orv::tr("nav.lock") + QStringLiteral(" (Ctrl+L)"), QStringLiteral("top-lock"),
          [this] {
              if (m_actions.lock)
                  m_actions.lock();
          },
          this))
    , m_firmChip(new Chip(ShellGlyph::Business, QStringLiteral("firm-chip"), this))
    , m_profile(new ProfileAnchor(this))
{
    setObjectName(QStringLiteral("top-bar"));
    // The branch, the online state and the bar's buttons are read at a glance: a toast keeps off the bar.
    setProperty("orvToastKeepsClear", true);
    setFixedHeight(ShellLayout::kTopBarHeight);
    m_demoBadge->setObjectName(QStringLiteral("demo-badge"));
    m_demoBadge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_demoBox = padded(m_demoBadge, QMargins(8, 0, 8, 0), this);
    m_demoBox->setObjectName(QStringLiteral("demo-box"));
    // A plain QWidget paints a style sheet background only with this attribute. The #demo-box
    // selector keeps the style off the label inside.
    m_demoBox->setAttribute(Qt::WA_StyledBackground, true);
    m_demoBox->setStyleSheet(QStringLiteral("#demo-box { background: %1; border-radius: 6px; }")
                                 .arg(toneSoft(Tone::Warning).name()));
    m_demoBox->setFixedHeight(24);
    m_demoBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_demoBox->hide();
    // A fixed label that opens nothing, which is why no click is connected and why fit() can drop
    // it first.
    static_cast<Chip *>(m_branch)->setContent(orv::tr("c.shell.mainBranch"), false, false);
    connect(static_cast<Chip *>(m_firmChip), &QAbstractButton::clicked, this, [this] { openFirmMenu(); });
    connect(static_cast<ProfileAnchor *>(m_profile), &QAbstractButton::clicked, this,
            [this] { openProfileMenu(); });

    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 leaves free the row of pixels where paintEvent draws the dividing
    // line.
    row->setContentsMargins(Space::kL, 0, Space::kXl, 1);
    row->setSpacing(Space::kM);
    row->addWidget(m_menuToggle);
    row->addWidget(m_breadcrumb, 0);
    row->addWidget(m_demoBox);
    row->addSpacing(Space::kS);
    row->addWidget(m_search);
    // Takes up the spare width, which keeps the search on the left and the chips and buttons on
    // the right.
    row->addStretch(1);
    row->addWidget(m_branch);
    row->addWidget(padded(m_onlineState, QMargins(4, 0, 4, 0), this));
    row->addWidget(m_bell);
    row->addWidget(m_lock);
    row->addWidget(m_firmChip);
    row->addWidget(m_profile);

    if (shell)
        connect(shell, &ShellController::changed, this, &TopBar::refresh);
    // The starting state goes through the same setters as later updates, which fills the online
    // text, hides the firm chip and sets the placeholder initials. refresh() comes last because
    // its fit() measures these widgets.
    setOnline(true);
    setUser(std::nullopt);
    setFirms({}, std::nullopt);
    refresh();
}

TopBar::~TopBar()
{
    // The menu is a child of the bar; it is closed here, before the base class deletes the
    // children.
    if (m_openMenu)
        m_openMenu->close();
}

// Known roles get a translated name; any other role shows the user's position text as it came.
// Without a user the result is empty.
QString TopBar::roleText(const std::optional<UserInfo> &user)
{
    if (!user)
        return {};
    const QString role = user->role();
    if (role == u"accountant")
        return orv::tr("c.role.accountant");
    if (role == u"cashier")
        return orv::tr("c.role.cashier");
    if (role == u"director")
        return orv::tr("c.role.director");
    if (role == u"super_admin")
        return orv::tr("c.role.admin");
    return user->position;
}

int TopBar::taskBadge(const std::vector<DashTask> &tasks)
{
    // The badge counts what the bell lists: a task is something to do whatever count it carries.
    return int(tasks.size());
}

// Takes the width of the window, not of the bar: it selects the layout, while fit() compares
// against the bar's own width. An unchanged value returns early, so a change of height alone costs
// nothing.
void TopBar::setWindowWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    refresh();
}

void TopBar::setDemo(bool demo)
{
    m_demo = demo;
    refresh();
}

void TopBar::setOnline(bool online)
{
    m_online = online;
    static_cast<OnlineState *>(m_onlineState)->setOnline(online);
}

// No chosen id means all firms. An id that is not in the list is shown the same way, both on the
// chip and in the firm menu.
void TopBar::setFirms(const QList<FirmInfo> &firms, std::optional<qint64> chosen)
{
    m_firms = firms;
    m_chosenFirm = chosen;
    refreshFirm();
}

void TopBar::setUser(const std::optional<UserInfo> &user)
{
    m_user = user;
    refreshProfile();
}

// Changes the badge at once; a bell menu that is already open keeps the rows it was built with.
void TopBar::setTasks(std::vector<DashTask> tasks)
{
    m_tasks = std::move(tasks);
    m_bell->setBadge(taskBadge(m_tasks));
}

int TopBar::bellBadge() const
{
    return m_bell->badge().value_or(0);
}

QString TopBar::breadcrumbText() const
{
    return m_breadcrumb->text();
}

QString TopBar::breadcrumbShown() const
{
    return m_breadcrumb->shown();
}

// Brings the widgets up to date with the controller and the window width. fit() must stay last,
// since the new texts and limits change the widths it measures.
void TopBar::refresh()
{
    const ShellLayout::TopBarLayout layout = ShellLayout::topBar(m_width);
    if (m_shell) {
        const bool wide = m_shell->wide();
        // The glyph and the tooltip tell what a press will do: with the menu wide it offers to
        // close it.
        m_menuToggle->setGlyph(wide ? ShellGlyph::MenuOpen : ShellGlyph::Menu);
        const QString tip = orv::tr(wide ? "nav.close.menu" : "nav.open");
        m_menuToggle->setToolTip(tip);
        m_menuToggle->setAccessibleName(tip);
        QStringList parts{orv::tr("top.root"), Nav::byId(m_shell->section()).label()};
        parts += m_shell->trail(m_shell->section());
        m_breadcrumb->setParts(parts, layout.breadcrumbMax);
    }
    // Set outside the controller branch so the limit holds without one; requiredWidth() also
    // clamps the breadcrumb to it.
    m_breadcrumb->setMaximumWidth(layout.breadcrumbMax);
    m_demoBox->setVisible(m_demo);
    m_demoBadge->setText(orv::tr(layout.demoKey));
    m_search->setFieldWidth(layout.searchWidth);
    fit();
}

void TopBar::fit()
{
    // The window width decides first. When the bar itself (beside a wide rail) still has too little
    // room for the breadcrumb, the branch chip (it has no action) goes, then the profile's name.
    const ShellLayout::TopBarLayout layout = ShellLayout::topBar(m_width);
    // Each run starts again from what the window width allows, so a chip or a name dropped earlier
    // comes back once there is room.
    m_branch->setVisible(layout.branchChip);
    m_showName = layout.profileName;
    refreshProfile();
    // Without a layout or a width there is nothing to measure against. The this-> is needed
    // because the local variable named layout hides the method.
    if (!this->layout() || width() <= 0)
        return;
    // Measured again after each step. If everything needs 1000 px and the chip with its gap takes
    // 120, a bar of 900 loses only the chip (880 fits), while a bar of 850 loses the profile's
    // name too.
    const auto fits = [this] { return requiredWidth() <= width(); };
    // isHidden() tells whether the chip itself was hidden; isVisible() would also be false
    // whenever the bar is not on screen.
    if (!fits() && !m_branch->isHidden())
        m_branch->setVisible(false);
    if (!fits() && m_showName) {
        m_showName = false;
        refreshProfile();
    }
}

// The width the row would need for the widgets now shown. The bar must already have its layout,
// which fit() checks before calling.
int TopBar::requiredWidth() const
{
    // Measured here rather than read from the layout, whose cache lags behind a change of visibility.
    const QLayout *row = layout();
    const QMargins margins = row->contentsMargins();
    int total = margins.left() + margins.right();
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (QWidget *w = item->widget()) {
            if (w->isHidden())
                continue;
            // The size hint held within the widget's limits, so a widget of fixed width counts
            // with that width whatever its hint says.
            total += std::clamp(w->sizeHint().width(), w->minimumWidth(), w->maximumWidth());
            ++shown;
        } else if (QSpacerItem *spacer = item->spacerItem()) {
            total += spacer->sizeHint().width();
        }
    }
    // Gaps count only between shown widgets: eight of them with a spacing of 10 add 70. The max
    // keeps the sum right when none is shown.
    return total + row->spacing() * std::max(0, shown - 1);
}

// The bar can change width while the window does not, for instance beside a rail that widens, so
// the fitting runs here as well as in refresh().
void TopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fit();
}

// No firms hide the chip, a single firm is named without a menu, and two or more turn the chip
// into a button with an arrow.
void TopBar::refreshFirm()
{
    auto *chip = static_cast<Chip *>(m_firmChip);
    if (m_firms.isEmpty()) {
        chip->hide();
        return;
    }
    chip->show();
    if (m_firms.size() == 1) {
        chip->setContent(m_firms.front().name, false, false);
        chip->setToolTip(orv::tr("acc.firm.label"));
        return;
    }
    // Starts as "all firms" and is replaced only by a match. With firms 3 and 7, a choice of 7
    // shows that firm's name; a choice of 9, or none, keeps "all firms".
    QString name = orv::tr("acc.firm.all");
    for (const FirmInfo &firm : m_firms)
        if (m_chosenFirm && firm.id == *m_chosenFirm)
            name = firm.name;
    chip->setContent(name, true, true);
    chip->setToolTip(orv::tr("acc.firm.hint"));
}

// Reads m_showName, which fit() decides, so it runs both when the user changes and when the room
// does.
void TopBar::refreshProfile()
{
    const bool showName = m_showName;
    const QString initials = m_user ? m_user->initials() : QString(QChar(UserInfo::kInitialsPlaceholder));
    static_cast<ProfileAnchor *>(m_profile)->setContent(initials, m_user ? m_user->fullName : QString(),
                                                        roleText(m_user), showName);
}

// Shows a menu the caller has just built and returns it without waiting for a choice, as
// QMenu::popup does not block. The menu opens 6 px below the anchor and starts left px before its
// left edge: with a bell at x 900 and left 260 it starts at 640.
QMenu *TopBar::popup(QMenu *menu, QWidget *anchor, int left)
{
    // The earlier menu is closed before the slot is overwritten, so at most one of these menus is
    // open.
    if (m_openMenu)
        m_openMenu->close();
    // The menu is freed once closed. Qt does this through deleteLater, so a handler that closes
    // its own menu can still return through it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_openMenu = menu;
    menu->popup(anchor->mapToGlobal(QPoint(-left, anchor->height() + 6)));
    return menu;
}

QMenu *TopBar::openBell()
{
    // Pressing the bell again closes its open menu.
    if (m_openMenu && m_openMenu->objectName() == u"bell-menu") {
        m_openMenu->close();
        return nullptr;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("bell-menu"));
    QAction *heading = menu->addAction(orv::tr("dash.tasks"));
    // A disabled entry serves as the menu's title: it can be read but not chosen.
    heading->setEnabled(false);
    if (m_tasks.empty()) {
        QAction *empty = menu->addAction(orv::tr("top.notifications.empty"));
        empty->setObjectName(QStringLiteral("bell-empty"));
        empty->setEnabled(false);
    }
    int index = 0;
    for (const DashTask &task : m_tasks) {
        // The menu is the parent, so the task actions go when it does.
        auto *action = new QWidgetAction(menu);
        action->setObjectName(QStringLiteral("bell-task-") + QString::number(index++));
        action->setText(task.title);
        action->setDefaultWidget(new TaskRow(action, task, menu));
        // The handler gets its own copies of the section and the filter: task refers into m_tasks,
        // which setTasks can replace while the menu is open.
        const QString section = sectionOf(task.screen);
        const ShellFilter filter = task.filter;
        connect(action, &QAction::triggered, this, [this, menu, section, filter] {
            // The click lands on the row widget and not on the menu, so the menu has to be closed
            // by hand.
            menu->close();
            // After the menu's own event: opening a section may rebuild what holds the menu.
            QTimer::singleShot(0, this, [this, section, filter] {
                if (m_shell)
                    m_shell->open(section, filter);
            });
        });
        menu->addAction(action);
    }
    return popup(menu, m_bell, 260);
}

QMenu *TopBar::openFirmMenu()
{
    // With fewer than two firms there is nothing to choose, as the chip also shows by being hidden
    // or disabled.
    if (m_firms.size() < 2)
        return nullptr;
    if (m_openMenu && m_openMenu->objectName() == u"firm-menu") {
        m_openMenu->close();
        return nullptr;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("firm-menu"));
    // Shared by the entries below. An empty id stands for all firms.
    const auto choose = [this, menu](std::optional<qint64> id) {
        menu->close();
        QTimer::singleShot(0, this, [this, id] {
            // m_chosenFirm is not written here: the chip's name and the check marks follow once
            // setFirms brings the new choice.
            if (m_actions.selectFirm)
                m_actions.selectFirm(id);
        });
    };
    QAction *all = menu->addAction(orv::tr("acc.firm.all"));
    all->setObjectName(QStringLiteral("firm-all"));
    all->setCheckable(true);
    // Also checked when the chosen id is not in the list, in step with the name refreshFirm() puts
    // on the chip.
    all->setChecked(!m_chosenFirm || std::none_of(m_firms.begin(), m_firms.end(),
                                                  [&](const FirmInfo &f) { return f.id == *m_chosenFirm; }));
    connect(all, &QAction::triggered, this, [choose] { choose(std::nullopt); });
    for (const FirmInfo &firm : m_firms) {
        QAction *action = menu->addAction(firm.name);
        action->setObjectName(QStringLiteral("firm-") + QString::number(firm.id));
        action->setCheckable(true);
        // An empty choice equals no id, so no firm is checked then.
        action->setChecked(m_chosenFirm == firm.id);
        // Copied for the handler, since firm refers into m_firms and setFirms can replace that
        // list.
        const qint64 id = firm.id;
        connect(action, &QAction::triggered, this, [choose, id] { choose(id); });
    }
    return popup(menu, m_firmChip, 0);
}

QMenu *TopBar::openProfileMenu()
{
    if (m_openMenu && m_openMenu->objectName() == u"profile-menu-list") {
        m_openMenu->close();
        return nullptr;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("profile-menu-list"));
    // Closes the menu and runs the step on a later turn, so a step that replaces the screen does
    // not run inside the menu's own event. The bar is the timer's context: if it is deleted first,
    // the step is dropped.
    const auto later = [this, menu](std::function<void()> step) {
        menu->close();
        QTimer::singleShot(0, this, std::move(step));
    };

    QAction *settings = menu->addAction(shellIcon(ShellGlyph::Tune, Pal::muted()), orv::tr("nav.settings"));
    settings->setObjectName(QStringLiteral("profile-settings"));
    connect(settings, &QAction::triggered, this, [this, later] {
        later([this] {
            if (m_shell)
                m_shell->open(QStringLiteral("settings"));
        });
    });

    auto *langs = menu->addMenu(shellIcon(ShellGlyph::Language, Pal::muted()),
                                orv::tr("set.lang") + QStringLiteral(": ") + label(L10n::lang()));
    // The submenu and the entry that opens it are separate objects; both get the name, so either
    // can be looked up.
    langs->setObjectName(QStringLiteral("profile-lang"));
    langs->menuAction()->setObjectName(QStringLiteral("profile-lang"));
    for (AppLang lang : {AppLang::Uz, AppLang::Ru, AppLang::En}) {
        QAction *action = langs->addAction(label(lang));
        action->setObjectName(QStringLiteral("profile-lang-") + code(lang));
        action->setCheckable(true);
        const bool current = lang == L10n::lang();
        action->setChecked(current);
        // The language in use is shown checked but cannot be chosen, which avoids a rebuild that
        // would change nothing.
        action->setEnabled(!current);
        // The switch rebuilds the whole screen, this menu with it: it runs after the menu's event.
        connect(action, &QAction::triggered, qApp, [lang, menu] {
            menu->close();
            // The application is the context here, not the bar, so the switch still runs if the
            // bar is deleted before the timer fires.
            QTimer::singleShot(0, qApp, [lang] { L10n::setLang(lang); });
        });
    }

    QAction *lock = menu->addAction(shellIcon(ShellGlyph::Lock, Pal::muted()), orv::tr("nav.lock"));
    lock->setObjectName(QStringLiteral("profile-lock"));
    connect(lock, &QAction::triggered, this, [this, later] {
        later([this] {
            if (m_actions.lock)
                m_actions.lock();
        });
    });
    menu->addSeparator();
    QAction *logout = menu->addAction(shellIcon(ShellGlyph::Logout, Pal::muted()), orv::tr("nav.logout"));
    logout->setObjectName(QStringLiteral("profile-logout"));
    // Logging out and exiting ask for confirmation first; locking, above, acts without a question.
    connect(logout, &QAction::triggered, this, [this, later] { later([this] { logoutAsked(); }); });

    auto *exit = new QWidgetAction(menu);
    exit->setObjectName(QStringLiteral("profile-exit"));
    exit->setText(orv::tr("nav.exit"));
    exit->setDefaultWidget(new DangerRow(exit, orv::tr("nav.exit"), menu));
    connect(exit, &QAction::triggered, this, [this, later] { later([this] { exitAsked(); }); });
    menu->addAction(exit);
    return popup(menu, m_profile, 120);
}

void TopBar::logoutAsked()
{
    // This method is not a coroutine and cannot await the answer, so the task is handed to spawn.
    spawn(confirmLogout(), "logout confirmation");
}

void TopBar::exitAsked()
{
    spawn(confirmExit(), "exit confirmation");
}

QCoro::Task<> TopBar::confirmLogout()
{
    // The bar may be deleted while the question is open. This pointer lives in the coroutine's own
    // frame, so it can still be read after the wait, and it is null if the bar has gone.
    const QPointer<TopBar> self(this);
    const bool yes = co_await confirmDialog(this, orv::tr("nav.logout"), orv::tr("set.logout.confirm"),
                                            orv::tr("nav.logout"));
    // The order matters: m_actions is a member, so self has to be tested before it is touched.
    if (self && yes && m_actions.logout)
        m_actions.logout();
}

QCoro::Task<> TopBar::confirmExit()
{
    const QPointer<TopBar> self(this);
    const bool yes = co_await confirmDialog(this, orv::tr("nav.exit"), orv::tr("set.exit.confirm"),
                                            orv::tr("nav.exit"), true);
    // The same guard as in confirmLogout: the bar must still exist before its callback is read.
    if (self && yes && m_actions.exit)
        m_actions.exit();
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Pal::white());
    // Falls in the 1 px bottom margin of the row, so the child widgets do not cover the line.
    p.fillRect(QRect(0, height() - 1, width(), 1), Pal::line());
}

} // namespace orv
