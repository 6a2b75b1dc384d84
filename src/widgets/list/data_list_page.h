#pragma once

#include "api/json.h"
#include "api/list_query.h"
#include "api/paged.h"
#include "widgets/kit_env.h"
#include "widgets/list/list_filter.h"
#include "widgets/list/orv_table.h"
#include "widgets/load_runner.h"
#include "widgets/period/period.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QVBoxLayout;

namespace orv {

class DataListPageBase;
class ListFooter;
class ListToolbar;
class Panel;
class ProgressLine;
class StaleBanner;

// The changes DataListController::apply makes at once; each is optional.
struct ListApply
{
    // Values by key: filters the page declares as parameters go to the query's params, the rest to its
    // filters; existing entries are kept.
    std::optional<OrderedMap<QString>> filters{};
    std::optional<QDate> from{};
    std::optional<PeriodPreset> period{};
    std::optional<QString> search{};
    std::optional<QDate> to{};
    // A drill from another section: the filters, parameters and search start again from the page's
    // initial query before these apply, so an earlier drill's filter does not stay.
    bool replace = false;
    // Parameters of the query that no filter of the toolbar shows (what the screen around the list
    // chose, so that an export names it too); an empty value is left out of the export.
    std::optional<OrderedMap<QString>> params{};
};

// The handle through which a screen acts on its list page: reload it after a change, set one filter, or
// apply filters, search, period and dates (one-shot filters from another section). A screen keeps one
// per list for its whole life; it does nothing while no page is attached.
class DataListController final
{
public:
    DataListController() = default;
    ~DataListController();
    DataListController(const DataListController &) = delete;
    DataListController &operator=(const DataListController &) = delete;

    bool isAttached() const { return !m_page.isNull(); }
    DataListPageBase *page() const { return m_page; }

    // Reloads the page; completes once the load was shown or dropped (at once without a page).
    QCoro::Task<> refresh();
    void setFilter(const QString &key, const std::optional<QString> &value);
    void apply(const ListApply &changes);

private:
    friend class DataListPageBase;
    QPointer<DataListPageBase> m_page;
};

// What a page shows of the answer now shown.
struct PageInfo
{
    qint64 page = 1;
    qint64 perPage = 25;
    qint64 total = 0;
    qint64 from = 0;
    qint64 to = 0;
    int rows = 0;
};

// The untyped settings of a list page (see DataListArgs for their meaning).
struct DataListOptions
{
    QString title;
    QString subtitle;
    std::optional<QString> exportReport;
    Json exportExtra = Json::object();
    bool exportDates = false;
    ListQuery initial;
    std::optional<PeriodPreset> period;
    std::vector<ListFilter> filters;
    std::vector<QWidget *> actions;
    DataListController *controller = nullptr;
    QString searchHint;
    bool showTotals = false;
    QString emptyText;
    bool sectionKeys = false;
    QString key;
    Books books{};
};

// The untyped part of the paged list page: it owns the query, the load runner, the loading,
// error and stale states, the toolbar and the footer; the typed adapter DataListPage<T> only fetches,
// keeps and shows the rows.
//
// Loading rule: only the newest load may change the page. A reload of the query whose rows are shown
// keeps them (with a thin progress bar, and a stale banner when it fails); any other change of the
// query (page, size, search, filter, period, dates) clears the rows first, so the rows of one query
// never stand under the toolbar of another.
class DataListPageBase : public QWidget
{
    Q_OBJECT
public:
    ~DataListPageBase() override;

    // The toolbar's search waits this long after the last keystroke.
    static constexpr std::chrono::milliseconds kSearchDebounce{350};
    // The rows a list keeps room for on a page that scrolls.
    static constexpr int kRoomRows = 10;

    const ListQuery &query() const { return m_q; }
    const std::optional<Period> &period() const { return m_period; }
    const DataListOptions &options() const { return m_opts; }
    const KitEnv &env() const { return m_env; }
    bool isLoading() const { return m_loading; }
    const std::exception_ptr &error() const { return m_error; }
    const std::optional<QDateTime> &loadedAt() const { return m_loadedAt; }
    // Loads started so far (and dropped); 0 at creation.
    quint64 generation() const { return m_loads.generation(); }
    virtual bool hasPage() const = 0;
    virtual PageInfo pageInfo() const = 0;
    // The search, or a filter value that is not one of the initial ones, narrows the list.
    bool isFiltered() const;
    // The text form of the query: two queries with the same signature ask the server the same thing.
    static QString signature(const ListQuery &query);

