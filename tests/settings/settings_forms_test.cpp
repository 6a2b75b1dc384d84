#include "write_keys.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "l10n/tr.h"
#include "api/models/session.h"
#include "platform/system_info.h"
#include "screens/settings/about_section.h"
#include "screens/settings/categories_section.h"
#include "screens/settings/paydays_section.h"
#include "screens/settings/roles_section.h"
#include "screens/settings/start_section.h"
#include "screens/settings/web_entry_card.h"
#include "settings_fixture.h"
#include "update/update_service.h"
#include "widgets/plain_label.h"

#include <QCheckBox>

namespace settings_forms_test {

using namespace orv;
using namespace orv::test;

class SettingsForms : public SettingsDemoTest
{};

// The working set keeps the order of the choices for the summary and is saved sorted; the preset
// button goes once both of its roles are chosen.
TEST_F(SettingsForms, WebEntryRolesShowInChoiceOrderAndSaveSorted)
{
    signIn(QStringLiteral("direktor"));
    auto *card = openSection(new WebEntryCard(services));
    ASSERT_TRUE(waitUntil([&] { return card->view()->hasData(); }));
    settle();
    EXPECT_FALSE(card->isDirty());
    press(card, QStringLiteral("web-block-manager"));
    press(card, QStringLiteral("web-block-accountant"));
    EXPECT_EQ(card->working(), (QStringList{QStringLiteral("manager"), QStringLiteral("accountant")}));
    auto *summary = card->findChild<PlainLabel *>(QStringLiteral("web-block-summary"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(), orv::tr("b.adm.web.on", {{"roles", orv::tr("b.adm.role.manager") + QStringLiteral(", ") +
                                                                      orv::tr("b.adm.role.accountant")}}));
    press(card, QStringLiteral("web-block-preset"));
    EXPECT_FALSE(card->findChild<QWidget *>(QStringLiteral("web-block-preset")));
    press(card, QStringLiteral("web-block-cashier"));
    press(card, QStringLiteral("web-block-save"));
    ASSERT_TRUE(waitUntil([&] { return !card->isBusy() && !card->view()->isLoading(); }));
    EXPECT_EQ(frame().settings.webEntryBlockedRoles, (QStringList{QStringLiteral("accountant"), QStringLiteral("manager")}));
    EXPECT_FALSE(card->isDirty());
}

// A failed save is reported, clears the busy state and keeps the edits for another try.
TEST_F(SettingsForms, AFailedSaveClearsBusyAndKeepsTheEdits)
{
    signIn(QStringLiteral("direktor"));
    frame().settings.advanceWindow.reset(); // a firm that gives no advances yet
    auto *section = openSection(new PayDaysSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData(); }));
    settle();
    // Nobody can answer the face check: the server refuses the write.
    api.setOnFaceRequired({});
    section->setAdvanceOn(true);
    press(section, QStringLiteral("paydays-save"));
    ASSERT_TRUE(waitUntil([&] { return !section->isBusy(); }));
    EXPECT_TRUE(section->isChanged());
    EXPECT_FALSE(frame().settings.advanceWindow);
    auto *save = section->findChild<Btn *>(QStringLiteral("paydays-save"));
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isBusy());
    EXPECT_TRUE(save->hasAction());
}

// The editor refuses a blank name locally, creates with the chosen direction and group, and an
// archive sends only the active flag.
TEST_F(SettingsForms, CategoriesAreCreatedEditedAndArchived)
{
    signIn(QStringLiteral("zevardor"));
    auto *section = openSection(new CategoriesSection(services));
    ASSERT_TRUE(waitUntil([&] { return section->view()->hasData(); }));
    settle();
    const std::size_t before = frame().ledger.categories.size();
    press(section, QStringLiteral("category-add"));
    auto *editor = waitDialog<CategoryEditor>();
    ASSERT_TRUE(editor);
    type(editor, QStringLiteral("category-name"), QStringLiteral("   "));
    press(editor, QStringLiteral("category-save"));
    EXPECT_EQ(editor->error(), orv::tr("b.set.cat.nameRequired"));
    EXPECT_EQ(frame().ledger.categories.size(), before);
    type(editor, QStringLiteral("category-name"), QStringLiteral("  Ijara toʻlovi "));
    editor->setGroup(QStringLiteral("rent"));
    editor->setRequiresComment(true);
    press(editor, QStringLiteral("category-save"));
    ASSERT_TRUE(waitUntil([&] { return frame().ledger.categories.size() == before + 1; }));
    const Category created = frame().ledger.categories.back();
    EXPECT_EQ(created.name, QStringLiteral("Ijara toʻlovi"));
    EXPECT_EQ(created.direction, Direction::Outflow);
    EXPECT_EQ(created.group, QStringLiteral("rent"));
    EXPECT_TRUE(created.requiresComment);
    ASSERT_TRUE(waitUntil([&] { return !section->view()->isLoading(); }));
    settle();
    press(section, QStringLiteral("category-toggle-") + QString::number(created.id));
    ASSERT_TRUE(waitUntil([&] {
        for (const Category &c : frame().ledger.categories)
            if (c.id == created.id)
                return !c.isActive;
        return false;
    }));
    for (const Category &c : frame().ledger.categories)
        if (c.id == created.id) {
            EXPECT_EQ(c.name, created.name);
            EXPECT_EQ(c.group, created.group);
        }
}

