/*
 * Shows two stacked cards: the accounting start date, and the opening balances as of that date
 * with their draft and approval steps. The settings arrive through an async view, whose builder
 * draws the date card, creates the balances card once and passes it later dates. Edits are kept in
 * members rather than in the widgets, so render() can throw the widgets away and draw them again.
 * Writes run as coroutines that check after an await whether their widget still exists. Saving a
 * date or approving the balances reloads the settings, and a changed date reaches the balances
 * card from there.
 */
#include "screens/settings/start_section.h"

#include "api/api_error.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "screens/settings/settings_card.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/error_state.h"
#include "widgets/error_text.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/money_line_edit.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/text_runs.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace orv {

namespace {

// The document the card shows: the approved one, else the draft of `asOf`, else the server's proposal
// for `asOf`.
QCoro::Task<OpeningDoc> fetchOpening(OrvApi *api, QDate asOf)
{
    // Two passes over the list let an approved document win even when a draft stands before it.
    // Among several approved ones the first in the list is taken, whatever its date. A draft
    // counts only for the exact date: with asOf on 1 January, a draft of 1 February is passed over
    // and the proposal is fetched instead.
    std::optional<OpeningDoc> doc;
    auto list = api->openingBalances();
    const std::vector<OpeningDoc> docs = co_await std::move(list);
    for (const OpeningDoc &d : docs)
        if (!doc && d.status == u"approved")
            doc = d;
    for (const OpeningDoc &d : docs)
        if (!doc && d.status == u"draft" && d.asOf.date() == asOf)
            doc = d;
    if (doc)
        co_return std::move(*doc);
    auto proposal = api->openingProposal(asOf);
    co_return co_await std::move(proposal);
}

// Takes "-" and "+" typed into a magnitude field as the sign, and the sign in front of pasted text.
class SignKeys final : public QObject
{
public:
    // Takes the callback that stores the sign; the filter itself holds no amount and does not know
    // the sign in force.
    SignKeys(std::function<void(bool negative)> setSign, QObject *parent)
        : QObject(parent)
        , m_setSign(std::move(setSign))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // A paste only has its first character looked at. Pasting "-250" sets the sign to
        // negative, and returning false still lets the field receive the paste and take the
        // digits.
        if (key->matches(QKeySequence::Paste)) {
            const QString pasted = QGuiApplication::clipboard()->text().trimmed();
            if (pasted.startsWith(u'-') || pasted.startsWith(QChar(0x2212)))
                m_setSign(true);
            return false;
        }
        const QString text = key->text();
        // Returning true swallows the key, so the character never reaches the field, which holds
        // digits without a sign. Both the keyboard hyphen and the typographic minus are accepted.
        if (text == QLatin1String("-") || text == QString(QChar(0x2212))) {
            m_setSign(true);
            return true;
        }
        if (text == QLatin1String("+")) {
            m_setSign(false);
            return true;
        }
        return false;
    }

private:
    std::function<void(bool)> m_setSign;
};

} // namespace

