/*
 * Sends money from a chosen bank account to a cashier and lists the transfers with their status.
 * The constructor builds the widgets and draws them once, then a zero timer starts init(), which
 * fills the source accounts and awaits load() for the list. A send passes from send(), which
 * checks the input, to runSend(), which writes it through the screen's KeyedWrite and reloads the
 * list on success. The methods change the members first and then call render(), or renderForm()
 * when the list is unaffected, so the widgets follow m_sending, m_loading, m_notice and the state
 * of the write key.
 */
#include "screens/cashier/cashier_transfers_screen.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/models/accounts.h"
#include "api/models/capabilities.h"
#include "api/models/cashier.h"
#include "api/models/session.h"
#include "api/orv_api.h"
#include "l10n/l10n.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"
#include "widgets/loading_box.h"
#include "widgets/page_header.h"
#include "widgets/panel.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace orv {

namespace {

// A JSON null becomes a null QString, so callers can cover both a null and an empty text with one
// isEmpty() test.
QString transferField(const Json &t, const char *key)
{
    const Json &v = jr::at(t, key);
    return v.is_null() ? QString() : jr::textForm(v);
}

// Inserts spaces from the right, so positions still to be visited do not shift: 1234567 has 7
// digits, gets a space at 4 and then at 1, and becomes "1 234 567". With 123456 the loop stops at
// 0, which avoids a leading space. The sign is put back last so it does not count as a digit.
// Negating n needs a value above the smallest qint64; amountText() ensures that by its clamp.
QString groupedBySpace(qint64 n)
{
    const bool negative = n < 0;
    QString digits = QString::number(negative ? -n : n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, u' ');
    return negative ? QStringLiteral("-") + digits : digits;
}

// Signed out there is nothing to ask: the list shows its error as for a failed answer.
QCoro::Task<CashierTransferList> fetchTransfers(OrvApi *api)
{
    // In a coroutine the throw is stored in the returned task, so it reaches whoever awaits the
    // task and not the code that merely calls this function.
    if (!api->token() || api->token()->isEmpty())
        throw std::runtime_error("signed out");
    co_return co_await api->cashierTransfers();
}

} // namespace

// Accepts the amount as a JSON number or as text and rounds it to whole units, halves away from
// zero: "1234.5" gives "1 235". Null, other JSON types and text that does not parse give "0".
QString CashierTransfersScreen::amountText(const Json &value)
{
    double x = 0;
    if (value.is_number()) {
        x = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        const double parsed = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            x = parsed;
    }
    // Keeps the cast to qint64 in range. The limit also lies below 2^53 (about 9.007e15), up to
    // which a double holds whole numbers exactly.
    x = std::clamp(x, -9.0e15, 9.0e15);
    return groupedBySpace(qint64(std::round(x)));
}

// Null and unparsable times both show as a dash, so a table cell is not left blank.
QString CashierTransfersScreen::timeText(const Json &value)
{
    if (value.is_null())
        return QStringLiteral("—");
    const auto t = Fmt::parseDate(jr::textForm(value));
    return t ? Fmt::dateTime(*t) : QStringLiteral("—");
}

