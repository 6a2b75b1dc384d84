/*
 * Checks the suppliers area from the form's model up to the whole flow of adding a supplier and
 * paying it. The model tests apply registry answers directly; the form tests type into a pushed
 * page, save, and then compare the page with what the demo server recorded. The fixture's server
 * can lose an answer or hold lookups, which lets a test choose the moment at which a reply
 * arrives. The list tests drive the suppliers screen through its tiles, shell filters and
 * capabilities. The server's ledger and its records of keys, drafts and lookups build up within a
 * test, so loops clear them or compare with an earlier count.
 */
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "api/json_rules.h"
#include "api/models/capabilities.h"
#include "api/models/debts.h"
#include "platform/spawn.h"
#include "screens/customers/inn_autofill.h"
#include "screens/money/money_form.h"
#include "screens/suppliers/supplier_detail.h"
#include "screens/suppliers/supplier_form.h"
#include "screens/suppliers/suppliers_screen.h"
#include "session/session_controller.h"
#include "shell/page_stack.h"
#include "shell/shell_scope.h"
#include "stock_fixture.h"
#include "widgets/async_view.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fields/field_box.h"
#include "widgets/info_banner.h"
#include "widgets/list/data_list_page.h"
#include "widgets/stat_tile.h"

#include <QVBoxLayout>

#include <map>

namespace suppliers_test {

using namespace orv;
using namespace orv::test;

// Builds the answer as JSON and parses it with fromJson, so the cases pass through the same
// reading as a server answer. A key given twice keeps its last value.
InnInfo registryAnswer(std::initializer_list<std::pair<const char *, const char *>> values)
{
    Json j = Json::object();
    for (const auto &[k, v] : values)
        j[k] = v;
    return InnInfo::fromJson(j);
}

// Each case starts with a fresh model that holds only the typed phone. The director is joined as
// last name, first name and patronymic; a first name of blanks counts as no name, so the field is
// neither filled nor locked.
TEST(SupplierFormModel, ARegistryAnswerFillsAndLocksWhatItKnows)
{
    const struct
    {
        const char *name;
        InnInfo answer;
        QString typedPhone;
        QStringList wantLocked;
        QString wantName, wantDirector, wantPhone;
    } cases[] = {
        {"everything",
         registryAnswer({{"company_name", "Yangi Bosma"},
                         {"address", "Toshkent"},
                         {"oked", "18120"},
                         {"director_last_name", "Qodirov"},
                         {"director_first_name", "Jamshid"},
                         {"director_patronymic", "Anvarovich"},
                         {"phone", "+998712345678"}}),
         QString(),
         {"address", "director", "name", "oked"},
         "Yangi Bosma",
         "Qodirov Jamshid Anvarovich",
         "+998712345678"},
        {"a typed phone stays", registryAnswer({{"company_name", "A"}, {"phone", "+998711111111"}}),
         QStringLiteral("+998 90 000"), {"name"}, "A", "", "+998 90 000"},
        {"no director, no name: both editable", registryAnswer({{"oked", "1"}, {"director_first_name", "  "}}),
         QString(), {"oked"}, "", "", ""},
    };
    for (const auto &c : cases) {
        SupplierFormModel m;
        // The typed phone goes in before the answer, since the model has to see it to leave it
        // alone.
        m.texts[QStringLiteral("phone")] = c.typedPhone;
        m.applyInn(c.answer);
        // The locked keys are sorted because the expected lists are written in alphabetical order.
        QStringList locked(m.locked.begin(), m.locked.end());
        locked.sort();
        EXPECT_EQ(locked, c.wantLocked) << c.name;
        EXPECT_EQ(m.texts.value(QStringLiteral("name")), c.wantName) << c.name;
        EXPECT_EQ(m.texts.value(QStringLiteral("director")), c.wantDirector) << c.name;
        EXPECT_EQ(m.texts.value(QStringLiteral("phone")), c.wantPhone) << c.name;
        EXPECT_FALSE(locked.contains(QStringLiteral("phone"))) << c.name << ": the phone is never locked";
        // Even an answer with a single known field marks the model verified.
        EXPECT_TRUE(m.verified) << c.name;
    }
}

TEST(SupplierFormModel, AChangedTaxNumberTakesBackOnlyWhatTheRegistryFilled)
{
    SupplierFormModel m;
    // The bank is set by hand and is not part of the registry answer, so it must outlive the
    // taking back.
    m.texts[QStringLiteral("bank")] = QStringLiteral("Kapitalbank");
    m.texts[QStringLiteral("inn")] = QStringLiteral("301234567");
    m.applyInn(registryAnswer({{"company_name", "Yangi Bosma"}, {"address", "Toshkent"}}));
    ASSERT_TRUE(m.draft().innVerified);

    // Passing no answer stands for a number that no longer has one: it clears the filled texts,
    // the locks and the verified mark together.
    m.applyInn(std::nullopt);
    EXPECT_TRUE(m.locked.isEmpty());
    EXPECT_FALSE(m.verified);
    EXPECT_EQ(m.texts.value(QStringLiteral("name")), QString());
    EXPECT_EQ(m.texts.value(QStringLiteral("address")), QString());
    EXPECT_EQ(m.texts.value(QStringLiteral("bank")), QStringLiteral("Kapitalbank"));
    // An unverified draft leaves the flag out instead of sending false. The empty address is left
    // out too, while the empty name is still sent; comparing the dump also fixes the order of the
    // keys.
    const Json body = m.draft().toJson();
    EXPECT_FALSE(body.contains("inn_verified")) << body.dump();
    EXPECT_EQ(body.dump(), R"({"name":"","inn":"301234567","bank":"Kapitalbank"})");
}

TEST(SupplierFormModel, ANewerAnswerUnlocksWhatItDoesNotFill)
{
    SupplierFormModel m;
    m.applyInn(registryAnswer({{"company_name", "A"}, {"oked", "1"}}));
    // The second answer has no "oked". That field loses its lock but keeps its text, unlike a call
    // with no answer at all, which clears what was filled.
    m.applyInn(registryAnswer({{"company_name", "B"}}));
    EXPECT_EQ(QStringList(m.locked.begin(), m.locked.end()), QStringList{QStringLiteral("name")});
    EXPECT_EQ(m.texts.value(QStringLiteral("oked")), QStringLiteral("1")) << "kept, editable again";
}

// Pushes the form as a page over an empty root and records how it ended. The form pointer names
// the latest form opened, so a test that opens several must reset closed and result between them.
class SupplierFormOnDemo : public StockDemoTest
{
protected:
    SupplierFormScreen *form = nullptr;
    std::optional<Counterparty> result;
    // Set whenever the page ends, whatever it returned, so a test can tell a form still open from
    // one that closed.
    bool closed = false;

