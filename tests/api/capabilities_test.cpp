/*
 * Pins how the server's capabilities answer is decoded and how the getters derive from it what the
 * user is offered. Decoding fills features, lock policy, security, permissions, roles and
 * cashboxes; the getters then look for a specific flag first and fall back to a broader flag or to
 * a default that depends on the role. An answer without features therefore permits nearly
 * everything, and narrowing comes from explicit flags or from a user whose role is cashier alone.
 * The tables compare the getters for whole answers, so a change to one fallback can show up in
 * several tests.
 */
#include "api/models/capabilities.h"
#include "api/enum_codes.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace capabilities_test {

using namespace orv;

namespace {

Capabilities caps(const char *json)
{
    return Capabilities::fromJson(Json::parse(json));
}

} // namespace

TEST(Capabilities, EmptyAnswerGivesDefaults)
{
    // An array, a text and null stand beside the empty object: an answer of the wrong shape gives
    // the defaults too, without throwing.
    for (const Json &j : {Json::object(), Json::array(), Json("x"), Json()}) {
        const Capabilities c = Capabilities::fromJson(j);
        EXPECT_EQ(c.schemaVersion, 1);
        EXPECT_EQ(c.deviceStatus, "active");
        EXPECT_EQ(c.security.pinMode, "device");
        EXPECT_EQ(c.policy.idleLockSeconds, 300);
        EXPECT_EQ(c.policy.pinLength, 6);
        EXPECT_EQ(c.policy.sessionHours, 12);
        EXPECT_FALSE(c.user);
        // "s:" is followed by the permissions, "#" and the features; both lists are empty here.
        EXPECT_EQ(c.signature(), "s:#");
        // Absent flags permit. The getters deny when something in the answer says so, which keeps
        // a server that does not publish a flag usable.
        EXPECT_TRUE(c.canCreateExpenses());
        EXPECT_TRUE(c.bankOut());
        EXPECT_FALSE(c.contractOlderThan());
    }
}

TEST(Capabilities, FeatureSwitchesFlagsAndOptions)
{
    // A feature may be a bare switch or an object. In an object, enabled is taken out, booleans
    // become flags and texts become options; the numbers and the nested object end up in neither.
    const Capabilities c = caps(R"({"features": {
        "money": false,
        "bank": {"enabled": "1", "import": 1, "match": true, "mode": "x", "limit": 5, "nested": {"a": true}},
        "calendar": 1, "reports": "true", "period_close": "yes"}})");
    EXPECT_FALSE(c.enabled("money"));
    // A feature given as a bare false has no flags, so the caller's default is returned; without a
    // default it is false.
    EXPECT_TRUE(c.flag("money", "can_create", true));
    EXPECT_FALSE(c.flag("money", "can_create"));

    ASSERT_TRUE(c.features.find("bank"));
    // A reference into c.features, valid because c outlives it; the ASSERT above guards the
    // dereference.
    const Feature &bank = *c.features.find("bank");
    EXPECT_TRUE(bank.enabled);
    EXPECT_EQ(bank.flags, OrderedMap<bool>({{"match", true}}));
    EXPECT_EQ(bank.options, OrderedMap<QString>({{"mode", "x"}}));
    // The 1 given for import is not a boolean, so no flag exists and the caller's default decides
    // both answers. For enabled itself, 1 and "1" do count as true.
    EXPECT_FALSE(c.flag("bank", "import"));
    EXPECT_TRUE(c.flag("bank", "import", true));
    EXPECT_EQ(c.option("bank", "mode", "y"), "x");
    EXPECT_EQ(c.option("bank", "other", "y"), "y");
    EXPECT_EQ(c.option("nothing", "mode", "y"), "y");

    EXPECT_TRUE(c.enabled("calendar"));
    EXPECT_TRUE(c.enabled("reports"));
    // "yes" is not among the accepted spellings of true, while "true" and 1 are.
    EXPECT_FALSE(c.enabled("period_close"));
    EXPECT_FALSE(c.enabled("absent"));
}

