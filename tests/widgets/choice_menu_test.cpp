// The kit's drop-down list: every label it was sized for stands whole, and a list longer than the
// screen's room stands inside the screen and scrolls so every item can be reached.
#include "widgets/choice_menu.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace choice_menu_test {

using namespace orv;

namespace {

std::vector<ChoiceItem> itemsOf(const QStringList &labels, int checked = -1)
{
    std::vector<ChoiceItem> items;
    for (int i = 0; i < labels.size(); ++i)
        items.push_back({.label = labels[i], .checked = i == checked});
    return items;
}

} // namespace

// A menu as wide as its longest label shows every label whole, with or without the check marks and at
// the anchor's width.
TEST(ChoiceMenu, LabelsItWasSizedForStandWhole)
{
    QWidget window;
    window.resize(600, 400);
    auto *anchor = new QPushButton(QStringLiteral("Who"), &window);
    anchor->setGeometry(20, 20, 200, 36);
    window.show();
    const QStringList labels{QStringLiteral("Hammasi"), QStringLiteral("Faqat mening harakatlarim"),
                             QStringLiteral("Только мои действия"), QStringLiteral("Only my actions"),
                             QStringLiteral("Boshlangʻich qoldiq tuzatishi"), QStringLiteral("Reklama (eski)")};
    for (const int checked : {-1, 1}) {
        QPointer<ChoiceMenu> menu = ChoiceMenu::openBelow(anchor, itemsOf(labels, checked), [](int) {});
        ASSERT_TRUE(menu);
        for (int i = 0; i < int(labels.size()); ++i)
            EXPECT_FALSE(menu->isCut(i)) << labels[i].toStdString() << " checked " << checked;
        menu->close();
    }
    // A menu held narrower than a label does cut it, and says so.
    ChoiceMenu narrow(itemsOf({QStringLiteral("Faqat mening harakatlarim")}), [](int) {}, 60);
    narrow.resize(90, narrow.sizeHint().height());
    EXPECT_TRUE(narrow.isCut(0));
}

// More items than the screen has room for: the menu stays inside the screen as tall as the room and
// scrolls; each item can be brought into view and chosen, by the keys, by the wheel and by a click.
TEST(ChoiceMenu, AListLongerThanTheScreenScrollsToEveryItem)
{
    QWidget window;
    window.resize(400, 300);
    auto *anchor = new QPushButton(QStringLiteral("Type"), &window);
    anchor->setGeometry(20, 20, 200, 36);
    window.show();
    const QRect area = anchor->screen()->availableGeometry();
    QStringList labels;
    for (int i = 0; i < area.height() / 20; ++i)
        labels << QStringLiteral("Kind %1").arg(i);
    int chosen = -1;
    QPointer<ChoiceMenu> menu = ChoiceMenu::openBelow(anchor, itemsOf(labels), [&chosen](int i) { chosen = i; });
    ASSERT_TRUE(menu);
    const QRect shown(menu->mapToGlobal(QPoint(0, 0)), menu->size());
    EXPECT_TRUE(area.contains(shown)) << "the menu stays on the screen";
    ASSERT_TRUE(menu->scrolls());
    const int last = int(labels.size()) - 1;
    EXPECT_FALSE(menu->rect().contains(menu->itemRect(last))) << "the last kind starts out of view";

    // The keys walk down to the last item and keep the highlighted one in view.
    for (int i = 0; i < int(labels.size()); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->highlighted(), last);
    EXPECT_TRUE(menu->rect().contains(menu->itemRect(last)));

    // The wheel takes it back up; the first item comes into view again.
    for (int i = 0; i < int(labels.size()); ++i) {
        QWheelEvent up(QPointF(10, 40), menu->mapToGlobal(QPointF(10, 40)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(menu, &up);
    }
    EXPECT_TRUE(menu->rect().contains(menu->itemRect(0)));

    // Scrolled to it, the last item takes a click.
    menu->scrollTo(last);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(last).center());
    EXPECT_EQ(chosen, last);
}

} // namespace choice_menu_test