    // Starts a load of the current query; completes once it was shown or dropped. Never throws.
    QCoro::Task<> reload();
    // Makes `query` the current query and loads it.
    void setQuery(const ListQuery &query);
    // Sets one filter (or plain parameter, as the page declares it) and goes to page 1; an empty value
    // or none removes the condition.
    void setFilter(const QString &key, const std::optional<QString> &value);
    void apply(const ListApply &changes);
    // Back to the initial search, filters and parameters on page 1; dates, period and page size stay.
    void resetFilters();
    // Replaces the filters the toolbar offers (options that load after the page was made); the query
    // keeps its values.
    void setFilters(std::vector<ListFilter> filters);
    // Replaces the query the list starts from and resets to (a default that moved with the firm's day);
    // the current query stays.
    void setInitial(const ListQuery &initial) { m_opts.initial = initial; }
    // The period button's choice: the query follows the period's dates, page 1.
    void setPeriod(const Period &period);
    // The search box's text: searched after the debounce, or at once.
    void searchTyped(const QString &text);
    void searchNow(const QString &text);
    void cancelPendingSearch();
    // Gives the search box the keyboard focus (the shell's Ctrl+F).
    void focusSearch();
    // Whether the shell's F5 and Ctrl+F should reach this page (reload and focusSearch).
    bool wantsSectionKeys() const { return m_opts.sectionKeys; }
    // A list's identity: the same key keeps the query, another one starts the list over.
    const QString &listKey() const { return m_opts.key; }
    void setListKey(const QString &key);
    // The export parameters for the current query.
    Json exportParams() const;

    // Tests shorten the search debounce.
    void setSearchDebounce(std::chrono::milliseconds delay);

    ListToolbar *toolbar() const { return m_toolbar; }
    ListFooter *footer() const { return m_footer; }
    OrvTableBase *table() const { return m_table; }
    StaleBanner *staleBanner() const { return m_banner; }
    ProgressLine *progressLine() const { return m_progress; }
    QWidget *headerView() const { return m_headerView; }

Q_SIGNALS:
    // After every change of what is shown.
    void rendered();

protected:
    // The page keeps a copy of `env`: what it holds (the services' functions) must outlive the page.
    DataListPageBase(const KitEnv &env, DataListOptions options, QWidget *parent);

    // The adapter's part. fetch runs the loader and throws what it throws; its answer keeps the page
    // when called, which the base does only for the newest load of a page that still exists.
    virtual QCoro::Task<std::function<void()>> fetch(ListQuery query) = 0;
    virtual void dropPage() = 0;
    // Puts the columns and the rows of the page now kept (or none) into the table.
    virtual void fillTable() = 0;
    // The view above the list panel for the page now kept, or null.
    virtual QWidget *buildHeader() = 0;
    virtual void loaded() = 0;

    // The adapter hands its typed table over once, in its constructor, and then shows the state.
    void installTable(OrvTableBase *table);
    void keepRoomForRows();
    void showState(bool pageChanged);

    void showEvent(QShowEvent *event) override;

private:
    friend class DataListController;

    void firstLoad();
    void startReload();
    // A period named by its preset relative to today (today, this week, this month …) moves to the
    // firm's new day; the query follows. True when it moved.
    bool rollPeriod();
    void attach();
    void setPlaceholderKind();
    QWidget *makePlaceholder();

    DataListOptions m_opts;
    KitEnv m_env;
    ListQuery m_q;
    std::optional<Period> m_period;
    // The day m_period was reckoned from.
    QDate m_periodDay;
    // The firm's day changed while the page was hidden: it reads again when shown.
    bool m_reloadOnShow = false;
    std::exception_ptr m_error;
    bool m_loading = true;
    LoadRunner m_loads{this};
    std::optional<QString> m_shownSig;
    std::optional<QDateTime> m_loadedAt;
    bool m_started = false;
    int m_placeholderKind = -1;
    std::exception_ptr m_placeholderError;
    std::exception_ptr m_bannerError;

    QTimer *m_debounce;
    QString m_pendingSearch;
    QVBoxLayout *m_column;
    QVBoxLayout *m_panelColumn;
    QWidget *m_headerView = nullptr;
    Panel *m_panel;
    ListToolbar *m_toolbar;
    QWidget *m_progressStrip;
    ProgressLine *m_progress;
    QWidget *m_bannerSlot;
    StaleBanner *m_banner = nullptr;
    OrvTableBase *m_table = nullptr;
    ListFooter *m_footer;
};

// Every field of a list page; screens name the ones they need:
// new DataListPage<MoneyRecord>(env, loader, columns, {.title = tr("money.title"), .exportReport = "money",
//                                                      .period = PeriodPreset::Month, .showTotals = true}).
template<class T>
struct DataListArgs
{
    QString title{};
    // A second line under the title (only with a title).
    QString subtitle{};
    // The server's export report id; export buttons stand in the toolbar when given.
    std::optional<QString> exportReport{};
    // Entries added last to every export's parameters.
    Json exportExtra = Json::object();
    // The export parameters also carry the query's dates as "from" and "to".
    bool exportDates = false;
    // The first query, and what the filter reset returns to.
    ListQuery initial{};
    // With a preset the toolbar shows a period button and the dates follow the chosen period.
    std::optional<PeriodPreset> period{};
    std::vector<ListFilter> filters{};
    // Called when a row is clicked; rows are not clickable without it.
    std::function<void(const T &row)> onTap{};
    // Extra toolbar buttons, before the export buttons (the page takes them over).
    std::vector<QWidget *> actions{};
    DataListController *controller = nullptr;
    // The search box's placeholder; "list.search" when empty.
    QString searchHint{};
    bool showTotals = false;
    // Content above the list panel, rebuilt with every page (none before the first page).
    std::function<QWidget *(const Paged<T> *page)> header{};
    // Replaces the standard title of the empty state.
    QString emptyText{};
    // After every successful load, once the page shows the new data.
    std::function<void(const Paged<T> &page)> onLoaded{};
    // The page answers the shell's refresh (F5) and search (Ctrl+F) keys.
    bool sectionKeys = false;
    // Names the list ("bank-all"); a new key starts the list over.
    QString key{};
    // A stable objectName per row.
    std::function<QString(const T &row)> rowKey{};
    // The books the rows stand on: the page reads again after a write that touched one (followBooks).
    Books books{};
};

// The paged list page over rows of T: the screen gives it the kit's environment of its services, a loader
// (one paged API operation), the columns (rebuilt with every page, with none before the first one, so
// that they may follow the page's meta data) and the page's fields.
template<class T>
class DataListPage final : public DataListPageBase
{
public:
    using PageRef = std::shared_ptr<const Paged<T>>;
    using Loader = std::function<QCoro::Task<Paged<T>>(ListQuery query)>;
    using Columns = std::function<std::vector<Col<T>>(const PageRef &page)>;