    void openForm()
    {
        showRoot(new QWidget);
        form = new SupplierFormScreen(services);
        // The lambda captures nothing and takes its pointers as parameters. The closure is a
        // temporary that is gone while the coroutine still waits for the page, but parameters live
        // in the coroutine's own frame. The fixture must outlive the task, which writes the result
        // through t.
        spawn(
            [](SupplierFormOnDemo *t, QWidget *root, SupplierFormScreen *page) -> QCoro::Task<> {
                t->result = co_await pushPage<Counterparty>(root, QStringLiteral("new"), page);
                t->closed = true;
            }(this, stack->root(), form),
            "push the form");
        settle();
    }

    // Counts in the server's own ledger and not on screen, so a supplier created twice shows as 2.
    qint64 suppliersNamed(const QString &name)
    {
        qint64 n = 0;
        for (const Counterparty &c : lossy.frame().ledger.suppliers)
            n += c.name == name ? 1 : 0;
        return n;
    }
};

// The first send is stored by the server and then answered with a network error, so the form
// cannot know whether the supplier exists. The second press has to repeat the same request with
// the same key for the ledger to stay at one.
TEST_F(SupplierFormOnDemo, ALostAnswerCreatesTheSupplierOnceAndKeepsTheTyping)
{
    openForm();
    type(form, QStringLiteral("sf-name"), QStringLiteral("Qogʻoz Savdo Plus"));
    type(form, QStringLiteral("sf-bank"), QStringLiteral("Kapitalbank"));
    // Counts down by one with each lost answer, so the second send gets its reply.
    lossy.answersToLose = 1;

    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return form->findChild<InfoBanner *>(QStringLiteral("sf-error")) != nullptr; }));
    EXPECT_FALSE(closed);
    EXPECT_EQ(form->field(QStringLiteral("name"))->text(),
              QStringLiteral("Qogʻoz Savdo Plus"));
    EXPECT_TRUE(form->field(QStringLiteral("name"))->isReadOnly())
        << "after an unclear end only the same supplier may go again";
    EXPECT_EQ(suppliersNamed(QStringLiteral("Qogʻoz Savdo Plus")), 1) << "the server took the first send";

    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->name, QStringLiteral("Qogʻoz Savdo Plus"));
    EXPECT_EQ(suppliersNamed(QStringLiteral("Qogʻoz Savdo Plus")), 1) << "the second send was the first one again";
    // Two recorded keys show that the second press did reach the server; that they are equal is
    // what lets it recognise the repeat.
    ASSERT_EQ(lossy.keysSeen.size(), 2);
    EXPECT_EQ(lossy.keysSeen[0], lossy.keysSeen[1]);
    // Two empty keys would be equal as well, so the key must also hold something.
    EXPECT_FALSE(lossy.keysSeen[0].isEmpty());
}