// Saving stops at the first line without a readable amount, then at the first difference without a
// reason. A refusal is a definite answer (the server did nothing): the next save is a new write under a
// new key; only an unclear end keeps the key.
TEST_F(SettingsForms, OpeningSaveChecksLinesAndKeepsTheKeyAfterARefusal)
{
    signIn(QStringLiteral("zevardor"));
    auto *start = openSection(new StartSection(services));
    ASSERT_TRUE(waitUntil([&] { return start->opening() && !start->opening()->isLoading(); }));
    settle();
    OpeningCard *card = start->opening();
    ASSERT_TRUE(card->document() && !card->document()->lines.isEmpty());
    const OpeningLine first = card->document()->lines.front();
    OpeningEntry cleared = card->entry(first.key());
    cleared.text.clear();
    card->setEntry(first.key(), cleared);
    const QString key = testReservedKey(card->saveWrite());
    press(card, QStringLiteral("opening-save"));
    EXPECT_EQ(card->banner(), orv::tr("b.adm.op.needActual", {{"name", first.name}}));

    OpeningEntry changed = OpeningEntry::of(first.systemAmount + Money::som(1000));
    card->setEntry(first.key(), changed);
    press(card, QStringLiteral("opening-save"));
    EXPECT_EQ(card->banner(), orv::tr("b.adm.op.needReason", {{"name", first.name}}));
    EXPECT_TRUE(frame().openingDocs.empty());

    card->setReason(first.key(), QStringLiteral("Inventarizatsiya"));
    api.setOnFaceRequired({});
    frame().settings.startDate = DemoFrame::midnight(QDate(2026, 11, 1));
    press(card, QStringLiteral("opening-save"));
    ASSERT_TRUE(waitUntil([&] { return !card->isBusy(); }));
    EXPECT_FALSE(card->banner().isEmpty());
    EXPECT_NE(testReservedKey(card->saveWrite()), key);
    EXPECT_TRUE(frame().openingDocs.empty());
}

// The about card follows the update service: no banner before a check, the result of a manual one
// after it.
TEST_F(SettingsForms, AboutShowsTheUpdateCheck)
{
    signIn(QStringLiteral("direktor"));
    UpdateService update(api, false, [] { return false; });
    services.update = &update;
    auto *about = openSection(new AboutSection(services));
    EXPECT_TRUE(about->bannerText().isEmpty());
    press(about, QStringLiteral("about-check"));
    ASSERT_TRUE(waitUntil([&] { return !update.checking(); }));
    settle();
    // The demo offers the client's own build: nothing newer.
    EXPECT_EQ(update.phase(), UpdatePhase::UpToDate);
    EXPECT_EQ(about->bannerText(), orv::tr("update.upToDate"));
    services.update = nullptr;
}

// The about card and the demo's current session name the system this program runs on, never an
// assumed Windows.
TEST_F(SettingsForms, AboutAndSessionsNameThisComputer)
{
    signIn(QStringLiteral("direktor"));
    auto *about = openSection(new AboutSection(services));
    auto *platform = about->findChild<PlainLabel *>(QStringLiteral("about-platform"));
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->text(), SystemInfo::systemName() + QStringLiteral(" · ") + SystemInfo::architecture());
    if (SystemInfo::platformCode() != u"windows") {
        for (const PlainLabel *label : about->findChildren<PlainLabel *>())
            EXPECT_FALSE(label->text().contains(QStringLiteral("windows"), Qt::CaseInsensitive)) << label->text().toStdString();
    }
    const std::vector<SessionInfo> sessions = QCoro::waitFor(api.sessions());
    ASSERT_FALSE(sessions.empty());
    EXPECT_TRUE(sessions.front().current);
    EXPECT_EQ(sessions.front().device, SystemInfo::computerLabel());
}

// The editor offers the role list's codes only; a code it does not offer goes back unchanged, and a
// refusal stays in the editor as its banner.
TEST_F(SettingsForms, RoleEditorKeepsUnofferedCodesAndShowsRefusals)
{
    signIn(QStringLiteral("direktor"));
    AccountingUser user;
    for (const AccountingUser &u : frame().users())
        if (u.accountingRoles.isEmpty() && user.id == 0)
            user = u;
    ASSERT_NE(user.id, 0);

    user.accountingRoles = {QStringLiteral("head_manager"), QStringLiteral("cashier")};
    auto held = std::make_unique<RoleEditor>(&window, services, user, AccountingRole::defaults());
    held->open();
    settle();
    EXPECT_FALSE(held->findChild<QWidget *>(QStringLiteral("role-head_manager")));
    held->findChild<QCheckBox *>(QStringLiteral("role-cashier"))->setChecked(false);
    EXPECT_EQ(held->working(), QStringList{QStringLiteral("head_manager")});
    press(held.get(), QStringLiteral("roles-save"));
    ASSERT_TRUE(waitUntil([&] { return !held->isBusy(); }));
    EXPECT_TRUE(held->isVisible());
    EXPECT_FALSE(held->error().isEmpty());
    held->done(QDialog::Rejected);

    user.accountingRoles.clear();
    auto editor = std::make_unique<RoleEditor>(&window, services, user, AccountingRole::defaults());
    editor->open();
    settle();
    editor->findChild<QCheckBox *>(QStringLiteral("role-accountant"))->setChecked(true);
    press(editor.get(), QStringLiteral("roles-save"));
    ASSERT_TRUE(waitUntil([&] { return !editor->isVisible(); }));
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(frame().user(user.id)->accountingRoles, QStringList{QStringLiteral("accountant")});
}

} // namespace settings_forms_test
