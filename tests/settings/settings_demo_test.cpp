/*
 * Drives the settings sections through their buttons and fields against the demo server, then
 * compares what the screen shows with what the server's frame holds. A test typically signs in,
 * opens a section, waits for its data, types and presses by object name, waits for the write to
 * end and only then reads the stored state. The frame and the session belong to the fixture, so
 * what one user stores is still there after a switch to another user. Several tests change the
 * frame directly to set up a case, and that has to happen before the section or dialog that reads
 * it is opened.
 */
#include "write_keys.h"
#include "api/demo/demo_frame.h"
#include "demo_raw_key.h"
#include "api/demo/demo_ledger.h"
#include "api/models/material_config.h"
#include "l10n/tr.h"
#include "screens/settings/assignee_card.h"
#include "screens/settings/cashboxes_section.h"
#include "screens/settings/click_section.h"
#include "screens/settings/devices_section.h"
#include "screens/settings/paydays_section.h"
#include "screens/settings/pin_section.h"
#include "screens/settings/start_section.h"
#include "session/pack_caps.h"
#include "settings_fixture.h"
#include "widgets/confirm_dialog.h"
#include "widgets/reason_dialog.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace settings_demo_test {

using namespace orv;
using namespace orv::test;

class SettingsDemo : public SettingsDemoTest
{
protected:
    // Asks the api afresh instead of reading a card, so a test sees what was stored and not what
    // the form still shows.
    MaterialRequestConfig storedMaterialConfig() { return awaitTask(api.materialRequestConfig()); }

    // Works for dialogs whose accepting button is named "dialog-confirm". A failed ASSERT here
    // leaves only this helper, not the calling test, which then goes on to its own next wait.
    template<class D> void confirm()
    {
        D *d = waitDialog<D>();
        ASSERT_TRUE(d);
        press(d, QStringLiteral("dialog-confirm"));
    }
};

// The menu follows the signed-in user; a filter naming a section the user may not see shows the
// general section and is used up.
TEST_F(SettingsDemo, MenuFollowsTheUserAndHiddenFiltersFallBack)
{
    signIn(QStringLiteral("direktor"));
    SettingsScreen *screen = openSettings();
    const QStringList admin = menuIds(screen);
    // Checks that these sections are present, not that they are the whole menu: "paydays" is
    // missing from the list and is still chosen below.
    for (const char *id : {"general", "start", "accounts", "click", "roles", "devices", "pin", "sessions", "about"})
        EXPECT_TRUE(admin.contains(QString::fromLatin1(id))) << id;
    EXPECT_FALSE(admin.contains(QStringLiteral("security")));
    EXPECT_FALSE(admin.contains(QStringLiteral("audit")));
    screen->choose(QStringLiteral("paydays"));
    EXPECT_EQ(screen->current(), QStringLiteral("paydays"));
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("settings-paydays")));

    switchUser(QStringLiteral("kassir"));
    // The filter has to be stored before the screen is opened, since opening is what takes it up.
    shell.keepFilter(QStringLiteral("settings"), ShellFilter{{QStringLiteral("section"), QStringLiteral("roles")}});
    SettingsScreen *cashier = openSettings();
    EXPECT_FALSE(menuIds(cashier).contains(QStringLiteral("roles")));
    EXPECT_EQ(cashier->current(), QStringLiteral("general"));
    // The filter is gone although its section was denied, so it cannot redirect a later opening.
    EXPECT_FALSE(shell.hasFilter(QStringLiteral("settings")));
    // The security work's sections come in through the hooks and only behind their gates.
    SettingsHooks hooks;
    // Plain widgets stand for the real sections, since only their menu entries matter here; the
    // parent passed in owns them.
    hooks.securitySection = [](QWidget *p) { return new QWidget(p); };
    hooks.auditSection = [](QWidget *p) { return new QWidget(p); };
    SettingsScreen *withHooks = openSettings(hooks);
    // Compared with the gate itself and not with a fixed answer, so the check holds both ways: the
    // entry shows when the capability is on and is missing when it is off, even though a hook is
    // given.
    EXPECT_EQ(menuIds(withHooks).contains(QStringLiteral("audit")), PackCaps::auditView(session.caps()));
    EXPECT_EQ(menuIds(withHooks).contains(QStringLiteral("security")), PackCaps::securityOn(session.caps()));
}

