/*
 * Checks when a form dialog may close at once and when it has to ask first, and that the draft
 * store counts as busy for as long as it should. An open dialog holds a mark in the store under
 * its own key, and an edit makes the dialog itself dirty. Cancel, Escape and the window's close
 * button lead to a question once there are edits; saving, or losing the screen behind the dialog,
 * closes without one. The tests keep the task from showGuardedDialog, send events while it is
 * pending, and read the result code from it after the dialog has closed.
 */
#include "l10n/tr.h"
#include "session/draft_store.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/guard/guarded_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace guard_test {

using namespace orv;

namespace {

// A form dialog as the cash book builds them: one field, Cancel and Save.
class ExpenseDialog final : public GuardedDialog
{
public:
    ExpenseDialog(QWidget *context, DraftStore *store)
        : GuardedDialog(context, QStringLiteral("New expense"), store, QStringLiteral("expense.create"))
    {
        field = new QLineEdit(this);
        field->setText(QStringLiteral("prefilled"));
        content()->addWidget(field);
        // Cancel takes the guarded way out, which asks first when there are edits.
        addAction(Btn::secondary(QStringLiteral("Cancel"),
                                 {.key = QStringLiteral("cancel"), .onPressed = [this] { closeGuarded(); }}));
        // Save takes the other way out: no question, and the result is Accepted.
        addAction(Btn::primary(QStringLiteral("Save"),
                               {.key = QStringLiteral("save"), .onPressed = [this] { closeSaved(); }}));
        // Comes after the field is built and filled, so the prefilled text is not taken for a
        // user's edit and the dialog opens clean.
        watchEdits(this);
    }

    QLineEdit *field;
};

class GuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }

    // The cast gives null when nothing is modal and also when the modal widget is of another kind,
    // such as the form dialog itself.
    static ConfirmDialog *question()
    {
        return qobject_cast<ConfirmDialog *>(QApplication::activeModalWidget());
    }

    // Confirm closes the form and drops the input; cancel goes back to it. A failed assertion here
    // leaves this helper, not the test that called it.
    static void answer(bool close)
    {
        ConfirmDialog *q = question();
        ASSERT_NE(q, nullptr);
        QTest::mouseClick(q->findChild<Btn *>(close ? QStringLiteral("dialog-confirm") : QStringLiteral("dialog-cancel")),
                          Qt::LeftButton);
        // Lets the dialog act on the answer before the test looks at it.
        QCoreApplication::processEvents();
    }

    // Declared before the window, so it is destroyed after it.
    DraftStore store;
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(GuardTest, ACleanDialogClosesAtOnceAndCountsAsBusyWhileOpen)
{
    int changes = 0;
    QObject::connect(&store, &DraftStore::changed, [&] { ++changes; });
    ExpenseDialog dialog(window.get(), &store);
    EXPECT_FALSE(store.hasDirty());
    // A QCoro task runs at once up to its first wait, so the dialog is already open when this
    // returns.
    QCoro::Task<int> shown = showGuardedDialog(&dialog);
    // Open and clean: the session is already busy.
    EXPECT_TRUE(store.hasDirty());
    EXPECT_TRUE(store.isDirty(dialog.dirt().key()));
    EXPECT_TRUE(dialog.dirt().key().startsWith(QStringLiteral("dialog.expense.create.")));
    // Busy and dirty are two things: the store is held because the dialog is open, while the
    // dialog has no edits and may close unasked.
    EXPECT_FALSE(dialog.dirt().isDirty());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(QCoro::waitFor(std::move(shown)), int(QDialog::Rejected));
    EXPECT_FALSE(store.hasDirty());
    // One change when the dialog opened and one when it closed.
    EXPECT_EQ(changes, 2);
}

