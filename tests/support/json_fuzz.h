#pragma once

#include "api/json.h"

#include <cstdint>
#include <functional>
#include <string>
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

private:
    Json scalar();
    std::string text();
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

} // namespace orv::test
