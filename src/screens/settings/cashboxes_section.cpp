/*
 * Lists the cashboxes and bank accounts and, for administrators, lets them create, rename,
 * archive, restore and staff a cashbox. The view loads both lists through loadCashboxes() and
 * passes them to CashboxesSection::build(), which makes the tables. A row button calls a small
 * guard method that takes m_running and starts a coroutine; the coroutine asks through a dialog,
 * sends the write, reloads the view and frees m_running. Create, rename and archive share run()
 * for the sending, while CashiersDialog sends its own write and stays open when it fails.
 */
#include "screens/settings/cashboxes_section.h"

#include "api/api_error.h"
#include "api/orv_api.h"
#include "api/shift_offer.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/kit_env_of.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_rules.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/free_text.h"
#include "widgets/error_text.h"
#include "widgets/export/export_buttons.h"
#include "widgets/fields/field_box.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_btn.h"
#include "widgets/info_banner.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/col.h"
#include "widgets/list/orv_table.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/plain_label.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"
#include "l10n/text_rules.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

namespace orv {

namespace {

// Gives the cashboxes first and the bank accounts second, the order in which build() reads the
// pair. Administrators get their cashboxes from a separate call. If both calls fail, the error of
// the cashboxes is the one thrown.
QCoro::Task<CashboxesData> loadCashboxes(OrvApi *api, bool admin)
{
    // Both lists start at once; the view succeeds only when both do.
    QCoro::Task<std::vector<Account>> boxes = admin ? api->adminCashboxes() : api->cashboxes();
    // A QCoro task runs as soon as it is created, so this request is already on its way before the
    // first one is awaited.
    QCoro::Task<std::vector<Account>> banks = api->bankAccounts();
    // Both are awaited to their end, so neither is left running when the other fails.
    std::exception_ptr failure;
    std::vector<Account> b;
    std::vector<Account> k;
    try {
        b = co_await std::move(boxes);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        k = co_await std::move(banks);
    } catch (...) {
        // Keeps the earlier error; this one counts only if the cashboxes arrived.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    // Against a server without shifts no cashbox reads as closed.
    auto knowing = withShiftsKnown(api, std::move(b));
    b = co_await std::move(knowing);
    co_return CashboxesData{std::move(b), std::move(k)};
}

// Wraps a widget so that it keeps its own width in a wider cell. The stretch takes the spare room
// after the widget, or before it when right is set.
QWidget *boxCell(QWidget *w, bool right = false)
{
    auto *box = new QWidget;
    auto *row = lay::row(box, Space::kXs);
    if (right)
        row->addStretch(1);
    row->addWidget(w);
    if (!right)
        row->addStretch(1);
    return box;
}

// A balance the server marks as hidden is shown as a dash, so it cannot be mistaken for a balance
// of zero.
QWidget *balanceCell(const Account &a)
{
    if (a.balanceHidden) {
        auto *t = new TextLine(QStringLiteral("—"), Tx::cellMuted());
        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return t;
    }
    return new MoneyText(a.balance, {.style = Tx::tnum(Tx::cell())});
}

} // namespace

// Asks for a cashbox name, both for a new one and for a rename, where initial fills the field. The
// dialog sends nothing: the caller opens it, waits for finished and then reads result(). Save and
// the Enter key both go through submit(), so neither gets past the check for an empty name.
CashboxNameDialog::CashboxNameDialog(QWidget *context, const QString &title, const QString &initial)
    : OrvDialog(context, title)
{
    setObjectName(QStringLiteral("cashbox-name-dialog"));
    setFixedWidth(400);
    m_field = new QLineEdit(initial);
    m_field->setObjectName(QStringLiteral("cashbox-name"));
    m_field->setPlaceholderText(orv::tr("b.adm.cb.name.hint"));
    decorateSettingsField(m_field);
    m_box = new FieldBox(orv::tr("b.adm.cb.name"), m_field, true);
    content()->addWidget(m_box);
    QPointer<CashboxNameDialog> self(this);
    addAction(Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [self] {
                                                         if (self)
                                                             self->reject();
                                                     }}));
    addAction(Btn::primary(orv::tr("btn.save"), {.key = QStringLiteral("cashbox-name-save"), .onPressed = [self] {
                                                     if (self)
                                                         self->submit();
                                                 }}));
    connect(m_field, &QLineEdit::returnPressed, this, &CashboxNameDialog::submit);
    // textEdited reports only edits by the user, so the error goes away at the first keystroke
    // after a refused save.
    connect(m_field, &QLineEdit::textEdited, this, [this] { m_box->setError(std::nullopt); });
    m_field->setFocus();
}