namespace {

QCoro::Task<AccountingSettings> loadStartSettings(OrvApi *api)
{
    co_return co_await api->settings();
}

struct OpeningGroup
{
    OpeningKind kind;
    const char *captionKey;
};

// The order here is the order of the groups on the card. render() draws lines by walking this
// table, so a new kind needs an entry before its lines can appear.
const std::array<OpeningGroup, 5> kOpeningGroups{{{OpeningKind::Cashbox, "b.adm.op.kind.cashbox"},
                                                  {OpeningKind::Bank, "b.adm.op.kind.bank"},
                                                  {OpeningKind::Customer, "b.debt.customersOwe"},
                                                  {OpeningKind::Supplier, "b.debt.weOweSuppliers"},
                                                  {OpeningKind::Employee, "b.adm.op.kind.employee"}}};

// The least the figure columns take; each widens to its widest figure and to its title.
constexpr int kSystemWidth = 90;
constexpr int kActualWidth = 150;
constexpr int kDiffWidth = 90;
// lineRow() fixes the sign button at this same width, and openingWidths() adds it and the gap to
// the field's own width: 32 + 4 = 36 px on top. If the button grows without this value, the amount
// field loses the room it was measured for.
constexpr int kSignWidth = 32;
constexpr int kSignGap = 4;
// The narrowest a reason field becomes before the row is too wide for the page.
constexpr int kReasonMinWidth = 120;
// The most a name asks for in the opening rows: beside the amounts, the difference and the reason it
// still leaves the row inside the window with the wide rail.
constexpr int kNameMaxWidth = 150;

// Builds the content of a difference cell: a muted dash for zero, otherwise a signed and coloured
// amount. The widget has no parent; the caller's layout takes it over.
QWidget *diffView(const Money &diff)
{
    if (diff.isZero()) {
        auto *t = new TextLine(QStringLiteral("—"), Tx::cellMuted());
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return t;
    }
    return new MoneyText(diff, {.style = Tx::tnum(Tx::cell()), .isSigned = true, .colorize = true});
}

// The figure columns are as wide as their widest figure, and at least the widths above: a cut
// amount is a wrong amount (the actual field scrolled "145 161 831,55" to "45 161 831,55").
struct OpeningWidths
{
    int system = kSystemWidth;
    int actual = kActualWidth;
    int diff = kDiffWidth;
    // The reason column shows its title and the field's hint whole.
    int reason = 0;
    // The account's name and its column's title read whole: the reason field beside them takes the rest.
    int name = 0;
};

// Measures the whole document rather than one group, so the headers and rows of the different
// groups line up. render() and lineRow() both call it with the same document and therefore get
// equal widths. It reads the document's amounts and not the text being typed, so columns do not
// move during editing.
OpeningWidths openingWidths(const OpeningDoc &doc)
{
    OpeningWidths w;
    // The largest magnitude among the system and actual amounts; a line without an actual amount
    // counts as zero there.
    Money widest;
    for (const OpeningLine &line : doc.lines) {
        widest = std::max({widest, line.systemAmount.abs(), line.actualAmount.value_or(Money()).abs()});
        const MoneyText system(line.systemAmount, {.style = Tx::tnum(Tx::cell()), .muted = true});
        w.system = std::max(w.system, system.sizeHint().width());
    }
    // The field leaves room for one digit more than the widest figure; a difference can be as large
    // as both figures together, with its sign.
    const MoneyField probe;
    // A field not yet shown measures a few pixels short of a shown one: the room of one group more.
    w.actual = std::max(w.actual, kSignWidth + kSignGap + probe.widthFor(Fmt::amount(widest) + QStringLiteral(" 000")));
    // The widest difference arises when both figures are at the maximum with opposite signs: a
    // system amount of 1000 and an actual one of -1000 give -2000, which is what gets measured.
    const MoneyText diff(-(widest + widest), {.style = Tx::tnum(Tx::cell()), .isSigned = true});
    w.diff = std::max(w.diff, diff.sizeHint().width());
    // The column's title shows whole; the field's hint gives way to the page's width (it is also the
    // field's tooltip), so with the wide rail the row still ends inside the window.
    const QFont head = Tx::columnHead().font();
    w.system = std::max(w.system, int(std::ceil(textAdvance(head, orv::tr("b.adm.op.col.system")))));
    w.actual = std::max(w.actual, int(std::ceil(textAdvance(head, orv::tr("b.adm.op.col.actual")))));
    w.diff = std::max(w.diff, int(std::ceil(textAdvance(head, orv::tr("day.col.diff")))));
    // The column's title wraps onto a second line rather than widen the row past the page: its longest
    // word shows whole.
    const qreal hint = textAdvance(QApplication::font(), orv::tr("b.adm.op.reasonRequired")) + 2 * kFieldPadding + 8;
    qreal title = 0;
    for (const QString &word : orv::tr("b.adm.op.col.reason").split(u' ', Qt::SkipEmptyParts))
        title = std::max(title, textAdvance(head, word));
    // The hint counts for at most 120 px, but the longest word of the title is a hard minimum. A
    // hint of 180 px with a 70 px word gives 120; a hint of 100 px with a 130 px word gives 130.
    w.reason = int(std::ceil(std::max(std::min<qreal>(hint, kReasonMinWidth), title)));
    // Starts from the title and grows to the longest name, up to the cap: names reaching 90 px
    // give 90 if the title is no wider, names reaching 210 px give 150.
    qreal name = textAdvance(Tx::columnHead().font(), orv::tr("b.adm.op.col.name"));
    for (const OpeningLine &line : doc.lines)
        name = std::max(name, textAdvance(Tx::cell().font(), line.name));
    // A name longer than a line's fair share (a customer's full legal name) still gives way: the row
    // ends inside the window.
    w.name = std::min(int(std::ceil(name)), kNameMaxWidth);
    return w;
}

// The one place that replaces a missing start date with the default. Display, comparison and the
// balances card go through it, so an unset date and the default date count as equal and picking
// the default leaves nothing to save.
QDate startDateOf(const AccountingSettings &s)
{
    return s.startDate ? s.startDate->date() : defaultStartDate();
}

// Without a session the balances are read-only.
bool openingManage(const Services &s)
{
    return s.session && settingsManage(s.session->caps());
}

// The text form of one save: a second press with the same lines, note and date is the same write.
QString openingPayload(const QDate &asOf, const QList<OpeningLineInput> &lines, const QString &note)
{
    // The lines keep the order of the document, so unchanged input gives the same text again. The
    // control character between the parts keeps the note from running into the date or the list.
    Json list = Json::array();
    for (const OpeningLineInput &line : lines)
        list.push_back(line.toJson());
    return asOf.toString(Qt::ISODate) + QChar(0x1F) + note + QChar(0x1F) + QString::fromStdString(list.dump());
}

} // namespace

