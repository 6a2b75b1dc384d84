/*
 * Fixes how client rows and the client list's counters are decoded from JSON, and how a row is
 * written back. The tests feed JSON text or small hand-built objects to the decoders, then compare
 * fields or the dumped text. Rows read from loose input (amounts as text or number, ids at two
 * levels) are expected to come out in one normal form, which must decode again to the same client.
 * The tests share no state, so they can run in any order.
 */
#include "api/json_rules.h"
#include "api/models/clients.h"

#include <gtest/gtest.h>

namespace clients_test {

using namespace orv;

namespace {

// Malformed text makes Json::parse throw, so a typo in a literal fails the test instead of passing
// as an empty value.
Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(ClientRow, MissingCustomerTakesTheTopLevelId)
{
    const ClientRow r = ClientRow::fromJson(parse(R"({"id": 9})"));
    EXPECT_EQ(r.id, 9);
    EXPECT_EQ(r.type, ClientType::Company);
    EXPECT_TRUE(r.code.isEmpty() && r.name.isEmpty() && r.contact.isEmpty() && r.phone.isEmpty() &&
                r.inn.isEmpty());
    // A null nested id counts as missing and leaves the top-level 9. A nested "4" is readable even
    // as text, so it wins over 9.
    EXPECT_EQ(ClientRow::fromJson(parse(R"({"id": 9, "customer": {"id": null}})")).id, 9);
    EXPECT_EQ(ClientRow::fromJson(parse(R"({"id": 9, "customer": {"id": "4"}})")).id, 4);
    EXPECT_EQ(ClientRow::fromJson(parse(R"({"customer": {"type": "individual"}})")).type,
              ClientType::Individual);
    // Type codes are matched by exact case: "Individual" is not recognised and falls back to
    // Company, the same result as a missing type.
    EXPECT_EQ(ClientRow::fromJson(parse(R"({"customer": {"type": "Individual"}})")).type,
              ClientType::Company);
}

TEST(ClientRow, ManagerOnlyFromAnObject)
{
    const struct
    {
        const char *json;
        // Keeps "no manager object" (nullopt) apart from "an object without an id", which the last
        // row expects as 0.
        std::optional<qint64> id;
        const char *name;
    } cases[] = {
        {R"({"manager": null})", std::nullopt, ""},
        {R"({"manager": "Aziz"})", std::nullopt, ""},
        {R"({"manager": {"id": 5, "name": "Aziz"}})", 5, "Aziz"},
        {R"({"manager": {"id": 5, "full_name": "Aziz Karimov", "name": "Aziz"}})", 5, "Aziz Karimov"},
        {R"({"manager": {}})", 0, ""},
    };
    for (const auto &c : cases) {
        const ClientRow r = ClientRow::fromJson(parse(c.json));
        EXPECT_EQ(r.managerId, c.id) << c.json;
        EXPECT_EQ(r.managerName, QString::fromUtf8(c.name)) << c.json;
    }
}

TEST(ClientRow, BalanceDefaultsToAdvanceMinusDebt)
{
    // 100.00 - 250 = -150.00, which is -15000 in minor units.
    EXPECT_EQ(ClientRow::fromJson(parse(R"({"advance": "100.00", "debt": 250})")).balance,
              Money::fromMinor(-15000));
    EXPECT_EQ(ClientRow::fromJson(parse(R"({"advance": "100.00", "debt": 250, "balance": null})")).balance,
              Money::fromMinor(-15000));
    // A readable zero is a real balance and stops the fallback, while the null above does not.
    // Treating zero as missing would give -150.00 here.
    EXPECT_EQ(ClientRow::fromJson(parse(R"({"advance": "100.00", "debt": 250, "balance": "0"})")).balance,
              Money::zero());
}

TEST(ClientRow, UnreadableAmountFailsTheRow)
{
    for (const char *key : {"orders_total", "paid", "debt", "opening_debt", "advance", "balance", "overdue",
                            "due_soon", "credit_limit"}) {
        // A new object for each key, so the exception can come only from the key under test.
        Json j = Json::object();
        j[key] = "abc";
        EXPECT_THROW(ClientRow::fromJson(j), BadAmountException) << key;
    }
}

TEST(ClientRow, ToJsonWritesTheNestedWireShape)
{
    // The input leaves out balance, so the dump has to show the derived -150.00. It also holds a
    // count of 2.9, which is cut to 2, and a flag sent as "1", which becomes true.
    const ClientRow r =
        ClientRow::fromJson(parse(R"({"id": 1, "customer": {"id": 3, "code": "", "type": "individual",
        "name": "", "phone": "+998901234567"}, "segment": "debtors", "is_blocked": "1", "orders_count": 2.9,
        "advance": "100.00", "debt": "250.00", "last_order_at": "2024-03-05T22:30:00+05:00",
        "next_due_date": "2024-03-10", "credit_limit": 1000})"));
    // The dump is compared as text, so key order matters, as does null against "". Empty code,
    // contact and inn are written as null, but an empty name stays "". The id goes out inside
    // customer and has no top-level copy.
    EXPECT_EQ(
        r.toJson().dump(),
        R"({"customer":{"id":3,"code":null,"type":"individual","name":"","contact":null,"phone":"+998901234567","inn":null},)"
        R"("manager":null,"segment":"debtors","is_blocked":true,"orders_count":2,"open_orders":0,)"
        R"("orders_total":"0.00","paid":"0.00","debt":"250.00","opening_debt":"0.00","advance":"100.00",)"
        R"("balance":"-150.00","overdue":"0.00","due_soon":"0.00","days_overdue_max":0,)"
        R"("next_due_date":"2024-03-10","last_order_at":"2024-03-05","first_order_at":null,)"
        R"("credit_limit":"1000.00","created_at":null})");