void CashboxNameDialog::submit()
{
    // An empty name is said under the field; the dialog stays open for it.
    if (m_field->text().trimmed().isEmpty()) {
        m_box->setError(orv::tr("b.adm.cb.nameRequired"));
        m_field->setFocus();
        return;
    }
    accept();
}

// Gives the trimmed name after an accepted dialog and nothing after a cancelled one. It hides
// QDialog::result(), which is why the base version is called by its full name.
std::optional<QString> CashboxNameDialog::result() const
{
    const QString t = m_field->text().trimmed();
    if (QDialog::result() != QDialog::Accepted || t.isEmpty())
        return std::nullopt;
    return t;
}

// Lets an administrator tick who works at one cashbox. The selection lives in m_chosen and not in
// the check boxes, which come and go with the search. The title is built from the parameter before
// it is moved, since the base class is initialised first; m_candidates then reads the member
// m_cashbox, which therefore has to be declared ahead of it.
CashiersDialog::CashiersDialog(QWidget *context, Services &services, Account cashbox, std::vector<AccountingUser> candidates)
    : WriteDialog(context, orv::tr("b.adm.cb.cashiers.title", {{"name", cashbox.ref.name}}), services)
    , m_services(services)
    , m_cashbox(std::move(cashbox))
    , m_candidates(withStandBy(std::move(candidates), m_cashbox))
{
    setObjectName(QStringLiteral("cashiers-dialog"));
    setFixedWidth(480);
    // A person listed twice on the cashbox is taken once, so the list sent by save() starts
    // without duplicates.
    for (const Ref &r : m_cashbox.cashierRefs)
        if (!m_chosen.contains(r.id))
            m_chosen.append(r.id);
    auto *text = new PlainLabel(orv::tr("b.adm.cb.cashiers.text"), Tx::bodyMuted());
    text->setWordWrap(true);
    content()->addWidget(text);
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("cashiers-search"));
    search->setPlaceholderText(orv::tr("b.adm.cb.cashiers.search"));
    decorateSettingsField(search);
    connect(search, &QLineEdit::textChanged, this, [this](const QString &t) { setSearch(t); });
    content()->addWidget(search);
    auto *scroll = lay::scrollArea();
    scroll->setFixedHeight(240);
    auto *listHost = new QWidget;
    m_list = lay::column(listHost, Space::kXs);
    scroll->setWidget(listHost);
    content()->addWidget(scroll);
    m_banner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    // Hidden until a save fails; runSave() then fills it with the error.
    m_banner->hide();
    content()->addWidget(m_banner);
    QPointer<CashiersDialog> self(this);
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [self] {
                                                              if (self)
                                                                  self->reject();
                                                          }});
    addAction(cancel);
    guardCancel(cancel);
    m_save = Btn::primary(orv::tr("btn.save"), {.key = QStringLiteral("cashiers-save"), .onPressed = [self] {
                                                    if (self)
                                                        self->save();
                                                }});
    addAction(m_save);
    // The list is drawn before the keeping of input is set up below, because restoring writes
    // m_chosen and draws the list again.
    renderList();
    // Kept at its place, the people of this cashbox as they were ticked.
    keepInput(
        QStringLiteral("cashiers.") + QString::number(m_cashbox.ref.id),
        [self]() -> std::optional<Json> {
            if (!self)
                return std::nullopt;
            // Ids 3 and 8 ticked are kept as an object whose "chosen" is the array [3, 8].
            Json ids = Json::array();
            for (qint64 id : self->m_chosen)
                ids.push_back(id);
            Json kept = Json::object();
            kept["chosen"] = std::move(ids);
            return kept;
        },
        [self](const Json &kept) {
            if (!self)
                return;
            // Restores only people who can still be seen in the list. With [3, 8] kept and
            // candidates 3 and 5, the selection becomes just 3; otherwise 8 would be saved without
            // a row to untick. Entries that are not whole numbers are skipped.
            QList<qint64> chosen;
            if (const auto it = kept.find("chosen"); it != kept.end() && it->is_array())
                for (const Json &id : *it)
                    if (id.is_number_integer() &&
                        std::any_of(self->m_candidates.begin(), self->m_candidates.end(),
                                    [&id](const AccountingUser &u) { return u.id == id.get<qint64>(); }))
                        chosen.append(id.get<qint64>());
            self->m_chosen = chosen;
            self->renderList();
        });
}

