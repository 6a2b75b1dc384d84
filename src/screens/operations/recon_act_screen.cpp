/*
 * Shows the reconciliation act of one counterparty over a chosen period, saves it, fetches its
 * PDF, changes its status and lists earlier acts. Everything hangs on `m_act`: without an id it is
 * a preview, with one a saved document. Server calls run as coroutines that change members and
 * then call `render`, which builds the page anew. `m_sequence` numbers the previews, and raising
 * it makes answers still on their way be dropped. After a `co_await` the code checks that the
 * screen still lives before it touches members.
 */
#include "screens/operations/recon_act_screen.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "screens/operations/operations_common.h"
#include "screens/operations/recon_act_rules.h"
#include "screens/pack/pack_errors.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "widgets/book_watch.h"
#include "widgets/btn.h"
#include "widgets/empty_state.h"
#include "widgets/error_state.h"
#include "widgets/export/export_runner.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/icon_badge.h"
#include "widgets/info_banner.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/orv_table.h"
#include "widgets/loading_box.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/period/period_button.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

QString actRange(const QDateTime &from, const QDateTime &to)
{
    return Fmt::date(from) + QStringLiteral(" – ") + Fmt::date(to);
}

QWidget *actSideColumn(const QString &label, const QString &name, const OrderedMap<QString> &requisites)
{
    auto *box = new QWidget;
    auto *column = lay::column(box, Space::kXs);
    column->addWidget(new PlainLabel(label, Tx::fieldLabel()));
    column->addWidget(new PlainLabel(name.trimmed().isEmpty() ? QStringLiteral("—") : name, Tx::bodyStrong()));
    for (const auto &[key, value] : requisites) {
        // The name already heads the column, so these keys would show it a second time.
        if (key == u"name" || key == u"full_name")
            continue;
        column->addWidget(new TextLine(recon_act::requisiteLabel(key) + QStringLiteral(": ") + oneLine(value),
                                       Tx::bodyMuted()));
    }
    column->addStretch(1);
    return box;
}

// A labelled amount on one line of the lines panel (opening and closing rows).
QWidget *actBalanceRow(const QString &label, const Money &amount, const QString &key)
{
    auto *row = new QWidget;
    row->setObjectName(key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(Space::kL, Space::kS, Space::kL, Space::kS);
    line->addWidget(new PlainLabel(label, Tx::bodyStrong()), 1);
    line->addWidget(new MoneyText(amount, {.style = Tx::moneyStrong(), .colorize = true}));
    return row;
}

} // namespace

ReconActScreen::ReconActScreen(Services &services, QString type, qint64 id, QString name, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_type(std::move(type))
    , m_id(id)
    , m_name(std::move(name))
{
    setObjectName(QStringLiteral("act-screen"));
    m_column = lay::column(this);
    m_today = Services::today();
    m_period = Period::of(PeriodPreset::Year, m_today);
    render();
    QPointer<ReconActScreen> self(this);
    // The first reads start one event-loop pass later, when the constructor has returned and the
    // page can have been placed. Day and period are taken afresh, so the first request uses the
    // day as it stands then. Until it is answered the page shows the loading box.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_today = Services::today();
        self->m_period = Period::of(PeriodPreset::Year, self->m_today);
        spawn(self->preview());
        spawn(self->loadHistory());
    });
    // Both sides' debts move with receipts, payments, nettings and bills.
    followBooks(this, kitEnvOf(services),
                Books(Book::CustomerDebts) | Book::Suppliers | Book::Cash | Book::Bank | Book::Expenses,
                [self] {
                    if (self)
                        self->booksMoved();
                });
    FirmDayWatch::follow(this, [self](const QDate &) {
        if (self)
            self->dayChanged();
    });
}

// A change in the books refreshes only a preview. A complete preview stays on display during the
// read. If another read is already running, or there is no act yet, the page goes back to the
// loading box and the older answer is dropped by its number.
void ReconActScreen::booksMoved()
{
    // A saved act is a document; one being saved is the act its own write made.
    if ((m_act && m_act->id) || m_saving)
        return;
    spawn(preview(m_act.has_value() && !m_previewing), "make the act again after a write");
}

