// A server draft's key is spent by its post: on the demo server, as a user works the money form. The
// post consumes the draft in the step that books it; and where a draft outlives its post (a server that
// keeps drafts apart from the books, the deletion that followed the post lost), continuing it and posting
// another amount never goes under the spent key and is never told "Done" without a booking.
#include "api/demo/demo_frame.h"
#include "api/models/expenses.h"
#include "api/models/session.h"
#include "demo_raw_key.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "platform/spawn.h"
#include "screens/keyed_write.h"
#include "screens/money/amount_input.h"
#include "screens/money/money_form.h"
#include "signed_in_demo.h"
#include "widgets/confirm_dialog.h"
#include "widgets/toast.h"

#include <QPlainTextEdit>
#include <QTest>

namespace draft_post_demo_test {

using namespace orv;
using namespace orv::test;

class DraftPostOnTheDemo : public SignedInDemoTest<>
{
protected:
    DraftPostOnTheDemo()
        : SignedInDemoTest(AppLang::Uz)
    {}

    void SetUp() override
    {
        SignedInDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
        root = new QWidget;
        showRoot(root);
    }

    std::size_t records() { return api.frame().ledger.records(raw()).size(); }

    bool booked(const Money &amount)
    {
        for (const MoneyRecord &r : api.frame().ledger.records(raw()))
            if (r.amount == amount && r.comment == QStringLiteral("Ijara tushumi"))
                return true;
        return false;
    }

    // The form of an income, continuing `draft` when one is given, filled with `som` when it is not.
    MoneyFormScreen *openForm(std::optional<DraftInfo> draft, std::optional<qint64> som = std::nullopt)
    {
        MoneyFormPreset preset;
        preset.draft = std::move(draft);
        preset.type = preset.draft ? std::nullopt : std::optional<OperationType>(OperationType::OtherIn);
        spawn(MoneyFormScreen::open(root, services, Direction::Inflow, preset), "money form");
        MoneyFormScreen *form = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            form = qobject_cast<MoneyFormScreen *>(stack->top());
            return form && !form->isLoading();
        }));
        if (!form)
            return nullptr;
        settle();
        if (som) {
            for (const Category &c : api.frame().ledger.categories)
                if (c.direction == Direction::Inflow && c.isActive && !c.requiresComment) {
                    form->chooseCategory(c.id);
                    break;
                }
            form->amountField()->setFocus();
            form->amountField()->selectAll();
            QTest::keyClicks(form->amountField(), QString::number(*som));
            form->commentField()->setPlainText(QStringLiteral("Ijara tushumi"));
            settle();
        }
        return form;
    }

    void retype(MoneyFormScreen *form, qint64 som)
    {
        form->amountField()->setFocus();
        form->amountField()->selectAll();
        QTest::keyClicks(form->amountField(), QString::number(som));
        settle();
    }

    DraftInfo onlyDraft()
    {
        const std::vector<DraftInfo> drafts = awaitTask(api.drafts(QStringLiteral("money"), 50)).rows;
        EXPECT_EQ(drafts.size(), 1u);
        return drafts.empty() ? DraftInfo() : drafts.front();
    }

    // Waits for the question about the earlier booked entry and answers it.
    ConfirmDialog *bookedQuestion()
    {
        ConfirmDialog *dialog = nullptr;
        waitUntil([&] { return (dialog = visibleDialog<ConfirmDialog>()) != nullptr; }, 3000);
        return dialog;
    }

    QWidget *root = nullptr;
};

TEST_F(DraftPostOnTheDemo, AContinuedDraftWhosePostWasBookedIsNeverToldDoneUnderItsKey)
{
    // A draft of 500 000 saved, then continued and posted: the post consumes it.
    MoneyFormScreen *form = openForm(std::nullopt, 500000);
    ASSERT_TRUE(form);
    form->saveDraft();
    ASSERT_TRUE(waitUntil([&] { return stack->top() == root; }));
    const DraftInfo draft = onlyDraft();
    const std::size_t before = records();
    form = openForm(draft);
    ASSERT_TRUE(form);
    form->post();
    ASSERT_TRUE(waitUntil([&] { return stack->top() == root; }));
    ASSERT_EQ(records(), before + 1);
    ASSERT_TRUE(booked(Money::som(500000)));
    EXPECT_TRUE(awaitTask(api.drafts(QStringLiteral("money"), 50)).rows.empty())
        << "the draft outlived the post that booked it";

    // A form still holding the consumed draft posts nothing: the draft is not found.
    form = openForm(draft);
    ASSERT_TRUE(form);
    form->post();
    ASSERT_TRUE(waitUntil([&] { return !form->isBusy() && form->formError(); }));
    EXPECT_EQ(records(), before + 1);
    stack->popPage(form, QVariant());
    ASSERT_TRUE(waitUntil([&] { return stack->top() == root; }));

    // A server that keeps its drafts apart from the books, and the deletion after the post lost: the
    // draft is there again, with the key its post went under.
    api.frame().drafts.raw(raw()).push_back(DemoDraft{draft, api.frame().currentUserId});
    Toast::hide();
    form = openForm(onlyDraft());
    ASSERT_TRUE(form);
    retype(form, 999000);
    form->post();
    ConfirmDialog *asked = bookedQuestion();
    ASSERT_TRUE(asked) << "the draft's earlier entry was not shown booked before anything went";
    auto *text = asked->findChild<QWidget *>(QStringLiteral("dialog-text"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->property("text").toString().contains(Fmt::som(Money::som(500000))))
        << text->property("text").toString().toStdString();
    QTest::mouseClick(asked->findChild<QWidget *>(QStringLiteral("dialog-cancel")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !form->isBusy(); }));
    settle();
    EXPECT_EQ(stack->top(), form) << "the form closed as if 999 000 was posted";
    ASSERT_TRUE(form->formError());
    EXPECT_TRUE(form->formError()->contains(Fmt::som(Money::som(500000))));
    EXPECT_EQ(records(), before + 1) << "something was booked the user did not confirm";

    // Confirmed as a new entry: booked once, under a key of its own.
    form->post();
    asked = bookedQuestion();
    ASSERT_TRUE(asked);
    QTest::mouseClick(asked->findChild<QWidget *>(QStringLiteral("dialog-confirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return stack->top() == root; }));
    EXPECT_EQ(records(), before + 2);
    EXPECT_TRUE(booked(Money::som(999000))) << "told done, but 999 000 is not in the books";
}

} // namespace draft_post_demo_test
