/*
 * Checks which entry buttons appear for given capabilities and openers, and which page, title and
 * record each one leads to. The openers are replaced by recorders that write into a Calls and
 * return a named label as the page, while Stage supplies the window, page stack, services and
 * shell around them. A press pushes a page, settle lets the events run, and then the stack and the
 * Calls are read. The recorders hold a reference to the Calls, so it is declared before the Stage
 * and outlives it. The dashboard tests at the end need no Stage: they build the page with their
 * own links and click its handovers tile.
 */
#include "api/json.h"
#include "api/models/capabilities.h"
#include "screens/dashboard/dash_data.h"
#include "screens/dashboard/dash_page.h"
#include "screens/operations/entry_points.h"
#include "screens/operations/pack_openers.h"
#include "session/services.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "widgets/btn.h"
#include "widgets/icon_btn.h"
#include "widgets/plain_label.h"
#include "widgets/stat_tile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace entry_points_test {

using namespace orv;

// Goes through fromJson, so the gates are tested together with the way the features object is
// read, including a feature given as a plain true or as an object.
Capabilities capsOf(const char *json)
{
    return Capabilities::fromJson(Json::parse(json));
}

// What the openers were asked for, page by page.
struct Calls
{
    // One name per opener call, oldest first, so the last is the page asked for most recently.
    QStringList pages;
    // Empty both before any call and after a call without a counterparty; pages tells the two
    // apart.
    std::optional<Counterparty> netting;
    QString reconType;
    qint64 reconId = 0;
    QString reconName;
    qint64 orderId = 0;
    QString orderNumber;
    QString customer;
};

// The object name, such as page-handovers, lets a test recognise the widget on the stack. The
// label has no parent yet, so whoever receives it has to place it.
QWidget *pageNamed(const QString &name)
{
    auto *page = new QLabel(name);
    page->setObjectName(QStringLiteral("page-") + name);
    return page;
}

// The returned openers refer to calls and must not be used after it is gone.
PackOpeners recordingOpeners(Calls &calls)
{
    PackOpeners o;
    // Builds an opener for a page that takes no record. The name is kept as a bare pointer, so
    // pass string literals. The inner lambda refers to the caller's Calls itself, so it stays
    // valid after simple has gone out of scope.
    auto simple = [&calls](const char *name) {
        return [&calls, name](Services &, ShellController *) {
            calls.pages << QString::fromLatin1(name);
            return pageNamed(QString::fromLatin1(name));
        };
    };
    o.handovers = simple("handovers");
    o.accountable = simple("accountable");
    o.templates = simple("templates");
    o.collections = simple("collections");
    o.financeRelease = simple("finance");
    o.managementReport = simple("management");
    // Keeps the optional as it came, so a test can tell a list for one counterparty from a list
    // for everyone.
    o.nettings = [&calls](Services &, ShellController *, std::optional<Counterparty> c) {
        calls.pages << QStringLiteral("nettings");
        calls.netting = c;
        return pageNamed(QStringLiteral("nettings"));
    };
    o.reconAct = [&calls](Services &, ShellController *, QString type, qint64 id, QString name) {
        calls.pages << QStringLiteral("recon");
        calls.reconType = type;
        calls.reconId = id;
        calls.reconName = name;
        return pageNamed(QStringLiteral("recon"));
    };
    o.installments = [&calls](Services &, ShellController *, qint64 id, QString number, QString customer) {
        calls.pages << QStringLiteral("installments");
        calls.orderId = id;
        calls.orderNumber = number;
        calls.customer = customer;
        return pageNamed(QStringLiteral("installments"));
    };
    return o;
}

// A window with a page stack and the services, as the shell gives a section.
struct Stage
{
    explicit Stage(Calls &calls)
        : openers(recordingOpeners(calls))
    {
        // The buttons are given no Services, yet the openers receive one. They are attached to the
        // window, the ancestor of whatever is placed on the root, before anything is put into it.
        ServicesScope::attach(&window, &services);
        auto *column = new QHBoxLayout(&window);
        stack = new PageStack;
        column->addWidget(stack);
        root = new QWidget;
        // place adds to this layout, so the root needs it before the first button comes.
        new QHBoxLayout(root);
        stack->setRoot(root);
        window.resize(1000, 700);
        // A child widget counts as visible in Qt only while its window is shown, and the tests
        // check isVisible.
        window.show();
        settle();
    }

