/*
 * Shows the firm's cashboxes as cards, with the chosen one's shift figures and either its cash
 * book or its shift history below. reload() fetches the cashboxes, settles which one is chosen and
 * calls rebuild(), which throws the widgets away and makes them again from the members; choosing a
 * card or a tab changes a member and calls rebuild() too. Opening, closing and approving run in
 * dialogs that send a keyed write and stay open with an error text when it is refused. runShift()
 * and runApprove() wait for those dialogs and reload the desk when the write took effect.
 */
#include "screens/money/cash_desk.h"

#include "l10n/coded_text.h"

#include "api/models/expense_analysis.h"
#include "api/json_rules.h"
#include "api/models/money_record.h"
#include "api/orv_api.h"
#include "api/shift_offer.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/money/cashbook_columns.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "api/models/capabilities.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/book_watch.h"
#include "widgets/btn.h"
#include "widgets/error_state.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/info_banner.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/money_record_cells.h"
#include "widgets/list/two_line.h"
#include "widgets/loading_box.h"
#include "widgets/money_text.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orv {

namespace {

// A cashbox's card: tapped to choose it.
class DeskCard final : public QWidget
{
public:
    // The mark is fixed for the card's life: choosing another cashbox makes new cards instead of
    // changing this one.
    DeskCard(bool selected, std::function<void()> onTap)
        : m_selected(selected)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline is inset by half its width, 0.75 for the chosen card's 1.5, so the stroke is
        // not cut at the widget's edge.
        const qreal w = m_selected ? 1.5 : 1.0;
        p.setPen(QPen(m_selected ? Pal::accent() : Pal::line(), w));
        p.setBrush(m_selected ? Pal::accentSoft() : Pal::white());
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 12, 12);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            // The tap leads to select() and rebuild(), which clears the cards, this one included.
            // The local copy keeps the closure alive until it returns.
            const auto tap = m_onTap;
            tap();
        }
    }

private:
    bool m_selected;
    std::function<void()> m_onTap;
};

// A shift's time of day, with its date when it falls on another day than `day`: a shift open since
// yesterday, or one closed after its midnight, never reads as a time of this day.
QString shiftTime(const std::optional<QDateTime> &at, const QDate &day)
{
    // A missing time gives a dash, so callers can pass an optional closing time unchecked.
    return at ? Fmt::timeOn(*at, day) : QStringLiteral("—");
}

// The one figure of a cashbox's cash: what its open shift expects, else its balance with the
// differences that wait for approval. The card, the panel and both counts show it.
Money cashFigure(const Account &box)
{
    return box.openShift ? box.openShift->expected : box.cashInBox();
}

// How the figure comes from the books when a difference still waits for approval (none otherwise):
// the system balance, the difference, and the cash they leave, so the reader can do the sum.
QString cashTerms(const Account &box)
{
    if (box.pendingDiff.isZero())
        return QString();
    // The chosen text already says shortage or surplus, so the amount goes in without its sign: a
    // difference of -50 000 takes the "short" text with 50 000.
    return orv::tr(box.pendingDiff.isNegative() ? "a.cash.inBox.short" : "a.cash.inBox.surplus",
                   {{"book", Fmt::som(box.balance)},
                    {"diff", Fmt::som(box.pendingDiff.abs())},
                    {"cash", Fmt::som(cashFigure(box))}});
}

// The difference that waits for approval as its own named line beside the till's balance; none when
// nothing waits.
QString pendingLine(const Money &pending)
{
    return tillPendingText(pending);
}

// The key becomes the label's object name. With nothing pending the text would be empty, so both
// callers test pendingDiff before adding the label.
PlainLabel *cashTermsLabel(const Account &box, const char *key)
{
    auto *label = new PlainLabel(cashTerms(box), Tx::caption().withColor(Pal::amber()));
    label->setWordWrap(true);
    label->setObjectName(QString::fromLatin1(key));
    return label;
}

// An absent amount is handed on as absent rather than as zero, so an unknown figure is not shown
// as a counted one.
QWidget *deskAmount(const std::optional<Money> &amount, bool muted = false)
{
    return cellMoney(amount, {.muted = muted});
}

