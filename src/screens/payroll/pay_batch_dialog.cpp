/*
 * Drives a batch salary payment from loading the rows to showing the outcome. showPayBatchDialog()
 * gathers rows and accounts, opens the dialog and reads its outcome after it closes. Inside the
 * dialog the setters change the selection, amounts, account and method. check() and pay() both go
 * through run(), which validates, sends by a KeyedWrite and stores the answer in m_preview or
 * m_final. Those two members alone decide which view() is current, and render() rebuilds the body
 * from them. So state must be changed first and render() called afterwards.
 */
#include "screens/payroll/pay_batch_dialog.h"

#include "api/api_error.h"
#include "api/enum_codes.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "money/money_input.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/own_accounts.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orv {

namespace {

// The switch has no default, so compilers that warn about unhandled enum values can point here
// when a status is added; the last return covers a value outside the enum.
Tone batchStatusTone(PayrollPayStatus s)
{
    switch (s) {
    case PayrollPayStatus::Unpaid:
        return Tone::Neutral;
    case PayrollPayStatus::Partial:
        return Tone::Warning;
    case PayrollPayStatus::Paid:
        return Tone::Success;
    case PayrollPayStatus::OverpaidAdvance:
        return Tone::Violet;
    }
    return Tone::Neutral;
}

// Prefers the first account that is not cash, in list order, and takes a cash account only when
// there is nothing else: cash, bank A, bank B gives bank A, while a single cash account gives that
// one. An empty list gives no account, which run() later reports as an error.
std::optional<Account> firstBatchAccount(const std::vector<Account> &accounts)
{
    for (const Account &a : accounts)
        if (!a.isCash())
            return a;
    if (!accounts.empty())
        return accounts.front();
    return std::nullopt;
}

// Expects content with its layout already filled in, because QScrollArea needs the layout in place
// before setWidget(). The scroll area then owns content.
QScrollArea *batchScroll(QWidget *content)
{
    auto *scroll = lay::scrollArea();
    // The list stands on the dialog's own white, not on the scroll area's window colour.
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Pal::white());
    for (QWidget *w : {static_cast<QWidget *>(scroll->viewport()), content}) {
        w->setPalette(white);
        w->setAutoFillBackground(true);
    }
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// The order in the body matters: the selection, the amounts and the account come first, then the
// widgets that render() touches, then m_opening, then the first render().
PayBatchDialog::PayBatchDialog(QWidget *context, Services &services, int year, int month,
                               std::vector<PayrollRow> rows, std::vector<Account> accounts)
    : GuardedDialog(context, orv::tr("b.pay.batch.title", {{"month", Fmt::monthYear(year, month)}}),
                    services.session ? &services.session->drafts() : nullptr, QStringLiteral("payroll.batch"))
    , m_services(services)
    , m_year(year)
    , m_month(month)
    , m_rows(std::move(rows))
    , m_accounts(std::move(accounts))
    , m_checkWrite(new KeyedWrite(services, this))
    , m_payWrite(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("batch-dialog"));
    // Every row starts ticked with its remaining sum as the amount. A row without a remaining sum
    // starts from a default Money, so the user has to type an amount or untick it before run()
    // lets the batch through.
    for (const PayrollRow &r : m_rows) {
        m_selected.insert(r.salaryId);
        m_amountText[r.salaryId] = MoneyInputFormatter::textOf(r.remaining.value_or(Money()));
    }
    m_account = firstBatchAccount(m_accounts);

    m_body = new QWidget;
    // The fixed size keeps the dialog from jumping when render() swaps the form for a result.
    m_body->setFixedSize(860, 560);
    m_bodyColumn = lay::column(m_body);
    content()->addWidget(m_body);
    m_errorBanner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_errorBanner->setObjectName(QStringLiteral("batch-error"));
    m_errorBanner->hide();
    content()->addWidget(m_errorBanner);

