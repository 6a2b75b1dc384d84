/*
 * Builds the bank section's page as one column of header, alert banner, tab row and body, and
 * swaps a part when the key it was built from changes. Shell filters, tab taps, session changes
 * and loaded accounts write members such as m_tab, m_shellAccount and m_accounts, then call
 * update(), which compares the keys. Card taps skip update() and exchange just the list under the
 * cards. Forms, dialogs and the import wizard run as spawned coroutines that hold a QPointer to
 * the screen and reload data when they report a change. The list pages work on controllers owned
 * by the screen, so they have to be destroyed before it.
 */
#include "screens/bank/bank_screen.h"

#include "api/json_rules.h"
#include "api/labels.h"
#include "api/models/accounts.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/capabilities.h"
#include "api/models/expense_analysis.h"
#include "api/models/money_record.h"
#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/bank/bank_alert_banner.h"
#include "screens/bank/bank_firms_view.h"
#include "screens/bank/bank_lines_view.h"
#include "screens/bank/bank_recon_view.h"
#include "screens/kit_env_of.h"
#include "screens/money/cashbook_columns.h"
#include "screens/money/entry_detail.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/next_phase_screen.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "shell/shell_scope.h"
#include "theme/glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/icon_badge.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/money_record_cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/page_header.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orv {

namespace {

// One bank account's card: a blue 1.5 px border when selected, else a grey 1 px one; a tap reports it.
class BankAccountCard final : public QWidget
{
public:
    // The key is the account's ref key, the same text that the screen keeps as its selection. An
    // empty onTap is allowed and makes the card ignore taps.
    BankAccountCard(QString key, std::function<void(const QString &)> onTap)
        : m_key(std::move(key))
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

    const QString &key() const { return m_key; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected)
    {
        m_selected = selected;
        // This is QWidget's repaint request; the screen's own update() further down is a different
        // function.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = m_selected ? 1.5 : 1.0;
        p.setPen(QPen(m_selected ? Pal::accent() : Pal::line(), w));
        p.setBrush(Pal::white());
        // The outline is centred on the rectangle's edge, so the rectangle shrinks by half the pen
        // width. With the 1.5 px pen it is inset 0.75 px on each side, and the whole stroke stays
        // inside the widget instead of being clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 12, 12);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the card cancels the tap, as with an ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            // The handler and the key are copied to the stack first, so both stay valid even if
            // the handler causes this card to be deleted.
            const auto tap = m_onTap;
            const QString key = m_key;
            tap(key);
        }
    }

private:
    QString m_key;
    std::function<void(const QString &)> m_onTap;
    bool m_selected = false;
};

// The total card: a soft accent background, not tappable.
class BankTotalCard final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs corner to corner, from the accent colour to a darker shade of it; the
        // white texts laid on this card rely on that background.
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, Pal::accent());
        g.setColorAt(1, Pal::accent().darker(125));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// Wraps a pill for a table cell. The stretch takes the spare width, so the pill keeps its natural
// size at the left instead of filling the column.
QWidget *bankPillCell(QWidget *pill)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(pill);
    row->addStretch(1);
    return box;
}

// Columns of the combined list. The page reference is captured by the two amount columns because
// their totals come from the loaded page, not from the cells.
std::vector<Col<MoneyRecord>> bankMovementColumns(const DataListPage<MoneyRecord>::PageRef &page)
{
    std::vector<Col<MoneyRecord>> cols;
    cols.push_back({.title = orv::tr("money.col.date"), .cell = &recordDateCell, .width = 100});
    cols.push_back({.title = orv::tr("money.col.doc"), .cell = &recordDocCell, .flex = 5, .names = true});
    cols.push_back({.title = orv::tr("a.col.typeComment"),
                    .cell = [](const MoneyRecord &r) { return new TwoLine(oneLine(opLabel(r)), oneLine(readableText(r.comment))); },
                    .flex = 5});
    cols.push_back({.title = orv::tr("money.col.account"), .cell = &recordAccountCell, .flex = 3});
    cols.push_back({.title = orv::tr("money.col.in"),
                    .cell = [](const MoneyRecord &r) -> QWidget * {
                        // A record fills one of the two amount columns, chosen by its direction.
                        // An outflow gets an empty widget here and its amount in the next column.
                        if (r.direction != Direction::Inflow)
                            return new QWidget;
                        // The sign comes from the flag and not from the stored amount, hence
                        // abs(): an amount held as -500 and one held as 500 are drawn alike.
                        return signedFlow(r.amount.abs(), true);
                    },
                    .width = 138,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("in"), grand); }});
    cols.push_back({.title = orv::tr("money.col.out"),
                    .cell = [](const MoneyRecord &r) -> QWidget * {
                        if (r.direction != Direction::Outflow)
                            return new QWidget;
                        return signedFlow(r.amount.abs(), false);
                    },
                    .width = 138,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("out"), grand); }});
    cols.push_back({.title = orv::tr("money.col.status"),
                    .cell = &recordStatusCell,
                    .width = 140});
    return cols;
}