CashierTransfersScreen::CashierTransfersScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("cashier-transfers"));
    QVBoxLayout *column = lay::page(this);
    column->addWidget(new PageHeader(orv::tr("ct.title"), orv::tr("ct.sub"),
                                     {new IconBtn(Glyph::Refresh, orv::tr("ct.refresh"),
                                                  {.key = QStringLiteral("ct-refresh"), .onPressed = [this] { reload(); }})}));

    auto *form = new QWidget;
    auto *flow = new FlowLayout(form, 12, 12);
    m_from = new QComboBox;
    m_from->setObjectName(QStringLiteral("ct-from"));
    m_from->setFixedWidth(300);
    // activated fires for a choice by the user, not for setCurrentIndex(), so the rebuild in
    // render() does not come back here. The index is a position in m_sources, which works because
    // render() adds the items in that same order.
    connect(m_from, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(m_sources.size()))
            chooseSource(m_sources[index].first);
    });
    auto *fromBox = new FieldBox(orv::tr("ct.from"), m_from);
    flow->addWidget(fromBox);
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("ct-amount"));
    m_amount->setFixedWidth(200);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Spaces are allowed so that a grouped amount such as "1 250 000" can be typed; send() drops
    // them before parsing.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), m_amount));
    flow->addWidget(new FieldBox(orv::tr("ct.amount"), m_amount));
    m_comment = new QLineEdit;
    m_comment->setObjectName(QStringLiteral("ct-comment"));
    m_comment->setFixedWidth(340);
    m_comment->setMaxLength(200);
    flow->addWidget(new FieldBox(orv::tr("ct.comment"), m_comment));
    m_send = Btn::primary(orv::tr("ct.send"), {.icon = Glyph::ArrowForward, .key = QStringLiteral("ct-send"),
                                               .onPressed = [this] { send(); }});
    // The button stands on the fields' line, under their labels.
    auto *sendBox = new QWidget;
    auto *sendColumn = lay::column(sendBox);
    sendColumn->addStretch(1);
    QHBoxLayout *buttons = lay::row(sendColumn, Space::kM);
    buttons->addWidget(m_send);
    // Shown while a transfer waits for the owner's phone: it leaves that one waiting and starts another.
    m_new = Btn::secondary(orv::tr("ct.new"), {.key = QStringLiteral("ct-new"), .onPressed = [this] { startNew(); }});
    buttons->addWidget(m_new);
    // The box takes the height of a labelled field, and the stretch above the buttons pushes them
    // to its bottom edge.
    sendBox->setFixedHeight(fromBox->sizeHint().height());
    flow->addWidget(sendBox);
    m_noticeLine = new PlainLabel(QString(), Tx::bodyStrong());
    m_noticeLine->setObjectName(QStringLiteral("ct-notice"));
    flow->addWidget(m_noticeLine);
    auto *formPanel = new Panel(form, QMargins(20, 16, 20, 16));
    column->addWidget(formPanel);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new TextLine(orv::tr("ct.list"), Tx::panelTitle()));
    m_pendingPill = new StatusPill(QString(), Tone::Warning, false, true);
    m_pendingPill->setObjectName(QStringLiteral("ct-pending"));
    heading->addWidget(m_pendingPill);
    heading->addStretch(1);
    column->addLayout(heading);

    auto *listBox = new QWidget;
    m_listColumn = lay::column(listBox);
    column->addWidget(new Panel(listBox));
    column->addStretch(1);
    // Needs the widgets and m_listColumn created above, since render() uses them without null
    // checks.
    render();
    // Starts after control returns to the event loop, so whoever creates the screen can connect to
    // settled() first. With this as the context object, the call is dropped if the screen is
    // destroyed before then.
    QTimer::singleShot(0, this, [this] { spawn(init(), "start the cashier transfers"); });
}

CashierTransfersScreen::~CashierTransfersScreen() = default;

// Creates the KeyedWrite on first use and returns null while there is no session, so callers must
// check the result. Scope and key keeping are set here, before a caller can send with it.
KeyedWrite *CashierTransfersScreen::write()
{
    if (!m_write && m_services.session) {
        m_write = new KeyedWrite(m_services, this);
        // A transfer whose answer was lost stays held beyond this screen, and the key is kept until the
        // server accepts a send: after a refusal and while the owner's phone confirms, the next send of
        // the form goes under the same key.
        m_write->setScope(QStringLiteral("cashier.transfer"));
        m_write->keepKey();
        // The lock follows the key: a status check that settles an unclear send frees the fields.
        connect(m_write, &KeyedWrite::changed, this, &CashierTransfersScreen::renderForm);
    }
    return m_write;
}

