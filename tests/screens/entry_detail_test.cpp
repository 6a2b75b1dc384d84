/*
 * Checks the detail page of one money entry: which corrections it offers, what each of them sends
 * to the server and what the page reports when it is left. The rules that need no page, such as
 * DetailActions::of and editRequestAmount, are tested on plain values. For the rest, DetailTest
 * answers the request for entry 5 from its `record` field, so a test sets `record` before open()
 * pushes the page. A correction that goes through makes the page read the entry again, which
 * `loads` counts, and leave() pops the page and returns whether anything changed. Handlers
 * scripted in the tests collect the bodies and idempotency keys.
 */
#include "api/models/capabilities.h"
#include "api/models/money_record.h"
#include "cashbook_fixture.h"
#include "tiny_pdf.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "screens/money/entry_detail.h"
#include "screens/money/entry_detail_refund.h"
#include "widgets/async_view.h"
#include "widgets/fields/money_field.h"
#include "widgets/info_banner.h"
#include "widgets/key_value.h"
#include "widgets/reason_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>

#include <sys/stat.h>

namespace entry_detail_test {

using namespace orv;
using namespace orv::test;
using namespace std::chrono_literals;

// Gives capabilities with one feature and one flag in it, every other feature being absent. That
// is not the same as an empty Capabilities, which restricts nothing in the cases below: once some
// features are published, a missing payroll one hides the voiding of an advance.
Capabilities capsWith(const char *feature, const char *flag, bool value)
{
    Capabilities c;
    Feature f;
    f.enabled = true;
    f.flags.insert(QString::fromLatin1(flag), value);
    c.features.insert(QString::fromLatin1(feature), f);
    return c;
}

// The director's switches as the demo publishes them: corrections, the pay amounts, no posting.
Capabilities director()
{
    // Under these switches a customer payment keeps refund and storno, while choosing a method,
    // asking for a change and voiding an advance all disappear. The cases named after a director
    // below hold this.
    return Capabilities::fromJson(Json::parse(R"({"features": {
        "money": {"enabled": true, "can_create": false, "can_reverse": true, "can_refund": true},
        "payroll": {"enabled": true, "amounts": true, "can_pay": false}}})"));
}

// The record stays raw JSON and is parsed in the loop, so each case also passes through
// MoneyRecord::fromJson. `shown` is compared as a list and has to follow the order in which
// shownOf() writes its names.
struct ActionCase
{
    const char *name;
    Json record;
    Capabilities caps;
    QStringList shown;
};

// Turns the flags into names in a fixed order: method, refund, storno, void, delete, edit. An
// action added to DetailActions needs a line here as well, or no case would notice it.
QStringList shownOf(const DetailActions &a)
{
    QStringList out;
    if (a.setMethod)
        out << QStringLiteral("method");
    if (a.refund)
        out << QStringLiteral("refund");
    if (a.storno)
        out << QStringLiteral("storno");
    if (a.voidAdvance)
        out << QStringLiteral("void");
    if (a.askDelete)
        out << QStringLiteral("delete");
    if (a.askEdit)
        out << QStringLiteral("edit");
    return out;
}