// Columns of the statement import list. The page reference goes unused because none of these
// columns has a total.
std::vector<Col<BankImport>> bankImportColumns(const DataListPage<BankImport>::PageRef &)
{
    std::vector<Col<BankImport>> cols;
    cols.push_back({.title = orv::tr("imp.col.job"),
                    .cell =
                        [](const BankImport &i) {
                            return new TwoLine(QStringLiteral("#") + QString::number(i.id),
                                               i.createdAt ? Fmt::dateTime(*i.createdAt) : QString(), Tx::cell(), true);
                        },
                    .width = 130});
    cols.push_back({.title = orv::tr("imp.file"),
                    .cell =
                        [](const BankImport &i) {
                            QString second = i.format.toUpper();
                            if (!i.createdBy.isEmpty())
                                second += QStringLiteral(" · ") + i.createdBy;
                            return new TwoLine(oneLine(i.fileName), oneLine(second));
                        },
                    .flex = 4});
    cols.push_back({.title = orv::tr("line.col.account"),
                    .cell = [](const BankImport &i) { return cellText(oneLine(i.account.name)); },
                    .flex = 2});
    cols.push_back({.title = orv::tr("imp.v.period"),
                    .cell =
                        [](const BankImport &i) {
                            const auto &v = i.validation;
                            // Without a start date the period is shown as a dash, even if an end
                            // date is present. With a start but no end, the range is formatted
                            // from the start alone.
                            if (!v.periodFrom)
                                return cellText(QStringLiteral("—"));
                            return cellText(Fmt::dayRange(v.periodFrom->date(),
                                                          v.periodTo ? std::optional(v.periodTo->date()) : std::nullopt));
                        },
                    .width = 170});
    cols.push_back({.title = orv::tr("imp.col.rows"),
                    .cell =
                        [](const BankImport &i) {
                            // Two lines of row counts: valid out of total above, rejected and
                            // duplicate below.
                            return new TwoLine(orv::tr("imp.col.rows.v", {{"valid", QString::number(i.rows.valid)},
                                                                          {"total", QString::number(i.rows.total)}}),
                                               orv::tr("imp.col.rows.bad", {{"rejected", QString::number(i.rows.rejected)},
                                                                            {"dup", QString::number(i.rows.duplicate)}}));
                        },
                    .width = 190});
    cols.push_back({.title = orv::tr("money.col.status"),
                    .cell =
                        [](const BankImport &i) {
                            const LabelTone s = importStatus(i.status);
                            return bankPillCell(new StatusPill(s.label, s.tone, false, true));
                        },
                    .width = 150});
    return cols;
}

} // namespace

BankScreen::BankScreen(Services &services, ShellController *shell, BankHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_hooks(std::move(hooks))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("bank-screen"));
    m_column->setContentsMargins(Space::kPage, Space::kXxl, Space::kPage, Space::kXxl);
    m_column->setSpacing(0);
    // Inside this class the name means BankScreen::update(), which hides QWidget::update(). It
    // builds the widgets at once, so the screen has content before any account is loaded.
    update();
    // Registers the "new" key as an inflow entry, looked up from the parent passed in. The
    // deferred block below repeats the lookup from the screen itself, which by then may sit
    // somewhere else in the widget tree.
    if (SectionActions *keys = SectionActionsScope::maybeOf(parent))
        keys->onNew.set(this, [this] { newEntry(Direction::Inflow); });
    if (m_shell)
        connect(m_shell, &ShellController::changed, this, &BankScreen::onShell);
    if (services.session)
        connect(services.session, &SessionController::changed, this, &BankScreen::update);
    // Runs from the event loop, after the constructor has returned. A filter waiting in the shell
    // could not be taken earlier, because onShell() ignores a screen that is not visible yet. With
    // this as the context object, the call is dropped if the screen is deleted first.
    QTimer::singleShot(0, this, [this] {
        if (SectionActions *keys = SectionActionsScope::maybeOf(this))
            keys->onNew.set(this, [this] { newEntry(Direction::Inflow); });
        onShell();
        spawn(loadBankAccounts(), "load the bank accounts");
    });
}