// Does nothing unless the day really changed. After that the period depends on what the user sees:
// a visible page fixes it to its dates, a hidden page with an unsaved act moves on with its
// preset, and otherwise the period stays as it is.
void ReconActScreen::dayChanged()
{
    const QDate today = Services::today();
    if (!today.isValid() || today == m_today)
        return;
    m_today = today;
    // A saved act is a document of its own period, and an act being read keeps the days it shows, named
    // by their dates ("this year" would no longer be true of them); an unsaved one nobody sees becomes
    // the new day's (last year stays one choice away in the menu).
    const bool saved = m_act && m_act->id;
    if (isVisible()) {
        // Only the preset is dropped, the dates stay, so the act on display still matches the
        // period and no new preview is needed. A period lacking either date keeps its preset, as
        // it could not be named by two dates.
        if (m_period.preset != PeriodPreset::Custom && m_period.preset != PeriodPreset::All && m_period.from &&
            m_period.to)
            m_period = Period::custom(*m_period.from, *m_period.to);
    } else if (!saved && m_period.preset != PeriodPreset::Custom && m_period.preset != PeriodPreset::All) {
        const Period moved = Period::of(m_period.preset, today);
        // An unchanged period asks for nothing: last month is the same on the 10th as on the 11th.
        // When it did move, `setPeriod` starts a preview that renders by itself, hence the return.
        if (!(moved == m_period)) {
            setPeriod(moved);
            return;
        }
    }
    // Needed even when the period stayed, because the period button is built with `m_today`.
    render();
}

ReconActScreen::~ReconActScreen() = default;

// Gives the one write that belongs to the chosen period, made on first need as a child of the
// screen. Coming back to a period finds the same object with its key, and that makes a repeated
// save a replay instead of a second act.
KeyedWrite *ReconActScreen::saveWrite()
{
    const QString scope =
        recon_act::saveScope(m_type, m_id, m_period.from.value_or(QDate()), m_period.to.value_or(QDate()));
    // A reference into the map, so the assignment below fills the entry for this scope.
    QPointer<KeyedWrite> &write = m_saves[scope];
    if (!write) {
        write = new KeyedWrite(m_services, this);
        // A save whose answer was lost stays held under this scope beyond the page.
        write->setScope(scope);
        write->keepKey();
    }
    return write;
}

void ReconActScreen::setPeriod(const Period &period)
{
    m_period = period;
    // The act on display does not belong to the new period, so it is cleared at once instead of
    // being kept until the answer.
    spawn(preview());
}

// Asks the server for the act of the current period. With `keepShown` the act on display stays
// until the answer replaces it; without it the act is cleared and the loading box appears. Of
// several previews under way only the one started last may change the page.
QCoro::Task<> ReconActScreen::preview(bool keepShown)
{
    QPointer<ReconActScreen> self(this);
    // If a period change starts number 5 while 4 is running, the answer to 4 finds `m_sequence` at
    // 5 and returns. Its error is dropped the same way, and `m_previewing` stays set because 5
    // still runs.
    const quint64 mine = ++m_sequence;
    m_previewing = true;
    m_error = nullptr;
    if (!keepShown) {
        m_act.reset();
        render();
    }
    const QDate today = Services::today();
    // A missing end of the period counts as today, so a period with neither date asks for today
    // alone.
    const QDate from = m_period.from.value_or(today);
    const QDate to = m_period.to.value_or(today);
    OrvApi *api = m_services.api;
    try {
        auto asking = api->reconActPreview(from, m_id, to, m_type);
        ReconAct act = co_await std::move(asking);
        if (!self || mine != m_sequence)
            co_return;
        m_act = std::move(act);
        // The position is read only now, when the answer is in, so scrolling done during the read
        // counts. It has to happen before `render`, which replaces the scroll area; `render` then
        // restores it from `m_keepScroll`.
        if (keepShown && m_page)
            if (auto *scroll = m_page->findChild<QScrollArea *>(); scroll && scroll->verticalScrollBar())
                m_keepScroll = scroll->verticalScrollBar()->value();
    } catch (...) {
        if (!self || mine != m_sequence)
            co_return;
        // Kept as it was thrown; `render` draws it as an error page whose retry starts a new
        // preview.
        m_error = std::current_exception();
    }
    m_previewing = false;
    render();
}