    m_cancel = Btn::secondary(orv::tr("btn.cancel"), {.key = QStringLiteral("batch-cancel"),
                                                      .onPressed = [this] { closeGuarded(); }});
    m_back = Btn::secondary(orv::tr("btn.back"), {.key = QStringLiteral("batch-back"), .onPressed = [this] { back(); }});
    m_check = Btn::primary(orv::tr("b.pay.batch.check"), {.key = QStringLiteral("batch-preview"),
                                                          .onPressed = [this] { check(); }});
    // The label stays empty here because it carries a count that is known only after the check;
    // render() sets it.
    m_pay = Btn::primary(QString(), {.key = QStringLiteral("batch-pay"), .onPressed = [this] { pay(); }});
    m_close = Btn::primary(orv::tr("btn.close"), {.key = QStringLiteral("batch-close"), .onPressed = [this] { finish(); }});
    addAction(m_cancel);
    addAction(m_back);
    addAction(m_check);
    addAction(m_pay);
    addAction(m_close);
    // Taken before render(), since the fields built there may report their first text through
    // setAmountText(), and noteChange() must already have the opening state to compare with.
    m_opening = payloadOf(items());
    render();
}

// Compares payloads rather than counting edits, so only what would be sent matters: changing the
// amount of an unticked row leaves the form clean, and ticking a row off and on again does too.
void PayBatchDialog::noteChange()
{
    // Widgets that report their first value, or a change that is undone, leave the form clean.
    if (payloadOf(items()) == m_opening) {
        // Clean again; the key stays marked while the dialog is open.
        dirt().clear();
        dirt().hold();
    } else {
        dirt().mark();
    }
}

PayBatchDialog::~PayBatchDialog() = default;

// The view is derived, not stored. m_final is tested first because m_preview stays set after a
// payment, and the reverse order would keep showing the preview.
PayBatchDialog::View PayBatchDialog::view() const
{
    if (m_final)
        return View::Done;
    if (m_preview)
        return View::Preview;
    return View::Form;
}

// Walks m_rows rather than the selection, so the lines keep the order of the list however the user
// ticked them, and equal choices give equal payloads. A ticked row whose text is missing or cannot
// be parsed still yields a line, with a default Money, so run() can refuse it instead of silently
// leaving that employee out.
std::vector<PayBatchLine> PayBatchDialog::items() const
{
    std::vector<PayBatchLine> out;
    for (const PayrollRow &r : m_rows) {
        if (!m_selected.count(r.salaryId))
            continue;
        const auto it = m_amountText.find(r.salaryId);
        const std::optional<Money> amount =
            it == m_amountText.end() ? std::nullopt : MoneyInputFormatter::parse(it->second);
        out.push_back({r.salaryId, amount.value_or(Money())});
    }
    return out;
}

// Computed anew from items() on each call, so it follows the current ticks and texts; an amount
// that cannot be parsed adds nothing.
Money PayBatchDialog::total() const
{
    Money sum;
    for (const PayBatchLine &line : items())
        sum += line.amount;
    return sum;
}

// A cash account overrides the method without changing m_method, so going from a card payment to a
// cash account and back to a bank account finds Card still chosen.
PayMethod PayBatchDialog::effectiveMethod() const
{
    return m_account && m_account->isCash() ? PayMethod::Cash : m_method;
}

// Builds the text that identifies a batch, both for noteChange() and for KeyedWrite::send(). With
// salaries 7 and 9 ticked it is the account key, then the method code, then 7=amount and 9=amount,
// joined by bars. Year and month are left out because they stay fixed while the dialog lives. A
// new input that changes what is sent belongs in here, or a change to it would go unnoticed.
QString PayBatchDialog::payloadOf(const std::vector<PayBatchLine> &lines) const
{
    QString text = m_account ? m_account->ref.key() : QString();
    // The size is passed along with the pointer because a view need not end in a null character.
    text += u'|' + QString::fromLatin1(codeView(effectiveMethod()).data(), qsizetype(codeView(effectiveMethod()).size()));
    for (const PayBatchLine &line : lines)
        text += u'|' + QString::number(line.salaryId) + u'=' + line.amount.toDecimalString();
    return text;
}

// Covers both writes, so a check and a payment cannot be started over each other.
bool PayBatchDialog::isBusy() const
{
    return m_checkWrite->isBusy() || m_payWrite->isBusy();
}

bool PayBatchDialog::isLocked() const
{
    return m_payWrite->isLocked();
}

bool PayBatchDialog::frozen() const
{
    return m_checkWrite->inputsLocked() || m_payWrite->inputsLocked();
}