TEST(DetailActions, WhichCorrectionsShowForWhichEntryAndUser)
{
    // The link is what makes an advance voidable: with it the case expects "void", without it only
    // "delete" remains. Neither form offers a storno.
    const Json advanceLink = Json::parse(R"({"links": {"salary_advance_id": 9}})");
    const Json kelda = Json::parse(R"({"source": "kelda"})");
    // Refund appears only for a customer payment, and editing only for the entry whose source is
    // "kelda". A reversed entry offers nothing more. A pending change request takes away the
    // second request but leaves the storno. Each switch turned off removes its own action and no
    // other.
    const std::vector<ActionCase> cases{
        {"posted customer payment", moneyJson(1, "customer_in", "in", "100.00"), Capabilities(),
         {"refund", "storno", "delete"}},
        {"from the warehouse app", moneyJson(1, "customer_in", "in", "100.00", kelda), Capabilities(),
         {"refund", "storno", "delete", "edit"}},
        {"advance with its link", moneyJson(1, "advance_out", "out", "100.00", advanceLink), Capabilities(),
         {"void", "delete"}},
        {"advance without a link", moneyJson(1, "advance_out", "out", "100.00"), Capabilities(), {"delete"}},
        {"opening balance", moneyJson(1, "opening_balance", "in", "100.00"), Capabilities(), {"delete"}},
        {"a referral reward's payment",
         moneyJson(1, "other_out", "out", "100.00", Json::parse(R"({"links": {"referral_reward_id": 2}})")),
         Capabilities(), {"delete"}},
        {"reversed entry", moneyJson(1, "customer_in", "in", "100.00", Json::parse(R"({"status": "reversed"})")),
         Capabilities(), {}},
        {"pending request",
         moneyJson(1, "supplier_out", "out", "100.00", Json::parse(R"({"change_request": {"action": "delete"}})")),
         Capabilities(), {"storno"}},
        {"no method chosen", moneyJson(1, "other_out", "out", "100.00", Json::parse(R"({"method": "unset"})")),
         Capabilities(), {"method", "storno", "delete"}},
        // With features, a missing flag of payroll amounts hides voiding while storno stays allowed.
        {"features without payroll amounts", moneyJson(1, "advance_out", "out", "100.00", advanceLink),
         capsWith("money", "bank_out", true), {"delete"}},
        {"payroll amounts on", moneyJson(1, "advance_out", "out", "100.00", advanceLink),
         capsWith("payroll", "amounts", true), {"void", "delete"}},
        {"storno switched off", moneyJson(1, "supplier_out", "out", "100.00"), capsWith("money", "can_reverse", false),
         {"delete"}},
        {"refund switched off", moneyJson(1, "customer_in", "in", "100.00"), capsWith("money", "can_refund", false),
         {"storno", "delete"}},
        // A director corrects entries but posts nothing: no method, no change request, no advance voided.
        {"a director's customer payment", moneyJson(1, "customer_in", "in", "100.00"), director(), {"refund", "storno"}},
        {"a director's advance", moneyJson(1, "advance_out", "out", "100.00", advanceLink), director(), {}},
        {"a director's entry without a method",
         moneyJson(1, "other_out", "out", "100.00", Json::parse(R"({"method": "unset"})")), director(), {"storno"}},
    };
    for (const ActionCase &c : cases)
        EXPECT_EQ(shownOf(DetailActions::of(MoneyRecord::fromJson(c.record), c.caps)), c.shown) << c.name;
}

TEST(EditRequestAmount, ReadsLikeEveryAmountField)
{
    // Spaces group the digits and the comma marks the fraction: "1 500,50" is 1500.50, or 150050
    // in minor units. Zero is readable as a number but is no valid amount, so it gives nullopt
    // just as letters do.
    EXPECT_EQ(editRequestAmount(QStringLiteral("1 500,50")), Money::fromMinor(150050));
    EXPECT_EQ(editRequestAmount(QStringLiteral("1 500 000")), Money::som(1500000));
    EXPECT_EQ(editRequestAmount(QStringLiteral("0")), std::nullopt);
    EXPECT_EQ(editRequestAmount(QStringLiteral("abc")), std::nullopt);
}

class DetailTest : public CashbookTest
{
protected:
    void SetUp() override
    {
        CashbookTest::SetUp();
        // The handler reads `record` at the moment of each request, not when it is set up, so a
        // test may change the entry after SetUp() and before open().
        s.server.on(QStringLiteral("GET /v1/accounting/money/5"), [this](const HttpRequest &) {
            ++loads;
            return ShellApi::data(record);
        });
    }

