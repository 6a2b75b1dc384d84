/*
 * Shows one money entry in full and carries out the corrections allowed on it. The view loads a
 * MoneyRecord and hands it to build, whose holder is emptied and refilled by fill; rebuild repeats
 * this from the loaded record, so the drafts of the request form live in members, not in widgets.
 * DetailActions::of decides which correction buttons appear. Corrections run as coroutines that
 * mark the page busy while a write through m_write is out and then reload or redraw it; a refund
 * has its own dialog instead. A completed correction sets m_changed, which leave passes to the
 * opener.
 */
#include "screens/money/entry_detail.h"

#include "screens/kit_env_of.h"
#include "screens/operations/entry_points.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/json_write.h"
#include "api/labels.h"
#include "api/safe_file_name.h"
#include "api/models/accounts.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/payroll.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "money/decimal_number.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/money/entry_detail_refund.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "widgets/async_view.h"
#include "widgets/back_row.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/export/export_runner.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_badge.h"
#include "widgets/info_banner.h"
#include "widgets/key_value.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/money_line_edit.h"
#include "widgets/money_text.h"
#include "widgets/panel.h"
#include "widgets/panel_header.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace orv {

namespace {

// The switch has no default case, so compilers that check enum switches can warn when a status is
// added. A value outside the listed ones ends as Neutral.
Tone detailStatusTone(MoneyStatus status)
{
    switch (status) {
    case MoneyStatus::Posted:
        return Tone::Success;
    case MoneyStatus::Reversed:
        return Tone::Neutral;
    case MoneyStatus::Reversal:
        return Tone::Violet;
    }
    return Tone::Neutral;
}

// A null reads as an empty string, so the banner texts can be put together without a check on each
// field.
QString detailJsonText(const Json &obj, const char *key)
{
    const Json &v = jr::at(obj, key);
    return v.is_null() ? QString() : jr::textForm(v);
}

QString detailLocalTime(const QString &text)
{
    const auto t = Fmt::parseDate(text);
    return t ? Fmt::dateTime(*t) : QString();
}

// Any status other than "deleted" is worded as an edit. The reason is part of the first half; who
// asked, who decided and when make up the second.
QString changeLine(const Json &change)
{
    const QString reason = detailJsonText(change, "reason");
    const QString head = detailJsonText(change, "status") == QLatin1String("deleted")
                             ? orv::tr("ec.badge.deleted", {{"r", reason}})
                             : orv::tr("ec.badge.edited", {{"r", reason}});
    return head + QStringLiteral(" · ") +
           orv::tr("ec.badge.who", {{"a", detailJsonText(change, "requested_by_name")},
                                    {"b", detailJsonText(change, "decided_by_name")},
                                    {"t", detailLocalTime(detailJsonText(change, "decided_at"))}});
}

// Only Danger gets the error icon; every other tone gets the information icon. An empty key leaves
// the object name unset.
QWidget *detailBanner(const QString &text, Tone tone, const QString &key)
{
    auto *b = new InfoBanner(text, tone, tone == Tone::Danger ? Glyph::ErrorCircle : Glyph::InfoCircle);
    if (!key.isEmpty())
        b->setObjectName(key);
    return b;
}

// The time as the edit request compares and sends it: a local date-time on the firm's wall clock (the
// books' clock), the day and hour the user picked whatever the computer's zone.
QString detailIsoLocal(const QDateTime &t)
{
    // No zone offset is written, so whoever reads the text must take it as the firm's time. Two
    // moments within the same second give the same text, which is what sendRequest relies on when
    // it looks for a change.
    return firmClock(t).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// The label and value cells of an entry: four per row from 900 pixels of width, else two, 24 pixels
// between cells and 18 between rows; the comment, when there is one, takes a row of its own.
class DetailGrid final : public QWidget
{
public:
    DetailGrid(const std::vector<std::pair<QString, QString>> &cells, const QString &comment)
    {
        setObjectName(QStringLiteral("detail-grid"));
        m_grid = lay::grid(this);
        m_grid->setHorizontalSpacing(Space::kPage);
        m_grid->setVerticalSpacing(18);
        for (const auto &[label, value] : cells)
            m_cells.push_back(new KeyValue(label, value));
        if (!comment.isEmpty())
            m_comment = new KeyValue(orv::tr("money.detail.comment"), comment);
        // m_columns starts at 0, so this first call gets past the early return in place and the
        // cells are laid out before any resize.
        place(4);
    }

    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place(width() >= 900 ? 4 : 2);
    }

private:
    void place(int columns)
    {
        // Resizes that stay on the same side of the width limit end here, without a new layout.
        if (columns == m_columns)
            return;
        m_columns = columns;
        // removeWidget takes a cell out of the layout but does not delete it, so the same cells
        // can be placed again below.
        for (QWidget *w : m_cells)
            m_grid->removeWidget(w);
        if (m_comment)
            m_grid->removeWidget(m_comment);
        // All four columns are set, not just those in use: on going from four to two, columns 2
        // and 3 must lose their stretch or they would go on taking width while empty.
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, c < columns ? 1 : 0);
        // Cell 5 goes to row 1, column 1 with four columns, and to row 2, column 1 with two.
        for (int i = 0; i < int(m_cells.size()); ++i)
            m_grid->addWidget(m_cells[i], i / columns, i % columns);
        // Rounding the division up gives the first row below the cells: for 8 cells that is 11 / 4
        // = 2 with four columns and 9 / 2 = 4 with two. The comment then spans all the columns in
        // use.
        if (m_comment)
            m_grid->addWidget(m_comment, (int(m_cells.size()) + columns - 1) / columns, 0, 1, columns);
    }