// Creates the act on the server if it has no id yet, then downloads its PDF; a saved act goes
// straight to the download. `m_saving` is held over the whole run, which turns a second press away
// and keeps `booksMoved` from starting a preview. A new early return has to clear it while the
// screen lives, or the button stays busy.
QCoro::Task<> ReconActScreen::saveAndPdf()
{
    if (!m_act || m_saving || m_previewing)
        co_return;
    QPointer<ReconActScreen> self(this);
    m_saving = true;
    render();
    OrvApi *api = m_services.api;
    // The run works on its own copy, because a preview or an act opened from the history can
    // replace `m_act` while the calls below are awaited.
    std::optional<ReconAct> act = m_act;
    // `preview` and `openSaved` both raise the number, so a difference after the save means the
    // page has moved on to something else.
    const quint64 shown = m_sequence;
    try {
        if (!act->id) {
            // The key follows the period asked for, so a second save of the same period on this page replays
            // the act the first one made.
            KeyedWrite *write = saveWrite();
            const QDate from = act->from.date();
            const QDate to = act->to.date();
            // Copied into locals so that the request lambda holds the values themselves and does
            // not need the screen.
            const qint64 id = m_id;
            const QString type = m_type;
            auto creating = write->send(recon_act::saveScope(type, id, from, to),
                                        [api, from, id, to, type](WriteKey key) {
                                            return api->createReconAct(from, id, std::move(key), to, type);
                                        });
            const WriteAnswer<ReconAct> answer = co_await std::move(creating);
            if (!self)
                co_return;
            if (!answer.value) {
                // A refusal in the pack's words; any other end (a lost answer above all: the act may be
                // saved, and a second press replays it under the same key) in the one text of that end.
                if (answer.end == WriteEnd::Refused && answer.failure)
                    std::rethrow_exception(answer.failure);
                answer.report(this);
                // Only an unclear end leaves a notice for the period. `actView` shows it beside
                // the preview of that period until a later save gets its act back and erases it.
                if (answer.end == WriteEnd::Unclear)
                    m_saveEnds[recon_act::saveScope(type, id, from, to)] = answer.text();
                m_saving = false;
                render();
                co_return;
            }
            ReconAct saved = *answer.value;
            m_saveEnds.erase(recon_act::saveScope(type, id, from, to));
            // A period chosen while the save ran has its own preview on display by now: the saved act
            // goes to the history and its PDF is fetched, but it never takes the new period's place,
            // where a later press would otherwise act on it.
            if (shown == m_sequence)
                m_act = saved;
            // Moved only after `m_act` could take its copy. From here on the copy is the saved
            // act, so the PDF is the one just made even if the page shows another period.
            act = std::move(saved);
            render();
            spawn(loadHistory());
        }
    } catch (const ApiError &) {
        // A refusal rethrown above and an API error thrown by the call itself both end here, and
        // the PDF step is skipped.
        if (self) {
            packFail(this, std::current_exception());
            m_saving = false;
            render();
        }
        co_return;
    }
    // The id was there from the start or came with the save above. Name and content of the file
    // are both taken from this copy, never from `m_act`.
    if (self && act && act->id) {
        const qint64 actId = *act->id;
        auto downloading = downloadPdf(this, kitEnvOf(m_services).exports, recon_act::pdfFileName(*act),
                                       [api, actId] { return api->reconActPdf(actId); }, FileReaders::Usual);
        co_await std::move(downloading);
    }
    if (!self)
        co_return;
    m_saving = false;
    render();
}