    // The detail page pushed over a root page; its result is kept in `result`.
    MoneyDetailScreen *open()
    {
        // A bare root page lies underneath so that the detail page can be popped. The page counts
        // as open once its record has arrived, since the buttons depend on it.
        showRoot(new QWidget);
        auto *page = new MoneyDetailScreen(s.services, 5);
        // The task ends when the page is popped and carries its result. emplace() replaces the
        // task of an earlier open(), which lets a loop open one page after another.
        task.emplace(pushPage<bool>(stack->root(), QStringLiteral("detail"), page));
        EXPECT_TRUE(waitUntil([&] { return page->record() != nullptr; }));
        settle();
        return page;
    }

    // Returns null when the page has no such button, and the tests use that to check that an
    // action is absent.
    Btn *button(MoneyDetailScreen *page, const char *key)
    {
        return page->findChild<Btn *>(QString::fromLatin1(key));
    }

    // Pops the page and waits for its result: true when something was changed, false when it was
    // only looked at. The task is moved out, so this can be called once for each open().
    std::optional<bool> leave(MoneyDetailScreen *)
    {
        stack->maybePop();
        return awaitTask(std::move(*task));
    }

    // Answers the reason dialog with `text`; returns whether it closed.
    bool answerReason(const QString &text)
    {
        // The dialog may be deleted while events are handled after the click, so it is held by a
        // QPointer. A null pointer or a hidden dialog both mean closed; a refused reason leaves it
        // visible and gives false, as does a dialog that never came.
        QPointer<ReasonDialog> d = waitDialog<ReasonDialog>();
        if (!d)
            return false;
        d->field()->setPlainText(text);
        d->findChild<Btn *>(QStringLiteral("dialog-confirm"))->click();
        settle();
        return !d || !d->isVisible();
    }

    Json record = moneyJson(5, "customer_in", "in", "150000.00",
                            Json::parse(R"({"counterparty": {"type": "customer", "id": 3, "name": "Karim aka"}})"));
    // Stands at 1 once the page is open and at 2 after a correction has made it read the entry
    // again.
    int loads = 0;
    std::optional<QCoro::Task<std::optional<bool>>> task;
};

TEST_F(DetailTest, APostedCustomerPaymentShowsItsCorrections)
{
    MoneyDetailScreen *page = open();
    // Editing is missing because this entry has no "kelda" source, and voiding because it is not
    // an advance.
    const QStringList keys = buttonKeys(page);
    for (const char *k : {"money-refund", "money-storno", "receipt-pdf", "ec-ask-delete"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(k))) << k;
    EXPECT_FALSE(keys.contains(QStringLiteral("ec-ask-edit")));
    EXPECT_FALSE(keys.contains(QStringLiteral("advance-void")));
    // Four cells a row on a wide page, two on a narrow one.
    const auto rowsOfCells = [page] {
        // Cells of one row share their y, so the number of different values is the number of rows.
        // Eight cells make 8 / 4 = 2 rows on the wide page and 8 / 2 = 4 on the narrow one.
        QSet<int> tops;
        for (KeyValue *kv : page->findChild<QWidget *>(QStringLiteral("detail-grid"))->findChildren<KeyValue *>())
            tops.insert(kv->y());
        return tops.size();
    };
    EXPECT_EQ(rowsOfCells(), 2);
    window.resize(760, 900);
    settle();
    EXPECT_EQ(rowsOfCells(), 4);
    // Looking at the entry and resizing the window is no change, so the page that opened it need
    // not load again.
    EXPECT_EQ(leave(page), false);
}

