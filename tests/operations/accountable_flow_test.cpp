// Accountable advances on the demo server: one advance given, reported against beyond its amount and
// the difference reimbursed; another given and returned whole; each balance as the advance's page
// derives it. Bad input stays in the forms and changes no book.
#include "write_keys.h"
#include "ops_demo_fixture.h"
#include "demo_raw_key.h"

#include "api/api_error.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/operations/accountable_detail.h"
#include "screens/operations/accountable_screen.h"
#include "screens/operations/attachments_panel.h"
#include "money/money_input.h"
#include "widgets/fields/account_picker.h"
#include "widgets/fields/money_field.h"
#include "widgets/fields/select_field.h"
#include "widgets/money_text.h"
#include "widgets/stat_tile.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"

namespace accountable_flow_test {

using namespace orv;
using namespace orv::test;

namespace {

// Runs each test against the demo server with the register of advances as the root screen. The
// helpers act through the widgets, as a user would, while the tests also read the server's own
// records through frame() and ledger() to compare both sides.
class AccountableFlow : public OpsDemoTest
{
protected:
    // The base fixture must be up before signing in, and the sign-in comes before the screen is
    // built. A failed wait here is fatal, so the test body does not run on a half-loaded register.
    void SetUp() override
    {
        OpsDemoTest::SetUp();
        signIn(QStringLiteral("zevardor"));
        screen = new AccountableScreen(services);
        showRoot(screen);
        // Having a page is not enough: a load may still be running and replace the rows, so the
        // wait also asks for loading to have ended.
        ASSERT_TRUE(waitUntil([this] { return screen->list()->hasPage() && !screen->list()->isLoading(); }));
        settle();
    }

    Money balanceOf(const std::optional<AccountRef> &account) { return ledger().balanceOf(orv::test::raw(), *account); }

    // Gives an advance through the register's form; the new advance as the server keeps it.
    const DemoAccountable *give(qint64 employeeId, const QString &amount, const QString &purpose)
    {
        // The count is taken before the form opens, so that exactly one more afterwards identifies
        // the last advance as the new one.
        const std::size_t before = frame().pack.advances.size();
        click(screen, QStringLiteral("acc-give"));
        PackForm *f = form();
        EXPECT_NE(f, nullptr);
        // EXPECT does not stop the function, and the ASSERT forms cannot be used where a value is
        // returned, so the null form is handled by hand; the caller asserts on the result.
        if (!f)
            return nullptr;
        pickCounterparty(f, QStringLiteral("acc-employee"), ledger().employee(employeeId)->name, employeeId);
        type(f, QStringLiteral("acc-amount"), amount);
        type(f, QStringLiteral("acc-purpose"), purpose);
        click(f, QStringLiteral("acc-give-submit"));
        // The form closing is the sign of success. The error text is read just when the wait has
        // failed, while the form is still open and its pointer usable.
        EXPECT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
        EXPECT_EQ(frame().pack.advances.size(), before + 1);
        // Points at the server's own entry, not a copy. Callers take the id and account from it
        // early and look the advance up by id again later.
        return frame().pack.advances.size() == before + 1 ? &frame().pack.advances.back() : nullptr;
    }

    // Opens the advance's page with a click on its row of the register.
    AccountableDetailScreen *openRow(qint64 id)
    {
        const QString key = QStringLiteral("acc-row-") + QString::number(id);
        // The row of a new advance can appear some time after the form has closed, since the
        // register has to load it first.
        EXPECT_TRUE(waitUntil([this, &key] { return screen->findChild<QWidget *>(key) != nullptr; })) << "row shown";
        settle();
        // Searched for again after settling, because the widget seen during the wait may have been
        // replaced by a reload.
        QWidget *row = screen->findChild<QWidget *>(key);
        if (!row)
            return nullptr;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
        AccountableDetailScreen *detail = nullptr;
        // The page counts as open once it exists, has its data and is visible; a check made
        // earlier could read an empty page.
        EXPECT_TRUE(waitUntil([this, &detail] {
            detail = stack->findChild<AccountableDetailScreen *>();
            return detail && detail->view()->hasData() && detail->isVisible();
        }));
        settle();
        return detail;
    }

