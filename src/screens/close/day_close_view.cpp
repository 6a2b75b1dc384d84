/*
 * Shows one business day and closes it: the balances the books hold, what was counted or typed
 * against them, the checks, and the form that sends the close. The date lives in m_date; setDate
 * drops what belonged to the former day, rebuilds the bar and changes the async view's reload key,
 * and buildDay makes the body from the loaded day. That body comes without its checks, balance
 * captions and button handler; refreshDerived fills them after a render and after a change of
 * input. Typed values are kept in members rather than in widgets, so a rebuilt body can show them
 * again. Closing goes from close through runClose to the keyed write, and the answer decides
 * whether the day is loaded anew.
 */
#include "screens/close/day_close_view.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/close/period_checks_panel.h"
#include "screens/kit_env_of.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/money_field.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/text_line.h"
#include "widgets/text_runs.h"
#include "widgets/toast.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orv {

namespace {

// A grid of a day panel: the first column 4 shares, the other three 3 shares each.
QGridLayout *dayGrid(QWidget *box)
{
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(20, 10, 20, 14);
    grid->setHorizontalSpacing(Space::kL);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 4);
    for (int c = 1; c < 4; ++c)
        grid->setColumnStretch(c, 3);
    return grid;
}

// Fills row 0 of a dayGrid, so the data rows of both panels begin at row 1. The first head stands
// left over the names, the others right over the amounts. Four keys fit the four stretched
// columns.
void dayHeads(QGridLayout *grid, std::initializer_list<const char *> keys)
{
    int c = 0;
    for (const char *key : keys) {
        // A head wraps onto a second line rather than being cut: the panels stand side by side and a
        // long Uzbek or Russian head does not fit a quarter of one.
        auto *head = new PlainLabel(orv::tr(key).toUpper(), Tx::columnHead());
        head->setWordWrap(true);
        head->setAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignBottom : Qt::AlignRight | Qt::AlignBottom);
        grid->addWidget(head, 0, c++);
    }
}

// The line under a name in a day panel: it wraps in a narrow panel instead of being cut.
PlainLabel *dayCaption(const QString &text)
{
    auto *line = new PlainLabel(text, Tx::caption());
    line->setWordWrap(true);
    return line;
}

// The name of a till or a bank account reads whole: short of room it goes on to further lines. It asks
// for no more width than its longest word, so a long name neither is cut nor pushes the panel beside it
// short.
PlainLabel *dayName(const QString &text)
{
    auto *name = new PlainLabel(text, Tx::bodyStrong());
    // Ignored makes the layout disregard the width the whole name would like, which leaves the
    // minimum width set below as the sole floor. Height for width lets the row grow as the name
    // wraps.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    name->setSizePolicy(policy);
    qreal word = 0;
    for (const QString &w : text.split(u' ', Qt::SkipEmptyParts))
        word = std::max(word, textAdvance(name->font(), w));
    // Rounded up, since a floor of 83 for a word 83.2 wide would leave it short of room; it gets
    // 84.
    name->setMinimumWidth(int(std::ceil(word)));
    return name;
}

// Stacks the parts of one grid cell. Null parts are skipped, so a caller can pass an optional
// second line without a branch of its own. A part added with an alignment keeps to its size hint,
// which suits amounts and fields but would stop a label from wrapping at the cell's edge.
QWidget *dayCellColumn(std::initializer_list<QWidget *> parts, Qt::Alignment align)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, Space::kXxs);
    for (QWidget *w : parts) {
        if (!w)
            continue;
        if (auto *t = qobject_cast<TextLine *>(w))
            t->setAlignment(align | Qt::AlignVCenter);
        // A wrapping line takes the column's whole width.
        if (qobject_cast<PlainLabel *>(w))
            column->addWidget(w);
        else
            column->addWidget(w, 0, align);
    }
    return box;
}

// Colour goes with the sign: differences are passed as signed, plain balances are not.
QWidget *dayMoney(const std::optional<Money> &m, bool isSigned = false)
{
    return new MoneyText(m, {.isSigned = isSigned, .colorize = isSigned});
}

// Wraps a grid in a titled panel. Without a total the header gets no trailing widget at all, and
// the key becomes the panel's object name.
QWidget *dayPanel(const QString &title, const QString &subtitle, const std::optional<Money> &total, QWidget *body,
                  const QString &key)
{
    QWidget *trailing = total ? new MoneyText(total, {.style = Tx::moneyStrong(), .currency = true}) : nullptr;
    auto *inner = new QWidget;
    auto *column = lay::column(inner, 0);
    column->addWidget(new PanelHeader(title, subtitle, trailing));
    column->addWidget(body);
    auto *panel = new Panel(inner);
    panel->setObjectName(key);
    return panel;
}

