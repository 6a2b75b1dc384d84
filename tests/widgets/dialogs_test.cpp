/*
 * Runs the confirm and reason dialogs the way a caller does: the call returns a task while the
 * dialog is open, and the answer is read from that task. A test first starts the question, then
 * finds the dialog as the active modal widget, then sends the click or key that closes it, and
 * only then waits for the task. Waiting earlier would block, as nothing else closes the dialog.
 * The last test ends the questions by deleting their parent widget instead.
 */
#include "l10n/tr.h"
#include "widgets/btn.h"
#include "widgets/confirm_dialog.h"
#include "widgets/error_text.h"
#include "widgets/plain_label.h"
#include "widgets/reason_dialog.h"

#include <QApplication>
#include <QCoroTask>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace dialogs_test {

using namespace orv;

namespace {

// The window is held by pointer so that a test can destroy it while a dialog is open.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }

    // Gives null when no modal widget is active or it is of another type, so callers assert on the
    // result before using it.
    template<class D> static D *openDialog()
    {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (d) {
            EXPECT_TRUE(d->isVisible());
        }
        return d;
    }

    // Looks the button up by its object name, at any depth; null if there is none.
    static Btn *button(QWidget *dialog, const char *key)
    {
        return dialog->findChild<Btn *>(QString::fromLatin1(key));
    }

    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(DialogTest, ConfirmIsTrueOnlyForTheConfirmButton)
{
    for (const char *how : {"confirm", "cancel", "escape"}) {
        // A QCoro task starts running at once, so the dialog is already open when this call
        // returns.
        QCoro::Task<bool> asked =
            confirmDialog(window.get(), QStringLiteral("Delete entry?"),
                          QStringLiteral("It cannot be undone."), QStringLiteral("Delete"), true);
        auto *d = openDialog<ConfirmDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isModal());
        EXPECT_EQ(d->findChild<PlainLabel *>(QStringLiteral("dialog-text"))->text(), u"It cannot be undone.");
        EXPECT_EQ(button(d, "dialog-confirm")->kind(), BtnKind::Danger);
        EXPECT_EQ(button(d, "dialog-cancel")->label(), orv::tr("btn.cancel"));
        // QByteArray compares the characters; comparing two char pointers would compare addresses.
        if (QByteArray(how) == "confirm")
            QTest::mouseClick(button(d, "dialog-confirm"), Qt::LeftButton);
        else if (QByteArray(how) == "cancel")
            QTest::mouseClick(button(d, "dialog-cancel"), Qt::LeftButton);
        else
            QTest::keyClick(d, Qt::Key_Escape);
        // waitFor() runs an event loop until the task is done and then hands over its result.
        EXPECT_EQ(QCoro::waitFor(asked), QByteArray(how) == "confirm") << how;
    }
    // Deferred deletes normally wait for the event loop, so they are carried out here before
    // checking that no dialog is left modal.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogTest, ConfirmWithoutDangerIsPrimary)
{
    QCoro::Task<bool> asked = confirmDialog(window.get(), QStringLiteral("Send?"),
                                            QStringLiteral("To the bank."), QStringLiteral("Send"));
    auto *d = openDialog<ConfirmDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(button(d, "dialog-confirm")->kind(), BtnKind::Primary);
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(QCoro::waitFor(asked));
}

TEST_F(DialogTest, ReasonNeedsFiveCharactersAfterTrimming)
{
    // The last argument is left out, and here that means the danger style; confirmDialog()
    // defaults to the primary one.
    QCoro::Task<std::optional<QString>> asked = reasonDialog(
        window.get(), QStringLiteral("Reverse entry"), QStringLiteral("Why?"), QStringLiteral("Reverse"));
    auto *d = openDialog<ReasonDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->width(), 440);
    EXPECT_EQ(button(d, "dialog-confirm")->kind(), BtnKind::Danger);
    EXPECT_FALSE(d->errorLine()->isVisible());
    EXPECT_EQ(d->focusWidget(), d->field());

    // Trimmed, these have 4, 0, 4 and 3 characters; the space inside "ab c" counts. In the last
    // one QString::trimmed() would stop at the U+FEFF and leave 5 characters, so that mark has to
    // be stripped as well.
    for (const char *tooShort : {"abcd", "      ", "  ab c  ", "\u00a0abc\u00a0\ufeff"}) {
        d->field()->setPlainText(QString::fromUtf8(tooShort));
        QTest::mouseClick(button(d, "dialog-confirm"), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible()) << tooShort;
        EXPECT_TRUE(d->errorLine()->isVisible());
        EXPECT_EQ(d->errorLine()->text(), knownErrorText(QStringLiteral("REASON_REQUIRED")));
    }
    // The error stays while the user types.
    d->field()->clear();
    QTest::keyClicks(d->field(), QStringLiteral("  wrong amount"));
    // Return adds a line to the text and does not confirm the dialog.
    QTest::keyClick(d->field(), Qt::Key_Return);
    QTest::keyClicks(d->field(), QStringLiteral(" "));
    EXPECT_EQ(d->field()->toPlainText(), u"  wrong amount\n ");
    EXPECT_TRUE(d->errorLine()->isVisible());
    QTest::mouseClick(button(d, "dialog-confirm"), Qt::LeftButton);
    const std::optional<QString> reason = QCoro::waitFor(asked);
    ASSERT_TRUE(reason);
    // Only the returned reason is trimmed; the field kept its spaces and line break.
    EXPECT_EQ(*reason, u"wrong amount");
}

TEST_F(DialogTest, ReasonCancelledGivesNoValue)
{
    for (bool escape : {true, false}) {
        QCoro::Task<std::optional<QString>> asked = reasonDialog(
            window.get(), QStringLiteral("Reverse"), QStringLiteral("Why?"), QStringLiteral("OK"), false);
        auto *d = openDialog<ReasonDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(button(d, "dialog-confirm")->kind(), BtnKind::Primary);
        // The text would be accepted as a reason, so an empty result can only come from
        // cancelling.
        d->field()->setPlainText(QStringLiteral("a good reason"));
        if (escape)
            QTest::keyClick(d->field(), Qt::Key_Escape);
        else
            QTest::mouseClick(button(d, "dialog-cancel"), Qt::LeftButton);
        EXPECT_EQ(QCoro::waitFor(asked), std::nullopt);
    }
}

TEST_F(DialogTest, AWindowThatGoesAwayClosesItsQuestionWithoutAValue)
{
    QCoro::Task<std::optional<QString>> reason =
        reasonDialog(window.get(), QStringLiteral("Reverse"), QStringLiteral("Why?"), QStringLiteral("OK"));
    ASSERT_NE(openDialog<ReasonDialog>(), nullptr);
    window.reset();
    EXPECT_EQ(QCoro::waitFor(reason), std::nullopt);

    QWidget other;
    other.show();
    // The question is asked from a child widget. Deleting that child alone must close it, though
    // the window around it stays open.
    auto *inner = new QWidget(&other);
    QCoro::Task<bool> confirm =
        confirmDialog(inner, QStringLiteral("Go?"), QStringLiteral("Now"), QStringLiteral("Go"));
    ASSERT_NE(openDialog<ConfirmDialog>(), nullptr);
    delete inner;
    EXPECT_FALSE(QCoro::waitFor(confirm));
}

} // namespace dialogs_test
