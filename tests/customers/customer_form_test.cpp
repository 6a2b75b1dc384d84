/*
 * Drives the customer form with keystrokes and direct calls against a fake server, covering the
 * tax number lookup, the saved body and the handling of refusals. A nine-digit number on the
 * company form starts a lookup; the answer fills fields, locks those it lists and marks the form
 * verified, and save then posts what the fields hold. Handlers read lookupReply and createReply
 * when a request arrives, so a test sets them before typing or saving. The lookup counter and the
 * recorded bodies run on across forms within one test, so a test that saves on a second form
 * clears the bodies first.
 */
#include "customers_fixture.h"
#include "l10n/l10n.h"
#include "lang_guard.h"
#include "screens/customers/customer_form.h"
#include "screens/customers/inn_autofill.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/field_box.h"

#include <QLineEdit>

namespace customer_form_test {

using namespace orv;
using namespace orv::test;

// Phone and email carry values but aren't in the locked list, so what they fill stays editable.
// tax_office is the reverse: locked, yet without a value.
Json innAnswer()
{
    return Json::parse(
        R"({"company_name": "Anvar Savdo MChJ", "director_last_name": "Karimov", "address": "Toshkent",
                           "phone": "+998 71 200 00 00", "email": "info@anvar.uz", "oked": "",
                           "locked": ["company_name", "director_last_name", "address", "tax_office"]})");
}

class CustomerFormTest : public CustomersTest
{
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        s.server.on(QStringLiteral("GET /v1/lookup/inn/301234567"), [this](const HttpRequest &) {
            ++lookups;
            return lookupReply;
        });
        // Differs from the first number in the last digit only; both share the counter and the
        // reply unless a test puts its own route here.
        s.server.on(QStringLiteral("GET /v1/lookup/inn/301234568"), [this](const HttpRequest &) {
            ++lookups;
            return lookupReply;
        });
        s.server.on(QStringLiteral("POST /v1/accounting/customers"), [this](const HttpRequest &r) {
            bodies.push_back(Json::parse(r.body.toStdString()));
            return createReply;
        });
    }

    CustomerFormScreen *open()
    {
        form = new CustomerFormScreen(s.services);
        showRoot(form);
        return form;
    }

    // Types into a field as the user would: every keystroke is an edit.
    void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
        settle();
    }

    // The counter rises when the server gets the request, before the form has the answer, so the
    // busy flag has to fall as well. n is the total since the start of the test, not the number of
    // new lookups.
    void waitLookups(int n)
    {
        EXPECT_TRUE(waitUntil([&] { return lookups >= n && !form->innField()->isBusy(); }));
    }

    CustomerFormScreen *form = nullptr;
    FakeReply lookupReply = ShellApi::data(innAnswer());
    FakeReply createReply =
        ShellApi::data(Json::parse(R"({"customer": {"id": 77, "name": "Anvar Savdo MChJ"}})"));
    std::vector<Json> bodies;
    int lookups = 0;
};

// A new form starts as an individual. Fields that are empty after trimming are left out of the
// body, not sent as empty strings: "  Karimov " goes as "Karimov", and a first name of three
// spaces disappears.
TEST_F(CustomerFormTest, AnEmptyIndividualSendsOnlyItsTypeAndValuesGoTrimmed)
{
    open();
    form->save();
    ASSERT_TRUE(waitUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies[0], Json::parse(R"({"type": "individual"})"));

    clearStack();
    bodies.clear();
    open();
    form->field(QStringLiteral("last_name"))->setText(QStringLiteral("  Karimov "));
    form->field(QStringLiteral("first_name"))->setText(QStringLiteral("   "));
    form->field(QStringLiteral("phone"))->setText(QStringLiteral("+998 90 111 22 33"));
    form->save();
    ASSERT_TRUE(waitUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies[0],
              Json::parse(R"({"type": "individual", "last_name": "Karimov", "phone": "+998 90 111 22 33"})"));
}

