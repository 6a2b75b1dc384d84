// The record and accept forms of the cash handovers page.
#include "screens/operations/handover_dialogs.h"

#include "api/api_error.h"
#include "api/models/accounts.h"
#include "api/models/debts.h"
#include "api/models/expenses.h"
#include "api/orv_api.h"
#include "api/shift_offer.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "screens/operations/handover_rules.h"
#include "screens/operations/ops_field_marks.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_parts.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "theme/metrics.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace orv {

namespace {

// The clock carried by the services wins when one is set; otherwise the moment comes from the
// current Clock. Both paths give a full date and time, which the record form combines with the
// chosen day.
QDateTime handoverNow(const Services &services)
{
    return services.clock ? services.clock() : Clock::current().now();
}

// What the record form holds while it is open.
struct HandoverRecordState
{
    // Empty until a customer is picked or restored from kept input. The draft then sends customer
    // id 0, and the scope string ends in 0 as well.
    std::optional<Counterparty> customer;
    // Knows which customer the orders were asked for, the choices that came back and the chosen
    // order. Going through it keeps an order from being paired with a customer picked later.
    HandoverOrderLookup lookup;
    // The text as typed. It is parsed anew wherever a number is needed, so an unreadable input can
    // stay on screen unchanged.
    QString amount;
    QString comment;
    // Set to today before the form is built, then follows the date field. The draft compares it
    // with receivedAt to see whether the stamped moment still fits.
    QDate day;
    // The moment of the first send of the chosen day: a retry sends the same request.
    std::optional<QDateTime> receivedAt;
    OpsFieldMarks marks;
    // The callbacks and running lookups share this state and can outlive the widgets, so the
    // fields are held by QPointer and tested before each use.
    QPointer<CounterpartyField> customerField;
    QPointer<SelectField<qint64>> orderField;
    QPointer<DateField> dayField;
};

// Asks for the customer's open orders; the answer counts only while that customer is still chosen.
QCoro::Task<> handoverLookupOrders(QPointer<PackForm> form, std::shared_ptr<HandoverRecordState> state, OrvApi *api,
                                   qint64 customerId)
{
    // Stays empty when the request throws, and that is how the code after the try tells a failure
    // from a customer without open orders.
    std::optional<CustomerDebtDetail> debt;
    try {
        auto asking = api->customerDebt(customerId);
        debt = co_await std::move(asking);
    } catch (...) {
        // A failed lookup leaves the order list empty; the handover can go without an order.
    }
    // The form can be closed while the request is running. The pointer is then null, and neither
    // the lookup nor the form is touched.
    if (!form)
        co_return;
    if (debt) {
        // If the user picks customer 7 and then 9 before the first answer arrives, the answer for
        // 7 is refused here and no rebuild follows. The lookup started for 9 fills the list by
        // itself.
        if (!state->lookup.answer(customerId, handoverOrderChoices(*debt)))
            co_return;
    } else {
        // The failure is reported with its customer id too, so the lookup can match it against the
        // customer chosen now.
        state->lookup.fail(customerId);
    }
    form->rebuild();
}

// The customer's orders asked for a restored input, then the order it named, while it is still open and
// the user chose no other meanwhile.
QCoro::Task<> handoverKeptOrder(QPointer<PackForm> form, std::shared_ptr<HandoverRecordState> state, OrvApi *api,
                                qint64 customerId, std::optional<qint64> order)
{
    // The ordinary lookup runs to its end first, because a kept order can be chosen only once the
    // customer's current choices are known.
    auto asking = handoverLookupOrders(form, state, api, customerId);
    co_await std::move(asking);
    // The wait leaves time for the form to close, for another customer to be picked or for an
    // order to be chosen by hand. In each case the kept order is dropped, so a late restore does
    // not overwrite a newer choice.
    if (!form || !order || state->lookup.customer() != customerId || state->lookup.order())
        co_return;
    state->lookup.chooseOrder(order);
    form->rebuild();
}

// Builds the fields from top to bottom and lets their callbacks write into the shared state, from
// which validation and sending read. Each box is registered under the name of its request field,
// so an error for that name marks the right box. Saving, restoring and refreshing are hooked up
// last, when all the widgets exist.
void handoverRecordBody(PackForm &form, std::shared_ptr<HandoverRecordState> state, OrvApi *api)
{
    QPointer<PackForm> formRef(&form);
    auto *customer = new CounterpartyField(
        CounterpartyType::Customer, CounterpartyField::searchWith(*api),
        {.onChanged =
             [state, formRef, api](const std::optional<Counterparty> &chosen) {
                 // The state is written first and the field is then set from it, so the two agree
                 // even when the choice is cleared.
                 state->customer = chosen;
                 if (state->customerField)
                     state->customerField->setValue(chosen);
                 // The result says whether this customer's orders still have to be asked for. The
                 // rebuild that follows shows the lookup's new condition at once, before the
                 // request starts; a second rebuild comes with the answer.
                 const bool ask = state->lookup.choose(chosen ? std::optional<qint64>(chosen->id) : std::nullopt);
                 if (formRef)
                     formRef->rebuild();
                 if (ask && chosen)
                     spawn(handoverLookupOrders(formRef, state, api, chosen->id), "look up a customer's orders");
             },
         .autofocus = true});
    customer->setObjectName(QStringLiteral("ho-customer"));
    state->customerField = customer;
    auto *customerBox = new FieldBox(orv::tr("f2g.col.customer"), customer, true);
    state->marks.add(QStringLiteral("customer_id"), customerBox);
    form.fields()->addWidget(customerBox);

    // Starts with no options and no value. The rebuild handler below fills it from the lookup, so
    // this callback only records the choice and asks for a rebuild.
    auto *orders = new SelectField<qint64>(
        std::nullopt, {}, [state, formRef](const qint64 &id) {
            state->lookup.chooseOrder(id);
            if (formRef)
                formRef->rebuild();
        },
        orv::tr("f2g.ho.orderHint"), false, false);
    orders->setObjectName(QStringLiteral("ho-order"));
    state->orderField = orders;
    auto *orderBox = new FieldBox(orv::tr("f2g.col.order"), orders);
    state->marks.add(QStringLiteral("order_id"), orderBox);
    form.fields()->addWidget(orderBox);

    auto *row = new QWidget;
    auto *line = lay::row(row, Space::kL);
    // Only stores the text: nothing else on this form depends on the amount while it is typed, so
    // no rebuild is needed.
    auto *amount = new MoneyField({.onChanged = [state](const QString &text) { state->amount = text; }});
    amount->setObjectName(QStringLiteral("ho-amount"));
    auto *amountBox = new FieldBox(orv::tr("f2g.col.amount"), amount, true);
    state->marks.add(QStringLiteral("amount"), amountBox);
    line->addWidget(amountBox, 1);
    // The dialog has put today into the state before the body is built, so this one value serves
    // as both the preset day and the last day offered. A handover cannot be dated in the future
    // from this field.
    const QDate today = state->day;
    auto *day = new DateField({.value = today,
                               .onChanged =
                                   [state](const QDate &d) {
                                       // Changing the day leaves receivedAt alone. The next draft
                                       // notices that the dates differ and stamps a new moment.
                                       state->day = d;
                                       if (state->dayField)
                                           state->dayField->setValue(d);
                                   },
                               .last = today});
    day->setObjectName(QStringLiteral("ho-day"));
    state->dayField = day;
    auto *dayBox = new FieldBox(orv::tr("f2g.ho.receivedAt"), day, true);
    state->marks.add(QStringLiteral("received_at"), dayBox);
    line->addWidget(dayBox, 1);
    form.fields()->addWidget(row);

    auto *comment = packText({.hint = orv::tr("f2g.ho.commentHint"), .key = QStringLiteral("ho-comment")});
    QObject::connect(comment, &PackTextField::edited, comment, [state](const QString &text) { state->comment = text; });
    auto *commentBox = new FieldBox(orv::tr("f2g.comment"), comment);
    state->marks.add(QStringLiteral("comment"), commentBox);
    form.fields()->addWidget(commentBox);

    auto *note = new InfoBanner(orv::tr("f2g.ho.recordNote"), Tone::Info, Glyph::InfoCircle);
    note->setObjectName(QStringLiteral("ho-record-note"));
    form.fields()->addWidget(note);

    QPointer<MoneyField> amountRef(amount);
    QPointer<PackTextField> commentRef(comment);
    // Registers two functions under this name: the first turns the input into JSON, the second
    // puts such JSON back into the state and the fields. A field added to one has to be added to
    // the other with the same JSON key.
    form.keepInput(
        QStringLiteral("handover.record"),
        [state, formRef, amountRef]() -> std::optional<Json> {
            // While the keyed write has the inputs locked, or once the form is gone, there is
            // nothing to keep and no JSON is given.
            if (!formRef || formRef->keyedWrite().inputsLocked())
                return std::nullopt;
            Json j = Json::object();
            j["customer"] = keptCounterparty(state->customer);
            // No chosen order is written as JSON null, so the key is present either way.
            j["order"] = state->lookup.order() ? Json(*state->lookup.order()) : Json();
            j["amount"] = (amountRef ? amountRef->text() : state->amount).toStdString();
            j["day"] = keptDateJson(state->day);
            j["comment"] = state->comment.toStdString();
            return j;
        },
        [state, formRef, api, amountRef, commentRef](const Json &j) {
            // The order is restored only inside this branch, since it means nothing without its
            // customer. Amount, day and comment are restored whether or not a customer was kept.
            if (const std::optional<Counterparty> chosen = counterpartyFromKept(j, "customer")) {
                state->customer = chosen;
                if (state->customerField)
                    state->customerField->setValue(chosen);
                const std::optional<qint64> order = keptInt(j, "order");
                // When the orders must be asked for, the kept order waits for the answer in
                // handoverKeptOrder. Otherwise the lookup already has what it needs and the order
                // is chosen directly.
                if (state->lookup.choose(chosen->id))
                    spawn(handoverKeptOrder(formRef, state, api, chosen->id, order), "look up a customer's orders");
                else if (order)
                    state->lookup.chooseOrder(order);
            }
            if (amountRef) {
                amountRef->setText(keptText(j, "amount"));
                // Read back from the field instead of copied from the JSON, so the state holds
                // exactly the text the field shows.
                state->amount = amountRef->text();
            }
            // A day the calendar no longer offers stays as the form has it now.
            if (const QDate day = keptDate(j, "day"); day.isValid() && day <= Services::today()) {
                state->day = day;
                if (state->dayField)
                    state->dayField->setValue(day);
            }
            state->comment = keptText(j, "comment");
            if (commentRef)
                commentRef->setText(state->comment);
            if (formRef)
                formRef->rebuild();
        });

    // Brings the order field in line with the lookup on each rebuild. The options go in before the
    // value, so that the value refers to the new list, and the field is disabled while there is
    // nothing to choose from.
    form.onRebuild([state](const PackFieldErrors &errors) {
        if (SelectField<qint64> *o = state->orderField) {
            o->setOptions(state->lookup.choices());
            o->setValue(state->lookup.order());
            o->setFieldEnabled(!state->lookup.choices().empty());
        }
        state->marks.apply(errors);
    });
}

// What stops an acceptance while no cashbox has its shift open.
QString shiftRequiredText()
{
    // Falls back to the bare error code when no text is known for it, so the banner and the
    // validation message are never left without words.
    return ApiError::known(QStringLiteral("SHIFT_REQUIRED")).value_or(QStringLiteral("SHIFT_REQUIRED"));
}

// What the accept form holds while it is open. One shared instance serves the body, the
// validation, the sending and the pending entry, so they work from the same cashbox and count.
struct HandoverAcceptState
{
    // Already narrowed to the cashboxes that can accept. An empty list switches the form into its
    // blocked condition: a banner in place of the picker, a disabled submit button and a fixed
    // validation message.
    std::vector<Account> cashboxes;
    std::optional<Account> cashbox;
    // Preset to the recorded amount, then kept as typed text and parsed on each use.
    QString counted;
    OpsFieldMarks marks;
    QPointer<AccountPicker> picker;
    // Holds at most one banner, which the rebuild handler replaces when its text changes.
    QPointer<QWidget> diffSlot;
};

// Lays out the cashbox choice, the counted amount and a slot for the difference banner. The
// recorded amount is passed by value and stays fixed while the form is open, so each count is
// compared with the same figure.
void handoverAcceptBody(PackForm &form, std::shared_ptr<HandoverAcceptState> state, Money recorded)
{
    QPointer<PackForm> formRef(&form);
    std::optional<AccountRef> selected;
    if (state->cashbox)
        selected = state->cashbox->ref;
    QWidget *choice = nullptr;
    if (state->cashboxes.empty()) {
        // No cashbox can take the cash now: the form says where a shift is opened instead of offering
        // one the server would refuse.
        auto *none = new InfoBanner(shiftRequiredText(), Tone::Warning,
                                    Glyph::WarningTriangle);
        none->setObjectName(QStringLiteral("ho-no-open-shift"));
        choice = none;
    } else {
        // The picked account goes into the state first, then the picker is told to show it, and
        // the rebuild refreshes the marks and the banner.
        auto *picker = new AccountPicker(state->cashboxes, selected, [state, formRef](const Account &a) {
            state->cashbox = a;
            if (state->picker)
                state->picker->setSelected(a.ref);
            if (formRef)
                formRef->rebuild();
        });
        picker->setObjectName(QStringLiteral("ho-cashbox"));
        state->picker = picker;
        choice = picker;
    }
    // The same box wraps either the picker or the warning banner, so an error on cashbox_id has a
    // place to appear in both cases.
    auto *cashboxBox = new FieldBox(orv::tr("f2g.ho.cashbox"), choice, true);
    state->marks.add(QStringLiteral("cashbox_id"), cashboxBox);
    form.fields()->addWidget(cashboxBox);

    // Unlike the amount on the record form, each edit here asks for a rebuild, because the
    // difference banner has to follow the count.
    auto *counted = new MoneyField({.onChanged =
                                        [state, formRef](const QString &text) {
                                            state->counted = text;
                                            if (formRef)
                                                formRef->rebuild();
                                        },
                                    .autofocus = true});
    counted->setObjectName(QStringLiteral("ho-counted"));
    counted->setText(state->counted);
    auto *countedBox = new FieldBox(orv::tr("f2g.ho.countedLong"), counted, true);
    state->marks.add(QStringLiteral("counted_amount"), countedBox);
    form.fields()->addWidget(countedBox);

    auto *slot = new QWidget;
    lay::column(slot);
    state->diffSlot = slot;
    form.fields()->addWidget(slot);

    form.onRebuild([state, recorded, formRef](const PackFieldErrors &errors) {
        // No cashbox can take the cash: the banner in the field says why once, and the acceptance the
        // server would refuse is not offered.
        if (state->cashboxes.empty() && formRef)
            formRef->submitButton()->setEnabled(false);
        state->marks.apply(errors);
        QWidget *slotWidget = state->diffSlot;
        if (!slotWidget)
            return;
        // With 5000 recorded and 4800 counted the difference is not zero, so the danger banner
        // names it. With 5000 counted it is zero and the success banner appears.
        const std::optional<Money> diff = handoverDifference(state->counted, recorded);
        const bool differs = diff && !diff->isZero();
        const QString text = differs ? orv::tr("f2g.ho.diff", {{"diff", Fmt::som(*diff, true)}})
                                     : orv::tr("f2g.ho.noDiff");
        // Searches direct children only, so a banner nested deeper elsewhere is not mistaken for
        // this one. If the text is unchanged the widget is kept, which spares a replacement on
        // rebuilds that do not affect the difference.
        auto *current = slotWidget->findChild<InfoBanner *>(QString(), Qt::FindDirectChildrenOnly);
        if (current && current->text() == text)
            return;
        // Deleting takes the old banner out of the layout at once, before the new one is added. On
        // the first rebuild the pointer is null and the delete does nothing.
        delete current;
        auto *banner = differs ? new InfoBanner(text, Tone::Danger, Glyph::WarningTriangle)
                               : new InfoBanner(text, Tone::Success, Glyph::CheckCircle);
        banner->setObjectName(differs ? QStringLiteral("ho-diff") : QStringLiteral("ho-no-diff"));
        slotWidget->layout()->addWidget(banner);
    });
}

} // namespace