// The pointers are cleared before the widgets go, so that nothing running during the deletion
// finds a pointer to a widget already destroyed.
BankScreen::~BankScreen()
{
    // The list pages point at the controllers this screen owns, replaced ones too while their deferred
    // deletion waits: they go before the controllers do.
    m_header = m_tabs = m_body = nullptr;
    m_banner = nullptr;
    m_cards = nullptr;
    m_movementList = nullptr;
    m_importsPage = nullptr;
    // Left to Qt, the children would be deleted in the base class destructor, which runs after
    // this class's members are gone. Deleting the direct children here takes their own children
    // along while the controllers still exist.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

// Without a session every flag is off, which gives the plain movements view with no tab row.
BankFlags BankScreen::flags() const
{
    return m_services.session ? bankFlags(m_services.session->caps()) : BankFlags();
}

// The chosen tab and the shown one can differ: m_tab keeps the choice while the import flag is
// off, so the choice takes effect again once the flag comes back.
QString BankScreen::shownTab() const
{
    return shownBankTab(flags(), m_tab);
}

void BankScreen::onShell()
{
    // The filter is left in the shell until this section is the current one and the screen is
    // visible. Taking it sooner would use it up, since takeFilter() hands it over a single time; a
    // later change signal from the shell tries again.
    if (!m_shell || !isVisible() || m_shell->section() != u"bank" || !m_shell->hasFilter(QStringLiteral("bank")))
        return;
    const std::optional<ShellFilter> filter = m_shell->takeFilter(QStringLiteral("bank"));
    if (!filter)
        return;
    // Tab and account are replaced together before the single update(). Otherwise the match tab
    // could be built once with the old account and then again with the new one.
    const BankShellState next = applyBankFilter({m_tab, m_shellAccount}, *filter, flags().import);
    m_tab = next.tab;
    m_shellAccount = next.account;
    update();
}

// Loads the accounts that feed the filters and the match and reconciliation views. The account
// cards do their own loading, so a failure here leaves m_accounts as it was, emits no signal and
// does not affect the cards.
QCoro::Task<> BankScreen::loadBankAccounts()
{
    QPointer<BankScreen> self(this);
    OrvApi *api = m_services.api;
    std::vector<Account> all;
    try {
        all = co_await api->bankAccounts();
    } catch (const std::exception &) {
        co_return; // the filters stay without accounts
    }
    // The screen can be destroyed while the request is pending. After a co_await, members may be
    // touched only once this check has passed.
    if (!self)
        co_return;
    m_accounts = sectionBankAccounts(all);
    // Pages already on view get the new filter options in place, because rebuilding them would
    // throw away their state. The match tab's body key does not contain the accounts, so update()
    // would not refresh its filters.
    if (m_importsPage)
        m_importsPage->setFilters(importFilters());
    if (auto *lines = m_body ? m_body->findChild<BankLinesView *>() : nullptr)
        lines->list()->setFilters(BankLinesView::filters(m_accounts));
    // The reconciliation view takes its accounts at construction, so it is rebuilt here when their
    // number has changed.
    update();
    Q_EMIT accountsLoaded();
}

void BankScreen::setTab(const QString &tab)
{
    // An unknown tab is ignored and the current choice stays. A known one is stored even when the
    // flags currently show another tab.
    if (!isBankTab(tab))
        return;
    m_tab = tab;
    update();
}

void BankScreen::tapAccount(const QString &key)
{
    // Tapping the selected card again returns to "bank", the key for all accounts. From "bank", a
    // tap on one card selects its key; a second tap on that card brings back "bank" and the
    // combined list.
    m_selection = m_selection == key ? QStringLiteral("bank") : key;
    if (m_cards)
        for (QObject *o : m_cards->findChildren<QWidget *>())
            if (auto *card = dynamic_cast<BankAccountCard *>(o))
                card->setSelected(card->key() == m_selection);
    placeMovementsList();
}

// Called after a form, dialog or detail page reports a change. The raised counter makes update()
// replace the banner, while the cards and the movements list reload in place and keep the
// selection.
void BankScreen::refresh()
{
    ++m_refreshCount;
    update();
    if (m_cards)
        spawn(m_cards->reload(), "reload the bank account cards");
    spawn(m_movements.refresh(), "reload the bank movements");
}

// Brings the column in line with the current state, and can be called at any time: a part whose
// key is unchanged is left alone. The first run inserts at fixed layout positions, namely header
// 0, its gap 1, banner 2, tab row 3, with the body appended last. The blocks below must therefore
// stay in this order.
void BankScreen::update()
{
    const BankFlags f = flags();
    const QString tab = shownBankTab(f, m_tab);

    if (m_headerImport != f.import) {
        m_headerImport = f.import;
        std::vector<QWidget *> actions;
        if (f.import)
            actions.push_back(Btn::secondary(orv::tr("bank.import"), {.icon = Glyph::Download,
                                                                      .key = QStringLiteral("bank-import"),
                                                                      .onPressed = [this] { startImport(std::nullopt); }}));
        // Each write is offered by its own rule: the director posts only the owner's money.
        const Capabilities caps = m_services.session ? m_services.session->caps() : Capabilities();
        if (caps.canTransfer())
            actions.push_back(
                Btn::secondary(orv::tr("btn.transfer"), {.key = QStringLiteral("bank-transfer"),
                                                         .onPressed = [this] { openTransfer(); }}));
        // The outflow and inflow buttons are decided separately: an empty list of permitted kinds
        // for a direction removes that button alone.
        if (!caps.moneyKinds(Direction::Outflow).empty())
            actions.push_back(
                Btn::secondary(orv::tr("btn.out"), {.key = QStringLiteral("bank-new-out"),
                                                    .onPressed = [this] { newEntry(Direction::Outflow); }}));
        if (!caps.moneyKinds(Direction::Inflow).empty())
            actions.push_back(
                Btn::primary(orv::tr("btn.in"), {.key = QStringLiteral("bank-new-in"),
                                                 .onPressed = [this] { newEntry(Direction::Inflow); },
                                                 .tooltip = QStringLiteral("Ctrl+N")}));
        auto *header = new PageHeader(orv::tr("nav.bank"), orv::tr("bank.subtitle"), actions);
        header->setObjectName(QStringLiteral("bank-header"));
        if (m_header) {
            // replaceWidget() returns the old layout item, which the caller owns and must delete.
            // The old widget is not deleted with it and remains a child of the screen, hence the
            // separate deleteLater().
            delete m_column->replaceWidget(m_header, header);
            m_header->deleteLater();
        } else {
            m_column->insertWidget(0, header);
            m_column->insertSpacing(1, 16);
        }
        m_header = header;
    }

    // The banner is keyed by the refresh counter, so each refresh() creates a new one, while tab
    // changes and session signals keep the existing one.
    if (m_bannerCount != m_refreshCount) {
        m_bannerCount = m_refreshCount;
        auto *banner = new BankAlertBanner(m_services.api, kitEnvOf(m_services).todayDate());
        banner->setObjectName(QStringLiteral("bank-alerts-") + QString::number(m_refreshCount));
        if (m_banner) {
            delete m_column->replaceWidget(m_banner, banner);
            m_banner->deleteLater();
        } else {
            m_column->insertWidget(2, banner);
        }
        m_banner = banner;
    }

    const std::vector<std::pair<QString, QString>> items = bankTabItems(f);
    QString tabsKey;
    // The labels are part of the key along with the values, so a changed translation rebuilds the
    // tab row even when the same tabs are offered.
    for (const auto &[value, text] : items)
        tabsKey += value + u'=' + text + u';';
    if (tabsKey != m_tabsKey || !m_tabs) {
        m_tabsKey = tabsKey;
        QWidget *tabs = nullptr;
        if (items.empty()) {
            // With no tabs, a widget of zero height holds the slot. It takes no room, yet later
            // runs have something to replace when the tabs appear.
            tabs = new QWidget;
            tabs->setFixedHeight(0);
        } else {
            auto *wrap = new QWidget;
            auto *row = new QHBoxLayout(wrap);
            row->setContentsMargins(0, 0, 0, Space::kXl);
            auto *seg = new SegmentTabs<QString>(items, m_tab, [this](const QString &t) { setTab(t); });
            seg->setObjectName(QStringLiteral("bank-tabs"));
            row->addWidget(seg);
            row->addStretch(1);
            tabs = wrap;
        }
        if (m_tabs) {
            delete m_column->replaceWidget(m_tabs, tabs);
            m_tabs->deleteLater();
        } else {
            m_column->insertWidget(3, tabs);
        }
        m_tabs = tabs;
    } else if (auto *seg = m_tabs->findChild<SegmentTabs<QString> *>()) {
        // The same tabs are offered, so the existing control just follows m_tab, which may have
        // been changed by a shell filter or by the end of an import.
        seg->setSelected(m_tab);
    }

    // The key names the tab plus the state its body takes at construction. When the accounts
    // arrive, "recon|0" becomes, say, "recon|2" and the view is rebuilt. A new shell account does
    // the same for the match tab, and the import flag for the movements tab.
    QString bodyKey = tab;
    if (tab == u"match")
        bodyKey += u'|' + m_shellAccount.value_or(QString());
    else if (tab == u"recon")
        bodyKey += u'|' + QString::number(m_accounts.size());
    else if (tab == u"movements")
        bodyKey += f.import ? QStringLiteral("|import") : QStringLiteral("|plain");
    if (bodyKey != m_bodyKey || !m_body) {
        m_bodyKey = bodyKey;
        // These pointers lead into the old body and must be cleared before buildBody(), which sets
        // some of them again for the new one. The emptied movement key lets placeMovementsList()
        // fill the new slot even though the selection is unchanged.
        m_cards = nullptr;
        m_listSlot = nullptr;
        m_movementList = nullptr;
        m_movementKey.clear();
        m_importsPage = nullptr;
        QWidget *body = buildBody(tab);
        if (m_body) {
            delete m_column->replaceWidget(m_body, body);
            // Deletion is deferred because the call may come from inside the old body: the firms
            // view's callback switches to the match tab, which replaces that very view while its
            // handler is still running.
            m_body->deleteLater();
        } else {
            m_column->addWidget(body, 1);
        }
        m_body = body;
    }
}

// Builds the content of one tab, with movements as the fallback for any value not matched here.
// The lists and the lines view receive controllers of the screen, so refreshes can be sent without
// knowing the page.
QWidget *BankScreen::buildBody(const QString &tab)
{
    if (tab == u"imports")
        return importsList();
    if (tab == u"match")
        return new BankLinesView(m_services.api, kitEnvOf(m_services), &m_lines, m_accounts, m_shellAccount,
                                 m_hooks);
    if (tab == u"firms") {
        // The callback goes through a QPointer, so it does nothing if it is called after the
        // screen is gone.
        QPointer<BankScreen> self(this);
        return new BankFirmsView(m_services.api, kitEnvOf(m_services), [self] {
            if (self)
                self->setTab(QStringLiteral("match"));
        });
    }
    if (tab == u"recon") {
        auto *scroll = lay::scrollArea(
            new BankReconView(m_services.api, kitEnvOf(m_services), m_services.session, m_accounts, m_hooks));
        return scroll;
    }
    return movementsBody();
}

// Stacks the account cards, the next-phase card when import is off, and the slot for the movements
// list. The cards request the full account list themselves, so they can include accounts that
// m_accounts leaves out.
QWidget *BankScreen::movementsBody()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("bank-movements"));
    auto *column = lay::column(box, Space::kXl);
    OrvApi *api = m_services.api;
    m_cards = new AsyncView<std::vector<Account>>(
        [api] { return api->bankAccounts(); },
        [this](const std::vector<Account> &accounts, std::function<void()>) { return accountCards(accounts); },
        {.compact = true});
    m_cards->setObjectName(QStringLiteral("bank-cards"));
    // Reserves the same 104 px that the finished card row is fixed to, so the list below does not
    // move when the cards arrive.
    m_cards->setMinimumHeight(104);
    column->addWidget(m_cards);
    if (!flags().import) {
        // The card's own texts; these keys are looked up for it as the section's next-phase note.
        (void)orv::tr("bank.next.title");
        (void)orv::tr("bank.next.text");
        auto *next = new NextPhaseCard;
        next->setObjectName(QStringLiteral("bank-next-phase"));
        column->addWidget(next);
    }
    // The list gets a layout of its own, so choosing an account exchanges one widget and leaves
    // the cards and their scroll of loading states untouched.
    m_listSlot = lay::column(nullptr);
    column->addLayout(m_listSlot, 1);
    placeMovementsList();
    return box;
}