TEST_F(CustomerFormTest, TheNinthDigitLooksUpAndAChangedNumberTakesTheFillBack)
{
    LangGuard lang(AppLang::En);
    open();
    form->setType(QStringLiteral("company"));
    settle();
    QLineEdit *inn = form->field(QStringLiteral("inn"));
    QLineEdit *phone = form->field(QStringLiteral("phone"));
    phone->setText(QStringLiteral("+998 90 555 55 55"));
    // Eight digits; the spaces don't count, so the 7 typed next is the ninth and starts the
    // lookup.
    typeInto(inn, QStringLiteral("301 234 56"));
    settle();
    EXPECT_EQ(lookups, 0);
    QTest::keyClicks(inn, QStringLiteral("7"));
    waitLookups(1);
    EXPECT_EQ(form->innField()->status(), orv::tr("acc.inn.filled"));
    EXPECT_EQ(form->field(QStringLiteral("company_name"))->text(), QStringLiteral("Anvar Savdo MChJ"));
    EXPECT_TRUE(form->field(QStringLiteral("company_name"))->isReadOnly());
    EXPECT_EQ(form->findChild<FieldBox *>(QStringLiteral("cf-box-company_name"))->shownLine(),
              orv::tr("acc.inn.hint"));
    // A phone typed before the lookup stays; an empty e-mail is not on the company form, yet it is kept.
    EXPECT_EQ(phone->text(), QStringLiteral("+998 90 555 55 55"));
    EXPECT_FALSE(phone->isReadOnly());
    EXPECT_TRUE(form->verified());

    // Moving the cursor inside the unchanged number starts nothing.
    inn->setCursorPosition(2);
    settle();
    EXPECT_EQ(lookups, 1);

    form->save();
    ASSERT_TRUE(waitUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies[0]["inn_verified"], true);
    EXPECT_EQ(bodies[0]["inn"], "301234567") << "a tax number goes as its nine digits";
    EXPECT_FALSE(bodies[0].contains("tax_office"));
    // The order of the keys counts too: type leads and inn_verified closes, which alphabetical
    // sorting wouldn't give, as company_name would come first.
    EXPECT_EQ(bodies[0].begin().key(), "type");
    EXPECT_EQ((--bodies[0].end()).key(), "inn_verified");
}