// Fills the form's arguments with functions over one shared state, shows the form and waits for
// its result. The services are taken by reference and used after the first suspension, so they
// must outlive the open dialog.
QCoro::Task<std::optional<CashHandover>> showHandoverRecordDialog(QWidget *context, Services &services,
                                                                  std::function<void()> afterHeld)
{
    OrvApi *api = services.api;
    auto state = std::make_shared<HandoverRecordState>();
    state->day = Services::today();
    const Services *clockSource = &services;
    PackFormArgs<CashHandover> args;
    args.title = orv::tr("f2g.ho.record");
    args.hint = orv::tr("f2g.ho.recordHint");
    args.submitLabel = orv::tr("f2g.ho.recordSubmit");
    args.body = [state, api](PackForm &form) { handoverRecordBody(form, state, api); };
    // The check names a field and a message. The marks remember the field for the next rebuild and
    // hand the message on to the form.
    args.validate = [state] {
        return state->marks.take(handoverRecordProblem(state->customer.has_value(), state->amount, state->comment));
    };
    // Both the sending and the request description build their body here, so the two cannot drift
    // apart. Missing or unreadable input becomes customer id 0 or a default amount instead of
    // failing.
    const auto draftOf = [state, clockSource] {
        HandoverDraft draft;
        draft.customerId = state->customer ? state->customer->id : 0;
        draft.orderId = state->lookup.order();
        draft.amount = MoneyInputFormatter::parse(state->amount).value_or(Money());
        // A first send at 10:00 stamps the moment, and a retry at 10:05 finds the same date and
        // reuses it, so the body stays identical. Picking another day makes the dates differ and a
        // new moment is taken. Stamping on each call would turn every retry into a different
        // request.
        if (!state->receivedAt || state->receivedAt->date() != state->day)
            state->receivedAt = handoverReceivedAt(state->day, handoverNow(*clockSource));
        draft.receivedAt = *state->receivedAt;
        draft.comment = state->comment.trimmed();
        return draft;
    };
    args.submit = [api, draftOf](WriteKey key) { return api->createHandover(draftOf(), std::move(key)); };
    // A handover of another order, or of another amount, is another write: the whole body names it.
    args.scope = [state] {
        // For customer 7 this gives "handover.record:7". The order and amount are absent here and
        // are told apart by the request body below.
        return QStringLiteral("handover.record:") +
               QString::number(state->customer ? state->customer->id : 0);
    };
    // Building the draft also fixes receivedAt if it is not set yet, so the described and the sent
    // body carry the same moment whichever is built first.
    args.request = [draftOf] { return draftOf().toJson(); };
    args.pendingOf = [state] {
        PendingCommand command;
        command.op = QStringLiteral("handover.record");
        command.title =
            orv::tr("f2g.ho.pendingTitle", {{"name", state->customer ? state->customer->name : QString()}});
        // Stays empty when the text cannot be parsed, unlike the draft, which falls back to a
        // default amount.
        command.amount = MoneyInputFormatter::parse(state->amount);
        return command;
    };
    args.submitKey = QStringLiteral("ho-record-submit");
    args.afterHeld = std::move(afterHeld);
    args.width = 560;
    args.dialogName = QStringLiteral("handover.record");
    auto showing = showPackForm<CashHandover>(context, std::move(args));
    const std::optional<PackResult<CashHandover>> result = co_await std::move(showing);
    // A missing result and a result without a value both come back as nullopt, so the caller
    // cannot tell them apart.
    if (!result || !result->value)
        co_return std::nullopt;
    co_return *result->value;
}

