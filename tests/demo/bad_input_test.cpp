// Bad input across this part of the demo: unknown ids, empty and overlong texts, pages out of range.
// Each is refused with its error, and the books and tables are left as they were.
#include "api/models/accounts.h"
#include "demo_raw_key.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/opening_balance.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "demo_fixture.h"
#include "write_keys.h"

namespace bad_input_test {

using namespace orv;
using namespace orv::test;

namespace {

// The director is signed in before each test body runs, so the bodies can start straight away with
// calls that need an unlocked session.
class DemoBadInput : public DemoTest
{
protected:
    void SetUp() override { unlockAs(QStringLiteral("direktor")); }
};

} // namespace

// The calls run while the table of cases is being initialised, from top to bottom, so every
// request has been answered before the first expectation is checked. The checks of the books at
// the end therefore cover all the refusals together.
TEST_F(DemoBadInput, RefusedAndNothingChanged)
{
    // These counts must be taken before the table below, because building the table sends the
    // requests. Taken later, they would already include whatever a wrongly accepted call had
    // added.
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const std::size_t categories = ledger().categories.size();
    // Reasons and notes are tried with 501 characters and names with 121. The test shows that
    // these lengths are refused, not which length is the longest accepted.
    const QString longText(501, u'x');
    const QString longName(121, u'x');

    const struct
    {
        const char *what;
        ApiError error;
        const char *code;
        int status;
    } cases[] = {
        {"cash book of an unknown cashbox",
         refusal(api.cashbook(AccountRef{AccountType::Cashbox, 77, {}}, {})), "NOT_FOUND", 404},
        {"cash book of an unknown bank account",
         refusal(api.cashbook(AccountRef{AccountType::Bank, 1, {}}, {})), "NOT_FOUND", 404},
        {"rename of an unknown cashbox", refusal(api.updateCashbox(77, std::nullopt, QStringLiteral("x"))),
         "NOT_FOUND", 404},
        {"roles of an unknown user", refusal(api.setUserRoles(77, {})), "NOT_FOUND", 404},
        {"revoke an unknown device", refusal(api.adminRevokeDevice(77, QStringLiteral("sabab bor"))),
         "NOT_FOUND", 404},
        {"approve an unknown document", refusal(api.approveOpening(77, testWriteKey(QStringLiteral("k")))),
         "NOT_FOUND", 404},
        {"update an unknown category", refusal(api.updateCategory(77, CategoryUpdate().setIsActive(false))),
         "NOT_FOUND", 404},
        {"empty cashbox name", refusal(api.createCashbox(QString())), "VALIDATION_FAILED", 422},
        {"overlong cashbox name", refusal(api.createCashbox(longName)), "VALIDATION_FAILED", 422},
        {"overlong rename", refusal(api.updateCashbox(2, std::nullopt, longName)), "VALIDATION_FAILED", 422},
        {"empty category name",
         refusal(api.createCategory(Direction::Inflow, QStringLiteral("other"), QStringLiteral("\t"), false)),
         "VALIDATION_FAILED", 422},
        {"overlong category name",
         refusal(api.createCategory(Direction::Inflow, QStringLiteral("other"), longName, false)),
         "VALIDATION_FAILED", 422},
        {"overlong revocation reason", refusal(api.adminRevokeDevice(12, longText)), "VALIDATION_FAILED",
         422},
        {"overlong own revocation reason", refusal(api.revokeDevice(15, longText)), "VALIDATION_FAILED", 422},
        {"overlong device name",
         refusal(
             api.registerDevice(QStringLiteral("1"), QStringLiteral("uid-x"), longName, QStringLiteral("x"))),
         "VALIDATION_FAILED", 422},
        {"overlong opening note",
         refusal(api.saveOpening(QDate(2026, 10, 1), testWriteKey(QStringLiteral("k2")), {}, longText)),
         "VALIDATION_FAILED", 422},
    };
    // A failed expectation does not stop the loop, so one wrong answer does not hide the others;
    // the text in `what` tells which case it was.
    for (const auto &c : cases) {
        EXPECT_EQ(c.error.code, QString::fromLatin1(c.code)) << c.what;
        EXPECT_EQ(c.error.status, c.status) << c.what;
    }

    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    EXPECT_EQ(ledger().categories.size(), categories);
    EXPECT_EQ(ledger().cashboxRefs(orv::test::raw()).size(), 2u);
    // The count alone would not show that a refused rename had gone through, so the name is
    // compared too.
    EXPECT_EQ(ledger().cashboxRefs(orv::test::raw())[1].name, u"Sex kassasi");
    EXPECT_TRUE(frame().openingDocs.empty());
    EXPECT_TRUE(audited().empty());
    // One device remains: the refused registration added none and the refused revocation removed
    // none.
    EXPECT_EQ(awaitTask(api.devices()).size(), 1u);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoBadInput, PagesOutOfRange)
{
    // A negative page is not an error: page -3 answers with the fifteen users, as the first page
    // would. A page past the end gives no rows but still reports the full total of 15.
    ListQuery q;
    q.page = -3;
    EXPECT_EQ(awaitTask(api.accountingUsers(q)).rows.size(), 15u);
    q.page = 1000000;
    const Paged<AccountingUser> far = awaitTask(api.accountingUsers(q));
    EXPECT_TRUE(far.rows.empty());
    EXPECT_EQ(far.total, 15);
    // With 100 rows a page, the offset of this page is 2,147,483,646 * 100 = 214,748,364,600, far
    // more than an int holds. Offset arithmetic done in int would overflow and could land on real
    // rows instead of an empty page.
    q.page = std::numeric_limits<int>::max();
    q.perPage = 100;
    EXPECT_TRUE(awaitTask(api.cashbook(FakeData::bank3(), q)).rows.empty());
    EXPECT_TRUE(awaitTask(api.adminDevices(q)).rows.empty());
}

} // namespace bad_input_test