TEST_F(DetailTest, StornoNeedsFiveCharactersAndSendsANewKeyEachTime)
{
    QStringList keys;
    s.server.on(QStringLiteral("POST /v1/accounting/money/5/storno"), [&](const HttpRequest &r) {
        keys << FakeTransport::header(r, "Idempotency-Key");
        // Only the first request is compared with its text, because the second storno is sent with
        // another reason.
        if (keys.size() == 1) {
            EXPECT_EQ(FakeTransport::jsonBody(r)["reason"], "xato kiritildi");
        }
        Json answer = moneyJson(6, "customer_in", "in", "-150000.00");
        answer["number"] = "KO-6";
        return ShellApi::data(answer);
    });
    MoneyDetailScreen *page = open();
    button(page, "money-storno")->click();
    // Seven characters are typed but four remain without the surrounding spaces, so the reason is
    // refused and the same dialog stays open with its error line.
    EXPECT_FALSE(answerReason(QStringLiteral("  abcd ")));
    auto *d = openDialog<ReasonDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->errorLine()->text(), orv::tr("c.err.REASON_REQUIRED"));
    d->field()->setPlainText(QStringLiteral("xato kiritildi"));
    d->findChild<Btn *>(QStringLiteral("dialog-confirm"))->click();
    // Three things have to be true together: the request was sent, the page is free again and the
    // entry was read a second time. Clicking earlier could meet a page that is still busy.
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 1 && !page->isBusy() && loads == 2; }));
    EXPECT_EQ(toastText(), orv::tr("storno.done", {{"number", QStringLiteral("KO-6")}}));
    button(page, "money-storno")->click();
    ASSERT_TRUE(answerReason(QStringLiteral("yana bir marta")));
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 2 && !page->isBusy(); }));
    // Each confirmed storno is an operation of its own. Under a repeated key a server may treat
    // the second one as a resend of the first and book nothing.
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(leave(page), true);
}

// Any entry of a transfer reverses the whole transfer on the server: the dialog says so, and a plain
// entry's dialog keeps its own words.
TEST_F(DetailTest, AStornoOfATransferEntrySaysTheWholeTransferIsReversed)
{
    // Compares whole label texts, so a label that merely contains the expected words does not
    // count.
    const auto dialogSays = [](const QString &text) {
        ReasonDialog *d = openDialog<ReasonDialog>();
        if (!d)
            return false;
        for (const QLabel *label : d->findChildren<QLabel *>())
            if (label->text() == text)
                return true;
        return false;
    };
    // The fee case shows that the transfer's link decides and not the operation type: a bank fee
    // that carries transfer_group_id gets the transfer's words too.
    const struct
    {
        const char *what;
        Json record;
        const char *text;
    } cases[] = {
        {"a transfer's money out",
         moneyJson(5, "transfer_out", "out", "1000000.00", Json::parse(R"({"links": {"transfer_group_id": "tg-1"}})")),
         "storno.transferText"},
        {"a transfer's fee",
         moneyJson(5, "bank_fee_out", "out", "2000.00", Json::parse(R"({"links": {"transfer_group_id": "tg-1"}})")),
         "storno.transferText"},
        {"a customer payment", moneyJson(5, "customer_in", "in", "150000.00"), "storno.text"},
    };
    for (const auto &c : cases) {
        record = c.record;
        MoneyDetailScreen *page = open();
        ASSERT_TRUE(button(page, "money-storno")) << c.what;
        button(page, "money-storno")->click();
        ASSERT_TRUE(waitUntil([&] { return openDialog<ReasonDialog>() != nullptr; })) << c.what;
        EXPECT_TRUE(dialogSays(orv::tr(c.text))) << c.what;
        // Rejecting the dialog sends nothing, hence the false from leave(). It has to be closed
        // before the page is popped and the next case opens its own.
        openDialog<ReasonDialog>()->reject();
        settle();
        EXPECT_EQ(leave(page), false) << c.what;
    }
}