// Adds the cashbox's present cashiers who are missing from the candidates. Without a row of their
// own they would stay in m_chosen and be sent with each save, with no way to see or untick them.
// For cashiers 4 and 9 and candidates 4 and 6, the result is 4, 6 and 9.
std::vector<AccountingUser> CashiersDialog::withStandBy(std::vector<AccountingUser> candidates, const Account &cashbox)
{
    for (const Ref &r : cashbox.cashierRefs) {
        const bool listed = std::any_of(candidates.begin(), candidates.end(), [&](const AccountingUser &u) { return u.id == r.id; });
        if (listed)
            continue;
        AccountingUser standBy;
        standBy.id = r.id;
        standBy.name = r.name;
        // Only the id and name are known here. As no roles are filled in, renderList() shows this
        // person with the amber text for no role.
        standBy.status = QStringLiteral("inactive");
        candidates.push_back(std::move(standBy));
    }
    return candidates;
}

// Called by the check boxes. While a save is running the selection is left as it is, and an id
// already present is not added again.
void CashiersDialog::setChosen(qint64 id, bool on)
{
    if (isBusy())
        return;
    if (on && !m_chosen.contains(id))
        m_chosen.append(id);
    else if (!on)
        m_chosen.removeAll(id);
    dirt().mark();
}

void CashiersDialog::setSearch(const QString &text)
{
    m_search = text;
    renderList();
}

// Draws the rows that match the search, with their ticks taken from m_chosen. People filtered out
// keep their place in the selection, so ticking one, searching for another and ticking that one
// too saves both.
void CashiersDialog::renderList()
{
    lay::clear(m_list);
    // The search text is folded once here and then compared with each name; an empty one lets
    // everybody through.
    const QString needle = searchFolded(m_search);
    int shown = 0;
    for (const AccountingUser &u : m_candidates) {
        if (!needle.isEmpty() && !searchHas(u.name, needle))
            continue;
        ++shown;
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, Space::kXxs, 0, Space::kXxs);
        auto *box = new QCheckBox;
        box->setObjectName(QStringLiteral("cashier-") + QString::number(u.id));
        // Set before toggled is connected. The other way round, drawing a ticked row would call
        // setChosen() and mark the dialog as changed by the user.
        box->setChecked(m_chosen.contains(u.id));
        // The handler keeps a copy of the id, because the loop's reference to the candidate is
        // gone by the time the box is clicked.
        const qint64 id = u.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setChosen(id, on); });
        line->addWidget(box, 0, Qt::AlignTop);
        QStringList roles;
        for (const QString &code : u.accountingRoles)
            roles << settingsRoleLabel(code);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(new TextLine(u.name, Tx::bodyStrong()));
        auto *sub = new TextLine(roles.isEmpty() ? orv::tr("b.adm.cb.cashiers.noRole") : roles.join(QStringLiteral(", ")), Tx::caption());
        if (roles.isEmpty())
            sub->setTextStyle(Tx::caption().withColor(Pal::amber()));
        names->addWidget(sub);
        line->addLayout(names, 1);
        m_list->addWidget(row);
    }
    // Covers both a search without matches and an empty candidate list.
    if (shown == 0)
        m_list->addWidget(new EmptyState(false, orv::tr("b.adm.cb.cashiers.empty"), {}, true));
    m_list->addStretch(1);
}

void CashiersDialog::save()
{
    if (isBusy())
        return;
    spawn(runSave(m_chosen), "save the cashiers");
}

