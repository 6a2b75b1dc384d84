/*
 * Shows one month of attendance as total tiles, a table of rows and a pager. The month stepper,
 * the late filter, the search field and the pager each change the state they own and start load(),
 * which builds a query from that state, fetches the page and stores the reply. render() then
 * redraws from the members alone, once when a load begins and again when it succeeds or fails. A
 * change of month, filter or search goes back to page 1, since the old page number belongs to
 * another result.
 */
#include "screens/attendance/attendance_screen.h"

#include "api/orv_api.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/attendance/attendance_rules.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/period/steppers.h"
#include "widgets/spinner.h"
#include "widgets/stat_tile.h"
#include "widgets/state_box.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// The query is taken by value, so the coroutine's frame owns it for the whole request.
QCoro::Task<AttendancePage> fetchAttendance(OrvApi *api, AttendanceQuery query)
{
    co_return co_await api->attendance(std::move(query));
}

// Deletion is deferred because load() renders before it first waits: a press on a pager button
// clears the pager holding that button while its handler is still running. Hiding and unparenting
// take the old widget off the screen at once. takeAt() hands over the layout item, which is
// deleted separately from its widget.
void clearAttendanceLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

AttendanceScreen::AttendanceScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("attendance"));
    // Today comes from the kit environment here and in query(), so the starting month and the end
    // of the date range follow the same clock.
    const QDate today = kitEnvOf(services).todayDate();
    m_year = today.year();
    m_month = today.month();
    m_stepper = new MonthStepper(
        m_year, m_month, [this](int y, int m) { setMonth(y, m); }, today);
    m_stepper->setObjectName(QStringLiteral("att-month"));
    auto *header = new PageHeader(orv::tr("attendance.title"), orv::tr("attendance.sub"), {m_stepper});

    auto *toolbar = lay::row(nullptr, 10);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("att-search"));
    m_search->setPlaceholderText(orv::tr("attendance.search"));
    m_search->setFixedWidth(260);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { searchNow(); });
    toolbar->addWidget(m_search);
    m_late = Btn::secondary(orv::tr("attendance.lateOnly"), {.dense = true,
                                                     .key = QStringLiteral("att-late"),
                                                     .onPressed = [this] { setLateOnly(!m_lateOnly); }});
    m_late->setCheckable(true);
    toolbar->addWidget(m_late);
    toolbar->addStretch(1);
    m_spinner = new Spinner(20);
    m_spinner->setObjectName(QStringLiteral("att-loading"));
    toolbar->addWidget(m_spinner);

    m_tiles = new QWidget;
    new QHBoxLayout(m_tiles);
    m_tiles->layout()->setContentsMargins(0, 0, 0, 0);
    m_tiles->layout()->setSpacing(Space::kL);
    m_errorLine = new TextLine(orv::tr("attendance.loadFailed"), Tx::bodyStrong().withColor(Pal::negativeText()));
    m_errorLine->setObjectName(QStringLiteral("att-error"));

    auto *contentBox = new QWidget;
    m_content = lay::column(contentBox, Space::kM);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    column->setSpacing(14);
    column->addWidget(header);
    column->addLayout(toolbar);
    column->addWidget(m_tiles);
    column->addWidget(m_errorLine);
    column->addWidget(contentBox, 1);
    render();
    QPointer<AttendanceScreen> self(this);
    // The first load waits for the event loop, so the constructor has returned before a request
    // starts. The load is skipped if the screen is gone by then.
    QTimer::singleShot(0, this, [self] {
        if (self)
            spawn(self->load(), "load the attendance");
    });
}

AttendanceScreen::~AttendanceScreen() = default;

// Turns the current state into a request. The range runs from the first of the month to its last
// day, or to today in the running month: with today the 10th, it covers days 1 to 10.
AttendanceQuery AttendanceScreen::query() const
{
    AttendanceQuery q;
    const QDate today = kitEnvOf(m_services).todayDate();
    q.from = QDate(m_year, m_month, 1);
    q.to = attendanceTo(m_year, m_month, today);
    q.page = m_page;
    q.perPage = 50;
    // Read from the field at each load, so typed text takes effect with the next load, whichever
    // control starts it.
    q.search = m_search->text().trimmed();
    q.lateOnly = m_lateOnly;
    return q;
}