    // Waits until the page shows a balance tile with `label` and `amount`.
    static bool showsBalance(AccountableDetailScreen *detail, const QString &label, const Money &amount)
    {
        // Label and amount are tested in one poll, so a state with the new amount under the old
        // label does not pass. The tile is found anew each time, because a reload may rebuild it.
        // Its amount carries no minus: a balance of -200 000 is expected as 200 000 under the
        // label for money owed to the employee.
        return waitUntil([&] {
            auto *tile = detail->findChild<StatTile *>(QStringLiteral("acc-balance"));
            if (!tile || !tile->amountText() || tile->amountText()->money() != amount)
                return false;
            auto *labelLine = tile->findChild<TextLine *>(QStringLiteral("stat-label"));
            return labelLine && labelLine->text() == label;
        });
    }

    // Lists the offered actions in the fixed order of the keys below, not in layout order, so
    // tests can compare whole lists. A hidden button counts the same as a missing one.
    static QStringList actions(AccountableDetailScreen *detail)
    {
        QStringList out;
        for (const char *key : {"acc-reimburse", "acc-return", "acc-report"})
            if (auto *b = detail->findChild<QAbstractButton *>(QString::fromLatin1(key)); b && b->isVisible())
                out << QString::fromLatin1(key);
        return out;
    }

    // A missing line gives an empty string, so the comparison fails with a readable message
    // instead of a crash.
    static QString formula(AccountableDetailScreen *detail)
    {
        auto *line = detail->findChild<PlainLabel *>(QStringLiteral("acc-formula"));
        return line ? line->text() : QString();
    }

    // Takes whole soʻm. The balance is passed in, not worked out here, so each test states it:
    // issued less reported less returned, as in 1 000 000 - 1 200 000 - 0 = -200 000.
    static QString expectedFormula(qint64 issued, qint64 reported, qint64 returned, qint64 balance)
    {
        return orv::tr("f2g.acc.formula", {{"amount", Fmt::som(Money::som(issued))},
                                           {"reported", Fmt::som(Money::som(reported))},
                                           {"returned", Fmt::som(Money::som(returned))},
                                           {"balance", Fmt::som(Money::som(balance), true)}});
    }

    // Picks the first entry as a user would. The assertion inside leaves just this helper, so the
    // calling test carries on after a failure.
    static void chooseFirst(QWidget *root, const QString &key)
    {
        auto *select = root->findChild<SelectFieldBase *>(key);
        ASSERT_NE(select, nullptr) << key.toStdString();
        select->setCurrentIndex(0);
        // Sent by hand so that whatever listens for a user's choice runs; setting the index from
        // code does not stand for a choice.
        Q_EMIT select->activated(0);
        settle();
    }