// Fills the source accounts once, then loads the list. The screen may be destroyed while the
// request runs, so self is checked after the wait, before members are touched.
QCoro::Task<> CashierTransfersScreen::init()
{
    QPointer<CashierTransfersScreen> self(this);
    OrvApi *api = m_services.api;
    std::vector<std::pair<QString, QString>> choices;
    try {
        const std::vector<Account> banks = co_await api->bankAccounts();
        if (!self)
            co_return;
        const Capabilities caps = m_services.session ? m_services.session->caps() : Capabilities();
        const std::optional<FirmInfo> firm = m_services.session ? m_services.session->firm() : std::nullopt;
        for (const Account &a : banks) {
            // An account without a currency counts as UZS: "" and "uzs" pass, "USD" is skipped.
            const bool uzs = a.currency.trimmed().isEmpty() || a.currency.toUpper() == QLatin1String("UZS");
            if (!a.isActive || !uzs || !a.canPay)
                continue;
            if (caps.security.walletAccountId && *caps.security.walletAccountId == a.ref.id)
                continue;
            if (firm && !firm->ownsAccount(a.ref))
                continue;
            choices.emplace_back(a.ref.key(), a.ref.name);
        }
    } catch (const std::exception &) {
        // Without accounts the screen still works as a list; a send then stops at the request to
        // choose an account.
        choices.clear();
    }
    // Checked again because a failed request skips the check inside the try block.
    if (!self)
        co_return;
    m_sources = std::move(choices);
    // A sole account is chosen for the user. With several, m_source stays empty and the user has
    // to pick one before sending.
    if (m_sources.size() == 1)
        m_source = m_sources.front().first;
    render();
    co_await load();
}

void CashierTransfersScreen::reload()
{
    spawn(load(), "load the cashier transfers");
}

// A plain function that returns a task: the loading flag, the cleared error and the redraw take
// effect during the call, before an answer can arrive. The old rows and pending count stay in
// their members until a new answer replaces them.
QCoro::Task<> CashierTransfersScreen::load()
{
    // Not an AsyncView: a failed reload keeps the transfers that were shown, with the error beside
    // them, and the send form above stays usable meanwhile.
    m_loading = true;
    m_loadError.reset();
    render();
    // Only the newest load may change the screen.
    return m_loads.run([api = m_services.api] { return fetchTransfers(api); },
                       [this](CashierTransferList answer) {
                           m_transfers = std::move(answer.items);
                           // The count comes from the server's answer and is not derived from the
                           // rows.
                           m_pending = answer.pending;
                           m_loading = false;
                           render();
                           Q_EMIT settled();
                       },
                       [this](const std::exception_ptr &) {
                           m_loadError = orv::tr("ct.failed");
                           m_loading = false;
                           render();
                           Q_EMIT settled();
                       });
}

void CashierTransfersScreen::chooseSource(const QString &key)
{
    m_source = key;
    render();
}

void CashierTransfersScreen::startNew()
{
    KeyedWrite *keyed = write();
    // Only a transfer the server took and that waits for the phone is left for a new one: an unclear
    // send is settled first (it may have gone through).
    if (m_sending || !keyed || !keyed->isBound())
        return;
    // From here the next send is a separate transfer, no longer a repeat of the one waiting for
    // the phone.
    keyed->renewKey();
    m_amount->clear();
    m_comment->clear();
    m_notice.reset();
    renderForm();
}

// Validates on the client and reports a problem through m_notice without starting a request. The
// amount is rebuilt from its digits, so "1 250 000" becomes 1250000.
void CashierTransfersScreen::send()
{
    if (m_sending)
        return;
    QString digits;
    for (const QChar c : m_amount->text())
        if (c >= u'0' && c <= u'9')
            digits += c;
    bool ok = false;
    // Empty input leaves ok false, and "000" parses but yields 0; the check below turns both away.
    // Fifteen digits fit in a qint64, so the conversion cannot overflow.
    const qint64 amount = digits.isEmpty() ? 0 : digits.left(15).toLongLong(&ok);
    if (!m_source) {
        m_notice = orv::tr("ct.needAccount");
        render();
        return;
    }
    if (!ok || amount <= 0) {
        m_notice = orv::tr("ct.needAmount");
        render();
        return;
    }
    // The account, amount and comment are passed by value, so the coroutine keeps its own copies
    // while it is suspended.
    spawn(runSend(*m_source, amount, m_comment->text()), "send money to a cashier");
}

