/*
 * Builds the buttons and the menu that other screens place to reach the pack's pages, and pushes
 * those pages on a press. Construction decides visibility: a capability gate and a non-empty
 * opener are both needed, otherwise the widget shrinks to zero size. A press goes through
 * startPackPage, which detaches a pushPackPage task; the task finds the services from the pressed
 * widget, calls the opener and pushes the page it returns. Openers are copied into the press
 * handlers because the constructors receive them by reference. The attachment widgets use no
 * opener and ask their gate through the session instead.
 */
#include "screens/operations/entry_points.h"

#include "api/models/capabilities.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/operations/attachments_panel.h"
#include "screens/pack/pack_page.h"
#include "session/pack_caps.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "theme/metrics.h"
#include "widgets/btn.h"
#include "widgets/choice_menu.h"
#include "widgets/icon_btn.h"
#include "widgets/layout_kit.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace orv {

namespace {

// A page of the pack: made by its opener when pressed (the services of the pressed button's window),
// pushed on the page stack that holds `context` under `title`.
using PageMaker = std::function<QWidget *(Services &services)>;

// Parameters are taken by value so that they live in the coroutine's frame; the guarded context
// turns null if the widget is destroyed. Each missing piece (context, maker, services or page)
// ends the task quietly with nothing pushed.
QCoro::Task<> pushPackPage(QPointer<QWidget> context, QString title, PageMaker make)
{
    if (!context || !make)
        co_return;
    Services *services = ServicesScope::find(context);
    if (!services)
        co_return;
    // The page is made only once the services are known, so an opener can rely on the reference it
    // gets.
    QWidget *page = make(*services);
    if (!page)
        co_return;
    auto pushing = pushPageRaw(context, std::move(title), page);
    co_await std::move(pushing);
}

// For press handlers, which cannot await: the task runs detached, and the title is translated at
// the press rather than when the button is built.
void startPackPage(QWidget *context, const char *titleKey, PageMaker make)
{
    spawn(pushPackPage(context, orv::tr(titleKey), std::move(make)), "open a page of the pack");
}

// The entry point of a gate that is off, or of a page that is not there: takes no room at all.
void showNothing(QWidget *self)
{
    // The fixed zero size goes with hide(), so the widget claims no room even if something shows
    // it later.
    self->setFixedSize(0, 0);
    self->hide();
}

// The row has no spacing of its own, so a caller with several widgets puts in the gaps, as
// ExpenseOpsButtons does.
QHBoxLayout *entryRow(QWidget *self)
{
    auto *row = lay::row(self, 0);
    return row;
}

} // namespace

// Unlike the buttons, which detach their push, this one is awaited, so the caller resumes only
// when the page task has finished. An empty opener completes at once.
QCoro::Task<> openCashHandovers(QWidget *context, PackOpeners::Page open, ShellController *shell)
{
    if (!open)
        co_return;
    auto pushing =
        pushPackPage(context, orv::tr("f2g.ho.title"), [open, shell](Services &s) { return open(s, shell); });
    co_await std::move(pushing);
}

// The buttons come back without a parent, so the caller must put them in a layout or otherwise
// take ownership. The vector holds zero, one or two of them, and templates come first when both
// are there.
std::vector<QWidget *> expenseOpsButtons(const Capabilities &caps, const PackOpeners &openers,
                                         ShellController *shell)
{
    std::vector<QWidget *> out;
    if (PackCaps::expenseTemplatesOn(caps) && openers.templates) {
        // Copied because the press handler runs long after the openers reference may have ended.
        const auto open = openers.templates;
        Btn *b = Btn::secondary(orv::tr("f2g.tpl.button"),
                                {.icon = Glyph::History, .key = QStringLiteral("f2g-tpl-open")});
        // The button is itself the context of the push, so the handler holds it through a guarded
        // pointer rather than keeping a raw one.
        QPointer<Btn> self(b);
        b->setOnPressed([self, open, shell] {
            if (self)
                startPackPage(self, "f2g.tpl.title", [open, shell](Services &s) { return open(s, shell); });
        });
        out.push_back(b);
    }
    if (PackCaps::accountableOn(caps) && openers.accountable) {
        const auto open = openers.accountable;
        Btn *b = Btn::secondary(orv::tr("f2g.acc.button"),
                                {.icon = Glyph::Wallet, .key = QStringLiteral("f2g-acc-open")});
        QPointer<Btn> self(b);
        b->setOnPressed([self, open, shell] {
            if (self)
                startPackPage(self, "f2g.acc.title", [open, shell](Services &s) { return open(s, shell); });
        });
        out.push_back(b);
    }
    return out;
}