const KeyedWrite &PayBatchDialog::previewWrite() const
{
    return *m_checkWrite;
}

const KeyedWrite &PayBatchDialog::payWrite() const
{
    return *m_payWrite;
}

// Updates the counters in place. A full render() would rebuild the list under the user's click and
// lose its scroll position.
void PayBatchDialog::toggle(qint64 salaryId, bool on)
{
    if (frozen() || view() != View::Form)
        return;
    if (on)
        m_selected.insert(salaryId);
    else
        m_selected.erase(salaryId);
    noteChange();
    refreshCounts();
}

// Anything short of a full selection becomes full: with 1 of 3 rows ticked the first call ticks
// all 3 and the next one clears them. render() is needed here because each row's box has to show
// its new state.
void PayBatchDialog::toggleAll()
{
    if (frozen() || view() != View::Form)
        return;
    if (m_selected.size() == m_rows.size()) {
        m_selected.clear();
    } else {
        for (const PayrollRow &r : m_rows)
            m_selected.insert(r.salaryId);
    }
    noteChange();
    render();
}

// Keeps the raw text, even for an unticked row, so ticking the row again brings the typed amount
// back. Parsing waits until items(). As in toggle(), there is no render(), which would replace the
// field being typed in.
void PayBatchDialog::setAmountText(qint64 salaryId, const QString &text)
{
    if (frozen() || view() != View::Form)
        return;
    m_amountText[salaryId] = text;
    noteChange();
    refreshCounts();
}

// Needs a full render() because the method tabs exist only for an account that is not cash.
void PayBatchDialog::chooseAccount(const Account &account)
{
    if (frozen() || view() != View::Form)
        return;
    m_account = account;
    noteChange();
    render();
}

void PayBatchDialog::chooseMethod(PayMethod method)
{
    if (frozen() || view() != View::Form)
        return;
    m_method = method;
    noteChange();
    render();
}

void PayBatchDialog::check()
{
    // A check whose answer was lost goes again as it was: the inputs are frozen until then.
    if (isBusy() || view() != View::Form)
        return;
    spawn(run(true), "check a batch payment");
}

void PayBatchDialog::pay()
{
    // The view test comes before the dereference: View::Preview implies that m_preview holds a
    // value. A check in which no line passed leaves nothing to pay.
    if (isBusy() || view() != View::Preview || m_preview->ok <= 0)
        return;
    spawn(run(false), "pay a batch of salaries");
}

void PayBatchDialog::back()
{
    // After a lost answer the batch may have been paid: what was sent stays on screen until it is
    // sent again and answered.
    if (isBusy() || view() != View::Preview || isLocked())
        return;
    // Without m_preview, view() falls back to the form, which is rebuilt from the ticks and
    // amounts that were kept.
    m_preview.reset();
    m_error.reset();
    render();
}

void PayBatchDialog::finish()
{
    if (view() != View::Done)
        return;
    // Set before closing, because showPayBatchDialog() reads result() as soon as the dialog is
    // closed.
    m_result = true;
    closeSaved(QDialog::Accepted);
}