// enabled and the flags are independent: switching a feature off neither hides its flags nor
// brings the caller's default back. So money.can_create stays false here and denies the two
// getters that fall back to it.
TEST(Capabilities, SwitchedOffFeatureStillAnswersItsFlags)
{
    const Capabilities c = caps(R"({"features": {"money": {"enabled": false, "can_create": false}}})");
    EXPECT_FALSE(c.flag("money", "can_create", true));
    EXPECT_FALSE(c.bankReceive());
    EXPECT_FALSE(c.canPayExpenses());
}

// Readable values are pulled to the nearer bound: 10 becomes 60 and 99999 becomes 3600. An
// unreadable "abc" gives the default of 300, not a bound. Fractions are cut, so 120.9 gives 120,
// and spaces around a text are ignored. pin_length and session_hours have no such range: 0 and
// 1000 pass unchanged.
TEST(LockPolicy, ClampsRangedValues)
{
    const struct
    {
        const char *key;
        Json value;
        // A pointer to member, so one loop can check a different field in each row.
        qint64 LockPolicy::*member;
        qint64 want;
    } cases[] = {
        {"idle_lock_seconds", 10, &LockPolicy::idleLockSeconds, 60},
        {"idle_lock_seconds", 99999, &LockPolicy::idleLockSeconds, 3600},
        {"idle_lock_seconds", "abc", &LockPolicy::idleLockSeconds, 300},
        {"idle_lock_seconds", 120.9, &LockPolicy::idleLockSeconds, 120},
        {"idle_lock_seconds", " 900 ", &LockPolicy::idleLockSeconds, 900},
        {"max_pin_attempts", 1, &LockPolicy::maxPinAttempts, 3},
        {"max_pin_attempts", 50, &LockPolicy::maxPinAttempts, 10},
        {"pin_block_minutes", 0, &LockPolicy::pinBlockMinutes, 5},
        {"pin_block_minutes", 5000, &LockPolicy::pinBlockMinutes, 1440},
        {"ticket_ttl_seconds", -1, &LockPolicy::ticketTtlSeconds, 60},
        {"ticket_ttl_seconds", 7200, &LockPolicy::ticketTtlSeconds, 3600},
        {"pin_length", 0, &LockPolicy::pinLength, 0},
        {"session_hours", 1000, &LockPolicy::sessionHours, 1000},
    };
    for (const auto &c : cases) {
        Json policy = Json::object();
        policy[c.key] = c.value;
        EXPECT_EQ(LockPolicy::fromJson(policy).*(c.member), c.want) << c.key << " " << c.value.dump();
    }
    // A policy that is not an object leaves the defaults in place.
    EXPECT_EQ(caps(R"({"policy": [1]})").policy.maxPinAttempts, 5);
}

TEST(Capabilities, StartDateReadsTheSecondKeyOnlyWhenTheFirstIsNull)
{
    // An empty start_date is present, so go_live_date is not consulted and no date results.
    // Falling through on every unreadable value would change this answer to 2024-01-01.
    EXPECT_FALSE(caps(R"({"start_date": "", "go_live_date": "2024-01-01"})").startDate);
    const auto d = caps(R"({"start_date": null, "go_live_date": "2024-01-01"})").startDate;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->date(), QDate(2024, 1, 1));
    // The lock follows the same pattern: go_live_approved is used when start_date_locked is
    // missing, but an explicit false wins over it.
    EXPECT_TRUE(caps(R"({"go_live_approved": true})").startDateLocked);
    EXPECT_FALSE(caps(R"({"start_date_locked": false, "go_live_approved": true})").startDateLocked);
}

TEST(Capabilities, Signature)
{
    // Permissions, features and the flags within a feature are sorted, so the order in the answer
    // does not matter: ["b", "a"] gives a|b, and bank comes before money. The text option mode is
    // left out.
    EXPECT_EQ(caps(R"({"permissions": ["b", "a"], "features": {"money": {"enabled": true, "can_create": true,
        "bank_out": false, "mode": "x"}, "bank": false}})")
                  .signature(),
              "s:a|b#bank=false;money=true,bank_out:false,can_create:true");
    // A permissions_version replaces the whole signature, so the permissions and features no
    // longer influence it.
    EXPECT_EQ(
        caps(R"({"permissions_version": "7", "permissions": ["a"], "features": {"x": true}})").signature(),
        "v:7");
    // Duplicates collapse; code-unit order puts capitals first.
    EXPECT_EQ(caps(R"({"permissions": ["b", "B", "b", 5]})").signature(), "s:5|B|b#");
    // Options are not part of the signature.
    EXPECT_EQ(caps(R"({"features": {"a": {"enabled": true, "mode": "x"}}})").signature(),
              caps(R"({"features": {"a": {"enabled": true, "mode": "y"}}})").signature());
}

