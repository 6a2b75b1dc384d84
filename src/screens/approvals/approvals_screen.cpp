/*
 * Lists approval requests under tabs, one list at a time, and opens a request's page from a row or
 * from a filter left in the shell. Each loaded page may bring a summary and the kinds in its meta;
 * pageLoaded() stores them and queues rebuild(), which renews the subtitle, the tabs and the kind
 * filter. The list itself is replaced only when the effective tab changes. When a request's page
 * closes and reports a change, the list and the shell's summary are loaded again.
 */
#include "screens/approvals/approvals_screen.h"

#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "screens/approvals/approval_detail.h"
#include "screens/approvals/approvals_rules.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/page_header.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// The filter's kinds until the server has sent its own. Each is also the end of a text key, so
// "money.storno" is labelled by "b.appr.kind.money.storno"; a new entry needs such a text.
const char *const kBuiltInKinds[] = {"money.large_out", "money.storno", "period.unlock", "bank.requisites",
                                     "payroll.pay_batch"};

// Without a session this gives default capabilities, so callers need no null check of their own.
Capabilities approvalCaps(const Services &services)
{
    return services.session ? services.session->caps() : Capabilities();
}

QDateTime approvalsNow(const Services &services)
{
    return services.clock ? services.clock() : Clock::current().now();
}

} // namespace

ApprovalsScreen::ApprovalsScreen(Services &services, ShellController *shell, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("approvals"));
    auto *refresh = new IconBtn(Glyph::Refresh, orv::tr("btn.refresh") + QStringLiteral(" (F5)"),
                                {.key = QStringLiteral("appr-refresh"),
                                 .onPressed = [this] { spawn(this->refresh(), "refresh the approvals"); }});
    auto *header = new PageHeader(orv::tr("nav.approvals"), subtitle(), {refresh});
    m_header = header;
    // The refresh key belongs to the section around the screen, so the handler is registered
    // there, with this screen as its owner. It does the same as the header's button.
    if (SectionActions *keys = SectionActionsScope::maybeOf(parent))
        keys->onRefresh.set(this, [this] { spawn(this->refresh(), "refresh the approvals"); });

    m_tabRow = lay::row(nullptr, Space::kXl);
    auto *listBox = new QWidget;
    m_listColumn = lay::column(listBox);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    column->setSpacing(Space::kXl);
    column->addWidget(header);
    column->addLayout(m_tabRow);
    column->addWidget(listBox, 1);
    // Needs m_header, m_tabRow and m_listColumn, so it comes after they are made. It builds the
    // first list from the session's rights, as no summary has arrived yet.
    rebuild();

    if (m_shell)
        connect(m_shell, &ShellController::changed, this, &ApprovalsScreen::onShell);
    QPointer<ApprovalsScreen> self(this);
    // A filter may have been left in the shell before this screen existed, and no changed() signal
    // would come for it. The check is queued, so it runs after the constructor has finished.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->onShell();
    });
}

ApprovalsScreen::~ApprovalsScreen() = default;

bool ApprovalsScreen::canDecide() const
{
    // The summary from the server wins once it is known; until then the session's capability
    // answers, and a missing flag counts as no right.
    if (m_summary)
        return m_summary->canDecide;
    return approvalCaps(m_services).flag(QStringLiteral("approvals"), QStringLiteral("can_decide"), false);
}

QString ApprovalsScreen::effectiveTab() const
{
    // A chosen tab stays. Without a choice the default follows canDecide(), so it can move from
    // "mine" to "to_me" when the first summary grants the right.
    if (m_chosen)
        return *m_chosen;
    return canDecide() ? QStringLiteral("to_me") : QStringLiteral("mine");
}

// The order here is the order on screen. "mine" and "history" are in it for everyone, so the
// result is never empty and rebuild() may take its front().
std::vector<QString> ApprovalsScreen::offeredTabs() const
{
    std::vector<QString> tabs;
    if (canDecide())
        tabs.push_back(QStringLiteral("to_me"));
    tabs.push_back(QStringLiteral("mine"));
    tabs.push_back(QStringLiteral("history"));
    return tabs;
}

QString ApprovalsScreen::tabLabel(const QString &tab) const
{
    if (tab == u"to_me") {
        QString label = orv::tr("appr.tab.toMe");
        // With a summary this count is shown even when it is 0, as " (0)", while the "mine" tab
        // below leaves a zero out.
        if (m_summary)
            label += QStringLiteral(" (") + QString::number(m_summary->pendingToMe) + u')';
        return label;
    }
    if (tab == u"mine") {
        QString label = orv::tr("appr.tab.mine");
        if (m_summary && m_summary->minePending != 0)
            label += QStringLiteral(" (") + QString::number(m_summary->minePending) + u')';
        return label;
    }
    return orv::tr("appr.tab.history");
}