TEST_F(SupplierFormOnDemo, TwoQuickPressesSendOnce)
{
    openForm();
    type(form, QStringLiteral("sf-name"), QStringLiteral("Ikki Bosish MChJ"));
    // Both calls go straight to save without touching the button, so save itself has to hold back
    // the second one; a disabled button would not be enough.
    auto first = form->save();
    auto second = form->save();
    awaitTask(finished(std::move(first)));
    // The second task is awaited too: a held-back save still has to finish and not hang.
    awaitTask(finished(std::move(second)));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(lossy.keysSeen.size(), 1);
    EXPECT_EQ(suppliersNamed(QStringLiteral("Ikki Bosish MChJ")), 1);
}

TEST_F(SupplierFormOnDemo, ARefusalShowsItsFieldErrorsAndAFixedSaveClearsThem)
{
    openForm();
    // A one-letter name is refused with an error on the name field, which gives the test a
    // definite refusal instead of a lost answer.
    type(form, QStringLiteral("sf-name"), QStringLiteral("A"));
    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return form->findChild<InfoBanner *>(QStringLiteral("sf-error")) != nullptr; }));
    FieldBox *nameBox = form->box(QStringLiteral("name"));
    ASSERT_NE(nameBox, nullptr);
    EXPECT_TRUE(nameBox->showsError());
    // Unlike after a lost answer, nothing was created here, so the user may change the name and
    // send again.
    EXPECT_FALSE(form->field(QStringLiteral("name"))->isReadOnly()) << "a refusal frees the inputs";
    EXPECT_EQ(form->field(QStringLiteral("name"))->text(), QStringLiteral("A"));

    type(form, QStringLiteral("sf-name"), QStringLiteral("Aniq Nom MChJ"));
    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(result->name, QStringLiteral("Aniq Nom MChJ"));
}

TEST_F(SupplierFormOnDemo, ARegistryLookupFillsTheFormAndMarksTheDraftVerified)
{
    openForm();
    // Typing the ninth digit is enough to start the lookup; no button is pressed.
    type(form, QStringLiteral("cf-inn"), QStringLiteral("301234567"));
    ASSERT_TRUE(waitUntil([&] { return form->model().verified; }));
    settle();
    EXPECT_TRUE(form->field(QStringLiteral("name"))->isReadOnly());
    // The phone stays open to editing even when the registry has one, and the bank is for the user
    // to fill in.
    EXPECT_FALSE(form->field(QStringLiteral("phone"))->isReadOnly());
    EXPECT_FALSE(form->field(QStringLiteral("bank"))->isReadOnly());
    const Json body = form->model().draft().toJson();
    EXPECT_EQ(jr::s(jr::at(body, "name")), QStringLiteral("\"Yangi Bosma Uy\" MChJ"));
    // A verified draft carries the flag as a JSON boolean; an unverified one does not carry it at
    // all.
    EXPECT_TRUE(jr::at(body, "inn_verified").is_boolean());

    // Removing the last digit leaves eight, which is no longer a tax number, so the filled name is
    // taken back and its field opens again.
    type(form, QStringLiteral("cf-inn"), QStringLiteral("30123456"));
    settle();
    EXPECT_FALSE(form->model().verified);
    EXPECT_EQ(form->field(QStringLiteral("name"))->text(), QString());
    EXPECT_FALSE(form->field(QStringLiteral("name"))->isReadOnly());
}