// Only an accepted save says "Saved"; a refused one says it failed, and a markup that does not read
// as a number is refused before anything is sent.
TEST_F(SettingsDemo, MaterialRequestCardSavesOnlyWhatTheServerAccepts)
{
    signIn(QStringLiteral("zevardor"));
    auto *card = openSection(new AssigneeCard(services));
    ASSERT_TRUE(waitUntil([&] { return card->isLoaded(); }));
    settle();
    EXPECT_EQ(card->markupField()->text(), QStringLiteral("10"));
    EXPECT_FALSE(card->config().candidates.empty());

    // The field drops the letters, so the save meets an empty markup. Leaving it empty is no fault
    // while typing, but it is one when saving.
    type(card, QStringLiteral("qv-markup"), QStringLiteral("abc"));
    press(card, QStringLiteral("qv-save"));
    EXPECT_EQ(card->markupError(), std::optional<QString>(orv::tr("qv.markupBad")));
    EXPECT_FALSE(card->isBusy());

    // The comma is accepted as a decimal sign, so this value passes the form's own check and the
    // refusal comes from the server, because of who is signed in.
    type(card, QStringLiteral("qv-markup"), QStringLiteral("12,5"));
    press(card, QStringLiteral("qv-save"));
    ASSERT_TRUE(waitUntil([&] { return !card->isBusy(); }));
    // The refusal's own words: a save refused is not a load that failed.
    EXPECT_FALSE(card->message().isEmpty());
    EXPECT_NE(card->message(), orv::tr("qv.loadFailed"));
    EXPECT_NE(card->message(), orv::tr("qv.saved"));
    // The field still holds the refused text, so the stored value is what proves that nothing was
    // changed.
    EXPECT_EQ(storedMaterialConfig().markupPercent, 10.0);

    switchUser(QStringLiteral("direktor"));
    auto *admin = openSection(new AssigneeCard(services));
    ASSERT_TRUE(waitUntil([&] { return admin->isLoaded(); }));
    settle();
    const qint64 chosen = admin->config().candidates.front().id;
    // The assignee and the markup are changed together, and both are read back, so a save that
    // sent only one of them would fail here.
    admin->setAssignee(chosen);
    type(admin, QStringLiteral("qv-markup"), QStringLiteral("12,5"));
    press(admin, QStringLiteral("qv-save"));
    ASSERT_TRUE(waitUntil([&] { return !admin->isBusy(); }));
    EXPECT_EQ(admin->message(), orv::tr("qv.saved"));
    // "12,5" typed with a comma is stored as the number 12.5.
    EXPECT_EQ(storedMaterialConfig().markupPercent, 12.5);
    EXPECT_EQ(storedMaterialConfig().assigneeId, chosen);
}