// Joins the changed figures as "label: closed → now", parted by semicolons. A side with no value
// reads as a dash, so a figure that exists only since the close shows as "— → amount". The label's
// key is built from the field's name, so a new field needs its own "day.field." text.
QString dayChangesText(const DayClose &day)
{
    QStringList parts;
    for (const DayChange &c : day.changes) {
        const QString key = QStringLiteral("day.field.") + c.field;
        parts << orv::tr(key.toStdString()) + QStringLiteral(": ") + (c.closed ? Fmt::som(*c.closed) : QStringLiteral("—")) +
                     QStringLiteral(" → ") + (c.now ? Fmt::som(*c.now) : QStringLiteral("—"));
    }
    return parts.join(QStringLiteral("; "));
}

// The order of the tests matters: a changed or closed day says so even when it is also locked, and
// the lock is named only for a day that is neither. The locked and the open banner share one
// object name, so that name alone does not tell them apart.
InfoBanner *dayStatusBanner(const DayClose &day)
{
    const QString date = Fmt::date(day.date);
    // The version counts from the stored close; with no close on the day it falls back to 1.
    const QString v = QString::number(day.closed ? day.closed->version : 1);
    InfoBanner *b = nullptr;
    if (day.status == DayStatus::Changed) {
        b = new InfoBanner(orv::tr("day.status.changed", {{"date", date}, {"v", v}, {"changes", dayChangesText(day)}}),
                           Tone::Warning, Glyph::WarningTriangle);
        b->setObjectName(QStringLiteral("day-status-changed"));
    } else if (day.status == DayStatus::Closed) {
        const QString by = day.closed && !day.closed->by.isEmpty() ? day.closed->by : QStringLiteral("—");
        const QString at = day.closed && day.closed->at ? Fmt::dateTime(*day.closed->at) : QStringLiteral("—");
        b = new InfoBanner(orv::tr("day.status.closed", {{"date", date}, {"v", v}, {"by", by}, {"at", at}}),
                           Tone::Success, Glyph::CheckCircle);
        b->setObjectName(QStringLiteral("day-status-closed"));
    } else if (day.locked()) {
        b = new InfoBanner(orv::tr("day.status.locked", {{"date", date}}), Tone::Neutral, Glyph::Padlock);
        b->setObjectName(QStringLiteral("day-status-open"));
    } else {
        b = new InfoBanner(orv::tr("day.status.open", {{"date", date}}), Tone::Info, Glyph::InfoCircle);
        b->setObjectName(QStringLiteral("day-status-open"));
    }
    return b;
}

} // namespace

// A given date wins over today, and m_initial remembers that it was given, which later keeps the
// day from moving on at midnight.
DayCloseView::DayCloseView(Services &services, ShellController *shell, std::optional<QDate> initial,
                           std::function<void(const QDate &)> onDate, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_onDate(std::move(onDate))
    , m_initial(initial)
    , m_date(initial.value_or(kitEnvOf(services).todayDate()))
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("day-close"));
    auto *column = lay::column(this, Space::kXl);
    // The bar gets a layout of its own above the view, so rebuildDateBar can swap it without
    // disturbing its place in the column.
    m_barSlot = lay::column(column);
    OrvApi *api = services.api;
    QPointer<DayCloseView> self(this);
    // The loader reads m_date when it runs, not when it is made, so one view serves whichever day
    // is set. Both callbacks go through a QPointer because they may be called when this widget is
    // already gone.
    m_view = new AsyncView<DayClose>(
        [api, self]() { return api->periodDay(self ? self->m_date : Services::today()); },
        [self](const DayClose &day, std::function<void()>) -> QWidget * {
            return self ? self->buildDay(day) : new QWidget;
        },
        {.reloadKey = Fmt::iso(m_date)});
    m_view->setObjectName(QStringLiteral("day-view"));
    column->addWidget(m_view, 1);
    // The parts that follow the typing are filled once the day's body stands.
    connect(m_view, &AsyncViewBase::rendered, this, &DayCloseView::refreshDerived);
    m_bar = buildDateBar();
    m_barSlot->addWidget(m_bar);
    // Left open over the firm's midnight: a day the user neither chose nor began to count moves to the
    // new day; one being counted stays, and its bar reaches the new day ("next", "Today").
    FirmDayWatch::follow(this, [this, lastToday = today()](const QDate &) mutable {
        const QDate now = today();
        // An entry in m_observed counts as touched even if its text is empty, because setObserved
        // stores whatever the field holds.
        const bool untouched = !m_initial && m_observed.empty() && m_comment.isEmpty() && !m_ack;
        // Compared before lastToday moves on. With lastToday and m_date both on 5 May and now on 6
        // May, an untouched view goes to 6 May; a view standing on 3 May keeps its day and just
        // gets a new bar.
        const bool wasToday = m_date == lastToday;
        lastToday = now;
        if (untouched && wasToday && m_date < now) {
            setDate(now);
            return;
        }
        rebuildDateBar();
    });
}