// The columns do not depend on the page, hence the unnamed argument; it is there because the list
// takes this function as its column source.
std::vector<Col<Shift>> deskShiftColumns(const DataListPage<Shift>::PageRef &)
{
    std::vector<Col<Shift>> cols;
    cols.push_back({.title = orv::tr("cash.col.opened"),
                    .cell = [](const Shift &s) {
                        return new TwoLine(Fmt::date(s.openedAt) + u' ' + Fmt::time(s.openedAt), oneLine(s.openedBy));
                    },
                    .flex = 3});
    cols.push_back({.title = orv::tr("cash.col.closed"),
                    .cell = [](const Shift &s) -> QWidget * {
                        // An open shift has no closing time or closer to show, so a status pill
                        // takes the place of the two lines.
                        if (s.isOpen)
                            return new StatusPill(orv::tr("a.cash.shift.open"), Tone::Success, false, true);
                        // The closing time is held against the firm's day of the opening: a shift
                        // opened on the 10th and closed at 00:30 on the 11th is shown with its
                        // date.
                        return new TwoLine(shiftTime(s.closedAt, firmDay(s.openedAt)), oneLine(s.closedBy));
                    },
                    .flex = 3});
    cols.push_back({.title = orv::tr("cash.col.opening"),
                    .cell = [](const Shift &s) { return deskAmount(s.openingBalance, true); },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("cash.day.in"),
                    .cell = [](const Shift &s) { return deskAmount(s.cashIn, true); },
                    .width = 120,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("cash.day.out"),
                    .cell = [](const Shift &s) { return deskAmount(s.cashOut, true); },
                    .width = 120,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("cash.col.expected"),
                    .cell = [](const Shift &s) { return deskAmount(s.expectedBalance); },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("cash.col.actual"),
                    .cell = [](const Shift &s) { return deskAmount(s.actualBalance); },
                    .width = 130,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("cash.col.diff"),
                    .cell = [](const Shift &s) -> QWidget * {
                        // No difference and a zero difference are separate cases: the first gives
                        // the cell for an absent amount, the second is still drawn as a figure.
                        if (!s.diff)
                            return deskAmount(std::nullopt);
                        auto *box = new QWidget;
                        auto *column = lay::column(box);
                        // The stretches above and below centre the figure in the row, with or
                        // without the note under it.
                        column->addStretch(1);
                        column->addWidget(new MoneyText(*s.diff, {.isSigned = true, .colorize = true}));
                        // The same status value that mayApprove() tests, so the note and the
                        // approve control speak of the same shifts.
                        if (s.diffStatus == u"pending") {
                            auto *note = new TextLine(orv::tr("shift.diff.pending"), Tx::caption().withColor(Pal::amber()));
                            note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                            column->addWidget(note);
                        }
                        column->addStretch(1);
                        return box;
                    },
                    .width = 170,
                    .align = kAlignNumeric});
    return cols;
}

} // namespace

// m_body has to exist before the first rebuild(), which draws the state before any answer;
// reload() draws again once the cashboxes have arrived or failed.
CashDeskScreen::CashDeskScreen(Services &services, ShellController *, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("cash-desk"));
    QVBoxLayout *column = lay::page(this);
    column->addWidget(new PageHeader(orv::tr("nav.cash"), orv::tr("cash.subtitle")));
    auto *body = new QWidget;
    m_body = lay::column(body, Space::kXl);
    column->addWidget(body, 1);
    // A shift opened or closed, or an entry posted, anywhere: the desk reads its cashboxes again.
    followBooks(this, kitEnvOf(services), Book::Cash, [this] { spawn(reload(), "reload the cash desk"); });
    // At the firm's midnight a shift opened yesterday starts to show its date.
    FirmDayWatch::follow(this, [this](const QDate &) { rebuild(); });
    rebuild();
    spawn(reload(), "load the cash desk");
}

CashDeskScreen::~CashDeskScreen() = default;

// The pointer leads into m_cashboxes and holds until reload() next replaces the list. It is null
// when nothing is chosen or when the chosen cashbox is no longer in the list.
const Account *CashDeskScreen::chosen() const
{
    for (const Account &a : m_cashboxes)
        if (m_selected && a.ref.id == *m_selected)
            return &a;
    return nullptr;
}

void CashDeskScreen::select(qint64 cashboxId)
{
    // Tapping the chosen card again changes nothing, so the lists below are not built and loaded
    // anew.
    if (m_selected == cashboxId)
        return;
    m_selected = cashboxId;
    rebuild();
}

// Reloads may overlap, since book changes, retries and finished dialogs all start one. The newest
// wins: if number 5 starts while 4 is waiting, the answer of 4 is dropped, its failure included.
QCoro::Task<> CashDeskScreen::reload()
{
    QPointer<CashDeskScreen> self(this);
    OrvApi *api = m_services.api;
    const quint64 generation = ++m_generation;
    m_loading = true;
    std::vector<Account> boxes;
    std::exception_ptr failure;
    try {
        boxes = co_await api->cashboxes();
        // A server without shifts (our own operations) keeps the desk to its cash and its book.
        auto knowing = withShiftsKnown(api, std::move(boxes));
        boxes = co_await std::move(knowing);
    } catch (...) {
        // The failure is kept rather than shown here, because it must first pass the check below
        // for a closed screen or a newer reload.
        failure = std::current_exception();
    }
    // self is tested before the generation, which is a member and cannot be read once the screen
    // is gone.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    // A success stores a null pointer here and so clears an earlier error. After a failure the old
    // cashboxes and the choice stay in the members, and the next success can keep the same cashbox
    // chosen.
    m_error = failure;
    if (!failure) {
        m_cashboxes.clear();
        // Inactive cashboxes and those the user may not use are left out, so they can be neither
        // shown nor chosen.
        for (Account &a : boxes)
            if (a.isActive && a.canUse)
                m_cashboxes.push_back(std::move(a));
        // The chosen cashbox stays chosen; else the first with an open shift, else the first.
        if (!chosen()) {
            // Reached with no choice yet and also when the chosen cashbox has left the list; the
            // stale id must go, or the fallback to the first cashbox would be skipped.
            m_selected.reset();
            for (const Account &a : m_cashboxes)
                if (a.openShift) {
                    m_selected = a.ref.id;
                    break;
                }
            if (!m_selected && !m_cashboxes.empty())
                m_selected = m_cashboxes.front().ref.id;
        }
    }
    rebuild();
}