const KeyedWrite &OpeningCard::saveWrite() const
{
    return *m_saveWrite;
}

const KeyedWrite &OpeningCard::approveWrite() const
{
    return *m_approveWrite;
}

OpeningCard::OpeningCard(Services &services, QDate startDate, std::function<void()> reloadStart, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_startDate(startDate)
    , m_reloadStart(std::move(reloadStart))
    , m_saveWrite(new KeyedWrite(services, this))
    , m_approveWrite(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("opening-card"));
    // One flag covers both writes, so a running save blocks an approval and the other way round.
    // The handler only updates the flag; save() and approve() do the redraw themselves.
    for (KeyedWrite *write : {m_saveWrite, m_approveWrite})
        connect(write, &KeyedWrite::changed, this,
                [this] { m_busy = m_saveWrite->isBusy() || m_approveWrite->isBusy(); });
    auto *body = new QWidget;
    m_body = lay::column(body, Space::kM);
    auto *column = lay::column(this);
    column->addWidget(new SettingsCard(orv::tr("b.adm.op.title"), orv::tr("b.adm.op.sub"), body));
    render();
}

// The balances are fetched when the card is first shown, not when it is built. Later shows return
// early, so hiding and showing the card does not overwrite typed amounts with a new load.
void OpeningCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    spawn(load(), "load the opening balances");
}

// Called on each rebuild of the settings view, often with the date it already has. The early
// return then protects typed amounts, which a load would replace. Before the first show the date
// is just stored, and showEvent() loads with it.
void OpeningCard::setStartDate(const QDate &date)
{
    if (date == m_startDate)
        return;
    m_startDate = date;
    if (m_started)
        spawn(load(), "load the opening balances");
}

// Called while the user types, so it refreshes the one difference cell and does not call render(),
// which would delete the field that has the focus.
void OpeningCard::setEntry(const QString &key, OpeningEntry entry)
{
    m_entries.insert(key, std::move(entry));
    refreshDiff(key);
}

void OpeningCard::setReason(const QString &key, const QString &reason)
{
    m_reasons.insert(key, reason);
}

// Shows the loading box, then either the document or the error. The start date is copied when the
// load begins, so the request is not affected by a later setStartDate(). A failed load leaves an
// earlier m_doc in place, but render() tests the error first and does not draw it.
QCoro::Task<> OpeningCard::load()
{
    m_started = true;
    m_loading = true;
    m_loadError = nullptr;
    render();
    return m_loads.run([api = m_services.api, asOf = m_startDate] { return fetchOpening(api, asOf); },
                       [this](OpeningDoc doc) {
                           m_loading = false;
                           // The entries are filled before the document is moved away, and both
                           // must be in place before render(), since the rows read their text from
                           // the entries.
                           fill(doc);
                           m_doc = std::move(doc);
                           render();
                       },
                       [this](const std::exception_ptr &failure) {
                           m_loading = false;
                           m_loadError = failure;
                           render();
                       });
}

// Overwrites the edit state with the document's values. A line without an actual amount starts
// from the system amount: for a system amount of 500 the field shows 500, the difference is zero
// and no reason is asked for. Entries of lines that are no longer in the document stay in the maps
// but have no effect, because inputs() walks the document's lines.
void OpeningCard::fill(const OpeningDoc &doc)
{
    for (const OpeningLine &line : doc.lines) {
        m_entries.insert(line.key(), OpeningEntry::of(line.actualAmount.value_or(line.systemAmount)));
        m_reasons.insert(line.key(), line.reason);
    }
    m_note = doc.note;
}

