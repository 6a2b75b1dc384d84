/*
 * Drives the counterparty search field with keys and clicks against a fake search whose answers
 * the test releases by hand. Every search adds its kinds and text to one list and an open promise
 * to another at the same index, so a test can answer a later request before an earlier one.
 * Choices and clears come back through the change callback, which records them and by default sets
 * the value into the field again. The usual order is make(), type(), waitDebounce(), answer(),
 * then the checks.
 */
#include "l10n/tr.h"
#include "money/format.h"
#include "wait.h"
#include "widgets/fields/counterparty_field.h"
#include "widgets/icon_btn.h"

#include <QApplication>
#include <QCoroFuture>
#include <QLineEdit>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace counterparty_field_test {

using namespace orv;
using namespace std::chrono_literals;

namespace {

using Found = std::vector<Counterparty>;

// Taking the future by value keeps it in the coroutine's frame, so it is still there when the
// coroutine resumes after the search callback has returned.
QCoro::Task<Found> awaitFound(QFuture<Found> future)
{
    co_return co_await future;
}

// A debt left out stays nullopt, which is not the same as a debt of Money(); the debt test needs
// both.
Counterparty party(qint64 id, const QString &name, const QString &phone = {}, std::optional<Money> debt = {})
{
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = id;
    c.name = name;
    c.phone = phone;
    c.debt = debt;
    return c;
}

// The callbacks given to the field capture this and write into the lists below, so the field must
// not outlive them.
class CounterpartyFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        layout = new QVBoxLayout(&window);
    }

    void TearDown() override
    {
        // The field goes first, while the lists its callbacks use still exist. Members are
        // destroyed in reverse order, so without this line requests, pending and changes would be
        // gone before the field.
        field.reset();
        for (const auto &p : pending) {
            // Searches that were never answered end with an exception, so a coroutine still
            // waiting on one can resume and finish. Those already finished by answer() are left
            // alone.
            if (!p->future().isFinished()) {
                p->setException(std::make_exception_ptr(std::runtime_error("test over")));
                p->finish();
            }
        }
        settle();
    }

    // Builds the field in the shown window with the focus in its search line. A second call
    // replaces the field but keeps the recorded requests, promises and changes, so their indexes
    // go on counting.
    CounterpartyField *make(CounterpartyType kind = CounterpartyType::Customer)
    {
        field = std::make_unique<CounterpartyField>(
            kind,
            [this](std::vector<CounterpartyType> kinds, QString text) {
                // requests and pending grow together: entry n of both belongs to the same search.
                requests.emplace_back(kinds, text);
                auto promise = std::make_shared<QPromise<Found>>();
                promise->start();
                pending.push_back(promise);
                return awaitFound(promise->future());
            },
            CounterpartyFieldArgs{.onChanged = [this](const std::optional<Counterparty> &c) {
                changes.push_back(c);
                if (passBack)
                    field->setValue(c); // the form passes the value back
            }});
        // A short pause keeps the tests quick; it has to be set before the first key is typed.
        field->setDebounce(5ms);
        layout->addWidget(field.get());
        window.show();
        // A widget has the keyboard focus only while its window is the active one, so the window
        // is activated before setFocus().
        QApplication::setActiveWindow(&window);
        field->searchField()->setFocus();
        settle();
        return field.get();
    }

    // Ends search n with the given list; at() throws if the field never sent that search. An empty
    // list still counts as a result. The waiting coroutine may need the event loop to go on, hence
    // settle().
    void answer(int n, Found found)
    {
        pending.at(n)->addResult(found);
        pending.at(n)->finish();
        settle();
    }

    void type(const QString &text)
    {
        QTest::keyClicks(field->searchField(), text);
    }

    // Handling one event can post another, so the queue is run several times. This does not wait
    // for a timer that is not yet due; waitDebounce() does that.
    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }

    // Until the field's typing pause has run out, and what it started has run.
    void waitDebounce()
    {
        // A failed ASSERT leaves only this helper; the calling test goes on to its next line.
        ASSERT_TRUE(orv::test::waitForTimers(field.get()));
        settle();
    }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    // The window's layout makes the window its parent too. Being declared after the window, the
    // field is deleted first and takes itself out of the parent, so it is not deleted twice.
    std::unique_ptr<CounterpartyField> field;
    std::vector<std::pair<std::vector<CounterpartyType>, QString>> requests;
    std::vector<std::shared_ptr<QPromise<Found>>> pending;
    // One entry per reported change, in order; an empty optional means the choice was cleared.
    std::vector<std::optional<Counterparty>> changes;
    // Whether the form sets the chosen value back into the field; some forms only keep it.
    bool passBack = true;
};

} // namespace