TEST_F(DetailTest, AnAdvanceIsVoidedInsteadOfReversed)
{
    record = moneyJson(5, "advance_out", "out", "500000.00", Json::parse(R"({"links": {"salary_advance_id": 9}})"));
    QString body;
    // The call goes to the payroll route under the advance's own id, 9 from the link, and not
    // under the entry's id 5. It too has to carry an idempotency key.
    s.server.on(QStringLiteral("POST /v1/accounting/payroll/advances/9/void"), [&](const HttpRequest &r) {
        body = QString::fromStdString(FakeTransport::jsonBody(r).dump());
        EXPECT_FALSE(FakeTransport::header(r, "Idempotency-Key").isEmpty());
        return ShellApi::data(Json::parse(R"({"id": 9, "status": "voided", "amount": "500000.00"})"));
    });
    MoneyDetailScreen *page = open();
    EXPECT_FALSE(button(page, "money-storno"));
    ASSERT_TRUE(button(page, "advance-void"));
    button(page, "advance-void")->click();
    ASSERT_TRUE(answerReason(QStringLiteral("notoʻgʻri xodim")));
    ASSERT_TRUE(waitUntil([&] { return !body.isEmpty() && !page->isBusy(); }));
    EXPECT_TRUE(body.contains(QStringLiteral("reason")));
    EXPECT_TRUE(page->changed());
}

TEST_F(DetailTest, RefundRetriesWithItsKeyAndANewOpeningMakesANewOne)
{
    QStringList keys;
    // Counts the answers still to be refused. The first call finds 1 and gets the 503, the next
    // finds 0 and goes through.
    int refusals = 1;
    s.server.on(QStringLiteral("POST /v1/accounting/refunds"), [&](const HttpRequest &r) {
        keys << FakeTransport::header(r, "Idempotency-Key");
        // A failed server: the refund may have been booked, so it goes again under its key.
        if (refusals-- > 0)
            return FakeReply::json(503, Json::parse(R"({"error": {"code": "UNAVAILABLE", "message": "Koʻp"}})"));
        return ShellApi::data(moneyJson(7, "customer_refund", "out", "1000.00"));
    });
    MoneyDetailScreen *page = open();
    button(page, "money-refund")->click();
    auto *d = waitDialog<RefundDialog>();
    ASSERT_TRUE(d);
    // A four-character reason is refused before anything is sent.
    d->reasonField()->setPlainText(QStringLiteral("abcd"));
    d->submit();
    EXPECT_EQ(d->errorText(), orv::tr("c.err.REASON_REQUIRED"));
    d->reasonField()->setPlainText(QStringLiteral("mijoz qaytardi"));
    d->submit();
    // After the failure the dialog stays open with an error and the amount is locked. A resend
    // under the same key must carry the same content, or the key would stand for two different
    // refunds.
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 1 && !d->isBusy(); }));
    EXPECT_FALSE(d->errorText().isEmpty());
    EXPECT_FALSE(d->amountField()->isEnabled()) << "what was sent stays as it was";
    d->submit();
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 2 && !d->isVisible(); }));
    // Equal keys let the server recognise the resend if the first attempt was booked after all, so
    // the customer is not refunded twice.
    EXPECT_EQ(keys[0], keys[1]);
    ASSERT_TRUE(waitUntil([&] { return page->changed() && loads == 2; }));
    EXPECT_EQ(toastText(), orv::tr("a.refund.done"));

    // The first refund is finished, so a newly opened dialog stands for another one and must not
    // reuse its key, even for the same entry.
    button(page, "money-refund")->click();
    auto *again = waitDialog<RefundDialog>();
    ASSERT_TRUE(again);
    again->reasonField()->setPlainText(QStringLiteral("yana qaytardi"));
    again->submit();
    ASSERT_TRUE(waitUntil([&] { return keys.size() == 3; }));
    EXPECT_NE(keys[2], keys[0]);
}