    QGridLayout *m_grid;
    std::vector<KeyValue *> m_cells;
    KeyValue *m_comment = nullptr;
    int m_columns = 0;
};

} // namespace

// Works from the record and the capabilities alone, so fill can call it again at every redraw.
// When a correction is blocked, its reason is kept and its flag cleared; the page therefore offers
// either the working button or a disabled one with the reason, never both.
DetailActions DetailActions::of(const MoneyRecord &r, const Capabilities &caps)
{
    DetailActions a;
    // Every correction below except setMethod needs a posted entry, so a reversed entry or a
    // reversal can at most have its method chosen.
    const bool posted = r.status == MoneyStatus::Posted;
    // Each correction by the rule of the write behind it; without any features every correction the
    // record qualifies for is offered. Choosing a method and asking for a change are the poster's;
    // voiding an advance is paying it back out of the books, so it goes with paying salaries.
    a.setMethod = r.method == PayMethod::Unset && caps.canPostMoney();
    const bool storno = posted && caps.canReverse();
    a.refund = posted && r.operationType == OperationType::CustomerIn && caps.canRefund();
    // An entry that is half of another document (an accountable advance's move, an accepted handover, a
    // referral reward's payment) is corrected there: the server refuses its storno.
    a.storno = storno && r.operationType != OperationType::AdvanceOut &&
               r.operationType != OperationType::OpeningBalance && !r.link("accountable_advance_id") &&
               !r.link("cash_handover_id") && !r.link("referral_reward_id");
    // The block is looked at only after the entry has passed the storno rules. A user without the
    // right, or an entry corrected elsewhere, gets neither the button nor the reason.
    if (a.storno && r.stornoBlocked) {
        a.stornoBlocked = r.stornoBlocked;
        a.storno = false;
    }
    // The link is required along with the operation type because the void is sent with the
    // advance's id, not with the entry's.
    a.voidAdvance = posted && r.operationType == OperationType::AdvanceOut &&
                    r.link("salary_advance_id").has_value() &&
                    caps.flag(QStringLiteral("payroll"), QStringLiteral("amounts"), caps.features.isEmpty()) &&
                    caps.canPayPayroll();
    if (a.voidAdvance && r.voidBlocked) {
        a.voidBlocked = r.voidBlocked;
        a.voidAdvance = false;
    }
    // An entry that already carries a change or an open request is not offered another one.
    a.askDelete = posted && !r.change && !r.changeRequest && caps.canPostMoney();
    // Built on askDelete, so an edit is never offered where a delete request is not; the entry's
    // source is the one extra condition.
    a.askEdit = a.askDelete && r.source == QLatin1String("kelda");
    return a;
}

// Text that does not parse, zero and negative amounts all give nullopt, which sendRequest turns
// into a message on the form.
std::optional<Money> editRequestAmount(const QString &text)
{
    const std::optional<Money> m = MoneyInputFormatter::parse(text);
    if (!m || !m->isPositive())
        return std::nullopt;
    return m;
}

MoneyDetailScreen::MoneyDetailScreen(Services &services, qint64 id, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_id(id)
    , m_write(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("money-detail"));
    OrvApi *api = services.api;
    // The loader captures the api pointer and the id by value and needs nothing from the page
    // itself; the builder needs the page, as it fills in its widgets.
    m_view = new AsyncView<MoneyRecord>([api, id] { return api->moneyDetail(id); },
                                        [this](const MoneyRecord &r, std::function<void()>) { return build(r); });
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(Space::kPage, Space::kXl, Space::kPage, Space::kPage);
    column->setSpacing(Space::kXl);
    column->addWidget(new BackRow, 0, Qt::AlignLeft);
    column->addWidget(m_view);
    // The attachments stand beside the view rather than inside the holder, so redrawing or
    // reloading the record does not rebuild them.
    column->addWidget(new MoneyAttachments(services, id));
    column->addStretch(1);
    scroll->setWidget(body);
    auto *outer = lay::column(this);
    outer->addWidget(scroll);
}

MoneyDetailScreen::~MoneyDetailScreen() = default;

// Null until a record has loaded. The pointer leads into the view's own data, so it must not be
// kept across a reload; the coroutines that need the record take a copy.
const MoneyRecord *MoneyDetailScreen::record() const
{
    return m_view->data() ? &*m_view->data() : nullptr;
}

