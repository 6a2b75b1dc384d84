// The pure rules of the accountable advances register and detail: the status rule, the register's
// tiles, the checks of the give, report, return and reimbursement forms, and their preselections.
#include "api/api_error.h"
#include "lang_guard.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/operations/accountable_rules.h"

#include <gtest/gtest.h>

namespace accountable_rules_test {

using namespace orv;
using namespace orv::test;

namespace {

// A fixed day, passed to each rule as "today", keeps the due date cases the same whatever day the
// tests run.
const QDate kToday(2026, 3, 18);

// Builds an advance of 1 000 000 som in which the status, balance, due date and overdue mark are
// set separately, so a case may combine values that contradict each other, such as a closed
// advance with a negative balance. Without a due date the field stays unset.
AccountableAdvance advance(const QString &status, qint64 balance, std::optional<QDate> due = std::nullopt,
                           bool overdue = false)
{
    AccountableAdvance a;
    a.status = status;
    a.amount = Money::som(1000000);
    a.balance = Money::som(balance);
    if (due)
        a.dueDate = QDateTime(*due, QTime(0, 0));
    // The mark is independent of the due date: a case can set it on an advance that is due five
    // days later.
    a.overdue = overdue;
    return a;
}

// An id is unique only within an account type here: the tests use a cashbox 2 and a bank account 2
// side by side. A shift counts as open as soon as the optional holds a value, so an empty
// OpenShift is enough.
Account account(AccountType type, qint64 id, bool openShift = false)
{
    Account a;
    a.ref = AccountRef{type, id, QStringLiteral("Hisob %1").arg(id)};
    a.kind = type == AccountType::Cashbox ? QStringLiteral("cash") : QStringLiteral("bank");
    if (openShift)
        a.openShift = OpenShift{};
    return a;
}

// The amount stays the text a person would type, so parsing is tested along with the rule. A
// missing category stands for a row where none was chosen; the kind keeps its default.
AccountableReportRow row(std::optional<qint64> category, const QString &amount, const QString &text = {})
{
    AccountableReportRow r;
    r.categoryId = category;
    r.amountText = amount;
    r.description = text;
    return r;
}

// The program's own text for an error code, so the expected values follow its wording and
// language. A code without a text would give an empty string here.
QString known(const char *code)
{
    return ApiError::known(QString::fromLatin1(code)).value_or(QString());
}

} // namespace

// Each case fits more than one state or sits at a boundary, which fixes the order of the checks:
// cancelled, then money owed to the employee, then closed, then overdue, then open.
TEST(AccountableRules, TheFirstMatchingStateWins)
{
    LangGuard lang(AppLang::En);
    struct Case
    {
        const char *what;
        AccountableAdvance advance;
        const char *key;
        Tone tone;
    };
    // For example, a closed advance with a balance of -50 000 shows the debt to the employee,
    // since the sign of the balance is looked at before the closed status. An open one with a
    // balance of 0 already reads as closed.
    const std::vector<Case> cases{
        {"cancelled whatever its balance", advance("cancelled", -50000), "f2g.acc.cancelled", Tone::Neutral},
        {"cancelled with a debt", advance("cancelled", 300000, kToday.addDays(-9), true), "f2g.acc.cancelled",
         Tone::Neutral},
        {"closed but negative", advance("closed", -50000), "f2g.acc.owesEmployee", Tone::Violet},
        {"overspent by status", advance("overspent", 0), "f2g.acc.owesEmployee", Tone::Violet},
        {"open with a zero balance", advance("open", 0), "f2g.acc.closed", Tone::Success},
        {"closed by status", advance("closed", 10), "f2g.acc.closed", Tone::Success},
        {"due today", advance("open", 300000, kToday), "f2g.acc.open", Tone::Warning},
        {"due yesterday", advance("open", 300000, kToday.addDays(-1)), "f2g.acc.overdue", Tone::Danger},
        {"the server's mark", advance("open", 300000, kToday.addDays(5), true), "f2g.acc.overdue", Tone::Danger},
        {"no due date", advance("open", 300000), "f2g.acc.open", Tone::Warning},
    };
    for (const Case &c : cases) {
        const AccountableLook look = accountableState(c.advance, kToday);
        EXPECT_EQ(look.text, orv::tr(c.key)) << c.what;
        EXPECT_EQ(look.tone, c.tone) << c.what;
    }
    // The due day itself still counts as in time: an advance due on 18 March is not overdue on the
    // 18th and is on the 19th.
    EXPECT_FALSE(accountableOverdue(advance("open", 300000, kToday), kToday));
    EXPECT_TRUE(accountableOverdue(advance("open", 300000, kToday), kToday.addDays(1)));
}

TEST(AccountableRules, TilesTakeOnlyDecimalTexts)
{
    // The fallback for the debt tile. An odd value such as 777 shows at once whether a result came
    // from here or from the summary.
    const std::optional<Money> grand = Money::som(777);
    struct Case
    {
        const char *meta;
        AccountableSummary want;
    };
    // The fallback applies when there is no summary object at all, not field by field: in the last
    // case debt_total is a JSON number, and the tile stays empty instead of showing 777. A text of
    // "0.00" is a real zero, which differs from a missing value.
    const std::vector<Case> cases{
        {R"({})", {grand, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"summary":"x"})", {grand, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"summary":{"open_count":2,"debt_total":"1180000.00","overdue_count":1,"overdue_total":"180000.00",
             "owed_total":"0.00"}})",
         {Money::som(1180000), Money::som(180000), Money(), QStringLiteral("2"), QStringLiteral("1")}},
        {R"({"summary":{"debt_total":1180000,"overdue_total":null,"owed_total":"x"}})",
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        const AccountableSummary s = accountableSummary(Json::parse(c.meta), grand);
        EXPECT_EQ(s.debtTotal, c.want.debtTotal) << c.meta;
        EXPECT_EQ(s.overdueTotal, c.want.overdueTotal) << c.meta;
        EXPECT_EQ(s.owedTotal, c.want.owedTotal) << c.meta;
        EXPECT_EQ(s.openCount, c.want.openCount) << c.meta;
        EXPECT_EQ(s.overdueCount, c.want.overdueCount) << c.meta;
    }
}