// The opening balances: an employee who owes the firm holds a negative line; it starts negative,
// saves negative as a draft, and stays negative through the second person's approval.
TEST_F(SettingsDemo, OpeningBalancesKeepANegativeLineThroughSaveAndApproval)
{
    // A reference to the live frame: the advance added through it is seen by the section opened
    // later, and the documents saved later can be read back through it.
    DemoFrame &d = frame();
    const EmployeeRef employee = d.ledger.employees.front();
    FakeAdvance advance;
    advance.id = 990001;
    advance.empId = employee.id;
    advance.date = QDate(2026, 3, 1);
    // Large enough to push this employee's balance below zero; the ASSERT on systemAmount further
    // down stops the test if the demo data ever outweighs it.
    advance.total = Money::som(90000000);
    advance.year = 2026;
    advance.month = 3;
    d.ledger.advances.push_back(advance);

    signIn(QStringLiteral("zevardor"));
    auto *start = openSection(new StartSection(services));
    ASSERT_TRUE(waitUntil([&] { return start->opening() && !start->opening()->isLoading(); }));
    settle();
    OpeningCard *card = start->opening();
    ASSERT_TRUE(card->document());
    EXPECT_EQ(card->document()->status, QStringLiteral("proposal"));
    // Rebuilt by hand in the form that key() gives, so the employee's line can be found in any of
    // the documents compared below.
    const QString key = QStringLiteral("employee:") + QString::number(employee.id);
    // Returns a copy, or nullopt if the document has no such line. The same search serves the
    // card's document, the stored draft and the approved document, so all three are checked on the
    // same employee.
    const auto findLine = [&](const OpeningDoc &doc) -> std::optional<OpeningLine> {
        for (const OpeningLine &l : doc.lines)
            if (l.key() == key)
                return l;
        return std::nullopt;
    };
    const std::optional<OpeningLine> line = findLine(*card->document());
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->systemAmount.isNegative());
    EXPECT_TRUE(card->entry(key).negative);
    // The entry is prefilled with the system's own amount, sign included, before anybody types.
    EXPECT_EQ(card->entry(key).amount(), line->systemAmount);
    EXPECT_FALSE(card->findChild<QWidget *>(QStringLiteral("opening-approve")));

    // Saved untouched, so the prefilled negative amount is what must arrive as the line's actual
    // amount.
    press(card, QStringLiteral("opening-save"));
    ASSERT_TRUE(waitUntil([&] { return !card->isBusy(); }));
    EXPECT_TRUE(card->banner().isEmpty()) << card->banner().toStdString();
    ASSERT_EQ(card->document()->status, QStringLiteral("draft"));
    // Exactly one document may exist, which also makes front() below the draft just saved.
    ASSERT_EQ(d.openingDocs.size(), 1u);
    const std::optional<OpeningLine> saved = findLine(d.openingDocs.front());
    ASSERT_TRUE(saved && saved->actualAmount);
    EXPECT_EQ(*saved->actualAmount, line->systemAmount);

    // A different user opens the same stored draft; the one who prepared it could not approve it.
    switchUser(QStringLiteral("direktor"));
    auto *second = openSection(new StartSection(services));
    ASSERT_TRUE(waitUntil([&] { return second->opening() && !second->opening()->isLoading(); }));
    settle();
    OpeningCard *approver = second->opening();
    ASSERT_EQ(approver->document()->status, QStringLiteral("draft"));
    press(approver, QStringLiteral("opening-approve"));
    confirm<ConfirmDialog>();
    // Waits for the status as well as for the card to be idle, because idle alone could also mean
    // that the approval has not started or was refused.
    ASSERT_TRUE(waitUntil([&] { return !approver->isBusy() && approver->document()->status == u"approved"; }));
    // Approval also fixes the start date, since the balances were agreed for that day.
    EXPECT_TRUE(d.settings.startDateLocked);
    const std::optional<OpeningLine> approved = findLine(*approver->document());
    ASSERT_TRUE(approved && approved->actualAmount);
    EXPECT_TRUE(approved->actualAmount->isNegative());
    // An approved document can no longer be edited, so the save button is gone altogether.
    EXPECT_FALSE(approver->findChild<QWidget *>(QStringLiteral("opening-save")));
}

// The preparer who also holds the approval right cannot approve their own draft.
TEST_F(SettingsDemo, ThePreparerCannotApproveTheirOwnDraft)
{
    signIn(QStringLiteral("direktor"));
    auto *start = openSection(new StartSection(services));
    ASSERT_TRUE(waitUntil([&] { return start->opening() && !start->opening()->isLoading(); }));
    OpeningCard *card = start->opening();
    // The key the next save would go under, read before the press so that it can be compared once
    // the draft is stored.
    const QString first = testReservedKey(card->saveWrite());
    press(card, QStringLiteral("opening-save"));
    ASSERT_TRUE(waitUntil([&] { return !card->isBusy() && card->document()->status == u"draft"; }));
    // A save that went through uses up its key. If the next save kept the same one, the server
    // could take it for a repeat of the first.
    EXPECT_NE(testReservedKey(card->saveWrite()), first);
    settle();
    auto *approve = card->findChild<Btn *>(QStringLiteral("opening-approve"));
    ASSERT_TRUE(approve);
    // The button stays visible without an action, and its tooltip gives the reason, so the
    // preparer learns why approval is not open to them.
    EXPECT_FALSE(approve->hasAction());
    EXPECT_EQ(approve->toolTip(), orv::tr("b.adm.op.selfTip"));
}

