/*
 * Answers lookups on feature kinds and scale codes from two tables: a constant one of names and
 * weights, and a larger one of scales that is computed on first use.
 */
#include "features/FeaturePoint.h"

#include <array>
#include <cmath>

namespace kelm {
namespace {

struct KindTraits {
    std::string_view name;
    int weight;
};

// Indexed by the enumerator's value, so the rows must keep the order of `FeatureKind`.
constexpr std::array<KindTraits, kFeatureKindCount> kKinds = {{
    {"DarkPoint", 2},
    {"BrightPoint", 2},
    {"SaddlePoint", 2},
    {"LineSegment", 4},
    {"ContourSegment", 10},
    {"Contour", 10},
    {"ColorPlane", 0},
}};

constexpr KindTraits traitsOf(FeatureKind kind) {
    return isKnownKind(kind) ? kKinds[static_cast<size_t>(kind)] : KindTraits{"___BadFeature___", 0};
}

struct ScaleTable {
    std::array<float, 65536> scales;

    ScaleTable() {
        for (int code = 0; float& scale : scales) {
            // Code 6144 gives 1, code 7168 gives 2 and code 0 gives 1/64.
            scale = std::pow(2.0f, static_cast<float>(code++ - kUnitScaleCode) / kScaleCodesPerOctave);
        }
    }
};

}  // namespace

std::string_view featureKindName(FeatureKind kind) {
    return traitsOf(kind).name;
}

std::span<const float, 65536> buildScaleTable() {
    static const ScaleTable table;
    return table.scales;
}

int FeaturePoint::kindWeight() const {
    return traitsOf(kind).weight;
}

}  // namespace kelm