// Puts the list for the current selection into the slot: the combined list for "bank", otherwise
// the account's book. It returns early when the movements body is not built or the right list is
// already there.
void BankScreen::placeMovementsList()
{
    if (!m_listSlot)
        return;
    const QString key = m_selection;
    if (m_movementList && key == m_movementKey)
        return;
    QWidget *list = nullptr;
    if (key != u"bank") {
        if (const std::optional<AccountRef> ref = AccountRef::parseKey(key)) {
            AccountRef named = *ref;
            // A reference parsed from the key is enough to load the book, but the loaded account's
            // own reference is preferred when the keys match. Accounts outside m_accounts, such as
            // foreign currency ones, keep the parsed reference.
            for (const Account &a : m_accounts)
                if (a.ref.key() == key)
                    named = a.ref;
            list = bankBook(named);
        }
    }
    // Reached for "bank" and also for a key that cannot be parsed, so the slot is never left
    // empty.
    if (!list)
        list = allMovements();
    if (m_movementList) {
        delete m_listSlot->replaceWidget(m_movementList, list);
        m_movementList->deleteLater();
    } else {
        m_listSlot->addWidget(list);
    }
    m_movementList = list;
    m_movementKey = key;
}

// Builds the card row for a loaded account list, and runs again after a reload. All cards and the
// total share the width equally through the stretch of 1.
QWidget *BankScreen::accountCards(const std::vector<Account> &accounts)
{
    auto *row = new QWidget;
    row->setFixedHeight(104);
    auto *h = lay::row(row, 14);
    QPointer<BankScreen> self(this);
    for (const Account &a : accounts) {
        auto *card = new BankAccountCard(a.ref.key(), [self](const QString &key) {
            if (self)
                self->tapAccount(key);
        });
        card->setObjectName(QStringLiteral("bank-card-") + a.ref.key());
        // Reloading creates new cards, so the selection has to be applied to them again from
        // m_selection.
        card->setSelected(m_selection == a.ref.key());
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(Space::kS);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(new IconBadge(Glyph::Bank, Tone::Violet, 34));
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(new TextLine(oneLine(a.ref.name), Tx::bodyStrong()));
        QString second = a.bankName + QStringLiteral(" · ") + a.accountMasked;
        if (!a.mfo.isEmpty())
            second += QStringLiteral(" · ") + orv::tr("a.bank.mfo", {{"mfo", a.mfo}});
        names->addWidget(new TextLine(oneLine(second), Tx::caption()));
        top->addLayout(names, 1);
        if (a.viewOnly()) {
            auto *pill = new StatusPill(orv::tr("bank.viewOnly"), Tone::Neutral, false, true);
            pill->setToolTip(orv::tr("bank.viewOnly.tip"));
            pill->setObjectName(QStringLiteral("bank-view-only-") + QString::number(a.ref.id));
            top->addWidget(pill, 0, Qt::AlignTop);
        }
        column->addLayout(top);
        column->addStretch(1);
        if (a.isUzs()) {
            // A hidden balance is passed as no value rather than as zero, so it cannot be mistaken
            // for an empty account.
            auto *balance = new MoneyText(a.balanceHidden ? std::nullopt : std::optional(a.balance),
                                          {.style = Tx::keyFigure(), .currency = true,
                                           .align = Qt::AlignLeft | Qt::AlignVCenter});
            balance->setObjectName(QStringLiteral("bank-balance-") + QString::number(a.ref.id));
            column->addWidget(balance);
        } else {
            auto *foreign = new TextLine(Fmt::amount(a.balance) + u' ' + a.currency.trimmed().toUpper(),
                                         Tx::keyFigure());
            foreign->setObjectName(QStringLiteral("bank-foreign-") + QString::number(a.ref.id));
            column->addWidget(foreign);
        }
        h->addWidget(card, 1);
    }
    // The total follows the soʻm accounts. With two of them and one in another currency, the row
    // shows three account cards while the total card counts 2 and adds up those two balances.
    const BankTotal total = bankTotal(accounts);
    auto *totalCard = new BankTotalCard;
    totalCard->setObjectName(QStringLiteral("bank-total"));
    auto *tc = new QVBoxLayout(totalCard);
    tc->setContentsMargins(16, 14, 16, 14);
    tc->addWidget(new TextLine(orv::tr("a.bank.all", {{"n", QString::number(total.count)}}),
                               Tx::body().withColor(Pal::white())));
    tc->addStretch(1);
    auto *sum = new TextLine(Fmt::amount(total.sum) + u' ' + Fmt::currency(), Tx::keyFigure().withColor(Pal::white()));
    sum->setObjectName(QStringLiteral("bank-total-sum"));
    tc->addWidget(sum);
    h->addWidget(totalCard, 1);
    return row;
}