// Opens a form for the move to `status` and, when it succeeds, puts the act the server returned on
// the page. A preview has no status to change, so it returns at once. The act is copied first
// because the page can be redrawn while the form is open.
QCoro::Task<> ReconActScreen::changeStatus(ReconStatus status)
{
    if (!m_act || !m_act->id)
        co_return;
    QPointer<ReconActScreen> self(this);
    const ReconAct act = *m_act;
    const qint64 actId = *act.id;
    const bool disputed = status == ReconStatus::Disputed;
    struct Fields
    {
        QString closing;
        QString comment;
    };
    // Shared by the field callbacks, which write it, and the check and the submit, which read it;
    // each lambda holds it, so it lives as long as the form uses any of them.
    auto fields = std::make_shared<Fields>();
    fields->closing = act.counterpartyClosing ? MoneyInputFormatter::textOf(*act.counterpartyClosing) : QString();
    fields->comment = act.comment;
    OrvApi *api = m_services.api;

    PackFormArgs<ReconAct> args;
    args.title = orv::tr("f2g.act.setStatus", {{"status", recon_act::statusLabel(status)}});
    args.hint = ops::joinDot({act.number, m_name});
    args.submitLabel = orv::tr("btn.save");
    args.money = false;
    // A dispute needs a closing that can be read as an amount and a comment of at least three
    // characters without outer spaces: "ok" is turned down, "late" passes. The other moves take
    // any comment, even an empty one.
    args.validate = [fields, disputed]() -> std::optional<QString> {
        if (!disputed)
            return std::nullopt;
        if (!MoneyInputFormatter::parse(fields->closing))
            return orv::tr("f2g.act.cpClosing.required");
        if (fields->comment.trimmed().size() < 3)
            return orv::tr("f2g.act.comment.required");
        return std::nullopt;
    };
    args.submit = [api, actId, fields, disputed, status](WriteKey key) {
        // The closing is sent only with a dispute. On other moves it stays empty, although
        // `fields->closing` may hold the amount the act already had.
        std::optional<Money> closing;
        if (disputed)
            closing = MoneyInputFormatter::parse(fields->closing);
        return api->updateReconAct(actId, fields->comment.trimmed(), closing, std::move(key), status);
    };
    args.body = [fields, disputed, status, act](PackForm &f) {
        ops::refitWhenShown(f);
        // The key of the other hints is put together from the status code, so each status that
        // `nextStatuses` offers besides disputed needs its own text, now sent and confirmed.
        QString hint = disputed ? orv::tr("f2g.act.dispute.hint", {{"closing", Fmt::som(act.closing)}})
                                : orv::tr(("f2g.act.status.hint." + code(status).toStdString()).c_str());
        auto *hintLine = new PlainLabel(hint, Tx::bodyMuted());
        hintLine->setWordWrap(true);
        f.fields()->addWidget(hintLine);
        if (disputed) {
            auto *closing = new MoneyField({.onChanged = [fields](const QString &t) { fields->closing = t; },
                                            .autofocus = true});
            closing->setObjectName(QStringLiteral("act-cp-closing"));
            closing->setText(fields->closing);
            f.field(orv::tr("f2g.act.cpClosing"), closing, QStringLiteral("counterparty_closing"), true);
        }
        auto *comment = packText({.hint = orv::tr("f2g.act.comment.hint"), .key = QStringLiteral("act-comment"), .lines = 2});
        comment->setText(fields->comment);
        QObject::connect(comment, &PackTextField::edited, &f, [fields](const QString &t) { fields->comment = t; });
        f.field(orv::tr("f2g.comment"), comment, QStringLiteral("comment"), disputed);
    };
    auto showing = showPackForm<ReconAct>(this, std::move(args), m_services.session);
    const std::optional<PackResult<ReconAct>> result = co_await std::move(showing);
    // A cancelled form gives no result, and a result without a value brings no new act; either way
    // the page keeps what it shows.
    if (!self || !result || !result->value)
        co_return;
    m_act = *result->value;
    render();
    Toast::show(this, orv::tr("f2g.act.statusSaved", {{"status", recon_act::statusLabel(m_act->status)}}));
    spawn(loadHistory());
}

// Reads the acts already saved for this counterparty, in the order the server gives them. It runs
// beside the preview, and both end in `render`, so neither may count on the other having finished.
// A failure leaves `m_history` as it was.
QCoro::Task<> ReconActScreen::loadHistory()
{
    QPointer<ReconActScreen> self(this);
    ListQuery q(1, 25);
    q.filters.insert(QStringLiteral("type"), m_type);
    q.filters.insert(QStringLiteral("counterparty_id"), QString::number(m_id));
    OrvApi *api = m_services.api;
    try {
        auto asking = api->reconActs(q);
        Paged<ReconAct> page = co_await std::move(asking);
        if (!self)
            co_return;
        m_history = std::move(page.rows);
        render();
    } catch (...) {
        // A server without the act list (404, COMING_SOON) shows the act alone.
    }
}

// Replaces the act on display by a saved one from the history. Nothing is cleared while the answer
// is awaited, so after a failure the page still shows its act and a toast gives the reason.
QCoro::Task<> ReconActScreen::openSaved(qint64 id)
{
    QPointer<ReconActScreen> self(this);
    OrvApi *api = m_services.api;
    try {
        auto asking = api->reconAct(id);
        ReconAct act = co_await std::move(asking);
        if (!self)
            co_return;
        // A newer preview that is still running must not replace the act the user asked for.
        ++m_sequence;
        // The overtaken preview returns before it would reset this flag, so it is reset here;
        // otherwise the preview and PDF buttons would stay disabled.
        m_previewing = false;
        m_error = nullptr;
        m_act = std::move(act);
        render();
    } catch (...) {
        if (self)
            Toast::error(this, std::current_exception());
    }
}