// Returns either the complete list to send or the message for the first line that stops it, so a
// partial list is never sent. A reason is needed only for a difference: with a system amount of
// 500, an entry of 480 and a blank reason stops the save, while 500 passes without one. A reason
// of spaces counts as blank.
std::variant<QList<OpeningLineInput>, QString> OpeningCard::inputs() const
{
    QList<OpeningLineInput> out;
    if (!m_doc)
        return out;
    for (const OpeningLine &line : m_doc->lines) {
        const std::optional<Money> amount = m_entries.value(line.key()).amount();
        if (!amount)
            return orv::tr("b.adm.op.needActual", {{"name", line.name}});
        const QString reason = m_reasons.value(line.key()).trimmed();
        if (*amount != line.systemAmount && reason.isEmpty())
            return orv::tr("b.adm.op.needReason", {{"name", line.name}});
        OpeningLineInput input;
        input.kind = line.kind;
        input.refId = line.refId;
        input.actualAmount = *amount;
        input.reason = reason;
        out.append(input);
    }
    return out;
}

QCoro::Task<> OpeningCard::save()
{
    if (m_busy || !m_doc)
        co_return;
    // The card can be deleted while the answer is awaited. After the await this pointer is tested
    // before any member is touched.
    QPointer<OpeningCard> self(this);
    const auto checked = inputs();
    // The redraw for the message loses no input, because the rows are built again from m_entries
    // and m_reasons.
    if (const QString *stop = std::get_if<QString>(&checked)) {
        m_banner = *stop;
        render();
        co_return;
    }
    const QList<OpeningLineInput> lines = std::get<QList<OpeningLineInput>>(checked);
    m_banner.clear();
    OrvApi *api = m_services.api;
    // The date is taken from the shown document and not from m_startDate, so the lines are sent
    // with the date they were loaded for.
    const QDate asOf = m_doc->asOf.date();
    const QString note = m_note.trimmed();
    auto sending = m_saveWrite->send(openingPayload(asOf, lines, note), [api, asOf, lines, note](WriteKey key) {
        return api->saveOpening(asOf, std::move(key), lines, note);
    });
    // Drawn between starting the write and waiting for it, so the buttons can show their busy
    // state meanwhile.
    render();
    const WriteAnswer<OpeningDoc> answer = co_await std::move(sending);
    if (!self)
        co_return;
    if (answer.end == WriteEnd::Done) {
        // The answer replaces both the edit state and the document. That matters for the next
        // step: the approve button needs a draft status and approve() needs an id, and both are
        // read from m_doc.
        fill(*answer.value);
        m_doc = *answer.value;
        Toast::show(this, orv::tr("b.adm.op.saved"));
    } else if (answer.end != WriteEnd::Skipped && !answer.showApproval(this)) {
        // A skipped write, or one that showApproval() takes over, sets no message. On this path
        // fill() has not run, so the typed amounts and reasons are still there for another try.
        m_banner = answer.text();
    }
    render();
}

QCoro::Task<> OpeningCard::approve()
{
    if (m_busy || !m_doc || !m_doc->id)
        co_return;
    QPointer<OpeningCard> self(this);
    const QString text = orv::tr("b.adm.op.approve.text", {{"date", Fmt::dateLong(m_doc->asOf.date())}});
    QCoro::Task<bool> ask = confirmDialog(this, orv::tr("b.adm.op.approve.title"), text, orv::tr("appr.approve"));
    const bool go = co_await std::move(ask);
    // The dialog leaves the event loop running, so the conditions from the top are tested again:
    // the card may be gone, another write may have started or the document may have been replaced.
    if (!self || !go || m_busy || !m_doc || !m_doc->id)
        co_return;
    m_banner.clear();
    OrvApi *api = m_services.api;
    const qint64 id = *m_doc->id;
    // The text names the document alone, for example "approve:42", so pressing approve again for
    // the same document counts as the same write.
    auto sending = m_approveWrite->send(QStringLiteral("approve:") + QString::number(id),
                                        [api, id](WriteKey key) { return api->approveOpening(id, std::move(key)); });
    render();
    const WriteAnswer<OpeningDoc> answer = co_await std::move(sending);
    if (!self)
        co_return;
    if (answer.end == WriteEnd::Done) {
        m_doc = *answer.value;
        render();
        Toast::show(this, orv::tr("b.adm.op.approved"));
        // The date card reads its lock from the settings, which are loaded separately, so they are
        // fetched again after an approval. The callback may be empty.
        if (m_reloadStart)
            m_reloadStart();
        co_return;
    }
    if (answer.end != WriteEnd::Skipped && !answer.showApproval(this))
        m_banner = answer.text();
    render();
}

