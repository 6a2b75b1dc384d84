/*
 * Puts together the main window's frame (rail, top bar, banners and a stack of sections) and keeps
 * it in step with the controller and the session. A change in either leads to rebuild, which hands
 * the visible sections to the rail, creates or drops section hosts, refreshes the banners and ends
 * in syncFrame. syncFrame picks the target widths and placeFrame applies the current ones, at once
 * or on each tick of a slide. Key presses come in through an application-wide filter and go to the
 * current section's actions. Tasks and approvals load in coroutines that check the screen still
 * exists before they touch it.
 */
#include "shell/shell_screen.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/nav.h"
#include "shell/nav_rail.h"
#include "shell/page_stack.h"
#include "shell/shell_banners.h"
#include "shell/shell_layout.h"
#include "shell/shell_scope.h"
#include "shell/top_bar.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/layout_kit.h"
#include "widgets/modal_place.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orv {

namespace {

// The focus is inside an editable text (where a plain letter is typing, not a shortcut).
bool editsText(const QWidget *focus)
{
    // The focus may sit on an inner part of an editor, so the parents are searched too. The
    // nearest editor decides: a read-only line edit answers false without a look further up. With
    // no focus widget the loop does not run and the answer is false.
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (const auto *line = qobject_cast<const QLineEdit *>(w))
            return !line->isReadOnly();
        if (const auto *text = qobject_cast<const QTextEdit *>(w))
            return !text->isReadOnly();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            return !plain->isReadOnly();
        if (qobject_cast<const QAbstractSpinBox *>(w))
            return true;
        if (const auto *combo = qobject_cast<const QComboBox *>(w))
            return combo->isEditable();
    }
    return false;
}

// The translucent dark layer over the content while the expanded rail covers it; a press closes the
// menu. It also draws the rail's soft shadow along its left edge.
class Scrim final : public QWidget
{
public:
    // railEdge is asked on every paint, so the shadow follows the rail while it slides.
    Scrim(std::function<void()> onPress, std::function<int()> railEdge, QWidget *parent)
        : QWidget(parent)
        , m_onPress(std::move(onPress))
        , m_railEdge(std::move(railEdge))
    {
        setObjectName(QStringLiteral("shell-scrim"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(15, 23, 42, 82));
        // The rail's soft shadow on the content it covers.
        const int edge = m_railEdge() - x();
        QLinearGradient shadow(edge, 0, edge + 14, 0);
        shadow.setColorAt(0, QColor(15, 23, 42, 60));
        shadow.setColorAt(1, QColor(15, 23, 42, 0));
        p.fillRect(QRect(edge, 0, 14, height()), shadow);
    }
    void mousePressEvent(QMouseEvent *) override
    {
        if (m_onPress)
            m_onPress();
    }

private:
    std::function<void()> m_onPress;
    std::function<int()> m_railEdge;
};

} // namespace

// Turns a search hit into the section to open and the filter to hand it. The screens named here
// get the record's id; all others get the typed text as "q".
std::pair<QString, ShellFilter> searchHitTarget(const SearchHit &hit, const QString &text)
{
    const QString id = QString::number(hit.id);
    if (hit.screen == u"money")
        return {QStringLiteral("money"), ShellFilter{{QStringLiteral("open"), id}}};
    if (hit.screen == u"customer_debt")
        return {QStringLiteral("customers"),
                ShellFilter{{QStringLiteral("open"), id}, {QStringLiteral("name"), hit.title}}};
    // A debt order leads to its customer, so the customer's id is used instead of the hit's own,
    // and the name comes from the subtitle rather than the title.
    if (hit.screen == u"debt_order")
        return {QStringLiteral("customers"),
                ShellFilter{{QStringLiteral("open"), QString::number(hit.customerId.value_or(0))},
                            {QStringLiteral("name"), hit.subtitle}}};
    if (hit.screen == u"supplier_debt")
        return {QStringLiteral("suppliers"), ShellFilter{{QStringLiteral("open"), id}}};
    if (hit.screen == u"payroll_history")
        return {QStringLiteral("payroll"),
                ShellFilter{{QStringLiteral("employee"), id}, {QStringLiteral("name"), hit.title}}};
    return {hit.section(), ShellFilter{{QStringLiteral("q"), text}}};
}