// A month outside 1 to 12 is ignored and leaves the state as it was. Otherwise the stepper is set
// as well, so that it agrees with m_year and m_month when the call comes from elsewhere.
void AttendanceScreen::setMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return;
    m_year = year;
    m_month = month;
    m_stepper->setMonth(year, month);
    m_page = 1;
    spawn(load(), "load the attendance");
}

void AttendanceScreen::setLateOnly(bool on)
{
    m_lateOnly = on;
    m_page = 1;
    spawn(load(), "load the attendance");
}

void AttendanceScreen::searchNow()
{
    m_page = 1;
    spawn(load(), "load the attendance");
}

// Pages count from 1 to the total of the last successful reply; a number outside that range starts
// no load.
void AttendanceScreen::goToPage(int page)
{
    if (page < 1 || page > m_page_count)
        return;
    m_page = page;
    spawn(load(), "load the attendance");
}

// Without an API object or a token it returns before touching any state, so what is on screen
// stays as it is.
QCoro::Task<> AttendanceScreen::load()
{
    OrvApi *api = m_services.api;
    if (!api || !api->token() || api->token()->isEmpty())
        co_return;
    // Not an AsyncView: the spinner and the error line stand beside the rows and tiles already shown,
    // and a failed reload keeps them, where an AsyncView would replace them by its own states.
    m_loading = true;
    m_error = false;
    // Drawn before the request starts, so the spinner appears and an earlier error line goes away
    // during the wait.
    render();
    // The query is built and captured now; a later change of month, filter or page does not alter
    // a request under way.
    auto task = m_loads.run([api, q = query()] { return fetchAttendance(api, q); },
                            [this](AttendancePage page) {
                                // The rows and the page count are taken out first, because the
                                // last move hands the whole page to m_totals. From then on
                                // m_totals serves for the sums, while the rows live in m_rows.
                                m_rows = std::move(page.rows);
                                m_page_count = page.totalPages;
                                m_totals = std::move(page);
                                m_loading = false;
                                render();
                            },
                            [this](const std::exception_ptr &) {
                                m_error = true;
                                m_loading = false;
                                render();
                            });
    co_await std::move(task);
}