// Runs one send to its end. m_sending is set before the first wait, so a second press of the
// button returns early in send(). Afterwards there are three endings: no outcome leaves the fields
// as they are with a notice, a wait for the phone keeps the fields and the key, and a completed
// send renews the key, clears the form and reloads.
QCoro::Task<> CashierTransfersScreen::runSend(QString from, qint64 amount, QString comment)
{
    QPointer<CashierTransfersScreen> self(this);
    m_sending = true;
    m_notice.reset();
    render();
    OrvApi *api = m_services.api;
    std::optional<CashierSendOutcome> outcome;
    // The default text for the paths that give no answer: signed out, no session, or an exception
    // from the send.
    QString failure = orv::tr("ct.failed");
    QPointer<KeyedWrite> keyed(write());
    if (keyed && api->token() && !api->token()->isEmpty()) {
        CashierTransferDraft draft;
        draft.from = from;
        draft.amount = amount;
        draft.comment = comment.trimmed();
        // The separator keeps the fields apart: without it, account "A1" with 23 and account "A12"
        // with 3 would both start "A123". The trimmed comment is used, so a stray space at its end
        // does not make a different payload.
        const QString payload =
            draft.from + QChar(0x1F) + QString::number(draft.amount) + QChar(0x1F) + draft.comment;
        // Every transfer is held under the one scope of the screen: its amount tells it from another if
        // it is found booked.
        keyed->describe(orv::tr("ct.title"), Money::som(amount));
        try {
            auto sending =
                keyed->send(payload, [api, draft](WriteKey k) { return api->sendCashierTransfer(draft, std::move(k)); });
            const WriteAnswer<CashierSendOutcome> answer = co_await std::move(sending);
            if (answer.value) {
                outcome = answer.value;
            } else {
                // A lost answer, a transfer found booked or one queued for an approval is no failure:
                // the one text of the end says what became of it, and why the fields stay as sent.
                failure = answer.text();
                if (self)
                    answer.showApproval(this);
            }
        } catch (const std::exception &) {
        }
    }
    // The screen may have been closed during the send, in which case there is nothing left to
    // update. Past this point members can be used again.
    if (!self)
        co_return;
    // Must precede the redraws below, which would otherwise still show the form as sending and
    // locked.
    m_sending = false;
    if (!outcome) {
        if (failure.isEmpty())
            m_notice.reset();
        else
            m_notice = failure;
    } else if (*outcome == CashierSendOutcome::AwaitingPhone) {
        // The same request goes again after the confirmation: fields and key stay, the fields locked to
        // what waits for the phone until the user starts a new transfer.
        m_notice = orv::tr("ct.phone");
    } else {
        if (keyed)
            keyed->renewKey();
        m_amount->clear();
        m_comment->clear();
        m_notice = orv::tr("ct.sent");
        render();
        // Returns afterwards because load() draws the result and emits settled() itself; falling
        // through would emit it a second time.
        co_await load();
        co_return;
    }
    render();
    Q_EMIT settled();
}

// Redraws the form without touching the account list or the table. It reads m_write directly
// rather than through write(), so drawing does not create the KeyedWrite.
void CashierTransfersScreen::renderForm()
{
    // A send runs, an unclear one holds the key, or one waits for the phone under it: the fields show
    // what went and cannot change.
    const bool locked = m_sending || (m_write && m_write->inputsLocked());
    m_from->setEnabled(!locked);
    m_amount->setEnabled(!locked);
    m_comment->setEnabled(!locked);
    m_send->setBusy(m_sending);
    m_send->setLabel(orv::tr(m_sending ? "ct.sending" : "ct.send"));
    m_new->setVisible(!m_sending && m_write && m_write->isBound());
    m_noticeLine->setText(m_notice.value_or(QString()));
    m_noticeLine->setVisible(m_notice.has_value());
}

// Redraws the whole screen from the members. The list content is a new widget on each call, so
// pointers to the old one must not be kept.
void CashierTransfersScreen::render()
{
    m_from->blockSignals(true);
    m_from->clear();
    int current = -1;
    for (int i = 0; i < int(m_sources.size()); ++i) {
        m_from->addItem(m_sources[i].second);
        if (m_source && m_sources[i].first == *m_source)
            current = i;
    }
    // Adding the first item to an empty combo box selects it. Setting the index explicitly
    // restores the real choice, or shows none with -1, so an account nobody picked does not look
    // chosen.
    m_from->setCurrentIndex(current);
    m_from->blockSignals(false);
    renderForm();
    m_pendingPill->setLabel(orv::tr("ct.pendingN", {{"n", QString::number(m_pending)}}));
    m_pendingPill->setVisible(m_pending > 0);

    if (m_listContent) {
        m_listColumn->removeWidget(m_listContent);
        // deleteLater() acts only once the event loop runs, so the old content is hidden now to
        // keep it from showing together with the new.
        m_listContent->hide();
        m_listContent->deleteLater();
        m_listContent = nullptr;
    }
    QWidget *content = nullptr;
    // The order decides what is seen: loading comes before an error, an error before the rows, and
    // the empty text appears only after a load without either.
    if (m_loading) {
        content = new LoadingBox(160);
    } else if (m_loadError) {
        auto *l = new PlainLabel(*m_loadError, Tx::body());
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(120);
        content = l;
    } else if (!m_transfers.empty()) {
        content = table();
    } else {
        auto *l = new PlainLabel(orv::tr("ct.empty"), Tx::bodyMuted());
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(120);
        content = l;
    }
    content->setObjectName(QStringLiteral("ct-list"));
    m_listContent = content;
    m_listColumn->addWidget(content);
}