// The combined list starts with the account filter set to "bank", the key that also stands for no
// single account selected. The direction filter is offered here, while a single account's book has
// none.
QWidget *BankScreen::allMovements()
{
    OrvApi *api = m_services.api;
    ListQuery initial(1, 25);
    initial.filters.insert(QStringLiteral("account"), QStringLiteral("bank"));
    auto *page = new DataListPage<MoneyRecord>(
        kitEnvOf(m_services),
        [api](ListQuery q) { return api->money(std::move(q)); }, &bankMovementColumns,
        {.title = orv::tr("bank.movements"),
         .exportReport = QStringLiteral("money"),
         .exportExtra = Json{{"view", "bank"}},
         .initial = initial,
         .period = PeriodPreset::Month,
         .filters = {{.key = QStringLiteral("direction"),
                      .label = orv::tr("money.filter.direction"),
                      .options = {{QStringLiteral("in"), orv::tr("dir.in")}, {QStringLiteral("out"), orv::tr("dir.out")}},
                      .allLabel = orv::tr("money.filter.allDirections"),
                      .width = 150}},
         .onTap = [this](const MoneyRecord &r) { openRecord(r.id); },
         .controller = &m_movements,
         .showTotals = true,
         .sectionKeys = true,
         .key = QStringLiteral("bank-all"),
         .rowKey = [](const MoneyRecord &r) { return QStringLiteral("bank-row-") + QString::number(r.id); },
         .books = Book::Bank});
    page->setObjectName(QStringLiteral("bank-all"));
    return page;
}