// The lookup's note under the tax number and the registry's notes under the fields it fills take room
// kept for them: no field and not Save moves while the user aims at it.
TEST_F(SupplierFormOnDemo, TheFieldsStandStillWhileTheRegistryFillsTheForm)
{
    openForm();
    // Collects the top-left corner of every visible named field, measured from the form itself, so
    // a move of the window would not count as a move of a field.
    const auto places = [&] {
        std::map<QString, QPoint> out;
        for (QWidget *w : form->findChildren<QWidget *>())
            if (w->isVisible() && (w->objectName().startsWith(QStringLiteral("sf-")) || w->objectName() == u"cf-inn"))
                out[w->objectName()] = w->mapTo(form, QPoint(0, 0));
        return out;
    };
    const std::map<QString, QPoint> before = places();
    // Without these checks two empty maps would compare equal and the test would pass with nothing
    // measured.
    ASSERT_TRUE(before.contains(QStringLiteral("sf-save")));
    ASSERT_TRUE(before.contains(QStringLiteral("sf-mfo")));
    type(form, QStringLiteral("cf-inn"), QStringLiteral("301234567"));
    ASSERT_TRUE(waitUntil([&] { return form->model().verified; }));
    settle();
    // The note must really be on screen; if it were missing, unmoved fields would say nothing
    // about the room kept for it.
    ASSERT_FALSE(form->box(QStringLiteral("name"))->shownLine().isEmpty()) << "the registry's note stands";
    EXPECT_EQ(places(), before);
}

// The tax number is the shared lookup field: digits in groups are looked up as nine digits, a failed
// lookup says so under the field, and a number with letters never leaves the form.
TEST_F(SupplierFormOnDemo, TheTaxNumberIsLookedUpAndCheckedAsNineDigits)
{
    // The first number is known to the registry, the second has nine digits but is unknown, and
    // the third has nine characters with a letter among them. Only the third is stopped by the
    // form; an unknown number may still be saved by hand.
    const struct
    {
        const char *typed;
        bool verified;      // the registry filled the form
        bool failedLine;    // the line under the field tells to type by hand
        const char *sentInn; // what a save sends, or nullptr when the form stops it
    } cases[] = {
        {"301 234 567", true, false, "301234567"},
        {"501234567", false, true, "501234567"},
        {"12A456789", false, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        openForm();
        type(form, QStringLiteral("cf-inn"), QString::fromLatin1(c.typed));
        auto *field = form->findChild<InnAutofill *>();
        ASSERT_NE(field, nullptr);
        // For the number with a letter this holds at once if no lookup starts; for the others it
        // waits for the answer.
        ASSERT_TRUE(waitUntil([&] { return !field->isBusy(); }));
        settle();
        EXPECT_EQ(form->model().verified, c.verified);
        EXPECT_EQ(field->shownLine().contains(orv::tr("acc.inn.manual")), c.failedLine) << field->shownLine().toStdString();
        // Without a registry answer the name is still empty, and an empty name could stop the save
        // for the wrong reason. After an answer the name is read-only, and type would fail on it.
        if (!c.verified)
            type(form, QStringLiteral("sf-name"), QStringLiteral("Soliq Sinovi ") + QString::fromLatin1(c.typed));
        // The keys build up across the cases, so the check for nothing sent compares with the
        // count just before the click.
        const auto sentBefore = lossy.keysSeen.size();
        click(form, QStringLiteral("sf-save"));
        if (c.sentInn) {
            ASSERT_TRUE(waitUntil([&] { return closed; }));
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->inn, QString::fromLatin1(c.sentInn));
        } else {
            settle();
            EXPECT_FALSE(closed);
            EXPECT_EQ(lossy.keysSeen.size(), sentBefore) << "nothing was sent";
            EXPECT_TRUE(field->box()->showsError());
            EXPECT_EQ(field->shownLine(), orv::tr("acc.inn.nine"));
        }
        // Without the reset, the wait for closing in the next case would pass at once on the old
        // value.
        closed = false;
        result.reset();
    }
}

