#include "api/demo/demo_frame.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/settings/roles_section.h"
#include "settings_fixture.h"
#include "support/gate.h"
#include "widgets/btn.h"
#include "widgets/plain_label.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QCoroSignal>

#include <QTimer>

namespace settings_write_close_test {

using namespace orv;
using namespace orv::test;

// The administrators' face check holds every role save until the test lets it go, passing or refusing,
// so the editor can be closed while its save runs.
class SettingsWriteClose : public SettingsDemoTest
{
protected:
    static QCoro::Task<std::optional<FaceTicket>> heldFace(Gate *release, const Clock *clock, const bool *pass)
    {
        if (!release->isOpen())
            co_await qCoro(release, &Gate::opened);
        if (!*pass)
            co_return std::nullopt;
        co_return FaceTicket{QStringLiteral("held-face-ticket"), clock->now().addSecs(300)};
    }

    void SetUp() override
    {
        SettingsDemoTest::SetUp();
        Gate *r = &release;
        const Clock *c = &clock;
        const bool *p = &pass;
        api.setOnFaceRequired([r, c, p](FaceRequirement) { return heldFace(r, c, p); });
    }

    static QString toastText()
    {
        QWidget *t = Toast::current();
        auto *l = t ? t->findChild<PlainLabel *>(QStringLiteral("toast-message")) : nullptr;
        return l ? l->text() : QString();
    }

    Gate release;
    bool pass = true;
};

// A role editor closed from outside while its save runs (the window locked, the screen went away) no
// longer drops the save's end: the section waits for it and reports it, a refusal as its error and a
// success as the saved notice. While the save runs, Cancel and Escape leave the editor open.
TEST_F(SettingsWriteClose, ARoleEditorClosedDuringItsSaveStillReportsTheEnd)
{
    signIn(QStringLiteral("direktor"));
    AccountingUser user;
    for (const AccountingUser &u : frame().users())
        if (u.accountingRoles.isEmpty() && user.id == 0)
            user = u;
    ASSERT_NE(user.id, 0);
    auto *section = openSection(new RolesSection(services));
    const QString saved = orv::tr("b.adm.roles.saved", {{"name", user.name}});

    struct Case
    {
        const char *name;
        bool pass;
    };
    // The refusal first: a passed face check leaves a ticket that lets later saves through unheld.
    for (const Case &c : {Case{"refused", false}, Case{"done", true}}) {
        SCOPED_TRACE(c.name);
        pass = c.pass;
        release.close();
        Toast::hide();
        spawn(section->edit(user), "edit a user's roles");
        auto *editor = waitDialog<RoleEditor>();
        ASSERT_NE(editor, nullptr);
        editor->findChild<QCheckBox *>(QStringLiteral("role-accountant"))->setChecked(true);
        press(editor, QStringLiteral("roles-save"));
        ASSERT_TRUE(editor->isBusy());

        QTest::keyClick(editor, Qt::Key_Escape);
        editor->reject();
        settle();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(editor->isBusy());
        editor->done(QDialog::Rejected);
        settle();
        EXPECT_FALSE(editor->isVisible());

        release.open();
        ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
        if (c.pass) {
            EXPECT_EQ(toastText(), saved);
            EXPECT_EQ(frame().user(user.id)->accountingRoles, QStringList{QStringLiteral("accountant")});
        } else {
            EXPECT_NE(toastText(), saved);
            EXPECT_TRUE(frame().user(user.id)->accountingRoles.isEmpty());
        }
        ASSERT_TRUE(waitUntil([&] { return visibleDialog<RoleEditor>() == nullptr; }));
    }
}

} // namespace settings_write_close_test