QString receiptFileName(const MoneyRecord &record)
{
    // An entry that has no cash order kind still gets a file name: its direction then chooses
    // between the two stems.
    const CashOrderKind kind = cashOrderKind(record).value_or(
        record.direction == Direction::Inflow ? CashOrderKind::MoneyIn : CashOrderKind::MoneyOut);
    const QString stem =
        orv::tr(kind == CashOrderKind::MoneyIn ? "money.receipt.fileStem.in" : "money.receipt.fileStem.out");
    // Slashes in the number would read as folder separators, so "12/7" becomes "12_7" in the file
    // name.
    QString number = record.number.trimmed();
    number.replace(u'/', u'_').replace(u'\\', u'_');
    return safeFileName(stem + u'-' + number, QStringLiteral("pdf"), stem);
}

// Refuses the plain pop and closes the page through leave instead, so that the opener receives
// m_changed as the result.
bool MoneyDetailScreen::mayPop()
{
    leave();
    return false;
}

void MoneyDetailScreen::leave()
{
    closePage(this, QVariant(m_changed));
}

QWidget *MoneyDetailScreen::build(const MoneyRecord &record)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("money-detail-body"));
    lay::column(holder);
    // Kept so that rebuild can refill the same widget without asking the server again.
    m_holder = holder;
    fill(holder, record);
    return holder;
}

// Redraws from the record in memory after page state such as m_busy, m_action or m_requestError
// has changed. It does nothing before the first load.
void MoneyDetailScreen::rebuild()
{
    if (m_holder && record())
        fill(m_holder, *record());
}

