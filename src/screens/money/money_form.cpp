/*
 * Runs a money entry from opening to posting: it loads accounts, categories and open items, holds
 * the user's choices, checks them and sends the result. The fetch functions work on copies of the
 * form's values and hand back a plain result, which an apply function then writes into the
 * members. Each choice updates the members, refits what depends on them and calls touch, which
 * marks the form dirty and refreshes it. Posting needs validate to pass, sends through m_write,
 * and then settles drafts and page by how the write ended. m_loading, m_posted and m_savingDraft
 * hold back steps that would cross a load, a finished post or a draft being saved.
 */
#include "screens/money/money_form.h"
#include "screens/own_accounts.h"

#include "api/api_error.h"
#include "api/labels.h"
#include "api/models/capabilities.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/settings_admin.h"
#include "api/orv_api.h"
#include "l10n/text_rules.h"
#include "l10n/l10n.h"
#include "money/firm_day_watch.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/money/amount_input.h"
#include "session/app_prefs.h"
#include "session/pending_command.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/phone_confirm_screen.h"
#include "shell/shell_scope.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/error_state.h"
#include "widgets/error_text.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/fields/date_field.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/field_decoration.h"
#include "widgets/fields/select_field.h"
#include "widgets/flow_layout.h"
#include "widgets/info_banner.h"
#include "screens/keyed_write.h"
#include "screens/kit_env_of.h"
#include "widgets/book_watch.h"
#include "widgets/loading_box.h"
#include "widgets/page_body.h"
#include "widgets/page_header.h"
#include "widgets/page_stack_host.h"
#include "widgets/panel.h"
#include "widgets/phase_tag.h"
#include "widgets/plain_label.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace orv {

namespace {

// Owner entries are sent by their own request in runPost and choose their accounts under their own
// right in refitAccounts, so switching into or out of these two kinds refits the accounts.
bool isOwnerType(OperationType t)
{
    return t == OperationType::OwnerIn || t == OperationType::OwnerOut;
}

// Kinds that validate refuses without a party. An owner entry is not among them: runPost sends it
// with no stakeholder id when nobody is chosen.
bool counterpartyRequired(OperationType t)
{
    return t == OperationType::CustomerIn || t == OperationType::SupplierOut || t == OperationType::SupplierRefundIn;
}

// The form opens on the first kind the user is offered, never on one the user may not post.
OperationType defaultTypeOf(const Services &services, Direction d)
{
    // The same list restore checks a kept draft against, so the opening kind and a restored one
    // follow one rule.
    const std::vector<OperationType> kinds = MoneyFormScreen::kindsFor(services, d);
    if (!kinds.empty())
        return kinds.front();
    // Reached only when the user is offered no kind in this direction; the form still needs some
    // type to build its fields from.
    return d == Direction::Inflow ? OperationType::CustomerIn : OperationType::ExpenseOut;
}

} // namespace

