/*
 * Shows the list of nettings, where a row can be reversed, and runs the form that creates a new
 * one. The form's callbacks share one NettingFormState: the fields write into it, and the check,
 * the send and the kept draft read from it. A rebuild compares the chosen pair with the debts
 * held, starts the loads that are needed and redraws hints and suggestion chips; a finished load
 * stores its answer and rebuilds again. The coroutines look at a QPointer after waiting, because
 * the screen or form may be gone by then. Once a create or reverse is through, the list is
 * reloaded through m_controller.
 */
#include "screens/operations/nettings_screen.h"

#include "api/models/capabilities.h"
#include "api/models/debts.h"
#include "api/models/nettings.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "screens/operations/nettings_rules.h"
#include "screens/operations/operations_common.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/clamped_text.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

// What one opening of the create form holds.
struct NettingFormState
{
    std::optional<Counterparty> customer;
    std::optional<Counterparty> supplier;
    NettingPairDebts debts;
    // Unset until the load ends; an empty list means it ended with nothing to offer. The chip area
    // and nettingPairAccepted both tell these two cases apart.
    std::optional<std::vector<NettingCandidate>> candidates;
    // Set when the load starts, not when it ends, so rebuilds during the wait do not start a
    // second one.
    bool candidatesStarted = false;
    // The amount as typed. It is parsed again wherever a number is needed, so half-typed text can
    // stay here without being an error yet.
    QString amountText;
    QString reason;
    QDate date;
    // The customer the form was opened for, if there was one. It narrows the suggestions to that
    // customer and does not follow later changes of the customer field.
    std::optional<qint64> onlyCustomer;
    // A side whose tax number the form does not hold (set from a suggested pair, which the server vouched
    // for, or handed in without one): the other side's search is not narrowed by it.
    bool customerTaxUnknown = false;
    bool supplierTaxUnknown = false;
};

// A side's search while the other side is chosen: only the matches the form would send with it, by the
// same rule its check applies before the send (the other side's organisation, or a pair the server
// suggested), so no pick ends in a refusal on save.
QCoro::Task<std::vector<Counterparty>> netSearch(CounterpartySearch base, std::shared_ptr<NettingFormState> state,
                                                 bool forSupplier, std::vector<CounterpartyType> kinds, QString text)
{
    auto searching = base(std::move(kinds), std::move(text));
    std::vector<Counterparty> found = co_await std::move(searching);
    // Read after the wait, so the matches are filtered against the other side as it is when the
    // answer arrives, not as it was when the search began.
    const std::optional<Counterparty> other = forSupplier ? state->customer : state->supplier;
    if (other)
        std::erase_if(found, [&](const Counterparty &c) {
            // nettingPairAccepted takes the customer first, so the found party goes second in a
            // supplier search and first in a customer search.
            return forSupplier ? !nettingPairAccepted(*other, c, state->candidates)
                               : !nettingPairAccepted(c, *other, state->candidates);
        });
    co_return found;
}

// Wraps the ordinary counterparty search so that netSearch filters its result. forSupplier names
// the side being searched, which is the opposite of the side it is filtered by.
CounterpartySearch netSearchFor(OrvApi *api, std::shared_ptr<NettingFormState> state, bool forSupplier)
{
    CounterpartySearch base = CounterpartyField::searchWith(*api);
    return [base, state, forSupplier](std::vector<CounterpartyType> kinds, QString text) {
        // netSearch is a coroutine that takes its arguments by value, so base and state are copied
        // into its frame and stay alive during the wait even if this lambda is destroyed.
        return netSearch(base, state, forSupplier, std::move(kinds), std::move(text));
    };
}

// Turns a party of a suggested pair into the value a counterparty field holds. The tax number is
// left unset, so such a pair passes nettingPairAccepted through its ids in the suggestions, not
// through matching numbers.
Counterparty netParty(const PackParty &party, CounterpartyType type)
{
    Counterparty c;
    c.type = type;
    c.id = party.id;
    c.name = party.name;
    return c;
}

