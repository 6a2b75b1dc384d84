/*
 * Drives a list page: keeps the current query, loads it and shows the outcome in the toolbar,
 * table and footer. Filter, search and period changes edit a copy of the query and hand it to
 * `setQuery`, which starts `reload`. `reload` and its callbacks set the loading, error and
 * signature fields, and `showState` draws from them. The table arrives through `installTable`;
 * until then `showState` does nothing. A controller and its page point at each other, and each
 * clears the other's pointer when it goes.
 */
#include "widgets/list/data_list_page.h"

#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/book_watch.h"
#include "widgets/empty_state.h"
#include "widgets/error_state.h"
#include "widgets/layout_kit.h"
#include "widgets/list/list_footer.h"
#include "widgets/list/list_toolbar.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/progress_line.h"
#include "widgets/skeleton_rows.h"
#include "widgets/stale_banner.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// `showState` also stores -1, which matches none of these, to have the placeholder set again.
enum PlaceholderKind { kNone = 0, kSkeleton, kError, kEmpty };

// Deleted later, not at once: the retry callback of the stale banner leads to `showState`, which
// retires that same banner while its own call is still running.
void retirePageWidget(QWidget *w)
{
    if (!w)
        return;
    w->hide();
    w->deleteLater();
}

ListQuery withDates(ListQuery q, const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    q.from = from;
    q.to = to;
    return q;
}

} // namespace

// The page's options hold a raw pointer to the controller, and the page's destructor reads through
// it, so it is cleared here.
DataListController::~DataListController()
{
    if (m_page && m_page->options().controller == this)
        m_page->m_opts.controller = nullptr;
}

QCoro::Task<> DataListController::refresh()
{
    // Without a page the caller still gets a task to await, one that does nothing.
    if (!m_page)
        return []() -> QCoro::Task<> { co_return; }();
    return m_page->reload();
}

void DataListController::setFilter(const QString &key, const std::optional<QString> &value)
{
    if (m_page)
        m_page->setFilter(key, value);
}

void DataListController::apply(const ListApply &changes)
{
    if (m_page)
        m_page->apply(changes);
}

// Stacks toolbar, progress strip, banner slot and footer in the panel. No load starts here; the
// first one waits for `showEvent`. The query starts from `m_opts.initial`, since `options` has
// been moved from by then.
DataListPageBase::DataListPageBase(const KitEnv &env, DataListOptions options, QWidget *parent)
    : QWidget(parent)
    , m_opts(std::move(options))
    , m_env(env)
    , m_q(m_opts.initial)
    , m_debounce(new QTimer(this))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("data-list-page"));
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchDebounce);
    connect(m_debounce, &QTimer::timeout, this, [this] { searchNow(m_pendingSearch); });

    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Space::kXl);

    auto *content = new QWidget;
    m_panelColumn = lay::column(content, 0);
    m_toolbar = new ListToolbar(this);
    m_panelColumn->addWidget(m_toolbar);
    m_progressStrip = new QWidget(content);
    // The strip keeps its height while the line in it is hidden, so the table does not jump when a
    // load starts or ends.
    m_progressStrip->setFixedHeight(ProgressLine::kHeight);
    m_progress = new ProgressLine(m_progressStrip);
    m_progress->hide();
    auto *stripColumn = lay::column(m_progressStrip);
    stripColumn->addWidget(m_progress);
    m_panelColumn->addWidget(m_progressStrip);
    m_bannerSlot = new QWidget(content);
    auto *bannerColumn = new QVBoxLayout(m_bannerSlot);
    bannerColumn->setContentsMargins(Space::kXl, Space::kXs, Space::kXl, Space::kM);
    m_bannerSlot->hide();
    m_panelColumn->addWidget(m_bannerSlot);
    m_footer = new ListFooter(this);
    m_panelColumn->addWidget(m_footer);

    m_panel = new Panel(content);
    m_panel->setObjectName(QStringLiteral("list-panel"));
    m_column->addWidget(m_panel, 1);

    m_toolbar->setSearchText(m_q.search);
    attach();
    followBooks(this, m_env, m_opts.books, [this] { spawn(reload(), "read a list again"); });
    if (m_opts.sectionKeys && m_env.bindKeys)
        m_env.bindKeys(this);
    // "Today" left open over the firm's midnight becomes the new day's, shown at once when in view.
    FirmDayWatch::follow(this, [this](const QDate &) {
        // Before the first show nothing needs rolling here, as `reload` does it too. On a hidden
        // page the query already has the new dates, and only the load waits for the next show.
        if (!m_started || !rollPeriod())
            return;
        if (isVisible())
            startReload();
        else
            m_reloadOnShow = true;
    });
}

