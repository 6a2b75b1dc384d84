/*
 * Offers the contracts register and runs it: a button that exists only while the session's
 * capabilities enable contracts pushes the register's page, either for one customer or for all.
 * The page's list fetches through OrvApi::contracts and hands each page to summary() and
 * columns(); the summary's debt tile and state chips act back on the list by setting its payment
 * filter through m_controller. A row tap leads to the contract's payments. The PDF button starts a
 * coroutine that downloads, checks, saves and opens the file, with m_pdfInFlight holding the ids
 * of the rows being fetched.
 */
#include "screens/customers/contracts_screen.h"

#include "api/api_error.h"
#include "api/labels.h"
#include "api/models/capabilities.h"
#include "api/orv_api.h"
#include "platform/pdf_check.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/customers/contract_payments.h"
#include "screens/customers/customers_rules.h"
#include "screens/kit_env_of.h"
#include "screens/pack/pack_page.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/btn.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/kit_button.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/open_saved.h"
#include "widgets/panel.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <array>

namespace orv {

namespace {

// The order of the chips in the summary. The payment filter built in the ContractsScreen
// constructor lists the same four states in an order of its own, so a new state has to be added in
// both places.
constexpr std::array<ContractPaymentState, 4> kContractStates{
    ContractPaymentState::Paid, ContractPaymentState::Partial, ContractPaymentState::Unpaid,
    ContractPaymentState::Cancelled};

// A pill that applies its filter when pressed.
class ContractStateChip final : public KitButton
{
public:
    // An empty onPressed is accepted; the chip then shows its state and a press does nothing.
    ContractStateChip(const QString &text, Tone tone, std::function<void()> onPressed)
    {
        auto *row = lay::row(this);
        row->addWidget(new StatusPill(text, tone, true));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onPressed] {
            if (onPressed)
                onPressed();
        });
    }

protected:
    // The button paints nothing of its own, so only the pill inside it is seen.
    void paintEvent(QPaintEvent *) override {}
};

// The key becomes the pill's object name, not that of the box around it. The stretch takes the
// spare width, so the pill is not pulled across the whole cell.
QWidget *contractPillCell(StatusPill *pill, const QString &key)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    pill->setObjectName(key);
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

// Without a session the answer is a default Capabilities object, so callers need no null check of
// their own.
Capabilities contractCaps(const Services &services)
{
    return services.session ? services.session->caps() : Capabilities();
}

} // namespace