// Empties the column and makes each widget anew, so whatever must survive a redraw has to be in a
// member by then. The cast is unchecked: the holder must carry the vertical box layout that build
// gave it.
void MoneyDetailScreen::fill(QWidget *holder, const MoneyRecord &r)
{
    auto *column = static_cast<QVBoxLayout *>(holder->layout());
    lay::clear(column);
    column->setSpacing(Space::kXl);
    const Capabilities caps = m_services.session ? m_services.session->caps() : Capabilities();
    const DetailActions acts = DetailActions::of(r, caps);
    const bool inflow = r.direction == Direction::Inflow;

    // Main panel.
    auto *main = new QWidget;
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(20, 18, 20, 18);
    mainColumn->setSpacing(14);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new IconBadge(inflow ? Glyph::TrendUp : Glyph::TrendDown, inflow ? Tone::Success : Tone::Warning),
                   0, Qt::AlignTop);
    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(Space::kXs);
    titleColumn->addWidget(new TextLine(r.number, Tx::tnum(Tx::caption())));
    // The counterparty's name is the title; when there is none or it is empty, the operation's
    // label takes its place.
    const QString title = r.counterparty && !r.counterparty->name.isEmpty() ? r.counterparty->name : opLabel(r);
    auto *titleLine = new TextLine(title, Tx::pageTitle());
    titleLine->setObjectName(QStringLiteral("detail-title"));
    titleColumn->addWidget(titleLine);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(Space::kS);
    auto *statusPill = new StatusPill(label(r.status), detailStatusTone(r.status), true, true);
    statusPill->setObjectName(QStringLiteral("detail-status"));
    pills->addWidget(statusPill);
    pills->addWidget(new StatusPill(opLabel(r), Tone::Neutral, false, true));
    if (r.isLegacy)
        pills->addWidget(new StatusPill(orv::tr("a.detail.legacy"), Tone::Warning, false, true));
    pills->addStretch(1);
    titleColumn->addLayout(pills);
    top->addLayout(titleColumn, 1);
    auto *amountColumn = new QVBoxLayout;
    amountColumn->setSpacing(Space::kXs);
    auto *amountCaption = new TextLine(orv::tr("money.detail.amount"), Tx::caption());
    amountCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amountColumn->addWidget(amountCaption);
    auto *amount = new MoneyText(r.signedAmount(),
                                 {.style = Tx::keyFigure(), .isSigned = true, .currency = true, .colorize = true});
    amount->setObjectName(QStringLiteral("detail-amount"));
    amountColumn->addWidget(amount);
    top->addLayout(amountColumn);
    mainColumn->addLayout(top);

    if (r.reversal) {
        QString text = orv::tr("money.detail.reversedBy", {{"number", r.reversal->number}});
        if (!r.reversal->reason.isEmpty())
            text += QStringLiteral(" · ") + readableText(r.reversal->reason);
        mainColumn->addWidget(detailBanner(text, Tone::Neutral, QStringLiteral("detail-reversed-by")));
    }
    if (r.reversalOfId)
        mainColumn->addWidget(
            detailBanner(orv::tr("money.detail.reversalOf"), Tone::Violet, QStringLiteral("detail-reversal-of")));
    if (r.change && r.change->is_object())
        mainColumn->addWidget(detailBanner(changeLine(*r.change), Tone::Danger, QStringLiteral("ec-change-banner")));
    if (r.changeRequest && r.changeRequest->is_object()) {
        const QString what = detailJsonText(*r.changeRequest, "action") == QLatin1String("delete")
                                 ? orv::tr("ec.actDelete")
                                 : orv::tr("ec.actEdit");
        mainColumn->addWidget(detailBanner(
            orv::tr("ec.pendingBanner", {{"what", what},
                                         {"r", detailJsonText(*r.changeRequest, "reason")},
                                         {"who", detailJsonText(*r.changeRequest, "requested_by_name")}}),
            Tone::Warning, QStringLiteral("ec-pending-banner")));
    }

    // Fields.
    QString date = Fmt::date(r.date);
    if (r.paidAt)
        date += QStringLiteral(" · ") + Fmt::time(*r.paidAt);
    QString counterparty;
    if (r.counterparty && !r.counterparty->name.isEmpty())
        counterparty = r.counterparty->name + QStringLiteral(" · ") + label(r.counterparty->type);
    const std::vector<std::pair<QString, QString>> cells{
        {orv::tr("money.detail.date"), date},
        {orv::tr("money.detail.account"), r.account.name},
        {orv::tr("money.detail.method"), label(r.method)},
        {orv::tr("money.detail.category"), r.category ? readableText(r.category->name) : QString()},
        {orv::tr("money.detail.counterparty"), counterparty},
        {orv::tr("money.detail.operator"), r.createdBy},
        {orv::tr("imp.field.doc_number"), r.docNumber},
        {orv::tr("line.f.source"), sourceLabel(r.source)}};
    mainColumn->addWidget(new DetailGrid(cells, readableText(r.comment)));

    // Actions.
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("detail-actions"));
    auto *flow = new FlowLayout(actions, 8, 8);
    // One reading for the whole row of buttons. Some take it as their busy state; others are
    // simply left without a handler while it is true, so pressing them does nothing.
    const bool busy = m_busy;
    if (acts.setMethod) {
        flow->addWidget(Btn::secondary(label(PayMethod::Cash), {.busy = busy, .key = QStringLiteral("set-method-cash"),
                                                                .onPressed = [this] { setMethod(PayMethod::Cash); }}));
        flow->addWidget(Btn::secondary(label(PayMethod::Card), {.busy = busy, .key = QStringLiteral("set-method-card"),
                                                                .onPressed = [this] { setMethod(PayMethod::Card); }}));
    }
    // A cash order is offered for cash that came into or left a cash desk, of the kind the cash moved
    // (a reversal of money in has a money-out order); a bank entry has none.
    if (const std::optional<CashOrderKind> order = cashOrderKind(r))
        flow->addWidget(Btn::secondary(
            orv::tr(*order == CashOrderKind::MoneyIn ? "a.detail.pko" : "a.detail.rko"),
            {.icon = Glyph::PdfDocument, .key = QStringLiteral("receipt-pdf"), .onPressed = [this] {
                 receipt();
             }}));
    if (acts.refund) {
        auto *b = Btn::secondary(orv::tr("op.customer_refund"), {.key = QStringLiteral("money-refund")});
        if (!busy)
            b->setOnPressed([this] { refund(); });
        flow->addWidget(b);
    }
    if (acts.storno)
        flow->addWidget(Btn::danger(orv::tr("btn.storno"), {.busy = busy, .key = QStringLiteral("money-storno"),
                                                            .onPressed = [this] { storno(); }}));
    // Cannot hold together with acts.storno, so the key "money-storno" names one button at a time.
    // The same goes for the two advance buttons below.
    if (acts.stornoBlocked) {
        auto *b = Btn::danger(orv::tr("btn.storno"), {.key = QStringLiteral("money-storno")});
        b->setEnabled(false);
        flow->addWidget(b);
    }
    if (acts.voidAdvance)
        flow->addWidget(Btn::danger(orv::tr("a.detail.voidAdvance"),
                                    {.busy = busy, .key = QStringLiteral("advance-void"),
                                     .onPressed = [this] { voidAdvance(); }}));
    if (acts.voidBlocked) {
        auto *b = Btn::danger(orv::tr("a.detail.voidAdvance"), {.key = QStringLiteral("advance-void")});
        b->setEnabled(false);
        flow->addWidget(b);
    }
    if (acts.askDelete) {
        auto *b = Btn::ghost(orv::tr("ec.askDelete"), {.key = QStringLiteral("ec-ask-delete")});
        if (!busy)
            b->setOnPressed([this] { openRequest(QStringLiteral("delete")); });
        flow->addWidget(b);
    }
    if (acts.askEdit) {
        auto *b = Btn::ghost(orv::tr("ec.askEdit"), {.key = QStringLiteral("ec-ask-edit")});
        if (!busy)
            b->setOnPressed([this] { openRequest(QStringLiteral("edit")); });
        flow->addWidget(b);
    }
    mainColumn->addWidget(actions);
    // Why the storno is not offered: the words of the refusal the server would give.
    if (acts.stornoBlocked) {
        // The stored code is wrapped in an ApiError so that errorDisplayText words it the same way
        // as an error that came back from a write.
        auto *why = new InfoBanner(errorDisplayText(ApiError(*acts.stornoBlocked, QString(), 409)), Tone::Neutral,
                                   Glyph::InfoCircle);
        why->setObjectName(QStringLiteral("money-storno-blocked"));
        mainColumn->addWidget(why);
    }
    if (acts.voidBlocked) {
        auto *why = new InfoBanner(errorDisplayText(ApiError(*acts.voidBlocked, QString(), 409)), Tone::Neutral,
                                   Glyph::InfoCircle);
        why->setObjectName(QStringLiteral("money-void-blocked"));
        mainColumn->addWidget(why);
    }
    // A correction whose answer was lost stays said on the page, not in a toast alone, while its key is
    // held: pressed again, it goes under the same key, and another way of undoing the entry could undo
    // it twice.
    if (!m_endText.isEmpty() && m_write->inputsLocked()) {
        auto *unknown = new InfoBanner(m_endText, Tone::Warning, Glyph::WarningTriangle);
        unknown->setObjectName(QStringLiteral("money-write-end"));
        mainColumn->addWidget(unknown);
    }
    // The request form is open exactly while m_action holds a value.
    if (m_action)
        mainColumn->addWidget(requestPanel(r), 0, Qt::AlignLeft);
    auto *mainPanel = new Panel(main);
    mainPanel->setObjectName(QStringLiteral("detail-main"));
    column->addWidget(mainPanel);

    // Allocations.
    if (!r.allocations.empty() || (r.unallocated && r.unallocated->isPositive())) {
        // A rest that is not allocated is enough for this panel. With 700 set against an order and
        // 300 left over there are two rows; with no allocations the advance row stands alone.
        auto *box = new QWidget;
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, Space::kM);
        rows->addWidget(new PanelHeader(orv::tr("money.detail.allocations")));
        const auto addRow = [rows](const QString &name, const Money &m) {
            auto *line = new QHBoxLayout;
            line->setContentsMargins(Space::kXxl, Space::kS, Space::kXxl, Space::kS);
            line->addWidget(new TextLine(name, Tx::body()), 1);
            line->addWidget(new MoneyText(m, {.currency = true}));
            rows->addLayout(line);
        };
        for (const Allocation &a : r.allocations)
            addRow(a.orderNumber, a.amount);
        if (r.unallocated && r.unallocated->isPositive())
            addRow(orv::tr("cust.advance"), *r.unallocated);
        auto *p = new Panel(box);
        p->setObjectName(QStringLiteral("detail-allocations"));
        column->addWidget(p);
    }

    // History.
    if (!r.audit.empty()) {
        auto *box = new QWidget;
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, Space::kM);
        rows->addWidget(new PanelHeader(orv::tr("money.detail.history")));
        // The events are shown in the order the record holds them; nothing is sorted here.
        for (const AuditEvent &e : r.audit) {
            auto *entry = new QVBoxLayout;
            entry->setContentsMargins(Space::kXxl, Space::kS, Space::kXxl, Space::kS);
            entry->setSpacing(Space::kXxs);
            entry->addWidget(new TextLine(readableText(e.action), Tx::bodyStrong()));
            QString line = Fmt::dateTime(e.at) + QStringLiteral(" · ") + e.actor;
            if (!e.details.isEmpty())
                line += QStringLiteral(" · ") + readableText(e.details);
            entry->addWidget(new PlainLabel(line, Tx::caption()));
            rows->addLayout(entry);
        }
        auto *p = new Panel(box);
        p->setObjectName(QStringLiteral("detail-history"));
        column->addWidget(p);
    }
}