ShellScreen::ShellScreen(Services &services, ShellController &controller, SectionBuilder builder,
                         QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_session(*services.session)
    , m_controller(controller)
    , m_builder(std::move(builder))
    , m_rail(nullptr)
    , m_content(new QWidget(this))
    , m_column(lay::column(m_content, 0))
    , m_topBar(nullptr)
    , m_bannerBox(new QWidget(m_content))
    , m_sections(new QStackedWidget(m_content))
    , m_emptySection(new QWidget)
    , m_scrim(nullptr)
    , m_approvalsTimer(new QTimer(this))
    , m_slide(new QVariantAnimation(this))
    , m_exit([] { QCoreApplication::exit(0); })
{
    setObjectName(QStringLiteral("shell"));
    setFocusPolicy(Qt::StrongFocus);
    // Has to be in place before any section is built, since the pages inside look the controller
    // up through their parents.
    ShellScope::install(this, &m_controller);

    OrvApi *api = services.api;
    TopBarActions actions;
    actions.lock = [this] { m_session.lock(); };
    actions.logout = [this] { m_session.logout(); };
    actions.selectFirm = [this](std::optional<qint64> firm) { m_session.selectFirm(firm); };
    // Reads m_exit at the moment of use, so an action given later through setExitAction takes
    // effect.
    actions.exit = [this] {
        if (m_exit)
            m_exit();
    };
    m_topBar = new TopBar(
        &m_controller, [api](QString text) { return api->search(std::move(text)); },
        [this](const SearchHit &hit, const QString &text) { openSearchHit(hit, text); }, std::move(actions),
        m_content);
    m_topBar->setDemo(services.demo);

    auto *banners = new QVBoxLayout(m_bannerBox);
    banners->setContentsMargins(16, 10, 16, 0);
    banners->setSpacing(Space::kM);
    // Starts hidden; syncBanners shows it once it holds a banner.
    m_bannerBox->hide();

    m_column->addWidget(m_topBar);
    m_column->addWidget(m_bannerBox);
    m_column->addWidget(m_sections, 1);
    // The strip under the pages where a meeting's cards stand while they show: the page shrinks for
    // them, so they cover nothing of it.
    m_column->addWidget(new RoomBelow(m_content));
    m_emptySection->setObjectName(QStringLiteral("section-empty"));
    // The page shown when there is no section to show. The stack takes ownership of it here, as it
    // was made without a parent.
    m_sections->addWidget(m_emptySection);

    // A press only changes the controller's state; the frame follows when the controller reports
    // the change.
    m_scrim = new Scrim([this] { m_controller.setWide(false); },
                        [this] { return int(std::round(m_railWidth)); }, this);
    m_scrim->hide();
    m_rail = new NavRail(
        &m_controller, [this](const QString &id) { switchSection(id); }, [this] { m_session.lock(); }, this);

    m_slide->setDuration(ShellLayout::kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The animation runs over a fraction from 0 to 1, and syncFrame works out both the rail's
    // width and the content's start from it, so the two move together.
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &) { placeFrame(); });

    // Mounting: follow the controller, install the approvals reload, visit the current section, take
    // the keyboard, start the summary timer.
    connect(&m_controller, &ShellController::changed, this, &ShellScreen::onControllerChanged);
    connect(&m_controller, &ShellController::lastSentChanged, this, &ShellScreen::syncBanners);
    connect(&m_session, &SessionController::changed, this, &ShellScreen::rebuild);
    connect(&m_session, &SessionController::onlineChanged, m_topBar, &TopBar::setOnline);
    // Registered under this screen, because the function captures it; the destructor takes it back
    // with the same key.
    m_controller.setReloadApprovals(this, [this]() { return reloadApprovals(); });
    // Only visited sections get a host, so the starting section has to be entered before the first
    // rebuild.
    m_visited.insert(m_controller.section());
    // Installed on the application, so shortcuts work whichever widget of the window has the
    // focus.
    qApp->installEventFilter(this);
    m_approvalsTimer->setInterval(kApprovalsInterval);
    connect(m_approvalsTimer, &QTimer::timeout, this,
            [this] { spawn(reloadApprovals(), "approvals summary"); });
    m_approvalsTimer->start();

    m_topBar->setOnline(m_session.online());
    // The screen is not visible yet, so the frame takes its place without a slide.
    rebuild();
    syncFrame(false);

    // After the first frame: the bell's tasks, the approvals summary and the firm notifier.
    QTimer::singleShot(0, this, [this] {
        m_mounted = true;
        spawn(loadTasks(), "shell tasks");
        spawn(reloadApprovals(), "approvals summary");
        connect(&m_session, &SessionController::firmIdChanged, this, &ShellScreen::onFirmChanged);
    });
}

