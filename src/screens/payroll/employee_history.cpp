/*
 * Offers a searchable list of employees and shows one employee's payroll year as a table of months
 * with totals and a list of events. EmployeePicker loads its list when first shown, then filters
 * it in memory; a tap is only reported through m_onPick, and the highlight moves when setSelected
 * is called. EmployeeHistoryView gives an AsyncView a loader and build(), which turns a loaded
 * history into widgets. The year sits in an integer shared with the loader, so setYear stores it
 * before it changes the reload key.
 */
#include "screens/payroll/employee_history.h"

#include "api/enum_codes.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/payroll/payroll_rules.h"
#include "screens/payroll/salary_settings.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/async_view.h"
#include "widgets/book_watch.h"
#include "widgets/empty_state.h"
#include "widgets/export/export_buttons.h"
#include "widgets/icon_badge.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/loading_box.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/period/steppers.h"
#include "widgets/status_pill.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// One line of the picker: a round badge with the first letter, the name over the note.
class EmployeeLine final : public QWidget
{
public:
    // The badge widget holds only the letter; its round background and the highlight of the line
    // are drawn in paintEvent.
    EmployeeLine(const Counterparty &employee, bool selected, std::function<void()> onTap)
        : m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("emp-") + QString::number(employee.id));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(10);
        // Spaces around the name are ignored, so "  anna" gives "A"; a blank name gives "?".
        const QString letter = employee.name.trimmed().isEmpty() ? QStringLiteral("?") : employee.name.trimmed().left(1).toUpper();
        auto *badge = new TextLine(letter, Tx::bodyStrong().withColor(selected ? Pal::white() : Pal::accent()));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(32, 32);
        badge->setObjectName(QStringLiteral("emp-badge"));
        // Kept because paintEvent takes the place of the circle from the badge's geometry, which
        // the layout decides.
        m_badge = badge;
        row->addWidget(badge);
        row->addWidget(new TwoLine(oneLine(employee.name), oneLine(employee.note()), Tx::cell(), selected), 1);
    }

    bool isSelected() const { return m_selected; }

protected:
    // A parent is painted before its children, so the circle drawn here ends up beneath the
    // letter.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (m_selected) {
            p.setBrush(Pal::accentSoft());
            // Drawn one pixel inside the widget so that the smoothed edge is not cut off.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        p.setBrush(m_selected ? Pal::accent() : Pal::accentSoft());
        p.drawEllipse(QRectF(m_badge->geometry()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_onTap) {
            // The callback is copied first: a tap can lead to a rebuild of the list that discards
            // this line, and the function must stay alive until it returns. Nothing of the line is
            // used after the call.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
    QWidget *m_badge = nullptr;
};

// A free coroutine with the pointer taken by value, so its frame does not depend on the picker
// that started it.
QCoro::Task<std::vector<Counterparty>> loadPickerEmployees(OrvApi *api)
{
    std::vector<CounterpartyType> kinds{CounterpartyType::Employee};
    co_return co_await api->counterparties(std::move(kinds), QString(), 50);
}

// id and year are taken by value: a load under way keeps the year it was started with.
QCoro::Task<EmployeeHistory> loadEmployeeHistory(OrvApi *api, qint64 id, int year)
{
    co_return co_await api->employeeHistory(id, year);
}

// A kind that is not named here is drawn as a salary payment. eventTone and eventTitle fall back
// the same way, so a new kind needs a branch in all three or its icon, colour and title will
// disagree.
Glyph eventGlyph(const QString &kind)
{
    if (kind == u"advance")
        return Glyph::Wallet;
    if (kind == u"advance_return")
        return Glyph::ArrowBack;
    if (kind == u"reversal")
        return Glyph::History;
    return Glyph::PointOfSale;
}

Tone eventTone(const QString &kind)
{
    if (kind == u"advance")
        return Tone::Violet;
    if (kind == u"advance_return")
        return Tone::Success;
    if (kind == u"reversal")
        return Tone::Neutral;
    return Tone::Info;
}

// Returns a translation key, not the text; the caller passes it through tr(). The literals are
// static, so the pointer stays valid.
const char *eventTitle(const QString &kind)
{
    if (kind == u"advance")
        return "b.pay.ev.advance";
    if (kind == u"advance_return")
        return "b.pay.ev.return";
    if (kind == u"reversal")
        return "b.pay.ev.reversal";
    return "b.pay.ev.salary";
}

} // namespace