// An error outranks everything else, then comes the empty list, then the desk itself. m_loading
// matters for an empty list alone, so during a later reload the cards and lists stay on screen
// until the answer.
void CashDeskScreen::rebuild()
{
    lay::clear(m_body);
    if (m_error) {
        m_body->addWidget(new ErrorState(m_error, [this] { spawn(reload(), "load the cash desk"); }));
        return;
    }
    if (m_cashboxes.empty()) {
        if (m_loading)
            m_body->addWidget(new LoadingBox);
        else
            m_body->addWidget(new PlainLabel(orv::tr("day.cash.none"), Tx::bodyMuted()));
        m_body->addStretch(1);
        return;
    }
    auto *cards = new QWidget;
    auto *row = lay::row(cards, Space::kL);
    // Cards and filler stretches weigh 1 apiece: a single cashbox gets two fillers and a third of
    // the width, while three or more get no filler.
    for (const Account &a : m_cashboxes)
        row->addWidget(card(a), 1);
    // Room for cards of other cashboxes keeps one cashbox's card from filling the width.
    for (std::size_t i = m_cashboxes.size(); i < 3; ++i)
        row->addStretch(1);
    m_body->addWidget(cards);
    // The panel and the lists are made for the chosen cashbox; with no choice the cards stand
    // alone.
    if (const Account *box = chosen()) {
        m_body->addWidget(shiftPanel(*box));
        m_body->addWidget(lists(*box), 1);
    }
}

// The figure here is box.balance, while the panel and the dialogs use cashFigure(); the two can
// differ while a shift is open or a difference waits, which is why the waiting difference has its
// own line.
QWidget *CashDeskScreen::card(const Account &box)
{
    // The handler captures the id and not the Account, which lives in a list that reload()
    // replaces.
    const qint64 id = box.ref.id;
    auto *card = new DeskCard(m_selected == id, [this, id] { select(id); });
    card->setObjectName(QStringLiteral("cashdesk-card-") + QString::number(id));
    const QString pending = pendingLine(box.pendingDiff);
    // The height is fixed, so the line for a waiting difference needs its own 22 px: 96 without
    // it, 118 with it.
    card->setFixedHeight(pending.isEmpty() ? 96 : 118);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(Space::kXs);
    column->addWidget(new TextLine(oneLine(box.ref.name), Tx::bodyStrong()));
    // The till's balance, the one figure every screen shows for it; a difference still waiting for
    // approval stands beside it on its own line, named.
    auto *figure = new MoneyText(box.balance, {.style = Tx::keyFigure(), .currency = true,
                                               .align = Qt::AlignLeft | Qt::AlignVCenter});
    figure->setObjectName(QStringLiteral("cashdesk-figure-") + QString::number(id));
    column->addWidget(figure);
    if (!pending.isEmpty()) {
        auto *line = new TextLine(pending, Tx::caption().withColor(Pal::amber()));
        line->setObjectName(QStringLiteral("cashdesk-pending-") + QString::number(id));
        column->addWidget(line);
    }
    // A cashbox without shifts is neither open nor closed, so the card ends without a state line.
    if (!box.shiftsKept) {
        column->addStretch(1);
        return card;
    }
    // The opening time is measured against today, so its text goes stale at midnight; the day
    // watch set up in the constructor rebuilds the cards then.
    auto *state = box.openShift
                      ? new TextLine(orv::tr("cash.shiftOpen", {{"time", shiftTime(box.openShift->openedAt, firmToday())}}),
                                     Tx::caption().withColor(toneText(Tone::Success)))
                      : new TextLine(orv::tr("cash.shiftClosed"), Tx::caption().withColor(Pal::amber()));
    state->setObjectName(QStringLiteral("cashdesk-state-") + QString::number(id));
    column->addWidget(state);
    return card;
}

