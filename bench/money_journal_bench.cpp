// Decoding one money journal page of 1,000 entries from its JSON text, parse included: the work the
// client does for every page of the cash book.

#include "api/json_reader.h"
#include "api/models/money_record.h"
#include "api/paged.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Code and direction pairs, read as op[0] and op[1]. journalPage indexes the table with a literal
// 6, so a new row also needs that number changed there.
const char *const kOperations[][2] = {
    {"customer_in", "in"}, {"supplier_out", "out"}, {"expense_out", "out"},
    {"salary_out", "out"}, {"transfer_in", "in"},   {"other_in", "in"},
};
const char *const kMethods[] = {"cash", "card", "bank", "click"};
// Picked with i % 6 like the operations, so a given name goes with one operation on every row: row
// 1 and row 7 are both "supplier_out" with "Toshkent Oziq-Ovqat".
const char *const kNames[] = {"Baraka Savdo MCHJ", "Toshkent Oziq-Ovqat", "Dilnoza Karimova",
                              "Mega Qurilish",     "Samarqand Textile",   "Aziz Rahimov"};

// The amount depends on `i` alone, so each run decodes the same page. For i = 16, 1000000 + 126704
// = 1126704 minor units, which gives "11267.04".
std::string amountText(int i)
{
    // The LL constants carry the product in 64 bits. For non-negative `i` the result stays between
    // 10000.00 and 2509999.99.
    const long long minor = 1000000LL + (i * 7919LL) % 250000000LL;
    std::string s = std::to_string(minor / 100) + ".";
    // The two digits are written one by one to keep a leading zero: 4 must come out as "04", not
    // "4".
    const int tiyin = int(minor % 100);
    s += char('0' + tiyin / 10);
    s += char('0' + tiyin % 10);
    return s;
}

// A page as the server sends it: nested account, counterparty and category, allocations and
// amounts as texts, a link map and a short audit trail.
std::string journalPage(int rows)
{
    std::string out = R"({"data":[)";
    for (int i = 0; i < rows; ++i) {
        if (i)
            out += ',';
        const auto &op = kOperations[i % 6];
        const bool bank = i % 3 == 0;
        // Runs from 10 to 27, so the day has two digits without padding and is a valid date in
        // March. The minutes below use 10 + i % 50 for the same reason.
        const std::string day = std::to_string(10 + i % 18);
        const std::string id = std::to_string(100000 + i);
        // The quotes inside the raw pieces decide the JSON type: `id` goes in bare as a number and
        // again inside quotes as part of "K-100000".
        out += R"({"id":)" + id + R"(,"number":"K-)" + id + R"(","operation_type":")" + op[0] +
               R"(","operation_label":"Operatsiya )" + std::to_string(i % 6) + R"(","direction":")" + op[1] +
               R"(","amount":")" + amountText(i) + R"(","currency":"UZS","method":")" + kMethods[i % 4] +
               R"(","account":{"type":")" + (bank ? "bank" : "cashbox") + R"(","id":)" +
               std::to_string(1 + i % 4) + R"(,"name":")" + (bank ? "Asaka asosiy" : "Asosiy kassa") +
               R"("},"date":"2024-03-)" + day + R"(","paid_at":"2024-03-)" + day + R"(T10:)" +
               std::to_string(10 + i % 50) + R"(:00+05:00","counterparty":{"type":"customer","id":)" +
               std::to_string(500 + i % 97) + R"(,"name":")" + kNames[i % 6] + R"(","phone":"+99890123)" +
               std::to_string(1000 + i % 9000) + R"("},"category":{"id":)" + std::to_string(i % 12) +
               R"(,"name":"Sotuv"},"allocations":[)";
        // Rows cycle through zero, one and two allocations, so the empty array is decoded too. A
        // page of 1,000 rows holds 999 allocations.
        const int allocations = i % 3;
        for (int a = 0; a < allocations; ++a) {
            if (a)
                out += ',';
            out += R"({"order_id":)" + std::to_string(9000 + i + a) + R"(,"order_number":"B-)" +
                   std::to_string(9000 + i + a) + R"(","amount":")" + amountText(i + a) + R"("})";
        }
        // Every fifth row carries an expense id and the others 0: row 5 gets 305, row 6 gets 0.
        out +=
            R"(],"unallocated":"0.00","links":{"purchase_order_id":null,"expense_id":)" +
            std::to_string(i % 5 ? 0 : 300 + i) + R"(},"status":"posted","reversal":null,)" +
            R"("reversal_of_id":null,"cash_shift_id":)" + std::to_string(40 + i % 7) +
            R"(,"doc_number":"PP-)" + std::to_string(i) + R"(","comment":"Mart oyi uchun toʻlov",)" +
            R"("is_legacy":false,"change":null,"change_request":null,"created_by":{"id":3,"full_name":"Dilnoza Karimova"},)" +
            R"("created_at":"2024-03-)" + day + R"(T10:12:00+05:00","audit":[{"at":"2024-03-)" + day +
            R"(T10:12:00+05:00","action":"create","actor":{"full_name":"Dilnoza Karimova"},"details":null}],)" +
            R"("source":"desktop"})";
    }
    // The meta block is fixed text and is not computed from the rows; its per_page agrees with the
    // page only when `rows` is 1000.
    out +=
        R"(],"meta":{"page":1,"per_page":1000,"total":18250,"page_totals":{"in":"1250000.00","out":"730000.50"},)"
        R"("totals":{"in":"91250000.00","out":"53000000.50","count":18250},"as_of":"2024-03-28T18:00:00+05:00"}})";
    return out;
}