// Sends the selection as it was when Save was pressed. The ids are a copy and the request captures
// only plain values, so it does not depend on the dialog while it is under way.
QCoro::Task<> CashiersDialog::runSave(QList<qint64> ids)
{
    QPointer<CashiersDialog> self(this);
    OrvApi *api = m_services.api;
    const qint64 id = m_cashbox.ref.id;
    auto sending = keyedWrite()->sendOnce([api, id, ids] { return api->setCashiers(id, ids); });
    // Read after the write has started and before the wait, so the button turns busy at once.
    m_save->setBusy(isBusy());
    const WriteAnswer<Account> answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    m_save->setBusy(false);
    // finish() gives back an error text only when the dialog has something to show. In that case
    // the dialog stays open with its ticks, so the user can try again.
    const std::optional<QString> error = finish(answer);
    if (!error)
        co_return;
    m_error = *error;
    m_banner->setText(m_error);
    // An empty error text keeps the banner hidden rather than showing an empty red strip.
    m_banner->setVisible(!m_error.isEmpty());
}

// The right to manage cashboxes is read once, here, and a missing session counts as not having it.
// m_admin then decides which list is loaded, whether the action column and the add button exist,
// and whether the guard methods let a call through.
CashboxesSection::CashboxesSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_admin(services.session && settingsAdmin(services.session->caps()))
{
    setObjectName(QStringLiteral("settings-accounts"));
    OrvApi *api = services.api;
    const bool admin = m_admin;
    QPointer<CashboxesSection> self(this);
    // The loader captures the API pointer and the flag by value and does not touch the section.
    // The builder does need the section, and gives an empty widget if it is gone.
    m_view = new AsyncView<CashboxesData>(
        [api, admin] { return loadCashboxes(api, admin); },
        [self](const CashboxesData &data, std::function<void()>) -> QWidget * {
            return self ? self->build(data) : new QWidget;
        },
        AsyncViewArgs{.compact = true});
    // Shared by create, rename and archive; the cashiers dialog uses the keyed write of its own
    // base class.
    m_write = new KeyedWrite(services, this);
    auto *column = lay::column(this);
    column->addWidget(m_view);
}