ListQuery ApprovalsScreen::queryFor(const QString &tab) const
{
    ListQuery q(1, 25);
    if (tab == u"to_me") {
        q.filters.insert(QStringLiteral("scope"), QStringLiteral("to_me"));
    } else if (tab == u"history") {
        // Someone who decides sees the history of all requests, others only that of their own. The
        // status list leaves out pending ones, which the other tabs cover.
        q.filters.insert(QStringLiteral("scope"), canDecide() ? QStringLiteral("all") : QStringLiteral("mine"));
        q.filters.insert(QStringLiteral("status"), QStringLiteral("approved,rejected,cancelled,expired"));
    } else {
        // No status is set here, so the user's own requests are asked for whether they are decided
        // or not.
        q.filters.insert(QStringLiteral("scope"), QStringLiteral("mine"));
    }
    return q;
}

QString ApprovalsScreen::subtitle() const
{
    const Capabilities caps = approvalCaps(m_services);
    // A role that decides nothing sees only its own requests here: say so, not how the firm's mode
    // is set.
    if (!canDecide())
        return orv::tr("appr.subtitle.mine");
    // Any mode other than "two_person", an absent one included, takes this branch.
    if (caps.option(QStringLiteral("approvals"), QStringLiteral("mode")) != u"two_person") {
        // Some requests (a month unlock) need a second person whatever the mode: while any waits, the
        // page must not say that nothing does.
        if (m_summary && (m_summary->pendingToMe > 0 || m_summary->minePending > 0))
            return orv::tr("appr.subtitle.waiting");
        return orv::tr("appr.subtitle.off");
    }
    const QString option = caps.option(QStringLiteral("approvals"), QStringLiteral("large_out_threshold"));
    // A missing threshold shows the dash. A text that does not parse as money is shown as a
    // default Money, not as the dash.
    const QString threshold =
        option.isEmpty() ? QStringLiteral("—") : Fmt::som(Money::tryParse(option).value_or(Money()));
    return orv::tr("appr.subtitle.on", {{"threshold", threshold}});
}

void ApprovalsScreen::chooseTab(const QString &tab)
{
    // Set before rebuild(), which reads it through effectiveTab().
    m_chosen = tab;
    rebuild();
}

void ApprovalsScreen::onShell()
{
    // The shell's changed() comes for other reasons too, so this leaves early unless the approvals
    // section is shown and a filter waits for it. The filter is taken only then, and stays in the
    // shell for a later call otherwise.
    if (!m_shell || m_shell->section() != QLatin1String("approvals") ||
        !m_shell->hasFilter(QStringLiteral("approvals")))
        return;
    const std::optional<ShellFilter> filter = m_shell->takeFilter(QStringLiteral("approvals"));
    if (!filter)
        return;
    // Asking for the tab that is already chosen does nothing, and a name outside the three known
    // tabs is ignored, so m_chosen holds only known names.
    if (const std::optional<QString> tab = filter->value(QStringLiteral("tab")); tab && tab != m_chosen) {
        if (*tab == u"to_me" || *tab == u"mine" || *tab == u"history")
            chooseTab(*tab);
    }
    if (const std::optional<QString> open = filter->value(QStringLiteral("open"))) {
        bool ok = false;
        const qint64 id = open->trimmed().toLongLong(&ok);
        // Accepts positive whole numbers only: " 17 " opens request 17, while "0" and "abc" open
        // nothing.
        if (ok && id > 0) {
            QPointer<ApprovalsScreen> self(this);
            // Queued, so the request's page is pushed after the shell has finished sending its
            // signal, and after a tab change made just above.
            QTimer::singleShot(0, this, [self, id] {
                if (self)
                    self->open(id);
            });
        }
    }
}

// Takes the extras that come with a page of rows. A page without a summary or kinds leaves the
// former values in place, and an empty kinds object counts as none, so the filter does not lose
// its options.
void ApprovalsScreen::pageLoaded(const Paged<Approval> &page)
{
    bool changed = false;
    const Json &summary = jr::at(page.meta, "summary");
    if (summary.is_object()) {
        m_summary = ApprovalsSummary::fromJson(summary);
        changed = true;
    }
    const Json &kinds = jr::at(page.meta, "kinds");
    if (kinds.is_object() && !kinds.empty()) {
        OrderedMap<QString> map;
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            map.insert(QString::fromStdString(it.key()), jr::textForm(it.value()));
        m_kinds = std::move(map);
        changed = true;
    }
    if (!changed)
        return;
    // The tab labels, the right to decide and the kind filter follow after the current load settles.
    QPointer<ApprovalsScreen> self(this);
    // rebuild() may delete the list, and this method is called by that list's load. Running it
    // directly could destroy the caller in the middle of its work.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->rebuild();
    });
}

