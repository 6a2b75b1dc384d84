#include "l10n/l10n.h"
#include "l10n/lang_picker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include "support/lang_guard.h"

namespace lang_picker_test {

using namespace orv;
using orv::test::LangGuard;

namespace {


std::string u8(const QString &s)
{
    return s.toStdString();
}

// The picker inside a host, found by its key as the sign-in screens' tests would find it.
struct Host
{
    Host()
    {
        new LangPicker(&window);
        window.show();
    }
    QToolButton *picker() const { return window.findChild<QToolButton *>(QStringLiteral("lang-picker")); }
    QAction *entry(const char *key) const { return window.findChild<QAction *>(QString::fromUtf8(key)); }

    QWidget window;
};

} // namespace

TEST(LangPicker, ShowsTheActiveLanguageAndMarksItsEntry)
{
    LangGuard g(AppLang::Ru);
    Host host;
    QToolButton *picker = host.picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(u8(picker->text()), "Русский");
    EXPECT_EQ(u8(picker->toolTip()), "Язык");
    EXPECT_EQ(picker->popupMode(), QToolButton::InstantPopup);
    EXPECT_FALSE(picker->icon().isNull());

    // Three entries in the order uz, ru, en, each named in its own language; the second is marked.
    const QList<QAction *> actions = picker->menu()->actions();
    ASSERT_EQ(actions.size(), 3);
    const char *keys[] = {"lang-uz", "lang-ru", "lang-en"};
    const char *labels[] = {"Oʻzbekcha", "Русский", "English"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actions[i], host.entry(keys[i]));
        EXPECT_EQ(u8(actions[i]->text()), labels[i]);
        EXPECT_TRUE(actions[i]->isCheckable()) << "every entry keeps the check mark slot";
        EXPECT_EQ(actions[i]->isChecked(), i == 1) << keys[i];
    }
}

TEST(LangPicker, ChoosingAnEntrySetsTheLanguage)
{
    LangGuard g(AppLang::Uz);
    Host host;
    EXPECT_EQ(u8(host.picker()->toolTip()), "Til");

    int notified = 0;
    const auto c = QObject::connect(&L10n::notifier(), &L10n::changed, [&] { ++notified; });
    host.entry("lang-en")->trigger();
    EXPECT_EQ(L10n::lang(), AppLang::En);
    EXPECT_EQ(notified, 1);
    // Choosing the active language again changes nothing and notifies nobody.
    host.entry("lang-en")->trigger();
    EXPECT_EQ(L10n::lang(), AppLang::En);
    EXPECT_EQ(notified, 1);
    QObject::disconnect(c);

    // Labels stay in their own languages; the field and the mark follow the active one.
    EXPECT_EQ(u8(host.picker()->text()), "English");
    EXPECT_EQ(u8(host.picker()->toolTip()), "Language");
    EXPECT_EQ(u8(host.entry("lang-ru")->text()), "Русский");
    EXPECT_TRUE(host.entry("lang-en")->isChecked());
    EXPECT_FALSE(host.entry("lang-uz")->isChecked());
}

TEST(LangPicker, ThroughTheOpenedMenu)
{
    LangGuard g(AppLang::Uz);
    Host host;
    QToolButton *picker = host.picker();

    // The menu pops up on the click; the keyboard then picks the second entry.
    bool sawMenu = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        sawMenu = menu == picker->menu();
        if (!menu)
            return;
        EXPECT_EQ(menu->activeAction(), nullptr);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // Whatever happens, the menu does not stay open.
    QTimer::singleShot(2000, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_TRUE(sawMenu);
    EXPECT_EQ(L10n::lang(), AppLang::Ru);
    EXPECT_EQ(u8(picker->text()), "Русский");

    // Dismissing the menu changes nothing.
    QTimer::singleShot(0, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
    });
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_EQ(L10n::lang(), AppLang::Ru);
}

} // namespace lang_picker_test
