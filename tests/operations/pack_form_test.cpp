/*
 * Tests the pack's form dialog from opening to outcome, then the texts, small widgets and page
 * around it. The form tests share a rig that opens a two-field form whose submit runs a scripted
 * coroutine: it notes the write key, may wait at a gate, and then throws the next scripted error
 * or answers 7. A test drives the dialog directly, drains the events so that the coroutine can
 * move on, and at the end awaits the task to see what the caller would get. The other tests
 * compare error texts, approval names, text fields and back rows with tables or fixed values.
 */
#include "session/session_rig.h"

#include "api/api_error.h"
#include "api/json.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/write_key_wire.h"
#include "gate.h"
#include "l10n/tr.h"
#include "screens/pack/pack_errors.h"
#include "screens/pack/pack_form.h"
#include "screens/pack/pack_page.h"
#include "screens/pack/pack_parts.h"
#include "shell/page_stack.h"
#include "shell/shell_controller.h"
#include "widgets/btn.h"
#include "widgets/error_text.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace pack_form_test {

using namespace orv;
using test::Gate;
using test::SessionRig;

// Shared by the test and the submit coroutine: the test writes the script and reads the keys. It
// is held by shared_ptr, so a submit still running keeps it alive.
struct Sent
{
    // One entry for each send that was started, in order; its size therefore counts the sends.
    std::vector<QString> keys;
    // What the next sends do, in order: nullptr answers 7, else it is thrown.
    std::vector<std::exception_ptr> script;
    // When set, a send stops here until the gate opens. The pointer does not own the gate.
    Gate *gate = nullptr;
};

QCoro::Task<int> scriptedSubmit(std::shared_ptr<Sent> sent, QString key)
{
    // Noted before the gate, so a test can see that a submit has started while it is still held
    // up.
    sent->keys.push_back(key);
    if (sent->gate)
        co_await sent->gate->wait();
    if (!sent->script.empty()) {
        const std::exception_ptr next = sent->script.front();
        // The step is taken off before it is thrown; otherwise each retry would meet the same
        // error again. Once the script is empty, a send answers 7.
        sent->script.erase(sent->script.begin());
        if (next)
            std::rethrow_exception(next);
    }
    co_return 7;
}

// Wraps an error without throwing it, so a script or a table can hold errors of different types
// side by side.
template<class E> std::exception_ptr failure(E e)
{
    return std::make_exception_ptr(std::move(e));
}

// A session with a visible parent widget for the dialogs. Forms still open at the end are closed
// by the destructor.
struct Rig : SessionRig
{
    Rig()
    {
        unlockNow();
        context.resize(400, 300);
        context.show();
    }
    ~Rig()
    {
        // A test that stopped at a failed ASSERT leaves its form open. Closing it and draining
        // here lets the waiting coroutine end while the parent widget and the session still exist,
        // since members are destroyed after this body.
        for (PackForm *f : forms())
            f->done(QDialog::Rejected);
        drain();
    }

    // Looks through the program's top-level widgets and takes the visible ones, so a form that is
    // closed but not yet deleted does not count. The result is a separate list, which makes it
    // possible to close forms while going through it.
    static std::vector<PackForm *> forms()
    {
        std::vector<PackForm *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<PackForm *>(w); f && f->isVisible())
                out.push_back(f);
        return out;
    }
    // The first visible form, or nullptr when none is open; the tests here open one at a time.
    PackForm *form() const
    {
        const auto all = forms();
        return all.empty() ? nullptr : all.front();
    }

    // Starts the form and returns its unfinished task. The caller finds the dialog with form(),
    // drives it, and passes the task to run() for the result. An empty validate means that no
    // local check is given.
    QCoro::Task<std::optional<PackResult<int>>> open(std::shared_ptr<Sent> sent,
                                                    std::function<std::optional<QString>()> validate = {})
    {
        PackFormArgs<int> args;
        args.title = QStringLiteral("Form");
        args.submitLabel = QStringLiteral("Send");
        args.validate = std::move(validate);
        args.body = [](PackForm &form) {
            auto *amount = new QLineEdit;
            // This name belongs to the editor itself; the field's box around it is found by the
            // key given to field().
            amount->setObjectName(QStringLiteral("amount-edit"));
            form.field(QStringLiteral("Amount"), amount, QStringLiteral("amount"), true);
            form.field(QStringLiteral("Comment"), new QLineEdit, QStringLiteral("comment"));
        };
        // The write key comes from the form, not from the test, which is what makes it possible to
        // see whether retries reuse it.
        args.submit = [sent](WriteKey key) { return scriptedSubmit(sent, wireText(key)); };
        args.money = false;
        auto task = showPackForm<int>(&context, std::move(args), &session);
        // The dialog has to be on the screen before form() can find it, so the events are worked
        // off before the task is returned.
        drain();
        return task;
    }

    QWidget context;
};