ShellScreen::~ShellScreen()
{
    // The connections are cut by hand, as QObject would cut them only in its own destructor, when
    // the members of this class are already gone and a late signal would still reach its slots.
    qApp->removeEventFilter(this);
    m_approvalsTimer->stop();
    m_controller.clearReloadApprovals(this);
    disconnect(&m_controller, nullptr, this, nullptr);
    disconnect(&m_session, nullptr, this, nullptr);
}

std::map<QString, ShellFilter> ShellScreen::resumeFilters() const
{
    std::map<QString, ShellFilter> out;
    for (const auto &[id, host] : m_hosts) {
        // Only sections that have a host, whose screen implements SectionResume and which return a
        // filter get an entry; the others are left out of the map.
        const auto *resume = host ? dynamic_cast<const SectionResume *>(host->screen()) : nullptr;
        if (!resume)
            continue;
        if (std::optional<ShellFilter> filter = resume->resumeFilter())
            out.emplace(id, std::move(*filter));
    }
    return out;
}

SectionHost *ShellScreen::host(const QString &id) const
{
    const auto it = m_hosts.find(id);
    return it == m_hosts.end() ? nullptr : it->second;
}

QWidget *ShellScreen::currentSection() const
{
    return m_sections->currentWidget();
}

bool ShellScreen::isWideLayout() const
{
    return ShellLayout::isWideLayout(width());
}

void ShellScreen::onControllerChanged()
{
    // Opening the approvals makes the "sent" notice needless, so it is dropped; the rebuild below
    // then removes its banner.
    if (m_controller.section() == u"approvals" && m_controller.lastSent())
        m_controller.setLastSent(std::nullopt);
    // Before the rebuild, because syncSections shows the empty page for a section that is not
    // marked as visited.
    m_visited.insert(m_controller.section());
    rebuild();
}

// Brings every part of the frame in line with the current capabilities, user and firm. It can run
// any number of times: existing hosts and banners are kept where they still apply.
void ShellScreen::rebuild()
{
    const Capabilities &caps = m_session.caps();
    const std::vector<const NavSection *> rows = Nav::visible(caps, m_session.canPriceSupplies());
    QStringList nextPhase;
    for (const NavSection *row : rows)
        if (Nav::isNextPhase(*row, caps))
            nextPhase << row->idText();
    m_rail->setRows(rows, nextPhase);
    syncSections(rows);
    m_topBar->setUser(m_session.user());
    QList<FirmInfo> firms = caps.security.firmList;
    m_topBar->setFirms(firms, m_session.firmId());
    syncBanners();
    syncFrame(true);
}