// Brings one row in line with its entry without rebuilding it. Besides the difference it switches
// the reason field's hint, so the reason is asked for as soon as the amounts differ and no longer
// once they agree. Before a document is loaded there is nothing to update.
void OpeningCard::refreshDiff(const QString &key)
{
    if (!m_doc)
        return;
    for (const OpeningLine &line : m_doc->lines) {
        if (line.key() != key)
            continue;
        const Money diff = m_entries.value(key).diff(line.systemAmount);
        if (QWidget *cell = m_diffCells.value(key)) {
            clearSettingsLayout(cell->layout());
            cell->layout()->addWidget(diffView(diff));
        }
        if (auto *reason = qobject_cast<QLineEdit *>(m_reasonFields.value(key))) {
            reason->setPlaceholderText(diff.isZero() ? QString() : orv::tr("b.adm.op.reasonRequired"));
            reason->setToolTip(reason->placeholderText());
        }
    }
}

// Builds one row and registers its difference cell, and its reason field if editable, under the
// line's key for refreshDiff(). m_doc must be set, as the column widths are measured from it.
// Handlers capture the key rather than the line, because the document can be replaced while the
// row is still alive.
QWidget *OpeningCard::lineRow(const OpeningLine &line, bool editable)
{
    QPointer<OpeningCard> self(this);
    const QString key = line.key();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("opening-line-") + key);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, Space::kXxs, 0, Space::kXxs);
    h->setSpacing(Space::kM);
    const OpeningWidths widths = openingWidths(*m_doc);
    auto *name = new TextLine(line.name, Tx::cell());
    name->setMinimumWidth(widths.name);
    h->addWidget(name, 1);
    auto *system = new MoneyText(line.systemAmount, {.style = Tx::tnum(Tx::cell()), .muted = true});
    system->setFixedWidth(widths.system);
    h->addWidget(system);
    auto *actual = new QWidget;
    actual->setFixedWidth(widths.actual);
    auto *ah = lay::row(actual, kSignGap);
    const OpeningEntry entry = m_entries.value(key);
    if (editable) {
        auto *sign = Btn::ghost(entry.negative ? QStringLiteral("−") : QStringLiteral("+"), {.dense = true,
                                                                                            .key = QStringLiteral("opening-sign-") + key,
                                                                                            .tooltip = orv::tr("set.op.sign")});
        sign->setFixedWidth(32);
        QPointer<Btn> signRef(sign);
        // The button paints its label, so the new sign shows at once with the new difference.
        const auto setSign = [self, key, signRef](bool negative) {
            // The sign stays as it is while a write runs, whether the change comes from the button
            // or from a key.
            if (!self || self->m_busy)
                return;
            // The sign and the digits are stored apart in the entry: the text "250" with negative
            // set stands for -250. Changing one leaves the other as typed.
            OpeningEntry e = self->m_entries.value(key);
            e.negative = negative;
            self->setEntry(key, e);
            if (signRef)
                signRef->setLabel(e.negative ? QStringLiteral("−") : QStringLiteral("+"));
        };
        // The press flips the sign stored at that moment, not the one the row was built with, as a
        // typed minus may have changed it since.
        sign->setOnPressed([self, key, setSign] {
            if (self)
                setSign(!self->m_entries.value(key).negative);
        });
        ah->addWidget(sign);
        auto *field = new MoneyField({.onChanged = [self, key](const QString &text) {
            if (!self)
                return;
            OpeningEntry e = self->m_entries.value(key);
            e.text = text;
            self->setEntry(key, e);
        }});
        field->setText(entry.text);
        field->edit()->setObjectName(QStringLiteral("opening-actual-") + key);
        // The amount field holds a magnitude: a minus or plus typed (or pasted in front) sets the sign
        // instead of being dropped.
        field->edit()->installEventFilter(new SignKeys(setSign, field->edit()));
        ah->addWidget(field, 1);
    } else {
        ah->addWidget(new MoneyText(line.actualAmount.value_or(line.systemAmount), {.style = Tx::tnum(Tx::cell())}), 1);
    }
    h->addWidget(actual);
    auto *diffCell = new QWidget;
    diffCell->setFixedWidth(widths.diff);
    auto *dh = lay::row(diffCell);
    const Money diff = entry.diff(line.systemAmount);
    // A read-only row takes its difference from the document and ignores the entries: an actual
    // amount of 480 against a system amount of 500 shows -20.
    dh->addWidget(diffView(editable ? diff : line.actualAmount.value_or(line.systemAmount) - line.systemAmount));
    m_diffCells.insert(key, diffCell);
    h->addWidget(diffCell);
    if (editable) {
        // The text is set before the signal is connected, so building the row does not write the
        // reason back.
        auto *reason = new QLineEdit(m_reasons.value(key));
        reason->setObjectName(QStringLiteral("opening-reason-") + key);
        reason->setPlaceholderText(diff.isZero() ? QString() : orv::tr("b.adm.op.reasonRequired"));
        reason->setToolTip(reason->placeholderText());
        decorateSettingsField(reason);
        // The hint "reason required" shows whole; the name beside it gives way first.
        reason->setMinimumWidth(widths.reason);
        connect(reason, &QLineEdit::textChanged, this, [self, key](const QString &t) {
            if (self)
                self->setReason(key, t);
        });
        m_reasonFields.insert(key, reason);
        h->addWidget(reason, 1);
    } else {
        const QString reason = m_reasons.value(key);
        auto *shown = new TextLine(reason.isEmpty() ? QStringLiteral("—") : reason, Tx::cellMuted());
        shown->setMinimumWidth(widths.reason);
        h->addWidget(shown, 1);
    }
    return row;
}