    ClientRow m;
    m.managerId = 5;
    m.managerName = "Aziz";
    const Json j = m.toJson();
    // The name is written under full_name, though the decoder also accepts name.
    EXPECT_EQ(j["manager"].dump(), R"({"id":5,"full_name":"Aziz"})");
    EXPECT_EQ(j["segment"].dump(), "null");
    // The written form has no top-level id, so 3 can come only from the customer object.
    const ClientRow back = ClientRow::fromJson(r.toJson());
    EXPECT_EQ(back.id, 3);
    EXPECT_EQ(back.balance, r.balance);
    EXPECT_EQ(back.lastOrderAt->date(), QDate(2024, 3, 5));
}

TEST(ClientCounts, ReadsIntegerMapsAndDueWithin)
{
    const ClientCounts c = ClientCounts::fromMeta(parse(R"({"counts": {
        "types": {"all": 12, "company": "3", "individual": "many"},
        "segments": {"debtors": 4.8, "advance": null, "overdue": true, "settled": " 7 "}},
        "due_within": "7"})"));
    // "many" is left out of the map rather than stored as 0, so asking for that type gives
    // nullopt. In the segments, null and true are dropped in the same way, 4.8 is cut to 4 and " 7
    // " is read as 7.
    EXPECT_EQ(c.types, OrderedMap<qint64>({{"all", 12}, {"company", 3}}));
    EXPECT_EQ(c.segments, OrderedMap<qint64>({{"debtors", 4}, {"settled", 7}}));
    EXPECT_EQ(c.type(ClientType::Individual), std::nullopt);
    EXPECT_EQ(c.type(ClientType::Company), 3);
    // Passing no type asks for the "all" entry.
    EXPECT_EQ(c.type(std::nullopt), 12);
    EXPECT_EQ(c.dueWithin, 7);

    // An array where the counts object belongs gives empty maps and no exception.
    const ClientCounts empty = ClientCounts::fromMeta(parse(R"({"counts": [1]})"));
    EXPECT_TRUE(empty.types.isEmpty() && empty.segments.isEmpty());
    EXPECT_FALSE(empty.dueWithin);

    // The same counters must be reachable through a decoded page, whose meta block has to survive
    // fromEnvelope for of() to read it.
    const auto page = Paged<ClientRow>::fromEnvelope(
        parse(R"({"data": [{"id": 1}], "meta": {"counts": {"types": {"all": 1}}, "due_within": 3}})"),
        ClientRow::fromJson);
    EXPECT_EQ(ClientCounts::of(page).type(std::nullopt), 1);
    EXPECT_EQ(ClientCounts::of(page).dueWithin, 3);
}

TEST(ClientSegment, CodesInChipOrder)
{
    // The list is compared in sequence, so adding, removing or reordering a segment in enumValues
    // fails here.
    QStringList codes;
    for (ClientSegment s : enumValues<ClientSegment>())
        codes.append(code(s));
    EXPECT_EQ(codes, QStringList({"all", "ordered", "debtors", "advance", "due_soon", "overdue", "settled",
                                  "no_orders"}));
}

} // namespace clients_test