// The bar of a saved act: its status, a line of details and the moves open to a manager. A blank
// comment needs no test of its own, since `joinDot` drops it.
QWidget *ReconActScreen::statusBar(const ReconAct &act)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("act-status-bar"));
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(Space::kXl, Space::kL, Space::kXl, Space::kL);
    line->setSpacing(Space::kL);
    line->addWidget(new IconBadge(Glyph::CheckCircle, recon_act::statusTone(act.status), 36));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Space::kXxs);
    texts->addWidget(new PlainLabel(orv::tr("f2g.act.cpStatus", {{"status", recon_act::statusLabel(act.status)}}),
                                    Tx::bodyStrong()));
    QStringList details;
    // The last entry gives the time. If it has none, the time is left out and no earlier event
    // takes its place.
    if (!act.events.empty() && act.events.back().at)
        details << Fmt::dateTime(*act.events.back().at);
    if (act.counterpartyClosing)
        details << orv::tr("f2g.act.cpClosingShort", {{"sum", Fmt::som(*act.counterpartyClosing)}});
    if (act.difference && !act.difference->isZero())
        details << orv::tr("f2g.act.diff", {{"sum", Fmt::som(*act.difference, true)}});
    details << act.comment << orv::tr("f2g.act.notPosting");
    auto *detailLine = new PlainLabel(ops::joinDot(details), Tx::bodyMuted());
    detailLine->setWordWrap(true);
    texts->addWidget(detailLine);
    line->addLayout(texts, 1);
    if (PackCaps::receivablesManage(ops::capsOf(m_services))) {
        // The buttons come from the same rule that defines the moves, so a confirmed act has none
        // even for a manager.
        for (const ReconStatus next : recon_act::nextStatuses(act.status)) {
            // Everything but sent and confirmed gets the dispute label. That holds while
            // `nextStatuses` returns no status beyond these three; a further one needs its own
            // branch here.
            const char *label = next == ReconStatus::Sent        ? "f2g.act.markSent"
                                : next == ReconStatus::Confirmed ? "f2g.act.markConfirmed"
                                                                 : "f2g.act.markDisputed";
            line->addWidget(Btn::secondary(orv::tr(label), {.dense = true,
                                                           .key = QStringLiteral("act-") + code(next),
                                                           .onPressed = [this, next] { spawn(changeStatus(next)); }}));
        }
    }
    return new Panel(bar);
}