DayCloseView::~DayCloseView() = default;

// Replaces the bar, because its handlers and limits are fixed when it is built. The old one is
// hidden and deleted later, not at once: the call often comes from a button inside that very bar,
// which must outlive its own handler.
void DayCloseView::rebuildDateBar()
{
    if (m_bar) {
        m_barSlot->removeWidget(m_bar);
        m_bar->hide();
        m_bar->deleteLater();
    }
    m_bar = buildDateBar();
    m_barSlot->addWidget(m_bar);
}

QDate DayCloseView::today() const
{
    return kitEnvOf(m_services).todayDate();
}

// Null until a day has loaded, so callers test it first. The pointer leads into the view's own
// data and must not be held across a reload or a co_await; runClose takes a copy for that reason.
const DayClose *DayCloseView::day() const
{
    return m_view && m_view->data() ? &*m_view->data() : nullptr;
}

QCoro::Task<> DayCloseView::reload()
{
    return m_view->reload();
}

// Moves the view only when the given date is new and not already shown. If 3 May was given and the
// user has stepped to 4 May, giving 3 May again leaves 4 May on screen. An empty value keeps the
// day shown but lets the midnight rule apply to it again.
void DayCloseView::setInitial(std::optional<QDate> initial)
{
    const std::optional<QDate> previous = m_initial;
    m_initial = initial;
    if (initial && initial != previous && *initial != m_date)
        setDate(*initial);
}

// The acknowledgement, comment, typed balances and refusal belong to one day and are dropped with
// it. m_date is set first because the bar and the loader read it, and the inputs are cleared
// before the key changes, so the new body cannot pick up the former day's values.
void DayCloseView::setDate(const QDate &date)
{
    m_date = date;
    m_ack = false;
    m_error.reset();
    m_refusal.reset();
    m_comment.clear();
    m_observed.clear();
    rebuildDateBar();
    if (m_onDate)
        m_onDate(m_date);
    m_view->setReloadKey(Fmt::iso(m_date));
}

QWidget *DayCloseView::buildDateBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("day-bar"));
    auto *row = lay::row(bar, Space::kM);
    QPointer<DayCloseView> self(this);
    // The handlers below keep today and the shown date as they are now. The bar must therefore be
    // rebuilt whenever either changes, which setDate and the midnight watch do.
    const QDate now = today();
    const QDate shown = m_date;
    row->addWidget(new IconBtn(Glyph::ChevronLeft, orv::tr("day.prev"),
                               {.key = QStringLiteral("day-prev"), .onPressed = [self, shown] {
                                    if (self)
                                        self->setDate(shown.addDays(-1));
                                }}));
    // The field's range ends today, in line with the next button, which gets no handler once today
    // is shown.
    auto *field = new DateField({.value = m_date,
                                 .onChanged =
                                     [self](const QDate &d) {
                                         if (self)
                                             self->setDate(d);
                                     },
                                 .last = now,
                                 .first = QDate(2020, 1, 1)});
    field->setObjectName(QStringLiteral("day-date"));
    field->setFixedWidth(190);
    row->addWidget(field);
    IconBtnArgs nextArgs{.key = QStringLiteral("day-next")};
    if (m_date < now)
        nextArgs.onPressed = [self, shown] {
            if (self)
                self->setDate(shown.addDays(1));
        };
    row->addWidget(new IconBtn(Glyph::ChevronRight, orv::tr("day.next"), nextArgs));
    // Gets a handler only when another day is shown.
    BtnArgs todayArgs{.dense = true, .key = QStringLiteral("day-today")};
    if (m_date != now)
        todayArgs.onPressed = [self, now] {
            if (self)
                self->setDate(now);
        };
    row->addWidget(Btn::ghost(orv::tr("day.today"), todayArgs));
    row->addStretch(1);
    return bar;
}

void DayCloseView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

