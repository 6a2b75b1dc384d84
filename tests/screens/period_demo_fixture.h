#pragma once

#include "shell/shell_controller.h"
#include "signed_in_demo.h"
#include "widgets/btn.h"

#include <QTest>

namespace orv::test {

// The shell controller the screens report to; a base of its own so that it outlives the window.
struct WithShellController
{
    ShellController shell{true};
};

// The demo server on 18 March 2026 at 10:30 (or another "now"), signed in as one of its users, and a
// window with a page stack the screens stand in; texts in Uzbek.
class PeriodDemoTest : protected WithShellController, public SignedInDemoTest<>
{
protected:
    explicit PeriodDemoTest(QDateTime now = firmMoment(QDate(2026, 3, 18), QTime(10, 30)))
        : SignedInDemoTest(AppLang::Uz, std::move(now))
    {}

    // Another demo user takes over the same server (the second person of an approval).
    void switchUser(const QString &login) { signIn(login); }

    // Presses a kit button that has its action, by its key, under `root`.
    static void click(QWidget *root, const QString &key)
    {
        settle();
        auto *b = root ? root->findChild<Btn *>(key) : nullptr;
        ASSERT_NE(b, nullptr) << key.toStdString();
        ASSERT_TRUE(b->isVisible() && b->isEnabled() && b->hasAction()) << key.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
};

} // namespace orv::test