// Brings the whole screen in line with m_chosen, m_summary and m_kinds, and can be called at any
// time after the constructor has made the layouts. The tabs are made anew on each call, because
// their labels contain the counts.
void ApprovalsScreen::rebuild()
{
    if (m_header)
        m_header->setSubtitle(subtitle());
    lay::clear(m_tabRow, {.detach = true});
    const std::vector<QString> offered = offeredTabs();
    const QString effective = effectiveTab();
    const bool offeredEffective = std::find(offered.begin(), offered.end(), effective) != offered.end();
    const QString shown = offeredEffective ? effective : offered.front();
    std::vector<std::pair<QString, QString>> items;
    for (const QString &t : offered)
        items.emplace_back(t, tabLabel(t));
    auto *tabs = new SegmentTabs<QString>(items, shown, [this](const QString &t) { chooseTab(t); });
    tabs->setObjectName(QStringLiteral("appr-tabs"));
    m_tabRow->addWidget(tabs);
    if (!canDecide()) {
        auto *hint = new PlainLabel(orv::tr("appr.hint.requester"), Tx::bodyMuted());
        hint->setObjectName(QStringLiteral("appr-hint"));
        hint->setWordWrap(true);
        // Caps the wrapped hint at about two lines, so a long translation cannot push the list
        // down.
        hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2 + 4);
        m_tabRow->addWidget(hint, 1);
    } else {
        m_tabRow->addStretch(1);
    }

    std::vector<std::pair<QString, QString>> kindOptions;
    // The server's kinds replace the built-in ones as a whole; the two sets are not merged.
    if (m_kinds) {
        for (const auto &[k, v] : *m_kinds)
            kindOptions.emplace_back(k, v);
    } else {
        for (const char *k : kBuiltInKinds)
            kindOptions.emplace_back(QString::fromLatin1(k), orv::tr(std::string("b.appr.kind.") + k));
    }
    std::vector<ListFilter> filters{{.key = QStringLiteral("kind"),
                                     .label = orv::tr("appr.col.kind"),
                                     .options = kindOptions,
                                     .allLabel = orv::tr("appr.kind.all"),
                                     .width = 220}};
    const QString listKey = QStringLiteral("appr-list-") + effective;
    // Keeping the list also ends the cycle of load, pageLoaded() and rebuild(): if each rebuild
    // made a new list, its load would queue the next rebuild.
    if (m_list && m_builtTab == effective) {
        // Same list: only the kind filter may have learned the server's kinds.
        m_list->setFilters(filters);
        return;
    }
    // The old list has to go before the new one is made, since both are attached to the same
    // m_controller.
    if (m_list) {
        m_listColumn->removeWidget(m_list);
        // Deleted now: the page detaches from the screen's controller as it goes.
        delete m_list;
        m_list = nullptr;
    }
    // Remembered so that the next rebuild() can tell a tab change from a mere update of labels and
    // filters.
    m_builtTab = effective;
    OrvApi *api = m_services.api;
    const QString emptyText = effective == u"to_me" ? orv::tr("appr.empty.toMe")
                              : effective == u"mine" ? orv::tr("appr.empty.mine")
                                                     : QString();
    // The query is fixed from the tab when the list is made. Taps lead to open(), and each loaded
    // page comes back through onLoaded into pageLoaded().
    m_list = new DataListPage<Approval>(
        kitEnvOf(m_services),
        [api](ListQuery q) { return api->approvals(std::move(q)); },
        [this](const DataListPage<Approval>::PageRef &) { return columns(); },
        {.title = tabLabel(shown),
         .initial = queryFor(effective),
         .filters = filters,
         .onTap = [this](const Approval &a) { open(a.id); },
         .controller = &m_controller,
         .searchHint = orv::tr("appr.search"),
         .emptyText = emptyText,
         .onLoaded = [this](const Paged<Approval> &page) { pageLoaded(page); },
         .sectionKeys = true,
         .key = listKey,
         .rowKey = [](const Approval &a) { return QStringLiteral("appr-row-") + QString::number(a.id); }});
    m_list->setObjectName(listKey);
    m_listColumn->addWidget(m_list, 1);
}