// The state line and the button follow three cases: no shifts kept, a shift open, and a shift
// closed. A user without the shift flag still sees the state and the figures, but gets no button
// and no advice to open one.
QWidget *CashDeskScreen::shiftPanel(const Account &box)
{
    auto *inner = new QWidget;
    auto *column = lay::column(inner, Space::kL);
    // The row is made without a parent and gets its place when column->addLayout() takes it below.
    auto *top = lay::row(nullptr, Space::kL);
    // Opened and closed by who works the cashbox (the flag cashbox.shifts); others read the desk, and
    // are not told to open a shift they cannot open.
    const bool shifts = box.shiftsKept &&
                        (!m_services.session ||
                         m_services.session->caps().flag(QStringLiteral("cashbox"), QStringLiteral("shifts"), true));
    QString state;
    if (!box.shiftsKept) {
        // No shifts: the cash is the book's, counted at the day's close.
        state = orv::tr("a.cash.noShifts");
    } else if (box.openShift) {
        state = orv::tr("a.cash.day.shiftOpen",
                        {{"time", shiftTime(box.openShift->openedAt, firmToday())}, {"by", box.openShift->openedBy}});
    } else {
        state = orv::tr("a.cash.shift.closed");
        if (shifts)
            state += QStringLiteral(" · ") + orv::tr("a.cash.openToRecord");
    }
    auto *title = new TwoLine(orv::tr("a.cash.selected", {{"name", box.ref.name}}), state, Tx::bodyStrong());
    title->setObjectName(QStringLiteral("cashdesk-shift-state"));
    top->addWidget(title, 1);
    // The button handlers outlive this call and the list that box refers to, so they keep an
    // Account of their own. The dialog then works on the figures that were on screen when the
    // button was made.
    const Account copy = box;
    // Without a session the buttons are still offered as long as the cashbox keeps shifts;
    // mayApprove() is stricter and refuses without one.
    if (shifts && box.openShift)
        top->addWidget(Btn::secondary(orv::tr("cash.closeShift"),
                                      {.key = QStringLiteral("cashdesk-close"),
                                       .onPressed = [this, copy] { spawn(runShift(copy), "close a shift"); }}));
    else if (shifts)
        top->addWidget(Btn::primary(orv::tr("cash.openShift"),
                                    {.key = QStringLiteral("cashdesk-open"),
                                     .onPressed = [this, copy] { spawn(runShift(copy), "open a shift"); }}));
    column->addLayout(top);

    auto *tiles = new QWidget;
    auto *tileRow = lay::row(tiles, Space::kL);
    // The tiles share the row equally, and the key becomes the object name by which one of them
    // can be found.
    const auto tile = [tileRow](const char *label, Tone tone, const Money &amount, const char *key) {
        auto *t = new StatTile(orv::tr(label), tone, {.amount = amount});
        t->setObjectName(QString::fromLatin1(key));
        tileRow->addWidget(t, 1);
    };
    if (box.openShift) {
        // The shift's figures as one sum: the cash counted at the opening, plus what came in, less what
        // went out, is the balance the closing count is held against.
        const OpenShift &s = *box.openShift;
        // With 100 000 at the opening, 500 000 in and 200 000 out, the last tile reads 400 000.
        // The four values are shown as received and nothing is added up here.
        tile("cash.col.opening", Tone::Neutral, s.openingBalance, "cashdesk-opening");
        tile("cash.day.in", Tone::Success, s.cashIn, "cashdesk-in");
        tile("cash.day.out", Tone::Warning, s.cashOut, "cashdesk-out");
        tile("cash.col.expected", Tone::Info, s.expected, "cashdesk-expected");
        column->addWidget(tiles);
        // The same four figures once more as a sentence, so it must take them from the same fields
        // as the tiles.
        auto *check = new PlainLabel(orv::tr("a.cash.day.check", {{"opening", Fmt::som(s.openingBalance)},
                                                                   {"in", Fmt::som(s.cashIn)},
                                                                   {"out", Fmt::som(s.cashOut)},
                                                                   {"closing", Fmt::som(s.expected)}}),
                                     Tx::caption().withColor(Pal::muted()));
        check->setObjectName(QStringLiteral("cashdesk-check"));
        column->addWidget(check);
    } else {
        // The cash the next opening counts.
        tile("a.cash.inBox", Tone::Info, cashFigure(box), "cashdesk-balance");
        // One tile of weight 1 beside a stretch of 3 gets about a quarter of the row, the width it
        // has among the four tiles of an open shift.
        tileRow->addStretch(3);
        column->addWidget(tiles);
    }
    if (!box.pendingDiff.isZero())
        column->addWidget(cashTermsLabel(box, "cashdesk-terms"));
    auto *panel = new Panel(inner, QMargins(18, 16, 18, 16));
    panel->setObjectName(QStringLiteral("cashdesk-shift"));
    return panel;
}

