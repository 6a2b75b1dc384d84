/*
 * Shows the day close or the month lock under a header with a refresh button, two tabs and the
 * lock date. Tab clicks, shell filters and session changes end in rebuild, which makes a new
 * header each time but a new body just when the tab needs the other view. A refresh reloads the
 * view on display and reads the capabilities again for the header's date. The chosen day is
 * remembered here, outside the day view, so it outlives a switch to the months and back.
 */
#include "screens/close/close_screen.h"

#include "api/models/capabilities.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/close/close_rules.h"
#include "screens/close/day_close_view.h"
#include "screens/close/month_lock_view.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "widgets/book_watch.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// The subtitle's date: dd.MM.yyyy of a readable "locked_until", else none.
std::optional<QString> closeLockedUntil(const QString &option)
{
    if (option.isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> d = Fmt::parseDate(QStringView(option));
    // An unreadable date gives the same subtitle as no lock date.
    if (!d)
        return std::nullopt;
    return d->date().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// The column must exist before rebuild, which inserts the header and body into it. Both the shell
// and the session may be null; the screen then goes without their signals.
CloseScreen::CloseScreen(Services &services, ShellController *shell, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("close"));
    auto *content = new QWidget;
    m_column = lay::column(content, Space::kXl);
    auto *body = new PageBody(content, true);
    auto *outer = lay::column(this);
    outer->addWidget(body);
    rebuild();
    // A day's close and a month's checks stand on every posting.
    followBooks(this, kitEnvOf(services), everyBook(), [this] { refresh(); });
    if (m_shell)
        connect(m_shell, &ShellController::changed, this, &CloseScreen::onShell);
    if (services.session)
        connect(services.session, &SessionController::changed, this, [this] {
            // The header reads the capabilities' locked-until date.
            if (m_head)
                rebuild();
        });
    registerActions();
}

CloseScreen::~CloseScreen() = default;

DayCloseView *CloseScreen::dayView() const
{
    return m_day;
}

MonthLockView *CloseScreen::monthView() const
{
    return m_months;
}

void CloseScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    registerActions();
    // Done on the first show alone; later filters arrive through the shell's changed signal.
    if (!m_started) {
        m_started = true;
        // The capabilities were read at sign-in: a lock or an approved unlock since then (on another
        // screen, or by another user) has moved the lock date the header reads from them.
        spawn(readLockDate(), "read the lock date");
        QPointer<CloseScreen> self(this);
        // Runs once this show event is over, to pick up a filter set before the screen was there
        // to hear the shell's signal.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->onShell();
        });
    }
}

// The scope is looked up from the parent as it stands now. The constructor calls this, and each
// show calls it again, so a screen placed under another parent in between still finds its scope.
void CloseScreen::registerActions()
{
    SectionActions *keys = SectionActionsScope::maybeOf(parentWidget() ? parentWidget() : this);
    if (keys)
        keys->onRefresh.set(this, [this] { refresh(); });
}

// Just one of the two views exists at a time, so the hidden tab has nothing to reload; it is built
// afresh when chosen.
void CloseScreen::refresh()
{
    if (m_tab == QLatin1String("day") && m_day)
        spawn(m_day->reload(), "reload the day");
    else if (m_months)
        spawn(m_months->reload(), "reload the year");
    spawn(readLockDate(), "read the lock date again");
}

QCoro::Task<> CloseScreen::readLockDate()
{
    // The header's lock date comes with the capabilities, whose version does not follow a lock: they
    // are read again with the views, so the header and the year's banner show one lock.
    SessionController *session = m_services.session;
    if (!session)
        co_return;
    // The screen can be destroyed while the request runs, so after the await its members are
    // reached through this pointer alone.
    QPointer<CloseScreen> self(this);
    auto reading = session->refreshCapabilities();
    co_await std::move(reading);
    if (self && self->m_head)
        self->rebuild();
}

void CloseScreen::setTab(const QString &tab)
{
    // Choosing the current tab again must not rebuild the header for nothing.
    if (tab == m_tab)
        return;
    m_tab = tab;
    rebuild();
}