ExpenseOpsButtons::ExpenseOpsButtons(const Capabilities &caps, const PackOpeners &openers,
                                     ShellController *shell, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("f2g-expense-ops"));
    const std::vector<QWidget *> buttons = expenseOpsButtons(caps, openers, shell);
    // Stays 0 in the hidden case, where the constructor returns before any layout is made.
    m_count = int(buttons.size());
    if (buttons.empty()) {
        showNothing(this);
        return;
    }
    auto *row = entryRow(this);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The gap goes only between buttons: two buttons get one gap, a single button gets none.
        if (i > 0)
            row->addSpacing(8);
        row->addWidget(buttons[i]);
    }
}

// The expense is taken by value because the coroutine may outlive the caller's copy.
QCoro::Task<> openExpenseAttachments(QWidget *context, Expense expense)
{
    QPointer<QWidget> ctx(context);
    // The context is tested before the lookup, and a missing session counts as attachments being
    // off, so no page is made in either case.
    Services *services = context ? ServicesScope::find(context) : nullptr;
    if (!services || !services->session || !PackCaps::attachmentsOn(services->session->caps()))
        co_return;
    auto *page = new ExpenseAttachmentsScreen(*services, expense);
    // The page stack gets the bare number as its title, while the fuller titleOf text stands in
    // the page's own heading.
    auto pushing = pushPageRaw(ctx, expense.number(), page);
    co_await std::move(pushing);
}

// The number always stands; the separator comes only with a category. A number "XAR-12" with the
// category "Fuel" gives "XAR-12 · Fuel", and without a category just "XAR-12".
QString ExpenseAttachmentsScreen::titleOf(const Expense &expense)
{
    QString title = expense.number();
    if (!expense.category.name.isEmpty())
        title += QStringLiteral(" · ") + readableText(expense.category.name);
    return title;
}

// Collecting the parts first and joining them last keeps stray separators out when the supplier or
// the description is missing.
QString ExpenseAttachmentsScreen::subtitleOf(const Expense &expense)
{
    QStringList parts;
    if (expense.supplier && !expense.supplier->name.isEmpty())
        parts << expense.supplier->name;
    // The amount is added without a condition, so the subtitle has at least one part.
    parts << Fmt::som(expense.amount);
    // Trimming in the test drops a description made of blanks only; the second trim cleans the
    // text that is shown.
    if (!expense.description.trimmed().isEmpty())
        parts << readableText(expense.description).trimmed();
    return parts.join(QStringLiteral(" · "));
}

ExpenseAttachmentsScreen::ExpenseAttachmentsScreen(Services &services, const Expense &expense,
                                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("f2g-expense-attachments"));
    m_panel = new AttachmentsPanel(services, {QStringLiteral("expense"), expense.id}, false);
    auto *content = new QWidget;
    auto *column = lay::column(content);
    column->addWidget(m_panel);
    // The stretch takes the spare height, which keeps a short panel at the top of the scroll area.
    column->addStretch(1);
    auto *scroll = lay::scrollArea(content, lay::ScrollBars::VerticalOnly);
    auto *outer = lay::column(this);
    outer->addWidget(
        new PackPage({.title = titleOf(expense), .subtitle = subtitleOf(expense), .body = scroll}));
}

