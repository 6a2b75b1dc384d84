/*
 * Checks how AppPrefs keeps its values in an ini file: what a second load of the same path
 * returns, how text of an unexpected type is read, and what is left when the path is no usable
 * file. A test on the fixture either sets values through AppPrefs and loads the path again, or
 * plants raw text with QSettings first and loads it afterwards. The last two tests need no
 * fixture: they cover the fall-back to memory and the change signal.
 */
#include "session/app_prefs.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace app_prefs_test {

using namespace orv;

namespace {

class AppPrefsFile : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath("prefs.ini"); }
    // Writes a raw value as another program (or an older build) might have left it.
    void writeRaw(const QString &key, const QVariant &value)
    {
        // A second QSettings on the same path bypasses the type tags AppPrefs expects; the sync
        // puts the value on disk before the test loads the file.
        QSettings raw(path(), QSettings::IniFormat);
        raw.setValue(key, value);
        raw.sync();
    }

    QTemporaryDir m_dir;
};

TEST_F(AppPrefsFile, EveryValueSurvivesARestartWithItsType)
{
    {
        // The first object lives only in this block, so the checks below read through a newly
        // loaded one.
        auto prefs = AppPrefs::loadFile(path());
        ASSERT_TRUE(prefs->persistent());
        prefs->setLang("ru");
        prefs->setRememberWideMenu(true);
        prefs->setWideMenu(true);
        prefs->setRowHeight(48.0);
        prefs->setLastCategory("money.out", 17);
        // 9'000'000'000 does not fit 32 bits: an id narrowed to int on its way would come back
        // changed.
        prefs->setLastAccount("money.out", 9'000'000'000LL);
        prefs->setMeetingsSeen(5, {3, 1, 2});
    }
    auto prefs = AppPrefs::loadFile(path());
    EXPECT_EQ(prefs->lang(), "ru");
    EXPECT_TRUE(prefs->rememberWideMenu());
    EXPECT_TRUE(prefs->wideMenu());
    EXPECT_DOUBLE_EQ(prefs->rowHeight(), 48.0);
    EXPECT_EQ(prefs->lastCategory("money.out"), 17);
    EXPECT_EQ(prefs->lastAccount("money.out"), 9'000'000'000LL);
    EXPECT_EQ(prefs->lastCategory("money.in"), std::nullopt);
    EXPECT_EQ(prefs->meetingsSeen(5), (QList<qint64>{3, 1, 2}));
    EXPECT_TRUE(prefs->meetingsSeen(6).isEmpty());
}

TEST_F(AppPrefsFile, AValueOfAnotherTypeReadsAsTheDefault)
{
    struct Case
    {
        const char *key;
        QVariant raw;
    };
    // A whole number under the row height is an int, not a real; untagged numbers and foreign text
    // carry no type at all.
    const Case cases[] = {
        {"ui.row_height", QStringLiteral("int:48")},
        {"ui.row_height", 48},
        {"ui.row_height", 48.5},
        {"ui.row_height", QStringLiteral("real:nan")},
        {"ui.row_height", QStringLiteral("real:abc")},
        {"ui.remember_menu", QStringLiteral("int:1")},
        {"ui.remember_menu", true},
        {"ui.lang", QStringLiteral("uz")},
    };
    // All three defaults are checked in every case, so a bad value must not disturb the other keys
    // either.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.raw.toString().toStdString());
        writeRaw(c.key, c.raw);
        auto prefs = AppPrefs::loadFile(path());
        EXPECT_DOUBLE_EQ(prefs->rowHeight(), 40.0);
        EXPECT_FALSE(prefs->rememberWideMenu());
        EXPECT_EQ(prefs->lang(), std::nullopt);
        // Without this, the key of one case would still be in the file for the next.
        QSettings(path(), QSettings::IniFormat).clear();
    }
    writeRaw("form.last_account.money.in", QStringLiteral("real:3"));
    EXPECT_EQ(AppPrefs::loadFile(path())->lastAccount("money.in"), std::nullopt);
}

TEST_F(AppPrefsFile, WideMenuCountsOnlyWhileRemembered)
{
    auto prefs = AppPrefs::loadFile(path());
    // The value is stored although it reads as false: turning the remembering on shows it without
    // a second setWideMenu.
    prefs->setWideMenu(true);
    EXPECT_FALSE(prefs->wideMenu());
    prefs->setRememberWideMenu(true);
    EXPECT_TRUE(prefs->wideMenu());
    prefs->setRememberWideMenu(false);
    EXPECT_FALSE(prefs->wideMenu());
}

TEST_F(AppPrefsFile, SeenMeetingsSkipUnreadablePieces)
{
    writeRaw("meetings.seen.7", QStringLiteral("text:3,x,5,"));
    EXPECT_EQ(AppPrefs::loadFile(path())->meetingsSeen(7), (QList<qint64>{3, 5}));
}

TEST(AppPrefs, MemoryOnlyKeepsValuesForTheRun)
{
    QTemporaryDir dir;
    // A folder cannot be a settings file: the preferences fall back to memory.
    auto prefs = AppPrefs::loadFile(dir.path());
    EXPECT_FALSE(prefs->persistent());
    EXPECT_DOUBLE_EQ(prefs->rowHeight(), 40.0);
    prefs->setRowHeight(32.0);
    EXPECT_DOUBLE_EQ(prefs->rowHeight(), 32.0);
    prefs->setLastCategory("expense", 4);
    EXPECT_EQ(prefs->lastCategory("expense"), 4);
}

TEST(AppPrefs, EverySetNotifiesOnceEvenWhenUnchanged)
{
    AppPrefs prefs;
    QSignalSpy spy(&prefs, &AppPrefs::changed);
    prefs.setRowHeight(40.0);
    prefs.setRowHeight(40.0);
    prefs.setMeetingsSeen(1, {});
    EXPECT_EQ(spy.count(), 3);
}

} // namespace
} // namespace app_prefs_test