// The box is found by a name made of a prefix and the field's key: "amount" gives
// "f2g-field-amount". A wrong key gives nullptr.
FieldBox *fieldBox(PackForm *form, const char *name)
{
    return form->findChild<FieldBox *>(QStringLiteral("f2g-field-") + QString::fromLatin1(name));
}

TEST(PackForm, RetriesOfOneOpeningCarryOneKeyAndAReopeningANewOne)
{
    Rig rig;
    auto sent = std::make_shared<Sent>();
    // Two sends fail, one without an answer and one with status 503, and the third answers 7. In
    // both failures the client cannot be sure whether the write went through, so the retry has to
    // carry the same key for the server to recognise it.
    sent->script = {failure(test::apiError("NETWORK", 0)), failure(ApiError(QStringLiteral("X"), {}, 503)), nullptr};
    auto first = rig.open(sent);
    PackForm *form = rig.form();
    ASSERT_NE(form, nullptr);
    form->submit();
    rig.drain();
    EXPECT_FALSE(form->errorText().isEmpty());
    EXPECT_TRUE(form->isVisible()) << "a failed submit keeps the form";
    form->submit();
    rig.drain();
    form->submit();
    rig.drain();
    const std::optional<PackResult<int>> result = rig.run(std::move(first));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value, std::optional<int>(7));
    ASSERT_EQ(sent->keys.size(), 3u);
    // Three sends from one opening, one key among them.
    EXPECT_EQ(sent->keys[0], sent->keys[1]);
    EXPECT_EQ(sent->keys[1], sent->keys[2]);

    // The script is used up by now, so the first send of the new form succeeds at once and adds
    // the fourth key.
    auto second = rig.open(sent);
    ASSERT_NE(rig.form(), nullptr);
    rig.form()->submit();
    rig.drain();
    ASSERT_TRUE(rig.run(std::move(second)).has_value());
    ASSERT_EQ(sent->keys.size(), 4u);
    EXPECT_NE(sent->keys[3], sent->keys[0]) << "a new opening is a new command";
}

// A dismissed form must never lose a running write: Escape, the close button and Cancel wait for it.
TEST(PackForm, EscapeAndCloseAreBlockedWhileTheSubmitRuns)
{
    Rig rig;
    Gate gate;
    auto sent = std::make_shared<Sent>();
    sent->gate = &gate;
    auto task = rig.open(sent);
    PackForm *form = rig.form();
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit *>(QStringLiteral("amount-edit"))->setText(QStringLiteral("100"));
    form->submit();
    rig.drain();
    // The submit is held at the gate from here on, so the attempts below all meet a busy form.
    ASSERT_TRUE(form->isBusy());
    EXPECT_FALSE(form->cancelButton()->isEnabled());
    EXPECT_TRUE(form->submitButton()->isBusy());

    // Four ways to disturb the running write are tried in a row: Escape, the close button's path,
    // a direct reject and a second submit. The form has to stay visible and the number of sends
    // has to stay at one.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form, &escape);
    form->close();
    form->reject();
    form->submit();
    rig.drain();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(sent->keys.size(), 1u) << "one submit in flight per form";

    // The first send now goes on and answers 7, which closes the form with its result.
    gate.open();
    const std::optional<PackResult<int>> result = rig.run(std::move(task));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value, std::optional<int>(7));
}

// Closed from outside (a lock, the calling screen going away) while a submit runs: the caller still
// learns that the write went through.
TEST(PackForm, AFormClosedFromOutsideStillReportsTheOutcome)
{
    Rig rig;
    Gate gate;
    auto sent = std::make_shared<Sent>();
    sent->gate = &gate;
    auto task = rig.open(sent);
    PackForm *form = rig.form();
    ASSERT_NE(form, nullptr);
    form->submit();
    rig.drain();
    // done() closes the dialog even while it is busy; reject() would be refused, as the test above
    // shows.
    form->done(QDialog::Rejected);
    rig.drain();
    EXPECT_FALSE(form->isVisible());
    gate.open();
    // The task was not finished by the closing. It waits for the submit and returns 7, not the
    // empty result of a cancelled form.
    const std::optional<PackResult<int>> result = rig.run(std::move(task));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value, std::optional<int>(7));
}