// Puts the panels side by side from a width of 1100 and stacks them below it: 1100 gives a row,
// 1099 a column. Runs on each resize as well as from buildDay, and does nothing before the first
// body exists.
void DayCloseView::placePanels()
{
    if (!m_panels)
        return;
    const bool side = width() >= 1100;
    // Leaves the layout alone unless the direction has to flip, so dragging the window does not
    // reset margins and spacing at each step.
    if (side == (m_panels->direction() == QBoxLayout::LeftToRight))
        return;
    m_panels->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panels->setContentsMargins(side ? m_sideMargins : QMargins());
    // A spacing of -1 hands the gap back to the style's default, which is what the row had when it
    // was built.
    m_panels->setSpacing(side ? -1 : Space::kXl);
}

// Makes the whole body anew for a loaded day. The maps are emptied first because they point at the
// widgets of the former body, and the new fields take their values from m_observed, m_comment and
// m_ack.
QWidget *DayCloseView::buildDay(const DayClose &d)
{
    m_observedLines.clear();
    m_observedFields.clear();
    // A changed day stays open to input unless it is locked, since it may be closed again.
    const bool readOnly = d.status == DayStatus::Closed || d.locked();
    // Without a session there is no right to close.
    const bool canClose = m_services.session &&
                          m_services.session->caps().flag(QStringLiteral("period_close"), QStringLiteral("can_close_day"));
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("day-body"));
    auto *column = lay::column(body, Space::kXl);
    column->addWidget(dayStatusBanner(d));

    // Cash.
    auto *cashBody = new QWidget;
    QGridLayout *cash = dayGrid(cashBody);
    dayHeads(cash, {"day.col.cashbox", "day.col.book", "day.col.counted", "day.col.diff"});
    if (d.cashboxes.empty())
        cash->addWidget(new TextLine(orv::tr("day.cash.none"), Tx::bodyMuted()), 1, 0, 1, 4);
    int r = 1;
    for (const DayCashbox &c : d.cashboxes) {
        // Open shifts take the place of the plain count: with three shifts, one of them open, the
        // caption speaks of the one.
        const QString shifts = c.openShifts >= 1 ? orv::tr("day.cash.openShift", {{"n", QString::number(c.openShifts)}})
                                                 : orv::tr("day.cash.shifts", {{"n", QString::number(c.shifts)}});
        auto *name = dayCellColumn({dayName(c.name), dayCaption(shifts)},
                                   Qt::AlignLeft);
        name->setObjectName(QStringLiteral("day-cash-") + QString::number(c.id));
        cash->addWidget(name, r, 0);
        cash->addWidget(dayMoney(c.bookEod), r, 1);
        // The difference is the count less the books in the instant of the count; when the books moved
        // after it (a shift opened again, entries posted), the row says what they held then, so its
        // figures add up.
        TextLine *atCount = nullptr;
        // With 950 counted and a difference of -50 the books held 1 000 at the count. If they now
        // hold 1 200, a caption gives the 1 000; if they still hold 1 000, the row adds up by
        // itself and gets none.
        if (c.counted && c.countedDiff && *c.counted - *c.countedDiff != c.bookEod) {
            atCount = new TextLine(orv::tr("day.cash.bookAtCount", {{"amount", Fmt::som(*c.counted - *c.countedDiff)}}),
                                   Tx::caption());
            atCount->setObjectName(QStringLiteral("day-cash-at-count-") + QString::number(c.id));
        }
        // A till without a count says so in words, so that it cannot be taken for a count of zero.
        cash->addWidget(c.counted ? dayCellColumn({dayMoney(c.counted), atCount}, Qt::AlignRight)
                                  : new TextLine(orv::tr("day.cash.notCounted"), Tx::bodyMuted()),
                        r, 2, Qt::AlignRight);
        TextLine *pending = c.pendingDiffs > 0
                                ? new TextLine(orv::tr("day.cash.pendingDiff"), Tx::caption().withColor(toneStrong(Tone::Warning)))
                                : nullptr;
        // The state of the difference reads whole: the column widens for it, the cashbox's name gives way.
        if (pending)
            pending->setMinimumWidth(pending->sizeHint().width());
        cash->addWidget(dayCellColumn({dayMoney(c.countedDiff, true), pending}, Qt::AlignRight), r, 3);
        ++r;
    }
    // The panel beside may be taller: the spare height goes below the rows, not between them.
    cash->setRowStretch(std::max(r, 2), 1);
    QWidget *cashPanel = dayPanel(orv::tr("day.cash.title"), orv::tr("day.cash.sub"), d.cashBook, cashBody,
                                  QStringLiteral("day-cash"));

    // Banks.
    auto *bankBody = new QWidget;
    QGridLayout *bank = dayGrid(bankBody);
    dayHeads(bank, {"day.col.bank", "day.col.book", "day.col.statement", "day.col.observed"});
    if (d.banks.empty())
        bank->addWidget(new TextLine(orv::tr("day.bank.none"), Tx::bodyMuted()), 1, 0, 1, 4);
    r = 1;
    QPointer<DayCloseView> self(this);
    for (const DayBank &b : d.banks) {
        const QString lines = b.unmatchedLines >= 1 ? orv::tr("day.bank.unmatched", {{"n", QString::number(b.unmatchedLines)}})
                                                    : orv::tr("day.bank.allMatched");
        auto *name = dayCellColumn({dayName(b.name), dayCaption(lines)},
                                   Qt::AlignLeft);
        name->setObjectName(QStringLiteral("day-bank-") + QString::number(b.id));
        bank->addWidget(name, r, 0);
        bank->addWidget(dayMoney(b.bookEod), r, 1);
        // No closing balance from a statement is told apart from a balance that agrees: the first
        // gets a warning with a tooltip, the second just its amount.
        if (!b.statementClosing) {
            auto *t = new TextLine(orv::tr("day.bank.unconfirmed"), Tx::body().withColor(toneStrong(Tone::Warning)));
            t->setToolTip(orv::tr("day.bank.unconfirmed.tip"));
            t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            bank->addWidget(t, r, 2);
        } else {
            // A zero difference is left out, as the balance alone then says that the statement
            // agrees with the books.
            QWidget *diff = b.statementDiff && !b.statementDiff->isZero() ? dayMoney(b.statementDiff, true) : nullptr;
            bank->addWidget(dayCellColumn({dayMoney(b.statementClosing), diff}, Qt::AlignRight), r, 2);
        }
        if (readOnly) {
            bank->addWidget(new TextLine(QStringLiteral("—"), Tx::bodyMuted()), r, 3, Qt::AlignRight);
        } else {
            // The handler takes the id by value and not the loop's bank, because it runs long
            // after this loop has ended.
            const qint64 id = b.id;
            auto *field = new MoneyField({.onChanged = [self, id](const QString &text) {
                if (self)
                    self->setObserved(id, text);
            }});
            field->setObjectName(QStringLiteral("day-observed-") + QString::number(id));
            // Brings back what was typed before the body was rebuilt, for instance by a reload of
            // the same day.
            const auto kept = m_observed.find(id);
            if (kept != m_observed.end())
                field->setText(kept->second);
            auto *line = new PlainLabel(QString());
            line->setTextStyle(Tx::caption());
            line->setWordWrap(true);
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->setObjectName(QStringLiteral("day-observed-line-") + QString::number(id));
            // Registered by bank id, so refreshDerived can write the caption and setObserved can
            // reach the field. A read-only day registers neither.
            m_observedLines[id] = line;
            m_observedFields[id] = field;
            bank->addWidget(dayCellColumn({field, line}, Qt::AlignRight), r, 3);
        }
        ++r;
    }
    bank->setRowStretch(std::max(r, 2), 1);
    QWidget *bankPanel = dayPanel(orv::tr("day.bank.title"), orv::tr("day.bank.sub"), d.bankBook, bankBody,
                                  QStringLiteral("day-bank"));

    auto *panels = new QWidget;
    panels->setObjectName(QStringLiteral("day-panels"));
    // The page narrows and widens with the rail after the day is built: the panels follow its width.
    auto *panelsLayout = new QHBoxLayout(panels);
    // Kept before placePanels runs, because stacking sets the margins to zero and going back to a
    // row needs the original ones.
    m_sideMargins = panelsLayout->contentsMargins();
    m_panels = panelsLayout;
    panelsLayout->addWidget(cashPanel, 1);
    panelsLayout->addWidget(bankPanel, 1);
    // The layout starts as a row. A rebuilt body need not bring a resize with it, so a narrow page
    // has to be stacked here.
    placePanels();
    column->addWidget(panels);

    // Holds the place of the checks between the panels and the form. The former panel is
    // forgotten, since it stood in the former body's slot and refreshDerived would otherwise try
    // to take it out of this one.
    m_checksSlot = lay::column(column);
    m_checks = nullptr;

    // Cleared for every body, because a read-only day or a user without the right gets no form.
    // refreshDerived tests each of these before use.
    m_ackBox = nullptr;
    m_ackCheck = nullptr;
    m_commentHint = nullptr;
    m_commentEdit = nullptr;
    m_errorBanner = nullptr;
    m_closeButton = nullptr;
    if (!readOnly && canClose) {
        // A changed day has been closed before, so the title, text and button speak of closing it
        // again.
        const bool changed = d.status == DayStatus::Changed;
        auto *form = new QWidget;
        auto *f = new QVBoxLayout(form);
        f->setContentsMargins(Space::kXxl, Space::kXl, Space::kXxl, Space::kXl);
        f->setSpacing(10);
        f->addWidget(new TextLine(orv::tr(changed ? "day.reclose.title" : "day.close.title"), Tx::panelTitle()));
        auto *text = new TextLine(orv::tr(changed ? "day.reclose.text" : "day.close.text"), Tx::bodyMuted());
        f->addWidget(text);
        f->addWidget(new TextLine(orv::tr("day.comment"), Tx::fieldLabel()));
        auto *comment = new QPlainTextEdit;
        comment->setObjectName(QStringLiteral("day-comment"));
        comment->setPlaceholderText(orv::tr("day.comment.placeholder"));
        // Filled before the signal is connected, so restoring the text does not come back as an
        // edit through setComment. The checkbox below follows the same order.
        comment->setPlainText(m_comment);
        comment->setFixedHeight(comment->fontMetrics().lineSpacing() * 3 + 16);
        connect(comment, &QPlainTextEdit::textChanged, this, [this, comment] { setComment(comment->toPlainText()); });
        f->addWidget(comment);
        m_commentEdit = comment;
        auto *hint = new TextLine(orv::tr("day.comment.hint"), Tx::caption());
        m_commentHint = hint;
        f->addWidget(hint);
        auto *ack = new QCheckBox(orv::tr("day.ack"));
        ack->setObjectName(QStringLiteral("day-ack"));
        ack->setChecked(m_ack);
        connect(ack, &QCheckBox::toggled, this, [this](bool on) { setAcknowledged(on); });
        m_ackCheck = ack;
        m_ackBox = ack;
        f->addWidget(ack);
        auto *error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
        error->setObjectName(QStringLiteral("day-error"));
        m_errorBanner = error;
        f->addWidget(error);
        auto *bottom = new QHBoxLayout;
        if (d.blockers > 0) {
            auto *blocked = new TextLine(orv::tr("day.blocked", {{"n", QString::number(d.blockers)}}),
                                         Tx::bodyStrong().withColor(Pal::negativeText()));
            blocked->setObjectName(QStringLiteral("day-blocked"));
            bottom->addWidget(blocked);
        }
        bottom->addStretch(1);
        // Made without a handler; refreshDerived attaches one once the day may be sent.
        auto *button = Btn::primary(orv::tr(changed ? "day.reclose" : "day.close"),
                                    {.icon = Glyph::Calendar, .key = QStringLiteral("day-close")});
        m_closeButton = button;
        bottom->addWidget(button);
        f->addLayout(bottom);
        auto *panel = new Panel(form);
        panel->setObjectName(QStringLiteral("day-close-form"));
        column->addWidget(panel);
    } else if (!canClose && d.status != DayStatus::Closed) {
        // Reached only without the right to close, and not on a closed day, where there is nothing
        // left to do. A locked day seen by a user who has the right gets neither form nor notice,
        // as its banner already names the lock.
        auto *noRight = new InfoBanner(orv::tr("day.noRight"), Tone::Neutral, Glyph::Padlock);
        noRight->setObjectName(QStringLiteral("day-no-right"));
        column->addWidget(noRight);
    }
    column->addStretch(1);
    return body;
}