// Two presses on "add" open one name dialog and create one cashbox.
TEST_F(SettingsDemo, ADoublePressCreatesOneCashbox)
{
    signIn(QStringLiteral("direktor"));
    auto *section = openSection(new CashboxesSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData(); }));
    settle();
    const std::size_t before = section->view()->data()->first.size();
    auto *add = section->findChild<QAbstractButton *>(QStringLiteral("cashbox-add"));
    ASSERT_TRUE(add);
    // Two clicks with no wait in between, followed by a direct call to create(): all three
    // requests have to end in the same dialog.
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    section->create();
    settle();
    int dialogs = 0;
    // Hidden dialogs are left out, since a closed one can linger among the top-level widgets until
    // it is deleted.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<CashboxNameDialog *>(w) && w->isVisible())
            ++dialogs;
    EXPECT_EQ(dialogs, 1);
    auto *dialog = waitDialog<CashboxNameDialog>();
    ASSERT_TRUE(dialog);
    // The blanks around the name must be cut off: the count at the end looks for "Filial kassa"
    // exactly and expects it once.
    type(dialog, QStringLiteral("cashbox-name"), QStringLiteral("  Filial kassa  "));
    press(dialog, QStringLiteral("cashbox-name-save"));
    ASSERT_TRUE(waitUntil([&] { return !section->isRunning(); }));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData() && !section->view()->isLoading(); }));
    const std::vector<Account> &after = section->view()->data()->first;
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const Account &a) { return a.ref.name == u"Filial kassa"; }), 1);
}

// A cashier assigned to a cashbox but no longer among the candidates is still listed, with the
// no-role note, and can be removed.
TEST_F(SettingsDemo, AStandByCashierIsListedAndCanBeRemoved)
{
    signIn(QStringLiteral("direktor"));
    auto *section = openSection(new CashboxesSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData(); }));
    settle();
    std::optional<Account> box;
    // Takes the first active cashbox that has a cashier; the later ones are skipped because box is
    // already set.
    for (const Account &a : section->view()->data()->first)
        if (a.isActive && !a.cashierRefs.empty() && !box)
            box = a;
    ASSERT_TRUE(box) << "the demo assigns cashiers to its cashboxes";
    const Ref assigned = box->cashierRefs.front();
    // Done after the section has loaded and before the dialog opens: the user loses every
    // accounting role but stays assigned to the cashbox, which is the state under test.
    for (AccountingUser &u : frame().usersForChange())
        if (u.id == assigned.id)
            u.accountingRoles.clear();

    press(section, QStringLiteral("cashbox-cashiers-") + QString::number(box->ref.id));
    auto *dialog = waitDialog<CashiersDialog>();
    ASSERT_TRUE(dialog);
    // Begin and end come from separate calls, so the search relies on candidates() handing out the
    // same container each time.
    const auto standBy = std::find_if(dialog->candidates().begin(), dialog->candidates().end(),
                                      [&](const AccountingUser &u) { return u.id == assigned.id; });
    ASSERT_NE(standBy, dialog->candidates().end());
    EXPECT_EQ(standBy->status, QStringLiteral("inactive"));
    // The cashier is still ticked when the dialog opens, so saving for some other reason would not
    // drop them unnoticed.
    EXPECT_TRUE(dialog->chosen().contains(assigned.id));
    auto *tick = dialog->findChild<QCheckBox *>(QStringLiteral("cashier-") + QString::number(assigned.id));
    ASSERT_TRUE(tick);
    tick->setChecked(false);
    EXPECT_FALSE(dialog->chosen().contains(assigned.id));
    press(dialog, QStringLiteral("cashiers-save"));
    ASSERT_TRUE(waitUntil([&] { return !section->isRunning(); }));
    // Read again from the ledger by id, because box is a copy taken before the change.
    const Account after = frame().ledger.cashboxes(orv::test::raw()).at(box->ref.id);
    EXPECT_TRUE(std::none_of(after.cashierRefs.begin(), after.cashierRefs.end(), [&](const Ref &r) { return r.id == assigned.id; }));
}

