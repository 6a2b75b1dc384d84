// Every section the demo's accountant sees, and the dialogs and pages its main buttons open, in a
// 1366 × 800 window in Uzbek, Russian and English: no column title of a table is cut, no label lies
// over another widget, and no filter row scrolls sideways. The widget tree is walked; nothing is
// compared pixel by pixel.
#ifdef ORV_WITH_DEMO

#include "api/models/audit_words.h"
#include "app_rig.h"
#include "layout_checks.h"
#include "parts_only_checks.h"
#include "walk_checks.h"

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/session.h"
#include "instant_pages.h"
#include "parts_only_demo.h"
#include "fake_platform.h"
#include "l10n/lang_picker.h"
#include "platform/clock.h"
#include "screens/meetings/meeting_banners.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_hub.h"
#include "shell/nav.h"
#include "shell/page_stack.h"
#include "shell/section_host.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#include "theme/orv_theme.h"
#include "theme/text_style.h"
#include "widgets/choice_menu.h"
#include "widgets/clamped_text.h"
#include "widgets/text_runs.h"
#include "widgets/free_text.h"
#include "widgets/list/two_line.h"
#include "widgets/fields/money_field.h"
#include "widgets/list/list_toolbar.h"
#include "widgets/list/orv_table.h"
#include "widgets/modal_place.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QThread>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace layout_fit_test {

using namespace orv;

namespace {

using test::drain;
using test::waitUntil;
using namespace test::layout;

constexpr const char *kPassword = "lark";
constexpr const char *kPin = "582014";

struct DemoBuiltFirst
{
    DemoBuiltFirst()
    {
        DemoOptions options;
        options.latency = std::chrono::milliseconds(0);
        owned = test::makeDemo(options);
        demo = owned.get();
    }
    test::FakeClock bootClock{test::AppRig::startTime()};
    std::unique_ptr<FakeOrvApi> owned;
    FakeOrvApi *demo = nullptr;
};

struct LayoutRig : ThemeApplied, DemoBuiltFirst, test::AppRig
{
    LayoutRig() : test::AppRig(true, std::move(owned), true) {}

    // Pushed pages stand at once, so each picture shows the page and no transition is waited out.
    test::InstantPages instantPages;
    // The names of the devices the user's sessions run on, read once.
    QStringList sessionDevices;

    bool signIn(const QString &login)
    {
        start();
        type(QStringLiteral("login-login"), login);
        type(QStringLiteral("login-password"), QString::fromLatin1(kPassword));
        click(QStringLiteral("login-submit"));
        if (!waitUntil([&] { return key() == u"auth-pinSetup"; }))
            return false;
        type(QStringLiteral("pin-new"), QString::fromLatin1(kPin));
        type(QStringLiteral("pin-repeat"), QString::fromLatin1(kPin));
        click(QStringLiteral("pin-submit"));
        return waitUntil([&] { return key() == u"shell"; });
    }
};

struct NameRow
{
    QString name;
};

// The walk itself sees what it looks for: a label over a sibling, columns past the edge and a cut name.
TEST(LayoutFaults, SeesALabelOverAWidgetColumnsPastTheEdgeAndACutName)
{
    QWidget root;
    root.resize(400, 300);
    auto *label = new QLabel(QStringLiteral("Sahifa boʻyicha jami"), &root);
    label->setGeometry(10, 10, 150, 20);
    auto *figure = new QLabel(QStringLiteral("82 820 000"), &root);
    figure->setGeometry(120, 10, 100, 20);
    std::vector<Col<NameRow>> cols{
        {.title = QStringLiteral("Xodim"),
         .cell = [](const NameRow &r) { return new TextLine(r.name, Tx::cell()); },
         .width = 60,
         .names = true},
        {.title = QStringLiteral("Ortiqcha avans hisobidan"), .cell = [](const NameRow &) { return new QWidget; }, .width = 50}};
    auto *table = new OrvTable<NameRow>(cols, std::vector<NameRow>{{QStringLiteral("Abdurahmonova Dilnoza")}}, {}, &root);
    table->setGeometry(0, 40, 160, 200);
    root.show();
    settle();
    const QString faults = layoutFaults(&root).join(u'\n');
    EXPECT_TRUE(faults.contains(QStringLiteral("label over another widget"))) << faults.toStdString();
    // The title widens its column rather than being cut; in a table this narrow the columns overflow.
    EXPECT_FALSE(faults.contains(QStringLiteral("cut column title"))) << faults.toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("columns run past the table's edge"))) << faults.toStdString();
    // The naming column gave way to the columns beside it: its cut name is no fault of its own.
    EXPECT_FALSE(faults.contains(QStringLiteral("cut name"))) << faults.toStdString();
    figure->move(200, 10);
    EXPECT_FALSE(layoutFaults(&root).join(u'\n').contains(QStringLiteral("label over"))) << "apart, they are fine";
}

// It also sees an amount cut short, in a figure or in a money field, and an error line over a field.
TEST(LayoutFaults, SeesACutAmountAndAnErrorOverAField)
{
    QWidget root;
    root.resize(600, 300);
    auto *figure = new MoneyText(Money::som(2'859'050'000), {}, &root);
    figure->setGeometry(10, 10, 60, 20);
    auto *field = new MoneyField({}, &root);
    field->setText(QStringLiteral("145 161 831,55"));
    field->setGeometry(10, 40, 120, 46);
    auto *edit = new QLineEdit(&root);
    edit->setGeometry(10, 100, 200, 40);
    auto *error = new QLabel(QStringLiteral("Incorrect PIN. Attempts left: 4."), &root);
    error->setObjectName(QStringLiteral("field-error"));
    error->setGeometry(14, 120, 200, 18);
    root.show();
    settle();
    QString faults = layoutFaults(&root).join(u'\n');
    EXPECT_TRUE(faults.contains(QStringLiteral("cut amount: ") + figure->amountText())) << faults.toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("amount cut in its field"))) << faults.toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("error over a field"))) << faults.toStdString();
    figure->resize(figure->sizeHint());
    field->resize(field->widthFor(field->text()), 46);
    error->move(14, 150);
    faults = layoutFaults(&root).join(u'\n');
    EXPECT_FALSE(faults.contains(QStringLiteral("amount"))) << faults.toStdString();
    EXPECT_FALSE(faults.contains(QStringLiteral("error over"))) << faults.toStdString();
}