namespace {

// The client's own bank checks are about the balances typed for a close: a closed or locked day
// offers no inputs, so it gets none.
std::vector<PeriodCheck> dayClientChecks(const DayClose &d, const std::map<qint64, QString> &observed)
{
    if (d.status == DayStatus::Closed || d.locked())
        return {};
    return bankPreview(d.banks, observed);
}

} // namespace

// The checks that came with the day, combined with those worked out here from the typed balances.
// A refusal's checks are not among them: refreshDerived hands those to the panel separately.
std::vector<PeriodCheck> DayCloseView::listedChecks() const
{
    const DayClose *d = day();
    if (!d)
        return {};
    return withClientChecks(d->checks, dayClientChecks(*d, m_observed));
}

// Unlike listedChecks this also counts the checks of the last refusal, so a warning first raised
// by the answer to a close makes the acknowledgement and the comment hint appear.
bool DayCloseView::warningsPresent() const
{
    const DayClose *d = day();
    if (!d)
        return false;
    return dayWarningsPresent(d->checks, dayClientChecks(*d, m_observed), m_refusal.value_or(std::vector<PeriodCheck>()));
}

// Needs a loaded day, a keyed write that accepts exactly this payload, and canCloseDay's consent
// given the warnings, the acknowledgement and the comment. It is asked again at each change of
// input and once more on the press.
bool DayCloseView::canSubmit() const
{
    const DayClose *d = day();
    return d && m_write->accepts(closePayload(*d)) && canCloseDay(*d, warningsPresent(), m_ack, m_comment);
}

