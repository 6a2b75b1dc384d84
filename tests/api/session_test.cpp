/*
 * Checks the records around a signed-in session: the user, login, devices, sessions, firm, command
 * status, drafts and the offer of a program update. Each record is decoded from loosely typed
 * JSON, with defaults for what is missing, and then asked small questions such as whether a device
 * is blocked or what an installer may be called. Whether a value counts as absent differs by
 * field, so many rows set null, empty text and a missing key side by side. Moments in time are
 * passed in by the caller, which keeps the results independent of the machine's clock.
 */
#include "api/json_rules.h"
#include "api/models/session.h"

#include <gtest/gtest.h>

namespace session_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

} // namespace

TEST(UserInfo, FullNameFallsBackToNameThenUsername)
{
    // Only null or an absent key moves on to the next one. An empty full_name is a real value and
    // stays empty even though a name is given.
    const struct
    {
        const char *json;
        const char *fullName;
    } cases[] = {
        {R"({"full_name": null, "name": "Aziz", "username": "aziz01"})", "Aziz"},
        {R"({"username": "aziz01"})", "aziz01"},
        {R"({"full_name": "", "name": "Aziz"})", ""},
        {R"({"full_name": "Aziz Karimov", "name": "Aziz"})", "Aziz Karimov"},
        {R"({})", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserInfo::fromJson(parse(c.json)).fullName, QString::fromUtf8(c.fullName)) << c.json;
}

TEST(UserInfo, RolesTakeCodeOrNameOrTextForm)
{
    // Every entry gives one role: an object its code or else its name, anything else its text. The
    // object with two nulls still adds an empty role, so five entries give five roles.
    const UserInfo u = UserInfo::fromJson(parse(
        R"({"roles": [{"code": "director"}, {"name": "cashier"}, "accountant", 5, {"code": null, "name": null}]})"));
    EXPECT_EQ(u.roles, QStringList({"director", "cashier", "accountant", "5", ""}));
    // The main role is the first in the list, so the order sent by the server matters.
    EXPECT_EQ(u.role(), "director");
    EXPECT_EQ(UserInfo::fromJson(parse(R"({"roles": "director"})")).roles, QStringList());
    EXPECT_EQ(UserInfo().role(), "");
}

TEST(UserInfo, Initials)
{
    // The first letters of the first two words, in capitals; a third word is ignored. Tabs and
    // no-break spaces also separate words, so a name made only of them gives "?" like an empty
    // one.
    const struct
    {
        const char *name;
        const char *want;
    } cases[] = {
        {"  aziz   karimov  ", "AK"},
        {"aziz", "A"},
        {"aziz karimov ogli", "AK"},
        {"", "?"},
        {" \t\u00A0 ", "?"},
        {"\u043E\u043B\u0435\u0433 \u043F\u0435\u0442\u0440\u043E\u0432", "\u041E\u041F"},
    };
    for (const auto &c : cases) {
        UserInfo u;
        u.fullName = QString::fromUtf8(c.name);
        EXPECT_EQ(u.initials(), QString::fromUtf8(c.want)) << c.name;
    }
}

TEST(UserInfo, ToJsonRoundTripsInOrder)
{
    const UserInfo u = UserInfo::fromJson(parse(
        R"({"id": 7, "name": "Aziz", "username": "aziz", "position": null, "roles": [{"code": "cashier"}]})"));
    // The output uses the main keys only: the fallback name is written as full_name, the null
    // position as empty text and the roles as plain texts. Reading it back works because roles are
    // also accepted in text form.
    EXPECT_EQ(u.toJson().dump(),
              R"({"id":7,"full_name":"Aziz","username":"aziz","position":"","roles":["cashier"]})");
    const UserInfo back = UserInfo::fromJson(u.toJson());
    EXPECT_EQ(back.fullName, "Aziz");
    EXPECT_EQ(back.roles, QStringList({"cashier"}));
}

TEST(LoginResult, NeedsTotpSetupOnlyWithoutTokenAndWithTicket)
{
    // Setup is needed when the flag is set, a ticket is there and no token was given. Empty text
    // counts as missing for both the token and the ticket, and "yes" does not count as true.
    const struct
    {
        const char *json;
        bool needs;
    } cases[] = {
        {R"({"totp_setup_required": true, "setup_ticket": "st-1"})", true},
        {R"({"totp_setup_required": true, "token": "", "setup_ticket": "st-1"})", true},
        {R"({"totp_setup_required": true, "token": "tok", "setup_ticket": "st-1"})", false},
        {R"({"totp_setup_required": true, "setup_ticket": ""})", false},
        {R"({"totp_setup_required": "yes", "setup_ticket": "st-1"})", false},
        {R"({"setup_ticket": "st-1"})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LoginResult::fromJson(parse(c.json)).needsTotpSetup(), c.needs) << c.json;
}

TEST(LoginResult, DecodesUserOnlyFromAnObject)
{
    const LoginResult r = LoginResult::fromJson(
        parse(R"({"token": "t", "two_factor_required": 1, "challenge": "c1", "user": {"id": 3}})"));
    ASSERT_TRUE(r.user);
    EXPECT_EQ(r.user->id, 3);
    EXPECT_TRUE(r.twoFactorRequired);
    EXPECT_EQ(r.challenge, "c1");
    EXPECT_FALSE(LoginResult::fromJson(parse(R"({"user": "aziz"})")).user);
    // An empty token is dropped while decoding, so a token that is present has text in it.
    EXPECT_FALSE(LoginResult::fromJson(parse(R"({"token": ""})")).token);
}

TEST(Device, DecodesWithDefaultsAndBlockState)
{
    const Device empty = Device::fromJson(Json::object());
    // An absent status means active, so a device is revoked only when the server says so.
    EXPECT_EQ(empty.status, "active");
    EXPECT_FALSE(empty.revoked());
    EXPECT_FALSE(empty.user);
    EXPECT_FALSE(empty.blockedAt(utc(2024, 3, 5)));

    const Device d = Device::fromJson(parse(R"({"status": "revoked", "user": {"full_name": "Aziz", "id": "4"},
        "blocked_until": "2024-03-05T10:00:00Z", "pin_set": "true"})"));
    EXPECT_TRUE(d.revoked());
    EXPECT_TRUE(d.pinSet);
    ASSERT_TRUE(d.user);
    EXPECT_EQ(d.user->id, 4);
    EXPECT_EQ(d.user->name, "Aziz");
    // The end of the block is not part of it: at 09:59 the device is still blocked, at exactly
    // 10:00 it is free.
    EXPECT_TRUE(d.blockedAt(utc(2024, 3, 5, 9, 59)));
    EXPECT_FALSE(d.blockedAt(utc(2024, 3, 5, 10, 0)));
    EXPECT_FALSE(d.blockedAt(utc(2024, 3, 6)));
    EXPECT_FALSE(Device::fromJson(parse(R"({"user": 4})")).user);
}

TEST(SessionInfo, SecondKeyOnlyWhenFirstIsAbsentOrNull)
{
    // Client, device, address and the current flag can each come under a second key. The null ip
    // gives way to ip_address here.
    const SessionInfo a = SessionInfo::fromJson(parse(
        R"({"is_current": 1, "name": "Chrome", "user_agent": "UA", "ip": null, "ip_address": "10.0.0.1"})"));
    EXPECT_TRUE(a.current);
    EXPECT_EQ(a.client, "Chrome");
    EXPECT_EQ(a.device, "UA");
    EXPECT_EQ(a.ip, "10.0.0.1");
    // False and empty text are real values, so neither is_current nor another name for the client
    // replaces them.
    const SessionInfo b =
        SessionInfo::fromJson(parse(R"({"current": false, "is_current": true, "client": ""})"));
    EXPECT_FALSE(b.current);
    EXPECT_EQ(b.client, "");
    EXPECT_TRUE(SessionInfo::fromJson(parse(R"({"last_active_at": "2024-03-05"})")).lastUsedAt);
}

TEST(FirmInfo, DecodesAnyValueAndOwnsItsAccounts)
{
    const FirmInfo f = FirmInfo::fromJson(parse(R"({"id": 2, "name": "Ofset", "bank_ids": [4, "5", "x", 6.9],
        "cashbox_ids": [1], "warehouse": {"id": 1}})"));
    // A list entry that can't be read becomes 0 instead of being dropped, and 6.9 loses its
    // fraction.
    EXPECT_EQ(f.bankIds, QList<qint64>({4, 5, 0, 6}));
    // An account is matched by type and id together, since banks and cashboxes are numbered
    // separately: 5 is a bank of this firm but not one of its cashboxes.
    EXPECT_TRUE(f.ownsAccount(AccountRef{AccountType::Bank, 5, {}}));
    EXPECT_FALSE(f.ownsAccount(AccountRef{AccountType::Cashbox, 5, {}}));
    EXPECT_TRUE(f.ownsAccount(AccountRef{AccountType::Cashbox, 1, {}}));
    EXPECT_FALSE(f.ownsAccount(AccountRef{AccountType::Bank, 1, {}}));

    // Input that is not an object gives an empty firm instead of an error.
    const FirmInfo none = FirmInfo::fromJson(parse(R"([1, 2])"));
    EXPECT_EQ(none.id, 0);
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_TRUE(none.bankIds.isEmpty());
}

TEST(CommandStatus, SucceedsOnlyOnTheExactWord)
{
    // Any other word, even the same one in capitals, is not a success, so an unexpected status
    // can't pass for a finished command.
    EXPECT_TRUE(CommandStatus::fromJson(parse(R"({"status": "succeeded"})")).succeeded);
    EXPECT_FALSE(CommandStatus::fromJson(parse(R"({"status": "SUCCEEDED"})")).succeeded);
    EXPECT_FALSE(CommandStatus::fromJson(parse(R"({"status": "pending"})")).succeeded);
    const CommandStatus c = CommandStatus::fromJson(
        parse(R"({"status": "succeeded", "response_status": 202, "data": {"id": 9}})"));
    EXPECT_EQ(c.responseStatus, 202);
    ASSERT_TRUE(c.data);
    EXPECT_EQ(c.data->dump(), R"({"id":9})");
    // Data is kept only when it is an object; a list leaves it empty.
    EXPECT_FALSE(CommandStatus::fromJson(parse(R"({"data": [1]})")).data);
}

TEST(DraftInfo, DecodesAndFailsOnlyOnABadAmount)
{
    const DraftInfo d = DraftInfo::fromJson(parse(R"({"id": 5, "kind": "expense", "payload": {"a": 1}})"));
    EXPECT_EQ(d.id, "5");
    // A draft without a version is taken as version 1.
    EXPECT_EQ(d.version, 1);
    EXPECT_FALSE(d.amount);
    ASSERT_TRUE(d.payload);
    EXPECT_EQ(DraftInfo::fromJson(parse(R"({"amount": "12.50"})")).amount, Money::fromMinor(1250));
    // An absent amount is fine, but one that can't be read throws, so the draft is not shown as if
    // it had none.
    EXPECT_THROW(DraftInfo::fromJson(parse(R"({"amount": "abc"})")), BadAmountException);
}

TEST(AppUpdateInfo, OfferNeedsAVersion)
{
    // The number 0 becomes the text "0" and still counts as a version. The hash is put in lower
    // case, so a later comparison need not depend on how the server wrote it.
    const auto offer = AppUpdateInfo::fromConfig(parse(R"({"apps": {"orvanta": {"version": 0, "build": 46,
        "sha256": "ABCdef", "min_build": "40", "size_bytes": 1024}}})"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "0");
    EXPECT_EQ(offer->build, 46);
    EXPECT_EQ(offer->sha256, "abcdef");
    EXPECT_EQ(offer->minBuild, 40);
    EXPECT_EQ(offer->sizeBytes, 1024);
    // Without a version there is no offer, even when a build number is given. Wrong shapes at each
    // level also give none.
    EXPECT_FALSE(AppUpdateInfo::fromConfig(parse(R"({"apps": {"orvanta": {"build": 46}}})")));
    EXPECT_FALSE(AppUpdateInfo::fromConfig(parse(R"({"apps": {"orvanta": {"version": null}}})")));
    EXPECT_FALSE(AppUpdateInfo::fromConfig(parse(R"({"apps": []})")));
    EXPECT_FALSE(AppUpdateInfo::fromConfig(parse(R"({"apps": {"orvanta": "1.5"}})")));
    EXPECT_FALSE(AppUpdateInfo::fromConfig(parse(R"("x")")));
}

TEST(AppUpdateInfo, SafeFileName)
{
    // The trimmed name must first fit a pattern, and a refused one gives empty text: a leading
    // dash, two dots in a row, a slash or more than 150 characters. With .exe, 147 letters make
    // 151 and are refused, while 146 make exactly 150 and pass. That accepted name is then cut to
    // 120 characters plus .exe, and its row has a null want because only the size is checked.
    const struct
    {
        QString name;
        const char *ext;
        const char *want;
    } cases[] = {
        {"Orvanta Setup (1.5.0).exe", "", "Orvanta Setup (1.5.0).exe"},
        {"  Orvanta-1.5.exe  ", "", "Orvanta-1.5.exe"},
        {QString(147, u'a') + ".exe", "", ""},
        {QString(146, u'a') + ".exe", "", nullptr},
        {"-setup.exe", "", ""},
        {"setup..exe", "", ""},
        {"../setup.exe", "", ""},
        {"dir/setup.exe", "", ""},
        {"", "", ""},
        // Beyond the pattern: no device names, and an installer always ends in .exe.
        {"CON.exe", "", "_CON.exe"},
        {"setup.bat", "", "setup.bat.exe"},
        {"setup.bat", "exe", "setup.bat.exe"},
        {"Orvanta-1.5.AppImage", "", "Orvanta-1.5.AppImage"},
        {"Orvanta-1.5.tar.gz", "", "Orvanta-1.5.tar.gz"},
    };
    for (const auto &c : cases) {
        AppUpdateInfo a;
        a.fileName = c.name;
        a.fileExt = QString::fromUtf8(c.ext);
        if (c.want)
            EXPECT_EQ(a.safeFileName(), QString::fromUtf8(c.want)) << c.name.toStdString();
        else
            EXPECT_EQ(a.safeFileName().size(), 124) << "a 150-character name is accepted and bounded";
    }
}

TEST(AppUpdateInfo, Kind)
{
    // The stated extension wins and is only put in lower case, so ".exe" keeps its dot. Without
    // one the file name decides, and the address is used only when there is no file name:
    // setup.msi gives nothing although the address ends in .exe. Both tgz and tar.gz are reported
    // as tar.gz.
    const struct
    {
        const char *fileExt;
        const char *fileName;
        const char *url;
        const char *kind;
    } cases[] = {
        {"EXE", "", "", "exe"},
        {".exe", "", "", ".exe"},
        {"", "Orvanta.AppImage", "", "appimage"},
        {"", "orvanta.TGZ", "", "tar.gz"},
        {"", "orvanta.tar.gz", "https://x/y.exe", "tar.gz"},
        {"", "", "https://x/Setup.EXE", "exe"},
        {"", "setup.msi", "https://x/y.exe", ""},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        AppUpdateInfo a;
        a.fileExt = QString::fromUtf8(c.fileExt);
        a.fileName = QString::fromUtf8(c.fileName);
        a.url = QString::fromUtf8(c.url);
        EXPECT_EQ(a.kind(), QString::fromUtf8(c.kind)) << c.fileName << " " << c.url;
    }
}

} // namespace session_test