QWidget *BankScreen::bankBook(const AccountRef &account)
{
    OrvApi *api = m_services.api;
    const QString key = QStringLiteral("bank-book-") + account.key();
    Json extra = Json::object();
    extra["account"] = account.key().toStdString();
    auto *page = new DataListPage<CashbookRow>(
        kitEnvOf(m_services),
        [api, account](ListQuery q) { return api->cashbook(account, std::move(q)); }, &cashbookColumns,
        {.title = orv::tr("a.bank.book"),
         .exportReport = QStringLiteral("cashbook"),
         .exportExtra = extra,
         .exportDates = true,
         .initial = ListQuery(1, 25),
         .period = PeriodPreset::Month,
         .onTap = [this](const CashbookRow &r) { openRecord(r.record.id); },
         .controller = &m_movements,
         .showTotals = true,
         .header = [](const Paged<CashbookRow> *p) { return cashbookHeader(p, QStringLiteral("bank-book")); },
         .sectionKeys = true,
         .key = key});
    page->setObjectName(key);
    return page;
}

// Filters for the import list, built from the accounts known at that moment. They are built once
// with the page and again when loadBankAccounts() finishes, which fills an account filter that was
// still empty.
std::vector<ListFilter> BankScreen::importFilters() const
{
    std::vector<std::pair<QString, QString>> accounts;
    for (const Account &a : m_accounts)
        accounts.emplace_back(a.ref.key(), a.ref.name);
    std::vector<std::pair<QString, QString>> statuses;
    for (BankImportStatus s : {BankImportStatus::NeedsMapping, BankImportStatus::Parsed, BankImportStatus::Committing,
                               BankImportStatus::Committed, BankImportStatus::Cancelled, BankImportStatus::Failed})
        statuses.emplace_back(code(s), importStatus(s).label);
    return {{.key = QStringLiteral("account"),
             .label = orv::tr("line.f.account"),
             .options = std::move(accounts),
             .allLabel = orv::tr("line.f.allAccounts"),
             .width = 200},
            {.key = QStringLiteral("status"),
             .label = orv::tr("money.col.status"),
             .options = std::move(statuses),
             .allLabel = orv::tr("line.f.allStatuses"),
             .width = 190}};
}