// Rebuilds the card's content from the members. It shows one of three states, tested in this
// order: loading, failed or without a document, and the document itself. Input survives because it
// lives in m_entries, m_reasons and m_note.
void OpeningCard::render()
{
    clearSettingsLayout(m_body);
    // The maps point into the widgets just removed, so they are emptied before lineRow() fills
    // them again.
    m_diffCells.clear();
    m_reasonFields.clear();
    QPointer<OpeningCard> self(this);
    if (m_loading) {
        m_body->addWidget(new LoadingBox(160));
        return;
    }
    if (m_loadError || !m_doc) {
        m_body->addWidget(new ErrorState(m_loadError, [self] {
            if (self)
                spawn(self->load(), "load the opening balances");
        }, true));
        return;
    }
    const OpeningDoc &doc = *m_doc;
    const bool approved = doc.status == u"approved";
    const bool draft = doc.status == u"draft";
    // An approved document is closed for everyone; a draft or proposal can be edited with the
    // manage right.
    const bool editable = openingManage(m_services) && !approved;

    auto *head = new QHBoxLayout;
    head->addWidget(new TextLine(orv::tr("b.adm.op.date", {{"date", Fmt::dateLong(doc.asOf.date())}}), Tx::bodyStrong()), 1);
    auto *pill = new StatusPill(orv::tr(approved ? "b.adm.op.st.approved" : draft ? "b.adm.op.st.draft" : "b.adm.op.st.proposal"),
                                approved ? Tone::Success : draft ? Tone::Info : Tone::Neutral, true);
    pill->setObjectName(QStringLiteral("opening-status"));
    head->addWidget(pill);
    m_body->addLayout(head);

    const OpeningWidths widths = openingWidths(doc);
    for (const OpeningGroup &g : kOpeningGroups) {
        // A group without lines gets neither caption nor header.
        const bool any = std::any_of(doc.lines.begin(), doc.lines.end(), [&](const OpeningLine &l) { return l.kind == g.kind; });
        if (!any)
            continue;
        auto *caption = new TextLine(orv::tr(g.captionKey).toUpper(), Tx::captionStrong());
        caption->setContentsMargins(0, Space::kM, 0, 0);
        m_body->addWidget(caption);
        auto *header = new QHBoxLayout;
        header->setSpacing(Space::kM);
        const auto headText = [](const char *key, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
            auto *t = new TextLine(orv::tr(key), Tx::columnHead());
            t->setAlignment(a);
            return t;
        };
        QWidget *named = headText("b.adm.op.col.name");
        named->setMinimumWidth(widths.name);
        header->addWidget(named, 1);
        QWidget *sys = headText("b.adm.op.col.system", Qt::AlignRight | Qt::AlignVCenter);
        sys->setFixedWidth(widths.system);
        header->addWidget(sys);
        QWidget *act = headText("b.adm.op.col.actual");
        act->setFixedWidth(widths.actual);
        header->addWidget(act);
        QWidget *dif = headText("day.col.diff", Qt::AlignRight | Qt::AlignVCenter);
        dif->setFixedWidth(widths.diff);
        header->addWidget(dif);
        auto *why = new PlainLabel(orv::tr("b.adm.op.col.reason"), Tx::columnHead());
        why->setWordWrap(true);
        why->setMinimumWidth(widths.reason);
        header->addWidget(why, 1);
        m_body->addLayout(header);
        for (const OpeningLine &line : doc.lines)
            if (line.kind == g.kind)
                m_body->addWidget(lineRow(line, editable));
    }

    auto *note = new QLineEdit(m_note);
    note->setObjectName(QStringLiteral("opening-note"));
    note->setPlaceholderText(orv::tr("b.adm.op.note.hint"));
    note->setEnabled(editable);
    decorateSettingsField(note);
    note->setEnabled(editable);
    connect(note, &QLineEdit::textChanged, this, [self](const QString &t) {
        if (self)
            self->setNote(t);
    });
    m_body->addSpacing(6);
    m_body->addWidget(note);

    // The message outlives redraws: it stays until the next save that passes the checks, or the
    // next confirmed approval, clears it.
    if (!m_banner.isEmpty()) {
        auto *banner = new InfoBanner(m_banner, Tone::Danger, Glyph::ErrorCircle);
        banner->setObjectName(QStringLiteral("opening-error"));
        m_body->addWidget(banner);
    }
    if (approved) {
        QString text = orv::tr("b.adm.op.approvedBy", {{"prepared", doc.preparedBy}, {"approved", doc.approvedBy}});
        if (doc.approvedAt)
            text += QStringLiteral(" (") + Fmt::dateTime(*doc.approvedAt) + u')';
        auto *banner = new InfoBanner(text, Tone::Success, Glyph::CheckCircle);
        banner->setObjectName(QStringLiteral("opening-approved"));
        m_body->addWidget(banner);
    }

    auto *footer = new QHBoxLayout;
    footer->setSpacing(Space::kM);
    QString muted;
    // A draft with a known preparer names that person; a proposal or a draft without one shows the
    // general note instead. An approved document leaves the line empty, but the label still takes
    // the space at the left of the footer.
    if (!approved)
        muted = draft && !doc.preparedBy.isEmpty() ? orv::tr("b.adm.op.preparedBy", {{"name", doc.preparedBy}}) : orv::tr("b.adm.op.selfNo");
    auto *mutedLine = new PlainLabel(muted, Tx::bodyMuted());
    mutedLine->setWordWrap(true);
    footer->addWidget(mutedLine, 1);
    if (editable)
        footer->addWidget(Btn::secondary(orv::tr(draft ? "b.adm.op.update" : "b.adm.op.saveDraft"),
                                         {.busy = m_busy, .icon = Glyph::Download, .key = QStringLiteral("opening-save"), .onPressed = [self] {
                                              if (self)
                                                  spawn(self->save(), "save the opening balances");
                                          }}));
    const Capabilities caps = m_services.session ? m_services.session->caps() : Capabilities();
    if (settingsOpeningApprove(caps) && draft) {
        const std::optional<qint64> me = m_services.session && m_services.session->user()
                                             ? std::optional<qint64>(m_services.session->user()->id)
                                             : std::nullopt;
        // The user who prepared the draft still sees the approve button, but it gets no action and
        // a tooltip instead.
        const bool self_prepared = doc.preparedById == me;
        std::function<void()> onApprove;
        if (!self_prepared)
            onApprove = [self] {
                if (self)
                    spawn(self->approve(), "approve the opening balances");
            };
        footer->addWidget(Btn::primary(orv::tr("appr.approve"), {.busy = m_busy,
                                                                 .icon = Glyph::CheckCircle,
                                                                 .key = QStringLiteral("opening-approve"),
                                                                 .onPressed = onApprove,
                                                                 .tooltip = self_prepared ? orv::tr("b.adm.op.selfTip") : QString()}));
    }
    m_body->addLayout(footer);
}