// Builds the grid with headings in row 0 and transfers from row 1. The column numbers in the loop
// must match the order of heads, including column 1, whose heading and sums are both
// right-aligned.
QWidget *CashierTransfersScreen::table() const
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(Space::kXxl, Space::kL, Space::kXxl, Space::kL);
    grid->setHorizontalSpacing(Space::kXxl);
    grid->setVerticalSpacing(10);
    const char *heads[] = {"ct.col.date", "ct.col.sum", "ct.col.acc", "ct.col.status", "ct.col.who", "ct.col.note"};
    for (int c = 0; c < 6; ++c) {
        auto *h = new TextLine(orv::tr(heads[c]), Tx::columnHead());
        if (c == 1)
            h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(h, 0, c);
    }
    int row = 1;
    for (const Json &t : m_transfers) {
        const QString status = transferField(t, "status");
        grid->addWidget(new TextLine(timeText(jr::at(t, "created_at")), Tx::tnum(Tx::cell())), row, 0);
        auto *sum = new TextLine(amountText(jr::at(t, "amount")), Tx::tnum(Tx::moneyStrong()));
        sum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sum->setObjectName(QStringLiteral("ct-sum"));
        grid->addWidget(sum, row, 1);
        const QString from = transferField(t, "from_account");
        grid->addWidget(new TextLine(from.isEmpty() ? QStringLiteral("—") : from, Tx::cell()), row, 2);
        // A status other than accepted or rejected, including a null one, is shown as pending.
        StatusPill *pill = status == QLatin1String("accepted")   ? new StatusPill(orv::tr("ct.accepted"), Tone::Success, false, true)
                           : status == QLatin1String("rejected") ? new StatusPill(orv::tr("ct.rejected"), Tone::Danger, false, true)
                                                                 : new StatusPill(orv::tr("ct.pending"), Tone::Warning, false, true);
        grid->addWidget(pill, row, 3, Qt::AlignLeft | Qt::AlignVCenter);
        // Stays a dash until a transfer is decided. After that it joins name and time, with a dash
        // for whichever is absent, such as "— · —" when both are.
        QString who = QStringLiteral("—");
        if (status == QLatin1String("accepted") || status == QLatin1String("rejected")) {
            const bool accepted = status == QLatin1String("accepted");
            const QString name = transferField(t, accepted ? "accepted_by" : "rejected_by");
            who = (name.isEmpty() ? QStringLiteral("—") : name) + QStringLiteral(" · ") +
                  timeText(jr::at(t, accepted ? "accepted_at" : "rejected_at"));
        }
        grid->addWidget(new TextLine(who, Tx::cell()), row, 4);
        PlainLabel *note;
        // For a rejected transfer the reason and a hint take the place of the sender's comment.
        if (status == QLatin1String("rejected")) {
            note = new PlainLabel(orv::tr("ct.reason") + QStringLiteral(": ") + transferField(t, "reject_reason") +
                                      QStringLiteral(". ") + orv::tr("ct.rejectedHint"),
                                  Tx::caption().withColor(Pal::danger()));
        } else {
            note = new PlainLabel(transferField(t, "comment"), Tx::caption());
        }
        note->setMaximumHeight(36);
        grid->addWidget(note, row, 5);
        ++row;
    }
    // row is now one past the last transfer, so with three transfers the empty row 4 takes the
    // spare height and the others stay together at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(5, 1);
    grid->setColumnStretch(4, 1);
    return box;
}

} // namespace orv