// It sees a code cut short, a list whose last row lies out of reach (clipped, no scroll area) and a
// button under a pop-up card; a cut free text with its tooltip is no fault.
TEST(LayoutFaults, SeesACutCodeAnUnreachableLastRowAndACoveredButton)
{
    QWidget root;
    root.resize(600, 300);
    auto *code = new TextLine(QStringLiteral("QSM-2611-004217"), Tx::cell(), &root);
    code->setGeometry(10, 10, 60, 20);
    auto *text = new TextLine(QStringLiteral("Barchasi (bekor qilinganlar bilan)"), Tx::cell(), &root);
    text->setGeometry(10, 34, 60, 20);
    auto *clip = new QWidget(&root);
    clip->setGeometry(300, 0, 280, 120);
    std::vector<Col<NameRow>> cols{{.title = QStringLiteral("Xodim"), .cell = [](const NameRow &r) {
                                        return new TextLine(r.name, Tx::cell());
                                    }}};
    std::vector<NameRow> rows(12, NameRow{QStringLiteral("Karimov")});
    auto *table = new OrvTable<NameRow>(cols, rows, {.shrinkWrap = true}, clip);
    table->setGeometry(0, 0, 280, table->sizeHint().height());
    auto *button = new QPushButton(QStringLiteral("Excel"), &root);
    button->setGeometry(10, 200, 80, 30);
    auto *card = new QWidget(&root);
    card->setGeometry(40, 180, 200, 80);
    root.show();
    settle();
    const QString faults = layoutFaults(&root).join(u'\n');
    EXPECT_TRUE(faults.contains(QStringLiteral("cut code or date: QSM-2611-004217"))) << faults.toStdString();
    EXPECT_FALSE(faults.contains(QStringLiteral("Barchasi"))) << faults.toStdString();
    EXPECT_FALSE(text->toolTip().isEmpty());
    EXPECT_TRUE(faults.contains(QStringLiteral("last row cannot be reached"))) << faults.toStdString();
    EXPECT_FALSE(coveredControls(&root, card).isEmpty());
    card->move(300, 180);
    EXPECT_TRUE(coveredControls(&root, card).isEmpty());
}

// A table measures its code and date columns as it measures amounts: they never give way.
TEST(LayoutFaults, ATableKeepsItsCodesWholeAndCutsItsFreeText)
{
    struct OrderRow
    {
        QString number;
        QString client;
    };
    std::vector<Col<OrderRow>> cols{
        {.title = QStringLiteral("Mijoz"),
         .cell = [](const OrderRow &r) { return new TextLine(r.client, Tx::cell()); },
         .names = true},
        {.title = QStringLiteral("Raqam"),
         .cell = [](const OrderRow &r) { return new TextLine(r.number, Tx::cell()); }},
        {.title = QStringLiteral("Sana"),
         .cell = [](const OrderRow &) { return new TextLine(QStringLiteral("16.12.2026"), Tx::cell()); }},
    };
    QWidget root;
    root.resize(320, 300);
    auto *table =
        new OrvTable<OrderRow>(cols,
                               std::vector<OrderRow>{{QStringLiteral("QSM-2611-004217"),
                                                      QStringLiteral("Xorazm Savdo Markazi MChJ filiali")}},
                               {}, &root);
    table->setGeometry(0, 0, 320, 200);
    root.show();
    settle();
    const QString faults = layoutFaults(&root).join(u'\n');
    EXPECT_FALSE(faults.contains(QStringLiteral("cut code"))) << faults.toStdString();
    auto *client = qobject_cast<TextLine *>(table->cellWidget(0, 0));
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->isCut());
    EXPECT_FALSE(client->toolTip().isEmpty());
}

// In a table with a column of free text, that column gives way first: an action or a name cut beside a
// note that still holds room is a fault; once the note is down to its title's width, or the action and
// the name stand whole, it is not.
TEST(LayoutFaults, SeesTextCutWhileTheFreeTextBesideItHasRoom)
{
    struct LogRow
    {
        QString action;
        QString who;
        QString note;
    };
    const QString action = QStringLiteral("Сторнирована денежная запись");
    const QString person = QStringLiteral("Usmonova Dilnoza");
    const QString note = QStringLiteral("Сумма: 1 250 000 · Номер: PAY-20250310-184 · Причина: ошибка кассира при вводе суммы");
    struct Case
    {
        int width;
        bool whole; // the action and the name take their whole width before the note
        bool fault;
    };
    // 520 pixels: the note holds the flex share, the action and the name are cut. With the action and
    // the name whole first the note gives way; at 300 everything is cut and the note is at its least.
    for (const Case &c : {Case{520, false, true}, Case{520, true, false}, Case{300, true, false}}) {
        std::vector<Col<LogRow>> cols{
            {.title = QStringLiteral("Действие"),
             .cell = [](const LogRow &r) { return new TextLine(r.action, Tx::bodyStrong()); },
             .flex = 3,
             .names = c.whole},
            {.title = QStringLiteral("Кто"),
             .cell = [](const LogRow &r) { return new TextLine(r.who, Tx::cell()); },
             .flex = 2,
             .names = c.whole},
            {.title = QStringLiteral("Подробности"),
             .cell = [](const LogRow &r) { return new ClampedText(r.note, Tx::cell(), 2); },
             .flex = 6}};
        QWidget root;
        root.resize(c.width, 200);
        auto *table = new OrvTable<LogRow>(cols, std::vector<LogRow>{{action, person, note}}, {.shrinkWrap = true}, &root);
        table->setGeometry(0, 0, c.width, table->sizeHint().height());
        root.show();
        settle();
        const QString faults = test::walk::freeTextGivesWayFirst(&root).join(u'\n');
        SCOPED_TRACE(c.width);
        EXPECT_EQ(faults.contains(action) || faults.contains(person), c.fault) << faults.toStdString();
    }
}