// Turning the advance window on sends 1 to 5 and leaves the unchanged salary window out.
TEST_F(SettingsDemo, PayWindowsSaveWhatChanged)
{
    signIn(QStringLiteral("direktor"));
    frame().settings.advanceWindow.reset(); // a firm that gives no advances yet
    auto *section = openSection(new PayDaysSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData(); }));
    settle();
    // Merely loading the stored windows must not count as a change.
    EXPECT_FALSE(section->isChanged());
    section->setAdvanceOn(true);
    EXPECT_TRUE(section->isChanged());
    // Looks at the body before it is sent. The salary window was not touched, so its key must be
    // absent and not merely repeat the stored value.
    const Json body = section->patch().toJson();
    EXPECT_FALSE(body.contains("pay_window"));
    EXPECT_EQ(body["advance_window"].dump(), R"({"from_day":1,"to_day":5,"enforced":false})");
    // Switching back to the stored state clears the change: the form compares with what is stored
    // instead of remembering that something was touched.
    section->setAdvanceOn(false);
    EXPECT_FALSE(section->isChanged());
    section->setAdvanceOn(true);
    // Only the first day is set to 20, yet the stored window is 20 to 20: the last day moves along
    // so that the window never ends before it begins.
    section->editSalary(withFirstDay(section->shownSalary(), 20));
    press(section, QStringLiteral("paydays-save"));
    ASSERT_TRUE(waitUntil([&] { return !section->isBusy() && !section->isChanged() && !section->view()->isLoading(); }));
    EXPECT_EQ(frame().settings.advanceWindow, (PayWindow{1, 5, false}));
    EXPECT_EQ(frame().settings.payWindow, (PayWindow{20, 20, false}));
}

// A stored bank account is sent again when none is chosen; the secret is written only when typed and
// the field is empty after the save; a refused field shows its message under the field.
TEST_F(SettingsDemo, ClickSavesTheStoredBankAndShowsFieldErrors)
{
    signIn(QStringLiteral("direktor"));
    // Taken before anything is saved, since this is the id that must survive a save in which no
    // bank is chosen.
    const std::optional<qint64> storedBank = frame().settings.click.bankAccountId;
    auto *section = openSection(new ClickSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData(); }));
    settle();
    type(section, QStringLiteral("click-service"), QStringLiteral("abc"));
    press(section, QStringLiteral("click-save"));
    ASSERT_TRUE(waitUntil([&] { return !section->isBusy(); }));
    EXPECT_TRUE(section->fieldErrors().contains(QStringLiteral("service_id")));
    // The refused text stays in the field so that the user can correct it.
    EXPECT_EQ(section->field(QStringLiteral("click-service"))->text(), QStringLiteral("abc"));

    if (!storedBank)
        section->chooseBank(section->view()->data()->bankAccounts.at(0).id);
    // The id expected in the patch and in the store: the stored one if there was one, otherwise
    // the one just chosen. One of the two is set, so it can be dereferenced below.
    const std::optional<qint64> bank = storedBank ? storedBank : section->bankChoice();
    type(section, QStringLiteral("click-service"), QStringLiteral("67890"));
    type(section, QStringLiteral("click-merchant"), QStringLiteral("12345"));
    type(section, QStringLiteral("click-secret"), QStringLiteral("s3cret-key"));
    EXPECT_EQ(section->patch(false).toJson()["bank_account_id"], Json(*bank));
    press(section, QStringLiteral("click-save"));
    ASSERT_TRUE(waitUntil([&] { return !section->isBusy() && !section->view()->isLoading(); }));
    settle();
    EXPECT_TRUE(section->fieldErrors().isEmpty());
    EXPECT_EQ(frame().settings.click.bankAccountId, bank);
    EXPECT_EQ(frame().settings.click.serviceId, QStringLiteral("67890"));
    EXPECT_EQ(frame().clickSecretKey, QStringLiteral("s3cret-key"));
    EXPECT_TRUE(section->field(QStringLiteral("click-secret"))->text().isEmpty());
}