// Lets sides be compared by id, with no choice equal to no choice, whatever else the two records
// hold.
std::optional<qint64> netId(const std::optional<Counterparty> &c)
{
    return c ? std::optional<qint64>(c->id) : std::nullopt;
}

// The debts of one pair, asked one after the other; answers for a pair that is no longer chosen are
// dropped by the state.
QCoro::Task<> netLoadDebts(OrvApi *api, std::shared_ptr<NettingFormState> state, QPointer<PackForm> form,
                           QString key, std::optional<qint64> customer, std::optional<qint64> supplier)
{
    // One try spans both requests: if the customer's debt fails, the supplier's is not asked for
    // in this run.
    try {
        if (customer) {
            auto asking = api->customerDebt(*customer);
            const CustomerDebtDetail detail = co_await std::move(asking);
            // The form may have been closed during the wait. The state is still alive through its
            // shared pointer, but there is nothing left to show the debt in.
            if (!form)
                co_return;
            // The key is the pair as it was when the request began. If the user has moved from
            // 12-34 to 12-56 meanwhile, the answer for 12-34 is refused and no rebuild follows. An
            // accepted debt rebuilds the form, and that rebuild finds the pair unchanged, so it
            // does not load again.
            if (state->debts.setCustomerDebt(key, detail.summary.debt))
                form->rebuild();
        }
        if (supplier) {
            auto asking = api->supplierDebt(*supplier);
            const SupplierDebtDetail detail = co_await std::move(asking);
            if (!form)
                co_return;
            if (state->debts.setSupplierDebt(key, detail.summary.debt))
                form->rebuild();
        }
    } catch (...) {
        // A debt that did not come stays unknown: no maximum and no local check against it.
    }
}

// Fetches the suggested pairs and keeps those of the customer the form was opened for, or the
// whole list when it was opened without one.
QCoro::Task<> netLoadCandidates(OrvApi *api, std::shared_ptr<NettingFormState> state, QPointer<PackForm> form)
{
    std::vector<NettingCandidate> kept;
    try {
        auto asking = api->nettingCandidates();
        std::vector<NettingCandidate> all = co_await std::move(asking);
        for (NettingCandidate &c : all) {
            if (!state->onlyCustomer || c.customer.id == *state->onlyCustomer)
                kept.push_back(std::move(c));
        }
    } catch (...) {
        // A failed request ends as an empty list, not an unset one. nettingPairAccepted then finds
        // no suggestion and goes by the tax numbers alone.
        kept.clear();
    }
    if (!form)
        co_return;
    // Stored before the rebuild, because the rebuild draws the chips from it.
    state->candidates = std::move(kept);
    form->rebuild();
    // The chips wrap over several lines: the form measures them once they are laid out.
    ops::refitWhenShown(*form);
}

