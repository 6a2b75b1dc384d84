#include "l10n/l10n.h"
#include "settings_fixture.h"
#include "wait.h"

#include <QDir>

namespace settings_snapshots_test {

using namespace orv;
using namespace orv::test;

class SettingsSnapshots : public SettingsDemoTest, public ::testing::WithParamInterface<AppLang>
{};

// Every section the director sees, at 1366 × 800: each is shown and the view is not blank. With
// ORV_SNAP_DIR set, a picture of each for a person to look at (settings/<lang>/<section>.png).
TEST_P(SettingsSnapshots, EverySectionOfTheDirectorShows)
{
    L10n::setLang(GetParam());
    signIn(QStringLiteral("direktor"));
    window.resize(1366, 800);
    SettingsScreen *screen = openSettings();
    const QString dir = qEnvironmentVariable("ORV_SNAP_DIR");
    const QString folder = dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("settings/") + code(L10n::lang()));
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    for (const SettingsItem &item : screen->items()) {
        SCOPED_TRACE(item.id.toStdString());
        screen->choose(item.id);
        EXPECT_EQ(screen->current(), item.id);
        settle();
        orv::test::waitForAnimations();
        settle();
        ASSERT_TRUE(screen->section());
        EXPECT_TRUE(screen->section()->isVisible());
        if (!folder.isEmpty())
            window.grab().save(QDir(folder).filePath(item.id + QStringLiteral(".png")));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsSnapshots, ::testing::Values(AppLang::Uz, AppLang::Ru, AppLang::En),
                         [](const ::testing::TestParamInfo<AppLang> &info) { return code(info.param).toStdString(); });

} // namespace settings_snapshots_test