bool DayCloseView::isBusy() const
{
    return m_write->isBusy();
}

// Spells out the close as one text, by which the keyed write can tell the same close from a
// different one: date, acknowledgement as 1 or 0, trimmed comment, then "id=amount" for each
// observed balance, joined by the unit separator. What runClose sends must come from the same
// values; a field added to the request belongs here too, or two different closes would look alike.
QString DayCloseView::closePayload(const DayClose &day) const
{
    QStringList payload{Fmt::iso(day.date.date()), m_ack ? QStringLiteral("1") : QStringLiteral("0"),
                        ecmaTrimmed(m_comment).toString()};
    for (const BankObserved &o : observedList(day.banks, m_observed))
        payload << QString::number(o.bankAccountId) + QLatin1Char('=') + o.amount.toDecimalString();
    return payload.join(QChar(0x1F));
}

// Brings everything that depends on the inputs up to date in the standing body, without rebuilding
// the fields, so the one being typed in keeps its cursor. Until a day has loaded it does nothing.
void DayCloseView::refreshDerived()
{
    const DayClose *d = day();
    if (!d)
        return;
    if (m_checksSlot) {
        if (m_checks) {
            m_checksSlot->removeWidget(m_checks);
            m_checks->hide();
            m_checks->deleteLater();
        }
        QPointer<DayCloseView> self(this);
        auto *panel = new PeriodChecksPanel(orv::tr("day.checks"), listedChecks(), m_refusal, [self](const PeriodCheck &c) {
            if (self)
                self->openCheck(c);
        });
        panel->setObjectName(QStringLiteral("day-checks"));
        m_checks = panel;
        m_checksSlot->addWidget(panel);
    }
    for (const DayBank &b : d->banks) {
        const auto it = m_observedLines.find(b.id);
        if (it == m_observedLines.end() || !it->second)
            continue;
        const auto text = m_observed.find(b.id);
        // A balance never typed and a text that does not parse both give no amount, and the
        // caption is then emptied instead of showing a difference from zero.
        const std::optional<Money> typed =
            text == m_observed.end() ? std::nullopt : MoneyInputFormatter::parse(text->second);
        if (!typed) {
            it->second->setText(QString());
            continue;
        }
        // Typed less books: 1 200 against 1 000 gives 200 and a caption in the warning tone, 1 000
        // against 1 000 the confirming one.
        const Money diff = *typed - b.bookEod;
        if (diff.isZero()) {
            it->second->setText(orv::tr("day.bank.observed.ok"));
            it->second->setTextStyle(Tx::caption().withColor(Pal::positiveText()));
        } else {
            it->second->setText(orv::tr("day.bank.observed.diff", {{"diff", Fmt::som(diff, true)}}));
            it->second->setTextStyle(Tx::caption().withColor(toneStrong(Tone::Warning)));
        }
    }
    // The acknowledgement and the hint on the comment are shown only while there are warnings to
    // answer for.
    const bool warnings = warningsPresent();
    if (m_ackBox)
        m_ackBox->setVisible(warnings);
    if (m_commentHint)
        m_commentHint->setVisible(warnings);
    if (m_errorBanner) {
        m_errorBanner->setVisible(m_error.has_value());
        m_errorBanner->setText(m_error.value_or(QString()));
    }
    // After an unclear close only the same close may go again: what was sent stays as it was.
    const bool editable = !m_write->inputsLocked();
    for (const auto &[id, field] : m_observedFields)
        if (field)
            field->setEnabled(editable);
    if (m_commentEdit)
        m_commentEdit->setEnabled(editable);
    if (m_ackCheck)
        m_ackCheck->setEnabled(editable);
    if (m_closeButton) {
        m_closeButton->setBusy(m_write->isBusy());
        // The handler is attached or taken away with each refresh, so the button acts only while
        // the day can be sent.
        if (canSubmit())
            m_closeButton->setOnPressed([this] { close(); });
        else
            m_closeButton->setOnPressed({});
    }
}