// Builds the form from the draft members, and each field writes its edits back to them. A redraw
// while the form is open, after a failed check for instance, therefore keeps what the user typed.
// A delete request asks only for the reason.
QWidget *MoneyDetailScreen::requestPanel(const MoneyRecord &r)
{
    const bool del = m_action == QLatin1String("delete");
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("ec-panel"));
    panel->setMinimumWidth(560);
    panel->setMaximumWidth(640);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, Space::kM, 0, 0);
    column->setSpacing(10);
    column->addWidget(new TextLine(orv::tr(del ? "ec.askDelete" : "ec.askEdit"), Tx::panelTitle()));
    column->addWidget(new PlainLabel(orv::tr(del ? "ec.askDeleteText" : "ec.askEditText"), Tx::bodyMuted()));
    if (!del) {
        auto *amount = new MoneyField({.onChanged = [this](const QString &t) { m_amountText = t; }});
        amount->setText(m_amountText);
        amount->edit()->setObjectName(QStringLiteral("ec-amount"));
        column->addWidget(new FieldBox(orv::tr("money.detail.amount"), amount));
        auto *when = new QWidget;
        auto *whenRow = lay::row(when, Space::kM);
        // The last day allowed is today on the firm's calendar, not the computer's; the first is
        // 730 days before it. A clock given by the services takes precedence over the current one.
        const QDate today = firmDay(m_services.clock ? m_services.clock() : Clock::current().now());
        auto *date = new DateField({.value = m_chosenTime ? std::optional<QDate>(m_chosenTime->date()) : std::nullopt,
                                    .onChanged =
                                        [this](const QDate &d) {
                                            // A new day keeps the time already chosen; with none
                                            // chosen it starts at midnight.
                                            const QTime t = m_chosenTime ? m_chosenTime->time() : QTime(0, 0);
                                            m_chosenTime = firmMoment(d, t);
                                            rebuild();
                                        },
                                    .last = today,
                                    .first = today.addDays(-730)});
        date->setObjectName(QStringLiteral("ec-date"));
        whenRow->addWidget(date, 1);
        auto *time = new QTimeEdit;
        time->setObjectName(QStringLiteral("ec-time"));
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        time->setButtonSymbols(QAbstractSpinBox::NoButtons);
        time->setAlignment(Qt::AlignCenter);
        time->setFixedWidth(90);
        // Set before the signal is connected below, so filling the field does not run the handler
        // and overwrite m_chosenTime.
        if (m_chosenTime)
            time->setTime(m_chosenTime->time());
        connect(time, &QTimeEdit::timeChanged, this, [this](const QTime &t) {
            const QDate d = m_chosenTime ? m_chosenTime->date() : firmToday();
            // The seconds are dropped once the user changes the time: 14:30:45 moved to 14:31 is
            // kept as 14:31:00. An untouched time keeps its seconds, so it still equals
            // m_initialTime and is not sent as a change.
            m_chosenTime = firmMoment(d, QTime(t.hour(), t.minute()));
        });
        whenRow->addWidget(time);
        column->addWidget(new FieldBox(orv::tr("money.detail.dateTime"), when));
        auto *comment = new QLineEdit(m_commentText);
        comment->setObjectName(QStringLiteral("ec-comment"));
        connect(comment, &QLineEdit::textChanged, this, [this](const QString &t) { m_commentText = t; });
        column->addWidget(new FieldBox(orv::tr("money.detail.comment"), comment));
    }
    auto *reason = new QPlainTextEdit(m_reasonText);
    reason->setObjectName(QStringLiteral("ec-reason"));
    reason->setPlaceholderText(orv::tr("ec.reasonHint"));
    reason->setFixedHeight(72);
    // This signal carries no text, unlike the one of QLineEdit, so the handler reads it from the
    // field.
    connect(reason, &QPlainTextEdit::textChanged, this, [this, reason] { m_reasonText = reason->toPlainText(); });
    // The one error text of the form is shown here, whether it concerns the reason, the amount or
    // the server's answer.
    column->addWidget(new FieldBox(orv::tr("ec.reason"), reason, false, m_requestError));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(Space::kM);
    const BtnArgs sendArgs{.busy = m_busy, .key = QStringLiteral("ec-send"), .onPressed = [this] { sendRequest(); }};
    buttons->addWidget(del ? Btn::danger(orv::tr("ec.send"), sendArgs) : Btn::primary(orv::tr("ec.send"), sendArgs));
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("ec-cancel")});
    // While a request is being sent the cancel button has no handler, so the form stays open until
    // the answer is in.
    if (!m_busy)
        cancel->setOnPressed([this] { closeRequest(); });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    column->addLayout(buttons);
    Q_UNUSED(r);
    return panel;
}

