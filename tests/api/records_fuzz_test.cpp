// Every record decoder meets thousands of generated and mutated JSON values: wrong types, nulls,
// huge numbers, deep nesting, odd Unicode. Only the failures the decoders are allowed to raise may
// come out (an unreadable amount), and nothing may crash — the sanitizer build runs this too.
#include "api/paged.h"
#include "api/refs.h"
#include "json_fuzz.h"
#include "money/money.h"

#include <gtest/gtest.h>

using namespace orv;
using orv::test::fuzzDecoder;

namespace {

constexpr int kRounds = 3000;

bool amountOnly(const std::exception &e)
{
    return dynamic_cast<const BadAmountException *>(&e) != nullptr;
}

struct Case
{
    const char *name;
    const char *sample;
    std::function<void(const Json &)> decode;
    std::function<bool(const std::exception &)> allowed = amountOnly;
};

void runCases(const std::vector<Case> &cases)
{
    std::uint64_t seed = 1;
    for (const auto &c : cases) {
        const auto out = fuzzDecoder(Json::parse(c.sample), c.decode, kRounds, seed++, c.allowed);
        EXPECT_TRUE(out.failures.empty()) << c.name << ": " << (out.failures.empty() ? "" : out.failures.front());
        EXPECT_GT(out.decoded, 0) << c.name << " never decoded anything";
    }
}

} // namespace

TEST(RecordsFuzz, SharedReferencesAndPages)
{
    runCases({
        {"AccountRef", R"({"type":"bank","id":12,"name":"Main"})", [](const Json &j) { AccountRef::fromJson(j); }},
        {"Ref", R"({"id":3,"full_name":"A","name":"B"})", [](const Json &j) { Ref::maybe(j); }},
        {"CounterpartyRef", R"({"type":"employee","id":null,"name":"","phone":"+998"})",
         [](const Json &j) { CounterpartyRef::fromJson(j); }},
        {"Money", R"("1 000,50 soʻm")", [](const Json &j) { Money::fromJson(j); }},
        {"moneyMap", R"({"a":5,"b":"12.345","c":null})", [](const Json &j) { moneyMap(j); }},
        {"Paged", R"({"data":[{"type":"cashbox","id":1}],"meta":{"page":2,"per_page":10,"total":11,
                    "totals":{"sum":"150.50","n":7},"page_totals":{"x":"1"},"as_of":"2024-03-05"}})",
         [](const Json &j) { Paged<AccountRef>::fromEnvelope(j, AccountRef::fromJson); }},
    });
}