    AccountableScreen *screen = nullptr;
};

} // namespace

// Follows one balance through three states: a debt of 1 000 000, then -200 000 after receipts of 1
// 200 000, then zero after the reimbursement. The label, tone, state pill and offered actions must
// change with it.
TEST_F(AccountableFlow, GivenReportedBeyondItsAmountAndReimbursed)
{
    const DemoAccountable *given = give(505, QStringLiteral("1 000 000"), QStringLiteral("Xizmat safari"));
    ASSERT_NE(given, nullptr);
    // Copied out now, because the pointer leads into the server's data, which the later steps
    // change.
    const qint64 id = given->id;
    const AccountRef account = given->account;
    EXPECT_EQ(given->amount, Money::som(1000000));
    EXPECT_EQ(given->purpose, u"Xizmat safari");
    // The date is the form's own default: give() fills in the employee, amount and purpose and
    // leaves the due date alone.
    EXPECT_EQ(given->dueDate, QDateTime(QDate(2026, 3, 25), QTime(0, 0))) << "a week from today";
    EXPECT_EQ(toastText(), orv::tr("f2g.acc.given", {{"name", ledger().employee(505)->name},
                                                     {"sum", Fmt::som(Money::som(1000000))}}));
    // Measured after the advance has left the account, so later differences come from the report
    // and the reimbursement alone.
    const Money boxAfterGive = ledger().balanceOf(orv::test::raw(), account);

    AccountableDetailScreen *detail = openRow(id);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(showsBalance(detail, orv::tr("f2g.acc.debt"), Money::som(1000000)));
    // With a positive balance the employee can return money or report receipts; reimbursing is not
    // offered until the balance turns negative.
    EXPECT_EQ(actions(detail), (QStringList{"acc-return", "acc-report"}));
    EXPECT_EQ(formula(detail), expectedFormula(1000000, 0, 0, 1000000));
    EXPECT_NE(detail->findChild<QWidget *>(QStringLiteral("acc-no-receipts")), nullptr);

    // Two receipts of 600 000 against a debt of 1 000 000: the form warns, and sends them unchanged.
    click(detail, QStringLiteral("acc-report"));
    PackForm *f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->findChild<QAbstractButton *>(QStringLiteral("acc-remove-0"))->isEnabled()) << "one row stays";
    chooseFirst(f, QStringLiteral("acc-cat-0"));
    type(f, QStringLiteral("acc-amount-0"), QStringLiteral("600 000"));
    click(f, QStringLiteral("acc-add-receipt"));
    chooseFirst(f, QStringLiteral("acc-cat-1"));
    // The second receipt has a category but no amount yet, so the banner shows dashes for both the
    // sum and the balance after, instead of a total of the first row alone.
    auto *blank = f->findChild<InfoBanner *>(QStringLiteral("acc-report-after"));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->text(), orv::tr("f2g.acc.reportSum", {{"sum", QStringLiteral("—")}, {"after", QStringLiteral("—")}}));
    type(f, QStringLiteral("acc-amount-1"), QStringLiteral("600 000"));
    // Looked up again, since the banner may be rebuilt when an amount changes. It now works from 1
    // 000 000 - 1 200 000 = -200 000 and, unlike the balance tile, shows the minus.
    auto *after = f->findChild<InfoBanner *>(QStringLiteral("acc-report-after"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->tone(), Tone::Violet);
    EXPECT_TRUE(after->text().contains(Fmt::som(Money::som(-200000)))) << after->text().toStdString();
    EXPECT_TRUE(after->text().endsWith(orv::tr("f2g.acc.owesEmployeeHint")));
    click(f, QStringLiteral("acc-report-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
    EXPECT_EQ(toastText(), orv::tr("f2g.acc.reportedToast"));
    EXPECT_TRUE(showsBalance(detail, orv::tr("f2g.acc.owesEmployee"), Money::som(200000)));
    EXPECT_EQ(detail->findChild<StatTile *>(QStringLiteral("acc-balance"))->tone(), Tone::Violet);
    EXPECT_EQ(actions(detail), QStringList{"acc-reimburse"});
    EXPECT_EQ(formula(detail), expectedFormula(1000000, 1200000, 0, -200000));
    EXPECT_EQ(detail->findChild<StatusPill *>(QStringLiteral("acc-state"))->label(), orv::tr("f2g.acc.owesEmployee"));
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), account), boxAfterGive) << "a report moves no money";

    // The reimbursement is prefilled with what is owed and refuses more.
    click(detail, QStringLiteral("acc-reimburse"));
    // The report form has closed, so its pointer must not be used any more; this is the new
    // dialog.
    f = form();
    ASSERT_NE(f, nullptr);
    auto *amount = f->findChild<MoneyField *>(QStringLiteral("acc-money-amount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(MoneyInputFormatter::parse(amount->text()), Money::som(200000));
    // One soʻm over the 200 000 owed, the smallest whole excess. The form must stay open, name the
    // limit under the field and leave the account untouched.
    type(f, QStringLiteral("acc-money-amount"), QStringLiteral("200 001"));
    click(f, QStringLiteral("acc-reimburse-submit"));
    const QString exceeds = orv::tr("f2g.acc.returnExceeds", {{"max", Fmt::som(Money::som(200000))}});
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-money-amount")), exceeds);
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), account), boxAfterGive);
    type(f, QStringLiteral("acc-money-amount"), QStringLiteral("200 000"));
    click(f, QStringLiteral("acc-reimburse-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
    EXPECT_EQ(toastText(), orv::tr("f2g.acc.reimbursedToast"));
    // At zero the label goes back to the one for debt, with the success tone. Money() is a zero
    // amount.
    EXPECT_TRUE(showsBalance(detail, orv::tr("f2g.acc.debt"), Money()));
    EXPECT_EQ(detail->findChild<StatTile *>(QStringLiteral("acc-balance"))->tone(), Tone::Success);
    EXPECT_TRUE(actions(detail).isEmpty()) << "a balance of zero offers nothing";
    EXPECT_EQ(detail->findChild<StatusPill *>(QStringLiteral("acc-state"))->label(), orv::tr("f2g.acc.closed"));
    // The account was not chosen in the form, so this also shows that the reimbursement is paid by
    // default from the account the advance came from.
    EXPECT_EQ(boxAfterGive - ledger().balanceOf(orv::test::raw(), account), Money::som(200000));
    EXPECT_NE(detail->findChild<QWidget *>(QStringLiteral("acc-moves")), nullptr);
}

// The simple path: 500 000 given and the same sum returned, with no receipts, which closes the
// advance at 500 000 - 0 - 500 000 = 0.
TEST_F(AccountableFlow, GivenAndReturnedWhole)
{
    const DemoAccountable *given = give(509, QStringLiteral("500 000"), QStringLiteral("Ombor uchun xarid"));
    ASSERT_NE(given, nullptr);
    const AccountRef account = given->account;
    const qint64 id = given->id;
    const Money boxAfterGive = ledger().balanceOf(orv::test::raw(), account);

    AccountableDetailScreen *detail = openRow(id);
    ASSERT_NE(detail, nullptr);
    click(detail, QStringLiteral("acc-return"));
    PackForm *f = form();
    ASSERT_NE(f, nullptr);
    // The return form comes prefilled with the whole debt, so submitting it unchanged closes the
    // advance.
    EXPECT_EQ(MoneyInputFormatter::parse(f->findChild<MoneyField *>(QStringLiteral("acc-money-amount"))->text()),
              Money::som(500000));
    // The picker has to be there, but its choice is left as it stands; the balance check below
    // depends on that default being the original account.
    auto *picker = f->findChild<AccountPicker *>(QStringLiteral("acc-money-account"));
    ASSERT_NE(picker, nullptr);
    click(f, QStringLiteral("acc-return-submit"));
    ASSERT_TRUE(waitUntil([] { return visibleDialog<PackForm>() == nullptr; })) << f->errorText().toStdString();
    EXPECT_EQ(toastText(), orv::tr("f2g.acc.returnedToast"));
    EXPECT_TRUE(showsBalance(detail, orv::tr("f2g.acc.debt"), Money()));
    EXPECT_EQ(formula(detail), expectedFormula(500000, 0, 500000, 0));
    EXPECT_TRUE(actions(detail).isEmpty());
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), account) - boxAfterGive, Money::som(500000)) << "back into the account it left";
    // Fetched by id again instead of reusing the pointer from give(), which may no longer match
    // the server's data.
    const DemoAccountable *kept = frame().pack.advance(id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->returned, Money::som(500000));
    // Two entries are expected in the history once the money is back, with the return as the
    // latest one.
    ASSERT_EQ(kept->moves.size(), 2u);
    EXPECT_EQ(kept->moves.back().kind, u"return");

    // Closing the page reloads the register, which now shows the advance closed.
    ASSERT_TRUE(closePage(detail));
    const QString pill = QStringLiteral("acc-status-") + QString::number(id);
    // The register reloads on its own time after the page closes, so its pill is polled, not read
    // once.
    ASSERT_TRUE(waitUntil([this, &pill] {
        auto *p = screen->findChild<StatusPill *>(pill);
        return p && p->label() == orv::tr("f2g.acc.closed");
    }));
}

