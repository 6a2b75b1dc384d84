// Every record decoder meets thousands of generated and mutated JSON values: wrong types, nulls,
// huge numbers, deep nesting, odd Unicode. Only the failures the decoders are allowed to raise may
// come out (an unreadable amount), and nothing may crash — the sanitizer build runs this too.
// This file holds the shared references, pages and wire enumerations; each record family has its
// own records_fuzz_<family>_test.cpp.
#include "api/json_rules.h"
#include "api/list_query.h"
#include "api/models/accountant.h"
#include "api/models/approvals.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/nettings.h"
#include "api/models/face.h"
#include "api/models/opening_balance.h"
#include "api/models/payroll.h"
#include "api/models/period_close.h"
#include "api/models/referral.h"
#include "api/models/search_export.h"
#include "api/models/status_enums.h"
#include "api/paged.h"
#include "api/refs.h"
#include "json_fuzz.h"
#include "money/money.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace records_fuzz_test {

using namespace orv;
using namespace orv::test;

namespace {

constexpr int kRounds = 1000;

void require(bool ok, const char *what)
{
    if (!ok)
        throw std::logic_error(what);
}

// Whatever a code reads as, its own code reads back as the same value.
template<class E> void checkEnum(const Json &j)
{
    const E e = parse<E>(j);
    require(parse<E>(Json(std::string(codeView(e)))) == e, "an enumeration code does not read back");
}

} // namespace

TEST(RecordsFuzz, SharedReferencesAndPages)
{
    expectRobust(
        {
            {"AccountRef", R"({"type":"bank","id":12,"name":"Main"})",
             [](const Json &j) {
                 const AccountRef r = AccountRef::fromJson(j);
                 // An account's key is its wire form: it must read back as the same account.
                 require(r.id < 0 || AccountRef::parseKey(r.key()) == std::optional<AccountRef>(r),
                         "the account key does not read back");
             },
             nothingAllowed},
            {"Ref", R"({"id":3,"full_name":"A","name":"B"})", [](const Json &j) { Ref::maybe(j); },
             nothingAllowed},
            {"CounterpartyRef", R"({"type":"employee","id":null,"name":"","phone":"+998"})",
             [](const Json &j) {
                 CounterpartyRef::fromJson(j);
                 CounterpartyRef::maybe(j);
             },
             nothingAllowed},
            {"Money", R"("1 000,50 soʻm")", [](const Json &j) { moneyFromJson(j); }},
            {"moneyMap", R"({"a":5,"b":"12.345","c":null})", [](const Json &j) { moneyMap(j); }},
            {"Paged", R"({"data":[{"type":"cashbox","id":1}],"meta":{"page":2,"per_page":10,"total":11,
                        "totals":{"sum":"150.50","n":7},"page_totals":{"x":"1"},"as_of":"2024-03-05"}})",
             [](const Json &j) {
                 const auto p = Paged<AccountRef>::fromEnvelope(j, AccountRef::fromJson);
                 // Any page from the first on shows a range that starts at a positive row and runs
                 // forward, however large the server's numbers (no overflow).
                 require(p.total == 0 || p.page < 1 || p.perPage < 0 ||
                             (p.from() >= 1 && p.to() >= p.from() - 1),
                         "the shown row range is broken");
             },
             nothingAllowed},
            {"pageLocally", R"({"rows":[{"type":"bank","id":1},{"id":2},{"id":3}],"page":2,"per_page":50})",
             [](const Json &j) {
                 const auto all = jr::listOf(jr::at(j, "rows"), &AccountRef::fromJson);
                 const qint64 asked = jr::i(jr::at(j, "page"), 1);
                 ListQuery q;
                 q.page = int(std::clamp<qint64>(asked, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max()));
                 q.perPage = int(jr::i(jr::at(j, "per_page"), 25) % 1000);
                 const auto p = pageLocally(all, q);
                 require(p.rows.size() <= std::size_t(p.perPage) && p.total == qint64(all.size()) &&
                             (p.perPage == 25 || p.perPage == 50 || p.perPage == 100),
                         "a local page out of its bounds");
             },
             nothingAllowed},
        },
        kRounds);
}

TEST(RecordsFuzz, WireEnumerations)
{
    expectRobust({{"enumerations", R"({"code":"customer_in","direction":"out"})",
                   [](const Json &j) {
                       for (const Json *v : {&j, &jr::at(j, "code"), &jr::at(j, "direction")}) {
                           checkEnum<AccountType>(*v);
                           checkEnum<Direction>(*v);
                           checkEnum<PayMethod>(*v);
                           checkEnum<MoneyStatus>(*v);
                           checkEnum<CounterpartyType>(*v);
                           checkEnum<OperationType>(*v);
                           checkEnum<SettleStatus>(*v);
                           checkEnum<DueState>(*v);
                           checkEnum<SalaryType>(*v);
                           checkEnum<ApprovalStatus>(*v);
                           checkEnum<BankImportStatus>(*v);
                           checkEnum<BankLineStatus>(*v);
                           checkEnum<ClientType>(*v);
                           checkEnum<ClientSegment>(*v);
                           checkEnum<ContractPaymentState>(*v);
                           checkEnum<DayStatus>(*v);
                           checkEnum<CheckLevel>(*v);
                           checkEnum<MonthStatus>(*v);
                           checkEnum<FacePurpose>(*v);
                           checkEnum<OpeningKind>(*v);
                           checkEnum<PayrollPayStatus>(*v);
                           checkEnum<ReconStatus>(*v);
                           checkEnum<ReferralMode>(*v);
                           checkEnum<ExportStatus>(*v);
                           const auto dir = parse<Direction>(jr::at(j, "direction"));
                           (void)counterpartyType(parseOperationType(*v, dir));
                       }
                   },
                   nothingAllowed}},
                 kRounds);
}

} // namespace records_fuzz_test
