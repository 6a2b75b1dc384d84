// The advances tab of the payroll screen and its three writes: giving, returning and voiding an
// advance.
#include "api/api_error.h"
#include "api/enum_codes.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/expenses/pay_dialog.h"
#include "screens/kit_env_of.h"
#include "screens/payroll/advance_dialog.h"
#include "screens/payroll/payroll_rules.h"
#include "screens/payroll/payroll_screen.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/icon_btn.h"
#include "screens/keyed_write.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/reason_dialog.h"
#include "widgets/status_pill.h"
#include "widgets/toast.h"

#include <QHBoxLayout>

namespace orv {

// Builds the list page of the advances tab. The constructor puts the returned widget into the tab
// stack, and the page is bound to m_advancesController, which is how the give, return and void
// flows below reload the rows without touching the list widget itself.
QWidget *PayrollScreen::advancesTab()
{
    OrvApi *api = m_services.api;
    m_advancesList = new DataListPage<Advance>(
        kitEnvOf(m_services),
        [api](ListQuery q) { return api->advances(std::move(q)); },
        [this](const DataListPage<Advance>::PageRef &page) { return advanceColumns(page); },
        {.exportReport = QStringLiteral("advances"),
         .initial = ListQuery(1, 25),
         .period = PeriodPreset::Year,
         .filters = {{.key = QStringLiteral("status"),
                      .label = orv::tr("list.status"),
                      .options = {{QStringLiteral("active"), orv::tr("advance.status.active")},
                                  {QStringLiteral("voided"), orv::tr("advance.status.voided")}},
                      .allLabel = orv::tr("list.allStatuses"),
                      .width = 150}},
         .controller = &m_advancesController,
         .searchHint = orv::tr("b.pay.adv.search"),
         .showTotals = true,
         .sectionKeys = true,
         .key = QStringLiteral("advances"),
         .rowKey = [](const Advance &a) { return QStringLiteral("advance-row-") + QString::number(a.id); },
         // An advance given, returned or withheld by a payout moves what is open of it.
         .books = Book::Payroll});
    m_advancesList->setObjectName(QStringLiteral("payroll-advances"));
    return m_advancesList;
}

// The cell and total functions are kept by the columns and run after this call has returned, so
// whatever they need is captured by value: the page for the totals, and a copy of the advance for
// the buttons.
std::vector<Col<Advance>> PayrollScreen::advanceColumns(const DataListPage<Advance>::PageRef &page)
{
    std::vector<Col<Advance>> cols;
    cols.push_back({.title = orv::tr("advance.col.date"),
                    .cell = [](const Advance &a) { return cellText(Fmt::date(a.date), Tx::tnum(Tx::cell())); },
                    .width = 100});
    cols.push_back({.title = orv::tr("advance.col.number"),
                    .cell = [](const Advance &a) { return cellMuted(a.number()); },
                    .width = 90});
    cols.push_back({.title = orv::tr("payroll.col.employee"),
                    .cell = [](const Advance &a) {
                        return new TwoLine(oneLine(a.user.name),
                                           orv::tr("b.pay.adv.forMonth",
                                                   {{"month", Fmt::monthYear(a.periodYear, a.periodMonth)}}),
                                           Tx::cell(), true);
                    },
                    .flex = 4,
                    .names = true});
    // The key handed to totalCell names a total of the page, not a column title. The three money
    // columns use "amount", "allocated" and "open", so a renamed title changes nothing here, while
    // a renamed key would lose the total.
    cols.push_back({.title = orv::tr("exp.col.amount"),
                    .cell = [](const Advance &a) { return cellMoney(a.amount); },
                    .width = 124,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("amount"), grand); }});
    cols.push_back({.title = orv::tr("b.pay.adv.withheld"),
                    .cell = [](const Advance &a) { return cellMoney(a.allocated, {.muted = true}); },
                    .width = 180,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("allocated"), grand); }});
    // An advance with nothing left open gets the cell of a missing amount instead of a written
    // zero, so the rows that still wait for money stand out.
    cols.push_back({.title = orv::tr("advance.col.remaining"),
                    .cell = [](const Advance &a) {
                        return a.open.isZero() ? cellMoney(std::nullopt) : cellMoney(a.open);
                    },
                    .width = 124,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("open"), grand); }});
    // The account is optional: without one the first line is empty, and the payment method still
    // fills the second. The method's text key is put together from "method." and the code of the
    // enum value.
    cols.push_back({.title = orv::tr("advance.col.account"),
                    .cell = [](const Advance &a) {
                        return new TwoLine(a.account ? oneLine(a.account->name) : QString(),
                                           orv::tr(std::string("method.") + std::string(codeView(a.method))));
                    },
                    .flex = 2});
    cols.push_back({.title = orv::tr("list.status"),
                    .cell = [](const Advance &a) {
                        const StatusLook look = advanceStatus(a);
                        auto *box = new QWidget;
                        auto *row = lay::row(box);
                        auto *pill = new StatusPill(look.label, look.tone, false, true);
                        pill->setObjectName(QStringLiteral("advance-status-") + QString::number(a.id));
                        row->addWidget(pill);
                        row->addStretch(1);
                        return box;
                    },
                    .width = 130});
    // The right is read once while the columns are built, and each row's cell uses that value. A
    // change of rights shows in the rows when the columns are next built.
    const bool mayPay = canPay();
    cols.push_back({.title = QString(),
                    .cell = [this, mayPay](const Advance &a) -> QWidget * {
                        auto *box = new QWidget;
                        // Nothing can be returned or voided on such a row. The cell still hands
                        // back an empty box rather than a null pointer.
                        if (a.voided() || a.open.isZero())
                            return box;
                        auto *row = lay::row(box, Space::kXs);
                        row->addStretch(1);
                        // The row reference ends with this call, but the buttons are pressed
                        // later. Each handler therefore keeps its own copy, with the figures the
                        // row had when it was drawn.
                        const Advance copy = a;
                        const QString id = QString::number(a.id);
                        // Taking a return and voiding are both money moves: only for a payer.
                        if (!mayPay)
                            return box;
                        row->addWidget(Btn::ghost(orv::tr("advance.return"),
                                                  {.dense = true,
                                                   .key = QStringLiteral("advance-return-") + id,
                                                   .onPressed = [this, copy] { returnAdvance(copy); }}));
                        // The server refuses to void an advance partly returned or withheld from a salary
                        // ("allocated"): offered disabled, with the refusal's words.
                        const bool returned = a.returned.isPositive();
                        const bool withheld = a.allocated.isPositive();
                        // One text serves as the label of the button and as the reason it is
                        // disabled. When an advance was both returned in part and withheld, the
                        // return is the reason named, since it is tested first.
                        auto *voidBtn = new IconBtn(Glyph::Close,
                                                    orv::tr(returned   ? "b.pay.adv.hasReturns"
                                                            : withheld ? "c.err.ADVANCE_DEDUCTED"
                                                                       : "btn.storno"),
                                                    {.key = QStringLiteral("advance-void-") + id,
                                                     .onPressed = [this, copy] { voidAdvance(copy); }});
                        voidBtn->setEnabled(!returned && !withheld);
                        row->addWidget(voidBtn);
                        return box;
                    },
                    // Wide enough for the return button's longest label ("Принять возврат").
                    .width = 212,
                    .align = kAlignNumeric});
    return cols;
}

