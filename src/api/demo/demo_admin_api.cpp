/*
 * Serves the administrator side of accounting in the demo: settings, cashboxes, user roles,
 * devices and opening balances, all kept in one shared DemoFrame. Each method is a coroutine that
 * first awaits a DemoVisit, then works on the frame, and a refusal leaves as a thrown ApiError
 * before the frame's data is changed. Writes to settings, cashboxes, roles and devices also pass a
 * face check. An opening balance moves from a computed proposal to a saved draft to an approval by
 * another person, and that approval fixes the accounting start date which updateSettings then
 * refuses to move.
 */
#include "api/demo/demo_admin_api.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/models/accounts.h"
#include "api/models/opening_balance.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "api/write_key_wire.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "l10n/text_rules.h"

#include <algorithm>

namespace orv {

namespace {

// Permission for the settings, cashbox, user, role and device administration calls. The opening
// balance methods ask for two other permissions, and settings() asks for none.
const char *const kAdmin = "accounting.admin.manage";
// The roles setUserRoles may grant and accountingRoles lists. A code outside this list is refused
// with a 422.
const QStringList kBuiltInRoles{QStringLiteral("director"), QStringLiteral("accountant"),
                                QStringLiteral("cashier")};
// The roles updateSettings accepts in webEntryBlockedRoles. It is wider than kBuiltInRoles:
// head_manager and manager can be blocked from web entry but cannot be granted through
// setUserRoles.
const QStringList kWebRoles{QStringLiteral("accountant"), QStringLiteral("cashier"),
                            QStringLiteral("director"), QStringLiteral("head_manager"),
                            QStringLiteral("manager")};

// Builds a 422 whose errors hang on a single field, so the caller must name the field as the
// request spells it. Callers with errors on several fields call demoError directly with their own
// FieldErrors.
ApiError validation(const QString &message, const QString &field, const QStringList &errors)
{
    return demoError(QStringLiteral("VALIDATION_FAILED"), message, 422, Json(), FieldErrors{{field, errors}});
}

ApiError notFound(const QString &message)
{
    return demoError(QStringLiteral("NOT_FOUND"), message, 404);
}

// Shared by saveOpening and approveOpening, so both answer with the same code and status once an
// approved document exists.
ApiError alreadyApproved()
{
    return demoError(QStringLiteral("OPENING_ALREADY_APPROVED"),
                    QStringLiteral("Boshlangʻich qoldiq allaqachon tasdiqlangan"), 409);
}

// Accepts only ASCII 0 to 9, which is narrower than QChar::isDigit with its other Unicode digits.
// An empty string passes, so callers that care must test for emptiness themselves.
bool allDigits(const QString &s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Days run from 1 to 28 because February may have no later day. Testing from against to and to
// against 28 also bounds from at 28. For example 5 to 10 passes, while 20 to 10 and 25 to 29 are
// refused. The key names the field that carries the error.
void checkWindow(const PayWindow &w, const QString &key)
{
    if (w.from < 1 || w.from > w.to || w.to > 28)
        throw validation(QStringLiteral("Oraliq 1–28 kunlar ichida, boshi oxiridan katta boʻlmasin"), key,
                         {QStringLiteral("1 ≤ boshi ≤ oxiri ≤ 28")});
}

// The settings as an administrator sees them.
AccountingSettings full(const DemoFrame &d)
{
    // Works on a copy, so the values filled in below reach the answer without being written back
    // into the frame's settings.
    AccountingSettings s = d.settings;
    s.backdateDays = 365;
    s.webEntryRolesAvailable = kWebRoles;
    s.bankAccounts.clear();
    // The list is rebuilt on each call from the two fixed bank accounts. The display name comes
    // from the reference and the bank's own name from the account card; without a card that second
    // name stays empty.
    for (const qint64 id : {qint64(3), qint64(4)}) {
        const Account *bank = d.bank(id);
        const AccountRef ref = id == 3 ? FakeData::bank3() : FakeData::bank4();
        s.bankAccounts.push_back(SettingsBankAccount{id, ref.name, bank ? bank->bankName : QString()});
    }
    s.duePolicy = OrderedMap<QString>{{QStringLiteral("advance"), QStringLiteral("confirm_date")},
                                      {QStringLiteral("rest"), QStringLiteral("ready_plus_credit_days")}};
    return s;
}

// Fills the parts of a user row that are derived: role labels from the role codes, and cashboxes
// from the ledger's map of cashbox to cashiers. Both lists are cleared first, so whatever the
// stored user holds in them is not shown.
AccountingUser userRow(const DemoFrame &d, const AccountingUser &user)
{
    AccountingUser row = user;
    row.roles.clear();
    for (const QString &code : user.accountingRoles)
        row.roles.push_back(AccountingUserRole{code, orv::tr("c.role." + code.toStdString())});
    row.cashboxes.clear();
    const std::vector<AccountRef> accounts = d.accounts();
    for (const auto &[box, cashiers] : d.ledger.cashboxCashiers) {
        if (std::find(cashiers.begin(), cashiers.end(), user.id) == cashiers.end())
            continue;
        // Cashbox and bank ids are separate number ranges within one account list, so the type has
        // to match along with the id. A cashbox with no account entry still appears, with an empty
        // name.
        const auto account = std::find_if(accounts.begin(), accounts.end(), [box](const AccountRef &a) {
            return a.type == AccountType::Cashbox && a.id == box;
        });
        row.cashboxes.push_back(Ref{box, account != accounts.end() ? account->name : QString()});
    }
    return row;
}

// Returns a copy of the card rather than the frame's pointer, so the result stays valid after
// later changes. The write methods call it last, to answer with the state after their change.
Account cashboxAccount(DemoFrame &d, qint64 id)
{
    const Account *card = d.cashbox(id);
    if (!card)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Kassa topilmadi"), 404);
    return *card;
}

// Must give the same text as OpeningLine::key(), because saveOpening looks up its input by
// comparing the two. If one format changed alone, every submitted line would be refused as
// unknown.
QString lineKey(OpeningKind kind, qint64 refId)
{
    return code(kind) + u':' + QString::number(refId);
}

// Sets only what the books know. The actual amount and the reason keep their defaults until
// saveOpening fills them from the input.
OpeningLine line(OpeningKind kind, const char *refType, qint64 id, const QString &name, const Money &amount)
{
    OpeningLine l;
    l.kind = kind;
    l.refType = QString::fromLatin1(refType);
    l.refId = id;
    l.name = name;
    l.systemAmount = amount;
    return l;
}

// The lines the books propose for the day: accounts, then open customer and supplier debts, then
// the employees' balances.
QList<OpeningLine> proposalLines(const DemoFrame &d, const QDate &day)
{
    // A future day has no books yet, so current balances stand in for it. If today is 10 March, a
    // proposal for 1 April uses the balances of 10 March, while one for 1 March uses the balances
    // at 1 March.
    const QDate today = d.today();
    const bool future = day > today;
    const FakeData &ledger = d.ledger;
    const auto systemAmount = [&](const AccountRef &ref) {
        return future ? d.balance(ref) : d.balanceAt(ref, day);
    };
    QList<OpeningLine> lines;
    // Archived cashboxes are left out, so approveOpening does not demand a counted amount for them
    // either.
    for (const AccountRef &box : d.accounts())
        if (box.type == AccountType::Cashbox && !ledger.archivedCashboxes.count(box.id))
            lines.append(line(OpeningKind::Cashbox, "cashbox", box.id, box.name, systemAmount(box)));
    for (const AccountRef &bank : {FakeData::bank3(), FakeData::bank4()})
        lines.append(line(OpeningKind::Bank, "bank_account", bank.id, bank.name, systemAmount(bank)));
    // Debts follow the same rule as the balances: a future day falls back to today. Only positive
    // debts become lines, so a customer or supplier who is settled or overpaid gets none.
    const QDate debtDay = future ? today : day;
    for (const CustomerDebt &row : d.customerRows(debtDay))
        if (row.debt.isPositive())
            lines.append(
                line(OpeningKind::Customer, "customer", row.customer.id, row.customer.name, row.debt));
    for (const SupplierDebt &row : d.supplierRows(debtDay))
        if (row.debt.isPositive())
            lines.append(
                line(OpeningKind::Supplier, "supplier", row.supplier.id, row.supplier.name, row.debt));
    // An employee's balance is the salary owed less the advances still open: one who took more in
    // advances than is owed holds a negative balance (owes the firm).
    for (const EmployeeRef &e : ledger.employees) {
        // Draft payrolls are not yet owed and only active advances count. With 500 remaining on
        // payrolls and 800 open in advances the balance is -300. These sums take the ledger as it
        // stands and do not depend on the day asked for.
        Money balance;
        for (const FakePayroll &row : ledger.payroll)
            if (row.empId == e.id && row.status != u"draft")
                balance += row.remaining();
        for (const FakeAdvance &a : ledger.advances)
            if (a.empId == e.id && a.status == u"active")
                balance -= a.open();
        // A negative balance still makes a line; only an exact zero is dropped. saveOpening
        // matches its input against these lines, so an employee at zero cannot be entered there.
        if (!balance.isZero())
            lines.append(line(OpeningKind::Employee, "user", e.id, e.name, balance));
    }
    return lines;
}

// Either permission is enough to read, since the two halves of the flow have different holders:
// saving a draft needs the settings permission and approving needs the opening one.
void requireOpeningReader(const DemoFrame &d)
{
    if (!d.can(QStringLiteral("accounting.settings.manage")) &&
        !d.can(QStringLiteral("accounting.opening.approve")))
        throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Ruxsat yoʻq"), 403);
}

// One approved document closes the whole flow: after it, no draft can be saved and no other
// document approved, whatever its date.
bool anyApproved(const DemoFrame &d)
{
    return std::any_of(d.openingDocs.begin(), d.openingDocs.end(),
                       [](const OpeningDoc &doc) { return doc.status == u"approved"; });
}

} // namespace

// The view for callers who need no admin permission. It starts from the administrator's view and
// takes away the web role list, the bank accounts and all of the click settings except whether
// click is enabled and which bank account it uses.
QCoro::Task<AccountingSettings> DemoAdminApi::settings()
{
    const DemoVisit visit = co_await demo().wait();
    AccountingSettings s = full(demo());
    s.webEntryRolesAvailable.clear();
    s.bankAccounts.clear();
    // Starting from an empty ClickSettings and copying two fields means that a field added to the
    // type later stays hidden here until someone copies it on purpose.
    ClickSettings reduced;
    reduced.enabled = s.click.enabled;
    reduced.bankAccountId = s.click.bankAccountId;
    s.click = reduced;
    co_return s;
}

QCoro::Task<AccountingSettings> DemoAdminApi::adminSettings()
{
    const DemoVisit visit = co_await demo().planned();
    demo().require(QString::fromLatin1(kAdmin));
    co_return full(demo());
}

// Validates the whole patch first, then builds the new settings aside and stores them in one step.
// The patch must stay a by-value parameter: the coroutine can suspend before reading it, and a
// reference to the caller's temporary could be dead by then.
QCoro::Task<AccountingSettings> DemoAdminApi::updateSettings(SettingsPatch patch)
{
    const DemoVisit visit = co_await demo().wait();
    // Checked before the face check as well, so a caller without the right is refused at once
    // instead of being asked for their face first.
    demo().require(QString::fromLatin1(kAdmin));
    co_await demo().faceGate();
    DemoFrame &d = demo();
    // The face check may have taken a while: the permission is read again after it.
    d.require(QString::fromLatin1(kAdmin));

    if (patch.startDate) {
        // Accounting starts on whole months, so 1 March is accepted and 2 March is refused.
        // saveOpening later requires its document to carry this same date.
        if (patch.startDate->day() != 1)
            throw validation(QStringLiteral("Hisob boshlanishi — faqat oyning 1-sanasi"),
                             QStringLiteral("start_date"), {QStringLiteral("Oyning 1-sanasi boʻlsin")});
        // approveOpening sets this lock. From then on any patch that carries a start date is
        // refused, even one that repeats the current date.
        if (d.settings.startDateLocked)
            throw demoError(QStringLiteral("START_DATE_LOCKED"),
                           QStringLiteral("Boshlangʻich qoldiq tasdiqlangan — hisob boshlanishi oʻzgarmaydi"),
                           409);
    }
    if (patch.payWindow)
        checkWindow(*patch.payWindow, QStringLiteral("pay_window"));
    if (patch.advanceWindow)
        checkWindow(*patch.advanceWindow, QStringLiteral("advance_window"));
    if (patch.webEntryBlockedRoles)
        for (const QString &role : *patch.webEntryBlockedRoles)
            if (!kWebRoles.contains(role))
                throw validation(QStringLiteral("Nomaʼlum rol"), QStringLiteral("web_entry_blocked_roles"),
                                 {QStringLiteral("Nomaʼlum rol")});

    // Stays empty when the patch has no click part, and the stored click settings are then left
    // alone. The secret starts as the stored one for the same reason, since it is written back
    // unconditionally at the end.
    std::optional<ClickSettings> click;
    QString secret = d.clickSecretKey;
    QString secretChange;
    if (patch.click) {
        const ClickSettingsPatch &c = *patch.click;
        // Errors are gathered and thrown together, so one answer marks every wrong click field.
        // The ids may be empty, which is why emptiness is tested before allDigits.
        FieldErrors errors;
        if (!c.merchantId.isEmpty() && !allDigits(c.merchantId))
            errors.insert(QStringLiteral("click.merchant_id"), {QStringLiteral("Faqat raqam")});
        if (!c.serviceId.isEmpty() && !allDigits(c.serviceId))
            errors.insert(QStringLiteral("click.service_id"), {QStringLiteral("Faqat raqam")});
        if (c.bankAccountId && !d.bank(*c.bankAccountId))
            errors.insert(QStringLiteral("click.bank_account_id"), {QStringLiteral("Bank hisobi topilmadi")});
        if (!errors.isEmpty())
            throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Maydonlarni tekshiring"), 422,
                           Json(), std::move(errors));
        // Asking to clear a secret that is not set changes nothing, and the audit then records no
        // change to it.
        if (c.clearSecret && !secret.isEmpty()) {
            secret.clear();
            secretChange = QStringLiteral("cleared");
        }
        // A text holding "•" is the masked stored secret sent back unchanged.
        if (c.secretKey && !c.secretKey->isEmpty() && !c.secretKey->contains(QChar(0x2022))) {
            // This runs after the clearing above, so a patch that both clears and sends a new
            // secret ends with the new one and is recorded as changed. An empty text keeps
            // whatever the lines above left.
            secret = *c.secretKey;
            secretChange = QStringLiteral("changed");
        }
        // The text fields are taken exactly as sent, so an empty merchant or service id erases the
        // stored one. The bank account differs: leaving it out keeps the current account.
        ClickSettings next = d.settings.click;
        next.serviceId = c.serviceId;
        next.merchantId = c.merchantId;
        next.merchantUserId = c.merchantUserId;
        next.returnUrl = c.returnUrl;
        next.bankAccountId = c.bankAccountId ? c.bankAccountId : d.settings.click.bankAccountId;
        next.secretKeySet = !secret.isEmpty();
        // Never taken from the patch but derived from its parts: both ids, a secret and a bank
        // account must all be present. Clearing the secret of a complete setup therefore turns
        // click off in the same update.
        next.enabled = !next.merchantId.isEmpty() && !next.serviceId.isEmpty() && !secret.isEmpty() &&
                       next.bankAccountId.has_value();
        click = next;
    }