// Each case leaves one more field valid than the group before it, so the reported field shows
// which check runs first: employee, amount, purpose, account, comment.
TEST(AccountableRules, GiveChecksInOrder)
{
    LangGuard lang(AppLang::En);
    // Pairs a form field's name with its message, in the same optional type the rule returns, so
    // the two compare directly.
    const auto at = [](const char *field, const QString &text) {
        return std::optional<std::pair<QString, QString>>(std::pair{QString::fromLatin1(field), text});
    };
    const QString tooLong = orv::tr("f2g.ops.tooLong", {{"max", QStringLiteral("500")}});
    struct Case
    {
        bool employee;
        QString amount;
        QString purpose;
        bool account;
        QString comment;
        std::optional<std::pair<QString, QString>> want;
    };
    // The purpose is measured after trimming: "ab" with three spaces is five characters long and
    // still refused, while "abc" passes. The limit for long texts is 500, so 501 characters fail,
    // and a comment of spaces alone is accepted.
    const std::vector<Case> cases{
        {false, QString(), QString(), false, QString(), at("employee_id", orv::tr("f2g.acc.employeeRequired"))},
        {true, QString(), QString(), false, QString(), at("amount", orv::tr("form.amount.positive"))},
        {true, QStringLiteral("0"), QStringLiteral("Yoʻl"), true, QString(), at("amount", orv::tr("form.amount.positive"))},
        {true, QStringLiteral("-100"), QStringLiteral("Yoʻl"), true, QString(), at("amount", orv::tr("form.amount.positive"))},
        {true, QStringLiteral("100"), QStringLiteral("ab   "), true, QString(),
         at("purpose", orv::tr("f2g.acc.purposeRequired"))},
        {true, QStringLiteral("100"), QString(501, u'p'), true, QString(), at("purpose", tooLong)},
        {true, QStringLiteral("100"), QStringLiteral("abc"), false, QString(), at("account", known("ACCOUNT_REQUIRED"))},
        {true, QStringLiteral("100"), QStringLiteral("abc"), true, QString(501, u'c'), at("comment", tooLong)},
        {true, QStringLiteral("100"), QStringLiteral("abc"), true, QStringLiteral("   "), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(accountableGiveProblem(c.employee, c.amount, c.purpose, c.account, c.comment), c.want)
            << c.amount.toStdString() << " / " << c.purpose.toStdString();
}

TEST(AccountableRules, AccountsArePreselected)
{
    const Account closedBox = account(AccountType::Cashbox, 1);
    const Account openBox = account(AccountType::Cashbox, 2, true);
    const Account bank = account(AccountType::Bank, 2);
    EXPECT_FALSE(accountableGiveAccount({}));
    // The cashbox with an open shift wins although it is listed last, so the choice does not
    // depend on the order of the list.
    EXPECT_EQ(accountableGiveAccount({bank, closedBox, openBox})->ref, openBox.ref);
    EXPECT_EQ(accountableGiveAccount({bank, closedBox})->ref, bank.ref);

    // A return to an advance given from the bank goes back to that bank account when it is offered;
    // the same id on a cashbox is another account.
    const AccountRef ownBank{AccountType::Bank, 2, QString()};
    // The advance's own account comes before an open cashbox. The wanted reference has no name
    // while the offered one is called "Hisob 2", so the match must go by type and id.
    EXPECT_EQ(accountableMoneyAccount({closedBox, openBox, bank}, ownBank)->ref, bank.ref);
    EXPECT_EQ(accountableMoneyAccount({closedBox, openBox}, ownBank)->ref, openBox.ref);
    // A cashbox with no open shift is still preselected when nothing else is offered.
    EXPECT_EQ(accountableMoneyAccount({closedBox}, std::nullopt)->ref, closedBox.ref);
    EXPECT_FALSE(accountableMoneyAccount({}, ownBank));
}

TEST(AccountableRules, TheReportSumMayPassTheDebt)
{
    const Money debt = Money::som(1000000);
    // 600 000 + 600 000 = 1 200 000, and 1 000 000 - 1 200 000 = -200 000. The remainder keeps its
    // sign instead of stopping at zero, because a negative one is what the organization owes the
    // employee.
    const AccountableReportSum over =
        accountableReportSum({row(1, QStringLiteral("600 000")), row(2, QStringLiteral("600 000"))}, debt);
    EXPECT_EQ(over.total, Money::som(1200000));
    EXPECT_EQ(over.after, Money::som(-200000));

    // One row without an amount leaves both results empty, rather than showing a partial sum of
    // 600 000 as if it were the total.
    const AccountableReportSum blank =
        accountableReportSum({row(1, QStringLiteral("600 000")), row(2, QString())}, debt);
    EXPECT_FALSE(blank.total);
    EXPECT_FALSE(blank.after);

    // Spaces group the digits and a comma starts the fraction: 1 000 000,00 - 250 000,50 = 749
    // 999,50, or 74 999 950 in minor units.
    EXPECT_EQ(accountableReportSum({row(1, QStringLiteral("250 000,50"))}, debt).after,
              Money::fromMinor(74999950));
}

TEST(AccountableRules, ReportChecksRowByRow)
{
    LangGuard lang(AppLang::En);
    const QString positive = orv::tr("form.amount.positive");
    const QString category = known("CATEGORY_REQUIRED");
    struct Case
    {
        std::vector<AccountableReportRow> rows;
        std::optional<QString> want;
    };
    // The first two cases fix the order. A second row lacking both category and amount reports the
    // category, so that is checked first within a row. A first row without an amount is reported
    // before a second row without a category, so the rows are finished one at a time.
    const std::vector<Case> cases{
        {{row(1, QStringLiteral("100")), row(std::nullopt, QString())}, category},
        {{row(1, QString()), row(std::nullopt, QStringLiteral("100"))}, positive},
        {{row(1, QStringLiteral("0"))}, positive},
        {{row(1, QStringLiteral("-5"))}, positive},
        {{row(1, QStringLiteral("5"), QString(501, u'd'))}, orv::tr("f2g.ops.tooLong", {{"max", QStringLiteral("500")}})},
        {{row(1, QStringLiteral("600 000")), row(2, QStringLiteral("600 000"))}, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto problem = accountableReportProblem(c.rows);
        // Only the message is compared; the first half of the pair is left out of the check.
        EXPECT_EQ(problem ? std::optional<QString>(problem->second) : std::nullopt, c.want);
    }

    AccountableReportRow asset = row(7, QStringLiteral("1 500"), QStringLiteral("  Printer  "));
    asset.kind = QStringLiteral("asset");
    AccountableReportRow cleared = row(8, QStringLiteral("10"));
    cleared.kind.clear();
    // Turning rows into items parses the amount text and trims the description, so "  Printer  "
    // is sent as "Printer".
    const std::vector<AccountableReportItem> items = accountableReportItems({asset, cleared});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].expenseCategoryId, 7);
    EXPECT_EQ(items[0].amount, Money::som(1500));
    EXPECT_EQ(items[0].description, u"Printer");
    EXPECT_EQ(items[0].kind, u"asset");
    EXPECT_EQ(items[1].kind, u"expense") << "a cleared kind is an expense";
}

TEST(AccountableRules, AReturnOrReimbursementStaysWithinItsLimit)
{
    LangGuard lang(AppLang::En);
    const Money limit = Money::som(50000);
    const QString exceeds = orv::tr("f2g.acc.returnExceeds", {{"max", Fmt::som(limit)}});
    struct Case
    {
        QString amount;
        bool account;
        std::optional<QString> want;
    };
    // The limit itself is allowed: 50 000 passes and 50 000,01 does not. The limit is checked
    // before the account, as 60 000 with no account chosen reports the excess.
    const std::vector<Case> cases{
        {QString(), true, orv::tr("form.amount.positive")},
        {QStringLiteral("0"), true, orv::tr("form.amount.positive")},
        {QStringLiteral("-1"), true, orv::tr("form.amount.positive")},
        {QStringLiteral("50 000,01"), true, exceeds},
        {QStringLiteral("60 000"), false, exceeds},
        {QStringLiteral("50 000"), false, known("ACCOUNT_REQUIRED")},
        {QStringLiteral("50 000"), true, std::nullopt},
        {QStringLiteral("1"), true, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto problem = accountableMoneyProblem(c.amount, limit, c.account);
        EXPECT_EQ(problem ? std::optional<QString>(problem->second) : std::nullopt, c.want) << c.amount.toStdString();
    }
    EXPECT_TRUE(accountableMoneyProblem(QStringLiteral("1"), Money(), true))
        << "nothing owed: nothing can be sent";
}

} // namespace accountable_rules_test
