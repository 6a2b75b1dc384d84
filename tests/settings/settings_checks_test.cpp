// What the settings forms check themselves before anything goes to the server, through their buttons
// and keys: a cash desk needs a name, the markup takes only a percentage, Click asks for its own fields
// before a face check, and the opening balances take a sign at once.
#include "api/demo/demo_frame.h"
#include "l10n/tr.h"
#include "screens/settings/assignee_card.h"
#include "screens/settings/cashboxes_section.h"
#include "screens/settings/click_section.h"
#include "screens/settings/start_section.h"
#include "settings_fixture.h"
#include "widgets/btn.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/money_field.h"

namespace settings_checks_test {

using namespace orv;
using namespace orv::test;

// Adds nothing to the shared fixture; the subclass only gives these tests a suite name of their
// own.
class SettingsChecks : public SettingsDemoTest
{
};

// Walks one dialog through refusal and success, so the second half also proves that a refused save
// leaves the dialog usable.
TEST_F(SettingsChecks, ANewCashDeskWithoutANameIsSaidAndTheDialogStays)
{
    signIn(QStringLiteral("direktor"));
    auto *section = openSection(new CashboxesSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData(); }));
    // Counted before the dialog opens, so the last line can ask for exactly one more desk whatever
    // the demo data holds.
    const std::size_t before = section->view()->data()->first.size();
    section->create();
    auto *dialog = waitDialog<CashboxNameDialog>();
    ASSERT_TRUE(dialog);
    auto *box = dialog->findChild<FieldBox *>();
    ASSERT_TRUE(box);
    // A name of blanks alone counts as missing, just like an empty one; both rounds run in the
    // same dialog, which therefore must survive the first refusal.
    for (const char *typed : {"", "   "}) {
        type(dialog, QStringLiteral("cashbox-name"), QString::fromLatin1(typed));
        press(dialog, QStringLiteral("cashbox-name-save"));
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open for the name";
        EXPECT_EQ(box->shownLine(), orv::tr("b.adm.cb.nameRequired"));
    }
    type(dialog, QStringLiteral("cashbox-name"), QStringLiteral("Filial"));
    EXPECT_FALSE(box->showsError()) << "typing a name takes the message away";
    press(dialog, QStringLiteral("cashbox-name-save"));
    ASSERT_TRUE(waitUntil([&] { return !section->isRunning(); }));
    // The end of the write and the end of the list's load are waited for separately, because the
    // count below reads the view's data and must not see the old list.
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData() && !section->view()->isLoading(); }));
    EXPECT_EQ(section->view()->data()->first.size(), before + 1);
}