// Builds the body from top to bottom: notices, balances, the two sides, the lines and the history.
// Besides `act` it reads `m_saveEnds` and `m_history`, so a change in either shows only after the
// next `render`.
QWidget *ReconActScreen::actView(const ReconAct &act)
{
    auto *body = new QWidget;
    auto *column = lay::column(body, Space::kXl);
    if (!act.id) {
        column->addWidget(new InfoBanner(orv::tr("f2g.act.previewNote"), Tone::Info, Glyph::InfoCircle));
        // A save of this period whose answer was lost: said here as long as its key is held, not in a
        // toast alone.
        const auto lost = m_saveEnds.find(recon_act::saveScope(m_type, m_id, act.from.date(), act.to.date()));
        // The scope is made from the act's dates, the same values `saveAndPdf` files the text
        // under, so the notice comes back with its own period and not with another.
        if (lost != m_saveEnds.end()) {
            auto *b = new InfoBanner(lost->second, Tone::Warning, Glyph::WarningTriangle);
            b->setObjectName(QStringLiteral("act-write-end"));
            column->addWidget(b);
        }
    } else
        column->addWidget(statusBar(act));
    // This check, the stale mark and the snapshot check are independent, so one act can carry all
    // three banners. A failed check without a difference shows zero as its sum.
    if (!act.checkOk) {
        auto *b = new InfoBanner(
            orv::tr("f2g.act.checkDiff", {{"sum", Fmt::som(act.checkDifference.value_or(Money::zero()), true)}}),
            Tone::Danger, Glyph::ErrorCircle);
        b->setObjectName(QStringLiteral("act-check"));
        column->addWidget(b);
    }
    if (act.stale) {
        auto *b = new InfoBanner(
            orv::tr("f2g.act.stale",
                    {{"sum", act.currentClosing ? Fmt::som(*act.currentClosing) : QStringLiteral("—")}}),
            Tone::Warning, Glyph::WarningTriangle);
        b->setObjectName(QStringLiteral("act-stale"));
        column->addWidget(b);
    }
    if (!act.snapshotOk)
        column->addWidget(new InfoBanner(orv::tr("f2g.act.snapshotBroken"), Tone::Danger, Glyph::ErrorCircle));

    const bool supplier = isSupplier();
    const QString debitLabel = orv::tr(supplier ? "f2g.act.col.debit.supplier" : "f2g.act.col.debit.customer");
    const QString creditLabel = orv::tr(supplier ? "f2g.act.col.credit.supplier" : "f2g.act.col.credit.customer");
    auto *tiles = new QWidget;
    auto *tileLine = lay::row(tiles, Space::kL);
    tileLine->addWidget(new StatTile(orv::tr("f2g.act.opening", {{"date", Fmt::date(act.from)}}), Tone::Neutral,
                                     {.amount = act.opening, .caption = orv::tr("f2g.act.balance.sign")}),
                        1);
    tileLine->addWidget(new StatTile(debitLabel, Tone::Info, {.amount = act.debit, .caption = orv::tr("f2g.act.turnover")}), 1);
    tileLine->addWidget(new StatTile(creditLabel, Tone::Success, {.amount = act.credit, .caption = orv::tr("f2g.act.turnover")}),
                        1);
    // A positive closing is what `closingSide` reads as the counterparty's debt when the act names
    // no side, and it alone is toned as a warning. Zero and a negative closing share the success
    // tone.
    auto *closing = new StatTile(orv::tr("f2g.act.closing", {{"date", Fmt::date(act.to)}}),
                                 act.closing.isPositive() ? Tone::Warning : Tone::Success,
                                 {.amount = act.closing,
                                  .caption = act.currency + QStringLiteral(" · ") +
                                             recon_act::closingSideText(act, supplier)});
    closing->setObjectName(QStringLiteral("act-closing"));
    tileLine->addWidget(closing, 1);
    column->addWidget(tiles);

    auto *sides = new QWidget;
    auto *sideLine = new QHBoxLayout(sides);
    sideLine->setContentsMargins(16, 14, 16, 14);
    sideLine->setSpacing(Space::kPage);
    sideLine->addWidget(actSideColumn(orv::tr("f2g.act.company"), act.company.value(QStringLiteral("name")).value_or(QString()),
                                      act.company),
                        1);
    // An act that carries no counterparty name falls back to the name the page was opened with.
    sideLine->addWidget(actSideColumn(orv::tr(supplier ? "f2g.act.supplier" : "f2g.act.customer"),
                                      act.counterparty.name.isEmpty() ? m_name : act.counterparty.name,
                                      act.counterparty.requisites),
                        1);
    column->addWidget(new Panel(sides));

    std::vector<Col<ReconLine>> cols;
    cols.push_back({.title = orv::tr("f2g.col.date"),
                    .cell = [](const ReconLine &l) -> QWidget * { return cellText(packDate(l.date)); },
                    .width = 104});
    cols.push_back({.title = orv::tr("f2g.col.doc"),
                    .cell = [](const ReconLine &l) -> QWidget * { return cellText(l.doc); },
                    // Wide enough for a payment's whole number (PAY-20260116-0001).
                    .width = 170});
    cols.push_back({.title = orv::tr("f2g.col.description"),
                    .cell = [](const ReconLine &l) -> QWidget * { return cellMuted(readableText(l.description)); },
                    .flex = 4});
    // A zero debit or credit is drawn as a dash, while the balance column shows a zero as an
    // amount.
    cols.push_back({.title = debitLabel,
                    .cell = [](const ReconLine &l) -> QWidget * {
                        return l.debit.isZero() ? cellText(QStringLiteral("—")) : cellMoney(l.debit);
                    },
                    .width = 150,
                    .align = kAlignNumeric});
    cols.push_back({.title = creditLabel,
                    .cell = [](const ReconLine &l) -> QWidget * {
                        return l.credit.isZero() ? cellText(QStringLiteral("—")) : cellMoney(l.credit);
                    },
                    .width = 150,
                    .align = kAlignNumeric});
    cols.push_back({.title = orv::tr("f2g.act.col.balance"),
                    .cell = [](const ReconLine &l) -> QWidget * { return cellMoney(l.balance, {.colorize = true}); },
                    .width = 150,
                    .align = kAlignNumeric});
    auto *linesBox = new QWidget;
    auto *linesColumn = lay::column(linesBox, 0);
    linesColumn->addWidget(new PanelHeader(orv::tr("f2g.act.lines"),
                                           orv::tr("f2g.act.linesCount", {{"n", QString::number(act.lines.size())},
                                                                          {"period", actRange(act.from, act.to)}})));
    linesColumn->addWidget(actBalanceRow(orv::tr("f2g.act.openingRow"), act.opening, QStringLiteral("act-opening-row")));
    auto *table = new OrvTable<ReconLine>(
        std::move(cols), act.lines,
        {.rowHeight = 40,
         .placeholder = act.lines.empty() ? new EmptyState(false, orv::tr("f2g.act.noLines")) : nullptr,
         .shrinkWrap = true});
    table->setObjectName(QStringLiteral("act-lines"));
    linesColumn->addWidget(table);
    auto *turnover = new QWidget;
    auto *turnoverLine = new QHBoxLayout(turnover);
    turnoverLine->setContentsMargins(Space::kL, Space::kS, Space::kL, Space::kS);
    turnoverLine->addWidget(new PlainLabel(orv::tr("f2g.act.turnover"), Tx::bodyStrong()), 1);
    auto *debitSum = new MoneyText(act.debit, {.style = Tx::moneyStrong()});
    // The sums stand under their columns by width alone: 150 is the width of the debit and credit
    // columns above, and the spacing of 150 after them takes the place of the balance column.
    // Changing a column's width means changing it here too.
    debitSum->setFixedWidth(150);
    auto *creditSum = new MoneyText(act.credit, {.style = Tx::moneyStrong()});
    creditSum->setFixedWidth(150);
    turnoverLine->addWidget(debitSum);
    turnoverLine->addWidget(creditSum);
    turnoverLine->addSpacing(150);
    linesColumn->addWidget(turnover);
    linesColumn->addWidget(actBalanceRow(orv::tr("f2g.act.closingRow"), act.closing, QStringLiteral("act-closing-row")));
    column->addWidget(new Panel(linesBox));

    // No panel appears while the history has not been read, after a first read that failed, or
    // when it is empty.
    if (m_history && !m_history->empty()) {
        std::vector<Col<ReconAct>> hcols;
        hcols.push_back({.title = orv::tr("f2g.col.doc"),
                         .cell = [](const ReconAct &a) -> QWidget * { return cellText(a.number, Tx::bodyStrong()); },
                         .width = 120});
        hcols.push_back({.title = orv::tr("f2g.act.col.period"),
                         .cell = [](const ReconAct &a) -> QWidget * { return cellText(actRange(a.from, a.to)); },
                         .flex = 3});
        hcols.push_back({.title = orv::tr("f2g.act.closingShort"),
                         .cell = [](const ReconAct &a) -> QWidget * { return cellMoney(a.closing); },
                         .width = 150,
                         .align = kAlignNumeric});
        hcols.push_back({.title = orv::tr("list.status"),
                         .cell = [](const ReconAct &a) -> QWidget * {
                             return new StatusPill(recon_act::statusLabel(a.status), recon_act::statusTone(a.status),
                                                   false, true);
                         },
                         .width = 160});
        hcols.push_back({.title = orv::tr("f2g.col.by"),
                         .cell = [](const ReconAct &a) -> QWidget * { return cellMuted(a.createdBy); },
                         .flex = 2});
        QPointer<ReconActScreen> self(this);
        auto *history = new OrvTable<ReconAct>(
            std::move(hcols), *m_history,
            {.onTap = [self](const ReconAct &a) {
                 // The table can outlive neither check: a screen that is gone or a row without an
                 // id makes the tap do nothing.
                 if (self && a.id)
                     spawn(self->openSaved(*a.id));
             },
             .rowHeight = 40,
             .shrinkWrap = true,
             .rowKey = [](const ReconAct &a) { return QStringLiteral("act-h-") + QString::number(a.id.value_or(0)); }});
        auto *historyBox = new QWidget;
        auto *historyColumn = lay::column(historyBox);
        historyColumn->addWidget(new PanelHeader(orv::tr("f2g.act.history")));
        historyColumn->addWidget(history);
        auto *panel = new Panel(historyBox);
        panel->setObjectName(QStringLiteral("act-history"));
        column->addWidget(panel);
    }
    column->addStretch(1);
    auto *scroll = lay::scrollArea(body);
    return scroll;
}