TEST(Capabilities, ContractVersions)
{
    // The second argument is left to its default, and the signs fit a comparison with 0.12. Parts
    // compare as numbers, so 0.9 is older and 0.012 is equal; a missing part counts as 0, so
    // 0.12.0 is equal. A part that is not a number ranks below 12, as in 0.12-rc, while 1.x is
    // settled by its first part. The last case has a part too long for a 64-bit integer and must
    // still rank higher.
    const struct
    {
        const char *version;
        int sign;
    } cases[] = {
        {"0.12", 0}, {"0.12.0", 0}, {"1", 1},      {"0.11", -1}, {"0.9", -1}, {"0.12-rc", -1},
        {"0.13", 1}, {"0.012", 0},  {"0.12.1", 1}, {"", -1},     {"1.x", 1},  {"0.100000000000000000000", 1},
    };
    for (const auto &c : cases) {
        const int got = compareVersions(QString::fromUtf8(c.version));
        // Reduces the result to -1, 0 or 1, so the test relies on its sign and not its size.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.version;
    }
}

TEST(Capabilities, ContractOlderThan)
{
    // An absent or empty contract_version is not called older, although compareVersions() ranks an
    // empty text below. The emptiness must therefore be dealt with before comparing.
    const struct
    {
        const char *json;
        bool older;
    } cases[] = {
        {R"({})", false},
        {R"({"contract_version": ""})", false},
        {R"({"contract_version": "0.12.0"})", false},
        {R"({"contract_version": "1"})", false},
        {R"({"contract_version": "0.11"})", true},
        {R"({"contract_version": "0.9"})", true},
        {R"({"contract_version": "0.12-rc"})", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(caps(c.json).contractOlderThan(), c.older) << c.json;
}

TEST(Capabilities, RestrictedCashierDrivesTheDefaults)
{
    // The restriction applies when cashier is the sole role; a second role lifts it. Roles may be
    // texts or objects with a code. Having no roles, or a user that is not an object, does not
    // restrict.
    const struct
    {
        const char *json;
        bool restricted;
    } cases[] = {
        {R"({"user": {"roles": ["cashier"]}})", true},
        {R"({"user": {"roles": ["cashier", "director"]}})", false},
        {R"({"user": {"roles": [{"code": "super_admin"}, "cashier"]}})", false},
        {R"({"user": {"roles": []}})", false},
        {R"({"user": "cashier"})", false},
        {R"({})", false},
    };
    for (const auto &c : cases) {
        const Capabilities cap = caps(c.json);
        // These answers carry no features, so the next three getters show nothing but their
        // role-based defaults.
        EXPECT_EQ(cap.restrictedCashier(), c.restricted) << c.json;
        EXPECT_EQ(cap.expensePayOwnCashboxOnly(), c.restricted) << c.json;
        EXPECT_EQ(cap.canPaySuppliers(), !c.restricted) << c.json;
        EXPECT_EQ(cap.bankOut(), !c.restricted) << c.json;
    }
    // An explicit pay_accounts beats the default that the role would give.
    const Capabilities explicitAny =
        caps(R"({"user": {"roles": ["cashier"]}, "features": {"expenses": {"pay_accounts": "any"}}})");
    EXPECT_FALSE(explicitAny.expensePayOwnCashboxOnly());
}

TEST(Capabilities, GettersFallThroughTheirChains)
{
    // canPayExpenses() asks expenses.can_pay first and money.can_create after it, so the narrower
    // flag can restore what the broader one denies.
    EXPECT_FALSE(caps(R"({"features": {"money": {"can_create": false}}})").canPayExpenses());
    EXPECT_TRUE(caps(R"({"features": {"money": {"can_create": false}, "expenses": {"can_pay": true}}})")
                    .canPayExpenses());
    // For payroll the fallback is the amounts flag, and can_pay overrides it.
    EXPECT_FALSE(caps(R"({"features": {"payroll": {"amounts": false}}})").canPayPayroll());
    EXPECT_TRUE(caps(R"({"features": {"payroll": {"amounts": false, "can_pay": true}}})").canPayPayroll());
    // bank.receive stands before money.can_create in the same way.
    EXPECT_FALSE(caps(R"({"features": {"money": {"can_create": false}}})").bankReceive());
    EXPECT_TRUE(
        caps(R"({"features": {"money": {"can_create": false}, "bank": {"receive": true}}})").bankReceive());
    EXPECT_FALSE(caps(R"({"features": {"expenses": {"can_create": false}}})").canCreateExpenses());
    const Capabilities p = caps(R"({"permissions": ["audit.log.export", 7]})");
    // Permissions match as whole texts: the longer name does not grant "audit.log". The number 7
    // is stored as "7".
    EXPECT_TRUE(p.can("audit.log.export"));
    EXPECT_TRUE(p.can("7"));
    EXPECT_FALSE(p.can("audit.log"));
}

// What each role is offered to book, as the demo's roles publish it: the director posts only the
// owner's money, the accountant everything but that, a cashier with one cashbox neither a supplier's
// kind nor the bank's nor a transfer.
TEST(Capabilities, OffersFollowTheRightOfEachWrite)
{
    using T = OperationType;
    // Owner kinds follow owner_money and the rest need can_create. Supplier kinds also need the
    // right to pay suppliers, and the bank fee needs bank_out. Where a cashier's answer omits
    // suppliers or bank_out, as in the two-cashbox case, the role's default withholds them, so
    // both cashiers get the same kinds.
    const struct
    {
        const char *name;
        const char *json;
        // Compared as vectors, so the order in which kinds are offered is fixed too, not just
        // their presence.
        std::vector<T> in;
        std::vector<T> out;
        // For a cashier this turns on the number of cashboxes: false with one, true with two.
        bool transfer;
        // Needs money.can_create as well as the payroll flag: the older server sends can_pay true
        // and the result is still false. The supplier right behaves alike.
        bool payroll;
        bool suppliers;
    } cases[] = {
        {"director",
         R"({"user": {"roles": ["director"]}, "features": {"money": {"enabled": true, "can_create": false,
             "owner_money": true, "bank_out": false}, "suppliers": {"enabled": true, "can_pay": false},
             "payroll": {"enabled": true, "amounts": true, "can_pay": false}}})",
         {T::OwnerIn},
         {T::OwnerOut},
         false,
         false,
         false},
        // A live server that still publishes the salary switch from the right to see amounts: paying
        // is a posting all the same.
        {"director, older server",
         R"({"features": {"money": {"enabled": true, "can_create": false, "owner_money": true},
             "payroll": {"enabled": true, "amounts": true, "can_pay": true},
             "suppliers": {"enabled": true, "can_pay": true}}})",
         {T::OwnerIn},
         {T::OwnerOut},
         false,
         false,
         false},
        {"accountant",
         R"({"user": {"roles": ["accountant"]}, "features": {"money": {"enabled": true, "can_create": true,
             "owner_money": false, "bank_out": true}, "suppliers": {"enabled": true, "can_pay": true},
             "payroll": {"enabled": true, "can_pay": true}}})",
         {T::CustomerIn, T::SupplierRefundIn, T::OtherIn},
         {T::SupplierOut, T::ExpenseOut, T::BankFeeOut, T::OtherOut},
         true,
         true,
         true},
        {"cashier, one cashbox",
         R"({"user": {"roles": ["cashier"]}, "cashboxes": [{"id": 1, "name": "Asosiy"}],
             "features": {"money": {"enabled": true, "can_create": true, "owner_money": false,
             "bank_out": false}, "suppliers": {"enabled": false, "can_pay": false},
             "payroll": {"enabled": false, "can_pay": false}}})",
         {T::CustomerIn, T::OtherIn},
         {T::ExpenseOut, T::OtherOut},
         false,
         false,
         false},
        {"cashier, two cashboxes",
         R"({"user": {"roles": ["cashier"]}, "cashboxes": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}],
             "features": {"money": {"enabled": true, "can_create": true, "owner_money": false},
             "payroll": {"enabled": false, "can_pay": false}}})",
         {T::CustomerIn, T::OtherIn},
         {T::ExpenseOut, T::OtherOut},
         true,
         false,
         false},
        {"no features",
         R"({})",
         {T::CustomerIn, T::SupplierRefundIn, T::OtherIn, T::OwnerIn},
         {T::SupplierOut, T::ExpenseOut, T::BankFeeOut, T::OtherOut, T::OwnerOut},
         true,
         true,
         true},
        {"reads only",
         R"({"features": {"money": {"enabled": true, "can_create": false, "owner_money": false}}})",
         {},
         {},
         false,
         false,
         false},
    };
    for (const auto &c : cases) {
        const Capabilities cap = caps(c.json);
        EXPECT_EQ(cap.moneyKinds(Direction::Inflow), c.in) << c.name;
        EXPECT_EQ(cap.moneyKinds(Direction::Outflow), c.out) << c.name;
        EXPECT_EQ(cap.canTransfer(), c.transfer) << c.name;
        EXPECT_EQ(cap.canPayPayroll(), c.payroll) << c.name;
        EXPECT_EQ(cap.canPaySuppliers(), c.suppliers) << c.name;
        for (T kind : {T::CustomerIn, T::SupplierOut, T::OwnerIn, T::BankFeeOut}) {
            // The sum of both counts becomes a bool: true if the kind stands in either list.
            // offersMoneyKind() must agree with the lists, or a kind could be offered in one place
            // and refused in another.
            const bool inList = std::count(c.in.begin(), c.in.end(), kind) + std::count(c.out.begin(), c.out.end(), kind);
            EXPECT_EQ(cap.offersMoneyKind(kind), inList) << c.name << " " << code(kind).toStdString();
        }
    }
}