// m_tab is 0 for the book and 1 for the shift history. It is shared by all cashboxes, so choosing
// another card keeps the tab, unless that cashbox keeps no shifts.
QWidget *CashDeskScreen::lists(const Account &box)
{
    auto *holder = new QWidget;
    auto *column = lay::column(holder, Space::kL);
    // Without shifts on the server the book is the desk's one list.
    if (!box.shiftsKept)
        m_tab = 0;
    if (box.shiftsKept) {
        auto *tabs = new SegmentTabs<int>({{0, orv::tr("cash.tab.book")}, {1, orv::tr("cash.tab.shifts")}}, m_tab,
                                          [this](const int &t) {
                                              // The member is set before rebuild(), which reads it
                                              // to decide which of the two lists to make.
                                              m_tab = t;
                                              rebuild();
                                          });
        tabs->setObjectName(QStringLiteral("cashdesk-tabs"));
        auto *tabRow = lay::row(nullptr);
        tabRow->addWidget(tabs);
        tabRow->addStretch(1);
        column->addLayout(tabRow);
    }
    OrvApi *api = m_services.api;
    const KitEnv &env = kitEnvOf(m_services);
    // The id goes into the list's key, so cashboxes 7 and 8 get separate keys instead of sharing
    // one.
    const QString id = QString::number(box.ref.id);
    if (m_tab == 0) {
        // The loader runs long after this call, so it holds its own copy of the reference and not
        // box.
        const AccountRef account = box.ref;
        // The controller is a member of the screen and so survives rebuild(), which replaces the
        // page it belongs to. The book starts on today's entries, 25 to a page.
        auto *page = new DataListPage<CashbookRow>(
            env, [api, account](ListQuery q) { return api->cashbook(account, std::move(q)); }, &cashbookColumns,
            {.initial = ListQuery(1, 25),
             .period = PeriodPreset::Today,
             .controller = &m_book,
             .showTotals = true,
             .header = [pending = box.pendingDiff](const Paged<CashbookRow> *p) {
                 // The waiting difference was copied when the page was made; a new value arrives
                 // with the next reload, which makes the page again.
                 return cashbookHeader(p, QStringLiteral("cashdesk-book"), pendingLine(pending));
             },
             .sectionKeys = true,
             .key = QStringLiteral("cashdesk-book-") + id,
             .books = Book::Cash});
        page->setObjectName(QStringLiteral("cashdesk-book"));
        column->addWidget(page, 1);
    } else {
        const qint64 cashboxId = box.ref.id;
        // Unlike the book, the history sets no starting period, and its header offers the
        // differences the user may approve.
        auto *page = new DataListPage<Shift>(
            env, [api, cashboxId](ListQuery q) { return api->cashShifts(cashboxId, std::move(q)); },
            &deskShiftColumns,
            {.initial = ListQuery(1, 25),
             .controller = &m_shifts,
             .header = [this](const Paged<Shift> *p) { return pendingHeader(p); },
             .sectionKeys = true,
             .key = QStringLiteral("cashdesk-shifts-") + id,
             .books = Book::Cash});
        page->setObjectName(QStringLiteral("cashdesk-shifts"));
        column->addWidget(page, 1);
    }
    return holder;
}

// The Account is taken by value so that it lives in the coroutine while the dialog is open,
// whatever reload() does to the list meanwhile.
QCoro::Task<> CashDeskScreen::runShift(Account box)
{
    QPointer<CashDeskScreen> self(this);
    // Fixed before the wait and taken from the same copy the dialog gets, so the closing message
    // matches what was done even if the desk has been reloaded since.
    const bool closing = box.openShift.has_value();
    // The pointer lives in the coroutine's frame, so the dialog stays alive until its end has been
    // read and reported.
    const WriteDialogPtr<ShiftCountDialog> dialog(new ShiftCountDialog(this, m_services, box));
    auto showing = showWriteDialog(dialog.get());
    const WriteDialogEnd end = co_await std::move(showing);
    // The screen may have been closed while the dialog was waiting; after that neither a message
    // nor a reload has a place to go.
    if (!self)
        co_return;
    // Both calls carry the same text. The toast is for a write that finished while its dialog was
    // open; one closed while busy is left to reportUnseenEnd().
    reportUnseenEnd(this, end, orv::tr(closing ? "cash.close.done" : "cash.open.done"));
    if (end.done() && !end.closedWhileBusy)
        Toast::show(this, orv::tr(closing ? "cash.close.done" : "cash.open.done"));
    // The reload hangs on took() rather than on done(), the condition used for the toast.
    if (end.took())
        co_await reload();
}

// Approval needs a closed shift whose difference is still pending, a session, and the review right
// in that session. With these met, a shift closed by user 7 is refused to user 7 and open to user
// 9.
bool CashDeskScreen::mayApprove(const Shift &shift) const
{
    if (shift.isOpen || shift.diffStatus != u"pending" || !m_services.session)
        return false;
    if (!m_services.session->caps().flag(QStringLiteral("cashbox"), QStringLiteral("diff_review"), false))
        return false;
    // Four eyes: whoever counted the shortage does not also wave it through.
    const std::optional<UserInfo> &me = m_services.session->user();
    return !(shift.closedById && me && *shift.closedById == me->id);
}

// Over the shift history, the differences of this page that wait for the user's decision, each with
// the control that approves it.
QWidget *CashDeskScreen::pendingHeader(const Paged<Shift> *page)
{
    if (!page)
        return nullptr;
    // The box is made at the first shift the user may approve. With none on the page the result
    // stays null, so no empty header takes up room.
    QWidget *box = nullptr;
    QVBoxLayout *column = nullptr;
    for (const Shift &s : page->rows) {
        if (!mayApprove(s))
            continue;
        if (!box) {
            box = new QWidget;
            column = lay::column(box, Space::kXs);
            column->setContentsMargins(0, 0, 0, Space::kL);
        }
        const QString id = QString::number(s.id);
        auto *row = lay::row(nullptr, Space::kM);
        // A missing difference counts as zero; when pendingLine() has no text for the amount, the
        // line shows the date without a trailing separator.
        const QString what = pendingLine(s.diff.value_or(Money()));
        auto *line = new TextLine(Fmt::date(firmDay(s.openedAt)) + (what.isEmpty() ? QString() : QStringLiteral(" · ") + what),
                                  Tx::body().withColor(Pal::amber()));
        line->setObjectName(QStringLiteral("cashdesk-waiting-") + id);
        row->addWidget(line);
        // The handler keeps its own Shift, because the page's rows may be replaced before the
        // button is pressed.
        const Shift copy = s;
        row->addWidget(Btn::secondary(orv::tr("shift.diff.approve"),
                                      {.dense = true,
                                       .key = QStringLiteral("cashdesk-approve-") + id,
                                       .onPressed = [this, copy] { spawn(runApprove(copy), "approve a shift's difference"); }}));
        row->addStretch(1);
        column->addLayout(row);
    }
    return box;
}