// An administrator revokes another user's device with a reason; the list shows it revoked.
TEST_F(SettingsDemo, AnAdministratorRevokesADevice)
{
    signIn(QStringLiteral("direktor"));
    auto *section = openSection(new DevicesSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->list()->hasPage() && !section->list()->isLoading(); }));
    settle();
    std::optional<qint64> target;
    // Takes the first active device that does not belong to the signed-in user, so the revocation
    // is an administrator's act on someone else and cannot touch the test's own device.
    for (const FakeDevice &dev : frame().devices.raw(orv::test::raw()))
        if (dev.status == u"active" && dev.userId != session.user()->id && !target)
            target = dev.id;
    ASSERT_TRUE(target) << "the demo registers devices of other users";
    press(section, QStringLiteral("device-revoke-") + QString::number(*target));
    auto *dialog = waitDialog<ReasonDialog>();
    ASSERT_TRUE(dialog);
    dialog->field()->setPlainText(QStringLiteral("Yoʻqolgan noutbuk"));
    press(dialog, QStringLiteral("dialog-confirm"));
    // Polls the server's own records, read anew on each try, so the wait ends when the revocation
    // is stored and not when the dialog closes.
    ASSERT_TRUE(waitUntil([&] {
        for (const FakeDevice &dev : frame().devices.raw(orv::test::raw()))
            if (dev.id == *target)
                return dev.status == u"revoked";
        return false;
    }));
    // The list is waited for on its own, since the button below goes only once the row has been
    // drawn with its new status.
    ASSERT_TRUE(waitUntil([&] { return !section->list()->isLoading(); }));
    settle();
    EXPECT_FALSE(section->findChild<QWidget *>(QStringLiteral("device-revoke-") + QString::number(*target)));
}

// The PIN change goes through the server PIN service, then locks with its notice; local checks
// never reach the server.
TEST_F(SettingsDemo, PinChangeGoesThroughTheServerAndLocks)
{
    // The key is the message expected for the pair; an empty one means the pair passes.
    struct Case
    {
        const char *pin;
        const char *repeat;
        const char *key;
    };
    // Runs count as weak in both directions and across the 9 and 0 border: 8, 9, 0, 1, 2, 3 goes
    // up by one at each step, and 2, 1, 0, 9, 8, 7 goes down by one. Five digits fail on format
    // first, although 12345 is a run too. The mismatch pair differs only in its last digit, and
    // the last case shows the same PIN passing.
    const Case local[] = {
        {"12345", "12345", "pin.setup.format"},
        {"111111", "111111", "pin.setup.weak"},
        {"890123", "890123", "pin.setup.weak"},
        {"210987", "210987", "pin.setup.weak"},
        {"583920", "583921", "pin.setup.mismatch"},
        {"583920", "583920", ""},
    };
    // Runs before any sign-in and without a dialog, so these answers cannot depend on the server.
    for (const Case &c : local)
        EXPECT_EQ(PinChangeDialog::localCheck(QString::fromLatin1(c.pin), QString::fromLatin1(c.repeat)).toStdString(), c.key) << c.pin;

    signIn(QStringLiteral("direktor"));
    auto *section = openSection(new PinSection(services));
    press(section, QStringLiteral("pin-change"));
    auto *dialog = waitDialog<PinChangeDialog>();
    ASSERT_TRUE(dialog);
    // Seven digits are typed and the field keeps the first six, so 583920 in the repeat field
    // matches.
    type(dialog, QStringLiteral("pin-new"), QStringLiteral("5839201"));
    EXPECT_EQ(dialog->pinField()->text(), QStringLiteral("583920"));
    type(dialog, QStringLiteral("pin-repeat"), QStringLiteral("583920"));
    // Both PIN fields are already valid here, so the password is the only thing left to refuse.
    type(dialog, QStringLiteral("pin-password"), QStringLiteral("wrong"));
    press(dialog, QStringLiteral("pin-submit"));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isBusy() && !dialog->error().isEmpty(); }));
    EXPECT_TRUE(dialog->isVisible());
    // Only the password is typed again: the dialog keeps both PIN entries after a refusal, and the
    // second submit succeeds with them.
    type(dialog, QStringLiteral("pin-password"), DemoOptions().password);
    press(dialog, QStringLiteral("pin-submit"));
    ASSERT_TRUE(waitUntil([&] { return session.stage() == SessionStage::Locked; }));
    EXPECT_EQ(session.notice(), orv::tr("b.set.pin.changedLock"));
    // Unlocking with the new PIN proves that the change took effect and not just that the session
    // was locked.
    awaitTask(session.unlock(QStringLiteral("583920")));
    EXPECT_EQ(session.stage(), SessionStage::Unlocked);
}

} // namespace settings_demo_test
