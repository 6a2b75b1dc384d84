/*
 * Builds a two-part settings page: a menu of the allowed sections and, beside it, the widget of
 * the chosen one. The choice is kept as an id in m_current, and a menu click, a shell filter and a
 * session change all end in rebuild(). That method first replaces an id that may not be shown,
 * then redraws the menu, then swaps the section if its id differs from the one on screen. Sections
 * are created on demand and deleted when replaced, so anything a section must keep has to live
 * outside its widget.
 */
#include "screens/settings/settings_screen.h"

#include "api/models/capabilities.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "screens/settings/about_section.h"
#include "screens/settings/cashboxes_section.h"
#include "screens/settings/categories_section.h"
#include "screens/settings/click_section.h"
#include "screens/settings/devices_section.h"
#include "screens/settings/general_section.h"
#include "screens/settings/paydays_section.h"
#include "screens/settings/pin_section.h"
#include "screens/settings/roles_section.h"
#include "screens/settings/sessions_section.h"
#include "screens/settings/start_section.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "shell/shell_glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/page_header.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

// One item of the settings menu: its icon and label, tinted when current.
class SettingsMenuItem final : public QAbstractButton
{
public:
    SettingsMenuItem(const SettingsItem &item, bool current, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(item.icon)
        , m_current(current)
    {
        setObjectName(QStringLiteral("settings-") + item.id);
        setText(orv::tr(item.labelKey));
        setCursor(Qt::PointingHandCursor);
        // A label too long for one line wraps onto a second one instead of being cut.
        const QFontMetrics metrics(Tx::bodyStrong().font());
        // Measured in the strong style whether or not the item is current, so the height is the
        // same in both states and the menu does not shift when the choice moves. A label of
        // exactly 196 px stays on one line; 197 px makes the item 56 high instead of 40.
        m_twoLines = metrics.horizontalAdvance(text()) > kTextWidth;
        setFixedHeight(m_twoLines ? 56 : 40);
        setFocusPolicy(Qt::TabFocus);
    }

    static constexpr int kTextWidth = 196;

    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override { return {236, m_twoLines ? 56 : 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The painted box is inset by 4 px at the sides, so the icon runs from 14 to 34 px and the
        // text starts 44 px from the item's left edge.
        const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
        if (m_current || underMouse()) {
            QPainterPath path;
            path.addRoundedRect(box, 8, 8);
            p.fillPath(path, m_current ? Pal::accentSoft() : Pal::hover());
        }
        const QColor ink = m_current ? Pal::accent() : Pal::ink();
        paintShellGlyph(p, m_icon, QRectF(box.left() + 10, box.center().y() - 10, 20, 20), m_current ? Pal::accent() : Pal::muted());
        TextStyle style = m_current ? Tx::bodyStrong() : Tx::body();
        p.setFont(style.font());
        p.setPen(ink);
        const QRectF textBox(box.left() + 40, box.top(), kTextWidth, box.height());
        if (m_twoLines)
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
        else
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, kTextWidth));
    }
    void enterEvent(QEnterEvent *event) override
    {
        // The highlight is read from underMouse() while painting, so entering and leaving have to
        // ask for a repaint.
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    ShellGlyph m_icon;
    bool m_current;
    bool m_twoLines = false;
};

// The menu's bordered panel.
class SettingsMenuPanel final : public QFrame
{
public:
    explicit SettingsMenuPanel(QWidget *parent)
        : QFrame(parent)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the one-pixel pen on pixel centres, which keeps the border
        // sharp and inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, Pal::white());
        p.setPen(QPen(Pal::line(), 1));
        p.drawPath(path);
    }
};

} // namespace

SettingsScreen::SettingsScreen(Services &services, ShellController *shell, SettingsHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("settings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    column->setSpacing(Space::kXl);
    column->addWidget(new PageHeader(orv::tr("nav.settings"), orv::tr("set.subtitle"), {}, nullptr, this));

    auto *row = new QHBoxLayout;
    row->setSpacing(Space::kXxl);
    auto *panel = new SettingsMenuPanel(this);
    panel->setFixedWidth(260);
    auto *panelColumn = new QVBoxLayout(panel);
    // One pixel at each side keeps the menu off the border, which the panel paints underneath its
    // children.
    panelColumn->setContentsMargins(1, 8, 1, 8);
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *menuHost = new QWidget(scroll);
    menuHost->setObjectName(QStringLiteral("settings-menu"));
    m_menu = new QVBoxLayout(menuHost);
    m_menu->setContentsMargins(Space::kXs, 0, Space::kXs, 0);
    m_menu->setSpacing(Space::kXxs);
    // setWidget() turns on the host's background fill, so the fill has to be switched off after
    // this call; the panel's own white then shows through.
    scroll->setWidget(menuHost);
    scroll->viewport()->setAutoFillBackground(false);
    menuHost->setAutoFillBackground(false);
    panelColumn->addWidget(scroll);
    row->addWidget(panel);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("settings-area"));
    m_area = lay::column(area);
    row->addWidget(area, 1);
    column->addLayout(row, 1);

    // Read before the first rebuild(), so a requested section is the first one built, rather than
    // the general one being built and replaced at once.
    takeFilter();
    rebuild();
    if (m_services.session)
        connect(m_services.session, &SessionController::changed, this, [this] { rebuild(); });
    if (m_shell)
        connect(m_shell, &ShellController::changed, this, [this] {
            // A shell change without a filter for this screen leaves the menu and the section
            // alone.
            if (m_shell && m_shell->hasFilter(QStringLiteral("settings"))) {
                takeFilter();
                rebuild();
            }
        });
}