// A cashier's journal filters offer the kinds a cashbox's entry of theirs can have (the salary paid
// out of the till included) and no supplier's or bank's kind or bank method; everyone who reads the
// bank is offered every kind and method.
TEST(Capabilities, JournalFiltersOfferWhatTheUserCanBeShown)
{
    using T = OperationType;
    const Capabilities cashier = caps(R"({"user": {"roles": ["cashier"]}, "features": {"money": {"enabled": true},
        "bank": {"enabled": false}, "suppliers": {"enabled": false}}})");
    // These kinds serve for reading, so they are wider than moneyKinds(): salary, advances and
    // transfers appear here though moneyKinds() does not list them for a cashier.
    const std::vector<T> kinds = cashier.journalKinds();
    for (T kind : {T::SupplierOut, T::SupplierRefundIn, T::BankFeeOut})
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kind), 0) << code(kind).toStdString();
    // Exactly 1 rather than non-zero, so a kind listed twice fails as well.
    for (T kind : {T::CustomerIn, T::ExpenseOut, T::SalaryOut, T::AdvanceOut, T::AdvanceReturnIn, T::TransferOut})
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kind), 1) << code(kind).toStdString();
    // Unset stays beside Cash, so the filter can still select entries that have no method.
    EXPECT_EQ(cashier.journalMethods(), (std::vector<PayMethod>{PayMethod::Cash, PayMethod::Unset}));
    EXPECT_FALSE(cashier.readsBank());
    // Disabling suppliers hides that counterparty type alone; customers remain readable.
    EXPECT_FALSE(cashier.readsCounterparties(CounterpartyType::Supplier));
    EXPECT_TRUE(cashier.readsCounterparties(CounterpartyType::Customer));

    const Capabilities keeper = caps(R"({"user": {"roles": ["accountant"]}, "features": {"money": {"enabled": true},
        "bank": {"enabled": true}, "suppliers": {"enabled": true}}})");
    // Compared with the enum's own size, so a newly added kind must reach this list without the
    // test being edited.
    EXPECT_EQ(keeper.journalKinds().size(), enumValues<OperationType>().size());
    EXPECT_EQ(keeper.journalMethods().size(), 6u);
    EXPECT_TRUE(keeper.readsBank());
    // Without features nothing is narrowed but a cashier's bank.
    EXPECT_TRUE(caps(R"({})").readsBank());
    // With no bank feature to decide, the role does: a cashier alone does not read the bank.
    EXPECT_FALSE(caps(R"({"user": {"roles": ["cashier"]}})").readsBank());
}

