#include "api/api_error.h"
#include "l10n/tr.h"
#include "widgets/confirm_dialog.h"
#include "widgets/error_text.h"
#include "widgets/icon_btn.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QCoroTask>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace toast_test {

using namespace orv;

namespace {

class ToastTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        Toast::hide();
        Toast::setMuted(false);
        QCoreApplication::processEvents();
    }

    static QString message()
    {
        QWidget *t = Toast::current();
        auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
        return l ? l->text() : QString();
    }

    static int toastWindows()
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == u"toast" && w->isVisible() ? 1 : 0;
        return n;
    }

    QWidget window;
};

} // namespace

TEST_F(ToastTest, TheNewestToastReplacesTheOneShown)
{
    Toast::show(&window, QStringLiteral("Saved"));
    QPointer<QWidget> first = Toast::current();
    ASSERT_TRUE(first);
    EXPECT_EQ(message(), u"Saved");
    Toast::show(&window, QStringLiteral("Sent"), Tone::Info);
    EXPECT_EQ(message(), u"Sent");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(toastWindows(), 1);
}

TEST_F(ToastTest, SitsInTheBottomRightCornerOfTheWindow)
{
    Toast::show(&window, QStringLiteral("Saved"));
    QWidget *t = Toast::current();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isWindow());
    EXPECT_LE(t->width(), 440);
    const QPoint corner = window.mapToGlobal(QPoint(window.width(), window.height()));
    EXPECT_EQ(t->geometry().bottomRight() + QPoint(1, 1), corner - QPoint(24, 24));
    // It follows the window.
    window.resize(1000, 700);
    const QPoint moved = window.mapToGlobal(QPoint(window.width(), window.height()));
    EXPECT_EQ(t->geometry().bottomRight() + QPoint(1, 1), moved - QPoint(24, 24));
}