    void place(QWidget *w)
    {
        // Adding to the layout makes the root the parent, so a placed widget needs no delete of
        // its own.
        root->layout()->addWidget(w);
        settle();
    }
    static void settle()
    {
        // One round can post further events, such as a layout request after a show, so several are
        // run. The number is fixed: this does not wait for timers or slow work.
        for (int i = 0; i < 30; ++i)
            QApplication::processEvents();
    }
    // The title of the page on top is the last step of the trail; an empty trail gives an empty
    // string instead of a read past the end.
    QString topTitle() const
    {
        const QStringList trail = stack->trail();
        return trail.isEmpty() ? QString() : trail.last();
    }

    // Members are destroyed in reverse order, so the window and its child widgets go first, while
    // the shell, services and openers they use still exist. Keep the window below those three.
    PackOpeners openers;
    Services services;
    ShellController shell{true};
    QWidget window;
    // Made with new and handed to the window's layout, which gives it the window as parent.
    PageStack *stack;
    QWidget *root;
};

// A plain true for a feature also opens the finer gates under it: ops gives both expense buttons,
// and receivables gives collections, finance and netting.
const char *const kAllOn = R"({"features":{"ops":true,"receivables":true,"reports":{"management":true}}})";

TEST(EntryPoints, ExpenseButtonsFollowTheirGates)
{
    struct Row
    {
        const char *caps;
        QStringList keys;
    };
    // A finer flag wins over the feature's own switch. With ops enabled but accountable false only
    // the templates button is left; with ops disabled but accountable true that button still
    // shows.
    const std::vector<Row> rows{
        {R"({"features":{"ops":{"enabled":true,"accountable":false}}})", {QStringLiteral("f2g-tpl-open")}},
        {R"({"features":{"ops":{"enabled":false,"accountable":true}}})", {QStringLiteral("f2g-acc-open")}},
        {kAllOn, {QStringLiteral("f2g-tpl-open"), QStringLiteral("f2g-acc-open")}},
        {R"({"features":{}})", {}},
    };
    Calls calls;
    Stage stage(calls);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caps);
        auto *buttons = new ExpenseOpsButtons(capsOf(row.caps), stage.openers, &stage.shell);
        stage.place(buttons);
        // Collected in child order, so the comparison checks the order of the buttons as well as
        // their presence.
        QStringList keys;
        for (Btn *b : buttons->findChildren<Btn *>())
            keys << b->objectName();
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(buttons->buttonCount(), row.keys.size());
        EXPECT_EQ(buttons->isVisible(), !row.keys.isEmpty());
        // The gap is a layout item of its own, so two buttons count as 2 + 1 = 3. If there is no
        // row layout, there must be no buttons, and the widget must take no room.
        if (auto *line = qobject_cast<QHBoxLayout *>(buttons->layout())) {
            // Two buttons stand 8 pixels apart; one stands alone, with no gap.
            EXPECT_EQ(line->count(), row.keys.size() == 2 ? 3 : int(row.keys.size()));
        } else {
            EXPECT_TRUE(row.keys.isEmpty());
            EXPECT_EQ(buttons->size(), QSize(0, 0));
        }
        // Takes the widget out of the root's layout too, so the next row starts with an empty
        // root.
        delete buttons;
    }
}

// An entry whose page is not there is not offered: no dead buttons while a page is still missing.
TEST(EntryPoints, AnEmptyOpenerHidesItsButton)
{
    const PackOpeners none;
    // All gates are open here, so a missing button can only come from the missing opener. The
    // shell may be null because nothing is pressed.
    const Capabilities caps = capsOf(kAllOn);
    EXPECT_TRUE(expenseOpsButtons(caps, none, nullptr).empty());
    ReceivablesMenuButton menu(caps, none, nullptr);
    EXPECT_TRUE(menu.entries().isEmpty());
    EXPECT_EQ(menu.button(), nullptr);
    ReconActButton act(caps, none, QStringLiteral("customer"), 1, QStringLiteral("A"), nullptr);
    EXPECT_EQ(act.button(), nullptr);
}

TEST(EntryPoints, ReceivablesMenuOffersTheEntriesWhoseGatesHold)
{
    struct Row
    {
        const char *caps;
        QStringList entries;
    };
    // As with the expense buttons, a finer flag works alone: management shows with reports
    // disabled, and netting with receivables disabled. The last row also fixes the order of the
    // entries.
    const std::vector<Row> rows{
        {R"({"features":{"receivables":false,"reports":{"management":false}}})", {}},
        {R"({"features":{"reports":{"enabled":false,"management":true}}})", {QStringLiteral("management")}},
        {R"({"features":{"receivables":{"enabled":false,"netting":true}}})", {QStringLiteral("netting")}},
        {kAllOn,
         {QStringLiteral("collections"), QStringLiteral("finance"), QStringLiteral("netting"),
          QStringLiteral("management")}},
    };
    Calls calls;
    Stage stage(calls);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caps);
        ReceivablesMenuButton menu(capsOf(row.caps), stage.openers, &stage.shell);
        EXPECT_EQ(menu.entries(), row.entries);
        EXPECT_EQ(menu.button() != nullptr, !row.entries.isEmpty());
        // A menu with no entries must shrink to nothing, or it would leave a hole in the row it
        // stands in.
        if (row.entries.isEmpty()) {
            EXPECT_EQ(menu.size(), QSize(0, 0));
        }
    }
}

