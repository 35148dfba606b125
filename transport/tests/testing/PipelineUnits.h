// Small helpers shared by the transport's pipeline-level tests: reading an application unit's
// payload, emptying the feature registry, seeded test data. Header-only; call from the test thread.
#pragma once

#include "transport/src/apu/apu.h"
#include "transport/src/pipeline/pipeline.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace VessaTesting {

// A copy of the unit's payload at the application layer; empty when it has none. The unit stays
// the caller's.
inline std::vector<uint8_t> payloadBytes(apu_t* unit)
{
    uint64_t length = 0;
    uint8_t* p = apuGetPayload(unit, 6, nullptr, &length);
    return p != nullptr ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>();
}

// Tests register their own classes under the library's feature numbers: whatever features the
// build links in are taken out first.
inline void clearFeatures()
{
    std::vector<uint64_t> numbers;
    foreachFeatureDefinition(
        [](featureClass_t* featureClass, uint64_t, void* found) {
            static_cast<std::vector<uint64_t>*>(found)->push_back(featureClass->number);
        },
        &numbers);
    for (uint64_t n : numbers) {
        unregisterPipelineFeature(n);
    }
}

// n bytes drawn from a generator seeded with seed: the same bytes on every run.
inline std::vector<uint8_t> seededBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (auto& x : b) {
        x = static_cast<uint8_t>(rng());
    }
    return b;
}

} // namespace VessaTesting
