/*
 * Builds one fixed list of write kinds, each a bundle of callbacks that a test can run without
 * knowing which screen lies behind it. A kind first reads or seeds the demo's books to make its
 * intents, then starts the real dialog or page, waits until it stands, fills it in and hands back
 * a `Form` that points at the live widgets. The later callbacks take only that `Form` and find the
 * screen again by casting its surface. `prepare`, where a kind has one, must run before the form
 * is opened. Intents and openers read the same ledger inside `ModelApi`, so a record id chosen by
 * one is looked up afresh by the other.
 */
#pragma once

// The kinds of write the model drives, each through the real form a user sends it from: how the form
// is opened and filled for one intent, how the user leaves it, and which intents the demo's books
// take (distinct ones, each named by an amount no other intent of its sequence has, and by
// "intent-N" in a free text where the request carries one).
#include "api/demo/demo_frame.h"
#include "api/json_rules.h"
#include "api/demo/demo_ledger.h"
#include "demo_raw_key.h"
#include "money/money.h"
#include "platform/spawn.h"
#include "program.h"
#include "screens/expenses/expense_dialog.h"
#include "screens/expenses/pay_dialog.h"
#include "screens/money/amount_input.h"
#include "screens/money/entry_detail.h"
#include "screens/money/entry_detail_refund.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "screens/operations/accountable_dialogs.h"
#include "screens/operations/handover_dialogs.h"
#include "screens/operations/installments_screen.h"
#include "screens/operations/recon_act_screen.h"
#include "screens/cashier/cashier_transfers_screen.h"
#include "screens/referral/reward_detail.h"
#include "api/demo/demo_feature_state.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_referral.h"
#include "widgets/fields/account_picker.h"
#include "screens/operations/nettings_screen.h"
#include "screens/operations/templates_screen.h"
#include "screens/pack/pack_form.h"
#include "screens/payroll/advance_dialog.h"
#include "screens/payroll/pay_batch_dialog.h"
#include "screens/payroll/salary_settings.h"
#include "screens/settings/categories_section.h"
#include "screens/suppliers/supplier_form.h"
#include "shell/page_stack.h"
#include "wait.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "widgets/btn.h"
#include "widgets/info_banner.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/money_field.h"
#include "widgets/money_line_edit.h"
#include "widgets/info_banner.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace exactly_once_test {

// One write the user means to make.
struct Intent
{
    // The identity of the intent. The makers below take it from a counter the caller owns and
    // advance, so two intents drawn from the same counter never share a tag even when they come
    // from different kinds.
    int tag = 0;
    // What is typed into the form where the form has an amount field. For supplier, category,
    // storno, instalments and the reconciliation act nothing types it, and it only keeps the
    // intents distinct.
    Money amount;
    // The record it acts on, where it acts on one.
    qint64 record = 0;
    // The openers take the intent as const, so neither this flag nor `queued` can change while a
    // form is being opened and filled.
    bool satisfied = false;
    // The user was told it was taken and waits for an approval or the owner's phone.
    bool queued = false;

    // The mark typed into comments, reasons and names, and later searched for in a request body by
    // `tagged` and in a kept draft by `draftOf`. Both depend on this exact spelling, so a change
    // here has to be made in the pattern of `tagged` too.
    QString text() const { return QStringLiteral("intent-%1").arg(tag); }
};

// One open form: the dialog or page the user works in, and its send button.
struct Form
{
    // The program owns its widgets and may delete them at any turn of the event loop. A QPointer
    // turns null then, which is why the callbacks test it or cast it before use, and why a deleted
    // form counts as closed.
    QPointer<QWidget> surface;
    // Null when no widget with the wanted key existed at the time the form was filled. It is
    // looked up after the filling, as several screens create or replace the button while they
    // react to input.
    QPointer<QWidget> submit;
    // The send button's element key: a form that draws itself again has a new button by that key.
    QString submitName;
    // A page on the stack (no Escape; it leaves through the stack).
    bool page = false;
    // What the user writes when the program asks for a reason.
    QString reason;
    // The openers leave this false. The `doneShown` of the salary request, the instalments and the
    // cashier transfer reads it, because those pages stay open and can look finished before
    // anything was sent.
    bool pressed = false;
    // The user (or something outside) asked it to close.
    bool userClosing = false;
};

// Every kind sets `intents`, `open`, `isOpen`, `closeByUser`, `closeOutside` and `shown`. The
// other callbacks may be empty, and calling an empty std::function throws, so a caller has to test
// `prepare`, `doneShown`, `identify`, `counts`, `hasLeftover` and `leftover` first. The callbacks
// live as long as the static list, so they must capture by value and keep no state of one run.
struct Kind
{
    // Points at a string literal. It is also the key by which the loop at the end of `kinds` hands
    // out `holds`, so a renamed kind has to be renamed there as well or it ends up with none.
    const char *name;
    // Either "direktor", for owner money, salary and bonus requests, categories and instalments,
    // or "zevardor" for the rest.
    QString login;
    // Changes to the demo before the sequence (rights a form needs).
    std::function<void(ModelApi &)> prepare;
    // One to three intents the demo's books take, one after the other.
    std::function<std::vector<Intent>(ModelApi &, std::mt19937_64 &, int &nextTag)> intents;
    // Opens the intent's form in the program and fills it in as the user types; none when it did not open.
    std::function<std::optional<Form>(Program &, const Intent &)> open;
    // A plain visibility test in each kind: a hidden form and a deleted one both count as not
    // open, even if the write is still under way.
    std::function<bool(const Form &)> isOpen;
    // The user leaves it (Cancel or Escape).
    std::function<void(Form &)> closeByUser;
    // Closed from outside, as a lock or a language rebuild closes it.
    std::function<void(Form &)> closeOutside;
    // The text the form shows now (its error or banner).
    std::function<QString(const Form &)> shown;
    // The form shows the write done without closing.
    std::function<bool(const Form &)> doneShown;
    // Whether a request body is this intent's; by default its "intent-N" or its amount.
    std::function<bool(const Intent &, const QString &body)> identify;
    // Whether a booking applies anything (a batch's check books nothing); by default every one does.
    std::function<bool(const QString &body)> counts;
    // The program holds no key for a repeat: the server refuses a second one of these (a reversal).
    bool serverRefusesRepeat = false;
    // The form closes by itself when its write went through (a page that stays shows it instead).
    bool closesWhenDone = true;
    // Sent once without a key (a card of a register): after an unclear end the user looks at the list
    // before sending again, as the program tells them to.
    bool keyless = false;
    // What the server may do with this kind's write instead of booking it at once: keep it for a
    // second person's approval, or until the owner confirms it on the phone.
    std::vector<Hold> holds;
    // The money form's server drafts: whether a draft of the intent is still on the server after its
    // entry was posted (its deletion lost), and how the user continues it, as it is or retyped as
    // another intent (a new entry from the old draft). None for other kinds.
    std::function<bool(ModelApi &, const Intent &)> hasLeftover;
    std::function<std::optional<Form>(Program &, const Intent &posted, const Intent *retyped)> leftover;
};