SettingsScreen::~SettingsScreen() = default;

// Stores the requested id as it comes, visible or not. A rebuild() has to follow, since that is
// where the id is checked and the page drawn.
void SettingsScreen::takeFilter()
{
    if (!m_shell)
        return;
    const std::optional<ShellFilter> filter = m_shell->takeFilter(QStringLiteral("settings"));
    if (!filter)
        return;
    if (const QString *section = filter->find(QStringLiteral("section")); section && !section->isNull())
        m_current = *section;
}

// Works out the menu from the current capabilities on each call, so nothing has to be invalidated
// when they change. The security item needs both its capability and its hook; the audit item is
// dropped afterwards if its hook is empty. Without a session, default capabilities decide.
std::vector<SettingsItem> SettingsScreen::items() const
{
    Capabilities none;
    const Capabilities &caps = m_services.session ? m_services.session->caps() : none;
    SettingsGates gates{PackCaps::securityOn(caps), PackCaps::auditView(caps)};
    gates.securityOn = gates.securityOn && bool(m_hooks.securitySection);
    std::vector<SettingsItem> out = visibleSettingsItems(caps, gates);
    if (!m_hooks.auditSection)
        out.erase(std::remove_if(out.begin(), out.end(), [](const SettingsItem &i) { return i.id == u"audit"; }),
                  out.end());
    return out;
}

void SettingsScreen::choose(const QString &id)
{
    m_current = id;
    rebuild();
}

void SettingsScreen::rebuild()
{
    // Settled before anything is drawn, because the menu's highlight and the section below both
    // read m_current.
    m_current = shownSettingsSection(m_current, items());
    rebuildMenu();
    // A session change that leaves the choice as it was stops here, so the open section keeps its
    // scroll position and half-typed input.
    if (m_shownId == m_current && m_section)
        return;
    // The old section is hidden at once because it stays a child of the area until the event loop
    // deletes it. The delayed delete lets a call that started inside that section return first.
    if (m_section) {
        m_area->removeWidget(m_section);
        m_section->hide();
        m_section->deleteLater();
    }
    m_shownId = m_current;
    QWidget *view = buildSection(m_current);
    // These sections go into the area directly. The others are wrapped in a vertical scroll area,
    // with a stretch below that holds a short section at the top.
    const bool ownScroll = m_current == u"roles" || m_current == u"audit" || m_current == u"devices";
    if (ownScroll) {
        m_section = view;
    } else {
        auto *scroll = lay::scrollArea(nullptr, lay::ScrollBars::VerticalOnly);
        auto *holder = new QWidget;
        auto *col = new QVBoxLayout(holder);
        col->setContentsMargins(0, 0, Space::kM, Space::kXl);
        col->addWidget(view);
        col->addStretch(1);
        scroll->setWidget(holder);
        // The page's own colour shows behind the cards.
        scroll->viewport()->setAutoFillBackground(false);
        holder->setAutoFillBackground(false);
        m_section = scroll;
    }
    m_section->setObjectName(QStringLiteral("settings-section-") + m_current);
    m_area->addWidget(m_section);
    m_section->show();
}

void SettingsScreen::rebuildMenu()
{
    // An item's current state is fixed in its constructor, so moving the highlight means replacing
    // the buttons.
    lay::clear(m_menu);
    for (const SettingsItem &item : items()) {
        auto *button = new SettingsMenuItem(item, item.id == m_current, m_menu->parentWidget());
        const QString id = item.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { choose(id); });
        m_menu->addWidget(button);
    }
    m_menu->addStretch(1);
}

// Returns a widget without a parent; rebuild() hands it to a layout, which gives it one. The audit
// and security ids match only when their hook is set, and otherwise fall through to the general
// section like an unknown id.
QWidget *SettingsScreen::buildSection(const QString &id)
{
    Services &s = m_services;
    if (id == u"start")
        return new StartSection(s);
    if (id == u"accounts")
        return new CashboxesSection(s);
    if (id == u"categories")
        return new CategoriesSection(s);
    if (id == u"paydays")
        return new PayDaysSection(s);
    if (id == u"click")
        return new ClickSection(s);
    if (id == u"roles")
        return new RolesSection(s);
    if (id == u"devices")
        return new DevicesSection(s);
    if (id == u"audit" && m_hooks.auditSection)
        return m_hooks.auditSection(nullptr);
    if (id == u"pin")
        return new PinSection(s);
    if (id == u"security" && m_hooks.securitySection)
        return m_hooks.securitySection(nullptr);
    if (id == u"sessions")
        return new SessionsSection(s);
    if (id == u"about")
        return new AboutSection(s);
    return new GeneralSection(s, m_hooks.faceSettingsCard);
}

} // namespace orv