// Runs like runShift(). The whole desk is reloaded and not just the history, because an approval
// also changes the waiting difference on the card and in the panel.
QCoro::Task<> CashDeskScreen::runApprove(Shift shift)
{
    QPointer<CashDeskScreen> self(this);
    const WriteDialogPtr<ShiftDiffDialog> dialog(new ShiftDiffDialog(this, m_services, std::move(shift)));
    auto showing = showWriteDialog(dialog.get());
    const WriteDialogEnd end = co_await std::move(showing);
    if (!self)
        co_return;
    reportUnseenEnd(this, end, orv::tr("shift.diff.approved.done"));
    if (end.done() && !end.closedWhileBusy)
        Toast::show(this, orv::tr("shift.diff.approved.done"));
    if (end.took())
        co_await reload();
}

// The title reads the shift in the base initialiser, which runs before the parameter is moved into
// m_shift; the body must therefore use m_shift.
ShiftDiffDialog::ShiftDiffDialog(QWidget *context, Services &services, Shift shift)
    : WriteDialog(context, orv::tr("shift.diff.approve.title", {{"date", Fmt::date(firmDay(shift.openedAt))}}),
                  services)
    , m_services(services)
    , m_shift(std::move(shift))
{
    setObjectName(QStringLiteral("shift-diff-dialog"));
    setFixedWidth(460);
    content()->setSpacing(Space::kL);
    // The sign goes into the word and the amount is shown without it: -20 000 reads as a shortage
    // of 20 000.
    const Money diff = m_shift.diff.value_or(Money());
    auto *text = new PlainLabel(
        orv::tr("shift.diff.approve.text",
                {{"kind", orv::tr(diff.isPositive() ? "a.cash.kind.surplus" : "a.cash.kind.shortage")},
                 {"amount", Fmt::som(diff.abs())}}),
        Tx::body());
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("shift-diff-text"));
    content()->addWidget(text);
    // The cashier's reason, in the reader's language when the server wrote it as a coded text.
    if (!m_shift.diffReason.isEmpty()) {
        auto *reason = new TwoLine(orv::tr("cash.close.reason"), readableText(m_shift.diffReason), Tx::body());
        reason->setObjectName(QStringLiteral("shift-diff-reason"));
        content()->addWidget(reason);
    }
    m_comment = new QPlainTextEdit;
    m_comment->setObjectName(QStringLiteral("shift-diff-comment"));
    m_comment->setFixedHeight(72);
    content()->addWidget(new FieldBox(orv::tr("shift.diff.approve.comment"), m_comment));
    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("shift-diff-error"));
    // The banner starts hidden, and errorText() relies on that state to tell whether an error is
    // showing.
    m_error->hide();
    content()->addWidget(m_error);
    // The handlers hold a guarded pointer, so a press that arrives after the dialog is gone does
    // nothing.
    QPointer<ShiftDiffDialog> self(this);
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [self] {
                                                              if (self)
                                                                  self->reject();
                                                          }});
    addAction(cancel);
    guardCancel(cancel);
    m_submit = Btn::primary(orv::tr("shift.diff.approve"), {.key = QStringLiteral("shift-diff-submit"), .onPressed = [self] {
                                                                if (self)
                                                                    self->submit();
                                                            }});
    addAction(m_submit);
}

void ShiftDiffDialog::setComment(const QString &text)
{
    m_comment->setPlainText(text);
}

QString ShiftDiffDialog::errorText() const
{
    // isHidden() looks at the banner's own state, so an error counts even while the dialog itself
    // is not on screen, and the old text of a hidden banner does not.
    return m_error->isHidden() ? QString() : m_error->text();
}

void ShiftDiffDialog::submit()
{
    // A second press while the first approval is under way is ignored, so it cannot send another.
    if (isBusy())
        return;
    // A comment of blanks alone is sent as no comment, not as an empty text.
    const QString comment = m_comment->toPlainText().trimmed();
    spawn(run(comment.isEmpty() ? std::nullopt : std::optional<QString>(comment)), "approve a shift's difference");
}