TEST(SecurityInfo, DecodesWalletFirmsAndZarvi)
{
    // The wallet id arrives as 15.0 and is still accepted as a whole id. In firm_list, the text
    // and the null are dropped.
    const Capabilities c = caps(R"({"security": {"wallet_account_id": 15.0, "firms": ["A", 2, null],
        "firm_list": [{"id": 1, "name": "Ofset", "bank_ids": [3]}, "x", null], "bank_only": 1}})");
    EXPECT_EQ(c.security.walletAccountId, 15);
    EXPECT_TRUE(c.security.bankOnly);
    // The entries of firms are turned into text rather than filtered, so null becomes the word
    // "null" and the list keeps its length.
    EXPECT_EQ(c.security.firms, QStringList({"A", "2", "null"}));
    ASSERT_EQ(c.security.firmList.size(), 1);
    EXPECT_EQ(c.security.firmList[0].bankIds, QList<qint64>({3}));
    // The id must be a JSON number: the text "15" gives none, although a cashbox id given as text
    // is accepted. A fraction is cut, so 15.7 gives 15.
    EXPECT_FALSE(caps(R"({"security": {"wallet_account_id": "15"}})").security.walletAccountId);
    EXPECT_EQ(caps(R"({"security": {"wallet_account_id": 15.7}})").security.walletAccountId, 15);

    // Setup can be missing in the "zarvi" pin mode alone; in "device" mode an unset pin does not
    // matter. In "zarvi" mode the pin must be set and, if a face is required, it must be enrolled
    // too.
    const struct
    {
        const char *json;
        bool missing;
    } zarvi[] = {
        {R"({"security": {"pin_mode": "device"}, "device": {"pin_set": false}})", false},
        {R"({"security": {"pin_mode": "zarvi"}, "device": {"pin_set": false}})", true},
        {R"({"security": {"pin_mode": "zarvi"}, "device": {"pin_set": true}})", false},
        {R"({"security": {"pin_mode": "zarvi", "face_required": true}, "device": {"pin_set": true}})", true},
        {R"({"security": {"pin_mode": "zarvi", "face_required": true, "face_enrolled": true},
            "device": {"pin_set": true}})",
         false},
    };
    for (const auto &z : zarvi)
        EXPECT_EQ(caps(z.json).zarviSetupMissing(), z.missing) << z.json;
}