StartSection::StartSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_dateWrite(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("settings-start"));
    // saveDate() tests this flag to refuse a second write, and render() passes it to the save
    // button.
    connect(m_dateWrite, &KeyedWrite::changed, this, [this] { m_busy = m_dateWrite->isBusy(); });
    OrvApi *api = services.api;
    QPointer<StartSection> self(this);
    // The builder runs again on a reload. It can be called through the view when the section is
    // already gone, in which case it returns an empty widget.
    m_view = new AsyncView<AccountingSettings>(
        [api] { return loadStartSettings(api); },
        [self](const AccountingSettings &s, std::function<void()>) -> QWidget * {
            return self ? self->build(s) : new QWidget;
        },
        AsyncViewArgs{.compact = true});
    m_column = lay::column(this, Space::kXl);
    m_column->addWidget(m_view);
}

QWidget *StartSection::build(const AccountingSettings &settings)
{
    // m_stored and m_holder must both be set before render(), which returns without drawing if
    // either is missing.
    m_stored = settings;
    auto *holder = new QWidget;
    lay::column(holder);
    m_holder = holder;
    render();
    const QDate start = startDateOf(settings);
    // The balances card is added to the section's own column and not to the returned holder, so a
    // reload of the view does not destroy it or the amounts typed in it. Later builds only pass on
    // the date.
    if (!m_opening) {
        QPointer<StartSection> self(this);
        m_opening = new OpeningCard(m_services, start, [self] {
            if (self)
                spawn(self->m_view->reload(), "reload the settings");
        });
        m_column->addWidget(m_opening);
    } else {
        m_opening->setStartDate(start);
    }
    return holder;
}