ContractsButton::ContractsButton(Services &services, ShellController *shell, std::optional<qint64> customerId,
                                 QString customerName, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_customerId(customerId)
    , m_customerName(std::move(customerName))
{
    // The layout has to be in place before sync() runs, because sync() adds the button through
    // layout().
    lay::row(this);
    // Capabilities can change while the button is on screen, so each change of the session is
    // checked again. With this as the context object, Qt drops the connection when the widget is
    // destroyed.
    if (services.session)
        connect(services.session, &SessionController::changed, this, &ContractsButton::sync);
    sync();
}

ContractsButton::~ContractsButton() = default;

void ContractsButton::sync()
{
    const bool on = contractCaps(m_services).enabled(QStringLiteral("contracts"));
    // Nothing is rebuilt when both the remembered answer and the presence of the button match the
    // capability. If contracts are enabled and the button stands, a session change about something
    // else leaves it untouched.
    if (on == m_offered && (m_button != nullptr) == on)
        return;
    m_offered = on;
    // Deleting the child also takes it out of the layout, and deleting null is harmless. The
    // pointer is cleared at once because the branch below may not set it again, and the next
    // sync() reads it.
    delete m_button;
    m_button = nullptr;
    if (on) {
        // The key tells the button for one customer from the one for the whole register; the press
        // handler is the same, since openContracts() passes on the customer id whether it is set
        // or not.
        m_button = Btn::secondary(orv::tr("contracts.open"),
                                  {.icon = Glyph::PdfDocument,
                                   .key = m_customerId ? QStringLiteral("contracts-open-customer")
                                                       : QStringLiteral("contracts-open"),
                                   .onPressed = [this] { openContracts(); },
                                   .tooltip = orv::tr("contracts.open.tip")});
        layout()->addWidget(m_button);
    }
    setVisible(on);
}

void ContractsButton::openContracts()
{
    // The page is created without a parent and handed to pushPageRaw. An empty customer id opens
    // the register of all contracts.
    auto *page = new ContractsScreen(m_services, m_shell, m_customerId, m_customerName);
    spawn(pushPageRaw(this, orv::tr("contracts.title"), page), "open the contracts");
}

ContractsScreen::ContractsScreen(Services &services, ShellController *shell, std::optional<qint64> customerId,
                                 QString customerName, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_customerId(customerId)
    , m_customerName(std::move(customerName))
{
    setObjectName(QStringLiteral("contracts"));
    QString subtitle = orv::tr("contracts.subtitle");
    ListQuery initial(1, 25);
    // With a customer the list starts filtered to that id and the subtitle names them; customer 42
    // without a name appears as "#42". Without one, no customer filter is sent.
    if (m_customerId) {
        const QString name =
            m_customerName.isEmpty() ? QStringLiteral("#") + QString::number(*m_customerId) : m_customerName;
        subtitle = orv::tr("contracts.subtitle.customer", {{"name", name}});
        initial.filters.insert(QStringLiteral("customer_id"), QString::number(*m_customerId));
    }
    // Each option pairs the state's code, which is the filter's value, with its label. The length
    // is passed along with the data, so the code need not end in a null character.
    std::vector<std::pair<QString, QString>> states;
    for (ContractPaymentState s : {ContractPaymentState::Unpaid, ContractPaymentState::Partial,
                                   ContractPaymentState::Paid, ContractPaymentState::Cancelled})
        states.emplace_back(QString::fromLatin1(codeView(s).data(), qsizetype(codeView(s).size())), label(s));
    // The key "payment" is also set by the debt tile and the state chips in summary(), so renaming
    // it here means renaming it there. Sorting by date is not among the sort options: it is what
    // the filter reads when none of them is chosen.
    std::vector<ListFilter> filters{
        {.key = QStringLiteral("payment"),
         .label = orv::tr("contracts.filter.payment"),
         .options = std::move(states),
         .allLabel = orv::tr("contracts.filter.all"),
         .width = 200},
        {.key = QStringLiteral("sort"),
         .label = orv::tr("contracts.filter.sort"),
         .options = {{QStringLiteral("-debt"), orv::tr("contracts.sort.debt")},
                     {QStringLiteral("-amount"), orv::tr("contracts.sort.amount")},
                     {QStringLiteral("number"), orv::tr("contracts.sort.number")},
                     {QStringLiteral("customer"), orv::tr("contracts.sort.customer")}},
         .allLabel = orv::tr("contracts.sort.date"),
         .param = true,
         .width = 170}};

    OrvApi *api = services.api;
    // The list is tied to m_controller, which is how summary() changes the filter without touching
    // the list itself. The fetch holds only the API pointer, while the columns, the header and the
    // row tap call back into this screen.
    m_list = new DataListPage<ContractRow>(
        kitEnvOf(services),
        [api](ListQuery q) { return api->contracts(std::move(q)); },
        [this](const DataListPage<ContractRow>::PageRef &page) { return columns(page); },
        {.exportReport = QStringLiteral("contracts"),
         .initial = initial,
         .period = PeriodPreset::All,
         .filters = std::move(filters),
         // A tap opens the contract (its amounts, state and payments); a download never happens unasked,
         // it is the row's PDF button.
         .onTap = [this](const ContractRow &row) { openPayments(row); },
         .controller = &m_controller,
         .searchHint = orv::tr("contracts.search"),
         .showTotals = true,
         .header = [this](const Paged<ContractRow> *page) { return summary(page); },
         .emptyText = orv::tr("contracts.empty"),
         .key = QStringLiteral("contracts"),
         .rowKey =
             [](const ContractRow &row) {
                 return QStringLiteral("contract-row-") + QString::number(row.id);
             },
         // A receipt on a contract's orders moves what is paid and owed on it.
         .books = Books(Book::CustomerDebts)});

    auto *column = lay::column(this);
    column->addWidget(
        new PackPage({.title = orv::tr("contracts.title"), .subtitle = subtitle, .body = m_list}));
}

ContractsScreen::~ContractsScreen() = default;

// Accepts null for the time when there is no page: the tiles then have no amounts, the chips show
// dashes, and the banner is left out.
QWidget *ContractsScreen::summary(const Paged<ContractRow> *page)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("contracts-summary"));
    auto *column = lay::column(box, Space::kL);
    // The banner tells the user that the figures cover only part of the register, and it depends
    // on what the server reports in the page's meta, not on the capabilities held here.
    if (page && jr::s(jr::at(page->meta, "scope")) == QLatin1String("own")) {
        auto *banner = new InfoBanner(orv::tr("contracts.scope.own"), Tone::Warning, Glyph::Person);
        banner->setObjectName(QStringLiteral("contracts-scope-own"));
        column->addWidget(banner);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(Space::kXl);
    // Left empty without a page, so that missing totals are not passed on as zeros.
    std::optional<Money> amount, paid, debt;
    QString caption(QChar(Fmt::kNbsp));
    if (page) {
        amount = page->totals.value(QStringLiteral("amount"));
        paid = page->totals.value(QStringLiteral("paid"));
        debt = page->totals.value(QStringLiteral("debt"));
        // The server's own count is preferred, and the page's total stands in when that entry is
        // absent: with no count and a total of 130, the caption is built from 130.
        caption = orv::tr("contracts.total.count",
                          {{"n", Fmt::group(page->counts.valueOr(QStringLiteral("count"), page->total))}});
    }
    auto *amountTile =
        new StatTile(orv::tr("contracts.total.amount"), Tone::Info, {.amount = amount, .caption = caption});
    amountTile->setObjectName(QStringLiteral("contracts-total-amount"));
    auto *paidTile = new StatTile(orv::tr("contracts.total.paid"), Tone::Success,
                                  {.amount = paid, .caption = QString(QChar(Fmt::kNbsp))});
    paidTile->setObjectName(QStringLiteral("contracts-total-paid"));
    auto *debtTile =
        new StatTile(orv::tr("contracts.total.debt"), Tone::Danger,
                     {.amount = debt, .caption = orv::tr("contracts.total.debtHint"), .onTap = [this] {
                          // Both states go into one filter value, separated by a comma, whereas a
                          // chip sets a single code. The codes are written out here, so they must
                          // stay in step with those codeView gives for Unpaid and Partial.
                          m_controller.setFilter(QStringLiteral("payment"), QStringLiteral("unpaid,partial"));
                      }});
    debtTile->setObjectName(QStringLiteral("contracts-total-debt"));
    row->addWidget(amountTile, 1);
    row->addWidget(paidTile, 1);
    row->addWidget(debtTile, 1);

    auto *statesBox = new QWidget;
    auto *statesColumn = new QVBoxLayout(statesBox);
    statesColumn->setContentsMargins(Space::kXl, Space::kL, Space::kXl, Space::kL);
    statesColumn->setSpacing(Space::kM);
    statesColumn->addWidget(new TextLine(orv::tr("contracts.states"), Tx::captionStrong()));
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6, 6);
    const Json states = page ? jr::at(page->meta, "states") : Json();
    for (ContractPaymentState s : kContractStates) {
        const std::string code(codeView(s));
        const QString wire = QString::fromStdString(code);
        // The dash stays when there is no page or the server gave no whole number for the state,
        // which keeps an unknown count apart from a real 0.
        QString count = QStringLiteral("—");
        const Json &n = jr::at(states, code);
        if (n.is_number_integer())
            count = Fmt::group(n.get<qint64>());
        // The code is captured by value because the press comes long after this loop has ended.
        auto *chip =
            new ContractStateChip(label(s) + QStringLiteral(": ") + count, contractStateTone(s),
                                  [this, wire] { m_controller.setFilter(QStringLiteral("payment"), wire); });
        chip->setObjectName(QStringLiteral("contracts-state-chip-") + wire);
        flow->addWidget(chip);
    }
    statesColumn->addWidget(chips);
    statesColumn->addStretch(1);
    // The three tiles have a stretch of 1 each and this panel 2, so the panel's share of the
    // stretch is 2 out of 5.
    row->addWidget(new Panel(statesBox), 2);
    column->addLayout(row);
    return box;
}