// Builds the columns for one page of the list. The page reference is captured by the amount column
// for its totals; manage and onReverse serve only the last column.
std::vector<Col<Netting>> netColumns(const DataListPage<Netting>::PageRef &page, bool manage,
                                     std::function<void(const Netting &)> onReverse)
{
    std::vector<Col<Netting>> cols;
    cols.push_back({.title = orv::tr("f2g.col.date"),
                    .cell = [](const Netting &n) -> QWidget * { return cellText(packDate(n.date)); },
                    .width = 104});
    cols.push_back({.title = orv::tr("f2g.col.doc"),
                    .cell = [](const Netting &n) -> QWidget * { return cellMuted(n.number); },
                    .width = 110});
    cols.push_back({.title = orv::tr("f2g.col.customer"),
                    .cell = [](const Netting &n) -> QWidget * { return cellText(n.customer.name, Tx::bodyStrong()); },
                    .flex = 3,
                    .names = true});
    cols.push_back({.title = orv::tr("f2g.col.supplier"),
                    .cell = [](const Netting &n) -> QWidget * { return cellText(n.supplier.name); },
                    .flex = 3});
    // abs() comes before the minus so that the sign does not depend on how a reversal is stored:
    // both 500 and -500 show as -500. Other nettings show their amount unchanged.
    cols.push_back({.title = orv::tr("f2g.col.amount"),
                    .cell = [](const Netting &n) -> QWidget * {
                        // A reversal takes the netting back: its amount reads negative.
                        return cellMoney(n.isReversal() ? -n.amount.abs() : n.amount, {.colorize = true});
                    },
                    .width = 140,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("amount"), grand); }});
    cols.push_back({.title = orv::tr("f2g.col.reason"),
                    // Free text: on two lines, cut with "…" only past them.
                    .cell = [](const Netting &n) -> QWidget * {
                        return new ClampedText(oneLine(readableText(n.reason)), Tx::cell().withColor(Pal::muted()), 2);
                    },
                    .flex = 4});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const Netting &n) -> QWidget * {
                        const auto [label, tone] = nettingStatus(n);
                        auto *pill = new StatusPill(label, tone, false, true);
                        // The tooltip names the linked documents, whichever of the two exist. With
                        // neither, the list stays empty.
                        QStringList tip;
                        if (n.reversalOf)
                            tip << orv::tr("f2g.net.reversalOf", {{"number", n.reversalOf->name}});
                        if (n.reversedBy)
                            tip << orv::tr("f2g.net.reversedBy", {{"number", n.reversedBy->name}});
                        pill->setToolTip(ops::joinDot(tip));
                        return pill;
                    },
                    .width = 150});
    cols.push_back({.title = QString(),
                    .cell = [manage, onReverse](const Netting &n) -> QWidget * {
                        // The cell must return a widget for every row, so a row that cannot be
                        // reversed, or a user without the right, gets an empty one.
                        if (!manage || !n.canReverse())
                            return new QWidget;
                        // The button keeps its own copy of the netting, since the reference passed
                        // to the cell function need not last until the press.
                        return Btn::ghost(orv::tr("f2g.net.reverse"),
                                          {.dense = true,
                                           .key = QStringLiteral("net-reverse-") + QString::number(n.id),
                                           .onPressed = [onReverse, n] { onReverse(n); }});
                    },
                    .width = 120,
                    .align = kAlignNumeric});
    return cols;
}

} // namespace

// Builds the whole page once. The right to manage receivables is read here, so the reverse buttons
// and the create button follow the rights held when the screen was opened.
NettingsScreen::NettingsScreen(Services &services, std::optional<Counterparty> counterparty, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_counterparty(std::move(counterparty))
    , m_reverse(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("net-screen"));
    OrvApi *api = services.api;
    const bool manage = PackCaps::receivablesManage(ops::capsOf(services));
    // The reverse callback is copied into the list's buttons, so it holds a guarded pointer and
    // does nothing once the screen is gone.
    QPointer<NettingsScreen> self(this);
    auto onReverse = [self](const Netting &n) {
        if (self)
            spawn(self->reverse(n));
    };
    // The fetch function captures the api pointer and not the screen. The list is given the
    // address of m_controller, which is how create() and reverse() reload it later.
    m_list = new DataListPage<Netting>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->nettings(std::move(q)); },
        [manage, onReverse](const DataListPage<Netting>::PageRef &page) { return netColumns(page, manage, onReverse); },
        {.exportReport = QStringLiteral("nettings"),
         .initial = ListQuery(1, 25),
         .controller = &m_controller,
         .searchHint = orv::tr("f2g.net.search"),
         .showTotals = true,
         .rowKey = [](const Netting &n) { return QStringLiteral("net-row-") + QString::number(n.id); },
         .books = Books(Book::CustomerDebts) | Book::Suppliers});
    std::vector<QWidget *> actions;
    if (manage)
        actions.push_back(Btn::primary(orv::tr("f2g.net.new"), {.icon = Glyph::Plus,
                                                               .key = QStringLiteral("net-new"),
                                                               .onPressed = [this] { spawn(create()); }}));
    auto *column = lay::column(this);
    column->addWidget(new PackPage({.title = orv::tr("f2g.net.title"),
                                   .subtitle = orv::tr("f2g.net.subtitle"),
                                   .actions = std::move(actions),
                                   .body = m_list}));
}