// m_list must exist before rebuild() runs. Nothing is loaded yet at that point, so the first
// rebuild puts up the loading box.
EmployeePicker::EmployeePicker(Services &services, std::optional<EmployeeRef> selected,
                               std::function<void(const EmployeeRef &)> onPick, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_selected(std::move(selected))
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("emp-picker"));
    auto *column = lay::column(this, Space::kM);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("emp-search"));
    m_search->setPlaceholderText(orv::tr("b.pay.emp.search"));
    // textChanged is also emitted when code calls setText, so setQuery can be entered again from
    // its own write to the field.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) { setQuery(t); });
    column->addWidget(m_search);
    auto *content = new QWidget;
    m_list = lay::column(content, Space::kXxs);
    auto *scroll = lay::scrollArea(content);
    column->addWidget(new Panel(scroll, QMargins(6, 6, 6, 6)), 1);
    rebuild();
}

// Loading waits for the first show, so a picker that is never shown sends no request. m_started
// keeps later shows from loading again.
void EmployeePicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    spawn(load(), "load the employees");
}

// Not a coroutine itself: it returns the task made by m_loads. An empty m_employees means "not
// loaded yet"; success and failure both fill it, which is what ends the loading box.
QCoro::Task<> EmployeePicker::load()
{
    return m_loads.run([api = m_services.api] { return loadPickerEmployees(api); },
                       [this](std::vector<Counterparty> employees) {
                           m_employees = std::move(employees);
                           rebuild();
                       },
                       [this](const std::exception_ptr &) {
                           // A failed load leaves an empty list to pick from.
                           m_employees.emplace();
                           rebuild();
                       });
}

// The highlight is fixed when a line is created, so moving it means building the lines again.
void EmployeePicker::setSelected(const std::optional<EmployeeRef> &selected)
{
    m_selected = selected;
    rebuild();
}

void EmployeePicker::setQuery(const QString &query)
{
    m_query = query;
    // Without this comparison the field and this method would keep calling each other. For
    // setQuery("an") from code, setText triggers a nested call that finds the texts equal and only
    // rebuilds; the outer call then rebuilds once more with the same result.
    if (m_search->text() != query)
        m_search->setText(query);
    rebuild();
}

// Empty both before the load and when no name matches; rebuild() tells the two apart by looking at
// m_employees.
std::vector<Counterparty> EmployeePicker::shown() const
{
    std::vector<Counterparty> out;
    if (!m_employees)
        return out;
    for (const Counterparty &c : *m_employees)
        if (employeeNameMatches(c.name, m_query))
            out.push_back(c);
    return out;
}

// Empties the layout and fills it again from m_employees, m_query and m_selected, so it has to run
// after a change to one of them.
void EmployeePicker::rebuild()
{
    while (QLayoutItem *item = m_list->takeAt(0)) {
        // The stretch at the end of the list is an item without a widget. Deleting an item does
        // not delete its widget, so the widget is dealt with separately.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            // Deletion is deferred because a rebuild can start inside a line's own mouse handler,
            // through m_onPick and setSelected. Hiding and detaching make the old line disappear
            // at once.
            w->deleteLater();
        }
        delete item;
    }
    if (!m_employees) {
        m_list->addWidget(new LoadingBox(100));
        return;
    }
    for (const Counterparty &c : shown()) {
        // The reference is a copy captured by the callback, so it stays valid when m_employees is
        // replaced.
        EmployeeRef ref;
        ref.id = c.id;
        ref.name = c.name;
        ref.position = c.note();
        // Compared by id, so two employees with the same name are not both highlighted.
        const bool selected = m_selected && m_selected->id == c.id;
        m_list->addWidget(new EmployeeLine(c, selected, [this, ref] {
            if (m_onPick)
                m_onPick(ref);
        }));
    }
    // Takes up the spare height, so a short list stays at the top.
    m_list->addStretch(1);
}