std::vector<Col<ContractRow>> ContractsScreen::columns(const DataListPage<ContractRow>::PageRef &page)
{
    std::vector<Col<ContractRow>> cols;
    cols.push_back({.title = orv::tr("contracts.col.number"),
                    .cell =
                        [](const ContractRow &r) {
                            const QString v = QString::number(r.version);
                            // The number of versions is mentioned only from two upwards. Version 1
                            // of a contract with a single version shows just "1" in its text,
                            // while version 2 out of 3 passes both numbers.
                            const QString second =
                                r.versionsCount < 2
                                    ? orv::tr("contracts.version", {{"v", v}})
                                    : orv::tr("contracts.versions",
                                              {{"v", v}, {"n", QString::number(r.versionsCount)}});
                            return new TwoLine(oneLine(r.number), second, Tx::tnum(Tx::cell()), true);
                        },
                    .width = 138});
    // The contract's date over its order's number, and the manager after the client's tax number: two
    // columns fewer leave the client's name room at 1366 pixels. The dates and numbers stay whole; the
    // manager's name gives way first (whole in the cell's tooltip).
    cols.push_back(
        {.title = orv::tr("contracts.col.date") + QStringLiteral(" · ") + orv::tr("contracts.col.order"),
         .cell =
             [](const ContractRow &r) {
                 return new TwoLine(r.date ? Fmt::date(*r.date) : QStringLiteral("—"), oneLine(r.orderNumber),
                                    Tx::tnum(Tx::cell()));
             },
         .width = 136});
    cols.push_back({.title = orv::tr("contracts.col.customer") + QStringLiteral(" · ") +
                             orv::tr("contracts.col.manager"),
                    .cell =
                        [](const ContractRow &r) {
                            // Only the parts that are present are joined, so a customer without a
                            // tax number or a manager leaves no stray separator, and with neither
                            // the line is blank.
                            QStringList second;
                            if (!r.customerInn.isEmpty())
                                second << orv::tr("contracts.inn", {{"inn", r.customerInn}});
                            if (!r.managerName.isEmpty())
                                second << oneLine(r.managerName);
                            return new TwoLine(oneLine(r.customerName), second.join(QStringLiteral(" · ")));
                        },
                    .flex = 4,
                    .names = true});
    cols.push_back({.title = orv::tr("contracts.col.amount"),
                    .cell =
                        [](const ContractRow &r) {
                            QWidget *w = cellMoney(r.amount, {.style = Tx::moneyStrong()});
                            // The cell keeps showing the row's amount; the differing contract
                            // amount goes into the tooltip. The second condition is needed because
                            // contractAmount is optional and is dereferenced just below.
                            if (r.amountDiffers() && r.contractAmount) {
                                w->setToolTip(orv::tr("contracts.amountDiffers",
                                                      {{"amount", Fmt::som(*r.contractAmount)}}));
                                w->setObjectName(QStringLiteral("contract-amount-differs-") +
                                                 QString::number(r.id));
                            }
                            return w;
                        },
                    .width = 112,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("amount"), grand); },
                    .tooltip = orv::tr("contracts.col.amount.tip")});
    cols.push_back({.title = orv::tr("contracts.col.paid"),
                    .cell = [](const ContractRow &r) { return cellMoney(r.paid, {.muted = true}); },
                    .width = 112,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("paid"), grand); }});
    // The return type is spelled out so that both branches yield a plain QWidget pointer, whatever
    // type each helper returns.
    cols.push_back({.title = orv::tr("contracts.col.debt"),
                    .cell = [](const ContractRow &r) -> QWidget * {
                        // Only a debt of exactly zero turns into a dash, which lets the rows with
                        // an outstanding amount stand out.
                        if (r.debt.isZero())
                            return cellText(QStringLiteral("—"), Tx::cell().withColor(Pal::muted()));
                        return cellMoney(r.debt, {.style = Tx::money().withColor(Pal::negativeText())});
                    },
                    .width = 112,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("debt"), grand); }});
    cols.push_back(
        {.title = orv::tr("contracts.col.state"),
         .cell =
             [](const ContractRow &r) {
                 return contractPillCell(
                     new StatusPill(contractStateText(r), contractStateTone(r.paymentState), true, true),
                     QStringLiteral("contract-state-") + QString::number(r.id));
             },
         .width = 176});
    // The cell buttons hold a guarded pointer, so a press that arrives after the screen is gone
    // does nothing.
    QPointer<ContractsScreen> self(this);
    cols.push_back({.title = QString(),
                    .cell =
                        [self](const ContractRow &r) {
                            auto *box = new QWidget;
                            auto *row = lay::row(box, Space::kXs);
                            row->addStretch(1);
                            // The press handlers run after this call has returned, so they keep
                            // their own copy of the row instead of the reference.
                            const ContractRow copy = r;
                            const QString id = QString::number(r.id);
                            const QString tip = r.pdfReady() ? orv::tr("contracts.pdf")
                                                             : orv::tr("contracts.pdf.notReady",
                                                                       {{"status", contractStatusText(r)}});
                            // A contract whose PDF is not ready keeps a pressable button, only
                            // fainter and with its status in the tooltip; openPdf() answers the
                            // press with the same explanation.
                            auto *pdf = new IconBtn(Glyph::PdfDocument, plainTip(tip),
                                                    {.color = r.pdfReady() ? Pal::muted() : Pal::faint(),
                                                     .key = QStringLiteral("contract-pdf-") + id,
                                                     .onPressed = [self, copy] {
                                                         if (self)
                                                             self->openPdf(copy);
                                                     }});
                            row->addWidget(pdf);
                            row->addWidget(new IconBtn(
                                Glyph::Wallet, orv::tr("contracts.payments.tip"),
                                {.key = QStringLiteral("contract-payments-") + id, .onPressed = [self, copy] {
                                     if (self)
                                         self->openPayments(copy);
                                 }}));
                            return box;
                        },
                    .width = 80,
                    .align = kAlignNumeric});
    return cols;
}

