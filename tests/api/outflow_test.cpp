/*
 * Checks the models around outgoing payments: the decoded confirmation and its status, the request
 * bodies of customer and supplier drafts, and the company details returned for an INN. The two
 * draft types clean their input differently, and the tests fix both behaviours. Bodies are
 * compared as dumped text, so the order of members matters as well as their values.
 */
#include "api/json_rules.h"
#include "api/models/outflow.h"

#include <gtest/gtest.h>

namespace outflow_test {

using namespace orv;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

std::string body(const Json &json)
{
    return json.dump();
}

} // namespace

// A missing or null status means pending. Any other text except the exact "pending" is final,
// including "Pending" and the empty string, so an unknown status never reads as still waiting.
TEST(OutflowConfirmation, StatusStates)
{
    struct Case
    {
        const char *json;
        // final is only a keyword in certain positions in C++, so it is a valid member name here.
        bool pending, approved, final;
    };
    const std::vector<Case> cases = {
        {R"({})", true, false, false},
        {R"({"status": null})", true, false, false},
        {R"({"status": "pending"})", true, false, false},
        {R"({"status": "approved"})", false, true, true},
        {R"({"status": "rejected"})", false, false, true},
        {R"({"status": "Pending"})", false, false, true},
        {R"({"status": ""})", false, false, true},
    };
    for (const Case &c : cases) {
        const OutflowConfirmation o = OutflowConfirmation::fromJson(parsed(c.json));
        EXPECT_EQ(o.isPending(), c.pending) << c.json;
        EXPECT_EQ(o.isApproved(), c.approved) << c.json;
        EXPECT_EQ(o.isFinal(), c.final) << c.json;
    }
}

TEST(OutflowConfirmation, Decodes)
{
    const OutflowConfirmation o = OutflowConfirmation::fromJson(parsed(R"({"id": 5, "op": "supplier_out",
        "op_label": "Supplier payment", "status": "failed", "amount": "1500.00",
        "account": {"type": "bank", "id": 3, "name": "Kapital"}, "subject": "Invoice 7", "seconds_left": "45",
        "error_code": 0, "note": "", "result": {"payment_ids": [1, "2"]}, "counterparty": {"name": "X"}})"));
    EXPECT_EQ(o.opLabel, "Supplier payment");
    EXPECT_EQ(o.amount, Money::som(1500));
    // ASSERT stops the test before the optional is dereferenced on the next line.
    ASSERT_TRUE(o.account);
    EXPECT_EQ(o.account->key(), "bank:3");
    EXPECT_EQ(o.subject, "Invoice 7");
    EXPECT_EQ(o.secondsLeft, 45);
    // The numeric code 0 is kept as the text "0"; treating zero as no error code would lose it.
    // The empty note is likewise present, not absent.
    EXPECT_EQ(o.errorCode, "0");
    EXPECT_EQ(o.note, "");

    // The account must be an object here: the short text "bank:3" gives none, although Advance
    // accepts that form. An unreadable seconds_left counts as 0.
    const OutflowConfirmation bare = OutflowConfirmation::fromJson(
        parsed(R"({"amount": null, "account": "bank:3", "seconds_left": "soon"})"));
    EXPECT_FALSE(bare.amount);
    EXPECT_FALSE(bare.account);
    EXPECT_FALSE(bare.errorCode);
    EXPECT_FALSE(bare.note);
    EXPECT_EQ(bare.secondsLeft, 0);

    EXPECT_THROW(OutflowConfirmation::fromJson(parsed(R"({"amount": "a lot"})")), BadAmountException);
}