// Rebuilds the tiles, the table and the pager from the members on each call; the toolbar widgets
// and the error line are kept and only updated. Pointers to the rebuilt widgets must not be held
// across a call.
void AttendanceScreen::render()
{
    m_spinner->setVisible(m_loading);
    // The button is checkable and flips itself when pressed; setting it from m_lateOnly keeps the
    // flag as the deciding value.
    m_late->setChecked(m_lateOnly);
    m_late->setKind(m_lateOnly ? BtnKind::Primary : BtnKind::Secondary);
    m_errorLine->setVisible(m_error);

    clearAttendanceLayout(m_tiles->layout());
    struct TileSpec
    {
        const char *key;
        const char *label;
        double minutes;
        Tone tone;
        std::optional<Glyph> icon;
    };
    // The sums come from the reply's own totals and are not added up from m_rows, which hold a
    // single page.
    const TileSpec tiles[] = {{"att-worked", "attendance.tile.worked", m_totals.totalWorked, Tone::Success, Glyph::History},
                              {"att-late-total", "attendance.tile.late", m_totals.totalLate, Tone::Warning, std::nullopt},
                              {"att-over", "attendance.tile.overtime", m_totals.totalOvertime, Tone::Info, std::nullopt}};
    for (const TileSpec &t : tiles) {
        auto *tile = new StatTile(orv::tr(t.label), t.tone, {.text = attendanceHm(t.minutes), .icon = t.icon});
        tile->setObjectName(QString::fromLatin1(t.key));
        m_tiles->layout()->addWidget(tile);
    }

    clearAttendanceLayout(m_content);
    // The empty notice waits until loading has ended. During a first load the table stands there
    // without rows, so "none" is not claimed before the answer is known.
    if (m_rows.empty() && !m_loading) {
        auto *none = new StateBox(Glyph::Inbox, orv::tr("attendance.none"), QString(), nullptr, Tone::Neutral);
        none->setObjectName(QStringLiteral("att-none"));
        m_content->addWidget(new Panel(none, QMargins(24, 24, 24, 24)), 1);
    } else {
        const QString minWord = orv::tr("attendance.min");
        std::vector<Col<AttendanceRow>> cols;
        cols.push_back({.title = orv::tr("attendance.col.date"),
                        .cell = [](const AttendanceRow &r) { return cellText(r.date, Tx::tnum(Tx::cell())); },
                        .width = 110});
        cols.push_back({.title = orv::tr("attendance.col.employee"),
                        .cell = [](const AttendanceRow &r) { return cellText(oneLine(r.name), Tx::cell().withWeight(600)); },
                        .flex = 3});
        cols.push_back({.title = orv::tr("attendance.col.in"),
                        .cell = [](const AttendanceRow &r) { return cellText(attendanceClock(r.firstIn), Tx::tnum(Tx::cell())); },
                        .width = 90});
        cols.push_back({.title = orv::tr("attendance.col.out"),
                        .cell = [](const AttendanceRow &r) { return cellText(attendanceClock(r.lastOut), Tx::tnum(Tx::cell())); },
                        .width = 90});
        cols.push_back({.title = orv::tr("attendance.col.worked"),
                        .cell = [](const AttendanceRow &r) { return cellText(attendanceHm(r.worked), Tx::tnum(Tx::cell())); },
                        .width = 110,
                        .align = kAlignNumeric});
        // The unit word is looked up once above and captured by value, since the cell callback is
        // handed to the table and must not refer to a local of render().
        cols.push_back({.title = orv::tr("attendance.col.late"),
                        .cell = [minWord](const AttendanceRow &r) {
                            // Zero or negative lateness shows a dash. Otherwise 12.4 becomes 12
                            // with the unit word, and the cap at 1e9 keeps a huge value within the
                            // range of llround.
                            if (r.late <= 0)
                                return cellText(QStringLiteral("—"));
                            return cellText(QString::number(std::llround(std::min(r.late, 1e9))) + u' ' + minWord,
                                            Tx::tnum(Tx::cell()).withColor(Pal::negativeText()));
                        },
                        .width = 120,
                        .align = kAlignNumeric});
        cols.push_back({.title = orv::tr("attendance.col.overtime"),
                        .cell = [](const AttendanceRow &r) {
                            // Overtime has the same dash for zero or less, but is shown in hours:
                            // 90 gives "1:30".
                            return cellText(r.overtime > 0 ? attendanceHm(r.overtime) : QStringLiteral("—"),
                                            Tx::tnum(Tx::cell()));
                        },
                        .width = 120,
                        .align = kAlignNumeric});
        auto *table = new OrvTable<AttendanceRow>(std::move(cols), m_rows, {.rowHeight = 40});
        table->setObjectName(QStringLiteral("att-table"));
        m_content->addWidget(new Panel(table), 1);
    }
    // A single page gets no pager. On page 3 of 3, "next" is disabled and "previous" leads to page
    // 2; goToPage() checks the range again.
    if (m_page_count > 1) {
        auto *pager = new QWidget;
        pager->setObjectName(QStringLiteral("att-pager"));
        auto *row = lay::row(pager, Space::kL);
        row->addStretch(1);
        auto *prev = Btn::secondary(orv::tr("attendance.prev"), {.dense = true,
                                                             .key = QStringLiteral("att-prev"),
                                                             .onPressed = [this] { goToPage(m_page - 1); }});
        prev->setEnabled(m_page > 1);
        row->addWidget(prev);
        auto *label = new TextLine(orv::tr("attendance.page") + u' ' + QString::number(m_page) + QStringLiteral(" / ") +
                                       QString::number(m_page_count),
                                   Tx::body());
        label->setObjectName(QStringLiteral("att-page"));
        row->addWidget(label);
        auto *next = Btn::secondary(orv::tr("attendance.next"), {.dense = true,
                                                             .key = QStringLiteral("att-next"),
                                                             .onPressed = [this] { goToPage(m_page + 1); }});
        next->setEnabled(m_page < m_page_count);
        row->addWidget(next);
        row->addStretch(1);
        m_content->addWidget(pager);
    }
}

} // namespace orv