// The right is checked here as well, because the button and the shortcut were wired when the
// screen was built and this method relies on neither of them.
void PayrollScreen::giveAdvance()
{
    if (!canPay())
        return;
    spawn(runGiveAdvance(), "give an advance");
}

// Waits for the dialog, then reloads what a new advance can change: the list of advances, the
// month's salary rows, and the year strip with the tiles through loadMonths. A cancelled dialog
// reloads nothing.
QCoro::Task<> PayrollScreen::runGiveAdvance()
{
    // The screen can be closed while the dialog is awaited. After the await this pointer has to be
    // tested before any member is used.
    QPointer<PayrollScreen> self(this);
    const bool given = co_await showGiveAdvanceDialog(this, m_services);
    if (!self || !given)
        co_return;
    Toast::show(this, orv::tr("advance.given"));
    spawn(m_advancesController.refresh(), "refresh the advances");
    spawn(m_monthsController.refresh(), "refresh the payroll month");
    co_await loadMonths();
}

void PayrollScreen::returnAdvance(const Advance &advance)
{
    spawn(runReturnAdvance(advance), "take an advance back");
}

// The advance is taken by value so that the coroutine keeps its own copy across the await. A
// reference would point into the button's handler, which can go when the list is drawn again.
QCoro::Task<> PayrollScreen::runReturnAdvance(Advance advance)
{
    QPointer<PayrollScreen> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = advance.id;
    // For id 42 this gives "AVN-42". The same text goes into the title of the dialog and into the
    // title of the pending command.
    const QString number = QStringLiteral("AVN-") + QString::number(id);
    PayDialogArgs args;
    args.op = QStringLiteral("advance.return");
    args.recordId = id;
    args.commandTitle = orv::tr("b.pay.pending.advReturn", {{"number", number}});
    // What is still open is the most that can be taken back, as it stood when the row was drawn.
    args.maximum = advance.open;
    args.submit = payOperation(api, &OrvApi::returnAdvance);
    args.title = orv::tr("advance.return.title", {{"number", number}});
    args.amountLabel = orv::tr("b.pay.adv.returnedAmount");
    // Marks money coming in. Paying a salary uses the same dialog and leaves this field at its
    // default.
    args.incoming = true;
    // A dialog closed without an answer and an answer of false are treated alike: no toast and no
    // refresh.
    const std::optional<bool> done = co_await showPayDialog(this, m_services, std::move(args));
    if (!self || !done.value_or(false))
        co_return;
    Toast::show(this, orv::tr("advance.returned.done"));
    co_await m_advancesController.refresh();
}