// The buttons of a section that open a dialog or a page worth looking at, by element key.
const std::map<QString, QStringList> kOpeners{
    {QStringLiteral("money"), {QStringLiteral("money-new-in"), QStringLiteral("money-new-out"), QStringLiteral("money-transfer")}},
    {QStringLiteral("payroll"), {QStringLiteral("batch-open"), QStringLiteral("salary-approval-open")}},
    {QStringLiteral("bank"), {QStringLiteral("bank-new-in"), QStringLiteral("bank-new-out")}},
    {QStringLiteral("expenses"), {QStringLiteral("exp-new"), QStringLiteral("f2g-acc-open"), QStringLiteral("f2g-tpl-open")}},
    {QStringLiteral("customers"), {QStringLiteral("contracts-open"), QStringLiteral("cust-receive")}},
    {QStringLiteral("clients"), {QStringLiteral("cl-add")}},
    {QStringLiteral("settings"),
     {QStringLiteral("settings-start"), QStringLiteral("settings-accounts"), QStringLiteral("settings-categories"),
      QStringLiteral("category-add"), QStringLiteral("settings-paydays"), QStringLiteral("settings-pin"),
      QStringLiteral("pin-change"), QStringLiteral("settings-sessions"), QStringLiteral("settings-about"),
      QStringLiteral("settings-general")}},
    // The referral tabs in turn: referrals, policies, notifications.
    {QStringLiteral("referral"), {QStringLiteral("ref-tab-1"), QStringLiteral("ref-tab-2"), QStringLiteral("ref-tab-3")}},
    {QStringLiteral("suppliers"), {QStringLiteral("sup-add")}},
    {QStringLiteral("whreports"),
     {QStringLiteral("whr-tab-products"), QStringLiteral("whr-tab-orders-usage"), QStringLiteral("whr-tab-movements"),
      QStringLiteral("whr-tab-stock-balance"), QStringLiteral("whr-tab-consumption")}},
    {QStringLiteral("meetings"), {QStringLiteral("meetings-tab-1")}},
};

// What the walk's own checks find on the state now shown, over the window and every dialog, menu and
// toast above it: words of another language, controls cut at the window's edge, open lists out of
// reach, a toast over a control, and everything covered or cut (a meeting's card over the page, a text,
// status, figure or table cut).
QStringList stateFaults(LayoutRig &rig)
{
    QWidget *window = rig.window.get();
    const AppLang lang = L10n::lang();
    QStringList names = test::walk::firmNames(rig.demo->frame());
    // The devices of the user's sessions are the machines' own names.
    if (rig.sessionDevices.isEmpty())
        for (const SessionInfo &s : test::awaitTask(rig.demo->sessions()))
            rig.sessionDevices << s.device;
    names += rig.sessionDevices;
    QStringList faults = test::walk::foreignWords(window, lang, names) + test::walk::cutControls(window) +
                         test::walk::cutFigures(window) + test::walk::openListFaults(window) +
                         test::walk::toastFaults(window) + test::walk::freeTextGivesWayFirst(window) +
                         test::walk::overlappedFigures(window) + test::walk::squeezedFigures(window) +
                         test::walk::withoutKnownCuts(test::walk::coveredOrCut(window));
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        if (qobject_cast<QDialog *>(top))
            faults += test::walk::foreignWords(top, lang, names) + test::walk::cutControls(top) +
                      test::walk::freeTextGivesWayFirst(top);
        else if (qobject_cast<ChoiceMenu *>(top) || top == Toast::current())
            faults += test::walk::foreignWords(top, lang, names);
    }
    faults.removeDuplicates();
    return faults;
}

// The meeting cards that stand after sign-in cover none of the dashboard's controls, and when one is
// closed the others stay where they stood.
QStringList signInCardFaults(LayoutRig &rig, QWidget *shell)
{
    auto *host = dynamic_cast<MeetingBannerHost *>(rig.entry->services().meetings.get().watcher().banners());
    if (!host || !host->stack())
        return {};
    QStringList faults;
    for (const QString &f : popupFaults(shell, host->stack()))
        faults << QStringLiteral("after sign-in, ") + f;
    const QRect before = host->stack()->geometry();
    QAbstractButton *close = nullptr;
    for (QAbstractButton *b : host->stack()->findChildren<QAbstractButton *>(QStringLiteral("banner-close")))
        if (b->isVisible() && !close)
            close = b;
    if (!close)
        return faults;
    close->click();
    settle();
    if (QWidget *rest = host->stack(); rest && rest->isVisible()) {
        for (const QString &f : popupFaults(shell, rest))
            faults << QStringLiteral("after one card closed, ") + f;
        const QRect after = rest->geometry();
        if (after.x() != before.x() || (after.top() != before.top() && after.bottom() != before.bottom()))
            faults << QStringLiteral("the other cards jumped from (%1, %2) to (%3, %4)")
                          .arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y());
    }
    return faults;
}

class LayoutFit : public ::testing::TestWithParam<AppLang>
{};