// A write that waits for someone's approval arrives as an exception but is an outcome, not a
// failure: the form closes and the result carries the approval instead of a value.
TEST(PackForm, APendingApprovalClosesTheFormWithIt)
{
    Rig rig;
    auto sent = std::make_shared<Sent>();
    sent->script = {failure(PendingApproval(Json::object(), 41, QStringLiteral("money.storno")))};
    auto task = rig.open(sent);
    ASSERT_NE(rig.form(), nullptr);
    rig.form()->submit();
    const std::optional<PackResult<int>> result = rig.run(std::move(task));
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->isPending());
    EXPECT_EQ(result->pending->id, 41);
    EXPECT_FALSE(result->value.has_value());
    EXPECT_EQ(rig.form(), nullptr);
}

TEST(PackForm, FieldMessagesStayUntilTheNextSubmit)
{
    Rig rig;
    auto sent = std::make_shared<Sent>();
    FieldErrors fields;
    // Two messages for one field: the first is the one shown. The empty list for the other field
    // must not mark it as wrong.
    fields.insert(QStringLiteral("amount"), {QStringLiteral("Too much"), QStringLiteral("second")});
    fields.insert(QStringLiteral("comment"), {});
    sent->script = {failure(ApiError(QStringLiteral("VALIDATION"), QStringLiteral("Check"), 422, Json(), fields)),
                    failure(ApiError(QStringLiteral("VALIDATION"), QStringLiteral("Again"), 422))};
    // Read by reference inside the check, so the test can switch the refusal on and off between
    // submits of the same form.
    bool refuse = false;
    auto task = rig.open(sent, [&refuse]() -> std::optional<QString> {
        if (refuse)
            return QStringLiteral("Fill it in");
        return std::nullopt;
    });
    PackForm *form = rig.form();
    ASSERT_NE(form, nullptr);
    form->submit();
    rig.drain();
    EXPECT_EQ(form->errorText(), QStringLiteral("Check"));
    EXPECT_EQ(form->fieldErrors().value(QStringLiteral("amount")), QStringLiteral("Too much"));
    EXPECT_FALSE(form->fieldErrors().contains(QStringLiteral("comment"))) << "an empty list sets nothing";
    EXPECT_TRUE(fieldBox(form, "amount")->showsError());
    EXPECT_FALSE(fieldBox(form, "comment")->showsError());

    // A refused submit stops before the send. The banner changes to the local message, the field
    // messages of the last answer stay, and the number of sends remains one.
    refuse = true;
    form->submit();
    rig.drain();
    EXPECT_EQ(form->errorText(), QStringLiteral("Fill it in"));
    EXPECT_TRUE(fieldBox(form, "amount")->showsError()) << "a validation message leaves the server's";
    EXPECT_EQ(sent->keys.size(), 1u) << "nothing is sent past a validation message";

    // The third submit passes the check and meets the second scripted error, which names no
    // fields. The amount's old message is therefore gone because of the new submit, not because of
    // something in the answer.
    refuse = false;
    form->submit();
    rig.drain();
    EXPECT_EQ(form->errorText(), QStringLiteral("Again"));
    EXPECT_FALSE(fieldBox(form, "amount")->showsError()) << "the next submit clears them";
    // With no submit running, reject() closes the form and the caller gets nullopt.
    form->reject();
    EXPECT_FALSE(rig.run(std::move(task)).has_value()) << "cancel gives no result";
}

TEST(PackForm, AServerFieldMessageGoesOnceTheUserChangesThatField)
{
    Rig rig;
    auto sent = std::make_shared<Sent>();
    FieldErrors fields;
    fields.insert(QStringLiteral("amount"), {QStringLiteral("Too much")});
    fields.insert(QStringLiteral("comment"), {QStringLiteral("Too long")});
    // One answer marks both fields, so the test can change one and see that the other is left
    // alone.
    sent->script = {failure(ApiError(QStringLiteral("VALIDATION"), QStringLiteral("Check"), 422, Json(), fields))};
    auto task = rig.open(sent, [] { return std::optional<QString>(); });
    PackForm *form = rig.form();
    ASSERT_NE(form, nullptr);
    form->submit();
    rig.drain();
    ASSERT_TRUE(fieldBox(form, "amount")->showsError());
    ASSERT_TRUE(fieldBox(form, "comment")->showsError());

    // The box gives the editor it wraps; the test types there as a user would, with key events.
    auto *amount = qobject_cast<QLineEdit *>(fieldBox(form, "amount")->child());
    ASSERT_NE(amount, nullptr);
    amount->setFocus();
    QTest::keyClicks(amount, QStringLiteral("5"));
    EXPECT_FALSE(form->fieldErrors().contains(QStringLiteral("amount")));
    EXPECT_FALSE(fieldBox(form, "amount")->showsError()) << "the message spoke of the value that was sent";
    EXPECT_TRUE(fieldBox(form, "comment")->showsError()) << "an untouched field keeps its message";
    EXPECT_EQ(form->errorText(), QStringLiteral("Check")) << "the banner stays until the next answer";
    form->done(QDialog::Rejected);
    EXPECT_FALSE(rig.run(std::move(task)).has_value());
}