void ShellScreen::syncSections(const std::vector<const NavSection *> &rows)
{
    // A section the capabilities hide loses its page stack; it starts afresh when it comes back.
    for (auto it = m_hosts.begin(); it != m_hosts.end();) {
        const bool shown =
            std::any_of(rows.begin(), rows.end(), [&](const NavSection *r) { return r->id == it->first; });
        if (shown) {
            ++it;
            continue;
        }
        // Out of the stack and hidden at once, but destroyed only from the event loop, because the
        // change that hides the section may have come from code still running inside it. The id
        // stays in m_visited, so a returning section can be built again straight away.
        SectionHost *gone = it->second;
        m_sections->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
        m_buildOrder.removeAll(it->first);
        it = m_hosts.erase(it);
    }
    if (rows.empty()) {
        m_sections->setCurrentWidget(m_emptySection);
        return;
    }
    // Falls back to the first visible row when the controller's section is not among the rows.
    // That row may never have been visited, and then the empty page is shown instead of building
    // it unasked.
    const NavSection *target = rows.front();
    for (const NavSection *row : rows)
        if (row->id == m_controller.section())
            target = row;
    const QString id = target->idText();
    if (!m_visited.contains(id)) {
        m_sections->setCurrentWidget(m_emptySection);
        return;
    }
    SectionHost *current = host(id);
    if (!current) {
        // Hosts are built on the first visit and kept, so going back to a section finds its pages
        // as they were. m_buildOrder records the sequence for onFirmChanged.
        current = new SectionHost(*target, &m_controller, m_builder);
        m_hosts.emplace(id, current);
        m_buildOrder << id;
        m_sections->addWidget(current);
    }
    if (m_sections->currentWidget() != current)
        m_sections->setCurrentWidget(current);
}

void ShellScreen::syncBanners()
{
    const Capabilities &caps = m_session.caps();
    // The cast holds because the constructor gives m_bannerBox a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(m_bannerBox->layout());
    const bool contract = caps.contractOlderThan();
    // The banner gets its version only when it is made, so another version means a new banner. On
    // the first run the pointer is null and the delete does nothing.
    if (contract && (!m_contractBanner || m_contractShown != caps.contractVersion)) {
        delete m_contractBanner;
        m_contractBanner = new ContractBanner(caps.contractVersion, m_bannerBox);
        m_contractShown = caps.contractVersion;
        // Index 0 keeps this banner above the approval banner, whichever of them came first.
        layout->insertWidget(0, m_contractBanner);
    } else if (!contract && m_contractBanner) {
        delete m_contractBanner;
        m_contractBanner = nullptr;
    }
    const std::optional<PendingApproval> &sent = m_controller.lastSent();
    if (sent) {
        // A second approval sent while the banner shows replaces its contents instead of adding
        // another banner.
        if (m_approvalBanner) {
            m_approvalBanner->setPending(*sent);
        } else {
            m_approvalBanner = new ApprovalSentBanner(&m_controller, *sent, m_bannerBox);
            layout->addWidget(m_approvalBanner);
        }
    } else if (m_approvalBanner) {
        m_approvalBanner->hide();
        // Deleted later, as the request to remove the banner may come from the banner itself.
        m_approvalBanner->deleteLater();
        m_approvalBanner = nullptr;
    }
    // A hidden box takes no room in the column, so without banners its top margin of 10 leaves no
    // gap.
    m_bannerBox->setVisible(m_contractBanner || m_approvalBanner);
}

void ShellScreen::syncFrame(bool animate)
{
    const int w = width();
    const bool wide = m_controller.wide();
    m_rail->setWide(wide);
    m_rail->setOverlay(ShellLayout::railOverlays(wide, w));
    m_topBar->setWindowWidth(w);
    // In a window 1000 wide the expanded rail aims at 240 while the content stays at 68 under it;
    // at 1300 both aim at 240.
    const qreal railTarget = ShellLayout::railWidth(wide);
    const qreal startTarget = ShellLayout::contentStart(wide, w);
    // Nothing new to aim at, so the frame is only fitted to the present window size. A slide
    // already on its way to these targets goes on undisturbed.
    if (railTarget == m_railTarget && startTarget == m_startTarget) {
        placeFrame();
        return;
    }
    // Taken from the current position, not from the old target, so a menu toggled in the middle of
    // a slide turns back from where it is without a jump.
    const qreal railFrom = m_railWidth;
    const qreal startFrom = m_contentStart;
    m_railTarget = railTarget;
    m_startTarget = startTarget;
    m_slide->stop();
    if (!animate || !isVisible()) {
        m_railWidth = railTarget;
        m_contentStart = startTarget;
        placeFrame();
        return;
    }
    // The starting points are captured by the handler, so each slide needs its own. The earlier
    // handler has to go first, or it would keep writing positions worked out from old starting
    // points on every tick.
    disconnect(m_slide, &QVariantAnimation::valueChanged, this, nullptr);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this, railFrom, startFrom](const QVariant &v) {
        const qreal t = v.toReal();
        m_railWidth = railFrom + (m_railTarget - railFrom) * t;
        m_contentStart = startFrom + (m_startTarget - startFrom) * t;
        placeFrame();
    });
    m_slide->start();
    placeFrame();
}