    // Every check passed: apply the patch as a whole.
    AccountingSettings next = d.settings;
    if (patch.startDate)
        next.startDate = DemoFrame::midnight(*patch.startDate);
    if (patch.payWindow)
        next.payWindow = *patch.payWindow;
    if (patch.advanceWindow)
        next.advanceWindow = patch.advanceWindow;
    // Comes after the window is assigned, so a patch that carries both a new advance window and
    // the clear flag ends with no window.
    if (patch.clearAdvance)
        next.advanceWindow.reset();
    if (patch.webEntryBlockedRoles)
        next.webEntryBlockedRoles = *patch.webEntryBlockedRoles;
    if (click)
        next.click = *click;
    // No co_await stands between the checks and these two stores, so no other coroutine on this
    // thread can change the settings in between. Keep it so when adding steps.
    d.settings = next;
    d.clickSecretKey = secret;

    // The audit says what happened to the secret, never the secret itself.
    Json details = patch.toJson();
    // The patch's JSON may carry the secret's text, so its click part is replaced by one without
    // it. In its place goes the word cleared or changed, or no entry at all when the secret was
    // not touched.
    if (patch.click) {
        Json clickJson = patch.click->toJson();
        clickJson.erase("secret_key");
        if (!secretChange.isEmpty())
            clickJson["secret_key"] = secretChange.toStdString();
        details["click"] = std::move(clickJson);
    }
    d.names(DemoAuditObject{QStringLiteral("settings"), std::nullopt, Json::object()}, std::move(details));
    co_return full(d);
}

QCoro::Task<std::vector<Account>> DemoAdminApi::adminCashboxes()
{
    const DemoVisit visit = co_await demo().planned();
    DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    co_return d.cashboxList();
}

// Adds a cashbox after the same gates as updateSettings: permission, face check, permission again,
// and only then the input checks. The answer is read back from the frame, not built from the
// arguments.
QCoro::Task<Account> DemoAdminApi::createCashbox(QString name)
{
    const DemoVisit visit = co_await demo().wait();
    demo().require(QString::fromLatin1(kAdmin));
    co_await demo().faceGate();
    DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw validation(QStringLiteral("Kassa nomini kiriting"), QStringLiteral("name"),
                         {QStringLiteral("Nomi majburiy")});
    const std::vector<AccountRef> accounts = d.accounts();
    // Names are compared after trimming and without regard to case, so a name differing from an
    // existing one only in capitals is refused. Bank accounts share the list but not the names,
    // hence the type test.
    for (const AccountRef &ref : accounts)
        if (ref.type == AccountType::Cashbox && ref.name.toLower() == trimmed.toLower())
            throw validation(QStringLiteral("Bunday nomli kassa bor"), QStringLiteral("name"),
                             {QStringLiteral("Bunday nomli kassa bor")});
    DemoFrame::checkNameLength(trimmed);
    // The new id is one above the highest cashbox id, not the first gap: 1, 2 and 7 give 8, and
    // with no cashboxes the first gets 1. Bank ids are skipped, as they are numbered apart.
    qint64 id = 0;
    for (const AccountRef &ref : accounts)
        if (ref.type == AccountType::Cashbox)
            id = std::max(id, ref.id);
    ++id;
    d.addCashbox(AccountRef{AccountType::Cashbox, id, trimmed});
    const Account created = cashboxAccount(d, id);
    d.named(created);
    co_return created;
}

// Renames a cashbox, archives or restores it, or does both. An absent argument leaves that side as
// it is.
QCoro::Task<Account> DemoAdminApi::updateCashbox(qint64 cashboxId, std::optional<bool> isActive,
                                                 std::optional<QString> name)
{
    const DemoVisit visit = co_await demo().wait();
    demo().require(QString::fromLatin1(kAdmin));
    co_await demo().faceGate();
    DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    FakeData &ledger = d.ledger;
    const std::vector<AccountRef> accounts = d.accounts();
    const auto ref = std::find_if(accounts.begin(), accounts.end(), [cashboxId](const AccountRef &r) {
        return r.type == AccountType::Cashbox && r.id == cashboxId;
    });
    if (ref == accounts.end())
        throw notFound(QStringLiteral("Kassa topilmadi"));
    // An absent name and one of spaces only both come out empty here, and an empty name means no
    // rename rather than an error.
    const QString newName = name ? name->trimmed() : QString();
    if (!newName.isEmpty())
        DemoFrame::checkNameLength(newName);
    // Every check runs before the first change, so a refused deactivation keeps the old name too.
    if (isActive && !*isActive) {
        // Archiving needs a closed shift and a balance of exactly zero, tested in that order. A
        // negative balance blocks it as much as a positive one, and the details carry the amount
        // for the client.
        if (d.openShift(cashboxId))
            throw demoError(QStringLiteral("SHIFT_ALREADY_OPEN"),
                           QStringLiteral("Kassada ochiq smena bor — avval smenani yoping"), 409);
        const Money balance = d.balance(*ref);
        if (!balance.isZero()) {
            Json details = Json::object();
            details["balance"] = balance.toStdString();
            throw demoError(QStringLiteral("CASHBOX_NOT_EMPTY"),
                           QStringLiteral("Qoldigʻi bor kassa arxivlanmaydi: qoldiq ") +
                               Fmt::amount(balance) + QStringLiteral(" soʻm — avval oʻtkazma qiling"),
                           409, std::move(details));
        }
    }
    if (!newName.isEmpty())
        d.renameCashbox(cashboxId, newName);
    if (isActive) {
        if (*isActive)
            ledger.archivedCashboxes.erase(cashboxId);
        else
            ledger.archivedCashboxes.insert(cashboxId);
    }
    // Has to come before the card is read back below, so that the answer is built from accounts
    // that already know the new name and archive state.
    ledger.refreshAccounts();
    Json details = Json::object();
    if (name)
        details["name"] = name->toStdString();
    if (isActive)
        details["is_active"] = *isActive;
    const Account updated = cashboxAccount(d, cashboxId);
    d.names(demoAuditObject(updated), std::move(details));
    co_return updated;
}

// Replaces the cashbox's whole cashier list instead of adding to it, so an empty list leaves the
// cashbox with no cashiers. One unsuitable user refuses the request and the old list stays.
QCoro::Task<Account> DemoAdminApi::setCashiers(qint64 cashboxId, QList<qint64> userIds)
{
    const DemoVisit visit = co_await demo().wait();
    demo().require(QString::fromLatin1(kAdmin));
    co_await demo().faceGate();
    DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    if (!d.cashbox(cashboxId))
        throw notFound(QStringLiteral("Kassa topilmadi"));
    std::vector<qint64> kept;
    for (const qint64 id : userIds) {
        const AccountingUser *u = d.user(id);
        if (!u)
            throw validation(QStringLiteral("Foydalanuvchi topilmadi"), QStringLiteral("user_ids"),
                             {u'#' + QString::number(id) + QStringLiteral(" topilmadi")});
        // An accountant may serve a cashbox without holding the cashier role. setUserRoles keeps
        // the same rule from its side by detaching a user who loses both roles.
        if (!u->accountingRoles.contains(u"cashier") && !u->accountingRoles.contains(u"accountant"))
            throw demoError(
                QStringLiteral("NOT_A_CASHIER"),
                u->name + QStringLiteral(": kassaga faqat kassir yoki zevardor biriktiriladi — avval "
                                         "«Rollar»da kassir rolini bering"),
                422, Json(), FieldErrors{{QStringLiteral("user_ids"), {QStringLiteral("Kassir emas")}}});
        // Duplicates are dropped and the first position kept, so 5, 5, 7 is stored as 5, 7. The
        // audit below keeps the ids as they were sent, but names each cashier once.
        if (std::find(kept.begin(), kept.end(), id) == kept.end())
            kept.push_back(id);
    }
    d.ledger.cashboxCashiers[cashboxId] = kept;
    d.ledger.refreshAccounts();
    Json ids = Json::array();
    for (const qint64 id : userIds)
        ids.push_back(id);
    Json details = Json::object();
    details["user_ids"] = std::move(ids);
    // And the cashiers by their names: an id says nothing to who reads the trail.
    Json names = Json::array();
    for (const qint64 id : kept)
        if (const AccountingUser *u = d.user(id))
            names.push_back(u->name.toStdString());
    details["cashiers"] = std::move(names);
    const Account updated = cashboxAccount(d, cashboxId);
    d.names(demoAuditObject(updated), std::move(details));
    co_return updated;
}

// Filters, sorts and only then cuts the page, so that the order and the paging cover the whole
// filtered set and not one page of it.
QCoro::Task<Paged<AccountingUser>> DemoAdminApi::accountingUsers(ListQuery query)
{
    const DemoVisit visit = co_await demo().planned();
    const DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    const QString search = searchFolded(query.search.trimmed());
    const std::vector<QString> roles = DemoFrame::csv(query.p(QStringLiteral("role")));
    std::vector<AccountingUser> rows;
    for (const AccountingUser &u : d.users()) {
        // The search text is folded once before the loop and a hit in the name, the username or
        // the position is enough. An empty search lets everyone through.
        if (!search.isEmpty() && !searchHas(u.name, search) && !searchHas(u.username, search) &&
            !searchHas(u.position, search))
            continue;
        // One shared role is enough: a filter of cashier and director keeps users holding either.
        // With an empty filter users without roles are listed too.
        if (!roles.empty() &&
            std::none_of(u.accountingRoles.begin(), u.accountingRoles.end(), [&](const QString &r) {
                return std::find(roles.begin(), roles.end(), r) != roles.end();
            }))
            continue;
        rows.push_back(userRow(d, u));
    }
    // Users with at least one accounting role come first, then names in plain QString order, which
    // goes by character code and not by a language's alphabet.
    std::stable_sort(rows.begin(), rows.end(), [](const AccountingUser &a, const AccountingUser &b) {
        const bool aRoles = !a.accountingRoles.isEmpty();
        const bool bRoles = !b.accountingRoles.isEmpty();
        if (aRoles != bRoles)
            return aRoles;
        return a.name < b.name;
    });
    co_return d.paginate(rows, query);
}

QCoro::Task<std::vector<AccountingRole>> DemoAdminApi::accountingRoles()
{
    const DemoVisit visit = co_await demo().planned();
    const DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    std::vector<AccountingRole> out;
    for (const QString &role : kBuiltInRoles) {
        AccountingRole r;
        r.code = role;
        // The role's name, as the server words it, in the request's language.
        r.label = orv::tr("c.role." + role.toStdString());
        // The two iterators come from separate calls, so users() must go on returning a reference
        // to one container; a copy per call would make this range invalid. A user with two roles
        // is counted under both.
        r.users = std::count_if(d.users().begin(), d.users().end(), [&role](const AccountingUser &u) {
            return u.accountingRoles.contains(role);
        });
        out.push_back(std::move(r));
    }
    co_return out;
}

// Sets the user's full list of roles. An empty list is valid and takes all of them away, unless
// that would remove the last director.
QCoro::Task<RoleChange> DemoAdminApi::setUserRoles(qint64 userId, QStringList roles)
{
    const DemoVisit visit = co_await demo().wait();
    demo().require(QString::fromLatin1(kAdmin));
    co_await demo().faceGate();
    DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    const AccountingUser *current = d.user(userId);
    if (!current)
        throw notFound(QStringLiteral("Foydalanuvchi topilmadi"));
    QStringList next;
    for (const QString &role : roles)
        if (!next.contains(role))
            next.append(role);
    for (const QString &role : next) {
        if (!kBuiltInRoles.contains(role)) {
            const QString text = QStringLiteral("Rollar: ") + kBuiltInRoles.join(QStringLiteral(", "));
            throw validation(text, QStringLiteral("roles"), {text});
        }
    }
    const QString director = QStringLiteral("director");
    // The count includes this user, who still holds the role at this point. With two directors one
    // may step down; with one the count is below 2 and the request is refused.
    if (current->accountingRoles.contains(director) && !next.contains(director)) {
        const auto directors =
            std::count_if(d.users().begin(), d.users().end(), [&director](const AccountingUser &u) {
                return u.accountingRoles.contains(director);
            });
        if (directors < 2)
            throw demoError(QStringLiteral("LAST_DIRECTOR"),
                           QStringLiteral("Oxirgi faol direktorni olib tashlab boʻlmaydi — avval boshqa "
                                          "foydalanuvchiga direktor rolini bering"),
                           409);
    }
    // The differences and the name are taken before the user is changed below. Computed
    // afterwards, both lists could come out empty and the audit would show no change.
    QStringList added;
    QStringList removed;
    for (const QString &role : next)
        if (!current->accountingRoles.contains(role))
            added.append(role);
    for (const QString &role : current->accountingRoles)
        if (!next.contains(role))
            removed.append(role);
    const QString fullName = current->name;

    for (AccountingUser &u : d.usersForChange()) {
        if (u.id != userId)
            continue;
        u.accountingRoles = next;
        // These are derived from the role codes and the ledger, and userRow rebuilds them for each
        // listing. Clearing them keeps no labels of the old roles on the stored user.
        u.roles.clear();
        u.cashboxes.clear();
    }
    // A user left with neither role may no longer serve a cashbox, so they are taken out of every
    // cashier list. Someone who keeps either role stays attached.
    if (!next.contains(u"cashier") && !next.contains(u"accountant"))
        for (auto &[box, cashiers] : d.ledger.cashboxCashiers)
            cashiers.erase(std::remove(cashiers.begin(), cashiers.end(), userId), cashiers.end());
    if (!next.contains(u"cashier"))
        d.ledger.refreshAccounts();

    const auto list = [](const QStringList &codes) {
        Json out = Json::array();
        for (const QString &c : codes)
            out.push_back(c.toStdString());
        return out;
    };
    Json details = Json::object();
    details["added"] = list(added);
    details["removed"] = list(removed);
    d.names(DemoAuditObject{QStringLiteral("user"), userId, Json{{"name", fullName.toStdString()}}},
            std::move(details));
    co_return RoleChange{};
}

QCoro::Task<Paged<Device>> DemoAdminApi::adminDevices(ListQuery query)
{
    const DemoVisit visit = co_await demo().planned();
    DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    d.requireTicket();
    d.seedDevices();
    const QString search = searchFolded(query.search.trimmed());
    const std::optional<QString> status = query.p(QStringLiteral("status"));
    // Holds pointers into the frame, not copies. No co_await may be placed between here and the
    // deviceOut calls, since the devices could change while the coroutine is suspended.
    std::vector<const FakeDevice *> kept;
    for (const FakeDevice *device : d.reach(d.devices)) {
        if (status && device->status != *status)
            continue;
        // Matches the device's name or its owner's name. A device whose owner is not found can
        // still be found by its own name.
        if (!search.isEmpty()) {
            const AccountingUser *owner = d.user(device->userId);
            if (!searchHas(device->name, search) && !(owner && searchHas(owner->name, search)))
                continue;
        }
        kept.push_back(device);
    }
    // Stands in for a missing unlock time. The sort puts the latest unlock first, so devices never
    // unlocked sink below those unlocked after the year 2000.
    const QDateTime never = DemoFrame::midnight(QDate(2000, 1, 1));
    std::stable_sort(kept.begin(), kept.end(), [&never](const FakeDevice *a, const FakeDevice *b) {
        return a->lastUnlockAt.value_or(never) > b->lastUnlockAt.value_or(never);
    });
    std::vector<Device> rows;
    for (const FakeDevice *device : kept)
        rows.push_back(d.deviceOut(*device, true));
    co_return d.paginate(rows, query);
}

QCoro::Task<Device> DemoAdminApi::adminRevokeDevice(qint64 deviceId, QString reason)
{
    const DemoVisit visit = co_await demo().wait();
    demo().require(QString::fromLatin1(kAdmin));
    co_await demo().faceGate();
    DemoFrame &d = demo();
    d.require(QString::fromLatin1(kAdmin));
    d.requireTicket();
    const QString trimmed = reason.trimmed();
    // The length is measured after trimming, so spaces cannot fill it up. As this comes before the
    // lookup, a short reason for an unknown device answers 422 and not 404.
    if (trimmed.size() < 5)
        throw demoError(QStringLiteral("REASON_REQUIRED"), QStringLiteral("Sababni yozing (kamida 5 belgi)"),
                       422, Json(),
                       FieldErrors{{QStringLiteral("reason"), {QStringLiteral("Kamida 5 belgi")}}});
    DemoFrame::checkTextLength(trimmed, QStringLiteral("reason"));
    if (FakeDevice *found = d.reachOne(d.devices, [deviceId](const FakeDevice &x) { return x.id == deviceId; })) {
        FakeDevice &device = *found;
        device.status = QStringLiteral("revoked");
        device.revokeReason = trimmed;
        const AccountingUser *owner = d.user(device.userId);
        Json details = Json::object();
        // When the owner cannot be found the audit holds an explicit null, so the key is present
        // in both cases.
        details["user"] = owner ? Json(owner->name.toStdString()) : Json();
        details["reason"] = trimmed.toStdString();
        d.names(DemoAuditObject{QStringLiteral("device"), device.id, Json{{"name", device.name.toStdString()}}},
                std::move(details));
        co_return d.deviceOut(device, true);
    }
    throw notFound(QStringLiteral("Qurilma topilmadi"));
}

QCoro::Task<std::vector<OpeningDoc>> DemoAdminApi::openingBalances()
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    requireOpeningReader(d);
    // Documents are appended as they are created, so walking backwards puts the newest first. A
    // draft saved again keeps its old place.
    co_return std::vector<OpeningDoc>(d.openingDocs.rbegin(), d.openingDocs.rend());
}