TEST(EntryPoints, EachEntryPushesItsPageWithItsTitle)
{
    Calls calls;
    Stage stage(calls);
    auto *menu = new ReceivablesMenuButton(capsOf(kAllOn), stage.openers, &stage.shell);
    stage.place(menu);
    struct Row
    {
        const char *entry;
        const char *page;
        const char *title;
    };
    // Entry and page are separate columns because the names can differ: the entry netting asks for
    // the page nettings.
    const std::vector<Row> rows{
        {"collections", "collections", "f2g.coll.title"},
        {"finance", "finance", "f2g.fin.title"},
        {"netting", "nettings", "f2g.net.title"},
        {"management", "management", "f2g.mgr.title"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entry);
        menu->choose(QString::fromLatin1(row.entry));
        stage.settle();
        // Stops the test before last() is called on an empty list.
        ASSERT_FALSE(calls.pages.isEmpty());
        EXPECT_EQ(calls.pages.last(), QString::fromLatin1(row.page));
        EXPECT_EQ(stage.topTitle(), tr(row.title));
        ASSERT_NE(stage.stack->top(), nullptr);
        EXPECT_EQ(stage.stack->top()->objectName(), QStringLiteral("page-") + QString::fromLatin1(row.page));
        // Back to the root, so the next title and page can only come from the next entry.
        stage.stack->popToRoot();
        stage.settle();
    }
    // The loop has already seen the nettings opener called, so an empty value here means it was
    // given no counterparty.
    EXPECT_FALSE(calls.netting.has_value()) << "the menu's nettings are everyone's";
}

TEST(EntryPoints, CounterpartyButtonsPassTheirRecord)
{
    Calls calls;
    Stage stage(calls);
    const Capabilities caps = capsOf(kAllOn);
    // Each button gets a type, id or name of its own, so a record passed to the wrong opener would
    // show in the values.
    Counterparty customer;
    customer.type = CounterpartyType::Customer;
    customer.id = 77;
    customer.name = QStringLiteral("Olmos MChJ");

    auto *act = new ReconActButton(caps, stage.openers, QStringLiteral("supplier"), 12,
                                   QStringLiteral("Temir"), &stage.shell);
    auto *net = new CustomerNettingButton(caps, stage.openers, customer, &stage.shell);
    auto *inst = new InstallmentsButton(caps, stage.openers, 901, QStringLiteral("B-901"), customer.name,
                                       &stage.shell);
    stage.place(act);
    stage.place(net);
    stage.place(inst);
    // The button's name carries the order id, which keeps the buttons of several orders apart.
    EXPECT_EQ(inst->button()->objectName(), QStringLiteral("f2g-inst-901"));

    act->button()->click();
    stage.settle();
    EXPECT_EQ(stage.topTitle(), tr("f2g.act.button"));
    EXPECT_EQ(calls.reconType, QStringLiteral("supplier"));
    EXPECT_EQ(calls.reconId, 12);
    EXPECT_EQ(calls.reconName, QStringLiteral("Temir"));
    stage.stack->popToRoot();
    stage.settle();

    net->button()->click();
    stage.settle();
    EXPECT_EQ(stage.topTitle(), tr("f2g.net.title"));
    // Must hold before the next line, since reading through an empty optional is undefined.
    ASSERT_TRUE(calls.netting.has_value());
    EXPECT_EQ(calls.netting->id, 77);
    stage.stack->popToRoot();
    stage.settle();

    inst->button()->click();
    stage.settle();
    EXPECT_EQ(stage.topTitle(), tr("f2g.inst.button"));
    EXPECT_EQ(calls.orderId, 901);
    EXPECT_EQ(calls.orderNumber, QStringLiteral("B-901"));
    EXPECT_EQ(calls.customer, customer.name);
}