// Sends the approval and puts its end on the dialog. The values the request needs are copied out
// first, so the request does not reach back into a dialog that may close during the wait.
QCoro::Task<> ShiftDiffDialog::run(std::optional<QString> comment)
{
    QPointer<ShiftDiffDialog> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = m_shift.id;
    // The approval books money: kept as a command until its answer is final, so a lost answer is
    // checked (and the same approval sent again) after the next unlock.
    PendingCommand command;
    command.op = QStringLiteral("shift.diff_approve");
    command.title = windowTitle();
    // The amount describes the command and is not among its arguments: the server is sent the
    // shift's id and the comment.
    command.amount = m_shift.diff.value_or(Money()).abs();
    command.args = Json::object();
    command.args["id"] = id;
    // No comment is written as a JSON null, so the argument is present in both cases.
    command.args["comment"] = comment ? Json(comment->toStdString()) : Json();
    // The scope carries the shift's id, as in "shift.diff_approve:42", which keeps approvals of
    // different shifts apart.
    keyedWrite()->setScope(QStringLiteral("shift.diff_approve:") + QString::number(id));
    // Built from the same operation and arguments as the command, so the same shift with the same
    // comment yields the same payload.
    const QString payload = requestPayload(command.op, command.args);
    std::function<QCoro::Task<Shift>(WriteKey)> call = [api, id, comment](WriteKey key) {
        return api->approveShiftDiff(id, comment, std::move(key));
    };
    auto sending = keyedWrite()->send(payload, std::move(call), std::move(command));
    m_submit->setBusy(true);
    // The comment is locked along with the button, so the text on screen stays the one that was
    // sent.
    m_comment->setReadOnly(true);
    m_error->hide();
    const WriteAnswer<Shift> answer = co_await std::move(sending);
    // A skipped send returns before the controls are touched, leaving the button and the comment
    // field as they are.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    m_submit->setBusy(false);
    // An unclear end keeps the comment as it was sent: only that approval may go again.
    m_comment->setReadOnly(keyedWrite()->inputsLocked());
    // finish() gives back a text when there is something to tell; without one this dialog has
    // nothing left to do.
    const std::optional<QString> error = finish(answer);
    if (!error)
        co_return;
    m_error->setText(*error);
    // An empty text keeps the banner hidden instead of showing an empty red box.
    m_error->setVisible(!error->isEmpty());
}

// One dialog serves both counts: with an open shift in the cashbox it closes that shift, otherwise
// it opens a new one. The title is read from the parameter before it is moved into m_cashbox.
ShiftCountDialog::ShiftCountDialog(QWidget *context, Services &services, Account cashbox)
    : WriteDialog(context,
                  orv::tr(cashbox.openShift ? "cash.close.title" : "cash.open.title", {{"cashbox", cashbox.ref.name}}),
                  services)
    , m_services(services)
    , m_cashbox(std::move(cashbox))
{
    setObjectName(QStringLiteral("shift-count-dialog"));
    setFixedWidth(460);
    // The hint, the figure, its sum and the count are separate statements: each its own block.
    content()->setSpacing(Space::kL);
    const bool closing = isClosing();
    if (!closing) {
        auto *hint = new PlainLabel(orv::tr("a.cash.open.hint"), Tx::bodyMuted());
        hint->setWordWrap(true);
        content()->addWidget(hint);
    }
    // The figure the count is held against, on the screen before the cashier counts: the server
    // compares the opening count with it, and the closing count's difference is from it.
    auto *line = new TwoLine(orv::tr("a.cash.inBox"), Fmt::som(expected()), Tx::body());
    line->setObjectName(QStringLiteral("shift-expected"));
    content()->addWidget(line);
    if (!m_cashbox.pendingDiff.isZero())
        content()->addWidget(cashTermsLabel(m_cashbox, "shift-terms"));
    // Typing recomputes the difference at once. The field is made before m_difference, which is
    // why refreshDifference() tests that label for null.
    m_amount = new MoneyField({.onChanged = [this](const QString &) { refreshDifference(); }, .autofocus = true});
    m_amount->setObjectName(QStringLiteral("shift-count"));
    content()->addWidget(new FieldBox(orv::tr(closing ? "cash.close.actual" : "cash.open.opening"), m_amount, true));
    m_difference = new TextLine(QString(), Tx::body());
    m_difference->setObjectName(QStringLiteral("shift-difference"));
    content()->addWidget(m_difference);
    // The reason fields exist for a closing count alone; elsewhere m_reason has to be tested
    // before use.
    if (closing) {
        m_reason = new QPlainTextEdit;
        m_reason->setObjectName(QStringLiteral("shift-reason"));
        m_reason->setPlaceholderText(orv::tr("a.cash.close.reasonHint"));
        m_reason->setFixedHeight(72);
        m_reasonBox = new FieldBox(orv::tr("cash.close.reason"), m_reason);
        content()->addWidget(m_reasonBox);
    }
    m_error = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_error->setObjectName(QStringLiteral("shift-error"));
    m_error->hide();
    content()->addWidget(m_error);
    QPointer<ShiftCountDialog> self(this);
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [self] {
                                                              if (self)
                                                                  self->reject();
                                                          }});
    addAction(cancel);
    guardCancel(cancel);
    m_submit = Btn::primary(orv::tr(closing ? "cash.closeShift" : "cash.openShift"),
                            {.key = QStringLiteral("shift-submit"), .onPressed = [self] {
                                 if (self)
                                     self->submit();
                             }});
    addAction(m_submit);
    // Brings the difference line to its starting state now that the widgets exist.
    refreshDifference();
}

void ShiftCountDialog::setReason(const QString &text)
{
    // An opening count has no reason field, so the text is dropped there.
    if (m_reason)
        m_reason->setPlainText(text);
}