QWidget *BankScreen::importsList()
{
    OrvApi *api = m_services.api;
    // The page is also kept in a member so that loadBankAccounts() can replace its filters;
    // update() clears that member before another body is built.
    m_importsPage = new DataListPage<BankImport>(
        kitEnvOf(m_services),
        [api](ListQuery q) { return api->bankImports(std::move(q)); }, &bankImportColumns,
        {.title = orv::tr("bank.tab.imports"),
         .initial = ListQuery(1, 25),
         .filters = importFilters(),
         .onTap = [this](const BankImport &i) { startImport(i.id); },
         .controller = &m_imports,
         .emptyText = orv::tr("imp.list.empty"),
         .sectionKeys = true,
         .key = QStringLiteral("bank-imports"),
         .rowKey = [](const BankImport &i) { return QStringLiteral("import-row-") + QString::number(i.id); }});
    m_importsPage->setObjectName(QStringLiteral("bank-imports"));
    return m_importsPage;
}

void BankScreen::newEntry(Direction direction)
{
    // The check is repeated here because the "new" key calls this directly, even when the header
    // has no inflow button.
    if (m_services.session && m_services.session->caps().moneyKinds(direction).empty())
        return;
    spawn(runNew(direction), "open the money form from the bank");
}

QCoro::Task<> BankScreen::runNew(Direction direction)
{
    QPointer<BankScreen> self(this);
    const bool changed = co_await MoneyFormScreen::open(this, m_services, direction, MoneyFormPreset(),
                                                        orv::tr(direction == Direction::Inflow ? "form.in.title"
                                                                                               : "form.out.title"));
    // The form can stay open for a long time, so the screen may be gone when it closes. The reload
    // is skipped then, and also when nothing was changed.
    if (self && changed)
        refresh();
}

