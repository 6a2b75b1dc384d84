#pragma once

// The frontal-face cascade as constant tables, generated at build time from the cascade file that
// Debian's opencv-data ships (tools/gen_haar_cascade.py). Layout:
// - kStumps: four numbers a stump, stage after stage: feature index, threshold, left value, right value.
// - kFeatures: feature after feature, its rectangle count n, then n groups of (x, y, w, h, weight).
// - kStageSizes, kStageThresholds: one entry a stage, in evaluation order.
// kNotice is the cascade's licence notice, which must travel with the data.
namespace orv::haar_data {

extern const int kStageCount;
extern const int kStumpCount;
extern const int kFeatureCount;
extern const int kFeatureNumberCount;
extern const int kStageSizes[];
extern const double kStageThresholds[];
extern const double kStumps[];
extern const double kFeatures[];
extern const char kNotice[];

} // namespace orv::haar_data