// Turns one loaded result into the cards, with data.first as the cashboxes and data.second as the
// bank accounts. A reload after a write brings fresh data here, so nothing in the tables is edited
// in place.
QWidget *CashboxesSection::build(const CashboxesData &data)
{
    QPointer<CashboxesSection> self(this);
    auto *holder = new QWidget;
    auto *column = lay::column(holder, Space::kXl);

    std::vector<Col<Account>> cols;
    cols.push_back({orv::tr("acc.cashbox"),
                    [](const Account &a) -> QWidget * {
                        auto *box = new QWidget;
                        auto *row = lay::row(box, 10);
                        row->addWidget(new ShellGlyphView(ShellGlyph::PointOfSale, a.isActive ? Pal::accent() : Pal::faint(), 22));
                        // An open shift is named together with the person who opened it, a closed
                        // one is just called closed, and if neither holds the second line stays
                        // empty.
                        const QString shift = a.openShift ? orv::tr("b.adm.cb.shiftOpen", {{"by", a.openShift->openedBy}})
                                              : a.shiftClosed() ? orv::tr("cash.shiftClosed")
                                                                : QString();
                        row->addWidget(wholeSecondLine(new TwoLine(a.ref.name, shift)), 1);
                        return box;
                    },
                    3});
    cols.push_back({orv::tr("b.adm.cb.col.cashiers"),
                    [](const Account &a) -> QWidget * {
                        // A cashbox without cashiers gets an amber text in place of an empty cell,
                        // so that it stands out.
                        if (a.cashiers.isEmpty())
                            return new TextLine(orv::tr("b.adm.cb.unassigned"), Tx::cell().withColor(Pal::amber()));
                        auto *box = new QWidget;
                        auto *flow = new FlowLayout(box, 4, 4);
                        for (const QString &n : a.cashiers)
                            flow->addWidget(new StatusPill(n, Tone::Neutral, false, true));
                        return box;
                    },
                    3});
    cols.push_back({orv::tr("cash.balance"), [](const Account &a) -> QWidget * { return balanceCell(a); }, 1, 150, kAlignNumeric});
    cols.push_back({orv::tr("list.status"),
                    [](const Account &a) -> QWidget * {
                        return boxCell(a.isActive ? new StatusPill(orv::tr("b.adm.cb.active"), Tone::Success, false, true)
                                                  : new StatusPill(orv::tr("set.cat.archived"), Tone::Neutral, false, true));
                    },
                    1, 110});
    if (m_admin)
        cols.push_back({QString(),
                        [self](const Account &a) -> QWidget * {
                            auto *box = new QWidget;
                            auto *row = lay::row(box, Space::kXs);
                            row->addStretch(1);
                            const QString id = QString::number(a.ref.id);
                            // Each action captures its own copy of the account, so it works on the
                            // row as it was drawn, even if the table has been replaced since.
                            auto *who = new IconBtn(Glyph::Person, orv::tr("b.adm.cb.assign"),
                                                    {.key = QStringLiteral("cashbox-cashiers-") + id, .onPressed = [self, a] {
                                                         if (self)
                                                             self->cashiers(a);
                                                     }});
                            // cashiers() refuses an archived cashbox as well; disabling the button
                            // shows that beforehand.
                            who->setEnabled(a.isActive);
                            row->addWidget(who);
                            row->addWidget(new IconBtn(Glyph::TableChart, orv::tr("b.adm.cb.rename"),
                                                       {.key = QStringLiteral("cashbox-rename-") + id, .onPressed = [self, a] {
                                                            if (self)
                                                                self->rename(a);
                                                        }}));
                            // One button serves both directions: its glyph and hint follow the
                            // current state, and runToggle() reads the same state to choose the
                            // new one.
                            row->addWidget(new IconBtn(a.isActive ? Glyph::Inbox : Glyph::Refresh,
                                                       orv::tr(a.isActive ? "set.cat.archive" : "set.cat.restore"),
                                                       {.key = QStringLiteral("cashbox-archive-") + id, .onPressed = [self, a] {
                                                            if (self)
                                                                self->toggleArchive(a);
                                                        }}));
                            return box;
                        },
                        1, 164, kAlignNumeric});
    OrvTableArgs<Account> args;
    args.rowHeight = 52;
    args.shrinkWrap = true;
    args.rowKey = [](const Account &a) { return QStringLiteral("cashbox-") + QString::number(a.ref.id); };
    if (data.first.empty())
        args.placeholder = new EmptyState(false, QString(), {}, true);
    auto *table = new OrvTable<Account>(std::move(cols), data.first, std::move(args));
    // Stays null for users who are not administrators, so their card has neither export nor add
    // button.
    QWidget *trailing = nullptr;
    if (m_admin) {
        trailing = new QWidget;
        auto *row = lay::row(trailing, Space::kM);
        row->addWidget(new ExportButtons({.report = QStringLiteral("admin_cashboxes"),
                                          .params =
                                              [] {
                                                  Json p = Json::object();
                                                  p["q"] = "";
                                                  return p;
                                              },
                                          .compact = true},
                                         kitEnvOf(m_services).exports));
        row->addWidget(Btn::primary(orv::tr("b.adm.cb.add"), {.dense = true,
                                                              .icon = Glyph::Plus,
                                                              .key = QStringLiteral("cashbox-add"),
                                                              .onPressed = [self] {
                                                                  if (self)
                                                                      self->create();
                                                              }}));
    }
    column->addWidget(new SettingsCard(orv::tr("b.adm.cb.title"), orv::tr(m_admin ? "b.adm.cb.sub.admin" : "b.adm.cb.sub"), table, trailing));

    // With no bank accounts the whole card is left out, unlike the cashboxes, whose table remains
    // with a placeholder.
    if (!data.second.empty()) {
        std::vector<Col<Account>> bankCols;
        bankCols.push_back({orv::tr("money.col.account"),
                            [](const Account &a) -> QWidget * {
                                auto *box = new QWidget;
                                auto *row = lay::row(box, 10);
                                row->addWidget(new ShellGlyphView(ShellGlyph::Bank, Pal::accent(), 22));
                                // Empty parts are skipped before joining, so an account with only
                                // a bank name shows that name without a trailing dot.
                                QStringList under;
                                for (const QString &p : {a.bankName, a.accountMasked})
                                    if (!p.isEmpty())
                                        under << p;
                                row->addWidget(new TwoLine(a.ref.name, under.join(QStringLiteral(" · "))), 1);
                                return box;
                            },
                            4});
        bankCols.push_back({orv::tr("b.adm.bank.mfo"),
                            [](const Account &a) -> QWidget * { return new TextLine(a.mfo.isEmpty() ? QStringLiteral("—") : a.mfo, Tx::tnum(Tx::cell())); },
                            1, 100});
        bankCols.push_back({orv::tr("imp.v.currency"), [](const Account &a) -> QWidget * { return new TextLine(a.currency, Tx::cell()); }, 1, 80});
        bankCols.push_back({orv::tr("cash.balance"), [](const Account &a) -> QWidget * { return balanceCell(a); }, 1, 160, kAlignNumeric});
        OrvTableArgs<Account> bankArgs;
        bankArgs.rowHeight = 48;
        bankArgs.shrinkWrap = true;
        bankArgs.rowKey = [](const Account &a) { return QStringLiteral("bank-") + QString::number(a.ref.id); };
        auto *banks = new OrvTable<Account>(std::move(bankCols), data.second, std::move(bankArgs));
        auto *card = new SettingsCard(orv::tr("b.adm.bank.title"), orv::tr("b.adm.bank.sub"), banks);
        card->setObjectName(QStringLiteral("bank-card"));
        column->addWidget(card);
    }
    return holder;
}