// Voiding a receipt asks for a reason, takes the receipt out of the report and raises the debt by its
// amount; the voided row keeps its reason and offers no second void.
TEST_F(AccountableFlow, AVoidedReceiptRaisesTheDebt)
{
    // An advance from the demo data with a single receipt. The debt is 180 000 before the void and
    // 600 000 after it, so the receipt stands for 420 000 and the whole issued sum is owed again.
    const DemoAccountable &goods = frame().pack.advances[1];
    ASSERT_EQ(goods.items.size(), 1u);
    const qint64 itemId = *goods.items.front().id;
    AccountableDetailScreen *detail = openRow(goods.id);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(showsBalance(detail, orv::tr("f2g.acc.debt"), Money::som(180000)));
    EXPECT_EQ(detail->findChild<StatusPill *>(QStringLiteral("acc-state"))->label(), orv::tr("f2g.acc.overdue"));
    auto *files = detail->findChild<AttachmentsPanel *>(QStringLiteral("acc-attachments"));
    ASSERT_NE(files, nullptr) << "attachments are on for the accountant";
    // The panel must be tied to this advance by both kind and id, or its files would belong to
    // another record.
    EXPECT_EQ(files->owner(), (AttachmentOwner{QStringLiteral("accountable"), goods.id}));

    const QString voidKey = QStringLiteral("acc-void-") + QString::number(itemId);
    click(detail, voidKey);
    giveReason(QStringLiteral("Chek boshqa xaridga tegishli"));
    EXPECT_TRUE(showsBalance(detail, orv::tr("f2g.acc.debt"), Money::som(600000)));
    EXPECT_EQ(toastText(), orv::tr("f2g.acc.voided"));
    // The receipt stays in the advance, marked as voided, while the reported sum in the formula
    // drops to zero.
    EXPECT_TRUE(frame().pack.advance(goods.id)->items.front().voided());
    EXPECT_EQ(formula(detail), expectedFormula(600000, 0, 0, 600000));
    EXPECT_EQ(detail->findChild<QAbstractButton *>(voidKey), nullptr) << "no second void";
    auto *row = detail->findChild<QWidget *>(QStringLiteral("acc-item-") + QString::number(itemId));
    ASSERT_NE(row, nullptr);
    bool reasonShown = false;
    // The reason closes one of the row's lines after a dash. Matching the end leaves the text
    // before it free, and any one matching line is enough.
    for (TextLine *line : row->findChildren<TextLine *>())
        reasonShown = reasonShown || line->text().endsWith(QStringLiteral(" — Chek boshqa xaridga tegishli"));
    EXPECT_TRUE(reasonShown);
}

