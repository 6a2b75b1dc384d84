/*
 * Pins down how the accounting settings models read a server answer, copy themselves and encode
 * what goes back. Tests feed short JSON texts to the fromJson functions and compare the resulting
 * fields, so lenient reading, defaults and skipped entries are fixed case by case. The encoding
 * tests compare dumped text, which makes key order and omitted keys part of the contract. Labels
 * and role descriptions depend on the process-wide language, so tests that check translated texts
 * hold a guard that puts the earlier language back.
 */
#include "money/firm_clock.h"
#include "api/models/settings_admin.h"

#include "l10n/l10n.h"

#include <gtest/gtest.h>

namespace settings_admin_test {

using namespace orv;

namespace {

// Takes any JSON value, not just an object: some cases pass an array, a bare string or null to see
// how decoding treats the wrong shape.
Json parseJson(const char *text)
{
    return Json::parse(text);
}

// Switches the global language for one scope. The destructor restores the earlier one even when an
// ASSERT leaves the test early, so later tests don't inherit the language; the test may call
// L10n::setLang freely in between.
class LangGuard
{
public:
    // The initializer list runs before the body, so m_saved holds the language that was in force
    // before the switch.
    explicit LangGuard(AppLang lang)
        : m_saved(L10n::lang())
    {
        L10n::setLang(lang);
    }
    ~LangGuard() { L10n::setLang(m_saved); }

private:
    AppLang m_saved;
};

// What pay_window becomes when it is absent or incomplete: days 14 to 16, not enforced. The
// advance window has no such default and stays empty.
const PayWindow kDefaultWindow{14, 16, false};

} // namespace

TEST(AccountingSettings, DecodesAFullAnswer)
{
    // Mixes proper values with numbers as text, nulls and wrong types, so one answer shows both
    // the mapping of keys and the leniency of each field.
    const AccountingSettings s = AccountingSettings::fromJson(parseJson(R"({
        "start_date": "2024-01-01", "go_live_date": "2023-01-01", "start_date_locked": true,
        "backdate_days": 30.7, "pay_window": {"from_day": 5, "to_day": "7", "enforced": 1},
        "advance_window": {"from_day": 20, "to_day": 20},
        "web_entry_blocked_roles": ["cashier", 5, null], "web_entry_roles_available": "cashier",
        "click": {"enabled": true, "service_id": 123, "merchant_id": "m", "merchant_user_id": null,
                  "return_url": "https://x.uz/back", "secret_key_set": "1", "bank_account_id": "12",
                  "webhook_urls": {"prepare": "https://api/prepare", "complete": "https://api/complete"}},
        "bank_accounts": [{"id": 12, "name": "Asaka", "bank_name": "Asakabank"}, 3, {"id": null, "name": null}],
        "due_policy": {"advance": "confirm_date", "rest": "ready_plus_credit_days", "x": null, "n": 3}})"));
    // start_date is taken although go_live_date is also there, and the bare date becomes midnight
    // in the firm's time.
    EXPECT_EQ(s.startDate, firmMoment(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_TRUE(s.startDateLocked);
    // The fraction is cut off, not rounded: 30.7 gives 30.
    EXPECT_EQ(s.backdateDays, 30);
    // The text "7" is read as a day and the number 1 as true. The advance window below has no
    // enforced key and gets false.
    EXPECT_EQ(s.payWindow, (PayWindow{5, 7, true}));
    EXPECT_EQ(s.advanceWindow, (PayWindow{20, 20, false}));
    // List entries are turned into text one by one and none is dropped, so 5 becomes "5" and null
    // becomes the word "null".
    EXPECT_EQ(s.webEntryBlockedRoles, (QStringList{"cashier", "5", "null"}));
    // A lone text is not taken as a list of one; the result is an empty list.
    EXPECT_TRUE(s.webEntryRolesAvailable.isEmpty());
    EXPECT_TRUE(s.click.enabled);
    // Identifiers are kept as text, so the number 123 arrives as "123", while a null one becomes
    // an empty string.
    EXPECT_EQ(s.click.serviceId, u"123");
    EXPECT_EQ(s.click.merchantUserId, u"");
    EXPECT_EQ(s.click.returnUrl, u"https://x.uz/back");
    EXPECT_TRUE(s.click.secretKeySet);
    EXPECT_EQ(s.click.bankAccountId, 12);
    EXPECT_EQ(s.click.prepareUrl, u"https://api/prepare");
    EXPECT_EQ(s.click.completeUrl, u"https://api/complete");
    // The bare 3 is skipped because it is not an object. The object with null fields stays, with
    // id 0 and empty names, so two of the three entries remain.
    ASSERT_EQ(s.bankAccounts.size(), 2u);
    EXPECT_EQ(s.bankAccounts[0], (SettingsBankAccount{12, "Asaka", "Asakabank"}));
    EXPECT_EQ(s.bankAccounts[1], (SettingsBankAccount{0, "", ""}));
    // Values that are not text are kept in text form, here "null" and "3", instead of being left
    // out.
    const OrderedMap<QString> policy{
        {"advance", "confirm_date"}, {"rest", "ready_plus_credit_days"}, {"x", "null"}, {"n", "3"}};
    EXPECT_EQ(s.duePolicy, policy);
}

TEST(AccountingSettings, DefaultsAndFallbacks)
{
    // An empty object must decode without failing and give each field its default.
    const AccountingSettings empty = AccountingSettings::fromJson(parseJson("{}"));
    EXPECT_FALSE(empty.startDate);
    EXPECT_FALSE(empty.startDateLocked);
    EXPECT_EQ(empty.backdateDays, 365);
    EXPECT_EQ(empty.payWindow, kDefaultWindow);
    EXPECT_FALSE(empty.advanceWindow);
    EXPECT_FALSE(empty.click.enabled);
    EXPECT_TRUE(empty.bankAccounts.empty());
    EXPECT_TRUE(empty.duePolicy.isEmpty());

    // Only a JSON number that fits the integer counts. The text "30", true and 1e300 fall back to
    // 365, while 0 is a real value and -2.9 is cut towards zero to -2.
    const struct
    {
        const char *json;
        qint64 backdate;
    } backdates[] = {{R"({"backdate_days": "30"})", 365},
                     {R"({"backdate_days": 0})", 0},
                     {R"({"backdate_days": -2.9})", -2},
                     {R"({"backdate_days": true})", 365},
                     {R"({"backdate_days": 1e300})", 365}};
    for (const auto &c : backdates)
        EXPECT_EQ(AccountingSettings::fromJson(parseJson(c.json)).backdateDays, c.backdate) << c.json;

    // The older key is read only when the newer one is absent or null.
    const AccountingSettings legacy = AccountingSettings::fromJson(
        parseJson(R"({"start_date": null, "go_live_date": "2023-05-01", "go_live_approved": "true"})"));
    // The null start_date gives way to go_live_date, and with no start_date_locked the lock comes
    // from go_live_approved, where the text "true" counts as true.
    EXPECT_EQ(legacy.startDate, firmMoment(QDate(2023, 5, 1), QTime(0, 0)));
    EXPECT_TRUE(legacy.startDateLocked);
    // An empty text and an explicit false are values, not absences. The start date therefore stays
    // unset despite go_live_date, and the lock stays off despite go_live_approved.
    const AccountingSettings emptyNew = AccountingSettings::fromJson(
        parseJson(R"({"start_date": "", "go_live_date": "2023-05-01", "start_date_locked": false,
                      "go_live_approved": true})"));
    EXPECT_FALSE(emptyNew.startDate);
    EXPECT_FALSE(emptyNew.startDateLocked);
}

TEST(PayWindow, NeedsBothDays)
{
    // A window exists only when both days can be read as numbers. Their range and order are not
    // judged in decoding: 31 to 2 and 0 to 45 come through as given.
    const struct
    {
        const char *json;
        std::optional<PayWindow> window;
    } cases[] = {
        {R"({"from_day": 5})", std::nullopt},
        {R"({"to_day": 5})", std::nullopt},
        {R"({"from_day": "x", "to_day": 5})", std::nullopt},
        {R"({"from_day": 31, "to_day": 2, "enforced": "true"})", PayWindow{31, 2, true}},
        {R"({"from_day": 0, "to_day": 45})", PayWindow{0, 45, false}},
        {R"([5, 7])", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PayWindow::fromJson(parseJson(c.json)), c.window) << c.json;
    // Half a window counts as none, so the settings use the whole default instead of joining day 5
    // with a default end.
    EXPECT_EQ(AccountingSettings::fromJson(parseJson(R"({"pay_window": {"from_day": 5}})")).payWindow,
              kDefaultWindow);
}

TEST(PayWindow, EncodesCopiesComparesAndLabels)
{
    const PayWindow w{14, 16, true};
    // Compares the dumped text, so the order of the keys is checked along with their values.
    EXPECT_EQ(w.toJson().dump(), R"({"from_day":14,"to_day":16,"enforced":true})");
    // Fields left out of the braces keep their old value: only the end moves, from 16 to 18.
    EXPECT_EQ(w.copyWith({.to = 18}), (PayWindow{14, 18, true}));
    EXPECT_EQ(w.copyWith({.enforced = false}), (PayWindow{14, 16, false}));
    EXPECT_EQ(w.copyWith({}), w);
    EXPECT_NE(w, (PayWindow{14, 16, false}));
    // Equal windows must hash alike, or a hash container would fail to find an equal key.
    EXPECT_EQ(qHash(w), qHash(PayWindow{14, 16, true}));

    LangGuard uz(AppLang::Uz);
    // A window that starts and ends on the same day is labelled with that one day instead of a
    // range.
    EXPECT_EQ((PayWindow{15, 15, false}).label(), u"15-sana");
    EXPECT_EQ(w.label(), u"14–16-sana");
    // The guard above still holds the language from before the test, so these direct switches need
    // no undoing of their own.
    L10n::setLang(AppLang::Ru);
    EXPECT_EQ(w.label(), QString::fromUtf8("с 14 по 16 число"));
    L10n::setLang(AppLang::En);
    EXPECT_EQ((PayWindow{5, 5, false}).label(), u"day 5");
}

TEST(AccountingSettings, CopyWithReplacesOnlyWhatIsGiven)
{
    // Sets fields away from their defaults, so a copy that lost one and fell back to a default
    // would show.
    const AccountingSettings base = AccountingSettings::fromJson(parseJson(R"({
        "start_date": "2024-01-01", "backdate_days": 10, "advance_window": {"from_day": 1, "to_day": 3},
        "web_entry_roles_available": ["cashier"], "bank_accounts": [{"id": 1}], "due_policy": {"a": "b"}})"));

    const AccountingSettings same = base.copyWith({});
    EXPECT_EQ(same.startDate, base.startDate);
    EXPECT_EQ(same.advanceWindow, base.advanceWindow);
    EXPECT_EQ(same.payWindow, kDefaultWindow);

    // Four fields are given; the checks below cover those and then several that were not, which
    // must come from base.
    const AccountingSettings changed = base.copyWith({.startDate = firmMoment(QDate(2024, 2, 1), QTime(0, 0)),
                                                      .startDateLocked = true,
                                                      .payWindow = PayWindow{1, 2, true},
                                                      .webEntryBlockedRoles = QStringList{"cashier"}});
    EXPECT_EQ(changed.startDate, firmMoment(QDate(2024, 2, 1), QTime(0, 0)));
    EXPECT_TRUE(changed.startDateLocked);
    EXPECT_EQ(changed.payWindow, (PayWindow{1, 2, true}));
    EXPECT_EQ(changed.advanceWindow, (PayWindow{1, 3, false}));
    EXPECT_EQ(changed.webEntryBlockedRoles, QStringList{"cashier"});
    EXPECT_EQ(changed.backdateDays, 10);
    EXPECT_EQ(changed.webEntryRolesAvailable, QStringList{"cashier"});
    EXPECT_EQ(changed.bankAccounts.size(), 1u);
    EXPECT_EQ(changed.duePolicy, base.duePolicy);

    // Leaving advanceWindow out means "keep it", so removing the window needs a flag of its own.
    EXPECT_FALSE(base.copyWith({.clearAdvance = true}).advanceWindow);
    // Clearing wins over a window given at the same time.
    EXPECT_FALSE(base.copyWith({.advanceWindow = PayWindow{5, 6, true}, .clearAdvance = true}).advanceWindow);
    EXPECT_EQ(base.copyWith({.advanceWindow = PayWindow{5, 6, true}}).advanceWindow, (PayWindow{5, 6, true}));
}

TEST(SettingsPatch, EncodesOnlyWhatIsSet)
{
    // A key appears only for a field that is set. With clearAdvance alone the body carries an
    // explicit null, but a window given together with the flag is sent instead, the reverse of
    // copyWith. An empty role list is still sent as [], which differs from leaving the key out.
    // The click block writes its four text fields even when they were not given, as "".
    const struct
    {
        SettingsPatch patch;
        const char *body;
    } cases[] = {
        {SettingsPatch{}, "{}"},
        {SettingsPatch{.clearAdvance = true}, R"({"advance_window":null})"},
        {SettingsPatch{.advanceWindow = PayWindow{20, 22, true}, .clearAdvance = true},
         R"({"advance_window":{"from_day":20,"to_day":22,"enforced":true}})"},
        {SettingsPatch{.startDate = QDate(2024, 3, 5),
                       .payWindow = PayWindow{14, 16, false},
                       .advanceWindow = PayWindow{1, 1, false},
                       .webEntryBlockedRoles = QStringList{"cashier", "accountant"},
                       .click = ClickSettingsPatch{.serviceId = "1", .merchantId = "2"}},
         R"({"start_date":"2024-03-05","pay_window":{"from_day":14,"to_day":16,"enforced":false},)"
         R"("advance_window":{"from_day":1,"to_day":1,"enforced":false},)"
         R"("web_entry_blocked_roles":["cashier","accountant"],)"
         R"("click":{"service_id":"1","merchant_id":"2","merchant_user_id":"","return_url":""}})"},
        {SettingsPatch{.webEntryBlockedRoles = QStringList{}}, R"({"web_entry_blocked_roles":[]})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.patch.toJson().dump(), c.body);
}

TEST(ClickSettingsPatch, SendsANewSecretOnly)
{
    // The part of the body that is the same in each case; the optional members follow it in a
    // fixed order.
    const char *fixed =
        R"("service_id":"s","merchant_id":"m","merchant_user_id":"u","return_url":"https://r")";
    // The secret is sent only when it is not empty and holds no bullet character, the sign that
    // the field still shows a mask; one bullet, as in "ab•cd", is enough to withhold it. A single
    // space is sent as typed. The clear flag does not suppress a new secret: the last case sends
    // both.
    const struct
    {
        std::optional<QString> secret;
        bool clear;
        std::optional<qint64> bank;
        std::string tail;
    } cases[] = {
        {std::nullopt, false, std::nullopt, ""},
        {QString(), false, std::nullopt, ""},
        {QString::fromUtf8("••••••••"), false, std::nullopt, ""},
        {QString::fromUtf8("ab•cd"), false, std::nullopt, ""},
        {QStringLiteral("s3cr3t"), false, std::nullopt, R"(,"secret_key":"s3cr3t")"},
        {std::nullopt, true, 12, R"(,"clear_secret":true,"bank_account_id":12)"},
        {QStringLiteral(" "), true, std::nullopt, R"(,"secret_key":" ","clear_secret":true)"},
    };
    for (const auto &c : cases) {
        // Filled by position, so the order of the struct's fields matters here: four texts, the
        // secret, the clear flag, the bank account.
        const ClickSettingsPatch p{"s", "m", "u", "https://r", c.secret, c.clear, c.bank};
        std::string want = "{";
        want.append(fixed).append(c.tail).append("}");
        EXPECT_EQ(p.toJson().dump(), want) << c.tail;
    }
}

TEST(AccountingRole, LabelFallsBackToTheCode)
{
    LangGuard uz(AppLang::Uz);
    // The label is the name, else the label key, else the code. Only null or a missing key moves
    // on to the next: an empty name is kept and gives an empty label.
    const struct
    {
        const char *json;
        const char *code;
        const char *label;
        qint64 users;
    } cases[] = {
        {R"({"code": "director", "name": "Boss", "label": "x", "users": 2})", "director", "Boss", 2},
        {R"({"code": "manager", "name": null, "label": "Menejer"})", "manager", "Menejer", 0},
        {R"({"code": "manager"})", "manager", "manager", 0},
        {R"({"code": "manager", "name": ""})", "manager", "", 0},
        {R"({"users": "3"})", "", "", 3},
    };
    for (const auto &c : cases) {
        const AccountingRole r = AccountingRole::fromJson(parseJson(c.json));
        EXPECT_EQ(r.code, QString::fromUtf8(c.code)) << c.json;
        EXPECT_EQ(r.label, QString::fromUtf8(c.label)) << c.json;
        EXPECT_EQ(r.users, c.users) << c.json;
    }
    // A code without a description gives an empty text, and the lookup is case-sensitive:
    // "Cashier" finds nothing where "cashier" does.
    EXPECT_EQ(AccountingRole::fromJson(parseJson(R"({"code": "manager"})")).description(), u"");
    EXPECT_EQ(AccountingRole::fromJson(parseJson(R"({"code": "Cashier"})")).description(), u"");
    EXPECT_EQ(AccountingRole::fromJson(parseJson(R"({"code": "cashier"})")).description(),
              QString::fromUtf8("Faqat oʻziga biriktirilgan kassa: smena, naqd kirim-chiqim"));
}

TEST(AccountingRole, DefaultsAndDescriptionsFollowTheLanguage)
{
    LangGuard en(AppLang::En);
    // Labels are fixed in the language in force at this call. Descriptions are looked up when
    // asked for, which is why these same objects answer in Russian further down.
    const std::vector<AccountingRole> roles = AccountingRole::defaults();
    ASSERT_EQ(roles.size(), 3u);
    EXPECT_EQ(roles[0].code, u"director");
    EXPECT_EQ(roles[0].label, u"Director");
    EXPECT_EQ(roles[1].label, u"Accountant");
    EXPECT_EQ(roles[2].label, u"Cashier");
    EXPECT_EQ(roles[2].users, 0);
    EXPECT_EQ(roles[0].description(),
              u"Sees everything, admin settings, approves opening balances, assigns roles");

    const OrderedMap<QString> en_ = AccountingRole::descriptions();
    ASSERT_EQ(en_.size(), 3);
    // The map keeps its order, director, accountant, cashier, so entry 1 is the accountant.
    EXPECT_EQ(en_.entries()[1].first, u"accountant");
    EXPECT_EQ(en_.entries()[1].second, u"Money in/out, debts, salary, reports; prepares opening balances");
    L10n::setLang(AppLang::Ru);
    EXPECT_EQ(AccountingRole::descriptions().valueOr("cashier", {}),
              QString::fromUtf8("Только закреплённая за ним касса: смена, наличный приход-расход"));
    EXPECT_EQ(roles[2].description(),
              QString::fromUtf8("Только закреплённая за ним касса: смена, наличный приход-расход"));
    // A fresh call is needed to get the labels in the new language.
    EXPECT_EQ(AccountingRole::defaults()[1].label, QString::fromUtf8("Бухгалтер"));
}

TEST(AccountingUser, DecodesAUser)
{
    // Covers the fallbacks of a user: full_name goes before name, a missing status means active,
    // and a null phone is empty.
    const AccountingUser u = AccountingUser::fromJson(parseJson(R"({
        "id": 5, "full_name": "Dilnoza Karimova", "name": "dilnoza", "username": "dil", "phone": null,
        "roles": [{"code": "cashier", "name": null}, {"code": "accountant", "name": "Buxgalter"}, "director",
                  {"code": null, "name": "X"}],
        "accounting_roles": ["cashier", 7], "cashboxes": [{"id": 1, "name": "Asosiy"}, {"id": "2", "name": 3}, 4]})"));
    EXPECT_EQ(u.id, 5);
    EXPECT_EQ(u.name, u"Dilnoza Karimova");
    EXPECT_EQ(u.username, u"dil");
    EXPECT_EQ(u.phone, u"");
    EXPECT_EQ(u.status, u"active");
    // A role without a name shows its code, and one with a null code is kept with an empty code.
    // The bare "director" is dropped because it is not an object.
    const std::vector<AccountingUserRole> roles = {
        {"cashier", "cashier"}, {"accountant", "Buxgalter"}, {"", "X"}};
    EXPECT_EQ(u.roles, roles);
    EXPECT_EQ(u.accountingRoles, (QStringList{"cashier", "7"}));
    // The id "2" is read as a number and the name 3 as text; the bare 4 is skipped.
    const std::vector<Ref> cashboxes = {{1, "Asosiy"}, {2, "3"}};
    EXPECT_EQ(u.cashboxes, cashboxes);

    // Without full_name the plain name is used. A single object under roles is not a list, so
    // there are no roles.
    const AccountingUser plain = AccountingUser::fromJson(parseJson(R"({"name": "Aziz", "status": "blocked",
                                                                        "roles": {"code": "x"}})"));
    EXPECT_EQ(plain.name, u"Aziz");
    EXPECT_EQ(plain.status, u"blocked");
    EXPECT_TRUE(plain.roles.empty());
    // An answer that is not an object at all decodes to an empty user instead of failing.
    EXPECT_EQ(AccountingUser::fromJson(parseJson(R"("Aziz")")).name, u"");
}

} // namespace settings_admin_test