DataListPageBase::~DataListPageBase()
{
    // Another page may have attached to the same controller since; its link must stay.
    if (m_opts.controller && m_opts.controller->m_page == this)
        m_opts.controller->m_page = nullptr;
}

void DataListPageBase::attach()
{
    if (m_opts.controller)
        m_opts.controller->m_page = this;
}

void DataListPageBase::installTable(OrvTableBase *table)
{
    m_table = table;
    m_table->setTotalsLabels(orv::tr("list.pageTotal"), orv::tr("list.grandTotal"));
    // Between the banner and the footer, filling the rest of the panel.
    m_panelColumn->insertWidget(m_panelColumn->indexOf(m_footer), m_table, 1);
    keepRoomForRows();
}

void DataListPageBase::keepRoomForRows()
{
    // On a page that scrolls, the table keeps room for a screenful of rows and the page scrolls
    // above it in a short window; elsewhere it takes what its screen leaves it.
    if (m_table)
        m_table->setRoomRows(lay::onScrollingPage(this) ? kRoomRows : 1);
}

void DataListPageBase::setSearchDebounce(std::chrono::milliseconds delay)
{
    m_debounce->setInterval(delay);
}

void DataListPageBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asked again here because the page may have been put on a scrolling page after the table was
    // installed.
    keepRoomForRows();
    if (m_started) {
        // Coming back to a page does not load it again unless the day changed while it was hidden.
        if (m_reloadOnShow) {
            m_reloadOnShow = false;
            startReload();
        }
        return;
    }
    // Set before the timer fires, so a second show in between does not queue another first load.
    m_started = true;
    // After the first frame, and only while the page still exists (the timer dies with it).
    QTimer::singleShot(0, this, [this] { firstLoad(); });
}

void DataListPageBase::firstLoad()
{
    // An apply() that came before may already have set a period: it wins over the page's preset.
    if (m_opts.period && !m_period) {
        // The day is kept beside the period so `rollPeriod` can tell when the preset is out of
        // date. `setListKey` clears the period and comes through here again, which gives the new
        // list its preset.
        m_periodDay = m_env.todayDate();
        m_period = Period::of(*m_opts.period, m_periodDay);
        m_q = withDates(m_q, m_period->from, m_period->to);
    }
    startReload();
}

// Moves a preset period on to the current day and returns true only if the query changed; loading
// is left to the caller. A one-day period set on 4 March has `m_periodDay` 4 March, so on 5 March
// its dates are worked out anew. Custom dates and the whole range do not depend on the day.
bool DataListPageBase::rollPeriod()
{
    if (!m_period || m_period->preset == PeriodPreset::Custom || m_period->preset == PeriodPreset::All)
        return false;
    const QDate today = m_env.todayDate();
    if (today == m_periodDay)
        return false;
    m_periodDay = today;
    m_period = Period::of(m_period->preset, today);
    m_q = withDates(m_q, m_period->from, m_period->to);
    // The old page number may not exist in the new dates.
    m_q.page = 1;
    return true;
}

void DataListPageBase::startReload()
{
    spawn(reload(), "list load");
}