// Changes the selection on screen only; nothing is sent until saveDate().
void StartSection::pick(const QDate &date)
{
    m_picked = date;
    render();
}

// Repeats the conditions under which render() gives the button an action, since they may have
// changed since it was drawn. With 1 January stored and 1 January selected, nothing is sent.
void StartSection::saveDate()
{
    if (m_busy || !m_stored)
        return;
    const bool admin = m_services.session && settingsAdmin(m_services.session->caps());
    const QDate shown = m_picked.value_or(startDateOf(*m_stored));
    if (!admin || m_stored->startDateLocked || shown == startDateOf(*m_stored))
        return;
    spawn(runSaveDate(shown), "save the start date");
}

QCoro::Task<> StartSection::runSaveDate(QDate date)
{
    QPointer<StartSection> self(this);
    SettingsPatch patch;
    patch.startDate = date;
    OrvApi *api = m_services.api;
    auto sending = m_dateWrite->sendOnce([api, patch] { return api->updateSettings(patch); });
    render();
    const WriteAnswer<AccountingSettings> answer = co_await std::move(sending);
    if (!self)
        co_return;
    // A failed write keeps m_picked, so the user's selection is still in the field after the
    // redraw.
    if (answer.end != WriteEnd::Done) {
        answer.report(this);
        render();
        co_return;
    }
    Toast::show(this, orv::tr("b.adm.start.saved", {{"date", Fmt::dateLong(date)}}));
    // With the pick dropped, the field follows the stored date again. The reload then runs
    // build(), which stores the new settings and hands the new date to the balances card, and that
    // card loads its own document for it.
    m_picked.reset();
    render();
    co_await m_view->reload();
}

// Draws the date card into the current holder from m_stored and m_picked. The row's text shows the
// stored date while the select shows the picked one, so an unsaved change can be seen beside the
// value in force.
void StartSection::render()
{
    if (!m_holder || !m_stored)
        return;
    clearSettingsLayout(m_holder->layout());
    QPointer<StartSection> self(this);
    const AccountingSettings &s = *m_stored;
    const bool admin = m_services.session && settingsAdmin(m_services.session->caps());
    const bool locked = s.startDateLocked;
    const QDate stored = startDateOf(s);
    const QDate shown = m_picked.value_or(stored);
    SelectField<QDate>::Options options;
    for (const QDate &d : startDateChoices(kitEnvOf(m_services).todayDate(), stored))
        options.push_back({d, startDateLabel(d)});
    auto *select = new SelectField<QDate>(shown, options, [self](const QDate &d) {
        if (self)
            self->pick(d);
    }, QString(), false, admin && !locked);
    select->setObjectName(QStringLiteral("start-date-select"));
    select->setFixedWidth(200);
    std::function<void()> onSave;
    // The button gets an action only when an administrator has picked a different date and the
    // date is not locked; otherwise it is drawn without one.
    if (admin && !locked && shown != stored)
        onSave = [self] {
            if (self)
                self->saveDate();
        };
    auto *trailing = new QWidget;
    auto *row = lay::row(trailing, Space::kM);
    row->addWidget(select);
    row->addWidget(Btn::primary(orv::tr("btn.save"), {.busy = m_busy, .key = QStringLiteral("start-date-save"), .onPressed = onSave}));
    auto *body = new SettingsRow(Fmt::dateLong(stored),
                                 orv::tr(locked ? "b.adm.start.lockedHint" : admin ? "b.adm.start.hint.admin" : "b.adm.start.hint.other"),
                                 trailing);
    auto *pill = new StatusPill(orv::tr(locked ? "b.adm.start.locked" : "b.adm.start.notApproved"), locked ? Tone::Success : Tone::Warning, true);
    pill->setObjectName(QStringLiteral("start-status"));
    m_holder->layout()->addWidget(new SettingsCard(orv::tr("set.start"), orv::tr("b.adm.start.sub"), body, pill));
}

} // namespace orv