// The fill belongs to the number it came from. Once the number changes, the locked fields are
// emptied and opened again, while values that were filled but not locked remain.
TEST_F(CustomerFormTest, ChangingTheNumberAfterALookupEmptiesTheLockedFields)
{
    open();
    form->setType(QStringLiteral("company"));
    settle();
    QLineEdit *inn = form->field(QStringLiteral("inn"));
    typeInto(inn, QStringLiteral("301234567"));
    waitLookups(1);
    ASSERT_TRUE(form->verified());
    // Puts the cursor at the end without selecting, so Backspace takes one digit and leaves
    // 30123456.
    inn->end(false);
    QTest::keyClick(inn, Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(form->verified());
    EXPECT_TRUE(form->locked().isEmpty());
    EXPECT_TRUE(form->field(QStringLiteral("company_name"))->text().isEmpty());
    EXPECT_FALSE(form->field(QStringLiteral("company_name"))->isReadOnly());
    // Phone and e-mail filled from the registry stay.
    EXPECT_EQ(form->field(QStringLiteral("phone"))->text(), QStringLiteral("+998 71 200 00 00"));
    EXPECT_TRUE(form->innField()->status().isEmpty());

    // Ten digits pasted over the number start nothing.
    inn->setText(QStringLiteral("3012345670"));
    settle();
    EXPECT_EQ(lookups, 1);

    // Ten digits are no tax number: the form keeps them; without one the save goes, unverified.
    form->save();
    settle();
    EXPECT_TRUE(bodies.empty());
    // An empty number is allowed where a wrong one isn't; the body then lacks company_name too,
    // since that field was emptied along with its lock.
    inn->clear();
    form->save();
    ASSERT_TRUE(waitUntil([&] { return !bodies.empty(); }));
    EXPECT_FALSE(bodies[0].contains("inn_verified"));
    EXPECT_FALSE(bodies[0].contains("company_name"));
}

// The status joins the reason with the hint about manual entry. A failed number doesn't count as
// looked up, so a mere cursor move asks again; after a success the same move does nothing.
TEST_F(CustomerFormTest, AFailedLookupTellsWhyAndTriesAgainOnTheNextMove)
{
    LangGuard lang(AppLang::En);
    lookupReply = FakeReply::json(404, errorBody("INN_NOT_FOUND"));
    open();
    form->setType(QStringLiteral("company"));
    settle();
    QLineEdit *inn = form->field(QStringLiteral("inn"));
    typeInto(inn, QStringLiteral("301234567"));
    waitLookups(1);
    EXPECT_TRUE(form->innField()->status().endsWith(QStringLiteral(" — ") + orv::tr("acc.inn.manual")));
    EXPECT_FALSE(form->verified());
    EXPECT_TRUE(form->field(QStringLiteral("company_name"))->text().isEmpty());
    inn->setCursorPosition(3);
    waitLookups(2);
    EXPECT_EQ(lookups, 2);
}

// A slow registry answers for 301 234 567 after the number became 301 234 568 (which the registry
// does not know): the late firm never fills the form, and the customer goes under the number that
// stands, without the mark "verified".
TEST_F(CustomerFormTest, ALateAnswerForAnEarlierNumberIsDropped)
{
    LangGuard lang(AppLang::En);
    using namespace std::chrono_literals;
    // The 300 ms delay lets the second number be answered while the first request is still on its
    // way.
    lookupReply = ShellApi::data(innAnswer(), 300ms);
    int otherLookups = 0;
    // Takes the place of the fixture's route for this number, with its own counter and without a
    // delay, so the two lookups can be told apart.
    s.server.on(QStringLiteral("GET /v1/lookup/inn/301234568"), [&otherLookups](const HttpRequest &) {
        ++otherLookups;
        return FakeReply::json(404, errorBody("INN_NOT_FOUND"));
    });
    open();
    form->setType(QStringLiteral("company"));
    settle();
    QLineEdit *inn = form->field(QStringLiteral("inn"));
    typeInto(inn, QStringLiteral("301234567"));
    // The first request has to reach the server before the number changes, or there might be no
    // late answer to drop.
    ASSERT_TRUE(waitUntil([&] { return lookups == 1; }));
    QTest::keyClick(inn, Qt::Key_Backspace);
    QTest::keyClicks(inn, QStringLiteral("8"));
    ASSERT_TRUE(waitUntil([&] { return otherLookups == 1 && !form->innField()->isBusy(); }));
    // The first answer comes after the second: it is dropped.
    ASSERT_TRUE(waitUntil([&] { return s.server.api.transport->inFlight() == 0; }));
    settle();
    EXPECT_FALSE(form->verified());
    EXPECT_TRUE(form->field(QStringLiteral("company_name"))->text().isEmpty());
    EXPECT_FALSE(form->field(QStringLiteral("company_name"))->isReadOnly());
    EXPECT_TRUE(form->innField()->status().endsWith(orv::tr("acc.inn.manual")));

    form->save();
    ASSERT_TRUE(waitUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies[0]["inn"], "301234568");
    EXPECT_FALSE(bodies[0].value("inn_verified", false)) << "an unverified number is not sent as verified";
}

// A company name the user typed first is replaced only when they say so.
TEST_F(CustomerFormTest, ATypedNameIsAskedAboutBeforeTheRegistryReplacesIt)
{
    LangGuard lang(AppLang::Ru);
    // Both answers lead to a verified form; the choice decides the company name. Keeping the typed
    // name also leaves it editable, although the registry lists it as locked, while
    // director_last_name is locked either way.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        clearStack();
        open();
        form->setType(QStringLiteral("company"));
        settle();
        QLineEdit *name = form->field(QStringLiteral("company_name"));
        typeInto(name, QStringLiteral("Moya firma"));
        typeInto(form->field(QStringLiteral("inn")), QStringLiteral("301234567"));
        auto *ask = waitDialog<ConfirmDialog>();
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("Moya firma"));
        if (replace)
            ask->accept();
        else
            ask->reject();
        ASSERT_TRUE(waitUntil([&] { return form->verified(); }));
        settle();
        EXPECT_EQ(name->text(), replace ? QStringLiteral("Anvar Savdo MChJ") : QStringLiteral("Moya firma"));
        EXPECT_EQ(name->isReadOnly(), replace);
        EXPECT_TRUE(form->field(QStringLiteral("director_last_name"))->isReadOnly());
    }
}