// Builds the whole page from the members and puts it in place of the old one; no widget is updated
// in place. What only a widget knows, such as the scroll position, is lost unless it is carried
// over the way `m_keepScroll` is. A member changed without a call to this method does not show.
void ReconActScreen::render()
{
    const bool manage = PackCaps::receivablesManage(ops::capsOf(m_services));
    std::vector<QWidget *> actions;
    QPointer<ReconActScreen> self(this);
    auto *periodButton = new PeriodButton(
        m_period, m_today,
        {.onChanged = [self](const Period &p) {
             if (self)
                 self->setPeriod(p);
         },
         .presets = std::vector<PeriodPreset>{PeriodPreset::Month, PeriodPreset::PrevMonth, PeriodPreset::Quarter,
                                              PeriodPreset::Year, PeriodPreset::PrevYear}});
    periodButton->setObjectName(QStringLiteral("act-period"));
    actions.push_back(periodButton);
    auto *previewButton = Btn::secondary(orv::tr("f2g.act.preview"),
                                         {.key = QStringLiteral("act-preview"),
                                          .onPressed = [self] {
                                              if (self)
                                                  spawn(self->preview());
                                          }});
    // Only this button waits for the running preview. The period button stays usable, and a choice
    // made there overtakes that preview by its number.
    previewButton->setEnabled(!m_previewing);
    actions.push_back(previewButton);
    const bool saved = m_act && m_act->id;
    // The PDF of a saved act is offered to whoever sees the page, making a new act only to a
    // manager; without that right the button appears once a saved act is open.
    if (saved || manage) {
        auto *save = Btn::primary(orv::tr(saved ? "f2g.act.pdf" : "f2g.act.savePdf"),
                                  {.busy = m_saving,
                                   .icon = Glyph::PdfDocument,
                                   .key = QStringLiteral("act-save-pdf"),
                                   .onPressed = [self] {
                                       if (self)
                                           spawn(self->saveAndPdf());
                                   }});
        // The button keeps its place but is off until there is an act to work on and no preview is
        // running.
        save->setEnabled(m_act.has_value() && !m_previewing);
        actions.push_back(save);
    }
    StatusPill *pill = nullptr;
    if (m_act) {
        const QString label = saved ? m_act->number + QStringLiteral(" · ") + recon_act::statusLabel(m_act->status)
                                    : recon_act::statusLabel(ReconStatus::Preview);
        pill = new StatusPill(label, saved ? recon_act::statusTone(m_act->status) : Tone::Neutral);
        pill->setObjectName(QStringLiteral("act-pill"));
    }
    QWidget *body = nullptr;
    // The error is asked about first, because a preview that kept the old act on display can fail
    // with `m_act` still filled.
    if (m_error)
        body = new ErrorState(m_error, [self] {
            if (self)
                spawn(self->preview());
        });
    else if (!m_act)
        body = new LoadingBox(160);
    else
        body = actView(*m_act);
    auto *page = new PackPage({.title = orv::tr("f2g.act.title", {{"name", m_name}}),
                              .subtitle = orv::tr(isSupplier() ? "f2g.act.subtitle.supplier" : "f2g.act.subtitle.customer"),
                              .actions = std::move(actions),
                              .pill = pill,
                              .body = body});
    if (m_page) {
        m_column->removeWidget(m_page);
        // This can run from a button of the old page while its handler is still on the stack. The
        // page is therefore hidden now and deleted only when control is back in the event loop.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = page;
    m_column->addWidget(page);
    // Taking the value also empties the member, so a position is restored once and later rebuilds
    // start at the top.
    if (const std::optional<int> keep = std::exchange(m_keepScroll, std::nullopt)) {
        // The new act is laid out on the next pass; the reader stays on the lines they were reading.
        QPointer<QWidget> shown = page;
        QTimer::singleShot(0, page, [shown, value = *keep] {
            // The scroll bar limits the value to its own range, so a new act that is shorter than
            // the old one opens at its end.
            if (auto *scroll = shown ? shown->findChild<QScrollArea *>() : nullptr)
                scroll->verticalScrollBar()->setValue(value);
        });
    }
}

} // namespace orv