EmployeeHistoryView::EmployeeHistoryView(Services &services, EmployeeRef employee, bool canEdit, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_employee(std::move(employee))
    , m_canEdit(canEdit)
    , m_year(std::make_shared<int>(kitEnvOf(services).todayDate().year()))
{
    auto *column = lay::column(this);
    OrvApi *api = services.api;
    const qint64 id = m_employee.id;
    // The loader captures the pointer and reads the year when it is called, not when it is
    // created. Shared ownership also keeps the integer alive as long as the loader exists.
    const std::shared_ptr<int> year = m_year;
    m_view = new AsyncView<EmployeeHistory>(
        [api, id, year] { return loadEmployeeHistory(api, id, *year); },
        [this](const EmployeeHistory &h, std::function<void()>) { return build(h); },
        {.reloadKey = QStringLiteral("%1-%2").arg(id).arg(*m_year)});
    m_view->setObjectName(QStringLiteral("hist-view"));
    column->addWidget(m_view, 1);
    // A salary paid, an advance given or a change approved elsewhere moves the employee's year.
    followBooks(m_view, kitEnvOf(services), Book::Payroll);
}

void EmployeeHistoryView::setYear(int year)
{
    const int latest = kitEnvOf(m_services).todayDate().year();
    // Years after the current one are ignored, the same limit the stepper is given; there is no
    // lower limit here.
    if (year > latest)
        return;
    *m_year = year;
    // The year is already stored when the key changes, so the load this sets off reads the new
    // one. For employee 7, going from 2025 to 2024 turns "7-2025" into "7-2024"; setting the same
    // year leaves the key as it was.
    m_view->setReloadKey(QStringLiteral("%1-%2").arg(m_employee.id).arg(year));
}

// Builds a whole new widget tree from one loaded history, the year stepper included, and returns
// it to m_view.
QWidget *EmployeeHistoryView::build(const EmployeeHistory &history)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, Space::kM, 0);
    column->setSpacing(Space::kXl);
    if (m_canEdit)
        column->addWidget(new SalarySettingsPanel(m_services, m_employee.id));

    // Empty parts are left out, so the separator appears only between a position and a department
    // that both exist.
    QStringList sub;
    if (!history.employee.position.isEmpty())
        sub << history.employee.position;
    if (!history.employee.department.isEmpty())
        sub << history.employee.department;
    auto *actions = new QWidget;
    auto *actionRow = lay::row(actions, Space::kM);
    auto *stepper = new YearStepper(
        *m_year, [this](int y) { setYear(y); }, kitEnvOf(m_services).todayDate().year());
    stepper->setObjectName(QStringLiteral("hist-year"));
    actionRow->addWidget(stepper);
    // Copied so that an export names the year this table was built for, even if m_year has moved
    // on while the table is still on screen.
    const qint64 id = m_employee.id;
    const int year = *m_year;
    actionRow->addWidget(new ExportButtons({.report = QStringLiteral("payroll_history"),
                                            .params =
                                                [id, year] {
                                                    Json p = Json::object();
                                                    p["employee_id"] = id;
                                                    p["year"] = year;
                                                    return p;
                                                },
                                            .compact = true},
                                           kitEnvOf(m_services).exports));
    auto *monthsBox = new QWidget;
    auto *monthsColumn = lay::column(monthsBox, 0);
    monthsColumn->addWidget(new PanelHeader(oneLine(history.employee.name), oneLine(sub.join(QStringLiteral(" · "))), actions));
    auto *table = new QWidget;
    table->setObjectName(QStringLiteral("hist-months"));
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(Space::kXxl, Space::kM, Space::kXxl, Space::kL);
    // The eight columns stand close so the months' names and figures read whole beside the picker.
    grid->setHorizontalSpacing(Space::kM);
    grid->setVerticalSpacing(0);
    // What is withheld has its own column: accrued − deductions − advance − paid reads as what is left.
    const char *heads[] = {"b.pay.col.month", "payroll.accrued", "payroll.deductions", "payroll.advance",
                           "payroll.paid",    "payroll.remaining", "payroll.overAdvance", "list.status"};
    constexpr int kCols = 8;
    for (int c = 0; c < kCols; ++c) {
        // A column's title wraps onto a second line rather than be cut: its longest word reads whole.
        auto *h = new PlainLabel(orv::tr(heads[c]), Tx::columnHead());
        h->setWordWrap(true);
        // The six money columns, 1 to 6, are right-aligned; the month and the status stay on the
        // left.
        h->setAlignment(c >= 1 && c <= kCols - 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        h->setMinimumHeight(36);
        // A wrapped label breaks between words, so the widest single word sets the minimum: words
        // of 58 and 41 pixels give 59.
        int word = 0;
        for (const QString &part : h->text().split(u' ', Qt::SkipEmptyParts))
            word = std::max(word, h->fontMetrics().horizontalAdvance(part) + 1);
        h->setMinimumWidth(word);
        grid->addWidget(h, 0, c);
        // The status column gets no share of spare width and relies on its minimum of 120; the
        // other seven share it equally.
        grid->setColumnStretch(c, c == kCols - 1 ? 0 : 2);
    }
    grid->setColumnMinimumWidth(kCols - 1, 120);
    // The notice spans all the columns below the heads, and a year without months gets no total
    // row.
    if (history.months.empty()) {
        auto *empty = new EmptyState(false, QString(), {}, true);
        empty->setObjectName(QStringLiteral("hist-months-empty"));
        grid->addWidget(empty, 1, 0, 1, kCols);
    } else {
        // Row 0 holds the column heads.
        int r = 1;
        for (const PayrollRow &row : history.months) {
            auto *month = new TextLine(Fmt::monthYear(row.year, row.month), Tx::cell().withWeight(700));
            month->setFixedHeight(42);
            // Keeps the column from shrinking below the full text of the month.
            month->setMinimumWidth(month->sizeHint().width());
            grid->addWidget(month, r, 0);
            grid->addWidget(cellMoney(row.accrued), r, 1);
            grid->addWidget(cellMoney(row.deductions, {.muted = true}), r, 2);
            grid->addWidget(cellMoney(row.advanceApplied, {.muted = true}), r, 3);
            grid->addWidget(cellMoney(row.paid, {.muted = true}), r, 4);
            grid->addWidget(cellMoney(row.remaining), r, 5);
            // An over-advance that is missing, zero or negative gets the cell for no value, so
            // only a real one stands out in colour.
            grid->addWidget(row.overpaidAdvance && row.overpaidAdvance->isPositive()
                                ? cellMoney(row.overpaidAdvance, {.style = Tx::money().withColor(toneText(Tone::Violet))})
                                : cellMoney(std::nullopt),
                            r, 6);
            const StatusLook look = payrollRowStatus(row);
            grid->addWidget(new StatusPill(look.label, look.tone, false, true), r, 7, Qt::AlignLeft | Qt::AlignVCenter);
            ++r;
        }
        // A blank row, then the year total.
        auto *spacer = new QWidget;
        spacer->setFixedHeight(8);
        // r moves past the blank row here: with twelve months in rows 1 to 12, the blank is row 13
        // and the total row 14.
        grid->addWidget(spacer, r++, 0);
        // Summed from the same rows the table shows.
        const YearTotals t = yearTotals(history.months);
        auto *label = new TextLine(orv::tr("rep.year.total"), Tx::bodyStrong());
        label->setFixedHeight(42);
        label->setMinimumWidth(label->sizeHint().width());
        label->setObjectName(QStringLiteral("hist-total-label"));
        grid->addWidget(label, r, 0);
        // totals and keys run in parallel, in the order of columns 1 to 5; changing one means
        // changing the other and the heads. Index 4, the remaining sum, lands in column 5.
        // Over-advance and status have no total.
        const Money totals[] = {t.accrued, t.deductions, t.advanceApplied, t.paid, t.remaining};
        const char *keys[] = {"hist-total-accrued", "hist-total-deductions", "hist-total-advance", "hist-total-paid",
                              "hist-total-remaining"};
        for (int c = 0; c < 5; ++c) {
            auto *m = new MoneyText(totals[c], {.style = Tx::moneyStrong()});
            m->setObjectName(QString::fromLatin1(keys[c]));
            grid->addWidget(m, r, c + 1);
        }
    }
    monthsColumn->addWidget(table);
    column->addWidget(new Panel(monthsBox));

    auto *eventsBox = new QWidget;
    auto *eventsColumn = new QVBoxLayout(eventsBox);
    eventsColumn->setContentsMargins(0, 0, 0, Space::kL);
    eventsColumn->setSpacing(0);
    eventsColumn->addWidget(new PanelHeader(orv::tr("b.pay.events")));
    if (history.events.empty()) {
        auto *empty = new EmptyState(false, QString(), {}, true);
        empty->setObjectName(QStringLiteral("hist-events-empty"));
        eventsColumn->addWidget(empty);
    }
    // Numbers the lines from 0 in the order of history.events, giving them distinct object names.
    int n = 0;
    for (const PayrollEvent &e : history.events) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("hist-event-") + QString::number(n++));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(Space::kXxl, Space::kS, Space::kXxl, Space::kS);
        h->setSpacing(Space::kL);
        auto *badge = new IconBadge(eventGlyph(e.kind), eventTone(e.kind), 32);
        badge->setObjectName(QStringLiteral("hist-event-badge"));
        h->addWidget(badge);
        auto *date = new TextLine(Fmt::date(e.date), Tx::tnum(Tx::cell()));
        // A fixed width makes the texts after the dates start at the same place in all lines.
        date->setFixedWidth(96);
        h->addWidget(date);
        // Account, method and author are added only when present, so an event with none of them
        // has an empty second line and no stray separators.
        QStringList parts;
        if (e.account && !e.account->isEmpty())
            parts << *e.account;
        // The translation key is built from the method's code, so a new method needs a text under
        // "method." followed by that code.
        if (e.method)
            parts << orv::tr(std::string("method.") + std::string(codeView(*e.method)));
        if (!e.by.isEmpty())
            parts << e.by;
        h->addWidget(new TwoLine(orv::tr(eventTitle(e.kind)), oneLine(parts.join(QStringLiteral(" · "))), Tx::cell(), true), 1);
        h->addWidget(new MoneyText(e.amount, {.currency = true}));
        eventsColumn->addWidget(line);
    }
    column->addWidget(new Panel(eventsBox));
    // Keeps the panels at the top when they are shorter than the view.
    column->addStretch(1);

    // The salary settings, the months and the events scroll together as one page.
    auto *scroll = lay::scrollArea(content);
    return scroll;
}

} // namespace orv