TEST_P(LayoutFit, EverySectionAndItsDialogsFitAt1366x800)
{
    LayoutRig rig;
    L10n::setLang(GetParam());
    drain();
    rig.window->resize(1366, 800);
    ASSERT_TRUE(rig.signIn(QStringLiteral("zevardor")));
    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);
    // The demo's meetings are new invitations at the first sign-in: their cards stand over the dashboard
    // without hiding its controls. They close by themselves after a while and would stand over every
    // picture of this quick walk.
    settle();
    snap(rig.window.get(), QStringLiteral("signed-in"));
    const QStringList cards = signInCardFaults(rig, shell);
    EXPECT_TRUE(cards.isEmpty()) << cards.join(QStringLiteral("\n")).toStdString();
    if (MeetingBannerView *banners = rig.entry->services().meetings.get().watcher().banners())
        banners->clear();
    // The card may go (its meeting ends, the language changes): a guarded pointer follows it.
    const QPointer<QWidget> card = showStayingCard(rig);
    int opened = 0;
    for (const bool wide : {true, false}) {
        rig.root().shell().setWide(wide);
        test::waitForAnimations();
        settle();
        const QString rail = wide ? QStringLiteral("wide-") : QStringLiteral("narrow-");
        for (const NavSection &row : Nav::all()) {
            const QString id = row.idText();
            rig.root().shell().open(id);
            settle();
            if (rig.root().shell().section() != id || !shell->host(id))
                continue;
            ++opened;
            SCOPED_TRACE((rail + id).toStdString());
            // The card finds its place over the page first: the other checks see what the picture shows.
            QStringList faults = lasting([&] {
                QStringList f = popupFaults(shell, card);
                f += layoutFaults(shell);
                f += stateFaults(rig);
                return f;
            });
            // Every total the section shows is the sum of its rows.
            faults += test::walk::unfootedTables(rig.window.get());
            snap(rig.window.get(), rail + id);
            EXPECT_TRUE(faults.isEmpty())
                << (rail + id).toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
            const auto openers = kOpeners.find(id);
            if (openers == kOpeners.end())
                continue;
            for (const QString &key : openers->second) {
                SectionHost *host = shell->host(id);
                if (!rig.find(key))
                    continue;
                rig.click(key);
                // A pushed page stands at once (the rig's transitions take no time): the picture shows it.
                settle();
                QStringList more = lasting([&] {
                    QStringList f;
                    if (host->stack()->depth() > 1) {
                        f += popupFaults(host->stack()->top(), card);
                        f += layoutFaults(host->stack()->top());
                    }
                    f += dialogFaults();
                    f += stateFaults(rig);
                    return f;
                });
                more += test::walk::unfootedTables(rig.window.get());
                snap(rig.window.get(), rail + id + u'-' + key);
                EXPECT_TRUE(more.isEmpty()) << (rail + id).toStdString() << " → " << key.toStdString()
                                            << ":\n  " << more.join(QStringLiteral("\n  ")).toStdString();
                closeDialogs();
                host->stack()->popToRoot();
                settle();
            }
        }
    }
    EXPECT_GT(opened, 20);
}

// Every visible surface a person can press on: the window, then the open dialogs and menus (the
// newest last).
QList<QWidget *> surfaces(QWidget *window)
{
    QList<QWidget *> out{window};
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && (qobject_cast<QDialog *>(top) || qobject_cast<ChoiceMenu *>(top)))
            out << top;
    return out;
}

// The visible widget with the key, or the first whose key starts with `key` less its final '*'; the
// newest surface first, so a dialog's button wins over the page's under it.
QWidget *findShown(QWidget *window, const QString &key)
{
    const bool prefix = key.endsWith(u'*');
    const QString stem = prefix ? key.chopped(1) : key;
    QList<QWidget *> tops = surfaces(window);
    std::reverse(tops.begin(), tops.end());
    for (QWidget *top : tops) {
        QList<QWidget *> all = top->findChildren<QWidget *>();
        all.prepend(top);
        for (QWidget *w : all)
            if (w->isVisible() && w->width() > 0 && (prefix ? w->objectName().startsWith(stem) : w->objectName() == stem))
                return w;
    }
    return nullptr;
}

// One step of a route: "key" or "prefix*" presses that widget, "#n" picks the menu's nth item,
// "key=text" types into the line edit under that key.
bool runStep(QWidget *window, const QString &step)
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (step.startsWith(u'#')) {
        for (QWidget *top : surfaces(window))
            if (auto *menu = qobject_cast<ChoiceMenu *>(top)) {
                const int item = step.mid(1).toInt();
                menu->scrollTo(item);
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(item).center());
                return true;
            }
        return false;
    }
    if (const qsizetype eq = step.indexOf(u'='); eq > 0) {
        QWidget *w = findShown(window, step.left(eq));
        QWidget *edit = qobject_cast<QLineEdit *>(w) ? w : qobject_cast<QPlainTextEdit *>(w) ? w : nullptr;
        if (!edit && w) {
            edit = w->findChild<QLineEdit *>();
            if (!edit)
                edit = w->findChild<QPlainTextEdit *>();
        }
        if (!edit)
            return false;
        edit->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(edit))
            line->selectAll();
        else
            qobject_cast<QPlainTextEdit *>(edit)->selectAll();
        QTest::keyClicks(edit, step.mid(eq + 1));
        return true;
    }
    QWidget *w = findShown(window, step);
    if (!w)
        return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, QRect(QPoint(0, 0), w->size()).center());
    return true;
}

struct Route
{
    const char *section;
    std::vector<const char *> steps;
};