// A slow registry and a number changed while it looks: the answer for the number that is no longer in
// the field is dropped, so the firm found for 301 234 567 is never saved under another number with
// the mark "verified", and the number that stands gets its own answer.
TEST_F(SupplierFormOnDemo, ARegistryAnswerForAnEarlierNumberIsDropped)
{
    // The number of lookups is part of each case: a second full number is asked for as well, which
    // makes 2, while eight digits are not asked for, which leaves 1.
    const struct
    {
        const char *name;
        const char *second; // what the field holds when the answers come
        int asked;          // lookups made
        bool failedLine;    // the field's own answer says to type by hand (501 234 567 is unknown)
    } cases[] = {
        {"changed to another number", "501 234 567", 2, true},
        {"cut to eight digits", "30123456", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        lossy.holdLookups = true;
        // The gate is closed again for each case, because the case before it left the gate open.
        lossy.lookupGate.close();
        // The records are cleared so that the counts below speak of this case alone.
        lossy.lookedUp.clear();
        lossy.draftsSent.clear();
        openForm();
        auto *field = form->findChild<InnAutofill *>();
        ASSERT_NE(field, nullptr);
        type(form, QStringLiteral("cf-inn"), QStringLiteral("301 234 567"));
        // The first lookup has to be standing at the gate before the number changes; otherwise it
        // might never be sent and there would be no late answer to drop.
        ASSERT_TRUE(waitUntil([&] { return lossy.lookupGate.waiting() == 1; }));
        type(form, QStringLiteral("cf-inn"), QString::fromLatin1(c.second));
        // For the shortened number this is already true, as the one lookup goes on waiting; for
        // the other it waits until the second lookup has joined it.
        ASSERT_TRUE(waitUntil([&] { return lossy.lookupGate.waiting() == c.asked; }));
        // Opening the gate lets go of all the waiting lookups, so the outdated answer arrives
        // while the field holds the newer number.
        lossy.lookupGate.open();
        // Both conditions are needed: the field may be idle while an outdated lookup is still held
        // at the gate.
        ASSERT_TRUE(waitUntil([&] { return !field->isBusy() && lossy.lookupGate.waiting() == 0; }));
        settle();
        EXPECT_EQ(lossy.lookedUp.size(), c.asked);
        EXPECT_FALSE(form->model().verified);
        EXPECT_EQ(form->field(QStringLiteral("name"))->text(), QString())
            << "the firm of 301 234 567 is not shown";
        EXPECT_FALSE(form->field(QStringLiteral("name"))->isReadOnly());
        EXPECT_EQ(field->shownLine().contains(orv::tr("acc.inn.manual")), c.failedLine)
            << field->shownLine().toStdString();
        // The first case goes on to a save, because what matters most is the draft sent: the
        // number without its spaces, the name typed by hand and no verified mark.
        if (c.asked == 2) {
            type(form, QStringLiteral("sf-name"), QStringLiteral("Qoʻlda Yozilgan MChJ"));
            click(form, QStringLiteral("sf-save"));
            ASSERT_TRUE(waitUntil([&] { return closed; }));
            ASSERT_EQ(lossy.draftsSent.size(), 1u);
            EXPECT_EQ(lossy.draftsSent.front().inn, QStringLiteral("501234567"));
            EXPECT_FALSE(lossy.draftsSent.front().innVerified);
            EXPECT_EQ(lossy.draftsSent.front().name, QStringLiteral("Qoʻlda Yozilgan MChJ"));
        }
        closed = false;
        result.reset();
    }
    lossy.holdLookups = false;
}

// The "nine digits" error speaks of the number that was there: once the field holds nine digits it
// goes, and the registry's fill does not bring it back.
TEST_F(SupplierFormOnDemo, TheNineDigitsErrorGoesOnceTheNumberIsNineDigits)
{
    openForm();
    auto *field = form->findChild<InnAutofill *>();
    ASSERT_NE(field, nullptr);
    // Seven digits do not start a lookup, so the save meets the form's own check of the number.
    // The name is filled so that the number is what is left to complain about.
    type(form, QStringLiteral("cf-inn"), QStringLiteral("3012345"));
    type(form, QStringLiteral("sf-name"), QStringLiteral("Sinov"));
    click(form, QStringLiteral("sf-save"));
    settle();
    ASSERT_TRUE(field->box()->showsError());
    type(form, QStringLiteral("cf-inn"), QStringLiteral("30123456"));
    EXPECT_TRUE(field->box()->showsError()) << "eight digits are still not a tax number";
    type(form, QStringLiteral("cf-inn"), QStringLiteral("301 234 567"));
    // Nothing is awaited between the typing and this check, so the error must go with the edit
    // itself and not with the registry's answer.
    EXPECT_FALSE(field->box()->showsError());
    EXPECT_NE(field->shownLine(), orv::tr("acc.inn.nine"));
    ASSERT_TRUE(waitUntil([&] { return !field->isBusy(); }));
    // The typed name met the registry's: the question is answered, and the form stays error-free.
    if (auto *ask = waitDialog<ConfirmDialog>())
        ask->accept();
    ASSERT_TRUE(waitUntil([&] { return form->model().verified; }));
    settle();
    EXPECT_FALSE(field->box()->showsError());
}

// A name the user typed is replaced by the registry's only when they say so; kept, it stays editable
// and the rest of the requisites still fill.
TEST_F(SupplierFormOnDemo, ATypedNameIsReplacedOnlyWhenTheUserSaysSo)
{
    // Both answers to the dialog run through the same steps, and the replace flag also serves as
    // the expected read-only state of the name.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        openForm();
        type(form, QStringLiteral("sf-name"), QStringLiteral("Mening firmam"));
        // The name is typed before the tax number, since the question arises only when the answer
        // finds a name already there.
        type(form, QStringLiteral("cf-inn"), QStringLiteral("301234567"));
        auto *ask = waitDialog<ConfirmDialog>();
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(form->field(QStringLiteral("name"))->text(), QStringLiteral("Mening firmam"))
            << "nothing is replaced before the answer";
        click(ask, replace ? QStringLiteral("dialog-confirm") : QStringLiteral("dialog-cancel"));
        // The form becomes verified with either answer; keeping one's own name does not undo the
        // registry's confirmation of the number.
        ASSERT_TRUE(waitUntil([&] { return form->model().verified; }));
        settle();
        QLineEdit *name = form->field(QStringLiteral("name"));
        EXPECT_EQ(name->text(),
                  replace ? QStringLiteral("\"Yangi Bosma Uy\" MChJ") : QStringLiteral("Mening firmam"));
        EXPECT_EQ(name->isReadOnly(), replace);
        EXPECT_TRUE(form->field(QStringLiteral("director"))->isReadOnly()) << "the other requisites fill";
    }
}