// Serves both the field's own edits and calls from code. The text is stored first and the field is
// written only if it differs, so a change that came from the field does not go round in a circle.
void DayCloseView::setObserved(qint64 bankId, const QString &text)
{
    m_observed[bankId] = text;
    const auto field = m_observedFields.find(bankId);
    if (field != m_observedFields.end() && field->second && field->second->text() != text)
        field->second->setText(text);
    refreshDerived();
}

void DayCloseView::setComment(const QString &text)
{
    m_comment = text;
    // Writing the same text back would move the cursor to the start at each keystroke and raise
    // textChanged again.
    if (m_commentEdit && m_commentEdit->toPlainText() != text)
        m_commentEdit->setPlainText(text);
    refreshDerived();
}

void DayCloseView::setAcknowledged(bool ack)
{
    m_ack = ack;
    // When the call comes from the checkbox the two already agree and nothing is set; otherwise
    // the toggle comes back here once and stops at this test.
    if (m_ackCheck && m_ackCheck->isChecked() != ack)
        m_ackCheck->setChecked(ack);
    refreshDerived();
}

// A check that points to another day of this section is followed inside the view, which changes
// the date and loads it. Other links, and a link to this section without a readable date, go
// through the shell; a check without a link does nothing.
void DayCloseView::openCheck(const PeriodCheck &check)
{
    if (const std::optional<CheckLink> link = dayCheckLink(check, m_date)) {
        if (link->section == QLatin1String("close") && link->filter) {
            if (const auto date = link->filter->value(QStringLiteral("date")))
                if (const auto d = parseIsoDay(*date)) {
                    setDate(*d);
                    return;
                }
        }
        if (m_shell)
            m_shell->open(link->section, link->filter);
    }
}

