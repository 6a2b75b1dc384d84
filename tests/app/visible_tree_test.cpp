// The walks look only at the visible widgets under a root, gathered without visiting the hidden pages
// the program keeps: the list is the one Qt's findChildren gives less its hidden widgets, in the same
// order, a dialog still open over a page that went included; the visible windows are those of
// QApplication::topLevelWidgets().

#include "visible_tree.h"

#ifdef ORV_WITH_DEMO
#include "demo_rig.h"
#include "layout_checks.h"

#include "l10n/l10n.h"
#include "shell/shell_controller.h"
#include "shell/shell_screen.h"
#endif

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace visible_tree_test {

using namespace orv;

namespace {

QList<QWidget *> slowVisible(const QWidget *root)
{
    QList<QWidget *> out;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisible())
            out << w;
    return out;
}

// The visible windows as QApplication::topLevelWidgets() gives them, as a set.
QSet<QWidget *> slowWindows()
{
    QSet<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            out << top;
    return out;
}

QSet<QWidget *> asSet(const QWidgetList &list)
{
    return QSet<QWidget *>(list.begin(), list.end());
}

QStringList names(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (const QWidget *w : widgets)
        out << w->objectName();
    return out;
}

} // namespace

TEST(VisibleWidgets, AreFindChildrensVisibleWidgetsInItsOrderWithADialogOverAHiddenPage)
{
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    auto *column = new QVBoxLayout(&window);
    auto *shown = new QFrame(&window);
    shown->setObjectName(QStringLiteral("shown"));
    column->addWidget(shown);
    auto *title = new QLabel(QStringLiteral("Title"), shown);
    title->setObjectName(QStringLiteral("title"));
    auto *hiddenHere = new QLabel(QStringLiteral("Hidden"), shown);
    hiddenHere->setObjectName(QStringLiteral("hidden-here"));
    auto *page = new QFrame(&window);
    page->setObjectName(QStringLiteral("page"));
    column->addWidget(page);
    auto *onPage = new QLabel(QStringLiteral("On the page"), page);
    onPage->setObjectName(QStringLiteral("on-page"));
    auto *pageButton = new QPushButton(QStringLiteral("Press"), page);
    pageButton->setObjectName(QStringLiteral("page-button"));
    // A dialog parented deep inside the page: a window of its own, shown while the page goes.
    auto *dialog = new QDialog(pageButton);
    dialog->setObjectName(QStringLiteral("dialog"));
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("ok"));
    auto *note = new QLabel(QStringLiteral("Note"), dialog);
    note->setObjectName(QStringLiteral("note"));
    auto *after = new QLabel(QStringLiteral("After"), &window);
    after->setObjectName(QStringLiteral("after"));
    column->addWidget(after);
    window.show();
    hiddenHere->hide();
    dialog->show();
    page->hide();
    // Shown while its parent is hidden: not visible until the page is.
    onPage->show();

    ASSERT_TRUE(dialog->isVisible());
    ASSERT_FALSE(onPage->isVisible());
    EXPECT_EQ(asSet(test::walk::shownWindows()), slowWindows());
    EXPECT_TRUE(test::walk::shownWindows().contains(dialog));
    const QStringList expected{QStringLiteral("shown"), QStringLiteral("title"), QStringLiteral("dialog"),
                               QStringLiteral("ok"),    QStringLiteral("note"),  QStringLiteral("after")};
    EXPECT_EQ(names(slowVisible(&window)), expected);
    EXPECT_EQ(names(test::walk::visibleWidgets(&window)), expected);
    EXPECT_EQ(test::walk::visibleWidgets(&window), slowVisible(&window));
    EXPECT_EQ(test::walk::visibleWidgets(page), slowVisible(page));
    EXPECT_EQ(test::walk::visibleOf<QPushButton>(&window), QList<QPushButton *>{ok});

    // The page back, the dialog gone: the page's own widgets in their places again.
    dialog->hide();
    page->show();
    EXPECT_EQ(asSet(test::walk::shownWindows()), slowWindows());
    EXPECT_FALSE(test::walk::shownWindows().contains(dialog));
    EXPECT_EQ(test::walk::visibleWidgets(&window), slowVisible(&window));
    EXPECT_EQ(names(test::walk::visibleWidgets(&window)),
              (QStringList{QStringLiteral("shown"), QStringLiteral("title"), QStringLiteral("page"),
                           QStringLiteral("on-page"), QStringLiteral("page-button"), QStringLiteral("after")}));
    // A hidden root: only what a window of its own shows under it.
    dialog->show();
    page->hide();
    EXPECT_EQ(test::walk::visibleWidgets(page), slowVisible(page));
    EXPECT_EQ(names(test::walk::visibleWidgets(page)),
              (QStringList{QStringLiteral("dialog"), QStringLiteral("ok"), QStringLiteral("note")}));
}

} // namespace visible_tree_test

#ifdef ORV_WITH_DEMO

namespace visible_tree_test {

// On the real program, after several sections were opened (each kept, hidden, with its pages) and with a
// dialog of the program's own standing over the window, the walk's list is the one findChildren less its
// hidden widgets gives, widget for widget in the same order, under the window and under the dialog; and
// the visible windows are QApplication's.
TEST(VisibleWidgets, OnTheProgramAreFindChildrensVisibleWidgets)
{
    test::DemoAppRig rig;
    L10n::setLang(AppLang::En);
    rig.window->resize(1366, 800);
    rig.start();
    ASSERT_TRUE(rig.signInAs(QStringLiteral("zevardor")));
    auto *shell = qobject_cast<ShellScreen *>(rig.screen());
    ASSERT_NE(shell, nullptr);
    for (const QString &id : {QStringLiteral("cash"), QStringLiteral("debtors"), QStringLiteral("customers"),
                             QStringLiteral("dashboard")}) {
        rig.root().shell().open(id);
        test::layout::settle();
    }
    const auto same = [](const QString &where) {
        SCOPED_TRACE(where.toStdString());
        EXPECT_EQ(asSet(test::walk::shownWindows()), slowWindows());
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            const QList<QWidget *> fast = test::walk::visibleWidgets(top);
            const QList<QWidget *> slow = slowVisible(top);
            EXPECT_EQ(fast.size(), slow.size()) << top->objectName().toStdString();
            EXPECT_TRUE(fast == slow) << top->objectName().toStdString();
            if (top->findChildren<QWidget *>().size() > 100) {
                EXPECT_GT(slow.size(), 20) << "the window shows nothing to compare";
            }
        }
    };
    same(QStringLiteral("the dashboard over the kept sections"));
    // A dialog of its own, parented to a page the shell keeps hidden: still shown, it is walked.
    QWidget *hiddenPage = nullptr;
    for (QWidget *w : rig.window->findChildren<QWidget *>())
        if (!w->isVisible() && w->parentWidget() && w->parentWidget()->isVisible() && !w->isWindow() &&
            w->findChildren<QWidget *>().size() > 10) {
            hiddenPage = w;
            break;
        }
    ASSERT_NE(hiddenPage, nullptr);
    auto *dialog = new QDialog(hiddenPage);
    dialog->setObjectName(QStringLiteral("dialog"));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(QStringLiteral("text")));
    column->addWidget(new QPushButton(QStringLiteral("ok")));
    dialog->show();
    test::layout::settle();
    same(QStringLiteral("a dialog over a hidden page"));
    EXPECT_TRUE(test::walk::visibleWidgets(rig.window.get()).contains(dialog));
    delete dialog;
}

} // namespace visible_tree_test

#endif