TEST_F(CounterpartyFieldTest, ABurstOfTypingSendsOneRequest)
{
    make();
    type(QStringLiteral("B"));
    waitDebounce();
    EXPECT_TRUE(requests.empty()); // one character: nothing
    EXPECT_FALSE(field->isListShown());
    // With the "B" from before, the text is now "Bar " with a trailing space. The three keys fall
    // within one typing pause, so they lead to one request.
    type(QStringLiteral("ar "));
    waitDebounce();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, std::vector{CounterpartyType::Customer});
    EXPECT_EQ(requests[0].second, u"Bar"); // trimmed
    EXPECT_TRUE(field->isListShown());
    EXPECT_TRUE(field->isLoading());
    // The list never takes the focus from the field the user types in.
    EXPECT_TRUE(field->searchField()->hasFocus());
    EXPECT_TRUE(field->optionsList()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(field->optionsList()->focusPolicy(), Qt::NoFocus);
    answer(0, {party(1, QStringLiteral("Baraka Savdo"), QStringLiteral("+998901234567"), Money::som(150'000)),
               party(2, QStringLiteral("Barno"), {}, Money())});
    EXPECT_FALSE(field->isLoading());
    ASSERT_EQ(field->optionsList()->rowCount(), 2);
    EXPECT_EQ(field->optionsList()->row(0)->objectName(), u"cp-option-1");
    EXPECT_TRUE(field->searchField()->hasFocus());
}

TEST_F(CounterpartyFieldTest, ALateAnswerNeverComesBack)
{
    make();
    type(QStringLiteral("Bar"));
    waitDebounce();
    ASSERT_EQ(requests.size(), 1u);
    // Two backspaces turn "Bar" into "B", which is too short to search. That also makes the answer
    // still on its way worthless: it must neither open the list nor fill the options.
    QTest::keyClick(field->searchField(), Qt::Key_Backspace);
    QTest::keyClick(field->searchField(), Qt::Key_Backspace);
    EXPECT_FALSE(field->isListShown());
    answer(0, {party(1, QStringLiteral("Baraka"))});
    EXPECT_FALSE(field->isListShown());
    EXPECT_TRUE(field->options().empty());

    // Two searches out: only the newest answer counts.
    type(QStringLiteral("ak"));
    waitDebounce();
    type(QStringLiteral("a"));
    waitDebounce();
    ASSERT_EQ(requests.size(), 3u);
    // Request 1 asked for "Bak" and request 2 for "Baka". The newer is answered first, and the two
    // parties that then arrive for the older one must not replace its single option.
    answer(2, {party(3, QStringLiteral("Baraka"))});
    answer(1, {party(4, QStringLiteral("Bakhrom")), party(5, QStringLiteral("Bakir"))});
    ASSERT_EQ(field->options().size(), 1u);
    EXPECT_EQ(field->options()[0].id, 3);
}

TEST_F(CounterpartyFieldTest, EmptyAnswerSaysNothingFound)
{
    make();
    type(QStringLiteral("zzz"));
    waitDebounce();
    // An answer with no parties keeps the list open with a message, unlike a text too short to
    // search, which hides it.
    answer(0, {});
    EXPECT_TRUE(field->isListShown());
    EXPECT_NE(field->optionsList()->findChild<QWidget *>(QStringLiteral("counterparty-empty")), nullptr);
    EXPECT_EQ(field->optionsList()->emptyText(), orv::tr("search.empty"));
}

TEST_F(CounterpartyFieldTest, ArrowsWrapEnterPicksEscapeHides)
{
    make();
    type(QStringLiteral("Ba"));
    waitDebounce();
    answer(0, {party(1, QStringLiteral("A")), party(2, QStringLiteral("B")), party(3, QStringLiteral("C"))});
    QLineEdit *edit = field->searchField();
    EXPECT_EQ(field->highlighted(), 0);
    // With three options the highlight starts at 0; Up goes round to 2 and Down returns to 0.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(field->highlighted(), 2);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(field->highlighted(), 0);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(field->isListShown());
    EXPECT_EQ(edit->text(), u"Ba");
    // Escape kept the text, so this key makes it "Bar" and starts a second search, which opens the
    // list again.
    type(QStringLiteral("r"));
    waitDebounce();
    ASSERT_EQ(requests.size(), 2u);
    answer(1, {party(7, QStringLiteral("Baraka")), party(8, QStringLiteral("Barno"))});
    // Enter right after a new answer picks its first option.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_TRUE(changes[0]);
    EXPECT_EQ(changes[0]->id, 7);
    EXPECT_FALSE(field->isListShown());
    EXPECT_TRUE(field->chip()->isVisible());
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(CounterpartyFieldTest, ClearingTheChipPutsTheFocusIntoTheSearch)
{
    make();
    // A value set from code is not reported through onChanged: after the click below, changes
    // holds the clear alone. This is also what lets the callback call setValue() without adding a
    // second entry.
    field->setValue(party(5, QStringLiteral("Dilnoza"), QStringLiteral("+998 90 111 22 33")));
    EXPECT_TRUE(field->chip()->isVisible());
    EXPECT_EQ(field->clearButton()->objectName(), u"counterparty-clear");
    EXPECT_EQ(field->clearButton()->toolTip(), orv::tr("c.fields.change"));
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0]);
    EXPECT_TRUE(field->searchField()->isVisible());
    EXPECT_TRUE(field->searchField()->hasFocus());
}

TEST_F(CounterpartyFieldTest, AChoiceStaysInTheFieldWhenTheFormOnlyKeepsIt)
{
    // With no setValue() call after the choice, the chip and value() can only come from what the
    // field itself keeps.
    passBack = false;
    make();
    type(QStringLiteral("Qo"));
    waitDebounce();
    answer(0, {party(9, QStringLiteral("Qoʻqon Shirinlik"), QStringLiteral("+998 73 000 00 09"))});
    QTest::keyClick(field->searchField(), Qt::Key_Return);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(field->chip()->isVisible()) << "the chosen name is shown, not an empty search box";
    EXPECT_FALSE(field->searchField()->isVisible());
    ASSERT_TRUE(field->value());
    EXPECT_EQ(field->value()->id, 9);
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1]);
    EXPECT_TRUE(field->searchField()->isVisible()) << "a cleared choice leaves the field too";
    EXPECT_FALSE(field->value());
}