// The pages and dialogs of receivables and operations, referral and notifications, stock, supplies and
// suppliers, security, meetings and settings, each reached the way a person reaches it, some with
// their errors shown (a submit of the empty form).
const std::vector<Route> kRoutes{
    // Receivables: collections, finance release, nettings (the dialog empty, with a pair, refused), the
    // management report; contracts, a customer's payment.
    {"customers", {"f2g-receivables-menu", "#0"}},
    {"customers", {"f2g-receivables-menu", "#0", "coll-row-*"}},
    {"customers", {"f2g-receivables-menu", "#1"}},
    {"customers", {"f2g-receivables-menu", "#1", "fin-ask-*"}},
    {"customers", {"f2g-receivables-menu", "#1", "fin-block-*"}},
    {"customers", {"f2g-receivables-menu", "#2"}},
    {"customers", {"f2g-receivables-menu", "#2", "net-new"}},
    {"customers", {"f2g-receivables-menu", "#2", "net-new", "net-cand-*"}},
    {"customers", {"f2g-receivables-menu", "#2", "net-new", "net-submit"}},
    {"customers",
     {"f2g-receivables-menu", "#2", "net-new", "net-cand-*", "net-amount=999999999999", "net-submit"}},
    {"customers", {"f2g-receivables-menu", "#3"}},
    {"customers", {"contracts-open"}},
    {"customers", {"cust-receive"}},
    // A customer's card: its orders with their due states, its payments.
    {"customers", {"cust-row-*"}},
    // The client register and its new-client form.
    {"clients", {"cl-add"}},
    {"clients", {"cl-add", "cf-save"}},
    // Operations: accountable advances, expense templates, handovers.
    {"expenses", {"f2g-acc-open"}},
    {"expenses", {"f2g-acc-open", "acc-give"}},
    {"expenses", {"f2g-acc-open", "acc-row-*"}},
    {"expenses", {"f2g-tpl-open"}},
    {"expenses", {"f2g-tpl-open", "tpl-new"}},
    {"expenses", {"f2g-tpl-open", "tpl-row-*"}},
    // Referral and customer notifications.
    {"referral", {"ref-tab-1"}},
    {"referral", {"ref-tab-2"}},
    {"referral", {"ref-tab-2", "policy-new"}},
    {"referral", {"ref-tab-3"}},
    {"referral", {"ref-tab-3", "notify-tpl-*"}},
    // Stock, supplies and suppliers.
    {"stock", {"stock-row-*"}},
    {"suppliers", {"sup-add"}},
    {"suppliers", {"sup-add", "sf-save"}},
    // Meetings' history.
    {"meetings", {"meetings-tab-1"}},
    // An employee's year: the months with their figures and the payroll events.
    {"payroll", {"segment-1", "emp-5*"}},
    // Reports: the yearly table, the expense analysis, the management report and the managers.
    {"reports", {"segment-2"}},
    {"reports", {"segment-4"}},
    {"reports", {"segment-6"}},
    {"reports", {"segment-7"}},
    // Approvals with the PIN confirmation, a wrong PIN given.
    {"approvals", {"appr-row-*", "appr-approve"}},
    {"approvals", {"appr-row-*", "appr-approve", "pin-confirm-field=111111", "pin-confirm-ok"}},
    // Settings and administration: the start date and opening balances, cashboxes, categories,
    // devices, sessions, users, the security part.
    {"settings", {"settings-start"}},
    {"settings", {"settings-categories"}},
    {"settings", {"settings-categories", "category-add"}},
    {"settings", {"settings-categories", "category-add", "category-save"}},
    {"settings", {"settings-accounts"}},
    {"settings", {"settings-sessions"}},
    {"settings", {"settings-security"}},
    {"settings", {"settings-audit"}},
    {"settings", {"settings-paydays"}},
    // A supplier's purchase orders with the day each was received: one that has some (the first of the
    // list has none).
    {"suppliers", {"sup-row-302"}},
    // Scripted actions, each looked at once done, with the toast, banner or dialog it leaves standing: a
    // release by exception, a handover accepted into the cash desk, a reversal, an export and a netting;
    // then the journal and the audit log that show what they wrote. What is typed has no words, so any
    // word on the screen is the program's.
    {"customers", {"f2g-receivables-menu", "#1", "fin-release-*", "fin-exception=QWE-12345", "fin-release-submit"}},
    // The reversal comes first: once a handover is accepted, the newest entry is its payment, which is
    // reversed only with the handover.
    {"money", {"money-row-*", "money-storno", "reason-field=QWE-12345", "dialog-confirm"}},
    {"dashboard", {"dash-handovers", "ho-accept-*", "ho-accept-submit"}},
    {"money", {"export-xlsx"}},
    {"customers", {"f2g-receivables-menu", "#2", "net-new", "net-cand-*", "net-submit"}},
    {"money", {}},
    {"settings", {"settings-audit"}},
    // The open lists of the filters a bookkeeper uses most: every item whole and within reach.
    {"money", {"filter-operation_type"}},
    {"money", {"filter-category_id"}},
    {"settings", {"settings-audit", "filter-action"}},
    // The payment of an expense, its remaining amount above the form.
    {"expenses", {"exp-pay-*"}},
};