void BM_DecodeMoneyJournalPage(benchmark::State &state)
{
    constexpr int kRows = 1000;
    // Built before the loop, so generating the text is not timed.
    const std::string text = journalPage(kRows);
    for (auto _ : state) {
        auto page =
            orv::Paged<orv::MoneyRecord>::fromEnvelope(orv::parseJson(text), orv::MoneyRecord::fromJson);
        // A page with rows lost is reported as an error instead of passing for a fast decode.
        if (page.rows.size() != kRows)
            state.SkipWithError("wrong row count");
        // Keeps the compiler from dropping a result nobody reads. The page is destroyed at the end
        // of each pass, so freeing it is part of the time.
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
    // kIsRate divides the total row count by the measured time.
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMoneyJournalPage)->Unit(benchmark::kMillisecond);

// The JSON reader alone, to tell its share from the decoders'.
void BM_ParseMoneyJournalPage(benchmark::State &state)
{
    // The row count must equal kRows in the decoding benchmarks, or the times cannot be compared.
    const std::string text = journalPage(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(orv::parseJson(text));
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
}
BENCHMARK(BM_ParseMoneyJournalPage)->Unit(benchmark::kMillisecond);

// nlohmann's own parser, which the reader falls back to for text it does not take.
void BM_ParseMoneyJournalPageNlohmann(benchmark::State &state)
{
    const std::string text = journalPage(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(orv::Json::parse(text));
    state.SetBytesProcessed(state.iterations() * qint64(text.size()));
}
BENCHMARK(BM_ParseMoneyJournalPageNlohmann)->Unit(benchmark::kMillisecond);

// The decoders alone, on a page parsed once.
void BM_DecodeParsedMoneyJournalPage(benchmark::State &state)
{
    constexpr int kRows = 1000;
    // Parsed once outside the loop and const, so every pass decodes the same tree.
    const orv::Json doc = orv::parseJson(journalPage(kRows));
    for (auto _ : state)
        benchmark::DoNotOptimize(orv::Paged<orv::MoneyRecord>::fromEnvelope(doc, orv::MoneyRecord::fromJson));
    // Only rows are counted here: the loop reads no text, so a byte rate would mean nothing.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DecodeParsedMoneyJournalPage)->Unit(benchmark::kMillisecond);

} // namespace