// Redraws at once so that the buttons follow the flag. The redraw replaces the widgets under the
// holder, so pointers to them must not be used after this call.
void MoneyDetailScreen::setBusy(bool busy)
{
    m_busy = busy;
    rebuild();
}

QCoro::Task<> MoneyDetailScreen::reload()
{
    co_await m_view->reload();
}

// Counts a write in progress on m_write as well as the page's own flag, so a storno or a void
// cannot start beside another write.
bool MoneyDetailScreen::isBusy() const
{
    return m_busy || m_write->isBusy();
}

void MoneyDetailScreen::storno()
{
    if (isBusy() || !record())
        return;
    spawn(runStorno(*record()), "storno of a money entry");
}

// Asks for the reason, sends the storno, then reports and reloads. The record is a copy, since the
// view's own may be replaced while this waits. Each wait can outlast the page, so self is checked
// before any member is touched again. A cancelled reason dialog ends it with nothing sent and no
// actionFinished.
QCoro::Task<> MoneyDetailScreen::runStorno(MoneyRecord record)
{
    QPointer<MoneyDetailScreen> self(this);
    const qint64 id = record.id;
    // Names the operation and the entry, "storno:12" for entry 12. The dialog and the payload must
    // use the same subject, so that both speak of the same correction.
    const QString subject = QStringLiteral("storno:") + QString::number(id);
    // Any entry of a transfer reverses the whole transfer: the dialog says so before the user confirms.
    const bool transfer = record.links.is_object() && record.links.contains("transfer_group_id");
    auto asking = reasonFor(m_write, this, subject, orv::tr("storno.title"),
                            orv::tr(transfer ? "storno.transferText" : "storno.text"), orv::tr("btn.storno"), true);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self || !reason)
        co_return;
    OrvApi *api = m_services.api;
    const QString why = *reason;
    // Captures plain values rather than this, so the call does not depend on the page still being
    // there.
    auto call = [api, id, why](WriteKey key) { return api->storno(id, std::move(key), why); };
    // A QCoro task starts running when it is created, so the send is begun before setBusy redraws
    // the page.
    auto sending = m_write->send(reasonPayload(subject, why), std::move(call));
    setBusy(true);
    const WriteAnswer<MoneyRecord> answer = co_await std::move(sending);
    if (!self)
        co_return;
    // The value is read only here, where the write is known to have gone through; the other ends
    // need not carry one.
    if (answer.end == WriteEnd::Done) {
        m_changed = true;
        Toast::show(this, orv::tr("storno.done", {{"number", answer.value->number}}));
    }
    answer.report(this);
    // An unclear end keeps its words for the warning that fill shows; a clear one removes them. A
    // skipped write says nothing about an earlier one, so the text is left as it was.
    if (answer.end != WriteEnd::Skipped)
        m_endText = answer.end == WriteEnd::Unclear ? answer.text() : QString();
    // Cleared before the reload, so the page does not stay busy if the reload fails. The reload
    // follows every end, not only success, because after an unclear one the entry may have changed
    // on the server.
    setBusy(false);
    co_await reload();
    if (self)
        Q_EMIT actionFinished();
}