// These are Arabic-Indic digits, which a Unicode digit test such as QChar::isDigit accepts. The
// second number mixes eight ASCII digits with one of them, so a count of nine isn't enough: each
// has to be ASCII.
TEST_F(CustomerFormTest, DigitsOfOtherScriptsAreNeverLookedUp)
{
    open();
    form->setType(QStringLiteral("company"));
    settle();
    form->field(QStringLiteral("inn"))->setText(QString::fromUtf8("٣٠١٢٣٤٥٦٧"));
    settle();
    form->field(QStringLiteral("inn"))->setText(QString::fromUtf8("30123456٧"));
    settle();
    EXPECT_EQ(lookups, 0);
}

// The address exists on both types and keeps its text and lock through the switch. The verified
// mark goes with companies only, so it isn't sent even though the lookup succeeded.
TEST_F(CustomerFormTest, LocksOfSharedFieldsSurviveASwitchOfType)
{
    open();
    form->setType(QStringLiteral("company"));
    settle();
    typeInto(form->field(QStringLiteral("inn")), QStringLiteral("301234567"));
    waitLookups(1);
    form->setType(QStringLiteral("individual"));
    settle();
    EXPECT_TRUE(form->field(QStringLiteral("address"))->isReadOnly());
    EXPECT_EQ(form->field(QStringLiteral("address"))->text(), QStringLiteral("Toshkent"));
    // An individual is never sent as verified.
    form->save();
    ASSERT_TRUE(waitUntil([&] { return !bodies.empty(); }));
    EXPECT_FALSE(bodies[0].contains("inn_verified"));
    EXPECT_EQ(bodies[0]["type"], "individual");
}

TEST_F(CustomerFormTest, ARefusalShowsTheBannerAndFieldErrorsAndKeepsTheTyping)
{
    Json refusal = errorBody("VALIDATION_FAILED");
    refusal["error"]["message"] = "<b>Tekshiring</b>";
    // Three shapes of field error: one message, an empty list, and two messages of which the first
    // is shown.
    refusal["error"]["fields"] =
        Json::parse(R"({"inn": ["INN band"], "company_name": [], "phone": ["Telefon xato", "ikkinchi"]})");
    createReply = FakeReply::json(422, refusal);
    open();
    form->setType(QStringLiteral("company"));
    settle();
    form->field(QStringLiteral("phone"))->setText(QStringLiteral("123"));
    form->save();
    ASSERT_TRUE(waitUntil([&] { return !form->isBusy() && !form->bannerText().isEmpty(); }));
    EXPECT_EQ(form->bannerText(), QStringLiteral("<b>Tekshiring</b>"));
    EXPECT_EQ(form->fieldError(QStringLiteral("phone")),
              std::optional<QString>(QStringLiteral("Telefon xato")));
    // An empty list still marks the field: the optional is set and holds an empty text, which
    // differs from no error at all.
    EXPECT_EQ(form->fieldError(QStringLiteral("company_name")), std::optional<QString>(QString()));
    EXPECT_EQ(form->innField()->shownLine(), QStringLiteral("INN band"));
    EXPECT_EQ(form->field(QStringLiteral("phone"))->text(), QStringLiteral("123"));
    EXPECT_EQ(stack->top(), form);

    // A switch of type clears the field errors and keeps the banner.
    form->setType(QStringLiteral("individual"));
    EXPECT_FALSE(form->fieldError(QStringLiteral("phone")));
    EXPECT_FALSE(form->bannerText().isEmpty());
}

