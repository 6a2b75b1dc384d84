/*
 * Checks how expenses, supplier expenses, categories and counterparties are decoded from JSON, and
 * the values derived from them, such as the payable flag and the counterparty note. The literals
 * mix numbers sent as text, nulls and wrong types to pin down which input falls back to a default
 * and which is refused. Unreadable money throws BadAmountException, while the other malformed
 * members tried here fall back quietly. Two results depend on global state: a missing date uses
 * the clock, pinned by FakeClock, and the note uses the active language, set by LangGuard.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/expenses.h"

#include "l10n/l10n.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>
#include "support/lang_guard.h"

namespace expenses_test {

using namespace orv;
using orv::test::LangGuard;

namespace {

Json parseJson(const char *text)
{
    return Json::parse(text);
}

// Restores the language a test changes.

} // namespace

TEST(Expense, DecodesAnExpense)
{
    // The amounts come as whole text, decimal text and a number, and must decode alike. The 7
    // among the payments is not an object and must not fail the expense.
    const Expense e = Expense::fromJson(parseJson(R"({
        "id": 42, "category": {"id": 3, "name": "Ijara"}, "amount": "1500000", "paid": "500000.00",
        "remaining": 1000000, "payment_status": "partial", "date": "2024-04-01", "due_date": "2024-04-15",
        "supplier": {"id": 8, "full_name": "Mega Savdo"}, "description": "aprel ijarasi", "status": "approved",
        "order_id": 5, "payments": [{"id": 1, "number": "P-1", "amount": "500000", "date": "2024-04-02"}, 7]})"));
    EXPECT_EQ(e.id, 42);
    // The number is formed from the id, since the JSON has no such member.
    EXPECT_EQ(e.number(), u"XAR-42");
    EXPECT_EQ(e.category, (Ref{3, "Ijara"}));
    EXPECT_EQ(e.amount, Money::som(1500000));
    EXPECT_EQ(e.paid, Money::som(500000));
    EXPECT_EQ(e.remaining, Money::som(1000000));
    EXPECT_EQ(e.paymentStatus, SettleStatus::Partial);
    EXPECT_EQ(e.date, firmMoment(QDate(2024, 4, 1), QTime(0, 0)));
    EXPECT_EQ(e.dueDate, firmMoment(QDate(2024, 4, 15), QTime(0, 0)));
    ASSERT_TRUE(e.supplier);
    EXPECT_EQ(*e.supplier, (Ref{8, "Mega Savdo"}));
    EXPECT_EQ(e.description, u"aprel ijarasi");
    // Nothing in the JSON says payable. It follows from a positive remaining amount and the
    // approved status.
    EXPECT_TRUE(e.payable);
}

TEST(Expense, DefaultsForMissingMembers)
{
    // The pinned time is not midnight, so the date check below can tell the current moment from
    // the start of the day.
    test::FakeClock clock(firmMoment(QDate(2024, 6, 1), QTime(9, 30)));
    // A category or supplier that is not an object is not read as a name or an id. The payment
    // status is matched by case, so "PAID" falls back to Unpaid.
    const Expense e = Expense::fromJson(parseJson(R"({"category": "Ijara", "supplier": 8, "date": "n/a",
                                                      "payment_status": "PAID"})"));
    EXPECT_EQ(e.category, (Ref{0, ""}));
    EXPECT_FALSE(e.supplier);
    EXPECT_EQ(e.date, firmMoment(QDate(2024, 6, 1), QTime(9, 30)));
    EXPECT_FALSE(e.dueDate);
    EXPECT_EQ(e.paymentStatus, SettleStatus::Unpaid);
    EXPECT_EQ(Expense{}.number(), u"XAR-0");
}

TEST(Expense, PayableFollowsTheServerElseRemainingAndApproval)
{
    // A payable member decides whenever it is present, even as null, which counts as false.
    // Without it, the remaining amount must be above zero and the status either absent or exactly
    // "approved". So "10" with no status is payable, while "10" with "Approved" is not.
    const struct
    {
        const char *json;
        bool payable;
    } cases[] = {
        {R"({"remaining": "10"})", true},
        {R"({"remaining": "10", "status": "approved"})", true},
        {R"({"remaining": "10", "status": "pending"})", false},
        {R"({"remaining": "10", "status": "Approved"})", false},
        {R"({"remaining": "0", "status": "approved"})", false},
        {R"({"remaining": "-5"})", false},
        {R"({"remaining": "10", "payable": null})", false},
        {R"({"remaining": "0", "payable": true})", true},
        {R"({"remaining": "10", "payable": "yes"})", false},
        {R"({"remaining": "10", "payable": 1})", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Expense::fromJson(parseJson(c.json)).payable, c.payable) << c.json;
}

TEST(Expense, UnreadableAmountsFailTheExpense)
{
    // One bad amount fails the whole expense, even when it sits in the second payment and the
    // first is readable.
    for (const char *json : {R"({"amount": "x"})", R"({"paid": true})", R"({"remaining": {}})",
                             R"({"payments": [{"amount": "10"}, {"amount": "bir"}]})"})
        EXPECT_THROW(Expense::fromJson(parseJson(json)), BadAmountException) << json;
    // An object in place of the payments array is not looked into, so its bad amount does no harm.
    // An unreadable order_id does not throw either.
    EXPECT_NO_THROW(Expense::fromJson(parseJson(R"({"payments": {"amount": "x"}, "order_id": "x"})")));
    // Entries that are not objects, and payments with a null amount, are accepted without an
    // error.
    EXPECT_NO_THROW(Expense::fromJson(parseJson(R"({"payments": ["x", null, {"amount": null}]})")));
}

TEST(SupplierExpense, DecodesAndChecksAmounts)
{
    // The id and some amounts arrive as text here and decode to the same types as numbers do.
    const SupplierExpense e = SupplierExpense::fromJson(parseJson(
        R"({"id": "5", "amount": 100, "paid": "40", "remaining": "60.00", "due_date": "2024-05-01",
            "description": "tovar", "status": "x", "payable": false})"));
    EXPECT_EQ(e.id, 5);
    EXPECT_EQ(e.amount, Money::som(100));
    EXPECT_EQ(e.paid, Money::som(40));
    EXPECT_EQ(e.remaining, Money::som(60));
    EXPECT_EQ(e.dueDate, firmMoment(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_EQ(e.description, u"tovar");
    EXPECT_THROW(SupplierExpense::fromJson(parseJson(R"({"remaining": "?"})")), BadAmountException);
}

TEST(Category, DecodesACategory)
{
    // The text "1" counts as true, and a null is_active leaves the category active, unlike a null
    // payable on an expense. The fraction of used_count is cut off, not rounded, so 12.9 becomes
    // 12. A missing group becomes "other".
    const Category c = Category::fromJson(parseJson(
        R"({"id": 4, "code": "rent", "name": "Ijara", "direction": "out", "requires_comment": "1",
            "is_active": null, "used_count": 12.9, "sort": 3})"));
    EXPECT_EQ(c.id, 4);
    EXPECT_EQ(c.code, u"rent");
    EXPECT_EQ(c.name, u"Ijara");
    EXPECT_EQ(c.direction, Direction::Outflow);
    EXPECT_EQ(c.group, u"other");
    EXPECT_TRUE(c.requiresComment);
    EXPECT_TRUE(c.isActive);
    EXPECT_EQ(c.usedCount, 12);

    // The group default covers a missing member only, so an empty text is kept. The direction is
    // matched by case, and "Out" falls back to Inflow.
    const Category inactive = Category::fromJson(parseJson(R"({"is_active": false, "group": "",
                                                               "direction": "Out"})"));
    EXPECT_FALSE(inactive.isActive);
    EXPECT_EQ(inactive.group, u"");
    EXPECT_EQ(inactive.direction, Direction::Inflow);
}

TEST(Counterparty, DecodesACounterparty)
{
    // A null name gives way to full_name, which comes before company_name. The numeric inn becomes
    // text, and a null advance or an empty percent decodes to no value.
    const Counterparty c = Counterparty::fromJson(parseJson(
        R"({"type": "supplier", "id": 9, "name": null, "full_name": "Mega Savdo", "company_name": "MS",
            "phone": "+998901234567", "inn": 305917284, "kind": "legal", "is_blocked": true, "debt": "150.50",
            "advance": null, "payment_terms_days": "15", "status": "active", "percent": ""})"));
    EXPECT_EQ(c.type, CounterpartyType::Supplier);
    EXPECT_EQ(c.id, 9);
    EXPECT_EQ(c.name, u"Mega Savdo");
    EXPECT_EQ(c.phone, u"+998901234567");
    EXPECT_EQ(c.inn, u"305917284");
    EXPECT_EQ(c.kind, u"legal");
    EXPECT_TRUE(c.isBlocked);
    EXPECT_EQ(c.debt, Money::fromMinor(15050));
    EXPECT_FALSE(c.advance);
    EXPECT_EQ(c.paymentTermsDays, 15);
    EXPECT_FALSE(c.percent);

    const CounterpartyRef r = c.ref();
    EXPECT_EQ(r.type, CounterpartyType::Supplier);
    EXPECT_EQ(r.id, 9);
    EXPECT_EQ(r.name, u"Mega Savdo");
    EXPECT_EQ(r.phone, QStringLiteral("+998901234567"));
    // A counterparty without a phone gives a reference with no phone at all, not an empty text.
    EXPECT_FALSE(Counterparty{}.ref().phone);
}

TEST(Counterparty, NameAndTypeFallBacks)
{
    // The name is the first of name, full_name and company_name that is not null. An empty name
    // therefore stops the search, while a numeric company_name of 7 is taken as the text "7".
    // Types are matched by case, and unknown ones become Other.
    const struct
    {
        const char *json;
        const char *name;
        CounterpartyType type;
    } cases[] = {
        {R"({"company_name": "Baraka MCHJ"})", "Baraka MCHJ", CounterpartyType::Other},
        {R"({"name": "", "full_name": "X"})", "", CounterpartyType::Other},
        {R"({"name": null, "full_name": null, "company_name": 7, "type": null})", "7",
         CounterpartyType::Other},
        {R"({"type": "owner"})", "", CounterpartyType::Owner},
        {R"({"type": "Customer"})", "", CounterpartyType::Other},
    };
    for (const auto &c : cases) {
        const Counterparty cp = Counterparty::fromJson(parseJson(c.json));
        EXPECT_EQ(cp.name, QString::fromUtf8(c.name)) << c.json;
        EXPECT_EQ(cp.type, c.type) << c.json;
    }
    // Debt and advance are money, so text without a number or a boolean is refused instead of
    // being read as zero.
    EXPECT_THROW(Counterparty::fromJson(parseJson(R"({"debt": "much"})")), BadAmountException);
    EXPECT_THROW(Counterparty::fromJson(parseJson(R"({"advance": true})")), BadAmountException);
}

TEST(Counterparty, NoteByType)
{
    // The expected notes below are Uzbek, so the language must be set before note() is called.
    LangGuard uz(AppLang::Uz);
    // Which parts appear depends on the type: a supplier shows its inn and payment term, an owner
    // the percent alone, an employee the position and department, and the rest the inn alone.
    // Empty parts are skipped together with their separator, and a term of 0 days counts as none.
    // The customer case proves that a term of 5 days is not shown for other types.
    const struct
    {
        const char *json;
        const char *note;
    } cases[] = {
        {R"({"type": "supplier", "inn": "305917284", "payment_terms_days": 15})",
         "STIR 305917284 · 15 kun muddat"},
        {R"({"type": "supplier", "inn": "305917284", "payment_terms_days": 0})", "STIR 305917284"},
        {R"({"type": "supplier", "payment_terms_days": 30})", "30 kun muddat"},
        {R"({"type": "supplier"})", ""},
        {R"({"type": "owner", "percent": 30})", "30%"},
        {R"({"type": "owner", "percent": "12.5"})", "12.5%"},
        {R"({"type": "owner", "percent": "", "inn": "1"})", ""},
        {R"({"type": "owner"})", ""},
        {R"({"type": "employee", "position": "", "department": "Sales"})", "Sales"},
        {R"({"type": "employee", "position": "Kassir", "department": "Savdo", "inn": "1"})",
         "Kassir · Savdo"},
        {R"({"type": "employee"})", ""},
        {R"({"inn": "123"})", "STIR 123"},
        {R"({"type": "customer", "inn": "", "payment_terms_days": 5})", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Counterparty::fromJson(parseJson(c.json)).note(), QString::fromUtf8(c.note)) << c.json;
}

TEST(Counterparty, NoteFollowsTheActiveLanguage)
{
    // One decoded object is used for both languages, so note() must build its text at the time of
    // the call and not while decoding.
    const Counterparty c =
        Counterparty::fromJson(parseJson(R"({"type": "supplier", "inn": "7", "payment_terms_days": 15})"));
    {
        // The inner scope ends this guard before the next one is created, so the two language
        // changes do not overlap.
        LangGuard ru(AppLang::Ru);
        EXPECT_EQ(c.note(), QString::fromUtf8("ИНН 7 · срок 15 дн."));
    }
    {
        LangGuard en(AppLang::En);
        EXPECT_EQ(c.note(), u"TIN 7 · 15-day term");
    }
}

} // namespace expenses_test