TEST_F(GuardTest, EscapeAfterAnEditAsksAndCancelKeepsTheInput)
{
    ExpenseDialog dialog(window.get(), &store);
    QCoro::Task<int> shown = showGuardedDialog(&dialog);
    QTest::keyClicks(dialog.field, QStringLiteral("x"));
    EXPECT_TRUE(dialog.dirt().isDirty());

    QTest::keyClick(&dialog, Qt::Key_Escape);
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->windowTitle(), orv::tr("dirty.title"));
    EXPECT_EQ(question()->findChild<Btn *>(QStringLiteral("dialog-confirm"))->label(), orv::tr("dirty.close"));
    // Confirming throws the input away, hence the danger style.
    EXPECT_EQ(question()->findChild<Btn *>(QStringLiteral("dialog-confirm"))->kind(), BtnKind::Danger);
    answer(false);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.field->text(), u"prefilledx");
    EXPECT_TRUE(store.hasDirty());

    // Cancel and the window's close button go through the same question; a second request while one
    // question is open asks nothing more.
    QTest::mouseClick(dialog.findChild<Btn *>(QStringLiteral("cancel")), Qt::LeftButton);
    ASSERT_NE(question(), nullptr);
    ConfirmDialog *first = question();
    // Asks to close while the question is still open; the same pointer afterwards shows that no
    // second question replaced it.
    dialog.reject();
    EXPECT_EQ(question(), first);
    answer(false);
    QCloseEvent closing;
    // sendEvent returns after the dialog has handled the event. The event has to be refused at
    // once, since the answer comes later.
    QApplication::sendEvent(&dialog, &closing);
    EXPECT_FALSE(closing.isAccepted());
    EXPECT_TRUE(dialog.isVisible());
    answer(true);
    EXPECT_EQ(QCoro::waitFor(std::move(shown)), int(QDialog::Rejected));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(store.hasDirty());
}

TEST_F(GuardTest, TheSavePathClosesUnasked)
{
    ExpenseDialog dialog(window.get(), &store);
    QCoro::Task<int> shown = showGuardedDialog(&dialog);
    QTest::keyClicks(dialog.field, QStringLiteral("150000"));
    QTest::mouseClick(dialog.findChild<Btn *>(QStringLiteral("save")), Qt::LeftButton);
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(QCoro::waitFor(std::move(shown)), int(QDialog::Accepted));
    EXPECT_FALSE(store.hasDirty());
}

TEST_F(GuardTest, TwoDialogsOfOneNameKeepTheirOwnMarks)
{
    // Held by a pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<ExpenseDialog>(window.get(), &store);
    ExpenseDialog second(window.get(), &store);
    EXPECT_NE(first->dirt().key(), second.dirt().key());
    first->dirt().hold();
    second.dirt().hold();
    second.dirt().mark();
    // Clearing one dialog must take out its own key and leave the other's, though both were given
    // the same name.
    first->dirt().clear();
    EXPECT_TRUE(store.isDirty(second.dirt().key()));
    EXPECT_TRUE(store.hasDirty());
    // A dialog that goes away never leaves the session busy.
    first->dirt().hold();
    first.reset();
    EXPECT_TRUE(store.hasDirty());
    // The store is free after this, which also proves that the destroyed dialog left no mark
    // behind.
    second.closeSaved();
    EXPECT_FALSE(store.hasDirty());
}

TEST_F(GuardTest, ADialogWhoseScreenGoesAwayClosesUnasked)
{
    auto screen = std::make_unique<QWidget>(window.get());
    ExpenseDialog dialog(screen.get(), &store);
    QCoro::Task<int> shown = showGuardedDialog(&dialog);
    QTest::keyClicks(dialog.field, QStringLiteral("y"));
    // The dialog lives on the stack, so the end of its screen may close it but must not delete it.
    // The typed text is given up without a question.
    screen.reset();
    EXPECT_EQ(QCoro::waitFor(std::move(shown)), int(QDialog::Rejected));
    EXPECT_EQ(question(), nullptr);
    EXPECT_FALSE(store.hasDirty());
}

TEST_F(GuardTest, MarksAfterTheDraftStoreWentAwayAreDropped)
{
    auto own = std::make_unique<DraftStore>();
    DialogDirt dirt(own.get(), QStringLiteral("expense.create"));
    dirt.mark();
    EXPECT_TRUE(own->isDirty(dirt.key()));
    own.reset();
    // The kit knows the store only through DirtyMarks: nothing may reach the dead store.
    dirt.clear();
    // With the store gone the dialog still keeps its own dirty state, so it can go on asking
    // before it closes.
    dirt.hold();
    dirt.mark();
    EXPECT_TRUE(dirt.isDirty());
    // A dialog may have no store at all; marking then works on its own state alone.
    DialogDirt none(nullptr, QStringLiteral("expense.create"));
    none.mark();
    EXPECT_TRUE(none.isDirty());
}

} // namespace guard_test
