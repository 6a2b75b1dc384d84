/*
 * Pins how JSON answers become Account and Shift values, and which accounts a user is then offered
 * for money in or out. The decoding tests pass literal text through parseJson to
 * Account::fromCashbox, Account::fromBank or Shift::fromJson and compare members. The selection
 * test instead builds accounts with the cashbox and bank helpers, decodes only the capabilities,
 * and compares the keys that selectableAccounts returns. Table rows print their input on failure
 * so the broken row can be found. No state is shared between tests, but decoding a shift depends
 * on the clock, so that test puts a fake one in place first.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/accounts.h"

#include "api/models/capabilities.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace accounts_test {

using namespace orv;

namespace {

Json parseJson(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(Account, DecodesACashbox)
{
    // The id comes as text and the balance as decimal text: "1500000.25" must give 150000025 minor
    // units, two digits to the unit. The bank members at the end are bait: can_pay false and kind
    // "transit" must leave canPay true and kind "bank".
    const Account a = Account::fromCashbox(parseJson(R"({
        "id": "7", "name": "Asosiy kassa", "balance": "1500000.25", "currency": "UZS",
        "open_shift": {"id": 3, "opened_by": {"full_name": "Dilnoza"}, "opening_balance": "10",
                       "in": 5, "out": 0, "expected": "15.00"},
        "cashiers": [{"id": 1, "full_name": "Dilnoza", "name": "dil"}, "Aziz", {"id": 2, "full_name": null, "name": "Aziz"},
                     {"id": 3}],
        "bank_name": "ignored", "can_pay": false, "kind": "transit"})"));
    EXPECT_EQ(a.ref.type, AccountType::Cashbox);
    EXPECT_EQ(a.ref.id, 7);
    EXPECT_EQ(a.ref.name, u"Asosiy kassa");
    EXPECT_EQ(a.balance, Money::fromMinor(150000025));
    EXPECT_TRUE(a.isActive);
    EXPECT_TRUE(a.canUse);
    ASSERT_TRUE(a.openShift);
    EXPECT_EQ(a.openShift->openedBy, u"Dilnoza");
    // Four entries give three names. Entry 1 prefers full_name to name, the bare text "Aziz" is a
    // name itself, entry 2 has a null full_name and falls back to "Aziz", which is not listed
    // twice, and entry 3 has no name and adds an empty one.
    EXPECT_EQ(a.cashiers, (QStringList{"Dilnoza", "Aziz", ""}));
    // A reference needs an id, so the bare text "Aziz" yields none. References are not merged by
    // name either, which leaves ids 1, 2 and 3.
    ASSERT_EQ(a.cashierRefs.size(), 3u);
    EXPECT_EQ(a.cashierRefs[0], (Ref{1, "Dilnoza"}));
    EXPECT_EQ(a.cashierRefs[1], (Ref{2, "Aziz"}));
    EXPECT_EQ(a.cashierRefs[2], (Ref{3, ""}));
    // A cashbox never takes bank members from its answer.
    EXPECT_EQ(a.bankName, u"");
    EXPECT_TRUE(a.canPay);
    EXPECT_TRUE(a.canReceive);
    EXPECT_FALSE(a.balanceHidden);
    EXPECT_EQ(a.kind, u"bank");
    EXPECT_TRUE(a.isCash());
}

TEST(Account, FlagsMissingOrNullMeanYes)
{
    const struct
    {
        // Missing and null both leave a flag on. A value that is sent must read as true: "1" and
        // "true" do, while false, 0, 2 and "yes" turn the flag off.
        const char *json;
        bool isActive;
        bool canUse;
    } cases[] = {
        {R"({})", true, true},
        {R"({"is_active": null, "can_use": null})", true, true},
        {R"({"is_active": false, "can_use": 0})", false, false},
        {R"({"is_active": "1", "can_use": "true"})", true, true},
        {R"({"is_active": "yes", "can_use": 2})", false, false},
    };
    for (const auto &c : cases) {
        const Account cash = Account::fromCashbox(parseJson(c.json));
        EXPECT_EQ(cash.isActive, c.isActive) << c.json;
        EXPECT_EQ(cash.canUse, c.canUse) << c.json;
        // Only isActive is compared for a bank account, because fromBank does not take can_use
        // from the answer.
        EXPECT_EQ(Account::fromBank(parseJson(c.json)).isActive, c.isActive) << c.json;
    }
    const Account bank = Account::fromBank(parseJson(R"({"can_receive": null, "can_pay": "0"})"));
    EXPECT_TRUE(bank.canReceive);
    EXPECT_FALSE(bank.canPay);
}

TEST(Account, DecodesABankAccount)
{
    // A whole number is a count of soʻm, not of minor units, so 250000 equals Money::som(250000).
    // The numeric mfo becomes text. Cashiers, open_shift and can_use are sent here to show that a
    // bank account leaves them out.
    const Account a = Account::fromBank(parseJson(R"({
        "id": 12, "name": "Asaka asosiy", "balance": 250000, "currency": "uzs", "bank_name": "Asakabank",
        "account_masked": "2020 **** 0012", "mfo": 873, "kind": "transit", "can_receive": false,
        "cashiers": [{"id": 1, "name": "x"}], "open_shift": {"opened_by": "x"}, "can_use": false})"));
    EXPECT_EQ(a.ref.type, AccountType::Bank);
    EXPECT_EQ(a.ref.id, 12);
    // The key joins the type and the id with a colon; the selection test below identifies accounts
    // by it.
    EXPECT_EQ(a.ref.key(), u"bank:12");
    EXPECT_EQ(a.balance, Money::som(250000));
    EXPECT_EQ(a.bankName, u"Asakabank");
    EXPECT_EQ(a.accountMasked, u"2020 **** 0012");
    EXPECT_EQ(a.mfo, u"873");
    EXPECT_TRUE(a.isTransit());
    EXPECT_FALSE(a.canReceive);
    EXPECT_TRUE(a.canPay);
    // The answer says can_use false, yet the member keeps its default of true.
    EXPECT_TRUE(a.canUse);
    EXPECT_TRUE(a.cashiers.isEmpty());
    EXPECT_TRUE(a.cashierRefs.empty());
    EXPECT_FALSE(a.openShift);
    EXPECT_FALSE(a.isCash());
    EXPECT_EQ(Account::fromBank(parseJson("{}")).kind, u"bank");
}

TEST(Account, BalanceIsHiddenWhenSentAsNull)
{
    const struct
    {
        // An explicit null balance means hidden, but a missing balance does not. The
        // balance_hidden flag hides even a balance that was sent; true and "1" set it, while
        // "True" with a capital does not.
        const char *json;
        bool hidden;
    } cases[] = {
        {R"({"balance": null})", true},       {R"({})", false},
        {R"({"balance": "5"})", false},       {R"({"balance": "5", "balance_hidden": true})", true},
        {R"({"balance_hidden": "1"})", true}, {R"({"balance_hidden": "True"})", false},
    };
    for (const auto &c : cases) {
        const Account a = Account::fromBank(parseJson(c.json));
        EXPECT_EQ(a.balanceHidden, c.hidden) << c.json;
    }
    // A hidden balance reads as zero, so zero alone cannot tell an empty account from a hidden
    // one; balanceHidden has to be looked at as well.
    EXPECT_TRUE(Account::fromBank(parseJson(R"({"balance": null})")).balance.isZero());
}

TEST(Account, CurrencyAndViewOnly)
{
    const struct
    {
        // Letter case is ignored, and empty or blank text counts as soʻm. Other text is not
        // trimmed first, so " uzs " with its spaces is a foreign currency.
        const char *currency;
        bool isUzs;
    } currencies[] = {
        {"UZS", true}, {"uzs", true},    {"Uzs", true},  {"", true},
        {"  ", true},  {" uzs ", false}, {"usd", false}, {"USD", false},
    };
    for (const auto &c : currencies) {
        Account a;
        a.currency = QString::fromUtf8(c.currency);
        EXPECT_EQ(a.isUzs(), c.isUzs) << c.currency;
        // The account is otherwise left at its defaults, which allow money to move, so viewOnly
        // here follows the currency alone.
        EXPECT_EQ(a.viewOnly(), !c.isUzs) << c.currency;
    }

    // A bank account is view-only when it can neither receive nor pay; one of the two is enough to
    // keep it usable. A cashbox ignores both flags, as the last row shows.
    const struct
    {
        bool cash;
        bool canReceive;
        bool canPay;
        bool viewOnly;
    } permissions[] = {
        {false, true, true, false},  {false, false, true, false}, {false, true, false, false},
        {false, false, false, true}, {true, false, false, false},
    };
    for (const auto &p : permissions) {
        Account a;
        a.ref.type = p.cash ? AccountType::Cashbox : AccountType::Bank;
        a.canReceive = p.canReceive;
        a.canPay = p.canPay;
        EXPECT_EQ(a.viewOnly(), p.viewOnly) << p.cash << p.canReceive << p.canPay;
    }
    // A missing currency defaults to soʻm.
    EXPECT_EQ(Account::fromCashbox(parseJson("{}")).currency, u"UZS");
}

TEST(Account, UnreadableAmountsFailTheAccount)
{
    // An amount that cannot be read must not turn into zero. Text, booleans and arrays all throw,
    // and a bad amount inside the open shift fails the whole cashbox, not just the shift.
    for (const char *json :
         {R"({"balance": "lots"})", R"({"balance": true})",
          R"({"open_shift": {"opened_by": "A", "expected": "?"}})", R"({"open_shift": {"in": [1]}})"})
        EXPECT_THROW(Account::fromCashbox(parseJson(json)), BadAmountException) << json;
    EXPECT_THROW(Account::fromBank(parseJson(R"({"balance": "x"})")), BadAmountException);
    // A broken shift that is not an object is simply absent.
    EXPECT_FALSE(Account::fromCashbox(parseJson(R"({"open_shift": "x"})")).openShift);
}

TEST(Shift, DecodesAShift)
{
    // The clock has to be set before decoding, because a shift without opened_at takes the current
    // moment, checked further down as 1 June 08:00.
    test::FakeClock clock(firmMoment(QDate(2024, 6, 1), QTime(8, 0)));
    // The comma in "20,5" is a decimal separator and the single digit means tenths, so cash_out is
    // 2050 minor units. The sample adds up: 100 + 50 - 20.50 = 129.50 expected, and 129.00 counted
    // gives the difference of -0.50.
    const Shift s = Shift::fromJson(parseJson(R"({
        "id": 9, "status": "closed", "opened_at": "2024-05-31T08:00:00", "opened_by": {"name": "Aziz"},
        "opening_balance": "100.00", "cash_in": 50, "cash_out": "20,5", "expected_balance": "129.50",
        "diff": "-0.50", "actual_balance": "129.00", "cashbox_id": 1, "diff_status": "pending"})"));
    EXPECT_EQ(s.id, 9);
    EXPECT_FALSE(s.isOpen);
    // A time sent without an offset is read as firm time.
    EXPECT_EQ(s.openedAt, firmMoment(QDate(2024, 5, 31), QTime(8, 0)));
    EXPECT_EQ(s.openedBy, u"Aziz");
    EXPECT_EQ(s.openingBalance, Money::som(100));
    EXPECT_EQ(s.cashIn, Money::som(50));
    EXPECT_EQ(s.cashOut, Money::fromMinor(2050));
    EXPECT_EQ(s.expectedBalance, Money::fromMinor(12950));
    EXPECT_EQ(s.diff, Money::fromMinor(-50));

    // A missing status means an open shift, but one that is sent must be exactly "open"; "OPEN"
    // and empty text both give a closed shift.
    const Shift empty = Shift::fromJson(parseJson("{}"));
    EXPECT_TRUE(empty.isOpen);
    EXPECT_EQ(empty.openedAt, firmMoment(QDate(2024, 6, 1), QTime(8, 0)));
    // No difference is kept apart from a difference of zero.
    EXPECT_FALSE(empty.diff);
    EXPECT_TRUE(Shift::fromJson(parseJson(R"({"status": "open"})")).isOpen);
    EXPECT_FALSE(Shift::fromJson(parseJson(R"({"status": "OPEN"})")).isOpen);
    EXPECT_FALSE(Shift::fromJson(parseJson(R"({"status": ""})")).isOpen);
    // The closer by id where the server names them so (the one who may not approve the difference);
    // a closer named by text alone has no id.
    const Shift named = Shift::fromJson(parseJson(R"({"closed_by": {"id": 508, "name": "Kassir"}})"));
    EXPECT_EQ(named.closedById, 508);
    EXPECT_EQ(named.closedBy, u"Kassir");
    EXPECT_FALSE(Shift::fromJson(parseJson(R"({"closed_by": "Kassir"})")).closedById);
    EXPECT_FALSE(empty.closedById);
}

TEST(Shift, UnreadableAmountsFailTheShift)
{
    // The counted balance is checked like the other amounts: text and false both throw.
    for (const char *json : {R"({"cash_in": "x"})", R"({"diff": "x"})", R"({"actual_balance": "x"})",
                             R"({"actual_balance": false})"})
        EXPECT_THROW(Shift::fromJson(parseJson(json)), BadAmountException) << json;
    // Null means no amount and passes, and diff_reason is free text that is never read as money.
    EXPECT_NO_THROW(Shift::fromJson(parseJson(R"({"actual_balance": null, "diff_reason": "x"})")));
}

namespace {

// The defaults describe a cashbox that passes every filter, so each argument a test sets switches
// off one condition.
Account cashbox(qint64 id, bool active = true, bool canUse = true, const char *currency = "UZS")
{
    Account a;
    a.ref = AccountRef{AccountType::Cashbox, id, {}};
    a.isActive = active;
    a.canUse = canUse;
    a.currency = QString::fromUtf8(currency);
    return a;
}

// Here active comes after the two direction flags, while in cashbox it comes first. All are bools,
// so a mixed-up order still compiles and quietly tests something else.
Account bank(qint64 id, bool canReceive = true, bool canPay = true, bool active = true,
             const char *currency = "UZS")
{
    Account a;
    a.ref = AccountRef{AccountType::Bank, id, {}};
    a.canReceive = canReceive;
    a.canPay = canPay;
    a.isActive = active;
    a.currency = QString::fromUtf8(currency);
    return a;
}

// Keeps the order of the input, so comparing two key lists also checks that cashboxes come before
// bank accounts.
QStringList keys(const std::vector<Account> &accounts)
{
    QStringList out;
    for (const Account &a : accounts)
        out.append(a.ref.key());
    return out;
}

} // namespace

TEST(SelectableAccounts, OffersWhatCapabilitiesAndAccountsAllow)
{
    // Number 2 is inactive, 3 may not be used and 4 is in dollars. Number 5 has no currency and
    // counts as soʻm, so only 1 and 5 can be offered.
    const std::vector<Account> cashboxes = {cashbox(1), cashbox(2, false), cashbox(3, true, false),
                                            cashbox(4, true, true, "USD"), cashbox(5, true, true, "")};
    // Number 11 can only pay and 12 only receive, so they swap places with the direction. Inactive
    // 13, foreign 14, 15 with neither direction and unusable 16 never appear in any expected list.
    const std::vector<Account> banks = {bank(10),
                                        bank(11, false, true),
                                        bank(12, true, false),
                                        bank(13, true, true, false),
                                        bank(14, true, true, true, "usd"),
                                        bank(15, false, false),
                                        [] {
                                            // A bank account the user may not use (a cashier's).
                                            Account a = bank(16);
                                            // Set by hand because the bank helper has no argument
                                            // for it.
                                            a.canUse = false;
                                            return a;
                                        }()};
    const struct
    {
        const char *caps;
        // Picks the flag a bank account is judged by: canReceive when true, canPay when false.
        bool incoming;
        // Drops every bank account; together with bank_only nothing is left to offer.
        bool cashOnly;
        QStringList want;
    } cases[] = {
        {"{}", true, false, {"cashbox:1", "cashbox:5", "bank:10", "bank:12"}},
        {"{}", false, false, {"cashbox:1", "cashbox:5", "bank:10", "bank:11"}},
        {"{}", true, true, {"cashbox:1", "cashbox:5"}},
        {R"({"security": {"bank_only": true}})", false, false, {"bank:10", "bank:11"}},
        {R"({"security": {"bank_only": true, "wallet_account_id": 10}})", false, false, {"bank:11"}},
        {R"({"security": {"bank_only": true, "wallet_account_id": 10}})", true, true, {}},
        // The wallet is left out only in bank-only mode.
        {R"({"security": {"wallet_account_id": 10}})",
         false,
         false,
         {"cashbox:1", "cashbox:5", "bank:10", "bank:11"}},
        {R"({"features": {"money": {"bank_out": false}}})", false, false, {"cashbox:1", "cashbox:5"}},
        {R"({"features": {"money": {"bank_out": false}}})",
         true,
         false,
         {"cashbox:1", "cashbox:5", "bank:10", "bank:12"}},
        {R"({"features": {"bank": {"receive": false}}})", true, false, {"cashbox:1", "cashbox:5"}},
        {R"({"features": {"money": {"can_create": false}}})", true, false, {"cashbox:1", "cashbox:5"}},
        // A restricted cashier is offered no bank account, neither to pay out of nor to receive into.
        {R"({"user": {"id": 1, "roles": ["cashier"]}})", false, false, {"cashbox:1", "cashbox:5"}},
        {R"({"user": {"id": 1, "roles": ["cashier"]}})", true, false, {"cashbox:1", "cashbox:5"}},
    };
    // Each capability closes its own side: bank_out false stops paying out of banks but not
    // receiving, whereas bank.receive false and money.can_create false each remove banks from an
    // incoming choice. Cashboxes stay in all of these rows.
    for (const auto &c : cases) {
        const Capabilities caps = Capabilities::fromJson(Json::parse(c.caps));
        EXPECT_EQ(keys(selectableAccounts(caps, cashboxes, banks, c.incoming, c.cashOnly)), c.want)
            << c.caps << " incoming=" << c.incoming << " cashOnly=" << c.cashOnly;
    }
}

} // namespace accounts_test