TEST_P(LayoutFit, EveryPageAndDialogOfTheNewSectionsFits)
{
    LayoutRig rig;
    L10n::setLang(GetParam());
    drain();
    rig.window->resize(1366, 800);
    ASSERT_TRUE(rig.signIn(QStringLiteral("zevardor")));
    settle();
    if (MeetingBannerView *banners = rig.entry->services().meetings.get().watcher().banners())
        banners->clear();
    // The card may go (its meeting ends, the language changes): a guarded pointer follows it.
    const QPointer<QWidget> card = showStayingCard(rig);
    QStringList unreached;
    const auto walk = [&](const Route &route, const QString &rail) {
        auto *shell = qobject_cast<ShellScreen *>(rig.screen());
        ASSERT_NE(shell, nullptr);
        const QString id = QString::fromLatin1(route.section);
        rig.root().shell().open(id);
        settle();
        if (rig.root().shell().section() != id || !shell->host(id)) {
            unreached << id;
            return;
        }
        QString name = rail + id;
        bool reached = true;
        for (const char *step : route.steps) {
            const QString text = QString::fromUtf8(step);
            if (!runStep(rig.window.get(), text)) {
                unreached << name + u'/' + text;
                reached = false;
                break;
            }
            settle();
            name += u'-' + QString(text).remove(u'*').remove(u'#').section(u'=', 0, 0);
        }
        SCOPED_TRACE(name.toStdString());
        if (reached) {
            QStringList faults = lasting([&] {
                QStringList f = popupFaults(shell, card);
                f += dialogFaults(rig.window.get());
                f += layoutFaults(shell);
                f += stateFaults(rig);
                return f;
            });
            // Every total the page and its open dialogs show is the sum of its rows.
            for (QWidget *top : surfaces(rig.window.get()))
                faults += test::walk::unfootedTables(top);
            faults.removeDuplicates();
            snap(rig.window.get(), name);
            EXPECT_TRUE(faults.isEmpty())
                << name.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        }
        for (QWidget *top : surfaces(rig.window.get()))
            if (auto *menu = qobject_cast<ChoiceMenu *>(top))
                menu->close();
        closeDialogs();
        Toast::hide();
        if (SectionHost *host = shell->host(id))
            host->stack()->popToRoot();
        settle();
    };
    for (const bool wide : {true, false}) {
        rig.root().shell().setWide(wide);
        test::waitForAnimations();
        settle();
        for (const Route &route : kRoutes) {
            // An entry is reversed once: the narrow pass would find the newest row to be the wide pass's
            // reversal, which has none of its own; the reversal dialog is the same at both widths.
            if (!wide && std::find_if(route.steps.begin(), route.steps.end(), [](const char *step) {
                             return QByteArray(step) == "money-storno";
                         }) != route.steps.end())
                continue;
            walk(route, wide ? QStringLiteral("wide-") : QStringLiteral("narrow-"));
        }
    }
    // What the actions wrote reads in the next language too: the journal and the audit log once more.
    L10n::setLang(AppLang((position(GetParam()) + 1) % 3));
    settle();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ShellScreen *>(rig.screen()) != nullptr; }));
    settle();
    for (const Route &route : {Route{"money", {}}, Route{"settings", {"settings-audit"}}})
        walk(route, QStringLiteral("then-") + code(L10n::lang()) + u'-');
    unreached.removeDuplicates();
    EXPECT_TRUE(unreached.isEmpty()) << "not reached:\n  " << unreached.join(QStringLiteral("\n  ")).toStdString();
}

// The recovery-code sign-in stands whole, its title and its error unsqueezed.
TEST_P(LayoutFit, TheRecoveryCodeSignInFits)
{
    LayoutRig rig;
    L10n::setLang(GetParam());
    drain();
    rig.window->resize(1366, 800);
    rig.start();
    rig.type(QStringLiteral("login-login"), QStringLiteral("totp"));
    rig.type(QStringLiteral("login-password"), QString::fromLatin1(kPassword));
    rig.click(QStringLiteral("login-submit"));
    ASSERT_TRUE(waitUntil([&] { return rig.find(QStringLiteral("totp-recovery")) != nullptr; }));
    settle();
    rig.click(QStringLiteral("totp-recovery"));
    settle();
    QWidget *code = findShown(rig.window.get(), QStringLiteral("recovery-code"));
    ASSERT_NE(code, nullptr);
    snap(rig.window.get(), QStringLiteral("recovery"));
    EXPECT_TRUE(dialogFaults(rig.window.get()).isEmpty()) << dialogFaults(rig.window.get()).join(u'\n').toStdString();
    ASSERT_TRUE(runStep(rig.window.get(), QStringLiteral("recovery-code=ABCDE-FGHIJ")));
    ASSERT_TRUE(runStep(rig.window.get(), QStringLiteral("recovery-submit")));
    ASSERT_TRUE(waitUntil([&] {
        QWidget *error = findShown(rig.window.get(), QStringLiteral("recovery-error"));
        return error != nullptr;
    }));
    settle();
    snap(rig.window.get(), QStringLiteral("recovery-error"));
    EXPECT_TRUE(dialogFaults(rig.window.get()).isEmpty()) << dialogFaults(rig.window.get()).join(u'\n').toStdString();
    // The error's text is whole: its label has the height its wrapped lines need.
    auto *error = findShown(rig.window.get(), QStringLiteral("recovery-error"));
    ASSERT_NE(error, nullptr);
    for (QLabel *label : error->findChildren<QLabel *>())
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    closeDialogs();
}