MoneyAttachments::MoneyAttachments(Services &services, qint64 entryId, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("f2g-money-attachments"));
    // On this path the panel pointer stays null, so callers of panel() must allow for that.
    if (!services.session || !PackCaps::attachmentsOn(services.session->caps())) {
        showNothing(this);
        return;
    }
    auto *column = new QVBoxLayout(this);
    // 18 pixels below the record, with the detail's own 16-pixel spacing.
    column->setContentsMargins(0, Space::kXxs, 0, 0);
    m_panel = new AttachmentsPanel(services, {QStringLiteral("money"), entryId}, false);
    column->addWidget(m_panel);
}

namespace {

// One row of the menu table: the id is matched against the offered entries, and the label key is
// translated each time the menu opens.
struct RcvEntry
{
    const char *id;
    const char *labelKey;
    Glyph icon;
};

} // namespace

ReceivablesMenuButton::ReceivablesMenuButton(const Capabilities &caps, const PackOpeners &openers,
                                             ShellController *shell, QWidget *parent)
    : QWidget(parent)
    , m_shell(shell)
    , m_openers(openers)
{
    setObjectName(QStringLiteral("f2g-receivables"));
    // The order of these tests sets the order of entries(). The table in openMenu must list the
    // same ids in the same order, or the menu and the list would disagree.
    if (PackCaps::collectionsOn(caps) && openers.collections)
        m_entries << QStringLiteral("collections");
    if (PackCaps::financeReleaseOn(caps) && openers.financeRelease)
        m_entries << QStringLiteral("finance");
    if (PackCaps::nettingOn(caps) && openers.nettings)
        m_entries << QStringLiteral("netting");
    if (PackCaps::managementReportOn(caps) && openers.managementReport)
        m_entries << QStringLiteral("management");
    // Without entries no button is made, so button() returns null and openMenu has nothing to
    // anchor to.
    if (m_entries.isEmpty()) {
        showNothing(this);
        return;
    }
    m_button = Btn::secondary(orv::tr("f2g.rcv.menu"), {.icon = Glyph::TableChart,
                                                        .key = QStringLiteral("f2g-receivables-menu"),
                                                        .onPressed = [this] { openMenu(); }});
    entryRow(this)->addWidget(m_button);
}

void ReceivablesMenuButton::openMenu()
{
    // The guarded pointer clears itself once the menu is destroyed, so a set pointer means a menu
    // is still there and this press closes it.
    if (m_menu) {
        m_menu->close();
        return;
    }
    static const RcvEntry all[] = {
        {"collections", "f2g.coll.title", Glyph::Bell},
        {"finance", "f2g.fin.title", Glyph::Padlock},
        {"netting", "f2g.net.title", Glyph::ArrowForward},
        {"management", "f2g.mgr.title", Glyph::TrendUp},
    };
    std::vector<ChoiceItem> items;
    // Runs parallel to the items, since the menu reports a position among the offered entries and
    // not in the table. With only "collections" and "netting" offered, index 1 means "netting",
    // although that is third in the table.
    QStringList ids;
    for (const RcvEntry &e : all) {
        if (!m_entries.contains(QLatin1String(e.id)))
            continue;
        items.push_back({.label = orv::tr(e.labelKey), .icon = e.icon});
        ids << QString::fromLatin1(e.id);
    }
    QPointer<ReceivablesMenuButton> self(this);
    m_menu = ChoiceMenu::openBelow(
        m_button, std::move(items),
        [self, ids](int index) {
            // The callback can come after this widget is gone or with an index outside the list,
            // such as -1; both are ignored.
            if (self && index >= 0 && index < ids.size())
                self->choose(ids[index]);
        },
        4, 200);
    if (m_menu)
        m_menu->setObjectName(QStringLiteral("f2g-receivables-list"));
}

