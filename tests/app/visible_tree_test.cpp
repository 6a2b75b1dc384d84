// The walks look only at the visible widgets under a root, gathered without visiting the hidden pages
// the program keeps: the list is the one Qt's findChildren gives less its hidden widgets, in the same
// order, a dialog still open over a page that went included; the visible windows are those of
// QApplication::topLevelWidgets().

#include "visible_tree.h"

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