// The toast never hides what the user is about to press: a button or a field in the bottom-right
// corner (a form's Save) sends it to the next free place along the bottom; where controls fill the
// bottom edge it takes the top edge; where every place covers one, it covers the fewest.
TEST_F(ToastTest, StandsClearOfTheWindowsControls)
{
    const auto covers = [](const QWidget *control) {
        const QWidget *t = Toast::current();
        return t && QRect(t->mapToGlobal(QPoint(0, 0)), t->size())
                        .intersects(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
    };
    auto *save = new QPushButton(QStringLiteral("Save"), &window);
    save->setGeometry(window.width() - 160, window.height() - 60, 140, 36);
    save->show();
    Toast::show(&window, QStringLiteral("Saved"));
    ASSERT_TRUE(Toast::current());
    EXPECT_FALSE(covers(save));
    EXPECT_GT(Toast::current()->mapToGlobal(QPoint(0, 0)).y(), window.mapToGlobal(QPoint(0, window.height() / 2)).y())
        << "still along the bottom";

    // A row of fields along the whole bottom edge: the toast goes to the top edge.
    QList<QLineEdit *> fields;
    for (int x = 0; x < window.width(); x += 100) {
        auto *field = new QLineEdit(&window);
        field->setGeometry(x, window.height() - 120, 96, 120);
        field->show();
        fields << field;
    }
    Toast::show(&window, QStringLiteral("Saved again"));
    ASSERT_TRUE(Toast::current());
    for (QLineEdit *field : fields)
        EXPECT_FALSE(covers(field));
    EXPECT_FALSE(covers(save));

    // A disabled control may lie under it; a covered window leaves it where it covers the fewest.
    for (QLineEdit *field : fields)
        field->setEnabled(false);
    save->setEnabled(false);
    Toast::show(&window, QStringLiteral("Corner"));
    const QPoint corner = window.mapToGlobal(QPoint(window.width(), window.height()));
    EXPECT_EQ(Toast::current()->geometry().bottomRight() + QPoint(1, 1), corner - QPoint(24, 24));
}

// A page that rebuilds under a standing toast (a dialog closes, a list reloads and lays out its
// footer) must not end with a control under the toast; a control that appears elsewhere leaves it be.
TEST_F(ToastTest, MovesOffAControlThatAppearsUnderIt)
{
    Toast::show(&window, QStringLiteral("Saved"));
    QWidget *t = Toast::current();
    ASSERT_TRUE(t);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    const QRect before = t->geometry();

    auto *elsewhere = new QPushButton(QStringLiteral("Top"), &window);
    elsewhere->setGeometry(10, 10, 80, 30);
    elsewhere->show();
    settle();
    EXPECT_EQ(t->geometry(), before) << "a control away from it does not move it";

    auto *perPage = new QComboBox(&window);
    perPage->setGeometry(window.mapFromGlobal(before.topLeft()) + QPoint(20, 10), QSize(90, 28));
    perPage->show();
    settle();
    ASSERT_EQ(Toast::current(), t);
    EXPECT_FALSE(t->geometry().intersects(QRect(perPage->mapToGlobal(QPoint(0, 0)), perPage->size())))
        << "the control that came under it is covered";
}

TEST_F(ToastTest, MutedShowsNothingButKeepsTheToastShown)
{
    Toast::show(&window, QStringLiteral("Before the lock"));
    Toast::setMuted(true);
    Toast::show(&window, QStringLiteral("While locked"));
    EXPECT_EQ(message(), u"Before the lock");
    Toast::hide();
    Toast::show(&window, QStringLiteral("Still locked"));
    EXPECT_EQ(Toast::current(), nullptr);
    Toast::setMuted(false);
    Toast::show(&window, QStringLiteral("Unlocked"));
    EXPECT_EQ(message(), u"Unlocked");
}

TEST_F(ToastTest, WithoutAWindowNothingHappens)
{
    Toast::show(nullptr, QStringLiteral("Lost"));
    EXPECT_EQ(Toast::current(), nullptr);
    QWidget hidden;
    Toast::show(&hidden, QStringLiteral("Lost"));
    EXPECT_EQ(Toast::current(), nullptr);
}

TEST_F(ToastTest, TheTimerTheCloseButtonAndTheActionHideIt)
{
    Toast::show(&window, QStringLiteral("Short"), Tone::Success, std::chrono::milliseconds(20));
    ASSERT_TRUE(Toast::current());
    QTRY_VERIFY_WITH_TIMEOUT(Toast::current() == nullptr, 2000);

    Toast::show(&window, QStringLiteral("Closable"));
    auto *close = Toast::current()->findChild<IconBtn *>(QStringLiteral("toast-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), orv::tr("btn.close"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(Toast::current(), nullptr);

    bool toastGoneWhenActionRan = false;
    Toast::show(&window, QStringLiteral("Undo?"), Tone::Info, Toast::kDuration, QStringLiteral("Undo"),
                [&] { toastGoneWhenActionRan = Toast::current() == nullptr; });
    auto *action = Toast::current()->findChild<QAbstractButton *>(QStringLiteral("toast-action"));
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_TRUE(toastGoneWhenActionRan);
    EXPECT_EQ(Toast::current(), nullptr);
}

TEST_F(ToastTest, ErrorsPickTheirToneAndText)
{
    const struct
    {
        std::exception_ptr error;
        Glyph icon;
        QString text;
    } cases[] = {
        {std::make_exception_ptr(
             ApiError(QStringLiteral("PENDING_APPROVAL"), QStringLiteral("Sent for approval"), 202)),
         Glyph::InfoCircle, QStringLiteral("Sent for approval")},
        {std::make_exception_ptr(ApiError(QStringLiteral("NETWORK"), QStringLiteral("No connection"))),
         Glyph::WarningTriangle, orv::tr("c.err.NETWORK")},
        {std::make_exception_ptr(
             ApiError(QStringLiteral("INSUFFICIENT_FUNDS"), QStringLiteral("Not enough"), 409)),
         Glyph::ErrorCircle, QStringLiteral("Not enough")},
        {std::make_exception_ptr(std::runtime_error("disk full")), Glyph::ErrorCircle,
         QStringLiteral("disk full")},
    };
    for (const auto &c : cases) {
        Toast::error(&window, c.error);
        ASSERT_TRUE(Toast::current());
        EXPECT_EQ(message(), c.text);
        EXPECT_EQ(Toast::current()->property("glyph").toInt(), int(c.icon)) << c.text.toStdString();
    }
    // The other overload says the same.
    Toast::error(&window, ApiError(QStringLiteral("NETWORK"), QStringLiteral("Offline")));
    EXPECT_EQ(Toast::current()->property("glyph").toInt(), int(Glyph::WarningTriangle));
}

// A toast must be readable and closable while a modal dialog is open: it is its own window that modal
// dialogs do not block.
TEST_F(ToastTest, ShowsAndClosesAboveAModalDialog)
{
    QCoro::Task<bool> asked = confirmDialog(&window, QStringLiteral("Delete?"), QStringLiteral("Sure?"),
                                            QStringLiteral("Delete"), true);
    QWidget *dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    Toast::show(dialog, QStringLiteral("Saved meanwhile"));
    QWidget *t = Toast::current();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isVisible());
    // Anchored to the application window, not to the dialog.
    EXPECT_EQ(t->geometry().bottomRight() + QPoint(1, 1),
              window.mapToGlobal(QPoint(window.width(), window.height())) - QPoint(24, 24));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t));

    // Through the window system, where modality blocks input: the close button still works.
    auto *close = t->findChild<IconBtn *>(QStringLiteral("toast-close"));
    const QPoint at = close->mapTo(t, close->rect().center());
    QTest::mouseClick(t->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Toast::current(), nullptr);

    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(QCoro::waitFor(asked));
}

} // namespace toast_test