void BankScreen::openTransfer()
{
    spawn(runTransfer(), "open the transfer dialog from the bank");
}

QCoro::Task<> BankScreen::runTransfer()
{
    QPointer<BankScreen> self(this);
    const std::optional<bool> moved = co_await showTransferDialog(this, m_services);
    // An empty result, with no answer from the dialog, counts as no transfer and causes no reload.
    if (self && moved.value_or(false))
        refresh();
}

void BankScreen::openRecord(qint64 id)
{
    spawn(runRecord(id), "open a bank movement");
}

QCoro::Task<> BankScreen::runRecord(qint64 id)
{
    QPointer<BankScreen> self(this);
    auto *page = new MoneyDetailScreen(m_services, id);
    const std::optional<bool> changed = co_await pushPage<bool>(this, orv::tr("btn.details"), page);
    if (self && changed.value_or(false))
        refresh();
}

// Without an id the wizard starts a new import; with one it opens the job tapped in the import
// list.
void BankScreen::startImport(std::optional<qint64> importId)
{
    spawn(runImport(importId), "open the statement import");
}

QCoro::Task<> BankScreen::runImport(std::optional<qint64> importId)
{
    if (!m_hooks.openImport)
        co_return;
    QPointer<BankScreen> self(this);
    // The copy lives in this coroutine's frame for as long as the wizard runs. If the hook is
    // itself a coroutine lambda, its captures stay in the function object, and m_hooks would be
    // destroyed together with the screen.
    const auto open = m_hooks.openImport;
    QCoro::Task<bool> wizard = open(this, importId);
    const bool changed = co_await std::move(wizard);
    if (!self || !changed)
        co_return;
    // A changed import can affect the import list, the statement lines and the balances on the
    // cards, so all three are reloaded. The cards exist only while the movements tab is built.
    spawn(m_imports.refresh(), "reload the statement imports");
    spawn(m_lines.refresh(), "reload the statement lines");
    if (m_cards)
        spawn(m_cards->reload(), "reload the bank account cards");
    // After a new import the screen moves on to the match tab. An existing job was opened from the
    // list, so the user stays where they were.
    if (!importId)
        setTab(QStringLiteral("match"));
}

} // namespace orv