TEST_F(CounterpartyFieldTest, OtherKindNeverAsksAndOwnersListAtOnce)
{
    make(CounterpartyType::Other);
    type(QStringLiteral("anything"));
    waitDebounce();
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(field->options().empty());
    EXPECT_FALSE(field->isLoading());

    // The first field sent nothing, so the owner field's first search is request 0.
    make(CounterpartyType::Owner);
    QTest::mouseClick(field->searchField(), Qt::LeftButton);
    waitDebounce();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, std::vector{CounterpartyType::Owner});
    // Null and empty strings compare equal in Qt, so either passes here.
    EXPECT_EQ(requests[0].second, QString());
    type(QStringLiteral("A")); // one letter is enough for owners
    waitDebounce();
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(CounterpartyFieldTest, OptionDetailsAndDebts)
{
    Counterparty employee = party(1, QStringLiteral("Aziz"), QStringLiteral("+998"));
    employee.type = CounterpartyType::Employee;
    employee.position = QStringLiteral("Cashier");
    EXPECT_EQ(CounterpartyField::optionDetail(employee), QStringLiteral("+998 \u00B7 Cashier"));
    // With neither phone nor position the detail is empty, without a lone separator.
    EXPECT_EQ(CounterpartyField::optionDetail(party(2, QStringLiteral("X"))), QString());

    make();
    type(QStringLiteral("Ba"));
    waitDebounce();
    answer(0, {party(1, QStringLiteral("Owes"), {}, Money::som(150'000)), party(2, QStringLiteral("Zero"), {}, Money()),
               party(3, QStringLiteral("None"))});
    // The expected text is built with the same translation and amount format, so the check holds
    // in any language.
    const QString debt = orv::tr("c.fields.debt", {{QStringLiteral("amount"), Fmt::amount(Money::som(150'000))}});
    // Only a debt above zero is written, in the row of that option.
    EXPECT_EQ(field->optionsList()->row(0)->property("debt").toString(), debt);
    // An invalid property was never set on the row, so a zero debt and an unknown one both leave
    // it without a debt text.
    EXPECT_FALSE(field->optionsList()->row(1)->property("debt").isValid());
    EXPECT_FALSE(field->optionsList()->row(2)->property("debt").isValid());
}

} // namespace counterparty_field_test