// Amounts of nothing or less, a purpose too short, texts over the server's limit: each is named under
// its field, nothing reaches the server and no money moves.
TEST_F(AccountableFlow, BadInputStaysInTheGiveForm)
{
    // The demo data already holds advances, so the check at the end compares with these counts,
    // not with zero.
    const std::size_t advances = frame().pack.advances.size();
    const std::size_t records = ledger().records(orv::test::raw()).size();
    click(screen, QStringLiteral("acc-give"));
    PackForm *f = form();
    ASSERT_NE(f, nullptr);
    // Sent empty first to see the missing employee named. The employee is then filled in, so that
    // each case below has a single fault left.
    click(f, QStringLiteral("acc-give-submit"));
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-employee")), orv::tr("f2g.acc.employeeRequired"));
    pickCounterparty(f, QStringLiteral("acc-employee"), ledger().employee(505)->name, 505);

    const QString tooLong = orv::tr("f2g.ops.tooLong", {{"max", QStringLiteral("500")}});
    // One wrong field for each case, which is why the form's banner and the field's own error must
    // carry the same message.
    struct Case
    {
        QString amount;
        QString purpose;
        QString comment;
        QString field;
        QString message;
    };
    // The long texts have 501 characters, one past the limit of 500 named in the message. The
    // short purpose is two letters and two spaces: four characters, and still refused.
    const std::vector<Case> cases{
        {QString(), QStringLiteral("Safar"), QString(), QStringLiteral("acc-amount"), orv::tr("form.amount.positive")},
        {QStringLiteral("0"), QStringLiteral("Safar"), QString(), QStringLiteral("acc-amount"),
         orv::tr("form.amount.positive")},
        {QStringLiteral("100"), QStringLiteral("ab  "), QString(), QStringLiteral("acc-purpose"),
         orv::tr("f2g.acc.purposeRequired")},
        {QStringLiteral("100"), QString(501, u'p'), QString(), QStringLiteral("acc-purpose"), tooLong},
        {QStringLiteral("100"), QStringLiteral("Safar"), QString(501, u'c'), QStringLiteral("acc-comment"), tooLong},
    };
    // The same form serves all cases; each round overwrites the three fields, so nothing is left
    // over from the round before.
    for (const Case &c : cases) {
        type(f, QStringLiteral("acc-amount"), c.amount);
        type(f, QStringLiteral("acc-purpose"), c.purpose);
        type(f, QStringLiteral("acc-comment"), c.comment);
        click(f, QStringLiteral("acc-give-submit"));
        EXPECT_EQ(f->errorText(), c.message) << c.amount.toStdString() << " " << c.purpose.size();
        EXPECT_EQ(fieldError(f, c.field), c.message) << c.amount.toStdString() << " " << c.purpose.size();
        // Checked in each round, since a write started by one case could be hidden by the next.
        EXPECT_FALSE(testKeyOf(f->keyedWrite())) << "nothing was sent";
    }
    EXPECT_EQ(frame().pack.advances.size(), advances);
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    // Equal counts would miss a change to an existing advance, so the event list must be empty as
    // well.
    EXPECT_TRUE(frame().pack.events.empty());
}