// Serves both the check and the payment; they differ in the KeyedWrite used, in the command
// attached and in where the answer goes. Each end either closes the dialog or finishes with a
// render(), except when the dialog is gone or the write was skipped.
QCoro::Task<> PayBatchDialog::run(bool preview)
{
    // One snapshot serves the validation, the payload, the request and the lines stored beside the
    // result, so that result is shown against what was really sent.
    const std::vector<PayBatchLine> lines = items();
    std::optional<QString> error;
    // The first problem found wins and nothing is sent: no account, then no ticked row, then an
    // amount that is not positive. Text that cannot be parsed ends up in the last case. Past this
    // block m_account is known to hold a value.
    if (!m_account)
        error = ApiError::knownMessages().value(QStringLiteral("ACCOUNT_REQUIRED")).value_or(QStringLiteral("ACCOUNT_REQUIRED"));
    else if (lines.empty())
        error = orv::tr("b.pay.batch.pickOne");
    else
        for (const PayBatchLine &line : lines)
            if (!line.amount.isPositive()) {
                error = orv::tr("form.amount.positive");
                break;
            }
    if (error) {
        m_error = error;
        render();
        co_return;
    }
    // The dialog can be destroyed while the answer is awaited. Everything the request needs is
    // therefore copied into locals, and self is tested before any member is touched again.
    QPointer<PayBatchDialog> self(this);
    OrvApi *api = m_services.api;
    const int year = m_year;
    const int month = m_month;
    const AccountRef account = m_account->ref;
    const QDate today = kitEnvOf(m_services).todayDate();
    const std::optional<PayMethod> method = effectiveMethod();
    std::optional<PendingCommand> command;
    // Only the payment carries a command, with the same month, account, date, method and lines as
    // the request; a check leaves it empty.
    if (!preview) {
        command.emplace();
        command->op = QStringLiteral("payroll.pay_batch");
        command->title = orv::tr("b.pay.batch.pending", {{"month", Fmt::monthYear(year, month)},
                                                         {"n", QString::number(lines.size())}});
        // Nothing suspends between the snapshot and this call, so total() still matches lines.
        command->amount = total();
        Json args = Json::object();
        args["month"] = Fmt::isoMonth(year, month).toStdString();
        args["account"] = account.key().toStdString();
        args["date"] = Fmt::iso(today).toStdString();
        args["method"] = std::string(codeView(*method));
        Json list = Json::array();
        for (const PayBatchLine &line : lines) {
            Json item = Json::object();
            item["salary_id"] = line.salaryId;
            item["amount"] = moneyToJson(line.amount);
            list.push_back(std::move(item));
        }
        args["items"] = std::move(list);
        command->args = std::move(args);
    }
    // Captures copies and not this, so the call does not depend on the dialog staying alive.
    // KeyedWrite supplies the key.
    auto call = [api, year, month, account, today, method, lines, preview](WriteKey key) {
        return api->payBatch(year, month, account, today, method, lines, preview, std::move(key));
    };
    KeyedWrite *write = preview ? m_checkWrite : m_payWrite;
    // A QCoro task starts running when it is created, so the send is under way before render()
    // below draws the buttons. Awaiting it in this same statement would leave the dialog undrawn
    // until the answer came.
    auto sending = write->send(payloadOf(lines), std::move(call), std::move(command));
    m_error.reset();
    render();
    WriteAnswer<PayBatchResult> answer = co_await std::move(sending);
    // self has to be tested first, since m_preview, m_error and the rest are gone with the dialog.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    if (answer.end == WriteEnd::Done && preview) {
        // Setting m_preview is what moves the dialog on to View::Preview at the final render().
        m_preview = std::move(*answer.value);
        m_previewSent = lines;
    } else if (answer.end == WriteEnd::Done) {
        // The batch is paid, so closing must no longer ask about unsaved changes. m_preview may
        // stay, because view() looks at m_final first.
        dirt().clear();
        m_final = std::move(*answer.value);
        m_finalSent = lines;
    } else if (answer.end == WriteEnd::Approval) {
        // Stored before closing so the opener can fetch it through pending(). The dialog closes as
        // rejected and m_result stays false, since nothing was paid yet.
        m_pending = std::make_shared<PendingApproval>(*answer.approval);
        closeSaved(QDialog::Rejected);
        co_return;
    } else if (answer.end == WriteEnd::PhoneConfirm) {
        // Taken, to be paid once the owner's phone confirms: left open, the dialog would pay the batch
        // again under a new key.
        QWidget *context = opener() ? opener() : host();
        // From here on only locals are used: context was read while the dialog was still open, and
        // answer lives in the coroutine's own frame.
        closeSaved(QDialog::Rejected);
        answer.followPhone(context);
        co_return;
    } else {
        // The view does not change on an error, so the message appears over the same form or
        // preview and the user can send from there again.
        m_error = answer.text();
    }
    render();
}

void PayBatchDialog::refreshCounts()
{
    // The three pointers are null outside the form view, hence the separate tests.
    if (m_all) {
        const bool all = !m_rows.empty() && m_selected.size() == m_rows.size();
        // 2 of 5 ticked rows show as partially checked, 5 of 5 as checked. setCheckState() does
        // not emit clicked(), so this update does not loop back into toggleAll().
        m_all->setCheckState(all ? Qt::Checked : m_selected.empty() ? Qt::Unchecked : Qt::PartiallyChecked);
    }
    if (m_selectedText)
        m_selectedText->setText(orv::tr("b.pay.batch.selected", {{"selected", QString::number(m_selected.size())},
                                                                 {"total", QString::number(m_rows.size())}}));
    if (m_totalText)
        m_totalText->setMoney(total());
}