void ReceivablesMenuButton::choose(const QString &entryId)
{
    // The method is public, so an id that was not offered is refused here as well. This also
    // ensures that the opener used below is not empty.
    if (!m_entries.contains(entryId))
        return;
    const PackOpeners &openers = m_openers;
    // Read from the guarded pointer at the moment of choosing, so a shell destroyed earlier
    // arrives as null.
    ShellController *shell = m_shell;
    if (entryId == QLatin1String("collections")) {
        const auto open = openers.collections;
        startPackPage(this, "f2g.coll.title", [open, shell](Services &s) { return open(s, shell); });
    } else if (entryId == QLatin1String("finance")) {
        const auto open = openers.financeRelease;
        startPackPage(this, "f2g.fin.title", [open, shell](Services &s) { return open(s, shell); });
    } else if (entryId == QLatin1String("netting")) {
        const auto open = openers.nettings;
        // No customer is passed, whereas CustomerNettingButton gives the same opener its own
        // customer.
        startPackPage(this, "f2g.net.title",
                      [open, shell](Services &s) { return open(s, shell, std::nullopt); });
    } else if (entryId == QLatin1String("management")) {
        const auto open = openers.managementReport;
        startPackPage(this, "f2g.mgr.title", [open, shell](Services &s) { return open(s, shell); });
    }
}

ReconActButton::ReconActButton(const Capabilities &caps, const PackOpeners &openers, QString type, qint64 id,
                               QString name, ShellController *shell, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("f2g-act"));
    const auto open = openers.reconAct;
    if (!PackCaps::actsOn(caps) || !open) {
        showNothing(this);
        return;
    }
    m_button = Btn::secondary(orv::tr("f2g.act.button"),
                              {.icon = Glyph::CheckCircle, .key = QStringLiteral("f2g-act-open")});
    // Type, id and name are captured by value, so the act concerns the party the button was built
    // for. The button belongs to this widget's row, which is why the plain this pointer serves as
    // context.
    m_button->setOnPressed([this, open, shell, type, id, name] {
        startPackPage(this, "f2g.act.button",
                      [open, shell, type, id, name](Services &s) { return open(s, shell, type, id, name); });
    });
    entryRow(this)->addWidget(m_button);
}

CustomerNettingButton::CustomerNettingButton(const Capabilities &caps, const PackOpeners &openers,
                                             Counterparty customer, ShellController *shell, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("f2g-net"));
    const auto open = openers.nettings;
    if (!PackCaps::nettingOn(caps) || !open) {
        showNothing(this);
        return;
    }
    m_button = Btn::secondary(orv::tr("f2g.net.title"),
                              {.icon = Glyph::ArrowForward, .key = QStringLiteral("f2g-net-open")});
    // The customer is copied into the handler, so later changes to the caller's object do not
    // reach the page.
    m_button->setOnPressed([this, open, shell, customer] {
        startPackPage(this, "f2g.net.title",
                      [open, shell, customer](Services &s) { return open(s, shell, customer); });
    });
    entryRow(this)->addWidget(m_button);
}

InstallmentsButton::InstallmentsButton(const Capabilities &caps, const PackOpeners &openers, qint64 orderId,
                                       QString orderNumber, QString customerName, ShellController *shell,
                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("f2g-inst"));
    const auto open = openers.installments;
    if (!PackCaps::installmentsOn(caps) || !open) {
        showNothing(this);
        return;
    }
    // The order id is part of the key because several orders can each have such a button: order 42
    // gets "f2g-inst-42".
    m_button = new IconBtn(Glyph::Calendar, orv::tr("f2g.inst.button"),
                           {.size = 20, .key = QStringLiteral("f2g-inst-") + QString::number(orderId)});
    m_button->setOnPressed([this, open, shell, orderId, orderNumber, customerName] {
        startPackPage(this, "f2g.inst.button",
                      [open, shell, orderId, orderNumber, customerName](Services &s) {
                          return open(s, shell, orderId, orderNumber, customerName);
                      });
    });
    entryRow(this)->addWidget(m_button);
}

} // namespace orv