TEST_F(SettingsChecks, TheMarkupTakesOnlyAPercentageAndSaysARangeFaultWhileTyping)
{
    signIn(QStringLiteral("direktor"));
    auto *card = openSection(new AssigneeCard(services));
    ASSERT_TRUE(waitUntil([&] { return card->isLoaded(); }));
    settle();
    auto *box = card->findChild<FieldBox *>(QStringLiteral("qv-markup-box"));
    ASSERT_TRUE(box);
    // Each case gives the keys typed, the text the field keeps of them, and whether a fault shows.
    // "-5abc" is stripped to "5" without complaint, while "1500" is kept whole and flagged, so a
    // figure out of range is reported rather than silently cut.
    const struct
    {
        const char *typed;
        const char *kept;
        bool error;
    } cases[] = {
        {"-5abc", "5", false}, {"abc", "", false}, {"12,5", "12,5", false}, {"1500", "1500", true}, {"7.25", "7.25", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        type(card, QStringLiteral("qv-markup"), QString::fromLatin1(c.typed));
        settle();
        EXPECT_EQ(card->markupField()->text(), QString::fromLatin1(c.kept));
        EXPECT_EQ(box->showsError(), c.error);
        if (c.error) {
            EXPECT_EQ(box->shownLine(), orv::tr("qv.markupBad"));
        }
    }
    // The last case left a valid "7.25" in the field, so the bad figure is typed again to have a
    // fault standing when save is pressed.
    type(card, QStringLiteral("qv-markup"), QStringLiteral("1500"));
    press(card, QStringLiteral("qv-save"));
    EXPECT_FALSE(card->isBusy()) << "nothing is sent";
    EXPECT_TRUE(card->message().isEmpty()) << "the fault is said under the field, not in a note";
    EXPECT_TRUE(card->findChild<FieldBox *>(QStringLiteral("qv-markup-box"))->showsError());
}

TEST_F(SettingsChecks, ClickChecksItsOwnFieldsBeforeAnyFaceCheck)
{
    signIn(QStringLiteral("direktor"));
    // The counter is shared with the handler, which the api keeps, so it stays valid for as long
    // as the handler does, even past the end of this test body.
    auto faces = std::make_shared<int>(0);
    const Clock *c = &clock;
    api.setOnFaceRequired([faces, c](FaceRequirement) {
        ++*faces;
        return passingFace(c);
    });
    // A copy, not a reference, so the comparison after the refused save is made against the values
    // from before it.
    const ClickSettings stored = frame().settings.click;
    auto *section = openSection(new ClickSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData(); }));
    settle();
    // Both fields are wrong at once, one empty and one with a letter in it, and both must be
    // reported: the check may not stop at the first fault.
    type(section, QStringLiteral("click-service"), QString());
    type(section, QStringLiteral("click-merchant"), QStringLiteral("12a"));
    press(section, QStringLiteral("click-save"));
    settle();
    EXPECT_EQ(*faces, 0) << "no face check for a form that cannot be stored";
    EXPECT_FALSE(section->isBusy());
    EXPECT_TRUE(section->fieldErrors().contains(QStringLiteral("service_id")));
    EXPECT_TRUE(section->fieldErrors().contains(QStringLiteral("merchant_id")));
    EXPECT_EQ(frame().settings.click.serviceId, stored.serviceId);

    type(section, QStringLiteral("click-service"), QStringLiteral("67890"));
    type(section, QStringLiteral("click-merchant"), QStringLiteral("12345"));
    type(section, QStringLiteral("click-secret"), QStringLiteral("s3cret-key"));
    // A bank account is picked only if the form has none yet; at(0) throws if the demo offers no
    // accounts.
    if (!section->bankChoice())
        section->chooseBank(section->view()->data()->bankAccounts.at(0).id);
    press(section, QStringLiteral("click-save"));
    ASSERT_TRUE(waitUntil([&] { return !section->isBusy() && !section->view()->isLoading(); }));
    // The counter was not reset between the two presses, so 1 means none for the refused form and
    // one for the valid form.
    EXPECT_EQ(*faces, 1);
    EXPECT_TRUE(section->fieldErrors().isEmpty());
    EXPECT_EQ(frame().settings.click.serviceId, QStringLiteral("67890"));
}

TEST_F(SettingsChecks, TheOpeningSignShowsAtOnceAndATypedMinusIsKept)
{
    signIn(QStringLiteral("zevardor"));
    auto *start = openSection(new StartSection(services));
    ASSERT_TRUE(waitUntil([&] { return start->opening() && !start->opening()->isLoading(); }));
    settle();
    OpeningCard *card = start->opening();
    ASSERT_TRUE(card->document() && !card->document()->lines.empty());
    // Copied out of the document, so the key stays usable whatever the card does with its document
    // later.
    const OpeningLine line = card->document()->lines.front();
    const QString key = line.key();
    auto *sign = card->findChild<Btn *>(QStringLiteral("opening-sign-") + key);
    ASSERT_TRUE(sign);
    // The starting sign comes from the demo data, so the checks compare with it instead of
    // expecting a fixed sign.
    const bool wasNegative = card->entry(key).negative;
    // The label uses the typographic minus sign, not the hyphen that is typed on the keyboard
    // further down.
    EXPECT_EQ(sign->label(), wasNegative ? QStringLiteral("−") : QStringLiteral("+"));
    press(card, QStringLiteral("opening-sign-") + key);
    EXPECT_EQ(card->entry(key).negative, !wasNegative);
    EXPECT_EQ(sign->label(), !wasNegative ? QStringLiteral("−") : QStringLiteral("+")) << "shown before any save";

    auto *actual = card->findChild<QLineEdit *>(QStringLiteral("opening-actual-") + key);
    ASSERT_TRUE(actual);
    actual->setFocus();
    // With the whole text selected, the typed keys replace the amount already there instead of
    // being added to it.
    actual->selectAll();
    QTest::keyClicks(actual, QStringLiteral("-250000"));
    settle();
    EXPECT_TRUE(card->entry(key).negative);
    EXPECT_EQ(sign->label(), QStringLiteral("−"));
    EXPECT_EQ(card->entry(key).amount(), std::optional<Money>(Money::som(-250000)));
    // A plus typed after the digits only turns the sign: the entry goes from -250000 to 250000
    // with the digits untouched.
    QTest::keyClicks(actual, QStringLiteral("+"));
    settle();
    EXPECT_FALSE(card->entry(key).negative);
    EXPECT_EQ(card->entry(key).amount(), std::optional<Money>(Money::som(250000)));
}

} // namespace settings_checks_test