// Rebuilds the whole body and brings the action buttons in line with the current state. Call it
// after a change of view, account, method or busy state; for ticks and amounts refreshCounts() is
// enough.
void PayBatchDialog::render()
{
    // Cleared before the body is emptied, so that refreshCounts() cannot reach widgets of the old
    // form. formView() sets them again.
    m_all = nullptr;
    m_selectedText = nullptr;
    m_totalText = nullptr;
    lay::clear(m_bodyColumn, {.detach = true});
    const View v = view();
    if (v == View::Form)
        m_bodyColumn->addWidget(formView(), 1);
    else if (v == View::Preview)
        m_bodyColumn->addWidget(resultView(*m_preview, true), 1);
    else
        m_bodyColumn->addWidget(resultView(*m_final, false), 1);

    m_errorBanner->setText(m_error.value_or(QString()));
    m_errorBanner->setVisible(m_error.has_value());
    m_cancel->setVisible(v != View::Done);
    const bool busy = isBusy();
    m_cancel->setEnabled(!busy);
    m_back->setVisible(v == View::Preview);
    // Back is also off while the payment is locked, matching the test in back().
    m_back->setEnabled(!busy && !isLocked());
    m_check->setVisible(v == View::Form);
    m_check->setBusy(busy);
    m_pay->setVisible(v == View::Preview);
    // setBusy sets the enabled state too: the pay button's own rule comes after it.
    m_pay->setBusy(busy);
    if (m_preview) {
        // Counts the lines the check accepted, not the ticked ones: 5 ticked with 2 failing gives
        // 3.
        m_pay->setLabel(orv::tr("b.pay.batch.pay", {{"n", QString::number(m_preview->ok)}}));
        m_pay->setEnabled(m_preview->ok > 0 && !busy);
    }
    m_close->setVisible(v == View::Done);
}