// The stage screens stand whole in the window: the lock screen (the one seen most) needs no scrolling.
TEST_P(LayoutFit, TheLockScreenFitsWithoutScrolling)
{
    LayoutRig rig;
    L10n::setLang(GetParam());
    drain();
    rig.window->resize(1366, 800);
    ASSERT_TRUE(rig.signIn(QStringLiteral("zevardor")));
    rig.session().lock();
    ASSERT_TRUE(waitUntil([&] { return rig.key() == u"auth-locked"; }));
    settle();
    snap(rig.window.get(), QStringLiteral("lock"));
    auto *scroll = rig.screen()->findChild<QScrollArea *>(QStringLiteral("auth-scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    // Nor is it squeezed: the card gets the height its content needs and ends above the window's edge.
    QWidget *card = rig.screen()->findChild<QWidget *>(QStringLiteral("auth-card"));
    ASSERT_NE(card, nullptr);
    QLayout *column = card->layout();
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(card->width())
                                                   : column->totalMinimumSize().height();
    EXPECT_GE(card->height(), needed);
    EXPECT_LE(card->mapTo(rig.window.get(), QPoint(0, card->height())).y(), rig.window->height() - 8);
    EXPECT_TRUE(layoutFaults(rig.screen()).isEmpty()) << layoutFaults(rig.screen()).join(u'\n').toStdString();
}

// The language picker's arrow sits on the middle line of its text, at the right.
TEST_P(LayoutFit, TheLanguagePickersArrowIsCentred)
{
    LayoutRig rig;
    L10n::setLang(GetParam());
    rig.start();
    auto *picker = rig.find<LangPicker>(QStringLiteral("lang-picker"));
    ASSERT_NE(picker, nullptr);
    settle();
    const QRectF arrow = picker->arrowRect();
    EXPECT_NEAR(arrow.center().y(), picker->height() / 2.0, 1.0);
    EXPECT_TRUE(QRectF(picker->rect()).contains(arrow));
    EXPECT_GT(arrow.left(), picker->width() / 2.0);
}

// The audit log at 1366 × 800 with both rails: an entry whose details hold amounts, a person's name,
// a day and a number beside a long comment reads every fact whole; only the comment may give way with
// "…". The record it names stands whole under its action.
TEST_P(LayoutFit, TheAuditLogReadsEveryFactOfItsDetailsWhole)
{
    LayoutRig rig;
    L10n::setLang(GetParam());
    drain();
    rig.window->resize(1366, 800);
    ASSERT_TRUE(rig.signIn(QStringLiteral("zevardor")));
    settle();
    if (MeetingBannerView *banners = rig.entry->services().meetings.get().watcher().banners())
        banners->clear();
    DemoFrame &frame = rig.demo->frame();
    ASSERT_FALSE(frame.ledger.employees.empty());
    ASSERT_FALSE(frame.ledger.customers.empty());
    // The longest names the books hold, so that the facts take as much room as they can.
    QString employee;
    for (const EmployeeRef &e : frame.ledger.employees)
        employee = e.name.size() > employee.size() ? e.name : employee;
    QString customer;
    for (const Counterparty &c : frame.ledger.customers)
        customer = c.name.size() > customer.size() ? c.name : customer;
    // A comment of codes only: it holds no word of any language, and it is longer than two lines.
    QStringList codes;
    for (int i = 0; i < 30; ++i)
        codes << QStringLiteral("QWE-%1").arg(10000 + i);
    AdminAuditRow entry;
    entry.id = qint64(frame.adminAudit.size()) + 1;
    entry.action = QStringLiteral("money.storno");
    entry.entityType = QStringLiteral("money_records");
    entry.entityId = 1041;
    entry.actor = frame.me().name;
    entry.actorId = frame.currentUserId;
    entry.at = frame.now();
    entry.details = Json{{"object", {{"name", customer.toStdString()}}},
                         {"comment", codes.join(u' ').toStdString()},
                         {"amount", "187500000.00"},
                         {"counted", "187450000.00"},
                         {"difference", "-50000.00"},
                         {"employee", employee.toStdString()},
                         {"date", "2025-03-09"},
                         {"number", "KR-2025-03-1041"}};
    frame.adminAudit.push_back(entry);
    const QString rowKey = QStringLiteral("audit-row-") + QString::number(frame.adminAudit.back().id);
    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);
    for (const bool wide : {true, false}) {
        rig.root().shell().setWide(wide);
        test::waitForAnimations();
        settle();
        const QString name = (wide ? QStringLiteral("wide-") : QStringLiteral("narrow-")) + QStringLiteral("audit-facts");
        SCOPED_TRACE(name.toStdString());
        rig.root().shell().open(QStringLiteral("settings"));
        settle();
        ASSERT_TRUE(runStep(rig.window.get(), QStringLiteral("settings-audit")));
        QWidget *row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = findShown(rig.window.get(), rowKey)) != nullptr; }));
        settle();
        auto *details = dynamic_cast<ClampedText *>(row->findChild<QWidget *>(QStringLiteral("audit-details")));
        ASSERT_NE(details, nullptr);
        // The comment is long enough to give way: what is judged is that only it does.
        EXPECT_TRUE(details->isCut()) << details->shownText().toStdString();
        // The cell holds the line the exported file writes from the same served entry (its figures
        // masked for a role that sees masks): every fact and the comment, in its words.
        const Paged<AuditLogRow> served = test::awaitTask(rig.demo->auditLog(ListQuery(1, 25)));
        const auto same = std::find_if(served.rows.begin(), served.rows.end(),
                                       [&](const AuditLogRow &r) { return r.id == entry.id; });
        ASSERT_TRUE(same != served.rows.end());
        EXPECT_EQ(details->text(), auditDetails(same->details));
        for (const QString &part : wholePartsOf(details))
            EXPECT_TRUE(details->text().contains(part)) << part.toStdString();
        // The record the entry names, under its action, is read whole: it is no note.
        TwoLine *record = nullptr;
        for (TwoLine *two : row->findChildren<TwoLine *>())
            if (two->secondary().contains(customer))
                record = two;
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(hasWholeSecondLine(record));
        EXPECT_LE(textAdvance(Tx::caption().withSize(12).font(), record->secondary()), record->width() + 0.5)
            << record->secondary().toStdString() << " in " << record->width() << " px";
        const QStringList faults = lasting([&] { return layoutFaults(shell) + stateFaults(rig); });
        snap(rig.window.get(), name);
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        if (SectionHost *host = shell->host(QStringLiteral("settings")))
            host->stack()->popToRoot();
        settle();
    }
}