// Loads the cashboxes and their shifts before any form appears, then shows the form over one
// shared state. The handover is taken by value because the coroutine still needs it after the
// caller has moved on.
QCoro::Task<std::optional<CashHandover>> showHandoverAcceptDialog(QWidget *context, Services &services,
                                                                  CashHandover handover,
                                                                  std::function<void()> afterHeld)
{
    QPointer<QWidget> ctx(context);
    OrvApi *api = services.api;
    std::vector<Account> cashboxes;
    std::exception_ptr failure;
    try {
        auto loading = api->cashboxes();
        cashboxes = co_await std::move(loading);
        auto knowing = withShiftsKnown(api, std::move(cashboxes));
        cashboxes = co_await std::move(knowing);
    } catch (...) {
        // The exception is only stored here, because showing it needs the context widget, which
        // may have gone during the wait. The check for that comes first, and the toast after it.
        failure = std::current_exception();
    }
    if (!ctx)
        co_return std::nullopt;
    if (failure) {
        Toast::error(ctx, failure);
        co_return std::nullopt;
    }
    auto state = std::make_shared<HandoverAcceptState>();
    // The filter comes before the preselection, so the preset cashbox is one of those the picker
    // offers.
    state->cashboxes = handoverAcceptCashboxes(std::move(cashboxes));
    state->cashbox = handoverCashboxChoice(state->cashboxes);
    // The count starts equal to the record, so a matching handover needs no typing.
    state->counted = MoneyInputFormatter::textOf(handover.amount);

    const QString number = handover.number;
    const qint64 id = handover.id;
    const Money recorded = handover.amount;
    PackFormArgs<CashHandover> args;
    args.title = orv::tr("f2g.ho.acceptTitle", {{"number", number}});
    // A missing holder or customer leaves an empty part between the separators, and the amount
    // still comes last.
    args.hint = (handover.holder ? handover.holder->name : QString()) + QStringLiteral(" · ") +
                (handover.customer ? handover.customer->name : QString()) + QStringLiteral(" · ") +
                Fmt::som(handover.amount);
    args.submitLabel = orv::tr("f2g.ho.acceptSubmit");
    args.body = [state, recorded](PackForm &form) { handoverAcceptBody(form, state, recorded); };
    args.validate = [state, recorded]() -> std::optional<QString> {
        // With no cashbox on offer, what stops the acceptance is the closed shift, not a missing choice.
        const auto problem =
            state->cashboxes.empty()
                ? std::make_optional(std::make_pair(QStringLiteral("cashbox_id"),
                                                    shiftRequiredText()))
                : handoverAcceptProblem(state->cashbox, state->counted, recorded);
        // Parsed separately to tell a real count that differs from an empty, unreadable or zero
        // one; only the latter gets a mark on the field.
        const std::optional<Money> counted = MoneyInputFormatter::parse(state->counted);
        // A count that differs is named by the difference banner under it: the field is not marked again.
        if (problem && problem->first == u"counted_amount" && counted && counted->isPositive()) {
            // Clears marks left by an earlier attempt. The message is still returned, so with 5000
            // recorded and 4800 counted the acceptance is stopped although the field stays
            // unmarked.
            state->marks.take(std::nullopt);
            return problem->second;
        }
        return state->marks.take(problem);
    };
    // The cashbox and count are read when the form sends, so they are the latest choices. The
    // handover id was copied at opening and does not change.
    args.submit = [state, api, id](WriteKey key) {
        const qint64 cashboxId = state->cashbox ? state->cashbox->ref.id : 0;
        const Money counted = MoneyInputFormatter::parse(state->counted).value_or(Money());
        return api->acceptHandover(id, cashboxId, counted, std::move(key));
    };
    // Handover 42 gives "handover.accept:42", so acceptances of different handovers have separate
    // scopes.
    args.scope = [id] { return QStringLiteral("handover.accept:") + QString::number(id); };
    // Describes the same three values that the submit function sends, with the same fallbacks. The
    // two are written separately, so a change to one has to be made in the other.
    args.request = [state, id] {
        return Json{
            {"id", id},
            {"cashbox_id", state->cashbox ? state->cashbox->ref.id : 0},
            {"counted_amount",
             MoneyInputFormatter::parse(state->counted).value_or(Money()).toDecimalString().toStdString()}};
    };
    args.pendingOf = [state, number] {
        PendingCommand command;
        command.op = QStringLiteral("handover.accept");
        command.title = orv::tr("f2g.ho.acceptPending", {{"number", number}});
        // The pending entry carries the counted amount, not the recorded one, since that is what
        // the acceptance sends.
        command.amount = MoneyInputFormatter::parse(state->counted);
        return command;
    };
    args.submitKey = QStringLiteral("ho-accept-submit");
    args.afterHeld = std::move(afterHeld);
    args.dialogName = QStringLiteral("handover.accept");
    auto showing = showPackForm<CashHandover>(ctx, std::move(args));
    const std::optional<PackResult<CashHandover>> result = co_await std::move(showing);
    if (!result || !result->value)
        co_return std::nullopt;
    co_return *result->value;
}

} // namespace orv