// A filter is taken just when the screen is visible and its section is current; otherwise it stays
// with the shell for a later call.
void CloseScreen::onShell()
{
    if (!m_shell || !isVisible() || m_shell->section() != QLatin1String("close") ||
        !m_shell->hasFilter(QStringLiteral("close")))
        return;
    const std::optional<ShellFilter> filter = m_shell->takeFilter(QStringLiteral("close"));
    if (!filter)
        return;
    const std::optional<QString> tab = filter->value(QStringLiteral("tab"));
    const std::optional<QString> date = filter->value(QStringLiteral("date"));
    QString next = m_tab;
    if (tab == QStringLiteral("months"))
        next = QStringLiteral("months");
    // A date outranks the tab, because just the day view can show it: "months" with a date opens
    // the day. An unreadable date still opens the day tab, on the day remembered before.
    if (tab == QStringLiteral("day") || date)
        next = QStringLiteral("day");
    if (date)
        if (const std::optional<QDate> d = parseIsoDay(*date))
            m_remembered = *d;
    // A newly built day view gets the remembered day through its constructor; one already on
    // display has to be told.
    if (next != m_tab) {
        m_tab = next;
        rebuild();
    } else if (m_day && m_remembered) {
        m_day->setInitial(m_remembered);
    }
}

// Safe to call repeatedly: the body, with whatever the user has entered in it, is kept while its
// tab stays the same.
void CloseScreen::rebuild()
{
    const auto replace = [this](QWidget *&slot, QWidget *next, int index) {
        if (slot) {
            m_column->removeWidget(slot);
            slot->hide();
            // Deletion waits for the event loop because the call may come from inside the old
            // header: a tab click runs setTab, which replaces the very tabs that are still
            // handling the click.
            slot->deleteLater();
        }
        slot = next;
        m_column->insertWidget(index, next);
    };

    const QString option = m_services.session ? m_services.session->caps().option(QStringLiteral("period_close"),
                                                                                     QStringLiteral("locked_until"))
                                              : QString();
    const std::optional<QString> until = closeLockedUntil(option);
    const QString subtitle = until ? orv::tr("close.subtitle.locked", {{"date", *until}}) : orv::tr("close.subtitle.none");
    auto *head = new QWidget;
    auto *headColumn = lay::column(head, Space::kL);
    QPointer<CloseScreen> self(this);
    auto *header = new PageHeader(orv::tr("nav.close"), subtitle,
                                  {new IconBtn(Glyph::Refresh, orv::tr("btn.refresh") + QStringLiteral(" (F5)"),
                                               {.key = QStringLiteral("close-refresh"), .onPressed = [self] {
                                                    if (self)
                                                        self->refresh();
                                                }})});
    header->setObjectName(QStringLiteral("close-header"));
    headColumn->addWidget(header);
    auto *tabsRow = new QHBoxLayout;
    tabsRow->setSpacing(Space::kXl);
    auto *tabs = new SegmentTabs<QString>(
        {{QStringLiteral("day"), orv::tr("close.tab.day")}, {QStringLiteral("months"), orv::tr("close.tab.months")}},
        m_tab, [self](const QString &tab) {
            if (self)
                self->setTab(tab);
        });
    tabs->setObjectName(QStringLiteral("close-tabs"));
    tabsRow->addWidget(tabs);
    auto *hint = new PlainLabel(orv::tr(m_tab == QLatin1String("day") ? "close.hint.day" : "close.hint.months"));
    hint->setTextStyle(Tx::bodyMuted());
    hint->setWordWrap(true);
    // Room for two lines and 2 px more: a line spacing of 20 gives 42.
    hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2 + 2);
    tabsRow->addWidget(hint, 1);
    headColumn->addLayout(tabsRow);
    replace(m_head, head, 0);

    // Without this test each capabilities update would throw away the open view and its state. It
    // works because the pointer of the view not on display is null.
    const bool bodyMatches = (m_tab == QLatin1String("day") && m_day) || (m_tab != QLatin1String("day") && m_months);
    if (bodyMatches)
        return;
    QWidget *next = nullptr;
    if (m_tab == QLatin1String("day")) {
        m_day = new DayCloseView(m_services, m_shell, m_remembered, [self](const QDate &d) {
            if (self)
                self->m_remembered = d;
        });
        // Cleared because replace is about to delete that view; refresh and the test above would
        // otherwise take it for a live one.
        m_months = nullptr;
        next = m_day;
    } else {
        m_months = new MonthLockView(m_services, m_shell);
        m_day = nullptr;
        next = m_months;
    }
    replace(m_body, next, 1);
}

} // namespace orv
