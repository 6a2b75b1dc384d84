/*
 * Fixes how contract rows are decoded, what a row derives from its fields (PDF readiness, a
 * differing amount, the PDF file name), and the JSON it writes. Most rows come from JSON literals
 * through parse(), and a few are filled by hand where only some fields matter. Unknown codes and
 * missing values fall back to defaults, while unreadable amounts throw.
 */
#include "api/json_rules.h"
#include "api/models/contracts.h"

#include <gtest/gtest.h>

namespace contracts_test {

using namespace orv;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(ContractRow, DefaultsAndDates)
{
    // Without a date key the contract date is taken from generated_at.
    const ContractRow r = ContractRow::fromJson(parse(R"({"number": "12", "generated_at": "2024-03-05"})"));
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.versionsCount, 1);
    EXPECT_EQ(r.status, "ready");
    EXPECT_EQ(r.paymentState, ContractPaymentState::Unpaid);
    EXPECT_TRUE(r.pdfFileName().endsWith("-v1.pdf"));
    ASSERT_TRUE(r.date);
    EXPECT_EQ(r.date->date(), QDate(2024, 3, 5));
    EXPECT_TRUE(ContractRow::fromJson(parse(R"({"date": null, "generated_at": "2024-03-05"})")).date);
    // The fallback covers a missing or null date only. "soon" is present but unreadable, so the
    // date stays unset and generated_at is not used.
    EXPECT_FALSE(ContractRow::fromJson(parse(R"({"date": "soon", "generated_at": "2024-03-05"})")).date);
}

TEST(ContractRow, PaymentStatePdfAndAmounts)
{
    // "overdue" is not a known payment state here, so it decodes to the default.
    EXPECT_EQ(ContractRow::fromJson(parse(R"({"payment_state": "overdue"})")).paymentState,
              ContractPaymentState::Unpaid);
    EXPECT_EQ(ContractRow::fromJson(parse(R"({"payment_state": "partial"})")).paymentState,
              ContractPaymentState::Partial);

    // A PDF is ready when its path is not empty. Amounts are compared by value, so "1000.00" and
    // 1000 do not differ, and a null contract amount leaves nothing to compare.
    const struct
    {
        const char *json;
        bool ready;
        bool differs;
    } cases[] = {
        {R"({"pdf_path": ""})", false, false},
        {R"({"pdf_path": "/files/c/1.pdf"})", true, false},
        {R"({"amount": "1000.00", "contract_amount": 1000})", false, false},
        {R"({"amount": "1000.00", "contract_amount": "900"})", false, true},
        {R"({"amount": "1000.00", "contract_amount": null})", false, false},
    };
    for (const auto &c : cases) {
        const ContractRow r = ContractRow::fromJson(parse(c.json));
        EXPECT_EQ(r.pdfReady(), c.ready) << c.json;
        EXPECT_EQ(r.amountDiffers(), c.differs) << c.json;
    }
    EXPECT_THROW(ContractRow::fromJson(parse(R"({"contract_amount": "x"})")), BadAmountException);
    EXPECT_THROW(ContractRow::fromJson(parse(R"({"debt": [1]})")), BadAmountException);
}

TEST(ContractRow, PdfFileNameIsNeverAPath)
{
    // Slash, backslash, colon, question mark, asterisk and angle brackets each become one
    // underscore, so "C:\x" gives "C__x". Dots stay, harmless once no separator is left. The "%2"
    // row checks that a number which looks like a QString::arg placeholder is kept as text and not
    // replaced by the version.
    const struct
    {
        const char *number;
        qint64 version;
        const char *want;
    } cases[] = {
        {"SH-2024/015", 2, "shartnoma-SH-2024_015-v2.pdf"},
        {"12", 3, "shartnoma-12-v3.pdf"},
        {"../../etc/passwd", 1, "shartnoma-.._.._etc_passwd-v1.pdf"},
        {"C:\\x", 1, "shartnoma-C__x-v1.pdf"},
        {"a?b*<c>", 1, "shartnoma-a_b__c_-v1.pdf"},
        {"%2", 7, "shartnoma-%2-v7.pdf"},
        {"", 1, "shartnoma--v1.pdf"},
    };
    for (const auto &c : cases) {
        ContractRow r;
        r.number = QString::fromUtf8(c.number);
        r.version = c.version;
        EXPECT_EQ(r.pdfFileName(), QString::fromUtf8(c.want)) << c.number;
    }
}

TEST(ContractRow, ToJsonWritesTheWireShape)
{
    // first_date is written day first, so 05.02.2024 has to come out as 5 February. The unknown
    // payment state has to be written back as "unpaid", not as received.
    const ContractRow r = ContractRow::fromJson(parse(R"({"id": 4, "number": "SH-1", "version": "2",
        "status_label": "Tayyor", "template": "standard", "date": "2024-03-05T10:00:00Z", "first_date": "05.02.2024",
        "customer": {"id": 8, "name": "Ofset MChJ", "inn": ""}, "order": {"id": 15, "number": "B-15",
        "status": "open", "due_date": "2024-04-01"}, "amount": 1000, "paid": "250.5", "debt": "749.50",
        "payment_state": "overdue", "manager": {"id": 2, "name": "Aziz"}})"));
    EXPECT_EQ(r.templateName, "standard");
    // No payment_state_label was sent, so the writer fills in the label of the decoded state. The
    // empty inn becomes null.
    EXPECT_EQ(
        r.toJson().dump(),
        R"({"id":4,"number":"SH-1","version":2,"versions_count":1,"status":"ready","status_label":"Tayyor",)"
        R"("template":"standard","date":"2024-03-05","first_date":"2024-02-05",)"
        R"("customer":{"id":8,"name":"Ofset MChJ","inn":null},)"
        R"("order":{"id":15,"number":"B-15","status":"open","due_date":"2024-04-01"},)"
        R"("amount":"1000.00","paid":"250.50","debt":"749.50","contract_amount":null,"payment_state":"unpaid",)"
        R"("payment_state_label":"Toʻlanmagan","pdf_path":null,"manager":{"id":2,"full_name":"Aziz"}})");

    ContractRow plain;
    // A label that came with the row is kept instead of the one derived from the state.
    plain.paymentStateLabel = "Server label";
    plain.contractAmount = Money::som(5);
    plain.pdfPath = "/p.pdf";
    const Json j = plain.toJson();
    EXPECT_EQ(j["payment_state_label"], "Server label");
    EXPECT_EQ(j["contract_amount"], "5.00");
    EXPECT_EQ(j["pdf_path"], "/p.pdf");
    EXPECT_TRUE(j["manager"].is_null());
    EXPECT_TRUE(j["date"].is_null());
}

} // namespace contracts_test
