// New customers and suppliers, the tax-number lookup, outflow confirmations and the extras reads.
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "demo_fixture.h"

namespace counterparties_test {

using namespace orv;
using namespace orv::test;

namespace {

// Supplies complete drafts that the tests then spoil in one place at a time, so a refusal can be
// tied to the field that was changed. The creation tests send them through api and look at the
// answer and at the ledger's row counts together, because a refused draft must leave the books as
// they were.
class DemoCounterparties : public DemoTest
{
protected:
    CustomerDraft company()
    {
        CustomerDraft d;
        d.type = QStringLiteral("company");
        // Each field first gets a placeholder made from its own key, such as x-address. The inn
        // and phone are overwritten afterwards because x-inn and x-phone would fail the format
        // checks, so this relies on a later insert replacing the earlier value.
        for (const char *key : {"company_name", "inn", "director_last_name", "director_first_name",
                                "bank_name", "bank_account", "mfo", "address", "phone"})
            d.fields.insert(QString::fromLatin1(key), QStringLiteral("x-") + QString::fromLatin1(key));
        // A tax number is nine ASCII digits; a phone is one number.
        d.fields.insert(QStringLiteral("inn"), QStringLiteral("301234567"));
        d.fields.insert(QStringLiteral("phone"), QStringLiteral("+998 71 200 00 00"));
        return d;
    }
    // Leaving out inn gives nullopt, which is not the same as an empty string; suppliers of both
    // kinds are created below.
    SupplierDraft supplier(const QString &name, std::optional<QString> inn = std::nullopt)
    {
        SupplierDraft d;
        d.name = name;
        d.inn = std::move(inn);
        return d;
    }
};

TEST_F(DemoCounterparties, AnIndividualNeedsNamesAndPhoneAndJoinsTheCustomers)
{
    const std::size_t before = ledger().customers.size();
    CustomerDraft d;
    d.type = QStringLiteral("individual");
    // The padding shows how the name is built: both parts are trimmed and joined by one space,
    // last name first.
    d.fields.insert(QStringLiteral("last_name"), QStringLiteral("  Aliyev "));
    d.fields.insert(QStringLiteral("first_name"), QStringLiteral(" Vali"));
    d.fields.insert(QStringLiteral("phone"), QStringLiteral(" +998 90 000 00 01 "));
    const Counterparty c = awaitTask(api.createCustomer(d));
    EXPECT_EQ(c.name, u"Aliyev Vali");
    EXPECT_EQ(c.phone, u" +998 90 000 00 01 ") << "the phone is kept as given";
    // The id is derived from the count taken before the call, so with 12 customers in the books
    // the new one gets 9012.
    EXPECT_EQ(c.id, 9000 + qint64(before));
    EXPECT_EQ(c.type, CounterpartyType::Customer);
    ASSERT_EQ(ledger().customers.size(), before + 1);
    EXPECT_EQ(ledger().customers.back().id, c.id);

    CustomerDraft blank;
    blank.type = QStringLiteral("individual");
    // One name is only spaces and the other is absent, and one refusal has to report both. The
    // phone is filled in properly, so it adds no third entry to the count of two.
    blank.fields.insert(QStringLiteral("last_name"), QStringLiteral("   "));
    blank.fields.insert(QStringLiteral("phone"), QStringLiteral("+998 90 000 00 02"));
    const ApiError e = refusal(api.createCustomer(blank));
    EXPECT_EQ(e.code, u"VALIDATION_FAILED");
    EXPECT_EQ(e.status, 422);
    ASSERT_TRUE(e.fields);
    EXPECT_EQ(e.fields->size(), 2) << "blank last name and missing first name";
    EXPECT_EQ(fieldErrors(e, QStringLiteral("last_name")), QStringList{QStringLiteral("Majburiy")});
    EXPECT_EQ(fieldErrors(e, QStringLiteral("first_name")), QStringList{QStringLiteral("Majburiy")});
    EXPECT_EQ(ledger().customers.size(), before + 1) << "a refusal adds nothing";
}

TEST_F(DemoCounterparties, ACompanyNeedsItsRequisitesAndOverlongNamesAreRefused)
{
    CustomerDraft d = company();
    // A field holding a single space counts as missing. The other eight stay filled, so exactly
    // one error may come back.
    d.fields.insert(QStringLiteral("bank_account"), QStringLiteral(" "));
    const ApiError e = refusal(api.createCustomer(d));
    ASSERT_TRUE(e.fields);
    EXPECT_EQ(e.fields->size(), 1);
    EXPECT_EQ(fieldErrors(e, QStringLiteral("bank_account")), QStringList{QStringLiteral("Majburiy")});

    // Starting again from a full draft removes the blank bank account; otherwise the refusal below
    // could come from that field instead of the 121-character name.
    d = company();
    d.fields.insert(QStringLiteral("company_name"), QString(121, u'a'));
    EXPECT_EQ(refusal(api.createCustomer(d)).code, u"VALIDATION_FAILED");

    d = company();
    d.fields.insert(QStringLiteral("company_name"), QStringLiteral("  Yangi Firma MChJ "));
    const Counterparty c = awaitTask(api.createCustomer(d));
    EXPECT_EQ(c.name, u"Yangi Firma MChJ");
    EXPECT_EQ(c.inn, u"301234567");
    // The draft's type is not echoed as the kind, which stays empty for a new company.
    EXPECT_TRUE(c.kind.isEmpty());
}

TEST_F(DemoCounterparties, SupplierNamesAndTaxNumbers)
{
    const std::size_t seeded = ledger().suppliers.size();
    // The length is judged after trimming: "  A  " has five characters but counts as one and is
    // refused, while " AB " further down counts as two and is accepted.
    for (const QString &name :
         {QString(), QStringLiteral("A"), QStringLiteral("  A  "), QStringLiteral("    ")}) {
        const ApiError e = refusal(api.createSupplier(supplier(name)));
        EXPECT_EQ(e.code, u"VALIDATION_FAILED") << name.toStdString();
        EXPECT_EQ(fieldErrors(e, QStringLiteral("name")), QStringList{QStringLiteral("Firma nomi majburiy")});
    }
    EXPECT_EQ(refusal(api.createSupplier(supplier(QString(121, u's')))).code, u"VALIDATION_FAILED");

    const Counterparty ab = awaitTask(api.createSupplier(supplier(QStringLiteral(" AB "))));
    EXPECT_EQ(ab.name, u"AB");
    EXPECT_EQ(ab.id, 9000 + qint64(seeded));
    // Two suppliers in a row with an empty tax number are both accepted, so an empty string must
    // not be treated as a duplicate of another empty string.
    awaitTask(api.createSupplier(supplier(QStringLiteral("Ikkinchi"), QString())));
    awaitTask(api.createSupplier(supplier(QStringLiteral("Uchinchi"), QString())));
    awaitTask(api.createSupplier(supplier(QStringLiteral("STIRli"), QStringLiteral("301234567"))));
    // The name is new, so the conflict can only come from the tax number that STIRli already
    // holds.
    const ApiError twice =
        refusal(api.createSupplier(supplier(QStringLiteral("Boshqa"), QStringLiteral("301234567"))));
    EXPECT_EQ(twice.code, u"SUPPLIER_INN_EXISTS");
    EXPECT_EQ(twice.status, 409);
    // AB, Ikkinchi, Uchinchi and STIRli make four; the refused names and the repeated tax number
    // add none.
    EXPECT_EQ(ledger().suppliers.size(), seeded + 4);
}

// A phone is one number: the registry's number with a typed one run into it is refused under the
// phone field, for a supplier and a customer alike, and nothing is added.
TEST_F(DemoCounterparties, APhoneIsOneNumber)
{
    // Spaces, brackets, dashes, a missing plus and a missing country code are all tolerated. The
    // refused rows hold two numbers run together, two split by a comma, too few digits, another
    // country's code and no digits. For example, "90 123 45 67" passes with nine digits, while
    // "+998 71 234" has only five after the code.
    const struct
    {
        const char *phone;
        bool one;
    } cases[] = {
        {"+998712345678", true},
        {"+998 71 234 56 78", true},
        {"998 (71) 234-56-78", true},
        {"90 123 45 67", true},
        {"+998712345678+998901234567", false},
        {"+998 71 234 56 78, +998 90 123 45 67", false},
        {"+998 71 234", false},
        {"+7 495 123 45 67", false},
        {"telefon", false},
    };
    for (const auto &c : cases) {
        // The counts are taken afresh in each round, because the accepted rows add to the ledger
        // and a count from before the loop would be too low for the refused ones.
        const std::size_t suppliers = ledger().suppliers.size();
        SupplierDraft s = supplier(QStringLiteral("Telefonli Firma"));
        s.phone = QString::fromUtf8(c.phone);
        CustomerDraft customer = company();
        customer.fields.insert(QStringLiteral("phone"), QString::fromUtf8(c.phone));
        const std::size_t customers = ledger().customers.size();
        if (c.one) {
            // The phone comes back exactly as typed, so the check does not normalise it. The
            // accepted rows also repeat one supplier name and one customer tax number, so neither
            // of those may be refused as a duplicate.
            EXPECT_EQ(awaitTask(api.createSupplier(s)).phone, QString::fromUtf8(c.phone)) << c.phone;
            awaitTask(api.createCustomer(customer));
            continue;
        }
        const ApiError e = refusal(api.createSupplier(s));
        EXPECT_EQ(e.code, u"VALIDATION_FAILED") << c.phone;
        EXPECT_EQ(fieldErrors(e, QStringLiteral("phone")),
                  QStringList{QStringLiteral("Bitta telefon raqamini kiriting: +998 XX XXX XX XX.")})
            << c.phone;
        EXPECT_EQ(ledger().suppliers.size(), suppliers) << c.phone;
        EXPECT_EQ(fieldErrors(refusal(api.createCustomer(customer)), QStringLiteral("phone")).size(), 1) << c.phone;
        EXPECT_EQ(ledger().customers.size(), customers) << c.phone;
    }
}

TEST_F(DemoCounterparties, TaxNumberLookupTakesNineAsciiDigits)
{
    // A null code marks a number that must be found; otherwise code is the error expected.
    struct Case
    {
        QString inn;
        const char *code;
    };
    // Among the well-formed rows, those starting with 3 are found and those starting with 2 or 9
    // are not. The malformed ones cover wrong lengths, a letter, outer whitespace and no text. Two
    // are easy to lose in a rewrite: a regular expression ending in $ also matches before a final
    // newline, and QChar::isDigit accepts Arabic digits.
    const Case cases[] = {
        {QStringLiteral("301234567"), nullptr},
        {QStringLiteral("399999999"), nullptr},
        {QStringLiteral("201234567"), "INN_NOT_FOUND"},
        {QStringLiteral("901234567"), "INN_NOT_FOUND"},
        {QStringLiteral("30123456"), "INN_INVALID"},
        {QStringLiteral("3012345678"), "INN_INVALID"},
        {QStringLiteral("30123a567"), "INN_INVALID"},
        {QStringLiteral(" 301234567"), "INN_INVALID"},
        {QStringLiteral("301234567\n"), "INN_INVALID"},
        {QString::fromUtf16(u"٣٠١٢٣٤٥٦٧"), "INN_INVALID"},
        {QString(), "INN_INVALID"},
    };
    for (const Case &k : cases) {
        if (!k.code) {
            const InnInfo info = awaitTask(api.lookupInn(k.inn));
            EXPECT_EQ(info[QStringLiteral("oked")], QStringLiteral("18120")) << k.inn.toStdString();
            EXPECT_EQ(info[QStringLiteral("director_position")], QStringLiteral("Direktor"));
            EXPECT_TRUE(info[QStringLiteral("company_name")]->endsWith(u"MChJ"));
            // Thirteen characters is the length of +998 followed by nine digits, without spaces.
            EXPECT_EQ(info[QStringLiteral("phone")]->size(), 13);
            EXPECT_EQ(info.locked.size(), 7);
            continue;
        }
        const ApiError e = refusal(api.lookupInn(k.inn));
        EXPECT_EQ(e.code, QString::fromLatin1(k.code)) << k.inn.toStdString();
        // A malformed number answers 409 here, not the 422 of a refused draft, and a well-formed
        // but unknown one answers 404.
        EXPECT_EQ(e.status, e.code == u"INN_INVALID" ? 409 : 404);
    }
}

TEST_F(DemoCounterparties, ConfirmationsAreNeverFound)
{
    // Reading and cancelling are both tried for each id, zero included, and must agree that there
    // is nothing there.
    for (const qint64 id : {0, 1, 42}) {
        const ApiError e = refusal(api.outflowConfirmation(id));
        EXPECT_EQ(e.code, u"NOT_FOUND");
        EXPECT_EQ(e.message, u"Soʻrov topilmadi");
        EXPECT_EQ(refusal(api.cancelOutflowConfirmation(id)).status, 404);
    }
}

// The extras reads answer from the books (extras_reads_test.cpp); a path the demo does not know in
// a known family is not found, and one of no family is refused like the live client refuses it.
TEST_F(DemoCounterparties, UnknownExtrasPathsAreNotFoundOrRefused)
{
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/debtors/summary"))).status, 404);
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/bonuses/yearly"))).status, 404);
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/accounting/money"))).code, u"INVALID_PATH");
    // This path begins with the letters of a known family but belongs to none, so the family has
    // to be matched as a whole path segment and not as a text prefix.
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/debtorsX"))).code, u"INVALID_PATH");
}

} // namespace

} // namespace counterparties_test
