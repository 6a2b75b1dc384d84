#pragma once

#include "api/json.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

// Deterministic JSON generator for robustness tests of record decoders. Draws from the raw output of
// a 64-bit generator, so the same seed gives the same values on every platform.
class JsonFuzzer
{
public:
    explicit JsonFuzzer(std::uint64_t seed) : m_state(seed ? seed : 0x9E3779B97F4A7C15ull) {}

    // Any JSON value: scalars of every kind (huge numbers, odd texts, amounts), arrays and objects
    // whose keys come from `keys` (so decoders meet their own member names) or are random.
    Json value(const std::vector<std::string> &keys, int depth = 3);
    // A copy of `doc` with a few nodes replaced, removed, retyped or nested deeply.
    Json mutate(const Json &doc, const std::vector<std::string> &keys);
    // Every object key that occurs anywhere in `doc`.
    static std::vector<std::string> keysOf(const Json &doc);

    std::uint64_t next();
    std::uint64_t below(std::uint64_t n) { return n ? next() % n : 0; }

    // A byte string: edge texts (amount, date and key look-alikes, broken UTF-8, controls) or noise.
    std::string text();
    // UTF-16 text from outside: path separators, device names, dots, bidi controls, lone surrogates,
    // non-characters and blanks, mixed with plain letters; up to `maxLength` units.
    QString utf16Text(int maxLength = 40);
    // Any scalar JSON value.
    Json scalar();

private:
    void mutateInPlace(Json &node, const std::vector<std::string> &keys, int depth);

    std::uint64_t m_state;
};

// Feeds `decode` `rounds` generated and mutated values built around `sample`. Exceptions of the
// allowed kinds are expected outcomes; any other exception fails the calling test with the input.
struct FuzzOutcome
{
    int decoded = 0;
    int refused = 0; // allowed exceptions
    std::vector<std::string> failures;
};
FuzzOutcome fuzzDecoder(const Json &sample, const std::function<void(const Json &)> &decode, int rounds,
                        std::uint64_t seed, const std::function<bool(const std::exception &)> &allowed);

// Every node of `sample` in turn (the root, each member, each element) replaced by each of a fixed
// set of hostile values (wrong types, nulls, extreme numbers, odd texts, deep nesting), and each
// member removed: the same outcome bookkeeping as fuzzDecoder, deterministic and exhaustive.
FuzzOutcome sweepDecoder(const Json &sample, const std::function<void(const Json &)> &decode,
                         const std::function<bool(const std::exception &)> &allowed);

// The rounds a fuzz test runs: `fallback`, or ORV_FUZZ_ROUNDS from the environment for a deeper run.
int fuzzRounds(int fallback);
// A seed of its own for each named case, so that adding a case leaves the others' inputs alone;
// ORV_FUZZ_SEED shifts every seed for an exploratory run.
std::uint64_t fuzzSeed(std::string_view name);

// Exception policies of decoders.
// An unreadable amount: a BadAmountException whose value the amount rule really refuses.
bool badAmountOnly(const std::exception &e);
// A decoder that reads no amount fails on nothing.
bool nothingAllowed(const std::exception &e);

// One decoder of a record family: a realistic sample built from the record's table of keys, the
// call that decodes (and exercises the decoded record's derived members and invariants; an
// invariant broken is reported by throwing), and the failures it may raise.
struct DecoderCase
{
    const char *name;
    const char *sample;
    std::function<void(const Json &)> decode;
    std::function<bool(const std::exception &)> allowed = badAmountOnly;
};

// The sample must decode cleanly; then random rounds and the sweep; any failure outside the policy
// fails the calling test with the case name and the input.
void expectRobust(const std::vector<DecoderCase> &cases, int rounds);

} // namespace orv::test