class SuppliersOnDemo : public StockDemoTest
{
protected:
    // Opens the list, with a shell if the test needs its filters, and waits for the debt tile to
    // have an amount. The tile can exist before its figure does, and it is looked up on each try
    // so that no old pointer is kept.
    SuppliersScreen *open(ShellController *withShell = nullptr)
    {
        auto *screen = new SuppliersScreen(services, withShell, SupplierHooks{});
        showRoot(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->findChild<StatTile *>(QStringLiteral("sup-tile-debt")) &&
                                           screen->findChild<StatTile *>(QStringLiteral("sup-tile-debt"))->amountText(); }));
        settle();
        return screen;
    }
};

// The header buttons and Ctrl+N follow every change of the capabilities, not the ones the screen was
// made with.
TEST_F(SuppliersOnDemo, TheButtonsAndCtrlNFollowTheCapabilities)
{
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    SectionActions actions;
    // The scope is installed on the host before the screen is created as its child, so it is
    // already there when the screen's constructor runs.
    SectionActionsScope::install(host, &actions);
    auto *screen = new SuppliersScreen(services, nullptr, SupplierHooks{}, host);
    column->addWidget(screen);
    showRoot(host);
    // Each case starts from this copy, so the flags set for one case do not carry over to the
    // next.
    const Capabilities original = lossySession.caps();
    // An empty canPay keeps the flag from the sign-in, and an empty canAdd means that the server
    // does not mention adding. In "pay taken away" paying is false and adding is not mentioned, so
    // adding follows it and both buttons go.
    const struct
    {
        const char *name;
        std::optional<bool> canPay;
        std::optional<bool> canAdd;
        bool payShown;
        bool addShown;
    } cases[] = {
        {"as signed in", std::nullopt, std::nullopt, true, true},
        {"pay taken away", false, std::nullopt, false, false},
        {"adding only", false, true, false, true},
        {"both given back", true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Capabilities caps = original;
        Feature suppliers;
        if (const Feature *had = caps.features.find(QStringLiteral("suppliers")))
            suppliers = *had;
        suppliers.enabled = true;
        // A server that says nothing of adding: adding follows paying.
        if (!c.canAdd) {
            // The flags are copied without "can_add", since a flag set to false would mean a
            // refusal and not silence.
            OrderedMap<bool> kept;
            for (const auto &[flag, on] : suppliers.flags)
                if (flag != u"can_add")
                    kept.insert(flag, on);
            suppliers.flags = kept;
        }
        if (c.canPay)
            suppliers.flags.insert(QStringLiteral("can_pay"), *c.canPay);
        if (c.canAdd)
            suppliers.flags.insert(QStringLiteral("can_add"), *c.canAdd);
        caps.features.insert(QStringLiteral("suppliers"), suppliers);
        lossySession.setCaps(caps);
        // The test sends the signal itself after setting the capabilities, so the screen already
        // on show hears of the change.
        Q_EMIT lossySession.changed();
        settle();
        EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("sup-pay"))->isVisible(), c.payShown);
        EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("sup-add"))->isVisible(), c.addShown);
        // The shortcut goes with paying and not with adding: in "adding only" the add button is
        // visible while Ctrl+N stays unset.
        EXPECT_EQ(actions.onNew.isSet(), c.payShown) << "Ctrl+N pays only for who may";
    }
    lossySession.setCaps(original);
}