TEST(PackForm, ErrorTextsFollowTheirOrder)
{
    const QString server = QStringLiteral("Server says no");
    // One row: an error as a screen would catch it, and the text expected for it.
    struct Row
    {
        const char *name;
        std::exception_ptr error;
        QString expected;
    };
    // The server's own message comes first, unless it is blank: " \n" counts as none. Then comes
    // the pack's text for its code. Status 503 breaks this order, as even a known pack code then
    // gets the general server text. Status 0 alone does not: SELF_ACCEPT_FORBIDDEN without a
    // status keeps its pack text, while NETWORK is no pack code and gets the general one.
    const std::vector<Row> rows{
        {"pack code, empty message, 409", failure(ApiError(QStringLiteral("HANDOVER_COUNT_MISMATCH"), {}, 409)),
         tr("f2g.err.HANDOVER_COUNT_MISMATCH")},
        {"pack code with the server's message", failure(ApiError(QStringLiteral("HANDOVER_COUNT_MISMATCH"), server, 409)),
         server},
        {"pack code, a blank message",
         failure(ApiError(QStringLiteral("HANDOVER_COUNT_MISMATCH"), QStringLiteral(" \n"), 409)),
         tr("f2g.err.HANDOVER_COUNT_MISMATCH")},
        {"general code, a blank message",
         failure(ApiError(QStringLiteral("SELF_APPROVAL_FORBIDDEN"), QStringLiteral("  "), 403)),
         tr("c.err.SELF_APPROVAL_FORBIDDEN")},
        {"pack code, status 503", failure(ApiError(QStringLiteral("HANDOVER_COUNT_MISMATCH"), {}, 503)),
         ApiError(QStringLiteral("HANDOVER_COUNT_MISMATCH"), {}, 503).userMessage()},
        {"pack code without a status", failure(ApiError(QStringLiteral("SELF_ACCEPT_FORBIDDEN"), {}, 0)),
         tr("f2g.err.SELF_ACCEPT_FORBIDDEN")},
        {"network failure", failure(ApiError(QStringLiteral("NETWORK"), {}, 0)),
         ApiError(QStringLiteral("NETWORK"), {}, 0).userMessage()},
        {"an unknown code", failure(ApiError(QStringLiteral("SOMETHING_ELSE"), {}, 400)),
         ApiError(QStringLiteral("SOMETHING_ELSE"), {}, 400).userMessage()},
        {"an unreadable amount", failure(BadAmountException(Json("12,3.4"))),
         BadAmountException(Json("12,3.4")).userMessage()},
        {"anything else", failure(std::runtime_error("boom")), QStringLiteral("boom")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(errorDisplayText(row.error), row.expected);
        // Both functions are held to the same table, so a form's banner and a text shown elsewhere
        // cannot drift apart.
        EXPECT_EQ(packError(row.error), row.expected);
    }
    // The rows above compare with tr(), which would also agree if the text were missing and the
    // key came back. This makes sure that a real text stands behind the key.
    EXPECT_NE(tr("f2g.err.HANDOVER_COUNT_MISMATCH"), QStringLiteral("f2g.err.HANDOVER_COUNT_MISMATCH"));
    EXPECT_EQ(ApiError(QStringLiteral("HANDOVER_COUNT_MISMATCH"), {}, 503).userMessage(), tr("c.api.server"));
    // Goes through the program's own list of codes, so a code added there without a text fails
    // here.
    for (const QString &code : packKnownCodes()) {
        const std::string key = "f2g.err." + code.toStdString();
        EXPECT_NE(tr(key), QString::fromStdString(key)) << "every pack code has its text";
        EXPECT_EQ(packError(failure(ApiError(code, {}, 409))), tr(key)) << "and the form shows it: " << key;
    }
    // A code outside the pack's list has to give nullopt, which lets the general text take over.
    EXPECT_FALSE(packErrorText(QStringLiteral("NETWORK")).has_value());
}

// A screen's own text of a code replaces whatever the server wrote of that code, and nothing else.
TEST(PackForm, AScreensOwnCodeTextsReplaceOnlyTheirCodes)
{
    const QString own = QStringLiteral("Not your own payout");
    // The map replaces the text by code, even where the server sent a message; without the map
    // that message "no" would be shown.
    const ErrorCodeTexts texts{{QStringLiteral("SELF_APPROVAL_FORBIDDEN"), own}};
    struct Row
    {
        const char *name;
        std::exception_ptr error;
        QString expected;
    };
    const std::vector<Row> rows{
        {"the code with the server's message",
         failure(ApiError(QStringLiteral("SELF_APPROVAL_FORBIDDEN"), QStringLiteral("no"), 403)), own},
        {"the code without a message", failure(ApiError(QStringLiteral("SELF_APPROVAL_FORBIDDEN"), {}, 403)),
         own},
        {"another code", failure(ApiError(QStringLiteral("HANDOVER_COUNT_MISMATCH"), {}, 409)),
         tr("f2g.err.HANDOVER_COUNT_MISMATCH")},
        {"a network failure", failure(ApiError(QStringLiteral("NETWORK"), {}, 0)),
         ApiError(QStringLiteral("NETWORK"), {}, 0).userMessage()},
        {"anything else", failure(std::runtime_error("boom")), QStringLiteral("boom")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(errorDisplayText(row.error, texts), row.expected);
        // An empty map has to behave exactly like the call without one.
        EXPECT_EQ(errorDisplayText(row.error, {}), errorDisplayText(row.error));
    }
}

TEST(PackParts, ApprovalKindLabels)
{
    // One row: the approval's JSON, its kind, and the name expected on the screen.
    struct Row
    {
        const char *approval;
        const char *kind;
        QString expected;
    };
    // A label that starts with "orv-text:" is not shown as it stands: the rest of it is a key for
    // tr().
    const std::vector<Row> rows{
        // A kind the program knows is named in its own words, whatever the server's label says.
        {R"({"kind_label":"Big payment"})", "money.large_out", tr("f2g.kind.largeOut")},
        {R"({"kind_label":""})", "money.storno", tr("f2g.kind.storno")},
        {R"({})", "order.finance_exception", tr("f2g.kind.financeException")},
        // Another kind by the server's label; a label that is only the wire code, or none, is no name.
        {R"({"kind_label":"Big payment"})", "custom.kind", QStringLiteral("Big payment")},
        {R"({"kind_label":"custom.kind"})", "custom.kind", tr("appr.kind.other")},
        {R"({"kind_label":"orv-text:demo.appr.kind.money.netting"})", "custom.kind", tr("demo.appr.kind.money.netting")},
        {R"({})", "custom.kind", tr("appr.kind.other")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        const PendingApproval pending(Json::parse(row.approval), 5, QString::fromLatin1(row.kind));
        EXPECT_EQ(approvalKindLabel(pending), row.expected);
    }
}

TEST(PackParts, PendingBannerOpensApprovalsOnlyWhenTheyExist)
{
    ShellController shell(true);
    const PendingApproval pending(Json::object(), 12, QStringLiteral("debt.installments"));
    const Capabilities without = Capabilities::fromJson(Json::parse(R"({"features":{}})"));
    const Capabilities with = Capabilities::fromJson(Json::parse(R"({"features":{"approvals":true}})"));
    // Without the approvals feature the banner still tells the kind and the number 12, but offers
    // no button.
    PendingApprovalBanner plain(pending, without, &shell);
    EXPECT_EQ(plain.action(), nullptr);
    EXPECT_TRUE(plain.text().contains(tr("f2g.kind.installments")));
    EXPECT_TRUE(plain.text().contains(QStringLiteral("12")));
    // With the feature on, the banner has a button, and a click moves the shell to the approvals
    // section.
    PendingApprovalBanner linked(pending, with, &shell);
    auto *open = qobject_cast<Btn *>(linked.action());
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(shell.section(), QStringLiteral("approvals"));
}

TEST(PackParts, TextFieldRowsAndDates)
{
    PackTextField single({.lines = 1, .maxLength = 5});
    EXPECT_FALSE(single.isMultiLine());
    // Eight letters go into a field with a limit of five, so "abcde" is what remains.
    single.lineEdit()->insert(QStringLiteral("abcdefgh"));
    EXPECT_EQ(single.text(), QStringLiteral("abcde"));

    PackTextField many({.lines = 3, .maxLength = 300});
    ASSERT_TRUE(many.isMultiLine());
    EXPECT_EQ(many.visibleRows(), 3);
    // Measured while the box is still empty, as the base for the comparison after it grows.
    const int threeRows = many.textBox()->height();
    many.textBox()->setPlainText(QStringLiteral("1\n2\n3\n4"));
    EXPECT_EQ(many.visibleRows(), 4);
    EXPECT_GT(many.textBox()->height(), threeRows);
    // Seven lines still show as four rows, the three asked for plus one; the rest is reached by
    // scrolling.
    many.textBox()->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    EXPECT_EQ(many.visibleRows(), 4) << "at most one row more than asked";
    many.textBox()->setPlainText(QString(400, u'x'));
    EXPECT_EQ(many.text().size(), 300) << "pasted text is cut to the limit";

    // Hiding the text wins over the number of lines: a password echo exists in QLineEdit and not
    // in QPlainTextEdit, so the field is a single line although three were asked for.
    PackTextField secret({.lines = 3, .obscure = true});
    EXPECT_FALSE(secret.isMultiLine());
    EXPECT_EQ(secret.lineEdit()->echoMode(), QLineEdit::Password);

    // A missing date is shown as a dash, not as an empty text.
    EXPECT_EQ(packDate(std::optional<QDate>()), QStringLiteral("—"));
    EXPECT_EQ(packDate(std::optional<QDate>(QDate(2026, 3, 7))), QStringLiteral("07.03.2026"));
}

TEST(PackPage, TheFirstPageOfASectionHasNoBackRow)
{
    PageStack stack;
    stack.resize(900, 600);
    // The page asks for a back row, but as the root of the stack it has no page below to go back
    // to, so none is shown.
    auto *root = new PackPage({.title = QStringLiteral("Root"), .body = new QWidget, .back = true});
    stack.setRoot(root);
    stack.show();
    QApplication::processEvents();
    EXPECT_FALSE(root->showsBackRow());

    auto *top = new QWidget;
    auto *label = new InfoBanner(QStringLiteral("strip"), Tone::Info, Glyph::InfoCircle);
    auto *pushed = new PackPage({.title = QStringLiteral("Detail"), .top = label, .body = top, .back = true});
    stack.push(pushed, QStringLiteral("Detail"));
    // Several rounds, because handling one event can queue others that a single pass might not
    // reach.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(pushed->showsBackRow());
    EXPECT_EQ(pushed->top(), label);

    // The opposite case: there are pages below, but the page itself asks for no back row.
    auto *noBack = new PackPage({.title = QStringLiteral("Extras"), .body = new QWidget, .back = false});
    stack.push(noBack, QStringLiteral("Extras"));
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(noBack->showsBackRow());
}

} // namespace pack_form_test

namespace pack_form_test {

// The fields stand whole in the dialog: the scrolling area is as tall as what it holds (up to its cap).
TEST(PackForm, TheFieldsGetTheirHeight)
{
    Rig rig;
    auto sent = std::make_shared<Sent>();
    auto task = rig.open(sent);
    PackForm *form = rig.form();
    ASSERT_NE(form, nullptr);
    // The layout needs its events worked off before the heights below mean anything.
    rig.drain();
    auto *scroll = form->findChild<QWidget *>(QStringLiteral("f2g-form-scroll"));
    ASSERT_NE(scroll, nullptr);
    FieldBox *amount = fieldBox(form, "amount");
    ASSERT_NE(amount, nullptr);
    EXPECT_TRUE(amount->isVisible());
    // Two fields of the amount's preferred height must fit. If that height is 60, the area has to
    // be at least 120 high.
    EXPECT_GE(scroll->height(), 2 * amount->sizeHint().height()) << "two fields";
    // Both lower edges are converted to the form's coordinates, as the field and the area have
    // different parents. One pixel is allowed: if the area ends at 260, the last field may end at
    // 261 but not at 262.
    const QPoint bottom = fieldBox(form, "comment")->mapTo(form, QPoint(0, fieldBox(form, "comment")->height()));
    EXPECT_LE(bottom.y(), scroll->mapTo(form, QPoint(0, scroll->height())).y() + 1);
    // Closing the form lets the waiting task finish, so run() can return before the rig goes away.
    form->reject();
    rig.run(std::move(task));
}

} // namespace pack_form_test