// Takes m_running before the coroutine starts and leaves it to runCreate() to free it. The flag is
// held while the name dialog is open too, so a second action cannot begin until the first has
// ended.
void CashboxesSection::create()
{
    if (m_running || !m_admin)
        return;
    m_running = true;
    spawn(runCreate(), "create a cashbox");
}

// Guarded like create(), with the same flag, since one section runs a single action at a time. The
// account is passed by value because the coroutine outlives this call.
void CashboxesSection::rename(Account cashbox)
{
    if (m_running || !m_admin)
        return;
    m_running = true;
    spawn(runRename(std::move(cashbox)), "rename a cashbox");
}

// Archives an active cashbox and restores an archived one, under the same m_running guard.
void CashboxesSection::toggleArchive(Account cashbox)
{
    if (m_running || !m_admin)
        return;
    m_running = true;
    spawn(runToggle(std::move(cashbox)), "archive a cashbox");
}

// Besides the shared guard, it needs an active cashbox; an archived one cannot be given cashiers.
void CashboxesSection::cashiers(Account cashbox)
{
    if (m_running || !m_admin || !cashbox.isActive)
        return;
    m_running = true;
    spawn(runCashiers(std::move(cashbox)), "choose the cashiers");
}

// The common end of a create, rename or archive: waits for the answer, lets it report itself, and
// on success shows the toast and reloads the list. The result is true only when the write was done
// and the reload has finished. The parameters are values, as references could dangle across the
// waits.
QCoro::Task<bool> CashboxesSection::run(QCoro::Task<WriteAnswer<Account>> sending, QString success)
{
    QPointer<CashboxesSection> self(this);
    const WriteAnswer<Account> answer = co_await std::move(sending);
    if (!self)
        co_return false;
    answer.report(this);
    if (answer.end != WriteEnd::Done)
        co_return false;
    Toast::show(this, success);
    // Waited for, so the caller frees m_running only after the new rows are loaded.
    co_await m_view->reload();
    co_return true;
}

// Asks for a name, sends it, and frees m_running at the end whether the dialog was cancelled, the
// write failed or it went through.
QCoro::Task<> CashboxesSection::runCreate()
{
    QPointer<CashboxesSection> self(this);
    std::optional<QString> name;
    {
        const auto dialog = std::make_unique<CashboxNameDialog>(this, orv::tr("b.adm.cb.new"), QString());
        dialog->open();
        // open() returns at once, so the coroutine waits here for the dialog to close. The name is
        // read inside this block, because the dialog is destroyed at its end.
        co_await qCoro(dialog.get(), &QDialog::finished);
        name = dialog->result();
    }
    if (!self)
        co_return;
    if (name) {
        const QString success = orv::tr("b.adm.cb.created", {{"name", *name}});
        OrvApi *api = m_services.api;
        const QString given = *name;
        QCoro::Task<bool> task = run(m_write->sendOnce([api, given] { return api->createCashbox(given); }), success);
        // The bool is not needed, since run() has already told the user about either outcome.
        co_await std::move(task);
    }
    // Checked once more, because the section may have been destroyed while the write or the reload
    // was awaited.
    if (self)
        m_running = false;
}