NettingsScreen::~NettingsScreen() = default;

// Opens the form, waits for its outcome and reloads the list. Every use of the screen after the
// wait depends on the check of self.
QCoro::Task<> NettingsScreen::create()
{
    QPointer<NettingsScreen> self(this);
    QPointer<NettingsScreen> screen(this);
    // This callback goes into the form and can run apart from this coroutine, so it carries its
    // own guarded pointer and starts the refresh as a separate task.
    auto showing = showNettingDialog(this, m_services, m_counterparty, [screen] {
        if (screen)
            spawn(screen->m_controller.refresh(), "reload the nettings after a held write");
    });
    const std::optional<PackResult<Netting>> result = co_await std::move(showing);
    if (!self || !result)
        co_return;
    // A pending result gets no "done" message, since the netting is not made yet, but the list is
    // reloaded in both cases.
    if (!result->isPending())
        Toast::show(this, orv::tr("f2g.net.done", {{"number", result->value ? result->value->number : QString()}}));
    co_await m_controller.refresh();
}

// Takes the row by value, because the list may be reloaded and its rows replaced while the reason
// is being asked or the request is on its way.
QCoro::Task<> NettingsScreen::reverse(Netting row)
{
    QPointer<NettingsScreen> self(this);
    QPointer<KeyedWrite> write(m_reverse);
    // Names the write by the row it concerns, for example "net-reverse:42". The same subject goes
    // to the reason dialog and into the payload, so both speak of one operation.
    const QString subject = QStringLiteral("net-reverse:") + QString::number(row.id);
    auto asking = reasonFor(write, this, subject, orv::tr("f2g.net.reverseTitle", {{"number", row.number}}),
                            orv::tr("f2g.net.reverseText"), orv::tr("f2g.net.reverse"), true);
    const std::optional<QString> reason = co_await std::move(asking);
    // No reason means no reversal: nothing has been sent up to this point.
    if (!self || !reason)
        co_return;
    OrvApi *api = m_services.api;
    const qint64 id = row.id;
    const QString why = *reason;
    // The send function captures the id and the reason by value and receives the write key as an
    // argument, so it does not depend on this coroutine's locals or on the row.
    auto sending = m_reverse->send(reasonPayload(subject, why),
                                   [api, id, why](WriteKey key) { return api->reverseNetting(id, std::move(key), why); });
    const WriteAnswer<Netting> answer = co_await std::move(sending);
    if (!self)
        co_return;
    // The success message appears only when reportFailure found nothing to report.
    if (!ops::reportFailure(this, answer))
        Toast::show(this, orv::tr("f2g.net.reversed"));
    // The reload goes by sent(), not by which message was shown, so the two decisions stay
    // independent.
    if (answer.sent())
        co_await m_controller.refresh();
}