// m_type is initialised from m_preset, and members are initialised in the order the class declares
// them, so m_preset has to stay declared ahead of m_type. The parameter preset has been moved from
// by then and must not be read.
MoneyFormScreen::MoneyFormScreen(Services &services, Direction direction, MoneyFormPreset preset, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_direction(direction)
    , m_preset(std::move(preset))
    , m_type(m_preset.type.value_or(defaultTypeOf(services, direction)))
{
    setObjectName(QStringLiteral("money-form"));
    // A preset customer wins over a preset supplier when both are given.
    m_counterparty = m_preset.customer ? m_preset.customer : m_preset.supplier;
    m_poId = m_preset.purchaseOrderId;
    m_serverDraft = m_preset.draft;
    // Made before continueDraft and buildPage, since takeToday, saveDraft and others use m_write
    // without a null check.
    m_write = new KeyedWrite(services, this);
    // A continued server draft posts under the key the server kept with it, so the server knows a retry.
    if (m_preset.draft)
        m_write->continueDraft(m_preset.draft->id);
    m_date = Services::today();

    buildPage();

    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut fires only while the focus is inside this form, so another page in the same
    // window does not save this one's draft.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, &MoneyFormScreen::saveDraft);

    if (m_services.session) {
        connect(m_services.session, &SessionController::firmIdChanged, this, &MoneyFormScreen::onFirmChanged);
        // Any change in the draft store re-evaluates the banners. Removing a stored draft
        // therefore needs no refresh of its own: the delete button in a banner only calls remove.
        connect(&m_services.session->drafts(), &DraftStore::changed, this, &MoneyFormScreen::refreshDraftBanner);
    }
    FirmDayWatch::follow(this, [this](const QDate &) { followFirmDay(); });
    followBooks(this, kitEnvOf(m_services),
                Books(Book::Cash) | Book::Bank | Book::CustomerDebts | Book::Suppliers | Book::Accountables,
                [this] { readFiguresAgain(); });
    // The first load starts from the event loop, after the constructor has returned and the caller
    // has had the chance to place the page.
    QTimer::singleShot(0, this, [this] { spawn(init(), "money form opening"); });
}

MoneyFormScreen::~MoneyFormScreen() = default;

QString MoneyFormScreen::titleFor(Direction direction)
{
    return orv::tr(direction == Direction::Inflow ? "form.in.title" : "form.out.title");
}

// Gives true when the page closed with a posted, approved or phone-confirmed entry. Saving a draft
// or discarding closes with false, and a page that ends with no result counts as false too.
QCoro::Task<bool> MoneyFormScreen::open(QWidget *context, Services &services, Direction direction,
                                        MoneyFormPreset preset, QString title)
{
    if (title.isEmpty())
        title = titleFor(direction);
    auto *page = new MoneyFormScreen(services, direction, std::move(preset));
    const std::optional<bool> result = co_await pushPage<bool>(context, title, page);
    co_return result.value_or(false);
}

std::vector<OperationType> MoneyFormScreen::kindsFor(const Services &services, Direction direction)
{
    // Without a session the default Capabilities decide, so the form can still be built.
    return (services.session ? services.session->caps() : Capabilities()).moneyKinds(direction);
}

// The list is never empty and its first entry is the default: syncMethod takes front() when the
// current method is not allowed. The bank-only rule is tested first, so it applies to a cash
// account as well.
std::vector<PayMethod> MoneyFormScreen::methodsFor(const Account &account, bool bankOnly)
{
    if (bankOnly)
        return {PayMethod::Bank};
    if (account.isCash())
        return {PayMethod::Cash};
    return {PayMethod::Bank, PayMethod::Card, PayMethod::Click};
}

// Pays the debts in the order given until the amount runs out, with one result per debt. An amount
// of 100 against debts of 60, 70 and 20 gives 60, 40 and 0: after the first debt 40 is left, which
// is less than 70, and nothing remains for the third.
std::vector<Money> MoneyFormScreen::autoAllocation(const Money &amount, const std::vector<Money> &debts)
{
    std::vector<Money> out;
    Money rest = amount;
    for (const Money &debt : debts) {
        Money take;
        if (rest.isPositive())
            take = rest < debt ? rest : debt;
        // A negative debt takes nothing; without this it would add to the rest and let later debts
        // receive more than the amount.
        if (take.isNegative())
            take = Money();
        out.push_back(take);
        rest = rest - take;
    }
    return out;
}

// No entry means no error. An entry may hold an empty text, as when the server names a field
// without a message, so callers should test for presence and not for text.
std::optional<QString> MoneyFormScreen::fieldError(const QString &field) const
{
    const auto it = m_fieldErrors.find(field);
    if (it == m_fieldErrors.end())
        return std::nullopt;
    return it->second;
}

Money MoneyFormScreen::amountValue() const
{
    // An empty or unreadable amount comes out as zero here. Code that must tell those cases apart
    // reads m_amount->reading() itself, as validate does.
    return m_amount->reading().amount().value_or(Money());
}

// One draft per direction: money in and money out never overwrite each other. The same key carries
// the dirty mark in the store, so both have to be set and cleared under it.
QString MoneyFormScreen::draftKey() const
{
    return QStringLiteral("money.") + code(m_direction);
}

bool MoneyFormScreen::bankOnly() const
{
    return m_services.session && m_services.session->caps().security.bankOnly;
}

// The party the form really asks for. For an expense it depends on the user's rights, where
// counterpartyType looks at the operation type alone; chooseType compares both.
std::optional<CounterpartyType> MoneyFormScreen::cpType() const
{
    if (m_type == OperationType::ExpenseOut)
        return expenseSupplier() ? std::optional<CounterpartyType>(CounterpartyType::Supplier) : std::nullopt;
    return counterpartyType(m_type);
}

// An expense names its supplier only for a user who reads suppliers; anyone else names the payee in
// words.
bool MoneyFormScreen::expenseSupplier() const
{
    return !m_services.session || m_services.session->caps().readsCounterparties(CounterpartyType::Supplier);
}

// Decides whether the counterparty picker exists. Parties of other kinds, and types with no party,
// get none.
bool MoneyFormScreen::needsCounterparty() const
{
    const auto kind = cpType();
    return kind && (*kind == CounterpartyType::Customer || *kind == CounterpartyType::Supplier ||
                    *kind == CounterpartyType::Owner);
}

// When this is false, chooseType drops the chosen category and runPost sends none, even if a
// restored draft still carried one.
bool MoneyFormScreen::hasCategory() const
{
    return m_type == OperationType::ExpenseOut || m_type == OperationType::OtherIn || m_type == OperationType::OtherOut;
}

// For an expense this is the exact opposite of the supplier picker: the payee is either picked or
// written, never both.
bool MoneyFormScreen::hasFreeName() const
{
    if (m_type == OperationType::ExpenseOut)
        return !expenseSupplier();
    return m_type == OperationType::OtherIn || m_type == OperationType::OtherOut || m_type == OperationType::BankFeeOut;
}

// --- Opening.

QCoro::Task<> MoneyFormScreen::init()
{
    // While this is set, posting, saving a draft, background figure reads and firm changes stand
    // back, because the opening is about to replace what they would work on. finishOpening clears
    // it on success and on failure.
    m_loading = true;
    m_loadError = nullptr;
    m_date = Services::today();
    refresh();
    // The fetch gets copies of the counterparty and type, so it never reads the form while it is
    // suspended.
    return m_initLoads.run(
        [api = m_services.api, counterparty = m_counterparty, type = m_type] {
            return fetchOpening(api, counterparty, type);
        },
        [this](Opening opening) {
            // Settings that could not be read leave the range as it was.
            if (opening.backdate)
                m_backdateDays = *opening.backdate;
            // Loaded lists and remembered defaults go in before the draft is restored. restore
            // looks its account up in m_accounts, and applyLoaded resets the account, so the other
            // order would lose the draft's choice.
            applyLoaded(std::move(opening.cashboxes), std::move(opening.banks), std::move(opening.categories));
            // The preset counterparty's open items came with the opening; any older load of them is stale.
            if (m_counterparty) {
                clearOpenItems();
                m_itemLoads.drop();
                applyOpenItems(std::move(opening.items));
            }
            // A payload that makes restore throw is treated as a failed opening. Letting the
            // exception out would skip finishOpening and leave m_loading set.
            std::exception_ptr failure;
            try {
                if (m_preset.draft && m_preset.draft->payload && m_preset.draft->payload->is_object())
                    restore(*m_preset.draft->payload);
            } catch (...) {
                failure = std::current_exception();
            }
            finishOpening(failure);
        },
        [this](const std::exception_ptr &failure) { finishOpening(failure); });
}

// Parameters are taken by value because a coroutine keeps its own copies across each co_await;
// references to the form's members could change or vanish in the meantime.
QCoro::Task<MoneyFormScreen::Opening> MoneyFormScreen::fetchOpening(OrvApi *api,
                                                                    std::optional<Counterparty> counterparty,
                                                                    OperationType type)
{
    OrvApi &a = *api;
    Opening opening;
    // Started together; each is awaited so none runs on unobserved.
    auto accountsTask = loadOwnAccounts(a);
    auto categoryTask = a.categories();
    OwnAccounts own;
    // Only the first failure is kept and rethrown, but not before both tasks have ended. If
    // accounts and categories both fail, the error page shows the accounts' one.
    std::exception_ptr first;
    try {
        own = co_await std::move(accountsTask);
    } catch (...) {
        first = std::current_exception();
    }
    try {
        opening.categories = co_await std::move(categoryTask);
    } catch (...) {
        if (!first)
            first = std::current_exception();
    }
    if (first)
        std::rethrow_exception(first);
    opening.cashboxes = std::move(own.cashboxes);
    opening.banks = std::move(own.banks);
    try {
        auto settingsTask = a.settings();
        const AccountingSettings settings = co_await std::move(settingsTask);
        opening.backdate = settings.backdateDays;
    } catch (...) {
        // The settings only narrow the date range; without them the default stands.
    }
    // Unlike the settings, a failure here fails the whole opening: the form would otherwise show a
    // preset counterparty with no open items and no hint why.
    if (counterparty) {
        auto itemsTask = fetchOpenItems(api, counterparty, type);
        opening.items = co_await std::move(itemsTask);
    }
    co_return opening;
}

// Both ends of init arrive here, with a null failure for success. init has already cleared
// m_loadError, so a successful retry leaves none behind.
void MoneyFormScreen::finishOpening(std::exception_ptr failure)
{
    if (failure)
        m_loadError = failure;
    m_loading = false;
    m_date = Services::today();
    if (failure) {
        // A fresh error state each time: its retry opens the form's loads again.
        auto *error = new ErrorState(failure, [this] { spawn(init(), "money form opening"); });
        // The old page leaves the stack at once but is deleted later from the event loop, so
        // events still on their way to it do not meet a freed widget.
        m_states->removeWidget(m_errorPage);
        m_errorPage->deleteLater();
        m_errorPage = error;
        m_states->addWidget(error);
    }
    refresh();
}

// Also runs on a retry, so it replaces the lists in full and picks the defaults anew. The rebuilds
// come last because they show the choices made above.
void MoneyFormScreen::applyLoaded(std::vector<Account> cashboxes, std::vector<Account> banks,
                                  std::vector<Category> categories)
{
    m_loadedCashboxes = std::move(cashboxes);
    m_loadedBanks = std::move(banks);
    m_categories.clear();
    for (Category &c : categories) {
        // An inactive category is dropped from the list, so a draft that still names one fails
        // validate as if no category were chosen.
        if (c.isActive)
            m_categories.push_back(std::move(c));
    }
    const QString form = code(m_direction);
    // With the account cleared, the last used one or the default rule in refitAccounts decides,
    // not a choice left from an earlier load.
    m_account.reset();
    refitAccounts(m_services.prefs ? m_services.prefs->lastAccount(form) : std::nullopt);
    const std::optional<qint64> lastCategory = m_services.prefs ? m_services.prefs->lastCategory(form) : std::nullopt;
    if (lastCategory) {
        for (const Category &c : m_categories) {
            // The remembered category is taken only if it is still listed and belongs to this
            // direction.
            if (c.id == *lastCategory && c.direction == m_direction)
                m_categoryId = c.id;
        }
    }
    rebuildDate();
    rebuildCounterparty();
    rebuildCategory();
    rebuildMethods();
    rebuildAllocation();
    rebuildPurchaseOrders();
}

// Rebuilds the selectable accounts from the loaded lists and settles on one. The order is: the
// preferred id, the account chosen so far, the first non-cash account, then the first of any kind.
// With a cashbox and a bank account listed and nothing chosen, the bank account is taken; with
// cashboxes only, the first cashbox.
void MoneyFormScreen::refitAccounts(std::optional<qint64> preferred)
{
    SessionController *session = m_services.session;
    const Capabilities caps = session ? session->caps() : Capabilities();
    // The owner's money goes with its own right, so its accounts may differ from a posting's.
    m_allAccounts = selectableAccounts(caps, m_loadedCashboxes, m_loadedBanks, m_direction == Direction::Inflow,
                                       false,
                                       isOwnerType(m_type) ? std::optional<bool>(caps.canOwnerMoney()) : std::nullopt);
    m_accounts.clear();
    for (const Account &a : m_allAccounts) {
        // m_allAccounts keeps what the user's rights allow; m_accounts is that list cut to the
        // current firm, and only it is searched for a choice.
        if (!session || session->accountInFirm(a.ref))
            m_accounts.push_back(a);
    }
    if (preferred) {
        for (const Account &a : m_accounts) {
            if (a.ref.id == *preferred) {
                m_account = a;
                break;
            }
        }
    }
    if (m_account) {
        // The chosen account as the list has it now (its balance may have moved), or none.
        const auto fresh = std::find_if(m_accounts.begin(), m_accounts.end(),
                                        [&](const Account &a) { return a.ref.key() == m_account->ref.key(); });
        if (fresh == m_accounts.end())
            m_account.reset();
        else
            m_account = *fresh;
    }
    if (!m_account) {
        for (const Account &a : m_accounts) {
            if (!a.isCash()) {
                m_account = a;
                break;
            }
        }
    }
    // With no account at all m_account stays empty, and validate refuses the entry.
    if (!m_account && !m_accounts.empty())
        m_account = m_accounts.front();
    // The method follows the account just settled. The picker gets its list before its selection,
    // so the selected account is one it knows.
    syncMethod();
    m_accountPicker->setAccounts(m_accounts);
    m_accountPicker->setSelected(m_account ? std::optional<AccountRef>(m_account->ref) : std::nullopt);
}

void MoneyFormScreen::readFiguresAgain()
{
    // The opening reads them anyway; a form whose entry went reads nothing more.
    if (m_loading || m_posted)
        return;
    // Counterparty and type are copied at the start and travel back inside Figures, which lets
    // applyFigures see whether the user has moved on meanwhile.
    spawn(m_figureLoads.run([api = m_services.api, counterparty = m_counterparty,
                             type = m_type] { return fetchFigures(api, counterparty, type); },
                            [this](Figures figures) { applyFigures(std::move(figures)); },
                            [](const std::exception_ptr &) {}), // the figures shown stay until the next read
          "money form figures");
}

QCoro::Task<MoneyFormScreen::Figures> MoneyFormScreen::fetchFigures(OrvApi *api,
                                                                    std::optional<Counterparty> counterparty,
                                                                    OperationType type)
{
    Figures figures;
    figures.counterparty = counterparty;
    figures.type = type;
    auto accountsTask = loadOwnAccounts(*api);
    // Failures are not caught here: they end the whole read, so accounts and open items are
    // replaced together or not at all.
    OwnAccounts own = co_await std::move(accountsTask);
    figures.cashboxes = std::move(own.cashboxes);
    figures.banks = std::move(own.banks);
    // The same two kinds applyFigures accepts open items for; for others the items stay empty and
    // are not applied.
    if (counterparty && (type == OperationType::CustomerIn || type == OperationType::SupplierOut)) {
        auto itemsTask = fetchOpenItems(api, counterparty, type);
        figures.items = co_await std::move(itemsTask);
    }
    co_return figures;
}

void MoneyFormScreen::applyFigures(Figures figures)
{
    m_loadedCashboxes = std::move(figures.cashboxes);
    m_loadedBanks = std::move(figures.banks);
    // The chosen account stays chosen; only its balance is the new one.
    refitAccounts(m_account ? std::optional<qint64>(m_account->ref.id) : std::nullopt);
    // The open items of the counterparty chosen when the read started; a later choice loads its own.
    const bool sameParty = m_counterparty && figures.counterparty && figures.type == m_type &&
                           figures.counterparty->type == m_counterparty->type &&
                           figures.counterparty->id == m_counterparty->id;
    // A load of open items already under way brings the newer answer, so this one keeps its hands
    // off the rows.
    if (!m_loadingItems && (m_type == OperationType::CustomerIn || m_type == OperationType::SupplierOut) &&
        sameParty) {
        // Rows are compared by count, position, order id and debt. If nothing moved, they are left
        // alone and the user's input fields are not replaced under the cursor.
        bool same = figures.items.orders.size() == m_rows.size();
        for (std::size_t i = 0; same && i < m_rows.size(); ++i)
            same = figures.items.orders[i].orderId == m_rows[i].order.orderId &&
                   figures.items.orders[i].debt == m_rows[i].order.debt;
        if (!same) {
            // What the user put against each order stays against it.
            std::map<qint64, QString> typed;
            for (const OrderAlloc &row : m_rows)
                if (row.field)
                    typed[row.order.orderId] = row.field->text();
            // The typed texts were collected first because clearing the rows drops their field
            // pointers. rebuildAllocation has to run before the texts go back. If 50 was typed
            // against an order whose debt fell from 80 to 30, the 50 returns and validate then
            // refuses it as more than the debt; text for an order no longer listed is dropped.
            m_rows.clear();
            for (DebtOrder &o : figures.items.orders)
                m_rows.push_back(OrderAlloc{std::move(o), nullptr, nullptr});
            rebuildAllocation();
            for (OrderAlloc &row : m_rows)
                if (const auto it = typed.find(row.order.orderId); it != typed.end() && row.field)
                    row.field->setText(it->second);
        }
        m_pos = std::move(figures.items.pos);
        rebuildPurchaseOrders();
    }
    refresh();
}

void MoneyFormScreen::onFirmChanged()
{
    // Nothing is lost by returning: applyLoaded refits the accounts at the end of the opening, for
    // the firm current by then.
    if (m_loading)
        return;
    refitAccounts(std::nullopt);
    rebuildMethods();
    refresh();
}

// Keeps the method while the account allows it, else takes the account's first. Card becomes Cash
// on moving to a cashbox, and going back to a bank account gives Bank, because the earlier Card is
// not remembered.
void MoneyFormScreen::syncMethod()
{
    if (!m_account)
        return;
    const std::vector<PayMethod> allowed = methodsFor(*m_account, bankOnly());
    if (std::find(allowed.begin(), allowed.end(), m_method) == allowed.end())
        m_method = allowed.front();
}

// --- Choices.

void MoneyFormScreen::touch(const QString &field)
{
    if (!field.isEmpty())
        m_fieldErrors.erase(field);
    // The store is told only on the change from clean to dirty; the refresh runs on each call,
    // since the caller may have changed something visible.
    if (!m_dirty) {
        m_dirty = true;
        if (m_services.session)
            m_services.session->drafts().markDirty(draftKey(), true);
    }
    refresh();
}

// The cheaper form of touch for text input: once the form is dirty, a change that clears no error
// does nothing. Only the first edit, or one that removes a field's error, leads to a refresh.
void MoneyFormScreen::touchText(const QString &field)
{
    const bool hadError = !field.isEmpty() && m_fieldErrors.erase(field) > 0;
    if (m_dirty && !hadError)
        return;
    touch();
}

void MoneyFormScreen::chooseType(OperationType type)
{
    // The old kind, party and account rule are read before m_type changes, since cpType and the
    // others answer from m_type. The picker is later remade if its kind differs from oldKind or if
    // its presence no longer matches needsCounterparty.
    const bool sameKind = counterpartyType(type) == counterpartyType(m_type);
    const std::optional<CounterpartyType> oldKind = cpType();
    const bool accountsChange = isOwnerType(type) != isOwnerType(m_type);
    m_type = type;
    if (accountsChange && !m_loading) {
        refitAccounts(std::nullopt);
        // A cash entry is dated today.
        if (m_account && m_account->isCash() && m_date != Services::today()) {
            m_date = Services::today();
            m_fieldErrors.erase(QStringLiteral("date"));
        }
        rebuildDate();
        rebuildMethods();
    }
    // A party of another kind cannot carry over: moving from a customer payment to a supplier
    // payment clears the customer, while two kinds that share a party keep it.
    if (!sameKind)
        m_counterparty.reset();
    if (!hasCategory())
        m_categoryId.reset();
    // The field is made anew only when the kind of party it searches changes.
    if (cpType() != oldKind || !m_cpField != !needsCounterparty())
        rebuildCounterparty();
    else if (m_cpField)
        m_cpField->setValue(m_counterparty);
    rebuildCategory();
    // A kept party may have other open items under the new type, so they are loaded again.
    // Otherwise the party is gone and the old items are cleared at once.
    if (sameKind) {
        spawn(loadOpenItems(), "money form open items");
    } else {
        clearOpenItems();
        rebuildAllocation();
        rebuildPurchaseOrders();
    }
    touch();
}

void MoneyFormScreen::chooseCounterparty(const std::optional<Counterparty> &counterparty)
{
    m_counterparty = counterparty;
    if (m_cpField)
        m_cpField->setValue(counterparty);
    touch(QStringLiteral("counterparty"));
    spawn(loadOpenItems(), "money form open items");
    // The focus moves on to the amount only after a pick; clearing the party leaves it where it
    // is.
    if (counterparty)
        m_amount->setFocus(Qt::OtherFocusReason);
}

void MoneyFormScreen::chooseAccount(const Account &account)
{
    // No account yet counts as not cash, so a first choice of a cashbox also sets the date and
    // rebuilds its field.
    const bool wasCash = m_account && m_account->isCash();
    m_account = account;
    if (account.isCash() != wasCash) {
        // The date's range follows the account's kind; a cash entry is dated today.
        if (account.isCash() && m_date != Services::today()) {
            m_date = Services::today();
            m_fieldErrors.erase(QStringLiteral("date"));
        }
        if (m_dateSlot)
            rebuildDate();
    }
    m_accountPicker->setSelected(account.ref);
    // Must come before rebuildMethods, which would otherwise show a method the new account does
    // not allow.
    syncMethod();
    rebuildMethods();
    touch(QStringLiteral("account"));
}

void MoneyFormScreen::chooseMethod(PayMethod method)
{
    m_method = method;
    rebuildMethods();
    touch();
}

void MoneyFormScreen::chooseDate(const QDate &date)
{
    m_date = date;
    m_dateField->setValue(date);
    touch(QStringLiteral("date"));
}

void MoneyFormScreen::followFirmDay()
{
    if (m_loading || !m_dateSlot)
        return;
    // The calendar offers the new day; the date held stays until the user takes another.
    rebuildDate();
    refresh();
}

// Cash can be booked only today. With m_backdateDays at 3, another account takes today and the
// three days before it; the fourth day back and tomorrow are refused.
bool MoneyFormScreen::dateUnbookable() const
{
    const QDate today = Services::today();
    if (m_account && m_account->isCash())
        return m_date != today;
    return m_date > today || m_date < today.addDays(-m_backdateDays);
}

void MoneyFormScreen::takeToday()
{
    // While a write holds the inputs, or after the post, the date belongs to the entry already
    // sent.
    if (m_write->inputsLocked() || m_posted)
        return;
    chooseDate(Services::today());
}

void MoneyFormScreen::chooseCategory(qint64 id)
{
    m_categoryId = id;
    // m_categorySelect is held by a more general type; if there is no such field the cast gives
    // null and only the member changes.
    if (auto *select = dynamic_cast<SelectField<qint64> *>(m_categorySelect))
        select->setValue(id);
    touch(QStringLiteral("category"));
}

// --- Validation and posting.

bool MoneyFormScreen::validate()
{
    // A save just after the firm's midnight decides by the new day, even before the watch has told.
    FirmDayWatch::instance().check();
    // Errors are gathered in full and replace the old ones in one step, so the user sees the
    // problems together. There is one text per field: where several allocation checks fail, the
    // last one assigned is shown.
    std::map<QString, QString> errors;
    if (dateUnbookable())
        errors[QStringLiteral("date")] = orv::tr("firmday.form.dateGone", {{QStringLiteral("date"), Fmt::date(m_date)}});
    if (counterpartyRequired(m_type) && !m_counterparty)
        errors[QStringLiteral("counterparty")] = orv::tr("form.counterparty.required");
    const AmountReading reading = m_amount->reading();
    switch (reading.state) {
    case AmountReading::State::Empty:
        errors[QStringLiteral("amount")] = orv::tr("form.amount.required");
        break;
    case AmountReading::State::Ok:
        // Zero reads as a valid amount, so it needs this check of its own.
        if (!reading.value.isPositive())
            errors[QStringLiteral("amount")] = orv::tr("form.amount.positive");
        break;
    default:
        errors[QStringLiteral("amount")] = reading.errorText();
        break;
    }
    if (!m_account)
        errors[QStringLiteral("account")] = knownErrorText(QStringLiteral("ACCOUNT_REQUIRED"));
    if (hasCategory()) {
        // A category of the other direction (a stale choice, a restored draft) is none: the list offers
        // the form's own direction only, and the server refuses the other.
        const auto chosen = std::find_if(m_categories.begin(), m_categories.end(), [this](const Category &c) {
            return m_categoryId && c.id == *m_categoryId && c.direction == m_direction;
        });
        if (chosen == m_categories.end()) {
            errors[QStringLiteral("category")] = orv::tr("form.category.required");
        } else if (chosen->requiresComment && ecmaTrimmed(m_comment->toPlainText()).isEmpty()) {
            errors[QStringLiteral("comment")] = orv::tr("form.comment.required");
        }
    }
    // Only customer payments are spread over orders; rows left from another type must not block a
    // post.
    if (m_type == OperationType::CustomerIn) {
        // A payment field that does not read as an amount is refused, never counted as zero.
        for (const OrderAlloc &row : m_rows) {
            const AmountReading pay = row.field->reading();
            if (pay.state != AmountReading::State::Ok && pay.state != AmountReading::State::Empty) {
                errors[QStringLiteral("alloc")] = pay.errorText();
                break;
            }
        }
        for (int i = 0; i < int(m_rows.size()); ++i) {
            if (allocationPay(i) > m_rows[std::size_t(i)].order.debt)
                errors[QStringLiteral("alloc")] = orv::tr("form.alloc.over");
        }
        // For example 60 and 50 put against two orders exceed a payment of 100, even if each is
        // within its order's debt.
        if (allocated() > amountValue())
            errors[QStringLiteral("alloc")] = knownErrorText(QStringLiteral("ALLOCATION_EXCEEDS_PAYMENT"));
        // Money left over while orders are open is never taken as an advance silently: the user
        // spreads it or sets the keep-advance choice. With no open orders there is nothing to
        // choose.
        if (!m_rows.empty() && unallocated().isPositive() && !m_keepAdvance)
            errors[QStringLiteral("alloc")] = orv::tr("form.alloc.mustChoose");
    }
    m_fieldErrors = std::move(errors);
    m_formError.reset();
    // Of the failed fields, only the amount takes the focus.
    if (m_fieldErrors.count(QStringLiteral("amount")))
        m_amount->setFocus(Qt::OtherFocusReason);
    refresh();
    return m_fieldErrors.empty();
}

QString MoneyFormScreen::commandTitle() const
{
    QString title = label(m_type);
    if (m_counterparty)
        title += QStringLiteral(" — ") + m_counterparty->name;
    return title;
}

const KeyedWrite &MoneyFormScreen::keyedWrite() const
{
    return *m_write;
}

bool MoneyFormScreen::isBusy() const
{
    return m_write->isBusy();
}

void MoneyFormScreen::post()
{
    // validate stands last because it rewrites the shown errors and may move the focus; a press
    // while busy or loading must not do that.
    if (m_posted || isBusy() || m_savingDraft || m_loading || !validate())
        return;
    spawn(runPost(), "money form post");
}

QCoro::Task<> MoneyFormScreen::runPost()
{
    // The page may be destroyed during any co_await below. Members are read after one only once
    // self has been checked; values needed later are copied into locals first.
    QPointer<MoneyFormScreen> self(this);
    SessionController &session = *m_services.session;
    OrvApi &api = *m_services.api;
    AppPrefs *prefs = m_services.prefs;
    DraftStore *drafts = &session.drafts();
    const QString form = code(m_direction);
    const QString localKey = draftKey();
    const Direction direction = m_direction;
    // Relies on validate having refused an entry with no account.
    const Account account = *m_account;
    const std::optional<qint64> categoryId = hasCategory() ? m_categoryId : std::nullopt;
    // Taken before sending, so the stored last entry is what was posted, whatever the fields show
    // later.
    const Json snap = snapshot();
    const std::optional<DraftInfo> serverDraft = m_serverDraft;
    const Money amount = amountValue();
    const QString comment = ecmaTrimmed(m_comment->toPlainText()).toString();

    PendingCommand pending;
    pending.title = commandTitle();
    pending.amount = amount;

    // Called on the spot to pick one of the two requests. Its reference captures last only for
    // this call, while the sender handed to m_write may run later and therefore holds its own copy
    // of the draft.
    QCoro::Task<WriteAnswer<MoneyRecord>> posting = [&]() {
        if (isOwnerType(m_type)) {
            OwnerMoneyDraft draft;
            draft.kind = m_type == OperationType::OwnerIn ? Direction::Inflow : Direction::Outflow;
            draft.stakeholderId = m_counterparty ? std::optional<qint64>(m_counterparty->id) : std::nullopt;
            draft.account = account.ref;
            draft.amount = amount;
            draft.date = m_date;
            draft.comment = comment;
            pending.op = QStringLiteral("owner_money");
            pending.args = draft.toJson();
            const QString payload = requestPayload(pending.op, pending.args);
            return m_write->send(
                payload, [&api, draft](WriteKey key) { return api.ownerMoney(draft, std::move(key)); }, pending);
        }
        MoneyDraft draft;
        draft.operationType = m_type;
        draft.account = account.ref;
        draft.method = m_method;
        draft.amount = amount;
        draft.date = m_date;
        const std::optional<qint64> cpId = m_counterparty ? std::optional<qint64>(m_counterparty->id) : std::nullopt;
        if (m_type == OperationType::CustomerIn)
            draft.customerId = cpId;
        if (m_type == OperationType::SupplierOut || m_type == OperationType::SupplierRefundIn ||
            m_type == OperationType::ExpenseOut)
            draft.supplierId = cpId;
        // m_poId may still be set from a preset or an earlier type, so the link is sent for
        // supplier payments only.
        if (m_type == OperationType::SupplierOut)
            draft.purchaseOrderId = m_poId;
        draft.expenseCategoryId = categoryId;
        if (hasFreeName()) {
            const QString name = ecmaTrimmed(m_free->text()).toString();
            // A name of blanks alone is left out of the request, as is a blank document number
            // below.
            if (!name.isEmpty())
                draft.counterpartyName = name;
        }
        const QString doc = ecmaTrimmed(m_doc->text()).toString();
        if (!doc.isEmpty())
            draft.docNumber = doc;
        draft.comment = comment;
        if (m_type == OperationType::CustomerIn) {
            for (int i = 0; i < int(m_rows.size()); ++i) {
                const Money pay = allocationPay(i);
                // Rows with nothing put against them are left out: payments of 60, 0 and 40 send
                // two allocations.
                if (pay.isPositive()) {
                    Allocation a;
                    a.orderId = m_rows[std::size_t(i)].order.orderId;
                    a.orderNumber = m_rows[std::size_t(i)].order.number;
                    a.amount = pay;
                    draft.allocations.push_back(a);
                }
            }
        }
        pending.op = QStringLiteral("money.create");
        pending.args = draft.toJson();
        const QString payload = requestPayload(pending.op, pending.args);
        return m_write->send(
            payload, [&api, draft](WriteKey key) { return api.createMoney(draft, std::move(key)); }, pending);
    }();
    refresh();
    const WriteAnswer<MoneyRecord> answer = co_await std::move(posting);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    // The entry now waits for the phone, so its drafts go before the wait: offering them again
    // could lead to a second entry. The page closes with the user's answer as its result.
    if (answer.end == WriteEnd::PhoneConfirm) {
        drafts->remove(localKey);
        deleteServerDraftLater(serverDraft);
        m_serverDraft.reset();
        m_dirty = false;
        refresh();
        const bool confirmed = co_await awaitPhoneConfirm(this, api, *answer.phone);
        if (!self)
            co_return;
        refresh();
        closePage(this, confirmed);
        co_return;
    }
    // Sent for approval counts as finished for the form: drafts are cleared and the page closes
    // with true, though nothing is remembered as the last entry.
    if (answer.end == WriteEnd::Approval) {
        drafts->remove(localKey);
        deleteServerDraftLater(serverDraft);
        m_serverDraft.reset();
        m_dirty = false;
        answer.showApproval(this);
        refresh();
        closePage(this, true);
        co_return;
    }
    // The form and its drafts stay as they are, so the user can correct the entry and try again.
    if (answer.end != WriteEnd::Done) {
        m_formError = answer.text();
        std::map<QString, QString> fields;
        if (answer.error && answer.error->fields) {
            for (const auto &[name, messages] : *answer.error->fields) {
                // Server names are turned into the form's own field keys, and only the first
                // message is kept: a supplier_id error shows under the counterparty. Names not
                // listed pass through unchanged.
                QString field = name;
                if (name == u"customer_id" || name == u"supplier_id")
                    field = QStringLiteral("counterparty");
                else if (name == u"expense_category_id")
                    field = QStringLiteral("category");
                else if (name == u"allocations")
                    field = QStringLiteral("alloc");
                fields[field] = messages.isEmpty() ? QString() : messages.first();
            }
        }
        // Set after the loop, so the locked-period text replaces any other date message.
        if (answer.error && answer.error->isPeriodLocked())
            fields[QStringLiteral("date")] = answer.text();
        m_fieldErrors = std::move(fields);
        refresh();
        co_return;
    }
    const std::optional<MoneyRecord> record = answer.value;
    // Posted: the page closes once the balance below is read, and a press meanwhile would post the
    // same entry again under a new key.
    m_posted = true;
    refresh();

    // Posted: what outlives the page is written first.
    if (prefs) {
        // applyLoaded reads these back as the defaults the next time a form of this direction
        // opens.
        prefs->setLastAccount(form, account.ref.id);
        if (categoryId)
            prefs->setLastCategory(form, *categoryId);
    }
    // refreshDraftBanner looks for this key to decide whether the copy-last button is shown.
    drafts->put(QStringLiteral("last.") + form, snap);
    drafts->remove(localKey);
    deleteServerDraftLater(serverDraft);
    if (self) {
        m_serverDraft.reset();
        m_dirty = false;
    }
    std::optional<Money> balance;
    if (!account.balanceHidden) {
        // A fallback worked out from the balance known before the post: 500 with 120 paid out
        // gives 380. The fresh read below replaces it when it succeeds and lists the account.
        balance = record->direction == Direction::Outflow ? account.balance - record->amount
                                                          : account.balance + record->amount;
        try {
            std::vector<Account> fresh;
            if (account.isCash())
                fresh = co_await api.cashboxes();
            else
                fresh = co_await api.bankAccounts();
            for (const Account &a : fresh) {
                // If the balance has become hidden meanwhile, the computed one is dropped too and
                // the toast shows a dash.
                if (a.ref.id == account.ref.id)
                    balance = a.balanceHidden ? std::nullopt : std::optional<Money>(a.balance);
            }
        } catch (...) {
            // The computed balance stands.
        }
    }
    // The balance read was another wait, so the page is checked again before the toast and the
    // close.
    if (!self)
        co_return;
    const QString balanceText = balance ? Fmt::som(*balance) : QStringLiteral("—");
    Toast::show(this, orv::tr(direction == Direction::Inflow ? "form.posted.in" : "form.posted.out",
                         {{QStringLiteral("account"), account.ref.name.isEmpty() ? account.ref.key() : account.ref.name},
                          {QStringLiteral("balance"), balanceText}}));
    closePage(this, true);
}

void MoneyFormScreen::deleteServerDraftLater(const std::optional<DraftInfo> &draft)
{
    // An entry that did not come from a stored server draft has nothing to delete.
    if (!draft || draft->id.isEmpty())
        return;
    OrvApi *api = m_services.api;
    const QString id = draft->id;
    // The lambda captures nothing and takes its values as parameters: a coroutine copies those
    // into its own frame, while captures would die with the temporary lambda at the first
    // suspension. The deletion runs on its own and holds up neither the post nor the closing.
    spawn(
        [](OrvApi *a, QString draftId) -> QCoro::Task<> {
            try {
                co_await a->deleteDraft(draftId);
            } catch (...) {
                // The post under the draft's key spent that key in the step that booked it: a draft
                // left behind is found spent before any later post from it (KeyedWrite::continueDraft),
                // and its post goes again only as a new operation the user confirms, under a new key.
            }
        }(api, id),
        "money form draft deletion");
}

void MoneyFormScreen::requestPop()
{
    // Climbs from the parent to the nearest page host and asks only that one, so nested hosts
    // further out are left alone. Outside a host the call does nothing.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *host = dynamic_cast<PageStackHost *>(w)) {
            host->closeTopPage();
            return;
        }
    }
}

void MoneyFormScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Runs after the base class has handled the event, so the panels are placed for the new size.
    placePanels();
}

} // namespace orv