QCoro::Task<> CashboxesSection::runRename(Account cashbox)
{
    QPointer<CashboxesSection> self(this);
    std::optional<QString> name;
    {
        const auto dialog = std::make_unique<CashboxNameDialog>(this, orv::tr("b.adm.cb.rename.title"), cashbox.ref.name);
        dialog->open();
        co_await qCoro(dialog.get(), &QDialog::finished);
        name = dialog->result();
    }
    if (!self)
        co_return;
    // result() is already trimmed, so adding spaces around "Till 1" or saving it unchanged sends
    // nothing.
    if (name && *name != cashbox.ref.name) {
        const QString success = orv::tr("b.adm.cb.renamed");
        OrvApi *api = m_services.api;
        const qint64 id = cashbox.ref.id;
        const QString given = *name;
        QCoro::Task<bool> task =
            run(m_write->sendOnce([api, id, given] { return api->updateCashbox(id, std::nullopt, given); }), success);
        co_await std::move(task);
    }
    if (self)
        m_running = false;
}

// Asks first only when archiving; restoring goes ahead without a question. A refusal skips the
// write but still reaches the end, where m_running is freed.
QCoro::Task<> CashboxesSection::runToggle(Account cashbox)
{
    QPointer<CashboxesSection> self(this);
    bool go = true;
    if (cashbox.isActive) {
        const QString title = orv::tr("b.adm.cb.archive.title", {{"name", cashbox.ref.name}});
        QCoro::Task<bool> ask = confirmDialog(this, title, orv::tr("b.adm.cb.archive.text"), orv::tr("set.cat.archive"), true);
        go = co_await std::move(ask);
    }
    if (!self)
        co_return;
    if (go) {
        // Chosen from the state before the write: an active cashbox is about to be archived.
        const QString success = orv::tr(cashbox.isActive ? "b.adm.cb.archived" : "b.adm.cb.restored");
        OrvApi *api = m_services.api;
        const qint64 id = cashbox.ref.id;
        // The wanted state is sent outright, not a request to flip it. A row drawn as active sends
        // false, even if somebody else has archived the cashbox meanwhile.
        const bool active = !cashbox.isActive;
        QCoro::Task<bool> task =
            run(m_write->sendOnce([api, id, active] { return api->updateCashbox(id, active); }), success);
        co_await std::move(task);
    }
    if (self)
        m_running = false;
}

// Loads the people who may be cashiers, then opens the dialog, which does the saving itself. Here
// only the outcome is handled, so run() and m_write play no part.
QCoro::Task<> CashboxesSection::runCashiers(Account cashbox)
{
    QPointer<CashboxesSection> self(this);
    std::optional<Paged<AccountingUser>> page;
    try {
        // Asks for one page of up to 100 people with either role. A present cashier who is not on
        // it still gets a row through CashiersDialog::withStandBy().
        ListQuery q(1, 100);
        q.params.insert(QStringLiteral("role"), QStringLiteral("cashier,accountant"));
        page = co_await m_services.api->accountingUsers(q);
    } catch (...) {
        if (self)
            Toast::error(self, std::current_exception());
    }
    if (!self)
        co_return;
    if (!page) {
        // A failed load ends here, after its toast; the flag must be freed, or every action of the
        // section would stay blocked.
        m_running = false;
        co_return;
    }
    const QString saved = orv::tr("b.adm.cb.cashiers.saved");
    const WriteDialogPtr<CashiersDialog> dialog(new CashiersDialog(this, m_services, cashbox, page->rows));
    auto showing = showWriteDialog(dialog.get());
    const WriteDialogEnd end = co_await std::move(showing);
    // When the section was destroyed while the dialog was shown, the outcome is reported through
    // the dialog's host, and the function leaves without touching any member.
    if (!self) {
        reportUnseenEnd(dialog->host(), end, saved);
        co_return;
    }
    reportUnseenEnd(this, end);
    // Cancelling changes nothing on the server, so the toast and the reload are kept for a
    // finished save.
    if (end.done()) {
        Toast::show(this, saved);
        co_await m_view->reload();
    }
    if (self)
        m_running = false;
}

} // namespace orv