// The entry only leads to the advance: the void is sent for the linked id, and without that link
// nothing happens.
void MoneyDetailScreen::voidAdvance()
{
    const MoneyRecord *r = record();
    if (isBusy() || !r)
        return;
    const std::optional<qint64> advance = r->link("salary_advance_id");
    if (advance)
        spawn(runVoidAdvance(*advance), "void an advance");
}

// Takes the same steps in the same order as runStorno, through the same m_write and m_endText, but
// the subject and the call carry the advance's id. Changes to the handling of answers in one of
// them usually belong in the other too.
QCoro::Task<> MoneyDetailScreen::runVoidAdvance(qint64 advanceId)
{
    QPointer<MoneyDetailScreen> self(this);
    const QString subject = QStringLiteral("advance.void:") + QString::number(advanceId);
    auto asking = reasonFor(m_write, this, subject, orv::tr("a.detail.voidAdvance"),
                            orv::tr("a.detail.voidAdvance.text"), orv::tr("f2g.acc.void"), true);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self || !reason)
        co_return;
    OrvApi *api = m_services.api;
    const QString why = *reason;
    auto call = [api, advanceId, why](WriteKey key) { return api->voidAdvance(advanceId, std::move(key), why); };
    auto sending = m_write->send(reasonPayload(subject, why), std::move(call));
    setBusy(true);
    const WriteAnswer<Advance> answer = co_await std::move(sending);
    if (!self)
        co_return;
    if (answer.end == WriteEnd::Done) {
        m_changed = true;
        Toast::show(this, orv::tr("a.detail.advanceVoided"));
    }
    answer.report(this);
    if (answer.end != WriteEnd::Skipped)
        m_endText = answer.end == WriteEnd::Unclear ? answer.text() : QString();
    setBusy(false);
    co_await reload();
    if (self)
        Q_EMIT actionFinished();
}

void MoneyDetailScreen::refund()
{
    if (m_busy || !record())
        return;
    spawn(runRefund(*record()), "refund of a money entry");
}

// The dialog tells whether a refund was made. Only then is the page marked as changed and
// reloaded; actionFinished is sent in both cases if the page is still there.
QCoro::Task<> MoneyDetailScreen::runRefund(MoneyRecord record)
{
    QPointer<MoneyDetailScreen> self(this);
    const bool done = co_await showRefundDialog(this, m_services, std::move(record));
    if (!self)
        co_return;
    if (done) {
        m_changed = true;
        Toast::show(this, orv::tr("a.refund.done"));
        co_await reload();
    }
    if (self)
        Q_EMIT actionFinished();
}

void MoneyDetailScreen::setMethod(PayMethod method)
{
    if (m_busy || !record())
        return;
    spawn(runSetMethod(method), "set the payment method");
}

// Asks for no reason and sends with sendOnce, whose call gets no write key. m_endText is not set
// here, so an unclear answer is reported once and leaves no lasting warning on the page.
QCoro::Task<> MoneyDetailScreen::runSetMethod(PayMethod method)
{
    QPointer<MoneyDetailScreen> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = m_id;
    auto sending = m_write->sendOnce([api, id, method] { return api->setMethod(id, method); });
    setBusy(true);
    const WriteAnswer<MoneyRecord> answer = co_await std::move(sending);
    if (!self)
        co_return;
    if (answer.end == WriteEnd::Done) {
        m_changed = true;
        Toast::show(this, orv::tr("a.detail.setMethodDone", {{"method", label(method)}}));
    }
    answer.report(this);
    setBusy(false);
    co_await reload();
    if (self)
        Q_EMIT actionFinished();
}

void MoneyDetailScreen::receipt()
{
    if (record())
        spawn(runReceipt(*record()), "save a cash order");
}

// Leaves m_busy and m_changed alone, because saving the order does not alter the entry, and there
// is nothing to reload.
QCoro::Task<> MoneyDetailScreen::runReceipt(MoneyRecord record)
{
    QPointer<MoneyDetailScreen> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = record.id;
    // Passed as a function, not as a started task, so the download begins only when downloadPdf
    // calls it.
    const std::function<QCoro::Task<QByteArray>()> fetch = [api, id] { return api->receiptPdf(id); };
    QCoro::Task<std::optional<QString>> saving = downloadPdf(
        this, kitEnvOf(m_services).exports, receiptFileName(record), fetch, cashOrderReaders(record));
    co_await std::move(saving);
    if (self)
        Q_EMIT actionFinished();
}