void ContractsScreen::openPdf(const ContractRow &row)
{
    if (!row.pdfReady()) {
        Toast::show(this, orv::tr("contracts.pdf.notReady", {{"status", contractStatusText(row)}}),
                    Tone::Warning, std::chrono::milliseconds(6000));
        return;
    }
    // A second press during a download is ignored without a message. The check is by contract id,
    // so the PDFs of two different contracts can be fetched at the same time.
    if (m_pdfInFlight.contains(row.id))
        return;
    spawn(runPdf(row), "open a contract PDF");
}

// The row is taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<> ContractsScreen::runPdf(ContractRow row)
{
    // The screen may be closed during either wait below, so after them this may be used only once
    // self has been checked.
    QPointer<ContractsScreen> self(this);
    // A QCoro task starts running at once, so the id is in the set before openPdf() returns and a
    // quick second press already finds it.
    m_pdfInFlight.insert(row.id);
    Toast::show(this, orv::tr("contracts.pdf.loading"), Tone::Info, std::chrono::milliseconds(2000));
    OrvApi *api = m_services.api;
    // Copied out of the services before the first wait, so the file can still be saved and opened
    // after the screen is gone.
    const ExportEnv env = kitEnvOf(m_services).exports;
    QString path;
    std::exception_ptr failure;
    try {
        auto fetching = api->contractPdf(row.id);
        const QByteArray bytes = co_await std::move(fetching);
        // Whatever the server sent in place of a contract is not written as one.
        if (!isPdfDocument(bytes))
            throw ApiError(QStringLiteral("NOT_A_PDF"), orv::tr("contracts.pdf.invalid"));
        // A missing saver is turned into an ordinary failure, so it takes the same path as a
        // failed download.
        if (!env.saveToDownloads)
            throw ApiError(QStringLiteral("FILE_WRITE_FAILED"), QString());
        // The saver writes the whole file or none, and never over an existing one.
        auto saving = env.saveToDownloads(row.pdfFileName(), bytes, FileReaders::Usual);
        path = co_await std::move(saving);
    } catch (...) {
        // The error is only kept here, so that the clean-up below runs once for success and
        // failure alike.
        failure = std::current_exception();
    }
    // Has to come before every return below; an id left in the set would block this contract's PDF
    // for as long as the screen lives.
    if (self)
        m_pdfInFlight.remove(row.id);
    if (failure) {
        // With the screen closed there is nowhere to report the failure, and it is dropped.
        if (self)
            Toast::error(self, failure);
        co_return;
    }
    // The user has left, but the file is already saved, so it is still opened where an opener
    // exists, without a toast.
    if (!self) {
        if (env.openPath)
            env.openPath(path);
        co_return;
    }
    // When this reports false, the toast about an opened file is skipped. Using this is valid
    // here, since self was just checked and nothing is awaited in between.
    if (!openSavedOrSay(this, env.openPath, path))
        co_return;
    const ContractRow copy = row;
    // The toast offers the payments for 8 seconds, so its action can run after this coroutine has
    // finished and carries its own guarded pointer and row.
    Toast::show(this, orv::tr("contracts.pdf.opened", {{"path", path}}), Tone::Success,
                std::chrono::milliseconds(8000), orv::tr("contracts.payments"), [self, copy] {
                    if (self)
                        self->openPayments(copy);
                });
}

// Shared by the row tap, the wallet button and the action of the PDF toast.
void ContractsScreen::openPayments(const ContractRow &row)
{
    spawn(runPayments(row), "open a contract's payments");
}

QCoro::Task<> ContractsScreen::runPayments(ContractRow row)
{
    // Clears the toast first, such as the PDF one whose action leads here, so that it does not
    // linger over the new page.
    Toast::hide();
    // The new screen gets its own copy of the row. Nothing follows the wait, so this is not
    // touched again and needs no guard.
    co_await pushPageRaw(this, orv::tr("contracts.payments"), new ContractPaymentsScreen(m_services, row));
}

} // namespace orv