// A cash order is offered for cash that moved at a cash desk, of the kind the cash moved: a reversal of
// money in is a money-out order; a bank entry has its statement, not a cash order.
TEST_F(DetailTest, ACashOrderIsOfferedForCashAsItMoved)
{
    const Json bank =
        Json::parse(R"({"account": {"type": "bank", "id": 2, "name": "Hamkorbank"}, "method": "bank"})");
    // A reversal keeps the operation and direction of the entry it reverses and has a negative
    // amount. Direction alone would therefore offer the wrong order: "in" with -150000.00 is cash
    // going out.
    const Json reversal = Json::parse(R"({"status": "reversal"})");
    const struct
    {
        const char *name;
        Json record;
        const char *offered; // the button's text key; none when no order is offered
    } cases[] = {
        {"cash in", moneyJson(5, "customer_in", "in", "150000.00"), "a.detail.pko"},
        {"cash out", moneyJson(5, "supplier_out", "out", "150000.00"), "a.detail.rko"},
        {"the reversal of cash in", moneyJson(5, "customer_in", "in", "-150000.00", reversal),
         "a.detail.rko"},
        {"the reversal of cash out", moneyJson(5, "supplier_out", "out", "-150000.00", reversal),
         "a.detail.pko"},
        {"a bank inflow", moneyJson(5, "customer_in", "in", "150000.00", bank), nullptr},
        {"a bank outflow", moneyJson(5, "supplier_out", "out", "150000.00", bank), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        record = c.record;
        MoneyDetailScreen *page = open();
        Btn *order = button(page, "receipt-pdf");
        if (!c.offered) {
            // The button may be absent or just hidden; for the user both mean that no order is
            // offered.
            EXPECT_TRUE(!order || !order->isVisibleTo(page));
        } else {
            ASSERT_TRUE(order);
            EXPECT_EQ(order->text(), orv::tr(c.offered));
        }
        leave(page);
    }
    // The file name follows the movement in the same way: the reversal of money in takes the stem
    // for money out, although its direction still reads "in".
    MoneyRecord storno = MoneyRecord::fromJson(moneyJson(5, "customer_in", "in", "-150000.00", reversal));
    EXPECT_EQ(receiptFileName(storno), orv::tr("money.receipt.fileStem.out") + QStringLiteral("-KO-5.pdf"));
}

// The order of an entry is saved with the rights of what it holds: a cash desk's customer payment (and
// its reversal) with the umask's, a salary's for the owner alone.
TEST_F(DetailTest, TheCashOrderIsSavedAsAFileInDownloads)
{
    const QByteArray pdf = test::tinyPdf("kassa orderi");
    s.server.on(QStringLiteral("GET /v1/accounting/money/5/receipt.pdf"), [&](const HttpRequest &) {
        FakeReply r;
        r.status = 200;
        r.headers.set("Content-Type", QStringLiteral("application/pdf"));
        r.body = pdf;
        return r;
    });
    const Json customer =
        Json::parse(R"({"counterparty": {"type": "customer", "id": 3, "name": "Karim aka"}})");
    Json reversal = customer;
    reversal["status"] = "reversal";
    const Json employee = Json::parse(R"({"counterparty": {"type": "employee", "id": 9, "name": "Aziz"}})");
    const struct
    {
        const char *name;
        Json record;
        const char *file;
        bool ownerOnly;
    } cases[] = {
        // A money-in order, named in the interface language.
        {"a cash desk's customer payment", moneyJson(5, "customer_in", "in", "150000.00", customer),
         "kirim-orderi-KO-5.pdf", false},
        {"the reversal of a payment", moneyJson(5, "customer_in", "in", "-150000.00", reversal),
         "chiqim-orderi-KO-5.pdf", false},
        {"a salary", moneyJson(5, "salary_out", "out", "150000.00", employee), "chiqim-orderi-KO-5.pdf",
         true},
    };
    // The two masks tell the rules apart. Under 022 an ordinary order gets 0666 & ~022 = 0644 and
    // a salary's 0600; under 077 both end at 0600, so the mask is respected and never widened.
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        // The umask belongs to the whole process and acts when a file is created, so it is set
        // before the page saves anything, and the old value is kept to be put back.
        const mode_t old = ::umask(mask);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mask == 022 ? " under umask 022" : " under umask 077"));
            record = c.record;
            const QString path = QDir(platform.downloadsFolder()).filePath(QString::fromLatin1(c.file));
            // Two of the cases use the same file name, and both masks go through all of them. A
            // file left from an earlier pass could keep its old rights and hide what this save
            // does.
            QFile::remove(path);
            MoneyDetailScreen *page = open();
            bool done = false;
            // The signal is connected before the click, so a save that ends at once is not missed.
            // Waiting for it means that the file is complete when it is read.
            QObject::connect(page, &MoneyDetailScreen::actionFinished, page, [&] { done = true; });
            button(page, "receipt-pdf")->click();
            ASSERT_TRUE(waitUntil([&] { return done; }));
            QFile saved(path);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), pdf);
            struct stat st
            {
            };
            // lstat looks at the directory entry itself, so a symbolic link in that place would
            // not pass for the saved file.
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, (c.ownerOnly ? 0600u : 0666u) & ~mask);
            leave(page);
        }
        ::umask(old);
    }
}