// Stops an advance that has returns or is already voided before a reason is asked, whatever state
// the button was in.
void PayrollScreen::voidAdvance(const Advance &advance)
{
    if (advance.returned.isPositive() || advance.voided())
        return;
    spawn(runVoidAdvance(advance), "void an advance");
}

// Created at the first void and then kept, so asking for the reason and sending the request work
// on the same object, and later voids use it again.
KeyedWrite *PayrollScreen::voidWrite()
{
    if (!m_voidWrite)
        m_voidWrite = new KeyedWrite(m_services, this);
    return m_voidWrite;
}

// Asks for a reason, sends the void under a key and reports the answer. The screen can vanish
// during either wait, so it is tested after each one.
QCoro::Task<> PayrollScreen::runVoidAdvance(Advance advance)
{
    QPointer<PayrollScreen> self(this);
    const qint64 id = advance.id;
    // For id 42 the subject is "advance.void:42". It goes both to reasonFor and into the payload,
    // and the two must stay the same text for the question and the request to concern one
    // operation.
    const QString subject = QStringLiteral("advance.void:") + QString::number(id);
    KeyedWrite *write = voidWrite();
    auto asking = reasonFor(write, this, subject, orv::tr("b.pay.adv.void.title", {{"number", advance.number()}}),
                            orv::tr("b.pay.adv.void.text"), orv::tr("b.pay.adv.void"), true);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self || !reason)
        co_return;
    OrvApi *api = m_services.api;
    const QString why = *reason;
    // Captures the API, the id and the reason but not the screen, so the request does not depend
    // on the screen still being there. The key comes in as a parameter from the KeyedWrite that
    // makes the call.
    auto call = [api, id, why](WriteKey key) { return api->voidAdvance(id, std::move(key), why); };
    auto voiding = write->send(reasonPayload(subject, why), std::move(call));
    const WriteAnswer<Advance> answer = co_await std::move(voiding);
    if (!self)
        co_return;
    // The report runs for every outcome. The toast and the reload follow just for a finished
    // write, so after any other end the row stays as it was.
    answer.report(this);
    if (answer.end == WriteEnd::Done) {
        Toast::show(this, orv::tr("b.pay.adv.voided"));
        co_await m_advancesController.refresh();
    }
}

} // namespace orv