TEST_F(SuppliersOnDemo, AnOpenFilterOpensTheCardAndItsCloseRefreshesTheList)
{
    const qint64 id = lossy.frame().ledger.suppliers.front().id;
    // The filter is left in the shell before the screen exists, so the screen has to pick it up by
    // itself once it is shown.
    shell.open(QStringLiteral("suppliers"), ShellFilter{{QStringLiteral("open"), QString::number(id)}});
    SuppliersScreen *screen = open(&shell);
    // A depth of 2 means the list with the card on top of it.
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 2; }));
    auto *card = qobject_cast<SupplierDetailScreen *>(stack->top());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->view()->hasData(); }));
    settle();
    EXPECT_EQ(card->view()->data()->summary.supplier.id, id);
    EXPECT_NE(card->findChild<QWidget *>(QStringLiteral("sup-detail-pay")), nullptr);
    EXPECT_FALSE(shell.hasFilter(QStringLiteral("suppliers"))) << "the filter is taken once";
    Q_UNUSED(screen);
}

TEST_F(SuppliersOnDemo, ANonNumericOpenOpensNothing)
{
    // The text starts with digits but must be refused as a whole, not read as 17.
    shell.open(QStringLiteral("suppliers"), ShellFilter{{QStringLiteral("open"), QStringLiteral("17x")}});
    open(&shell);
    settle();
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(SuppliersOnDemo, TheOverdueTileFiltersAndKeepsTheSearch)
{
    SuppliersScreen *screen = open();
    // Only the search is set in this step, so the due state seen later can come only from the
    // tile.
    ListApply search;
    search.search = QStringLiteral("Qog");
    screen->controller().apply(search);
    settle();
    auto *overdue = screen->findChild<StatTile *>(QStringLiteral("sup-tile-overdue"));
    ASSERT_NE(overdue, nullptr);
    QTest::mouseClick(overdue, Qt::LeftButton, {}, overdue->rect().center());
    ASSERT_TRUE(waitUntil([&] {
        // The tile is found anew on each try, so the check still works if the tiles are built
        // again after the click.
        auto *t = screen->findChild<StatTile *>(QStringLiteral("sup-tile-overdue"));
        return t && t->isSelected();
    }));
    auto *list = screen->findChild<DataListPageBase *>();
    ASSERT_NE(list, nullptr);
    // A missing filter reads as an empty text, so the comparison fails with a clear message.
    EXPECT_EQ(list->query().filters.valueOr(QStringLiteral("due_state"), QString()), QStringLiteral("overdue"));
    EXPECT_EQ(list->query().search, QStringLiteral("Qog"));
    // The date sent is the demo clock's day, 18 March 2026, so what counts as overdue does not
    // depend on the day the tests run.
    EXPECT_EQ(list->query().params.valueOr(QStringLiteral("as_of"), QString()), QStringLiteral("2026-03-18"));
}

// A new supplier whose phone holds the registry's number with the user's typed after it is refused
// under the phone field and not saved; once its phone is one number it is saved, and the payment that
// opens for it is a supplier payment in its breadcrumb and in the form alike.
TEST_F(SuppliersOnDemo, ANewSupplierTakesOnePhoneAndItsFirstPaymentIsASupplierPayment)
{
    SuppliersScreen *screen = open();
    // The count before the form opens is the yardstick for both saves: unchanged after the refused
    // one and one higher after the good one.
    const std::size_t suppliers = lossy.frame().ledger.suppliers.size();
    click(screen, QStringLiteral("sup-add"));
    SupplierFormScreen *form = nullptr;
    // The condition assigns form as it tests it, so once the wait succeeds the pointer is ready
    // for use.
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<SupplierFormScreen *>(stack->top())) != nullptr; }));
    settle();
    type(form, QStringLiteral("cf-inn"), QStringLiteral("301234567"));
    ASSERT_TRUE(waitUntil([&] { return form->model().verified; }));
    settle();
    QLineEdit *phone = form->field(QStringLiteral("phone"));
    ASSERT_EQ(phone->text(), QStringLiteral("+998712345678")) << "the registry's number";
    // The second number is added with no separator, giving "+998712345678+998901234567". The test
    // allows this edit because the registry fills the phone without locking it.
    type(form, QStringLiteral("sf-phone"), phone->text() + QStringLiteral("+998901234567"));
    click(form, QStringLiteral("sf-save"));
    ASSERT_TRUE(waitUntil([&] { return form->box(QStringLiteral("phone"))->showsError(); }));
    EXPECT_EQ(lossy.frame().ledger.suppliers.size(), suppliers) << "two numbers run together are not saved";

    // One number with spaces is accepted and stored just as it was typed.
    type(form, QStringLiteral("sf-phone"), QStringLiteral("+998 90 123 45 67"));
    click(form, QStringLiteral("sf-save"));
    MoneyFormScreen *payment = nullptr;
    // The payment form opens by itself after the save. The cast is null while another page is on
    // top, and the wait also covers the form's own loading.
    ASSERT_TRUE(waitUntil([&] {
        payment = qobject_cast<MoneyFormScreen *>(stack->top());
        return payment && !payment->isLoading();
    }));
    ASSERT_EQ(lossy.frame().ledger.suppliers.size(), suppliers + 1);
    EXPECT_EQ(lossy.frame().ledger.suppliers.back().phone, QStringLiteral("+998 90 123 45 67"));
    // The trail must have an entry before last is called, which an empty list does not allow.
    ASSERT_FALSE(stack->trail().isEmpty());
    EXPECT_EQ(stack->trail().last(), orv::tr("op.supplier_out")) << "the breadcrumb";
    EXPECT_EQ(payment->type(), OperationType::SupplierOut) << "the form";
    ASSERT_TRUE(payment->counterparty());
    // The new supplier is the last one in the ledger, so the payment must be tied to its id and
    // not just to the same name.
    EXPECT_EQ(payment->counterparty()->id, lossy.frame().ledger.suppliers.back().id);
}