TEST(EntryPoints, CounterpartyButtonsFollowTheirGates)
{
    Calls calls;
    Stage stage(calls);
    struct Row
    {
        const char *caps;
        bool act;
        bool netting;
        bool installments;
    };
    // Flags left out follow enabled: in the second row acts and installments are on while netting
    // is switched off by its own flag. In the last two rows a single flag turns on its own button
    // though enabled is false.
    const std::vector<Row> rows{
        {R"({"features":{}})", false, false, false},
        {R"({"features":{"receivables":{"enabled":true,"netting":false}}})", true, false, true},
        {R"({"features":{"receivables":{"enabled":false,"acts":true}}})", true, false, false},
        {R"({"features":{"receivables":{"enabled":false,"installments":true}}})", false, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caps);
        const Capabilities caps = capsOf(row.caps);
        ReconActButton act(caps, stage.openers, QStringLiteral("customer"), 1, QStringLiteral("A"),
                           &stage.shell);
        // An empty counterparty is enough, because the rows vary the capabilities alone.
        CustomerNettingButton net(caps, stage.openers, Counterparty{}, &stage.shell);
        InstallmentsButton inst(caps, stage.openers, 5, QStringLiteral("5"), QStringLiteral("A"),
                                &stage.shell);
        EXPECT_EQ(act.button() != nullptr, row.act);
        EXPECT_EQ(net.button() != nullptr, row.netting);
        EXPECT_EQ(inst.button() != nullptr, row.installments);
        EXPECT_EQ(act.size() == QSize(0, 0), !row.act);
    }
}

TEST(EntryPoints, OpenCashHandoversPushesTheHandoversPage)
{
    Calls calls;
    Stage stage(calls);
    // The call returns while the page is still open, and the result is kept so that its end can be
    // checked below.
    auto opening = openCashHandovers(stage.root, stage.openers.handovers, &stage.shell);
    stage.settle();
    EXPECT_EQ(stage.topTitle(), tr("f2g.ho.title"));
    // Compares the whole list, so a second call of the opener would fail as well.
    EXPECT_EQ(calls.pages, QStringList{QStringLiteral("handovers")});
    stage.stack->pop();
    stage.settle();
    EXPECT_TRUE(opening.isReady()) << "it completes when the page closes";
}

} // namespace entry_points_test

namespace entry_points_test {

// The dashboard's pending-handovers tile opens the handovers page where the pack has one, and the
// cash book otherwise.
TEST(EntryPoints, TheHandoversTileOpensTheHandoversPage)
{
    DashData data;
    // The 2 makes this the pending case, against 0 in the next test.
    data.handovers = DashHandovers{Money::som(500000), 2, {}};
    for (const bool withPage : {true, false}) {
        SCOPED_TRACE(withPage);
        // The links hold references to these locals, so they are declared before the page and
        // outlive it.
        int handovers = 0;
        QStringList sections;
        DashLinks links;
        links.open = [&sections](const QString &section, std::optional<OrderedMap<QString>>) { sections << section; };
        // Left unset in the second pass, which stands for a pack without the handovers page.
        if (withPage)
            links.openHandovers = [&handovers] { ++handovers; };
        DashPage page(std::make_shared<const DashData>(data), links, QDate(2026, 3, 18));
        page.resize(1300, 900);
        page.show();
        // Lets the layout finish, so that the tile has its real size when its centre is clicked.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        auto *tile = page.findChild<StatTile *>(QStringLiteral("dash-handovers"));
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        // One click must take exactly one way: with the page, handovers is 1 and sections stays
        // empty; without it, handovers is 0 and sections holds cash.
        EXPECT_EQ(handovers, withPage ? 1 : 0);
        EXPECT_EQ(sections, withPage ? QStringList() : QStringList{QStringLiteral("cash")});
    }
}

// With nothing pending the tile stays where the handovers page is offered, since it is the way to record
// or accept a handover; without the page there is nothing to open and no tile.
TEST(EntryPoints, TheHandoversTileStaysWithNothingPending)
{
    DashData data;
    data.handovers = DashHandovers{Money(), 0, {}};
    for (const bool withPage : {true, false}) {
        SCOPED_TRACE(withPage);
        int handovers = 0;
        DashLinks links;
        links.open = [](const QString &, std::optional<OrderedMap<QString>>) {};
        if (withPage)
            links.openHandovers = [&handovers] { ++handovers; };
        DashPage page(std::make_shared<const DashData>(data), links, QDate(2026, 3, 18));
        page.resize(1300, 900);
        page.show();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        auto *tile = page.findChild<StatTile *>(QStringLiteral("dash-handovers"));
        // Without the page a missing tile is the expected result, so that pass ends here instead
        // of reading through a null pointer.
        ASSERT_EQ(tile != nullptr, withPage);
        if (!tile)
            continue;
        auto *caption = tile->findChild<PlainLabel *>(QStringLiteral("stat-caption"));
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), tr("f2g.ho.nonePending"));
        EXPECT_EQ(tile->tone(), Tone::Success);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        // Only the pass with the page gets this far, so the count is 1 with no case to choose.
        EXPECT_EQ(handovers, 1);
    }
}

} // namespace entry_points_test