// Computes the lines for the day without storing anything, so the document has no place among the
// saved ones until saveOpening turns its lines into a draft.
QCoro::Task<OpeningDoc> DemoAdminApi::openingProposal(QDate asOf)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    requireOpeningReader(d);
    OpeningDoc doc;
    doc.asOf = DemoFrame::midnight(asOf);
    doc.status = QStringLiteral("proposal");
    doc.lines = proposalLines(d, asOf);
    co_return doc;
}

// Checks the counted amounts against a freshly computed proposal and stores them as the day's
// draft. Permission is checked outside the idempotent callback, while the business checks and the
// store run inside it.
QCoro::Task<OpeningDoc> DemoAdminApi::saveOpening(QDate asOf, WriteKey writeKey,
                                                  QList<OpeningLineInput> lines, QString note)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    d.require(QStringLiteral("accounting.settings.manage"));
    const Json request = demoRequest(asOf, lines, note);
    co_return d.idempotent<OpeningDoc>(idempotencyKey, request, [&] {
        // Without a start date in the settings any day is accepted, and approval then makes that
        // day the start date.
        if (d.settings.startDate && asOf != d.settings.startDate->date())
            throw demoError(
                QStringLiteral("OPENING_DATE_MISMATCH"),
                QStringLiteral("Boshlangʻich qoldiq faqat hisob boshlanishi sanasiga (") +
                    Fmt::date(*d.settings.startDate) + QStringLiteral(") kiritiladi"),
                422, Json(),
                FieldErrors{{QStringLiteral("as_of"), {QStringLiteral("Hisob boshlanishi sanasi")}}});
        if (anyApproved(d))
            throw alreadyApproved();
        DemoFrame::checkTextLength(note, QStringLiteral("note"));
        // Computed anew here instead of taken from the client, so the input is judged against the
        // books at the time of saving. Amounts may have moved since the proposal was shown.
        const QList<OpeningLine> proposal = proposalLines(d, asOf);
        QList<OpeningLine> stored;
        QStringList seen;
        for (qsizetype j = 0; j < lines.size(); ++j) {
            const OpeningLineInput &input = lines.at(j);
            const QString key = lineKey(input.kind, input.refId);
            const QString field = QStringLiteral("lines.") + QString::number(j);
            const auto proposed = std::find_if(proposal.begin(), proposal.end(),
                                               [&key](const OpeningLine &l) { return l.key() == key; });
            if (proposed == proposal.end())
                throw validation(QStringLiteral("Qator notoʻgʻri"), field, {QStringLiteral("kind/ref_id")});
            // Looked at only after the key is known to be in the proposal, so a repeated unknown
            // line is reported as wrong and not as a duplicate. The field carries the line's
            // position counted from zero, such as lines.2.
            if (seen.contains(key))
                throw validation(QStringLiteral("Takror qator"), field, {key});
            seen.append(key);
            const QString reason = input.reason.trimmed();
            // A reason is needed only where the count differs from the books: 950 against 1000
            // without one is refused, 1000 against 1000 is not.
            if (input.actualAmount != proposed->systemAmount && reason.isEmpty())
                throw demoError(
                    QStringLiteral("REASON_REQUIRED"),
                    QStringLiteral("Farq bor — sababni yozing (") + proposed->name + u')', 422, Json(),
                    FieldErrors{{field + QStringLiteral(".reason"), {QStringLiteral("Sabab majburiy")}}});
            DemoFrame::checkTextLength(reason, field + QStringLiteral(".reason"));
            // Name, type and system amount come from the proposal; the client supplies only the
            // actual amount and the reason.
            OpeningLine kept = *proposed;
            kept.actualAmount = input.actualAmount;
            kept.reason = reason;
            stored.append(kept);
        }
        OpeningDoc doc;
        doc.asOf = DemoFrame::midnight(asOf);
        doc.status = QStringLiteral("draft");
        doc.lines = stored;
        // Names whoever saved last, since a new save replaces the draft together with its
        // preparer. approveOpening compares this id to keep the preparer from approving.
        doc.preparedBy = d.me().name;
        doc.preparedById = d.me().id;
        doc.note = note;
        // There is one draft per day: a second save for the same date replaces the first and keeps
        // its id, so an id the client already holds stays good for approval. Only a new date takes
        // the next number.
        for (OpeningDoc &existing : d.openingDocs) {
            if (existing.status == u"draft" && existing.asOf.date() == asOf) {
                doc.id = existing.id;
                existing = doc;
                return doc;
            }
        }
        doc.id = ++d.nextOpeningId;
        d.openingDocs.push_back(doc);
        return doc;
    });
}