// The demo server takes a tax number only as nine ASCII digits, for suppliers and customers alike.
TEST_F(SupplierFormOnDemo, TheDemoServerRefusesATaxNumberThatIsNotNineDigits)
{
    // One number is too short and two have the right length but contain letters, so a check of
    // length alone would let those two through. The calls go straight to the server, past the
    // form's own check.
    for (const char *inn : {"12A456789", "1234", "30A12B456"}) {
        SupplierDraft supplier;
        supplier.name = QStringLiteral("Server Sinovi");
        supplier.inn = QString::fromLatin1(inn);
        try {
            awaitTask(lossy.createSupplier(supplier));
            // Reached only when the server accepts the draft; the failure is recorded and the loop
            // goes on to the next number.
            ADD_FAILURE() << "a supplier with the tax number " << inn << " was saved";
        } catch (const ApiError &e) {
            // Being refused is not enough: the error must name the tax number's field.
            EXPECT_TRUE(e.fieldError(QStringLiteral("inn")).has_value()) << inn;
        }
        CustomerDraft customer;
        // The other company fields are filled with a placeholder, so that an empty field is not
        // what gets the customer refused.
        customer.type = QStringLiteral("company");
        for (const char *key : {"company_name", "director_last_name", "director_first_name", "bank_name",
                                "bank_account", "mfo", "address", "phone"})
            customer.fields.insert(QString::fromLatin1(key), QStringLiteral("x"));
        customer.fields.insert(QStringLiteral("inn"), QString::fromLatin1(inn));
        try {
            awaitTask(lossy.createCustomer(customer));
            ADD_FAILURE() << "a customer with the tax number " << inn << " was saved";
        } catch (const ApiError &e) {
            EXPECT_TRUE(e.fieldError(QStringLiteral("inn")).has_value()) << inn;
        }
    }
}

} // namespace suppliers_test