// Builds the form from the members alone, so nothing the user entered is lost when render()
// replaces it. Its callbacks lead back to the public setters, which apply the frozen() and view()
// tests.
QWidget *PayBatchDialog::formView()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("batch-form"));
    auto *column = lay::column(box, Space::kL);
    std::optional<AccountRef> chosen;
    if (m_account)
        chosen = m_account->ref;
    auto *picker = new AccountPicker(m_accounts, chosen, [this](const Account &a) { chooseAccount(a); });
    picker->setObjectName(QStringLiteral("batch-account"));
    column->addWidget(new FieldBox(orv::tr("form.account"), picker, true));
    if (m_account && !m_account->isCash()) {
        std::vector<std::pair<PayMethod, QString>> methods;
        // Cash is not offered, because effectiveMethod() picks it from the account.
        for (PayMethod m : {PayMethod::Bank, PayMethod::Card, PayMethod::Click})
            methods.emplace_back(m, orv::tr(std::string("method.") + std::string(codeView(m))));
        auto *tabs = new SegmentTabs<PayMethod>(methods, m_method, [this](const PayMethod &m) { chooseMethod(m); }, true);
        tabs->setObjectName(QStringLiteral("batch-method"));
        auto *row = new QWidget;
        auto *line = lay::row(row);
        line->addWidget(tabs);
        line->addStretch(1);
        column->addWidget(new FieldBox(orv::tr("form.method"), row));
    }
    auto *head = new QWidget;
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(Space::kXs, 0, Space::kXs, 0);
    m_all = new QCheckBox;
    m_all->setObjectName(QStringLiteral("batch-all"));
    m_all->setTristate(true);
    // The box shows the state of the selection; a click toggles it through toggleAll.
    connect(m_all, &QCheckBox::clicked, this, [this] { toggleAll(); });
    headRow->addWidget(m_all);
    m_selectedText = new TextLine(QString(), Tx::bodyStrong());
    m_selectedText->setObjectName(QStringLiteral("batch-selected"));
    headRow->addWidget(m_selectedText, 1);
    headRow->addWidget(new TextLine(orv::tr("b.pay.batch.total") + QStringLiteral(": "), Tx::bodyMuted()));
    m_totalText = new MoneyText(total(), {.style = Tx::moneyStrong(), .currency = true});
    m_totalText->setObjectName(QStringLiteral("batch-total"));
    headRow->addWidget(m_totalText);
    column->addWidget(head);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, Space::kM, 0);
    rows->setSpacing(Space::kXxs);
    for (const PayrollRow &r : m_rows) {
        // Copied so that the lambdas below hold the id itself and not a reference to the loop's
        // row.
        const qint64 id = r.salaryId;
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("batch-row-") + QString::number(id));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(Space::kXs, Space::kXxs, Space::kXs, Space::kXxs);
        h->setSpacing(10);
        auto *tick = new QCheckBox;
        tick->setObjectName(QStringLiteral("batch-") + QString::number(id));
        // Set before the connect, so that building a ticked row does not call toggle().
        tick->setChecked(m_selected.count(id) > 0);
        connect(tick, &QCheckBox::toggled, this, [this, id](bool on) { toggle(id, on); });
        h->addWidget(tick);
        // Empty parts are skipped, so an employee with only a department gets no stray separator.
        QStringList sub;
        if (!r.employee.position.isEmpty())
            sub << r.employee.position;
        if (!r.employee.department.isEmpty())
            sub << r.employee.department;
        h->addWidget(new TwoLine(r.employee.name, sub.join(QStringLiteral(" · ")), Tx::cell(), true), 1);
        h->addWidget(new StatusPill(orv::tr(std::string("paystatus.") + std::string(codeView(r.paymentStatus))),
                                    batchStatusTone(r.paymentStatus), false, true));
        auto *rest = new MoneyText(r.remaining.value_or(Money()), {.muted = true});
        rest->setFixedWidth(130);
        h->addWidget(rest);
        auto *field = new MoneyField({.onChanged = [this, id](const QString &text) { setAmountText(id, text); }});
        field->setObjectName(QStringLiteral("batch-amount-") + QString::number(id));
        field->setText(m_amountText[id]);
        field->setFixedWidth(170);
        h->addWidget(field);
        rows->addWidget(line);
    }
    rows->addStretch(1);
    column->addWidget(batchScroll(list), 1);
    // Runs last because the selection text was created empty and the header box has no state yet.
    refreshCounts();
    return box;
}

// Shows a check and a finished payment in the same layout; preview selects the texts, the object
// names and the list of sent lines.
QWidget *PayBatchDialog::resultView(const PayBatchResult &result, bool preview)
{
    auto *box = new QWidget;
    box->setObjectName(preview ? QStringLiteral("batch-preview-view") : QStringLiteral("batch-done-view"));
    auto *column = lay::column(box, Space::kM);
    // Stays empty when no line failed. The summary may then end in the blank left by its
    // placeholder, which trimmed() removes below.
    QString failed;
    if (result.failed > 0)
        failed = orv::tr(preview ? "b.pay.batch.preview.failed" : "b.pay.batch.done.failed",
                         {{"n", QString::number(result.failed)}});
    const QString summary = orv::tr(preview ? "b.pay.batch.preview" : "b.pay.batch.done",
                                    {{"ok", QString::number(result.ok)},
                                     {"amount", Fmt::som(result.amount)},
                                     {"failed", failed}});
    auto *banner = new InfoBanner(summary.trimmed(), result.failed > 0 ? Tone::Warning : Tone::Success,
                                  preview ? Glyph::TableChart : Glyph::CheckCircle);
    banner->setObjectName(QStringLiteral("batch-summary"));
    column->addWidget(banner);
    for (const QString &code : result.warnings) {
        auto *w = new InfoBanner(batchWarningText(code), Tone::Warning, Glyph::WarningTriangle);
        w->setObjectName(QStringLiteral("batch-warning-") + code);
        column->addWidget(w);
    }
    // Takes the lines stored with the answer and not items(), so the amounts belong to the send
    // that this result answers.
    const std::vector<PayBatchLine> &sent = preview ? m_previewSent : m_finalSent;
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, Space::kM, 0);
    rows->setSpacing(Space::kXxs);
    for (const PayBatchItem &item : result.items) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("batch-result-") + QString::number(item.salaryId));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(4, 3, 4, 3);
        h->setSpacing(10);
        auto *mark = new TextLine(item.ok ? QStringLiteral("✓") : QStringLiteral("✕"),
                                  Tx::bodyStrong().withColor(item.ok ? toneStrong(Tone::Success) : Pal::danger()));
        mark->setFixedWidth(18);
        h->addWidget(mark, 0, Qt::AlignTop);
        // Fallback for an id that matches no loaded row: salary 42 would read #42.
        QString name = QStringLiteral("#") + QString::number(item.salaryId);
        for (const PayrollRow &r : m_rows)
            if (r.salaryId == item.salaryId) {
                name = r.employee.name;
                break;
            }
        auto *texts = new QWidget;
        auto *v = lay::column(texts, 1);
        v->addWidget(new TextLine(name, Tx::bodyStrong()));
        if (!item.ok) {
            auto *why = new TextLine(batchFailureReason(item), Tx::caption().withColor(Pal::negativeText()));
            why->setObjectName(QStringLiteral("batch-reason-") + QString::number(item.salaryId));
            v->addWidget(why);
        }
        h->addWidget(texts, 1);
        auto *amount = new MoneyText(batchLineAmount(result, item, sent, preview), {.style = Tx::money()});
        amount->setObjectName(QStringLiteral("batch-result-amount-") + QString::number(item.salaryId));
        amount->setFixedWidth(150);
        h->addWidget(amount);
        rows->addWidget(line);
    }
    rows->addStretch(1);
    column->addWidget(batchScroll(list), 1);
    return box;
}