// Fills every draft from the record and clears the reason and the error, so switching from one
// action to the other starts the form afresh and drops what was typed.
void MoneyDetailScreen::openRequest(const QString &action)
{
    const MoneyRecord *r = record();
    if (!r || m_busy)
        return;
    m_action = action;
    m_requestError.reset();
    m_reasonText.clear();
    // Whole soʻm, rounded half away from zero, without grouping.
    const BigInt minor = r->amount.abs().minor();
    // minor counts hundredths: 150050 gives 1500 with 50 left over and so becomes 1501, while
    // 150049 stays 1500. The sign is already gone through abs, so adding one always rounds away
    // from zero.
    BigInt whole = minor / 100;
    if (minor % 100 >= 50)
        whole += 1;
    m_amountText = QString::fromStdString(whole.str());
    // The comment as the user reads it: a comment left as it stands is not sent as a change.
    m_commentText = readableText(r->comment);
    // The date and time fields show the firm's wall clock.
    const QDateTime t = firmClock(r->paidAt ? *r->paidAt : r->date);
    // Both start equal; sendRequest compares them later to see whether the user moved the date or
    // time.
    m_initialTime = t;
    m_chosenTime = t;
    rebuild();
}

// The other drafts may stay as they are, since openRequest sets them again before the form is next
// shown.
void MoneyDetailScreen::closeRequest()
{
    if (m_busy)
        return;
    m_action.reset();
    m_requestError.reset();
    rebuild();
}

// Checks the form before anything is sent. The first check that fails sets m_requestError and
// redraws, with the form open and the drafts kept.
void MoneyDetailScreen::sendRequest()
{
    const MoneyRecord *r = record();
    if (!r || !m_action || m_busy)
        return;
    const QString reason = m_reasonText.trimmed();
    // Counted after trimming, so two letters among spaces are still too short.
    if (reason.size() < 3) {
        m_requestError = orv::tr("ec.reasonRequired");
        rebuild();
        return;
    }
    // Stays empty for a delete request, which has no new values to propose.
    std::optional<Json> payload;
    if (*m_action == QLatin1String("edit")) {
        const std::optional<Money> amount = editRequestAmount(m_amountText);
        if (!amount) {
            m_requestError = orv::tr("ec.amountInvalid");
            rebuild();
            return;
        }
        // An edit carries the amount even when it was not touched; the comment and the time go in
        // only when they differ from the record.
        Json p = Json::object();
        // The amount in soʻm as a JSON number with the decimal's own digits ("1500", "1500.5").
        p["amount"] = exactNumber(DecimalNumber::of(*amount));
        const QString comment = m_commentText.trimmed();
        // Both sides are trimmed and in readable form, so spaces at the ends do not count as a
        // change. A comment the user cleared does count and is sent as an empty string.
        if (comment != readableText(r->comment).trimmed())
            p["comment"] = comment.toStdString();
        // Compared in the very form that is sent, so a difference below one second does not count.
        // With no initial time to compare against, a chosen one is sent.
        if (m_chosenTime && (!m_initialTime || detailIsoLocal(*m_chosenTime) != detailIsoLocal(*m_initialTime)))
            p["paid_at"] = detailIsoLocal(*m_chosenTime).toStdString();
        payload = std::move(p);
    }
    m_requestError.reset();
    // The coroutine takes its parameters by value, so it does not depend on m_action or on the
    // view's record while it waits.
    spawn(runRequest(*m_action, r->id, std::move(payload), reason), "send an entry change request");
}

// Success closes the form and reloads the entry, which can then show the pending request. On any
// other end the form stays open with its drafts, so the user can send again without retyping.
QCoro::Task<> MoneyDetailScreen::runRequest(QString action, qint64 id, std::optional<Json> payload, QString reason)
{
    QPointer<MoneyDetailScreen> self(this);
    OrvApi *api = m_services.api;
    auto sending = m_write->sendOnce([api, action, id, payload, reason] {
        return api->requestEntryChange(action, id, QStringLiteral("payments"), payload, reason);
    });
    setBusy(true);
    const WriteAnswer<Json> answer = co_await std::move(sending);
    if (!self)
        co_return;
    // Set directly rather than through setBusy, because each branch below redraws the page anyway,
    // by reload or by rebuild.
    m_busy = false;
    const bool sent = answer.end == WriteEnd::Done;
    // A failure is told on the form itself; other ends go through report.
    if (answer.failed())
        m_requestError = answer.text();
    else
        answer.report(this);
    if (sent) {
        m_changed = true;
        Toast::show(this, orv::tr("ec.sent"));
        m_action.reset();
        co_await reload();
    } else {
        rebuild();
    }
    if (self)
        Q_EMIT actionFinished();
}

} // namespace orv