QString ShiftCountDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

Money ShiftCountDialog::expected() const
{
    return cashFigure(m_cashbox);
}

// Counted less expected, so a shortage is negative: 480 000 counted against 500 000 gives -20 000.
// There is no difference while the field holds no amount, which is not the same as a difference of
// zero.
std::optional<Money> ShiftCountDialog::difference() const
{
    const std::optional<Money> counted = m_amount->amount();
    if (!counted)
        return std::nullopt;
    return *counted - expected();
}

void ShiftCountDialog::refreshDifference()
{
    if (!m_difference)
        return;
    const std::optional<Money> diff = difference();
    // The figure is formatted with its sign, and the line is emptied while there is no amount to
    // compare.
    m_difference->setText(diff ? orv::tr("a.cash.day.diff", {{"diff", Fmt::som(*diff, true)}}) : QString());
    // Amber marks a real difference; a count that matches and a field without an amount both stay
    // muted.
    const bool off = diff && !diff->isZero();
    m_difference->setTextStyle(Tx::body().withColor(off ? Pal::amber() : Pal::muted()));
}

// Checks the count first and the reason second, and sends nothing until both pass.
void ShiftCountDialog::submit()
{
    if (isBusy())
        return;
    const std::optional<Money> counted = m_amount->amount();
    // Zero is accepted, since a cashbox may be empty; a missing or negative amount is refused here
    // without asking the server.
    if (!counted || counted->isNegative()) {
        m_error->setText(orv::tr("form.amount.positive"));
        m_error->show();
        return;
    }
    const QString reason = m_reason ? m_reason->toPlainText().trimmed() : QString();
    const std::optional<Money> diff = difference();
    // Closing with a difference needs a reason of at least 5 characters after trimming: "lost" is
    // refused, "error" passes. An opening count that differs is not stopped here; the server
    // judges it.
    if (isClosing() && diff && !diff->isZero() && reason.size() < 5) {
        m_reasonBox->setError(orv::tr("a.cash.close.reasonHint"));
        return;
    }
    spawn(run(*counted, reason), isClosing() ? "close a shift" : "open a shift");
}

// Takes the amount and the reason by value, so edits made in the fields during the wait do not
// alter the request.
QCoro::Task<> ShiftCountDialog::run(Money counted, QString reason)
{
    QPointer<ShiftCountDialog> self(this);
    OrvApi *api = m_services.api;
    const bool closing = isClosing();
    const qint64 cashboxId = m_cashbox.ref.id;
    // The shift's id is present exactly when closing, and the uses of *shiftId below depend on
    // that.
    const std::optional<qint64> shiftId =
        closing ? std::optional<qint64>(m_cashbox.openShift->id) : std::nullopt;
    // A count of this cashbox's shift, told by its title and amount if it is found booked.
    keyedWrite()->setScope(closing ? QStringLiteral("shift.close:") + QString::number(*shiftId)
                                   : QStringLiteral("shift.open:") + QString::number(cashboxId));
    keyedWrite()->describe(windowTitle(), counted);
    // The amount and the reason go in through one arg() call, which fills both places in a single
    // pass, so a reason containing "%2" is kept as typed. An opening has no reason and leaves that
    // part out.
    const QString payload = closing ? QStringLiteral("%1|%2|%3").arg(*shiftId).arg(counted.toDecimalString(), reason)
                                    : QStringLiteral("%1|%2").arg(cashboxId).arg(counted.toDecimalString());
    // The id means a shift when closing and a cashbox when opening, so it must go together with
    // the closing flag captured beside it.
    const qint64 target = closing ? *shiftId : cashboxId;
    std::function<QCoro::Task<Shift>(WriteKey)> call = [api, closing, target, counted, reason](WriteKey key) {
        // An empty reason, possible when the count matches, is sent as none.
        if (closing)
            return api->closeShift(target, counted, reason.isEmpty() ? std::nullopt : std::optional<QString>(reason),
                                   std::move(key));
        return api->openShift(target, counted, std::move(key));
    };
    auto sending = keyedWrite()->send(payload, std::move(call));
    m_submit->setBusy(true);
    m_error->hide();
    const WriteAnswer<Shift> answer = co_await std::move(sending);
    // After the wait the dialog may be gone, so self is tested before any member is used.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    m_submit->setBusy(false);
    std::optional<QString> error = finish(answer);
    if (!error)
        co_return;
    // A refused opening says which figure the box should hold, whatever words the server chose.
    if (!closing && answer.error) {
        // The server's own figure is preferred, because the balance may have moved since this
        // dialog was opened; without a readable one the figure shown here is used.
        const std::optional<Money> named = jr::mnLenient(jr::at(answer.error->details, "system_balance"));
        // The replacement text is tied to this one error code, so other refusals of an opening are
        // not described as a wrong count.
        error = answer.text({{QStringLiteral("OPENING_COUNT_MISMATCH"),
                              orv::tr("a.cash.open.mismatch", {{"counted", Fmt::som(counted)},
                                                               {"expected", Fmt::som(named.value_or(expected()))}})}});
    }
    m_error->setText(*error);
    m_error->setVisible(!error->isEmpty());
}

} // namespace orv