// Only compared with `m_shownSig`, to tell whether the rows on screen answer the query about to be
// loaded.
QString DataListPageBase::signature(const ListQuery &query)
{
    QString out;
    for (const auto &[key, value] : query.toQuery()) {
        if (!out.isEmpty())
            out += u'&';
        out += key + u'=' + value;
    }
    return out;
}

// Decides the wording of the empty state. Blank filter values and a search of spaces count as no
// filter; dates and `params` are not looked at.
bool DataListPageBase::isFiltered() const
{
    if (!m_q.search.trimmed().isEmpty())
        return true;
    for (const auto &[key, value] : m_q.filters) {
        if (value.isEmpty())
            continue;
        bool initial = false;
        for (const auto &[k, v] : m_opts.initial.filters) {
            if (v == value) {
                initial = true;
                break;
            }
        }
        if (!initial)
            return true;
    }
    return false;
}

// An ordinary function, not a coroutine: the state is updated and drawn before the caller gets the
// task, so the loading view shows at once.
QCoro::Task<> DataListPageBase::reload()
{
    // A read again after the firm's midnight (F5, a write elsewhere) asks for the new day.
    rollPeriod();
    m_reloadOnShow = false;
    // Copied after `rollPeriod`, so this load keeps its own query whatever changes while it runs.
    const ListQuery query = m_q;
    const QString sig = signature(query);
    m_loading = true;
    m_error = nullptr;
    bool dropped = false;
    // Rows of another query are dropped and the skeleton takes their place; a refresh of the same
    // query keeps its rows under the progress line. `hasPage` must be asked before `dropPage`,
    // since `dropped` tells `showState` to refill the table.
    if (m_shownSig != sig) {
        dropped = hasPage();
        dropPage();
        m_shownSig.reset();
    }
    showState(dropped);

    return m_loads.run([this, query] { return fetch(query); },
                       [this, sig](const std::function<void()> &keep) {
                           // Comes first, because `showState` draws from the page through
                           // `hasPage` and `pageInfo`.
                           keep();
                           m_loading = false;
                           m_shownSig = sig;
                           m_loadedAt = Clock::current().now();
                           showState(true);
                           if (m_env.reachable)
                               m_env.reachable();
                           loaded();
                       },
                       [this](const std::exception_ptr &failure) {
                           // Rows already shown and their load time stay, so `showState` can put
                           // the banner above them; without rows the error fills the table.
                           m_loading = false;
                           m_error = failure;
                           showState(false);
                       });
}

// Takes the query as given, page number included; callers that change what is listed set `page` to
// 1 first.
void DataListPageBase::setQuery(const ListQuery &query)
{
    m_q = query;
    startReload();
}

void DataListPageBase::setFilter(const QString &key, const std::optional<QString> &value)
{
    // No value is stored as an empty one, which `isFiltered` passes over. A key without a matching
    // definition goes to `filters`.
    const QString v = value.value_or(QString());
    bool param = false;
    for (const ListFilter &f : m_opts.filters) {
        if (f.key == key) {
            param = f.param;
            break;
        }
    }
    ListQuery q = m_q;
    (param ? q.params : q.filters).insert(key, v);
    q.page = 1;
    setQuery(q);
}