// On a machine with neither Downloads nor Documents a report's export asks where to save it: the save
// dialog over the export, with the wide rail and the narrow one. Its bottom row (the file's name, its
// type, Save and Cancel) reads whole, judged as every page of the walk is, and the name stands whole in
// its field.
TEST_P(LayoutFit, TheSaveDialogOfAnExportReadsWhole)
{
    LayoutRig rig;
    L10n::setLang(GetParam());
    drain();
    rig.window->resize(1366, 800);
    ASSERT_TRUE(rig.signIn(QStringLiteral("zevardor")));
    settle();
    if (MeetingBannerView *banners = rig.entry->services().meetings.get().watcher().banners())
        banners->clear();
    test::FakePlatform machine;
    machine.removeDownloads();
    machine.removeDocuments();
    // The dialog opens in the home folder: one of the test's own, so no file of the machine shows in it.
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const auto saveDialog = [] () -> QFileDialog * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible() && d->objectName() == u"save-file-dialog")
                return d;
        return nullptr;
    };
    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);
    for (const bool wide : {true, false}) {
        rig.root().shell().setWide(wide);
        test::waitForAnimations();
        settle();
        const QString name = (wide ? QStringLiteral("wide-") : QStringLiteral("narrow-")) + QStringLiteral("reports-save");
        SCOPED_TRACE(name.toStdString());
        rig.root().shell().open(QStringLiteral("reports"));
        settle();
        ASSERT_TRUE(runStep(rig.window.get(), QStringLiteral("export-xlsx")));
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = saveDialog()) != nullptr; }));
        settle();
        // The bottom row is on view: the name, the type, and the buttons.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        for (const char *part : {"fileNameEdit", "fileTypeCombo", "buttonBox", "fileNameLabel", "fileTypeLabel"}) {
            QWidget *w = dialog->findChild<QWidget *>(QString::fromLatin1(part));
            ASSERT_NE(w, nullptr) << part;
            EXPECT_TRUE(w->isVisible()) << part;
        }
        EXPECT_TRUE(edit->text().endsWith(QStringLiteral(".xlsx"))) << edit->text().toStdString();
        QStringList faults = lasting([&] { return stateFaults(rig) + dialogFaults(rig.window.get()); });
        // The name of the file stands whole in its field, not scrolled out of view.
        QStyleOptionFrame frame;
        frame.initFrom(edit);
        frame.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
        // Qt keeps two pixels each side of the text inside the field's contents.
        const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit).width() - 4;
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
        if (needed > room)
            faults << QStringLiteral("the file's name runs out of its field: \"%1\" needs %2 px, has %3")
                          .arg(edit->text())
                          .arg(needed)
                          .arg(room);
        // The folder's list shows every column's title whole, and the places beside it their names.
        if (auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView")); files && files->isVisible()) {
            QHeaderView *head = files->header();
            for (int i = 0; i < head->count(); ++i) {
                if (head->isSectionHidden(i))
                    continue;
                const QString title = head->model()->headerData(i, Qt::Horizontal).toString();
                const int right = head->sectionViewportPosition(i) + head->sectionSize(i);
                if (right > head->viewport()->width() + 1 || head->fontMetrics().horizontalAdvance(title) + 8 > head->sectionSize(i))
                    faults << QStringLiteral("the folder list's column \"%1\" cut: %2 px of %3 on view")
                                  .arg(title)
                                  .arg(head->viewport()->width() - head->sectionViewportPosition(i))
                                  .arg(head->sectionSize(i));
            }
        }
        if (auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar")); places && places->isVisible())
            for (int i = 0; i < places->model()->rowCount(); ++i) {
                const QModelIndex at = places->model()->index(i, 0);
                const QRect item = places->visualRect(at);
                const int needed = places->fontMetrics().horizontalAdvance(at.data().toString()) + places->iconSize().width() + 12;
                if (item.left() + needed > places->viewport()->width())
                    faults << QStringLiteral("a place's name cut beside the folder: \"%1\"").arg(at.data().toString());
            }
        snap(rig.window.get(), name);
        EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        dialog->reject();
        settle();
        ASSERT_TRUE(waitUntil([&] { return saveDialog() == nullptr; }));
        closeDialogs();
        Toast::hide();
        settle();
    }
    qputenv("HOME", realHome);
}

INSTANTIATE_TEST_SUITE_P(App, LayoutFit, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

// Every section the accountant sees, the dialogs its main buttons open and the cash forms, against a
// server of the documented wire alone (test::PartsOnlyDemo): no addition's failure, no control that
// needs one, nothing that asks for a shift such a server cannot have, no tile left empty. The forms
// the walk submits empty on purpose are the other walk's; danger banners are not judged here.
class LayoutOnTheDocumentedWire : public ::testing::TestWithParam<AppLang>
{};

TEST_P(LayoutOnTheDocumentedWire, EverySectionAndTheCashFormsWithoutOurAdditions)
{
    const test::PartsOnlyWire partsOnly;
    LayoutRig rig;
    L10n::setLang(GetParam());
    drain();
    rig.window->resize(1366, 800);
    ASSERT_TRUE(rig.signIn(QStringLiteral("zevardor")));
    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);
    if (MeetingBannerView *banners = rig.entry->services().meetings.get().watcher().banners())
        banners->clear();
    const auto judge = [&](const QString &where) {
        settle();
        const QStringList faults = test::partsonly::faults(false);
        EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
    };
    int opened = 0;
    for (const NavSection &row : Nav::all()) {
        const QString id = row.idText();
        rig.root().shell().open(id);
        settle();
        if (rig.root().shell().section() != id || !shell->host(id))
            continue;
        ++opened;
        judge(id);
        const auto openers = kOpeners.find(id);
        if (openers == kOpeners.end())
            continue;
        for (const QString &key : openers->second) {
            if (!rig.find(key))
                continue;
            rig.click(key);
            judge(id + QStringLiteral(" → ") + key);
            closeDialogs();
            shell->host(id)->stack()->popToRoot();
            settle();
        }
    }
    EXPECT_GT(opened, 20);
    // The forms that take cash: a handover's acceptance, an expense's payment, an advance given to
    // an employee, a payment out, the salary batch.
    const std::vector<Route> cashForms{
        {"dashboard", {"dash-handovers", "ho-accept-*"}}, {"expenses", {"exp-pay-*"}},
        {"expenses", {"f2g-acc-open", "acc-give"}},       {"money", {"money-new-out"}},
        {"payroll", {"batch-open"}},                      {"cash", {}}};
    for (const Route &route : cashForms) {
        const QString id = QString::fromLatin1(route.section);
        rig.root().shell().open(id);
        settle();
        ASSERT_NE(shell->host(id), nullptr) << route.section;
        QString name = id;
        for (const char *step : route.steps) {
            EXPECT_TRUE(runStep(rig.window.get(), QString::fromLatin1(step))) << name.toStdString() << " / " << step;
            settle();
            name += u'-' + QString::fromLatin1(step).remove(u'*');
        }
        judge(name);
        closeDialogs();
        shell->host(id)->stack()->popToRoot();
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(App, LayoutOnTheDocumentedWire, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

} // namespace
} // namespace layout_fit_test

#endif