// Three fields are wrong at the same time: no employee, no amount and a purpose of two letters.
// Validation must not stop at the first fault, or the user would learn of them one submit at a
// time.
TEST_F(AccountableFlow, EveryProblemShowsAtOnceAndGoesWhenItsFieldChanges)
{
    click(screen, QStringLiteral("acc-give"));
    PackForm *f = form();
    ASSERT_NE(f, nullptr);
    type(f, QStringLiteral("acc-purpose"), QStringLiteral("ab"));
    click(f, QStringLiteral("acc-give-submit"));
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-employee")), orv::tr("f2g.acc.employeeRequired"));
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-amount")), orv::tr("form.amount.positive"));
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-purpose")), orv::tr("f2g.acc.purposeRequired"));
    EXPECT_EQ(f->errorText(), orv::tr("f2g.acc.employeeRequired")) << "the banner leads with the first";
    EXPECT_FALSE(testKeyOf(f->keyedWrite())) << "nothing was sent";

    // A corrected field loses its message at once; the others keep theirs until they change.
    type(f, QStringLiteral("acc-amount"), QStringLiteral("100"));
    // The message is gone without another submit: editing the field clears it, and the other two
    // remain because their fields were not touched.
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-amount")), QString());
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-purpose")), orv::tr("f2g.acc.purposeRequired"));
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-employee")), orv::tr("f2g.acc.employeeRequired"));
    type(f, QStringLiteral("acc-purpose"), QStringLiteral("Safar"));
    EXPECT_EQ(fieldError(f, QStringLiteral("acc-purpose")), QString());
}

} // namespace accountable_flow_test