// Gathers all changes in one copy of the query, so one load follows. Later steps win: given
// filters are laid over a replaced set, and explicit dates over a preset period.
void DataListPageBase::apply(const ListApply &changes)
{
    ListQuery q = m_q;
    q.page = 1;
    // Only filters, params and search go back to their initial values; dates and page size stay.
    if (changes.replace) {
        q.filters = m_opts.initial.filters;
        q.params = m_opts.initial.params;
        if (!changes.search) {
            cancelPendingSearch();
            m_toolbar->setSearchText(m_opts.initial.search);
            q.search = m_opts.initial.search;
        }
    }
    if (changes.filters) {
        for (const auto &[key, value] : *changes.filters) {
            bool param = false;
            for (const ListFilter &f : m_opts.filters) {
                if (f.key == key) {
                    param = f.param;
                    break;
                }
            }
            (param ? q.params : q.filters).insert(key, value);
        }
    }
    if (changes.params) {
        for (const auto &[key, value] : *changes.params)
            q.params.insert(key, value);
    }
    if (changes.search) {
        // A typed search still waiting on the timer would otherwise run later and overwrite this
        // one.
        cancelPendingSearch();
        m_toolbar->setSearchText(*changes.search);
        q.search = *changes.search;
    }
    if (changes.period) {
        m_periodDay = m_env.todayDate();
        m_period = Period::of(*changes.period, m_periodDay);
        q = withDates(q, m_period->from, m_period->to);
    }
    if (changes.from || changes.to) {
        // A single date stands for both ends: with only `to` set to 5 March, the list covers 5
        // March alone.
        const QDate from = changes.from.value_or(changes.to.value_or(QDate()));
        const QDate to = changes.to.value_or(from);
        m_period = Period::custom(from, to);
        q = withDates(q, from, to);
    }
    setQuery(q);
}

void DataListPageBase::setFilters(std::vector<ListFilter> filters)
{
    // No load starts; the definitions decide where later filter values go, `params` or `filters`.
    m_opts.filters = std::move(filters);
    m_toolbar->setFilters(m_opts.filters);
}

void DataListPageBase::resetFilters()
{
    cancelPendingSearch();
    m_toolbar->setSearchText(QString());
    // Dates and page size are carried over, so clearing the filters leaves the chosen period
    // alone.
    ListQuery q = m_opts.initial;
    q.from = m_q.from;
    q.to = m_q.to;
    q.perPage = m_q.perPage;
    setQuery(q);
}

void DataListPageBase::setPeriod(const Period &period)
{
    m_period = period;
    m_periodDay = m_env.todayDate();
    ListQuery q = withDates(m_q, period.from, period.to);
    q.page = 1;
    setQuery(q);
}

void DataListPageBase::searchTyped(const QString &text)
{
    m_pendingSearch = text;
    // Starting the timer again restarts its wait, so only the last text of a burst of typing is
    // loaded.
    m_debounce->start();
}

void DataListPageBase::searchNow(const QString &text)
{
    // A direct call also stops the waiting timer, so an older text cannot follow this one.
    cancelPendingSearch();
    ListQuery q = m_q;
    q.search = text;
    q.page = 1;
    setQuery(q);
}

void DataListPageBase::cancelPendingSearch()
{
    m_debounce->stop();
}

void DataListPageBase::focusSearch()
{
    QLineEdit *box = m_toolbar->searchBox();
    box->setFocus(Qt::ShortcutFocusReason);
    box->selectAll();
}

void DataListPageBase::setListKey(const QString &key)
{
    if (key == m_opts.key)
        return;
    m_opts.key = key;
    cancelPendingSearch();
    m_q = m_opts.initial;
    m_period.reset();
    m_error = nullptr;
    // Two lists can have equal queries, so the old signature must not vouch for the new list's
    // rows.
    m_shownSig.reset();
    m_loadedAt.reset();
    // Loads of the old list still under way are dropped.
    m_loads.drop();
    m_loading = true;
    dropPage();
    m_toolbar->setSearchText(m_q.search);
    showState(true);
    // A page not yet shown leaves this to its first show.
    if (m_started)
        firstLoad();
}

// With only a start date, `from` and `to` are both that day; with only an end date, `from` is left
// out.
Json DataListPageBase::exportParams() const
{
    Json params = m_q.toExportParams();
    if (m_opts.exportDates && (m_q.from || m_q.to)) {
        if (m_q.from)
            params["from"] = Fmt::iso(*m_q.from).toStdString();
        params["to"] = Fmt::iso(m_q.to ? *m_q.to : *m_q.from).toStdString();
    }
    // Added last, so an extra value replaces one of the same name from the query.
    if (m_opts.exportExtra.is_object()) {
        for (const auto &[key, value] : m_opts.exportExtra.items())
            params[key] = value;
    }
    return params;
}