// Fills a PackFormArgs with callbacks over one shared state and hands it to showPackForm, which
// runs the form and yields the result. Everything the callbacks need is captured by shared
// pointer, by value or as the api pointer, so none of them refers to a local of this function.
QCoro::Task<std::optional<PackResult<Netting>>> showNettingDialog(QWidget *context, Services &services,
                                                                 std::optional<Counterparty> counterparty,
                                                                 std::function<void()> afterHeld)
{
    auto state = std::make_shared<NettingFormState>();
    state->date = Services::today();
    // A counterparty passed in always takes the customer side, whatever its own type says.
    if (counterparty) {
        state->customer = counterparty;
        state->onlyCustomer = counterparty->id;
        state->customerTaxUnknown = counterparty->inn.trimmed().isEmpty();
    }
    OrvApi *api = services.api;

    PackFormArgs<Netting> args;
    args.title = orv::tr("f2g.net.new");
    args.afterHeld = std::move(afterHeld);
    args.hint = orv::tr("f2g.net.formHint");
    args.submitLabel = orv::tr("f2g.net.submit");
    args.submitKey = QStringLiteral("net-submit");
    // The chip area further down computes its wrapped height for the same 600, so the two numbers
    // should change together.
    args.width = 600;
    args.validate = [state]() -> std::optional<QString> {
        // Two different organisations are never netted: the server refuses the pair, so it is not sent.
        if (state->customer && state->supplier &&
            !nettingPairAccepted(*state->customer, *state->supplier, state->candidates))
            return orv::tr("f2g.net.notOnePair");
        // Reached also when a side is missing, because the pair check above needs both;
        // validateNetting then names the missing side. The maximum is taken at the time of the
        // check, so debts that arrived late still count.
        return validateNetting(state->customer.has_value(), state->supplier.has_value(), state->amountText,
                               state->debts.maximum(), state->reason);
    };
    // Describes the command by its two parties and its amount. The amount stays unset when the
    // text does not parse.
    args.pendingOf = [state] {
        PendingCommand c;
        c.op = QStringLiteral("netting.create");
        c.title = orv::tr("f2g.net.pendingTitle", {{"c", state->customer ? state->customer->name : QString()},
                                                   {"s", state->supplier ? state->supplier->name : QString()}});
        c.amount = MoneyInputFormatter::parse(state->amountText);
        return c;
    };
    // Builds the draft afresh from the state on each call. The zero ids and zero amount only keep
    // it callable on an incomplete form; validate refuses a form with a missing side or without a
    // positive amount.
    const auto draftOf = [state] {
        NettingDraft draft;
        draft.customerId = state->customer ? state->customer->id : 0;
        draft.supplierId = state->supplier ? state->supplier->id : 0;
        draft.amount = MoneyInputFormatter::parse(state->amountText).value_or(Money::zero());
        // The form picks a day only, so the moment is built from that day at 00:00.
        draft.date = firmMoment(state->date, QTime(0, 0));
        // Trimmed like the text that validateNetting measures, so the reason sent is the one that
        // was checked.
        draft.reason = state->reason.trimmed();
        return draft;
    };
    args.submit = [api, draftOf](WriteKey key) { return api->createNetting(draftOf(), std::move(key)); };
    // Ties the write to its pair: customer 12 and supplier 34 give "netting.create:12:34", and a
    // side not chosen counts as 0. Another pair is therefore another scope, while a change of
    // amount or reason is not.
    args.scope = [state] {
        return QStringLiteral("netting.create:") +
               QString::number(state->customer ? state->customer->id : 0) + u':' +
               QString::number(state->supplier ? state->supplier->id : 0);
    };
    // Uses the same draftOf as submit, so the request described here and the one sent have the
    // same content as long as the state does not change between them.
    args.request = [draftOf] { return draftOf().toJson(); };
    args.body = [state, api](PackForm &f) {
        ops::refitWhenShown(f);
        // The callbacks below can outlive this call, so they hold the form and its widgets through
        // guarded pointers and not through the reference f.
        QPointer<PackForm> form(&f);
        // Starts empty. The rebuild callback fills it once the suggestions are in, and its place
        // above the fields is fixed here.
        auto *chipsBox = new QWidget;
        chipsBox->setObjectName(QStringLiteral("net-candidates"));
        lay::column(chipsBox);
        f.fields()->addWidget(chipsBox);

        // A new customer or supplier forgets that side's debt; the rebuild asks for the new pair.
        auto choose = [state, form](std::optional<Counterparty> c, bool isCustomer) {
            if (!form)
                return;
            // The conditional picks which member of the state is assigned, so one function serves
            // both fields. Both changes happen inside update(), so the rebuild sees them together.
            form->update([&] {
                (isCustomer ? state->customer : state->supplier) = std::move(c);
                (isCustomer ? state->customerTaxUnknown : state->supplierTaxUnknown) = false;
            });
            // A refusal of the pair before is not about the pair now chosen.
            form->dropRefusal();
        };
        // The false selects the customer's search, filtered by the chosen supplier; the supplier
        // field below passes true for the reverse.
        auto *customer = new CounterpartyField(
            CounterpartyType::Customer, netSearchFor(api, state, false),
            {.value = state->customer,
             .onChanged = [choose](const std::optional<Counterparty> &c) { choose(c, true); }});
        customer->setObjectName(QStringLiteral("net-customer"));
        auto *supplier = new CounterpartyField(
            CounterpartyType::Supplier, netSearchFor(api, state, true),
            {.value = state->supplier,
             .onChanged = [choose](const std::optional<Counterparty> &c) { choose(c, false); }});
        supplier->setObjectName(QStringLiteral("net-supplier"));
        FieldBox *customerBox = f.field(orv::tr("f2g.col.customer"), customer, QStringLiteral("customer_id"), true);
        FieldBox *supplierBox = f.field(orv::tr("f2g.col.supplier"), supplier, QStringLiteral("supplier_id"), true);
        ops::pairRow(f, customerBox, supplierBox);
        QPointer<CounterpartyField> customerPtr(customer), supplierPtr(supplier);

        auto *amount = new MoneyField({.onChanged = [state](const QString &t) { state->amountText = t; }});
        amount->setObjectName(QStringLiteral("net-amount"));
        // The picker offers days from 1 January 2020 up to today, so a netting cannot be dated
        // ahead.
        auto *date = new DateField({.value = state->date,
                                    .onChanged = [state](const QDate &d) { state->date = d; },
                                    .last = Services::today(),
                                    .first = QDate(2020, 1, 1)});
        date->setObjectName(QStringLiteral("net-date"));
        FieldBox *amountBox = f.field(orv::tr("f2g.col.amount"), amount, QStringLiteral("amount"), true);
        ops::pairRow(f, amountBox, f.field(orv::tr("f2g.col.date"), date, QStringLiteral("date"), true));
        QPointer<MoneyField> amountPtr(amount);
        auto *useMax = Btn::ghost(orv::tr("f2g.net.useMax"),
                                  {.dense = true, .key = QStringLiteral("net-max"), .onPressed = [state, amountPtr] {
                                       // The maximum is asked for at the press, not when the
                                       // button is built, so it belongs to the pair chosen now.
                                       // State and field are both set, which keeps the checked
                                       // amount and the visible one equal.
                                       if (const auto max = state->debts.maximum(); max && amountPtr) {
                                           state->amountText = MoneyInputFormatter::textOf(*max);
                                           amountPtr->setText(state->amountText);
                                       }
                                   }});
        f.fields()->addWidget(useMax, 0, Qt::AlignLeft);

        auto *reason = packText({.hint = orv::tr("f2g.net.reasonHint"), .key = QStringLiteral("net-reason"), .lines = 2});
        QObject::connect(reason, &PackTextField::edited, &f, [state](const QString &t) { state->reason = t; });
        f.field(orv::tr("f2g.col.reason"), reason, QStringLiteral("reason"), true);
        f.fields()->addWidget(new InfoBanner(orv::tr("f2g.net.note"), Tone::Info, Glyph::InfoCircle));
        QPointer<DateField> datePtr(date);
        QPointer<PackTextField> reasonPtr(reason);
        // Registers two callbacks under one name: the first turns the input into Json, the second
        // puts it back. A key written by the first has to be read under the same name by the
        // second.
        f.keepInput(
            QStringLiteral("netting"),
            [state, form, amountPtr]() -> std::optional<Json> {
                // Returning nothing while the inputs are locked, or after the form is gone, means
                // no draft is produced from that state.
                if (!form || form->keyedWrite().inputsLocked())
                    return std::nullopt;
                Json j = Json::object();
                j["customer"] = keptCounterparty(state->customer);
                j["supplier"] = keptCounterparty(state->supplier);
                // As the field shows it.
                j["amount"] = (amountPtr ? amountPtr->text() : state->amountText).toStdString();
                j["date"] = keptDateJson(state->date);
                j["reason"] = state->reason.toStdString();
                return j;
            },
            [state, form, amountPtr, datePtr, reasonPtr](const Json &j) {
                if (!form)
                    return;
                // The state is restored in one update, so the rebuild that follows sees the
                // complete pair and asks for its debts; the draft itself holds no debts.
                form->update([&] {
                    state->customer = counterpartyFromKept(j, "customer");
                    state->supplier = counterpartyFromKept(j, "supplier");
                    state->customerTaxUnknown = false;
                    state->supplierTaxUnknown = false;
                    state->amountText = keptText(j, "amount");
                    // A missing, broken or future date is ignored and the form keeps the date it
                    // had, which holds to the picker's upper limit.
                    if (const QDate d = keptDate(j, "date"); d.isValid() && d <= Services::today())
                        state->date = d;
                    state->reason = keptText(j, "reason");
                });
                // The text is read back after it is set, so the state holds exactly what the field
                // shows, even if the field writes the amount differently.
                if (amountPtr) {
                    amountPtr->setText(state->amountText);
                    state->amountText = amountPtr->text();
                }
                if (datePtr)
                    datePtr->setValue(state->date);
                if (reasonPtr)
                    reasonPtr->setText(state->reason);
            });

        QPointer<FieldBox> customerBoxPtr(customerBox), supplierBoxPtr(supplierBox), amountBoxPtr(amountBox);
        QPointer<QWidget> chipsPtr(chipsBox);
        QPointer<Btn> useMaxPtr(useMax);
        // Brings the widgets in line with the state. The order matters: choose() drops the debts
        // of a side that changed, so it has to run before the hints and the maximum are read, or
        // they would show the previous pair's sums.
        f.onRebuild([state, api, form, customerPtr, supplierPtr, customerBoxPtr, supplierBoxPtr, amountBoxPtr, amountPtr,
                     chipsPtr, useMaxPtr](const PackFieldErrors &errors) {
            if (!form)
                return;
            // The field is written only when its id differs from the state's. After a pick in the
            // field itself the two already agree, and it is left alone.
            if (customerPtr && netId(customerPtr->value()) != netId(state->customer))
                customerPtr->setValue(state->customer);
            if (supplierPtr && netId(supplierPtr->value()) != netId(state->supplier))
                supplierPtr->setValue(state->supplier);
            // load: the debts of a pair that changed.
            if (state->debts.choose(netId(state->customer), netId(state->supplier)))
                spawn(netLoadDebts(api, state, form, state->debts.key(), netId(state->customer), netId(state->supplier)));
            // The first rebuild starts the load, once per opening. The flag is set before the task
            // starts because the task ends in a rebuild that comes through here again.
            if (!state->candidatesStarted) {
                state->candidatesStarted = true;
                spawn(netLoadCandidates(api, state, form));
            }
            // Gives the debt hint only while the debt is known and the field has no error, so the
            // hint does not compete with the error text.
            const auto hintOf = [&](const char *key, const std::optional<Money> &debt, const char *field) {
                return debt && !errors.contains(QString::fromLatin1(field))
                           ? std::optional<QString>(orv::tr(key, {{"sum", Fmt::som(*debt)}}))
                           : std::nullopt;
            };
            if (customerBoxPtr)
                customerBoxPtr->setHint(hintOf("f2g.net.custDebt", state->debts.customerDebt(), "customer_id"));
            if (supplierBoxPtr)
                supplierBoxPtr->setHint(hintOf("f2g.net.supDebt", state->debts.supplierDebt(), "supplier_id"));
            // With debts of 500 and 300 the hint and the button offer 300. With either debt
            // missing, the hint is cleared and the button hidden.
            const std::optional<Money> max = state->debts.maximum();
            if (amountBoxPtr)
                amountBoxPtr->setHint(max && !errors.contains(QStringLiteral("amount"))
                                          ? std::optional<QString>(orv::tr("f2g.net.max", {{"max", Fmt::som(*max)}}))
                                          : std::nullopt);
            if (useMaxPtr)
                useMaxPtr->setVisible(max.has_value());
            if (!chipsPtr)
                return;
            QLayout *layout = chipsPtr->layout();
            // The area is drawn anew on each pass. Without clearing it first, every arriving debt
            // would add the same chips again.
            lay::clear(layout);
            // Hidden while the suggestions are still loading, so the "no pairs" text cannot appear
            // before the answer.
            chipsPtr->setVisible(state->candidates.has_value());
            if (!state->candidates)
                return;
            if (state->candidates->empty()) {
                // Why nothing is offered: no organisation is both a customer that owes and a supplier owed.
                auto *none = new PlainLabel(orv::tr("f2g.net.noPairs"), Tx::caption());
                none->setObjectName(QStringLiteral("net-no-pairs"));
                none->setWordWrap(true);
                layout->addWidget(none);
                return;
            }
            layout->addWidget(new PlainLabel(orv::tr("f2g.net.candidates"), Tx::fieldLabel()));
            auto *chips = new QWidget;
            auto *flow = new FlowLayout(chips, 6, 6);
            // At most the first five pairs become chips: eight suggestions show five, three show
            // three. The rest stay in the state and still count when a pair is checked.
            const std::size_t count = std::min<std::size_t>(state->candidates->size(), 5);
            for (std::size_t i = 0; i < count; ++i) {
                // A copy, because the button's callback keeps it beyond this loop and must not
                // refer into the list of suggestions.
                const NettingCandidate cand = (*state->candidates)[i];
                const QString label = cand.customer.name + QStringLiteral(" ↔ ") + cand.supplier.name +
                                      QStringLiteral(" · ") + Fmt::amount(cand.maxAmount) + u' ' + Fmt::currency();
                auto *chip = Btn::secondary(
                    label, {.dense = true,
                            .key = QStringLiteral("net-cand-") + QString::number(cand.customer.id) + u'-' +
                                   QString::number(cand.supplier.id),
                            .onPressed = [state, form, cand, customerPtr, supplierPtr, amountPtr] {
                                if (!form)
                                    return;
                                // The pair, its debts and the amount change in one update, so no
                                // rebuild sees the new customer beside the old supplier.
                                form->update([&] {
                                    state->customer = netParty(cand.customer, CounterpartyType::Customer);
                                    state->supplier = netParty(cand.supplier, CounterpartyType::Supplier);
                                    state->customerTaxUnknown = true;
                                    state->supplierTaxUnknown = true;
                                    // The suggestion carries both debts. Recording them with the
                                    // pair makes choose() in the next rebuild return false, so
                                    // nothing is requested and the maximum is there at once.
                                    state->debts.chooseKnown(cand.customer.id, cand.supplier.id, cand.customerDebt,
                                                             cand.supplierDebt);
                                    // The amount is filled with the pair's own maxAmount,
                                    // replacing whatever was typed; the user can still lower it.
                                    state->amountText = MoneyInputFormatter::textOf(cand.maxAmount);
                                    if (customerPtr)
                                        customerPtr->setValue(state->customer);
                                    if (supplierPtr)
                                        supplierPtr->setValue(state->supplier);
                                    if (amountPtr)
                                        amountPtr->setText(state->amountText);
                                });
                            }});
                flow->addWidget(chip);
            }
            // The form measures its body by size hints, which know nothing of wrapped lines.
            chips->setMinimumHeight(flow->heightForWidth(600));
            layout->addWidget(chips);
        });
    };
    // The arguments are moved into the form, so args must not be used after this point.
    auto showing = showPackForm<Netting>(context, std::move(args), services.session);
    co_return co_await std::move(showing);
}

} // namespace orv