QCoro::Task<bool> showPayBatchDialog(QWidget *context, Services &services, int year, int month)
{
    // The context widget may be destroyed during any of the awaits below, so it is tested again
    // after them.
    QPointer<QWidget> ctx(context);
    OrvApi *api = services.api;
    // The accounts load while the rows are read; both are awaited before anything is decided.
    QCoro::Task<OwnAccounts> accountsTask = loadOwnAccounts(*api);
    std::vector<PayrollRow> rows;
    std::exception_ptr failure;
    try {
        // The page count is unknown until the first answer, so it starts at 1 and is updated after
        // each page. If the first answer makes it 3, pages 2 and 3 follow; if it makes it 14,
        // reading stops after page 10.
        int pages = 1;
        for (int page = 1; page <= pages && page <= 10; ++page) {
            ListQuery q(page, 100);
            q.filters.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid,partial"));
            const Paged<PayrollRow> answer = co_await api->payrollMonth(year, month, q);
            // canPay() is applied on top of the status filter in the query, so a row can come back
            // from the server and still be left out.
            for (const PayrollRow &r : answer.rows)
                if (r.canPay())
                    rows.push_back(r);
            pages = batchPageCount(answer.total, answer.perPage);
        }
    } catch (...) {
        // Kept rather than handled here: co_await is not allowed inside a catch block, and the
        // accounts task still has to be awaited.
        failure = std::current_exception();
    }
    OwnAccounts own;
    try {
        own = co_await std::move(accountsTask);
    } catch (...) {
        // The earlier failure of the rows takes precedence, so the user sees one message.
        if (!failure)
            failure = std::current_exception();
    }
    if (!ctx)
        co_return false;
    if (failure) {
        Toast::error(ctx, failure);
        co_return false;
    }
    if (rows.empty()) {
        Toast::show(ctx, orv::tr("b.pay.batch.none"), Tone::Info);
        co_return false;
    }
    // Without a session the default capabilities decide which accounts can be chosen.
    const Capabilities caps = services.session ? services.session->caps() : Capabilities();
    auto dialog = std::make_unique<PayBatchDialog>(ctx, services, year, month, std::move(rows),
                                                   selectableAccounts(caps, own.cashboxes, own.banks, false));
    // The unique_ptr in this coroutine keeps the dialog alive after it closes, so pending() and
    // result() can still be read.
    co_await showGuardedDialog(dialog.get());
    if (dialog->pending() && ctx)
        showApprovalSent(ctx, *dialog->pending());
    // Stays false after a cancel, an approval or a phone confirmation, since only finish() sets
    // it.
    co_return dialog->result();
}

} // namespace orv