void ShellScreen::placeFrame()
{
    const int w = width();
    const int h = height();
    const int start = int(std::round(m_contentStart));
    // The width is held at zero or more for windows narrower than the content's start.
    m_content->setGeometry(start, 0, std::max(0, w - start), h);
    const bool overlay = ShellLayout::railOverlays(m_controller.wide(), w);
    m_scrim->setVisible(overlay);
    if (overlay) {
        // Starts at the narrow rail's edge, where the content begins in this state: in a window
        // 1000 wide it covers 68 to 1000.
        m_scrim->setGeometry(ShellLayout::kRailNarrow, 0, std::max(0, w - ShellLayout::kRailNarrow), h);
        m_scrim->raise();
    }
    m_rail->setGeometry(0, 0, int(std::round(m_railWidth)), h);
    // Raised after the scrim, so the rail lies on top and presses on it do not reach the scrim,
    // which would close the menu.
    m_rail->raise();
    // The scrim's own geometry stays the same from tick to tick, so it has to be told to repaint
    // its shadow at the rail's new edge.
    if (overlay)
        m_scrim->update();
}

void ShellScreen::resizeEvent(QResizeEvent *)
{
    // Without a slide, so crossing the 1200 limit while resizing moves the content at once.
    syncFrame(false);
}

void ShellScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient backdrop(0, 0, 0, height());
    backdrop.setColorAt(0, Pal::page());
    backdrop.setColorAt(1, Pal::page().darker(103));
    p.fillRect(rect(), backdrop);
}

SectionHost *ShellScreen::currentHost() const
{
    // Null while the empty page shows, as that is a plain widget; the shortcuts that need a
    // section then do nothing.
    return qobject_cast<SectionHost *>(m_sections->currentWidget());
}

SectionActions *ShellScreen::currentActions() const
{
    SectionHost *h = currentHost();
    return h ? &h->actions() : nullptr;
}

void ShellScreen::switchSection(const QString &id)
{
    // Choosing the section that is already open goes back to its first page.
    if (id == m_controller.section())
        if (SectionHost *h = host(id))
            h->stack()->popToRoot();
    m_controller.open(id);
    // In a narrow window the expanded rail covers the content, so it closes once a choice is made.
    if (!isWideLayout() && m_controller.wide())
        m_controller.setWide(false);
}

void ShellScreen::openSearchHit(const SearchHit &hit, const QString &text)
{
    auto [section, filter] = searchHitTarget(hit, text);
    m_controller.open(section, std::move(filter));
}

void ShellScreen::setApprovalsInterval(std::chrono::milliseconds interval)
{
    m_approvalsTimer->setInterval(interval);
}

void ShellScreen::setMeetingsLive(bool live)
{
    m_rail->setMeetingsLive(live);
}

void ShellScreen::setExitAction(std::function<void()> exit)
{
    m_exit = std::move(exit);
}

void ShellScreen::onFirmChanged()
{
    // Every section that registered a refresh reloads once, in the order the sections were built.
    const QStringList order = m_buildOrder;
    for (const QString &id : order)
        if (SectionHost *h = host(id))
            h->actions().onRefresh();
    m_topBar->setFirms(m_session.caps().security.firmList, m_session.firmId());
    spawn(loadTasks(), "shell tasks");
}