void DayCloseView::close()
{
    // Asked again because the handler was attached at the last refresh. The test also guarantees
    // the loaded day that runClose dereferences.
    if (canSubmit())
        spawn(runClose(), "close a business day");
}

// Sends the close and handles its answer. The day, balances, comment and acknowledgement are
// copied before the first wait, because the view's data and the members may change while the
// request is under way. The QPointer tells afterwards whether the view still exists.
QCoro::Task<> DayCloseView::runClose()
{
    QPointer<DayCloseView> self(this);
    const DayClose d = *day();
    const std::vector<BankObserved> observed = observedList(d.banks, m_observed);
    const QString comment = ecmaTrimmed(m_comment).toString();
    const bool ack = m_ack;
    const QDate date = d.date.date();
    OrvApi *api = m_services.api;
    // Captures values and the api pointer but not this, so the request does not depend on the
    // view's lifetime. The key is supplied by the keyed write.
    auto call = [api, date, ack, observed, comment](WriteKey key) {
        return api->closeDay(date, ack, observed, comment, std::move(key));
    };
    // Begun before refreshDerived and awaited after it, so the refresh can already show the
    // write's busy state and the former error is gone while the answer is awaited.
    auto sending = m_write->send(closePayload(d), std::move(call));
    m_error.reset();
    refreshDerived();
    const WriteAnswer<DayClose> answer = co_await std::move(sending);
    // Members may be touched only past this test: the view may have been destroyed during the
    // wait, or nothing was sent.
    if (!self || !answer.sent())
        co_return;
    bool reloadDay = true;
    if (answer.end == WriteEnd::Done) {
        // Names the date that was sent, not m_date, which may have moved on during the wait.
        Toast::show(this, orv::tr("day.closed.done", {{"date", Fmt::date(date)}}));
        m_refusal.reset();
        m_ack = false;
        m_comment.clear();
    } else if (!answer.showApproval(this)) {
        m_error = answer.text();
        // takeRefusal runs first whatever the code is, since it may fill m_refusal, and the error
        // code is read only if it returned true. The day is then reloaded just for the two codes
        // that speak of the day's own state; another failure leaves the body as it stands, with
        // the error shown. An answer shown as an approval sets no error and still reloads.
        reloadDay = takeRefusal(answer, m_refusal) &&
                    (answer.error->code == QLatin1String("DAY_ALREADY_CLOSED") ||
                     answer.error->code == QLatin1String("DAY_CLOSE_BLOCKED"));
    }
    // Shows the outcome at once, ahead of a reload that may take time.
    refreshDerived();
    if (reloadDay) {
        co_await m_view->reload();
        // The reload is a second wait, so the view's existence has to be tested again.
        if (self)
            refreshDerived();
    }
}

} // namespace orv