// An order's file is named by its kind in the interface language, so the same order saved in two
// languages, or an inflow and an outflow of one number, never share a name.
TEST(CashOrderFiles, NamedByKindAndLanguage)
{
    MoneyRecord in;
    // A slash in the number would act as a folder separator in a path; the names below expect it
    // as an underscore, "KO_5".
    in.number = QStringLiteral("KO/5");
    in.direction = Direction::Inflow;
    // The copy differs in direction alone, so the two names can differ only because of the order's
    // kind.
    MoneyRecord out = in;
    out.direction = Direction::Outflow;
    const struct
    {
        AppLang lang;
        const char16_t *in;
        const char16_t *out;
    } cases[] = {
        {AppLang::Uz, u"kirim-orderi-KO_5.pdf", u"chiqim-orderi-KO_5.pdf"},
        {AppLang::Ru, u"приходный-ордер-KO_5.pdf", u"расходный-ордер-KO_5.pdf"},
        {AppLang::En, u"cash-receipt-order-KO_5.pdf", u"cash-payment-order-KO_5.pdf"},
    };
    for (const auto &c : cases) {
        // The language is set for one pass of the loop, and both names are made while it is in
        // force.
        test::LangGuard lang(c.lang);
        EXPECT_EQ(receiptFileName(in), QString::fromUtf16(c.in));
        EXPECT_EQ(receiptFileName(out), QString::fromUtf16(c.out));
    }
}

struct EditCase
{
    const char *name;
    QString amount;
    QString reason;
    std::optional<Json> payload; // none: nothing is sent
    // A text key, read only for the cases that send nothing.
    const char *error;
};