// Approves a draft, sets the accounting start to its day and locks that date. All the checks come
// before the first change, so a refused approval leaves both the document and the settings as they
// were.
QCoro::Task<OpeningDoc> DemoAdminApi::approveOpening(qint64 documentId, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    d.require(QStringLiteral("accounting.opening.approve"));
    const Json request = demoRequest(documentId);
    co_return d.idempotent<OpeningDoc>(idempotencyKey, request, [&] {
        const auto doc = std::find_if(d.openingDocs.begin(), d.openingDocs.end(),
                                      [documentId](const OpeningDoc &x) { return x.id == documentId; });
        if (doc == d.openingDocs.end())
            throw notFound(QStringLiteral("Hujjat topilmadi"));
        // Also covers a second approval of the same document, which is itself the approved one by
        // then.
        if (anyApproved(d))
            throw alreadyApproved();
        if (doc->preparedById == d.me().id)
            throw demoError(QStringLiteral("SELF_APPROVAL_FORBIDDEN"),
                           QStringLiteral("Hujjatni tayyorlagan odam uni tasdiqlay olmaydi"), 409);
        QStringList missing;
        // The required accounts are worked out again at approval, so a cashbox added after the
        // draft was saved counts as missing. Only cashboxes and banks are demanded; customer,
        // supplier and employee lines may be left out. Presence alone is tested, not the amounts.
        for (const OpeningLine &l : proposalLines(d, doc->asOf.date())) {
            if (l.kind != OpeningKind::Cashbox && l.kind != OpeningKind::Bank)
                continue;
            const bool present = std::any_of(doc->lines.begin(), doc->lines.end(),
                                             [&l](const OpeningLine &x) { return x.key() == l.key(); });
            if (!present)
                missing.append(l.name);
        }
        if (!missing.isEmpty()) {
            Json names = Json::array();
            for (const QString &name : missing)
                names.push_back(name.toStdString());
            Json details = Json::object();
            details["missing"] = std::move(names);
            throw demoError(QStringLiteral("OPENING_INCOMPLETE"),
                           QStringLiteral("Quyidagi hisoblar uchun haqiqiy qoldiq kiritilmagan: ") +
                               missing.join(QStringLiteral(", ")),
                           409, std::move(details));
        }
        OpeningDoc approved = *doc;
        approved.status = QStringLiteral("approved");
        approved.approvedBy = d.me().name;
        approved.approvedAt = d.now();
        *doc = approved;
        // The day is written even when the settings already hold one, which covers a draft saved
        // before any start date was set. With the lock, updateSettings can no longer move it.
        d.settings.startDate = DemoFrame::midnight(approved.asOf.date());
        d.settings.startDateLocked = true;
        return approved;
    });
}

} // namespace orv