TEST(Capabilities, CashboxesAndLabelMaps)
{
    // Cashbox ids may be texts, a null name becomes empty, a numeric name becomes text and the
    // bare 5 is dropped.
    const Capabilities c = caps(R"({"cashboxes": [{"id": "3", "name": null}, 5, {"id": 4, "name": 12}],
        "operation_types": [{"code": "customer_in", "label": "A"}, {"code": "expense_out", "label": "B"},
                            {"code": "customer_in", "label": "C"}, {"label": "D"}],
        "methods": {"cash": "Naqd"},
        "device": {"registered": true, "status": "revoked"}})");
    ASSERT_EQ(c.cashboxes.size(), 2);
    EXPECT_EQ(c.cashboxes[0], (Ref{3, ""}));
    EXPECT_EQ(c.cashboxes[1], (Ref{4, "12"}));
    // A repeated code takes the later label but keeps its first position, so customer_in stays
    // ahead with "C". An entry without a code is stored under the empty key.
    EXPECT_EQ(c.operationTypes, OrderedMap<QString>({{"customer_in", "C"}, {"expense_out", "B"}, {"", "D"}}));
    // methods was sent as an object, not as a list of code and label, and is ignored.
    EXPECT_TRUE(c.methods.isEmpty());
    EXPECT_TRUE(c.deviceRegistered);
    EXPECT_EQ(c.deviceStatus, "revoked");
}

} // namespace capabilities_test