TEST_F(DetailTest, EditRequestsReadTheAmountAsAnAmountField)
{
    // The "kelda" source makes the edit button appear. The comment is filled in and left alone by
    // every case, so the exact match of the payload below also shows that an unchanged field is
    // not sent.
    record = moneyJson(5, "customer_in", "in", "150000.00", Json::parse(R"({"source": "kelda", "comment": "izoh"})"));
    std::vector<Json> sent;
    s.server.on(QStringLiteral("POST /v1/accounting/entry-changes"), [&](const HttpRequest &r) {
        sent.push_back(FakeTransport::jsonBody(r));
        return ShellApi::data(Json::object());
    });
    // Two characters are refused as a reason and three are enough, fewer than the five a storno
    // asks for. Each refused case has only one thing wrong, so the error shown can only belong to
    // that.
    const std::vector<EditCase> cases{
        {"short reason", QStringLiteral("1 500 000"), QStringLiteral("ab"), std::nullopt,
         "ec.reasonRequired"},
        {"no amount", QStringLiteral("0"), QStringLiteral("abc"), std::nullopt, "ec.amountInvalid"},
        {"decimal comma", QStringLiteral("1 500,50"), QStringLiteral("abc"),
         Json::parse(R"({"amount": 1500.5})"), ""},
        {"grouped whole", QStringLiteral("1 500 000"), QStringLiteral("sabab"),
         Json::parse(R"({"amount": 1500000})"), ""},
    };
    for (const EditCase &c : cases) {
        sent.clear();
        MoneyDetailScreen *page = open();
        button(page, "ec-ask-edit")->click();
        ASSERT_TRUE(page->findChild<QWidget *>(QStringLiteral("ec-panel"))) << c.name;
        auto *amount = page->findChild<QLineEdit *>(QStringLiteral("ec-amount"));
        ASSERT_TRUE(amount) << c.name;
        // The field opens with the entry's present amount, and "150000.00" is shown without its
        // empty fraction.
        EXPECT_EQ(amount->text(), QStringLiteral("150000")) << c.name;
        amount->setText(c.amount);
        // QLineEdit::setText() does not emit textEdited, which Qt keeps for typing, so the signal
        // is sent by hand to make the page treat the text as the user's.
        Q_EMIT amount->textEdited(c.amount);
        page->findChild<QPlainTextEdit *>(QStringLiteral("ec-reason"))->setPlainText(c.reason);
        page->sendRequest();
        if (!c.payload) {
            EXPECT_EQ(page->requestError(), orv::tr(c.error)) << c.name;
            // Lets pending events run first, so that a request sent in spite of the error would
            // have the chance to arrive and be seen.
            settle();
            EXPECT_TRUE(sent.empty()) << c.name;
        } else {
            ASSERT_TRUE(waitUntil([&] { return sent.size() == 1 && !page->isBusy(); })) << c.name;
            // The amount travels as a plain number in whole units, 1500.5 for "1 500,50", and not
            // as the 150050 minor units that Money holds.
            EXPECT_EQ(sent[0]["payload"], *c.payload) << c.name;
            EXPECT_EQ(sent[0]["entity_type"], "payments") << c.name;
            EXPECT_EQ(sent[0]["action"], "edit") << c.name;
            // A request that went through also clears the chosen action, so the same one is not
            // left ready to be sent again.
            EXPECT_FALSE(page->requestAction()) << c.name;
        }
        stack->popToRoot();
        settle();
    }
}

TEST_F(DetailTest, LeavingAfterAMethodChangeReportsAChange)
{
    record = moneyJson(5, "other_out", "out", "1000.00", Json::parse(R"({"method": "unset"})"));
    s.server.on(QStringLiteral("PATCH /v1/accounting/money/5/method"), [&](const HttpRequest &r) {
        EXPECT_EQ(FakeTransport::jsonBody(r)["method"], "card");
        // Unlike storno, voiding and refund, this call is expected without a key: setting the same
        // method a second time gives the same result.
        EXPECT_TRUE(FakeTransport::header(r, "Idempotency-Key").isEmpty());
        return ShellApi::data(moneyJson(5, "other_out", "out", "1000.00", Json::parse(R"({"method": "card"})")));
    });
    MoneyDetailScreen *page = open();
    button(page, "set-method-card")->click();
    ASSERT_TRUE(waitUntil([&] { return page->changed() && !page->isBusy(); }));
    // The method was changed in place, without a new entry being made, and the page below still
    // has to hear of it to refresh its list.
    EXPECT_EQ(leave(page), true);
}

TEST_F(DetailTest, AStornoQueuedForApprovalIsReportedAndChangesNothing)
{
    int posts = 0;
    s.server.on(QStringLiteral("POST /v1/accounting/money/5/storno"), [&](const HttpRequest &) {
        ++posts;
        // 202 means accepted but not carried out: the storno waits for approval 101 and the entry
        // is still as it was. It counts neither as a failure nor as a change, so the toast says
        // that it was sent and the page closes with false.
        return FakeReply::json(202, Json::parse(R"({"data": {"status": "pending_approval", "approval_id": 101,
                                                   "approval": {"id": 101, "kind": "money.storno"}}})"));
    });
    MoneyDetailScreen *page = open();
    button(page, "money-storno")->click();
    ASSERT_TRUE(answerReason(QStringLiteral("xato kiritildi")));
    ASSERT_TRUE(waitUntil([&] { return posts == 1 && !page->isBusy(); }));
    EXPECT_EQ(toastText(), orv::tr("appr.sent.toast"));
    EXPECT_FALSE(page->changed());
    EXPECT_EQ(leave(page), false);
}

} // namespace entry_detail_test