    DataListPage(const KitEnv &env, Loader loader, Columns columns, DataListArgs<T> args = {},
                 QWidget *parent = nullptr)
        : DataListPageBase(env, untyped(args), parent)
        , m_loader(std::move(loader))
        , m_columns(std::move(columns))
        , m_header(std::move(args.header))
        , m_onLoaded(std::move(args.onLoaded))
    {
        m_typed = new OrvTable<T>({}, std::vector<T>(),
                                  {.onTap = std::move(args.onTap),
                                   .rowHeight = env.rowHeightPx(),
                                   .rowKey = std::move(args.rowKey)});
        installTable(m_typed);
        showState(true);
    }

    // The page now shown, or none.
    const PageRef &page() const { return m_page; }
    OrvTable<T> *typedTable() const { return m_typed; }

    bool hasPage() const override { return bool(m_page); }
    PageInfo pageInfo() const override
    {
        if (!m_page)
            return {};
        return {m_page->page, m_page->perPage, m_page->total, m_page->from(), m_page->to(),
                int(m_page->rows.size())};
    }

protected:
    QCoro::Task<std::function<void()>> fetch(ListQuery query) override
    {
        return fetchPage(m_loader, std::move(query), this);
    }

    void dropPage() override { m_page.reset(); }

    void fillTable() override
    {
        std::vector<Col<T>> cols = m_columns ? m_columns(m_page) : std::vector<Col<T>>();
        if (m_page)
            m_typed->setContent(std::move(cols), typename OrvTable<T>::Rows(m_page, &m_page->rows));
        else
            m_typed->setContent(std::move(cols), nullptr);
    }

    QWidget *buildHeader() override { return m_header ? m_header(m_page.get()) : nullptr; }

    void loaded() override
    {
        if (m_onLoaded && m_page) {
            const PageRef keep = m_page;
            m_onLoaded(*keep);
        }
    }

private:
    static DataListOptions untyped(const DataListArgs<T> &a)
    {
        return {a.title,     a.subtitle,    a.exportReport, a.exportExtra, a.exportDates, a.initial,
                a.period,    a.filters,     a.actions,      a.controller,  a.searchHint,  a.showTotals,
                a.emptyText, a.sectionKeys, a.key,          a.books};
    }

    // Awaits the loader; the answer it returns hands the page to `list`, which it may not touch before.
    static QCoro::Task<std::function<void()>> fetchPage(Loader loader, ListQuery query, DataListPage *list)
    {
        auto task = loader(std::move(query));
        PageRef answer = std::make_shared<const Paged<T>>(co_await std::move(task));
        co_return [list, answer] { list->m_page = answer; };
    }

    Loader m_loader;
    Columns m_columns;
    std::function<QWidget *(const Paged<T> *)> m_header;
    std::function<void(const Paged<T> &)> m_onLoaded;
    PageRef m_page;
    OrvTable<T> *m_typed = nullptr;
};

// The money cell of a totals row: the amount under `key` in the page's grand totals (grand) or page
// totals, semi-bold 13 with tabular figures (bold in the grand row), right-aligned; null without a page
// or without the key. Columns use it as their total: [page](bool grand) { return totalCell(page, "in", grand); }.
QWidget *totalMoneyCell(const Money &amount, bool grand, bool isSigned = false);
template<class T>
QWidget *totalCell(const std::shared_ptr<const Paged<T>> &page, const QString &key, bool grand,
                   bool isSigned = false)
{
    if (!page)
        return nullptr;
    const Money *amount = (grand ? page->totals : page->pageTotals).find(key);
    if (!amount)
        return nullptr;
    return totalMoneyCell(*amount, grand, isSigned);
}

} // namespace orv