TEST_F(CustomerFormTest, ATaxNumberThatIsNotNineDigitsStaysHereUntilCorrected)
{
    open();
    form->setType(QStringLiteral("company"));
    settle();
    QLineEdit *inn = form->field(QStringLiteral("inn"));
    // Nine characters with only seven digits, then seven digits, then ten. The last passes through
    // 301234567 while being typed and may start a lookup, so the test looks at the creates and not
    // at the lookups.
    for (const char *typed : {"30A12B456", "3012345", "3012345678"}) {
        SCOPED_TRACE(typed);
        typeInto(inn, QString::fromLatin1(typed));
        form->save();
        settle();
        EXPECT_TRUE(bodies.empty()) << "nothing is sent";
        EXPECT_EQ(form->innField()->shownLine(), orv::tr("acc.inn.nine"));
    }
    // Correcting the number takes the error away at once, before any save.
    typeInto(inn, QStringLiteral("401234567"));
    EXPECT_FALSE(form->fieldError(QStringLiteral("inn")));
    EXPECT_NE(form->innField()->shownLine(), orv::tr("acc.inn.nine"));
}

TEST_F(CustomerFormTest, AFieldErrorGoesWhenThatFieldIsChangedAndOnlyThen)
{
    Json refusal = errorBody("VALIDATION_FAILED");
    refusal["error"]["fields"] = Json::parse(R"({"last_name": ["Majburiy"], "phone": ["Telefon xato"]})");
    createReply = FakeReply::json(422, refusal);
    open();
    form->save();
    ASSERT_TRUE(waitUntil([&] { return !form->isBusy() && form->fieldError(QStringLiteral("phone")).has_value(); }));
    auto *phoneBox = form->findChild<FieldBox *>(QStringLiteral("cf-box-phone"));
    ASSERT_NE(phoneBox, nullptr);
    EXPECT_TRUE(phoneBox->showsError());
    typeInto(form->field(QStringLiteral("phone")), QStringLiteral("+998 90 111 22 33"));
    EXPECT_FALSE(form->fieldError(QStringLiteral("phone")));
    EXPECT_FALSE(phoneBox->showsError());
    EXPECT_TRUE(form->fieldError(QStringLiteral("last_name"))) << "an untouched field keeps its error";
    EXPECT_TRUE(form->findChild<FieldBox *>(QStringLiteral("cf-box-last_name"))->showsError());
}

// Three saves in a row give one request, because the 150 ms delay keeps the first one open. The
// reply has neither the customer wrapper nor an id, and the form still returns a customer, with id
// 0 and the Customer type.
TEST_F(CustomerFormTest, OneCreateInFlightAndTheCreatedCustomerGoesBack)
{
    createReply = ShellApi::data(Json::parse(R"({"name": "Yangi mijoz", "phone": "+998"})"),
                                 std::chrono::milliseconds(150));
    stack->setRoot(new QWidget);
    window.show();
    settle();
    // The outer optional tells that open has finished, the inner one whether it brought back a
    // customer.
    std::optional<std::optional<Counterparty>> result;
    // The lambda captures nothing and gets what it needs as parameters: those live in the
    // coroutine frame, while captures would belong to a temporary lambda that is gone once this
    // statement ends.
    auto task = [](QWidget *ctx, Services &svc,
                   std::optional<std::optional<Counterparty>> *out) -> QCoro::Task<> {
        *out = co_await CustomerFormScreen::open(ctx, svc);
    }(stack->root(), s.services, &result);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CustomerFormScreen *>(stack->top()) != nullptr; }));
    form = qobject_cast<CustomerFormScreen *>(stack->top());
    form->save();
    form->save();
    form->save();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(bodies.size(), 1u);
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->id, 0);
    EXPECT_EQ((*result)->name, QStringLiteral("Yangi mijoz"));
    EXPECT_EQ((*result)->type, CounterpartyType::Customer);
}

} // namespace customer_form_test