std::vector<Col<Approval>> ApprovalsScreen::columns() const
{
    // Read once for the whole set of columns, so the rows measure their time left from the same
    // moment.
    const QDateTime now = approvalsNow(m_services);
    std::vector<Col<Approval>> cols;
    cols.push_back({.title = orv::tr("appr.col.kind"),
                    .cell = [](const Approval &a) { return new TwoLine(oneLine(readableText(a.label())), oneLine(readableText(a.subject)), Tx::cell(), true); },
                    .flex = 5});
    cols.push_back({.title = orv::tr("appr.col.requester"),
                    .cell = [](const Approval &a) {
                        return new TwoLine(a.requestedBy && !a.requestedBy->name.isEmpty() ? oneLine(a.requestedBy->name)
                                                                                           : QStringLiteral("—"),
                                           a.requestedAt ? Fmt::dateTime(*a.requestedAt) : QString());
                    },
                    .flex = 3});
    cols.push_back({.title = orv::tr("appr.col.amount"),
                    .cell = [](const Approval &a) -> QWidget * {
                        // Checked before the amount is read, so a hidden amount is named as hidden
                        // instead of being shown as a figure. The tooltip explains it.
                        if (a.amountHidden) {
                            QWidget *w = cellMuted(orv::tr("appr.amount.hidden"));
                            w->setToolTip(orv::tr("appr.amount.hidden.tip"));
                            w->setObjectName(QStringLiteral("appr-hidden-") + QString::number(a.id));
                            return w;
                        }
                        return cellMoney(a.amount);
                    },
                    .flex = 1,
                    .width = 150,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("appr.col.reason"),
                    .cell = [](const Approval &a) -> QWidget * {
                        // A reason made of spaces counts as none, so the row shows the dash and
                        // not a blank cell.
                        if (a.reason.trimmed().isEmpty())
                            return cellText(QStringLiteral("—"));
                        auto *l = new PlainLabel(readableText(a.reason), Tx::cell());
                        l->setWordWrap(true);
                        // Keeps a long reason to about two lines, so that one request does not
                        // stretch its row far beyond the others.
                        l->setMaximumHeight(l->fontMetrics().lineSpacing() * 2 + 2);
                        return l;
                    },
                    .flex = 4});
    cols.push_back({.title = orv::tr("appr.col.due"),
                    .cell = [now](const Approval &a) -> QWidget * {
                        // The column has two meanings. A pending request shows the time left and
                        // its deadline in the warning colour; any other shows who decided it and
                        // when, with the dash if no decider is named.
                        if (a.status == ApprovalStatus::Pending)
                            return new TwoLine(approvalExpiry(a, now),
                                               a.expiresAt ? Fmt::dateTime(*a.expiresAt) : QString(),
                                               Tx::cell().withColor(toneText(Tone::Warning)));
                        return new TwoLine(a.decidedBy && !a.decidedBy->name.isEmpty() ? oneLine(a.decidedBy->name)
                                                                                       : QStringLiteral("—"),
                                           a.decidedAt ? Fmt::dateTime(*a.decidedAt) : QString());
                    },
                    .flex = 1,
                    .width = 150});
    cols.push_back({.title = orv::tr("appr.col.status"),
                    .cell = [](const Approval &a) {
                        const ApprovalLook look = approvalStatus(a.status);
                        auto *box = new QWidget;
                        auto *row = lay::row(box);
                        row->addWidget(new StatusPill(look.label, look.tone, false, true));
                        // The stretch takes up the spare width, so the pill stays at the left and
                        // is not drawn across the whole column.
                        row->addStretch(1);
                        return box;
                    },
                    .flex = 1,
                    .width = 150});
    return cols;
}

void ApprovalsScreen::open(qint64 id)
{
    spawn(runOpen(id), "open an approval");
}

QCoro::Task<> ApprovalsScreen::runOpen(qint64 id)
{
    QPointer<ApprovalsScreen> self(this);
    // Waits until the request's page closes. The value is the changed flag that its leave() passes
    // on, and closing without a value counts as no change.
    const std::optional<bool> changed =
        co_await pushPage<bool>(this, orv::tr("appr.detail"), new ApprovalDetailScreen(m_services, id));
    // The screen itself may have been destroyed while the request was open, so it is checked
    // before refresh() uses its members.
    if (self && changed.value_or(false))
        co_await refresh();
}

QCoro::Task<> ApprovalsScreen::refresh()
{
    QPointer<ApprovalsScreen> self(this);
    // The shell's summary is reloaded on its own and not waited for; only the list's refresh below
    // decides when this task ends. Without a shell the list is still refreshed.
    if (m_shell)
        if (std::optional<QCoro::Task<>> reloading = m_shell->approvalsChanged())
            spawn(std::move(*reloading), "reload the approvals summary");
    co_await m_controller.refresh();
}

} // namespace orv