namespace kinds_detail {

// Runs the program until `condition` holds, as far as its own events take it (see waitOn): no clock.
inline bool seen(const std::function<bool()> &condition)
{
    // The second function tells `waitOn` whether the program still has work that could make the
    // condition true. With no running program it answers false, so a condition that can no longer
    // come about ends the wait and does not hang the test.
    return waitOn(condition, [] {
        Program *p = runningProgram();
        return p && p->working();
    });
}

inline bool dialogOpen(const Form &f)
{
    // The null test comes first because a dialog may have been deleted after it closed. A dialog
    // that is only hidden counts as closed too.
    return f.surface && f.surface->isVisible();
}

inline void escape(Form &f)
{
    // The form may have closed by itself between the decision to leave and this call. Leaving it
    // again is then no error, only nothing to do.
    if (!f.surface)
        return;
    // A page gets no key press: it is asked to go through `maybePop`, the polite way that leaves
    // the page a say, unlike `popPage` in `closeOutside`. So the form can still be open after this
    // call, and a caller has to look at `isOpen` before it takes the form for closed.
    if (f.page) {
        if (PageStack *stack = PageStack::of(f.surface))
            stack->maybePop();
        return;
    }
    // A dialog gets the real key, so its own handling of Escape runs, including a refusal or a
    // question it may put to the user.
    QTest::keyClick(f.surface, Qt::Key_Escape);
}

inline void closeOutside(Form &f)
{
    // Marked before anything else, even when the surface is gone already, so that whoever looks at
    // the form later sees that a close was asked for. `escape` does not set this flag itself.
    f.userClosing = true;
    if (!f.surface)
        return;
    // The page is taken off the stack directly, with an empty result, so whoever awaits the page
    // learns that nothing was chosen. A surface that is no longer on any stack is left alone.
    if (f.page) {
        if (PageStack *stack = PageStack::of(f.surface))
            stack->popPage(f.surface, QVariant());
        return;
    }
    // `done` ends the dialog with Rejected without sending a key, so an Escape handler in the
    // dialog is not what closes it. The visibility test keeps a dialog that has already finished
    // from being finished a second time with another result.
    if (auto *d = qobject_cast<QDialog *>(f.surface.data()); d && d->isVisible())
        d->done(QDialog::Rejected);
}

template<class D> D *waitFor()
{
    // Openers start a dialog with `spawn` and call this next, since the dialog appears only after
    // the event loop has turned. The result is null when the program ran out of work and no such
    // dialog came up, for example when the screen refused to open it. Callers keep the result in a
    // QPointer, as later events may delete the dialog.
    D *found = nullptr;
    seen([&] { return (found = visibleDialog<D>()) != nullptr; });
    // Settling is worthwhile only with a dialog in hand: it lets the first layout and the loading
    // that starts on show finish before anything is typed.
    if (found)
        settle();
    return found;
}

inline void typeInto(QLineEdit *edit, const QString &text)
{
    // A missing field is skipped without a failure. The form then goes on without that text, and
    // the gap shows up later in what the form says or sends.
    if (!edit)
        return;
    edit->setFocus();
    // Selecting everything first makes the first key replace what the field holds. Without it,
    // typing 5000 into a field preset with 100 would add to the old digits. Real key events are
    // used so that validators, formatters and edit signals run as they do for a person.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

inline void typeInto(QPlainTextEdit *edit, const QString &text)
{
    // The same steps as for a line edit. The two classes share no base with `selectAll`, so each
    // needs its own overload.
    if (!edit)
        return;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Whole som, as the user types them.
inline QString somText(const Money &m)
{
    // Minor units are hundredths, so 123400 becomes "1234". The division drops a remainder: 123450
    // would also give "1234". Amounts from `amounts` are whole som and lose nothing, while an
    // amount taken from a record may carry hundredths and should not be typed through this.
    return QString::number(m.minor().convert_to<qint64>() / 100);
}

// Distinct amounts for a sequence's intents, in whole som between `low` and `high`.
inline std::vector<Intent> amounts(std::mt19937_64 &rng, int &nextTag, qint64 low, qint64 high)
{
    // `high` itself is never drawn: 1000 and 9000 give 1000 to 8999. `high` must be greater than
    // `low`, or the remainder divides by zero, and the range must hold at least three values, or
    // the search for a distinct one may not end. Three distinct amounts from that range add up to
    // at most 8999 + 8998 + 8997 = 26994, which is why the kinds that pay parts of a record look
    // for 30000 or more left on it.
    std::vector<Intent> out;
    // One to three intents. The count is drawn before the amounts, so the same generator state
    // gives the same sequence again. Adding or moving a draw here changes every later choice made
    // from that generator.
    const int n = 1 + int(rng() % 3);
    std::vector<qint64> used;
    while (int(out.size()) < n) {
        const qint64 som = low + qint64(rng() % quint64(high - low));
        // A repeated amount is thrown away before a tag is taken, so tags stay consecutive. Two
        // intents of equal amount could not be told apart in a request that carries no text.
        if (std::find(used.begin(), used.end(), som) != used.end())
            continue;
        used.push_back(som);
        Intent i;
        i.tag = nextTag++;
        i.amount = Money::som(som);
        out.push_back(i);
    }
    return out;
}

inline QString bannerText(const QWidget *root, const QString &key)
{
    // Gives an empty string for a missing root, a missing banner and a hidden one alike. A hidden
    // banner may still hold the text of an earlier failure, which the user does not see and which
    // must not count as shown.
    auto *banner = root ? root->findChild<InfoBanner *>(key) : nullptr;
    return banner && banner->isVisible() ? banner->text() : QString();
}


// A press of a button as the user makes it, once it is drawn.
inline void press(QWidget *w)
{
    // A user cannot press what is absent, hidden or disabled, so such a press does nothing and
    // reports nothing. An opener learns of it from the next step, when the dialog or view it waits
    // for does not come.
    if (!w || !w->isVisible() || !w->isEnabled())
        return;
    // A layout request handled in one widget can post another to its parent, so a single pass may
    // leave outer layouts stale. Four rounds let the change climb through nested layouts, so the
    // centre taken below is the centre of the button as it is finally placed.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Types into the field with this key under `root`: a line or text edit, or a kit field around one.
inline void typeKey(QWidget *root, const QString &key, const QString &text)
{
    QWidget *w = root ? root->findChild<QWidget *>(key) : nullptr;
    // A key that is not there is passed over, so forms that show a field only in some states can
    // be filled by the same code.
    if (!w)
        return;
    // The widget itself is tried before its children. A kit field is often a plain container
    // around one edit, and only when the keyed widget is no edit of its own is the first edit
    // inside it taken.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return typeInto(line, text);
    if (auto *box = qobject_cast<QPlainTextEdit *>(w))
        return typeInto(box, text);
    // Asked before the general search below, because a money field names its own edit, while a
    // search would take whichever line edit comes first among its children.
    if (auto *money = qobject_cast<MoneyField *>(w))
        return typeInto(money->edit(), text);
    if (auto *line = w->findChild<QLineEdit *>())
        return typeInto(line, text);
    if (auto *box = w->findChild<QPlainTextEdit *>())
        return typeInto(box, text);
}

// Picks an option of a drop-down as the user does.
inline void chooseIndex(QComboBox *box, int index)
{
    // The box may be missing or still empty, as when its options load later. The choice is then
    // skipped and the form keeps its own default.
    if (!box || index < 0 || index >= box->count())
        return;
    box->setCurrentIndex(index);
    // `setCurrentIndex` emits the index change but not `activated`, which Qt keeps for a choice
    // made by the user. Forms that react only to `activated` would miss the choice without this
    // line.
    Q_EMIT box->activated(index);
}

// Searches a counterparty field for a name and picks the match with the id.
inline bool pickCounterparty(QWidget *root, const QString &key, const QString &name, qint64 id)
{
    auto *field = root ? root->findChild<CounterpartyField *>(key) : nullptr;
    if (!field)
        return false;
    // Names hold letters outside ASCII, which key clicks cannot type. The typing pause is the user's:
    // none here, so the search goes at once.
    field->setDebounce(std::chrono::milliseconds(0));
    field->searchField()->setText(name);
    // Stays -1 until the wait below finds the wanted option, so it doubles as the sign that the
    // search failed.
    int index = -1;
    // The field searches after a typing pause and then asks the server: both are its own to wait on.
    QPointer<CounterpartyField> watched(field);
    // While the field is loading, its options may still be those of an earlier search, so they are
    // not looked at. The match is by id and not by name, since two parties may be called the same.
    // The index is found again at each look, because the list may have changed between two of
    // them.
    waitOn(
        [field, id, &index] {
            if (field->isLoading())
                return false;
            for (int i = 0; i < int(field->options().size()); ++i)
                if (field->options()[std::size_t(i)].id == id)
                    index = i;
            return index >= 0;
        },
        [watched] { return watched && (watched->isLoading() || timerRuns(watched)); });
    // No option with that id came before the field fell idle. Nothing is picked then, so the form
    // stays without a party and cannot be sent for the wrong one.
    if (index < 0)
        return false;
    field->pick(index);
    settle();
    // The return value tells whether the pick took hold. Callers may ignore it and go on typing,
    // and a form left without its party then answers for itself when it is sent.
    return field->value().has_value();
}

inline const FakeData &ledgerOf(Program &p)
{
    // The ledger is the live one, not a snapshot, so openers see what earlier writes of the same
    // sequence did to a record. The cast is to a reference and throws std::bad_cast when the
    // program runs over another API, which stops the test at once.
    return dynamic_cast<ModelApi &>(*p.services.api).frame().ledger;
}

// Opens a pack form with its opener and fills it; the form, once it stands.
inline std::optional<Form> packForm(const std::function<void(PackForm &)> &fill, const QString &submitKey)
{
    // The caller has to start the dialog with `spawn` beforehand; here it is only awaited. `fill`
    // may itself run the event loop, as `pickCounterparty` does, and the button is looked up after
    // it so that a button redrawn during the filling is the one returned.
    QPointer<PackForm> f = waitFor<PackForm>();
    if (!f)
        return std::nullopt;
    fill(*f);
    settle();
    Form form;
    form.surface = f.data();
    form.submit = f->findChild<QWidget *>(submitKey);
    return form;
}

inline QString packShown(const Form &f)
{
    // The surface is held as a plain widget and cast back here. The cast gives null for a deleted
    // form, and the answer is then empty, the same as for a form with no error.
    auto *form = qobject_cast<PackForm *>(f.surface.data());
    return form ? form->errorText() : QString();
}


// The payment dialog a screen opens for one record (an expense, a salary, an advance taken back).
inline std::optional<Form> openPay(Program &p, const Intent &in, PayDialogArgs args)
{
    // The arguments are moved into the dialog, so the callers build a fresh set for each opening.
    // The spawned task lives on while the dialog is open and ends when the dialog does.
    spawn(showPayDialog(p.root, p.services, std::move(args)), "payment");
    QPointer<PayDialog> d = waitFor<PayDialog>();
    if (!d)
        return std::nullopt;
    typeInto(d->amountField()->edit(), somText(in.amount));
    // The comment carries the tag, so the request can be traced to its intent even when another
    // payment in the sequence goes to the same record.
    typeInto(d->commentField(), in.text());
    settle();
    Form f;
    f.surface = d.data();
    f.submit = d->findChild<QWidget *>(QStringLiteral("pay-submit"));
    return f;
}

inline QString payShown(const Form &f)
{
    // One reader serves expenses, salaries and returned advances, because all three go through the
    // same dialog class.
    auto *d = qobject_cast<PayDialog *>(f.surface.data());
    return d ? d->errorText() : QString();
}

// The entry's page, pushed over the root.
inline QPointer<MoneyDetailScreen> openDetail(Program &p, qint64 id)
{
    // The new page is handed to the stack at once, which looks after it from then on. Only a
    // QPointer is kept, since the page can be closed while its record is loading.
    auto *page = new MoneyDetailScreen(p.services, id);
    spawn(pushPage<bool>(p.root, QStringLiteral("entry"), page), "entry page");
    QPointer<MoneyDetailScreen> shown(page);
    // The buttons of the page depend on the record, so the wait runs until it is loaded and no
    // action is in progress. It also ends when the page is gone, and the callers must therefore
    // test the result for null.
    seen([&] { return !shown || (shown->record() && !shown->isBusy()); });
    settle();
    return shown;
}

// Intents of one amount each taken from records the demo holds.
inline std::vector<Intent> fromRecords(std::mt19937_64 &rng, int &nextTag, std::vector<std::pair<qint64, Money>> records)
{
    // The shuffle makes different seeds take different records, while each record is used at most
    // once in a sequence. That matters for storno and handover accept, where a second write on the
    // same record is refused.
    std::shuffle(records.begin(), records.end(), rng);
    std::vector<Intent> out;
    // Limited by what the books hold: with two records a draw of three gives two intents, and with
    // none the result is empty and no tag is used up.
    const std::size_t n = std::min<std::size_t>(records.size(), 1 + rng() % 3);
    for (std::size_t k = 0; k < n; ++k) {
        Intent i;
        i.tag = nextTag++;
        i.record = records[k].first;
        i.amount = records[k].second;
        out.push_back(i);
    }
    return out;
}

inline bool tagged(const Intent &in, const QString &body)
{
    // The digits are matched greedily up to a word boundary and compared as a number. A body with
    // "intent-12" is therefore intent 12 and never intent 1, which a plain search for the text
    // "intent-1" would get wrong. Only the first mark in the body counts. The pattern is compiled
    // once and kept.
    static const QRegularExpression tag(QStringLiteral("intent-(\\d+)\\b"));
    const QRegularExpressionMatch m = tag.match(body);
    return m.hasMatch() && m.captured(1).toInt() == in.tag;
}

// A kind whose form is a dialog: the defaults for opening state and closing.
inline Kind dialogKind(const char *name, QString login)
{
    // `intents`, `open` and `shown` stay empty here and each kind has to add them. Kinds whose
    // form turns out to be a page may start from this too, because `escape` and `closeOutside`
    // look at `Form::page` when they run.
    Kind k;
    k.name = name;
    k.login = std::move(login);
    k.isOpen = dialogOpen;
    k.closeByUser = escape;
    k.closeOutside = closeOutside;
    return k;
}

// A pack form kind: the defaults of a dialog, its banner as what it shows.
inline Kind packKind(const char *name, QString login)
{
    // Serves any form built on `PackForm`, since `packShown` casts to that class and would give an
    // empty text for another one.
    Kind k = dialogKind(name, std::move(login));
    k.shown = packShown;
    return k;
}

inline std::optional<Form> openTransfer(Program &p, const Intent &in)
{
    // The form is filled in the order a user meets the fields, and the account choices are left as
    // the dialog presets them. Only the amount and the comment tell one intent from another.
    spawn(showTransferDialog(p.root, p.services), "transfer");
    QPointer<TransferDialog> d = waitFor<TransferDialog>();
    if (!d)
        return std::nullopt;
    typeInto(d->amountField(), somText(in.amount));
    typeInto(d->commentField(), in.text());
    Form f;
    f.surface = d.data();
    f.submit = d->postButton();
    return f;
}

// The money form on the page stack, posting one entry of `type` with a category of its direction.
inline std::optional<Form> openMoneyForm(Program &p, const Intent &in, Direction direction, OperationType type)
{
    // The type goes in through the preset so that the form loads with the right fields from the
    // start.
    MoneyFormPreset preset;
    preset.type = type;
    spawn(MoneyFormScreen::open(p.root, p.services, direction, preset), "money form");
    QPointer<MoneyFormScreen> page;
    // The screen is recognised as the page on top of the stack, since `open` returns a task and
    // not the page. Waiting until it has finished loading matters because categories and accounts
    // arrive from the server, and a category chosen earlier could be lost.
    seen([&] {
        page = qobject_cast<MoneyFormScreen *>(p.stack ? p.stack->top() : nullptr);
        return page && !page->isLoading();
    });
    if (!page)
        return std::nullopt;
    settle();
    // The form may have come up with another type than the preset asked for. It is switched before
    // the category is chosen, as the categories on offer hang on the type.
    if (page->type() != type)
        page->chooseType(type);
    const FakeData &ledger = dynamic_cast<ModelApi &>(*p.services.api).frame().ledger;
    for (const Category &c : ledger.categories) {
        // The first active category of the right direction that asks for no comment. It is taken
        // from the demo's own list, so the form must accept it, and stopping at the first keeps
        // the choice the same for each run over the same books.
        if (c.direction == direction && c.isActive && !c.requiresComment) {
            page->chooseCategory(c.id);
            break;
        }
    }
    typeInto(page->amountField(), somText(in.amount));
    typeInto(page->commentField(), in.text());
    settle();
    Form f;
    f.surface = page.data();
    // Taken last, after the fields have settled, so that it is the button in its final state.
    f.submit = page->postButton();
    f.page = true;
    return f;
}

inline QString moneyFormShown(const Form &f)
{
    // The error is optional, and no error and no page both read as an empty text.
    auto *page = qobject_cast<MoneyFormScreen *>(f.surface.data());
    return page && page->formError() ? *page->formError() : QString();
}

// The server draft the intent was saved as, while the server keeps it.
inline std::optional<DraftInfo> draftOf(ModelApi &api, const Intent &in)
{
    // The draft is known by its comment alone, which must equal the intent's text exactly. The
    // payload is free JSON, so its shape is tested step by step: a missing payload, one that is no
    // object or a comment that is no string never matches and throws nothing. The draft is
    // returned as a copy, so it outlives its removal from the list.
    for (const DraftInfo &d : api.keptDrafts)
        if (d.payload && d.payload->is_object() && d.payload->contains("comment") &&
            QString::fromStdString(d.payload->at("comment").is_string() ? d.payload->at("comment").get<std::string>()
                                                                       : std::string()) == in.text())
            return d;
    return std::nullopt;
}

// The money form continuing a server draft, as the drafts list opens it.
inline std::optional<Form> openDraft(Program &p, const DraftInfo &draft)
{
    // The draft brings its own amount, comment and category, so nothing is typed here. The
    // direction passed is inflow, which fits because the only drafts made by these kinds are saved
    // from an `OtherIn` form.
    MoneyFormPreset preset;
    preset.draft = draft;
    spawn(MoneyFormScreen::open(p.root, p.services, Direction::Inflow, preset), "money form from a draft");
    QPointer<MoneyFormScreen> page;
    // The same wait as in `openMoneyForm`: until the draft has been read into the form, anything
    // typed over it could be overwritten.
    seen([&] {
        page = qobject_cast<MoneyFormScreen *>(p.stack ? p.stack->top() : nullptr);
        return page && !page->isLoading();
    });
    if (!page)
        return std::nullopt;
    settle();
    Form f;
    f.surface = page.data();
    f.submit = page->postButton();
    f.page = true;
    return f;
}

} // namespace kinds_detail

inline const std::vector<Kind> &kinds()
{
    using namespace kinds_detail;
    // Built once, on the first call, and then shared by all callers. The callbacks in it hold no
    // widgets and no API, only constants, so one list serves any number of programs started one
    // after the other.
    static const std::vector<Kind> all = [] {
        std::vector<Kind> out;

        Kind transfer = dialogKind("transfer", QStringLiteral("zevardor"));
        // Here and in the kinds below the range is kept far under the balances and limits the
        // forms deal with, so that several intents can be booked in a row.
        transfer.intents = [](ModelApi &, std::mt19937_64 &rng, int &tag) { return amounts(rng, tag, 1000, 9000); };
        transfer.open = openTransfer;
        transfer.shown = [](const Form &f) {
            auto *d = qobject_cast<TransferDialog *>(f.surface.data());
            return d && d->errorText() ? *d->errorText() : QString();
        };
        out.push_back(transfer);

        // The two plain money kinds differ in these three values only. They share one loop so that
        // a change to how the money form is closed or read reaches both.
        struct MoneyKind
        {
            const char *name;
            Direction direction;
            OperationType type;
        };
        for (const MoneyKind &m : {MoneyKind{"money in", Direction::Inflow, OperationType::OtherIn},
                                   MoneyKind{"money out", Direction::Outflow, OperationType::OtherOut}}) {
            // Copied into locals so that the lambda below captures plain values. A reference to
            // `m` would dangle, because the list it walks over is gone once the loop ends while
            // the callback lives on.
            const Direction direction = m.direction;
            const OperationType type = m.type;
            Kind money;
            money.name = m.name;
            money.login = QStringLiteral("zevardor");
            money.intents = [](ModelApi &, std::mt19937_64 &rng, int &tag) { return amounts(rng, tag, 1000, 9000); };
            money.open = [direction, type](Program &p, const Intent &in) {
                return openMoneyForm(p, in, direction, type);
            };
            money.isOpen = [](const Form &f) { return f.surface && f.surface->isVisible(); };
            money.closeByUser = escape;
            money.closeOutside = kinds_detail::closeOutside;
            money.shown = moneyFormShown;
            out.push_back(money);
        }
        // Takes the last kind pushed, "money out", as the pattern for the two kinds below. They
        // replace the name and `open`, which is where the direction is fixed, so only the amounts,
        // the closing and the error text are inherited. A kind inserted before this line would
        // become the pattern instead.
        Kind money = out.back();

        Kind owner = money;
        owner.name = "owner money";
        owner.login = QStringLiteral("direktor");
        // Owner money goes through the same screen under another type, so the login is the only
        // other thing that has to change.
        owner.open = [](Program &p, const Intent &in) {
            return openMoneyForm(p, in, Direction::Inflow, OperationType::OwnerIn);
        };
        out.push_back(owner);

        // An income saved as a server draft from the money form and posted from the draft: the post goes
        // under the key the draft carries. The form's deletion of the draft after the post may be lost,
        // and the user may continue such a draft again, as it is or with another amount.
        Kind draft = money;
        draft.name = "money draft";
        draft.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            ModelApi &api = dynamic_cast<ModelApi &>(*p.services.api);
            // Looked up first, because an earlier try may have saved the draft already and failed
            // on the post. Opening that one again keeps to one draft per intent, and to the key it
            // carries, where typing anew would make a second draft with a key of its own.
            std::optional<DraftInfo> kept = draftOf(api, in);
            if (!kept) {
                std::optional<Form> typed = openMoneyForm(p, in, Direction::Inflow, OperationType::OtherIn);
                auto *page = typed ? qobject_cast<MoneyFormScreen *>(typed->surface.data()) : nullptr;
                if (!page)
                    return std::nullopt;
                QPointer<MoneyFormScreen> saving(page);
                page->saveDraft();
                // The page hides once the draft is saved. If saving failed it stays, the wait ends
                // when the program falls idle, and the lookup below decides: no draft on the
                // server means the form did not open.
                seen([&] { return !saving || !saving->isVisible(); });
                settle();
                kept = draftOf(api, in);
                if (!kept)
                    return std::nullopt;
            }
            return openDraft(p, *kept);
        };
        // True as long as the server list still holds a draft with this intent's comment, whether
        // or not the entry was posted. The caller asks after the post, when such a draft is left
        // over.
        draft.hasLeftover = [](ModelApi &api, const Intent &in) { return draftOf(api, in).has_value(); };
        draft.leftover = [](Program &p, const Intent &posted, const Intent *retyped) -> std::optional<Form> {
            const std::optional<DraftInfo> kept = draftOf(dynamic_cast<ModelApi &>(*p.services.api), posted);
            if (!kept)
                return std::nullopt;
            std::optional<Form> f = openDraft(p, *kept);
            auto *page = f ? qobject_cast<MoneyFormScreen *>(f->surface.data()) : nullptr;
            // With no `retyped` intent the draft is left as it is and posts the old amount again.
            // With one, both the amount and the comment are typed over, so the request is
            // identified as the new intent and not as the posted one.
            if (page && retyped) {
                typeInto(page->amountField(), somText(retyped->amount));
                typeInto(page->commentField(), retyped->text());
                settle();
            }
            return f;
        };
        out.push_back(draft);

        // A part of a customer's payment into a bank account goes back, from its page.
        Kind refund = dialogKind("refund", QStringLiteral("zevardor"));
        refund.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            qint64 payment = 0;
            // Picks a posted customer payment into an account other than a cashbox that is neither
            // a reversal nor reversed itself. The loop does not stop at the first, so the last
            // such record is taken. 100000 som leaves room for all refunds of a sequence, which
            // together reach at most 26994.
            for (const MoneyRecord &r : api.frame().ledger.records(orv::test::raw()))
                if (r.operationType == OperationType::CustomerIn && r.status == MoneyStatus::Posted &&
                    r.account.type != AccountType::Cashbox && r.amount >= Money::som(100000) && !r.reversalOfId && !r.reversal)
                    payment = r.id;
            std::vector<Intent> out = amounts(rng, tag, 1000, 9000);
            // All intents go to the same payment, so the refunds follow one another on one record
            // and are told apart by amount and reason. The record stays 0 when the books hold no
            // such payment.
            for (Intent &i : out)
                i.record = payment;
            return out;
        };
        refund.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            // Pages of the previous try are cleared away first. Otherwise each opening would lay
            // another entry page over the last one, and a page left open could still show the
            // state before the refund.
            p.stack->popToRoot();
            QPointer<MoneyDetailScreen> page = openDetail(p, in.record);
            if (!page)
                return std::nullopt;
            // The dialog is reached through the page's own button, so the page has to offer the
            // refund for this record. If the button is missing or disabled the press does nothing
            // and the wait below comes back empty.
            press(page->findChild<QWidget *>(QStringLiteral("money-refund")));
            QPointer<RefundDialog> d = waitFor<RefundDialog>();
            if (!d)
                return std::nullopt;
            typeInto(d->amountField()->edit(), somText(in.amount));
            typeInto(d->reasonField(), in.text() + QStringLiteral(" qaytarildi"));
            settle();
            Form f;
            // The form is the dialog and not the page under it, so `page` stays false and leaving
            // it means Escape in the dialog.
            f.surface = d.data();
            f.submit = d->findChild<QWidget *>(QStringLiteral("refund-go"));
            return f;
        };
        refund.shown = [](const Form &f) {
            auto *d = qobject_cast<RefundDialog *>(f.surface.data());
            return d ? d->errorText() : QString();
        };
        out.push_back(refund);

        // An entry reversed from its page, with a written reason.
        Kind storno;
        storno.name = "storno";
        storno.login = QStringLiteral("zevardor");
        storno.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<std::pair<qint64, Money>> records;
            // Only posted entries of these four types that are neither a reversal nor already
            // reversed, since a record can be reversed once. Amounts are made positive because
            // outgoing entries may be stored with a sign.
            for (const MoneyRecord &r : api.frame().ledger.records(orv::test::raw()))
                if ((r.operationType == OperationType::OtherIn || r.operationType == OperationType::OtherOut ||
                     r.operationType == OperationType::ExpenseOut || r.operationType == OperationType::BankFeeOut) &&
                    r.status == MoneyStatus::Posted && !r.reversalOfId && !r.reversal)
                    records.emplace_back(r.id, r.amount.abs());
            return fromRecords(rng, tag, std::move(records));
        };
        storno.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            p.stack->popToRoot();
            QPointer<MoneyDetailScreen> page = openDetail(p, in.record);
            if (!page)
                return std::nullopt;
            Form f;
            f.surface = page.data();
            // The button sits on the page itself and the form has no field to fill in. The reason
            // is asked for only after the press, so it is passed along in `Form::reason` with the
            // tag inside.
            f.submit = page->findChild<QWidget *>(QStringLiteral("money-storno"));
            f.page = true;
            f.reason = in.text() + QStringLiteral(" xato kiritildi");
            return f;
        };
        storno.isOpen = [](const Form &f) { return f.surface && f.surface->isVisible(); };
        storno.shown = [](const Form &f) {
            // The outcome of a write is shown in this banner on the page. A hidden one may hold an
            // older text and is read as nothing shown.
            auto *banner = f.surface ? f.surface->findChild<InfoBanner *>(QStringLiteral("money-write-end")) : nullptr;
            return banner && banner->isVisible() ? banner->text() : QString();
        };
        storno.closeByUser = escape;
        storno.closeOutside = kinds_detail::closeOutside;
        // The page stays open after the reversal, so the status of the record it shows is the only
        // sign of success. It turns true only once the page has loaded the entry again.
        storno.doneShown = [](const Form &f) {
            auto *page = qobject_cast<MoneyDetailScreen *>(f.surface.data());
            return page && page->record() && page->record()->status == MoneyStatus::Reversed;
        };
        // The amount is not enough here: it belongs to the original entry and two entries may have
        // the same one. The reason carries the tag, so the tag alone decides.
        storno.identify = tagged;
        storno.serverRefusesRepeat = true;
        storno.closesWhenDone = false;
        out.push_back(storno);

        Kind expense = dialogKind("new expense", QStringLiteral("zevardor"));
        expense.intents = [](ModelApi &, std::mt19937_64 &rng, int &tag) { return amounts(rng, tag, 1000, 9000); };
        expense.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            std::vector<Category> categories;
            // The same selection is given to the dialog and searched below, so a category chosen
            // there is one the dialog really offers.
            for (const Category &c : ledgerOf(p).categories)
                if (c.direction == Direction::Outflow && c.isActive)
                    categories.push_back(c);
            spawn(showExpenseDialog(p.root, p.services, categories), "expense");
            QPointer<ExpenseDialog> d = waitFor<ExpenseDialog>();
            if (!d)
                return std::nullopt;
            for (const Category &c : categories) {
                // The first category that demands no comment keeps the form sendable with just an
                // amount and a description.
                if (!c.requiresComment) {
                    d->chooseCategory(c.id);
                    break;
                }
            }
            typeInto(d->amountField()->edit(), somText(in.amount));
            typeInto(d->descriptionField(), in.text());
            settle();
            Form f;
            f.surface = d.data();
            f.submit = d->findChild<QWidget *>(QStringLiteral("expense-save"));
            return f;
        };
        expense.shown = [](const Form &f) {
            auto *d = qobject_cast<ExpenseDialog *>(f.surface.data());
            return d ? d->errorText() : QString();
        };
        out.push_back(expense);

        // Parts of approved expenses paid from the register's payment dialog.
        Kind expensePay = dialogKind("expense pay", QStringLiteral("zevardor"));
        expensePay.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<qint64> open;
            // Only approved expenses with at least 30000 som left. If a single one qualifies, all
            // three intents land on it, and their 26994 at most still fit.
            for (const FakeExpense &e : api.frame().ledger.expenses)
                if (e.status == u"approved" && e.remaining() >= Money::som(30000))
                    open.push_back(e.id);
            std::shuffle(open.begin(), open.end(), rng);
            std::vector<Intent> out = amounts(rng, tag, 1000, 9000);
            // Records are dealt out in turn: with two open expenses, three intents get the first,
            // the second and the first again. Several partial payments on one expense are meant to
            // happen. With no open expense the record stays 0, and the test on emptiness also
            // keeps the remainder from dividing by zero.
            for (std::size_t k = 0; k < out.size() && !open.empty(); ++k)
                out[k].record = open[k % open.size()];
            return out;
        };
        expensePay.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            Money remaining;
            // Read again at each opening, because payments made earlier in the sequence lower what
            // remains. An amount kept from the time the intents were drawn would let the dialog
            // accept too much.
            for (const FakeExpense &e : ledgerOf(p).expenses)
                if (e.id == in.record)
                    remaining = e.remaining();
            PayDialogArgs args;
            args.op = QStringLiteral("expense.pay");
            args.recordId = in.record;
            args.commandTitle = orv::tr("a.exp.payPending", {{"doc", QString::number(in.record)}});
            args.maximum = remaining;
            // The dialog is the same for several operations, and this binds it to the API call of
            // this one. `op` above names the operation and has to belong to the same call.
            args.submit = payOperation(p.services.api, &OrvApi::payExpense);
            args.title = orv::tr("pay.title", {{"what", QString::number(in.record)}});
            return openPay(p, in, std::move(args));
        };
        expensePay.shown = payShown;
        out.push_back(expensePay);

        // Parts of approved salaries paid from the payroll's payment dialog.
        Kind salaryPay = dialogKind("salary pay", QStringLiteral("zevardor"));
        salaryPay.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<qint64> open;
            // Anything between draft and paid can be paid, so the two ends are excluded and the
            // states between them need not be named. The limit of 30000 and the dealing out in
            // turn follow the same reasoning as for expenses.
            for (const FakePayroll &r : api.frame().ledger.payroll)
                if (r.status != u"draft" && r.status != u"paid" && r.remaining() >= Money::som(30000))
                    open.push_back(r.id);
            std::shuffle(open.begin(), open.end(), rng);
            std::vector<Intent> out = amounts(rng, tag, 1000, 9000);
            for (std::size_t k = 0; k < out.size() && !open.empty(); ++k)
                out[k].record = open[k % open.size()];
            return out;
        };
        salaryPay.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            Money remaining;
            // The rest is looked up at the opening, so a part paid by an earlier intent is already
            // taken off the maximum.
            for (const FakePayroll &r : ledgerOf(p).payroll)
                if (r.id == in.record)
                    remaining = r.remaining();
            PayDialogArgs args;
            args.op = QStringLiteral("salary.pay");
            args.recordId = in.record;
            args.commandTitle = orv::tr("b.pay.pending.salary", {{"name", QString::number(in.record)}, {"month", QString()}});
            args.maximum = remaining;
            args.submit = payOperation(p.services.api, &OrvApi::paySalary);
            args.title = orv::tr("payroll.payTitle", {{"employee", QString::number(in.record)}, {"month", QString()}});
            return openPay(p, in, std::move(args));
        };
        salaryPay.shown = payShown;
        out.push_back(salaryPay);

        // Advances taken back through the payment dialog.
        Kind advanceReturn = dialogKind("advance return", QStringLiteral("zevardor"));
        advanceReturn.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<qint64> open;
            // An advance counts only while it is active and at least 30000 som of it is open, so
            // up to three returns in a row cannot overdraw it.
            for (const FakeAdvance &a : api.frame().ledger.advances)
                if (a.status == u"active" && a.open() >= Money::som(30000))
                    open.push_back(a.id);
            std::shuffle(open.begin(), open.end(), rng);
            std::vector<Intent> out = amounts(rng, tag, 1000, 9000);
            for (std::size_t k = 0; k < out.size() && !open.empty(); ++k)
                out[k].record = open[k % open.size()];
            return out;
        };
        advanceReturn.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            Money open;
            for (const FakeAdvance &a : ledgerOf(p).advances)
                if (a.id == in.record)
                    open = a.open();
            PayDialogArgs args;
            args.op = QStringLiteral("advance.return");
            args.recordId = in.record;
            args.commandTitle = orv::tr("b.pay.pending.advReturn", {{"number", QString::number(in.record)}});
            args.maximum = open;
            args.submit = payOperation(p.services.api, &OrvApi::returnAdvance);
            args.title = orv::tr("advance.return.title", {{"number", QString::number(in.record)}});
            // The one payment of the three that brings money in, so the dialog must be told the
            // direction. Leaving it out would treat the return as a payment out.
            args.incoming = true;
            return openPay(p, in, std::move(args));
        };
        advanceReturn.shown = payShown;
        out.push_back(advanceReturn);

        // A salary advance to an employee.
        Kind advance = dialogKind("advance give", QStringLiteral("zevardor"));
        advance.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<qint64> staff;
            // The record of this kind is an employee id, not an advance, as the advance does not
            // exist until the form is sent. Only active staff are drawn.
            for (const EmployeeRef &e : api.frame().ledger.employees)
                if (e.status == u"active")
                    staff.push_back(e.id);
            std::shuffle(staff.begin(), staff.end(), rng);
            std::vector<Intent> out = amounts(rng, tag, 1000, 9000);
            for (std::size_t k = 0; k < out.size() && !staff.empty(); ++k)
                out[k].record = staff[k % staff.size()];
            return out;
        };
        advance.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            spawn(showGiveAdvanceDialog(p.root, p.services), "advance");
            QPointer<GiveAdvanceDialog> d = waitFor<GiveAdvanceDialog>();
            if (!d)
                return std::nullopt;
            // The employee is handed to the dialog as a counterparty built from the ledger,
            // without going through its search. An id that is not in the books leaves the dialog
            // without an employee and the rest is typed all the same.
            if (const EmployeeRef *e = ledgerOf(p).employee(in.record)) {
                Counterparty c;
                c.type = CounterpartyType::Employee;
                c.id = e->id;
                c.name = e->name;
                d->chooseEmployee(c);
            }
            typeInto(d->amountField()->edit(), somText(in.amount));
            typeInto(d->commentField(), in.text());
            settle();
            Form f;
            f.surface = d.data();
            f.submit = d->findChild<QWidget *>(QStringLiteral("advance-submit"));
            return f;
        };
        advance.shown = [](const Form &f) {
            auto *d = qobject_cast<GiveAdvanceDialog *>(f.surface.data());
            return d ? d->errorText() : QString();
        };
        out.push_back(advance);

        // An accountable advance to an employee, from the pack's form.
        Kind accountable = packKind("accountable advance", QStringLiteral("zevardor"));
        // The same draw serves both kinds, as each needs an active employee and an amount. Here
        // too the record is the employee's id.
        accountable.intents = advance.intents;
        accountable.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            spawn(showGiveAccountableDialog(p.root, p.services), "accountable advance");
            const EmployeeRef *e = ledgerOf(p).employee(in.record);
            const QString name = e ? e->name : QString();
            return packForm(
                [&](PackForm &f) {
                    // The employee is searched by name and picked by id. This runs before the
                    // other fields are typed, because the search turns the event loop and may
                    // redraw parts of the form.
                    pickCounterparty(&f, QStringLiteral("acc-employee"), name, in.record);
                    typeKey(&f, QStringLiteral("acc-amount"), somText(in.amount));
                    typeKey(&f, QStringLiteral("acc-purpose"), in.text());
                },
                QStringLiteral("acc-give-submit"));
        };
        out.push_back(accountable);

        // Part of an accountable advance's debt the employee brings back, from the pack's money form.
        Kind accountableReturn = packKind("accountable return", QStringLiteral("zevardor"));
        accountableReturn.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            // The pack's records are made on demand, so the seeding has to come before the list is
            // read, or it could be empty.
            demoPackSeed(api.frame());
            std::vector<qint64> open;
            for (const DemoAccountable &a : api.frame().pack.advances)
                if (a.balance() >= Money::som(30000))
                    open.push_back(a.id);
            std::shuffle(open.begin(), open.end(), rng);
            std::vector<Intent> out = amounts(rng, tag, 1000, 9000);
            // Unlike the payment kinds, this one gives no intents at all when nobody owes enough,
            // since its opener fetches the advance by id and cannot go on without one. The amounts
            // were drawn before, so the tags they took are skipped.
            if (open.empty())
                return std::vector<Intent>{};
            for (std::size_t k = 0; k < out.size(); ++k)
                out[k].record = open[k % open.size()];
            return out;
        };
        accountableReturn.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            // The dialog wants the whole advance, so it is fetched through the API first, at its
            // present balance. This waits for the answer before the dialog is started.
            const AccountableAdvance advance = awaitTask(p.services.api->accountableAdvance(in.record));
            spawn(showAccountableMoneyDialog(p.root, p.services, advance, false), "accountable return");
            // Only the amount is typed, so no request of this kind carries a tag and it is
            // recognised by its amount.
            return packForm([&](PackForm &f) { typeKey(&f, QStringLiteral("acc-money-amount"), somText(in.amount)); },
                            QStringLiteral("acc-return-submit"));
        };
        out.push_back(accountableReturn);

        // A handover the cashier accepts into a cashbox, counted as recorded: once per handover.
        Kind handoverAccept = packKind("handover accept", QStringLiteral("zevardor"));
        handoverAccept.prepare = [](ModelApi &api) {
            // The right is added in both places: the frame's list for everybody and the API's own
            // extra permissions. `prepare` has to run before the form is opened, as the form needs
            // the right.
            api.frame().grantedToAll.append(QStringLiteral("accounting.handover.accept"));
            api.extraPermissions << QStringLiteral("accounting.handover.accept");
        };
        handoverAccept.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            demoPackSeed(api.frame());
            std::vector<std::pair<qint64, Money>> pending;
            std::vector<Money> seen;
            for (const CashHandover &h : api.frame().pack.handovers.raw(orv::test::raw())) {
                // Told apart by their amounts: one handover of each amount.
                if (!h.pending() || std::find(seen.begin(), seen.end(), h.amount) != seen.end())
                    continue;
                seen.push_back(h.amount);
                pending.emplace_back(h.id, h.amount);
            }
            return fromRecords(rng, tag, std::move(pending));
        };
        handoverAccept.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            std::optional<CashHandover> handover;
            // The handover is read at the opening and copied, so the dialog gets its present
            // state, and the copy does not depend on the list staying unchanged while the dialog
            // is open.
            for (const CashHandover &h : dynamic_cast<ModelApi &>(*p.services.api).frame().pack.handovers.raw(orv::test::raw()))
                if (h.id == in.record)
                    handover = h;
            if (!handover)
                return std::nullopt;
            spawn(showHandoverAcceptDialog(p.root, p.services, *handover, {}), "handover accept");
            // Nothing is typed: the counted sum stays as the form presets it, equal to the
            // recorded one, and the button alone makes the write.
            return packForm([](PackForm &) {}, QStringLiteral("ho-accept-submit"));
        };
        handoverAccept.identify = [](const Intent &in, const QString &body) {
            // The quotes belong to the search, because the amount goes as a JSON string. Without
            // them 500 would also be found inside 1500.
            return body.contains(QLatin1Char('"') + in.amount.toDecimalString() + QLatin1Char('"'));
        };
        handoverAccept.serverRefusesRepeat = true;
        out.push_back(handoverAccept);

        // Cash a customer handed over, recorded from the pack's form.
        Kind handover = packKind("handover", QStringLiteral("zevardor"));
        handover.prepare = [](ModelApi &api) {
            // As for accepting, the right is added to the frame and to the API's extra
            // permissions, here for recording a handover.
            api.frame().grantedToAll.append(QStringLiteral("accounting.handover.create"));
            api.extraPermissions << QStringLiteral("accounting.handover.create");
        };
        handover.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<qint64> customers;
            // The record is the customer who hands over the cash. With fewer customers than
            // intents the same one comes up again, which is no conflict, since each handover is a
            // new record.
            for (const Counterparty &c : api.frame().ledger.customers)
                customers.push_back(c.id);
            std::shuffle(customers.begin(), customers.end(), rng);
            std::vector<Intent> out = amounts(rng, tag, 1000, 9000);
            for (std::size_t k = 0; k < out.size() && !customers.empty(); ++k)
                out[k].record = customers[k % customers.size()];
            return out;
        };
        handover.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            spawn(showHandoverRecordDialog(p.root, p.services, {}), "handover");
            const Counterparty *c = ledgerOf(p).customer(in.record);
            const QString name = c ? c->name : QString();
            return packForm(
                [&](PackForm &f) {
                    // The name from the ledger drives the search and the id decides the match.
                    // Picking comes first, so that the form has its customer before the amount is
                    // judged.
                    pickCounterparty(&f, QStringLiteral("ho-customer"), name, in.record);
                    typeKey(&f, QStringLiteral("ho-amount"), somText(in.amount));
                    typeKey(&f, QStringLiteral("ho-comment"), in.text());
                },
                QStringLiteral("ho-record-submit"));
        };
        out.push_back(handover);

        // A netting of a customer's debt against the same party's supplier debt.
        Kind netting = packKind("netting", QStringLiteral("zevardor"));
        // A smaller range than elsewhere: three intents add up to at most 899 + 898 + 897 = 2694
        // som. All of them may draw on the same party's debts, and a netting cannot exceed either
        // side.
        netting.intents = [](ModelApi &, std::mt19937_64 &rng, int &tag) { return amounts(rng, tag, 100, 900); };
        netting.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            spawn(showNettingDialog(p.root, p.services, std::nullopt), "netting");
            return packForm(
                [&](PackForm &f) {
                    QWidget *candidate = nullptr;
                    seen(
                        [&] {
                            // The candidates are loaded from the server and each row has a key
                            // ending in its own id, so they are found by the common start of the
                            // key. The last visible one is taken. The wait is needed because the
                            // form stands before its list does.
                            for (QWidget *w : f.findChildren<QWidget *>())
                                if (w->objectName().startsWith(QStringLiteral("net-cand-")) && w->isVisible())
                                    candidate = w;
                            return candidate != nullptr;
                        });
                    // The party has to be chosen before the amount is typed, as the amount belongs
                    // to that party's debts. If no candidate came, the press is given null and
                    // does nothing.
                    press(candidate);
                    settle();
                    typeKey(&f, QStringLiteral("net-amount"), somText(in.amount));
                    typeKey(&f, QStringLiteral("net-reason"), in.text() + QStringLiteral(" hisob"));
                },
                QStringLiteral("net-submit"));
        };
        out.push_back(netting);

        // A new recurring expense template.
        Kind tpl = packKind("template", QStringLiteral("zevardor"));
        tpl.intents = [](ModelApi &, std::mt19937_64 &rng, int &tag) { return amounts(rng, tag, 1000, 9000); };
        tpl.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            std::vector<Category> categories;
            for (const Category &c : ledgerOf(p).categories)
                if (c.direction == Direction::Outflow && c.isActive)
                    categories.push_back(c);
            spawn(showExpenseTemplateDialog(p.root, p.services, categories, std::nullopt), "template");
            return packForm(
                [&](PackForm &f) {
                    // The tag is put into the name as well as the description, so two templates of
                    // one sequence differ even where only the name is compared or shown.
                    typeKey(&f, QStringLiteral("tpl-name"), QStringLiteral("Ijara ") + in.text());
                    // Takes whichever category the form lists first. The list passed in holds only
                    // active outgoing ones, so any entry is fit for an expense template.
                    chooseIndex(f.findChild<QComboBox *>(QStringLiteral("tpl-category")), 0);
                    typeKey(&f, QStringLiteral("tpl-amount"), somText(in.amount));
                    typeKey(&f, QStringLiteral("tpl-desc"), in.text());
                },
                QStringLiteral("tpl-submit"));
        };
        out.push_back(tpl);

        // One salary of a month paid through the batch: checked first, then paid.
        Kind batch = dialogKind("pay batch", QStringLiteral("zevardor"));
        // A salary that can be paid in part on its own can be paid through the batch too, so the
        // draw is shared. The record is the payroll row's id.
        batch.intents = salaryPay.intents;
        batch.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            int year = 0;
            int month = 0;
            // The batch dialog opens for a month, so the month of the chosen salary has to be
            // found first. It stays 0 and 0 when the row is not in the books.
            for (const FakePayroll &r : ledgerOf(p).payroll)
                if (r.id == in.record) {
                    year = r.year;
                    month = r.month;
                }
            spawn(showPayBatchDialog(p.root, p.services, year, month), "pay batch");
            QPointer<PayBatchDialog> d = waitFor<PayBatchDialog>();
            if (!d)
                return std::nullopt;
            // The rows are loaded after the dialog shows. The wait also ends when the dialog
            // disappears, hence the second null test.
            seen([&] { return !d || !d->rows().empty(); });
            if (!d)
                return std::nullopt;
            // Each row is set explicitly, on for the wanted salary and off for all others. The
            // dialog may come up with rows already ticked, and a batch paying them too would book
            // more than the intent.
            for (const PayrollRow &row : d->rows())
                d->toggle(row.salaryId, row.salaryId == in.record);
            d->setAmountText(in.record, somText(in.amount));
            settle();
            // The check is sent as a request of its own, and the pay button belongs to the view
            // that follows it. Only when that view is shown is the button looked up and the form
            // handed back, so the caller's press is the payment itself.
            press(d->findChild<QWidget *>(QStringLiteral("batch-preview")));
            seen([&] { return !d || d->view() == PayBatchDialog::View::Preview; });
            if (!d)
                return std::nullopt;
            Form f;
            f.surface = d.data();
            f.submit = d->findChild<QWidget *>(QStringLiteral("batch-pay"));
            return f;
        };
        batch.shown = [](const Form &f) {
            auto *d = qobject_cast<PayBatchDialog *>(f.surface.data());
            return d ? d->errorText() : QString();
        };
        // The dialog changes to its last view when the batch is paid, which tells success before
        // it is closed.
        batch.doneShown = [](const Form &f) {
            auto *d = qobject_cast<PayBatchDialog *>(f.surface.data());
            return d && d->view() == PayBatchDialog::View::Done;
        };
        batch.identify = [](const Intent &in, const QString &body) {
            // Both parts are needed: several intents may pay the same salary, and then only the
            // amount differs. The comma after the id keeps 12 from matching 123, and the quotes do
            // the same for the amount. The search relies on the body being written without spaces
            // after the colons.
            return body.contains(QStringLiteral("\"salary_id\":%1,").arg(in.record)) &&
                   body.contains(QLatin1Char('"') + in.amount.toDecimalString() + QLatin1Char('"'));
        };
        // The check carries the same salary and amount as the payment, so `identify` accepts both.
        // Without this test the check would be counted as a booking and each batch would look paid
        // twice.
        batch.counts = [](const QString &body) { return !body.contains(QStringLiteral("\"preview\":true")); };
        out.push_back(batch);

        // A new supplier registered from its page, under a key until a definite answer.
        Kind supplier;
        supplier.name = "supplier";
        supplier.login = QStringLiteral("zevardor");
        // The amounts serve only as a source of tags. The page has no amount field and the tag
        // travels in the supplier's name.
        supplier.intents = [](ModelApi &, std::mt19937_64 &rng, int &tag) { return amounts(rng, tag, 1000, 9000); };
        supplier.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            // The stack is cleared before the new page is pushed, so a form left over from an
            // earlier try cannot be mistaken for this one.
            p.stack->popToRoot();
            auto *page = new SupplierFormScreen(p.services);
            spawn(pushPage<Counterparty>(p.root, QStringLiteral("supplier"), page), "supplier form");
            QPointer<SupplierFormScreen> shown(page);
            settle();
            if (!shown)
                return std::nullopt;
            typeInto(shown->field(QStringLiteral("name")), QStringLiteral("Supplier ") + in.text());
            settle();
            Form f;
            f.surface = shown.data();
            f.submit = shown->findChild<QWidget *>(QStringLiteral("sf-save"));
            f.page = true;
            return f;
        };
        supplier.isOpen = [](const Form &f) { return f.surface && f.surface->isVisible(); };
        // This page is left by its own Cancel button and not through the stack, so the route a
        // user takes here is covered as well. A page that is gone gives null, which `press`
        // ignores.
        supplier.closeByUser = [](Form &f) { press(f.surface ? f.surface->findChild<QWidget *>(QStringLiteral("sf-cancel")) : nullptr); };
        supplier.closeOutside = kinds_detail::closeOutside;
        supplier.shown = [](const Form &f) { return bannerText(f.surface, QStringLiteral("sf-error")); };
        // The default test would also accept the amount, which this request never holds, so the
        // tag in the name decides alone.
        supplier.identify = tagged;
        out.push_back(supplier);

        // A change of an employee's monthly salary, asked for from the salary settings: a request the
        // approver decides later, filed once under the panel's key.
        Kind salary = dialogKind("salary request", QStringLiteral("direktor"));
        salary.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            // Salaries are drawn from 1000000 to 8999999 som, figures of the size a monthly salary
            // has in these books, and distinct as everywhere.
            std::vector<Intent> out = amounts(rng, tag, 1000000, 9000000);
            std::vector<qint64> staff;
            for (const EmployeeRef &e : api.frame().ledger.employees)
                if (e.status == QLatin1String("active"))
                    staff.push_back(e.id);
            std::shuffle(staff.begin(), staff.end(), rng);
            // One request per employee, unlike the payment kinds, where a record may come up
            // again. With two active employees and three intents the third is dropped, and with
            // none the list is empty.
            out.resize(std::min(out.size(), staff.size()));
            for (std::size_t k = 0; k < out.size(); ++k)
                out[k].record = staff[k];
            return out;
        };
        salary.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            p.stack->popToRoot();
            auto *panel = new SalarySettingsPanel(p.services, in.record);
            spawn(pushPage<bool>(p.root, QStringLiteral("salary"), panel), "salary settings");
            QPointer<SalarySettingsPanel> shown(panel);
            QWidget *edit = nullptr;
            // The edit button appears once the settings are loaded. The assignment inside the
            // condition keeps the button found at the last look. The wait ends as well when the
            // panel is gone, which is why both are tested afterwards.
            seen([&] {
                return !shown || ((edit = shown->findChild<QWidget *>(QStringLiteral("salary-settings-edit"))) &&
                                  edit->isVisible());
            });
            if (!shown || !edit)
                return std::nullopt;
            press(edit);
            settle();
            // The kind of salary is chosen before the amount, because the amount field belongs to
            // the monthly kind. Each press is followed by `settle`, since the panel redraws itself
            // and the next widget may not exist before that.
            press(shown->findChild<QWidget *>(QStringLiteral("salary-type-monthly")));
            settle();
            typeKey(shown, QStringLiteral("salary-amount"), somText(in.amount));
            settle();
            Form f;
            f.surface = shown.data();
            f.submit = shown->findChild<QWidget *>(QStringLiteral("salary-settings-save"));
            f.page = true;
            return f;
        };
        // The same test as the default. Leaving by `escape` also works as inherited, since the
        // form is marked as a page and goes through the stack.
        salary.isOpen = [](const Form &f) { return f.surface && f.surface->isVisible(); };
        salary.shown = [](const Form &f) {
            auto *panel = qobject_cast<SalarySettingsPanel *>(f.surface.data());
            return panel ? panel->errorText() : QString();
        };
        salary.doneShown = [](const Form &f) {
            auto *panel = qobject_cast<SalarySettingsPanel *>(f.surface.data());
            // All three signs are needed: the send button was pressed, the panel reports the
            // request as sent and it has left editing. A panel that is not being edited could
            // otherwise pass for done before anything was asked for.
            return f.pressed && panel && panel->wasSent() && !panel->isEditing();
        };
        // The amount goes as a JSON number of soʻm with its tiyin.
        salary.identify = [](const Intent &in, const QString &body) {
            static const QRegularExpression amount(QStringLiteral(R"("base_salary"\s*:\s*(\d+)(?:\.(\d*))?)"));
            const QRegularExpressionMatch m = amount.match(body);
            // The whole part must equal the typed figure and the fraction may hold zeros only. For
            // 1500000 both "1500000" and "1500000.00" match. "1500000.50" does not, as one zero is
            // fewer than its two digits, and neither does "15000000". A missing fraction is an
            // empty text and passes with zero of zero.
            return m.hasMatch() && m.captured(1) == somText(in.amount) && m.captured(2).count(QLatin1Char('0')) == m.captured(2).size();
        };
        salary.closesWhenDone = false;
        out.push_back(salary);

        // A bonus on a month's salary, asked for from its payroll row: a second one would pay it twice.
        Kind bonus = dialogKind("bonus request", QStringLiteral("direktor"));
        bonus.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<Intent> out = amounts(rng, tag, 100000, 900000);
            std::vector<qint64> rows;
            // Any payroll row will do, whatever its state. As for the salary request, each intent
            // has a row of its own and intents beyond the number of rows are dropped, because a
            // second bonus on one row would be a different case.
            for (const FakePayroll &row : api.frame().ledger.payroll)
                rows.push_back(row.id);
            std::shuffle(rows.begin(), rows.end(), rng);
            out.resize(std::min(out.size(), rows.size()));
            for (std::size_t k = 0; k < out.size(); ++k)
                out[k].record = rows[k];
            return out;
        };
        bonus.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            p.stack->popToRoot();
            PayrollRow row;
            // The page takes a row as the payroll list would pass it, so one is put together from
            // the ledger. It is built at the opening and shows the status the salary has by then.
            // An unknown employee leaves that part of the row empty.
            for (const FakePayroll &r : ledgerOf(p).payroll)
                if (r.id == in.record) {
                    row.salaryId = r.id;
                    row.year = r.year;
                    row.month = r.month;
                    row.salaryStatus = r.status;
                    if (const EmployeeRef *e = ledgerOf(p).employee(r.empId))
                        row.employee = *e;
                }
            auto *page = new SalaryBonusScreen(p.services, row);
            spawn(pushPage<bool>(p.root, QStringLiteral("bonus"), page), "bonus");
            QPointer<SalaryBonusScreen> shown(page);
            seen([&] { return !shown || shown->isVisible(); });
            if (!shown)
                return std::nullopt;
            settle();
            // The amount is the only thing typed, so the request is recognised by it. The page
            // keeps the default of closing when the write went through, and so has no `doneShown`.
            typeInto(shown->bonusField()->edit(), somText(in.amount));
            settle();
            Form f;
            f.surface = shown.data();
            f.submit = shown->findChild<QWidget *>(QStringLiteral("salary-bonus-save"));
            f.page = true;
            return f;
        };
        bonus.isOpen = [](const Form &f) { return f.surface && f.surface->isVisible(); };
        bonus.shown = [](const Form &f) {
            auto *page = qobject_cast<SalaryBonusScreen *>(f.surface.data());
            return page ? page->errorText() : QString();
        };
        out.push_back(bonus);

        // A new category from the settings section: a card of a register, sent once and never keyed.
        Kind category = dialogKind("category", QStringLiteral("direktor"));
        // Only the tags are used: a category has no amount, and its name carries the mark.
        category.intents = [](ModelApi &, std::mt19937_64 &rng, int &tag) { return amounts(rng, tag, 1000, 9000); };
        category.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            p.stack->popToRoot();
            auto *section = new CategoriesSection(p.services);
            spawn(pushPage<bool>(p.root, QStringLiteral("categories"), section), "categories");
            QPointer<CategoriesSection> shown(section);
            settle();
            QWidget *add = nullptr;
            // The section builds its buttons after it has loaded. Should the button not come,
            // `add` stays null, the press does nothing and the wait for the editor ends empty.
            seen([&] { return shown && (add = shown->findChild<QWidget *>(QStringLiteral("category-add"))) && add->isVisible(); });
            press(add);
            QPointer<CategoryEditor> d = waitFor<CategoryEditor>();
            if (!d)
                return std::nullopt;
            typeInto(d->nameField(), QStringLiteral("Category ") + in.text());
            settle();
            Form f;
            // The editor is the form, not the section under it, so the dialog defaults for
            // visibility and Escape apply.
            f.surface = d.data();
            f.submit = d->findChild<QWidget *>(QStringLiteral("category-save"));
            return f;
        };
        category.shown = [](const Form &f) {
            auto *d = qobject_cast<CategoryEditor *>(f.surface.data());
            return d ? d->error() : QString();
        };
        category.identify = tagged;
        // With no key the server cannot recognise a repeat, so a second send after a lost answer
        // would make a second category. The caller has to treat this kind apart from the keyed
        // ones for that reason.
        category.keyless = true;
        out.push_back(category);

        // An order's debt spread over a schedule, saved as the plan's new version.
        Kind plan;
        plan.name = "instalments";
        plan.login = QStringLiteral("direktor");
        plan.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<std::pair<qint64, Money>> orders;
            for (const FakeOrder &o : api.frame().ledger.orders)
                if (o.open() >= Money::som(10000))
                    orders.emplace_back(o.id, o.open());
            return fromRecords(rng, tag, std::move(orders));
        };
        plan.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            p.stack->popToRoot();
            QString number;
            QString customer;
            // The number and the customer's name only head the page. The order itself is found by
            // its id, so they may stay empty when the books lack them.
            for (const FakeOrder &o : ledgerOf(p).orders)
                if (o.id == in.record) {
                    number = o.number;
                    if (const Counterparty *c = ledgerOf(p).customer(o.custId))
                        customer = c->name;
                }
            auto *page = new InstallmentsScreen(p.services, in.record, number, customer, nullptr);
            spawn(pushPage<bool>(p.root, number, page), "instalments");
            QPointer<InstallmentsScreen> shown(page);
            QWidget *edit = nullptr;
            // The plan has to be loaded before it can be edited, and the edit button is shown only
            // then.
            seen([&] { return !shown || ((edit = shown->findChild<QWidget *>(QStringLiteral("inst-edit"))) && edit->isVisible()); });
            if (!shown || !edit)
                return std::nullopt;
            press(edit);
            settle();
            // The count comes before the press on split, which reads it. Two parts are the
            // smallest real schedule, and the split fills in the rows that the save needs.
            typeKey(shown, QStringLiteral("inst-count"), QStringLiteral("2"));
            press(shown->findChild<QWidget *>(QStringLiteral("inst-split")));
            settle();
            // Typed last, since splitting redraws the form. The reason is the only field that
            // carries the tag.
            typeKey(shown, QStringLiteral("inst-reason"), in.text() + QStringLiteral(" reja"));
            settle();
            Form f;
            f.surface = shown.data();
            f.submit = shown->findChild<QWidget *>(QStringLiteral("inst-save"));
            f.page = true;
            return f;
        };
        plan.isOpen = [](const Form &f) { return f.surface && f.surface->isVisible(); };
        plan.closeByUser = escape;
        plan.closeOutside = kinds_detail::closeOutside;
        plan.shown = [](const Form &f) {
            auto *page = qobject_cast<InstallmentsScreen *>(f.surface.data());
            return page ? page->errorText() : QString();
        };
        plan.doneShown = [](const Form &f) {
            auto *page = qobject_cast<InstallmentsScreen *>(f.surface.data());
            // The page shows the plan both before and after the edit, so a page out of editing
            // proves nothing by itself. The press must have happened and the write must have ended
            // as well.
            return f.pressed && page && !page->isEditing() && !page->write()->isBusy();
        };
        // The tag in the reason decides. The amounts in the request are the parts of the debt, not
        // the whole that the intent holds.
        plan.identify = tagged;
        plan.closesWhenDone = false;
        out.push_back(plan);

        // Money sent to a cashier's card from the cashier screen, under the screen's own key.
        Kind cashier;
        cashier.name = "cashier transfer";
        cashier.login = QStringLiteral("zevardor");
        cashier.intents = [](ModelApi &, std::mt19937_64 &rng, int &tag) { return amounts(rng, tag, 1000, 9000); };
        cashier.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            p.stack->popToRoot();
            auto *page = new CashierTransfersScreen(p.services);
            spawn(pushPage<bool>(p.root, QStringLiteral("cashier"), page), "cashier transfers");
            QPointer<CashierTransfersScreen> shown(page);
            // The source accounts come from the server, so the page is awaited until it has loaded
            // them. The list walked below would be empty before that.
            seen([&] { return !shown || !shown->isLoading(); });
            if (!shown)
                return std::nullopt;
            settle();
            // The user picks a bank account the money can leave from.
            for (int k = 0; k < int(shown->sources().size()); ++k) {
                const std::optional<AccountRef> ref = AccountRef::parseKey(shown->sources()[std::size_t(k)].first);
                const auto bank = ref ? ledgerOf(p).banks(orv::test::raw()).find(ref->id) : ledgerOf(p).banks(orv::test::raw()).end();
                // The first bank account that is allowed to pay. The key of a source is parsed and
                // may turn out not to be an account at all, in which case the end of the list
                // stands in for the bank and the test fails. The position in `sources` is used as
                // the position in the drop-down, so both must keep the same order.
                if (ref && ref->type == AccountType::Bank && bank != ledgerOf(p).banks(orv::test::raw()).end() && bank->second.canPay) {
                    chooseIndex(shown->findChild<QComboBox *>(QStringLiteral("ct-from")), k);
                    break;
                }
            }
            settle();
            typeKey(shown, QStringLiteral("ct-amount"), somText(in.amount));
            typeKey(shown, QStringLiteral("ct-comment"), in.text());
            Form f;
            f.surface = shown.data();
            f.submit = shown->findChild<QWidget *>(QStringLiteral("ct-send"));
            f.page = true;
            return f;
        };
        cashier.isOpen = [](const Form &f) { return f.surface && f.surface->isVisible(); };
        cashier.closeByUser = escape;
        cashier.closeOutside = kinds_detail::closeOutside;
        cashier.shown = [](const Form &f) {
            // One notice serves for both errors and success, so this may also return the text of a
            // transfer that went through. `doneShown` tells them apart.
            auto *notice = f.surface ? f.surface->findChild<QWidget *>(QStringLiteral("ct-notice")) : nullptr;
            return notice && notice->isVisible() ? notice->property("text").toString() : QString();
        };
        cashier.doneShown = [](const Form &f) {
            auto *notice = f.surface ? f.surface->findChild<QWidget *>(QStringLiteral("ct-notice")) : nullptr;
            if (!f.pressed || !notice || !notice->isVisible())
                return false;
            const QString text = notice->property("text").toString();
            // Compared with the translated text of the success message, so it holds in whichever
            // language the program runs. The tests above rule out a notice that is hidden or was
            // there before the button was pressed.
            return text == orv::tr("ct.sent");
        };
        cashier.identify = tagged;
        cashier.closesWhenDone = false;
        out.push_back(cashier);

        // A reconciliation act with a customer over this year, saved with its PDF.
        Kind act;
        act.name = "recon act";
        act.login = QStringLiteral("zevardor");
        act.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            std::vector<std::pair<qint64, Money>> customers;
            for (const Counterparty &c : api.frame().ledger.customers)
                customers.emplace_back(c.id, Money::som(1000 + c.id));
            return fromRecords(rng, tag, std::move(customers));
        };
        act.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            p.stack->popToRoot();
            const Counterparty *c = ledgerOf(p).customer(in.record);
            auto *page = new ReconActScreen(p.services, QStringLiteral("customer"), in.record, c ? c->name : QString());
            spawn(pushPage<bool>(p.root, QStringLiteral("act"), page), "recon act");
            QPointer<ReconActScreen> shown(page);
            // Saving needs the act worked out for the period, so the wait runs until a preview is
            // there and no other is being made. The page starts that by itself when it opens.
            seen([&] { return !shown || (shown->act() && !shown->isPreviewing()); });
            if (!shown)
                return std::nullopt;
            settle();
            Form f;
            f.surface = shown.data();
            f.submit = shown->findChild<QWidget *>(QStringLiteral("act-save-pdf"));
            f.page = true;
            return f;
        };
        act.isOpen = [](const Form &f) { return f.surface && f.surface->isVisible(); };
        act.shown = [](const Form &f) {
            auto *banner = f.surface ? f.surface->findChild<InfoBanner *>(QStringLiteral("act-write-end")) : nullptr;
            return banner && banner->isVisible() ? banner->text() : QString();
        };
        act.closeByUser = escape;
        act.closeOutside = kinds_detail::closeOutside;
        act.doneShown = [](const Form &f) {
            auto *page = qobject_cast<ReconActScreen *>(f.surface.data());
            // A preview has no id, and an act has one once it is saved. The page must also have
            // finished saving, since the PDF comes as part of the same action.
            return page && page->act() && page->act()->id && !page->isSaving();
        };
        act.identify = [](const Intent &in, const QString &body) {
            // The comma after the number keeps customer 12 from matching 123. The search needs the
            // compact form of the JSON, with no space after the colon.
            return body.contains(QStringLiteral("\"id\":%1,").arg(in.record));
        };
        act.closesWhenDone = false;
        out.push_back(act);

        // A referral reward paid out from its page.
        Kind payout = dialogKind("referral payout", QStringLiteral("zevardor"));
        payout.intents = [](ModelApi &api, std::mt19937_64 &rng, int &tag) {
            // The referral part of the demo is created on demand and has to exist before its
            // rewards are read.
            ensureDemoReferral(api.frame());
            std::vector<qint64> owed;
            for (const Json &r : api.frame().features->referral.rewards) {
                const Json &status = jr::at(r, "status");
                const Json &mode = jr::at(r, "mode");
                const std::optional<Money> remaining = jr::mn(jr::at(r, "remaining_amount"));
                // Rewards are kept as raw JSON, so each value is read through the rule helpers and
                // an unreadable remainder counts as none. Only approved rewards qualify, and those
                // paid with the salary are left out because they are not settled from this page.
                // 30000 som covers three partial payouts on one reward.
                if (status == Json("approved") && mode != Json("payroll_bonus") && remaining &&
                    *remaining >= Money::som(30000))
                    owed.push_back(jr::i(jr::at(r, "id")));
            }
            std::shuffle(owed.begin(), owed.end(), rng);
            std::vector<Intent> out = amounts(rng, tag, 1000, 9000);
            for (std::size_t k = 0; k < out.size() && !owed.empty(); ++k)
                out[k].record = owed[k % owed.size()];
            return out;
        };
        payout.open = [](Program &p, const Intent &in) -> std::optional<Form> {
            p.stack->popToRoot();
            auto *page = new RewardDetailScreen(p.services, in.record);
            spawn(pushPage<bool>(p.root, QStringLiteral("reward"), page), "reward");
            QPointer<RewardDetailScreen> shown(page);
            QWidget *settleButton = nullptr;
            // The button is drawn only when the reward is loaded and can be settled. The wait
            // gives up when the page is gone or the program falls idle without it.
            seen([&] { return !shown || ((settleButton = shown->findChild<QWidget *>(QStringLiteral("reward-settle"))) && settleButton->isVisible()); });
            if (!shown || !settleButton)
                return std::nullopt;
            press(settleButton);
            QPointer<SettleRewardDialog> d = waitFor<SettleRewardDialog>();
            if (!d)
                return std::nullopt;
            // An account is pressed only when the dialog has not chosen one itself, as pressing a
            // chosen card could change the choice. The first card is as good as any other here.
            if (!d->picker()->selected() && !d->picker()->cards().empty())
                press(d->picker()->cards().front());
            typeInto(d->amountField()->edit(), somText(in.amount));
            typeKey(d, QStringLiteral("settle-comment"), in.text());
            settle();
            Form f;
            f.surface = d.data();
            f.submit = d->submitButton();
            return f;
        };
        payout.shown = [](const Form &f) {
            auto *d = qobject_cast<SettleRewardDialog *>(f.surface.data());
            return d ? d->errorText() : QString();
        };
        out.push_back(payout);

        // The writes a server may keep for a second person's approval or the owner's phone, by the forms
        // that send them. The cashier transfer's server answers only with the phone.
        for (Kind &k : out) {
            const QString name = QString::fromLatin1(k.name);
            if (name == u"cashier transfer")
                k.holds = {Hold::Phone};
            else if (QStringList{QStringLiteral("transfer"), QStringLiteral("money in"), QStringLiteral("money out"),
                                 QStringLiteral("owner money"), QStringLiteral("money draft"), QStringLiteral("refund"),
                                 QStringLiteral("new expense"), QStringLiteral("expense pay"), QStringLiteral("salary pay"),
                                 QStringLiteral("advance return"), QStringLiteral("advance give"),
                                 QStringLiteral("accountable advance"), QStringLiteral("accountable return"),
                                 QStringLiteral("handover"), QStringLiteral("netting"), QStringLiteral("template"),
                                 QStringLiteral("pay batch"), QStringLiteral("referral payout")}
                         .contains(name))
                k.holds = {Hold::Approval, Hold::Phone};
        }
        return out;
    }();
    // A reference to the static list, in the order the kinds were pushed. It stays valid for the
    // whole run, so callers may keep pointers to single kinds.
    return all;
}

} // namespace exactly_once_test
