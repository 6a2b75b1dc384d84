/*
 * Checks the settings rules by calling them directly with literal inputs and comparing the
 * results, without a window, a sign-in or a server. The menu tests turn JSON into capabilities
 * with one helper and flatten the resulting items into a string with the other. Rules with several
 * outcomes are driven by tables of rows, and a trace names the row that failed. The active
 * language is shared state, so the tests that compare translated labels hold a language guard
 * while they do so.
 */
#include "api/models/capabilities.h"
#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "screens/settings/settings_rules.h"

#include <gtest/gtest.h>

namespace settings_rules_test {

using namespace orv;
using namespace orv::test;

Capabilities capsOf(const char *json)
{
    return Capabilities::fromJson(Json::parse(json));
}

// Joining the ids in list order lets one string comparison catch a missing, extra or misplaced
// section.
QString ids(const std::vector<SettingsItem> &items)
{
    QStringList out;
    for (const SettingsItem &i : items)
        out << i.id;
    return out.join(u',');
}

// Which sections a user sees follows the capabilities and the security gates.
TEST(SettingsMenu, ItemsFollowTheCapabilities)
{
    struct Case
    {
        const char *name;
        const char *caps;
        SettingsGates gates;
        const char *items;
    };
    // Each row changes one input against the others. With no features at all, start and categories
    // appear; once a features object is present, each needs its own grant, as when opening_approve
    // alone brings back start but not categories.
    const Case cases[] = {
        {"no features: manage defaults to true", R"({})", {},
         "general,start,accounts,categories,paydays,pin,sessions,about"},
        {"features without manage", R"({"features":{"expenses":{"enabled":false}}})", {},
         "general,accounts,paydays,pin,sessions,about"},
        {"expenses enabled shows categories", R"({"features":{"expenses":{"enabled":true}}})", {},
         "general,accounts,categories,paydays,pin,sessions,about"},
        {"opening approve alone shows start", R"({"features":{"settings":{"enabled":true,"opening_approve":true}}})", {},
         "general,start,accounts,paydays,pin,sessions,about"},
        {"the admin permission without the flag", R"({"features":{"x":{"enabled":true}},"permissions":["accounting.admin.manage"]})", {},
         "general,start,accounts,paydays,click,roles,devices,audit,pin,sessions,about"},
        {"audit view and security gates", R"({"features":{"x":{"enabled":true}}})", {true, true},
         "general,accounts,paydays,audit,pin,security,sessions,about"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Converting to std::string makes this a comparison of contents rather than of pointers,
        // and a failure prints readable text.
        EXPECT_EQ(ids(visibleSettingsItems(capsOf(c.caps), c.gates)).toStdString(), c.items);
    }
}

TEST(SettingsMenu, HiddenOrUnknownSectionsFallBackToGeneral)
{
    // These capabilities carry no admin permission and the gates are left at their defaults, so
    // roles and security are real sections that are hidden here, while nonsense is no section at
    // all.
    const std::vector<SettingsItem> items = visibleSettingsItems(capsOf(R"({"features":{"x":{"enabled":true}}})"), {});
    EXPECT_EQ(shownSettingsSection(QStringLiteral("pin"), items), QStringLiteral("pin"));
    for (const char *id : {"roles", "security", "nonsense", ""})
        EXPECT_EQ(shownSettingsSection(QString::fromLatin1(id), items), QStringLiteral("general")) << id;
}

// A server label wins in Uzbek and for codes outside the known six; otherwise the table's name.
TEST(SettingsRoles, LabelsFollowTheLanguageAndTheKnownCodes)
{
    struct Case
    {
        AppLang lang;
        const char *code;
        const char *server;
        QString want;
    };
    LangGuard guard(AppLang::Ru);
    // Read while Russian is active, because the loop below switches the language before each
    // lookup.
    const QString ruDirector = orv::tr("b.adm.role.director");
    const Case cases[] = {
        {AppLang::Ru, "director", "Direktor (server)", ruDirector},
        {AppLang::Uz, "director", "Direktor (server)", QStringLiteral("Direktor (server)")},
        {AppLang::Ru, "auditor", "Auditor", QStringLiteral("Auditor")},
        {AppLang::En, "auditor", "", QStringLiteral("auditor")},
        {AppLang::Ru, "director", "", ruDirector},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        L10n::setLang(c.lang);
        EXPECT_EQ(settingsRoleLabel(QString::fromLatin1(c.code), QString::fromUtf8(c.server)), c.want);
    }
}

TEST(SettingsPin, LongDeviceIdsAreShortened)
{
    // Twelve characters still fit whole. At thirteen the first eight and the last four stay around
    // the ellipsis, so only the "i" is dropped here.
    EXPECT_EQ(shortDeviceUid(QStringLiteral("abcdefghijkl")), QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(shortDeviceUid(QStringLiteral("abcdefghijklm")), QStringLiteral("abcdefgh…jklm"));
    EXPECT_EQ(shortDeviceUid(QString()), QString());
}

// Nineteen months around today plus a stored date that is not the first of a month.
TEST(SettingsStart, ChoicesSpanNineteenMonthsAndKeepTheStoredDate)
{
    // The range runs from twelve months before today's month to six after it: 12 + 1 + 6 = 19. The
    // stored January 2026 is already among them and adds nothing.
    const std::vector<QDate> plain = startDateChoices(QDate(2026, 3, 18), QDate(2026, 1, 1));
    ASSERT_EQ(plain.size(), 19u);
    EXPECT_EQ(plain.front(), QDate(2025, 3, 1));
    EXPECT_EQ(plain.back(), QDate(2026, 9, 1));
    // October is a first of the month but lies one past the range, so it is added as a twentieth
    // choice.
    const std::vector<QDate> later = startDateChoices(QDate(2026, 3, 18), QDate(2026, 10, 1));
    ASSERT_EQ(later.size(), 20u);
    EXPECT_EQ(later.back(), QDate(2026, 10, 1));
    const std::vector<QDate> odd = startDateChoices(QDate(2026, 3, 18), QDate(2026, 3, 15));
    ASSERT_EQ(odd.size(), 20u);
    EXPECT_TRUE(std::is_sorted(odd.begin(), odd.end()));
    // The stored day must sit right after the first of its own month. The assertion on the
    // iterator has to come before it is dereferenced.
    const auto at = std::find(odd.begin(), odd.end(), QDate(2026, 3, 15));
    ASSERT_NE(at, odd.end());
    EXPECT_EQ(*(at - 1), QDate(2026, 3, 1));
    LangGuard guard(AppLang::En);
    // The label leaves out the day, so both March choices read the same.
    EXPECT_EQ(startDateLabel(QDate(2026, 3, 15)), startDateLabel(QDate(2026, 3, 1)));
    EXPECT_TRUE(startDateLabel(QDate(2026, 3, 1)).contains(QStringLiteral("March")));
}

TEST(SettingsPayDays, AFirstDayAfterTheLastMovesTheLast)
{
    const PayWindow w{10, 12, true};
    // Moving the first day to 15 passes the last day, 12, and pulls it along to 15; moving it to 5
    // leaves 12 alone. The flag is carried over unchanged.
    EXPECT_EQ(withFirstDay(w, 15), (PayWindow{15, 15, true}));
    EXPECT_EQ(withFirstDay(w, 5), (PayWindow{5, 12, true}));
    EXPECT_EQ(withLastDay(w, 20), (PayWindow{10, 20, true}));
}

// An opening line keeps its sign: typed magnitudes of a negative line are negative amounts, and the
// difference compares like with like.
TEST(SettingsOpening, EntriesKeepTheSignOfTheirAmount)
{
    struct Case
    {
        const char *system;
        // Null and empty differ: null keeps the text made from the system amount, while an empty
        // string replaces it and leaves no readable amount.
        const char *typed; // nullptr: the text the line starts with
        bool flip;
        const char *amount; // nullptr: unreadable
        const char *diff;
    };
    // The difference is the entered amount minus the system amount: flipping -1500000 to 1500000
    // gives 1500000 + 1500000 = 3000000. An unreadable entry counts as zero there, so 250000 gives
    // -250000.
    const Case cases[] = {
        {"-1500000", nullptr, false, "-1500000", "0"},
        {"-1500000", "1 400 000", false, "-1400000", "100000"},
        {"-1500000", "1 500 000", true, "1500000", "3000000"},
        {"250000.50", nullptr, false, "250000.5", "0"},
        {"250000", "", false, nullptr, "-250000"},
        {"250000", "abc", false, nullptr, "-250000"},
        {"0", "12", true, "-12", "-12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.system);
        const Money system = Money::parse(QString::fromLatin1(c.system));
        OpeningEntry e = OpeningEntry::of(system);
        // The sign lives in the negative flag and the text holds only the magnitude.
        EXPECT_FALSE(e.text.contains(u'-'));
        if (c.typed)
            e.text = QString::fromUtf8(c.typed);
        // Flipping must follow the creation of the entry, which sets the flag from the system
        // amount; zero starts as not negative, so 12 becomes -12.
        if (c.flip)
            e.negative = !e.negative;
        const std::optional<Money> amount = e.amount();
        if (c.amount) {
            ASSERT_TRUE(amount);
            EXPECT_EQ(*amount, Money::parse(QString::fromLatin1(c.amount)));
        } else {
            EXPECT_FALSE(amount);
        }
        EXPECT_EQ(e.diff(system), Money::parse(QString::fromLatin1(c.diff)));
    }
}

TEST(SettingsWebEntry, TheSameRolesInAnotherOrderAreNotAChange)
{
    const QStringList stored{QStringLiteral("cashier"), QStringLiteral("accountant")};
    EXPECT_FALSE(webEntryDirty({QStringLiteral("accountant"), QStringLiteral("cashier")}, stored));
    EXPECT_TRUE(webEntryDirty({QStringLiteral("accountant")}, stored));
    // Two roles against two, so comparing the counts alone would miss this change.
    EXPECT_TRUE(webEntryDirty({QStringLiteral("accountant"), QStringLiteral("manager")}, stored));
    AccountingSettings none;
    EXPECT_EQ(webEntryOffered(none).join(u','), QStringLiteral("accountant,cashier,director,head_manager,manager"));
}

} // namespace settings_rules_test