QCoro::Task<> ShellScreen::loadTasks()
{
    // The screen may be destroyed while the request is under way. The guarded pointer lives in the
    // coroutine, so it can be checked after the wait, before any member is used.
    const QPointer<ShellScreen> self(this);
    OrvApi *api = m_services.api;
    try {
        Dashboard dashboard = co_await api->dashboard(std::nullopt);
        if (!self)
            co_return;
        m_tasks = std::move(dashboard.tasks);
        m_topBar->setTasks(m_tasks);
    } catch (...) {
        // The bell keeps its old list.
    }
}

QCoro::Task<> ShellScreen::reloadApprovals()
{
    const QPointer<ShellScreen> self(this);
    // Without the capability nothing is requested, and the summary is cleared so that no old
    // numbers stay behind.
    if (!m_session.caps().enabled(QStringLiteral("approvals"))) {
        m_controller.setApprovals(std::nullopt);
        co_return;
    }
    OrvApi *api = m_services.api;
    ShellController *controller = &m_controller;
    try {
        ApprovalsSummary summary = co_await api->approvalsSummary();
        if (!self)
            co_return;
        controller->setApprovals(summary);
    } catch (...) {
        // The summary keeps its old value.
    }
}

// Sees key presses before the widget they are meant for. Returning true ends the press here; false
// lets it travel on as usual.
bool ShellScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A held key acts once; its repeats go on to the focused widget.
    if (key->isAutoRepeat() || !isVisible())
        return false;
    // A dialog or a menu over the shell turns every shortcut off.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    // Qt first delivers a key press to the window object, which is no QWidget, and then to the
    // focused widget. Letting the first pass keeps one press from acting twice. Widgets in other
    // windows keep their keys.
    const auto *target = qobject_cast<const QWidget *>(watched);
    if (!target || target->window() != window())
        return false;
    return handleKey(key);
}

// Tries the shortcuts in order and returns true when the press is used up. A section shortcut
// whose action is not set falls through, so the focused widget still gets the key.
bool ShellScreen::handleKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Meta counts as well, so on macOS both Command and Control work.
    const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const int key = event->key();
    SectionActions *actions = currentActions();

    if (ctrl && key == Qt::Key_K) {
        m_topBar->search()->focusField();
        return true;
    }
    if (ctrl && key == Qt::Key_L) {
        m_session.lock();
        return true;
    }
    // One form per press of "new": while a form stands open in the section (a page that guards its
    // input), the key opens no second one over it.
    const bool overList = currentHost() && currentHost()->stack()->canPop() &&
                          dynamic_cast<PagePopGuard *>(currentHost()->stack()->top());
    if (ctrl && key == Qt::Key_N && actions && actions->onNew.isSet()) {
        // The key is used up even when the form is already open, so it does not end up in that
        // form.
        if (!overList)
            actions->onNew();
        return true;
    }
    if (ctrl && key == Qt::Key_F && actions && actions->onSearch.isSet()) {
        actions->onSearch();
        return true;
    }
    if (key == Qt::Key_F5 && actions && actions->onRefresh.isSet()) {
        actions->onRefresh();
        return true;
    }
    QWidget *focus = QApplication::focusWidget();
    // Plain N needs more care than Ctrl+N: it must not fire while the user is typing, nor together
    // with Alt. Shift is allowed.
    if (!ctrl && !(mods & Qt::AltModifier) && key == Qt::Key_N && !editsText(focus) && actions &&
        actions->onNew.isSet()) {
        if (!overList)
            actions->onNew();
        return true;
    }
    // Each press undoes one step: first it leaves a text field, then it closes the top page, then
    // the menu lying over the content. When none applies, the key goes on to the focused widget.
    if (key == Qt::Key_Escape) {
        if (editsText(focus)) {
            // focus is not null here, as editsText returns false for null.
            focus->clearFocus();
            return true;
        }
        if (SectionHost *h = currentHost(); h && h->stack()->canPop()) {
            h->stack()->maybePop();
            return true;
        }
        if (m_controller.wide() && !isWideLayout()) {
            m_controller.setWide(false);
            return true;
        }
    }
    return false;
}

} // namespace orv