TEST(CustomerDraft, Bodies)
{
    // Field values are trimmed, and those left empty are omitted. The no-break space (U+00A0) and
    // the ideographic space (U+3000) around Toshkent must go too, so trimming only ASCII spaces is
    // not enough.
    CustomerDraft person;
    person.type = "individual";
    person.fields = {{"last_name", "  Karimov "},
                     {"first_name", "Aziz"},
                     {"phone", "+998901234567"},
                     {"pinfl", ""},
                     {"address", QString::fromUtf8("\u00a0Toshkent\u3000")},
                     {"email", "   "}};
    EXPECT_EQ(
        body(person.toJson()),
        R"({"type":"individual","last_name":"Karimov","first_name":"Aziz","phone":"+998901234567","address":"Toshkent"})");

    CustomerDraft company;
    company.type = "company";
    company.fields = {{"company_name", QString::fromUtf8("«Oltin» MChJ")},
                      {"director_last_name", "Aliyev"},
                      {"oked", "47190"},
                      {"inn", "123456789"}};
    // The flag is written last and only when true; the individual's body above has no such member.
    company.innVerified = true;
    EXPECT_EQ(
        body(company.toJson()),
        R"({"type":"company","company_name":"«Oltin» MChJ","director_last_name":"Aliyev","oked":"47190","inn":"123456789","inn_verified":true})");

    // type is written even when empty, unlike the entries in fields.
    EXPECT_EQ(body(CustomerDraft{}.toJson()), R"({"type":""})");
}

TEST(SupplierDraft, Bodies)
{
    EXPECT_EQ(body(SupplierDraft{}.toJson()), R"({"name":""})");

    // An empty inn is dropped, yet inn_verified is still written: the flag does not depend on
    // there being a number.
    SupplierDraft emptyInn;
    emptyInn.name = "Metall";
    emptyInn.inn = "";
    emptyInn.innVerified = true;
    emptyInn.phone = "";
    EXPECT_EQ(body(emptyInn.toJson()), R"({"name":"Metall","inn_verified":true})");

    SupplierDraft full;
    full.name = "Metall";
    full.inn = "301234567";
    full.director = "Rustamov";
    full.phone = "+998";
    full.address = "Chilonzor";
    full.bank = "Kapitalbank";
    full.account = "20208000";
    full.mfo = "01088";
    full.oked = "46720";
    full.vatCode = "326";
    EXPECT_EQ(
        body(full.toJson()),
        R"({"name":"Metall","inn":"301234567","director":"Rustamov","phone":"+998","address":"Chilonzor",)"
        R"("bank":"Kapitalbank","account":"20208000","mfo":"01088","oked":"46720","vat_code":"326"})");

    // inn_verified comes directly after inn, not at the end as for a customer. A reset director
    // disappears, but the phone " " stays, because supplier values are not trimmed.
    full.innVerified = true;
    full.director.reset();
    full.phone = " ";
    EXPECT_EQ(body(full.toJson()),
              R"({"name":"Metall","inn":"301234567","inn_verified":true,"phone":" ","address":"Chilonzor",)"
              R"("bank":"Kapitalbank","account":"20208000","mfo":"01088","oked":"46720","vat_code":"326"})");
}

TEST(InnInfo, ValuesAndLocked)
{
    // Only non-empty text members become values. The number 47190, the boolean, the list, the
    // object, the null and the empty email are all left out, which leaves two entries.
    const InnInfo info = InnInfo::fromJson(parsed(R"({"company_name": "Oltin", "oked": 47190, "email": "",
        "vat": null, "flags": true, "list": ["a"], "obj": {"a": "b"}, "address": "Toshkent",
        "locked": ["company_name", 5, null]})"));
    EXPECT_EQ(info.values, (OrderedMap<QString>{{"company_name", "Oltin"}, {"address", "Toshkent"}}));
    EXPECT_EQ(info["company_name"], "Oltin");
    EXPECT_FALSE(info["oked"]);
    // Elements of locked are converted to text, so 5 and null become "5" and "null", unlike the
    // values above, where other types are dropped.
    EXPECT_EQ(info.locked, (QStringList{"company_name", "5", "null"}));

    // A locked member that is not a list gives an empty list without throwing, in contrast to
    // event_codes in the notification policy.
    EXPECT_TRUE(InnInfo::fromJson(parsed(R"({"locked": "company_name"})")).locked.isEmpty());
    EXPECT_TRUE(InnInfo::fromJson(parsed("[]")).values.isEmpty());
}

} // namespace outflow_test