QWidget *DataListPageBase::makePlaceholder()
{
    switch (m_placeholderKind) {
    case kSkeleton:
        return new SkeletonRows(9, m_env.rowHeightPx());
    case kError:
        // The callbacks check `self`, so one that runs after the page has gone does nothing.
        return new ErrorState(m_error, [self = QPointer(this)] {
            if (self)
                self->startReload();
        });
    case kEmpty:
        return new EmptyState(isFiltered(), m_opts.emptyText, [self = QPointer(this)] {
            if (self)
                self->resetFilters();
        });
    default:
        return nullptr;
    }
}

// With rows on hand no placeholder shows, even after a failed refresh; the banner tells of that. A
// page of zero rows gets the error state instead, which is why the banner asks for `rows > 0`.
void DataListPageBase::setPlaceholderKind()
{
    const PageInfo info = pageInfo();
    int kind = kNone;
    if (!hasPage())
        kind = m_error ? kError : kSkeleton;
    else if (info.rows == 0)
        kind = m_error ? kError : kEmpty;
    // The empty state's title depends on the query, the error state on the error: both are made again
    // when those change.
    const bool same = kind == m_placeholderKind && (kind != kError || m_placeholderError == m_error) &&
                      kind != kEmpty;
    if (same)
        return;
    m_placeholderKind = kind;
    m_placeholderError = m_error;
    m_table->setPlaceholder(makePlaceholder());
}

// With `pageChanged` the header and table are built anew; otherwise the rows stay and only what
// surrounds them is brought up to date.
void DataListPageBase::showState(bool pageChanged)
{
    if (!m_table)
        return;
    const bool has = hasPage();
    const int rows = pageInfo().rows;

    if (pageChanged) {
        QWidget *header = buildHeader();
        retirePageWidget(m_headerView);
        m_headerView = header;
        if (m_headerView)
            m_column->insertWidget(0, m_headerView);
        m_table->setRowHeight(m_env.rowHeightPx());
        fillTable();
        // One page that holds every row: its totals are the grand totals, shown once.
        m_table->setShowPageTotals(pageInfo().total > rows);
        m_table->setShowTotals(m_opts.showTotals && rows > 0);
        // The table has just been refilled, so the placeholder is set again even if its kind is
        // the same.
        m_placeholderKind = -1;
    } else {
        m_table->setShowTotals(m_opts.showTotals && rows > 0);
    }
    setPlaceholderKind();

    // Without a page the skeleton already shows that a load is running.
    m_progress->setVisible(m_loading && has);

    const bool stale = m_error && has && rows > 0;
    // The banner is kept while the error is the same object, so drawing again does not replace it.
    if (stale && m_bannerError != m_error) {
        retirePageWidget(m_banner);
        m_banner = new StaleBanner(m_error, m_loadedAt, [self = QPointer(this)] {
            if (self)
                self->startReload();
        });
        m_bannerSlot->layout()->addWidget(m_banner);
        m_bannerError = m_error;
    } else if (!stale && m_banner) {
        retirePageWidget(m_banner);
        // Cleared so the next call does not retire a widget already due for deletion.
        m_banner = nullptr;
        m_bannerError = nullptr;
    }
    m_bannerSlot->setVisible(stale);

    m_toolbar->sync();
    m_footer->sync();
    // Sent last, when table, banner, toolbar and footer all match the new state.
    Q_EMIT rendered();
}

QWidget *totalMoneyCell(const Money &amount, bool grand, bool isSigned)
{
    // The page row keeps the money style's own weight; only the grand total is set to 700.
    TextStyle style = Tx::tnum(Tx::money());
    if (grand)
        style = style.withWeight(700);
    return new MoneyText(amount, {.style = style, .isSigned = isSigned, .align = Qt::AlignRight | Qt::AlignVCenter});
}

} // namespace orv
